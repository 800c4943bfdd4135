#include "Platform/FileDialog.h"

#include "Libraries/Docking/HeadlessImGui.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Platform::FileDialog;

namespace
{
std::vector<std::string> names(const std::vector<FileDialog::Entry>& entries)
{
    std::vector<std::string> found;
    for (const FileDialog::Entry& entry : entries)
        found.push_back(entry.folder ? entry.name + "/" : entry.name);
    return found;
}

// The real dialog over a temp folder, answered with scripted clicks and typing.
class FileDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.writeFile("Scenes/level.scene", "scene");
        folder.writeFile("Scenes/other.scene", "scene");
        folder.writeFile("notes.txt", "text");
        folder.writeFile("top.scene", "scene");
    }
    void open(FileDialog::Mode mode)
    {
        FileDialog::Request request;
        request.mode = mode;
        request.title = "Choose";
        request.filter = "Orvik Engine scene (*.scene)|*.scene";
        request.folder = folder.path();
        dialog.open(request, [this](const FileDialog::Result& result) { answers.push_back(result); });
        frames(2);
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            gui.frame([this] { dialog.update(); });
    }
    ImVec2 centreOf(const std::string& item)
    {
        const FileDialog::Rect r = dialog.itemRect(item);
        EXPECT_GT(r.maxX, r.minX) << item << " was not drawn";
        return ImVec2((r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2);
    }
    void click(const std::string& item)
    {
        const ImVec2 c = centreOf(item);
        gui.click(c.x, c.y, [this] { dialog.update(); });
        frames(2); // a popup that opens is measured in its first frame and placed in the next
    }
    void doubleClick(const std::string& item)
    {
        const ImVec2 c = centreOf(item);
        const auto draw = [this] { dialog.update(); };
        gui.click(c.x, c.y, draw);
        gui.mouse(c.x, c.y, true);
        gui.frame(draw);
        gui.mouse(c.x, c.y, false);
        frames(2);
    }
    void typeName(const std::string& text)
    {
        click("##name");
        gui.type(text.c_str(), [this] { dialog.update(); });
    }

    TempFolder folder{"orvik-file-dialog"};
    HeadlessImGui gui;
    FileDialog dialog;
    std::vector<FileDialog::Result> answers;
};
}

TEST(FileDialogListingTest, filtersGiveTheirPatternsInOrder)
{
    EXPECT_EQ(FileDialog::filterPatterns("Orvik Engine scene (*.scene)|*.scene"), (std::vector<std::string>{"*.scene"}));
    EXPECT_EQ(FileDialog::filterPatterns("Images|*.png;*.jpg|Everything|*"),
              (std::vector<std::string>{"*.png", "*.jpg", "*"}));
    EXPECT_TRUE(FileDialog::filterPatterns("").empty());
}

TEST(FileDialogListingTest, foldersComeFirstAndNamesSortCaseInsensitivelyThenBytewise)
{
    TempFolder folder("orvik-file-dialog");
    for (const char* file : {"b.scene", "a.scene", "A.scene", "B.txt", ".hidden.scene", "c.scene.bak"})
        folder.writeFile(file, "x");
    for (const char* sub : {"Zeta", "alpha", "Beta", ".git"})
        std::filesystem::create_directory(folder.filePath(sub));
    EXPECT_EQ(names(FileDialog::listFolder(folder.path(), {"*.scene"}, true)),
              (std::vector<std::string>{"alpha/", "Beta/", "Zeta/", "A.scene", "a.scene", "b.scene"}));
    EXPECT_EQ(names(FileDialog::listFolder(folder.path(), {}, false)), (std::vector<std::string>{"alpha/", "Beta/", "Zeta/"}));
    EXPECT_TRUE(FileDialog::listFolder(folder.filePath("missing/"), {}, true).empty());
}

