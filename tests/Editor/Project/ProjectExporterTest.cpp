#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectExporter.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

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

// A project and an editor folder on disk, without the engine: the build then has no script host to compile with.
class ProjectExporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.writeFile("Game/Assets/a.png", "image");
        folder.writeFile("Game/Assets/Sub/b.txt", "text");
        folder.writeFile("Game/Assets/Scripts/Mover.cs", "class Mover {}");
        folder.writeFile("Game/Assets/Cache/Shaders/x.program", "cached");
        folder.writeFile("Game/Settings/Main.settings", "settings");
        folder.writeFile("Game/Library/ResourceMap.bin", "map");
        folder.writeFile("Game/Project/OrvikEngine.dll", "engine");
        folder.writeFile("Game/Project/bin/Release/MainAssembly.dll", "scripts");
        folder.writeFile("Editor/BuiltinResources/Shaders/Base.glslf", "shader");
        folder.writeFile("Editor/Player", "#!/bin/sh\n");
        std::filesystem::permissions(folder.path() + "Editor/Player", std::filesystem::perms::owner_all);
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
    MainWindow window; // the window objects and the editor's folder; the editor is not started
};
}

TEST_F(ProjectExporterTest, buildsWhatItCanAndSaysWhatItDoesNotDo)
{
    const std::string out = folder.path() + "Out/";
    ProjectExporter::Build("MyGame", out);

    EXPECT_EQ(folder.readFile("Editor/Player"), folder.readFile("Out/MyGame"));
    EXPECT_TRUE((std::filesystem::status(out + "MyGame").permissions() & std::filesystem::perms::owner_exec) !=
                std::filesystem::perms::none);
    // Depth first in listing order, without the cache and the C# sources.
    const std::vector<std::pair<std::string, std::string>> assets = {{"a.png", "image"}, {"Sub/b.txt", "text"}};
    EXPECT_EQ(assets, zipEntries(out + "Assets.resources"));
    const std::vector<std::pair<std::string, std::string>> builtin = {{"Shaders/Base.glslf", "shader"}};
    EXPECT_EQ(builtin, zipEntries(out + "BuiltinResources.resources"));
    EXPECT_EQ("map", folder.readFile("Out/Library/ResourceMap.bin"));
    EXPECT_EQ("cached", folder.readFile("Out/Cache/Shaders/x.program"));
    EXPECT_EQ("scripts", folder.readFile("Out/MainAssembly.dll"));
    EXPECT_EQ("engine", folder.readFile("Out/OrvikEngine.dll"));
    EXPECT_EQ("settings", folder.readFile("Out/Settings/Main.settings"));

    const std::vector<std::string> expected = {
        "3 ProjectExporter: the script host is not running; the scripts are not compiled",
        "1 ProjectExporter: the player's own libraries are not copied into the build yet",
        "1 ProjectExporter: the Mono runtime (\"/usr/\") is not copied into the build yet",
        "3 Building is not complete: 3 step(s) failed or are not done yet, see above"};
    EXPECT_EQ(expected, consoleLines());

    ASSERT_NE(nullptr, buildProgressDialog);
    EXPECT_EQ("Building project", buildProgressDialog->title);
    EXPECT_FALSE(buildProgressDialog->visible);
    EXPECT_EQ(1.0f, buildProgressDialog->fraction);
    EXPECT_EQ("Copying settings...", buildProgressDialog->statusText);
}

TEST_F(ProjectExporterTest, missingInputsAreReportedAndNeverBecomeEmptyFiles)
{
    std::filesystem::remove(folder.path() + "Editor/Player");
    std::filesystem::remove(projectPath + "Project/bin/Release/MainAssembly.dll");
    std::filesystem::remove_all(libraryPath);
    const std::string out = folder.path() + "Out/";
    ProjectExporter::Build("MyGame", out);

    EXPECT_FALSE(std::filesystem::exists(out + "MyGame"));
    EXPECT_FALSE(std::filesystem::exists(out + "MainAssembly.dll"));
    EXPECT_FALSE(std::filesystem::exists(out + "Library"));
    const std::vector<std::string> lines = consoleLines();
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("3 ProjectExporter: the game player \"" + folder.path() +
                    "Editor/Player\" is missing; the build has no game program"));
    EXPECT_TRUE(has("3 ProjectExporter: \"" + projectPath +
                    "Project/bin/Release/MainAssembly.dll\" is missing; it is not in the build"));
    EXPECT_TRUE(has("3 ProjectExporter: the folder \"" + libraryPath + "\" is missing; it is not in the build"));
    EXPECT_EQ("3 Building is not complete: 6 step(s) failed or are not done yet, see above", lines.back());
}

TEST_F(ProjectExporterTest, anArchiveIsWrittenAnewAndAFolderItCannotWriteIsReported)
{
    const std::string archive = folder.path() + "Out/Assets.resources";
    folder.writeFile("Out/Assets.resources", "an old archive that is not a zip");
    ASSERT_TRUE(ProjectExporter::PackFiles(assetsPath, archive));
    EXPECT_EQ(2u, zipEntries(archive).size());

    // A folder without files still gives an archive, empty, that the player can open.
    folder.writeFile("Empty/.cs", "");
    ASSERT_TRUE(ProjectExporter::PackFiles(folder.path() + "Empty/", folder.path() + "Out/Empty.resources"));
    EXPECT_EQ(std::string("PK\x05\x06", 4) + std::string(18, '\0'), folder.readFile("Out/Empty.resources"));
    int error = 0;
    zip_t* empty = zip_open((folder.path() + "Out/Empty.resources").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(nullptr, empty) << error;
    EXPECT_EQ(0, zip_get_num_entries(empty, 0));
    zip_close(empty);

    EXPECT_FALSE(ProjectExporter::PackFiles(assetsPath, folder.path() + "NoSuchFolder/Assets.resources"));
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_EQ(ConsoleWindow::Error, consoleWindow->messages.back().type);
    EXPECT_EQ(0u, consoleWindow->messages.back().text.find("ProjectExporter: cannot "));
}

TEST_F(ProjectExporterTest, temporaryFilesOfInterruptedSavesAreNotPacked)
{
    folder.writeFile("Game/Assets/Sub/.Level.scene.tmp-4242-0", "half a scene");
    folder.writeFile("Game/Assets/Level.scene.tmp-4242-1", "half a scene");
    folder.writeFile("Game/Assets/Level.scene", "scene");
    EXPECT_EQ(ProjectExporter::listPackedFiles(assetsPath),
              (std::vector<std::string>{"a.png", "Level.scene", "Sub/b.txt"}));
}
