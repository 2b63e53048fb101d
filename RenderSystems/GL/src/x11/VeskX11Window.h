#ifndef VESK_X11_WINDOW_H
#define VESK_X11_WINDOW_H

#include "VeskGLPrerequisites.h"
#include "VeskGLWindow.h"

#include <X11/Xlib.h>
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
    const char* className() const override { return "X11Window"; }
    bool hasNativeWindow() const override { return mWindow != 0; }
    unsigned int desktopColourDepth() const override;
    unsigned long long parseHandle(const String& text) const override;
    void openWindow(const CreationParams& params, unsigned int width, unsigned int height,
                    const NameValuePairList* miscParams) override;
    void createContext(const CreationParams& params) override;
    void destroyGLContext() override;
    void closeWindow() override;
    void enterFullScreen(unsigned int width, unsigned int height) override;
    void leaveFullScreen(unsigned int width, unsigned int height) override;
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
