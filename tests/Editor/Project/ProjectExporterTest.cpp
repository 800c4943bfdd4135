// The game build without the engine (so without a script host to compile with): its steps after the compile
// (ProjectExporter::Assemble) with the layout of the build folder, the archives, Mono's copy, links that leave the
// project, a second build, a build that fails or is killed and an output folder it cannot write. The whole build
// with its compile and its status texts is driven through the editor's Build command in
// tests/Editor/Shell/MainWindowBuildTest.cpp.
#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectExporter.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <thread>
#include <cstdint>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace
{
// The entries of a zip archive, in order, with their bytes.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& path)
{
    // An archive that cannot be opened gives an empty list, just as one without entries does;
    // tests that must tell the two apart open the archive themselves or look at its bytes.
    std::vector<std::pair<std::string, std::string>> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index)
    {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(index), 0, &stat);
        // The buffer takes the uncompressed size from the entry's record, so one read fetches the
        // whole entry, zero bytes included.
        std::string bytes(size_t(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        entries.emplace_back(stat.name, bytes);
    }
    zip_close(archive);
    return entries;
}

// The names keep the archive's stored order, so comparing the result with a list checks the order
// of packing too.
std::vector<std::string> entryNames(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : zipEntries(path))
        names.push_back(entry.first);
    return names;
}

// Reads a little-endian number of up to four bytes by starting at its last byte: 50 4B 05 06
// becomes 0x06054b50. The caller makes sure that the range lies within the bytes.
unsigned readLittle(const std::string& bytes, size_t at, int count)
{
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

// Each entry's name and general purpose flags as the archive's central directory stores them (an archive
// without a comment, as the build writes it).
std::vector<std::pair<std::string, unsigned>> centralDirectory(const std::string& bytes)
{
    std::vector<std::pair<std::string, unsigned>> entries;
    // Without a comment the end record of a zip is exactly 22 bytes long and closes the file, so
    // it is looked for at one place and not searched for backwards.
    if (bytes.size() < 22 || readLittle(bytes, bytes.size() - 22, 4) != 0x06054b50)
        return entries;
    const size_t end = bytes.size() - 22;
    // The end record holds the directory's start at offset 16 and the number of entries at offset
    // 10.
    size_t at = readLittle(bytes, end + 16, 4);
    // The fixed part of a directory header is 46 bytes; the bound keeps it in front of the end
    // record even when the count is too high.
    for (unsigned count = readLittle(bytes, end + 10, 2); count > 0 && at + 46 <= end; --count)
    {
        if (readLittle(bytes, at, 4) != 0x02014b50)
            break;
        const unsigned nameLength = readLittle(bytes, at + 28, 2);
        // The name's length stands at offset 28 and the flags at offset 8; the name itself follows
        // the fixed part.
        entries.emplace_back(bytes.substr(at + 46, nameLength), readLittle(bytes, at + 8, 2));
        // An extra field and an entry comment may follow the name, and their lengths count towards
        // the step. An entry "a.png" with neither is 46 + 5 = 51 bytes long.
        at += 46 + nameLength + readLittle(bytes, at + 30, 2) + readLittle(bytes, at + 32, 2);
    }
    return entries;
}

// Lists one level, hidden names included, so a working folder left behind by a build shows up in
// the comparisons. Directory iteration has no set order, hence the sort; it goes by bytes, which
// puts ".keep" before the capitals.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts a link as one file without entering it, since the recursive iterator does not follow
// links to folders by default. A link that was copied as a link therefore counts the same on both
// sides.
size_t countFiles(const std::string& folder)
{
    size_t count = 0;
    for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry)
        count += entry->is_symlink() || entry->is_regular_file() ? 1 : 0;
    return count;
}

