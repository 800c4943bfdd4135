#include "Support/Editor/EditorSession.h"

#include "Editor/Project/ProgressDialog.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationGeometry.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <DetourTileCache.h>
#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

// The editor started and settled, with the pointer outside its window; the run loop is then driven with bare
// turns, which draw only what the editor itself asks for.
class RunLoopIdle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.front());
        SDL_WarpMouseGlobal(0, 0);
        editor.turns(3);
        editor.writeLayoutNow();
        settle();
    }

    // Runs bare turns until one draws nothing; fails after 50.
    void settle() { ASSERT_GE(editor.settle(), 0) << "the editor still draws after 50 turns"; }

    // Bare turns for `seconds`; returns the frames drawn and sets `turns`.
    unsigned long framesOver(double seconds, int& turns)
    {
        const unsigned long before = editor.window->framesDrawn;
        const Clock::time_point start = Clock::now();
        turns = 0;
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds)
        {
            editor.window->runTurn();
            ++turns;
        }
        return editor.window->framesDrawn - before;
    }

    // One bare turn; true when it drew.
    bool turnDraws()
    {
        const unsigned long before = editor.window->framesDrawn;
        editor.window->runTurn();
        return editor.window->framesDrawn != before;
    }

    EditorSession editor;
};
}

TEST(Redraw, countsRequestedFramesAndMeetsDeadlines)
{
    Redraw::reset();
    EXPECT_FALSE(Redraw::takeFrame(1000));
    EXPECT_EQ(500u, Redraw::waitTime(1000, 500));

    // Requests do not add up: the larger one counts.
    Redraw::request(2);
    Redraw::request(1);
    EXPECT_EQ(0u, Redraw::waitTime(1000, 500));
    EXPECT_TRUE(Redraw::takeFrame(1000));
    EXPECT_TRUE(Redraw::takeFrame(1000));
    EXPECT_FALSE(Redraw::takeFrame(1000));

    // The earlier deadline counts; the wait ends at it and any frame meets it.
    Redraw::requestWithin(300, 1000);
    Redraw::requestWithin(100, 1000);
    Redraw::requestWithin(200, 1000);
    EXPECT_EQ(60u, Redraw::waitTime(1040, 500));
    EXPECT_FALSE(Redraw::takeFrame(1099));
    EXPECT_TRUE(Redraw::takeFrame(1100));
    EXPECT_FALSE(Redraw::takeFrame(1400));
    EXPECT_EQ(500u, Redraw::waitTime(1400, 500));
    Redraw::requestWithin(100, 2000);
    Redraw::request(1);
    EXPECT_TRUE(Redraw::takeFrame(2000));
    EXPECT_FALSE(Redraw::takeFrame(2200));

    // Across the wrap of SDL's 32-bit tick count.
    Redraw::requestWithin(100, 0xFFFFFFC0u);
    EXPECT_EQ(100u, Redraw::waitTime(0xFFFFFFC0u, 500));
    EXPECT_FALSE(Redraw::takeFrame(0xFFFFFFF0u));
    EXPECT_TRUE(Redraw::takeFrame(0x00000030u));
    Redraw::reset();
}

TEST_F(RunLoopIdle, withNothingHappeningTheLoopWaitsForInputInsteadOfDrawing)
{
    int turns = 0;
    EXPECT_EQ(0u, framesOver(1.5, turns));
    // Each turn waited for an event: a loop that spun or slept 25 ms would have turned dozens of times.
    EXPECT_LE(turns, 6);
}

TEST_F(RunLoopIdle, anEventWakesTheLoopForAFewFramesThatSettleTheInterface)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 5;
    event.motion.y = 5;
    SDL_PushEvent(&event);
    int drawn = 0;
    while (drawn < 20 && turnDraws())
        ++drawn;
    // One frame for the move, and at most two more while ImGui settles what it now hovers.
    EXPECT_GE(drawn, 1);
    EXPECT_LE(drawn, 3);
}

TEST_F(RunLoopIdle, aToastDrawsEveryTurnUntilItIsGoneAndKeepsItsLifeThroughTheWaitBeforeIt)
{
    int turns = 0;
    framesOver(1.5, turns);
    ToastNotifications::addToast("Scene saved", ToastNotifications::SaveIcon);
    ASSERT_TRUE(turnDraws());
    // The frame after the wait spans over 1.5 seconds, of which the toast loses a quarter second at most.
    ASSERT_EQ(2u, ToastNotifications::getToasts().size());
    EXPECT_GE(ToastNotifications::getToasts()[1].time, 19.49f);
    int drawn = 0;
    for (int turn = 0; turn < 10; ++turn)
        drawn += turnDraws() ? 1 : 0;
    EXPECT_EQ(10, drawn);

    // With the toasts gone, one more turn settles and then the loop waits.
    ToastNotifications::init();
    turnDraws();
    EXPECT_FALSE(turnDraws());
}

TEST_F(RunLoopIdle, aShownProgressDialogDrawsEveryTurnAndItsClosingIsDrawn)
{
    ProgressDialog dialog;
    dialog.show();
    EXPECT_TRUE(turnDraws());
    dialog.hide();
    EXPECT_TRUE(turnDraws());
    settle();
}

