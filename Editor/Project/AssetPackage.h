#pragma once

#include "Engine/Assets/ResourceMap.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// Asset packages: ".package" zip archives that carry chosen asset files of one project, with their GUIDs, into
// another. The first entry "AssetPackage_ResourceMap.bin" is a `ResourceMapTemp` of the packed paths (GUID empty
// for an unmapped file); every other entry is one file under its path below "Assets/" ("/" separators, UTF-8,
// flagged as UTF-8, deflated). No ImGui here: `AssetsExporterWindow` is the window, these do the work on the
// main thread and report to the console and to `progress` (the progress dialog's line and bar).
class AssetPackage
{
public:
    static constexpr const char* MAP_ENTRY = "AssetPackage_ResourceMap.bin";
    // The largest map entry that is read, in bytes: far above any real project's map, far below what would hurt.
    static constexpr unsigned long long MAX_MAP_SIZE = 64ull << 20;
    // An entry is not extracted when it would inflate to more than this many times its packed size and to more
    // than MAX_INFLATED_SIZE bytes, or to more than the free space of the assets folder's disk.
    static constexpr unsigned long long MAX_INFLATION_RATIO = 100;
    static constexpr unsigned long long MAX_INFLATED_SIZE = 256ull << 20;
    // A status line (drawn as a format: "%%" is one "%") and the bar's fraction, 0 to 1.
    using Progress = std::function<void(const std::string& status, float fraction)>;

    // One entry of a package as the import tree lists it.
    struct Entry
    {
        std::string path; // relative to "Assets/"; folder entries ("Docs/") are not listed: their files make them
    };
    struct Listing
    {
        bool opened = false;
        std::string error;                 // the archive library's text when it could not be opened
        std::vector<Entry> entries;        // importable entries in archive order, each path once, the map left out
        std::vector<std::string> refused;  // "<name>: <why>" for every entry that is never imported
    };

    // Writes the files (paths relative to `assetsPath`) into `packagePath`, through `packagePath` + "_tmp", which
    // replaces the package only once the archive was closed whole. False after a console error; the package is
    // then as it was.
    static bool exportFiles(const std::string& packagePath, const std::vector<std::string>& files,
                            const Progress& progress);
    // The package's entries for the import tree.
    static Listing list(const std::string& packagePath);
    // Extracts the files (paths from `list`) that do not exist yet into `assetsPath`, merges the package's GUIDs of
    // the files it wrote into the project's map and saves it. Returns the paths written. Every entry that is
    // refused (by its name, or by its size: see MAX_INFLATION_RATIO) or cannot be written is a console line; it
    // leaves no file and the import goes on. `failures` (when given) counts them, or is -1 when the package cannot
    // be opened ("Filed to open package: " in the console).
    static std::set<std::string> importFiles(const std::string& packagePath, const std::vector<std::string>& files,
                                             const Progress& progress, int* failures = nullptr);

    // Why an entry name is never extracted (absolute, "..", an empty component, "\", a drive letter, a NUL);
    // empty when it may be.
    static std::string nameProblem(const std::string& name);
    // Reads a package's map from its bytes; false with the reason when they are not a sound map (the record
    // archive's refusal; nothing else is thrown).
    static bool readMap(const std::string& bytes, ResourceMapTemp& map, std::string& error);
    // libzip writes an archive to "<archivePath>.XXXXXX" (six letters and digits) and renames that over the
    // archive when it closes it: a write that was killed leaves the file. Removes those beside `archivePath`.
    static void removeZipLeftovers(const std::string& archivePath);
    // The progress line of step `done` of `count`: "<what>" + percent + "%% (done/count)"; 100 % when `count` is 0.
    static std::string progressLine(const std::string& what, int done, int count, float& fraction);
};
