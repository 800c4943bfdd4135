#include "Support/Editor/EditorSession.h"

#include "Editor/AssetEditors/NavigationWindow.h"
#include "Editor/Project/ProgressDialog.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace
{
// Hovers down the Navigation window at the button's column until the button is under the pointer, then clicks it.
// The two buttons share a row: "Clear NavMesh" at the left, "Build NavMesh" after it.
bool clickNavigationButton(EditorSession& editor, const char* label)
{
    ImGuiWindow* window = ImGui::FindWindowByName("Navigation");
    if (!window)
        return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    float x = window->Pos.x + style.WindowPadding.x + 8.0f;
    if (std::string(label) == "Build NavMesh")
        x += ImGui::CalcTextSize("Clear NavMesh").x + style.FramePadding.x * 2 + style.ItemSpacing.x;
    const ImGuiID id = ImHashStr(label, 0, window->ID);
    for (float y = window->Pos.y + 4.0f; y < window->Pos.y + window->Size.y; y += 4.0f)
    {
        editor.hover(int(x), int(y));
        if (ImGui::GetCurrentContext()->HoveredId == id)
        {
            editor.press(SDL_BUTTON_LEFT, int(x), int(y));
            editor.release(SDL_BUTTON_LEFT, int(x), int(y));
            return true;
        }
    }
    return false;
}

// The scene's meshes take part in the build.
void markNavigationStatic()
{
    for (const char* name : {"Floor", "Box", "Crate", "Pillar"})
    {
        Ogre::SceneNode* node = engine.sceneManager->getSceneNode(name);
        asGameObject(node)->navigationStatic = true;
        node->getAttachedObject(0)->setQueryFlags(2);
    }
}
}

TEST(NavigationWindow, buildNavMeshBakesWithProgressShowsTheOverlayAndTheOutcome)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4); // past the frames that bring the Inspector forward
    editor.buildLitScene();
    markNavigationStatic();
    NavigationManager& navigation = *engine.navigationManager;
    navigation.setScenePath(editor.project + "Assets/Town.scene");
    // What the shell copies into the window when a scene opens, and the rows copy back when edited.
    navigation.cellSize = navigationWindow->cellSize = 0.25f;
    navigation.cellHeight = navigationWindow->cellHeight = 0.1f;
    navigation.walkableRadius = navigationWindow->walkableRadius = 0.3f;
    editor.window->showNavMesh = false;
    editor.window->layout->dock.selectWindow("Navigation");
    editor.turns(2);

    ASSERT_TRUE(clickNavigationButton(editor, "Build NavMesh"));
    editor.turns(2); // the deferred build runs after the frame of the click

    const std::string file = editor.project + "Assets/Town/Town.navmesh";
    EXPECT_TRUE(FileSystemHelpers::fileExists(file));
    ASSERT_NE(navigation.navMesh, nullptr);
    EXPECT_FALSE(navigationWindow->lastBuildFailed) << navigationWindow->lastResult;
    EXPECT_EQ(navigationWindow->lastResult.rfind("Built ", 0), 0u) << navigationWindow->lastResult;
    EXPECT_NE(navigationWindow->lastResult.find(file), std::string::npos);
    // The last progress report: all four tiles of the 20-unit floor at a quarter-unit cell.
    EXPECT_EQ(navMeshProgressDialog->statusText, "Baking NavMesh... 100%% (4/4 tiles)");
    EXPECT_FLOAT_EQ(navMeshProgressDialog->fraction, 1.0f);
    EXPECT_FALSE(navMeshProgressDialog->visible);
    // Shown, and remembered as shown.
    EXPECT_TRUE(editor.window->showNavMesh);
    EditorSettings settings;
    settings.load(editor.project + "Settings/Editor.settings");
    EXPECT_TRUE(settings.showNavMesh);
    ASSERT_TRUE(engine.sceneManager->hasSceneNode(NavigationManager::DEBUG_NODE_NAME));
    EXPECT_TRUE(
        engine.sceneManager->getSceneNode(NavigationManager::DEBUG_NODE_NAME)->getAttachedObject(0)->isVisible());
    editor.saveWindow(screenshotFolder() + "NavigationWindowBuilt.png");

    ASSERT_TRUE(clickNavigationButton(editor, "Clear NavMesh"));
    editor.turns(1);
    EXPECT_FALSE(FileSystemHelpers::fileExists(file));
    EXPECT_EQ(navigation.navMesh, nullptr);
    EXPECT_FALSE(engine.sceneManager->hasSceneNode(NavigationManager::DEBUG_NODE_NAME));
    editor.stop();
}

TEST(NavigationWindow, aBuildThatCannotWriteItsFileShowsTheFailure)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    editor.buildLitScene();
    markNavigationStatic();
    engine.navigationManager->setScenePath(""); // a scene never saved: nowhere to write
    navigationWindow->buildNavMesh();
    EXPECT_TRUE(navigationWindow->lastBuildFailed);
    EXPECT_EQ(navigationWindow->lastResult,
              "The build failed: the scene has not been saved, so the navigation mesh has no file");
    editor.stop();
}
