// Starts the real editor in fresh processes and prints, for each start, the seconds from the process's own start
// to its first drawn frame and the memory it holds (resident set) then and once it idles: first on an empty new
// project, then on a project whose last scene (opened at start-up) holds 200 cubes and two point lights made as the
// Create Object menu makes them. Each start is a process of its own, as a user's start is; the machine's load
// (from /proc/loadavg) is printed beside the figures.
//   StartupBench [starts]
// Needs an X server (DISPLAY), like the editor's tests; "starts" (default 3) is the number of starts of each project.

#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Services/Engine.h"
#include "Platform/ChildProcess.h"
#include "Platform/FileDialog.h"
#include "Platform/ProgramPaths.h"
#include "Support/Editor/EditorSession.h"
#include "Support/TempFolder.h"

#include <OgreLight.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <boost/filesystem.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int CUBES = 200;

// Seconds since this process started, from the kernel's record of its start (so the loading of the program and its
// libraries counts too).
double secondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22, counted after the command name, which may hold spaces but ends at the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        fields >> field;
    const double started = std::stod(field) / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started;
}

// The resident set in megabytes (VmRSS).
double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

std::string load()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void copyFolder(const boost::filesystem::path& from, const boost::filesystem::path& to)
{
    boost::filesystem::create_directories(to);
    for (const auto& entry : boost::filesystem::recursive_directory_iterator(from))
    {
        const boost::filesystem::path target = to / boost::filesystem::relative(entry.path(), from);
        if (boost::filesystem::is_directory(entry.path()))
            boost::filesystem::create_directories(target);
        else
            boost::filesystem::copy_file(entry.path(), target, boost::filesystem::copy_options::overwrite_existing);
    }
}

// Notes that the scene view's picture is being rendered (the editor recreates its texture as the view is sized).
class SceneViewRenders : public Ogre::SceneManager::Listener
{
public:
    void preFindVisibleObjects(Ogre::SceneManager*, Ogre::SceneManager::IlluminationRenderStage,
                               Ogre::Viewport* viewport) override
    {
        rendered = rendered || viewport->getTarget()->getName().find("SceneViewRTT") != std::string::npos;
    }
    bool rendered = false;
};

// Makes the scene through the editor and saves it as "Main.scene", the project's last scene; keeps the project's
// "Assets" and "Settings" in `into`.
int prepare(const std::string& into)
{
    EditorSession editor;
    if (!editor.start())
        return 1;
    editor.turns(2);
    Ogre::SceneManager* scene = engine.sceneManager;
    for (int i = 0; i < CUBES; ++i)
    {
        const Ogre::Vector3 position(float(i % 20) * 3.0f - 30.0f, 0.5f, float(i / 20) * 3.0f - 15.0f);
        if (!SceneObjectCreator::createModel(scene, "Primitives/Cube.fbx", position))
        {
            std::fprintf(stderr, "The cube model cannot be loaded.\n");
            return 1;
        }
    }
    for (int i = 0; i < 2; ++i)
        SceneObjectCreator::createLight(scene, Ogre::Light::LT_POINT)
            ->setPosition(float(i) * 20.0f - 10.0f, 4.0f, 0.0f);
    const std::string path = editor.project + "Assets/Main.scene";
    Platform::FileDialog::setAnswerer(
        [&path](const Platform::FileDialog::Request&)
        {
            Platform::FileDialog::Result result;
            result.ok = true;
            result.path = path;
            return result;
        });
    editor.window->saveSceneAs();
    Platform::FileDialog::setAnswerer({});
    editor.turns(1);
    if (!boost::filesystem::exists(path))
    {
        std::fprintf(stderr, "The scene was not saved.\n");
        return 1;
    }
    editor.stop();
    copyFolder(editor.project + "Assets", into + "Assets");
    copyFolder(editor.project + "Settings", into + "Settings");
    return 0;
}

// One start on a copy of the project in `from` (empty: a new project); prints one line of figures.
int measure(const std::string& from)
{
    EditorSession editor;
    if (!from.empty())
    {
        copyFolder(from + "Assets", editor.project + "Assets");
        copyFolder(from + "Settings", editor.project + "Settings");
    }
    if (!editor.start())
        return 1;
    const double memoryStarted = residentMegabytes();
    SceneViewRenders sceneView;
    engine.sceneManager->addListener(&sceneView);
    const unsigned long before = editor.window->framesDrawn;
    while (editor.window->framesDrawn == before)
        editor.window->runTurn();
    const double firstFrame = secondsSinceProcessStart();
    const double memoryThen = residentMegabytes();
    // The frame that first shows the scene's picture, when it is a later one.
    double sceneViewShown = sceneView.rendered ? firstFrame : -1.0;
    for (int turn = 0; turn < 50 && !sceneView.rendered; ++turn)
    {
        editor.window->runTurn();
        if (sceneView.rendered)
            sceneViewShown = secondsSinceProcessStart();
    }
    const size_t lights = engine.sceneManager->getMovableObjects(Ogre::LightFactory::FACTORY_TYPE_NAME).size();
    std::printf("first frame %6.2f s, scene view shown at %6.2f s (%zu scene nodes, %zu lights), resident %6.1f MB "
                "before it and %6.1f MB after it (load %s)\n",
                firstFrame, sceneViewShown, size_t(engine.sceneManager->getRootSceneNode()->numChildren()), lights,
                memoryStarted, memoryThen, load().c_str());
    if (editor.settle() < 0)
        std::fprintf(stderr, "The editor still draws after 50 turns.\n");
    std::printf("  idle at %6.2f s, resident %6.1f MB\n", secondsSinceProcessStart(), residentMegabytes());
    engine.sceneManager->removeListener(&sceneView);
    editor.stop();
    return 0;
}
}

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "StartupBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    if (argc == 3 && std::string(argv[1]) == "--prepare")
        return prepare(argv[2]);
    if (argc >= 2 && std::string(argv[1]) == "--measure")
        return measure(argc == 3 ? argv[2] : "");

    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string self = Platform::programPath();
    TempFolder kept("orvik-startup-bench");
    const auto run = [&self](const std::vector<std::string>& arguments)
    {
        const Platform::ChildProcess::Result result = Platform::ChildProcess::run(
            self, arguments, [](const std::string& line) { std::printf("  %s\n", line.c_str()); });
        return result.started && result.exitCode == 0;
    };
    if (!run({"--prepare", kept.path()}))
    {
        std::fprintf(stderr, "The scene of %d cubes could not be made.\n", CUBES);
        return 1;
    }
    std::printf("Empty new project:\n");
    for (int i = 0; i < starts; ++i)
        run({"--measure"});
    std::printf("Last scene of %d cubes and two point lights:\n", CUBES);
    for (int i = 0; i < starts; ++i)
        run({"--measure", kept.path()});
    return 0;
}
