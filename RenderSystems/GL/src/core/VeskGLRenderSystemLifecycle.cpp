#include "core/VeskGLRenderSystem.h"

#include "VeskException.h"
#include "core/VeskGLCapabilities.h"
#include "platform/VeskGLContext.h"
#include "core/VeskGLDebugOutput.h"
#include "buffers/VeskGLDefaultHardwareBufferManager.h"
#include "core/VeskGLEntryPoints.h"
#include "core/VeskGLErrors.h"
#include "rtt/VeskGLFBORenderTexture.h"
#include "programs/VeskGLGpuProgram.h"
#include "programs/VeskGLGpuProgramManager.h"
#include "buffers/VeskGLHardwareBufferManager.h"
#include "state/VeskGLStateCache.h"
#include "rtt/VeskGLPBRenderTexture.h"
#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLProgramFactory.h"
#include "platform/VeskGLSupport.h"
#include "textures/VeskGLTextureManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskRenderWindow.h"
#include "VeskStringConverter.h"
#include "VeskViewport.h"

#include <algorithm>

namespace Vesk {

namespace {

/// Releases and deletes every context of a list, which is left empty.
void releaseContexts(std::list<GLContext*>& contexts)
{
    for (GLContext* ctx : contexts)
    {
        ctx->releaseContext();
        delete ctx;
    }
    contexts.clear();
}

/// With the option "Debug Output", the current context's driver messages go to the log.
void enableDebugOutput(const GLSupport& support, bool announce)
{
    if (!support.debugOutputRequested())
        return;
    const String via = installGLDebugOutput();
    if (!announce)
        return;
    LogManager& log = LogManager::getSingleton();
    if (via.empty())
    {
        log.logMessage("Debug Output: the driver offers neither GL_KHR_debug nor GL_ARB_debug_output");
        return;
    }
    GLint flags = 0;
    if (GLEW_VERSION_3_0)
        glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    log.logMessage("Debug Output: driver messages through " + via +
                   ((flags & GL_CONTEXT_FLAG_DEBUG_BIT) ? " (debug context)" : " (not a debug context)"));
}

}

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

void GLRenderSystem::shutdown()
{
    // The host's shutdown destroys the windows and their contexts; the managers deleted
    // after it still own GL objects (textures, buffers). A context of the same share
    // group that no window owns is current while they go, so that their names are
    // really deleted rather than sent to no context at all.
    GLContext* teardown = 0;
    if (mMainContext)
    {
        try
        {
            teardown = mMainContext->cloneIndependent();
        }
        catch (const Exception& e)
        {
            LogManager::getSingleton().logMessage(
                "GLRenderSystem::shutdown: no context of its own for the teardown: " + e.getDescription());
        }
    }

    RenderSystem::shutdown();

    if (teardown)
    {
        teardown->setCurrent();
        mCurrentContext = teardown;
        mStateCache->selectContext(teardown);
    }

    // Managers in their order. The render textures went with the host's shutdown, so the
    // manager's PBuffers are unused now. The bound programs go with the program manager,
    // what was recorded of them with the contexts' records.
    for (GLGpuProgram*& bound : mBoundPrograms)
        bound = 0;
    if (mGLSLProgramFactory)
    {
        // The host unloads the GLSL programs first: their code lives in this module.
        if (HighLevelGpuProgramManager* hm = HighLevelGpuProgramManager::getSingletonPtr())
            hm->removeFactory(mGLSLProgramFactory);
        mGLSLLinkProgramManager = 0;
        delete mGLSLProgramFactory;
        mGLSLProgramFactory = 0;
    }
    delete mGpuProgramManager;
    mGpuProgramManager = 0;
    delete mHardwareBufferManager;
    mHardwareBufferManager = 0;
    delete mRTTManager;
    mRTTManager = 0;

    releaseContexts(mBackgroundContexts);

    mGLSupport->stop();

    delete mTextureManager;
    mTextureManager = 0;

    // Every object is gone: the contexts that made them can go too.
    releaseContexts(mRetiredContexts);

    if (teardown)
    {
        teardown->releaseContext();
        mCurrentContext = 0;
        delete teardown;
    }

    // The contexts are gone, and with them every texture name the records knew.
    mStateCache->reset();

    mGLInitialised = false;
    mMaxViewportDims[0] = mMaxViewportDims[1] = 0;
}

RenderWindow* GLRenderSystem::_createRenderWindow(const String& name, unsigned int width,
                                                  unsigned int height, bool fullScreen,
                                                  const NameValuePairList* miscParams)
{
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
        parseGLVersion(mGLSupport->getGLVersion(), mDriverVersion);

        mRealCapabilities = createRenderSystemCapabilities();
        if (!mUseCustomCapabilities)
            mCurrentCapabilities = mRealCapabilities;

        initialiseFromRenderSystemCapabilities(mCurrentCapabilities, win);

        _oneTimeContextInitialization();
        if (mCurrentContext)
            mCurrentContext->setInitialized();
    }
    return win;
}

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
    // The manager exists from the first window's bring-up to shutdown.
    if (!mRTTManager)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "No render-to-texture manager to create '" + name + "'",
                    "GLRenderSystem::createMultiRenderTarget");
    MultiRenderTarget* target = mRTTManager->createMultiRenderTarget(name);
    attachRenderTarget(*target);
    return target;
}

