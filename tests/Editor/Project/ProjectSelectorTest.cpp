/*
 * Checks how the selector keeps its list of projects on disk, and how creating, opening and
 * picking a project change that list, the folders and the globals projectPath and projectName. The
 * fixture points the user data folder into a temporary folder and turns message boxes into
 * strings. A test fills projectInfo.projects or writes the list file, makes its calls, then
 * compares the order in memory, the file's bytes, the folders and the messages. Expected bytes
 * come from projectList, which builds the layout apart from the code under test. Failure cases
 * also look for what must not have been written.
 */
#include "Editor/Project/ProjectSelector.h"

#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scene/RecordBytes.h"
#include "Platform/MessageBox.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Works for files and folders alike. A path ending in "/" succeeds for a folder but not for a
// plain file, so checks such as path + "Temp/" also prove the kind.
bool exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// "Projects.bin" laid out record by record.
std::string projectList(const std::vector<SProject>& projects)
{
    Bytes body;
    body.cls(1).cls(0).count(projects.size(), 1);
    for (std::size_t index = 0; index < projects.size(); ++index)
    {
        // The record for the entry class stands once, before the first entry, and is absent from
        // an empty list. With two projects the body is class, class, count 2, class, then three
        // strings for each project.
        if (index == 0)
            body.cls(1);
        body.str(projects[index].name).str(projects[index].path).str(projects[index].version);
    }
    return recordFile(body);
}

// A per-user data folder and a place for projects of one test; message boxes are recorded.
class ProjectSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The selector is constructed before this runs, so the tests rely on it looking up the
        // data folder when it loads or saves, not in its constructor.
        setenv("XDG_DATA_HOME", root.filePath("data").c_str(), 1);
        Platform::MessageBox::setRecorder(
            [this](const std::string& title, const std::string& text) { messages.push_back(title + "|" + text); });
        // createProject copies this file into the project, and its short text lets a test compare
        // the copy.
        root.writeFile("Program/OrvikEngine.dll", "engine assembly");
        selector.engineAssemblyPath = root.filePath("Program/OrvikEngine.dll");
        // Both globals outlive a test, so a path left by an earlier one would spoil the checks
        // that nothing was opened.
        setProjectPath("");
        setProjectName("");
    }
    // The recorder holds this fixture's address and must be gone before the fixture is destroyed.
    void TearDown() override { Platform::MessageBox::setRecorder(nullptr); }

    std::string listFile() const { return root.filePath("data/OrvikEngine/Projects.bin"); }
    // A folder that opens as a project.
    std::string makeProject(const std::string& relative) const
    {
        // "Assets/" is what makes the folder openable; the other project folders are left out so
        // that tests can see them being made. The argument must end in "/", as the texts are
        // joined directly, and the result keeps that slash, as listed paths do.
        root.writeFile(relative + "Assets/.keep", "");
        return root.filePath(relative);
    }
    std::vector<std::string> listedPaths() const
    {
        std::vector<std::string> paths;
        for (const SProject& project : selector.projectInfo.projects)
            paths.push_back(project.path);
        return paths;
    }

    TempFolder root{"orvik-projects"};
    ProjectSelector selector;
    std::vector<std::string> messages;
};
}

TEST_F(ProjectSelectorTest, TheListIsWrittenAsItsRecordLayout)
{
    selector.projectInfo.projects = {{"Game", "/home/u/Game/", "1.0"}, {"Größe", "/home/u/Größe Zwei/", "0.9"}};
    selector.saveProjects();
    EXPECT_EQ(root.readFile("data/OrvikEngine/Projects.bin"), projectList(selector.projectInfo.projects));

    // Saving a shorter list over a longer one shows that the old file is replaced and not just
    // overwritten at its start.
    selector.projectInfo.projects.clear();
    selector.saveProjects();
    const std::string empty = root.readFile("data/OrvikEngine/Projects.bin");
    EXPECT_EQ(empty, projectList({}));
    // 40 bytes come before the body, the two class records take 5 each and the count 12, which
    // makes 62. The offsets 41, 50 and 58 in the test of unreadable lists follow from these sizes.
    EXPECT_EQ(empty.size(), 40u + 5 + 5 + 12);
}

