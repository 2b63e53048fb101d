/*
 * Turns the engine's state calls, matrices, lights, texture settings and render operations into
 * OpenGL calls. Creating the first window makes a context current, loads the entry points, reads
 * the capabilities and builds the buffer, program and texture managers; shutdown takes these down
 * again. Setting a viewport selects its target and, where needed, switches context, carrying bound
 * programs and write masks across. Cached matrices, masks, texture targets and the active unit
 * link the methods: state is set first, then _render reads it with the operation and draws.
 */
#include "VeskGLRenderSystem.h"

#include "VeskException.h"
#include "VeskGLCapabilities.h"
#include "VeskGLContext.h"
#include "VeskFrustum.h"
#include "VeskGLDefaultHardwareBufferManager.h"
#include "VeskGLHardwareBufferManager.h"
#include "VeskGLHardwareIndexBuffer.h"
#include "VeskGLHardwareVertexBuffer.h"
#include "VeskGLHardwareOcclusionQuery.h"
#include "VeskGLGpuProgram.h"
#include "VeskGLGpuProgramManager.h"
#include "VeskGLSupport.h"
#include "VeskGLTexture.h"
#include "VeskGLTextureManager.h"
#include "VeskLogManager.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <GL/glu.h>

namespace Vesk {

// Fills the fields that have a token: "2.1.0" gives major 2, minor 1, release 0, while "3.0"
// leaves release as it was. Build is cleared in either case.
void parseGLVersion(const String& version, DriverVersion& driverVersion)
{
    StringVector tokens = StringUtil::split(version, ".");
    if (!tokens.empty())
    {
        driverVersion.major = StringConverter::parseInt(tokens[0]);
        if (tokens.size() > 1)
            driverVersion.minor = StringConverter::parseInt(tokens[1]);
        if (tokens.size() > 2)
            driverVersion.release = StringConverter::parseInt(tokens[2]);
    }
    driverVersion.build = 0;
}

// Issues no GL command, since no context exists yet. The cached values match a fresh context
// (writes enabled, unit 0 active) or mean that nothing is bound; GL itself is set up with the
// first window.
GLRenderSystem::GLRenderSystem()
    : mMinFilter(FO_LINEAR), mMipFilter(FO_POINT), mFixedFunctionTextureUnits(0), mDepthWrite(true),
      mStencilMask(0xFFFFFFFF), mGLSupport(0), mUseAutoTextureMatrix(false), mGLInitialised(false),
      mHardwareBufferManager(0), mGpuProgramManager(0), mGLSLProgramFactory(0), mCurrentLights(0),
      mCurrentVertexProgram(0), mCurrentFragmentProgram(0), mCurrentGeometryProgram(0),
      mMainContext(0), mCurrentContext(0), mRTTManager(0), mActiveTextureUnit(0)
{
    mActiveRenderTarget = 0;
    LogManager::getSingleton().logMessage(getName() + " created.");

    // Has to exist before initConfigOptions below, which calls straight into it.
    mGLSupport = createGLSupport();

    for (int i = 0; i < 8; ++i)
        mLights[i] = 0;
    mWorldMatrix = Matrix4::IDENTITY;
    mViewMatrix = Matrix4::IDENTITY;

    initConfigOptions();

    mColourWrite[0] = mColourWrite[1] = mColourWrite[2] = mColourWrite[3] = true;
    for (int i = 0; i < kMaxTextureUnits; ++i)
    {
        // _render compares this with the index of a coordinate element, so a unit stays without
        // ordinary coordinate sets until _setTextureCoordSet assigns one.
        mTextureCoordIndex[i] = 99;
        // 0 means no target has been chosen yet; _setTexture checks for it before disabling the
        // previous target.
        mTextureTypes[i] = 0;
    }
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so this writes the identity.
    for (int i = 0; i < 16; ++i)
        mAutoTextureMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// The support object goes last: shutdown calls stop on it, and it is also what created the windows
// deleted in between.
GLRenderSystem::~GLRenderSystem()
{
    shutdown();

    for (auto& kv : mRenderTargets)
        delete kv.second;
    mRenderTargets.clear();

    delete mGLSupport;
    mGLSupport = 0;
}

const String& GLRenderSystem::getName() const
{
    static String strName("OpenGL Rendering Subsystem");
    return strName;
}

void GLRenderSystem::initConfigOptions() { mGLSupport->addConfig(); }

ConfigOptionMap& GLRenderSystem::getConfigOptions() { return mGLSupport->getConfigOptions(); }

void GLRenderSystem::setConfigOption(const String& name, const String& value)
{
    mGLSupport->setConfigOption(name, value);
}

String GLRenderSystem::validateConfigOptions() { return mGLSupport->validateConfig(); }

HardwareOcclusionQuery* GLRenderSystem::createHardwareOcclusionQuery()
{
    GLHardwareOcclusionQuery* ret = new GLHardwareOcclusionQuery();
    mHwOcclusionQueries.push_back(ret);
    return ret;
}

// The support object is started before it is asked for a window, and the window it makes is what
// the caller receives. Base initialisation follows once that window exists.
RenderWindow* GLRenderSystem::_initialise(bool autoCreateWindow, const String& windowTitle)
{
    mGLSupport->start();
    RenderWindow* autoWindow = mGLSupport->createWindow(autoCreateWindow, this, windowTitle);
    RenderSystem::_initialise(autoCreateWindow, windowTitle);
    return autoWindow;
}

void GLRenderSystem::reinitialise()
{
    shutdown();
    _initialise(true);
}

// Runs from the destructor as well as from reinitialise, so it can happen more than once. Deleted
// managers are set to null, which makes a second delete harmless.
void GLRenderSystem::shutdown()
{
    RenderSystem::shutdown();

    // Managers in their order; the render-to-texture manager comes with its subsystem.
    // The bound programs go with the program manager.
    mCurrentVertexProgram = mCurrentFragmentProgram = mCurrentGeometryProgram = 0;
    delete mGpuProgramManager;
    mGpuProgramManager = 0;
    delete mHardwareBufferManager;
    mHardwareBufferManager = 0;
    mRTTManager = 0;

    // These are the clones made by registerThread; this class owns them and releases each context
    // before freeing it.
    for (GLContext* ctx : mBackgroundContexts)
    {
        ctx->releaseContext();
        delete ctx;
    }
    mBackgroundContexts.clear();

    mGLSupport->stop();

    delete mTextureManager;
    mTextureManager = 0;

    // With the flag down, the next window created goes through the whole first-window setup again.
    mGLInitialised = false;
}

// Creates and registers a window. The first one also brings up GL: context, version, capabilities
// and managers, in that order, since each step reads what the one before it produced.
RenderWindow* GLRenderSystem::_createRenderWindow(const String& name, unsigned int width,
                                                  unsigned int height, bool fullScreen,
                                                  const NameValuePairList* miscParams)
{
    // Names are the keys of mRenderTargets. The check comes before the window is made, so a
    // duplicate name leaves nothing behind.
    if (mRenderTargets.find(name) != mRenderTargets.end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Window with name '" + name + "' already exists",
                    "GLRenderSystem::_createRenderWindow");

    if (miscParams)
    {
        String msg = "GLRenderSystem::_createRenderWindow \"" + name + "\", " +
                     StringConverter::toString(width) + "x" + StringConverter::toString(height) + " ";
        msg += fullScreen ? "fullscreen " : "windowed ";
        msg += " miscParams: ";
        for (const auto& kv : *miscParams)
            msg += kv.first + "=" + kv.second + " ";
        LogManager::getSingleton().logMessage(msg);
    }

    RenderWindow* win = mGLSupport->newWindow(name, width, height, fullScreen, miscParams);
    attachRenderTarget(*win);

    if (!mGLInitialised)
    {
        initialiseContext(win);
        // createRenderSystemCapabilities copies mDriverVersion into its facts, so the version has
        // to be parsed first.
        parseGLVersion(mGLSupport->getGLVersion(), mDriverVersion);

        mRealCapabilities = createRenderSystemCapabilities();
        // With custom capabilities in use, the current set stays as supplied and the real set is
        // kept beside it.
        if (!mUseCustomCapabilities)
            mCurrentCapabilities = mRealCapabilities;

        initialiseFromRenderSystemCapabilities(mCurrentCapabilities, win);

        _oneTimeContextInitialization();
        // Marks the context as set up, so that a later _switchContext back to it does not repeat
        // the one-time settings.
        if (mCurrentContext)
            mCurrentContext->setInitialized();
    }
    return win;
}

// Windows are appended in the order of their descriptions. If creating one throws, those made
// before it are already in createdWindows.
bool GLRenderSystem::_createRenderWindows(const RenderWindowDescriptionList& descriptions,
                                          RenderWindowList& createdWindows)
{
    if (!RenderSystem::_createRenderWindows(descriptions, createdWindows))
        return false;
    for (const RenderWindowDescription& d : descriptions)
        createdWindows.push_back(_createRenderWindow(d.name, d.width, d.height, d.useFullScreen, &d.miscParams));
    return true;
}

MultiRenderTarget* GLRenderSystem::createMultiRenderTarget(const String& name)
{
    (void)name;
    // Multiple render targets come from the render-to-texture manager, which frame buffer
    // objects bring; until one exists there is nothing that can render into several surfaces.
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "No render-to-texture manager to create '" + name + "'",
                "GLRenderSystem::createMultiRenderTarget");
}

// Looks the window up by pointer, not by name. A window that is not registered here is left alone
// and not deleted.
void GLRenderSystem::destroyRenderWindow(RenderWindow* window)
{
    for (auto it = mRenderTargets.begin(); it != mRenderTargets.end(); ++it)
    {
        if (it->second == window)
        {
            // The active target and viewport are cleared before the delete, so nothing later
            // reaches a freed window through them.
            if (mActiveRenderTarget == window)
            {
                mActiveRenderTarget = 0;
                mActiveViewport = 0;
            }
            // Erasing invalidates the iterator, which is why the function returns right after the
            // delete instead of continuing the loop.
            mRenderTargets.erase(it);
            delete window;
            return;
        }
    }
}

// Makes the first window's context both main and current. The pointer is cleared before the query,
// so a window that supplies no context leaves both null.
void GLRenderSystem::initialiseContext(RenderWindow* primary)
{
    mMainContext = 0;
    primary->getCustomAttribute("GLCONTEXT", &mMainContext);
    mCurrentContext = mMainContext;
    // glewInit below resolves entry points through the current context, so this has to come first.
    if (mCurrentContext)
        mCurrentContext->setCurrent();

    mGLSupport->initialiseExtensions();

    LogManager& log = LogManager::getSingleton();
    log.logMessage("***************************");
    log.logMessage("*** GL Renderer Started ***");
    log.logMessage("***************************");

    // The loader's result is not examined: missing entry points leave their flags clear.
    glewInit();
}

// Gathers what the driver reports and converts it into a new capabilities object, which the caller
// then holds. mDriverVersion must already be parsed.
RenderSystemCapabilities* GLRenderSystem::createRenderSystemCapabilities() const
{
    GLDriverFacts facts = gatherGLDriverFacts(*mGLSupport);
    facts.renderSystemName = getName();
    facts.driverVersion = mDriverVersion;

    RenderSystemCapabilities* rsc = new RenderSystemCapabilities();
    fillGLCapabilities(facts, *rsc);
    return rsc;
}

namespace {

// Handed over as a function, so the callee decides whether GL is asked. A rejected glGet leaves
// its output alone, so the result is then the initial 0.
GLint queryMaxTextureCoords()
{
    GLint coords = 0;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coords);
    return coords;
}

}

