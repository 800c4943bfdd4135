/*
 * Runs the script calls for input, screen, cursor, time, scene loading and logging against a real
 * engine and compares the text they return. Most tests set engine or input state natively, then
 * ask a probe what a script would see. Others place a script on a node, send it frames with
 * update() and read what it recorded. Those switch to RuntimeMode first, since the fixture starts
 * in the editor. Console lines are taken at the end of a step, which also empties the console for
 * the next one.
 */
#include "ApiIoCallsSupport.h"

#include "Engine/Core/InputManager.h"
#include "Engine/Scripting/InternalCalls.h"

#include <SDL.h>

#include <map>

namespace
{
using ApiIoCalls = ScriptApiEngine;

}

// Needs no engine, as it only reads the registration table. Classes that are absent from the map
// are passed over, so the map has to be edited by hand when a listed class gains or loses a call.
TEST(ApiIoCallCounts, EachClassRegistersItsCalls)
{
    const std::map<std::string, int> expected = {
        {"Input", 10},          {"Screen", 2},       {"Cursor", 4},       {"Time", 4},         {"SceneManager", 2},
        {"Debug", 1},           {"PlayerPrefs", 10}, {"Animation", 7},    {"AudioSource", 18}, {"NavMeshAgent", 10},
        {"AudioListener", 4},   {"Collider", 4},     {"MeshCollider", 2}, {"BoxCollider", 2},  {"SphereCollider", 2},
        {"CapsuleCollider", 4}, {"Vehicle", 5}};
    int found = 0;
    for (const InternalCalls::ScriptClass& scriptClass : InternalCalls::scriptClasses())
    {
        auto count = expected.find(scriptClass.name);
        if (count != expected.end())
        {
            EXPECT_EQ(int(scriptClass.calls().size()), count->second) << scriptClass.name;
            ++found;
        }
    }
    // The loop visits registered classes only, so a listed class that is not registered at all
    // would go unnoticed without this total.
    EXPECT_EQ(found, int(expected.size()));
}

