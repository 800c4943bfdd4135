// The game build without the engine (so without a script host to compile with): the build folder's layout, the
// archives, Mono's copy, links that leave the project, a second build and an output folder it cannot write.
// The whole build with its compile and its status texts is driven through the editor's Build command in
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
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// The entries of a zip archive, in order, with their bytes.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index)
    {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(index), 0, &stat);
        std::string bytes(size_t(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        entries.emplace_back(stat.name, bytes);
    }
    zip_close(archive);
    return entries;
}

std::vector<std::string> entryNames(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : zipEntries(path))
        names.push_back(entry.first);
    return names;
}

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
    if (bytes.size() < 22 || readLittle(bytes, bytes.size() - 22, 4) != 0x06054b50)
        return entries;
    const size_t end = bytes.size() - 22;
    size_t at = readLittle(bytes, end + 16, 4);
    for (unsigned count = readLittle(bytes, end + 10, 2); count > 0 && at + 46 <= end; --count)
    {
        if (readLittle(bytes, at, 4) != 0x02014b50)
            break;
        const unsigned nameLength = readLittle(bytes, at + 28, 2);
        entries.emplace_back(bytes.substr(at + 46, nameLength), readLittle(bytes, at + 8, 2));
        at += 46 + nameLength + readLittle(bytes, at + 30, 2) + readLittle(bytes, at + 32, 2);
    }
    return entries;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
        fs::permissions(folder.path() + "Editor/Player", fs::perms::owner_all);
        folder.writeFile("Out/.keep", "");
        setProjectPath(folder.path() + "Game/");
        assetsPath = projectPath + "Assets/";
        settingsPath = projectPath + "Settings/";
        libraryPath = projectPath + "Library/";
        builtinResourcesPath = folder.path() + "Editor/BuiltinResources/";
        monoPath = "/usr/";
        window.editorFolder = folder.path() + "Editor/";
        consoleWindow->clear();
    }

    std::vector<std::string> consoleLines() const
    {
        std::vector<std::string> lines;
        for (const ConsoleMessage& message : consoleWindow->messages)
            lines.push_back(std::to_string(message.type) + " " + message.text);
        return lines;
    }

    TempFolder folder{"orvik-build"};
    std::string out = folder.path() + "Out/";
    MainWindow window; // the window objects and the editor's folder; the editor is not started
};

const std::vector<std::string> packedAssets = {"a.png",           "Models/Cache/b.png", "Modèles/tête.png",
                                               "MyCache/c.png",   "Scripts/Readme.txt", "Sub/b.txt"};
}

TEST_F(ProjectExporterTest, theBuildFolderHoldsTheLinuxLayoutAndSaysWhatFailed)
{
    ProjectExporter::Build("Space Game", out);

    // No player libraries: the player takes the system's. No game assembly: nothing compiled it.
    EXPECT_EQ(folderEntries(out),
              (std::vector<std::string>{".keep", "Assets.resources", "BuiltinResources.resources", "Cache", "Library",
                                        "Mono", "OrvikEngine.dll", "Settings", "Space Game"}));
    EXPECT_EQ(folder.readFile("Editor/Player"), folder.readFile("Out/Space Game"));
    EXPECT_NE(fs::perms::none, fs::status(out + "Space Game").permissions() & fs::perms::owner_exec);
    EXPECT_EQ("map", folder.readFile("Out/Library/ResourceMap.bin"));
    EXPECT_EQ(folderEntries(out + "Cache"), std::vector<std::string>{"Shaders"});
    EXPECT_EQ("bytes of Cache/Shaders/a.program", folder.readFile("Out/Cache/Shaders/a.program"));
    EXPECT_EQ("engine", folder.readFile("Out/OrvikEngine.dll"));
    EXPECT_EQ("settings", folder.readFile("Out/Settings/Main.settings"));

    const std::vector<std::string> expected = {
        "3 ProjectExporter: the script host is not running; the scripts are not compiled",
        "0 The game player uses the system's libraries from Debian's packages; no library files are copied into the "
        "build",
        "3 Building is not complete: 1 step(s) failed, see above"};
    EXPECT_EQ(expected, consoleLines());

    ASSERT_NE(nullptr, buildProgressDialog);
    EXPECT_EQ("Building project", buildProgressDialog->title);
    EXPECT_FALSE(buildProgressDialog->visible);
    EXPECT_EQ(1.0f, buildProgressDialog->fraction);
    EXPECT_EQ("Copying settings...", buildProgressDialog->statusText);
}

