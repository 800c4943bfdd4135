#pragma once

#include <boost/serialization/version.hpp>

#include <map>
#include <string>
#include <vector>

namespace Ogre
{
class Resource;
}

// One asset of the project: its path relative to the assets folder ("/" separators), or the bare name of an
// engine resource known only under that name, and its GUID (36 characters, lower-case).
struct ResourceID
{
    std::string path;
    std::string guid;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & path;
        archive & guid;
    }
};

// The asset database: the process-wide list of path and GUID pairs, kept in "Library/ResourceMap.bin" so an
// asset keeps its GUID when it is renamed or moved. Any ResourceMap object stands for that one list. Lookups
// are exact, case-sensitive scans in list order; the empty string means unknown.
class ResourceMap
{
public:
    // Replaces the list with the file's entries (dropping those without GUID); no file leaves it unchanged.
    // A damaged file raises the record archive's error.
    static void load();
    // Never throws: a failure (a Library folder that cannot be written, a full disk) is reported with its reason
    // and the list stays in memory for the next save. False when the file was not written.
    static bool save();
    // Loads, gives every asset file without an entry a new GUID, saves. A file that cannot be read is reported
    // and the list in memory is kept. False when the save failed.
    static bool rebuild();
    // Loads, drops the entries whose asset is gone, saves; failures as for `rebuild`.
    static bool validate();
    // Indexes one file of the assets folder; `folder` ends in "/".
    static void indexFile(const std::string& folder, const std::string& name);
    // Appends the pair unless the GUID is mapped already or the path has a GUID, and saves at once, so that a
    // later load (every rebuild starts with one) keeps it.
    static void addResource(const std::string& path, const std::string& guid);
    // `addResource` for each pair in order, with one save at the end.
    static void addResources(const std::vector<ResourceID>& resources);
    // The first entry of the old path takes the new one; saves (false when that failed).
    static bool renameResource(const std::string& oldPath, const std::string& newPath);
    static std::string getGuidByPath(const std::string& path);
    static std::string getPathByGuid(const std::string& guid);
    // A new random (version 4) GUID in text form.
    static std::string newGuid();

    static std::vector<ResourceID>& entries();
    static std::string filePath();
    // Where a damaged database is kept: "Library/ResourceMap.bin.damaged".
    static std::string damagedFilePath();
    // At start-up, before validate and rebuild: a file that cannot be read is moved to `damagedFilePath`
    // (replacing an older copy) and the list is emptied, so that the rebuild starts afresh. Returns the message
    // for the user, empty when the file was sound or missing.
    static std::string setAsideDamagedFile();

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & entries();
    }
};

// A list of the same entries owned by the object, read and written as "AssetPackage_ResourceMap.bin" in asset
// packages; its file has the same bytes as "ResourceMap.bin" for the same entries.
class ResourceMapTemp
{
public:
    // When the file exists: replaces the entries with its own, dropping those without GUID. A damaged file raises
    // the record archive's error and leaves the entries as they were.
    void load(const std::string& path);
    void save(const std::string& path) const;

    std::vector<ResourceID> entries;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & entries;
    }
};

// The GUID of the asset that each loaded engine resource came from; empty for a resource without an asset.
extern std::map<const Ogre::Resource*, std::string> resourceGuids;

BOOST_CLASS_VERSION(ResourceID, 1)
BOOST_CLASS_VERSION(ResourceMap, 1)
BOOST_CLASS_VERSION(ResourceMapTemp, 1)
