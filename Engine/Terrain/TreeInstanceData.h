#pragma once

#include <string>

// What a placed detail mesh came from; every tree that one placement adds points at the same record.
struct TreeInstanceData
{
    std::string modelPath; // relative to the assets folder, ".fbx" or ".prefab"
    std::string modelGuid; // empty when the asset database has none
};
