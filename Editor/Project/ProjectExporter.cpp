#include "Editor/Project/ProjectExporter.h"

#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <zip.h>

#include <filesystem>

ProgressDialog* buildProgressDialog = nullptr;

namespace
{
// Counts what went wrong, so that the last line never reports a build as done when it is not.
struct BuildReport
{
    int problems = 0;

    void fail(const std::string& text)
    {
        ++problems;
        consoleWindow->log("ProjectExporter: " + text, ConsoleWindow::Error);
    }
    void notDone(const std::string& text)
    {
        ++problems;
        consoleWindow->log("ProjectExporter: " + text, ConsoleWindow::Warning);
    }
};

void step(const char* status, float progress)
{
    buildProgressDialog->setStatusText(status);
    buildProgressDialog->setProgress(progress);
}

// A missing source is reported; it never becomes an empty file that looks like a built one.
void copyOneFile(const std::string& from, const std::string& to, BuildReport& report)
{
    if (!FileSystemHelpers::fileExists(from))
        report.fail("\"" + from + "\" is missing; it is not in the build");
    else if (!FileSystemHelpers::copyFile(from, to))
        report.fail("cannot copy \"" + from + "\" to \"" + to + "\"");
}

void copyFolder(const std::string& from, const std::string& to, BuildReport& report)
{
    if (!FileSystemHelpers::isDirectory(from))
    {
        report.fail("the folder \"" + from + "\" is missing; it is not in the build");
        return;
    }
    try
    {
        FileSystemHelpers::copy(from, to, true);
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        report.fail("cannot copy \"" + from + "\" to \"" + to + "\": " + error.what());
    }
}

void copyPlayer(const std::string& editorFolder, const std::string& destination, BuildReport& report)
{
    const std::string player = editorFolder + "Player";
    std::error_code error;
    if (!FileSystemHelpers::fileExists(player))
        report.fail("the game player \"" + player + "\" is missing; the build has no game program");
    // copy_file keeps the program's execute permission, which copyFile's byte copy would drop.
    else if (!std::filesystem::copy_file(player, destination, std::filesystem::copy_options::overwrite_existing, error))
        report.fail("cannot copy the game player to \"" + destination + "\": " + error.message());
}
}

void ProjectExporter::Build(std::string name, std::string folder)
{
    if (!buildProgressDialog)
    {
        buildProgressDialog = new ProgressDialog();
        buildProgressDialog->setTitle("Building project");
    }
    buildProgressDialog->show();
    BuildReport report;
    const std::string editorFolder = mainWindow ? mainWindow->editorFolder : getExeDirectory();

    step("Compiling scripts...", 0.25f);
    if (engine.scriptRuntime)
        engine.scriptRuntime->compileScripts(1, true);
    else
        report.fail("the script host is not running; the scripts are not compiled");

    step("Copying player...", 0.45f);
    copyPlayer(editorFolder, folder + name, report);
    report.notDone("the player's own libraries are not copied into the build yet");

    step("Copying mono...", 0.55f);
    report.notDone("the Mono runtime (\"" + monoPath + "\") is not copied into the build yet");

    step("Packing builtin resources...", 0.7f);
    if (!PackFiles(builtinResourcesPath, folder + "BuiltinResources.resources"))
        ++report.problems;
    copyFolder(libraryPath, folder + "Library/", report);

    step("Packing assets...", 0.8f);
    if (!PackFiles(assetsPath, folder + "Assets.resources"))
        ++report.problems;
    buildProgressDialog->setProgress(0.9f);
    // A project that never cached anything has no cache folder, and needs none.
    if (FileSystemHelpers::isDirectory(assetsPath + "Cache/"))
        copyFolder(assetsPath + "Cache/", folder + "Cache/", report);

    step("Copying C# assemblies...", 0.95f);
    copyOneFile(projectPath + "Project/bin/Release/MainAssembly.dll", folder + "MainAssembly.dll", report);
    copyOneFile(projectPath + "Project/OrvikEngine.dll", folder + "OrvikEngine.dll", report);

    step("Copying settings...", 1.0f);
    copyFolder(settingsPath, folder + "Settings/", report);

    buildProgressDialog->hide();
    if (report.problems == 0)
        consoleWindow->log("Building done!", ConsoleWindow::Success);
    else
        consoleWindow->log("Building is not complete: " + std::to_string(report.problems) +
                               " step(s) failed or are not done yet, see above",
                           ConsoleWindow::Error);
}

void ProjectExporter::Update()
{
    if (buildProgressDialog)
        buildProgressDialog->update();
}

std::vector<std::string> ProjectExporter::listPackedFiles(const std::string& folder)
{
    std::vector<std::string> files;
    FileSystemHelpers::listFiles(folder, true, {}, [&](const std::string& at, const std::string& name) {
        std::string path = at + name;
        if (path.compare(0, folder.size(), folder) == 0)
            path.erase(0, folder.size());
        if (path.find("Cache/") == std::string::npos && FileSystemHelpers::getExtension(path) != "cs" &&
            !FileSystemHelpers::isTemporaryFile(name))
            files.push_back(path);
    });
    return files;
}

bool ProjectExporter::PackFiles(const std::string& folder, const std::string& archivePath)
{
    if (FileSystemHelpers::fileExists(archivePath))
        FileSystemHelpers::deleteFile(archivePath);
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
    {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        consoleWindow->log("ProjectExporter: cannot create \"" + archivePath + "\": " + zip_error_strerror(&reason),
                           ConsoleWindow::Error);
        zip_error_fini(&reason);
        return false;
    }
    for (const std::string& file : listPackedFiles(folder))
    {
        zip_source_t* source = zip_source_file(archive, (folder + file).c_str(), 0, 0);
        if (!source || zip_file_add(archive, file.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
        {
            if (source)
                zip_source_free(source);
            consoleWindow->log("ProjectExporter: cannot pack \"" + folder + file + "\": " + zip_strerror(archive),
                               ConsoleWindow::Error);
            zip_discard(archive);
            return false;
        }
    }
    // The files are read and compressed only now.
    if (zip_close(archive) != 0)
    {
        consoleWindow->log("ProjectExporter: cannot write \"" + archivePath + "\": " + zip_strerror(archive),
                           ConsoleWindow::Error);
        zip_discard(archive);
        return false;
    }
    // libzip writes no file for an archive without entries, but the player opens the archive all the same.
    if (!FileSystemHelpers::fileExists(archivePath) &&
        !FileSystemHelpers::writeTextFile(archivePath, std::string("PK\x05\x06", 4) + std::string(18, '\0')))
    {
        consoleWindow->log("ProjectExporter: cannot write \"" + archivePath + "\"", ConsoleWindow::Error);
        return false;
    }
    return true;
}
