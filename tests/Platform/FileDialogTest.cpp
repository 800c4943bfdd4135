/*
 * Operates the file dialog through headless ImGui frames: the fixture asks the dialog where an
 * item was drawn, clicks or types there, and collects the answers its callback receives. Items
 * exist only after a frame has drawn them, so opening and clicking are both followed by extra
 * frames. Separate tests cover the listing and filter functions, which need no drawing, and the
 * injected answerer, which replaces the drawn dialog altogether. Folders are remembered by title,
 * so a test that opens the dialog repeatedly depends on the titles it uses.
 */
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
// Marks folders with a trailing slash, so that one comparison checks the order, the names and the
// kind of each entry.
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
    // The files tell the tests which folder is shown: top.scene is drawn only in the upper folder,
    // level.scene and other.scene only inside Scenes. notes.txt exists to be hidden by the filter.
    void SetUp() override
    {
        folder.writeFile("Scenes/level.scene", "scene");
        folder.writeFile("Scenes/other.scene", "scene");
        folder.writeFile("notes.txt", "text");
        folder.writeFile("top.scene", "scene");
    }
    // Answers pile up over several calls, since the list is not cleared here; a test that opens
    // more than once must clear it or count accordingly. The two frames at the end give the items
    // their rectangles before the first click.
    void open(FileDialog::Mode mode, const std::string& title = "Choose")
    {
        FileDialog::Request request;
        request.mode = mode;
        request.title = title;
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
    // An ASSERT cannot be used in a function that returns a value, so a missing item is reported
    // and the click still goes ahead at whatever point results.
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
    // The position is looked up once, before the first click, because that click may already
    // change what is drawn. The second press gets a frame of its own before the release, as ImGui
    // sees only the mouse state at each frame.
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
    // The click gives the name field the keyboard; without it the typed text would have no target.
    void typeName(const std::string& text)
    {
        click("##name");
        gui.type(text.c_str(), [this] { dialog.update(); });
    }
    // Nothing is checked here, so callers can use it for names that are refused and then look at
    // the error text.
    void newFolder(const std::string& folderName)
    {
        click("New Folder");
        gui.type(folderName.c_str(), [this] { dialog.update(); }); // the question's field has the keyboard
        click("Create");
    }
    // An item that was not drawn has a rectangle of zeros, so a positive right edge means visible.
    // This works for buttons as well as for folder entries.
    bool listed(const std::string& entry) const { return dialog.itemRect(entry).maxX > 0.0f; }

    TempFolder folder{"orvik-file-dialog"};
    HeadlessImGui gui;
    FileDialog dialog;
    std::vector<FileDialog::Result> answers;
};
}

TEST(FileDialogListingTest, filtersGiveTheirPatternsInOrder)
{
    EXPECT_EQ(FileDialog::filterPatterns("Orvik Engine scene (*.scene)|*.scene"),
              (std::vector<std::string>{"*.scene"}));
    // Labels and pattern lists alternate between the bars, and semicolons separate the patterns
    // within a list. The labels are dropped and the three patterns come out as one flat list.
    EXPECT_EQ(FileDialog::filterPatterns("Images|*.png;*.jpg|Everything|*"),
              (std::vector<std::string>{"*.png", "*.jpg", "*"}));
    EXPECT_TRUE(FileDialog::filterPatterns("").empty());
}

