/*
 * Keeps the bookkeeping of a renderer that does not depend on the device: render targets by name,
 * occlusion queries, clip planes, draw statistics, pass iteration counters and the parameters of
 * bound programs. For a frame, _updateAllRenderTargets draws the targets in priority order, and
 * _swapAllRenderTargetBuffers can flip the windows afterwards. For a draw, _render counts the
 * work, sends changed clip planes and arms the iteration counters, which
 * updatePassIterationRenderState then steps until it returns false. The registered targets and
 * queries are owned here: shutdown deletes whatever has not been destroyed or detached by then.
 */
#include "VeskRenderSystem.h"

#include "VeskException.h"
#include "VeskHardwareOcclusionQuery.h"
#include "VeskLogManager.h"
#include "VeskPixelFormat.h"
#include "VeskRenderTarget.h"
#include "VeskRenderTexture.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskVertexIndexData.h"

#include <algorithm>

namespace Vesk {

// The clip planes start out dirty, so the first _render sends the plane list to the device even
// when it is empty.
RenderSystem::RenderSystem()
    : mActiveRenderTarget(0), mActiveViewport(0), mTextureManager(0), mRealCapabilities(0),
      mCurrentCapabilities(0), mUseCustomCapabilities(false), mVSync(false), mClipPlanesDirty(true),
      mCullingMode(CULL_CLOCKWISE), mInvertVertexWinding(false), mCurrentPassIterationCount(0),
      mCurrentPassIterationNum(0), mPassIterationsLeft(0), mFaceCount(0), mVertexCount(0), mBatchCount(0),
      mDisabledTexUnitsFrom(0), mTexProjRelative(false), mProgramBound(), mDerivedDepthBias(false),
      mDerivedDepthBiasBase(0), mDerivedDepthBiasMultiplier(0), mDerivedDepthBiasSlopeScale(0)
{
}

RenderSystem::~RenderSystem()
{
    // Within a destructor this runs the class's own shutdown, whatever a derived class overrides.
    // Running it a second time is harmless, because the first run leaves the lists empty and the
    // capability pointer null.
    shutdown();
    delete mRealCapabilities;
    mRealCapabilities = 0;
    // The Root may not exist at this point, so it is asked for by pointer and told only if there
    // is one.
    if (Root* root = Root::getSingletonPtr())
        root->_renderSystemDestroyed(this);
}

RenderWindow* RenderSystem::_initialise(bool, const String&)
{
    mActiveRenderTarget = 0;
    mActiveViewport = 0;
    return 0;
}

void RenderSystem::useCustomRenderSystemCapabilities(RenderSystemCapabilities* capabilities)
{
    // Real capabilities exist only between bring-up and shutdown, so a custom set is accepted
    // again once shutdown has cleared them.
    if (mRealCapabilities)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Custom render capabilities must be set before the RenderSystem is initialised.",
                    "RenderSystem::useCustomRenderSystemCapabilities");
    // Only the pointer is kept, and shutdown neither deletes nor clears a custom set, so the
    // object must outlive its use here. Null turns the custom mode off again.
    mCurrentCapabilities = capabilities;
    mUseCustomCapabilities = capabilities != 0;
}