TEST(FileDialogAnswererTest, anInjectedAnswerArrivesAtOnceWithoutDrawing)
{
    std::vector<FileDialog::Request> asked;
    FileDialog::setAnswerer([&](const FileDialog::Request& request) {
        asked.push_back(request);
        return FileDialog::Result{true, "/project/Assets/level.scene"};
    });
    FileDialog dialog;
    std::vector<FileDialog::Result> answers;
    dialog.open({FileDialog::Mode::SaveFile, "Save scene", "Orvik Engine scene (*.scene)|*.scene", "/project/"},
                [&](const FileDialog::Result& result) { answers.push_back(result); });
    FileDialog::setAnswerer({});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].path, "/project/Assets/level.scene");
    EXPECT_FALSE(dialog.isOpen());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mode, FileDialog::Mode::SaveFile);
    EXPECT_EQ(asked[0].filter, "Orvik Engine scene (*.scene)|*.scene");

    // Without a callback the answer waits to be polled, once.
    FileDialog::setAnswerer([](const FileDialog::Request&) { return FileDialog::Result{false, "ignored"}; });
    dialog.open({FileDialog::Mode::OpenFile, "Open", "", "/"});
    FileDialog::setAnswerer({});
    FileDialog::Result polled{true, "x"};
    ASSERT_TRUE(dialog.takeResult(polled));
    EXPECT_FALSE(polled.ok);
    EXPECT_EQ(polled.path, ""); // a cancelled dialog carries no path
    EXPECT_FALSE(dialog.takeResult(polled));
}

TEST_F(FileDialogTest, openNavigatesIntoAFolderAndPicksAFile)
{
    open(FileDialog::Mode::OpenFile);
    EXPECT_GT(dialog.itemRect("top.scene").maxX, 0.0f);
    EXPECT_EQ(dialog.itemRect("notes.txt").maxX, 0.0f); // filtered out
    doubleClick("Scenes");
    ASSERT_TRUE(answers.empty());
    EXPECT_EQ(dialog.itemRect("top.scene").maxX, 0.0f);
    click("other.scene");
    click("OK");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].path, folder.path() + "Scenes/other.scene");
    EXPECT_FALSE(dialog.isOpen());
    frames(2);
    EXPECT_EQ(dialog.itemRect("OK").maxX, 0.0f); // nothing is drawn once it is answered
}

TEST_F(FileDialogTest, upGoesToTheParentAndCancelAnswersNo)
{
    open(FileDialog::Mode::OpenFile);
    doubleClick("Scenes");
    click("Up");
    EXPECT_GT(dialog.itemRect("top.scene").maxX, 0.0f);
    click("Cancel");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ok);
}

TEST_F(FileDialogTest, savingOverAnExistingFileAsksFirst)
{
    open(FileDialog::Mode::SaveFile);
    typeName("top.scene");
    click("OK");
    EXPECT_TRUE(answers.empty());
    EXPECT_GT(dialog.itemRect("Yes").maxX, 0.0f);
    click("No");
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_EQ(dialog.itemRect("Yes").maxX, 0.0f);

    click("OK");
    click("Yes");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].path, folder.path() + "top.scene");
}

TEST_F(FileDialogTest, savingANewFileAnswersAtOnce)
{
    open(FileDialog::Mode::SaveFile);
    typeName("new.scene");
    click("OK");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].path, folder.path() + "new.scene");
    EXPECT_FALSE(std::filesystem::exists(answers[0].path)); // the dialog only names the file
}

TEST_F(FileDialogTest, pickFolderListsFoldersOnlyAndAnswersTheChosenOne)
{
    open(FileDialog::Mode::PickFolder);
    EXPECT_EQ(dialog.itemRect("top.scene").maxX, 0.0f);
    EXPECT_GT(dialog.itemRect("Scenes").maxX, 0.0f);
    click("Scenes");
    click("OK");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].path, folder.path() + "Scenes/");
}

TEST_F(FileDialogTest, doubleClickingAFileTakesIt)
{
    open(FileDialog::Mode::OpenFile);
    doubleClick("top.scene");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].path, folder.path() + "top.scene");
}

TEST_F(FileDialogTest, openingAFileThatIsNotThereKeepsTheDialogOpen)
{
    open(FileDialog::Mode::OpenFile);
    typeName("missing.scene");
    click("OK");
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(dialog.isOpen());
}