TEST_F(ProjectExporterTest, theArchivesHoldTheFilesByTheirUtf8NamesWithoutScriptsAndTheTopLevelCache)
{
    ProjectExporter::Build("Game", out);

    const std::vector<std::pair<std::string, std::string>> builtin = {{"Shaders/Base.glslf", "shader"}};
    EXPECT_EQ(builtin, zipEntries(out + "BuiltinResources.resources"));
    const auto assets = zipEntries(out + "Assets.resources");
    ASSERT_EQ(packedAssets.size(), assets.size());
    for (size_t i = 0; i < assets.size(); ++i)
    {
        EXPECT_EQ(packedAssets[i], assets[i].first);
        EXPECT_EQ("bytes of " + packedAssets[i], assets[i].second);
    }
    // Bit 11 of the flags: the name is UTF-8.
    bool sawUtf8Name = false;
    for (const auto& [name, flags] : centralDirectory(folder.readFile("Out/Assets.resources")))
        if (name == "Modèles/tête.png")
        {
            sawUtf8Name = true;
            EXPECT_NE(0u, flags & 0x800u);
        }
    EXPECT_TRUE(sawUtf8Name);
}

TEST_F(ProjectExporterTest, monoIsCopiedWithItsLibraryLinksResolvingInsideTheBuild)
{
    ProjectExporter::Build("Game", out);

    EXPECT_EQ(folderEntries(out + "Mono"), (std::vector<std::string>{"etc", "lib"}));
    EXPECT_EQ(folderEntries(out + "Mono/lib/mono"), (std::vector<std::string>{"4.5", "4.5-api", "gac"}));
    EXPECT_EQ(folderEntries("/etc/mono"), folderEntries(out + "Mono/etc/mono"));
    EXPECT_EQ(FileSystemHelpers::readTextFile("/etc/mono/config"), folder.readFile("Out/Mono/etc/mono/config"));
    for (const char* library : {"4.5", "4.5-api", "gac"})
        EXPECT_EQ(countFiles(std::string("/usr/lib/mono/") + library), countFiles(out + "Mono/lib/mono/" + library))
            << library;

    const fs::path gac = fs::canonical(out + "Mono/lib/mono/gac");
    size_t links = 0;
    for (auto entry = fs::recursive_directory_iterator(out + "Mono/lib/mono/4.5");
         entry != fs::recursive_directory_iterator(); ++entry)
    {
        if (!entry->is_symlink())
            continue;
        ++links;
        const fs::path source = "/usr/lib/mono/4.5" / entry->path().lexically_relative(out + "Mono/lib/mono/4.5");
        EXPECT_EQ(fs::read_symlink(source), fs::read_symlink(entry->path()));
        const fs::path resolved = fs::canonical(entry->path());
        EXPECT_EQ(0u, resolved.string().find(gac.string() + "/")) << entry->path() << " -> " << resolved;
    }
    size_t sourceLinks = 0;
    for (auto entry = fs::recursive_directory_iterator("/usr/lib/mono/4.5");
         entry != fs::recursive_directory_iterator(); ++entry)
        sourceLinks += entry->is_symlink() ? 1 : 0;
    EXPECT_EQ(sourceLinks, links);
    EXPECT_GT(links, 100u) << "Debian's Mono links its class libraries into the assembly cache";
}

TEST_F(ProjectExporterTest, missingInputsAreReportedAndNeverBecomeEmptyFiles)
{
    fs::remove(folder.path() + "Editor/Player");
    fs::remove_all(libraryPath);
    fs::remove_all(builtinResourcesPath);
    ProjectExporter::Build("Game", out);

    EXPECT_FALSE(fs::exists(out + "Game"));
    EXPECT_FALSE(fs::exists(out + "Library"));
    const std::vector<std::string> lines = consoleLines();
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("3 ProjectExporter: the game player \"" + folder.path() +
                    "Editor/Player\" is missing; the build has no game program"));
    EXPECT_TRUE(has("3 ProjectExporter: the folder \"" + libraryPath + "\" is missing; it is not in the build"));
    // Nothing to pack is still an archive: the player opens it.
    EXPECT_EQ(22u, fs::file_size(out + "BuiltinResources.resources"));
    EXPECT_EQ("3 Building is not complete: 3 step(s) failed, see above", lines.back());
}

TEST_F(ProjectExporterTest, aSecondBuildReplacesBothArchivesAndCopiesOverTheFirst)
{
    ProjectExporter::Build("Game", out);
    fs::remove(assetsPath + "a.png");
    folder.writeFile("Game/Assets/Sub/b.txt", "changed");
    folder.writeFile("Editor/BuiltinResources/Shaders/Other.glslf", "other");
    folder.writeFile("Game/Settings/Main.settings", "new settings");
    consoleWindow->clear();
    ProjectExporter::Build("Game", out);

    std::vector<std::string> assets = packedAssets;
    assets.erase(assets.begin());
    EXPECT_EQ(assets, entryNames(out + "Assets.resources"));
    EXPECT_EQ(zipEntries(out + "Assets.resources").back(), std::make_pair(std::string("Sub/b.txt"), std::string("changed")));
    EXPECT_EQ((std::vector<std::string>{"Shaders/Base.glslf", "Shaders/Other.glslf"}),
              entryNames(out + "BuiltinResources.resources"));
    EXPECT_EQ("new settings", folder.readFile("Out/Settings/Main.settings"));
    // Mono's links were made again over the first build's.
    EXPECT_EQ("3 Building is not complete: 1 step(s) failed, see above", consoleLines().back());
    EXPECT_EQ(3u, consoleLines().size());
    ASSERT_NE(nullptr, buildProgressDialog);
    EXPECT_EQ("Building project", buildProgressDialog->title);
}

