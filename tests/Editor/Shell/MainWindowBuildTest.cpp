/*
 * Runs the editor's Build and relaunch commands in a live editor session and checks what they
 * leave on disk, in the console and on screen. Callbacks stand in for the folder dialog, the
 * message box and the program launcher, so the tests need no user. buildProject() asks for the
 * folder and queues the work in deferredActions; the editor turn that follows carries it out, so
 * results are checked after that turn. The console, the build dialog, the project name and the
 * dialog callbacks are global to the process, so what a test replaces there has to be put back
 * before the next one.
 */
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/MenuDriver.h"
#include "Support/Engine/EngineTestHost.h"

#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectExporter.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Project/SolutionGenerator.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Platform/FileDialog.h"
#include "Platform/MessageBox.h"
#include "Platform/ProgramPaths.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreFrameListener.h>
#include <OgreRoot.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>

using Platform::FileDialog;

namespace
{
// Answers every folder dialog with `path`; an empty path cancels.
struct FolderAnswer
{
    explicit FolderAnswer(const std::string& path)
    {
        // `path` is captured by copy because the argument may be a temporary. `this` is captured
        // as a pointer, so the object must stay where it was built and outlive each dialog it
        // answers.
        FileDialog::setAnswerer([path, this](const FileDialog::Request& request) {
            asked.push_back(request);
            FileDialog::Result result;
            result.ok = !path.empty();
            result.path = path;
            return result;
        });
    }
    // An empty function takes the callback out again; left in place, it would write into a
    // destroyed object at the next dialog.
    ~FolderAnswer() { FileDialog::setAnswerer({}); }
    // Requests in the order they came, so a test can check both how many dialogs opened and in
    // which mode.
    std::vector<FileDialog::Request> asked;
};
}

namespace
{
// The build dialog's status text and bar in every frame rendered while it is shown.
class StepRecorder : public Ogre::FrameListener
{
public:
    // The Ogre root must already exist, so a recorder is created after the editor has started.
    // Declared later than the session, it is also destroyed first and can still unregister itself.
    StepRecorder() { Ogre::Root::getSingleton().addFrameListener(this); }
    ~StepRecorder() override { Ogre::Root::getSingleton().removeFrameListener(this); }
    bool frameStarted(const Ogre::FrameEvent&) override
    {
        // The pointer can still be null before a build, and a finished build hides the dialog
        // without deleting it, so both conditions are needed.
        if (buildProgressDialog && buildProgressDialog->visible)
            steps.emplace_back(buildProgressDialog->statusText, buildProgressDialog->fraction);
        // False would tell Ogre to stop rendering.
        return true;
    }
    std::vector<std::pair<std::string, float>> steps;
};

// One line per message with its type number in front, printed when an expectation fails.
std::string consoleText()
{
    std::string text;
    for (const ConsoleMessage& message : consoleWindow->messages)
        text += std::to_string(message.type) + " " + message.text + "\n";
    return text;
}

// Compares the whole text and ignores the message type, so a line that merely contains `line` does
// not count.
bool consoleHas(const std::string& line)
{
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text == line)
            return true;
    return false;
}

// A game project built with the editor's Build command into "Out/", its player the test's stand-in.
struct GameBuild
{
    GameBuild()
    {
        // Written before start(), so the script is already in the project when the editor opens
        // it.
        editor.folder.writeFile("Project/Assets/Scripts/Player.cs",
                                "using OrvikEngine;\npublic class Player : MonoBehaviour { public int lives = 3; }\n");
        // Writing a file brings Out/ into being; a chosen folder that does not exist would start
        // no build.
        editor.folder.writeFile("Out/.keep", "");
        // build() overwrites this global, so the destructor needs the earlier value to restore it.
        oldName = projectName;
    }
    ~GameBuild() { projectName = oldName; }

    // Must succeed before build() is called. The player path is set only afterwards, because it
    // belongs to the editor's window.
    bool start()
    {
        if (!editor.start())
            return false;
        editor.window->playerProgramPath = ORVIK_FAKE_PLAYER;
        editor.turns(1);
        return true;
    }
    // Runs a whole build: the dialog is answered with Out/, buildProject() queues the work and one
    // turn executes it. The name also becomes the file name of the game program, so "Space Game"
    // ends up as Out/Space Game.
    void build(const std::string& name)
    {
        projectName = name;
        FolderAnswer folder(out);
        editor.window->buildProject();
        editor.turns(1);
    }

    // Has to stay the first member: `out` is initialised from its folder, and members are
    // initialised in the order of their declaration.
    EditorSession editor;
    std::string out = editor.folder.path() + "Out/";
    std::string oldName;
};
}

