#pragma once

#include <cstdint>
#include <string>

// One clip of an animation list: a named frame range of an animation stored in a model file.
struct AnimationData
{
    std::string name;        // the key of lookups and of playback
    std::string fbxFileName; // model file, relative to the assets folder
    std::string fbxGuid;     // asset GUID of that model file
    int32_t startFrame = 0;
    int32_t endFrame = 100;
    float speed = 1.0f; // playback speed factor
    bool loop = false;
};
