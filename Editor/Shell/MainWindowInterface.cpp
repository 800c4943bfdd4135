// MainWindow: the editor interface drawn once per frame inside OGRE's frame: menu bar, toolbar strip, the windows
// laid out below them, the console and the toasts.

#include "Editor/Shell/MainWindow.h"

#include "Editor/Project/ProjectExporter.h"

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

void windowMenuItem(const char* label, bool& visible)
{
    ImGui::MenuItem(label, nullptr, &visible);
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

    if (ImGui::BeginMainMenuBar())
    {
        if (ImGui::BeginMenu("File"))
        {
            if (ImGui::MenuItem("Exit"))
                quit = true;
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Edit"))
        {
            if (ImGui::MenuItem("Undo", "Ctrl+Z", false, Undo::canUndo()))
                addDeferredAction([] { Undo::undo(); });
            if (ImGui::MenuItem("Redo", "Ctrl+Y", false, Undo::canRedo()))
                addDeferredAction([] { Undo::redo(); });
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("View"))
        {
            if (ImGui::MenuItem("Grid", nullptr, showGrid))
                toggleGrid();
            if (ImGui::MenuItem("Shadows", nullptr, shadows))
                toggleShadows();
            if (ImGui::MenuItem("NavMesh", nullptr, showNavMesh))
                toggleNavMesh();
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Window"))
        {
            windowMenuItem("Scene", sceneViewWindow->visible);
            windowMenuItem("Hierarchy", hierarchyWindow->visible);
            windowMenuItem("Inspector", inspectorWindow->visible);
            windowMenuItem("Assets", assetsWindow->visible);
            windowMenuItem("Console", consoleWindow->visible);
            windowMenuItem("Lighting", lightingWindow->visible);
            windowMenuItem("Navigation", navigationWindow->visible);
            windowMenuItem("Terrain", terrainEditorWindow->visible);
            windowMenuItem("Preview", previewWindow->visible);
            ImGui::EndMenu();
        }
        const float menuHeight = ImGui::GetWindowSize().y;
        ImGui::EndMainMenuBar();

        // The strip under the menu bar: the open scene and the undo stack.
        ImGui::SetNextWindowPos(ImVec2(0.0f, menuHeight));
        ImGui::SetNextWindowSize(ImVec2(size.x, EditorLayout::TOP_STRIP_HEIGHT - menuHeight));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        if (ImGui::Begin("##MainToolbar", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing))
        {
            ImGui::BeginDisabled(!Undo::canUndo());
            if (ImGui::Button("Undo"))
                addDeferredAction([] { Undo::undo(); });
            ImGui::EndDisabled();
            ImGui::SameLine();
            ImGui::BeginDisabled(!Undo::canRedo());
            if (ImGui::Button("Redo"))
                addDeferredAction([] { Undo::redo(); });
            ImGui::EndDisabled();
            ImGui::SameLine(0.0f, 24.0f);
            ImGui::AlignTextToFramePadding();
            ImGui::TextDisabled("%s", openSceneName.empty() ? "Untitled scene" : openSceneName.c_str());
        }
        ImGui::End();
        ImGui::PopStyleVar();
    }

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
    ProjectExporter::Update();
    buildFolderDialog.update();
    if (editorFont)
        ImGui::PopFont();
}
