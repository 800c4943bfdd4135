// Runs the real editor in this process on a 3000 × 3000 terrain with two grass layers and 10,000 detail meshes
// (the built-in cube model, one material) and flies the editor camera along a fixed straight path, 20 units above
// the ground, by one unit per frame (60 units per second at 60 frames per second, as a user's flight would be
// whatever a software-GL frame takes), for the given number of frames. Prints:
//   - the frame time (one turn of the editor's run loop: paging, the scene view through the deferred pipeline and
//     the interface), median and worst, with the first frame (which loads every page in range) apart;
//   - the paging update's CPU time per frame (`VegetationManager::update`, run just before each turn; the engine's
//     own call in the turn then finds the pages current), median and worst;
//   - the detail meshes' draw calls (the static batches of the shown pages) and how many instances they hold, and
//     the grass entities shown;
//   - the resident memory at the end, and the machine's load average.
//   TerrainPagingBench [frames]
// Needs an X server (DISPLAY), like the editor's tests.

#include "Editor/Shell/MainWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/BatchPage.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/GrassPage.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Support/Editor/EditorSession.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double STEP = 1.0; // world units the camera moves per frame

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

std::string statusLine(const char* path, const char* key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        if (line.rfind(key, 0) == 0)
            return line;
    }
    return "";
}
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(2, std::atoi(argv[1])) : 300;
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

    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Materials/benchgrass.material", "Assets");
    material->getTechnique(0)->getPass(0)->createTextureUnitState("Terrain/default_diffuse.jpg");
    for (int layer = 0; layer < 2; ++layer)
    {
        GrassData grass;
        grass.material = "Materials/benchgrass.material";
        grass.density = layer == 0 ? 0.02f : 0.01f;
        grass.animate = layer == 0;
        vegetation.addGrassData(grass);
        vegetation.getGrassLayer(layer)->getDensityMap()->fill(255);
    }
    material.reset(); // the material manager keeps it; a handle past the editor's end would outlive OGRE
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-1499.0f, 1499.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Clock::time_point placing = Clock::now();
    for (int i = 0; i < 10000; ++i)
        vegetation.addDetailMesh("Primitives/Cube.fbx", Ogre::Vector3(across(random), 0.0f, across(random)),
                                 1.0f + unit(random), unit(random) * 360.0f);
    const double placingTime = milliseconds(placing, Clock::now());
    vegetation.setDetailDistance(vegetation.detailDistance);

    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    const Ogre::Vector3 start(-1000.0f, 20.0f, -200.0f);
    const Ogre::Vector3 direction = Ogre::Vector3(1.0f, 0.0f, 0.3f).normalisedCopy();
    cameraNode->setPosition(start);
    cameraNode->lookAt(start + direction * 100.0f - Ogre::Vector3(0.0f, 10.0f, 0.0f), Ogre::Node::TS_WORLD);

    std::vector<double> frameTimes, pagingTimes;
    std::vector<double> batches, instances, grassEntities;
    double travelled = 0.0;
    for (int frame = 0; frame < frames; ++frame)
    {
        const Clock::time_point begin = Clock::now();
        vegetation.update();
        const Clock::time_point paged = Clock::now();
        editor.turns(1);
        const Clock::time_point end = Clock::now();
        pagingTimes.push_back(milliseconds(begin, paged));
        frameTimes.push_back(milliseconds(begin, end));
        // A fixed step: a slow frame on a loaded machine must not make the camera jump hundreds of units.
        travelled += STEP;
        cameraNode->setPosition(start + direction * static_cast<float>(travelled));

        double frameBatches = 0, frameInstances = 0, frameGrass = 0;
        for (const auto& page : vegetation.detailGeometry->getDetailLevels().front()->getPages())
        {
            const auto& batch = static_cast<const Forests::BatchPage&>(*page.second);
            if (!batch.visible)
                continue;
            frameBatches += batch.getBatchCount();
            frameInstances += batch.getInstanceCount();
        }
        for (const auto& page : vegetation.grassGeometry->getDetailLevels().front()->getPages())
            frameGrass += page.second->visible ? page.second->getInstanceCount() : 0;
        batches.push_back(frameBatches);
        instances.push_back(frameInstances);
        grassEntities.push_back(frameGrass);
    }

    const std::vector<double> steady(frameTimes.begin() + 1, frameTimes.end());
    const std::vector<double> steadyPaging(pagingTimes.begin() + 1, pagingTimes.end());
    std::printf("terrain 3000 x 3000, 2 grass layers, 10000 detail meshes placed in %.0f ms\n", placingTime);
    std::printf("camera path: %d frames, %.0f units at %.0f unit per frame\n", frames, travelled, STEP);
    std::printf("frame time: first %.1f ms; then median %.1f ms, worst %.1f ms (software GL)\n", frameTimes.front(),
                median(steady), worst(steady));
    std::printf("paging update: first %.2f ms; then median %.3f ms, worst %.2f ms (target 2 median, 8 worst)\n",
                pagingTimes.front(), median(steadyPaging), worst(steadyPaging));
    std::printf("detail meshes: median %.0f batches for %.0f shown instances, most %.0f batches (target 200)\n",
                median(batches), median(instances), worst(batches));
    std::printf("grass entities shown: median %.0f\n", median(grassEntities));
    std::printf("%s\n", statusLine("/proc/self/status", "VmRSS").c_str());
    std::ifstream load("/proc/loadavg");
    std::string loadLine;
    std::getline(load, loadLine);
    std::printf("load average: %s on %u processors\n", loadLine.c_str(), std::thread::hardware_concurrency());
    std::fflush(stdout);
    editor.stop();
    return 0;
}