void RenderSystem::shutdown()
{
    // Queries hold device objects: delete them while the windows' contexts still exist.
    HardwareOcclusionQueryList queries;
    // The member list is emptied before the first delete, so code reached from a query's
    // destructor cannot find a query that is half destroyed.
    queries.swap(mHwOcclusionQueries);
    for (HardwareOcclusionQuery* q : queries)
        delete q;

    // Windows last: render textures may depend on their contexts.
    std::vector<RenderTarget*> windows, others;
    for (auto& kv : mRenderTargets)
    {
        if (!kv.second)
            continue;
        if (dynamic_cast<RenderWindow*>(kv.second))
            windows.push_back(kv.second);
        else
            others.push_back(kv.second);
    }
    // The map is cleared and the active pointers are dropped before anything is deleted. A
    // destructor that looks its target up by name then finds nothing, and no target can be deleted
    // twice.
    mRenderTargets.clear();
    mActiveRenderTarget = 0;
    mActiveViewport = 0;
    for (RenderTarget* t : others)
        delete t;
    for (RenderTarget* t : windows)
        delete t;

    // Programs belong to the device that is going away.
    for (size_t stage = 0; stage < GPU_PROGRAM_STAGE_COUNT; ++stage)
    {
        mProgramBound[stage] = false;
        mActiveGpuProgramParameters[stage].reset();
    }

    // Detected capabilities belong to the bring-up that made them; custom ones to the application.
    if (!mUseCustomCapabilities)
        mCurrentCapabilities = 0;
    delete mRealCapabilities;
    mRealCapabilities = 0;
}

void RenderSystem::destroyHardwareOcclusionQuery(HardwareOcclusionQuery* hq)
{
    // Only a query found in the list is deleted; a pointer that is not registered is ignored.
    auto it = std::find(mHwOcclusionQueries.begin(), mHwOcclusionQueries.end(), hq);
    if (it != mHwOcclusionQueries.end())
    {
        mHwOcclusionQueries.erase(it);
        delete hq;
    }
}

// Checks a set of descriptions and creates nothing: the window list is left untouched, and true
// means that the names and full-screen flags are acceptable. An empty set passes.
bool RenderSystem::_createRenderWindows(const RenderWindowDescriptionList& descriptions,
                                        RenderWindowList&)
{
    std::set<String> names;
    size_t fullScreenCount = 0;
    for (const RenderWindowDescription& d : descriptions)
    {
        if (d.useFullScreen)
            ++fullScreenCount;
        // The name must be new both to the registered targets and to this set; insert reports
        // false in second when an earlier description already used it.
        if (mRenderTargets.count(d.name) || !names.insert(d.name).second)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "A render target of the same name '" + d.name +
                            "' already exists.  You cannot create a new window with this name.",
                        "RenderSystem::createRenderWindows");
    }
    // Windows of one set are either all full screen or all windowed.
    if (fullScreenCount > 0 && fullScreenCount != descriptions.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Can not create mix of full screen and windowed rendering windows",
                    "RenderSystem::createRenderWindows");
    return true;
}

void RenderSystem::destroyRenderWindow(const String& name) { destroyRenderTarget(name); }

void RenderSystem::destroyRenderTexture(const String& name) { destroyRenderTarget(name); }

void RenderSystem::destroyRenderTarget(const String& name)
{
    // Detaching first clears the references held here before the object dies. An unknown name
    // yields null, and deleting null does nothing.
    RenderTarget* rt = detachRenderTarget(name);
    delete rt;
}

void RenderSystem::attachRenderTarget(RenderTarget& target)
{
    // From here on the target belongs to the map, so it must come from new and must not be deleted
    // elsewhere while it is attached.
    mRenderTargets.insert(RenderTargetMap::value_type(target.getName(), &target));
}

RenderTarget* RenderSystem::getRenderTarget(const String& name)
{
    auto it = mRenderTargets.find(name);
    return it == mRenderTargets.end() ? 0 : it->second;
}

// Takes a target out of the map without deleting it, so the caller becomes its owner. Returns null
// for an unknown name.
RenderTarget* RenderSystem::detachRenderTarget(const String& name)
{
    auto it = mRenderTargets.find(name);
    if (it == mRenderTargets.end())
        return 0;
    RenderTarget* rt = it->second;
    mRenderTargets.erase(it);
    // A render texture goes with its texture: no multiple render target may keep drawing into it.
    if (RenderTexture* texture = dynamic_cast<RenderTexture*>(rt))
        for (auto& kv : mRenderTargets)
            if (MultiRenderTarget* mrt = dynamic_cast<MultiRenderTarget*>(kv.second))
                mrt->_notifySurfaceDetached(texture);
    // The active viewport is dropped along with its target, so neither pointer outlives the
    // detachment.
    if (rt == mActiveRenderTarget)
    {
        mActiveRenderTarget = 0;
        mActiveViewport = 0;
    }
    return rt;
}

