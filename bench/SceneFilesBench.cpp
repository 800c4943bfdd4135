// Saves and loads scenes of 1,000, 10,000 and 100,000 nodes (half empties, half lights, two components each; half
// of the nodes top-level, half children of them) and prints nodes per second for the load, the reading of its
// records alone, the save and the clearing of the loaded scene. Nodes per second should stay about the same across
// sizes; each is the median of several runs. A load is the Open Scene command's own call (reading the file and
// building the scene, up to the materials' update) into a scene the previous run emptied; emptying it is timed
// apart as the clear. Beside them, in the same run, Godot 3 (ORVIK_GODOT, else "godot3-server", else "godot3" on the
// PATH, which needs DISPLAY) loads and instances a binary scene of the same shape as many times in one process, each
// into an emptied tree: the median of its loads and our load's as a share of it, then each side's first load in its
// process (ours only for the first size), which pays for what the later ones find ready.
//   SceneFilesBench [nodes [runs [load]]]   (one size only, for a profile; "load" times the load and the clear only)

#include "BenchScenes.h"

#include "Engine/Services/Engine.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneManager.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace
{
// Builds the same shape of scene in Godot, saves it as a binary scene, then times loading and instancing it.
const char* const GODOT_SCRIPT = R"(extends SceneTree

func _init():
	var arguments = OS.get_cmdline_args()
	var count = int(arguments[arguments.size() - 2])
	var RUNS = int(arguments[arguments.size() - 1])
	var root = Spatial.new()
	root.name = "Bench"
	var parent = null
	for index in range(count):
		var node
		if index % 4 < 2:
			node = Spatial.new()
		else:
			node = OmniLight.new()
			node.omni_range = 10.0
		node.name = "Bench_" + str(index)
		node.translation = Vector3(index % 100, 0, index / 100)
		if index % 2 == 0:
			root.add_child(node)
			parent = node
		else:
			parent.add_child(node)
		node.owner = root
	var packed = PackedScene.new()
	packed.pack(root)
	ResourceSaver.save("res://bench.scn", packed)
	root.free()
	# As on our side: several loads in one process, each into a tree the previous one left empty.
	var times = []
	for run in range(RUNS):
		var start = OS.get_ticks_usec()
		var loaded = ResourceLoader.load("res://bench.scn", "", true)
		var instance = loaded.instance()
		get_root().add_child(instance)
		times.append((OS.get_ticks_usec() - start) / 1000000.0)
		get_root().remove_child(instance)
		instance.free()
	print("first load seconds ", times[0])
	times.sort()
	print("load seconds ", times[times.size() / 2])
	quit()
)";

// Godot's loads of `count` nodes in one process, in seconds: the first and the median of `runs`; negative when
// Godot is not there or says nothing.
struct GodotLoads
{
    double first = -1;
    double median = -1;
};

double figureAfter(const std::string& output, const std::string& marker)
{
    const size_t at = output.find(marker);
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + marker.size());
}

GodotLoads godotLoads(const TempFolder& project, size_t count, int runs);

GodotLoads godotLoadsWith(const std::string& godot, const TempFolder& project, size_t count, int runs)
{
    const std::string folder = project.filePath("Godot");
    project.writeFile("Godot/project.godot", "");
    project.writeFile("Godot/bench.gd", GODOT_SCRIPT);
    const std::string countText = std::to_string(count);
    const std::string runsText = std::to_string(runs);
    std::vector<std::string> arguments{godot, "--path", folder, "-s", "bench.gd", countText, runsText};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, godot.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char chunk[4096];
    ssize_t got = 0;
    while (spawned == 0 && (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    if (spawned != 0)
        return {};
    int status = 0;
    ::waitpid(child, &status, 0);
    return GodotLoads{figureAfter(output, "first load seconds "), figureAfter(output, "\nload seconds ")};
}

GodotLoads godotLoads(const TempFolder& project, size_t count, int runs)
{
    const char* configured = std::getenv("ORVIK_GODOT");
    if (configured && *configured)
        return godotLoadsWith(configured, project, count, runs);
    const GodotLoads server = godotLoadsWith("godot3-server", project, count, runs);
    return server.median > 0 ? server : godotLoadsWith("godot3", project, count, runs);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

int main(int argc, char** argv)
{
    TempFolder project{"scene-files-bench"};
    EngineTestHost host{project.path()};
    if (!host.startWithResources())
    {
        std::fprintf(stderr, "SceneFilesBench: the engine did not start: %s\n", host.error.c_str());
        return 1;
    }
    Ogre::SceneManager* manager = engine.getSceneManager();
    std::printf("%10s %14s %14s %14s %14s %12s %12s %12s %12s %12s\n", "nodes", "load nodes/s", "read nodes/s",
                "save nodes/s", "clear nodes/s", "load s", "Godot s", "load/Godot", "1st load s", "Godot 1st s");
    std::vector<size_t> counts{1000, 10000, 100000};
    const bool loadOnly = argc > 3 && std::string(argv[3]) == "load";
    if (argc > 1)
        counts = {static_cast<size_t>(std::stoul(argv[1]))};
    for (size_t count : counts)
    {
        const std::string source = project.filePath("Assets/Bench" + std::to_string(count) + ".scene");
        writeSceneFile(source, BenchScenes::lightsAndEmpties(count));

        // Each figure is the median of several runs into an empty scene: a single load of a small scene is
        // mostly the machine's noise.
        const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : count <= 10000 ? 7 : 3;
        std::vector<double> reads, loads, saves, clears, godots, godotFirsts;
        for (int run = 0; run < runs; ++run)
        {
            auto start = std::chrono::steady_clock::now();
            {
                SScene records;
                readSceneFile(source, records);
            }
            reads.push_back(secondsSince(start));

            start = std::chrono::steady_clock::now();
            SceneSerializer().LoadScene(manager, source);
            loads.push_back(secondsSince(start));

            if (!loadOnly)
            {
                start = std::chrono::steady_clock::now();
                SceneSerializer().SaveScene(manager, project.filePath("Assets/Saved.scene"));
                saves.push_back(secondsSince(start));
            }

            start = std::chrono::steady_clock::now();
            engine.clearScene(manager);
            clears.push_back(secondsSince(start));

            if (run < 3 && !loadOnly)
            {
                const GodotLoads godot = godotLoads(project, count, runs);
                godots.push_back(godot.median);
                godotFirsts.push_back(godot.first);
            }
        }
        const double read = median(reads);
        const double load = median(loads);
        const double save = saves.empty() ? 0.0 : median(saves);
        const double clear = median(clears);
        const double godot = godots.empty() ? -1.0 : median(godots);
        const double godotFirst = godotFirsts.empty() ? -1.0 : median(godotFirsts);
        std::printf("%10zu %14.0f %14.0f %14.0f %14.0f %12.4f ", count, count / load, count / read, count / save,
                    count / clear, load);
        if (godot > 0)
            std::printf("%12.4f %12.2f ", godot, load / godot);
        else
            std::printf("%12s %12s ", "-", "-");
        // The first load of a process (ours only for the first size) next to Godot's, which each process has.
        std::printf("%12.4f ", loads.front());
        if (godotFirst > 0)
            std::printf("%12.4f\n", godotFirst);
        else
            std::printf("%12s\n", "-");
        std::fflush(stdout);
    }
    host.shutdown();
    return 0;
}