void GLRenderSystem::destroyRenderWindow(RenderWindow* window)
{
    for (auto it = mRenderTargets.begin(); it != mRenderTargets.end(); ++it)
    {
        if (it->second == window)
        {
            delete detachRenderTarget(it->first);
            return;
        }
    }
}

RenderTarget* GLRenderSystem::detachRenderTarget(const String& name)
{
    RenderTarget* target = RenderSystem::detachRenderTarget(name);
    // The PBuffer manager asks the primary window for its size: it must not outlive it.
    if (GLPBRTTManager* pbuffers = dynamic_cast<GLPBRTTManager*>(mRTTManager))
        if (target)
            pbuffers->_notifyTargetDetached(target);
    return target;
}

void GLRenderSystem::initialiseContext(RenderWindow* primary)
{
    mMainContext = 0;
    primary->getCustomAttribute("GLCONTEXT", &mMainContext);
    mCurrentContext = mMainContext;
    if (mCurrentContext)
        mCurrentContext->setCurrent();
    mStateCache->selectContext(mCurrentContext);

    mGLSupport->initialiseExtensions();

    LogManager& log = LogManager::getSingleton();
    log.logMessage("***************************");
    log.logMessage("*** GL Renderer Started ***");
    log.logMessage("***************************");

    checkGLEWInit(glewInit());
    // From here on, before capability detection's queries.
    enableDebugOutput(*mGLSupport, true);
    VESK_GL_CHECK();
}

void checkGLEWInit(GLenum result)
{
    // Going on would leave null entry points behind flags nobody set.
    if (result != GLEW_OK)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    String("GLEW initialisation failed: ") +
                        reinterpret_cast<const char*>(glewGetErrorString(result)),
                    "GLRenderSystem::initialiseContext");
}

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

GLint queryMaxTextureCoords()
{
    GLint coords = 0;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coords);
    return coords;
}

}

void GLRenderSystem::initialiseFromRenderSystemCapabilities(RenderSystemCapabilities* caps, RenderTarget* primary)
{
    if (caps->getRenderSystemName() != getName())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Trying to initialize GLRenderSystem from RenderSystemCapabilities that do not support OpenGL",
                    "GLRenderSystem::initialiseFromRenderSystemCapabilities");

    LogManager& log = LogManager::getSingleton();

    mFixedFunctionTextureUnits = fixedFunctionTextureUnitsFor(*caps, queryMaxTextureCoords);

    // Constant for the driver: read once here rather than on every anisotropy setting.
    GLfloat maxAnisotropy = 0;
    if (caps->hasCapability(CAP_ANISOTROPY) && GLEW_EXT_texture_filter_anisotropic)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    mStateCache->setMaxAnisotropy(maxAnisotropy);
    // Windows made or resized from now on are held to it. GL_MAX_VIEWPORT_DIMS: GL 1.0.
    GLint viewportDims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportDims);
    mMaxViewportDims[0] = static_cast<unsigned int>(std::max(viewportDims[0], 0));
    mMaxViewportDims[1] = static_cast<unsigned int>(std::max(viewportDims[1], 0));

    const int rttMode = rttPreferredMode(getConfigOptions());
    chooseGLEntryPoints(*caps, rttMode);

    if (caps->hasCapability(CAP_VBO))
        mHardwareBufferManager = new GLHardwareBufferManager(*mStateCache);
    else
        mHardwareBufferManager = new GLDefaultHardwareBufferManager();

    mGpuProgramManager = new GLGpuProgramManager(this);
    registerGLProgramFactories(*mGpuProgramManager, *caps);

    if (caps->isShaderProfileSupported("glsl"))
    {
        mGLSLProgramFactory = new GLSLProgramFactory(*mStateCache, this);
        mGLSLLinkProgramManager = mGLSLProgramFactory->getLinkProgramManager();
        HighLevelGpuProgramManager::getSingleton().addFactory(mGLSLProgramFactory);
        log.logMessage("GLSL support detected");
    }

    const GLRTTChoice rtt = chooseRTTStrategy(rttMode, *caps);
    if (rtt.fellBack)
        log.logMessage("GL: Warning: capabilities offer frame buffer objects or PBuffers but not "
                       "render to texture; falling back to framebuffer copy");
    // One place decides and constructs the strategy's manager.
    switch (rtt.strategy)
    {
    case GLRTT_FBO:
        log.logMessage("GL: Using GL_EXT_framebuffer_object for rendering to textures (best)");
        // The probe runs on the primary window's context, current now.
        mRTTManager = new GLFBOManager(false);
        break;
    case GLRTT_PBUFFER:
        mRTTManager = new GLPBRTTManager(mGLSupport, primary);
        log.logMessage("GL: Using PBuffers for rendering to textures");
        break;
    case GLRTT_COPY:
        mRTTManager = new GLCopyingRTTManager();
        log.logMessage("GL: Using framebuffer copy for rendering to textures (worst)");
        log.logMessage("GL: Warning: RenderTexture size is restricted to size of framebuffer: render textures "
                       "are drawn in the window's framebuffer and copied into their textures.");
        break;
    }
    // Only frame buffer objects render into several surfaces at once.
    if (rtt.strategy != GLRTT_FBO)
        caps->setNumMultiRenderTargets(1);

    if (Log* defaultLog = log.getDefaultLog())
    {
        caps->log(defaultLog);
        for (const String& line : describeGLStrategies(*caps, rttMode, rtt))
            log.logMessage(line);
    }

    // The texture manager is built on the support object here.

    mTextureManager = new GLTextureManager(*mGLSupport, *mStateCache);
    VESK_GL_CHECK();

    mGLInitialised = true;
}