// Builds the managers that match the given capabilities and settles how textures are rendered to.
// It needs a current context with loaded entry points, and it writes to caps when only one render
// target is possible.
void GLRenderSystem::initialiseFromRenderSystemCapabilities(RenderSystemCapabilities* caps, RenderTarget*)
{
    // Capabilities may be custom ones; a set written for another render system is refused before
    // anything is built from it.
    if (caps->getRenderSystemName() != getName())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Trying to initialize GLRenderSystem from RenderSystemCapabilities that do not support OpenGL",
                    "GLRenderSystem::initialiseFromRenderSystemCapabilities");

    LogManager& log = LogManager::getSingleton();

    mFixedFunctionTextureUnits = fixedFunctionTextureUnitsFor(*caps, queryMaxTextureCoords);

    // Buffer code calls the ARB names, so on drivers with only the core functions those names are
    // redirected before a buffer manager can use them.
    if (caps->hasCapability(CAP_GL1_5_NOVBO))
        useCoreBufferObjectEntryPoints();

    // _render tests the same capability to decide which buffer class to cast to. The two choices
    // have to agree, because those casts are unchecked.
    if (caps->hasCapability(CAP_VBO))
        mHardwareBufferManager = new GLHardwareBufferManager();
    else
        mHardwareBufferManager = new GLDefaultHardwareBufferManager();

    mGpuProgramManager = new GLGpuProgramManager();
    registerGLProgramFactories(*mGpuProgramManager, *caps);

    if (caps->isShaderProfileSupported("glsl"))
        log.logMessage("GLSL support detected");

    if (caps->hasCapability(CAP_HWOCCLUSION) && caps->hasCapability(CAP_GL1_5_NOHWOCCLUSION))
        useCoreOcclusionQueryEntryPoints();

    const int rttMode = rttPreferredMode(getConfigOptions());
    if (rttMode == 0 && caps->hasCapability(CAP_FBO))
    {
        // Multiple render targets go through glDrawBuffers whichever extension provides it.
        // Custom capabilities may claim a variant the driver lacks: a null entry point
        // must not replace a working one.
        if (caps->hasCapability(CAP_FBO_ARB))
        {
            if (__glewDrawBuffersARB)
                __glewDrawBuffers = __glewDrawBuffersARB;
        }
        else if (caps->hasCapability(CAP_FBO_ATI))
        {
            if (__glewDrawBuffersATI)
                __glewDrawBuffers = __glewDrawBuffersATI;
        }
    }
    // Decides on one strategy from the preferred mode and the capabilities, and reports in
    // fellBack when it had to settle for less than they promised.
    const GLRTTChoice rtt = chooseRTTStrategy(rttMode, *caps);
    if (rtt.fellBack)
        log.logMessage("GL: Warning: capabilities offer frame buffer objects or PBuffers but not "
                       "render to texture; falling back to framebuffer copy");
    // One place decides; each case is where its strategy's manager gets constructed.
    switch (rtt.strategy)
    {
    case GLRTT_FBO:
        log.logMessage("GL: Using GL_EXT_framebuffer_object for rendering to textures (best)");
        break;
    case GLRTT_PBUFFER:
        log.logMessage("GL: Using PBuffers for rendering to textures");
        break;
    case GLRTT_COPY:
        log.logMessage("GL: Using framebuffer copy for rendering to textures (worst)");
        log.logMessage("GL: Warning: RenderTexture size is restricted to size of framebuffer. If you are on "
                       "Linux, consider using GLX instead of SDL.");
        break;
    }
    // Only frame buffer objects render into several surfaces at once.
    if (rtt.strategy != GLRTT_FBO)
        caps->setNumMultiRenderTargets(1);

    // Capabilities are logged after the render target count has been adjusted, so the log shows
    // the values in effect.
    if (Log* defaultLog = log.getDefaultLog())
    {
        caps->log(defaultLog);
        for (const String& line : describeGLStrategies(*caps, rttMode, rtt))
            log.logMessage(line);
    }

    // The texture manager is built on the support object here.

    mTextureManager = new GLTextureManager(*mGLSupport);

    // Set at the very end: if an exception leaves this method early, the renderer does not count
    // as initialised.
    mGLInitialised = true;
}

// Applies settings that belong to a context and are needed once in its life. The context must be
// current; the main one, switched-to ones and background clones pass through here.
void GLRenderSystem::_oneTimeContextInitialization()
{
    if (GLEW_VERSION_1_2)
    {
        // Specular after texturing, and a local viewer for correct highlights.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        // Specular highlights are then computed from the real direction to the eye instead of one
        // fixed direction for the whole scene.
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    }
    if (GLEW_VERSION_1_4)
    {
        // Adds the secondary colour after texturing even with lighting off, so that specular
        // vertex colours sent by _render show up.
        glEnable(GL_COLOR_SUM);
        glDisable(GL_DITHER);
    }
    if (mGLSupport->checkExtension("GL_ARB_multisample"))
    {
        // The extension says only that multisampling can be used; a nonzero sample buffer count
        // says that this drawable has it.
        int fsaa_active = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS_ARB, reinterpret_cast<GLint*>(&fsaa_active));
        if (fsaa_active)
        {
            glEnable(GL_MULTISAMPLE_ARB);
            LogManager::getSingleton().logMessage("Using FSAA from GL_ARB_multisample extension.");
        }
    }
}

// Moves rendering to another context, which must not be null. Cleanup runs before endCurrent and
// setup after setCurrent, because GL commands act on whichever context is current at that moment.
void GLRenderSystem::_switchContext(GLContext* context)
{
    // Programs are bound per context: take them off the old one, put them on the new one.
    if (mCurrentVertexProgram)
        mCurrentVertexProgram->unbindProgram();
    if (mCurrentGeometryProgram)
        mCurrentGeometryProgram->unbindProgram();
    if (mCurrentFragmentProgram)
        mCurrentFragmentProgram->unbindProgram();

    // The cached lights are cleared together with their GL flags, so the next _useLights starts
    // from an empty set.
    for (ushort i = 0; i < mCurrentLights; ++i)
    {
        glDisable(GL_LIGHT0 + i);
        mLights[i] = 0;
    }
    mCurrentLights = 0;

    // Leave every unit in a known state; the new context starts from there.
    _disableTextureUnitsFrom(0);

    if (mCurrentContext)
        mCurrentContext->endCurrent();
    mCurrentContext = context;
    mCurrentContext->setCurrent();

    // The flag limits the one-time settings to the first switch to a context.
    if (!mCurrentContext->getInitialized())
    {
        _oneTimeContextInitialization();
        mCurrentContext->setInitialized();
    }

    // The pointers were kept through the unbinding above, so the same programs are bound again
    // here.
    if (mCurrentVertexProgram)
        mCurrentVertexProgram->bindProgram();
    if (mCurrentGeometryProgram)
        mCurrentGeometryProgram->bindProgram();
    if (mCurrentFragmentProgram)
        mCurrentFragmentProgram->bindProgram();

    // Write masks are per context: the new one must match what the cache says.
    glDepthMask(mDepthWrite);
    glColorMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    glStencilMask(mStencilMask);
}

// Makes the target active and switches context if it brings one of its own. Projection, culling
// and scissor code read mActiveRenderTarget later to decide whether to flip.
void GLRenderSystem::_setRenderTarget(RenderTarget* target)
{
    mActiveRenderTarget = target;
    // No target: nothing to bind; the context and its state stay as they are.
    if (!target)
        return;

    // Starts out null so that a target which supplies no context keeps the current one.
    GLContext* newContext = 0;
    target->getCustomAttribute("GLCONTEXT", &newContext);
    if (newContext && mCurrentContext != newContext)
        _switchContext(newContext);

    if (GLEW_EXT_framebuffer_sRGB)
    {
        // Set for each new target, since a gamma-corrected target would otherwise leave the
        // conversion on for the next one.
        if (target->isHardwareGammaEnabled())
            glEnable(GL_FRAMEBUFFER_SRGB_EXT);
        else
            glDisable(GL_FRAMEBUFFER_SRGB_EXT);
    }
}

// Drops a context that is about to go away. If it is current, the main context takes over; with no
// other main context to fall back on, both pointers are cleared.
void GLRenderSystem::_unregisterContext(GLContext* context)
{
    if (mCurrentContext == context)
    {
        if (mMainContext && mCurrentContext != mMainContext)
        {
            // The outgoing context has to be alive still, because the switch unbinds programs and
            // disables lights in it first.
            _switchContext(mMainContext);
        }
        else
        {
            mCurrentContext->endCurrent();
            mCurrentContext = 0;
            mMainContext = 0;
        }
    }
    else if (mMainContext == context)
    {
        // The main window goes while another context is current (windows are destroyed in
        // name order): that one takes over, so that nothing switches back to a deleted context.
        mMainContext = mCurrentContext;
    }
}

// Has to run on the worker thread itself: a context is current per thread, so the clone serves the
// thread that called. mCurrentContext is left unchanged, and shutdown later frees the clone.
void GLRenderSystem::registerThread()
{
    if (!mMainContext)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Cannot register a background thread before the main context has been created.",
                    "GLRenderSystem::registerThread");

    GLContext* newContext = mMainContext->clone();
    mBackgroundContexts.push_back(newContext);

    newContext->setCurrent();
    // A cloned context carries its own state, so the one-time settings are applied to it as well.
    _oneTimeContextInitialization();
    newContext->setInitialized();
}

void GLRenderSystem::unregisterThread() {}

// Lets go of the context on this thread while others start up. mCurrentContext keeps its value so
// that postExtraThreadsStarted knows what to restore; GL commands issued here in between have no
// context to act on.
void GLRenderSystem::preExtraThreadsStarted()
{
    if (mCurrentContext)
        mCurrentContext->endCurrent();
}

void GLRenderSystem::postExtraThreadsStarted()
{
    if (mCurrentContext)
        mCurrentContext->setCurrent();
}