TEST_F(ProjectExporterTest, aLinkThatLeavesTheProjectIsNotPackedAndOneInsideIs)
{
    TempFolder outside("orvik-outside");
    outside.writeFile("secret.txt", "not the game's");
    outside.writeFile("Folder/x.txt", "not the game's either");
    fs::create_symlink(outside.path() + "secret.txt", assetsPath + "Secret.txt");
    fs::create_symlink(outside.path() + "Folder", assetsPath + "Linked");
    fs::create_symlink("../Settings/Main.settings", assetsPath + "InProject.settings");
    fs::create_symlink("Sub", assetsPath + "SubAgain");
    fs::create_symlink(assetsPath + "nothing", assetsPath + "Dangling.png");

    EXPECT_TRUE(ProjectExporter::PackFiles(assetsPath, out + "Assets.resources", projectPath));
    std::vector<std::string> expected = packedAssets;
    expected.insert(expected.begin() + 1, "InProject.settings");
    expected.push_back("SubAgain/b.txt");
    EXPECT_EQ(expected, entryNames(out + "Assets.resources"));
    EXPECT_EQ(zipEntries(out + "Assets.resources")[1].second, "settings");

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
    folder.writeFile("Out/Assets.resources", "an old archive that is not a zip");
    ASSERT_TRUE(ProjectExporter::PackFiles(assetsPath, archive));
    EXPECT_EQ(packedAssets.size(), zipEntries(archive).size());

    // A folder without files still gives an archive, empty, that the player can open.
    folder.writeFile("Empty/Only.cs", "");
    ASSERT_TRUE(ProjectExporter::PackFiles(folder.path() + "Empty/", archive));
    EXPECT_EQ(std::string("PK\x05\x06", 4) + std::string(18, '\0'), folder.readFile("Out/Assets.resources"));
    int error = 0;
    zip_t* empty = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(nullptr, empty) << error;
    EXPECT_EQ(0, zip_get_num_entries(empty, 0));
    zip_close(empty);

    EXPECT_FALSE(ProjectExporter::PackFiles(assetsPath, folder.path() + "NoSuchFolder/Assets.resources"));
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_EQ(ConsoleWindow::Error, consoleWindow->messages.back().type);
    EXPECT_EQ(0u, consoleWindow->messages.back().text.find("ProjectExporter: cannot write \"" + folder.path() +
                                                          "NoSuchFolder/Assets.resources\": "));
}

TEST_F(ProjectExporterTest, temporaryFilesOfInterruptedSavesAreNotPacked)
{
    folder.writeFile("Game/Assets/Sub/.Level.scene.tmp-4242-0", "half a scene");
    folder.writeFile("Game/Assets/Level.scene.tmp-4242-1", "half a scene");
    folder.writeFile("Game/Assets/Level.scene", "scene");
    std::vector<std::string> expected = packedAssets;
    expected.insert(expected.begin() + 1, "Level.scene");
    EXPECT_EQ(ProjectExporter::listPackedFiles(assetsPath), expected);
}

TEST_F(ProjectExporterTest, anOutputFolderWithoutWriteAccessKeepsTheOldBuildAndIsNotDone)
{
    ProjectExporter::Build("Game", out);
    const std::string oldAssets = folder.readFile("Out/Assets.resources");
    const std::string oldSettings = folder.readFile("Out/Settings/Main.settings");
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
            ProjectExporter::Build("Game", out);
            bool done = false;
            bool packError = false;
            for (const ConsoleMessage& message : consoleWindow->messages)
            {
                done = done || message.text == "Building done!";
                packError = packError ||
                            (message.type == ConsoleWindow::Error &&
                             message.text.find("ProjectExporter: cannot write \"" + out + "Assets.resources\"") == 0);
            }
            const std::string last = consoleWindow->messages.back().text;
            std::_Exit(done ? 4 : !packError ? 5 : last.find("Building is not complete: ") != 0 ? 6 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(oldAssets, folder.readFile("Out/Assets.resources"));
    EXPECT_EQ(oldSettings, folder.readFile("Out/Settings/Main.settings"));
}
