/*
 * Moves resources through a loading state machine and keeps them in a manager that finds them by
 * name or handle. load() runs prepare() first when needed, then the manual loader or the Impl
 * hooks, and records the size; unload() goes back to the unloaded state. An in-between state is
 * set before the hooks run, so a nested call of the same method returns at once. The manager lists
 * each resource in two maps that must change together.
 */
#include "VeskResource.h"

#include "VeskException.h"
#include "VeskLogManager.h"

namespace Vesk {

Resource::Resource(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                   bool isManual, ManualResourceLoader* loader)
    : mCreator(creator), mName(name), mGroup(group), mHandle(handle), mLoadingState(LOADSTATE_UNLOADED),
      mSize(0), mIsManual(isManual), mLoader(loader)
{
}

Resource::~Resource() {}

void Resource::prepare()
{
    // Any state but unloaded returns here, so preparing twice, or preparing a loaded resource,
    // does nothing.
    if (mLoadingState != LOADSTATE_UNLOADED)
        return;
    mLoadingState = LOADSTATE_PREPARING;
    try
    {
        if (mIsManual)
        {
            if (mLoader)
                mLoader->prepareResource(this);
        }
        else
            prepareImpl();
    }
    catch (...)
    {
        // Back to unloaded, so that a later prepare() tries again instead of returning early.
        mLoadingState = LOADSTATE_UNLOADED;
        throw;
    }
    mLoadingState = LOADSTATE_PREPARED;
}

void Resource::load()
{
    if (mLoadingState == LOADSTATE_LOADED || mLoadingState == LOADSTATE_LOADING)
        return;
    // If prepare() throws, it has already reset the state and the exception leaves load() from
    // here.
    if (mLoadingState != LOADSTATE_PREPARED)
        prepare();
    mLoadingState = LOADSTATE_LOADING;
    try
    {
        if (mIsManual)
        {
            if (mLoader)
                mLoader->loadResource(this);
            else
                LogManager::getSingleton().logMessage(
                    "WARNING: " + mName + " was defined as manually loaded, but no manual loader was "
                    "provided. This Resource will be lost if it has to be reloaded.");
        }
        else
        {
            // A throw from one of these skips the rest and goes to the handler below.
            preLoadImpl();
            loadImpl();
            postLoadImpl();
        }
    }
    catch (...)
    {
        // Whatever was prepared belongs to the failed attempt.
        unprepareImpl();
        mLoadingState = LOADSTATE_UNLOADED;
        throw;
    }
    mSize = calculateSize();
    mLoadingState = LOADSTATE_LOADED;
}

void Resource::unload()
{
    // No load hook has run for a merely prepared resource, so only the preparation is undone.
    if (mLoadingState == LOADSTATE_PREPARED)
    {
        unprepareImpl();
        mLoadingState = LOADSTATE_UNLOADED;
        return;
    }
    if (mLoadingState != LOADSTATE_LOADED)
        return;
    mLoadingState = LOADSTATE_UNLOADING;
    unloadImpl();
    unprepareImpl();
    mLoadingState = LOADSTATE_UNLOADED;
}

void Resource::reload()
{
    // A resource that is not loaded stays as it is; reload() does not load it for the first time.
    if (mLoadingState == LOADSTATE_LOADED)
    {
        unload();
        load();
    }
}

ResourceManager::ResourceManager() : mNextHandle(1) {}

ResourceManager::~ResourceManager() { removeAll(); }

ResourcePtr ResourceManager::create(const String& name, const String& group, bool isManual,
                                    ManualResourceLoader* loader, const NameValuePairList* params)
{
    // Checked before createImpl(), so a duplicate name throws without making an object or using up
    // a handle.
    checkNameFree(name);
    // Handles start at 1. A number is spent even if createImpl() throws, so gaps can occur.
    ResourceHandle handle = mNextHandle++;
    ResourcePtr r(createImpl(name, handle, group, isManual, loader, params));
    addImpl(r);
    return r;
}

void ResourceManager::checkNameFree(const String& name) const
{
    if (mResources.count(name))
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Resource with the name " + name + " already exists.",
                    "ResourceManager::create");
}

void ResourceManager::addImpl(const ResourcePtr& r)
{
    mResources[r->getName()] = r;
    mResourcesByHandle[r->getHandle()] = r;
}

ResourcePtr ResourceManager::getByName(const String& name) const
{
    auto it = mResources.find(name);
    return it == mResources.end() ? ResourcePtr() : it->second;
}

ResourcePtr ResourceManager::getByHandle(ResourceHandle handle) const
{
    auto it = mResourcesByHandle.find(handle);
    return it == mResourcesByHandle.end() ? ResourcePtr() : it->second;
}

void ResourceManager::remove(const String& name)
{
    auto it = mResources.find(name);
    if (it == mResources.end())
        return;
    // The handle is read through the iterator, so this must come before the erase that invalidates
    // it. Removing drops the two map entries without calling unload().
    mResourcesByHandle.erase(it->second->getHandle());
    mResources.erase(it);
}

void ResourceManager::remove(const ResourcePtr& r)
{
    if (r)
        remove(r->getName());
}

void ResourceManager::unloadAll()
{
    for (auto& kv : mResources)
        kv.second->unload();
}

void ResourceManager::removeAll()
{
    // Unloaded here, while the manager (and whatever device it serves) still exists.
    unloadAll();
    mResources.clear();
    mResourcesByHandle.clear();
}

}
