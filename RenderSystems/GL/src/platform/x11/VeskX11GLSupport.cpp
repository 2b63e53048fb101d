/*
 * Connects to the X display, finds out what GLX offers there, and supplies display modes,
 * monitors, framebuffer configurations and contexts. The constructor opens the display, demands
 * GLX 1.3, loads the entry points and only then probes, because the probe already calls through
 * them. Display modes are read afresh on each query, while monitors are cached. X11ErrorTrap turns
 * asynchronous X errors into a flag and a text, which lets createContext fall back from a debug
 * context to a plain one.
 */
#include "platform/x11/VeskX11GLSupport.h"

#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"
#include "platform/x11/VeskX11PBuffer.h"
#include "platform/x11/VeskX11Window.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>

namespace Vesk {

namespace {
// Xlib passes no user data to an error handler, so the handler finds the innermost trap here. The
// installed handler is process-wide too, so traps must end in the reverse order of their creation.
X11ErrorTrap* gActiveTrap = 0;
}

X11ErrorTrap::X11ErrorTrap(Display* display)
    : mDisplay(display), mOuter(gActiveTrap), mPreviousHandler(0), mFailed(false)
{
    // X errors arrive asynchronously. Syncing first delivers the errors of earlier requests to the
    // old handler, so they are not blamed on this trap.
    XSync(mDisplay, False);
    mPreviousHandler = XSetErrorHandler(&X11ErrorTrap::handler);
    gActiveTrap = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Errors of requests made under the trap must come in while its handler is still installed.
    // After the restore they would reach the previous handler, and Xlib's default one ends the
    // process.
    XSync(mDisplay, False);
    gActiveTrap = mOuter;
    XSetErrorHandler(mPreviousHandler);
}

int X11ErrorTrap::handler(Display* display, XErrorEvent* event)
{
    X11ErrorTrap* trap = gActiveTrap;
    if (!trap || trap->mDisplay != display)
        return trap && trap->mPreviousHandler ? trap->mPreviousHandler(display, event) : 0;
    if (trap->mFailed)
        return 0; // the first failure explains the rest
    trap->mFailed = true;
    char text[256] = {0};
    // Both lookups are local and send no request to the server, which an error handler must not
    // do. The code doubles as the default text: a core request is found by its number, while an
    // extension's code such as 152 has no such entry and appears as the number itself.
    XGetErrorText(display, event->error_code, text, sizeof(text));
    char request[128] = {0};
    const String code = StringConverter::toString(static_cast<int>(event->request_code));
    XGetErrorDatabaseText(display, "XRequest", code.c_str(), code.c_str(), request, sizeof(request));
    trap->mText = String(text) + " in " + request;
    return 0;
}

bool X11ErrorTrap::failed()
{
    // Waits until the server has processed everything sent so far. Without this round trip mFailed
    // could still be false for a request that is about to fail. Once set, it stays set for the
    // life of the trap.
    XSync(mDisplay, False);
    return mFailed;
}

void X11ErrorTrap::check(const String& what, const String& source)
{
    if (failed())
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, what + ": " + mText, source);
}


GLSupport* createGLSupport() { return new X11GLSupport(); }

namespace {
const char* const kSource = "X11GLSupport";

/** GLX 1.2 and 1.3 entry points are pointers of the GL loader, which fills them
    only once a context is current; windows need them before that. */
void loadGLXEntryPoints()
{
#define VESK_LOAD_GLX(var, type, name)                                                          \
    if (!var)                                                                                   \
        var = reinterpret_cast<type>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    VESK_LOAD_GLX(__glewXGetCurrentDisplay, PFNGLXGETCURRENTDISPLAYPROC, "glXGetCurrentDisplay")
    VESK_LOAD_GLX(__glewXChooseFBConfig, PFNGLXCHOOSEFBCONFIGPROC, "glXChooseFBConfig")
    VESK_LOAD_GLX(__glewXCreateNewContext, PFNGLXCREATENEWCONTEXTPROC, "glXCreateNewContext")
    VESK_LOAD_GLX(__glewXCreatePbuffer, PFNGLXCREATEPBUFFERPROC, "glXCreatePbuffer")
    VESK_LOAD_GLX(__glewXDestroyPbuffer, PFNGLXDESTROYPBUFFERPROC, "glXDestroyPbuffer")
    VESK_LOAD_GLX(__glewXGetFBConfigAttrib, PFNGLXGETFBCONFIGATTRIBPROC, "glXGetFBConfigAttrib")
    VESK_LOAD_GLX(__glewXGetFBConfigs, PFNGLXGETFBCONFIGSPROC, "glXGetFBConfigs")
    VESK_LOAD_GLX(__glewXGetVisualFromFBConfig, PFNGLXGETVISUALFROMFBCONFIGPROC, "glXGetVisualFromFBConfig")
    VESK_LOAD_GLX(__glewXMakeContextCurrent, PFNGLXMAKECONTEXTCURRENTPROC, "glXMakeContextCurrent")
    VESK_LOAD_GLX(__glewXQueryDrawable, PFNGLXQUERYDRAWABLEPROC, "glXQueryDrawable")
#undef VESK_LOAD_GLX
}

// Compares whole words, since a substring search would also find GLX_EXT_swap_control inside
// GLX_EXT_swap_control_tear.
bool hasWord(const String& list, const char* word)
{
    for (const String& w : StringUtil::split(list))
        if (w == word)
            return true;
    return false;
}
}

