// MainWindow: the editor interface drawn once per frame inside OGRE's frame: menu bar, toolbar strip, the windows
// laid out below them, the console and the toasts.

#include "Editor/Shell/MainWindow.h"

#include "Editor/AssetEditors/LightingWindow.h"
#include "Editor/AssetEditors/NavigationWindow.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/SceneTools/TerrainEditorWindow.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Editor/Shell/Undo.h"

#include <imgui.h>

#include <vector>

namespace
{
void placeWindow(const std::vector<EditorLayout::Pane>& layout, const char* title, bool visible)
{
    // Position data left for a window that does not begin would go to the next window instead.
    if (!visible)
        return;
    for (const EditorLayout::Pane& pane : layout)
        if (pane.window == title)
        {
            ImGui::SetNextWindowPos(ImVec2(pane.x, pane.y), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(pane.width, pane.height), ImGuiCond_Always);
            return;
        }
}
}

void MainWindow::updateEditorUI()
{
    if (mainWindow)
        mainWindow->drawInterface();
}

void MainWindow::drawInterface()
{
    if (editorFont)
        ImGui::PushFont(editorFont);
    const ImVec2 size = getWindowSize();

    updateMainMenu();

    const std::vector<EditorLayout::Pane> layout = EditorLayout::firstRunLayout(size.x, size.y);
    placeWindow(layout, "Hierarchy", hierarchyWindow->visible);
    hierarchyWindow->update();
    placeWindow(layout, "Assets", assetsWindow->visible);
    assetsWindow->update();
    // Inspector, Lighting and Navigation share one pane; the Inspector is in front after start-up.
    placeWindow(layout, "Inspector", inspectorWindow->visible);
    if (inspectorTabFrames > 0 && inspectorWindow->visible)
    {
        ImGui::SetNextWindowFocus();
        --inspectorTabFrames;
    }
    inspectorWindow->update();
    placeWindow(layout, "Lighting", lightingWindow->visible);
    lightingWindow->update();
    placeWindow(layout, "Navigation", navigationWindow->visible);
    navigationWindow->update();
    placeWindow(layout, "Terrain", terrainEditorWindow->visible);
    terrainEditorWindow->update();
    placeWindow(layout, "Preview", previewWindow->visible);
    previewWindow->update();
    placeWindow(layout, "Scene", sceneViewWindow->visible);
    sceneViewWindow->update();
    placeWindow(layout, "Console", consoleWindow->visible);
    consoleWindow->update();

    ToastNotifications::update();
    if (editorFont)
        ImGui::PopFont();
}
