/*
 * Opens, moves, resizes and closes an X11 window that renders through GLX, or adopts a window or
 * context supplied by the application. openWindow() settles the framebuffer configuration first,
 * because its visual determines how the window is created, and createContext() later needs that
 * same configuration and window. Full screen combines a window manager state with a RandR mode
 * change, and the earlier mode is remembered until it is restored. X errors arrive asynchronously,
 * so methods that send requests hold an X11ErrorTrap and check it at points where a failure can
 * still be reported. Position and size are read back from the server in windowMovedOrResized().
 */
#include "platform/x11/VeskX11Window.h"

#include "VeskException.h"
#include "platform/VeskGLWindowParams.h"
#include "platform/VeskGLWindowReadback.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskLogManager.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"
#include "VeskViewport.h"
#include "VeskWindowEventUtilities.h"
#include "platform/x11/VeskX11Context.h"
#include "platform/x11/VeskX11GLSupport.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vesk {

namespace {

// The three swap interval extensions differ in signature: the first names its drawable, the other
// two act on the current context.
typedef void (*SwapIntervalEXT)(Display*, GLXDrawable, int);
typedef int (*SwapIntervalMESA)(unsigned int);
typedef int (*SwapIntervalSGI)(int);

/// The monitor containing a point, else the nearest one.
int nearestMonitor(const std::vector<X11Monitor>& monitors, int x, int y)
{
    // Compares squared distances, with 0 for a point inside. For a monitor at x = 0 with width
    // 1920, x = 2000 gives dx = 2000 - 1919 = 81. On a tie the earlier monitor wins. The result is
    // used as an index, so the list must not be empty.
    int best = 0;
    // A negative value marks that nothing has been measured yet, so the first monitor is accepted
    // whatever its distance.
    long bestDist = -1;
    for (size_t i = 0; i < monitors.size(); ++i)
    {
        const X11Monitor& m = monitors[i];
        long dx = x < m.x ? m.x - x : (x >= m.x + static_cast<int>(m.width) ? x - (m.x + static_cast<int>(m.width) - 1) : 0);
        long dy = y < m.y ? m.y - y : (y >= m.y + static_cast<int>(m.height) ? y - (m.y + static_cast<int>(m.height) - 1) : 0);
        long d = dx * dx + dy * dy;
        if (bestDist < 0 || d < bestDist)
        {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}

namespace {
// Handles are XIDs and context pointers: unsigned long on X11.
unsigned long long parseX11Handle(const String& text)
{
    return static_cast<unsigned long long>(StringConverter::parseUnsignedLong(text));
}

// The protocol carries window sizes as 16-bit numbers; Xlib sends the low bits of a larger one.
const unsigned int kLargestX11WindowSide = 65535;
}

X11Window::X11Window(X11GLSupport& support)
    : GLWindow("X11Window", parseX11Handle, kLargestX11WindowSide), mSupport(support), mDisplay(support.getDisplay()), mWindow(0), mColormap(0), mFBConfig(0),
      mGLXContext(0), mMonitorIndex(0), mSavedCrtc(0), mSavedMode(0)
{
}

X11Window::~X11Window()
{
    // Has to be called from this destructor: once the base destructor runs, virtual calls no
    // longer reach this class's overrides, such as closeWindow().
    destroy();
}

unsigned int X11Window::desktopColourDepth() const
{
    // A 24-bit visual is 32 bits a pixel in memory.
    const unsigned int depth = static_cast<unsigned int>(DefaultDepth(mDisplay, mSupport.getScreen()));
    return depth == 24 ? 32u : depth;
}

void X11Window::openWindow(const CreationParams& params, unsigned int width, unsigned int height,
                           const NameValuePairList*)
{
    // Covers all the steps below, including the RandR requests of switchMode(), which has no trap
    // of its own.
    X11ErrorTrap trap(mDisplay);
    if (mExternalWindow)
    {
        // An adopted window keeps its own size, placement and mapping, so the remaining steps are
        // skipped, including the registration with WindowEventUtilities.
        adoptExternalWindow(static_cast<::Window>(params.externalWindow));
        return;
    }
    chooseFBConfig(params);
    mWidth = width;
    mHeight = height;
    placeWindow(params, width, height);
    createNativeWindow(params);
    // XCreateWindow() returns an id without waiting for the server, so a refusal only shows up
    // when the trap synchronises here.
    trap.check("XCreateWindow failed", source("create"));

    if (mIsFullScreen)
    {
        // The window is not mapped yet, so this takes the property branch of setNetWMFullscreen();
        // the window manager finds the state when the window appears.
        setNetWMFullscreen(true);
        if (!switchMode(width, height, mDisplayFrequency))
            LogManager::getSingleton().logMessage("ChangeDisplaySettings failed", LML_CRITICAL);
    }
    // A hidden window is never mapped; its context works all the same.
    if (!params.hidden || mIsFullScreen)
        XMapWindow(mDisplay, mWindow);
    trap.check("XMapWindow failed", source("create"));
    WindowEventUtilities::_addRenderWindow(this);
    LogManager::getSingleton().logMessage("Created X11Window '" + mName + "' : " + StringConverter::toString(mWidth) +
                                          "x" + StringConverter::toString(mHeight) + ", " +
                                          StringConverter::toString(mColourDepth) + "bpp");
}

void X11Window::adoptExternalWindow(::Window window)
{
    // A trap of its own lets a bad handle be reported as such, rather than as a failure of the
    // enclosing step.
    X11ErrorTrap trap(mDisplay);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(mDisplay, window, &attrs) || trap.failed())
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Invalid externalWindowHandle", source("create"));
    // The context must match the window's visual: find the configuration that has it.
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(mDisplay, mSupport.getScreen(), &count);
    const VisualID wanted = XVisualIDFromVisual(attrs.visual);
    for (int i = 0; i < count && !mFBConfig; ++i)
    {
        int vid = 0, doubleBuffer = 0;
        glXGetFBConfigAttrib(mDisplay, configs[i], GLX_VISUAL_ID, &vid);
        glXGetFBConfigAttrib(mDisplay, configs[i], GLX_DOUBLEBUFFER, &doubleBuffer);
        // Single-buffered configurations with the same visual are passed over, because
        // swapBuffers() relies on a back buffer.
        if (static_cast<VisualID>(vid) == wanted && doubleBuffer)
            mFBConfig = configs[i];
    }
    if (configs)
        XFree(configs);
    if (!mFBConfig)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "selectPixelFormat failed", source("create"));
    // Set only after a configuration was found, so a failure above leaves mWindow null and
    // hasNativeWindow() false.
    mWindow = window;
    mLeft = attrs.x;
    mTop = attrs.y;
    mWidth = static_cast<unsigned int>(attrs.width);
    mHeight = static_cast<unsigned int>(attrs.height);
    // The configuration was dictated by the window's visual and not by the requested samples or
    // gamma, so neither is claimed; createContext() also skips the sample count for such windows.
    mFSAA = 0;
    mHwGamma = false;
}

void X11Window::chooseFBConfig(const CreationParams& params)
{
    // The tries are taken in the order given and the first one the server can satisfy wins. The
    // members then record what was obtained, which may be less than what was asked for.
    for (const GLWindowParams::PixelFormatTry& t : params.pixelFormatTries())
    {
        mFBConfig = mSupport.selectFBConfig(mColourDepth, mIsDepthBuffered, static_cast<int>(t.fsaa), t.gamma);
        if (mFBConfig)
        {
            mFSAA = t.fsaa;
            mHwGamma = t.gamma;
            return;
        }
    }
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "selectPixelFormat failed", source("create"));
}