unsigned int GLRenderSystem::getDisplayMonitorCount() const { return mGLSupport->getDisplayMonitorCount(); }

// gluErrorString gives null for a code it does not know; the blank string stands in, since
// building a String from null is undefined.
String GLRenderSystem::getErrorDescription(long errorNumber) const
{
    const GLubyte* errString = gluErrorString(static_cast<GLenum>(errorNumber));
    return errString ? String(reinterpret_cast<const char*>(errString)) : StringUtil::BLANK;
}

// Needs a viewport from _setViewport, whose scissor box takes effect here: it confines drawing to
// the viewport until _endFrame.
void GLRenderSystem::_beginFrame()
{
    if (!mActiveViewport)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Cannot begin frame - no viewport selected.",
                    "GLRenderSystem::_beginFrame");
    glEnable(GL_SCISSOR_TEST);
}

void GLRenderSystem::_endFrame()
{
    glDisable(GL_SCISSOR_TEST);
}

// Selects the viewport and its target. Nothing is sent when the same, unchanged viewport comes
// again, so other code that moves GL's viewport has to put it back itself.
void GLRenderSystem::_setViewport(Viewport* vp)
{
    if (vp != mActiveViewport || vp->_isUpdated())
    {
        RenderTarget* target = vp->getTarget();
        // Goes before the GL calls below, because it may switch context and the viewport is state
        // of a context.
        _setRenderTarget(target);
        mActiveViewport = vp;

        GLsizei x = vp->getActualLeft();
        // Measured from the top. In a window 600 high, top 100 and height 200 give y = 600 - 200 -
        // 100 = 300; on a flipped target y stays 100.
        GLsizei y = vp->getActualTop();
        GLsizei w = vp->getActualWidth();
        GLsizei h = vp->getActualHeight();
        // Windows have GL's origin at the bottom left; render textures are stored flipped.
        if (!target->requiresTextureFlipping())
            y = static_cast<GLsizei>(target->getHeight()) - h - y;
        glViewport(x, y, w, h);
        // Kept equal to the viewport, since _beginFrame turns the scissor test on without setting
        // a box.
        glScissor(x, y, w, h);
        vp->_clearUpdatedFlag();
    }
}

// Takes edges in target pixels measured from the top left. An active target is required, and for
// disabling an active viewport too, as both are dereferenced unchecked.
void GLRenderSystem::setScissorTest(bool enabled, size_t left, size_t top, size_t right, size_t bottom)
{
    bool flip = mActiveRenderTarget->requiresTextureFlipping();
    GLsizei targetHeight = static_cast<GLsizei>(mActiveRenderTarget->getHeight());
    if (enabled)
    {
        glEnable(GL_SCISSOR_TEST);
        // In a window 600 high, top 100 and bottom 300 give y = 300 with a height of 200; a
        // flipped target uses y = 100.
        GLint y = flip ? static_cast<GLint>(top) : targetHeight - static_cast<GLint>(bottom);
        glScissor(static_cast<GLint>(left), y, static_cast<GLsizei>(right - left),
                  static_cast<GLsizei>(bottom - top));
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
        // The box goes back to the viewport even though the test is now off, so that the next
        // enable does not clip to the old rectangle.
        Viewport* vp = mActiveViewport;
        GLint y = flip ? vp->getActualTop()
                       : targetHeight - vp->getActualHeight() - vp->getActualTop();
        glScissor(vp->getActualLeft(), y, vp->getActualWidth(), vp->getActualHeight());
    }
}

// glClear obeys the write masks and the scissor box, so both are opened for the clear and restored
// afterwards. The masks come back from the cached members, which this method does not change.
void GLRenderSystem::clearFrameBuffer(unsigned int buffers, const ColourValue& colour, Real depth,
                                      unsigned short stencil)
{
    bool colourMask = !mColourWrite[0] || !mColourWrite[1] || !mColourWrite[2] || !mColourWrite[3];

    GLbitfield flags = 0;
    if (buffers & FBT_COLOUR)
    {
        flags |= GL_COLOR_BUFFER_BIT;
        if (colourMask)
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(colour.r, colour.g, colour.b, colour.a);
    }
    if (buffers & FBT_DEPTH)
    {
        flags |= GL_DEPTH_BUFFER_BIT;
        // With depth writes off, glClear would leave the depth buffer untouched.
        if (!mDepthWrite)
            glDepthMask(GL_TRUE);
        glClearDepth(depth);
    }
    if (buffers & FBT_STENCIL)
    {
        flags |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFFFFFFFF);
        glClearStencil(stencil);
    }

    // The clear covers exactly the viewport, whatever the scissor box was.
    GLboolean scissorTestEnabled = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor box limits the clear only while the test is on.
    if (!scissorTestEnabled)
        glEnable(GL_SCISSOR_TEST);

    // Read back from GL, because setScissorTest may have narrowed the box since the viewport was
    // set.
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    bool scissorBoxDifference = viewport[0] != scissor[0] || viewport[1] != scissor[1] ||
                                viewport[2] != scissor[2] || viewport[3] != scissor[3];
    if (scissorBoxDifference)
        glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClear(flags);
    if (scissorBoxDifference)
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);

    if (!scissorTestEnabled)
        glDisable(GL_SCISSOR_TEST);

    // Undoes just the masks that were opened above, under the same conditions.
    if (!mDepthWrite && (buffers & FBT_DEPTH))
        glDepthMask(GL_FALSE);
    if (colourMask && (buffers & FBT_COLOUR))
        glColorMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    if (buffers & FBT_STENCIL)
        glStencilMask(mStencilMask);
}


// ---------------------------------------------------------------------------
// Fixed-function state

namespace {
/// Alpha to coverage as last sent to GL; shared by every context.
bool lasta2c = false;
}

// Engine matrices are indexed row first, GL reads column by column: element k comes from row k %
// 4, column k / 4. The x translation in m[0][3], for example, lands at index 12.
void GLRenderSystem::makeGLMatrix(GLfloat gl_matrix[16], const Matrix4& m)
{
    for (int k = 0; k < 16; ++k)
        gl_matrix[k] = m[k % 4][k / 4];
}

GLint GLRenderSystem::convertCompareFunction(CompareFunction func)
{
    switch (func)
    {
    case CMPF_ALWAYS_FAIL: return GL_NEVER;
    case CMPF_ALWAYS_PASS: return GL_ALWAYS;
    case CMPF_LESS: return GL_LESS;
    case CMPF_LESS_EQUAL: return GL_LEQUAL;
    case CMPF_EQUAL: return GL_EQUAL;
    case CMPF_NOT_EQUAL: return GL_NOTEQUAL;
    case CMPF_GREATER_EQUAL: return GL_GEQUAL;
    case CMPF_GREATER: return GL_GREATER;
    }
    // Reached only for a value outside the enumeration; the comparison then lets everything
    // through.
    return GL_ALWAYS;
}

GLint GLRenderSystem::getBlendMode(SceneBlendFactor factor)
{
    switch (factor)
    {
    case SBF_ONE: return GL_ONE;
    case SBF_ZERO: return GL_ZERO;
    case SBF_DEST_COLOUR: return GL_DST_COLOR;
    case SBF_SOURCE_COLOUR: return GL_SRC_COLOR;
    case SBF_ONE_MINUS_DEST_COLOUR: return GL_ONE_MINUS_DST_COLOR;
    case SBF_ONE_MINUS_SOURCE_COLOUR: return GL_ONE_MINUS_SRC_COLOR;
    case SBF_DEST_ALPHA: return GL_DST_ALPHA;
    case SBF_SOURCE_ALPHA: return GL_SRC_ALPHA;
    case SBF_ONE_MINUS_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case SBF_ONE_MINUS_SOURCE_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    }
    // A factor outside the enumeration counts as GL_ONE, which passes its colour on unscaled.
    return GL_ONE;
}

