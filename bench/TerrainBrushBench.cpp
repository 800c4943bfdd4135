// Runs the real editor in this process and times one brush step of each height and paint tool, the way a drag in
// the scene view gives it (`TerrainEditorWindow::paint` at the pointer: the pick, the edit and showing it), with the
// largest brush (size 20) on terrains of 257 and 1025 points; and the release that ends a sculpt stroke (the whole
// terrain brought up to date at every level of detail). Prints median and worst over the steps, and the load.
//   TerrainBrushBench [steps]
// Needs an X server (DISPLAY), like the editor's tests.

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Support/Editor/EditorSession.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>
#include <Terrain/OgreTerrain.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}
}

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    EditorSession editor;
    if (!editor.start())
    {
        std::fprintf(stderr, "the editor did not start\n");
        return 1;
    }
    editor.turns(3);
    VegetationManager& vegetation = *engine.vegetationManager;
    if (!vegetation.detailGeometry)
    {
        vegetation.initPagedGeometry();
        vegetation.setCamera(editorCamera);
    }
    std::filesystem::create_directories(editor.project + "Assets/Terrains");
    vegetation.loadTerrain(0, 0, editor.project + "Assets/Terrains/Bench.terrain");
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(0.0f, 400.0f, 0.0f);
    cameraNode->setOrientation(Ogre::Quaternion(Ogre::Degree(-90.0f), Ogre::Vector3::UNIT_X));
    terrainEditMode = true;
    brushSize = 20.0f;
    brushStrength = 5.0f;
    const struct
    {
        int tool;
        const char* name;
    } tools[] = {{Raise, "Raise"}, {Lower, "Lower"}, {Smooth, "Smooth"}, {Paint, "Paint"}};
    for (int points : {257, 1025})
    {
        terrainEditorWindow->setTerrainSize(points - 1);
        while (vegetation.getTerrain()->getLayerCount() < 2)
            terrainEditorWindow->addTextureLayer();
        selectedTextureLayer = 1;
        editor.turns(3);
        const Ogre::Viewport* viewport = editorCamera->getViewport();
        // Off the centre, where the terrain's vertex blocks meet.
        const int x = int(viewport->getActualWidth() * 0.4f), y = int(viewport->getActualHeight() * 0.6f);
        std::printf("terrain of %d points, brush size 20 (%d points across):\n", points,
                    int(2 * 0.2f * (points - 1)) + 1);
        for (const auto& tool : tools)
        {
            terrainTool = tool.tool;
            terrainEditorWindow->onMouseDown();
            std::vector<double> times;
            for (int step = 0; step < steps; ++step)
            {
                const Clock::time_point begin = Clock::now();
                terrainEditorWindow->paint(x, y);
                times.push_back(milliseconds(begin, Clock::now()));
            }
            const Clock::time_point release = Clock::now();
            terrainEditorWindow->onMouseUp(x, y);
            const double releaseTime = milliseconds(release, Clock::now());
            std::printf("  %-7s step: median %.2f ms, worst %.2f ms (target 8); release %.1f ms\n", tool.name,
                        median(times), worst(times), releaseTime);
            editor.turns(2);
        }
    }
    std::ifstream load("/proc/loadavg");
    std::string loadLine;
    std::getline(load, loadLine);
    std::printf("load average: %s on %u processors\n", loadLine.c_str(), std::thread::hardware_concurrency());
    std::fflush(stdout);
    terrainEditMode = false;
    editor.stop();
    return 0;
}
