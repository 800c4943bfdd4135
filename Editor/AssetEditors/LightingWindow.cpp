#include "Editor/AssetEditors/LightingWindow.h"

#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <imgui.h>

LightingWindow* lightingWindow = nullptr;

void LightingWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Lighting", &visible))
    {
        ImGui::Text("Sky box: %s", skyboxMaterial.c_str());
        if (ImGui::ColorEdit4("Ambient color", ambientColor) && engine.sceneManager)
            engine.sceneManager->setAmbientLight(
                Ogre::ColourValue(ambientColor[0], ambientColor[1], ambientColor[2], ambientColor[3]));
        ImGui::Separator();
        ImGui::Text("Lightmap size: %d", defaultLightmapSize);
        ImGui::Text("Region lightmap size: %d", regionLightmapSize);
        ImGui::Text("Lightmap blur radius: %.2f", lightmapBlurRadius);
    }
    ImGui::End();
}