// The returned context belongs to the caller until it is handed to _resumeFrame, which deletes it.
// Each pause needs its matching resume.
RenderSystemContext* RenderSystem::_pauseFrame()
{
    _endFrame();
    return new RenderSystemContext;
}

void RenderSystem::_resumeFrame(RenderSystemContext* context)
{
    _beginFrame();
    delete context;
}

void RenderSystem::_setWorldMatrices(const Matrix4* m, unsigned short count)
{
    // Vertex blending needs a program; the fixed pipeline takes the first matrix.
    if (count > 0)
        _setWorldMatrix(m[0]);
}

void RenderSystem::_setTexture(size_t unit, bool enabled, const String& textureName)
{
    // Without a TextureManager the pointer stays empty, and the other overload is still called
    // with it.
    TexturePtr texture;
    if (TextureManager* tm = TextureManager::getSingletonPtr())
        texture = std::static_pointer_cast<Texture>(tm->getByName(textureName));
    _setTexture(unit, enabled, texture);
}

void RenderSystem::_setVertexTexture(size_t unit, const TexturePtr& texture)
{
    // Missing capabilities count as missing support. When the units are shared between the stages,
    // the ordinary texture binding below serves the vertex stage too.
    if (!mCurrentCapabilities || !mCurrentCapabilities->hasCapability(CAP_VERTEX_TEXTURE_FETCH))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "This render system does not support vertex texture fetch.",
                    "RenderSystem::_setVertexTexture");
    if (!mCurrentCapabilities->getVertexTextureUnitsShared())
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                    "This render system has separate vertex texture samplers, which it must bind itself.",
                    "RenderSystem::_setVertexTexture");
    _setTexture(unit, true, texture);
}

void RenderSystem::convertColourValue(const ColourValue& colour, uint32* pDest)
{
    // ABGR puts red in the lowest byte: the bytes R, G, B, A in little-endian memory. The
    // pixel packing clamps each channel (NaN to 0) before it becomes an integer.
    const PixelFormat format = getColourVertexElementType() == VET_COLOUR_ABGR ? PF_A8B8G8R8 : PF_A8R8G8B8;
    // Opaque red (1, 0, 0, 1) becomes 0xFF0000FF as ABGR and 0xFFFF0000 as ARGB.
    PixelUtil::packColour(colour.r, colour.g, colour.b, colour.a, format, pDest);
}

void RenderSystem::_initRenderTargets()
{
    for (auto& kv : mRenderTargets)
        if (kv.second)
            kv.second->resetStatistics();
}

void RenderSystem::_notifyCameraRemoved(const Camera* camera)
{
    for (auto& kv : mRenderTargets)
        if (kv.second)
            kv.second->_notifyCameraRemoved(camera);
}

std::vector<RenderTarget*> RenderSystem::_getUpdateOrder() const
{
    // By priority (render textures before the windows that show them), by name within one.
    std::vector<RenderTarget*> targets;
    // Targets that are inactive or not auto-updated are left out here, so the frame's update and
    // swap loops both pass them by.
    for (const auto& kv : mRenderTargets)
        if (kv.second && kv.second->isActive() && kv.second->isAutoUpdated())
            targets.push_back(kv.second);
    // The sort must be stable to keep the map's name order among equals: A and B at priority 4 and
    // C at 0 come out as C, A, B.
    std::stable_sort(targets.begin(), targets.end(), [](const RenderTarget* a, const RenderTarget* b) {
        return a->getPriority() < b->getPriority();
    });
    return targets;
}

