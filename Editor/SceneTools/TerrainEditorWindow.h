#pragma once

// The "Terrain" window: which terrain the scene holds. Sculpting and painting come with the terrain brush.
class TerrainEditorWindow
{
public:
    void update();

    bool visible = false;
};

extern TerrainEditorWindow* terrainEditorWindow;