// A project and an editor folder on disk, without the engine: the build then has no script host to compile with.
class ProjectExporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The names probe the packing rules: a script extension in capitals, a Cache folder below
        // the top level, a folder whose name merely ends in Cache, and letters outside ASCII. Each
        // file's text repeats its path, so an entry with another file's bytes is noticed.
        for (const char* file : {"a.png", "Sub/b.txt", "Scripts/Player.cs", "Scripts/Enemy.CS", "Scripts/Readme.txt",
                                 "Cache/Shaders/a.program", "Models/Cache/b.png", "MyCache/c.png",
                                 "Modèles/tête.png"})
            folder.writeFile(std::string("Game/Assets/") + file, std::string("bytes of ") + file);
        folder.writeFile("Game/Settings/Main.settings", "settings");
        folder.writeFile("Game/Library/ResourceMap.bin", "map");
        folder.writeFile("Game/Project/OrvikEngine.dll", "engine");
        folder.writeFile("Game/Project/bin/Release/MainAssembly.dll", "scripts of an earlier compile");
        folder.writeFile("Editor/BuiltinResources/Shaders/Base.glslf", "shader");
        folder.writeFile("Editor/Player", "#!/bin/sh\n");
        // The written player needs its execute bit here, because the layout test expects to find
        // it on the copy.
        fs::permissions(folder.path() + "Editor/Player", fs::perms::owner_all);
        // Creates the output folder and puts a file in it that belongs to no build; the tests
        // expect it to outlive them.
        folder.writeFile("Out/.keep", "");
        // The exporter finds its inputs through these shared paths, so they must point into the
        // temporary folder before a test builds. They outlast the fixture, and each test gets them
        // set anew here.
        setProjectPath(folder.path() + "Game/");
        assetsPath = projectPath + "Assets/";
        settingsPath = projectPath + "Settings/";
        libraryPath = projectPath + "Library/";
        builtinResourcesPath = folder.path() + "Editor/BuiltinResources/";
        // The real Mono of the system is copied by default, so tests that build need it installed;
        // the kill test replaces this path with a small tree.
        monoPath = "/usr/";
        window.editorFolder = folder.path() + "Editor/";
        // The tests compare whole console contents, so lines from before the test must not remain.
        consoleWindow->clear();
    }

    // Puts the message type as a number before the text, so one string comparison covers both. An
    // error reads "3 ...", the closing success line "2 Building done!".
    std::vector<std::string> consoleLines() const
    {
        std::vector<std::string> lines;
        for (const ConsoleMessage& message : consoleWindow->messages)
            lines.push_back(std::to_string(message.type) + " " + message.text);
        return lines;
    }

    // The steps after the compile, with the assembly an earlier compile left.
    bool assemble(const std::string& name) { return ProjectExporter::Assemble(name, out, releaseAssembly()); }
    // Built from projectPath at the time of the call, so it is meaningful once SetUp has run.
    std::string releaseAssembly() const { return projectPath + "Project/bin/Release/MainAssembly.dll"; }

    // Must stay declared before the output path, whose initializer asks it for its location.
    TempFolder folder{"orvik-build"};
    std::string out = folder.path() + "Out/";
    MainWindow window; // the window objects and the editor's folder; the editor is not started
};

// A folder's tree as it lies on disk, links not followed: relative path to "file:<size>:<hash of the bytes>",
// "link:<target>" or "folder".
std::map<std::string, std::string> snapshot(const std::string& path)
{
    // The map sorts by path, so two snapshots compare equal whatever order the disk lists them in.
    // Permissions and times are not recorded. The hashes hold within one run of the program and
    // are not meant to be stored.
    std::map<std::string, std::string> tree;
    const fs::path root(path);
    const auto describe = [](const fs::path& entry) {
        // The status of the link itself is needed: the following kind would report a link to a
        // folder as a folder and hide that an entry was replaced by a link.
        const fs::file_status status = fs::symlink_status(entry);
        if (fs::is_symlink(status))
            return "link:" + fs::read_symlink(entry).string();
        if (fs::is_directory(status))
            return std::string("folder");
        const std::string bytes = FileSystemHelpers::readTextFile(entry.string());
        return "file:" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
    };
    // A missing path gives an empty map, while an empty folder still gives its own entry under the
    // empty key, so the two differ.
    if (!fs::exists(fs::symlink_status(root)))
        return tree;
    tree[""] = describe(root);
    if (fs::is_directory(fs::symlink_status(root)))
        for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry)
            tree[entry->path().lexically_relative(root).string()] = describe(entry->path());
    return tree;
}

// What remains of the nine fixture files without the two scripts and the top-level Cache. The
// order is part of the expectation and disregards case: "a.png" stands before "Models", though in
// byte order capitals come first. Tests insert into copies of this list by position.
const std::vector<std::string> packedAssets = {"a.png",           "Models/Cache/b.png", "Modèles/tête.png",
                                               "MyCache/c.png",   "Scripts/Readme.txt", "Sub/b.txt"};
}

