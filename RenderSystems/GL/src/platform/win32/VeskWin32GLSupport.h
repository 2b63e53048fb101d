#ifndef VESK_WIN32_GL_SUPPORT_H
#define VESK_WIN32_GL_SUPPORT_H

#include "platform/VeskGLWindowingSupport.h"
#include "platform/win32/VeskWin32Prerequisites.h"

namespace Vesk {

/// The Win32/WGL platform: options from the display modes, WGL probing, windows, PBuffers.
class Win32GLSupport : public GLWindowingSupport
{
public:
    struct DisplayMonitorInfo
    {
        HMONITOR handle;
        MONITORINFOEXA info;
    };
    typedef std::vector<DisplayMonitorInfo> DisplayMonitorInfoList;

    Win32GLSupport();
    ~Win32GLSupport() override;

    void addConfig() override;
    RenderWindow* newWindow(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                            const NameValuePairList* miscParams = 0) override;
    bool supportsPBuffers() override;
    GLPBuffer* createPBuffer(PixelComponentType format, size_t width, size_t height) override;
    void* getProcAddress(const String& procname) override;
    void initialiseExtensions() override;
    unsigned int getDisplayMonitorCount() const override;

    /// Chooses and sets a pixel format on `hdc`; false when the driver has none that fits.
    bool selectPixelFormat(HDC hdc, int colourDepth, int multisample, bool hwGamma);

    const std::vector<DEVMODEA>& getDevModes() const { return mDevModes; }
    bool hasPixelFormatARB() const { return mHasPixelFormatARB; }
    const DisplayMonitorInfoList& getMonitors() const;

    /// The module the window classes belong to: the plug-in's DLL.
    static HINSTANCE moduleHandle();

private:
    void initialiseWGL();
    static BOOL CALLBACK sCreateMonitorsInfoEnumProc(HMONITOR hMonitor, HDC hdcMonitor, LPRECT lprcMonitor,
                                                     LPARAM dwData);
    static LRESULT CALLBACK dummyWndProc(HWND hwnd, UINT umsg, WPARAM wp, LPARAM lp);

    std::vector<DEVMODEA> mDevModes;
    bool mHasPixelFormatARB;
    mutable DisplayMonitorInfoList mMonitorInfoList;
};

}

#endif
