#ifndef VESK_RESOURCE_H
#define VESK_RESOURCE_H

#include "VeskMemoryAllocator.h"

#include <memory>

namespace Vesk {

class Resource;
class ResourceManager;
typedef unsigned long long ResourceHandle;
typedef std::shared_ptr<Resource> ResourcePtr;

/// Loads a resource that has no file behind it (a manual resource).
class _VeskExport ManualResourceLoader
{
public:
    virtual ~ManualResourceLoader() {}
    virtual void prepareResource(Resource*) {}
    virtual void loadResource(Resource* resource) = 0;
};

/** Something a manager creates by name and that reads its data through the resource
    groups: unloaded -> (preparing) -> prepared -> (loading) -> loaded, and back by unload.
    The subclasses implement the hooks; a failing hook returns the resource to unloaded. */
class _VeskExport Resource : public AllocatedObject
{
public:
    enum LoadingState
    {
        LOADSTATE_UNLOADED,
        LOADSTATE_LOADING,
        LOADSTATE_LOADED,
        LOADSTATE_UNLOADING,
        LOADSTATE_PREPARED,
        LOADSTATE_PREPARING
    };

    Resource(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
             bool isManual = false, ManualResourceLoader* loader = 0);
    virtual ~Resource();

    /// Reads what the resource needs into memory (no device work); no-op unless unloaded.
    virtual void prepare();
    /// Prepares when needed, then loads; no-op when loaded.
    virtual void load();
    /// Frees the loaded (and prepared) data; the resource can be loaded again.
    virtual void unload();
    virtual void reload();

    const String& getName() const { return mName; }
    ResourceHandle getHandle() const { return mHandle; }
    const String& getGroup() const { return mGroup; }
    ResourceManager* getCreator() const { return mCreator; }
    bool isManuallyLoaded() const { return mIsManual; }
    LoadingState getLoadingState() const { return mLoadingState; }
    bool isPrepared() const { return mLoadingState == LOADSTATE_PREPARED; }
    bool isLoaded() const { return mLoadingState == LOADSTATE_LOADED; }
    size_t getSize() const { return mSize; }

protected:
    virtual void prepareImpl() {}
    virtual void unprepareImpl() {}
    virtual void preLoadImpl() {}
    virtual void loadImpl() = 0;
    virtual void postLoadImpl() {}
    virtual void unloadImpl() = 0;
    virtual size_t calculateSize() const { return 0; }

    ResourceManager* mCreator;
    String mName;
    String mGroup;
    ResourceHandle mHandle;
    LoadingState mLoadingState;
    size_t mSize;
    bool mIsManual;
    ManualResourceLoader* mLoader;
};

/** Owns the resources of one type by name and handle; subclasses create the concrete
    objects (createImpl). */
class _VeskExport ResourceManager : public AllocatedObject
{
public:
    ResourceManager();
    virtual ~ResourceManager();

    /// Creates a resource; raises an ItemIdentityException when the name is taken.
    virtual ResourcePtr create(const String& name, const String& group, bool isManual = false,
                               ManualResourceLoader* loader = 0, const NameValuePairList* params = 0);
    /// The resource of that name, or null.
    virtual ResourcePtr getByName(const String& name) const;
    virtual ResourcePtr getByHandle(ResourceHandle handle) const;
    bool resourceExists(const String& name) const { return getByName(name) != 0; }
    /// Forgets the resource; it is freed when the last reference goes.
    virtual void remove(const String& name);
    virtual void remove(const ResourcePtr& r);
    /// Unloads and forgets every resource.
    virtual void removeAll();
    virtual void unloadAll();
    size_t getResourceCount() const { return mResources.size(); }
    const String& getResourceType() const { return mResourceType; }

protected:
    virtual Resource* createImpl(const String& name, ResourceHandle handle, const String& group,
                                 bool isManual, ManualResourceLoader* loader,
                                 const NameValuePairList* params) = 0;
    /// Raises ItemIdentityException when a resource of that name exists.
    void checkNameFree(const String& name) const;
    /// Registers a resource made by a creation path of a subclass.
    void addImpl(const ResourcePtr& r);

    std::map<String, ResourcePtr> mResources;
    std::map<ResourceHandle, ResourcePtr> mResourcesByHandle;
    ResourceHandle mNextHandle;
    String mResourceType;
};

}

#endif
