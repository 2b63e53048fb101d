#ifndef VESK_X11_WINDOW_H
#define VESK_X11_WINDOW_H

#include "VeskGLPrerequisites.h"
#include "VeskGLWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace Vesk {

class X11Context;
class X11GLSupport;

/// A render window on an X display with its own GLX context.
class X11Window : public GLWindow
{
public:
    explicit X11Window(X11GLSupport& support);
    ~X11Window() override;

    void create(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                const NameValuePairList* miscParams) override;
    void setFullscreen(bool fullScreen, unsigned int width, unsigned int height) override;
    void destroy() override;
    void resize(unsigned int width, unsigned int height) override;
    void windowMovedOrResized() override;
    void reposition(int left, int top) override;
    bool isVisible() const override;
    bool isActive() const override;
    void swapBuffers(bool waitForVSync = true) override;
    void getCustomAttribute(const String& name, void* data) override;
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FB_AUTO) override;

private:
    /// Moves the output showing the window to a mode of this size (and rate), keeping the old one.
    bool switchMode(unsigned int width, unsigned int height, unsigned int frequency);
    void restoreMode();
    void setNetWMFullscreen(bool fullScreen);

    X11GLSupport& mSupport;
    Display* mDisplay;
    ::Window mWindow;
    Colormap mColormap;
    GLXFBConfig mFBConfig;
    GLXContext mGLXContext;
    X11Context* mContext;
    int mMonitorIndex;
    // The mode to go back to after full screen (0 when the mode was never changed).
    RRCrtc mSavedCrtc;
    RRMode mSavedMode;
};

}

#endif
