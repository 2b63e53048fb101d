#ifndef VESK_RENDER_SYSTEM_H
#define VESK_RENDER_SYSTEM_H

#include "VeskBlendMode.h"
#include "VeskColourValue.h"
#include "VeskCommon.h"
#include "VeskGpuProgram.h"
#include "VeskConfigOptionMap.h"
#include "VeskLight.h"
#include "VeskMath.h"
#include "VeskMatrix4.h"
#include "VeskMemoryAllocator.h"
#include "VeskPlane.h"
#include "VeskRenderOperation.h"
#include "VeskRenderSystemCapabilities.h"
#include "VeskTexture.h"
#include "VeskVertexIndexData.h"

#include <list>

namespace Vesk {

/** The engine's abstract renderer. The host keeps the render targets, the
    capabilities and the frame bookkeeping; a render-system plug-in implements
    the device-specific operations. */
class Frustum;
class TextureUnitState;
class VertexBufferBinding;
class VertexDeclaration;

/** What a paused frame leaves behind (`_pauseFrame`) for `_resumeFrame` to take up;
    a render system keeps in a derived class whatever it must restore. */
class _VeskExport RenderSystemContext : public AllocatedObject
{
public:
    virtual ~RenderSystemContext() {}
};

class _VeskExport RenderSystem : public AllocatedObject
{
public:
    typedef std::map<String, RenderTarget*> RenderTargetMap;
    typedef std::list<HardwareOcclusionQuery*> HardwareOcclusionQueryList;

    /// Walks the render targets by name; the map must not change during the walk.
    class RenderTargetIterator
    {
    public:
        explicit RenderTargetIterator(const RenderTargetMap& map) : mCurrent(map.begin()), mEnd(map.end()) {}
        bool hasMoreElements() const { return mCurrent != mEnd; }
        const String& peekNextKey() const { return mCurrent->first; }
        RenderTarget* peekNextValue() const { return mCurrent->second; }
        RenderTarget* getNext() { return (mCurrent++)->second; }
        void moveNext() { ++mCurrent; }

    private:
        RenderTargetMap::const_iterator mCurrent;
        RenderTargetMap::const_iterator mEnd;
    };

    /// Told of render-system events ("DeviceLost", ...).
    class _VeskExport Listener
    {
    public:
        virtual ~Listener() {}
        virtual void eventOccurred(const String& eventName, const NameValuePairList* parameters) = 0;
    };

    RenderSystem();
    virtual ~RenderSystem();

    virtual const String& getName() const = 0;
    virtual ConfigOptionMap& getConfigOptions() = 0;
    virtual void setConfigOption(const String& name, const String& value) = 0;
    /// A new occlusion query, kept in the list of queries until destroyed.
    virtual HardwareOcclusionQuery* createHardwareOcclusionQuery() = 0;
    /// Deletes a query made by createHardwareOcclusionQuery; unknown pointers are ignored.
    virtual void destroyHardwareOcclusionQuery(HardwareOcclusionQuery* hq);
    /// Empty when the configuration is usable, else the reason.
    virtual String validateConfigOptions() = 0;

    /// Starts the render system; returns the automatically created window or null.
    virtual RenderWindow* _initialise(bool autoCreateWindow, const String& windowTitle = "VESK Render Window");
    virtual RenderSystemCapabilities* createRenderSystemCapabilities() const = 0;
    /// Uses capabilities given by the application instead of the detected ones; call before the first window.
    virtual void useCustomRenderSystemCapabilities(RenderSystemCapabilities* capabilities);
    virtual void reinitialise() = 0;
    /// Destroys every render target and forgets the detected capabilities.
    virtual void shutdown();

    virtual RenderWindow* _createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                              bool fullScreen, const NameValuePairList* miscParams = 0) = 0;
    /// Checks the descriptions (names unique, at most one full-screen request per window set);
    /// the implementation then creates the windows.
    virtual bool _createRenderWindows(const RenderWindowDescriptionList& renderWindowDescriptions,
                                      RenderWindowList& createdWindows);
    virtual MultiRenderTarget* createMultiRenderTarget(const String& name) = 0;