void GLRenderSystem::_oneTimeContextInitialization()
{
    // Sent directly, not through the state record: background contexts run this on their
    // own thread, and a context that runs it is new, so its record knows nothing yet anyway.
    if (GLEW_VERSION_1_2)
    {
        // Specular after texturing, and a local viewer for correct highlights.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    }
    if (GLEW_VERSION_1_4)
    {
        glEnable(GL_COLOR_SUM);
        glDisable(GL_DITHER);
    }
    if (mGLSupport->checkExtension("GL_ARB_multisample"))
    {
        int fsaa_active = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS_ARB, reinterpret_cast<GLint*>(&fsaa_active));
        if (fsaa_active)
        {
            glEnable(GL_MULTISAMPLE_ARB);
            LogManager::getSingleton().logMessage("Using FSAA from GL_ARB_multisample extension.");
        }
    }
    enableDebugOutput(*mGLSupport, false);
    VESK_GL_CHECK();
}

void GLRenderSystem::_switchContext(GLContext* context)
{
    // Programs are bound per context: take them off the old one, put them on the new one.
    for (GLGpuProgram* bound : mBoundPrograms)
        if (bound)
            bound->unbindProgram();

    for (ushort i = 0; i < mCurrentLights; ++i)
    {
        mStateCache->setEnabled(static_cast<GLStateCache::Capability>(GLStateCache::CAP_LIGHT0 + i), false);
        mLights[i] = 0;
    }
    mCurrentLights = 0;

    // Leave every unit in a known state; the new context starts from there.
    _disableTextureUnitsFrom(0);

    if (mCurrentContext)
        mCurrentContext->endCurrent();
    mCurrentContext = context;
    mCurrentContext->setCurrent();
    // The new context kept its own state: its record says what that is.
    mStateCache->selectContext(mCurrentContext);

    if (!mCurrentContext->getInitialized())
    {
        _oneTimeContextInitialization();
        mCurrentContext->setInitialized();
    }

    // The new context's record says which programs it has bound and enabled.
    for (GLGpuProgram* bound : mBoundPrograms)
        if (bound)
            bound->bindProgram();

    // Write masks are per context: the new one must match what the host last set.
    mStateCache->depthMask(mDepthWrite);
    mStateCache->colorMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    mStateCache->stencilMask(mStencilMask);
}

void GLRenderSystem::_setRenderTarget(RenderTarget* target)
{
    // Still in the old target's context: a copying or PBuffer target reads its picture from there.
    if (mActiveRenderTarget && mRTTManager)
        mRTTManager->unbind(mActiveRenderTarget);

    mActiveRenderTarget = target;
    // No target: nothing to bind; the context and its state stay as they are.
    if (!target)
        return;

    GLContext* newContext = 0;
    target->getCustomAttribute("GLCONTEXT", &newContext);
    if (newContext && mCurrentContext != newContext)
        _switchContext(newContext);

    if (mRTTManager)
        mRTTManager->bind(target);

    if (GLEW_EXT_framebuffer_sRGB)
    {
        mStateCache->setEnabled(GLStateCache::CAP_FRAMEBUFFER_SRGB, target->isHardwareGammaEnabled());
    }
}

void GLRenderSystem::_unregisterContext(GLContext* context)
{

    if (mCurrentContext == context)
    {
        if (mMainContext && mCurrentContext != mMainContext)
        {
            _switchContext(mMainContext);
        }
        else
        {
            mCurrentContext->endCurrent();
            mCurrentContext = 0;
            mMainContext = 0;
            mStateCache->selectContext(0);
        }
    }
    else if (mMainContext == context)
    {
        // The main window goes while another context is current (windows are destroyed in
        // name order): that one takes over, so that nothing switches back to a deleted context.
        mMainContext = mCurrentContext;
    }
    // Its address may come back for another context, which must start knowing nothing.
    mStateCache->dropContext(context);
}

void GLRenderSystem::_retireContext(GLContext* context)
{
    if (context)
        mRetiredContexts.push_back(context);
}

void GLRenderSystem::registerThread()
{
    if (!mMainContext)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Cannot register a background thread before the main context has been created.",
                    "GLRenderSystem::registerThread");

    GLContext* newContext = mMainContext->clone();
    mBackgroundContexts.push_back(newContext);

    newContext->setCurrent();
    _oneTimeContextInitialization();
    newContext->setInitialized();
}

void GLRenderSystem::unregisterThread() {}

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

}
