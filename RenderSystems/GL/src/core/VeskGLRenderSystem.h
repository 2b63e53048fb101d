#ifndef VESK_GL_RENDER_SYSTEM_H
#define VESK_GL_RENDER_SYSTEM_H

#include "core/VeskGLCapabilities.h"
#include "core/VeskGLPrerequisites.h"
#include "state/VeskGLStateCache.h"
#include "VeskMatrix4.h"
#include "VeskRenderSystem.h"
#include "VeskVertexIndexData.h"

#include <list>

namespace Vesk {

class GLGpuProgram;
class GLSLProgramFactory;
class GLSLLinkProgramManager;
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
    /// Every way a target leaves goes through here, so the render-to-texture manager hears of it.
    RenderTarget* detachRenderTarget(const String& name) override;

    String getErrorDescription(long errorNumber) const override;

    void _beginFrame() override;
    void _endFrame() override;
    void _setViewport(Viewport* vp) override;
    void setScissorTest(bool enabled, size_t left = 0, size_t top = 0, size_t right = 800,
                        size_t bottom = 600) override;
    void clearFrameBuffer(unsigned int buffers, const ColourValue& colour = ColourValue::Black,
                          Real depth = 1.0f, unsigned short stencil = 0) override;

    void _setRenderTarget(RenderTarget* target) override;