GLenum GLRenderSystem::getBlendOperation(SceneBlendOperation op)
{
    switch (op)
    {
    case SBO_ADD: return GL_FUNC_ADD;
    case SBO_SUBTRACT: return GL_FUNC_SUBTRACT;
    case SBO_REVERSE_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case SBO_MIN: return GL_MIN;
    case SBO_MAX: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

// With invert set, counting operations change direction and the others stay as they are:
// SOP_INCREMENT gives GL_INCR normally and GL_DECR inverted. Two-sided stencil uses this to count
// opposite ways on the two faces.
GLint GLRenderSystem::convertStencilOp(StencilOperation op, bool invert)
{
    switch (op)
    {
    case SOP_KEEP: return GL_KEEP;
    case SOP_ZERO: return GL_ZERO;
    case SOP_REPLACE: return GL_REPLACE;
    case SOP_INCREMENT: return invert ? GL_DECR : GL_INCR;
    case SOP_DECREMENT: return invert ? GL_INCR : GL_DECR;
    case SOP_INCREMENT_WRAP: return invert ? GL_DECR_WRAP_EXT : GL_INCR_WRAP_EXT;
    case SOP_DECREMENT_WRAP: return invert ? GL_INCR_WRAP_EXT : GL_DECR_WRAP_EXT;
    case SOP_INVERT: return GL_INVERT;
    }
    return GL_ZERO;
}

// GL holds view and world as one modelview matrix, so the product is rebuilt from the cached view
// whenever the world changes. The view is on the left and so applies second.
void GLRenderSystem::_setWorldMatrix(const Matrix4& m)
{
    mWorldMatrix = m;
    GLfloat mat[16];
    makeGLMatrix(mat, mViewMatrix * mWorldMatrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(mat);
}

// Rebuilds the modelview product with the cached world matrix, so view and world may be set in
// either order.
void GLRenderSystem::_setViewMatrix(const Matrix4& m)
{
    mViewMatrix = m;
    GLfloat mat[16];
    makeGLMatrix(mat, mViewMatrix * mWorldMatrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(mat);
    // Clip planes are given in world space and taken relative to the view when sent.
    if (!mClipPlanes.empty())
        mClipPlanesDirty = true;
}

// The flip is decided by the target active at this moment. After changing to a target of the other
// kind, the projection has to be set again.
void GLRenderSystem::_setProjectionMatrix(const Matrix4& m)
{
    GLfloat mat[16];
    makeGLMatrix(mat, m);
    // In GL's column order, indices 1, 5, 9 and 13 form the second row, so negating them reverses
    // clip-space y and nothing else.
    if (mActiveRenderTarget && mActiveRenderTarget->requiresTextureFlipping())
    {
        // Render textures are stored upside down relative to windows.
        mat[1] = -mat[1];
        mat[5] = -mat[5];
        mat[9] = -mat[9];
        mat[13] = -mat[13];
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(mat);
    // Leaves the mode at modelview, as the other matrix methods here do.
    glMatrixMode(GL_MODELVIEW);
    if (!mClipPlanes.empty())
        mClipPlanesDirty = true;
}

// The projections built below already follow GL's depth range of -1 to 1, so there is nothing to
// convert.
void GLRenderSystem::_convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool)
{
    dest = matrix;
}

namespace {
/// The depth row of a perspective projection; a far plane of 0 is infinitely far.
void perspectiveDepthTerms(Real nearPlane, Real farPlane, Real& q, Real& qn)
{
    // As far grows, the finite formulas tend to -1 and -2 * near. The infinite case uses these
    // limits shifted by the adjustment constant, and avoids an expression in which far is 0.
    if (farPlane == 0)
    {
        q = Frustum::INFINITE_FAR_PLANE_ADJUST - 1;
        qn = nearPlane * (Frustum::INFINITE_FAR_PLANE_ADJUST - 2);
    }
    else
    {
        // Near 1 and far 3 give q = -2 and qn = -3: a point at z = -1 gets depth (2 - 3) / 1 = -1,
        // one at z = -3 gets (6 - 3) / 3 = 1. Equal planes would divide by zero.
        q = -(farPlane + nearPlane) / (farPlane - nearPlane);
        qn = -2 * (farPlane * nearPlane) / (farPlane - nearPlane);
    }
}
}

// Symmetric perspective from the full vertical angle and width over height. At 90 degrees and
// aspect 2, h is 1 and w is 0.5.
void GLRenderSystem::_makeProjectionMatrix(const Radian& fovy, Real aspect, Real nearPlane, Real farPlane,
                                           Matrix4& dest, bool)
{
    Radian thetaY(fovy.valueRadians() / 2.0f);
    Real tanThetaY = Math::Tan(thetaY);
    Real h = 1.0f / tanThetaY;
    Real w = h / aspect;
    Real q, qn;
    perspectiveDepthTerms(nearPlane, farPlane, q, qn);
    dest = Matrix4::ZERO;
    dest[0][0] = w;
    dest[1][1] = h;
    dest[2][2] = q;
    dest[2][3] = qn;
    // Makes clip-space w equal to -z, which is positive for points in front of a camera looking
    // down the negative z axis.
    dest[3][2] = -1;
}

// Perspective from the frustum edges on the near plane, which need not be centred. With left -1,
// right 3 and near 2, the x scale is 4 / 4 = 1 and the shift is 2 / 4 = 0.5; a symmetric frustum
// has no shift.
void GLRenderSystem::_makeProjectionMatrix(Real left, Real right, Real bottom, Real top, Real nearPlane,
                                           Real farPlane, Matrix4& dest, bool)
{
    Real width = right - left;
    Real height = top - bottom;
    Real q, qn;
    perspectiveDepthTerms(nearPlane, farPlane, q, qn);
    dest = Matrix4::ZERO;
    dest[0][0] = 2 * nearPlane / width;
    dest[0][2] = (right + left) / width;
    dest[1][1] = 2 * nearPlane / height;
    dest[1][2] = (top + bottom) / height;
    dest[2][2] = q;
    dest[2][3] = qn;
    dest[3][2] = -1;
}

// The box is as large as the view angle spans at the near plane. At 90 degrees, aspect 2 and near
// 1, the half height is 1 and the half width 2, giving scales of 1 and 0.5.
void GLRenderSystem::_makeOrthoMatrix(const Radian& fovy, Real aspect, Real nearPlane, Real farPlane,
                                      Matrix4& dest, bool)
{
    Radian thetaY(fovy.valueRadians() / 2.0f);
    Real tanThetaY = Math::Tan(thetaY);
    Real tanThetaX = tanThetaY * aspect;
    Real halfW = tanThetaX * nearPlane;
    Real halfH = tanThetaY * nearPlane;
    Real iw = 1.0f / halfW;
    Real ih = 1.0f / halfH;
    // Near 1 and far 3 give q = 1 and qn = -2, so z = -1 maps to 1 - 2 = -1 and z = -3 to 3 - 2 =
    // 1. A far plane of 0 yields a constant depth of 1.
    Real q = farPlane != 0 ? 2 / (farPlane - nearPlane) : 0;
    Real qn = farPlane != 0 ? -(farPlane + nearPlane) / (farPlane - nearPlane) : 1;
    dest = Matrix4::ZERO;
    dest[0][0] = iw;
    dest[1][1] = ih;
    dest[2][2] = -q;
    dest[2][3] = qn;
    // Keeps w at 1, so distance does not change an object's size.
    dest[3][3] = 1;
}

// Rewrites the depth row so that the near plane coincides with the given eye-space plane, which
// clips geometry behind it without a user clip plane. It expects a perspective matrix and divides
// by its [0][0], [1][1] and [2][3] entries. The x and y rows stay untouched.
void GLRenderSystem::_applyObliqueDepthProjection(Matrix4& matrix, const Plane& plane, bool)
{
    // The corner of the frustum opposite the clip plane, in clip space, kept at far depth.
    Vector4 q;
    q.x = (Math::Sign(plane.normal.x) + matrix[0][2]) / matrix[0][0];
    q.y = (Math::Sign(plane.normal.y) + matrix[1][2]) / matrix[1][1];
    q.z = -1.0f;
    q.w = (1.0f + matrix[2][2]) / matrix[2][3];
    Vector4 clipPlane4d(plane.normal.x, plane.normal.y, plane.normal.z, plane.d);
    Vector4 c;
    // Scales the plane so that its product with q is 2. Adding 1 to the z term below, where q.z is
    // -1, brings that to 1, equal to w at that corner, so the corner sits exactly at the far
    // depth.
    Real s = 2.0f / clipPlane4d.dotProduct(q);
    c = Vector4(clipPlane4d.x * s, clipPlane4d.y * s, clipPlane4d.z * s, clipPlane4d.w * s);
    matrix[2][0] = c.x;
    matrix[2][1] = c.y;
    matrix[2][2] = c.z + 1.0f;
    matrix[2][3] = c.w;
}

void GLRenderSystem::setAmbientLight(float r, float g, float b)
{
    GLfloat lmodel_ambient[] = {r, g, b, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lmodel_ambient);
}

// Fixed-function GL offers just these two models, so an option other than flat becomes smooth.
void GLRenderSystem::setShadingType(ShadeOptions so)
{
    glShadeModel(so == SO_FLAT ? GL_FLAT : GL_SMOOTH);
}

void GLRenderSystem::setLightingEnabled(bool enabled)
{
    if (enabled)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
}

// Matters when the modelview matrix scales: normals would lose unit length and the lighting would
// change in brightness.
void GLRenderSystem::setNormaliseNormals(bool normalise)
{
    if (normalise)
        glEnable(GL_NORMALIZE);
    else
        glDisable(GL_NORMALIZE);
}

void GLRenderSystem::setStencilCheckEnabled(bool enabled)
{
    if (enabled)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
}

// Puts the first lights of the list into GL slots and disables slots the last call used but this
// one does not. Going from 5 lights to 3 switches off slots 3 and 4.
void GLRenderSystem::_useLights(const LightList& lights, unsigned short limit)
{
    // Light positions are world positions: load the view alone.
    glMatrixMode(GL_MODELVIEW);
    // GL transforms a light position by the modelview matrix in force when it is set. The push
    // here and the pop at the end keep the object's own matrix out of that and bring it back
    // afterwards.
    glPushMatrix();
    GLfloat mat[16];
    makeGLMatrix(mat, mViewMatrix);
    glLoadMatrixf(mat);

    size_t num = std::min<size_t>(limit, lights.size());
    // mLights holds 8 entries, and 8 is also the number of fixed-function lights that GL
    // guarantees.
    num = std::min<size_t>(num, 8);
    for (size_t i = 0; i < num; ++i)
    {
        setGLLight(i, lights[i]);
        mLights[i] = lights[i];
    }
    for (size_t i = num; i < mCurrentLights; ++i)
    {
        setGLLight(i, 0);
        mLights[i] = 0;
    }
    mCurrentLights = static_cast<ushort>(num);

    for (size_t i = 0; i < 8; ++i)
        if (mLights[i])
            setGLLightPositionDirection(mLights[i], static_cast<GLenum>(GL_LIGHT0 + i));

    glPopMatrix();
}

// A null light just disables the slot; its old parameters stay in GL and are overwritten when the
// slot is used again. The view matrix alone must be loaded, because the position is sent from
// here.
void GLRenderSystem::setGLLight(size_t index, Light* lt)
{
    GLenum gl_index = static_cast<GLenum>(GL_LIGHT0 + index);
    if (!lt)
    {
        glDisable(gl_index);
        return;
    }
    if (lt->getType() == Light::LT_SPOTLIGHT)
    {
        // GL measures the cone from its axis to its edge, so an outer angle of 60 degrees becomes
        // a cutoff of 30.
        glLightf(gl_index, GL_SPOT_CUTOFF, 0.5f * lt->getSpotlightOuterAngle().valueDegrees());
        glLightf(gl_index, GL_SPOT_EXPONENT, lt->getSpotlightFalloff());
    }
    else
    {
        // 180 is GL's special value for a light without a cone. Without it, a slot last used by a
        // spotlight would keep the old cutoff.
        glLightf(gl_index, GL_SPOT_CUTOFF, 180.0f);
    }
    glLightfv(gl_index, GL_DIFFUSE, lt->getDiffuseColour().ptr());
    glLightfv(gl_index, GL_SPECULAR, lt->getSpecularColour().ptr());
    // Ambient comes from the scene, not from each light.
    const GLfloat ambient[4] = {0, 0, 0, 1};
    glLightfv(gl_index, GL_AMBIENT, ambient);

    setGLLightPositionDirection(lt, gl_index);

    glLightf(gl_index, GL_CONSTANT_ATTENUATION, lt->getAttenuationConstant());
    glLightf(gl_index, GL_LINEAR_ATTENUATION, lt->getAttenuationLinear());
    glLightf(gl_index, GL_QUADRATIC_ATTENUATION, lt->getAttenuationQuadric());
    glEnable(gl_index);
}

void GLRenderSystem::setGLLightPositionDirection(Light* lt, GLenum lightIndex)
{
    // GL tells directional from positional lights by the w of this vector: 0 makes it a direction.
    Vector4 vec = lt->getAs4DVector(true);
    glLightfv(lightIndex, GL_POSITION, vec.ptr());
    if (lt->getType() == Light::LT_SPOTLIGHT)
    {
        Vector3 d = lt->getDerivedDirection();
        const GLfloat dir[4] = {d.x, d.y, d.z, 0};
        glLightfv(lightIndex, GL_SPOT_DIRECTION, dir);
    }
}

// Sets the material and, if asked, lets the vertex colour replace part of it. GL tracks a single
// choice, so the first match in the chain wins: diffuse together with specular tracks diffuse
// alone.
void GLRenderSystem::_setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse,
                                       const ColourValue& specular, const ColourValue& emissive, Real shininess,
                                       TrackVertexColourType tracking)
{
    if (tracking != TVC_NONE)
    {
        GLenum gt = GL_DIFFUSE;
        if ((tracking & TVC_AMBIENT) && (tracking & TVC_DIFFUSE))
            gt = GL_AMBIENT_AND_DIFFUSE;
        else if (tracking & TVC_AMBIENT)
            gt = GL_AMBIENT;
        else if (tracking & TVC_DIFFUSE)
            gt = GL_DIFFUSE;
        else if (tracking & TVC_SPECULAR)
            gt = GL_SPECULAR;
        else if (tracking & TVC_EMISSIVE)
            gt = GL_EMISSION;
        // Goes before the enable, because switching tracking on copies the current colour straight
        // into whichever parameter is selected.
        glColorMaterial(GL_FRONT_AND_BACK, gt);
        glEnable(GL_COLOR_MATERIAL);
    }
    else
    {
        glDisable(GL_COLOR_MATERIAL);
    }
    // While tracking is on, GL ignores values sent here for the tracked parameters, so they can be
    // sent unconditionally.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.ptr());
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient.ptr());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular.ptr());
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive.ptr());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

// Sets point size and distance attenuation. An active viewport is needed when attenuation is on,
// since its height scales the sizes.
void GLRenderSystem::_setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear,
                                         Real quadratic, Real minSize, Real maxSize)
{
    // Factors 1, 0, 0 make the size independent of distance; GL's attenuation reads three values,
    // so the fourth is not used.
    GLfloat val[4] = {1, 0, 0, 1};
    const RenderSystemCapabilities* caps = mCurrentCapabilities;
    const bool vertexPrograms = caps && caps->hasCapability(CAP_VERTEX_PROGRAM);
    if (attenuationEnabled)
    {
        // Sizes are given relative to the viewport height.
        Real height = static_cast<Real>(mActiveViewport->getActualHeight());
        // With a viewport 600 high, a size of 0.01 becomes 6 pixels.
        size *= height;
        minSize *= height;
        // A maximum of 0 means no limit from the caller. The device limit is already in pixels, so
        // it is not scaled by the height.
        if (maxSize == 0.0f)
            maxSize = caps ? caps->getMaxPointSize() : 1.0f;
        else
            maxSize *= height;
        // The engine's attenuation is per world unit; GL's per pixel-scaled distance.
        val[0] = constant;
        val[1] = linear * 0.005f;
        val[2] = quadratic * 0.005f;
        val[3] = 1;
        // Lets a vertex program write the point size itself; otherwise GL would go on using the
        // fixed glPointSize value.
        if (vertexPrograms)
            glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    }
    else
    {
        if (maxSize == 0.0f)
            maxSize = caps ? caps->getMaxPointSize() : 1.0f;
        if (vertexPrograms)
            glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    }

    glPointSize(size);

    // The same three settings go out under core, ARB or EXT names, whichever capability is found
    // first. With none of them, just the plain size above applies.
    if (caps && caps->hasCapability(CAP_POINT_EXTENDED_PARAMETERS))
    {
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, val);
        glPointParameterf(GL_POINT_SIZE_MIN, minSize);
        glPointParameterf(GL_POINT_SIZE_MAX, maxSize);
    }
    else if (caps && caps->hasCapability(CAP_POINT_EXTENDED_PARAMETERS_ARB))
    {
        glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, val);
        glPointParameterfARB(GL_POINT_SIZE_MIN, minSize);
        glPointParameterfARB(GL_POINT_SIZE_MAX, maxSize);
    }
    else if (caps && caps->hasCapability(CAP_POINT_EXTENDED_PARAMETERS_EXT))
    {
        glPointParameterfvEXT(GL_POINT_DISTANCE_ATTENUATION, val);
        glPointParameterfEXT(GL_POINT_SIZE_MIN, minSize);
        glPointParameterfEXT(GL_POINT_SIZE_MAX, maxSize);
    }
}

