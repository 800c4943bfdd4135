#include "Editor/Project/ProjectExporter.h"

#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

ProgressDialog* buildProgressDialog = nullptr;

namespace
{
// The dialog that a build made, freed when the program ends.
std::unique_ptr<ProgressDialog> buildDialogKept;

// Counts the steps that failed, so that the last line never reports a build as done when it is not.
struct BuildReport
{
    int failures = 0;

    void fail(const std::string& text)
    {
        ++failures;
        consoleWindow->log("ProjectExporter: " + text, ConsoleWindow::Error);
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
    catch (const fs::filesystem_error& error)
    {
        report.fail("cannot copy \"" + from + "\" to \"" + to + "\": " + error.what());
    }
}

void copyPlayer(const std::string& player, const std::string& destination, BuildReport& report)
{
    std::error_code error;
    if (!FileSystemHelpers::fileExists(player))
        report.fail("the game player \"" + player + "\" is missing; the build has no game program");
    // copy_file keeps the program's execute permission.
    else if (!fs::copy_file(player, destination, fs::copy_options::overwrite_existing, error))
        report.fail("cannot copy the game player to \"" + destination + "\": " + error.message());
}

fs::path withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return fs::path(path).lexically_normal();
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

enum class EntryKind
{
    Folder,
    File,
    Link
};

// Makes room at `path` for an entry of `kind`: whatever else an earlier build left there goes, so that nothing is
// written through a link of that build.
void makeRoom(const fs::path& path, EntryKind kind)
{
    const fs::file_status status = fs::symlink_status(path);
    if (!fs::exists(status) || (kind == EntryKind::Folder && fs::is_directory(status)) ||
        (kind == EntryKind::File && fs::is_regular_file(status)))
        return;
    fs::remove_all(path);
}

// Copies one of Mono's folders. Mono's class libraries are links into its global assembly cache ("4.5/x.dll" to
// "../gac/..."): a relative link that resolves inside one of `keptLinkTargets` (folders copied beside this one) is
// copied as the same link, so that it resolves inside the build; any other link is copied as what it points to.
void copyMonoFolder(const std::string& fromText, const std::string& toText,
                    const std::vector<fs::path>& keptLinkTargets, BuildReport& report)
{
    const fs::path from = withoutTrailingSlash(fromText);
    const fs::path to = withoutTrailingSlash(toText);
    try
    {
        if (!fs::is_directory(from))
        {
            report.fail("the Mono folder \"" + fromText + "\" is missing; it is not in the build");
            return;
        }
        makeRoom(to, EntryKind::Folder);
        fs::create_directories(to);
        for (fs::recursive_directory_iterator entry(from), end; entry != end; ++entry)
        {
            const fs::path destination = to / entry->path().lexically_relative(from);
            if (entry->is_symlink())
            {
                const fs::path target = fs::read_symlink(entry->path());
                const fs::path resolved = (entry->path().parent_path() / target).lexically_normal();
                bool keep = target.is_relative();
                if (keep)
                {
                    keep = false;
                    for (const fs::path& folder : keptLinkTargets)
                        keep = keep || isInside(resolved, folder);
                }
                if (keep)
                {
                    makeRoom(destination, EntryKind::Link);
                    fs::create_symlink(target, destination);
                    continue;
                }
            }
            if (entry->is_directory())
            {
                makeRoom(destination, EntryKind::Folder);
                if (entry->is_symlink())
                    fs::copy(entry->path(), destination,
                             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
                else
                    fs::create_directories(destination);
            }
            else
            {
                makeRoom(destination, EntryKind::File);
                fs::copy_file(entry->path(), destination, fs::copy_options::overwrite_existing);
            }
        }
    }
    catch (const fs::filesystem_error& error)
    {
        report.fail("cannot copy the Mono folder \"" + fromText + "\" to \"" + toText + "\": " + error.what());
    }
}

void copyMono(const std::string& folder, BuildReport& report)
{
    for (const char* created : {"Mono/", "Mono/lib/", "Mono/lib/mono/", "Mono/etc/"})
    {
        std::error_code error;
        fs::create_directory(folder + created, error);
        if (error)
        {
            report.fail("cannot create the folder \"" + folder + created + "\": " + error.message());
            return;
        }
    }
    const std::string library = monoPath + "lib/mono/";
    const std::vector<fs::path> copied = {withoutTrailingSlash(library + "4.5"),
                                          withoutTrailingSlash(library + "4.5-api"),
                                          withoutTrailingSlash(library + "gac")};
    // The configuration sits where the script host gives it to mono_set_dirs: Debian's in "/etc/mono/".
    const std::string configuration = ScriptRuntime::configFolderOf(monoPath) + "/mono/";
    copyMonoFolder(configuration, folder + "Mono/etc/mono/", {}, report);
    copyMonoFolder(library + "4.5/", folder + "Mono/lib/mono/4.5/", copied, report);
    buildProgressDialog->setProgress(0.65f);
    copyMonoFolder(library + "4.5-api/", folder + "Mono/lib/mono/4.5-api/", copied, report);
    copyMonoFolder(library + "gac/", folder + "Mono/lib/mono/gac/", copied, report);
}

// What a compile leaves of its output, to tell an assembly it wrote from one an earlier compile left.
struct FileStamp
{
    explicit FileStamp(const std::string& path)
    {
        std::error_code error;
        time = fs::last_write_time(path, error);
        exists = !error;
        size = exists ? fs::file_size(path, error) : 0;
    }
    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && time == other.time && size == other.size;
    }

    bool exists = false;
    fs::file_time_type time;
    std::uintmax_t size = 0;
};

// True when the Release compile ran, ended well and wrote the game assembly.
bool compileReleaseAssembly(const std::string& assembly, BuildReport& report)
{
    if (!engine.scriptRuntime)
    {
        report.fail("the script host is not running; the scripts are not compiled");
        return false;
    }
    const FileStamp before(assembly);
    const bool compiled = engine.scriptRuntime->compileScripts(1, true);
    const FileStamp after(assembly);
    if (compiled && after.exists && !(after == before))
        return true;
    report.fail(compiled ? "the compile wrote no \"" + assembly + "\"; the game assembly is not in the build"
                         : "the scripts did not compile; the game assembly is not in the build");
    return false;
}

std::string realPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// A symbolic link that resolves outside `root` (a real path), or nowhere.
bool linkLeaves(const std::string& path, const std::string& root, std::string& target)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return false;
    target = realPath(path);
    return target.empty() || !isInside(fs::path(target), fs::path(root));
}

void warn(const std::string& text)
{
    consoleWindow->log("ProjectExporter: " + text, ConsoleWindow::Warning);
}

void logZipError(const std::string& text, zip_error_t* reason)
{
    consoleWindow->log("ProjectExporter: " + text + ": " + zip_error_strerror(reason), ConsoleWindow::Error);
}
}