    virtual void destroyRenderWindow(const String& name);
    virtual void destroyRenderTexture(const String& name);
    virtual void destroyRenderTarget(const String& name);
    virtual void attachRenderTarget(RenderTarget& target);
    virtual RenderTarget* getRenderTarget(const String& name);
    /// Removes the target from the map without deleting it; null when there is none of that name.
    virtual RenderTarget* detachRenderTarget(const String& name);
    const RenderTargetMap& getRenderTargets() const { return mRenderTargets; }
    virtual RenderTargetIterator getRenderTargetIterator() { return RenderTargetIterator(mRenderTargets); }

    /// Error text of a device error number.
    virtual String getErrorDescription(long errorNumber) const = 0;

    virtual void _beginFrame() = 0;
    virtual void _endFrame() = 0;
    /** Ends the frame so that rendering can go elsewhere (into another target, say) and
        returns what `_resumeFrame` needs to go on with it; the caller gives it back there. */
    virtual RenderSystemContext* _pauseFrame();
    /// Begins the paused frame again and deletes its context.
    virtual void _resumeFrame(RenderSystemContext* context);
    virtual void _setViewport(Viewport* vp) = 0;
    virtual Viewport* _getViewport() { return mActiveViewport; }
    /// Forgets the viewport if it is the active one.
    void _notifyViewportDestroyed(Viewport* vp)
    {
        if (mActiveViewport == vp)
            mActiveViewport = 0;
    }
    virtual void setScissorTest(bool enabled, size_t left = 0, size_t top = 0, size_t right = 800,
                                size_t bottom = 600) = 0;
    virtual void clearFrameBuffer(unsigned int buffers, const ColourValue& colour = ColourValue::Black,
                                  Real depth = 1.0f, unsigned short stencil = 0) = 0;

