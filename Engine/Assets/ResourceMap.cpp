/*
 * Keeps one process-wide list of path and GUID pairs in step with the assets folder and with its
 * file in the library folder. Rebuild and validate both load that file first, change the list in
 * memory and then save it, so changes made in memory without a save are lost once an existing file
 * is read. Rebuild walks the folder and hands each file to indexFile, which also notes the GUID of
 * a loaded engine resource in resourceGuids. During that walk findByPath and append share a
 * temporary hash index; at other times lookups scan the list.
 */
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
#include <filesystem>
#include <unordered_map>

std::map<const Ogre::Resource*, std::string> resourceGuids;

namespace
{
const char* const ASSETS_GROUP = "Assets";

// Extensions whose assets are plain files; every other asset counts only as a loaded engine resource. WAV files
// are among them: audio sources play them, and without an entry a moved clip would lose its reference.
const std::array<const char*, 17> FILE_KIND_EXTENSIONS = {"ogg", "wav", "terrain", "prefab", "scene", "cs",
                                                          "jpg", "png", "jpeg",    "bmp",    "psd",   "tga",
                                                          "gif", "pic", "ppm",     "pgm",    "hdr"};

// While a rebuild runs: the position of the first entry of every path, so that each file costs one lookup.
std::unordered_map<std::string, std::size_t>* rebuildIndex = nullptr;

bool isFileKind(const std::string& extension)
{
    return std::find(FILE_KIND_EXTENSIONS.begin(), FILE_KIND_EXTENSIONS.end(), extension) !=
           FILE_KIND_EXTENSIONS.end();
}

// Takes out the first occurrence wherever it stands, and returns the text unchanged when the part
// is empty or absent. With the assets path "Game/Assets/", "Game/Assets/Sounds/hit.wav" becomes
// "Sounds/hit.wav".
std::string removeFirst(const std::string& text, const std::string& part)
{
    const std::size_t at = part.empty() ? std::string::npos : text.find(part);
    return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + part.size());
}

bool assetsGroupExists()
{
    // The pointer is tested first because getSingleton asserts when no manager exists, as is the
    // case before OGRE's root has been created.
    return Ogre::ResourceGroupManager::getSingletonPtr() &&
           Ogre::ResourceGroupManager::getSingleton().resourceGroupExists(ASSETS_GROUP);
}

// The resource of that name in "Assets" of the first resource manager, in the order of their type names.
Ogre::Resource* findEngineResource(const std::string& name)
{
    if (!assetsGroupExists())
        return nullptr;
    for (const auto& manager : Ogre::ResourceGroupManager::getSingleton().getResourceManagers())
    {
        // The shared pointer ends with this scope, so the raw pointer handed back is good only as
        // long as something else, normally the manager, still holds the resource.
        if (Ogre::ResourcePtr resource = manager.second->getResourceByName(name, ASSETS_GROUP))
            return resource.get();
    }
    return nullptr;
}

// Each manager in turn is asked for the relative path, then for the bare name (materials and other resources
// that the engine names by their file name alone); `path` becomes the name that matched.
Ogre::Resource* findEngineResourceOrBareName(std::string& path)
{
    if (!assetsGroupExists())
        return nullptr;
    const std::string bareName = FileSystemHelpers::getFileNameWithoutExtension(path);
    for (const auto& manager : Ogre::ResourceGroupManager::getSingleton().getResourceManagers())
    {
        if (Ogre::ResourcePtr resource = manager.second->getResourceByName(path, ASSETS_GROUP))
            return resource.get();
        if (Ogre::ResourcePtr resource = manager.second->getResourceByName(bareName, ASSETS_GROUP))
        {
            // The caller looks up and stores this name, so an asset matched by its bare name is
            // listed as "wood", not as "Materials/wood.material".
            path = bareName;
            return resource.get();
        }
    }
    return nullptr;
}

