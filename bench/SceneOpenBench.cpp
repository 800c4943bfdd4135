// Opens a scene of 1,000 and 10,000 nodes (the shape SceneFilesBench loads) in the real editor, as File > Open
// Scene does once its dialog has answered, and prints the median of several opens: the command itself (clearing
// the open scene, reading the file, building the scene, the editor's own registration of the new nodes), the frame
// after it (the hierarchy's rows for the new scene, the scene view's picture), and both together, which is what
// the user waits for. The same scene file is opened again each time, into the scene the last open made. The
// command's time on the main thread's own clock is printed too: it does not count the time a loaded machine gives
// other processes.
//   SceneOpenBench [opens [largest count]]
// Needs an X server (DISPLAY), like the editor's tests.

#include "BenchScenes.h"
#include "BenchTiming.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Support/Editor/EditorSession.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using BenchTiming::millisecondsOf;

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string load()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
}

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "SceneOpenBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const size_t largest = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000;
    EditorSession editor;
    if (!editor.start())
    {
        std::fprintf(stderr, "SceneOpenBench: the editor did not start\n");
        return 1;
    }
    editor.turns(2);
    std::printf("%8s %14s %14s %14s %14s\n", "nodes", "command ms", "command CPU ms", "next frame ms", "open ms");
    for (size_t count : {size_t(1000), size_t(10000)})
    {
        if (count > largest)
            break;
        const std::string path = editor.project + "Assets/Open" + std::to_string(count) + ".scene";
        writeSceneFile(path, BenchScenes::lightsAndEmpties(count));
        std::vector<double> commands, commandCpus, frames, totals;
        for (int open = 0; open <= opens; ++open)
        {
            const double cpuBefore = threadMilliseconds();
            const double command = millisecondsOf([&] { editor.window->openScene(path); });
            const double commandCpu = threadMilliseconds() - cpuBefore;
            // The command's menu click or dialog asks for the frames that follow it; here nothing else does.
            Redraw::request(1);
            const unsigned long before = editor.window->framesDrawn;
            const double frame = millisecondsOf(
                [&]
                {
                    for (int turn = 0; turn < 10 && editor.window->framesDrawn == before; ++turn)
                        editor.window->runTurn();
                });
            // The first open also pays for what only a first time does (the scene view's buffers, its programs).
            if (open == 0)
                continue;
            commands.push_back(command);
            commandCpus.push_back(commandCpu);
            frames.push_back(frame);
            totals.push_back(command + frame);
        }
        std::printf("%8zu %14.3f %14.3f %14.3f %14.3f  (load %s)\n", count, median(commands), median(commandCpus),
                    median(frames), median(totals), load().c_str());
        std::fflush(stdout);
    }
    editor.stop();
    return 0;
}
