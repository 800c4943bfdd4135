// "ResourceMap.bin", the asset database. Its record is the process-wide list, so every read replaces it.
#include "FuzzTarget.h"
#include "RecordFuzzing.h"

#include "Engine/Assets/ResourceMap.h"

std::vector<std::string> fuzzSeeds()
{
    ResourceMap::entries() = {{"Models/Crate.fbx", ResourceMap::newGuid()},
                              {"Scenes/Start.scene", ResourceMap::newGuid()}};
    std::vector<std::string> seeds{RecordArchive::capture(ResourceMap())};
    ResourceMap::entries().clear();
    seeds.push_back(RecordArchive::capture(ResourceMap()));
    return seeds;
}

bool fuzzRead(const std::string& bytes)
{
    return readRecordBytes<ResourceMap>(bytes);
}
