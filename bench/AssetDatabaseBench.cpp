// Prints what the asset database's rebuild and validation cost over a project of 10,000 asset files, cold (no
// database file) and warm (every file mapped), beside a plain recursive listing of the same folder plus one write
// of the database file, measured in the same run. The target: each at most three times that baseline.
//   AssetDatabaseBench [files] [rounds]
// Needs an X server (DISPLAY) for the engine's GL window, like the engine's tests.

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include "BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
using BenchTiming::millisecondsOf;

// The median of `rounds` runs, each after `prepare` (not timed).
double median(int rounds, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        prepare();
        times.push_back(millisecondsOf(work));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
}

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "AssetDatabaseBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    TempFolder project("orvik-asset-bench");
    // A hundred folders of a hundred files: mostly images, then prefabs, scripts, sounds and text files (which
    // are looked up among the engine's resources and get no entry).
    const char* const kinds[] = {"png", "png", "png", "png", "png", "prefab", "prefab", "cs", "wav", "txt"};
    for (int i = 0; i < files; ++i)
        project.writeFile("Assets/Folder " + std::to_string(i / 100) + "/Asset " + std::to_string(i) + "." +
                              kinds[i % 10],
                          "x");
    EngineTestHost host(project.path());
    if (!host.start())
    {
        std::fprintf(stderr, "AssetDatabaseBench: the engine did not start: %s\n", host.error.c_str());
        return 1;
    }
    const auto noDatabase = [] {
        std::filesystem::remove(ResourceMap::filePath());
        ResourceMap::entries().clear();
    };
    const auto nothing = [] {};

    // The baseline: every entry of the folder listed, and the database file of the full list written once.
    noDatabase();
    ResourceMap::rebuild();
    const std::size_t entries = ResourceMap::entries().size();
    const double listing = median(rounds, nothing, [] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(engine.assetsPath))
            count += entry.is_regular_file() ? 1 : 0;
        if (count == 0)
            std::abort();
    });
    const double write = median(rounds, nothing, [] { ResourceMap::save(); });
    const double baseline = listing + write;

    const double rebuildCold = median(rounds, noDatabase, [] { ResourceMap::rebuild(); });
    const double rebuildWarm = median(rounds, nothing, [] { ResourceMap::rebuild(); });
    const double validateCold = median(rounds, noDatabase, [] { ResourceMap::validate(); });
    ResourceMap::rebuild();
    const double validateWarm = median(rounds, nothing, [] { ResourceMap::validate(); });

    std::printf("%d asset files, %zu database entries, median of %d rounds\n", files, entries, rounds);
    std::printf("baseline: recursive listing %8.2f ms + one write %6.2f ms = %8.2f ms\n", listing, write, baseline);
    const struct
    {
        const char* what;
        double time;
    } results[] = {{"rebuild, cold (no database)", rebuildCold},
                   {"rebuild, warm (all mapped)", rebuildWarm},
                   {"validate, cold (no database)", validateCold},
                   {"validate, warm (all mapped)", validateWarm}};
    for (const auto& result : results)
        std::printf("%-30s %8.2f ms  %5.2f x baseline  (target at most 3 x: %s)\n", result.what, result.time,
                    result.time / baseline, result.time <= 3 * baseline ? "met" : "MISSED");
    host.shutdown();
    return 0;
}