void X11Window::placeWindow(const CreationParams& params, unsigned int width, unsigned int height)
{
    // The index chosen here is kept in mMonitorIndex, and the full-screen methods use it later to
    // find the same monitor.
    const std::vector<X11Monitor>& monitors = mSupport.getMonitors();
    int left = params.left, top = params.top;
    bool monitorGiven = params.monitorIndexGiven;
    if (monitorGiven && params.monitorIndex >= 0 && params.monitorIndex < static_cast<int>(monitors.size()))
        mMonitorIndex = params.monitorIndex;
    else
    {
        // An index out of range counts as not given: the nearest monitor is used, and left and top
        // are then screen coordinates instead of offsets into a monitor.
        monitorGiven = false;
        mMonitorIndex = nearestMonitor(monitors, left, top);
    }
    const X11Monitor& mon = monitors[mMonitorIndex];
    if (mIsFullScreen)
    {
        left = mon.x;
        top = mon.y;
    }
    else
    {
        // Clamping to the monitor keeps the centring offset from going negative, so an oversized
        // window starts at the monitor's corner.
        const int outerW = static_cast<int>(std::min(width, mon.width));
        const int outerH = static_cast<int>(std::min(height, mon.height));
        // -1 asks for centring, separately for each axis. An 800x600 window on a 1920x1080 monitor
        // at (1920, 0) gets left = 1920 + 1120 / 2 = 2480 and top = 480 / 2 = 240. A given left of
        // 10 becomes 1930 when that monitor was named by index, and stays 10 otherwise.
        left = left == -1 ? mon.x + (static_cast<int>(mon.width) - outerW) / 2 : left + (monitorGiven ? mon.x : 0);
        top = top == -1 ? mon.y + (static_cast<int>(mon.height) - outerH) / 2 : top + (monitorGiven ? mon.y : 0);
    }
    mLeft = left;
    mTop = top;
}