TEST_F(ProjectSelectorTest, LoadingTidiesPathsAndDropsFoldersThatAreGone)
{
    const std::string kept = makeProject("Kept/");
    const std::string doubled = kept.substr(0, 1) + "/" + kept.substr(1) + "/"; // "//tmp/.../Kept//"
    // "Gone/" is never made, so its entry must fall out, while "Kept" survives with its path
    // reduced to single slashes. Both changes must reach the file as well as the memory.
    root.writeFile("data/OrvikEngine/Projects.bin",
                   projectList({{"Gone", root.filePath("Gone/"), "1.0"}, {"Kept", doubled, "0.5"}}));

    selector.loadProjects();
    ASSERT_EQ(selector.projectInfo.projects.size(), 1u);
    EXPECT_EQ(selector.projectInfo.projects[0].name, "Kept");
    EXPECT_EQ(selector.projectInfo.projects[0].path, kept);
    EXPECT_EQ(selector.projectInfo.projects[0].version, "0.5");
    EXPECT_EQ(root.readFile("data/OrvikEngine/Projects.bin"), projectList({{"Kept", kept, "0.5"}}))
        << "the list is written again without the missing folder";
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectSelectorTest, WithoutAListNothingIsListedOrWritten)
{
    // A missing file counts as an empty list, not as a damaged one: it gives no message, and
    // loading does not create it.
    selector.loadProjects();
    EXPECT_TRUE(selector.projectInfo.projects.empty());
    EXPECT_FALSE(exists(listFile()));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectSelectorTest, AnUnreadableListGivesAnEmptyListAndOneMessage)
{
    const std::string kept = makeProject("Kept/");
    const std::string whole = projectList({{"Kept", kept, "1.0"}});
    std::string newerVersion = whole;
    // The body starts at byte 40, and its first class record holds the version from byte 41 on,
    // after one leading byte. A 2 in place of the 1 must be refused with the class named in the
    // message.
    newerVersion[41] = 2;
    // The rows fail at different depths. Cutting two bytes hits the last string, the version. The
    // last row keeps the first 50 bytes (40 + 5 + 5), puts 2^40 into the 8 bytes of the count and
    // goes on from byte 58, so the reader has to run out of input and report that instead of
    // making room for so many entries.
    const struct
    {
        const char* what;
        std::string bytes;
        // The reason expected inside the parentheses of the message.
        const char* error;
    } cases[] = {
        {"empty", "", "input stream error"},
        {"cut short", whole.substr(0, whole.size() - 2), "input stream error"},
        {"another format", "PROJECTS\nGame=/home/u/Game\n", "invalid signature"},
        {"a newer class version", newerVersion, "class version SProjectInfo"},
        {"a count beyond the file", whole.substr(0, 50) + Bytes().u64(1ull << 40).data + whole.substr(58),
         "input stream error"},
    };
    for (const auto& item : cases)
    {
        root.writeFile("data/OrvikEngine/Projects.bin", item.bytes);
        messages.clear();
        // A leftover entry shows that a failed load empties the list, which a list that was empty
        // from the start could not show.
        selector.projectInfo.projects = {{"Stale", "/stale/", "1.0"}};
        selector.loadProjects();
        EXPECT_TRUE(selector.projectInfo.projects.empty()) << item.what;
        ASSERT_EQ(messages.size(), 1u) << item.what;
        // rfind with position 0 tests for a prefix.
        EXPECT_EQ(messages[0].rfind("Error|The project list \"" + listFile() + "\" cannot be read (", 0), 0u)
            << messages[0];
        EXPECT_NE(messages[0].find(item.error), std::string::npos) << item.what << ": " << messages[0];
        // Loading saves after dropping missing folders, but not after a failed read, where writing
        // the empty list would replace what the user had.
        EXPECT_EQ(root.readFile("data/OrvikEngine/Projects.bin"), item.bytes) << "kept until a project is chosen";
    }
}

