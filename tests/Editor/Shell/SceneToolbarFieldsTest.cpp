// The scene toolbar's number fields and the camera values of "Editor.settings" in the real editor: a value the
// editor camera cannot take (OGRE asserts on it) is refused with a console line, typed or read at start-up.
#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewInput.h"
#include "Editor/Shell/SceneViewWindow.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>

namespace
{
// Compares the 18 characters of "Scene/SceneToolbar" and ignores the id that ImGui appends to a
// child window's name. Returns nullptr when the toolbar is not drawn in the current frame.
ImGuiWindow* sceneToolbar()
{
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::strncmp(window->Name, "Scene/SceneToolbar", 18) == 0 && window->Active)
            return window;
    return nullptr;
}

// Puts the message type in front as a number, so that one comparison covers both kind and text;
// this is where the leading "3 " in the expected lines comes from.
std::vector<std::string> consoleLines()
{
    std::vector<std::string> lines;
    for (const ConsoleMessage& message : consoleWindow->messages)
        lines.push_back(std::to_string(message.type) + " " + message.text);
    return lines;
}

// The toolbar's number fields, found once by hovering along the toolbar.
class ToolbarFields
{
public:
    explicit ToolbarFields(EditorSession& editor) : editor(editor) {}

    // Clicks the field `id` (which selects its text) and types `text` one character a turn, then Return. After
    // every keystroke `check` looks at the editor camera.
    ::testing::AssertionResult type(const char* id, const std::string& text, const std::function<void()>& check)
    {
        ImGuiWindow* toolbar = sceneToolbar();
        if (!toolbar)
            return ::testing::AssertionFailure() << "the scene toolbar is not shown";
        // Rebuilds the id ImGui gives the field: its label hashed with the window's id as the
        // seed. This matches only while the toolbar draws the field without pushing a further id.
        const ImGuiID field = ImHashStr(id, 0, toolbar->ID);
        const int y = int(toolbar->Pos.y + toolbar->Size.y * 0.5f);
        auto found = places.find(field);
        // Probes every 8 pixels, from 2 pixels inside the left edge, until ImGui reports the field
        // as hovered. A field already in the map skips the search, which relies on the toolbar's
        // layout staying the same during the test.
        for (float x = toolbar->Pos.x + 2.0f; found == places.end() && x < toolbar->Pos.x + toolbar->Size.x; x += 8.0f)
        {
            editor.hover(int(x), y);
            if (ImGui::GetCurrentContext()->HoveredId == field)
                found = places.emplace(field, int(x)).first;
        }
        if (found == places.end())
            return ::testing::AssertionFailure() << id << " is not under the pointer anywhere on the toolbar";
        // Needed for a remembered field as well, since the pointer may be resting on another one,
        // and ImGui takes a click for the item that is hovered.
        editor.hover(found->second, y);
        editor.press(SDL_BUTTON_LEFT, found->second, y);
        editor.release(SDL_BUTTON_LEFT, found->second, y);
        if (ImGui::GetActiveID() != field)
            return ::testing::AssertionFailure() << id << " did not take the click";
        // One event and one frame per character make the toolbar see each partial text: "-1e3"
        // passes through "-", "-1" and "-1e". The event is zeroed, so the single byte is a
        // terminated string; this suits ASCII input.
        for (char character : text)
        {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.text[0] = character;
            SDL_PushEvent(&event);
            editor.turns(1);
            // A failed ASSERT inside check leaves only that callback. The failure is recorded, but
            // typing goes on and this method can still report success.
            check();
        }
        editor.key(SDL_SCANCODE_RETURN, true);
        editor.key(SDL_SCANCODE_RETURN, false);
        editor.turns(1);
        check();
        return ::testing::AssertionSuccess();
    }

private:
    EditorSession& editor;
    std::map<ImGuiID, int> places; // window x of each field found
};

// Reads the file and not the camera, to tell what was saved from what is in use.
float storedFarClip(const EditorSession& editor)
{
    EditorSettings settings;
    settings.load(editor.project + "Settings/Editor.settings");
    return settings.farClipDistance;
}
}

TEST(SceneToolbarFields, aFarClipTypedKeyByKeyIsRefusedUntilTheCameraCanTakeIt)
{
    // The lines are compared exactly and in order. Typing "-1e39" is refused at -1, at -1000
    // ("-1e3") and at -inf, as 1e39 is beyond a float. Typing "1e39" is accepted at 1 and at 1000,
    // so the camera stays at 1000 when inf is refused.
    const struct
    {
        const char* typed;
        float farClip; // after Return
        std::vector<std::string> lines;
    } cases[] = {
        {"-1", 5500.0f,
         {"3 Scene toolbar: the far clip distance -1 is refused: it must be a number above the near clip of 0.5"}},
        // "0" and "0." are the same number: one line for both.
        {"0.2", 5500.0f,
         {"3 Scene toolbar: the far clip distance 0 is refused: it must be a number above the near clip of 0.5",
          "3 Scene toolbar: the far clip distance 0.2 is refused: it must be a number above the near clip of 0.5"}},
        {"-1e39", 5500.0f,
         {"3 Scene toolbar: the far clip distance -1 is refused: it must be a number above the near clip of 0.5",
          "3 Scene toolbar: the far clip distance -1000 is refused: it must be a number above the near clip of 0.5",
          "3 Scene toolbar: the far clip distance -inf is refused: it must be a number above the near clip of 0.5"}},
        // Each keystroke on the way that the camera can take is taken.
        {"1e39", 1000.0f,
         {"3 Scene toolbar: the far clip distance inf is refused: it must be a number above the near clip of 0.5"}},
        {"800", 800.0f, {}},
    };
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    ToolbarFields fields(editor);
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.typed);
        // The cases share one editor, so the camera and the console go back to a known state
        // before each; otherwise the distance left by the previous case would show up as this
        // one's result.
        editorCamera->setFarClipDistance(5500.0f);
        consoleWindow->clear();
        ASSERT_TRUE(fields.type("##CameraFarClipPlane", item.typed, [&] {
            // Runs after each keystroke, because a bad value held for a single frame is enough to
            // trip OGRE's assertion.
            ASSERT_TRUE(EditorSettings::isValidFarClip(editorCamera->getFarClipDistance()));
            // The field saves what it takes, and only that.
            if (std::ifstream(editor.project + "Settings/Editor.settings").good())
            {
                ASSERT_TRUE(EditorSettings::isValidFarClip(storedFarClip(editor)));
            }
        }));
        EXPECT_EQ(item.farClip, editorCamera->getFarClipDistance());
        EXPECT_EQ(item.lines, consoleLines());
    }
    // The last case typed 800, so that is what the file must hold at the end.
    EXPECT_EQ(800.0f, storedFarClip(editor));
}