void X11Window::createNativeWindow(const CreationParams& params)
{
    const int screen = mSupport.getScreen();
    XVisualInfo* vi = glXGetVisualFromFBConfig(mDisplay, mFBConfig);
    const ::Window parent = params.parentWindow ? static_cast<::Window>(params.parentWindow) : RootWindow(mDisplay, screen);
    // The chosen visual may differ from the parent's. X then refuses to create the window unless
    // it has a colormap of that visual and an explicit border pixel, as the inherited defaults
    // would not match. closeWindow() frees the colormap.
    mColormap = XCreateColormap(mDisplay, RootWindow(mDisplay, screen), vi->visual, AllocNone);
    XSetWindowAttributes swa;
    std::memset(&swa, 0, sizeof(swa));
    swa.colormap = mColormap;
    swa.border_pixel = 0;
    swa.background_pixel = 0;
    // Without this mask the server would not report moves, resizes, exposure, focus or visibility
    // changes of the window to this client.
    swa.event_mask = StructureNotifyMask | ExposureMask | FocusChangeMask | VisibilityChangeMask;
    mWindow = XCreateWindow(mDisplay, parent, mLeft, mTop, mWidth, mHeight, 0, vi->depth, InputOutput, vi->visual,
                            CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &swa);
    XFree(vi);
    if (!mWindow)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "XCreateWindow failed", source("create"));
    XStoreName(mDisplay, mWindow, params.title.c_str());
    setWindowManagerHints(params.border);
}

void X11Window::setWindowManagerHints(const String& border)
{
    XSizeHints* hints = XAllocSizeHints();
    // Marks the position as deliberately chosen, since window managers may otherwise place a new
    // window as they like.
    hints->flags = PPosition | USPosition;
    hints->x = mLeft;
    hints->y = mTop;
    if (border == "fixed" || mIsFullScreen)
    {
        // Equal minimum and maximum sizes tell the window manager that the window cannot be
        // resized by the user.
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = static_cast<int>(mWidth);
        hints->min_height = hints->max_height = static_cast<int>(mHeight);
    }
    XSetWMNormalHints(mDisplay, mWindow, hints);
    XFree(hints);
    if (border == "none" || mIsFullScreen)
    {
        // Motif hints: no decorations.
        struct { unsigned long flags, functions, decorations; long inputMode; unsigned long status; } mwm = {2, 0, 0, 0, 0};
        Atom motif = XInternAtom(mDisplay, "_MOTIF_WM_HINTS", False);
        // Xlib expects format 32 data as an array of longs, even where a long has 64 bits. That is
        // why the struct has long-sized fields and the count is 5 elements, not bytes.
        XChangeProperty(mDisplay, mWindow, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&mwm),
                        5);
    }
    // With this protocol registered, the window manager sends a message when the user closes the
    // window, instead of cutting the client's connection.
    Atom deleteAtom = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(mDisplay, mWindow, &deleteAtom, 1);
}

