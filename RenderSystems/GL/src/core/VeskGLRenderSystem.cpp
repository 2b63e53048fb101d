/*
 * Holds the render system's construction, teardown and small queries. Configuration calls are
 * forwarded to the platform support object, which the constructor creates, and the active texture
 * unit is read from the state cache. Both objects are owned here and live until the end of the
 * destructor.
 */
#include "core/VeskGLRenderSystem.h"

#include "buffers/VeskGLHardwareOcclusionQuery.h"
#include "core/VeskGLErrors.h"
#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLProgramFactory.h"
#include "state/VeskGLStateCache.h"
#include "VeskRenderTarget.h"
#include "platform/VeskGLSupport.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

namespace Vesk {

void parseGLVersion(const String& version, DriverVersion& driverVersion)
{
    // "2.1.2" gives major 2, minor 1 and release 2, while "2.1" leaves release as the caller had
    // it. An empty list of tokens changes nothing but build, which is set to 0 in either case.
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
      mStencilMask(0xFFFFFFFF), mGLSupport(0), mUseAutoTextureMatrix(false), mGLInitialised(false), mMaxViewportDims(),
      mHardwareBufferManager(0), mGpuProgramManager(0), mGLSLProgramFactory(0), mGLSLLinkProgramManager(0), mCurrentLights(0),
      mBoundPrograms(),
      mMainContext(0), mCurrentContext(0), mRTTManager(0), mStateCache(new GLStateCache())
{
    mActiveRenderTarget = 0;
    LogManager::getSingleton().logMessage(getName() + " created.");

    // Must come before initConfigOptions(), which dereferences the support object.
    mGLSupport = createGLSupport();

    for (size_t i = 0; i < kMaxLights; ++i)
        mLights[i] = 0;
    mWorldMatrix = Matrix4::IDENTITY;
    mViewMatrix = Matrix4::IDENTITY;
    // Keeps the column-major copy in step with mViewMatrix from the start.
    makeGLMatrix(mViewGL, mViewMatrix);

    initConfigOptions();

    mColourWrite[0] = mColourWrite[1] = mColourWrite[2] = mColourWrite[3] = true;
    for (int i = 0; i < kMaxTextureUnits; ++i)
    {
        // The sentinel differs from any real set, so even set 0 counts as a change the first time.
        mTextureCoordIndex[i] = kNoTextureCoordSet;
        mTextureTypes[i] = 0;
    }
    for (int i = 0; i < 16; ++i)
        mAutoTextureMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

GLRenderSystem::~GLRenderSystem()
{
    // Shutdown runs first, while the render targets, support object and state cache still exist;
    // the remaining targets are then deleted before those two.
    shutdown();

    for (auto& kv : mRenderTargets)
        delete kv.second;
    mRenderTargets.clear();

    delete mGLSupport;
    mGLSupport = 0;
    delete mStateCache;
    mStateCache = 0;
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
    // The query is also entered in the host's list, so the caller is not its only holder.
    mHwOcclusionQueries.push_back(ret);
    return ret;
}

unsigned int GLRenderSystem::getDisplayMonitorCount() const { return mGLSupport->getDisplayMonitorCount(); }

String GLRenderSystem::getErrorDescription(long errorNumber) const
{
    return glErrorText(static_cast<GLenum>(errorNumber));
}

void GLRenderSystem::makeGLMatrix(GLfloat gl_matrix[16], const Matrix4& m)
{
    for (int k = 0; k < 16; ++k)
        gl_matrix[k] = m[k % 4][k / 4];
}

size_t GLRenderSystem::_getActiveTextureUnit() const { return mStateCache->getActiveTexture(); }

void GLRenderSystem::forgetGLState()
{
    // The record holds every kind of state the render system follows per context,
    // program bindings included.
    mStateCache->forget();
    // Uniform values are state of each program object, recorded by its link program.
    if (mGLSLProgramFactory)
        mGLSLProgramFactory->getLinkProgramManager()->_forgetUniformValues();
}

}