X11GLSupport::X11GLSupport()
    : GLWindowingSupport(kSource, "GLX"), mDisplay(0), mScreen(0), mHasSwapControl(false), mHasPBuffers(false), mHasCreateContext(false)
{
    // Background threads get contexts of their own on this display.
    XInitThreads();
    // Used only for the error message; XOpenDisplay(0) reads DISPLAY itself.
    const char* name = std::getenv("DISPLAY");
    // A busy server may refuse a connection for a moment; try a few times before giving up.
    for (int attempt = 0; attempt < 3 && !mDisplay; ++attempt)
    {
        if (attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mDisplay = XOpenDisplay(0);
    }
    if (!mDisplay)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    String("Couldn't open X display ") + (name ? name : "(DISPLAY is not set)"),
                    "X11GLSupport::X11GLSupport");
    mScreen = DefaultScreen(mDisplay);

    int major = 0, minor = 0;
    if (!glXQueryVersion(mDisplay, &major, &minor) || major < 1 || (major == 1 && minor < 3))
    {
        // A constructor that throws gets no destructor call, so the display is closed by hand.
        XCloseDisplay(mDisplay);
        mDisplay = 0;
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "GLX 1.3 or later is required, the server offers " + StringConverter::toString(major) +
                        "." + StringConverter::toString(minor),
                    "X11GLSupport::X11GLSupport");
    }
    loadGLXEntryPoints();
    probeGLX();
}

X11GLSupport::~X11GLSupport()
{
    if (mDisplay)
        XCloseDisplay(mDisplay);
}

void X11GLSupport::probeGLX()
{
    String exts = glXQueryExtensionsString(mDisplay, mScreen);
    mHasMultisample = hasWord(exts, "GLX_ARB_multisample");
    mHasHardwareGamma = hasWord(exts, "GLX_ARB_framebuffer_sRGB") || hasWord(exts, "GLX_EXT_framebuffer_sRGB");
    mHasSwapControl = hasWord(exts, "GLX_EXT_swap_control") || hasWord(exts, "GLX_MESA_swap_control") ||
                      hasWord(exts, "GLX_SGI_swap_control");
    mHasCreateContext = hasWord(exts, "GLX_ARB_create_context");

    {
        int count = 0;
        // GLX 1.3 defines the PBuffer calls in any case, so what counts is whether at least one
        // RGBA config can back a PBuffer.
        const int pbufferAttribs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
        GLXFBConfig* configs = glXChooseFBConfig(mDisplay, mScreen, pbufferAttribs, &count);
        mHasPBuffers = count > 0;
        if (configs)
            XFree(configs);
    }

    if (mHasMultisample)
    {
        int count = 0;
        GLXFBConfig* configs = glXGetFBConfigs(mDisplay, mScreen, &count);
        for (int i = 0; i < count; ++i)
        {
            int sampleBuffers = 0, samples = 0, drawable = 0;
            glXGetFBConfigAttrib(mDisplay, configs[i], GLX_DRAWABLE_TYPE, &drawable);
            glXGetFBConfigAttrib(mDisplay, configs[i], GLX_SAMPLE_BUFFERS, &sampleBuffers);
            glXGetFBConfigAttrib(mDisplay, configs[i], GLX_SAMPLES, &samples);
            if ((drawable & GLX_WINDOW_BIT) && sampleBuffers > 0 && samples > 1)
                mFSAALevels.push_back(samples);
        }
        if (configs)
            XFree(configs);
        // Many configs share a sample count, and unique drops only neighbouring duplicates, hence
        // the sort: 4, 2, 4, 8 becomes 2, 4, 4, 8 and then 2, 4, 8.
        std::sort(mFSAALevels.begin(), mFSAALevels.end());
        mFSAALevels.erase(std::unique(mFSAALevels.begin(), mFSAALevels.end()), mFSAALevels.end());
    }
}

