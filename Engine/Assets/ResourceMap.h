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
    static void save();
    // Loads, gives every asset file without an entry a new GUID, saves.
    static void rebuild();
    // Loads, drops the entries whose asset is gone, saves.
    static void validate();
    // Indexes one file of the assets folder; `folder` ends in "/".
    static void indexFile(const std::string& folder, const std::string& name);
    // Appends the pair unless the GUID is mapped already or the path has a GUID; does not save.
    static void addResource(const std::string& path, const std::string& guid);
    static void renameResource(const std::string& oldPath, const std::string& newPath);
    static std::string getGuidByPath(const std::string& path);
    static std::string getPathByGuid(const std::string& guid);
    // A new random (version 4) GUID in text form.
    static std::string newGuid();

    static std::vector<ResourceID>& entries();
    static std::string filePath();

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & entries();
    }
};

// The GUID of the asset that each loaded engine resource came from; empty for a resource without an asset.
extern std::map<const Ogre::Resource*, std::string> resourceGuids;

BOOST_CLASS_VERSION(ResourceID, 1)
BOOST_CLASS_VERSION(ResourceMap, 1)