// Returns the first entry with exactly this path, or null. The pointer goes into the vector, so an
// append or erase can make it invalid; use it before the list changes.
ResourceID* findByPath(const std::string& path)
{
    std::vector<ResourceID>& list = ResourceMap::entries();
    if (rebuildIndex)
    {
        const auto found = rebuildIndex->find(path);
        return found == rebuildIndex->end() ? nullptr : &list[found->second];
    }
    for (ResourceID& entry : list)
    {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

// Keeps the index valid during a rebuild: the list's size before the push is the position the new
// entry gets, and the path is copied before the entry is moved from. An entry pushed past this
// function during the walk would be invisible to findByPath.
void append(ResourceID entry)
{
    std::vector<ResourceID>& list = ResourceMap::entries();
    if (rebuildIndex)
        rebuildIndex->emplace(entry.path, list.size());
    list.push_back(std::move(entry));
}

void dropEmptyGuids(std::vector<ResourceID>& list)
{
    list.erase(std::remove_if(list.begin(), list.end(), [](const ResourceID& entry) { return entry.guid.empty(); }),
               list.end());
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
        // The object itself holds nothing; its serialize reads straight into entries(), which is
        // why the copy has to be taken before this point.
        ResourceMap map;
        readRecordFile(filePath(), map);
    }
    catch (...)
    {
        entries() = std::move(previous);
        throw;
    }
    dropEmptyGuids(entries());
}

bool ResourceMap::save()
{
    try
    {
        FileSystemHelpers::createDirectory(engine.libraryPath, false);
        writeRecordFile(filePath(), ResourceMap());
        return true;
    }
    catch (const std::exception& error)
    {
        engine.report(Engine::ReportError, "The asset database " + filePath() + " cannot be saved: " + error.what() +
                                               "; the asset database is kept in memory and saved at the next change");
        return false;
    }
}

std::string ResourceMap::damagedFilePath()
{
    return filePath() + ".damaged";
}

std::string ResourceMap::setAsideDamagedFile()
{
    if (!FileSystemHelpers::fileExists(filePath()))
        return std::string();
    std::string reason;
    try
    {
        // Probing with a ResourceMapTemp, whose file layout is the same, reads the whole file
        // without touching the process-wide list.
        ResourceMapTemp probe;
        readRecordFile(filePath(), probe);
        return std::string();
    }
    catch (const std::exception& error)
    {
        reason = error.what();
    }
    entries().clear();
    std::error_code failure;
    std::filesystem::rename(filePath(), damagedFilePath(), failure);
    if (failure)
        // It stays where it is; the rebuild then cannot read it either and the save replaces it.
        return "The asset database " + filePath() + " cannot be read (" + reason + ") and cannot be kept aside (" +
               failure.message() + "); it is rebuilt from the assets folder, so references by GUID fall back to "
               "their stored paths";
    return "The asset database " + filePath() + " cannot be read (" + reason + "); it was kept as " +
           damagedFilePath() + " and is rebuilt from the assets folder, so references by GUID fall back to their "
           "stored paths";
}

namespace
{
void loadOrKeep()
{
    try
    {
        // A failed load has already put the previous list back, so carrying on works with the same
        // entries as before.
        ResourceMap::load();
    }
    catch (const std::exception& error)
    {
        // The list in memory is this session's truth; the save that follows replaces the unreadable file.
        engine.report(Engine::ReportError, "The asset database " + ResourceMap::filePath() + " cannot be read: " + error.what() +
                                               "; the asset database is kept in memory and saved at the next change");
    }
}
}

bool ResourceMap::rebuild()
{
    loadOrKeep();
    std::unordered_map<std::string, std::size_t> index;
    const std::vector<ResourceID>& list = entries();
    index.reserve(list.size());
    for (std::size_t position = 0; position < list.size(); ++position)
        index.emplace(list[position].path, position); // the first entry of a path wins
    // Points at a local, so it has to be cleared on both ways out: left set, the next findByPath
    // would read a destroyed index.
    rebuildIndex = &index;
    try
    {
        FileSystemHelpers::listFiles(engine.assetsPath, true, nullptr, [](const std::string& folder,
                                                                          const std::string& name) {
            indexFile(folder, name);
        });
    }
    catch (...)
    {
        rebuildIndex = nullptr;
        throw;
    }
    rebuildIndex = nullptr;
    return save();
}

void ResourceMap::indexFile(const std::string& folder, const std::string& name)
{
    const std::string extension = FileSystemHelpers::getExtension(name);
    std::string path = removeFirst(folder + name, engine.assetsPath);
    if (isFileKind(extension))
    {
        if (!findByPath(path))
            append({path, newGuid()});
        return;
    }

    // This may change path to the bare name, so the lookup below has to come after it. A file that
    // matches no engine resource gets no entry at all.
    Ogre::Resource* resource = findEngineResourceOrBareName(path);
    if (!resource)
        return;
    if (const ResourceID* entry = findByPath(path))
    {
        // Refreshed on every run, because a resource created anew is a different object and the
        // map is keyed by address.
        resourceGuids[resource] = entry->guid;
        return;
    }
    const std::string guid = newGuid();
    resourceGuids[resource] = guid;
    append({path, guid});
}

// Plain files are checked on disk, everything else by asking OGRE, so engine resources must be
// known to their managers before this runs; otherwise their entries go, and a later rebuild gives
// them new GUIDs.
bool ResourceMap::validate()
{
    loadOrKeep();
    std::vector<std::string> droppedGuids;
    for (const ResourceID& entry : entries())
    {
        const bool present = isFileKind(FileSystemHelpers::getExtension(entry.path))
                                 ? FileSystemHelpers::fileExists(engine.assetsPath + entry.path)
                                 : findEngineResource(entry.path) != nullptr;
        if (!present)
            droppedGuids.push_back(entry.guid);
    }
    // Each dropped GUID removes the first entry that has it: in one pass, the first so many entries of that GUID.
    std::unordered_map<std::string, std::size_t> toRemove;
    for (const std::string& guid : droppedGuids)
        ++toRemove[guid];
    std::vector<ResourceID>& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const ResourceID& entry) {
                                  const auto found = toRemove.find(entry.guid);
                                  if (found == toRemove.end() || found->second == 0)
                                      return false;
                                  // Counts down so that no more entries go than were found
                                  // missing: a GUID noted twice removes two entries, and a third
                                  // with the same GUID stays.
                                  --found->second;
                                  return true;
                              }),
               list.end());
    return save();
}