void RenderSystem::_updateAllRenderTargets(bool swapBuffers)
{
    // A copy: a listener may create or destroy targets. Off-screen targets are swapped as
    // soon as they are drawn: their swap is no flip but what makes the picture usable (a
    // multisample resolve), and the windows drawn after them show it in this frame.
    for (RenderTarget* t : _getUpdateOrder())
        t->update(swapBuffers || !dynamic_cast<RenderWindow*>(t));
}

void RenderSystem::_swapAllRenderTargetBuffers(bool waitForVsync)
{
    // Off-screen targets were swapped when they were updated.
    for (RenderTarget* t : _getUpdateOrder())
        if (dynamic_cast<RenderWindow*>(t))
            t->swapBuffers(waitForVsync);
}

void RenderSystem::_setTextureUnitSettings(size_t unit, TextureUnitState& tl)
{
    // The texture first: filtering and addressing apply to the target it binds.
    _setTexture(unit, true, tl.getTexture());
    _setTextureCoordSet(unit, tl.getTextureCoordSet());
    _setTextureUnitFiltering(unit, tl.getFiltering(FT_MIN), tl.getFiltering(FT_MAG), tl.getFiltering(FT_MIP));
    _setTextureLayerAnisotropy(unit, tl.getTextureAnisotropy());
    _setTextureMipmapBias(unit, tl.getTextureMipmapBias());
    _setTextureBlendMode(unit, tl.getColourBlendMode());
    _setTextureBlendMode(unit, tl.getAlphaBlendMode());
    _setTextureAddressingMode(unit, tl.getTextureAddressingMode());
    _setTextureBorderColour(unit, tl.getTextureBorderColour());
    _setTextureCoordCalculation(unit, tl.getCoordCalculation(), tl.getProjector());
    _setTextureMatrix(unit, tl.getTextureTransform());
    // Remembers one past the highest unit set, so that _disableTextureUnitsFrom knows where to
    // stop. Setting units 0 to 2 leaves 3 here.
    if (unit + 1 > mDisabledTexUnitsFrom)
        mDisabledTexUnitsFrom = unit + 1;
}

void RenderSystem::_disableTextureUnit(size_t unit)
{
    _setTexture(unit, false, TexturePtr());
}

void RenderSystem::_disableTextureUnitsFrom(size_t unit)
{
    // With a mark of 6, 4 units on the device and unit 2 given, units 2 and 3 are disabled and the
    // mark becomes 2.
    size_t disableTo = mDisabledTexUnitsFrom;
    if (mCurrentCapabilities && disableTo > mCurrentCapabilities->getNumTextureUnits())
        disableTo = mCurrentCapabilities->getNumTextureUnits();
    mDisabledTexUnitsFrom = unit;
    for (size_t i = unit; i < disableTo; ++i)
        _disableTextureUnit(i);
}

void RenderSystem::_setTextureUnitFiltering(size_t unit, FilterOptions minFilter, FilterOptions magFilter,
                                            FilterOptions mipFilter)
{
    _setTextureUnitFiltering(unit, FT_MIN, minFilter);
    _setTextureUnitFiltering(unit, FT_MAG, magFilter);
    _setTextureUnitFiltering(unit, FT_MIP, mipFilter);
}

void RenderSystem::setClipPlanes(const PlaneList& planes)
{
    // An equal list leaves the flag alone, which spares the device a needless update. A changed
    // list is only stored here and reaches the device at the next _render.
    if (planes != mClipPlanes)
    {
        mClipPlanes = planes;
        mClipPlanesDirty = true;
    }
}

void RenderSystem::addClipPlane(const Plane& p)
{
    mClipPlanes.push_back(p);
    mClipPlanesDirty = true;
}

void RenderSystem::resetClipPlanes()
{
    if (!mClipPlanes.empty())
    {
        mClipPlanes.clear();
        mClipPlanesDirty = true;
    }
}

