/*
 * Draws a small status window that tells whether the loaded scene has a terrain in slot (0, 0) of
 * its group; it changes nothing in the scene.
 */
#include "Editor/SceneTools/TerrainEditorWindow.h"

#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"

#include <Terrain/OgreTerrainGroup.h>
#include <imgui.h>

TerrainEditorWindow* terrainEditorWindow = nullptr;

void TerrainEditorWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Terrain", &visible))
    {
        const bool hasTerrain = engine.vegetationManager && engine.vegetationManager->terrainGroup &&
                                engine.vegetationManager->terrainGroup->getTerrain(0, 0);
        ImGui::TextDisabled(hasTerrain ? "The scene has a terrain" : "The scene has no terrain");
    }
    // ImGui wants End for every Begin, even one that returned false.
    ImGui::End();
}