TEST_F(ProjectExporterTest, theBuildFolderHoldsTheLinuxLayout)
{
    EXPECT_TRUE(assemble("Space Game"));

    // No player libraries: the player takes the system's. Nothing is left of the folder the build was made in.
    EXPECT_EQ(folderEntries(out),
              (std::vector<std::string>{".keep", "Assets.resources", "BuiltinResources.resources", "Cache", "Library",
                                        "MainAssembly.dll", "Mono", "OrvikEngine.dll", "Settings", "Space Game"}));
    // The assembly comes from the path handed to Assemble, which compiles nothing itself.
    EXPECT_EQ("scripts of an earlier compile", folder.readFile("Out/MainAssembly.dll"));
    // The player is copied under the project's name, here with a space in it.
    EXPECT_EQ(folder.readFile("Editor/Player"), folder.readFile("Out/Space Game"));
    EXPECT_NE(fs::perms::none, fs::status(out + "Space Game").permissions() & fs::perms::owner_exec);
    EXPECT_EQ("map", folder.readFile("Out/Library/ResourceMap.bin"));
    // The shader cache lies under Assets in the project but beside the archives in the build,
    // which is why packing leaves it out.
    EXPECT_EQ(folderEntries(out + "Cache"), std::vector<std::string>{"Shaders"});
    EXPECT_EQ("bytes of Cache/Shaders/a.program", folder.readFile("Out/Cache/Shaders/a.program"));
    EXPECT_EQ("engine", folder.readFile("Out/OrvikEngine.dll"));
    EXPECT_EQ("settings", folder.readFile("Out/Settings/Main.settings"));

    // The complete console output in order, so an additional warning would fail the test as well.
    const std::vector<std::string> expected = {
        "0 The game player uses the system's libraries from Debian's packages; no library files are copied into the "
        "build",
        "2 Building done!"};
    EXPECT_EQ(expected, consoleLines());

    // The dialog stays after the build and shows how it ended: hidden, with a full bar and the
    // text of the last step that set one.
    ASSERT_NE(nullptr, buildProgressDialog);
    EXPECT_EQ("Building project", buildProgressDialog->title);
    EXPECT_FALSE(buildProgressDialog->visible);
    EXPECT_EQ(1.0f, buildProgressDialog->fraction);
    EXPECT_EQ("Copying settings...", buildProgressDialog->statusText);
}

TEST_F(ProjectExporterTest, theArchivesHoldTheFilesByTheirUtf8NamesWithoutScriptsAndTheTopLevelCache)
{
    ASSERT_TRUE(assemble("Game"));

    const std::vector<std::pair<std::string, std::string>> builtin = {{"Shaders/Base.glslf", "shader"}};
    EXPECT_EQ(builtin, zipEntries(out + "BuiltinResources.resources"));
    const auto assets = zipEntries(out + "Assets.resources");
    // Stops the test on a different count, because the loop below indexes both lists together.
    ASSERT_EQ(packedAssets.size(), assets.size());
    for (size_t i = 0; i < assets.size(); ++i)
    {
        EXPECT_EQ(packedAssets[i], assets[i].first);
        EXPECT_EQ("bytes of " + packedAssets[i], assets[i].second);
    }
    // Bit 11 of the flags: the name is UTF-8.
    bool sawUtf8Name = false;
    // libzip hands out names already interpreted, so the flag is read from the raw bytes of the
    // directory.
    for (const auto& [name, flags] : centralDirectory(folder.readFile("Out/Assets.resources")))
        if (name == "Modèles/tête.png")
        {
            sawUtf8Name = true;
            EXPECT_NE(0u, flags & 0x800u);
        }
    // Without this, a missing or differently encoded name would skip the flag check and pass
    // unnoticed.
    EXPECT_TRUE(sawUtf8Name);
}

TEST_F(ProjectExporterTest, monoIsCopiedWithItsLibraryLinksResolvingInsideTheBuild)
{
    ASSERT_TRUE(assemble("Game"));

    // Only the parts listed here are expected of the build, however much more lies under the
    // system's folder.
    EXPECT_EQ(folderEntries(out + "Mono"), (std::vector<std::string>{"etc", "lib"}));
    EXPECT_EQ(folderEntries(out + "Mono/lib/mono"), (std::vector<std::string>{"4.5", "4.5-api", "gac"}));
    EXPECT_EQ(folderEntries("/etc/mono"), folderEntries(out + "Mono/etc/mono"));
    EXPECT_EQ(FileSystemHelpers::readTextFile("/etc/mono/config"), folder.readFile("Out/Mono/etc/mono/config"));
    for (const char* library : {"4.5", "4.5-api", "gac"})
        EXPECT_EQ(countFiles(std::string("/usr/lib/mono/") + library), countFiles(out + "Mono/lib/mono/" + library))
            << library;

    // Canonical, because the targets below are canonical too: a temporary folder reached through a
    // link would otherwise have a different prefix.
    const fs::path gac = fs::canonical(out + "Mono/lib/mono/gac");
    size_t links = 0;
    for (auto entry = fs::recursive_directory_iterator(out + "Mono/lib/mono/4.5");
         entry != fs::recursive_directory_iterator(); ++entry)
    {
        if (!entry->is_symlink())
            continue;
        ++links;
        // The same relative place in the system's Mono, to compare link with link.
        const fs::path source = "/usr/lib/mono/4.5" / entry->path().lexically_relative(out + "Mono/lib/mono/4.5");
        // The link's text is copied unchanged. A relative target such as "../gac/..." then leads
        // into the copied cache instead of back to the system's.
        EXPECT_EQ(fs::read_symlink(source), fs::read_symlink(entry->path()));
        // canonical() throws when the target does not exist, so a dangling link fails here too.
        const fs::path resolved = fs::canonical(entry->path());
        EXPECT_EQ(0u, resolved.string().find(gac.string() + "/")) << entry->path() << " -> " << resolved;
    }
    // Equal numbers show that no link was turned into a file or dropped; the loop above looks only
    // at those that arrived as links.
    size_t sourceLinks = 0;
    for (auto entry = fs::recursive_directory_iterator("/usr/lib/mono/4.5");
         entry != fs::recursive_directory_iterator(); ++entry)
        sourceLinks += entry->is_symlink() ? 1 : 0;
    EXPECT_EQ(sourceLinks, links);
    EXPECT_GT(links, 100u) << "Debian's Mono links its class libraries into the assembly cache";
}

