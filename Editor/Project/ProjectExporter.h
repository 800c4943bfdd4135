#pragma once

#include <string>
#include <vector>

class ProgressDialog;

// Builds the open project's game into a folder: the scripts compiled in Release, the player under the project's
// name, Mono's configuration and class libraries, the built-in resources and the assets packed into ".resources"
// zip archives, and the project's library, asset cache, script assemblies and settings beside them. Runs on the
// main thread inside a deferred action and shows its progress in `buildProgressDialog`. The build is made in a new
// folder inside the output folder and replaces the earlier build only when every step worked: a build that fails
// or is killed leaves the earlier one whole. A failed step is a console error and the steps after it still run
// (except after a failed compile); "Building done!" is logged only when no step failed, else "Building is not
// complete: ...".
class ProjectExporter
{
public:
    // `name`: the game program's file name, a plain project name (isPlainProjectName); `folder`: an existing output
    // folder ending in "/".
    static void Build(std::string name, std::string folder);
    // The build's steps after the compile, with `gameAssembly` the compiled scripts: everything goes into a new
    // folder ".orvik-build-XXXXXX" in `folder` (what a killed build left of one is removed first), whose entries
    // then replace the earlier build's one rename each, the game program last. An earlier entry, a symbolic link
    // too, is replaced and never written through. True when the build is complete.
    static bool Assemble(const std::string& name, const std::string& folder, const std::string& gameAssembly);
    // Draws the progress window; once per frame. Nothing before the first build.
    static void Update();

    // Writes the zip archive `archivePath` from every file below `folder` (ending in "/"), each named by its path
    // below `folder` in UTF-8 with the UTF-8 flag, depth first in listing order; the folder's own top-level
    // "Cache/", ".cs" files and the temporary files of interrupted saves are left out. With `confinedTo` (a
    // folder), a symbolic link whose target lies outside it is left out with a console warning. An existing
    // archive is replaced only once the new one is written whole; with no files the archive is the 22-byte empty
    // zip, which the player still opens. False, with a console error and the old archive kept, on failure.
    static bool PackFiles(const std::string& folder, const std::string& archivePath,
                          const std::string& confinedTo = std::string());
    // The entry names PackFiles writes for `folder`, in order; warns of the links it leaves out.
    static std::vector<std::string> listPackedFiles(const std::string& folder,
                                                    const std::string& confinedTo = std::string());
};

// Made by the first build, kept for the program's run.
extern ProgressDialog* buildProgressDialog;
