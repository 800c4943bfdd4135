// MainWindow: the main menu bar. Items that change the scene or the editor's files queue their command to run
// after the frame; the window toggles, About and the Create Object items act at once.

#include "Editor/Shell/MainWindow.h"

#include "Editor/AssetEditors/LightingWindow.h"
#include "Editor/AssetEditors/NavigationWindow.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Project/AssetsExporterWindow.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Inspectors/ProjectSettingsEditor2.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <SDL.h>
#include <imgui.h>

namespace
{
// One submenu of Add Component, as a row of the table in updateMainMenu.
struct ComponentGroup
{
    const char* menu;
    std::vector<ComponentKind> kinds;
    std::vector<size_t> separatorsAfter; // indexes into `kinds`
};
}

// Draws the menu bar, then the toolbar below it, the About window and the file dialog. ImGui
// rebuilds the menus on each call, so an item's code runs only in the frame in which it is
// clicked.
void MainWindow::updateMainMenu()
{
    float bottom = 0.0f;
    if (ImGui::BeginMainMenuBar())
    {
        // Wraps addDeferredAction so that an item can hand over a lambda. The lambda runs after
        // this function has returned, so it must not refer to locals of this function.
        auto deferred = [this](std::function<void()> action) { addDeferredAction(std::move(action)); };
        if (ImGui::BeginMenu("File"))
        {
            // ImGui only displays the shortcut text. The keys themselves are handled in
            // handleCommandShortcut, so a changed shortcut must be changed in both places.
            if (ImGui::MenuItem("New Scene", "Ctrl+N"))
                deferred([this] { newScene(); });
            if (ImGui::MenuItem("Open Scene...", "Ctrl+O"))
                deferred([this] { openSceneDialog(); });
            if (ImGui::MenuItem("Save Scene", "Ctrl+S"))
                deferred([this] { saveScene(); });
            if (ImGui::MenuItem("Save Scene As...", "Ctrl+Shift+S"))
                deferred([this] { saveSceneAs(); });
            ImGui::Separator();
            // Both start a new editor, which begins with the project selector.
            if (ImGui::MenuItem("New Project..."))
                deferred([this] { relaunchEditor(); });
            if (ImGui::MenuItem("Open Project..."))
                deferred([this] { relaunchEditor(); });
            ImGui::Separator();
            if (ImGui::MenuItem("Project Settings"))
                deferred([] {
                    // The panel is created when the queued action runs, not at the click, and is
                    // initialised with its file before the inspector receives it.
                    auto* panel = new ProjectSettingsEditor2();
                    panel->init(settingsPath + "Main.settings", true);
                    inspectorWindow->setEditor(panel);
                });
            if (ImGui::BeginMenu("Build"))
            {
                if (ImGui::MenuItem("Windows x64"))
                    deferred([this] { buildProject(); });
                ImGui::EndMenu();
            }
            ImGui::Separator();
            if (ImGui::MenuItem("Exit"))
                deferred([this] { requestQuit(); });
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Edit"))
        {
            if (ImGui::MenuItem("Undo", "Ctrl+Z"))
                deferred([this] { undoEdit(); });
            if (ImGui::MenuItem("Redo", "Ctrl+Shift+Z"))
                deferred([this] { redoEdit(); });
            ImGui::Separator();
            if (ImGui::MenuItem("Duplicate", "Ctrl+D"))
                deferred([this] { duplicateSelection(); });
            if (ImGui::MenuItem("Delete", "Delete"))
                deferred([this] { deleteSelection(); });
            if (ImGui::MenuItem("Align With View", "Ctrl+Shift+A"))
                deferred([this] { alignWithView(); });
            ImGui::Separator();
            if (ImGui::MenuItem("Copy Render Image", "Ctrl+Shift+C"))
                deferred([this] { copyRenderImage(); });
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Create Object"))
        {
            // Called between BeginMenu and EndMenu, so the items it adds land in this menu.
            createObjectMenu();
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Add Component"))
        {
            // Built only while the menu is open. The {1, 5} of Physics draws lines after Vehicle
            // (index 1) and MeshCollider (index 5), setting bodies, colliders and joints apart; a
            // kind inserted earlier in the list shifts these indexes.
            const ComponentGroup groups[] = {
                {"Audio", {ComponentKind::AudioSource, ComponentKind::AudioListener}, {}},
                {"Physics",
                 {ComponentKind::RigidBody, ComponentKind::Vehicle, ComponentKind::BoxCollider,
                  ComponentKind::SphereCollider, ComponentKind::CapsuleCollider, ComponentKind::MeshCollider,
                  ComponentKind::FixedJoint, ComponentKind::HingeJoint, ComponentKind::CharacterJoint},
                 {1, 5}},
                {"Navigation", {ComponentKind::NavMeshAgent, ComponentKind::NavMeshObstacle}, {}},
                {"Misc", {ComponentKind::Animation}, {}},
            };
            for (const ComponentGroup& group : groups)
            {
                // EndMenu may be called only when BeginMenu gave true, so a closed submenu skips
                // the rest of the turn.
                if (!ImGui::BeginMenu(group.menu))
                    continue;
                for (size_t index = 0; index < group.kinds.size(); ++index)
                {
                    // Copied and captured by value: the table is gone by the time the queued
                    // action runs.
                    const ComponentKind kind = group.kinds[index];
                    if (ImGui::MenuItem(AddComponentCommand::menuLabel(kind)))
                        deferred([this, kind] { addComponent(kind); });
                    for (size_t after : group.separatorsAfter)
                        if (after == index)
                            ImGui::Separator();
                }
                ImGui::EndMenu();
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Assets"))
        {
            // Both items open the same window; the argument is 1 for export and 0 for import.
            if (ImGui::MenuItem("Export Package"))
                deferred([] { assetsExporterWindow->show(1); });
            if (ImGui::MenuItem("Import Package"))
                deferred([] { assetsExporterWindow->show(0); });
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("View"))
        {
            // The flag is passed by value, so ImGui only draws the tick; the state changes when
            // the queued toggle runs.
            if (ImGui::MenuItem("Show Grid", nullptr, showGrid))
                deferred([this] { toggleGrid(); });
            // The tick needs both the scene node and the flag: without a navigation mesh node the
            // item shows unticked even while showNavMesh is true.
            const bool navMeshDrawn = engine.sceneManager->hasSceneNode("NavigationMesh_node_gizmo");
            if (ImGui::MenuItem("Show NavMesh", nullptr, navMeshDrawn && showNavMesh))
                deferred([this] { toggleNavMesh(); });
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Window"))
        {
            // These items pass the address of the flag, so ImGui flips it in place at the click
            // and nothing is queued. Each window pointer must be set before this menu can open.
            ImGui::MenuItem("Scene", nullptr, &sceneViewWindow->visible);
            ImGui::MenuItem("Inspector", nullptr, &inspectorWindow->visible);
            ImGui::MenuItem("Hierarchy", nullptr, &hierarchyWindow->visible);
            ImGui::MenuItem("Assets", nullptr, &assetsWindow->visible);
            ImGui::MenuItem("Lighting", nullptr, &lightingWindow->visible);
            ImGui::MenuItem("Navigation", nullptr, &navigationWindow->visible);
            ImGui::MenuItem("Terrain", nullptr, &terrainEditorWindow->visible);
            ImGui::MenuItem("Console", nullptr, &consoleWindow->visible);
            ImGui::MenuItem("Preview", nullptr, &previewWindow->visible);
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Help"))
        {
            // Needs no queue: aboutWindow.update() below follows in the same frame.
            if (ImGui::MenuItem("About Orvik Engine"))
                aboutWindow.show();
            ImGui::EndMenu();
        }
        // Taken before EndMainMenuBar, while the bar is still ImGui's current window; afterwards
        // the call would measure another one.
        bottom = ImGui::GetWindowSize().y;
        ImGui::EndMainMenuBar();
    }
    // Outside the if, so these three are updated even when the bar is not drawn; the toolbar then
    // starts at 0.
    updateToolbar(bottom);
    aboutWindow.update();
    fileDialog.update();
}

void MainWindow::updateToolbar(float top)
{
    toolbar.update(*this, top);
}

// Runs the command bound to a key and gives true when there was one, false when the key is left
// unhandled. Delete is queued like the menu items, while the Ctrl commands run within this call.
// The modifiers come from leftCtrlHeld and leftShiftHeld, so those must be up to date before the
// call.
bool MainWindow::handleCommandShortcut(int keycode)
{
    const bool ctrl = leftCtrlHeld;
    const bool shift = leftShiftHeld;
    // Tested before Ctrl, so Delete acts with or without modifiers.
    if (keycode == SDLK_DELETE)
    {
        addDeferredAction([this] { deleteSelection(); });
        return true;
    }
    if (!ctrl)
        return false;
    // Ctrl+N, O, Y and D act only without Shift: Ctrl+Shift with those letters is no command.
    if (shift && (keycode == SDLK_n || keycode == SDLK_o || keycode == SDLK_y || keycode == SDLK_d))
        return false;
    switch (keycode)
    {
    case SDLK_n: newScene(); return true;
    case SDLK_o: openSceneDialog(); return true;
    // Shift chooses between two commands here and for Z, so these letters are absent from the
    // Shift test above.
    case SDLK_s:
        if (shift)
            saveSceneAs();
        else
            saveScene();
        return true;
    case SDLK_z:
        if (shift)
            redoEdit();
        else
            undoEdit();
        return true;
    // A second binding for redo that the menu does not show.
    case SDLK_y: redoEdit(); return true;
    case SDLK_d: duplicateSelection(); return true;
    // Plain Ctrl+A, like plain Ctrl+C below, is no command here and is reported as unhandled.
    case SDLK_a:
        if (!shift)
            return false;
        alignWithView();
        return true;
    case SDLK_c:
        if (!shift)
            return false;
        copyRenderImage();
        return true;
    default: return false;
    }
}
