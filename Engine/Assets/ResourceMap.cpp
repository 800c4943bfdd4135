#include "Engine/Assets/ResourceMap.h"

#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/RecordArchive.h"

#include <OgreResourceGroupManager.h>
#include <OgreResourceManager.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <array>

std::map<const Ogre::Resource*, std::string> resourceGuids;

namespace
{
const char* const ASSETS_GROUP = "Assets";

// Extensions whose assets are plain files; every other asset counts only as a loaded engine resource.
const std::array<const char*, 16> FILE_KIND_EXTENSIONS = {"ogg", "terrain", "prefab", "scene", "cs",   "jpg",
                                                          "png", "jpeg",    "bmp",    "psd",   "tga",  "gif",
                                                          "pic", "ppm",     "pgm",    "hdr"};

bool isFileKind(const std::string& extension)
{
    return std::find(FILE_KIND_EXTENSIONS.begin(), FILE_KIND_EXTENSIONS.end(), extension) !=
           FILE_KIND_EXTENSIONS.end();
}

std::string removeFirst(const std::string& text, const std::string& part)
{
    const std::size_t at = part.empty() ? std::string::npos : text.find(part);
    return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + part.size());
}

// The resource of that name in "Assets" of the first resource manager, in the order of their type names.
Ogre::Resource* findEngineResource(const std::string& name)
{
    if (!Ogre::ResourceGroupManager::getSingletonPtr() ||
        !Ogre::ResourceGroupManager::getSingleton().resourceGroupExists(ASSETS_GROUP))
        return nullptr;
    for (const auto& manager : Ogre::ResourceGroupManager::getSingleton().getResourceManagers())
    {
        if (Ogre::ResourcePtr resource = manager.second->getResourceByName(name, ASSETS_GROUP))
            return resource.get();
    }
    return nullptr;
}

ResourceID* findByPath(const std::string& path)
{
    for (ResourceID& entry : ResourceMap::entries())
    {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}
}

std::vector<ResourceID>& ResourceMap::entries()
{
    static std::vector<ResourceID> list;
    return list;
}

std::string ResourceMap::filePath()
{
    return engine.libraryPath + "ResourceMap.bin";
}

void ResourceMap::load()
{
    if (!FileSystemHelpers::fileExists(filePath()))
        return;
    // Read into a copy so that a damaged file leaves the list as it was.
    std::vector<ResourceID> previous = entries();
    try
    {
        ResourceMap map;
        readRecordFile(filePath(), map);
    }
    catch (...)
    {
        entries() = std::move(previous);
        throw;
    }
    std::vector<ResourceID>& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(), [](const ResourceID& entry) { return entry.guid.empty(); }),
               list.end());
}

void ResourceMap::save()
{
    FileSystemHelpers::createDirectory(engine.libraryPath, false);
    writeRecordFile(filePath(), ResourceMap());
}

void ResourceMap::rebuild()
{
    load();
    FileSystemHelpers::listFiles(engine.assetsPath, true, nullptr,
                                 [](const std::string& folder, const std::string& name) { indexFile(folder, name); });
    save();
}

void ResourceMap::indexFile(const std::string& folder, const std::string& name)
{
    const std::string extension = FileSystemHelpers::getExtension(name);
    std::string path = removeFirst(folder + name, engine.assetsPath);
    if (isFileKind(extension))
    {
        if (!findByPath(path))
            entries().push_back({path, newGuid()});
        return;
    }

    Ogre::Resource* resource = findEngineResource(path);
    if (!resource)
    {
        // Some resources (materials among them) are known by the bare file name.
        const std::string bareName = FileSystemHelpers::getFileNameWithoutExtension(path);
        resource = findEngineResource(bareName);
        if (!resource)
            return;
        path = bareName;
    }
    if (const ResourceID* entry = findByPath(path))
    {
        resourceGuids[resource] = entry->guid;
        return;
    }
    const std::string guid = newGuid();
    resourceGuids[resource] = guid;
    entries().push_back({path, guid});
}

void ResourceMap::validate()
{
    load();
    std::vector<std::string> droppedGuids;
    for (const ResourceID& entry : entries())
    {
        const bool present = isFileKind(FileSystemHelpers::getExtension(entry.path))
                                 ? FileSystemHelpers::fileExists(engine.assetsPath + entry.path)
                                 : findEngineResource(entry.path) != nullptr;
        if (!present)
            droppedGuids.push_back(entry.guid);
    }
    std::vector<ResourceID>& list = entries();
    for (const std::string& guid : droppedGuids)
    {
        auto found = std::find_if(list.begin(), list.end(), [&](const ResourceID& entry) { return entry.guid == guid; });
        if (found != list.end())
            list.erase(found);
    }
    save();
}

void ResourceMap::addResource(const std::string& path, const std::string& guid)
{
    if (!getPathByGuid(guid).empty())
        return;
    const ResourceID* entry = findByPath(path);
    if (entry && !entry->guid.empty())
        return;
    entries().push_back({path, guid});
}

void ResourceMap::renameResource(const std::string& oldPath, const std::string& newPath)
{
    if (ResourceID* entry = findByPath(oldPath))
        entry->path = newPath;
    save();
}

std::string ResourceMap::getGuidByPath(const std::string& path)
{
    const ResourceID* entry = findByPath(path);
    return entry ? entry->guid : std::string();
}

std::string ResourceMap::getPathByGuid(const std::string& guid)
{
    for (const ResourceID& entry : entries())
    {
        if (entry.guid == guid)
            return entry.path;
    }
    return std::string();
}

std::string ResourceMap::newGuid()
{
    boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}