TEST(ProjectSelectorPaths, ANewProjectIsTheLocationJoinedToTheNameWithOneSlash)
{
    // Backslashes turn into slashes, runs of slashes shrink to one and the result ends in a slash:
    // "/home//u///Projects//" with "Game" gives "/home/u/Projects/Game/". An empty location yields
    // the relative "Game/" and must not gain a leading slash, while "/" stays the root and must
    // not become "//Game/".
    const struct
    {
        const char* name;
        const char* location;
        const char* path;
    } cases[] = {
        {"Game", "/home/u/Projects", "/home/u/Projects/Game/"},
        {"Game", "/home/u/Projects/", "/home/u/Projects/Game/"},
        {"Game", "C:\\Projects\\", "C:/Projects/Game/"},
        {"Game", "/home//u///Projects//", "/home/u/Projects/Game/"},
        {"Game", "", "Game/"},
        {"Game", "/", "/Game/"},
        {"My Game", "/home/u", "/home/u/My Game/"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(ProjectSelector::newProjectPath(item.name, item.location), item.path)
            << item.name << " in " << item.location;
}

TEST_F(ProjectSelectorTest, CreatingAProjectMakesItsFoldersSolutionAndSettingsAndListsIt)
{
    const std::string other = makeProject("Other/");
    selector.projectInfo.projects = {{"Other", other, "1.0"}};

    // Creating makes the project folder but not the location above it. The failed call leaves a
    // message, so the record is cleared before the call that must stay silent.
    ASSERT_EQ(selector.createProject("My Game", root.filePath("Projects")), -1) << "the location does not exist yet";
    root.writeFile("Projects/.keep", "");
    messages.clear();
    ASSERT_EQ(selector.createProject("My Game", root.filePath("Projects")), 0);

    const std::string path = root.filePath("Projects/My Game/");
    for (const char* folder : {"Assets/", "Temp/", "Settings/", "Library/", "Project/"})
        EXPECT_TRUE(exists(path + folder)) << folder;
    for (const char* file : {"Project/My Game.sln", "Project/My Game.csproj", "Project/Main.cs"})
        EXPECT_TRUE(exists(path + file)) << file;
    EXPECT_EQ(root.readFile("Projects/My Game/Project/OrvikEngine.dll"), "engine assembly");
    ProjectSettings settings;
    // The preset text shows whether load really assigned the field.
    settings.startupScene = "not read";
    settings.load(path + "Settings/Main.settings");
    EXPECT_EQ(settings.startupScene, "") << "a default project settings file";
    EXPECT_EQ(root.readFile("Projects/My Game/Settings/Main.settings").size(), 121u);

    EXPECT_EQ(projectPath, path);
    EXPECT_EQ(projectName, "My Game");
    // A new project goes in front of those already listed, in memory and in the saved file, with
    // version "1.0".
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{path, other}));
    EXPECT_EQ(root.readFile("data/OrvikEngine/Projects.bin"),
              projectList({{"My Game", path, "1.0"}, {"Other", other, "1.0"}}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectSelectorTest, AnInvalidNameOrLocationCreatesAndListsNothing)
{
    root.writeFile("Projects/.keep", "");
    // The location exists for the name cases, so the name alone causes the refusal; the last row
    // has a good name and a missing location instead. "../Escaped" joined to "Projects" would land
    // in the root's own "Escaped", which is looked for after the loop.
    const struct
    {
        const char* name;
        std::string location;
    } cases[] = {
        {"", root.filePath("Projects")},
        {"..", root.filePath("Projects")},
        {"../Escaped", root.filePath("Projects")},
        {"Sub/Game", root.filePath("Projects")},
        {"Sub\\Game", root.filePath("Projects")},
        {"Line\nBreak", root.filePath("Projects")},
        {"Game", root.filePath("Missing/Parent")},
    };
    for (const auto& item : cases)
    {
        messages.clear();
        EXPECT_EQ(selector.createProject(item.name, item.location), -1) << item.name << " in " << item.location;
        ASSERT_EQ(messages.size(), 1u) << item.name;
        EXPECT_EQ(messages[0], "Error|Error creating project. Project name or path is not valid!");
    }
    EXPECT_FALSE(exists(root.filePath("Escaped")));
    EXPECT_FALSE(exists(root.filePath("Missing")));
    EXPECT_TRUE(selector.projectInfo.projects.empty());
    EXPECT_FALSE(exists(listFile()));
    EXPECT_EQ(projectPath, "");
}

TEST_F(ProjectSelectorTest, CreatingInAListedFolderKeepsTheListAndTheProjectsSettings)
{
    const std::string first = makeProject("Projects/Game/");
    const std::string second = makeProject("Second/");
    // This text is no settings record, so it would not survive if creating wrote default settings
    // over an existing file.
    root.writeFile("Projects/Game/Settings/Main.settings", "the project's own settings");
    selector.projectInfo.projects = {{"Second", second, "1.0"}, {"Game", first, "1.0"}};
    selector.saveProjects();
    const std::string listBefore = root.readFile("data/OrvikEngine/Projects.bin");

    ASSERT_EQ(selector.createProject("Game", root.filePath("Projects")), 0);
    // The entry stays second, although openProject would bring it to the front. The list was saved
    // just before the call, so a duplicate or a new order would also show in the bytes.
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{second, first}));
    EXPECT_EQ(root.readFile("data/OrvikEngine/Projects.bin"), listBefore);
    EXPECT_EQ(root.readFile("Projects/Game/Settings/Main.settings"), "the project's own settings");
    EXPECT_EQ(projectPath, first);
}