DisplayModeList X11GLSupport::queryDisplayModes() const
{
    // Bits per pixel of the default depth, as a full-screen mode would use it.
    unsigned int bpp = static_cast<unsigned int>(DefaultDepth(mDisplay, mScreen));
    // Depth counts the significant bits, bits per pixel the storage: a depth of 24 is commonly
    // stored in 32, and then 32 goes into the modes. Without a matching format the depth itself is
    // used.
    int nFormats = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(mDisplay, &nFormats);
    for (int i = 0; i < nFormats; ++i)
        if (formats[i].depth == DefaultDepth(mDisplay, mScreen))
            bpp = static_cast<unsigned int>(formats[i].bits_per_pixel);
    if (formats)
        XFree(formats);

    DisplayModeList modes;
    int eventBase, errorBase;
    if (XRRQueryExtension(mDisplay, &eventBase, &errorBase))
    {
        // The "Current" variant returns what the server already knows, without the slow hardware
        // poll that XRRGetScreenResources may cause.
        XRRScreenResources* res = XRRGetScreenResourcesCurrent(mDisplay, RootWindow(mDisplay, mScreen));
        if (res)
        {
            for (int i = 0; i < res->nmode; ++i)
            {
                const XRRModeInfo& mi = res->modes[i];
                // The refresh rate is the pixel clock divided by the pixels of a whole frame,
                // blanking included: 148500000 / (2200 * 1125) gives 60. Rounding also turns 59.94
                // into 60, and a zero total yields 0 instead of a division by zero.
                double frames = static_cast<double>(mi.hTotal) * mi.vTotal;
                unsigned int hz = frames > 0 ? static_cast<unsigned int>(std::lround(mi.dotClock / frames)) : 0;
                modes.push_back(DisplayMode{mi.width, mi.height, bpp, hz});
            }
            XRRFreeScreenResources(res);
        }
    }
    if (modes.empty())
    {
        // Without RandR the screen itself is the only mode.
        modes.push_back(DisplayMode{static_cast<unsigned int>(DisplayWidth(mDisplay, mScreen)),
                                    static_cast<unsigned int>(DisplayHeight(mDisplay, mScreen)), bpp, 0});
    }
    return modes;
}

void X11GLSupport::addConfig()
{
    buildConfig(queryDisplayModes());
}

RenderWindow* X11GLSupport::newWindow(const String& name, unsigned int width, unsigned int height,
                                      bool fullScreen, const NameValuePairList* miscParams)
{
    return createNewWindow(new X11Window(*this), name, width, height, fullScreen, miscParams);
}

GLPBuffer* X11GLSupport::createPBuffer(PixelComponentType format, size_t width, size_t height)
{
    return new X11PBuffer(*this, format, width, height);
}

// A debug context is tried only when debug output was requested and the extension is present. If
// that attempt fails, control reaches the plain glXCreateNewContext at the end, whose errors are
// not trapped here and whose null result goes straight to the caller.
GLXContext X11GLSupport::createContext(GLXFBConfig config, GLXContext share) const
{
    typedef GLXContext (*CreateContextAttribs)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
    if (debugOutputRequested() && mHasCreateContext)
    {
        // Requires GLX_ARB_create_context. Only the flag is asked for, so the driver's
        // default version and profile stay what a plain context gets.
        auto create = reinterpret_cast<CreateContextAttribs>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        const int attribs[] = {GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_DEBUG_BIT_ARB, None};
        if (create)
        {
            // A refusal may come as an X error: it is this attempt's alone, and a plain context follows.
            X11ErrorTrap trap(mDisplay);
            GLXContext context = create(mDisplay, config, share, True, attribs);
            // A non-null handle does not prove success, because the server's refusal can arrive
            // later; failed() syncs before the context is handed out.
            if (context && !trap.failed())
                return context;
            if (context)
                glXDestroyContext(mDisplay, context);
        }
    }
    return glXCreateNewContext(mDisplay, config, GLX_RGBA_TYPE, share, True);
}

