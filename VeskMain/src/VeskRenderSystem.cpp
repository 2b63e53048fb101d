#include "VeskRenderSystem.h"

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskRenderTarget.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"

#include <algorithm>

namespace Vesk {

RenderSystem::RenderSystem()
    : mActiveRenderTarget(0), mActiveViewport(0), mTextureManager(0), mRealCapabilities(0),
      mCurrentCapabilities(0), mUseCustomCapabilities(false), mVSync(false), mClipPlanesDirty(true),
      mCullingMode(CULL_CLOCKWISE), mInvertVertexWinding(false), mCurrentPassIterationCount(0),
      mCurrentPassIterationNum(0), mDerivedDepthBias(false), mDerivedDepthBiasBase(0),
      mDerivedDepthBiasMultiplier(0), mDerivedDepthBiasSlopeScale(0)
{
}

RenderSystem::~RenderSystem()
{
    shutdown();
    delete mRealCapabilities;
    mRealCapabilities = 0;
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
    if (mRealCapabilities)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Custom render capabilities must be set before the RenderSystem is initialised.",
                    "RenderSystem::useCustomRenderSystemCapabilities");
    mCurrentCapabilities = capabilities;
    mUseCustomCapabilities = capabilities != 0;
}

void RenderSystem::shutdown()
{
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
    mRenderTargets.clear();
    mActiveRenderTarget = 0;
    mActiveViewport = 0;
    for (RenderTarget* t : others)
        delete t;
    for (RenderTarget* t : windows)
        delete t;

    // Detected capabilities belong to the bring-up that made them; custom ones to the application.
    if (!mUseCustomCapabilities)
        mCurrentCapabilities = 0;
    delete mRealCapabilities;
    mRealCapabilities = 0;
}

bool RenderSystem::_createRenderWindows(const RenderWindowDescriptionList& descriptions,
                                        RenderWindowList&)
{
    std::set<String> names;
    size_t fullScreenCount = 0;
    for (const RenderWindowDescription& d : descriptions)
    {
        if (d.useFullScreen)
            ++fullScreenCount;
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
    RenderTarget* rt = detachRenderTarget(name);
    delete rt;
}

void RenderSystem::attachRenderTarget(RenderTarget& target)
{
    mRenderTargets.insert(RenderTargetMap::value_type(target.getName(), &target));
}

RenderTarget* RenderSystem::getRenderTarget(const String& name)
{
    auto it = mRenderTargets.find(name);
    return it == mRenderTargets.end() ? 0 : it->second;
}

RenderTarget* RenderSystem::detachRenderTarget(const String& name)
{
    auto it = mRenderTargets.find(name);
    if (it == mRenderTargets.end())
        return 0;
    RenderTarget* rt = it->second;
    mRenderTargets.erase(it);
    if (rt == mActiveRenderTarget)
    {
        mActiveRenderTarget = 0;
        mActiveViewport = 0;
    }
    return rt;
}

void RenderSystem::_updateAllRenderTargets(bool swapBuffers)
{
    // Copy first: a listener may create or destroy targets.
    std::vector<RenderTarget*> targets;
    for (auto& kv : mRenderTargets)
        if (kv.second && kv.second->isActive() && kv.second->isAutoUpdated())
            targets.push_back(kv.second);
    for (RenderTarget* t : targets)
        t->update(swapBuffers);
}

void RenderSystem::_swapAllRenderTargetBuffers(bool waitForVsync)
{
    for (auto& kv : mRenderTargets)
        if (kv.second && kv.second->isActive() && kv.second->isAutoUpdated())
            kv.second->swapBuffers(waitForVsync);
}

void RenderSystem::setClipPlanes(const PlaneList& planes)
{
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

bool RenderSystem::updatePassIterationRenderState()
{
    if (mCurrentPassIterationCount <= 1)
        return false;
    --mCurrentPassIterationCount;
    ++mCurrentPassIterationNum;
    return true;
}

void RenderSystem::addListener(Listener* l)
{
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
    for (Listener* l : mEventListeners)
        l->eventOccurred(name, params);
}

}
