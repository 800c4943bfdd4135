/*
 * Draws the window that edits the navigation mesh settings and builds or clears the mesh. update()
 * writes each edited value straight to the NavigationManager, clears at once, but queues a build
 * as a deferred action so that it runs outside the drawing of the window. The build feeds the
 * progress dialog through reportProgress and leaves its outcome in lastResult and lastBuildFailed,
 * which later calls of update() show. The constructor has to come first, since it creates the
 * global dialog the other methods use.
 */
#include "Editor/AssetEditors/NavigationWindow.h"

#include "Editor/Project/ProgressDialog.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <imgui.h>
#include <imgui_internal.h>

NavigationWindow* navigationWindow = nullptr;
// Owned by the NavigationWindow: its constructor creates the dialog, and its destructor deletes it
// and sets this back to null.
ProgressDialog* navMeshProgressDialog = nullptr;

NavigationWindow::NavigationWindow()
{
    navMeshProgressDialog = new ProgressDialog();
    navMeshProgressDialog->setTitle("Baking NavMesh");
}

NavigationWindow::~NavigationWindow()
{
    delete navMeshProgressDialog;
    navMeshProgressDialog = nullptr;
}

void NavigationWindow::update()
{
    if (!visible)
        return;
    NavigationManager* navigation = engine.navigationManager;
    if (ImGui::Begin("Navigation", &visible, ImGuiWindowFlags_NoCollapse))
    {
        // Pairs each field of the window with the matching member of NavigationManager through a
        // pointer to member, so one loop serves them all. A new setting needs only a new row with
        // an id of its own, as ImGui tells the inputs apart by id.
        const struct
        {
            const char* label;
            const char* id;
            float* value;
            float NavigationManager::*setting;
        } rows[] = {
            {"Walkable slope angle", "##walkable_slope_angle", &walkableSlopeAngle,
             &NavigationManager::walkableSlopeAngle},
            {"Walkable height", "##walkable_height", &walkableHeight, &NavigationManager::walkableHeight},
            {"Walkable climb", "##walkable_climb", &walkableClimb, &NavigationManager::walkableClimb},
            {"Walkable radius", "##walkable_radius", &walkableRadius, &NavigationManager::walkableRadius},
            {"Max edge length", "##max_edge_length", &maxEdgeLength, &NavigationManager::maxEdgeLength},
            {"Max simplification error", "##max_simplification_error", &maxSimplificationError,
             &NavigationManager::maxSimplificationError},
            {"Min region area", "##min_region_area", &minRegionArea, &NavigationManager::minRegionArea},
            {"Merge region area", "##merge_region_area", &mergeRegionArea, &NavigationManager::mergeRegionArea},
            {"Cell size", "##cell_size", &cellSize, &NavigationManager::cellSize},
            {"Cell height", "##cell_height", &cellHeight, &NavigationManager::cellHeight},
        };
        for (const auto& row : rows)
        {
            ImGui::BeginColumns("lightingWindowColumns1", 2,
                                ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
            ImGui::TextUnformatted(row.label);
            ImGui::NextColumn();
            ImGui::PushItemWidth(-1);
            // InputFloat stands first so that the field is drawn and editable even without a
            // manager; the value is copied only when the user changed it. The two zero steps leave
            // out the plus and minus buttons.
            if (ImGui::InputFloat(row.id, row.value, 0.0f, 0.0f, "%.3f") && navigation)
                navigation->*row.setting = *row.value;
            ImGui::PopItemWidth();
            ImGui::EndColumns();
        }
        if (ImGui::Button("Clear NavMesh"))
            clearNavMesh();
        ImGui::SameLine();
        if (ImGui::Button("Build NavMesh") && mainWindow)
            mainWindow->addDeferredAction([this] { buildNavMesh(); });
        if (!lastResult.empty())
        {
            if (lastBuildFailed)
                ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.4f, 0.4f, 1.0f));
            // The text goes through "%s" because it can hold a file path or an error message,
            // whose percent signs would otherwise be read as format codes.
            ImGui::TextWrapped("%s", lastResult.c_str());
            if (lastBuildFailed)
                ImGui::PopStyleColor();
        }
    }
    // ImGui requires End for every Begin, even when Begin returns false for a collapsed window.
    ImGui::End();
    navMeshProgressDialog->update();
}

// Deletes the saved file, if there is one, as well as the mesh in memory, and removes the message
// about the last build.
void NavigationWindow::clearNavMesh()
{
    NavigationManager* navigation = engine.navigationManager;
    if (!navigation)
        return;
    const std::string path = navigation->navMeshFilePath();
    if (!path.empty() && FileSystemHelpers::fileExists(path))
        FileSystemHelpers::deleteFile(path);
    navigation->clearNavMesh();
    lastResult.clear();
}

void NavigationWindow::buildNavMesh()
{
    NavigationManager* navigation = engine.navigationManager;
    if (!navigation)
        return;
    if (mainWindow)
    {
        mainWindow->showNavMesh = true;
        // The stored settings are loaded before the flag is set, so that saving keeps the other
        // values in the file.
        EditorSettings settings;
        settings.load(settingsPath + "Editor.settings");
        settings.showNavMesh = true;
        settings.save(settingsPath + "Editor.settings");
    }
    navMeshProgressDialog->show();
    // The call returns only when the build has ended, so the dialog can be hidden right after it,
    // whether the build succeeded or not.
    const NavigationBuildResult result =
        navigation->buildNavMesh([this](int percent, int total, int done) { reportProgress(percent, total, done); });
    navMeshProgressDialog->hide();
    // The build made the overlay anew; it follows the show-navmesh flag like one that was loaded.
    if (Ogre::SceneManager* scene = engine.sceneManager)
    {
        if (scene->hasSceneNode(NavigationManager::DEBUG_NODE_NAME))
            asGameObject(scene->getSceneNode(NavigationManager::DEBUG_NODE_NAME))->setEnabled(true, true, false, true);
    }
    lastBuildFailed = !result.succeeded;
    if (result.succeeded)
        lastResult = "Built " + std::to_string(result.navMeshTiles) + " tiles with " + std::to_string(result.polygons) +
                     " polygons from " + std::to_string(result.triangles) + " triangles; saved to " + result.filePath;
    else
        lastResult = "The build failed: " + result.error;
}

// Note the order of the arguments, total before done: (45, 200, 90) reads "90/200 tiles" and sets
// the bar to 0.45.
void NavigationWindow::reportProgress(int percent, int total, int done)
{
    navMeshProgressDialog->setStatusText("Baking NavMesh... " + std::to_string(percent) + "%% (" +
                                         std::to_string(done) + "/" + std::to_string(total) + " tiles)");
    navMeshProgressDialog->setProgress(static_cast<float>(percent) / 100.0f);
}