// A missing input does not end the build at once: the console is expected to name both the player
// and the library folder, and the closing line counts the failures. Three inputs are removed but
// two steps are counted, so the absent built-in resources are not among the failures.
TEST_F(ProjectExporterTest, missingInputsAreReportedAndTheFolderIsLeftAsItWas)
{
    fs::remove(folder.path() + "Editor/Player");
    fs::remove_all(libraryPath);
    fs::remove_all(builtinResourcesPath);
    EXPECT_FALSE(assemble("Game"));

    EXPECT_EQ(folderEntries(out), std::vector<std::string>{".keep"});
    const std::vector<std::string> lines = consoleLines();
    // Looks for a line anywhere, which leaves the order of the reports open; just the closing line
    // has a fixed place.
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("3 ProjectExporter: the game player \"" + folder.path() +
                    "Editor/Player\" is missing; the build has no game program"));
    EXPECT_TRUE(has("3 ProjectExporter: the folder \"" + libraryPath + "\" is missing; it is not in the build"));
    EXPECT_EQ("3 Building is not complete: 2 step(s) failed, see above; nothing in \"" + out + "\" was changed",
              lines.back());

    // Nothing to pack is still an archive: the player opens it.
    folder.writeFile("Editor/Player", "#!/bin/sh\n");
    fs::create_directories(builtinResourcesPath);
    folder.writeFile("Game/Library/ResourceMap.bin", "map");
    EXPECT_TRUE(assemble("Game"));
    // 22 bytes are the end record alone, which is what a zip without entries consists of.
    EXPECT_EQ(22u, fs::file_size(out + "BuiltinResources.resources"));
}

TEST_F(ProjectExporterTest, aBuildThatFailsKeepsTheEarlierBuildWholeWithItsAssembly)
{
    ASSERT_TRUE(assemble("Game"));
    // Taken before the project changes, so anything of a newer build that reaches the output
    // folder makes the later snapshots differ.
    const auto earlier = snapshot(out);
    folder.writeFile("Game/Assets/New.txt", "new");
    folder.writeFile("Game/Settings/Main.settings", "new settings");

    // A compile that cannot run: the earlier build's assembly must not stand beside a new build's assets.
    consoleWindow->clear();
    // Build includes the compile, unlike Assemble. With no script host it has to stop there,
    // although a usable assembly from an earlier compile still lies in the project.
    ProjectExporter::Build("Game", out);
    EXPECT_EQ(consoleLines(),
              (std::vector<std::string>{"3 ProjectExporter: the script host is not running; the scripts are not "
                                        "compiled and the game is not built",
                                        "3 Building is not complete: 1 step(s) failed, see above; nothing in \"" +
                                            out + "\" was changed"}));
    EXPECT_EQ(earlier, snapshot(out));

    // A step after the compile that fails: the rest was built, and is thrown away.
    fs::remove(projectPath + "Project/OrvikEngine.dll");
    // The second half inspects the last message, which must come from this build.
    consoleWindow->clear();
    EXPECT_FALSE(assemble("Game"));
    EXPECT_EQ(earlier, snapshot(out));
    EXPECT_EQ(ConsoleWindow::Error, consoleWindow->messages.back().type);
}

// The name becomes a file name inside the build folder, so separators and ".." are refused by both
// entry points before anything is written.
TEST_F(ProjectExporterTest, aNameThatIsNoPlainNameBuildsNothing)
{
    for (const std::string& name : {std::string("../../Escaped"), std::string("Sub/Game"), std::string(".."),
                                    std::string()})
    {
        SCOPED_TRACE(name);
        consoleWindow->clear();
        EXPECT_FALSE(assemble(name));
        ProjectExporter::Build(name, out);
        EXPECT_EQ(folderEntries(out), std::vector<std::string>{".keep"});
        // A build is made in a folder inside Out, so "../../Escaped" taken from there would climb
        // over Out and land here.
        EXPECT_FALSE(fs::exists(folder.path() + "Escaped"));
        // Each of the two calls leaves two lines, so index 2 is the first line of the second call,
        // Build. The assertion on the count also keeps that index in range.
        ASSERT_EQ(4u, consoleWindow->messages.size());
        EXPECT_EQ("ProjectExporter: the project name \"" + name +
                      "\" cannot be the game program's file name; nothing is built",
                  consoleWindow->messages[2].text);
    }
}