TEST_F(RunLoopIdle, aHeldRightButtonInTheSceneViewDrawsEveryTurnUntilReleased)
{
    const int x = editor.sceneCentreX();
    const int y = editor.sceneCentreY();
    SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
    editor.turns(2);
    settle();

    pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, x, y);
    int drawn = 0;
    for (int turn = 0; turn < 10; ++turn)
        drawn += turnDraws() ? 1 : 0;
    EXPECT_EQ(10, drawn) << "the camera flies each turn while the right button is held";

    pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, x, y);
    settle();
}

TEST_F(RunLoopIdle, aFileChangeSeenByTheWatcherWakesTheLoop)
{
    editor.folder.writeFile("Project/Assets/Notes.txt", "changed while the editor waits");
    // Without a wake-up every turn would wait and draw nothing.
    bool drawn = false;
    const Clock::time_point start = Clock::now();
    while (!drawn && Clock::now() - start < std::chrono::seconds(5))
        drawn = turnDraws();
    EXPECT_TRUE(drawn) << "no frame within 5 seconds of the change";
}

TEST_F(RunLoopIdle, aClickOnTheMenuBarOpensTheMenuInTheFramesItsEventsAskFor)
{
    ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    ASSERT_NE(nullptr, bar);
    // "File" is the bar's first menu.
    const int x = int(bar->Pos.x + 15.0f);
    const int y = int(bar->Pos.y + bar->Size.y * 0.5f);
    SDL_RaiseWindow(editor.window->getSdlWindow());
    SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
    editor.turns(2);
    settle();

    pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y);
    pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y);
    settle();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(1, g.OpenPopupStack.Size) << "the click opened no menu";
    ImGuiWindow* menu = g.OpenPopupStack[0].Window;
    ASSERT_NE(nullptr, menu);
    // Drawn, sized and shown in the last frame, not still hidden while ImGui measures it.
    EXPECT_TRUE(menu->WasActive);
    EXPECT_FALSE(menu->Hidden);
    EXPECT_GT(menu->Size.y, 50.0f);
    editor.saveWindow(screenshotFolder() + "RunLoopIdle-FileMenu.png");
}

TEST_F(RunLoopIdle, aParticleSystemInTheSceneKeepsTheSceneViewDrawing)
{
    Ogre::SceneNode* node = SceneObjectCreator::createParticleSystem(engine.sceneManager);
    editor.turns(1);
    int drawn = 0;
    for (int turn = 0; turn < 5; ++turn)
        drawn += turnDraws() ? 1 : 0;
    EXPECT_EQ(5, drawn);

    editor.window->destroyNodes({node->getName()});
    settle();
}

// The tile cache rebuilds one tile per frame after an obstacle changes: the idle editor keeps drawing until the
// last of them is done, so the mesh and its overlay never stay stale until the next input.
TEST_F(RunLoopIdle, theNavigationMeshKeepsTheEditorDrawingWhileObstaclesAreCarvedIn)
{
    NavigationManager& navigation = *engine.navigationManager;
    NavigationGeometry ground;
    ground.vertices = {0, 0, 0, 96, 0, 0, 96, 0, 96, 0, 0, 96};
    ground.triangles = {0, 2, 1, 0, 3, 2};
    ground.computeBounds();
    ASSERT_TRUE(navigation.buildFromGeometry(ground, {}).succeeded);
    navigation.buildDebugMesh();
    // Over the corner where four tiles meet: four rebuilds, one per frame.
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Crate");
    node->setPosition(48, 0, 48);
    auto* crate = new NavMeshObstacle(node);
    crate->size = Ogre::Vector3(3, 3, 3);
    asGameObject(node)->addComponent(crate);
    editor.turns(1);
    settle();
    ASSERT_NE(crate->obstacleRef, 0u);
    const dtTileCacheObstacle* held = navigation.tileCache->getObstacleByRef(crate->obstacleRef);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->state, DT_OBSTACLE_PROCESSED) << "the tiles under the crate were left for the next input";
    // The overlay, drawn again once the last tile was done, shows the hole without any input.
    editorCamera->getParentSceneNode()->setPosition(48, 70, 110);
    editorCamera->getParentSceneNode()->lookAt(Ogre::Vector3(48, 0, 48), Ogre::Node::TS_WORLD);
    editor.saveWindow(screenshotFolder() + "RunLoopIdle-NavigationCarved.png");

    editor.window->destroyNodes({node->getName()});
    navigation.clearNavMesh();
    settle();
}

TEST_F(RunLoopIdle, framesOfTheSettledEditorChangeNoSavedSettings)
{
    // Else ImGui's save timer would wake the waiting loop every 5 seconds.
    ImGui::GetCurrentContext()->SettingsDirtyTimer = 0.0f;
    editor.turns(3);
    EXPECT_EQ(0.0f, ImGui::GetCurrentContext()->SettingsDirtyTimer);
}

TEST_F(RunLoopIdle, aLayoutChangeIsWrittenToTheSettingsFileWithoutFurtherInput)
{
    const std::string file = editor.project + "Settings/imgui.ini";
    std::remove(file.c_str());
    ImGui::MarkIniSettingsDirty();
    editor.turns(1);
    const Clock::time_point start = Clock::now();
    while (!boost::filesystem::exists(file) && Clock::now() - start < std::chrono::seconds(10))
        editor.window->runTurn();
    EXPECT_TRUE(boost::filesystem::exists(file)) << "not written within 10 seconds of the change";
}