TEST(BuildCommand, aWholeBuildShowsEachStepInTurnAndEndsWithBuildingDone)
{
    GameBuild game;
    ASSERT_TRUE(game.start());
    StepRecorder recorder;
    game.build("Space Game");

    // Each progress step renders one frame, so nine steps give nine records. A text that appears
    // twice, such as "Copying mono..." at 0.55 and 0.65, is two steps. The pairs are compared
    // exactly, so a changed text, fraction or order fails here.
    const std::vector<std::pair<std::string, float>> expected = {
        {"Compiling scripts...", 0.25f},         {"Copying player...", 0.45f},   {"Copying mono...", 0.55f},
        {"Copying mono...", 0.65f},              {"Packing builtin resources...", 0.7f},
        {"Packing assets...", 0.8f},             {"Packing assets...", 0.9f},    {"Copying C# assemblies...", 0.95f},
        {"Copying settings...", 1.0f}};
    EXPECT_EQ(expected, recorder.steps);
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_EQ("Building done!", consoleWindow->messages.back().text) << consoleText();
    EXPECT_EQ(ConsoleWindow::Success, consoleWindow->messages.back().type);
    // The closing line alone would not reveal an error reported earlier in the build.
    for (const ConsoleMessage& message : consoleWindow->messages)
        EXPECT_NE(ConsoleWindow::Error, message.type) << message.text;

    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(game.out))
        entries.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with the sorted list.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::remove(entries.begin(), entries.end(), "Cache"), entries.end()); // when the project has one
    // The list is exact, so a leftover working file would fail the test. That .keep is still there
    // shows that the build adds to the folder without emptying it first.
    EXPECT_EQ(entries, (std::vector<std::string>{".keep", "Assets.resources", "BuiltinResources.resources", "Library",
                                                 "MainAssembly.dll", "Mono", "OrvikEngine.dll", "Settings",
                                                 "Space Game"}));
    // The game gets the Release assembly, byte for byte.
    EXPECT_EQ(game.editor.folder.readFile("Project/Project/bin/Release/MainAssembly.dll"),
              game.editor.folder.readFile("Out/MainAssembly.dll"));
    // The player is copied unchanged and only renamed to the project's name.
    EXPECT_EQ(game.editor.folder.readFile("Out/Space Game"), readWholeFile(ORVIK_FAKE_PLAYER));
}

TEST(BuildCommand, aProjectWithoutScriptsBuildsWholeFromTheSolutionsMainFile)
{
    GameBuild game;
    // GameBuild's constructor has already written this script, so it is removed before start() to
    // leave the project without any.
    std::filesystem::remove(game.editor.project + "Assets/Scripts/Player.cs");
    // As the project selector leaves every project it opens.
    SolutionGenerator().generate(game.editor.project + "Project/", "Project", {});
    ASSERT_TRUE(game.start());
    game.build("Game");
    EXPECT_EQ("Building done!", consoleWindow->messages.back().text) << consoleText();
    // The game still gets an assembly, although Assets holds no script to compile.
    EXPECT_TRUE(std::filesystem::exists(game.out + "MainAssembly.dll"));
}

TEST(BuildCommand, aBrokenScriptReportsTheCompileErrorAndLeavesTheEarlierBuildAsItWas)
{
    GameBuild game;
    ASSERT_TRUE(game.start());
    // The first build succeeds and gives the files that the failing second one must leave alone.
    game.build("Game");
    ASSERT_EQ("Building done!", consoleWindow->messages.back().text) << consoleText();
    // The contents are kept in memory, since the second build targets the same folder and the same
    // names.
    const std::string built = readWholeFile(game.out + "MainAssembly.dll");
    const std::string builtAssets = readWholeFile(game.out + "Assets.resources");
    ASSERT_FALSE(built.empty());

    // A changed asset and a script that no longer compiles: the new assets must not stand beside the old scripts.
    game.editor.folder.writeFile("Project/Assets/Level.txt", "a new level");
    // The base class after the colon is missing, so the compiler rejects the file.
    game.editor.folder.writeFile("Project/Assets/Scripts/Player.cs", "public class Player : {\n");
    consoleWindow->clear();
    game.build("Game");

    bool compilerError = false;
    // All three conditions must hold for one and the same message: type Error, the script's name
    // and a C# compiler code.
    for (const ConsoleMessage& message : consoleWindow->messages)
        compilerError = compilerError || (message.type == ConsoleWindow::Error &&
                                          message.text.find("Player.cs") != std::string::npos &&
                                          message.text.find("error CS") != std::string::npos);
    EXPECT_TRUE(compilerError) << consoleText();
    EXPECT_TRUE(consoleHas("ProjectExporter: the scripts did not compile; the game is not built")) << consoleText();
    EXPECT_FALSE(consoleHas("Building done!"));
    // The failed compile is counted as one step; the steps that were not carried out because of it
    // add nothing to the number.
    EXPECT_EQ("Building is not complete: 1 step(s) failed, see above; nothing in \"" + game.out + "\" was changed",
              consoleWindow->messages.back().text);
    EXPECT_EQ(built, readWholeFile(game.out + "MainAssembly.dll"));
    EXPECT_EQ(builtAssets, readWholeFile(game.out + "Assets.resources"));
    // find() returns 0 only when the name begins with the prefix, so npos and any later position
    // pass.
    for (const auto& entry : std::filesystem::directory_iterator(game.out))
        EXPECT_NE(0u, entry.path().filename().string().find(".orvik-build-")) << "nothing of the failed build stays";
}