    void setAmbientLight(float r, float g, float b) override;
    void setShadingType(ShadeOptions so) override;
    void setLightingEnabled(bool enabled) override;
    void _useLights(const LightList& lights, unsigned short limit) override;
    bool areFixedFunctionLightsInViewSpace() const override { return true; }
    void _setWorldMatrix(const Matrix4& m) override;
    void _setViewMatrix(const Matrix4& m) override;
    void _setProjectionMatrix(const Matrix4& m) override;
    void _setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse, const ColourValue& specular,
                           const ColourValue& emissive, Real shininess,
                           TrackVertexColourType tracking = TVC_NONE) override;
    void _setPointSpritesEnabled(bool enabled) override;
    void _setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear, Real quadratic,
                             Real minSize, Real maxSize) override;
    void _setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                           SceneBlendOperation op = SBO_ADD) override;
    void _setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                   SceneBlendFactor sourceFactorAlpha, SceneBlendFactor destFactorAlpha,
                                   SceneBlendOperation op = SBO_ADD, SceneBlendOperation alphaOp = SBO_ADD) override;
    void _setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage) override;
    void _setCullingMode(CullingMode mode) override;
    void _setDepthBufferParams(bool depthTest = true, bool depthWrite = true,
                               CompareFunction depthFunction = CMPF_LESS_EQUAL) override;
    void _setDepthBufferCheckEnabled(bool enabled = true) override;
    void _setDepthBufferWriteEnabled(bool enabled = true) override;
    void _setDepthBufferFunction(CompareFunction func = CMPF_LESS_EQUAL) override;
    void _setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha) override;
    void _setDepthBias(float constantBias, float slopeScaleBias = 0.0f) override;
    void _setFog(FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White, Real expDensity = 1.0f,
                 Real linearStart = 0.0f, Real linearEnd = 1.0f) override;
    void _setPolygonMode(PolygonMode level) override;
    void setStencilCheckEnabled(bool enabled) override;
    void setStencilBufferParams(CompareFunction func = CMPF_ALWAYS_PASS, uint32 refValue = 0,
                                uint32 mask = 0xFFFFFFFF, StencilOperation stencilFailOp = SOP_KEEP,
                                StencilOperation depthFailOp = SOP_KEEP, StencilOperation passOp = SOP_KEEP,
                                bool twoSidedOperation = false) override;
    void setNormaliseNormals(bool normalise) override;

    void _render(const RenderOperation& op) override;
    /// The draw reads declaration and binding from the operation itself.
    void setVertexDeclaration(VertexDeclaration*) override {}
    void setVertexBufferBinding(VertexBufferBinding*) override {}
    /// The packed colour type GL takes colours in.
    VertexElementType getColourVertexElementType() const override { return VET_COLOUR_ABGR; }

    void _convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool forGpuProgram = false) override;
    void _makeProjectionMatrix(const Radian& fovy, Real aspect, Real nearPlane, Real farPlane, Matrix4& dest,
                               bool forGpuProgram = false) override;
    void _makeProjectionMatrix(Real left, Real right, Real bottom, Real top, Real nearPlane, Real farPlane,
                               Matrix4& dest, bool forGpuProgram = false) override;
    void _makeOrthoMatrix(const Radian& fovy, Real aspect, Real nearPlane, Real farPlane, Matrix4& dest,
                          bool forGpuProgram = false) override;
    void _applyObliqueDepthProjection(Matrix4& matrix, const Plane& plane, bool forGpuProgram) override;

    Real getHorizontalTexelOffset() override { return 0.0f; }
    Real getVerticalTexelOffset() override { return 0.0f; }
    Real getMinimumDepthInputValue() override { return -1.0f; }
    Real getMaximumDepthInputValue() override { return 1.0f; }

    /// Makes a texture unit active; false when the unit cannot be selected.
    bool activateGLTextureUnit(size_t unit)
    {
        if (!canSelectTextureUnit(unit))
            return false;
        // Unit 0 without multitexturing is simply the only unit.
        if (GLEW_VERSION_1_2 && mCurrentCapabilities && unit < mCurrentCapabilities->getNumTextureUnits())
            mStateCache->activeTexture(unit);
        return true;
    }

    /** Forgets what the render system knows of the current context's GL state (and of
        every texture object's parameters and GLSL program's uniforms), so that the next
        setters and uploads send everything again.

        The render system sends a GL call only when the state differs from what it last
        sent on that context. Code that calls GL itself between the render system's calls
        (changing blending, binding textures, enabling arrays, loading matrices ...) leaves
        that record wrong; call this afterwards, with the context you changed current. */
    void forgetGLState();
    /// The state record behind the setters (tests and tools).
    GLStateCache& _getStateCache() const { return *mStateCache; }

    using RenderSystem::_setTexture;
    void _setTexture(size_t unit, bool enabled, const TexturePtr& texture) override;
    void _setTextureCoordSet(size_t unit, size_t index) override;
    void _setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum = 0) override;
    void _setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm) override;
    using RenderSystem::_setTextureUnitFiltering;
    void _setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions filter) override;
    void _setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy) override;
    void _setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw) override;
    void _setTextureBorderColour(size_t unit, const ColourValue& colour) override;
    void _setTextureMipmapBias(size_t unit, float bias) override;
    void _setTextureMatrix(size_t unit, const Matrix4& xform) override;
    /// The anisotropy of the unit's texture as GL has it (1 when GL says 0).
    GLfloat _getCurrentAnisotropy(size_t unit);

    /// The minification filter from the last minification and mip options set on any unit.
    GLuint getCombinedMinMipFilter() const;

    /// Engine matrix (row-major, column vectors) to GL's column-major array.
    static void makeGLMatrix(GLfloat gl_matrix[16], const Matrix4& m);

    void preExtraThreadsStarted() override;
    void postExtraThreadsStarted() override;
    void registerThread() override;
    void unregisterThread() override;
    unsigned int getDisplayMonitorCount() const override;

    void initialiseFromRenderSystemCapabilities(RenderSystemCapabilities* caps,
                                                RenderTarget* primary) override;

    // GPU programs (one bound GLGpuProgram per stage).
    void bindGpuProgram(GpuProgram* prg) override;
    void unbindGpuProgram(GpuProgramType gptype) override;
    void bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                  uint16 variabilityMask) override;
    void bindGpuProgramPassIterationParameters(GpuProgramType gptype) override;
    /// The bound program of a stage, or null.
    GLGpuProgram* _getBoundProgram(GpuProgramType gptype) const;
    /// A program is unloading or going: every stage that holds it is unbound.
    void _programUnloading(GLGpuProgram* program);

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
    /** Takes a window's context, the window gone, and releases it at shutdown after the
        managers have deleted their objects: drivers may tie the objects a context made to
        it (Mesa's ATI fragment shaders point into the context that compiled or drew them),
        and deleting one after its context has gone reads freed memory. */
    void _retireContext(GLContext* context);

    GLSupport* getGLSupport() const { return mGLSupport; }
    GLContext* _getMainContext() const { return mMainContext; }
    /// The render-to-texture strategy chosen at bring-up; null while GL is not up.
    GLRTTManager* _getRTTManager() const { return mRTTManager; }
    /// The GLSL factory made at bring-up (null without GLSL).
    GLSLProgramFactory* _getGLSLProgramFactory() const { return mGLSLProgramFactory; }
    GLContext* _getCurrentContext() const { return mCurrentContext; }
    const std::list<GLContext*>& _getBackgroundContexts() const { return mBackgroundContexts; }
    bool isGLInitialised() const { return mGLInitialised; }
    /// GL_MAX_VIEWPORT_DIMS, read at bring-up: the largest window GL draws whole. 0 x 0 while GL is not up.
    void getMaxViewportDims(unsigned int& width, unsigned int& height) const
    {
        width = mMaxViewportDims[0];
        height = mMaxViewportDims[1];
    }
    /// The GL target enabled on a unit (0 = none), as the render system last set it.
    GLenum _getTextureType(size_t unit) const { return unit < static_cast<size_t>(kMaxTextureUnits) ? mTextureTypes[unit] : 0; }
    size_t _getActiveTextureUnit() const;
    /// Texture units the fixed-function pipeline uses; known once GL is up.
    ushort getFixedFunctionTextureUnits() const { return mFixedFunctionTextureUnits; }

    /// Sends user clip planes (world space, relative to the view); at most six.
    void setClipPlanesImpl(const PlaneList& planes) override;