    // Fixed-function state.
    virtual void setAmbientLight(float r, float g, float b) = 0;
    virtual void setShadingType(ShadeOptions so) = 0;
    virtual void setLightingEnabled(bool enabled) = 0;
    virtual void _useLights(const LightList& lights, unsigned short limit) = 0;
    /// Whether fixed-function light positions are given relative to the view.
    virtual bool areFixedFunctionLightsInViewSpace() const { return false; }
    virtual void _setWorldMatrix(const Matrix4& m) = 0;
    /** Several world matrices for blending in the vertex stage; without hardware
        blending only the first applies. A count of 0 leaves the world as it was. */
    virtual void _setWorldMatrices(const Matrix4* m, unsigned short count);
    virtual void _setViewMatrix(const Matrix4& m) = 0;
    virtual void _setProjectionMatrix(const Matrix4& m) = 0;
    virtual void _setSurfaceParams(const ColourValue& ambient, const ColourValue& diffuse,
                                   const ColourValue& specular, const ColourValue& emissive, Real shininess,
                                   TrackVertexColourType tracking = TVC_NONE) = 0;
    virtual void _setPointSpritesEnabled(bool enabled) = 0;
    virtual void _setPointParameters(Real size, bool attenuationEnabled, Real constant, Real linear,
                                     Real quadratic, Real minSize, Real maxSize) = 0;
    virtual void _setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                   SceneBlendOperation op = SBO_ADD) = 0;
    virtual void _setSeparateSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor,
                                           SceneBlendFactor sourceFactorAlpha, SceneBlendFactor destFactorAlpha,
                                           SceneBlendOperation op = SBO_ADD,
                                           SceneBlendOperation alphaOp = SBO_ADD) = 0;
    virtual void _setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage) = 0;
    virtual void _setCullingMode(CullingMode mode) = 0;
    virtual CullingMode _getCullingMode() const { return mCullingMode; }
    virtual void _setDepthBufferParams(bool depthTest = true, bool depthWrite = true,
                                       CompareFunction depthFunction = CMPF_LESS_EQUAL) = 0;
    virtual void _setDepthBufferCheckEnabled(bool enabled = true) = 0;
    virtual void _setDepthBufferWriteEnabled(bool enabled = true) = 0;
    virtual void _setDepthBufferFunction(CompareFunction func = CMPF_LESS_EQUAL) = 0;
    virtual void _setColourBufferWriteEnabled(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void _setDepthBias(float constantBias, float slopeScaleBias = 0.0f) = 0;
    virtual void _setFog(FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White,
                         Real expDensity = 1.0f, Real linearStart = 0.0f, Real linearEnd = 1.0f) = 0;
    virtual void _setPolygonMode(PolygonMode level) = 0;
    /// The device's packed colour type (`VET_COLOUR_ARGB` or `VET_COLOUR_ABGR`).
    virtual VertexElementType getColourVertexElementType() const = 0;
    /// Packs a colour the way the device takes vertex colours.
    virtual void convertColourValue(const ColourValue& colour, uint32* pDest);
    /// The vertex layout and the buffers of the next draws, for devices that set them apart from it.
    virtual void setVertexDeclaration(VertexDeclaration* decl) = 0;
    virtual void setVertexBufferBinding(VertexBufferBinding* binding) = 0;
    virtual void setStencilCheckEnabled(bool enabled) = 0;
    virtual void setStencilBufferParams(CompareFunction func = CMPF_ALWAYS_PASS, uint32 refValue = 0,
                                        uint32 mask = 0xFFFFFFFF, StencilOperation stencilFailOp = SOP_KEEP,
                                        StencilOperation depthFailOp = SOP_KEEP,
                                        StencilOperation passOp = SOP_KEEP, bool twoSidedOperation = false) = 0;
    virtual void setNormaliseNormals(bool normalise) = 0;

    /// Projection matrices in the device's conventions.
    virtual void _convertProjectionMatrix(const Matrix4& matrix, Matrix4& dest, bool forGpuProgram = false) = 0;
    virtual void _makeProjectionMatrix(const Radian& fovy, Real aspect, Real nearPlane, Real farPlane,
                                       Matrix4& dest, bool forGpuProgram = false) = 0;
    virtual void _makeProjectionMatrix(Real left, Real right, Real bottom, Real top, Real nearPlane,
                                       Real farPlane, Matrix4& dest, bool forGpuProgram = false) = 0;
    virtual void _makeOrthoMatrix(const Radian& fovy, Real aspect, Real nearPlane, Real farPlane,
                                  Matrix4& dest, bool forGpuProgram = false) = 0;
    virtual void _applyObliqueDepthProjection(Matrix4& matrix, const Plane& plane, bool forGpuProgram) = 0;

    /// Constants of the device.
    virtual Real getHorizontalTexelOffset() = 0;
    virtual Real getVerticalTexelOffset() = 0;
    virtual Real getMinimumDepthInputValue() = 0;
    virtual Real getMaximumDepthInputValue() = 0;

    // Texture units.
    /// Binds (and with enabled, enables) a texture on a unit; a null texture binds the warning texture.
    virtual void _setTexture(size_t unit, bool enabled, const TexturePtr& texture) = 0;
    /// The same by the texture's name in the texture manager; an unknown name binds the warning texture.
    virtual void _setTexture(size_t unit, bool enabled, const String& textureName);
    /** A texture for the vertex stage. Where vertex and fragment units are the same units
        this binds it like any texture; a device with separate vertex samplers overrides it. */
    virtual void _setVertexTexture(size_t unit, const TexturePtr& texture);
    /// Applies every setting of a unit: texture, coordinates, blending, filtering, addressing, matrix.
    virtual void _setTextureUnitSettings(size_t unit, TextureUnitState& tl);
    virtual void _disableTextureUnit(size_t unit);
    /// Disables the units from this one up to those in use before; the rest count as in use.
    virtual void _disableTextureUnitsFrom(size_t unit);
    virtual void _setTextureCoordSet(size_t unit, size_t index) = 0;
    virtual void _setTextureCoordCalculation(size_t unit, TexCoordCalcMethod m, const Frustum* frustum = 0) = 0;
    virtual void _setTextureBlendMode(size_t unit, const LayerBlendModeEx& bm) = 0;
    /// Sets the three filters of a unit: minification, magnification, mip.
    virtual void _setTextureUnitFiltering(size_t unit, FilterOptions minFilter, FilterOptions magFilter,
                                          FilterOptions mipFilter);
    virtual void _setTextureUnitFiltering(size_t unit, FilterType ftype, FilterOptions filter) = 0;
    virtual void _setTextureLayerAnisotropy(size_t unit, unsigned int maxAnisotropy) = 0;
    virtual void _setTextureAddressingMode(size_t unit, const UVWAddressingMode& uvw) = 0;
    virtual void _setTextureBorderColour(size_t unit, const ColourValue& colour) = 0;
    virtual void _setTextureMipmapBias(size_t unit, float bias) = 0;
    virtual void _setTextureMatrix(size_t unit, const Matrix4& xform) = 0;
    /// Projective texturing relative to an origin (camera-relative rendering).
    virtual void _setTextureProjectionRelativeTo(bool enabled, const Vector3& pos)
    {
        mTexProjRelative = enabled;
        mTexProjRelativeOrigin = pos;
    }

    // User clip planes, sent to the device when they changed.
    virtual void setClipPlanes(const PlaneList& planes);
    virtual void addClipPlane(const Plane& p);
    virtual void resetClipPlanes();
    const PlaneList& getClipPlanes() const { return mClipPlanes; }
    bool _getClipPlanesDirty() const { return mClipPlanesDirty; }

    virtual void setInvertVertexWinding(bool invert) { mInvertVertexWinding = invert; }
    virtual bool getInvertVertexWinding() const { return mInvertVertexWinding; }

    /// Repeats each draw this many times (a pass iterated per light, say).
    virtual void setCurrentPassIterationCount(size_t count) { mCurrentPassIterationCount = count; }
    /** Depth bias that grows with the pass iteration: base + multiplier x iteration,
        applied from the second iteration on. */
    virtual void setDeriveDepthBias(bool derive, float baseValue = 0.0f, float multiplier = 0.0f, float slopeScale = 0.0f)
    {
        mDerivedDepthBias = derive;
        mDerivedDepthBiasBase = baseValue;
        mDerivedDepthBiasMultiplier = multiplier;
        mDerivedDepthBiasSlopeScale = slopeScale;
    }

    /** Draws one operation. The host counts it in the statistics, sends changed clip
        planes and starts the pass iterations; the device part draws. */
    virtual void _render(const RenderOperation& op);
    virtual void _beginGeometryCount() { mFaceCount = mVertexCount = mBatchCount = 0; }
    virtual size_t _getFaceCount() const { return mFaceCount; }
    virtual size_t _getBatchCount() const { return mBatchCount; }
    virtual size_t _getVertexCount() const { return mVertexCount; }
    /// The number of texture units in use (units from this one on are disabled).
    size_t _getDisabledTexUnitsFrom() const { return mDisabledTexUnitsFrom; }

    virtual DriverVersion getDriverVersion() const { return mDriverVersion; }
    /// The capabilities in use (detected or custom); null before the first window.
    const RenderSystemCapabilities* getCapabilities() const { return mCurrentCapabilities; }
    /// What the device reported, whatever is in use.
    const RenderSystemCapabilities* getRealCapabilities() const { return mRealCapabilities; }

    /// Resets the frame statistics of every target (before the first frame of a run).
    virtual void _initRenderTargets();
    /// Tells every target that a camera is going: no viewport may keep showing it.
    virtual void _notifyCameraRemoved(const Camera* camera);
    /** Updates every auto-updated active target, render textures before windows. Targets
        other than windows are swapped right after their update (for a multisampled render
        texture that is its resolve); `swapBuffers` says whether windows are too. */
    virtual void _updateAllRenderTargets(bool swapBuffers = true);
    /// Swaps the windows among the auto-updated active targets.
    virtual void _swapAllRenderTargetBuffers(bool waitForVsync = true);
    /// The active, auto-updated targets in the order they are updated (by priority, then name).
    std::vector<RenderTarget*> _getUpdateOrder() const;

    void setWaitForVerticalBlank(bool enabled) { mVSync = enabled; }
    bool getWaitForVerticalBlank() const { return mVSync; }

    virtual void _setRenderTarget(RenderTarget* target) = 0;

    virtual void addListener(Listener* l);
    virtual void removeListener(Listener* l);
    /// The names of the events this render system fires to its listeners.
    virtual const StringVector& getRenderSystemEvents() const { return mEventNames; }

    virtual void preExtraThreadsStarted() = 0;
    virtual void postExtraThreadsStarted() = 0;
    virtual void registerThread() = 0;
    virtual void unregisterThread() = 0;
    virtual unsigned int getDisplayMonitorCount() const = 0;

    virtual void initialiseFromRenderSystemCapabilities(RenderSystemCapabilities* caps,
                                                        RenderTarget* primary) = 0;

    // GPU programs: one bound per stage, with the parameter set last sent for it.
    /// Binds a program for its stage; the device part binds it in the device first.
    virtual void bindGpuProgram(GpuProgram* prg)
    {
        if (prg)
            noteProgramBound(prg->getType(), true);
    }
    /// Returns a stage to the fixed pipeline.
    virtual void unbindGpuProgram(GpuProgramType gptype) { noteProgramBound(gptype, false); }
    virtual bool isGpuProgramBound(GpuProgramType gptype)
    {
        return isProgramStage(gptype) && mProgramBound[gptype];
    }
    /** Sends a parameter set to the stage's bound program: the constants whose variability
        meets the mask. With the global bit set the shared parameter sets are copied in first. */
    virtual void bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                          uint16 variabilityMask) = 0;
    /// Sends the pass-iteration constant of the stage's active parameters.
    virtual void bindGpuProgramPassIterationParameters(GpuProgramType gptype) = 0;
    /// The parameter set last sent for a stage (null after an unbind).
    const GpuProgramParametersSharedPtr& getActiveGpuProgramParameters(GpuProgramType gptype) const;