// Does the accounting and state set-up for a draw but issues none itself. The vertex data must be
// present even for indexed operations, since its count is read either way.
void RenderSystem::_render(const RenderOperation& op)
{
    size_t val = (op.useIndexes && op.indexData) ? op.indexData->indexCount : op.vertexData->vertexCount;
    // Every pass iteration draws the operation once more.
    const size_t iterations = mCurrentPassIterationCount > 1 ? mCurrentPassIterationCount : 1;
    switch (op.operationType)
    {
    case RenderOperation::OT_TRIANGLE_LIST:
        // 36 indexes drawn in 3 iterations count as 12 * 3 = 36 faces.
        mFaceCount += (val / 3) * iterations;
        break;
    case RenderOperation::OT_TRIANGLE_STRIP:
    case RenderOperation::OT_TRIANGLE_FAN:
        // The count is unsigned, so fewer than two vertices would wrap round to a huge number
        // without the test. Ten vertices give 8 faces.
        mFaceCount += (val >= 2 ? val - 2 : 0) * iterations;
        break;
    // Other operation types add no faces, but their vertices and batches are still counted below.
    default:
        break;
    }
    mVertexCount += op.vertexData->vertexCount * iterations;
    mBatchCount += iterations;

    if (mClipPlanesDirty)
    {
        setClipPlanesImpl(mClipPlanes);
        // Cleared only after the planes were sent, so if sending them raises, the next draw tries
        // again.
        mClipPlanesDirty = false;
    }
    mCurrentPassIterationNum = 0;
    mPassIterationsLeft = iterations;
}

// Moves on to the next iteration of the current draw and returns true when it must be drawn again.
// After a _render with 3 iterations it returns true twice, with iteration numbers 1 and 2, and
// then false: three draws in all.
bool RenderSystem::updatePassIterationRenderState()
{
    // The iteration count stays set for later draws; only this draw's remaining passes count down.
    if (mPassIterationsLeft <= 1)
        return false;
    --mPassIterationsLeft;
    ++mCurrentPassIterationNum;
    // A parameter set shared by two stages counts once per iteration, not once per stage.
    const GpuProgramType stages[] = {GPT_VERTEX_PROGRAM, GPT_GEOMETRY_PROGRAM, GPT_FRAGMENT_PROGRAM};
    // Holds the set seen at each stage, or null for a stage that was skipped.
    const GpuProgramParameters* counted[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        const GpuProgramParametersSharedPtr& params = activeParametersSlot(stages[i]);
        if (!params || !isGpuProgramBound(stages[i]))
            continue;
        // Comparing with the first two slots is enough, as the third is filled last. If the vertex
        // and fragment stages share a set, the fragment stage finds it in slot 0 and does not
        // advance it again, but still binds it for its own stage.
        if (params.get() != counted[0] && params.get() != counted[1])
            params->incPassIterationNumber();
        counted[i] = params.get();
        bindGpuProgramPassIterationParameters(stages[i]);
    }
    return true;
}

const GpuProgramParametersSharedPtr& RenderSystem::getActiveGpuProgramParameters(GpuProgramType gptype) const
{
    // The cast lets this const getter share the slot lookup; the caller gets a const reference and
    // cannot replace the pointer through it.
    return const_cast<RenderSystem*>(this)->activeParametersSlot(gptype);
}

void RenderSystem::addListener(Listener* l)
{
    // Adding a listener twice has no effect, so it hears each event once. Listeners are not owned
    // here and must be removed before they are destroyed.
    if (std::find(mEventListeners.begin(), mEventListeners.end(), l) == mEventListeners.end())
        mEventListeners.push_back(l);
}

void RenderSystem::removeListener(Listener* l)
{
    mEventListeners.erase(std::remove(mEventListeners.begin(), mEventListeners.end(), l),
                          mEventListeners.end());
}

void RenderSystem::fireEvent(const String& name, const NameValuePairList* params)
{
    // Listeners are called in the order they were added. The loop walks the live list, so
    // eventOccurred must not add or remove listeners: that would invalidate the iteration.
    for (Listener* l : mEventListeners)
        l->eventOccurred(name, params);
}

}
