#pragma once

#include <string>
#include <vector>

class ProgressDialog;

// Builds the open project's game into a folder: the scripts compiled in Release, the player under the project's
// name, the built-in resources and the assets packed into ".resources" zip archives, and the project's library,
// asset cache, script assemblies and settings beside them. Runs on the main thread inside a deferred action and
// shows its progress in `buildProgressDialog`. Every step that fails or is not done is a console line, and
// "Building done!" is logged only when nothing was.
class ProjectExporter
{
public:
    // `name`: the game program's file name; `folder`: an existing output folder ending in "/".
    static void Build(std::string name, std::string folder);
    // Draws the progress window; once per frame. Nothing before the first build.
    static void Update();

    // Writes the zip archive `archivePath` anew from every file below `folder` (ending in "/"), each named by its
    // path below `folder`, depth first in listing order; files below a "Cache/" folder and ".cs" files are left
    // out. Returns false with a console line when the archive cannot be written.
    static bool PackFiles(const std::string& folder, const std::string& archivePath);
    // The entry names PackFiles writes for `folder`, in order.
    static std::vector<std::string> listPackedFiles(const std::string& folder);
};

// Made by the first build, kept for the program's run.
extern ProgressDialog* buildProgressDialog;
