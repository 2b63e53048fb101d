#include "VeskGLRenderSystem.h"

#include "VeskException.h"
#include "VeskGLContext.h"
#include "VeskGLSupport.h"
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

GLRenderSystem::GLRenderSystem()
    : mMinFilter(FO_LINEAR), mMipFilter(FO_POINT), mFixedFunctionTextureUnits(0), mDepthWrite(true),
      mStencilMask(0xFFFFFFFF), mGLSupport(0), mUseAutoTextureMatrix(false), mGLInitialised(false),
      mHardwareBufferManager(0), mGpuProgramManager(0), mGLSLProgramFactory(0), mCurrentLights(0),
      mCurrentVertexProgram(0), mCurrentFragmentProgram(0), mCurrentGeometryProgram(0),
      mMainContext(0), mCurrentContext(0), mRTTManager(0), mActiveTextureUnit(0)
{
    mActiveRenderTarget = 0;
    LogManager::getSingleton().logMessage(getName() + " created.");

    mGLSupport = createGLSupport();

    for (int i = 0; i < 8; ++i)
        mLights[i] = 0;
    mWorldMatrix = Matrix4::IDENTITY;
    mViewMatrix = Matrix4::IDENTITY;

    initConfigOptions();

    mColourWrite[0] = mColourWrite[1] = mColourWrite[2] = mColourWrite[3] = true;
    for (int i = 0; i < 16; ++i)
    {
        mTextureCoordIndex[i] = 99;
        mTextureTypes[i] = 0;
    }
    for (int i = 0; i < 16; ++i)
        mAutoTextureMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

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
    RenderSystem::shutdown();

    // The managers arrive with the subsystems that own them; each is deleted here in turn.
    mGpuProgramManager = 0;
    mHardwareBufferManager = 0;
    mRTTManager = 0;

    for (GLContext* ctx : mBackgroundContexts)
    {
        ctx->releaseContext();
        delete ctx;
    }
    mBackgroundContexts.clear();

    mGLSupport->stop();

    delete mTextureManager;
    mTextureManager = 0;

    mGLInitialised = false;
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
    (void)name;
    // Multiple render targets come from the render-to-texture manager, which frame buffer
    // objects bring; until one exists there is nothing that can render into several surfaces.
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "No render-to-texture manager to create '" + name + "'",
                "GLRenderSystem::createMultiRenderTarget");
}

void GLRenderSystem::destroyRenderWindow(RenderWindow* window)
{
    for (auto it = mRenderTargets.begin(); it != mRenderTargets.end(); ++it)
    {
        if (it->second == window)
        {
            if (mActiveRenderTarget == window)
            {
                mActiveRenderTarget = 0;
                mActiveViewport = 0;
            }
            mRenderTargets.erase(it);
            delete window;
            return;
        }
    }
}

void GLRenderSystem::initialiseContext(RenderWindow* primary)
{
    mMainContext = 0;
    primary->getCustomAttribute("GLCONTEXT", &mMainContext);
    mCurrentContext = mMainContext;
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

RenderSystemCapabilities* GLRenderSystem::createRenderSystemCapabilities() const
{
    RenderSystemCapabilities* rsc = new RenderSystemCapabilities();
    rsc->setCategoryRelevant(CAPS_CATEGORY_GL, true);
    rsc->setDriverVersion(mDriverVersion);

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    rsc->setDeviceName(renderer ? renderer : "");
    rsc->setRenderSystemName(getName());

    String vendorName = vendor ? vendor : "";
    struct { const char* text; GPUVendor vendor; } const vendors[] = {
        {"NVIDIA", GPU_NVIDIA}, {"ATI", GPU_ATI},       {"Intel", GPU_INTEL}, {"S3", GPU_S3},
        {"Matrox", GPU_MATROX}, {"3DLabs", GPU_3DLABS}, {"SiS", GPU_SIS},
    };
    rsc->setVendor(GPU_UNKNOWN);
    for (const auto& v : vendors)
    {
        if (vendorName.find(v.text) != String::npos)
        {
            rsc->setVendor(v.vendor);
            break;
        }
    }

    // Texture capabilities, staged here until the complete detection lands.
    if ((GLEW_VERSION_1_4 || GLEW_SGIS_generate_mipmap) && rsc->getVendor() != GPU_INTEL &&
        rsc->getVendor() != GPU_SIS)
        rsc->setCapability(CAP_AUTOMIPMAP);
    if (GLEW_VERSION_1_3 || GLEW_ARB_texture_cube_map || GLEW_EXT_texture_cube_map)
        rsc->setCapability(CAP_CUBEMAPPING);
    if (GLEW_VERSION_1_3 || GLEW_ARB_texture_compression)
    {
        rsc->setCapability(CAP_TEXTURE_COMPRESSION);
        if (GLEW_EXT_texture_compression_s3tc)
            rsc->setCapability(CAP_TEXTURE_COMPRESSION_DXT);
    }
    if (GLEW_ARB_texture_non_power_of_two)
        rsc->setCapability(CAP_NON_POWER_OF_2_TEXTURES);
    if (GLEW_ATI_texture_float || GLEW_ARB_texture_float)
        rsc->setCapability(CAP_TEXTURE_FLOAT);
    rsc->setCapability(CAP_TEXTURE_3D);
    return rsc;
}

void GLRenderSystem::initialiseFromRenderSystemCapabilities(RenderSystemCapabilities* caps, RenderTarget*)
{
    if (caps->getRenderSystemName() != getName())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Trying to initialize GLRenderSystem from RenderSystemCapabilities that do not support OpenGL",
                    "GLRenderSystem::initialiseFromRenderSystemCapabilities");

    if (Log* defaultLog = LogManager::getSingleton().getDefaultLog())
        caps->log(defaultLog);

    mTextureManager = new GLTextureManager(*mGLSupport);

    mGLInitialised = true;
}

