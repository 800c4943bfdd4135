#include "Support/Editor/EditorSession.h"
#include "Support/Editor/MenuDriver.h"

#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectExporter.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Platform/FileDialog.h"
#include "Platform/MessageBox.h"
#include "Platform/ProgramPaths.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>

using Platform::FileDialog;

namespace
{
// Answers every folder dialog with `path`; an empty path cancels.
struct FolderAnswer
{
    explicit FolderAnswer(const std::string& path)
    {
        FileDialog::setAnswerer([path, this](const FileDialog::Request& request) {
            asked.push_back(request);
            FileDialog::Result result;
            result.ok = !path.empty();
            result.path = path;
            return result;
        });
    }
    ~FolderAnswer() { FileDialog::setAnswerer({}); }
    std::vector<FileDialog::Request> asked;
};
}

TEST(BuildCommand, aCancelledOrMissingFolderStartsNoBuildButTheConsoleIsEmptied)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    for (const std::string& answer : {std::string(), editor.folder.path() + "NoSuchFolder/"})
    {
        SCOPED_TRACE(answer);
        FolderAnswer folder(answer);
        consoleWindow->log("old", ConsoleWindow::Information);
        editor.window->buildProject();
        ASSERT_EQ(1u, folder.asked.size());
        EXPECT_EQ(FileDialog::Mode::PickFolder, folder.asked[0].mode);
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
    ASSERT_EQ(1u, deferredActions.size());
    EXPECT_EQ(nullptr, ImGui::FindWindowByName("Building project"));
    editor.turns(1);

    ASSERT_NE(nullptr, buildProgressDialog);
    EXPECT_FALSE(buildProgressDialog->visible);
    // Each progress step rendered a frame with the dialog in it.
    EXPECT_NE(nullptr, ImGui::FindWindowByName("Building project"));
    std::string console;
    for (const ConsoleMessage& message : consoleWindow->messages)
        console += message.text + "\n";
    EXPECT_TRUE(std::filesystem::exists(editor.folder.path() + "Out/Assets.resources")) << console;
    EXPECT_TRUE(std::filesystem::exists(editor.folder.path() + "Out/Settings"));
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_EQ(0u, consoleWindow->messages.back().text.find("Building is not complete"));
    editor.turns(1);
    EXPECT_FALSE(ImGui::FindWindowByName("Building project")->Active);
}

namespace
{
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
        return Platform::ChildProcess::start("/no/such/editor", arguments);
    };
    consoleWindow->clear();
    editor.window->relaunchEditor();
    EXPECT_FALSE(editor.window->quit);
    ASSERT_EQ(1u, consoleWindow->messages.size());
    EXPECT_EQ("Relaunch: the new editor '/no/such/editor' cannot be started: No such file or directory; the editor "
              "stays open",
              consoleWindow->messages[0].text);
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

    Platform::MessageBox::setAsker(
        [&](const std::string&, const std::string&) { return Platform::MessageBox::Answer::No; });
    editor.window->relaunchEditor();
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
        FolderAnswer folder("");
        std::string missing;
        ASSERT_TRUE(clickMenu(editor, {"File", "Build", "Windows x64"}, &missing)) << missing;
        editor.turns(2);
        ASSERT_EQ(1u, folder.asked.size()) << "the build asks for its folder";
        EXPECT_EQ(FileDialog::Mode::PickFolder, folder.asked[0].mode);
    }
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
        editor.window->quit = false;
        std::string missing;
        ASSERT_TRUE(clickMenu(editor, {"File", item}, &missing)) << missing;
        editor.turns(2);
        EXPECT_EQ(1, launched);
        EXPECT_TRUE(editor.window->quit);
    }
}