// Selects the unit that later texture calls act on and remembers it to save repeated switches. On
// false the caller has to stop, since its calls would change a different unit. Methods using this
// return to unit 0 when done.
bool GLRenderSystem::activateGLTextureUnit(size_t unit)
{
    if (mActiveTextureUnit == unit)
        return true;
    if (GLEW_VERSION_1_2 && mCurrentCapabilities && unit < mCurrentCapabilities->getNumTextureUnits())
    {
        glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit));
        mActiveTextureUnit = static_cast<ushort>(unit);
        return true;
    }
    // Without multitexturing there is one unit, number 0, which needs no selection.
    return unit == 0;
}

// Does nothing without the capability, as the point sprite enums would raise GL errors. Coordinate
// replacement is state of a unit, hence the loop over the fixed-function units.
void GLRenderSystem::_setPointSpritesEnabled(bool enabled)
{
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_POINT_SPRITES))
        return;
    if (enabled)
        glEnable(GL_POINT_SPRITE);
    else
        glDisable(GL_POINT_SPRITE);
    // Every unit replaces its coordinates across the sprite, or none does.
    for (ushort i = 0; i < mFixedFunctionTextureUnits; ++i)
    {
        activateGLTextureUnit(i);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, enabled ? GL_TRUE : GL_FALSE);
    }
    activateGLTextureUnit(0);
}

void GLRenderSystem::_setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                       SceneBlendOperation op)
{
    // Source times one plus destination times zero is a plain overwrite, so blending can be
    // switched off and the destination need not be read.
    if (sourceFactor == SBF_ONE && destFactor == SBF_ZERO)
    {
        glDisable(GL_BLEND);
    }
    else
    {
        glEnable(GL_BLEND);
        glBlendFunc(getBlendMode(sourceFactor), getBlendMode(destFactor));
    }
    GLenum func = getBlendOperation(op);
    if (GLEW_VERSION_1_4 || GLEW_ARB_imaging)
        glBlendEquation(func);
    else if (GLEW_EXT_blend_minmax && (func == GL_MIN || func == GL_MAX))
        glBlendEquationEXT(func);
}

void GLRenderSystem::_setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                               SceneBlendFactor sourceFactorAlpha,
                                               SceneBlendFactor destFactorAlpha, SceneBlendOperation op,
                                               SceneBlendOperation alphaOp)
{
    // Colour and alpha both have to be plain overwrites before blending can go; a single enable
    // covers the two.
    if (sourceFactor == SBF_ONE && destFactor == SBF_ZERO && sourceFactorAlpha == SBF_ONE &&
        destFactorAlpha == SBF_ZERO)
    {
        glDisable(GL_BLEND);
    }
    else
    {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(getBlendMode(sourceFactor), getBlendMode(destFactor),
                            getBlendMode(sourceFactorAlpha), getBlendMode(destFactorAlpha));
    }
    if (GLEW_VERSION_2_0)
        glBlendEquationSeparate(getBlendOperation(op), getBlendOperation(alphaOp));
    else if (GLEW_EXT_blend_equation_separate)
        glBlendEquationSeparateEXT(getBlendOperation(op), getBlendOperation(alphaOp));
}

// value is a byte and GL wants 0 to 1, so 128 becomes about 0.502. Alpha to coverage is honoured
// only together with a real alpha test; CMPF_ALWAYS_PASS turns both off.
void GLRenderSystem::_setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage)
{
    bool a2c = false;
    if (func == CMPF_ALWAYS_PASS)
    {
        glDisable(GL_ALPHA_TEST);
    }
    else
    {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(convertCompareFunction(func), value / 255.0f);
        a2c = alphaToCoverage;
    }
    // lasta2c changes only when GL is actually told, so without the capability it keeps its old
    // value.
    if (a2c != lasta2c && mCurrentCapabilities && mCurrentCapabilities->hasCapability(CAP_ALPHA_TO_COVERAGE))
    {
        if (a2c)
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        else
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        lasta2c = a2c;
    }
}

// Picks the face to cull from the mode, the kind of target and the winding. The result holds for
// the state at this call, so a change of target or winding calls for setting the mode again.
void GLRenderSystem::_setCullingMode(CullingMode mode)
{
    mCullingMode = mode;
    if (mode == CULL_NONE)
    {
        glDisable(GL_CULL_FACE);
        return;
    }
    // Render textures are flipped, and so is everything when the winding is inverted.
    bool flip = mActiveRenderTarget &&
                (mActiveRenderTarget->requiresTextureFlipping() != mInvertVertexWinding);
    GLenum cullMode;
    // Counter-clockwise is the front in GL by default, so culling clockwise faces means GL_BACK.
    // One flip swaps that to GL_FRONT, while a flipped target together with inverted winding
    // cancels out.
    if (mode == CULL_CLOCKWISE)
        cullMode = flip ? GL_FRONT : GL_BACK;
    else
        cullMode = flip ? GL_BACK : GL_FRONT;
    glEnable(GL_CULL_FACE);
    glCullFace(cullMode);
}

void GLRenderSystem::_setDepthBufferParams(bool depthTest, bool depthWrite, CompareFunction depthFunction)
{
    _setDepthBufferCheckEnabled(depthTest);
    _setDepthBufferWriteEnabled(depthWrite);
    _setDepthBufferFunction(depthFunction);
}

// Also resets the clear depth to the far end; clearFrameBuffer sets its own value before clearing.
void GLRenderSystem::_setDepthBufferCheckEnabled(bool enabled)
{
    if (enabled)
    {
        glClearDepth(1.0f);
        glEnable(GL_DEPTH_TEST);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }
}

// The flag is cached because clearFrameBuffer has to restore it and _switchContext has to repeat
// it in the new context.
void GLRenderSystem::_setDepthBufferWriteEnabled(bool enabled)
{
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
    mDepthWrite = enabled;
}

void GLRenderSystem::_setDepthBufferFunction(CompareFunction func)
{
    glDepthFunc(convertCompareFunction(func));
}

// The four flags are cached for the same two users as the depth flag: clearing and context
// switching.
void GLRenderSystem::_setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha)
{
    glColorMask(red, green, blue, alpha);
    mColourWrite[0] = red;
    mColourWrite[1] = green;
    mColourWrite[2] = blue;
    mColourWrite[3] = alpha;
}

// A positive bias pulls geometry towards the viewer, while positive GL offsets push it away, hence
// the minus signs. GL takes the slope factor first: constant 2 and slope 1 are sent as (-1, -2).
void GLRenderSystem::_setDepthBias(float constantBias, float slopeScaleBias)
{
    if (constantBias != 0 || slopeScaleBias != 0)
    {
        // Fill, point and line offsets have separate switches; setting all three keeps the bias
        // when the polygon mode changes.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_POINT);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glPolygonOffset(-slopeScaleBias, -constantBias);
    }
    else
    {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_POINT);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
}

