// "AssetPackage_ResourceMap.bin", the map inside an asset package, which comes from whoever made the package.
#include "FuzzTarget.h"

#include "Editor/Project/AssetPackage.h"
#include "Engine/Scene/RecordArchive.h"

namespace
{
std::string mapOf(const std::vector<ResourceID>& entries)
{
    ResourceMapTemp map;
    map.entries = entries;
    return RecordArchive::capture(map);
}
}

std::vector<std::string> fuzzSeeds()
{
    return {mapOf({{"Textures/Wall.png", "0b7cfa3e-5bd4-4c41-9d55-5d1f2c7d1a01"},
                   {"Docs/LICENSE", ""},
                   {"Scenes/Level.scene", "7f3e9a10-2c44-4b1e-8a0d-2f6b8c9d4e02"}}),
            mapOf({{"../../outside.png", "11111111-2222-4333-8444-555555555555"}, {"", ""}}), mapOf({})};
}

std::vector<std::string> fuzzFaultSeeds()
{
    // An entry count far beyond the bytes behind it, and a map cut short inside a GUID.
    std::string huge = mapOf({});
    huge.replace(huge.size() - 12, 8, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8));
    std::string cut = mapOf({{"a.png", "0b7cfa3e-5bd4-4c41-9d55-5d1f2c7d1a01"}});
    cut.resize(cut.size() - 5);
    return {huge, cut};
}

bool fuzzRead(const std::string& bytes)
{
    ResourceMapTemp map;
    std::string error;
    return AssetPackage::readMap(bytes, map, error);
}