TEST_F(ApiIoCalls, inTheEditorNoInputIsReportedAndTheScreenIsTheWindow)
{
    struct Case
    {
        const char* method;
        std::string argument;
        std::string expected;
    };
    // The codes lie on both sides of the valid range: 1023 and 31 are inside, while 1024, 32 and
    // the negative ones must answer False instead of indexing a table.
    const Case cases[] = {
        {"Key", "0", "False,False,False"},     {"Key", "32", "False,False,False"},
        {"Key", "1023", "False,False,False"},  {"Key", "1024", "False,False,False"}, // past the entered codes
        {"Key", "-1", "False,False,False"},    {"Button", "0", "False,False,False"},
        {"Button", "31", "False,False,False"}, {"Button", "32", "False,False,False"}, // past the button tables
        {"Button", "-5", "False,False,False"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe(c.method, {c.argument}), c.expected) << c.method << " " << c.argument;
    EXPECT_EQ(probe("Cursor"), "(0, 0) (0, 0) (0, 0) (0, 0)");
    // The test host's window is 320 by 240 pixels.
    EXPECT_EQ(probe("Screen"), "320x240");
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}

TEST_F(ApiIoCalls, aScriptReadsTheKeyAndTheMouseThatTheGameReported)
{
    engine.runMode = Engine::RuntimeMode;
    engine.currentScenePath = project.path() + "Assets/Level.scene";
    addScript(addNode("Player"), "InputReader");

    // The three flags are held, went down and went up, in the order in which the script prints
    // them. A key pressed in this frame is therefore true, true, false.
    InputManager::setKeyState(32, true, true, false);
    InputManager::setMouseButtonState(0, true, true, false);
    // The arguments are the movement, the position in pixels and the position as a fraction of the
    // window. The record prints the pixel position first and then the movement.
    InputManager::setCursor(Ogre::Vector2(3, -2), Ogre::Vector2(640.5f, 360), Ogre::Vector2(0.5f, 0.5f));
    InputManager::setMouseWheel(Ogre::Vector2(0, 1));
    update();
    // The next frame: the key is still held, the button went up, nothing moved.
    InputManager::setKeyState(32, true, false, false);
    InputManager::setMouseButtonState(0, false, false, true);
    InputManager::setCursor(Ogre::Vector2(0, 0), Ogre::Vector2(640.5f, 360), Ogre::Vector2(0.5f, 0.5f));
    InputManager::setMouseWheel(Ogre::Vector2(0, 0));
    update();
    // Only the key changes in this frame. The button and the cursor keep what the second frame
    // set, so the third record repeats their values.
    InputManager::setKeyState(32, false, false, true);
    update();

    EXPECT_EQ(takeRecord(), "space True,True,False; left True,True; at (640.5, 360) moved (3, -2) wheel (0, 1)\n"
                            "space True,False,False; left False,False; at (640.5, 360) moved (0, 0) wheel (0, 0)\n"
                            "space False,False,True; left False,False; at (640.5, 360) moved (0, 0) wheel (0, 0)\n");
    // The record prints just two of the button's flags. This probe shows the third one, went up,
    // which is still set from the second frame.
    EXPECT_EQ(probe("Button", {"0"}), "False,False,True");
    EXPECT_EQ(probe("Cursor"), "(640.5, 360) (0.5, 0.5) (0, 0) (0, 0)");
}

TEST_F(ApiIoCalls, timeGivesTheFrameTimeItsRateAndAScaleThatIsNeverNegative)
{
    struct Case
    {
        float frameTime; // seconds
        std::string expected;
    };
    // The expected text is frame time, frame rate and time scale. The rate is the reciprocal cut
    // to an int: 1 / 0.016 is about 62.5 and gives 62, and 1 / 2.5 is 0.4 and gives 0. For 0.1 the
    // quotient is about 9.99999985, which a float would round to 10, so a 9 needs the division
    // done in higher precision.
    const Case cases[] = {
        {0.016f, "0.016 62 1"},
        // Truncated: the float nearest 0.1 is a little more than 0.1.
        {0.1f, "0.1 9 1"},
        {0.25f, "0.25 4 1"},
        {1.0f, "1 1 1"},
        {2.5f, "2.5 0 1"},
        // Before the first frame: no division by zero.
        {0.0f, "0 0 1"},
        // No frame rate overflows an int.
        {1e-30f, "1E-30 2147483647 1"},
    };
    for (const Case& c : cases)
    {
        engine.deltaTime = c.frameTime;
        EXPECT_EQ(probe("Clock"), c.expected) << c.frameTime;
    }

    // Negative scales are raised to 0, even one as small as -0.001, while 0 itself and values
    // above 1 are taken as they are.
    const std::pair<const char*, const char*> scales[] = {
        {"-1", "0"}, {"0.5", "0.5"}, {"0", "0"}, {"-0.001", "0"}, {"3", "3"}};
    for (const auto& [set, read] : scales)
        EXPECT_EQ(probe("SetTimeScale", {set}), read) << set;
    EXPECT_FLOAT_EQ(engine.timeScale, 3.0f);
    // TearDown does not reset the time scale, so a test that changes it puts back 1.
    engine.timeScale = 1.0f;
}

TEST_F(ApiIoCalls, aScriptSlowsTheGameDownAfterAFewFrames)
{
    engine.runMode = Engine::RuntimeMode;
    engine.currentScenePath = project.path() + "Assets/Level.scene";
    addScript(addNode("Director"), "SlowMotion");
    engine.deltaTime = 0.016f;
    update();
    update();
    update();
    // The script halves the scale in its third frame. The frame time and rate stay at 0.016 and
    // 62, so they are reported unscaled.
    EXPECT_EQ(takeRecord(), "0.016 62 1\n0.016 62 1\n0.016 62 0.5\n");
    EXPECT_FLOAT_EQ(engine.timeScale, 0.5f);
    engine.timeScale = 1.0f;
}

TEST_F(ApiIoCalls, theLoadedSceneIsRelativeToTheAssetsAndARequestOnlyRemembersItsPath)
{
    const std::string assets = engine.getAssetsPath();
    EXPECT_EQ(probe("LoadedScene"), "");
    engine.currentScenePath = assets + "Levels/First.scene";
    EXPECT_EQ(probe("LoadedScene"), "Levels/First.scene");
    // A scene outside the assets folder has no relative form, so the script gets the full path.
    engine.currentScenePath = "/elsewhere/Outside.scene";
    EXPECT_EQ(probe("LoadedScene"), "/elsewhere/Outside.scene");
    engine.currentScenePath = assets + "Levels/First.scene";

    probe("LoadScene", {"Levels/Second.scene"});
    EXPECT_EQ(runtime->sceneToLoad, assets + "Levels/Second.scene");
    // The request is only stored in sceneToLoad. The open scene stays the current one, and nothing
    // is loaded during the call.
    EXPECT_EQ(engine.currentScenePath, assets + "Levels/First.scene");
    // An absolute path below the assets folder is taken as well.
    probe("LoadScene", {assets + "Levels/Bonus.scene"});
    EXPECT_EQ(runtime->sceneToLoad, assets + "Levels/Bonus.scene");
    probe("LoadScene", {"Levels/./Bonus/../Third.SCENE"});
    EXPECT_EQ(runtime->sceneToLoad, assets + "Levels/Third.SCENE");
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");

    struct Refused
    {
        std::string path;
        std::string message;
    };
    const std::string notInside = "' is not inside the project's assets folder\n";
    const std::string prefix = "OrvikEngine.SceneManager::INTERNAL_load_scene: the path '";
    // The first four have the right extension and fail on their place alone, and the next two fail
    // on the extension alone. The "<null>" argument yields the same message as the empty text,
    // with nothing between the quotes, so a null path counts as empty.
    const Refused refused[] = {
        {"../x.scene", prefix + "../x.scene" + notInside},
        {"Levels/../../x.scene", prefix + "Levels/../../x.scene" + notInside},
        {"/tmp/x.scene", prefix + "/tmp/x.scene" + notInside},
        {assets + "../x.scene", prefix + assets + "../x.scene" + notInside},
        {"Levels/Second.prefab", prefix + "Levels/Second.prefab' is not a .scene file\n"},
        {"Levels", prefix + "Levels' is not a .scene file\n"},
        {"", prefix + notInside},
        {"<null>", prefix + notInside},
    };
    for (const Refused& r : refused)
    {
        EXPECT_EQ(probe("LoadScene", {r.path}), "") << r.path;
        EXPECT_EQ(takeConsole(ScriptRuntime::LogError), r.message) << r.path;
        // A refused request leaves the earlier one standing, here the last path that was accepted
        // above.
        EXPECT_EQ(runtime->sceneToLoad, assets + "Levels/Third.SCENE") << r.path;
    }
}

TEST_F(ApiIoCalls, aScriptAsksForTheNextLevelAndLogsIt)
{
    engine.runMode = Engine::RuntimeMode;
    const std::string assets = engine.getAssetsPath();
    engine.currentScenePath = assets + "Levels/First.scene";
    addScript(addNode("Exit"), "LevelExit", {{"nextLevel", "Levels/Second.scene"}});
    // Standard output is captured around the frame alone, so it holds just what the script logged
    // in its Update.
    testing::internal::CaptureStdout();
    update();
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(takeRecord(), "Levels/First.scene -> Levels/Second.scene\n");
    EXPECT_EQ(runtime->sceneToLoad, assets + "Levels/Second.scene");
    EXPECT_EQ(engine.currentScenePath, assets + "Levels/First.scene");
    EXPECT_EQ(output, "leaving Levels/First.scene\n");
    EXPECT_EQ(takeConsole(ScriptRuntime::LogInfo), "leaving Levels/First.scene\n");
}

TEST_F(ApiIoCalls, debugWritesEachMessageAsOneLineAndNothingForNull)
{
    testing::internal::CaptureStdout();
    probe("Log", {"Zoë found 3 keys"});
    probe("Log", {"<null>"});
    probe("Log", {""});
    // Two line ends follow from three calls: one closes the text, one is the empty message's blank
    // line, and the null adds none.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Zoë found 3 keys\n\n");
    EXPECT_EQ(takeConsole(ScriptRuntime::LogInfo), "Zoë found 3 keys\n\n");
}

TEST_F(ApiIoCalls, aConstructorThatGrabsTheMouseLeavesTheEditorsMouseFree)
{
    // SDL's cursor state belongs to the whole process, so the test first makes sure that it starts
    // out visible.
    ASSERT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    addScript(addNode("Camera"), "MouseLook");
    // The script's view of what it asked for.
    EXPECT_EQ(probe("SetCursor", {"", ""}), "True,False");
    // The editor's mouse.
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Ends unlocked and visible; the next test's first probe expects an unlocked cursor without
    // setting the lock itself.
    EXPECT_EQ(probe("SetCursor", {"False", "True"}), "False,True");
}

TEST_F(ApiIoCalls, inTheGameAHiddenCursorStaysHiddenWhenItIsUnlocked)
{
    engine.runMode = Engine::RuntimeMode;
    EXPECT_EQ(probe("SetCursor", {"", "False"}), "False,False");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // Locking and visibility are separate settings: releasing the lock must not bring back a
    // cursor that the script hid.
    EXPECT_EQ(probe("SetCursor", {"False", ""}), "False,False");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(probe("SetCursor", {"", "True"}), "False,True");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(probe("SetCursor", {"True", ""}), "True,True");
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
    // Releases the mouse again, which leaves SDL with a visible, free cursor for whatever test
    // runs next in the process.
    EXPECT_EQ(probe("SetCursor", {"False", ""}), "False,True");
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
}