// Places links where the build puts its own entries. Copying into them would change files
// elsewhere, so the links themselves have to go while their targets stay.
TEST_F(ProjectExporterTest, linksInTheOutputFolderAreReplacedAndNeverWrittenThrough)
{
    TempFolder outside("orvik-outside");
    outside.writeFile("Settings/Main.settings", "someone else's settings");
    outside.writeFile("Library/ResourceMap.bin", "someone else's map");
    outside.writeFile("program", "someone else's program");
    outside.writeFile("Mono/etc/keep", "someone else's");
    // Covers the whole outside folder, so new files there are noticed as well as changed ones.
    const auto before = snapshot(outside.path());
    fs::create_directory_symlink(outside.path() + "Settings", out + "Settings");
    fs::create_directory_symlink(outside.path() + "Library", out + "Library");
    fs::create_symlink(outside.path() + "program", out + "Game");
    fs::create_directory_symlink(outside.path() + "Mono", out + "Mono");
    // A dangling link is a case of its own: opening it for writing would create "nothing" in the
    // outside folder.
    fs::create_symlink(outside.path() + "nothing", out + "MainAssembly.dll");

    ASSERT_TRUE(assemble("Game"));
    EXPECT_EQ(before, snapshot(outside.path()));
    for (const char* entry : {"Settings", "Library", "Game", "Mono", "MainAssembly.dll"})
        EXPECT_FALSE(fs::is_symlink(out + entry)) << entry;
    EXPECT_EQ("settings", folder.readFile("Out/Settings/Main.settings"));
    EXPECT_EQ("map", folder.readFile("Out/Library/ResourceMap.bin"));
    EXPECT_EQ(folder.readFile("Editor/Player"), folder.readFile("Out/Game"));
    EXPECT_EQ("scripts of an earlier compile", folder.readFile("Out/MainAssembly.dll"));
}

// Between the builds files are removed, changed and added, because a build that merely copied over
// the old one would keep what the project no longer has.
TEST_F(ProjectExporterTest, aSecondBuildReplacesTheFirstWhole)
{
    ASSERT_TRUE(assemble("Game"));
    fs::remove(assetsPath + "a.png");
    folder.writeFile("Game/Assets/Sub/b.txt", "changed");
    folder.writeFile("Editor/BuiltinResources/Shaders/Other.glslf", "other");
    // A file the project no longer has is not in the new build either.
    fs::remove(settingsPath + "Main.settings");
    folder.writeFile("Game/Settings/Other.settings", "new settings");
    // The project cached nothing since: the first build's cache goes with it.
    fs::remove_all(assetsPath + "Cache");
    // What a killed build left.
    folder.writeFile("Out/.orvik-build-Ab12Cd/Assets.resources.x1Y2z3", "half an archive");
    consoleWindow->clear();
    ASSERT_TRUE(assemble("Game"));

    std::vector<std::string> assets = packedAssets;
    // The first element is "a.png", the file removed above.
    assets.erase(assets.begin());
    EXPECT_EQ(assets, entryNames(out + "Assets.resources"));
    EXPECT_EQ(zipEntries(out + "Assets.resources").back(), std::make_pair(std::string("Sub/b.txt"), std::string("changed")));
    EXPECT_EQ((std::vector<std::string>{"Shaders/Base.glslf", "Shaders/Other.glslf"}),
              entryNames(out + "BuiltinResources.resources"));
    EXPECT_EQ(folderEntries(out + "Settings"), std::vector<std::string>{"Other.settings"});
    EXPECT_EQ(folderEntries(out),
              (std::vector<std::string>{".keep", "Assets.resources", "BuiltinResources.resources", "Game", "Library",
                                        "MainAssembly.dll", "Mono", "OrvikEngine.dll", "Settings"}));
    EXPECT_EQ("2 Building done!", consoleLines().back());
    // The line about the system's libraries and the closing one: clearing away the old remains is
    // not reported.
    EXPECT_EQ(2u, consoleLines().size());
    ASSERT_NE(nullptr, buildProgressDialog);
    EXPECT_EQ("Building project", buildProgressDialog->title);
}

