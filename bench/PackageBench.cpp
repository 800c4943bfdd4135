// Runs the real editor in this process on a project of 1,000 asset files of 100 KB each (20 folders of 50) and
// prints what exporting them into a package, importing that package and the game build's packing of the assets
// cost, each beside Debian's zip and unzip on the same files in the same run:
//   PackageBench [repeats] [files]
// Export: Assets > Export Package's window opened on every asset, the answer of the save dialog, and the deferred
// export with its progress frames, until the window has closed. Import: the window opened on the package (the
// files gone from the project first), "Import" with its deferred extraction, the map's merge and the rescan. The
// packing: `ProjectExporter::PackFiles` of the assets folder into "Assets.resources". The medians of `repeats` runs.
// Needs an X server (DISPLAY) like the editor's tests, and zip and unzip on PATH.

#include "Support/Editor/EditorSession.h"

#include "Editor/Project/AssetsExporterWindow.h"
#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectExporter.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Platform/ChildProcess.h"
#include "Platform/FileDialog.h"

#include "BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using BenchTiming::millisecondsOf;

const int FILE_BYTES = 100 * 1024;

// Text-like bytes that deflate shrinks to about a third, as the assets of a game's folder do on average (images
// and sounds hardly, scenes and scripts much).
std::string assetBytes(std::mt19937& random)
{
    static const char* const words[] = {"vertex ", "float ", "texture ", "material ", "0.125 ", "1.0 ", "pass ",
                                        "{\n", "}\n", "ambient ", "diffuse ", "scene_node ", "position "};
    std::string bytes;
    bytes.reserve(FILE_BYTES);
    std::uniform_int_distribution<int> word(0, 12), noise(0, 255), kind(0, 3);
    while (bytes.size() < std::size_t(FILE_BYTES))
    {
        if (kind(random) == 0)
            for (int i = 0; i < 8; ++i)
                bytes += char(noise(random));
        else
            bytes += words[word(random)];
    }
    bytes.resize(FILE_BYTES);
    return bytes;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double runTool(const std::vector<std::string>& command, const std::string& folder)
{
    Platform::ChildProcess::Result result;
    const double time = millisecondsOf([&] {
        result = Platform::ChildProcess::run(command[0], std::vector<std::string>(command.begin() + 1, command.end()),
                                             [](const std::string&) {}, folder);
    });
    if (!result.started || result.exitCode != 0)
    {
        std::fprintf(stderr, "%s failed: %s (exit %d)\n", command[0].c_str(), result.error.c_str(), result.exitCode);
        std::exit(1);
    }
    return time;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void answerDialogsWith(const std::string& path)
{
    Platform::FileDialog::setAnswerer([path](const Platform::FileDialog::Request&) {
        Platform::FileDialog::Result result;
        result.ok = true;
        result.path = path;
        return result;
    });
}

// Turns of the loop until the package window has closed after its deferred work.
void untilClosed(EditorSession& editor)
{
    for (int turn = 0; turn < 100 && (assetsExporterWindow->visible || !deferredActions.empty()); ++turn)
        editor.turns(1);
}

void print(const char* what, double ours, const char* tool, double theirs)
{
    const double ratio = ours / theirs;
    std::printf("%-8s %9.1f ms   %-8s %9.1f ms   ratio %.2f (target at most 1.20: %s)\n", what, ours, tool, theirs,
                ratio, ratio <= 1.2 ? "met" : "MISSED");
}
}

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "PackageBench needs an X server (DISPLAY)\n");
        return 1;
    }
    EditorSession editor;
    const std::string assets = editor.project + "Assets/";
    const std::string work = editor.folder.path() + "Work/";
    fs::create_directories(work);
    std::mt19937 random(7);
    for (int index = 0; index < files; ++index)
    {
        const std::string folder = assets + "Folder" + std::to_string(index / 50) + "/";
        fs::create_directories(folder);
        std::ofstream(folder + "Asset" + std::to_string(index) + ".bin", std::ios::binary) << assetBytes(random);
    }
    if (!editor.start())
        return 1;
    editor.turns(2);
    std::printf("PackageBench: %d files of %d bytes, %d runs each, load average before %s on %u cores\n", files,
                FILE_BYTES, repeats, loadAverage().c_str(), std::thread::hardware_concurrency());

    const std::string package = work + "Bench.package";
    std::vector<double> exportTimes, zipTimes, importTimes, unzipTimes, packTimes, packZipTimes;
    for (int run = 0; run < repeats; ++run)
    {
        answerDialogsWith(package);
        exportTimes.push_back(millisecondsOf([&] {
            assetsExporterWindow->show(1);
            assetsExporterWindow->exportPackage();
            untilClosed(editor);
        }));
        fs::remove(work + "zip.zip");
        zipTimes.push_back(runTool({"zip", "-r", "-q", work + "zip.zip", "."}, assets));

        packTimes.push_back(millisecondsOf([&] { ProjectExporter::PackFiles(assets, work + "Assets.resources"); }));
        fs::remove(work + "pack-zip.zip");
        packZipTimes.push_back(runTool({"zip", "-r", "-q", work + "pack-zip.zip", "."}, assets));

        fs::remove_all(work + "unzipped");
        unzipTimes.push_back(runTool({"unzip", "-q", package, "-d", work + "unzipped"}, work));

        // The project loses the files, then gets them back from the package.
        fs::remove_all(work + "moved");
        fs::create_directories(work + "moved");
        for (int folder = 0; folder * 50 < files; ++folder)
            fs::rename(assets + "Folder" + std::to_string(folder), work + "moved/Folder" + std::to_string(folder));
        mainWindow->reloadChangedAssets();
        editor.turns(1);
        importTimes.push_back(millisecondsOf([&] {
            assetsExporterWindow->show(0);
            assetsExporterWindow->progressDialog->show();
            assetsExporterWindow->importPackage();
            assetsExporterWindow->progressDialog->hide();
            assetsExporterWindow->visible = false;
        }));
        fs::remove_all(work + "moved");
    }
    Platform::FileDialog::setAnswerer({});
    const std::uintmax_t packageBytes = fs::file_size(package), zipBytes = fs::file_size(work + "zip.zip");
    std::printf("package %ju bytes, zip -r %ju bytes\n", packageBytes, zipBytes);
    print("export", median(exportTimes), "zip -r", median(zipTimes));
    print("import", median(importTimes), "unzip", median(unzipTimes));
    print("packing", median(packTimes), "zip -r", median(packZipTimes));
    std::printf("load average after %s\n", loadAverage().c_str());
    std::string errors;
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.type == ConsoleWindow::Error)
            errors += "  " + message.text + "\n";
    if (!errors.empty())
        std::printf("console errors:\n%s", errors.c_str());
    editor.stop();
    return 0;
}
