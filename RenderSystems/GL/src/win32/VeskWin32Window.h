#ifndef VESK_WIN32_WINDOW_H
#define VESK_WIN32_WINDOW_H

#include "VeskGLWindow.h"
#include "VeskWin32Prerequisites.h"

namespace Vesk {

/// A render window on Win32 with its own WGL rendering context.
class Win32Window : public GLWindow
{
public:
    explicit Win32Window(Win32GLSupport& support);
    ~Win32Window() override;

    void swapBuffers(bool waitForVSync = true) override;
    void getCustomAttribute(const String& name, void* data) override;
    bool isActive() const override;
    void setActive(bool state) override;
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FB_AUTO) override;
    bool requiresTextureFlipping() const override { return false; }
    void create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                const NameValuePairList* miscParams) override;
    void setFullscreen(bool fullScreen, unsigned int width, unsigned int height) override;
    void destroy() override;
    void resize(unsigned int width, unsigned int height) override;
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

private:
    /// Puts the display of the window's monitor into a mode; false when the system refuses it.
    /// A display mode of this size at the window's colour depth (no refresh rate).
    DEVMODEA displayMode(unsigned int width, unsigned int height) const;
    bool changeDisplayMode(DEVMODEA& mode);
    void restoreDisplayMode();
    HMONITOR nearestMonitor() const;

    Win32GLSupport& mSupport;
    HWND mWindowHandle;
    HDC mDeviceContext;
    HGLRC mRenderingContext;
    char* mDeviceName;
    Win32Context* mContext;
    // The monitor chosen at creation: the window to measure against does not exist yet then.
    HMONITOR mMonitor;
};

}

#endif