TEST(SceneToolbarFields, aPositionOrSpeedTooLargeForAFloatLeavesTheCameraAsItWas)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    ToolbarFields fields(editor);
    // The position belongs to the scene node the camera hangs on, not to the camera itself.
    Ogre::SceneNode* camera = editorCamera->getParentSceneNode();
    const auto finite = [&] {
        const Ogre::Vector3 now = camera->getPosition();
        ASSERT_TRUE(std::isfinite(now.x) && std::isfinite(now.y) && std::isfinite(now.z)) << now;
    };
    // The cases build on each other, as the camera is not reset between them. X starts from (0,
    // 10, 20) and stops at 1000, so the Y message shows 1000 first; Y stops at -1000, and both
    // appear in the Z message. The refused value is printed as the whole position.
    const struct
    {
        const char* field;
        const char* typed;
        const char* refused;
    } cases[] = {{"##CameraPositionX", "1e39", "(inf, 10, 20)"},
                 {"##CameraPositionY", "-1e39", "(1000, -inf, 20)"},
                 {"##CameraPositionZ", "1e40", "(1000, -1000, inf)"}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(std::string(item.field) + " " + item.typed);
        consoleWindow->clear();
        ASSERT_TRUE(fields.type(item.field, item.typed, finite));
        EXPECT_EQ((std::vector<std::string>{"3 Scene toolbar: the camera position " + std::string(item.refused) +
                                            " is refused: it must be finite"}),
                  consoleLines());
    }
    // Each number on the way ("1", then "1e3" or "1e4") the camera took.
    EXPECT_EQ(Ogre::Vector3(1000, -1000, 10000), camera->getPosition());

    consoleWindow->clear();
    // The same path as for the position: 1 and 1000 are taken, inf is refused, and the speed stays
    // at 1000.
    ASSERT_TRUE(fields.type("##CameraSpeed", "1e39", [] { ASSERT_TRUE(std::isfinite(cameraSpeed)); }));
    EXPECT_EQ((std::vector<std::string>{"3 Scene toolbar: the camera speed inf is refused: it must be a number"}),
              consoleLines());
    EXPECT_EQ(1000.0f, sceneViewWindow->speed1);
}

// Start-up has to check each camera value by itself, replace a bad one with its default and say so
// once, while the good values in the same file are kept.
TEST(SceneToolbarFields, cameraValuesInTheSettingsThatTheCameraCannotTakeStartOnTheDefaults)
{
    // Created but not yet started: the project folder is there, so the settings file can be
    // planted before start() reads it.
    EditorSession editor;
    {
        EditorSettings settings;
        settings.farClipDistance = -1.0f;
        settings.cameraPosition = {std::numeric_limits<float>::quiet_NaN(), 1, 2};
        // A quaternion of length zero describes no rotation and cannot be normalised.
        settings.cameraRotation = {0, 0, 0, 0};
        settings.cameraSpeed1 = std::numeric_limits<float>::infinity();
        // A valid value that differs from what the test would see on defaults; it shows that the
        // file is not thrown away as a whole.
        settings.showGrid = false;
        ASSERT_TRUE(settings.save(editor.project + "Settings/Editor.settings"));
    }
    ASSERT_TRUE(editor.start());
    editor.turns(3);
    EXPECT_EQ(5500.0f, editorCamera->getFarClipDistance());
    EXPECT_EQ(Ogre::Vector3(0, 10, 20), editorCamera->getParentSceneNode()->getPosition());
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, editorCamera->getParentSceneNode()->getOrientation());
    EXPECT_EQ(1.0f, sceneViewWindow->speed1);
    EXPECT_FALSE(editor.window->showGrid) << "the rest of the file stands";
    const std::string path = editor.project + "Settings/Editor.settings";
    const std::vector<std::string> lines = consoleLines();
    for (const char* refused : {"the far clip distance -1,", "the camera position (nan, 1, 2),",
                                "the camera rotation (0, 0, 0, 0),", "the camera speed 1 of inf,"})
    {
        // Checks how the line begins and leaves its ending open. The count of 1 rules out a
        // missing report as well as a repeated one.
        const std::string start = "3 The editor settings \"" + path + "\" hold " + refused;
        EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
                                   [&](const std::string& line) { return line.find(start) == 0; }))
            << refused;
    }
    // Quitting writes the camera back: the next start reads it without a word.
    editor.stop();
    // Starts the same session again on the same project, so it reads the file that stop() has just
    // written.
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    for (const std::string& line : consoleLines())
        EXPECT_EQ(std::string::npos, line.find("The editor settings")) << line;
}
