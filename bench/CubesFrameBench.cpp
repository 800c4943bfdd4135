// Runs the real editor in this process on the 10,000-cube scene of SelectionBench (one mesh, one material, a 100
// by 100 grid seen from above) and prints the frame that renders the scene view after a step of the camera, as a
// user's orbit or pan makes it: with nothing selected, and with every cube selected (outlines drawn), in
// alternating blocks so that the machine's changing load falls on both alike. Each figure is the median frame,
// wall and CPU time of this process (Mesa's threads included), as bench/cubes-comparison prints Godot's.
//   CubesFrameBench [entities] [frames]
// Needs an X server (DISPLAY), like the editor's tests.

#include "CubeGrid.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/SceneTools/SelectionOutlines.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Engine/OgreExtensions/EntityBatches.h"
#include "Engine/Services/Engine.h"
#include "Support/Editor/EditorSession.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Frames
{
    std::vector<double> wall, cpu;
    unsigned long renders = 0;
    static double median(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0 : times[times.size() / 2];
    }
};
}

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int framesPerBlock = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    const int side = int(std::ceil(std::sqrt(double(count))));
    EditorSession editor;
    if (!editor.start())
    {
        std::fprintf(stderr, "CubesFrameBench: the editor does not start\n");
        return 1;
    }
    editor.turns(3);

    Ogre::SceneManager* scene = engine.sceneManager;
    const float spacing = 2.0f;
    createCubeGrid(scene, count, side, spacing);
    engine.updateNodeIndices();
    // The view of SelectionBench's rendered frames: from above, the grid inside the image.
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(0, side * spacing * 1.5f, 0.01f);
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD);
    editor.turns(3);

    SelectionManager& selection = *selectionManager;
    selection.selectInRectangle(Ogre::Vector2(0, 0), Ogre::Vector2(1, 1));
    const std::vector<Ogre::SceneNode*> all = selection.getSelectedObjects();
    selection.selectObject(nullptr, false, true);
    editor.turns(3);

    const Ogre::Viewport* viewport = editorCamera->getViewport();
    std::printf("CubesFrameBench: %d entities, view %d x %d pixels\n", count, viewport->getActualWidth(),
                viewport->getActualHeight());
    Frames none, chosen, unbatched, hidden;
    auto& outlines = const_cast<SelectionOutlines&>(selection.getOutlines());
    // A profile of one state alone: CUBES_ONLY=0 (none), 1 (all selected), 2 (without batches), 3 (outlines hidden).
    const char* only = std::getenv("CUBES_ONLY");
    int step = 0;
    for (int block = 0; block < 4; ++block)
        for (const int kind : {0, 1, 2, 3}) // none selected, all, none without batches, all with outlines hidden
        {
            if (only && std::atoi(only) != kind)
                continue;
            const bool selected = kind == 1 || kind == 3;
            outlines.setVisible(kind != 3);
            if (sceneViewBatches)
                sceneViewBatches->setEnabled(kind != 2);
            if (selected)
                selection.selectObjects(all, nullptr, true, true);
            else
                selection.selectObject(nullptr, false, true);
            for (int warm = 0; warm < 8; ++warm) // renders in which the batches gather the still cubes
            {
                SceneViewRefresh::markChanged();
                editor.turns(1);
            }
            Frames& frames = kind == 3 ? hidden : kind == 2 ? unbatched : selected ? chosen : none;
            const unsigned long rendersBefore = SceneViewRefresh::renders();
            for (int frame = 0; frame < framesPerBlock; ++frame)
            {
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = cpuMilliseconds();
                cameraNode->translate(Ogre::Vector3(++step % 2 ? 0.01f : -0.01f, 0, 0));
                SceneViewRefresh::markChanged();
                editor.turns(1);
                frames.cpu.push_back(cpuMilliseconds() - cpuStart);
                frames.wall.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            frames.renders += SceneViewRefresh::renders() - rendersBefore;
            outlines.setVisible(true);
        }
    std::printf("Orvik frame, %zu cubes, nothing selected: %.2f ms wall, %.2f ms CPU (%lu renders in %zu frames)\n",
                all.size(), Frames::median(none.wall), Frames::median(none.cpu), none.renders, none.wall.size());
    std::printf("Orvik frame, %zu cubes, all selected: %.2f ms wall, %.2f ms CPU (%lu renders in %zu frames): "
                "%.2f ms wall more\n",
                all.size(), Frames::median(chosen.wall), Frames::median(chosen.cpu), chosen.renders, chosen.wall.size(),
                Frames::median(chosen.wall) - Frames::median(none.wall));
    std::printf("Orvik frame, %zu cubes, nothing selected, without batches: %.2f ms wall, %.2f ms CPU (%lu renders in "
                "%zu frames)\n",
                all.size(), Frames::median(unbatched.wall), Frames::median(unbatched.cpu), unbatched.renders,
                unbatched.wall.size());
    std::printf("  of the selected state's extra the outlines' %zu lines: the same frames with them hidden %.2f ms "
                "wall\n",
                outlines.singleLines() + outlines.doubleLines(), Frames::median(hidden.wall));
    std::printf("  the scene's lights: %zu\n", scene->getMovableObjects("Light").size());
    if (sceneViewBatches)
        std::printf("  of them drawn in batches: %zu cubes in %zu draws (%u builds)\n",
                    sceneViewBatches->batchedEntities(), sceneViewBatches->batchDraws(), sceneViewBatches->builds());
    editor.stop();
    return 0;
}