void GLRenderSystem::_setFog(FogMode mode, const ColourValue& colour, Real density, Real start, Real end)
{
    GLint fogMode;
    switch (mode)
    {
    case FOG_EXP: fogMode = GL_EXP; break;
    case FOG_EXP2: fogMode = GL_EXP2; break;
    case FOG_LINEAR: fogMode = GL_LINEAR; break;
    // FOG_NONE and unknown modes end here; the old fog parameters remain in GL but have no effect
    // while fog is off.
    default:
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, fogMode);
    glFogfv(GL_FOG_COLOR, colour.ptr());
    glFogf(GL_FOG_DENSITY, density);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
}

// Anything but points or wireframe is drawn filled.
void GLRenderSystem::_setPolygonMode(PolygonMode level)
{
    GLenum glmode = GL_FILL;
    if (level == PM_POINTS)
        glmode = GL_POINT;
    else if (level == PM_WIREFRAME)
        glmode = GL_LINE;
    glPolygonMode(GL_FRONT_AND_BACK, glmode);
}

// Sets the stencil test for both faces alike, or for two-sided use with opposite counting on front
// and back. The write mask is remembered so that clearFrameBuffer can restore it.
void GLRenderSystem::setStencilBufferParams(CompareFunction func, uint32 refValue, uint32 mask,
                                            StencilOperation stencilFailOp, StencilOperation depthFailOp,
                                            StencilOperation passOp, bool twoSidedOperation)
{
    mStencilMask = mask;
    const GLint glFunc = convertCompareFunction(func);
    const GLint ref = static_cast<GLint>(refValue);
    if (twoSidedOperation)
    {
        // Checked before any stencil state reaches GL, though the cached mask has been replaced by
        // then.
        if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_TWO_SIDED_STENCIL))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "2-sided stencils are not supported",
                        "GLRenderSystem::setStencilBufferParams");
        // Counter-clockwise faces are the front ones, whichever way the target is flipped.
        bool flip = mActiveRenderTarget &&
                    (mActiveRenderTarget->requiresTextureFlipping() != mInvertVertexWinding);
        const GLenum faces[2] = {GL_BACK, GL_FRONT};
        for (GLenum face : faces)
        {
            // Exactly one face gets the inverted operations. Without a flip it is the back: an
            // increment on pass counts up on front faces and down on back ones. A flip exchanges
            // the two.
            bool invert = face == GL_BACK ? !flip : flip;
            if (GLEW_VERSION_2_0)
            {
                glStencilMaskSeparate(face, mask);
                glStencilFuncSeparate(face, glFunc, ref, mask);
                glStencilOpSeparate(face, convertStencilOp(stencilFailOp, invert),
                                    convertStencilOp(depthFailOp, invert), convertStencilOp(passOp, invert));
            }
            else
            {
                // The EXT route needs its two-sided switch on, and then a selected face for the
                // ordinary stencil calls. The back comes first, so the front is left selected at
                // the end.
                if (face == GL_BACK)
                    glEnable(GL_STENCIL_TEST_TWO_SIDE_EXT);
                glActiveStencilFaceEXT(face);
                glStencilMask(mask);
                glStencilFunc(glFunc, ref, mask);
                glStencilOp(convertStencilOp(stencilFailOp, invert), convertStencilOp(depthFailOp, invert),
                            convertStencilOp(passOp, invert));
            }
        }
    }
    else
    {
        // On the EXT route the switch may still be on from an earlier two-sided call, which would
        // leave back faces on their old settings.
        if (!GLEW_VERSION_2_0)
            glDisable(GL_STENCIL_TEST_TWO_SIDE_EXT);
        glStencilMask(mask);
        glStencilFunc(glFunc, ref, mask);
        glStencilOp(convertStencilOp(stencilFailOp), convertStencilOp(depthFailOp), convertStencilOp(passOp));
    }
}

// Sends up to six planes and disables the remaining slots, so planes from an earlier, longer list
// do not linger.
void GLRenderSystem::setClipPlanesImpl(const PlaneList& planes)
{
    // Planes are in world space: take them relative to the view.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    GLfloat mat[16];
    makeGLMatrix(mat, mViewMatrix);
    glLoadMatrixf(mat);

    size_t i = 0;
    for (; i < planes.size(); ++i)
    {
        // GL guarantees six clip planes, so a seventh is refused. The matrix is popped before the
        // throw to keep the stack balanced; the first six planes are already enabled by then.
        if (i == 6)
        {
            glPopMatrix();
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Unable to set clip plane",
                        "GLRenderSystem::setClipPlanes");
        }
        const Plane& p = planes[i];
        GLdouble clipPlane[4] = {p.normal.x, p.normal.y, p.normal.z, p.d};
        GLenum clipPlaneId = static_cast<GLenum>(GL_CLIP_PLANE0 + i);
        // GL transforms the plane by the modelview matrix in force at this call, which is why the
        // view was loaded above.
        glClipPlane(clipPlaneId, clipPlane);
        glEnable(clipPlaneId);
    }
    for (; i < 6; ++i)
        glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));

    glPopMatrix();
}


// ---------------------------------------------------------------------------
// Draw submission