void ResourceMap::addResource(const std::string& path, const std::string& guid)
{
    addResources({{path, guid}});
}

void ResourceMap::addResources(const std::vector<ResourceID>& resources)
{
    bool added = false;
    for (const ResourceID& resource : resources)
    {
        // The GUID is tested before the path, and pairs added earlier in this call count too: of
        // two new pairs with the same GUID, the first wins.
        if (!getPathByGuid(resource.guid).empty())
            continue;
        const ResourceID* entry = findByPath(resource.path);
        if (entry && !entry->guid.empty())
            continue;
        entries().push_back(resource);
        added = true;
    }
    if (added)
        save();
}

bool ResourceMap::renameResource(const std::string& oldPath, const std::string& newPath)
{
    if (ResourceID* entry = findByPath(oldPath))
        entry->path = newPath;
    // Saves even when no entry had the old path, so the result tells whether the file was written,
    // not whether anything was renamed.
    return save();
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
    // One generator per thread: making one opens the system's random source.
    thread_local boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

void ResourceMapTemp::load(const std::string& path)
{
    if (!FileSystemHelpers::fileExists(path))
        return;
    ResourceMapTemp read;
    readRecordFile(path, read);
    dropEmptyGuids(read.entries);
    entries = std::move(read.entries);
}

void ResourceMapTemp::save(const std::string& path) const
{
    // Unlike ResourceMap::save, this catches nothing, so a failed write reaches the caller as an
    // exception.
    writeRecordFile(path, *this);
}