// The boundary is the project and not the packed folder: a link from Assets into Settings is
// followed, one to another folder on the disk is not. This holds for links to files and to folders
// alike.
TEST_F(ProjectExporterTest, aLinkThatLeavesTheProjectIsNotPackedAndOneInsideIs)
{
    TempFolder outside("orvik-outside");
    outside.writeFile("secret.txt", "not the game's");
    outside.writeFile("Folder/x.txt", "not the game's either");
    fs::create_symlink(outside.path() + "secret.txt", assetsPath + "Secret.txt");
    fs::create_symlink(outside.path() + "Folder", assetsPath + "Linked");
    // A relative target counts from the folder of the link, so this one leads from Assets to the
    // project's Settings.
    fs::create_symlink("../Settings/Main.settings", assetsPath + "InProject.settings");
    // A linked folder inside the project is entered under the link's name, so its file is packed
    // twice, as "Sub/b.txt" and "SubAgain/b.txt".
    fs::create_symlink("Sub", assetsPath + "SubAgain");
    fs::create_symlink(assetsPath + "nothing", assetsPath + "Dangling.png");

    // Links left out are warnings, not failures, so the result is still true.
    EXPECT_TRUE(ProjectExporter::PackFiles(assetsPath, out + "Assets.resources", projectPath));
    std::vector<std::string> expected = packedAssets;
    // Position 1 is behind "a.png" and before "Models", where the order without regard to case
    // puts it.
    expected.insert(expected.begin() + 1, "InProject.settings");
    expected.push_back("SubAgain/b.txt");
    EXPECT_EQ(expected, entryNames(out + "Assets.resources"));
    // The entry holds the bytes of the target, not the text of the link.
    EXPECT_EQ(zipEntries(out + "Assets.resources")[1].second, "settings");

    // The warnings name the resolved target, so the expected text needs the resolved folder, in
    // case the temporary folder is itself reached through a link.
    const std::string real = fs::canonical(outside.path()).string();
    EXPECT_EQ((std::vector<std::string>{
                  "1 ProjectExporter: \"Dangling.png\" is a symbolic link to nothing; it is not packed",
                  "1 ProjectExporter: \"Linked\" is a symbolic link to \"" + real +
                      "/Folder\", outside the project; it is not packed",
                  "1 ProjectExporter: \"Secret.txt\" is a symbolic link to \"" + real +
                      "/secret.txt\", outside the project; it is not packed"}),
              consoleLines());
}

TEST_F(ProjectExporterTest, anArchiveIsWrittenAnewAndAFolderItCannotWriteIsReported)
{
    const std::string archive = out + "Assets.resources";
    // Opening this as an existing archive would fail, so the packing has to replace it and not add
    // to it.
    folder.writeFile("Out/Assets.resources", "an old archive that is not a zip");
    ASSERT_TRUE(ProjectExporter::PackFiles(assetsPath, archive));
    EXPECT_EQ(packedAssets.size(), zipEntries(archive).size());

    // A folder without files still gives an archive, empty, that the player can open.
    folder.writeFile("Empty/Only.cs", "");
    ASSERT_TRUE(ProjectExporter::PackFiles(folder.path() + "Empty/", archive));
    // The signature and 18 zero bytes make the 22 bytes of an end record that counts no entries.
    // The explicit length 4 keeps the signature's bytes apart from any terminator.
    EXPECT_EQ(std::string("PK\x05\x06", 4) + std::string(18, '\0'), folder.readFile("Out/Assets.resources"));
    int error = 0;
    zip_t* empty = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(nullptr, empty) << error;
    EXPECT_EQ(0, zip_get_num_entries(empty, 0));
    zip_close(empty);

    EXPECT_FALSE(ProjectExporter::PackFiles(assetsPath, folder.path() + "NoSuchFolder/Assets.resources"));
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_EQ(ConsoleWindow::Error, consoleWindow->messages.back().type);
    // The system's reason follows the colon, so only the beginning is compared; find() giving 0
    // means that the text starts with it.
    EXPECT_EQ(0u, consoleWindow->messages.back().text.find("ProjectExporter: cannot write \"" + folder.path() +
                                                          "NoSuchFolder/Assets.resources\": "));
}

// The two unfinished saves differ in the leading dot and in their folder; both are left out, while
// the scene they belong to is packed. The list is asked for directly, so no archive is written.
TEST_F(ProjectExporterTest, temporaryFilesOfInterruptedSavesAreNotPacked)
{
    folder.writeFile("Game/Assets/Sub/.Level.scene.tmp-4242-0", "half a scene");
    folder.writeFile("Game/Assets/Level.scene.tmp-4242-1", "half a scene");
    folder.writeFile("Game/Assets/Level.scene", "scene");
    std::vector<std::string> expected = packedAssets;
    expected.insert(expected.begin() + 1, "Level.scene");
    EXPECT_EQ(ProjectExporter::listPackedFiles(assetsPath), expected);
}