void GLRenderSystem::_render(const RenderOperation& op)
{
    // The base class gets the operation first, before the attribute setup and the draw.
    RenderSystem::_render(op);

    const bool multitexturing = mCurrentCapabilities && mCurrentCapabilities->getNumTextureUnits() > 1;
    const bool vbo = mCurrentCapabilities && mCurrentCapabilities->hasCapability(CAP_VBO);
    // Decides for the whole draw whether specular colours are sent, and so also whether they need
    // resetting at the end.
    const bool secondaryColour = GLEW_EXT_secondary_color != 0;
    // Generic attributes this draw enables, to disable afterwards (at most one per element).
    GLuint attribsBound[32];
    size_t numAttribsBound = 0;
    GLuint boundArrayBuffer = 0;

    const VertexBufferBinding* binding = op.vertexData->vertexBufferBinding;
    for (const VertexElement& elem : op.vertexData->vertexDeclaration->getElements())
    {
        // An element whose source has no buffer is skipped, so its array stays disabled and GL
        // uses the current value instead.
        if (!binding->isBufferBound(elem.getSource()))
            continue;
        const HardwareVertexBufferSharedPtr& vertexBuffer = binding->getBuffer(elem.getSource());
        // The distance between vertices is that of the whole buffer, because several elements may
        // be interleaved in it.
        const GLsizei stride = static_cast<GLsizei>(vertexBuffer->getVertexSize());
        const unsigned char* pBufferData;
        if (vbo)
        {
            // Elements of one buffer share its binding: bind once per buffer, not per element.
            const GLuint name = static_cast<const GLHardwareVertexBuffer*>(vertexBuffer.get())->getGLBufferName();
            if (name != boundArrayBuffer)
            {
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
                boundArrayBuffer = name;
            }
            // With a buffer object bound, GL reads the pointer argument as a byte offset into that
            // buffer.
            pBufferData = reinterpret_cast<const unsigned char*>(elem.getOffset());
        }
        else
        {
            pBufferData = static_cast<const unsigned char*>(
                static_cast<const GLDefaultHardwareVertexBuffer*>(vertexBuffer.get())->getDataPointer(elem.getOffset()));
        }
        // The start vertex is folded into the pointers: start 100 with 32-byte vertices adds 3200
        // bytes. The draw below can then begin at 0, and indices count from this vertex.
        if (op.vertexData->vertexStart)
            pBufferData += op.vertexData->vertexStart * vertexBuffer->getVertexSize();

        const VertexElementSemantic sem = elem.getSemantic();
        const GLenum glType = GLHardwareBufferManagerBase::getGLType(elem.getType());
        const GLint typeCount = VertexElement::getTypeCount(elem.getType());

        // Semantics that the bound program takes as generic attributes are sent that way and skip
        // the conventional arrays below.
        if (mCurrentVertexProgram && mCurrentVertexProgram->isAttributeValid(sem, elem.getIndex()))
        {
            GLuint attrib = mCurrentVertexProgram->getAttributeIndex(sem, elem.getIndex());
            const VertexElementType t = elem.getType();
            const bool colour = t == VET_COLOUR || t == VET_COLOUR_ARGB || t == VET_COLOUR_ABGR;
            // Packed colours are sent as four components normalised to 0 to 1; other types keep
            // their own count and reach the program unscaled.
            glVertexAttribPointerARB(attrib, colour ? 4 : typeCount, glType, colour ? GL_TRUE : GL_FALSE, stride,
                                     pBufferData);
            glEnableVertexAttribArrayARB(attrib);
            if (numAttribsBound < sizeof(attribsBound) / sizeof(attribsBound[0]))
                attribsBound[numAttribsBound++] = attrib;
            continue;
        }

        switch (sem)
        {
        case VES_POSITION:
            glVertexPointer(typeCount, glType, stride, pBufferData);
            glEnableClientState(GL_VERTEX_ARRAY);
            break;
        case VES_NORMAL:
            glNormalPointer(glType, stride, pBufferData);
            glEnableClientState(GL_NORMAL_ARRAY);
            break;
        case VES_DIFFUSE:
            // Four components regardless of typeCount, because a packed colour is one element
            // holding four channels.
            glColorPointer(4, glType, stride, pBufferData);
            glEnableClientState(GL_COLOR_ARRAY);
            break;
        case VES_SPECULAR:
            if (secondaryColour)
            {
                glSecondaryColorPointerEXT(4, glType, stride, pBufferData);
                glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
            }
            break;
        case VES_TEXTURE_COORDINATES:
            if (mCurrentVertexProgram)
            {
                // A vertex program reads set n from unit n.
                glClientActiveTextureARB(GL_TEXTURE0 + elem.getIndex());
                glTexCoordPointer(typeCount, glType, stride, pBufferData);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            else
            {
                // One set may feed several fixed-function units.
                for (size_t i = 0; i < mDisabledTexUnitsFrom && i < static_cast<size_t>(kMaxTextureUnits); ++i)
                {
                    if (mTextureCoordIndex[i] != elem.getIndex() || i >= mFixedFunctionTextureUnits)
                        continue;
                    if (multitexturing)
                        glClientActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + i));
                    glTexCoordPointer(typeCount, glType, stride, pBufferData);
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                }
            }
            break;
        default:
            break;
        }
    }

    // Back to the first client unit, as single-unit code and the cleanup expect.
    if (multitexturing)
        glClientActiveTextureARB(GL_TEXTURE0);

    // Adjacency primitives carry extra neighbour vertices and suit only a geometry program that
    // asks for them; lists and strips change type, while points and fans have no such variant.
    const bool useAdjacency =
        mGeometryProgramBound && mCurrentGeometryProgram && mCurrentGeometryProgram->isAdjacencyInfoRequired();
    GLint primType;
    switch (op.operationType)
    {
    case RenderOperation::OT_POINT_LIST: primType = GL_POINTS; break;
    case RenderOperation::OT_LINE_LIST: primType = useAdjacency ? GL_LINES_ADJACENCY_EXT : GL_LINES; break;
    case RenderOperation::OT_LINE_STRIP:
        primType = useAdjacency ? GL_LINE_STRIP_ADJACENCY_EXT : GL_LINE_STRIP;
        break;
    case RenderOperation::OT_TRIANGLE_STRIP:
        primType = useAdjacency ? GL_TRIANGLE_STRIP_ADJACENCY_EXT : GL_TRIANGLE_STRIP;
        break;
    case RenderOperation::OT_TRIANGLE_FAN: primType = GL_TRIANGLE_FAN; break;
    default: primType = useAdjacency ? GL_TRIANGLES_ADJACENCY_EXT : GL_TRIANGLES; break;
    }

    const void* pIndexes = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    const bool indexed = op.useIndexes && op.indexData;
    if (indexed)
    {
        const HardwareIndexBufferSharedPtr& ib = op.indexData->indexBuffer;
        // Start index 30 with 16-bit indices begins at byte 60.
        const size_t offset = op.indexData->indexStart * ib->getIndexSize();
        if (vbo)
        {
            // The element buffer has a binding of its own, separate from the array buffer used for
            // the vertices.
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB,
                            static_cast<const GLHardwareIndexBuffer*>(ib.get())->getGLBufferName());
            pIndexes = reinterpret_cast<const void*>(offset);
        }
        else
        {
            pIndexes = static_cast<const GLDefaultHardwareIndexBuffer*>(ib.get())->getDataPointer(offset);
        }
        indexType = ib->getType() == HardwareIndexBuffer::IT_16BIT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    }

    // The body runs at least once; updatePassIterationRenderState prepares the next pass and says
    // whether there is one. The arrays stay set up throughout.
    do
    {
        // Later iterations of a pass may push their depth further.
        if (mDerivedDepthBias && mCurrentPassIterationNum > 0)
            _setDepthBias(mDerivedDepthBiasBase + mDerivedDepthBiasMultiplier * mCurrentPassIterationNum,
                          mDerivedDepthBiasSlopeScale);
        if (indexed)
            glDrawElements(primType, static_cast<GLsizei>(op.indexData->indexCount), indexType, pIndexes);
        else
            glDrawArrays(primType, 0, static_cast<GLsizei>(op.vertexData->vertexCount));
    } while (updatePassIterationRenderState());

    // Arrays left enabled would be read by the next draw even if its vertices lack those elements,
    // so those enabled above are switched off.
    glDisableClientState(GL_VERTEX_ARRAY);
    if (multitexturing)
    {
        for (ushort i = 0; i < mFixedFunctionTextureUnits; ++i)
        {
            glClientActiveTextureARB(GL_TEXTURE0 + i);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glClientActiveTextureARB(GL_TEXTURE0);
    }
    else
    {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (secondaryColour)
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    for (size_t i = 0; i < numAttribsBound; ++i)
        glDisableVertexAttribArrayARB(attribsBound[i]);
    // After a draw with a colour array GL's current colour is undefined. White and a black
    // secondary colour keep later draws without vertex colours neutral.
    glColor4f(1, 1, 1, 1);
    if (secondaryColour)
        glSecondaryColor3fEXT(0.0f, 0.0f, 0.0f);
}



// ---------------------------------------------------------------------------
// Texture units

void GLRenderSystem::_setTexture(size_t unit, bool enabled, const TexturePtr& texture)
{
    if (unit >= static_cast<size_t>(kMaxTextureUnits))
        return;
    // The old target is kept because fixed-function GL enables each target separately and the
    // previous one may have to be switched off.
    const GLenum lastTextureType = mTextureTypes[unit];
    if (!activateGLTextureUnit(unit))
        return;

    if (enabled)
    {
        GLTexture* tex = static_cast<GLTexture*>(texture.get());
        if (tex)
        {
            // Loads it on first use.
            if (!tex->isLoaded())
                tex->load();
            mTextureTypes[unit] = tex->getGLTextureTarget();
        }
        else
        {
            mTextureTypes[unit] = GL_TEXTURE_2D;
        }

        // Units beyond the fixed-function ones serve fragment programs only: bound, never enabled.
        if (unit < mFixedFunctionTextureUnits)
        {
            // A leftover cube map or 3D target would take precedence over a 2D one on the same
            // unit.
            if (lastTextureType != mTextureTypes[unit] && lastTextureType != 0)
                glDisable(lastTextureType);
            glEnable(mTextureTypes[unit]);
        }

        if (tex)
            glBindTexture(mTextureTypes[unit], tex->getGLTextureName());
        else
            glBindTexture(mTextureTypes[unit],
                          static_cast<GLTextureManager*>(mTextureManager)->getWarningTextureName());
    }
    else
    {
        if (unit < mFixedFunctionTextureUnits)
        {
            if (lastTextureType != 0)
                glDisable(lastTextureType);
            // Puts the unit back to plain modulation, so a combiner set by _setTextureBlendMode
            // does not carry over to its next texture.
            glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    activateGLTextureUnit(0);
}

// Sends nothing to GL; _render reads the assignment when it attaches coordinate arrays.
void GLRenderSystem::_setTextureCoordSet(size_t unit, size_t index)
{
    if (unit < static_cast<size_t>(kMaxTextureUnits))
        mTextureCoordIndex[unit] = static_cast<uint32>(index);
}

// Chooses how a fixed-function unit generates coordinates and prepares the matrix that goes with
// it. mUseAutoTextureMatrix and the matrix are shared by the units, so _setTextureMatrix for this
// unit has to follow before another unit is set up here.
void GLRenderSystem::_setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum)
{
    if (unit >= mFixedFunctionTextureUnits)
        return;
    mUseAutoTextureMatrix = false;
    if (!activateGLTextureUnit(unit))
        return;

    GLfloat M[16];
    switch (m)
    {
    case TEXCALC_NONE:
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        break;
    case TEXCALC_ENVIRONMENT_MAP:
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        // Sphere maps are stored upside down relative to GL's t.
        mUseAutoTextureMatrix = true;
        std::fill(mAutoTextureMatrix, mAutoTextureMatrix + 16, 0.0f);
        mAutoTextureMatrix[0] = mAutoTextureMatrix[10] = mAutoTextureMatrix[15] = 1.0f;
        // Negates t: 0.25 becomes -0.25, which a repeating texture samples at 0.75.
        mAutoTextureMatrix[5] = -1.0f;
        break;
    case TEXCALC_ENVIRONMENT_MAP_PLANAR:
    case TEXCALC_ENVIRONMENT_MAP_REFLECTION:
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        // Planar and reflection maps share the generation mode; just the reflection case needs a
        // matrix of its own.
        if (m == TEXCALC_ENVIRONMENT_MAP_REFLECTION)
        {
            // Reflection vectors come out in eye space: rotate them back into the world,
            // with z reversed for the cube map's left-handed faces.
            mUseAutoTextureMatrix = true;
            const Matrix4& v = mViewMatrix;
            // Writing the view's rows as columns transposes its rotation, which for a pure
            // rotation is the inverse. The minus signs fall in the third output row, so they
            // reverse z.
            M[0] = v[0][0]; M[1] = v[0][1]; M[2] = -v[0][2];
            M[4] = v[1][0]; M[5] = v[1][1]; M[6] = -v[1][2];
            M[8] = v[2][0]; M[9] = v[2][1]; M[10] = -v[2][2];
            M[3] = M[7] = M[11] = M[12] = M[13] = M[14] = 0.0f;
            M[15] = 1.0f;
            std::copy(M, M + 16, mAutoTextureMatrix);
        }
        break;
    case TEXCALC_ENVIRONMENT_MAP_NORMAL:
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        break;
    case TEXCALC_PROJECTIVE_TEXTURE:
    {
        // Identity planes. GL multiplies them by the inverse of the modelview matrix in force when
        // they are set, which is why the matrix below includes the world matrix again.
        static const GLfloat eyeS[] = {1, 0, 0, 0}, eyeT[] = {0, 1, 0, 0}, eyeR[] = {0, 0, 1, 0},
                             eyeQ[] = {0, 0, 0, 1};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(GL_S, GL_EYE_PLANE, eyeS);
        glTexGenfv(GL_T, GL_EYE_PLANE, eyeT);
        glTexGenfv(GL_R, GL_EYE_PLANE, eyeR);
        glTexGenfv(GL_Q, GL_EYE_PLANE, eyeQ);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glEnable(GL_TEXTURE_GEN_Q);
        if (frustum)
        {
            mUseAutoTextureMatrix = true;
            Matrix4 view = mTexProjRelative ? frustum->getViewMatrix(mTexProjRelativeOrigin)
                                            : frustum->getViewMatrix();
            // Read from the right: world, the projector's view, its projection, then a mapping
            // from the -1 to 1 clip range to image coordinates.
            Matrix4 projection =
                Matrix4::CLIPSPACE2DTOIMAGESPACE * frustum->getProjectionMatrix() * view * mWorldMatrix;
            makeGLMatrix(mAutoTextureMatrix, projection);
        }
        break;
    }
    default:
        break;
    }
    activateGLTextureUnit(0);
}

namespace {

GLint blendSource(LayerBlendSource src)
{
    switch (src)
    {
    case LBS_CURRENT: return GL_PREVIOUS;
    case LBS_TEXTURE: return GL_TEXTURE;
    case LBS_DIFFUSE: return GL_PRIMARY_COLOR;
    case LBS_SPECULAR: return GL_PRIMARY_COLOR;
    case LBS_MANUAL: return GL_CONSTANT;
    }
    // An unlisted source yields 0, which is no valid GL combiner source.
    return 0;
}

}

// Translates one colour or alpha blend stage into texture combiner settings. Colour and alpha
// arrive in separate calls for the same unit, and the colour call comes first, because the alpha
// call reuses the manual colours it stored.
void GLRenderSystem::_setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm)
{
    if (unit >= mFixedFunctionTextureUnits || !mCurrentCapabilities ||
        !mCurrentCapabilities->hasCapability(CAP_BLENDING))
        return;

    ColourValue cv1, cv2;
    // Units from 15 upwards share the last slot of the manual colour store.
    const size_t slot = unit < 16 ? unit : 15;
    if (bm.blendType == LBT_COLOUR)
    {
        cv1 = bm.colourArg1;
        cv2 = bm.colourArg2;
        mManualBlendColours[slot][0] = cv1;
        mManualBlendColours[slot][1] = cv2;
    }
    else
    {
        // A unit has one constant colour for RGB and alpha together, so the stored RGB is sent
        // again with the new alpha.
        cv1 = mManualBlendColours[slot][0];
        cv2 = mManualBlendColours[slot][1];
        cv1.a = bm.alphaArg1;
        cv2.a = bm.alphaArg2;
    }

    const GLint src1op = blendSource(bm.source1);
    const GLint src2op = blendSource(bm.source2);
    GLint cmd;
    switch (bm.operation)
    {
    case LBX_SOURCE1:
    case LBX_SOURCE2: cmd = GL_REPLACE; break;
    case LBX_MODULATE:
    case LBX_MODULATE_X2:
    case LBX_MODULATE_X4: cmd = GL_MODULATE; break;
    case LBX_ADD: cmd = GL_ADD; break;
    case LBX_ADD_SIGNED: cmd = GL_ADD_SIGNED; break;
    case LBX_ADD_SMOOTH:
    case LBX_BLEND_DIFFUSE_ALPHA:
    case LBX_BLEND_TEXTURE_ALPHA:
    case LBX_BLEND_CURRENT_ALPHA:
    case LBX_BLEND_MANUAL:
    // Interpolation computes arg0 * arg2 + arg1 * (1 - arg2); the third source, chosen further
    // down, is the weight.
    case LBX_BLEND_DIFFUSE_COLOUR: cmd = GL_INTERPOLATE; break;
    case LBX_SUBTRACT: cmd = GL_SUBTRACT; break;
    case LBX_DOTPRODUCT: cmd = mCurrentCapabilities->hasCapability(CAP_DOT3) ? GL_DOT3_RGB : GL_MODULATE; break;
    default: cmd = 0; break;
    }

    if (!activateGLTextureUnit(unit))
        return;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);

    const bool colour = bm.blendType == LBT_COLOUR;
    const GLenum combine = colour ? GL_COMBINE_RGB : GL_COMBINE_ALPHA;
    const GLenum source0 = colour ? GL_SOURCE0_RGB : GL_SOURCE0_ALPHA;
    const GLenum source1 = colour ? GL_SOURCE1_RGB : GL_SOURCE1_ALPHA;
    const GLenum source2 = colour ? GL_SOURCE2_RGB : GL_SOURCE2_ALPHA;
    glTexEnvi(GL_TEXTURE_ENV, combine, cmd);
    // GL_REPLACE passes its first argument through: "source 2" must put source 2 there.
    const bool secondFirst = bm.operation == LBX_SOURCE2;
    glTexEnvi(GL_TEXTURE_ENV, source0, secondFirst ? src2op : src1op);
    glTexEnvi(GL_TEXTURE_ENV, source1, secondFirst ? src1op : src2op);
    // The constant is the default third source and stays in place for LBX_BLEND_MANUAL; other
    // interpolating modes replace it below.
    glTexEnvi(GL_TEXTURE_ENV, source2, GL_CONSTANT);

    GLint interpolateSource = 0;
    switch (bm.operation)
    {
    case LBX_BLEND_DIFFUSE_ALPHA:
    case LBX_BLEND_DIFFUSE_COLOUR: interpolateSource = GL_PRIMARY_COLOR; break;
    case LBX_BLEND_TEXTURE_ALPHA: interpolateSource = GL_TEXTURE; break;
    case LBX_BLEND_CURRENT_ALPHA: interpolateSource = GL_PREVIOUS; break;
    case LBX_BLEND_MANUAL:
    {
        // The factor sits in alpha because the third operand reads alpha. A factor of 0.25 gives a
        // quarter of source 1 and three quarters of source 2.
        GLfloat blendValue[4] = {0, 0, 0, bm.factor};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, blendValue);
        break;
    }
    default: break;
    }
    if (interpolateSource)
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, interpolateSource);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_ALPHA, interpolateSource);
    }

    // The doubling and quadrupling modes are plain modulation with an output scale; sending 1
    // otherwise clears the scale of an earlier mode.
    const GLfloat scale = bm.operation == LBX_MODULATE_X2 ? 2.0f : bm.operation == LBX_MODULATE_X4 ? 4.0f : 1.0f;
    glTexEnvf(GL_TEXTURE_ENV, colour ? GL_RGB_SCALE : GL_ALPHA_SCALE, scale);

    if (colour)
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        // The weight is normally one alpha value for all channels; the diffuse colour mode weighs
        // red, green and blue separately.
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB,
                  bm.operation == LBX_BLEND_DIFFUSE_COLOUR ? GL_SRC_COLOR : GL_SRC_ALPHA);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);

    // One constant colour per unit: with two manual sources the second wins.
    if (bm.source1 == LBS_MANUAL)
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, cv1.ptr());
    if (bm.source2 == LBS_MANUAL)
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, cv2.ptr());

    activateGLTextureUnit(0);
}