void X11Window::createContext(const CreationParams& params)
{
    X11ErrorTrap trap(mDisplay);
    // Later windows share objects with the context current now, and leave it current.
    GLXContext previous = glXGetCurrentContext();
    GLXDrawable previousDraw = glXGetCurrentDrawable();
    // A context supplied by the application is used as it is, without creating or sharing
    // anything.
    if (mExternalGLContext)
        mGLXContext = reinterpret_cast<GLXContext>(static_cast<uintptr_t>(params.externalContext));
    else
    {
        mGLXContext = mSupport.createContext(mFBConfig, previous);
        trap.check("glXCreateNewContext failed", source("create"));
        if (!mGLXContext)
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "glXCreateNewContext failed", source("create"));
    }
    // Has to happen before the swap interval and the sample count are handled, as both depend on
    // the new context being current.
    if (!glXMakeCurrent(mDisplay, mWindow, mGLXContext))
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "glXMakeCurrent", source("create"));
    trap.check("glXMakeCurrent", source("create"));

    if (!mExternalGLControl)
        applySwapInterval(params);
    if (!mExternalWindow)
        readSampleCount();

    // Puts the earlier context back together with the drawable it was bound to, so that creating
    // another window does not redirect rendering in progress.
    if (previous && previous != mGLXContext)
    {
        if (!glXMakeCurrent(mDisplay, previousDraw, previous))
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "glXMakeCurrent() failed", source("create"));
    }
    mContext = new X11Context(mDisplay, mWindow, mGLXContext, mFBConfig);
}

void X11Window::applySwapInterval(const CreationParams& params)
{
    // An interval of 0 means swapping without waiting for the vertical retrace.
    const int interval = params.vsync ? static_cast<int>(params.vsyncInterval) : 0;
    if (auto ext = reinterpret_cast<SwapIntervalEXT>(mSupport.getProcAddress("glXSwapIntervalEXT")))
        ext(mDisplay, mWindow, interval);
    else if (auto mesa = reinterpret_cast<SwapIntervalMESA>(mSupport.getProcAddress("glXSwapIntervalMESA")))
        mesa(static_cast<unsigned int>(interval));
    else if (auto sgi = reinterpret_cast<SwapIntervalSGI>(mSupport.getProcAddress("glXSwapIntervalSGI")))
    {
        // The SGI extension accepts only positive intervals, so turning synchronisation off cannot
        // be expressed here and the driver's default stays.
        if (interval > 0)
            sgi(interval);
    }
}