TEST_F(ProjectSelectorTest, OpeningAListedProjectMovesItToTheFront)
{
    const std::string a = makeProject("A/");
    const std::string b = makeProject("B/");
    const std::string c = makeProject("C/");
    selector.projectInfo.projects = {{"A", a, "1.0"}, {"B", b, "1.0"}, {"Cee", c, "0.1"}};

    // The argument is an element of the vector that the call reorders, so the call cannot count on
    // that slot still holding "Cee" once the entry has moved. The others keep their order: A, B,
    // Cee becomes Cee, A, B.
    ASSERT_EQ(selector.openProject(selector.projectInfo.projects[2]), 0);
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{c, a, b}));
    EXPECT_EQ(projectPath, c);
    // The name comes from the entry and not from the folder "C", and the solution file is named
    // after it as well.
    EXPECT_EQ(projectName, "Cee");
    for (const char* folder : {"Temp/", "Settings/", "Library/", "Project/"})
        EXPECT_TRUE(exists(c + folder)) << folder;
    EXPECT_TRUE(exists(c + "Project/Cee.sln"));
    EXPECT_EQ(root.readFile("data/OrvikEngine/Projects.bin"),
              projectList({{"Cee", c, "0.1"}, {"A", a, "1.0"}, {"B", b, "1.0"}}));
}

TEST_F(ProjectSelectorTest, AListedProjectThatIsGoneIsNotOpened)
{
    root.writeFile("NoAssets/readme.txt", "");
    // openProject reports these on stdout and returns 1, whereas openProjectFolder uses a message
    // box and returns -1. The first folder is absent; the second exists but lacks "Assets/".
    const struct
    {
        std::string path;
        const char* printed;
    } cases[] = {
        {root.filePath("Gone/"), "Error opening project. Project does not exist!\n"},
        {root.filePath("NoAssets/"), "Error opening project.Assets folder not found!\n"},
    };
    for (const auto& item : cases)
    {
        selector.projectInfo.projects = {{"X", item.path, "1.0"}};
        testing::internal::CaptureStdout();
        EXPECT_EQ(selector.openProject(selector.projectInfo.projects[0]), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), item.printed);
        EXPECT_EQ(projectPath, "");
        // A refused project must not gain folders; making "Temp/" would even bring the missing one
        // into being.
        EXPECT_FALSE(exists(item.path + "Temp/"));
    }
    EXPECT_FALSE(exists(listFile()));
}

