#pragma once

#include <string>
#include <vector>

class ProgressDialog;

// Builds the open project's game into a folder: the scripts compiled in Release, the player under the project's
// name, Mono's configuration and class libraries, the built-in resources and the assets packed into ".resources"
// zip archives, and the project's library, asset cache, script assemblies and settings beside them. Runs on the
// main thread inside a deferred action and shows its progress in `buildProgressDialog`. A step that fails is a
// console error and the steps after it still run; "Building done!" is logged only when no step failed, else
// "Building is not complete: ...".
class ProjectExporter
{
public:
    // `name`: the game program's file name; `folder`: an existing output folder ending in "/".
    static void Build(std::string name, std::string folder);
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
