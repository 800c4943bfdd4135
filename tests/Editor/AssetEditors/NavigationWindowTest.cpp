/*
 * Runs the navigation mesh window inside a started editor session and checks what a build and a
 * clear leave behind: the file beside the scene, the mesh in the manager, the overlay node, the
 * saved option and the result text. Input reaches the window in two ways, by pointer and text
 * events that need frames to be seen, or by calling its methods directly. The window, its progress
 * dialog and the engine are globals, so a test starts the session first and stops it last. Tests
 * that use the pointer bring the docked window to the front and run two frames before looking for
 * an item.
 */
#include "Support/Editor/EditorSession.h"
#include "WindowItems.h"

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

#include <cstring>
#include <string>

namespace
{
// The two buttons share a row: "Clear NavMesh" at the left, "Build NavMesh" after it.
bool clickNavigationButton(EditorSession& editor, const char* label)
{
    // ImGui knows a window by name once it has been drawn, so a lookup before the first frame
    // gives null and the click reports false.
    ImGuiWindow* window = ImGui::FindWindowByName("Navigation");
    if (!window)
        return false;
    // The label is compared as text, not as a pointer. The left button is aimed at 8 pixels inside
    // the window padding: with the window at 100 and a padding of 8, x is 116.
    const float x = std::string(label) == "Build NavMesh" ? secondButtonX(window, "Clear NavMesh")
                                                          : window->Pos.x + ImGui::GetStyle().WindowPadding.x + 8.0f;
    // ImGui makes an item's ID by hashing its label with the ID of the window as the seed. The
    // same hash finds the button here, as long as the window draws it without a further ID pushed
    // around it.
    return clickItem(editor, window, ImHashStr(label, 0, window->ID), x);
}

// The scene's meshes take part in the build.
void markNavigationStatic()
{
    // The names have to match nodes of the lit scene, and each node needs an attached object at
    // index 0 to take the query flags.
    for (const char* name : {"Floor", "Box", "Crate", "Pillar"})
    {
        Ogre::SceneNode* node = engine.sceneManager->getSceneNode(name);
        asGameObject(node)->navigationStatic = true;
        node->getAttachedObject(0)->setQueryFlags(2);
    }
}

// The lit scene with its meshes in the build, saved as "Town.scene", at the cell sizes that the shell would copy
// into the window when the scene opens.
NavigationManager& buildTown(EditorSession& editor)
{
    editor.buildLitScene();
    markNavigationStatic();
    NavigationManager& navigation = *engine.navigationManager;
    // The scene path decides where the mesh goes: "Assets/Town.scene" gives
    // "Assets/Town/Town.navmesh".
    navigation.setScenePath(editor.project + "Assets/Town.scene");
    navigation.cellSize = navigationWindow->cellSize = 0.25f;
    navigation.cellHeight = navigationWindow->cellHeight = 0.1f;
    navigation.walkableRadius = navigationWindow->walkableRadius = 0.3f;
    return navigation;
}
}

TEST(NavigationWindow, buildNavMeshBakesWithProgressShowsTheOverlayAndTheOutcome)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4); // past the frames that bring the Inspector forward
    NavigationManager& navigation = buildTown(editor);
    // Turned off first, so that finding it on after the build shows that the build did it.
    editor.window->showNavMesh = false;
    editor.window->layout->dock.selectWindow("Navigation");
    editor.turns(2);

    ASSERT_TRUE(clickNavigationButton(editor, "Build NavMesh"));
    editor.turns(2); // the deferred build runs after the frame of the click

    const std::string file = editor.project + "Assets/Town/Town.navmesh";
    EXPECT_TRUE(FileSystemHelpers::fileExists(file));
    ASSERT_NE(navigation.navMesh, nullptr);
    EXPECT_FALSE(navigationWindow->lastBuildFailed) << navigationWindow->lastResult;
    // A search with rfind from position 0 can match at the start alone, so this asks whether the
    // text begins with "Built ".
    EXPECT_EQ(navigationWindow->lastResult.rfind("Built ", 0), 0u) << navigationWindow->lastResult;
    EXPECT_NE(navigationWindow->lastResult.find(file), std::string::npos);
    // The last progress report: all four tiles of the 20-unit floor at a quarter-unit cell.
    EXPECT_EQ(navMeshProgressDialog->statusText, "Baking NavMesh... 100%% (4/4 tiles)");
    EXPECT_FLOAT_EQ(navMeshProgressDialog->fraction, 1.0f);
    EXPECT_FALSE(navMeshProgressDialog->visible);
    // Shown, and remembered as shown.
    EXPECT_TRUE(editor.window->showNavMesh);
    // A new settings object read from disk shows that the option was written to the file, not
    // merely changed in memory.
    EditorSettings settings;
    settings.load(editor.project + "Settings/Editor.settings");
    EXPECT_TRUE(settings.showNavMesh);
    // Asserted before the node is fetched, because OGRE throws when asked for a scene node that
    // does not exist.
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
    // Called directly, without the button, so the result can be read at once and no frames are
    // run.
    navigationWindow->buildNavMesh();
    EXPECT_TRUE(navigationWindow->lastBuildFailed);
    EXPECT_EQ(navigationWindow->lastResult,
              "The build failed: the scene has not been saved, so the navigation mesh has no file");
    editor.stop();
}