TEST(BuildCommand, aCancelledOrMissingFolderStartsNoBuildButTheConsoleIsEmptied)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    // The empty answer is a cancelled dialog; the other is a path that was never created.
    for (const std::string& answer : {std::string(), editor.folder.path() + "NoSuchFolder/"})
    {
        SCOPED_TRACE(answer);
        FolderAnswer folder(answer);
        // Logged anew for each answer, so that the check for an empty console has something to be
        // emptied.
        consoleWindow->log("old", ConsoleWindow::Information);
        editor.window->buildProject();
        ASSERT_EQ(1u, folder.asked.size());
        EXPECT_EQ(FileDialog::Mode::PickFolder, folder.asked[0].mode);
        // With nothing queued, no later turn can start a build, so the test needs no turn of its
        // own.
        EXPECT_TRUE(deferredActions.empty());
        EXPECT_TRUE(consoleWindow->messages.empty());
    }
}

TEST(BuildCommand, aChosenFolderIsBuiltAfterTheFrameWithItsProgressWindowDrawn)
{
    EditorSession editor;
    editor.folder.writeFile("Out/.keep", "");
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    FolderAnswer folder(editor.folder.path() + "Out");
    editor.window->buildProject();
    // The build is only queued at this point. No frame has drawn its dialog yet, so ImGui knows no
    // window of that name.
    ASSERT_EQ(1u, deferredActions.size());
    EXPECT_EQ(nullptr, ImGui::FindWindowByName("Building project"));
    editor.turns(1);

    ASSERT_NE(nullptr, buildProgressDialog);
    // The dialog object outlives the build and is merely hidden.
    EXPECT_FALSE(buildProgressDialog->visible);
    // Each progress step rendered a frame with the dialog in it.
    EXPECT_NE(nullptr, ImGui::FindWindowByName("Building project"));
    std::string console;
    for (const ConsoleMessage& message : consoleWindow->messages)
        console += message.text + "\n";
    // The editor's folder here has no game player: the build is not complete and leaves the folder as it was.
    ASSERT_FALSE(consoleWindow->messages.empty());
    // Position 0 means that the last message begins with this text; the rest of it is not
    // compared.
    EXPECT_EQ(0u, consoleWindow->messages.back().text.find("Building is not complete")) << console;
    EXPECT_TRUE(consoleHas("ProjectExporter: the game player \"" + editor.window->playerProgram() +
                           "\" is missing; the build has no game program"))
        << console;
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(editor.folder.path() + "Out"))
        entries.push_back(entry.path().filename().string());
    // The failed build has neither added a file nor removed the one that was there.
    EXPECT_EQ(std::vector<std::string>{".keep"}, entries);
    editor.turns(1);
    // ImGui keeps its record of a window that is no longer drawn, so the check is on Active, after
    // one more frame without the dialog, and not on whether the window is found.
    EXPECT_FALSE(ImGui::FindWindowByName("Building project")->Active);
}

namespace
{
// One call of the launcher. quitAlready holds the window's quit flag as it was during the call,
// which shows whether the editor decided to close before or after the new one was started.
struct Launch
{
    std::string program;
    std::vector<std::string> arguments;
    bool quitAlready = false;
};
}

TEST(RelaunchCommand, startsTheEditorProgramWithoutArgumentsAndQuitsOnlyOnceItRuns)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    std::vector<Launch> launches;
    editor.window->launchProgram = [&](const std::string& program, const std::vector<std::string>& arguments) {
        launches.push_back({program, arguments, editor.window->quit});
        Platform::ChildProcess::Result result;
        // Reports success without running anything, so relaunchEditor() goes on as if a new editor
        // were up.
        result.started = true;
        return result;
    };
    editor.window->relaunchEditor();
    ASSERT_EQ(1u, launches.size());
    EXPECT_EQ(Platform::programPath(), launches[0].program);
    EXPECT_TRUE(launches[0].arguments.empty());
    EXPECT_FALSE(launches[0].quitAlready);
    EXPECT_TRUE(editor.window->quit);
}

