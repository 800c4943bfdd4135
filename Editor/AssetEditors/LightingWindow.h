#pragma once

#include <memory>
#include <string>
#include <vector>

class ProgressDialog;

namespace Ogre
{
class SceneNode;
}

// The "Lighting" window: the open scene's sky box and ambient light, the engine's three lightmap settings, and the
// two actions "Bake lighting" (every lightmap-static entity through the lightmap baker, then the region atlases)
// and "Clear baked data".
class LightingWindow
{
public:
    LightingWindow();
    ~LightingWindow();
    LightingWindow(const LightingWindow&) = delete;
    LightingWindow& operator=(const LightingWindow&) = delete;

    void update();
    // Run as deferred actions after the frame of the button; both need a scene saved inside the assets folder.
    void bakeLighting();
    void clearBakedData();
    // Appends the lightmap-baked nodes below `node` in depth-first order; the editor's own subtrees are not entered.
    static void collectLightmapNodes(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& nodes);
    // The open scene's "<assets><folder><scene name>/Lightmaps/"; empty (and said in the console) when the scene
    // has no file inside the assets folder.
    static std::string lightmapFolder();

    bool visible = true;
    std::string skyboxMaterial = "None";               // the sky box material's name, as the assets name it
    float ambientColor[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // red, green, blue, alpha; 0 to 1
    int defaultLightmapSize = 0;                       // texels along one edge
    int regionLightmapSize = 0;                        // texels along one edge
    float lightmapBlurRadius = 0.0f;                   // texels
    std::unique_ptr<ProgressDialog> progressDialog;
    const std::vector<int> defaultSizes = {64, 128, 256, 512, 1024, 2048};
    const std::vector<int> regionSizes = {512, 1024, 2048, 4096};

private:
    // Takes every baked node's lightmap texture away (the files stay).
    void forgetLightmapTextures();
    void drawSkyboxRow();
    void dropSkyboxMaterial();
};

extern LightingWindow* lightingWindow;