TEST(FileDialogListingTest, foldersComeFirstAndNamesSortCaseInsensitivelyThenBytewise)
{
    TempFolder folder("orvik-file-dialog");
    // Each odd name tests one rule: B.txt fails the pattern, .hidden.scene matches it but starts
    // with a dot, and c.scene.bak has the extension in the middle only. Having both a.scene and
    // A.scene needs a file system that tells case apart.
    for (const char* file : {"b.scene", "a.scene", "A.scene", "B.txt", ".hidden.scene", "c.scene.bak"})
        folder.writeFile(file, "x");
    for (const char* sub : {"Zeta", "alpha", "Beta", ".git"})
        std::filesystem::create_directory(folder.filePath(sub));
    // "A.scene" and "a.scene" are equal when case is ignored, so their bytes decide, and "A" (65)
    // comes before "a" (97). Folders are not held to the pattern.
    EXPECT_EQ(names(FileDialog::listFolder(folder.path(), {"*.scene"}, true)),
              (std::vector<std::string>{"alpha/", "Beta/", "Zeta/", "A.scene", "a.scene", "b.scene"}));
    // The last argument is false here, which leaves the files out.
    EXPECT_EQ(names(FileDialog::listFolder(folder.path(), {}, false)),
              (std::vector<std::string>{"alpha/", "Beta/", "Zeta/"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(FileDialog::listFolder(folder.filePath("missing/"), {}, true).empty());
}

TEST(FileDialogAnswererTest, anInjectedAnswerArrivesAtOnceWithoutDrawing)
{
    std::vector<FileDialog::Request> asked;
    FileDialog::setAnswerer(
        [&](const FileDialog::Request& request)
        {
            asked.push_back(request);
            return FileDialog::Result{true, "/project/Assets/level.scene"};
        });
    FileDialog dialog;
    std::vector<FileDialog::Result> answers;
    dialog.open({FileDialog::Mode::SaveFile, "Save scene", "Orvik Engine scene (*.scene)|*.scene", "/project/"},
                [&](const FileDialog::Result& result) { answers.push_back(result); });
    // The answerer belongs to the class and not to one dialog, so one left in place would answer
    // the dialogs of later tests. This one also refers to locals of this test.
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
    // Starts with the opposite of what is expected, so a takeResult that returned true without
    // writing would be noticed.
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
    // A double click on a folder only navigates; it must not count as an answer.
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
    // Cancelling still calls the callback, once, so a caller waiting for an answer always gets one
    // here.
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

    // The name is not typed again: "No" must leave it in the field, and the question must come up
    // a second time.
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
    // A picked folder is answered with a trailing slash, unlike a file.
    EXPECT_EQ(answers[0].path, folder.path() + "Scenes/");
}

TEST_F(FileDialogTest, doubleClickingAFileTakesIt)
{
    open(FileDialog::Mode::OpenFile);
    doubleClick("top.scene");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].path, folder.path() + "top.scene");
}

TEST_F(FileDialogTest, enteringAFolderLeavesTheNameFieldToTheFileName)
{
    open(FileDialog::Mode::OpenFile);
    doubleClick("Scenes");
    ASSERT_TRUE(listed("level.scene"));
    // Only the text typed now may make up the file name, so nothing of "Scenes" can be left in the
    // field by the double click.
    typeName("level.scene");
    click("OK");
    ASSERT_EQ(answers.size(), 1u) << dialog.errorText();
    EXPECT_EQ(answers[0].path, folder.path() + "Scenes/level.scene");
}

TEST_F(FileDialogTest, okOnAChosenFolderWithNoNameOpensIt)
{
    open(FileDialog::Mode::SaveFile);
    click("Scenes");
    // With no name typed, OK in save mode enters the selected folder. In the folder picker the
    // same two clicks give the folder as the answer.
    click("OK");
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(listed("level.scene"));
    EXPECT_EQ(dialog.errorText(), "");
}

// Two clicks on an entry open it when they are close in time, whatever time the frames between them report.
TEST_F(FileDialogTest, aDoubleClickIsToldByTheTimeBetweenTheClicks)
{
    struct Case
    {
        const char* what;
        float slowFrame;      // seconds ImGui is told the frame between the clicks took
        double betweenClicks; // seconds on the dialog's clock
        bool opens;
    };
    // The first two cases set the two clocks against each other. In the first, ImGui is told of
    // 0.6 s while only 0.15 s passed between the clicks; in the second, a few short frames go by
    // while the dialog's clock moves 0.8 s. Judged by frame time, both would come out wrong.
    const Case cases[] = {
        {"a slow frame between quick clicks", 0.6f, 0.15, true},
        {"quick frames, clicks too far apart", 1.0f / 60.0f, 0.8, false},
        {"just inside the limit", 1.0f / 60.0f, FileDialog::DOUBLE_CLICK_SECONDS - 0.01, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        double now = 100.0;
        // The dialog reads the variable through a reference, so adding to it below moves the
        // dialog's time without any real waiting.
        dialog.setClickClock([&now] { return now; });
        open(FileDialog::Mode::OpenFile);
        click("Scenes");
        ImGui::GetIO().DeltaTime = c.slowFrame;
        frames(1);
        // Back to the normal frame time before the second click, so that just one frame was slow.
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        now += c.betweenClicks;
        click("Scenes");
        EXPECT_EQ(listed("level.scene"), c.opens);
        EXPECT_EQ(listed("top.scene"), !c.opens);
        // A cancelled dialog does not change the remembered folder, so the next case, under the
        // same title, starts in the upper folder again.
        click("Cancel");
    }
}

TEST_F(FileDialogTest, aThirdQuickClickDoesNotOpenTheNextFolderToo)
{
    folder.writeFile("Scenes/Inner/deep.scene", "scene");
    double now = 0.0;
    dialog.setClickClock([&now] { return now; });
    open(FileDialog::Mode::OpenFile);
    click("Scenes");
    now += 0.1;
    click("Scenes");
    ASSERT_TRUE(listed("Inner"));
    now += 0.1;
    // The clicks come at 0.0, 0.1 and 0.2 s, each close enough to the one before to make a pair.
    // The click at 0.1 was used up by opening Scenes, so this one must start a new count.
    click("Inner"); // the first click in a new folder
    EXPECT_FALSE(listed("deep.scene"));
}

// A name typed without its extension is the file the caller will write: that name is the one checked.
TEST_F(FileDialogTest, savingANameWithoutItsExtensionChecksTheNameWithIt)
{
    struct Case
    {
        const char* typed;
        const char* path; // relative to the folder
        bool asks;
    };
    // "top" becomes "top.scene", which exists, so the dialog asks. "notes.txt" exists as well, but
    // the name checked is "notes.txt.scene", which does not, so no question comes. No case writes
    // a file, so the order of the cases does not matter.
    const Case cases[] = {
        {"top", "top.scene", true},
        {"Scenes/level", "Scenes/level.scene", true},
        {"fresh", "fresh.scene", false},
        {"notes.txt", "notes.txt.scene", false}, // another extension is part of the name
        {"top.scene", "top.scene", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        answers.clear();
        open(FileDialog::Mode::SaveFile, c.typed); // a title of its own, so it starts in the same folder
        typeName(c.typed);
        click("OK");
        if (c.asks)
        {
            ASSERT_TRUE(answers.empty());
            ASSERT_TRUE(listed("Yes"));
            click("Yes");
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].path, folder.path() + c.path);
    }
}

TEST(FileDialogListingTest, theDefaultExtensionIsTheFirstPlainPattern)
{
    EXPECT_EQ(FileDialog::defaultExtension({"*.terrain"}), ".terrain");
    // "*" has no extension to offer and is passed over, so ".png" is the first that counts.
    EXPECT_EQ(FileDialog::defaultExtension({"*", "*.png", "*.jpg"}), ".png");
    // What follows the dot is itself a wildcard, which cannot be added to a file name.
    EXPECT_EQ(FileDialog::defaultExtension({"*.*"}), "");
    EXPECT_EQ(FileDialog::defaultExtension({}), "");
}

TEST_F(FileDialogTest, aNewFolderIsCreatedAndEntered)
{
    open(FileDialog::Mode::SaveFile);
    newFolder("Levels");
    // The folder is made on disk as soon as it is confirmed, before the dialog itself is answered.
    EXPECT_TRUE(std::filesystem::is_directory(folder.filePath("Levels")));
    EXPECT_FALSE(listed("Create")); // the question is closed
    EXPECT_FALSE(listed("top.scene"));
    typeName("First");
    click("OK");
    ASSERT_EQ(answers.size(), 1u);
    // The typed name lands inside Levels, which shows that the dialog has moved into the new
    // folder.
    EXPECT_EQ(answers[0].path, folder.path() + "Levels/First.scene");
}

TEST_F(FileDialogTest, aNewFolderNameThatCannotBeUsedIsRefusedAndTheQuestionStays)
{
    struct Case
    {
        const char* typed;
        const char* error;
    };
    // A backslash is refused with the same words as a slash. Two dots are refused anywhere in the
    // name, as in "up..", not just alone. "top.scene" is a file that the folder picker does not
    // list, yet its name is still taken.
    const Case cases[] = {
        {"", "Enter a folder name."},
        {"a/b", "A folder name cannot hold \"/\"."},
        {"a\\b", "A folder name cannot hold \"/\"."},
        {"..", "A folder name cannot hold \"..\"."},
        {"up..", "A folder name cannot hold \"..\"."},
        {"Scenes", "\"Scenes\" already exists."},
        {"top.scene", "\"top.scene\" already exists."},
    };
    open(FileDialog::Mode::PickFolder);
    // Counts files and folders alike, without a filter, so that anything created by a refused name
    // would show in the comparison at the end.
    const auto before = FileDialog::listFolder(folder.path(), {}, true).size();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        newFolder(c.typed);
        EXPECT_EQ(dialog.errorText(), c.error);
        EXPECT_TRUE(listed("Create"));
        // ImGui does not display what follows "##"; it keeps the question's button apart from the
        // dialog's own Cancel, which would end the whole dialog.
        click("Cancel##newFolder");
        EXPECT_FALSE(listed("Create"));
        EXPECT_TRUE(listed("top.scene") || listed("Scenes")); // still in the same folder
    }
    EXPECT_EQ(FileDialog::listFolder(folder.path(), {}, true).size(), before);
    // Had "a/b" been treated as a path, "a" could have been made as its parent.
    EXPECT_FALSE(std::filesystem::exists(folder.filePath("a")));
    EXPECT_TRUE(answers.empty());
}

TEST_F(FileDialogTest, aNewFolderInTheFolderPickerIsTheAnswerOfOk)
{
    open(FileDialog::Mode::PickFolder);
    newFolder("Projects");
    // Nothing is selected after the folder is made, so OK answers with the folder the dialog is
    // now in.
    click("OK");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].path, folder.path() + "Projects/");
}

