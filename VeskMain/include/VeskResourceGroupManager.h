#ifndef VESK_RESOURCE_GROUP_MANAGER_H
#define VESK_RESOURCE_GROUP_MANAGER_H

#include "VeskDataStream.h"
#include "VeskSingleton.h"

namespace Vesk {

class Resource;
class ResourceManager;

/** Where resources are read from: named groups, each a list of directories. A resource
    name is a path relative to one of its group's directories and can never leave it. */
class _VeskExport ResourceGroupManager : public Singleton<ResourceGroupManager>, public AllocatedObject
{
public:
    static const String DEFAULT_RESOURCE_GROUP_NAME;
    static const String INTERNAL_RESOURCE_GROUP_NAME;
    static const String AUTODETECT_RESOURCE_GROUP_NAME;

    ResourceGroupManager();
    ~ResourceGroupManager();

    void createResourceGroup(const String& name);
    bool resourceGroupExists(const String& name) const;
    /// Adds a directory (locType "FileSystem", the only kind) to a group, creating the group.
    void addResourceLocation(const String& name, const String& locType = "FileSystem",
                             const String& resGroup = DEFAULT_RESOURCE_GROUP_NAME);
    void removeResourceLocation(const String& name, const String& resGroup = DEFAULT_RESOURCE_GROUP_NAME);

    /** Opens a resource of the group (or, with searchGroupsIfNotFound, of any group).
        Raises InvalidParametersException for an absolute name or one that climbs out of its
        locations, FileNotFoundException when no location has it. */
    DataStreamPtr openResource(const String& resourceName,
                               const String& groupName = DEFAULT_RESOURCE_GROUP_NAME,
                               bool searchGroupsIfNotFound = true, Resource* resourceBeingLoaded = 0);
    bool resourceExists(const String& group, const String& resourceName);

    void _registerResourceManager(const String& resourceType, ResourceManager* rm);
    void _unregisterResourceManager(const String& resourceType);
    ResourceManager* _getResourceManager(const String& resourceType) const;

    static ResourceGroupManager& getSingleton();
    static ResourceGroupManager* getSingletonPtr();

    /// Whether a name is a plain relative path with no ".." part (the check openResource makes).
    static bool isSafeResourceName(const String& name);

private:
    String findInGroup(const String& group, const String& name) const;

    std::map<String, std::vector<String>> mGroups;
    std::map<String, ResourceManager*> mResourceManagers;
};

}

#endif