void X11Window::setNetWMFullscreen(bool fullScreen)
{
    Atom wmState = XInternAtom(mDisplay, "_NET_WM_STATE", False);
    Atom fsAtom = XInternAtom(mDisplay, "_NET_WM_STATE_FULLSCREEN", False);
    XWindowAttributes attrs;
    XGetWindowAttributes(mDisplay, mWindow, &attrs);
    // The state is passed in two ways: as a property on an unmapped window, or as a message to the
    // root window once the window manager is handling it.
    if (attrs.map_state == IsUnmapped)
    {
        // Before mapping the state is a property the window manager reads.
        if (fullScreen)
            XChangeProperty(mDisplay, mWindow, wmState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&fsAtom), 1);
        else
            XDeleteProperty(mDisplay, mWindow, wmState);
        return;
    }
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.window = mWindow;
    ev.xclient.message_type = wmState;
    ev.xclient.format = 32;
    // 1 asks the window manager to add the state named in the next field, 0 to remove it.
    ev.xclient.data.l[0] = fullScreen ? 1 : 0;
    ev.xclient.data.l[1] = static_cast<long>(fsAtom);
    ev.xclient.data.l[3] = 1;
    // The event goes to the root window with the substructure masks, because that is where the
    // window manager listens; the window itself is only named inside the message.
    XSendEvent(mDisplay, RootWindow(mDisplay, mSupport.getScreen()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

// Finds the CRTC that scans out the chosen monitor by comparing origins, then looks for a mode of
// the wanted size. Returns false when no CRTC or mode fits or the server refuses the change; the
// callers log that and carry on at the present mode.
bool X11Window::switchMode(unsigned int width, unsigned int height, unsigned int frequency)
{
    ::Window root = RootWindow(mDisplay, mSupport.getScreen());
    // This variant returns what the server already knows, without the slow probing of outputs that
    // XRRGetScreenResources() may cause.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(mDisplay, root);
    if (!res)
        return false;
    const X11Monitor& mon = mSupport.getMonitors()[mMonitorIndex];
    bool ok = false;
    for (int c = 0; c < res->ncrtc && !ok; ++c)
    {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(mDisplay, res, res->crtcs[c]);
        if (!crtc)
            continue;
        if (crtc->mode != None && crtc->x == mon.x && crtc->y == mon.y)
        {
            if (crtc->width == width && crtc->height == height)
            {
                ok = true; // already in that mode
            }
            else
            {
                for (int m = 0; m < res->nmode; ++m)
                {
                    const XRRModeInfo& mi = res->modes[m];
                    double frames = static_cast<double>(mi.hTotal) * mi.vTotal;
                    // The refresh rate is the pixel clock divided by the pixels of a whole frame,
                    // blanking included: 148500000 / (2200 * 1125) = 60. Adding 0.5 rounds to the
                    // nearest number, so 59.94 also counts as 60. Zero totals give 0 instead of a
                    // division by zero.
                    unsigned int hz = frames > 0 ? static_cast<unsigned int>(mi.dotClock / frames + 0.5) : 0;
                    // A frequency of 0 means that any rate will do, so the first mode of the right
                    // size is taken.
                    if (mi.width != width || mi.height != height || (frequency && hz != frequency))
                        continue;
                    // Position, rotation and outputs are passed back unchanged, so that only the
                    // mode differs.
                    if (XRRSetCrtcConfig(mDisplay, res, res->crtcs[c], CurrentTime, crtc->x, crtc->y, mi.id,
                                         crtc->rotation, crtc->outputs, crtc->noutput) == RRSetConfigSuccess)
                    {
                        // Only the first change is remembered. Going from one full-screen size to
                        // another must not overwrite the desktop mode with a full-screen one.
                        if (!mSavedCrtc)
                        {
                            mSavedCrtc = res->crtcs[c];
                            mSavedMode = crtc->mode;
                        }
                        ok = true;
                    }
                    break;
                }
            }
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return ok;
}

void X11Window::restoreDisplayMode()
{
    // Nothing was saved if switchMode() never changed a mode, for example because the monitor
    // already had the wanted size.
    if (!mSavedCrtc)
        return;
    ::Window root = RootWindow(mDisplay, mSupport.getScreen());
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(mDisplay, root);
    if (res)
    {
        // The CRTC is queried again, so that its present position, rotation and outputs are kept
        // and only the mode goes back.
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(mDisplay, res, mSavedCrtc);
        if (crtc)
        {
            XRRSetCrtcConfig(mDisplay, res, mSavedCrtc, CurrentTime, crtc->x, crtc->y, mSavedMode,
                             crtc->rotation, crtc->outputs, crtc->noutput);
            XRRFreeCrtcInfo(crtc);
        }
        XRRFreeScreenResources(res);
    }
    // Cleared even if the restoration failed: a repeated call does nothing, and the next
    // switchMode() can save a mode afresh.
    mSavedCrtc = 0;
    mSavedMode = 0;
}

void X11Window::enterFullScreen(unsigned int width, unsigned int height)
{
    X11ErrorTrap trap(mDisplay);
    const X11Monitor& mon = mSupport.getMonitors()[mMonitorIndex];
    // A refused mode is logged but does not stop the switch; the window still goes full screen
    // with the requested size.
    if (!switchMode(width, height, mDisplayFrequency))
        LogManager::getSingleton().logMessage("ChangeDisplaySettings failed", LML_CRITICAL);
    setNetWMFullscreen(true);
    mLeft = mon.x;
    mTop = mon.y;
    XMoveResizeWindow(mDisplay, mWindow, mLeft, mTop, width, height);
    mWidth = width;
    mHeight = height;
    trap.check("XMoveResizeWindow failed", source("setFullscreen"));
    windowMovedOrResized();
}

void X11Window::leaveFullScreen(unsigned int width, unsigned int height)
{
    X11ErrorTrap trap(mDisplay);
    const X11Monitor& mon = mSupport.getMonitors()[mMonitorIndex];
    // Does nothing when entering full screen left the mode alone, so it can be called without
    // checking.
    restoreDisplayMode();
    setNetWMFullscreen(false);
    const int w = static_cast<int>(std::min(width, mon.width));
    const int h = static_cast<int>(std::min(height, mon.height));
    mLeft = (static_cast<int>(mon.width) - w) / 2;
    mTop = (static_cast<int>(mon.height) - h) / 2;
    XMoveResizeWindow(mDisplay, mWindow, mLeft, mTop, width, height);
    mWidth = width;
    mHeight = height;
    trap.check("XMoveResizeWindow failed", source("setFullscreen"));
    windowMovedOrResized();
}

// Hands the context over in a new wrapper that is not tied to the window, so the window can be
// closed before the context is released. It must run before closeWindow(), which clears the
// context and configuration handles. A second call returns null.
GLContext* X11Window::detachGLContext()
{
    if (!mGLXContext)
        return 0;
    if (glXGetCurrentContext() == mGLXContext)
        glXMakeCurrent(mDisplay, None, 0);
    // Released with glXDestroyContext; it is never made current again, so it needs no drawable.
    GLContext* detached = new X11Context(mDisplay, None, mGLXContext, mFBConfig);
    mGLXContext = 0;
    return detached;
}

void X11Window::closeWindow()
{
    // Failures while tearing down are of no use to anyone: the trap keeps them from ending the process.
    X11ErrorTrap trap(mDisplay);
    // An adopted window belongs to the application, so it is not destroyed and its handle is
    // merely forgotten below.
    if (!mExternalWindow)
    {
        XDestroyWindow(mDisplay, mWindow);
        if (mColormap)
            XFreeColormap(mDisplay, mColormap);
        mColormap = 0;
    }
    mGLXContext = 0;
    mFBConfig = 0;
    mWindow = 0;
}

// Only asks for the new size. mWidth and mHeight are left alone here and follow in
// windowMovedOrResized() from what the server reports, which may differ if the window manager
// intervenes.
void X11Window::resizeWindow(unsigned int width, unsigned int height)
{
    X11ErrorTrap trap(mDisplay);
    XResizeWindow(mDisplay, mWindow, width, height);
    trap.check("XResizeWindow failed", source("resize"));
}

void X11Window::reposition(int left, int top)
{
    // A full-screen window has to stay at its monitor's origin, so requests to move it are
    // ignored.
    if (!mWindow || mIsFullScreen)
        return;
    X11ErrorTrap trap(mDisplay);
    XMoveWindow(mDisplay, mWindow, left, top);
    trap.check("XMoveWindow failed", source("reposition"));
}

void X11Window::windowMovedOrResized()
{
    if (!mWindow)
        return;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(mDisplay, mWindow, &attrs) || attrs.map_state == IsUnviewable)
        return;
    ::Window child;
    int x = 0, y = 0;
    // attrs.x and attrs.y are relative to the parent, which is often a window manager frame.
    // Translating the window's own origin to the root gives screen coordinates: at (4, 24) inside
    // a frame at (100, 100) it yields (104, 124).
    XTranslateCoordinates(mDisplay, mWindow, attrs.root, 0, 0, &x, &y, &child);
    mLeft = x;
    mTop = y;
    // Viewports are recalculated only when the size differs, so a plain move costs them nothing.
    if (mWidth != static_cast<unsigned int>(attrs.width) || mHeight != static_cast<unsigned int>(attrs.height))
    {
        mWidth = static_cast<unsigned int>(attrs.width);
        mHeight = static_cast<unsigned int>(attrs.height);
        for (auto& kv : mViewports)
            kv.second->_updateDimensions();
    }
}

bool X11Window::isVisible() const
{
    if (!mWindow)
        return false;
    XWindowAttributes attrs;
    // IsViewable requires the window and all its ancestors to be mapped. A window hidden behind
    // others still counts as visible.
    return XGetWindowAttributes(mDisplay, mWindow, &attrs) && attrs.map_state == IsViewable;
}

// The argument is ignored, because waiting for the retrace is governed by the interval set in
// applySwapInterval(). Under external GL control the application swaps the buffers itself.
void X11Window::swapBuffers(bool)
{
    if (mWindow && !mExternalGLControl)
        glXSwapBuffers(mDisplay, mWindow);
}

// The caller must pass a pointer to the matching type, a Window for "WINDOW" or a Display pointer
// for "DISPLAY", since the untyped data cannot be checked here.
void X11Window::getCustomAttribute(const String& name, void* data)
{
    if (name == "WINDOW")
        *static_cast<::Window*>(data) = mWindow;
    else if (name == "DISPLAY")
        *static_cast<Display**>(data) = mDisplay;
    else
        GLWindow::getCustomAttribute(name, data);
}

}