void ProjectExporter::Build(std::string name, std::string folder)
{
    if (!buildProgressDialog)
    {
        buildDialogKept = std::make_unique<ProgressDialog>();
        buildProgressDialog = buildDialogKept.get();
        buildProgressDialog->setTitle("Building project");
    }
    buildProgressDialog->show();
    BuildReport report;
    const std::string player = mainWindow ? mainWindow->playerProgram() : getExeDirectory() + "Player";
    const std::string releaseAssembly = projectPath + "Project/bin/Release/MainAssembly.dll";

    step("Compiling scripts...", 0.25f);
    const bool compiled = compileReleaseAssembly(releaseAssembly, report);

    step("Copying player...", 0.45f);
    copyPlayer(player, folder + name, report);
    consoleWindow->log("The game player uses the system's libraries from Debian's packages; no library files are "
                       "copied into the build",
                       ConsoleWindow::Information);

    step("Copying mono...", 0.55f);
    copyMono(folder, report);

    step("Packing builtin resources...", 0.7f);
    if (!PackFiles(builtinResourcesPath, folder + "BuiltinResources.resources"))
        ++report.failures;
    copyFolder(libraryPath, folder + "Library/", report);

    step("Packing assets...", 0.8f);
    if (!PackFiles(assetsPath, folder + "Assets.resources", projectPath))
        ++report.failures;
    buildProgressDialog->setProgress(0.9f);
    // A project that never cached anything has no cache folder, and needs none.
    if (FileSystemHelpers::isDirectory(assetsPath + "Cache/"))
        copyFolder(assetsPath + "Cache/", folder + "Cache/", report);

    step("Copying C# assemblies...", 0.95f);
    if (compiled)
        copyOneFile(releaseAssembly, folder + "MainAssembly.dll", report);
    copyOneFile(projectPath + "Project/OrvikEngine.dll", folder + "OrvikEngine.dll", report);

    step("Copying settings...", 1.0f);
    copyFolder(settingsPath, folder + "Settings/", report);

    buildProgressDialog->hide();
    if (report.failures == 0)
        consoleWindow->log("Building done!", ConsoleWindow::Success);
    else
        consoleWindow->log("Building is not complete: " + std::to_string(report.failures) +
                               " step(s) failed, see above",
                           ConsoleWindow::Error);
}

