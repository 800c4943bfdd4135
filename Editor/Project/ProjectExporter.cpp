#include "Editor/Project/ProjectExporter.h"

#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    bool partlyInstalled = false; // some entries of the build replaced the earlier build's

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

// Copies one of Mono's folders into the build's new folder. Mono's class libraries are links into its global
// assembly cache ("4.5/x.dll" to "../gac/..."): a relative link that resolves inside one of `keptLinkTargets`
// (folders copied beside this one) is copied as the same link, so that it resolves inside the build; any other
// link is copied as what it points to.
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
                    fs::create_symlink(target, destination);
                    continue;
                }
            }
            if (entry->is_directory())
            {
                if (entry->is_symlink())
                    fs::copy(entry->path(), destination,
                             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
                else
                    fs::create_directories(destination);
            }
            else
                fs::copy_file(entry->path(), destination);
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
        report.fail("the script host is not running; the scripts are not compiled and the game is not built");
        return false;
    }
    const FileStamp before(assembly);
    const bool compiled = engine.scriptRuntime->compileScripts(1, true);
    const FileStamp after(assembly);
    if (compiled && after.exists && !(after == before))
        return true;
    report.fail(compiled ? "the compile wrote no \"" + assembly + "\"; the game is not built"
                         : "the scripts did not compile; the game is not built");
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

// The build is made in a folder of this name in the output folder, on the same file system, so that each of its
// entries can replace the earlier build's by a rename.
const char* const STAGING_PREFIX = ".orvik-build-";

void showBuildDialog()
{
    if (!buildProgressDialog)
    {
        buildDialogKept = std::make_unique<ProgressDialog>();
        buildProgressDialog = buildDialogKept.get();
        buildProgressDialog->setTitle("Building project");
    }
    buildProgressDialog->show();
}

void refuseName(const std::string& name, BuildReport& report)
{
    report.fail("the project name \"" + name + "\" cannot be the game program's file name; nothing is built");
}

void finish(const BuildReport& report, const std::string& folder)
{
    buildProgressDialog->hide();
    if (report.failures == 0)
        consoleWindow->log("Building done!", ConsoleWindow::Success);
    else
        consoleWindow->log("Building is not complete: " + std::to_string(report.failures) +
                               " step(s) failed, see above; " +
                               (report.partlyInstalled ? "\"" + folder + "\" holds a part of this build"
                                                       : "nothing in \"" + folder + "\" was changed"),
                           ConsoleWindow::Error);
}

// What a build that was killed left: its folder, whole or in part.
void removeUnfinishedBuilds(const std::string& folder)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, std::strlen(STAGING_PREFIX), STAGING_PREFIX) == 0 && entry->is_directory() &&
            !entry->is_symlink())
        {
            std::error_code ignored;
            fs::remove_all(entry->path(), ignored);
        }
    }
}

bool pathExists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Puts each entry of the finished build in `staging` into `folder` by one rename, the game program last, so that a
// kill at any moment leaves every entry the earlier build's or this build's, whole. An earlier entry of that name
// (a link, too: the build never writes through one) moves into `staging`, which its caller then removes, as does
// an earlier entry that this build has not.
void install(const std::string& staging, const std::string& folder, const std::string& name, BuildReport& report)
{
    for (const std::string& entry : {std::string("Mono"), std::string("BuiltinResources.resources"),
                                     std::string("Library"), std::string("Assets.resources"), std::string("Cache"),
                                     std::string("MainAssembly.dll"), std::string("OrvikEngine.dll"),
                                     std::string("Settings"), name})
    {
        const std::string built = staging + entry;
        const std::string earlier = folder + entry;
        const bool isBuilt = pathExists(built);
        const bool wasBuilt = pathExists(earlier);
        int result = 0;
        if (isBuilt && !wasBuilt)
            result = std::rename(built.c_str(), earlier.c_str());
        else if (isBuilt)
        {
            result = ::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, earlier.c_str(), RENAME_EXCHANGE);
            // A file system that cannot swap: the earlier entry steps aside first.
            if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            {
                const std::string aside = staging + ".earlier-" + entry;
                result = std::rename(earlier.c_str(), aside.c_str());
                if (result == 0)
                    result = std::rename(built.c_str(), earlier.c_str());
            }
        }
        else if (wasBuilt)
            result = std::rename(earlier.c_str(), (staging + ".earlier-" + entry).c_str());
        if (result != 0)
            report.fail("cannot put \"" + entry + "\" into \"" + folder + "\": " + std::strerror(errno));
        else
            report.partlyInstalled = true;
    }
}
}

void ProjectExporter::Build(std::string name, std::string folder)
{
    showBuildDialog();
    if (!isPlainProjectName(name))
    {
        BuildReport report;
        refuseName(name, report);
        finish(report, folder);
        return;
    }
    const std::string releaseAssembly = projectPath + "Project/bin/Release/MainAssembly.dll";
    step("Compiling scripts...", 0.25f);
    BuildReport report;
    // Without the game's scripts nothing else is worth building: the earlier build stays as it was.
    if (!compileReleaseAssembly(releaseAssembly, report))
    {
        finish(report, folder);
        return;
    }
    Assemble(name, folder, releaseAssembly);
}

bool ProjectExporter::Assemble(const std::string& name, const std::string& folder, const std::string& gameAssembly)
{
    showBuildDialog();
    BuildReport report;
    if (!isPlainProjectName(name))
    {
        refuseName(name, report);
        finish(report, folder);
        return false;
    }
    removeUnfinishedBuilds(folder);
    std::string staging = folder + STAGING_PREFIX + "XXXXXX";
    if (!::mkdtemp(staging.data()))
    {
        report.fail("cannot make a folder in \"" + folder + "\": " + std::strerror(errno));
        finish(report, folder);
        return false;
    }
    staging += "/";

    const std::string player = mainWindow ? mainWindow->playerProgram() : getExeDirectory() + "Player";
    step("Copying player...", 0.45f);
    copyPlayer(player, staging + name, report);
    consoleWindow->log("The game player uses the system's libraries from Debian's packages; no library files are "
                       "copied into the build",
                       ConsoleWindow::Information);

    step("Copying mono...", 0.55f);
    copyMono(staging, report);

    step("Packing builtin resources...", 0.7f);
    if (!PackFiles(builtinResourcesPath, staging + "BuiltinResources.resources"))
        ++report.failures;
    copyFolder(libraryPath, staging + "Library/", report);

    step("Packing assets...", 0.8f);
    if (!PackFiles(assetsPath, staging + "Assets.resources", projectPath))
        ++report.failures;
    buildProgressDialog->setProgress(0.9f);
    // A project that never cached anything has no cache folder, and needs none.
    if (FileSystemHelpers::isDirectory(assetsPath + "Cache/"))
        copyFolder(assetsPath + "Cache/", staging + "Cache/", report);

    step("Copying C# assemblies...", 0.95f);
    copyOneFile(gameAssembly, staging + "MainAssembly.dll", report);
    copyOneFile(projectPath + "Project/OrvikEngine.dll", staging + "OrvikEngine.dll", report);

    step("Copying settings...", 1.0f);
    copyFolder(settingsPath, staging + "Settings/", report);

    if (report.failures == 0)
        install(staging, folder, name, report);
    std::error_code ignored;
    fs::remove_all(withoutTrailingSlash(staging), ignored);
    finish(report, folder);
    return report.failures == 0;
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
