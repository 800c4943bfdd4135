#pragma once

#include <string>
#include <vector>

namespace Ogre
{
class ManualObject;
class SceneNode;
class Terrain;
}

// The tools of the "Terrain" window, in tool-bar order.
enum TerrainTool
{
    Raise = 0,
    Lower = 1,
    Smooth = 2,
    Paint = 3,
    DetailMeshes = 4,
    Grass = 5,
    Settings = 6,
};

// Editor-wide terrain state, shared by the window, the brush and the scene view.
extern bool terrainEditMode;     // while set, the scene view's left button and moves go to the brush
extern int terrainTool;          // a `TerrainTool`
extern float brushSize;          // 0 to 20; the brush covers brushSize / 100 of the terrain each way
extern float brushStrength;      // 0 to 20
extern int selectedTextureLayer; // the layer the paint tool paints
extern int selectedGrassType;    // the grass kind whose density the grass tool paints
extern int selectedDetailMeshType;

// The brush's own state: the detail paging distance remembered during a sculpt stroke, and the gizmo disc.
extern float savedDetailDistance;
extern Ogre::SceneNode* brushNode;       // "terrainBrushNode_gizmo", made on first use
extern Ogre::ManualObject* brushObject; // "terrainBrush_gizmo"

// The "Terrain" window: creates and removes the scene's terrain, switches terrain edit mode, picks the tool and the
// brush, and edits the texture layers, detail-mesh kinds, grass kinds and terrain settings. The five brush
// operations turn the scene view's mouse into sculpting, painting and scattering.
class TerrainEditorWindow
{
public:
    TerrainEditorWindow();
    // Entry buttons on one row of a list's child region of that width (pixels).
    static int buttonsPerRow(float childWidth);

    // Loads the tool icons and starts the sliders at the brush globals. Needs the "Editor" resource group.
    void init();
    void update();
    void addTextureLayer();
    // "Terrain size": the terrain becomes cells + 1 points wide (cells a power of two, 64 to 2048) and the grass maps
    // follow, resampled.
    void setTerrainSize(int cells);
    // Removes texture layer `layer` from the terrain and the list (what the entry's "Remove" does after the frame).
    void removeTextureLayer(int layer);
    void updateTextureEditor();
    void updateMeshEditor();
    void updateGrassEditor();

    // The brush, called by the scene view (pixel positions in the scene image).
    void onMouseDown();
    void onMouseUp(int x, int y);
    void paint(int x, int y);
    void updateBrush(int x, int y);
    void hideBrush();

    bool visible = false;
    // The tool icons' ImGui texture ids; the textures stay with OGRE's texture manager, which goes before the window.
    void* toolIcons[7] = {};
    float brushSizeValue = 1.0f;
    float brushStrengthValue = 1.0f;
    int textureEditorIndex = -1;
    int grassEditorIndex = -1;
    int meshEditorIndex = -1;
    std::vector<int> terrainSizes = {64, 128, 256, 512, 1024, 2048};

private:
    // Brings the terrain that the last sculpt stroke changed up to date at every level of detail.
    void finishSculpting();

    // Whether the stroke that the release ends switched the detail paging off.
    bool strokeStarted = false;
    // The terrain whose sculpting shows only at full detail yet; compared, never dereferenced, until it is known to
    // be the current terrain.
    Ogre::Terrain* sculptedTerrain = nullptr;
};

extern TerrainEditorWindow* terrainEditorWindow;

// A "DND_TreeView" drop on the last item from the tree named "Assets" of a file with one of the extensions (lower
// case); the dropped file's asset path, or empty.
std::string acceptTerrainAssetDrop(const std::vector<std::string>& extensions);