private:
    void setGLLight(size_t index, Light* light);
    /// Whether activateGLTextureUnit could select the unit (without selecting it).
    bool canSelectTextureUnit(size_t unit) const
    {
        // Capabilities given by the application may claim more units than the per-unit tables hold.
        if (unit >= static_cast<size_t>(kMaxTextureUnits))
            return false;
        if (GLEW_VERSION_1_2 && mCurrentCapabilities && unit < mCurrentCapabilities->getNumTextureUnits())
            return true;
        return unit == 0;
    }
    /// Sends the combined minification filter to the texture on a unit's target.
    void setMinFilter(size_t unit, GLenum target);
    void setGLLightPositionDirection(Light* light, GLenum lightIndex);

    // The steps of _render, inline in its file: a vertex source bound, the indices bound, the
    // pass iterations drawn, the arrays released.
    /// Binds a vertex source's buffer (buffer objects) and gives where its data starts.
    const unsigned char* bindVertexSource(GLStateCache& cache, const HardwareVertexBuffer& vertexBuffer, bool vbo);
    bool geometryProgramReadsAdjacency() const;
    const void* bindIndexBuffer(GLStateCache& cache, const IndexData& indexData, bool vbo, GLenum& indexType);
    void drawPassIterations(const RenderOperation& op, GLint primType, bool indexed, GLenum indexType,
                            const void* indices);
    void releaseArraysAfterDraw(GLStateCache& cache, bool multitexturing, bool secondaryColour, bool colourArray,
                                bool secondaryColourArray);

    /// Parameters with shared sets to copy in first, on global updates: kept apart, as most
    /// programs' parameters have no shared set and go to GL as they are.
    void bindGpuProgramParametersWithShared(GLGpuProgram* bound, GpuProgramType gptype,
                                            const GpuProgramParametersSharedPtr& params, uint16 mask);

    /// Fixed-function lights every GL implementation has.
    static constexpr size_t kMaxLights = 8;
    /// Manual blend colours the host keeps, one pair per unit; later units share the last.
    static constexpr size_t kManualBlendColourSlots = sizeof(mManualBlendColours) / sizeof(mManualBlendColours[0]);
    /// A coordinate set no unit has been given, so the first real one is always sent.
    static constexpr uint32 kNoTextureCoordSet = 99;

    Light* mLights[kMaxLights];
    Matrix4 mViewMatrix;
    /// The view matrix in GL's column-major order, kept for the per-draw model-view product.
    alignas(16) GLfloat mViewGL[16];
    Matrix4 mWorldMatrix;
    FilterOptions mMinFilter;
    FilterOptions mMipFilter;
    uint32 mTextureCoordIndex[kMaxTextureUnits];
    GLenum mTextureTypes[kMaxTextureUnits];
    ushort mFixedFunctionTextureUnits;
    bool mDepthWrite;
    uint32 mStencilMask;
    bool mColourWrite[4];
    GLSupport* mGLSupport;
    bool mUseAutoTextureMatrix;
    GLfloat mAutoTextureMatrix[16];
    bool mGLInitialised;
    unsigned int mMaxViewportDims[2];
    HardwareBufferManager* mHardwareBufferManager;
    GLGpuProgramManager* mGpuProgramManager;
    GLSLProgramFactory* mGLSLProgramFactory;
    /// The factory's link-program manager, which every draw asks for the GLSL program to use.
    GLSLLinkProgramManager* mGLSLLinkProgramManager;
    ushort mCurrentLights;
    /// The bound program of each stage, indexed by GpuProgramType (beside the host's
    /// flag and active parameter set of the stage).
    GLGpuProgram* mBoundPrograms[GPU_PROGRAM_STAGE_COUNT];
    GLContext* mMainContext;
    GLContext* mCurrentContext;
    std::list<GLContext*> mBackgroundContexts;
    /// Contexts of windows already destroyed, released at the end of shutdown.
    std::list<GLContext*> mRetiredContexts;
    GLRTTManager* mRTTManager;
    /// What was last sent to GL, per context; every setter goes through it, and the managers
    /// made at bring-up hand it to the textures and buffers they make.
    GLStateCache* mStateCache;
};

/// Raises the render-system exception with GLEW's text unless its initialisation succeeded.
void checkGLEWInit(GLenum result);

/// Splits a GL version text ("2.1.2") into the driver version; missing parts keep their value.
void parseGLVersion(const String& version, DriverVersion& driverVersion);

}

#endif
