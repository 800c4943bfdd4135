#pragma once

#include <string>

// One grass kind of the vegetation manager, in the grass loader's layer order. Its density grid lives in the
// layer's density map, not here.
struct GrassData
{
    std::string material; // asset path of the grass material
    std::string materialGuid;
    float minWidth = 1.0f;  // world units
    float minHeight = 1.0f; // world units
    float maxWidth = 1.0f;  // world units
    float maxHeight = 1.0f; // world units
    bool animate = true;
    float swayDistribution = 1.0f;
    float swayLength = 1.0f; // world units
    float swaySpeed = 1.0f;
    float density = 1.0f; // blades per square world unit where the density map is full
};
