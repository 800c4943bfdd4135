#pragma once

#include <string>

// The "Lighting" window: the open scene's sky box and ambient light and the lightmap settings. The ambient
// colour is edited here; baking comes with the lightmap baker.
class LightingWindow
{
public:
    void update();

    bool visible = true;
    std::string skyboxMaterial = "None";
    float ambientColor[4] = {0.15f, 0.15f, 0.15f, 1.0f}; // red, green, blue, alpha; 0 to 1
    int defaultLightmapSize = 256;                        // texels along one edge
    int regionLightmapSize = 1024;                        // texels along one edge
    float lightmapBlurRadius = 0.5f;                      // texels
};

extern LightingWindow* lightingWindow;