// The build runs in a child whose exit code tells what went wrong: 3 when root could not be given
// up, 4 when the build claims success, 5 when the console lacks the permission error, 6 when the
// last line is not the failure summary. The group is given up before the user, as a process that
// is no longer root may not change it.
TEST_F(ProjectExporterTest, anOutputFolderWithoutWriteAccessKeepsTheOldBuildAndIsNotDone)
{
    ASSERT_TRUE(assemble("Game"));
    const auto earlier = snapshot(out);
    // Changes the inputs, so that a build which did write something would show in the snapshot.
    folder.writeFile("Game/Assets/New.txt", "new");
    folder.writeFile("Game/Settings/Main.settings", "new settings");
    // Another user may read the project but not write into the old build.
    for (const std::string& path : {folder.path(), projectPath})
        fs::permissions(path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);

    // Root writes anywhere: the child gives up root first, then says by its exit code what the console held.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(3);
            consoleWindow->clear();
            const bool complete = assemble("Game");
            bool refused = false;
            for (const ConsoleMessage& message : consoleWindow->messages)
                refused = refused || (message.type == ConsoleWindow::Error &&
                                      message.text.find("ProjectExporter: cannot make a folder in \"" + out +
                                                        "\": Permission denied") == 0);
            const std::string last = consoleWindow->messages.back().text;
            std::_Exit(complete ? 4 : !refused ? 5 : last.find("Building is not complete: ") != 0 ? 6 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's console is its own copy of the memory and is gone, but the disk is shared, so
    // the parent can check here what the child left.
    EXPECT_EQ(earlier, snapshot(out));
}

// Kills builds at random moments and checks after each kill that every entry equals one of two
// known builds as a whole. Entries of both may stand side by side, since they are put in place one
// after another, but no entry may be half written or missing.
TEST_F(ProjectExporterTest, aBuildKilledAtAnyMomentLeavesEachEntryTheEarlierBuildsOrTheNewOnesWhole)
{
    // Assets that take the packing a while, so that kills land in every step.
    std::mt19937 random(std::random_device{}());
    // Random bytes do not shrink noticeably under compression, so a file keeps its size as work
    // for the packing and differs from the others.
    const auto noise = [&](size_t size) {
        std::string bytes(size, '\0');
        for (char& byte : bytes)
            byte = char(random());
        return bytes;
    };
    // Four files of 1 << 20 bytes, 4 MiB together.
    for (int index = 0; index < 4; ++index)
        folder.writeFile("Game/Assets/Big" + std::to_string(index) + ".bin", noise(1 << 20));
    // A small Mono of the test's own, which the next build changes too.
    monoPath = folder.path() + "Mono/";
    folder.writeFile("Mono/etc/mono/config", "<configuration/>");
    folder.writeFile("Mono/lib/mono/gac/System/System.dll", "system");
    folder.writeFile("Mono/lib/mono/4.5/mscorlib.dll", "corlib");
    // Relative like the links of the system's Mono, so that it resolves inside the copy.
    fs::create_symlink("../gac/System/System.dll", monoPath + "lib/mono/4.5/System.dll");
    folder.writeFile("Mono/lib/mono/4.5-api/mscorlib.dll", "reference corlib");
    ASSERT_TRUE(assemble("Game"));
    const auto earlier = snapshot(out);

    // The next build differs in every entry; a build elsewhere shows what it writes, and how long it takes.
    folder.writeFile("Game/Assets/Big0.bin", noise(1 << 20));
    folder.writeFile("Game/Settings/Main.settings", "new settings");
    folder.writeFile("Game/Library/ResourceMap.bin", "new map");
    folder.writeFile("Game/Assets/Cache/Shaders/a.program", "new program");
    folder.writeFile("Game/Project/bin/Release/MainAssembly.dll", "new scripts");
    folder.writeFile("Game/Project/OrvikEngine.dll", "new engine");
    folder.writeFile("Editor/BuiltinResources/Shaders/Base.glslf", "new shader");
    folder.writeFile("Editor/Player", "#!/bin/sh\nexit 1\n");
    folder.writeFile("Mono/lib/mono/4.5/mscorlib.dll", "new corlib");
    // Beside the output folder, not in it, so the earlier build stays untouched while the new one
    // is measured.
    const std::string reference = folder.path() + "Reference/";
    fs::create_directories(reference);
    // Timed as the killed builds run: in a child process.
    const auto started = std::chrono::steady_clock::now();
    // The child works on copies of the console and the dialog, so the parent's stay as they are.
    // The measured time includes the fork and the wait.
    const pid_t timed = fork();
    ASSERT_NE(-1, timed);
    // _Exit ends the child without running destructors or exit handlers, so it does not return
    // into the test runner or clean up what the parent still uses.
    if (timed == 0)
        std::_Exit(ProjectExporter::Assemble("Game", reference, releaseAssembly()) ? 0 : 1);
    int timedStatus = 0;
    ASSERT_EQ(timed, waitpid(timed, &timedStatus, 0));
    const auto buildTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                 started);
    // The exit code has a meaning only after a normal end, hence the order of the two checks.
    ASSERT_TRUE(WIFEXITED(timedStatus) && WEXITSTATUS(timedStatus) == 0);
    const auto later = snapshot(reference);

    // Each entry of a build, and what it holds in each build.
    const auto entryOf = [](const std::map<std::string, std::string>& tree, const std::string& entry) {
        // Takes the entry itself and what lies below it. The slash in the comparison keeps "Game"
        // from matching a longer name such as "GameData". An entry that is absent gives an empty
        // map, which equals neither build's.
        std::map<std::string, std::string> part;
        for (const auto& [path, what] : tree)
            if (path == entry || path.compare(0, entry.size() + 1, entry + "/") == 0)
                part.emplace(path, what);
        return part;
    };
    // Kept in sorted order, because the last check compares it with a sorted listing.
    const std::vector<std::string> entries = {"Assets.resources", "BuiltinResources.resources", "Cache", "Game",
                                              "Library", "MainAssembly.dll", "Mono", "OrvikEngine.dll", "Settings"};
    // An entry that is alike in both builds could not tell which of them it came from.
    for (const std::string& entry : entries)
        ASSERT_NE(entryOf(earlier, entry), entryOf(later, entry)) << entry << " is the same in both builds";

    const int kills = 60;
    int completed = 0;
    int killedWithAStagingFolder = 0;
    int mixed = 0; // kills that left some entries of each build: they landed while the entries were put in place
    // Half the kills anywhere in a build, half near its end, where its entries replace the earlier ones.
    std::uniform_int_distribution<long> anywhere(0, long(buildTime.count() * 12 / 10));
    std::uniform_int_distribution<long> nearTheEnd(long(buildTime.count() * 85 / 100),
                                                   long(buildTime.count() * 115 / 100));
    // The output folder is not reset between rounds: each build starts from what the previous kill
    // left. Once a build has completed, the entries stay those of the later one. The loop variable
    // hides the function kill, which is therefore called with its scope.
    for (int kill = 0; kill < kills; ++kill)
    {
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0)
            std::_Exit(ProjectExporter::Assemble("Game", out, releaseAssembly()) ? 0 : 1);
        // Odd rounds aim near the end, even ones anywhere. A child that finishes first remains
        // unreaped until waitpid, so its process number cannot pass to another process before the
        // signal is sent.
        std::this_thread::sleep_for(std::chrono::microseconds(kill % 2 ? nearTheEnd(random) : anywhere(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // A normal exit means that the build finished before the signal; then it must also have
        // succeeded.
        if (WIFEXITED(status))
        {
            ASSERT_EQ(0, WEXITSTATUS(status)) << "a build that was not killed is complete";
            ++completed;
        }

        const auto now = snapshot(out);
        int fromLater = 0;
        for (const std::string& entry : entries)
        {
            const auto part = entryOf(now, entry);
            // The central promise, checked right after the kill, before another build could repair
            // anything.
            ASSERT_TRUE(part == entryOf(earlier, entry) || part == entryOf(later, entry))
                << entry << " is neither build's after kill " << kill;
            fromLater += part == entryOf(later, entry) ? 1 : 0;
        }
        // Mixed means more than none and fewer than nine entries from the later build.
        mixed += fromLater > 0 && fromLater < int(entries.size()) ? 1 : 0;
        std::vector<std::string> others;
        for (const std::string& name : folderEntries(out))
            if (name != ".keep" && std::find(entries.begin(), entries.end(), name) == entries.end())
                others.push_back(name);
        // With 60 rounds, leftovers would pile up if builds did not remove those of their
        // predecessors. At most one may exist at any time, so the old folder has to go before a
        // new one is made.
        ASSERT_LE(others.size(), 1u) << "only the folder of the killed build";
        if (!others.empty())
        {
            ASSERT_EQ(0u, others[0].find(".orvik-build-")) << others[0];
            ++killedWithAStagingFolder;
        }
    }
    std::cout << "[ build kills ] " << kills << " kills in " << buildTime.count() / 1000 << " ms builds: "
              << kills - completed << " killed, " << killedWithAStagingFolder << " of them within the build, "
              << mixed << " while its entries were put in place, " << completed << " completed\n";
    // Guards the test itself: if fewer than 60 / 4 = 15 rounds ended with a working folder
    // present, the delays missed the builds and the checks above would show little.
    EXPECT_GE(killedWithAStagingFolder, kills / 4) << "the kills land inside builds";

    // The next build removes what the killed ones left and ends as the reference.
    ASSERT_TRUE(assemble("Game"));
    // Compared entry by entry, since the reference folder has no ".keep" and whole snapshots would
    // differ.
    const auto finished = snapshot(out);
    for (const std::string& entry : entries)
        EXPECT_EQ(entryOf(later, entry), entryOf(finished, entry)) << entry;
    std::vector<std::string> expected = entries;
    // Goes to the front because a dot sorts before the capitals. The exact list also shows that no
    // working folder is left.
    expected.insert(expected.begin(), ".keep");
    EXPECT_EQ(expected, folderEntries(out));
}