namespace
{
// The input `id` in the Navigation window's second column: its row, or -1, and the column `x` it was found at.
int findSettingRow(EditorSession& editor, const char* id, int& x)
{
    ImGuiWindow* window = ImGui::FindWindowByName("Navigation");
    if (!window)
        return -1;
    // Three quarters of the width is the middle of the second of two equal columns: a window at
    // 100 that is 400 wide gives 400.
    x = int(window->Pos.x + window->Size.x * 0.75f);
    return hoverItem(editor, window, ImHashStr(id, 0, window->ID), float(x));
}

void typeText(EditorSession& editor, const std::string& text)
{
    // The event is zeroed and the copy stops one byte short of the buffer, so the text stays
    // terminated; a longer text is cut there.
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text.c_str(), sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
    editor.turns(1);
}
}

TEST(NavigationWindow, typingACellSizeSetsTheManagerInThatFrameAndTheNextBuildUsesIt)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4);
    NavigationManager& navigation = buildTown(editor);
    editor.window->layout->dock.selectWindow("Navigation");
    editor.turns(2);

    int x = 0;
    const int y = findSettingRow(editor, "##cell_size", x);
    ASSERT_GE(y, 0);
    editor.press(SDL_BUTTON_LEFT, x, y); // a number field selects its text when clicked
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(1);
    typeText(editor, "0.5");
    // Not confirmed yet: the typed value already reached the manager.
    EXPECT_FLOAT_EQ(navigation.cellSize, 0.5f);
    EXPECT_FLOAT_EQ(navigationWindow->cellSize, 0.5f);
    // The key is down for one frame and up for the next, so ImGui sees a full key press that
    // confirms the field.
    editor.key(SDL_SCANCODE_RETURN, true);
    editor.turns(1);
    editor.key(SDL_SCANCODE_RETURN, false);
    editor.turns(1);

    // 20 units at half a unit are 40 cells: one tile, where a quarter unit made four.
    navigationWindow->buildNavMesh();
    EXPECT_FALSE(navigationWindow->lastBuildFailed) << navigationWindow->lastResult;
    EXPECT_EQ(navMeshProgressDialog->statusText, "Baking NavMesh... 100%% (1/1 tiles)");
    editor.stop();
}

