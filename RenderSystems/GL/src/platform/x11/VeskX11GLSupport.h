#ifndef VESK_X11_GL_SUPPORT_H
#define VESK_X11_GL_SUPPORT_H

#include "platform/VeskGLWindowingSupport.h"

#include "platform/x11/VeskX11Prerequisites.h"

namespace Vesk {

class X11Window;

/// A rectangle of the X screen covered by one monitor.
struct X11Monitor
{
    int x, y;
    unsigned int width, height;
};

/** Catches the X errors of the plug-in's own requests while it lives: Xlib's default
    handler would end the process on the first failed request. Requests made before
    the trap are flushed first, so only this scope's failures are its own. Traps nest
    (the innermost records); errors of other clients' requests on other displays go
    to the handler that was installed before. */
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    /// Waits for the server; true when a request of this scope failed.
    bool failed();
    /// Raises the render-system exception "<what>: <X error text> in <request>" after a failure.
    void check(const String& what, const String& source);

private:
    static int handler(Display* display, XErrorEvent* event);

    Display* mDisplay;
    X11ErrorTrap* mOuter;
    int (*mPreviousHandler)(Display*, XErrorEvent*);
    bool mFailed;
    String mText;
};

/// The X11/GLX platform: options from RandR display modes, GLX probing, windows.
class X11GLSupport : public GLWindowingSupport
{
public:
    X11GLSupport();
    ~X11GLSupport() override;

    void addConfig() override;
    RenderWindow* newWindow(const String& name, unsigned int width, unsigned int height, bool fullScreen,
                            const NameValuePairList* miscParams = 0) override;
    void* getProcAddress(const String& procname) override;
    /// Whether the server offers PBuffer configurations (GLX 1.3).
    bool supportsPBuffers() override { return mHasPBuffers; }
    GLPBuffer* createPBuffer(PixelComponentType format, size_t width, size_t height) override;
    void initialiseExtensions() override;
    unsigned int getDisplayMonitorCount() const override;

    /** The best frame-buffer configuration for a window, or null: RGBA, double
        buffered, depth 24/stencil 8 when asked, `multisample` samples and sRGB
        capability when asked and the server offers them. */
    GLXFBConfig selectFBConfig(unsigned int colourDepth, bool depthBuffer, int multisample, bool hwGamma) const;

    /** A context for `config` sharing objects with `share` (may be null): a debug context
        when "Debug Output" is on and the server has GLX_ARB_create_context, else a plain one.
        Null when the server refuses. */
    GLXContext createContext(GLXFBConfig config, GLXContext share) const;

    Display* getDisplay() const { return mDisplay; }
    int getScreen() const { return mScreen; }
    const std::vector<X11Monitor>& getMonitors() const;
    bool hasSwapControl() const { return mHasSwapControl; }

private:
    void probeGLX();
    DisplayModeList queryDisplayModes() const;

    Display* mDisplay;
    int mScreen;
    bool mHasSwapControl;
    bool mHasPBuffers;
    bool mHasCreateContext;
    mutable std::vector<X11Monitor> mMonitors;
};

}

#endif