TEST_F(FileDialogTest, eachTitleStartsWhereItsLastAnswerCameFrom)
{
    open(FileDialog::Mode::OpenFile, "Open Scene");
    doubleClick("Scenes");
    doubleClick("level.scene");
    ASSERT_EQ(answers.size(), 1u);

    // The request still names the upper folder; the remembered one must win over it.
    open(FileDialog::Mode::OpenFile, "Open Scene");
    EXPECT_TRUE(listed("other.scene")) << "the same use starts in the folder it was answered in";
    click("Cancel");
    open(FileDialog::Mode::OpenFile, "Open Scene");
    EXPECT_TRUE(listed("other.scene")) << "a cancelled dialog keeps the remembered folder";
    click("Cancel");
    open(FileDialog::Mode::SaveFile, "Save Scene As");
    EXPECT_TRUE(listed("top.scene")) << "another use starts where its caller asks";
    click("Cancel");

    open(FileDialog::Mode::SaveFile, "Save Scene As");
    // No such file exists in Scenes, so the next OK answers without a question and Scenes becomes
    // the remembered folder for this title.
    typeName("Scenes/new");
    click("OK");
    open(FileDialog::Mode::SaveFile, "Save Scene As");
    EXPECT_TRUE(listed("other.scene")) << "a name typed with its folder leads there";
    click("Cancel");

    // Takes away the folder remembered for "Open Scene" while the dialog is closed.
    std::filesystem::remove_all(folder.filePath("Scenes"));
    open(FileDialog::Mode::OpenFile, "Open Scene");
    EXPECT_TRUE(listed("top.scene")) << "a remembered folder that is gone falls back to the caller's";
}

