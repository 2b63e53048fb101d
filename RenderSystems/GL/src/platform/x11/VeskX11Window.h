#ifndef VESK_X11_WINDOW_H
#define VESK_X11_WINDOW_H

#include "platform/VeskGLWindow.h"

#include "platform/x11/VeskX11Prerequisites.h"
#include <X11/extensions/Xrandr.h>

namespace Vesk {

class X11GLSupport;

/// A render window on an X display with its own GLX context.
class X11Window : public GLWindow
{
public:
    explicit X11Window(X11GLSupport& support);
    ~X11Window() override;

    void windowMovedOrResized() override;
    void reposition(int left, int top) override;
    bool isVisible() const override;
    void swapBuffers(bool waitForVSync = true) override;
    /// "WINDOW" and "DISPLAY" besides the shared names.
    void getCustomAttribute(const String& name, void* data) override;

protected:
    bool hasNativeWindow() const override { return mWindow != 0; }
    /// The screen's default depth (a 24-bit visual counts as 32 bits a pixel).
    unsigned int desktopColourDepth() const override;
    /// The FBConfig first (its visual makes the window), then placement on a RandR monitor.
    void openWindow(const CreationParams& params, unsigned int width, unsigned int height,
                    const NameValuePairList* miscParams) override;
    /// A GLX context sharing with the current one, under an X error trap.
    void createContext(const CreationParams& params) override;
    GLContext* detachGLContext() override;
    void closeWindow() override;
    /// _NET_WM_STATE for the window manager, a RandR mode for the output.
    void enterFullScreen(unsigned int width, unsigned int height) override;
    void leaveFullScreen(unsigned int width, unsigned int height) override;
    /// The CRTC's mode from before full screen.
    void restoreDisplayMode() override;
    void resizeWindow(unsigned int width, unsigned int height) override;

private:
    // The steps of openWindow.
    void adoptExternalWindow(::Window window);
    void chooseFBConfig(const CreationParams& params);
    /// The monitor and the top-left corner: centred for -1, offsets into a monitor named by index.
    void placeWindow(const CreationParams& params, unsigned int width, unsigned int height);
    void createNativeWindow(const CreationParams& params);
    void setWindowManagerHints(const String& border);
    void applySwapInterval(const CreationParams& params);

    /// Moves the output showing the window to a mode of this size (and rate), keeping the old one.
    bool switchMode(unsigned int width, unsigned int height, unsigned int frequency);
    void setNetWMFullscreen(bool fullScreen);

    X11GLSupport& mSupport;
    Display* mDisplay;
    ::Window mWindow;
    Colormap mColormap;
    GLXFBConfig mFBConfig;
    GLXContext mGLXContext;
    int mMonitorIndex;
    // The mode to go back to after full screen (0 when the mode was never changed).
    RRCrtc mSavedCrtc;
    RRMode mSavedMode;
};

}

#endif
