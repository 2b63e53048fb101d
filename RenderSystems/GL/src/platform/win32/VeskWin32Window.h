#ifndef VESK_WIN32_WINDOW_H
#define VESK_WIN32_WINDOW_H

#include "platform/VeskGLWindow.h"
#include "platform/win32/VeskWin32Prerequisites.h"

namespace Vesk {

/// A render window on Win32 with its own WGL rendering context.
class Win32Window : public GLWindow
{
public:
    explicit Win32Window(Win32GLSupport& support);
    ~Win32Window() override;

    void swapBuffers(bool waitForVSync = true) override;
    /// "WINDOW" besides the shared names.
    void getCustomAttribute(const String& name, void* data) override;
    void setActive(bool state) override;
    bool requiresTextureFlipping() const override { return false; }
    void windowMovedOrResized() override;
    void reposition(int left, int top) override;
    bool isVisible() const override;
    void setVisible(bool) override {}

    /// Outer size of a resizable window around a client area, at most the work area of its monitor.
    void adjustWindow(unsigned int clientWidth, unsigned int clientHeight, unsigned int* outWidth,
                      unsigned int* outHeight);

    HWND getWindowHandle() const { return mWindowHandle; }
    HDC getDeviceContext() const { return mDeviceContext; }
    HGLRC getRenderingContext() const { return mRenderingContext; }

protected:
    bool hasNativeWindow() const override { return mWindowHandle != 0; }
    /// BITSPIXEL of the screen's device context.
    unsigned int desktopColourDepth() const override;
    /// Monitor, style and placement first; the pixel format goes on the window's device context.
    void openWindow(const CreationParams& params, unsigned int width, unsigned int height,
                    const NameValuePairList* miscParams) override;
    /// wglCreateContext, shared with the current context before it is ever made current.
    void createContext(const CreationParams& params) override;
    GLContext* detachGLContext() override;
    void closeWindow() override;
    /// ChangeDisplaySettingsEx on the window's monitor, a top-most pop-up style.
    void enterFullScreen(unsigned int width, unsigned int height) override;
    /// Back to the resizable style, centred in the work area.
    void leaveFullScreen(unsigned int width, unsigned int height) override;
    void restoreDisplayMode() override;
    void resizeWindow(unsigned int width, unsigned int height) override;

private:
    /// Where a new window goes and how it looks: its style and outer rectangle.
    struct Placement
    {
        DWORD style, exStyle;
        int left, top, width, height;
    };

    // The steps of openWindow.
    void chooseMonitor(const CreationParams& params, const NameValuePairList* miscParams);
    DWORD windowStyle(const CreationParams& params) const;
    /// The style without WS_VISIBLE for a "hidden" window.
    DWORD windowStyleShown(const CreationParams& params) const;
    /// The top-left corner asked for, in the monitor's work area.
    void placeInWorkArea(const CreationParams& params, unsigned int width, unsigned int height);
    Placement placeWindow(const CreationParams& params, unsigned int width, unsigned int height, bool outerSize);
    void changeModeForFullScreen();
    void createNativeWindow(const CreationParams& params, const Placement& placement);
    void choosePixelFormat(const CreationParams& params);

    /// A display mode of this size at the window's colour depth (no refresh rate).
    DEVMODEA displayMode(unsigned int width, unsigned int height) const;
    /// Puts the display of the window's monitor into a mode; false when the system refuses it.
    bool changeDisplayMode(DEVMODEA& mode);
    HMONITOR nearestMonitor() const;

    Win32GLSupport& mSupport;
    HWND mWindowHandle;
    HDC mDeviceContext;
    HGLRC mRenderingContext;
    char* mDeviceName;
    // The monitor chosen at creation: the window to measure against does not exist yet then.
    HMONITOR mMonitor;
};

}

#endif
