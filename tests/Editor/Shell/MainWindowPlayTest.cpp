#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Services/Engine.h"

#include <OgreRoot.h>
#include <gtest/gtest.h>

namespace
{
// Copies the texts alone, in console order, so that whole runs can be compared as one vector; type
// and colour are checked separately.
std::vector<std::string> consoleTexts()
{
    std::vector<std::string> texts;
    for (const ConsoleMessage& message : consoleWindow->messages)
        texts.push_back(message.text);
    return texts;
}

// The fake player's lines for these arguments, as the console shows them.
std::vector<std::string> playerLines(const std::vector<std::string>& arguments)
{
    std::vector<std::string> lines;
    // Argument numbers are one-based: index 0, "Project.exe", gives "arg 1: [Project.exe]". The
    // brackets make an empty argument visible as "[]".
    for (size_t index = 0; index < arguments.size(); ++index)
        lines.push_back("arg " + std::to_string(index + 1) + ": [" + arguments[index] + "]");
    lines.push_back("Loading scene");
    lines.push_back("Assets/Scripts/Mover.cs(12,5): error CS0103: The name 'speed' does not exist");
    lines.push_back("Game ended");
    return lines;
}

class PlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests may use
        // editor.window without checking it.
        ASSERT_TRUE(editor.start());
        editor.turns(1);
        editor.window->playerProgramPath = ORVIK_FAKE_PLAYER;
        // Drops what start-up logged; the tests rely on exact message counts and positions.
        consoleWindow->clear();
    }

    EditorSession editor;
};
}

TEST_F(PlayTest, thePlayerGetsItsArgumentsInOrderAndItsLinesFillTheConsole)
{
    currentScenePath = editor.project + "Assets/Levels/Level.scene";
    consoleWindow->log("from before", ConsoleWindow::Information);
    // Taken right before play(), so that the difference below counts the frames rendered during
    // the run.
    const unsigned long framesBefore = engine.root->getNextFrameNumber();

    editor.window->play();

    // The script folder and the scene are two arguments of the vector, never one quoted command line.
    const std::vector<std::string> arguments = {"Project.exe",
                                                editor.project,
                                                editor.project + "Project/bin/Debug/",
                                                editor.project + "Assets/Levels/Level.scene",
                                                "useUnpackedResources",
                                                "1280",
                                                "800",
                                                "false"};
    EXPECT_EQ(arguments, editor.window->playerArguments());
    // "Clear on play" is on: the old line is gone, and the empty line the player printed is dropped.
    EXPECT_EQ(playerLines(arguments), consoleTexts());
    // Eight argument lines and three closing lines make 11. Index 8 is therefore "Loading scene",
    // index 9 the CS0103 error and index 10 "Game ended". The assertion is fatal because the
    // indexing below would otherwise run past the end.
    ASSERT_EQ(11u, consoleWindow->messages.size());
    const ConsoleMessage& error = consoleWindow->messages[9];
    EXPECT_EQ(ConsoleWindow::Error, error.type);
    EXPECT_EQ(1.0f, error.color[0]);
    EXPECT_EQ(0.0f, error.color[1]);
    EXPECT_EQ(0.0f, error.color[2]);
    EXPECT_EQ(ConsoleWindow::CompilerOutput, consoleWindow->messages[8].type);
    // One frame per line while the player runs; the editor then goes on with its loop.
    EXPECT_GE(engine.root->getNextFrameNumber() - framesBefore, 11u);
    EXPECT_FALSE(consoleWindow->scrollToBottom);
    editor.turns(2);
    EXPECT_TRUE(editor.messageBoxes.empty());
}

TEST_F(PlayTest, theResolutionAndFullScreenComeFromTheEditorSettingsAndANewSceneGivesAnEmptySceneArgument)
{
    struct Case
    {
        int width, height;
        bool fullscreen;
        const char* expectedFullscreen;
    };
    const Case cases[] = {{1280, 800, false, "false"}, {1920, 1080, true, "true"}, {640, 480, false, "false"}};
    currentScenePath.clear();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EditorSettings settings;
        // Loads before changing, so that saving puts back the other settings as they were.
        settings.load(settingsPath + "Editor.settings");
        settings.playWidth = c.width;
        settings.playHeight = c.height;
        settings.playFullscreen = c.fullscreen;
        settings.save(settingsPath + "Editor.settings");

        const std::vector<std::string> arguments = editor.window->playerArguments();
        ASSERT_EQ(8u, arguments.size());
        // The empty scene keeps its place in the vector; if it were left out, the width, height
        // and full-screen flag would each move up by one.
        EXPECT_EQ("", arguments[3]);
        EXPECT_EQ(std::to_string(c.width), arguments[5]);
        EXPECT_EQ(std::to_string(c.height), arguments[6]);
        EXPECT_EQ(c.expectedFullscreen, arguments[7]);
        editor.window->play();
        // Index 3 holds the fourth argument in each pass because play() clears the console first.
        // at() throws if the run printed too few lines.
        EXPECT_EQ("arg 4: []", consoleWindow->messages.at(3).text);
        EXPECT_EQ("arg 8: [" + std::string(c.expectedFullscreen) + "]", consoleWindow->messages.at(7).text);
    }
}

TEST_F(PlayTest, withoutClearOnPlayTheNewLinesFollowTheOldOnes)
{
    consoleWindow->clearOnPlay = false;
    consoleWindow->log("from before", ConsoleWindow::Information);
    editor.window->play();
    editor.window->play();
    // One old line and two runs of 11 lines make 23 messages, in the order they arrived.
    std::vector<std::string> expected = {"from before"};
    const std::vector<std::string> run = playerLines(editor.window->playerArguments());
    expected.insert(expected.end(), run.begin(), run.end());
    expected.insert(expected.end(), run.begin(), run.end());
    EXPECT_EQ(expected, consoleTexts());
}

TEST_F(PlayTest, f5PlaysAfterTheFrame)
{
    // No turns() follows the key events, so the whole run must be over when the release returns.
    editor.key(SDL_SCANCODE_F5, true);
    editor.key(SDL_SCANCODE_F5, false);
    EXPECT_EQ(playerLines(editor.window->playerArguments()), consoleTexts());
}

TEST_F(PlayTest, aMissingPlayerIsReportedAndTheEditorRunsOn)
{
    editor.window->playerProgramPath.clear();
    // With no path set, the player is looked for beside the editor under the name "Player".
    EXPECT_EQ(editor.window->editorFolder + "Player", editor.window->playerProgram());
    editor.window->playerProgramPath = editor.folder.path() + "NoSuchFolder/Player";
    consoleWindow->log("from before", ConsoleWindow::Information);
    editor.window->play();
    // A single message means that the console was cleared although the player never started.
    ASSERT_EQ(1u, consoleWindow->messages.size());
    const ConsoleMessage& message = consoleWindow->messages[0];
    // In the user's words: what could not be started, where, and why.
    EXPECT_EQ("Play: the game player '" + editor.folder.path() +
                  "NoSuchFolder/Player' cannot be started: No such file or directory",
              message.text);
    EXPECT_EQ(ConsoleWindow::Error, message.type);
    // Further turns show that the failed start neither ends the loop nor opens a message box
    // later.
    editor.turns(2);
    EXPECT_FALSE(editor.window->quit);
    EXPECT_TRUE(editor.messageBoxes.empty());
}