// With GLX a non-null pointer does not prove that the function is supported, so the version or
// extension has to be checked separately.
void* X11GLSupport::getProcAddress(const String& procname)
{
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(procname.c_str())));
}

void X11GLSupport::initialiseExtensions()
{
    GLSupport::initialiseExtensions();
    String exts = glXQueryExtensionsString(mDisplay, mScreen);
    LogManager::getSingleton().logMessage("Supported GLX extensions: " + exts);
    for (const String& ext : StringUtil::split(exts))
        mExtensionList.insert(ext);
}

const std::vector<X11Monitor>& X11GLSupport::getMonitors() const
{
    // Queried only while the cache is empty, so a later change of layout does not cause a new
    // query. The result has at least one entry: if RandR reports no active monitor, the whole
    // screen counts as one at 0, 0.
    if (mMonitors.empty())
    {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(mDisplay, RootWindow(mDisplay, mScreen), True, &count);
        for (int i = 0; i < count; ++i)
            mMonitors.push_back(X11Monitor{monitors[i].x, monitors[i].y,
                                           static_cast<unsigned int>(monitors[i].width),
                                           static_cast<unsigned int>(monitors[i].height)});
        if (monitors)
            XRRFreeMonitors(monitors);
        if (mMonitors.empty())
            mMonitors.push_back(X11Monitor{0, 0, static_cast<unsigned int>(DisplayWidth(mDisplay, mScreen)),
                                           static_cast<unsigned int>(DisplayHeight(mDisplay, mScreen))});
    }
    return mMonitors;
}

unsigned int X11GLSupport::getDisplayMonitorCount() const
{
    return static_cast<unsigned int>(getMonitors().size());
}

// Returns 0 when nothing fits and does not relax the request itself; a caller content with fewer
// samples or no gamma support has to ask again.
GLXFBConfig X11GLSupport::selectFBConfig(unsigned int colourDepth, bool depthBuffer, int multisample,
                                         bool hwGamma) const
{
    if (multisample && !mHasMultisample)
        return 0;
    if (hwGamma && !mHasHardwareGamma)
        return 0;

    // Above 16 bits the request is 8 bits per channel with alpha, otherwise 5-6-5 without. GLX
    // treats these sizes as minimums, so a 16-bit request may still return a deeper config.
    int channel = colourDepth > 16 ? 8 : 5;
    // PBuffer support is required besides window support because X11Context::clone makes a PBuffer
    // from the config of the context it copies.
    std::vector<int> attribs = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                                GLX_RENDER_TYPE,   GLX_RGBA_BIT,
                                GLX_X_RENDERABLE,  True,
                                GLX_DOUBLEBUFFER,  True,
                                GLX_RED_SIZE,      channel,
                                GLX_GREEN_SIZE,    colourDepth > 16 ? 8 : 6,
                                GLX_BLUE_SIZE,     channel,
                                GLX_ALPHA_SIZE,    colourDepth > 16 ? 8 : 0,
                                GLX_DEPTH_SIZE,    depthBuffer ? 24 : 0,
                                GLX_STENCIL_SIZE,  depthBuffer ? 8 : 0};
    if (multisample)
    {
        attribs.insert(attribs.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, multisample});
    }
    if (hwGamma)
        attribs.insert(attribs.end(), {GLX_FRAMEBUFFER_SRGB_CAPABLE_ARB, True});
    attribs.push_back(None);

    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(mDisplay, mScreen, attribs.data(), &count);
    GLXFBConfig chosen = 0;
    for (int i = 0; i < count && !chosen; ++i)
    {
        int samples = 0;
        glXGetFBConfigAttrib(mDisplay, configs[i], GLX_SAMPLES, &samples);
        // The server sorts by fewest samples first but may offer more than asked; take the exact count.
        if (multisample && samples != multisample)
            continue;
        // A window needs a visual.
        XVisualInfo* vi = glXGetVisualFromFBConfig(mDisplay, configs[i]);
        if (vi)
        {
            chosen = configs[i];
            XFree(vi);
        }
    }
    // This frees only the array; the chosen handle stays valid while the display is open.
    if (configs)
        XFree(configs);
    return chosen;
}

}