TEST_F(ProjectSelectorTest, OpeningAFolderAddsItOrMovesItsEntry)
{
    const std::string listed = makeProject("Listed/");
    const std::string fresh = makeProject("Fresh Folder/");
    selector.projectInfo.projects = {{"Other", makeProject("Other/"), "1.0"}, {"Stored Name", listed, "0.7"}};

    std::string answer;
    // A picker writes the chosen folder and returns true; false means cancelled. It reads answer
    // through a reference, so changing answer changes the next pick.
    selector.folderPicker = [&answer](std::string& folder) {
        folder = answer;
        return true;
    };
    answer = listed.substr(0, listed.size() - 1); // no trailing "/"
    ASSERT_EQ(selector.openProjectFolder(), 0);
    // The path has to get its slash before it is looked up, otherwise ".../Listed" would not match
    // the stored ".../Listed/" and a second entry would appear. The entry found moves to the front
    // with its stored name and version.
    EXPECT_EQ(selector.projectInfo.projects[0].path, listed);
    EXPECT_EQ(selector.projectInfo.projects[0].name, "Stored Name");
    EXPECT_EQ(selector.projectInfo.projects[0].version, "0.7");
    EXPECT_EQ(projectName, "Listed") << "the globals take the folder's own name";

    answer = fresh;
    ASSERT_EQ(selector.openProjectFolder(), 0);
    EXPECT_EQ(selector.projectInfo.projects[0].name, "Fresh Folder");
    EXPECT_EQ(selector.projectInfo.projects[0].version, "1.0");
    // Two entries at the start plus the fresh one; the first pick added none.
    EXPECT_EQ(selector.projectInfo.projects.size(), 3u);
    EXPECT_TRUE(exists(fresh + "Project/Fresh Folder.csproj"));
    EXPECT_EQ(projectPath, fresh);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectSelectorTest, AFolderWithoutAssetsOrACancelledDialogOpensNothing)
{
    root.writeFile("Plain/readme.txt", "");
    selector.folderPicker = [this](std::string& folder) {
        folder = root.filePath("Plain");
        return true;
    };
    EXPECT_EQ(selector.openProjectFolder(), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error|Error opening project. Assets folder not found!"}));

    messages.clear();
    // A cancelled dialog and an unset picker are no errors: both return -1 without a message.
    selector.folderPicker = [](std::string&) { return false; };
    EXPECT_EQ(selector.openProjectFolder(), -1);
    selector.folderPicker = nullptr;
    EXPECT_EQ(selector.openProjectFolder(), -1);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(exists(root.filePath("Plain/Temp")));
    EXPECT_FALSE(exists(listFile()));
    EXPECT_EQ(projectPath, "");
}

TEST_F(ProjectSelectorTest, ListedNamesThatAreNoPlainNamesAreLeftOutAndNothingIsWrittenOutsideTheProject)
{
    // Each entry's folder is a project three levels down, so that "../../../" would leave the root.
    const std::vector<std::string> refused = {"../../../Escaped", "..", ".", "", "Sub/Game", "Back\\Slash",
                                              "Tab\tName", std::string("Nul\0Name", 8), "Delete\x7f"};
    // The name with the NUL needs its length of 8 (3 + 1 + 4), since construction from the bare
    // literal would stop at "Nul", which is a plain name.
    std::vector<SProject> entries;
    // Each refused name gets an existing project folder of its own, P0 to P8, so the name is the
    // one reason for leaving the entry out.
    for (std::size_t index = 0; index < refused.size(); ++index)
        entries.push_back({refused[index], makeProject("A/B/C/P" + std::to_string(index) + "/"), "1.0"});
    const std::string kept = makeProject("A/B/C/Kept/");
    entries.push_back({"Kept", kept, "1.0"});
    root.writeFile("data/OrvikEngine/Projects.bin", projectList(entries));

    selector.loadProjects();
    EXPECT_EQ(listedPaths(), std::vector<std::string>{kept});
    EXPECT_EQ(root.readFile("data/OrvikEngine/Projects.bin"), projectList({{"Kept", kept, "1.0"}}));
    // One message covers all refused names, quoted and in list order. Its start and end are
    // matched separately, which leaves open how names with control characters are shown in
    // between.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find("Error|The project list \"" + listFile() + "\" holds project names that are no "
                               "plain names (\"../../../Escaped\", \"..\", \".\", \"\", \"Sub/Game\", "),
              0u)
        << messages[0];
    EXPECT_NE(messages[0].find("); those entries are left out."), std::string::npos) << messages[0];

    // An entry that reaches the opening some other way opens nothing either.
    for (const SProject& entry : entries)
    {
        if (entry.name == "Kept")
            continue;
        // The entry comes from the local vector, because the selector has dropped it. openProject
        // has to check the name itself, before it makes folders or a solution.
        testing::internal::CaptureStdout();
        EXPECT_EQ(selector.openProject(entry), 1) << entry.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening project. Project name is not valid!\n");
        EXPECT_FALSE(exists(entry.path + "Temp/")) << entry.name;
    }
    EXPECT_FALSE(exists(root.filePath("Escaped.sln")));
    EXPECT_FALSE(exists(root.filePath("Escaped.csproj")));
    EXPECT_EQ(projectPath, "");
    EXPECT_EQ(projectName, "");
}

TEST_F(ProjectSelectorTest, AFolderWhoseOwnNameIsNoPlainNameIsNotOpened)
{
    // POSIX systems allow a line break in a folder name, and "Assets/" exists, so it is the
    // project name derived from the folder that stops the opening.
    const std::string folder = makeProject("Line\nBreak/");
    selector.folderPicker = [&](std::string& chosen) {
        chosen = folder;
        return true;
    };
    EXPECT_EQ(selector.openProjectFolder(), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error|Error opening project. The folder's name cannot be a project "
                                                  "name (it names the solution and the game program)!"}));
    EXPECT_FALSE(exists(folder + "Project/"));
    EXPECT_FALSE(exists(listFile()));
}

TEST(ProjectNames, APlainNameIsOneFileNameWithoutControlCharacters)
{
    // Dots are refused just as the whole names "." and ".."; within longer names they are fine.
    // The UTF-8 bytes of "Größe" lie above 0x7f and are negative where char is signed, so a bare
    // comparison with 0x20 would take them for control characters.
    for (const std::string& name : {std::string("Game"), std::string("My Game 2"), std::string("Größe"),
                                    std::string("..Game"), std::string("v1..2"), std::string(".hidden")})
        EXPECT_TRUE(isPlainProjectName(name)) << name;
    // The length 3 keeps the NUL inside its name. 0x7f needs a check of its own, as it lies
    // outside the control range below 0x20.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("../x"),
                                    std::string("a/b"), std::string("a\\b"), std::string("a\tb"),
                                    std::string("a\0b", 3), std::string("a\x1b"), std::string("a\x7f")})
        EXPECT_FALSE(isPlainProjectName(name)) << name;
}