TEST(RelaunchCommand, aNewInstanceThatCannotStartLeavesThisEditorOpenAndSaysSo)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    // The real launcher, on a program that does not exist.
    editor.window->launchProgram = [](const std::string&, const std::vector<std::string>& arguments) {
        // The program asked for is replaced by a path that does not exist, so the error text in
        // the message comes from the system itself.
        return Platform::ChildProcess::start("/no/such/editor", arguments);
    };
    consoleWindow->clear();
    editor.window->relaunchEditor();
    EXPECT_FALSE(editor.window->quit);
    ASSERT_EQ(1u, consoleWindow->messages.size());
    EXPECT_EQ("Relaunch: the new editor '/no/such/editor' cannot be started: No such file or directory; the editor "
              "stays open",
              consoleWindow->messages[0].text);
    // One more turn shows that the editor still runs after the failed launch.
    editor.turns(1);
}

TEST(RelaunchCommand, aCancelledSaveQuestionKeepsTheEditor)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    int launched = 0;
    editor.window->launchProgram = [&](const std::string&, const std::vector<std::string>&) {
        ++launched;
        Platform::ChildProcess::Result result;
        result.started = true;
        return result;
    };
    // A modified scene: the relaunch asks first, and Cancel keeps this editor with nothing started.
    editor.window->sceneModified = true;
    int asked = 0;
    Platform::MessageBox::setAsker([&](const std::string&, const std::string&) {
        ++asked;
        return Platform::MessageBox::Answer::Cancel;
    });
    editor.window->relaunchEditor();
    EXPECT_EQ(1, asked);
    EXPECT_EQ(0, launched);
    EXPECT_FALSE(editor.window->quit);

    // Answering No goes on without saving, so this time the launcher is called once and the editor
    // quits.
    Platform::MessageBox::setAsker(
        [&](const std::string&, const std::string&) { return Platform::MessageBox::Answer::No; });
    editor.window->relaunchEditor();
    // The callback is global and would otherwise answer the questions of later tests.
    Platform::MessageBox::setAsker({});
    EXPECT_EQ(1, launched);
    EXPECT_TRUE(editor.window->quit);
}

TEST(BuildCommand, theProgressWindowSitsUpAndLeftOfTheEditorsCentre)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    // The dialog is the program's; a shown one left behind would lie over the next editor of this process.
    struct DialogGone
    {
        ~DialogGone()
        {
            delete buildProgressDialog;
            buildProgressDialog = nullptr;
        }
    } dialogGone;
    // Built by hand, without a build, so that the dialog stays visible while its position is
    // measured.
    buildProgressDialog = new ProgressDialog();
    buildProgressDialog->setTitle("Building project");
    buildProgressDialog->show();
    buildProgressDialog->setStatusText("Packing assets...");
    buildProgressDialog->fraction = 0.8f;
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "BuildProgress.png");
    ImGuiWindow* window = ImGui::FindWindowByName("Building project");
    ASSERT_NE(nullptr, window);
    const ImVec2 size = editor.window->getWindowSize();
    // For a window of 1280 by 720 the dialog sits at x = 640 - 300 = 340 and y = 360 - 180 = 180.
    // Being 300 wide, it ends exactly at the vertical centre line.
    EXPECT_FLOAT_EQ(size.x * 0.5f - 300.0f, window->Pos.x);
    EXPECT_FLOAT_EQ(size.y * 0.5f - 180.0f, window->Pos.y);
    EXPECT_FLOAT_EQ(300.0f, window->Size.x);
}

TEST(BuildCommand, theFileMenuBuildsAndRelaunchesThroughItsItems)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    {
        // The empty path cancels the dialog: the test sees the question asked, but nothing is
        // built.
        FolderAnswer folder("");
        std::string missing;
        ASSERT_TRUE(clickMenu(editor, {"File", "Build", "Windows x64"}, &missing)) << missing;
        editor.turns(2);
        ASSERT_EQ(1u, folder.asked.size()) << "the build asks for its folder";
        EXPECT_EQ(FileDialog::Mode::PickFolder, folder.asked[0].mode);
    }
    // Both items relaunch the editor without arguments, so one body checks the two of them.
    for (const char* item : {"New Project...", "Open Project..."})
    {
        SCOPED_TRACE(item);
        int launched = 0;
        editor.window->launchProgram = [&](const std::string&, const std::vector<std::string>& arguments) {
            ++launched;
            EXPECT_TRUE(arguments.empty()) << "the new editor starts with the project selector";
            Platform::ChildProcess::Result result;
            result.started = true;
            return result;
        };
        // The first item has set this flag to true; without the reset the check for the second
        // item would pass even if it did nothing.
        editor.window->quit = false;
        std::string missing;
        ASSERT_TRUE(clickMenu(editor, {"File", item}, &missing)) << missing;
        editor.turns(2);
        EXPECT_EQ(1, launched);
        EXPECT_TRUE(editor.window->quit);
    }
}
