/*
 * Keeps named groups of folders and turns a resource name into an open file stream from one of
 * them; it also keeps a table of resource managers by type. addResourceLocation fills the groups.
 * openResource and resourceExists check a name with isSafeResourceName first and then let
 * findInGroup try a group's folders in the order they were added. The name check has to come
 * first, because findInGroup joins the name to each folder as it stands. findInGroup reports a
 * miss with an empty string, which openResource turns into an exception.
 */
#include "VeskResourceGroupManager.h"

#include "VeskException.h"
#include "VeskLogManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Vesk {

template <> ResourceGroupManager* Singleton<ResourceGroupManager>::msSingleton = 0;
ResourceGroupManager& ResourceGroupManager::getSingleton() { assert(msSingleton); return *msSingleton; }
ResourceGroupManager* ResourceGroupManager::getSingletonPtr() { return msSingleton; }

const String ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME = "General";
const String ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME = "Internal";
const String ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME = "Autodetect";

namespace fs = std::filesystem;

ResourceGroupManager::ResourceGroupManager()
{
    // Autodetect gets no group here: openResource takes that name as a request to search all
    // groups.
    createResourceGroup(DEFAULT_RESOURCE_GROUP_NAME);
    createResourceGroup(INTERNAL_RESOURCE_GROUP_NAME);
}

ResourceGroupManager::~ResourceGroupManager() {}

// operator[] adds an empty group and leaves an existing one with its folders as it is, so
// repeating the call changes nothing.
void ResourceGroupManager::createResourceGroup(const String& name) { mGroups[name]; }

bool ResourceGroupManager::resourceGroupExists(const String& name) const { return mGroups.count(name) != 0; }

void ResourceGroupManager::addResourceLocation(const String& name, const String& locType, const String& resGroup)
{
    if (locType != "FileSystem")
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Unknown resource location type '" + locType + "'",
                    "ResourceGroupManager::addResourceLocation");
    // A location that is no folder would fail only later, at the first resource looked
    // for, and then name the resource instead of the location.
    std::error_code ec;
    // The error_code form does not throw, so a bad path reaches the checks below and gets an
    // exception that names the location.
    const fs::file_status status = fs::status(fs::path(name), ec);
    if (!fs::exists(status))
        VESK_EXCEPT(Exception::ERR_FILE_NOT_FOUND,
                    "Cannot locate a folder called '" + name + "' for resource group '" + resGroup + "'",
                    "ResourceGroupManager::addResourceLocation");
    if (!fs::is_directory(status))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Resource location '" + name + "' is a file, not a folder",
                    "ResourceGroupManager::addResourceLocation");
    // Creates the group if it is new. This comes after the checks, so a rejected location leaves
    // no empty group behind.
    std::vector<String>& locs = mGroups[resGroup];
    // Folders are compared as text: "media" and "./media" count as two locations.
    if (std::find(locs.begin(), locs.end(), name) == locs.end())
        locs.push_back(name);
    if (LogManager* lm = LogManager::getSingletonPtr())
        lm->logMessage("Added resource location '" + name + "' of type '" + locType + "' to resource group '" +
                       resGroup + "'");
}

void ResourceGroupManager::removeResourceLocation(const String& name, const String& resGroup)
{
    // Uses find, not operator[], so that an unknown group is ignored and not created.
    auto it = mGroups.find(resGroup);
    if (it != mGroups.end())
        it->second.erase(std::remove(it->second.begin(), it->second.end(), name), it->second.end());
}

bool ResourceGroupManager::isSafeResourceName(const String& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    // A drive letter ("C:") makes a name absolute on Windows.
    if (name.size() >= 2 && name[1] == ':')
        return false;
    // Walks the parts between separators, counting both slashes on every platform. In "a/../b" the
    // second part spans 2 to 4 and is "..", so the name is refused; "a..b" is a single part and
    // passes. After a trailing slash, start equals the size and the last part is empty.
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == String::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

String ResourceGroupManager::findInGroup(const String& group, const String& name) const
{
    auto it = mGroups.find(group);
    if (it == mGroups.end())
        return String();
    for (const String& loc : it->second)
    {
        std::error_code ec;
        // Resolves links and dots in the location, so that the comparison below is between real
        // paths. A folder that has vanished since it was added is skipped without an error.
        fs::path base = fs::canonical(fs::path(loc), ec);
        if (ec)
            continue;
        fs::path candidate = base / fs::path(name);
        if (!fs::is_regular_file(candidate, ec))
            continue;
        // Symbolic links may still point elsewhere: the real file must lie below the location.
        fs::path real = fs::canonical(candidate, ec);
        if (ec)
            continue;
        // With base /data/res, the file /data/res/tex/a.png gives tex/a.png and is accepted, while
        // /data/b.png gives ../b.png and is passed over.
        auto rel = real.lexically_relative(base);
        if (rel.empty() || *rel.begin() == "..")
            continue;
        return real.string();
    }
    return String();
}

DataStreamPtr ResourceGroupManager::openResource(const String& resourceName, const String& groupName,
                                                 bool searchGroupsIfNotFound, Resource*)
{
    if (!isSafeResourceName(resourceName))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Resource name '" + resourceName +
                        "' must be a relative path inside its resource locations (no '..', not absolute)",
                    "ResourceGroupManager::openResource");
    if (!resourceGroupExists(groupName) && groupName != AUTODETECT_RESOURCE_GROUP_NAME)
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot locate a resource group called '" + groupName + "'",
                    "ResourceGroupManager::openResource");

    // The named group is tried first, so its file wins over one of the same name in another group.
    String path = findInGroup(groupName, resourceName);
    if (path.empty() && (searchGroupsIfNotFound || groupName == AUTODETECT_RESOURCE_GROUP_NAME))
    {
        for (const auto& g : mGroups)
        {
            path = findInGroup(g.first, resourceName);
            if (!path.empty())
                break;
        }
    }
    if (path.empty())
        VESK_EXCEPT(Exception::ERR_FILE_NOT_FOUND,
                    "Cannot locate resource " + resourceName + " in resource group " + groupName + ".",
                    "ResourceGroupManager::openResource");
    DataStreamPtr stream(new FileStreamDataStream(path));
    return stream;
}

bool ResourceGroupManager::resourceExists(const String& group, const String& resourceName)
{
    // Looks in the given group alone; a refused name or an unknown group gives false, not an
    // exception.
    return isSafeResourceName(resourceName) && !findInGroup(group, resourceName).empty();
}

void ResourceGroupManager::_registerResourceManager(const String& resourceType, ResourceManager* rm)
{
    if (LogManager* lm = LogManager::getSingletonPtr())
        lm->logMessage("Registering ResourceManager for type " + resourceType);
    // Stores the plain pointer without taking ownership; a second manager for the same type
    // replaces the first.
    mResourceManagers[resourceType] = rm;
}

void ResourceGroupManager::_unregisterResourceManager(const String& resourceType)
{
    if (LogManager* lm = LogManager::getSingletonPtr())
        lm->logMessage("Unregistering ResourceManager for type " + resourceType);
    mResourceManagers.erase(resourceType);
}

ResourceManager* ResourceGroupManager::_getResourceManager(const String& resourceType) const
{
    auto it = mResourceManagers.find(resourceType);
    return it == mResourceManagers.end() ? 0 : it->second;
}

}