TEST_F(FileDialogTest, aStartingFolderThatIsGoneOpensAtItsNearestExistingParent)
{
    FileDialog::Request request;
    request.mode = FileDialog::Mode::SaveFile;
    // Neither Gone nor Deeper exists, so the search has to go up two levels to reach Scenes.
    request.folder = folder.path() + "Scenes/Gone/Deeper/";
    dialog.open(request, [this](const FileDialog::Result& result) { answers.push_back(result); });
    frames(2);
    EXPECT_TRUE(listed("level.scene"));
    typeName("new.scene");
    click("OK");
    ASSERT_EQ(answers.size(), 1u);
    // The request has no filter, so no extension is added and the name is used as typed.
    EXPECT_EQ(answers[0].path, folder.path() + "Scenes/new.scene");
}

TEST(FileDialogAnswererTest, anAnswererIsAskedWithTheRememberedFolder)
{
    FileDialog dialog;
    std::vector<std::string> startedIn;
    FileDialog::setAnswerer(
        [&](const FileDialog::Request& request)
        {
            startedIn.push_back(request.folder);
            return FileDialog::Result{true, "/tmp/level.scene"};
        });
    // The first call passes on "/" and is answered with a file in /tmp, so the second call under
    // the same title starts in "/tmp/". "Other" has no answer yet and keeps the caller's "/".
    dialog.open({FileDialog::Mode::SaveFile, "Save", "", "/"});
    dialog.open({FileDialog::Mode::SaveFile, "Save", "", "/"});
    dialog.open({FileDialog::Mode::SaveFile, "Other", "", "/"});
    FileDialog::setAnswerer({});
    EXPECT_EQ(startedIn, (std::vector<std::string>{"/", "/tmp/", "/"}));
}

TEST_F(FileDialogTest, openingAFileThatIsNotThereKeepsTheDialogOpen)
{
    open(FileDialog::Mode::OpenFile);
    typeName("missing.scene");
    click("OK");
    // When opening, the file must exist, whereas save mode accepts a new name at once.
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(dialog.isOpen());
}