void ProjectExporter::Update()
{
    if (buildProgressDialog)
        buildProgressDialog->update();
}

std::vector<std::string> ProjectExporter::listPackedFiles(const std::string& folder, const std::string& confinedTo)
{
    std::vector<std::string> files;
    const std::string root = confinedTo.empty() ? std::string() : realPath(confinedTo);
    const auto relative = [&](const std::string& path) {
        return path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
    };
    // A link is followed only to what lies inside the root: the game must not carry files from elsewhere.
    const auto leaves = [&](const std::string& path) {
        std::string target;
        if (root.empty() || !linkLeaves(path, root, target))
            return false;
        warn("\"" + relative(path) + "\" is a symbolic link " +
             (target.empty() ? std::string("to nothing") : "to \"" + target + "\", outside the project") +
             "; it is not packed");
        return true;
    };
    const std::string cache = folder + "Cache";
    FileSystemHelpers::listFilesEntering(
        folder, [&](const std::string& path) { return path != cache && !leaves(path); },
        [&](const std::string& at, const std::string& name) {
            const std::string path = at + name;
            if (FileSystemHelpers::getExtension(name) == "cs" || FileSystemHelpers::isTemporaryFile(name) ||
                leaves(path))
                return;
            struct stat status;
            if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            {
                warn("\"" + relative(path) + "\" is not a readable file; it is not packed");
                return;
            }
            files.push_back(relative(path));
        });
    return files;
}

bool ProjectExporter::PackFiles(const std::string& folder, const std::string& archivePath,
                                const std::string& confinedTo)
{
    const std::vector<std::string> files = listPackedFiles(folder, confinedTo);
    if (files.empty())
    {
        // libzip writes no file for an archive without entries, but the player opens the archive all the same.
        if (FileSystemHelpers::writeTextFile(archivePath, std::string("PK\x05\x06", 4) + std::string(18, '\0')))
            return true;
        consoleWindow->log("ProjectExporter: cannot write \"" + archivePath + "\"", ConsoleWindow::Error);
        return false;
    }
    // Truncating, libzip writes a temporary file and renames it over the old archive only when the close succeeds.
    int code = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
    {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        logZipError("cannot create \"" + archivePath + "\"", &reason);
        zip_error_fini(&reason);
        return false;
    }
    for (const std::string& file : files)
    {
        zip_source_t* source = zip_source_file(archive, (folder + file).c_str(), 0, 0);
        const zip_int64_t added = source ? zip_file_add(archive, file.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (added < 0 && source)
            zip_source_free(source);
        // libzip deflates at its best level by default: more than twice the time of zip's level 6, for a few
        // percent of size.
        if (added < 0 || zip_set_file_compression(archive, zip_uint64_t(added), ZIP_CM_DEFLATE, 6) != 0)
        {
            logZipError("cannot pack \"" + folder + file + "\"", zip_get_error(archive));
            zip_discard(archive);
            return false;
        }
    }
    // The files are read and compressed only now.
    if (zip_close(archive) != 0)
    {
        logZipError("cannot write \"" + archivePath + "\"", zip_get_error(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}
