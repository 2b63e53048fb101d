/*
 * Declares the engine's rendering interface as carried out on OpenGL, along with the state it must
 * remember between calls. Windows bring the GL contexts; the primary window's context has to be
 * current before the driver can be asked for its strings and capabilities. From then on GL calls
 * act on whichever context is current, so the members below hold both engine settings and a record
 * of context state that must follow each switch.
 */
#ifndef VESK_GL_RENDER_SYSTEM_H
#define VESK_GL_RENDER_SYSTEM_H

#include "VeskGLPrerequisites.h"
#include "VeskMatrix4.h"
#include "VeskRenderSystem.h"

#include <list>

namespace Vesk {

class GLGpuProgram;
class GLSLProgramFactory;
class GLGpuProgramManager;
class HardwareBufferManager;
class Light;

/// The OpenGL render system.
class GLRenderSystem : public RenderSystem
{
public:
    GLRenderSystem();
    ~GLRenderSystem() override;

    const String& getName() const override;
    ConfigOptionMap& getConfigOptions() override;
    void setConfigOption(const String& name, const String& value) override;
    HardwareOcclusionQuery* createHardwareOcclusionQuery() override;
    String validateConfigOptions() override;
    RenderWindow* _initialise(bool autoCreateWindow, const String& windowTitle = "VESK Render Window") override;
    RenderSystemCapabilities* createRenderSystemCapabilities() const override;
    void reinitialise() override;
    void shutdown() override;

    RenderWindow* _createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                      bool fullScreen, const NameValuePairList* miscParams = 0) override;
    bool _createRenderWindows(const RenderWindowDescriptionList& renderWindowDescriptions,
                              RenderWindowList& createdWindows) override;
    MultiRenderTarget* createMultiRenderTarget(const String& name) override;
    using RenderSystem::destroyRenderWindow;
    /// Deletes the window if it is one of this render system's targets.
    void destroyRenderWindow(RenderWindow* window);

    String getErrorDescription(long errorNumber) const override;

    void _beginFrame() override;
    void _endFrame() override;
    void _setViewport(Viewport* vp) override;
    // The box comes as four edges, while glScissor takes a corner and a size: left 100 and right
    // 300 make a width of 200.
    void setScissorTest(bool enabled, size_t left = 0, size_t top = 0, size_t right = 800,
                        size_t bottom = 600) override;
    // A GL clear obeys the write masks and the scissor box, so a buffer whose mask is off keeps
    // its contents even when asked for here.
    void clearFrameBuffer(unsigned int buffers, const ColourValue& colour = ColourValue::Black,
                          Real depth = 1.0f, unsigned short stencil = 0) override;

    void _setRenderTarget(RenderTarget* target) override;

    // A GL context can be current in only one thread at a time, so each extra thread that issues
    // GL calls needs a context of its own.
    void preExtraThreadsStarted() override;
    void postExtraThreadsStarted() override;
    void registerThread() override;
    void unregisterThread() override;
    unsigned int getDisplayMonitorCount() const override;

    void initialiseFromRenderSystemCapabilities(RenderSystemCapabilities* caps,
                                                RenderTarget* primary) override;

    /// Builds the configuration options (through the support object).
    void initConfigOptions();
    /// Makes the primary window's context current and reads the driver's strings.
    void initialiseContext(RenderWindow* primary);
    /// The GL state every new context gets once.
    void _oneTimeContextInitialization();
    /// Makes another context current, carrying programs and write masks over.
    void _switchContext(GLContext* context);
    /// Called by a context that is being destroyed.
    void _unregisterContext(GLContext* context);

    GLSupport* getGLSupport() const { return mGLSupport; }
    GLContext* _getMainContext() const { return mMainContext; }
    GLContext* _getCurrentContext() const { return mCurrentContext; }
    // A reference to the live list, not a copy: do not hold iterators while threads register or
    // unregister.
    const std::list<GLContext*>& _getBackgroundContexts() const { return mBackgroundContexts; }
    bool isGLInitialised() const { return mGLInitialised; }

private:
    Light* mLights[8];
    // Fixed-function GL has one combined modelview matrix, so both factors are kept to rebuild the
    // product when either changes.
    Matrix4 mViewMatrix;
    Matrix4 mWorldMatrix;
    // GL has a single minification setting for both filters: linear here with point between
    // mipmaps becomes GL_LINEAR_MIPMAP_NEAREST. Changing one needs the other.
    FilterOptions mMinFilter;
    FilterOptions mMipFilter;
    uint32 mTextureCoordIndex[16];
    GLenum mTextureTypes[16];
    ushort mFixedFunctionTextureUnits;
    // GL keeps write masks per context, so _switchContext needs these copies, with mStencilMask
    // and mColourWrite, to carry them over.
    bool mDepthWrite;
    uint32 mStencilMask;
    bool mColourWrite[4];
    GLSupport* mGLSupport;
    bool mUseAutoTextureMatrix;
    GLfloat mAutoTextureMatrix[16];
    bool mGLInitialised;
    HardwareBufferManager* mHardwareBufferManager;
    GLGpuProgramManager* mGpuProgramManager;
    GLSLProgramFactory* mGLSLProgramFactory;
    ushort mCurrentLights;
    GLGpuProgram* mCurrentVertexProgram;
    GLGpuProgram* mCurrentFragmentProgram;
    GLGpuProgram* mCurrentGeometryProgram;
    GLContext* mMainContext;
    GLContext* mCurrentContext;
    std::list<GLContext*> mBackgroundContexts;
    GLRTTManager* mRTTManager;
    // GL's selected texture unit also belongs to the context, so this record holds only for the
    // current one.
    ushort mActiveTextureUnit;
};

/// Splits a GL version text ("2.1.2") into the driver version; missing parts keep their value.
void parseGLVersion(const String& version, DriverVersion& driverVersion);

}

#endif