protected:
    /// Sends the planes to the device.
    virtual void setClipPlanesImpl(const PlaneList& planes) = 0;
    /** Moves to the next pass iteration, counting it in each stage's pass-iteration
        constant and sending that; false when the current draw is done. */
    bool updatePassIterationRenderState();
    /// Keeps the flag of a stage; clip planes go again when the vertex stage changes hands,
    /// since they are given in other coordinates with and without a vertex program.
    void noteProgramBound(GpuProgramType gptype, bool bound)
    {
        if (!isProgramStage(gptype))
            return;
        if (gptype == GPT_VERTEX_PROGRAM && mProgramBound[gptype] != bound && !mClipPlanes.empty())
            mClipPlanesDirty = true;
        mProgramBound[gptype] = bound;
    }
    /// The active parameter set of a stage (the slot itself); a value that names no stage
    /// gets the vertex stage's.
    GpuProgramParametersSharedPtr& activeParametersSlot(GpuProgramType gptype)
    {
        return mActiveGpuProgramParameters[isProgramStage(gptype) ? gptype : GPT_VERTEX_PROGRAM];
    }

    virtual void fireEvent(const String& name, const NameValuePairList* params = 0);

    RenderTargetMap mRenderTargets;
    RenderTarget* mActiveRenderTarget;
    Viewport* mActiveViewport;
    TextureManager* mTextureManager;
    RenderSystemCapabilities* mRealCapabilities;
    RenderSystemCapabilities* mCurrentCapabilities;
    bool mUseCustomCapabilities;
    DriverVersion mDriverVersion;
    bool mVSync;
    std::vector<Listener*> mEventListeners;
    /// Filled by the device part with the events it fires.
    StringVector mEventNames;

    PlaneList mClipPlanes;
    bool mClipPlanesDirty;
    CullingMode mCullingMode;
    bool mInvertVertexWinding;
    size_t mCurrentPassIterationCount;
    size_t mCurrentPassIterationNum;
    size_t mPassIterationsLeft;
    size_t mFaceCount;
    size_t mVertexCount;
    size_t mBatchCount;
    size_t mDisabledTexUnitsFrom;
    /// The two constant colours each unit's blend last used, per unit.
    ColourValue mManualBlendColours[16][2];
    bool mTexProjRelative;
    Vector3 mTexProjRelativeOrigin;
    /// Per stage, indexed by GpuProgramType: whether a program is bound, and the parameter
    /// set last sent for it.
    bool mProgramBound[GPU_PROGRAM_STAGE_COUNT];
    GpuProgramParametersSharedPtr mActiveGpuProgramParameters[GPU_PROGRAM_STAGE_COUNT];
    bool mDerivedDepthBias;
    float mDerivedDepthBiasBase;
    float mDerivedDepthBiasMultiplier;
    float mDerivedDepthBiasSlopeScale;

    HardwareOcclusionQueryList mHwOcclusionQueries;
};

}

#endif
