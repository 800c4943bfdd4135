// Runs the real editor in this process on a scene of 10,000 cube entities in a 100 by 100 grid, seen from above,
// and prints the milliseconds of the scene view's selection work against the 16.7 ms of a 60 Hz frame:
//   - a click's ray pick at the image's centre (ray query, then the triangles of each candidate), and the whole
//     click (pick and selection change);
//   - rectangle selections over a tenth, a half and the whole view, with the helpers and the gizmo placed once
//     for the rectangle, and the gizmo's placement on the resulting selection alone;
//   - the release of a gizmo drag of every object, all siblings under the scene's root;
//   - the whole frame of a whole-view rectangle's release, dragged with the mouse as a user does, against an idle
//     frame, with the shell's own handler's part (the hierarchy's mirror of the selection among it);
//   - an idle frame with every object selected against one with none, and the same for frames after a step of
//     the camera, which render the scene view (the release frame is one), and of that extra the outline batch's
//     share (the same selected frames with the batch hidden: it still picks its edges, but draws no line);
//   - the engine's instance-material set-up of a frame in which no material changed.
// The shell's selection handlers stay installed, as in the editor.
// Each figure is the median of several runs; the fastest run of a rectangle is printed too, since other work on the
// machine stretches the median.
//   SelectionBench [entities]
// Needs an X server (DISPLAY), like the editor's tests.

#include "BenchTiming.h"
#include "CubeGrid.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/RayPicker.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/SceneTools/SelectionOutlines.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Core/CodePageHelpers.h"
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
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double fastest = 0; // of the last medianMilliseconds, for a loaded machine

double medianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        const Clock::time_point start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    fastest = times.front();
    return times[times.size() / 2];
}
}

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int side = int(std::ceil(std::sqrt(double(count))));
    EditorSession editor;
    if (!editor.start())
    {
        std::fprintf(stderr, "SelectionBench: the editor does not start\n");
        return 1;
    }
    editor.turns(3);

    Ogre::SceneManager* scene = engine.sceneManager;
    const float spacing = 2.0f; // world units between cube centres
    createCubeGrid(scene, count, side, spacing);
    engine.updateNodeIndices();
    // From above, so the whole grid fills the view.
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(0, side * spacing * 1.1f, 0.01f);
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD);
    editor.turns(3);

    const Ogre::Viewport* viewport = editorCamera->getViewport();
    const float width = float(viewport->getActualWidth());
    const float height = float(viewport->getActualHeight());
    SelectionManager& selection = *selectionManager;
    if (!selection.onSelectionChanged)
    {
        std::fprintf(stderr, "SelectionBench: the shell's selection handler is not installed\n");
        return 1;
    }

    std::printf("SelectionBench: %d entities, view %.0f x %.0f pixels, a 60 Hz frame is 16.7 ms\n", count, width,
                height);
    const double pick = medianMilliseconds(21,
                                           [&]
                                           {
                                               float distance = -1;
                                               selection.rayPicker->raycastFromScreen(width / 2, height / 2, distance);
                                           });
    std::printf("  ray pick at the centre          %8.3f ms\n", pick);
    const double click = medianMilliseconds(21,
                                            [&]
                                            {
                                                selection.clickArmed = true;
                                                selection.onMouseUp(width / 2, height / 2, false);
                                            });
    std::printf("  click (pick and select)         %8.3f ms\n", click);

    const struct
    {
        const char* name;
        float share; // of the view's width and height
    } rectangles[] = {
        {"a tenth of the view", std::sqrt(0.1f)}, {"half of the view", std::sqrt(0.5f)}, {"the whole view", 1.0f}};
    for (const auto& rectangle : rectangles)
    {
        const Ogre::Vector2 a(0.5f - rectangle.share / 2, 0.5f - rectangle.share / 2);
        const Ogre::Vector2 b(0.5f + rectangle.share / 2, 0.5f + rectangle.share / 2);
        size_t selected = 0;
        const double time = medianMilliseconds(15,
                                               [&]
                                               {
                                                   selection.selection.clear();
                                                   selection.selectInRectangle(a, b);
                                                   selected = selection.getSelectedObjects().size();
                                               });
        const double fastestTime = fastest;
        const double placing = medianMilliseconds(15, [&] { selection.updateGizmoTransform(); });
        const double query = medianMilliseconds(15, [&] { selection.volumeQuery->execute(); });
        const double helpers = medianMilliseconds(15, [&] { selection.rebuildGizmos(true); });
        std::printf(
            "  rectangle over %-20s %8.3f ms (fastest %.3f) for %zu objects; of it OGRE's volume query %.3f ms, "
            "the gizmo's placement %.3f ms, the helper wireframes' teardown and build %.3f ms\n",
            rectangle.name, time, fastestTime, selected, query, placing, helpers);
    }

    // A gizmo drag of every object, all of them children of the scene's root: the release puts each back under
    // its parent in its old place among the siblings, and ends the undo step through the shell's handlers.
    selection.selection.clear();
    selection.selectInRectangle(Ogre::Vector2(0, 0), Ogre::Vector2(1, 1));
    const std::vector<Ogre::SceneNode*> dragged = selection.getSelectedObjects();
    std::vector<double> releases;
    for (int run = 0; run < 5; ++run)
    {
        if (selection.onTransformBegin)
            selection.onTransformBegin(dragged);
        for (Ogre::SceneNode* node : dragged)
            selection.attachToGizmo(node, selection.gizmoRoot, true);
        const Clock::time_point start = Clock::now();
        selection.detachFromGizmo();
        if (selection.onTransformChanged)
            selection.onTransformChanged(dragged);
        if (selection.onTransformEnd)
            selection.onTransformEnd(dragged);
        releases.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(releases.begin(), releases.end());
    std::printf("  release of a gizmo drag of %zu siblings %8.3f ms (fastest %.3f)\n", dragged.size(),
                releases[releases.size() / 2], releases.front());

    // The rectangle as the mouse draws it, from corner to corner of the scene image, starting from no selection.
    selection.selectObject(nullptr, false, true);
    editor.turns(2);
    // The press must fall inside the image's border and below its toolbar; the camera rises so that the grid lies
    // inside that.
    const int left = int(sceneViewWindow->getImageX()) + 8;
    const int top = int(sceneViewWindow->getImageY() + SceneViewWindow::getToolbarHeight()) + 2;
    const int right = int(sceneViewWindow->getImageX() + sceneViewWindow->getImageWidth()) - 8;
    const int bottom = int(sceneViewWindow->getImageY() + sceneViewWindow->getImageHeight()) - 8;
    cameraNode->setPosition(0, side * spacing * 1.5f, 0.01f);
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD);
    auto idleFrame = [&] { return medianMilliseconds(9, [&] { editor.turns(1); }); };
    const double idleBefore = idleFrame();
    std::vector<double> releaseFrames;
    size_t rectangleSelected = 0;
    unsigned long releaseTurnFrames = 0; // frames the release's turn drew: ImGui may ask for more than one
    unsigned long releaseTurnRenders = 0;
    for (int run = 0; run < 7; ++run)
    {
        selection.selectObject(nullptr, false, true);
        editor.turns(2);
        editor.hover(left, top);
        editor.press(SDL_BUTTON_LEFT, left, top);
        for (int step = 1; step <= 3; ++step)
            editor.motion(left + (right - left) * step / 3, top + (bottom - top) * step / 3);
        pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, right, bottom);
        const unsigned long framesBefore = editor.window->framesDrawn;
        const unsigned long rendersBefore = SceneViewRefresh::renders();
        releaseFrames.push_back(BenchTiming::millisecondsOf([&] { editor.turns(1); }));
        releaseTurnFrames = editor.window->framesDrawn - framesBefore;
        releaseTurnRenders = SceneViewRefresh::renders() - rendersBefore;
        rectangleSelected = selection.getSelectedObjects().size();
    }
    std::sort(releaseFrames.begin(), releaseFrames.end());
    const std::vector<Ogre::SceneNode*> all = selection.getSelectedObjects();

    // Frames with everything selected against frames with nothing, in alternating blocks so that the machine's
    // changing load falls on both alike: idle frames, which reuse the scene view's last picture, and frames after
    // a step of the camera, which render it anew as the release frame does (the outlines' draw).
    struct Frames
    {
        std::vector<double> times;
        unsigned long renders = 0;
        double median()
        {
            std::sort(times.begin(), times.end());
            return times[times.size() / 2];
        }
    } idleSelected, idleNone, renderedSelected, renderedNone, renderedHidden;
    auto& outlines = const_cast<SelectionOutlines&>(selection.getOutlines());
    for (int block = 0; block < 4; ++block)
        for (const bool chosen : {true, false})
        {
            if (chosen)
                selection.selectObjects(all, nullptr, true, true);
            else
                selection.selectObject(nullptr, false, true);
            editor.turns(2);
            for (const int kind : {0, 1, 2}) // idle, rendering, rendering with the outline batch hidden
            {
                if (kind == 2 && !chosen)
                    continue;
                const bool render = kind != 0;
                outlines.setVisible(kind != 2);
                Frames& frames = kind == 2 ? renderedHidden
                                 : render  ? (chosen ? renderedSelected : renderedNone)
                                           : (chosen ? idleSelected : idleNone);
                const unsigned long rendersBefore = SceneViewRefresh::renders();
                for (int frame = 0; frame < (render ? 6 : 15); ++frame)
                    frames.times.push_back(BenchTiming::millisecondsOf(
                        [&]
                        {
                            // A step of the camera, as in a user's navigation: the outlines pick their edges anew.
                            if (render)
                            {
                                cameraNode->translate(Ogre::Vector3(frame % 2 ? 0.01f : -0.01f, 0, 0));
                                SceneViewRefresh::markChanged();
                            }
                            editor.turns(1);
                        }));
                frames.renders += SceneViewRefresh::renders() - rendersBefore;
            }
            outlines.setVisible(true);
        }
    const double selectedFrame = idleSelected.median();
    const double noneFrame = idleNone.median();
    const double selectedRendered = renderedSelected.median();
    const double noneRendered = renderedNone.median();
    const double hiddenRendered = renderedHidden.median();

    // The outlines' choice of edges for a camera that moved, which a rendering frame after a step makes.
    selection.selectObjects(all, nullptr, true, true);
    editor.turns(2);
    int step = 0;
    const double picking = medianMilliseconds(21,
                                              [&]
                                              {
                                                  cameraNode->translate(Ogre::Vector3(++step % 2 ? 0.01f : -0.01f, 0, 0));
                                                  outlines._notifyCurrentCamera(editorCamera);
                                              });
    const size_t lines = outlines.singleLines() + outlines.doubleLines();
    selection.selectObject(nullptr, false, true);
    editor.turns(2);

    // The shell's handler alone on the same selection, from a hierarchy with nothing selected, and of it the
    // hierarchy's mirror.
    std::vector<std::string> aliases;
    for (const Ogre::SceneNode* node : all)
        aliases.push_back(CodePageHelpers::acpToUtf8(node->getName()));
    TreeView& tree = *hierarchyWindow->treeView;
    const double handler = medianMilliseconds(5,
                                              [&]
                                              {
                                                  tree.selectNodes({}, false, nullptr);
                                                  selection.onSelectionChanged(all, nullptr);
                                              });
    const double mirror = medianMilliseconds(5,
                                             [&]
                                             {
                                                 tree.selectNodes({}, false, nullptr);
                                                 tree.selectNodes(aliases, false, nullptr);
                                             });
    // A frame's instance-material set-up, which every frame makes; with nothing changed it has nothing to do.
    const double materials = medianMilliseconds(21, [&] { engine.updateMaterials(); });
    std::printf("  release frame of a whole-view rectangle drawn with the mouse %8.3f ms (fastest %.3f) for %zu "
                "objects in %lu frames with %lu scene-view renders, an idle frame %.3f ms; of it the shell's "
                "selection handler %.3f ms, of that the hierarchy's mirror %.3f ms\n",
                releaseFrames[releaseFrames.size() / 2], releaseFrames.front(), rectangleSelected, releaseTurnFrames,
                releaseTurnRenders, idleBefore, handler, mirror);
    std::printf("  an idle frame (the scene view's picture reused: %lu renders in %zu frames) with %zu objects selected "
                "%8.3f ms, with none %.3f ms: %.3f ms more\n",
                idleSelected.renders + idleNone.renders, idleSelected.times.size() + idleNone.times.size(),
                all.size(), selectedFrame, noneFrame, selectedFrame - noneFrame);
    std::printf("  a frame that renders the scene view (%lu renders in %zu frames) with %zu objects selected %8.3f ms, "
                "with none %.3f ms: %.3f ms more for the selected state\n",
                renderedSelected.renders + renderedNone.renders,
                renderedSelected.times.size() + renderedNone.times.size(), all.size(), selectedRendered,
                noneRendered, selectedRendered - noneRendered);
    std::printf("  of it the outline batch's %zu lines drawn %8.3f ms (the same frames with the batch hidden %.3f ms, "
                "%lu renders)\n",
                lines, selectedRendered - hiddenRendered, hiddenRendered, renderedHidden.renders);
    std::printf("  of it the outlines' choice of the %zu edges they draw for the camera %8.3f ms\n", lines, picking);
    std::printf("  a frame's instance-material set-up with nothing changed %8.3f ms (fastest %.3f) for %d entities\n",
                materials, fastest, count);
    editor.stop();
    return 0;
}