void GLRenderSystem::_oneTimeContextInitialization()
{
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
}

void GLRenderSystem::_switchContext(GLContext* context)
{
    for (ushort i = 0; i < mCurrentLights; ++i)
    {
        glDisable(GL_LIGHT0 + i);
        mLights[i] = 0;
    }
    mCurrentLights = 0;

    if (mCurrentContext)
        mCurrentContext->endCurrent();
    mCurrentContext = context;
    mCurrentContext->setCurrent();

    if (!mCurrentContext->getInitialized())
    {
        _oneTimeContextInitialization();
        mCurrentContext->setInitialized();
    }

    // Write masks are per context: the new one must match what the cache says.
    glDepthMask(mDepthWrite);
    glColorMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    glStencilMask(mStencilMask);
}

void GLRenderSystem::_setRenderTarget(RenderTarget* target)
{
    mActiveRenderTarget = target;

    GLContext* newContext = 0;
    target->getCustomAttribute("GLCONTEXT", &newContext);
    if (newContext && mCurrentContext != newContext)
        _switchContext(newContext);

    if (GLEW_EXT_framebuffer_sRGB)
    {
        if (target->isHardwareGammaEnabled())
            glEnable(GL_FRAMEBUFFER_SRGB_EXT);
        else
            glDisable(GL_FRAMEBUFFER_SRGB_EXT);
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
        }
    }
    else if (mMainContext == context)
    {
        // The main window goes while another context is current (windows are destroyed in
        // name order): that one takes over, so that nothing switches back to a deleted context.
        mMainContext = mCurrentContext;
    }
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

unsigned int GLRenderSystem::getDisplayMonitorCount() const { return mGLSupport->getDisplayMonitorCount(); }

String GLRenderSystem::getErrorDescription(long errorNumber) const
{
    const GLubyte* errString = gluErrorString(static_cast<GLenum>(errorNumber));
    return errString ? String(reinterpret_cast<const char*>(errString)) : StringUtil::BLANK;
}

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

void GLRenderSystem::_setViewport(Viewport* vp)
{
    if (vp != mActiveViewport || vp->_isUpdated())
    {
        RenderTarget* target = vp->getTarget();
        _setRenderTarget(target);
        mActiveViewport = vp;

        GLsizei x = vp->getActualLeft();
        GLsizei y = vp->getActualTop();
        GLsizei w = vp->getActualWidth();
        GLsizei h = vp->getActualHeight();
        // Windows have GL's origin at the bottom left; render textures are stored flipped.
        if (!target->requiresTextureFlipping())
            y = static_cast<GLsizei>(target->getHeight()) - h - y;
        glViewport(x, y, w, h);
        glScissor(x, y, w, h);
        vp->_clearUpdatedFlag();
    }
}

void GLRenderSystem::setScissorTest(bool enabled, size_t left, size_t top, size_t right, size_t bottom)
{
    bool flip = mActiveRenderTarget->requiresTextureFlipping();
    GLsizei targetHeight = static_cast<GLsizei>(mActiveRenderTarget->getHeight());
    if (enabled)
    {
        glEnable(GL_SCISSOR_TEST);
        GLint y = flip ? static_cast<GLint>(top) : targetHeight - static_cast<GLint>(bottom);
        glScissor(static_cast<GLint>(left), y, static_cast<GLsizei>(right - left),
                  static_cast<GLsizei>(bottom - top));
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
        Viewport* vp = mActiveViewport;
        GLint y = flip ? vp->getActualTop()
                       : targetHeight - vp->getActualHeight() - vp->getActualTop();
        glScissor(vp->getActualLeft(), y, vp->getActualWidth(), vp->getActualHeight());
    }
}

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
    if (!scissorTestEnabled)
        glEnable(GL_SCISSOR_TEST);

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

    if (!mDepthWrite && (buffers & FBT_DEPTH))
        glDepthMask(GL_FALSE);
    if (colourMask && (buffers & FBT_COLOUR))
        glColorMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    if (buffers & FBT_STENCIL)
        glStencilMask(mStencilMask);
}

}