TEST(NavigationWindow, aReportOfHalfTheTilesShowsItsTextAndAHalfFilledBar)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4);
    editor.window->layout->dock.selectWindow("Navigation"); // the progress window is drawn by its owner's
    editor.turns(2);
    navMeshProgressDialog->show();
    // The arguments are the percentage, the number of tiles and the tiles done, in that order: 50,
    // 16 and 8 read as "8/16".
    navigationWindow->reportProgress(50, 16, 8);
    EXPECT_EQ(navMeshProgressDialog->statusText, "Baking NavMesh... 50%% (8/16 tiles)");
    // The stored text keeps the percent sign doubled, as a printf format needs it; the displayed
    // form has it once.
    EXPECT_EQ(ProgressDialog::displayedStatus(navMeshProgressDialog->statusText), "Baking NavMesh... 50% (8/16 tiles)");
    EXPECT_FLOAT_EQ(navMeshProgressDialog->fraction, 0.5f);
    editor.turns(2);

    // The bar's filled run against the whole bar, along the row through its middle.
    ImGuiWindow* window = ImGui::FindWindowByName("Baking NavMesh");
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = editor.readWindow(width, height);
    const ImVec4 fill = ImGui::GetStyle().Colors[ImGuiCol_PlotHistogram];
    const ImVec4 frame = ImGui::GetStyle().Colors[ImGuiCol_FrameBg];
    // Style colours run from 0 to 1 and pixels from 0 to 255. A channel may be off by less than 40
    // levels, which leaves room for blending; alpha is not compared.
    auto near = [](const unsigned char* p, const ImVec4& c) {
        return std::abs(p[0] - c.x * 255) < 40 && std::abs(p[1] - c.y * 255) < 40 && std::abs(p[2] - c.z * 255) < 40;
    };
    int bestFilled = 0, bestTotal = 0;
    for (int y = int(window->Pos.y); y < int(window->Pos.y + window->Size.y) && y < height; ++y)
    {
        int filled = 0, total = 0;
        for (int x = int(window->Pos.x); x < int(window->Pos.x + window->Size.x) && x < width; ++x)
        {
            // Pixels lie row after row with three bytes each: in an 800 pixel wide image, x 10 and
            // y 2 start at byte (2 * 800 + 10) * 3 = 4830.
            const unsigned char* p = &pixels[(size_t(y) * width + x) * 3];
            filled += near(p, fill);
            total += near(p, fill) || near(p, frame);
        }
        // The row with the most filled pixels is taken as the bar. Rows crossed by text or outside
        // the bar count fewer, and on a tie the first row stays.
        if (filled > bestFilled)
        {
            bestFilled = filled;
            bestTotal = total;
        }
    }
    // Without a bar the total would be 0 and the ratio below meaningless, so more than 40 matching
    // pixels are required first.
    ASSERT_GT(bestTotal, 40);
    EXPECT_NEAR(double(bestFilled) / bestTotal, 0.5, 0.1);
    editor.saveWindow(screenshotFolder() + "NavigationWindowHalfProgress.png");
    navMeshProgressDialog->hide();
    editor.stop();
}

TEST(NavigationWindow, clearNavMeshDeletesTheFileBesideASceneInAFolder)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4);
    engine.navigationManager->setScenePath(editor.project + "Assets/Levels/Castle.scene");
    const std::string file = editor.project + "Assets/Levels/Castle/Castle.navmesh";
    FileSystemHelpers::createDirectory(editor.project + "Assets/Levels/Castle/", true);
    // The contents do not matter here, since the check is whether the file exists.
    FileSystemHelpers::writeTextFile(file, "mesh");
    editor.window->layout->dock.selectWindow("Navigation");
    editor.turns(2);
    ASSERT_TRUE(clickNavigationButton(editor, "Clear NavMesh"));
    editor.turns(1);
    EXPECT_FALSE(FileSystemHelpers::fileExists(file));
    // The clear removes the mesh file and leaves its folder in place.
    EXPECT_TRUE(FileSystemHelpers::fileExists(editor.project + "Assets/Levels/Castle/"));
    editor.stop();
}

TEST(NavigationWindow, aBuildTurnsTheSavedShowNavMeshOptionOn)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    editor.buildLitScene();
    markNavigationStatic();
    engine.navigationManager->setScenePath(editor.project + "Assets/Town.scene");
    engine.navigationManager->cellSize = 0.5f;
    // Off in the window and in the file.
    editor.window->showNavMesh = false;
    // The file is loaded before it is saved again, so the other settings in it keep their values.
    EditorSettings off;
    off.load(settingsPath + "Editor.settings");
    off.showNavMesh = false;
    off.save(settingsPath + "Editor.settings");

    navigationWindow->buildNavMesh();
    EXPECT_TRUE(editor.window->showNavMesh);
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    EXPECT_TRUE(settings.showNavMesh);
    editor.stop();
}