// GL folds the minification and mip filters into one setting, so the two cached choices are
// combined. Linear with point mipping gives GL_LINEAR_MIPMAP_NEAREST, and no mipping gives plain
// GL_LINEAR.
GLuint GLRenderSystem::getCombinedMinMipFilter() const
{
    switch (mMinFilter)
    {
    case FO_ANISOTROPIC:
    case FO_LINEAR:
        switch (mMipFilter)
        {
        case FO_ANISOTROPIC:
        case FO_LINEAR: return GL_LINEAR_MIPMAP_LINEAR;
        case FO_POINT: return GL_LINEAR_MIPMAP_NEAREST;
        case FO_NONE: return GL_LINEAR;
        }
        break;
    case FO_POINT:
    case FO_NONE:
        switch (mMipFilter)
        {
        case FO_ANISOTROPIC:
        case FO_LINEAR: return GL_NEAREST_MIPMAP_LINEAR;
        case FO_POINT: return GL_NEAREST_MIPMAP_NEAREST;
        case FO_NONE: return GL_NEAREST;
        }
        break;
    }
    return 0;
}

// Applies a filter to the texture bound on the unit, so _setTexture comes first. The cached
// minification and mip choices are shared by the units; setting both in a row for a unit makes the
// final combination the intended one.
void GLRenderSystem::_setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions fo)
{
    if (!activateGLTextureUnit(unit))
        return;
    const GLenum target = unit < static_cast<size_t>(kMaxTextureUnits) ? mTextureTypes[unit] : 0;
    switch (ftype)
    {
    case FT_MIN:
        mMinFilter = fo;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(getCombinedMinMipFilter()));
        break;
    case FT_MAG:
        switch (fo)
        {
        // Magnification uses no mip levels, so just linear and nearest remain; anisotropy is set
        // separately.
        case FO_ANISOTROPIC:
        case FO_LINEAR: glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR); break;
        case FO_POINT:
        case FO_NONE: glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST); break;
        }
        break;
    case FT_MIP:
        mMipFilter = fo;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(getCombinedMinMipFilter()));
        break;
    }
    activateGLTextureUnit(0);
}

// Reads the texture on the active unit, so the caller has to select the unit first. The 0 left by
// a failed query becomes 1, which means no anisotropy.
GLfloat GLRenderSystem::_getCurrentAnisotropy(size_t unit)
{
    GLfloat curAniso = 0;
    glGetTexParameterfv(mTextureTypes[unit], GL_TEXTURE_MAX_ANISOTROPY_EXT, &curAniso);
    return curAniso ? curAniso : 1;
}

// Clamps the request to the driver's limit: asking for 32 where 16 is the most gives 16, and a
// limit of 0 gives 1.
void GLRenderSystem::_setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy)
{
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_ANISOTROPY))
        return;
    if (!activateGLTextureUnit(unit))
        return;
    GLfloat largest = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    GLfloat value = static_cast<GLfloat>(maxAnisotropy);
    if (value > largest)
        value = largest ? static_cast<GLfloat>(static_cast<unsigned int>(largest)) : 1.0f;
    // The query costs less than a state change the driver may validate again.
    if (_getCurrentAnisotropy(unit) != value)
        glTexParameterf(mTextureTypes[unit], GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
    activateGLTextureUnit(0);
}

GLint GLRenderSystem::getTextureAddressingMode(TextureAddressingMode tam)
{
    switch (tam)
    {
    case TAM_WRAP: return GL_REPEAT;
    case TAM_MIRROR: return GL_MIRRORED_REPEAT;
    case TAM_CLAMP: return GL_CLAMP_TO_EDGE;
    case TAM_BORDER: return GL_CLAMP_TO_BORDER;
    }
    return GL_REPEAT;
}

// Wrap modes belong to the bound texture object, not to the unit, so they go to the target that
// _setTexture recorded.
void GLRenderSystem::_setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw)
{
    if (!activateGLTextureUnit(unit))
        return;
    const GLenum target = mTextureTypes[unit];
    glTexParameteri(target, GL_TEXTURE_WRAP_S, getTextureAddressingMode(uvw.u));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, getTextureAddressingMode(uvw.v));
    glTexParameteri(target, GL_TEXTURE_WRAP_R, getTextureAddressingMode(uvw.w));
    activateGLTextureUnit(0);
}

// The colour shows up only where the addressing mode is TAM_BORDER.
void GLRenderSystem::_setTextureBorderColour(size_t unit, const ColourValue& colour)
{
    if (!activateGLTextureUnit(unit))
        return;
    glTexParameterfv(mTextureTypes[unit], GL_TEXTURE_BORDER_COLOR, colour.ptr());
    activateGLTextureUnit(0);
}

// Unlike the wrap modes, this bias belongs to the unit and stays when another texture is bound.
void GLRenderSystem::_setTextureMipmapBias(size_t unit, float bias)
{
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_MIPMAP_LOD_BIAS))
        return;
    if (!activateGLTextureUnit(unit))
        return;
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
    activateGLTextureUnit(0);
}

// Expects _setTextureCoordCalculation to have run for the same unit, because the automatic matrix
// it may multiply in is the one left by the latest such call.
void GLRenderSystem::_setTextureMatrix(size_t unit, const Matrix4& xform)
{
    if (unit >= mFixedFunctionTextureUnits)
        return;
    if (!activateGLTextureUnit(unit))
        return;
    GLfloat mat[16];
    makeGLMatrix(mat, xform);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(mat);
    // Generated coordinates go through the automatic matrix first, then the unit's own.
    if (mUseAutoTextureMatrix)
        glMultMatrixf(mAutoTextureMatrix);
    // The next matrix call made without choosing a mode would otherwise change the texture matrix.
    glMatrixMode(GL_MODELVIEW);
    activateGLTextureUnit(0);
}

}
