// Runs the real editor in this process and prints what the Hierarchy window costs per frame with 1,000, 10,000
// and 50,000 game objects (one in ten a group holding the next nine), with the groups collapsed and expanded,
// without and with a filter, what a rebuild of the rows with every group open costs, and what one selection change
// costs, from the scene view and from the hierarchy.
//   HierarchyBench [frames] [largest count]
// The window's own frame: its update (the check against the scene graph, the toolbar and the rows) inside an
// ImGui frame of 1600 x 1000 pixels, with the window 300 x 900 pixels; rendering is not part of it.
// Needs an X server (DISPLAY), like the editor's tests.

#include "Support/Editor/EditorSession.h"

#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <imgui.h>

#include "BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
using BenchTiming::millisecondsOf;

double hierarchyFrame()
{
    return BenchTiming::windowFrame([] { hierarchyWindow->update(); });
}

void printFrames(const char* label, size_t objects, int frames)
{
    std::vector<double> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(hierarchyFrame());
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double time : times)
        sum += time;
    std::printf("%6zu objects  %-28s  mean %7.3f ms  median %7.3f ms  max %7.3f ms  (%d frames)\n", objects, label,
                sum / frames, times[times.size() / 2], times.back(), frames);
}

void setExpanded(bool expanded)
{
    for (TreeNode* row : hierarchyWindow->treeView->root->children)
        row->expanded = expanded;
}
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const size_t largest = argc > 2 ? size_t(std::max(1, std::atoi(argv[2]))) : 50000;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "HierarchyBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    EditorSession editor;
    if (!editor.start())
    {
        std::fprintf(stderr, "HierarchyBench: the editor did not start\n");
        return 1;
    }
    editor.turns(2);

    std::vector<Ogre::SceneNode*> nodes;
    Ogre::SceneNode* group = nullptr;
    for (size_t count : {size_t(1000), size_t(10000), size_t(50000)})
    {
        if (count > largest)
            break;
        while (nodes.size() < count)
        {
            Ogre::SceneNode* node = SceneObjectCreator::createEmpty(engine.sceneManager);
            const bool startsGroup = nodes.size() % 10 == 0;
            asGameObject(node)->setAlias((startsGroup ? "Group " : "Object ") + std::to_string(nodes.size()));
            if (startsGroup)
                group = node;
            else
            {
                node->getParent()->removeChild(node);
                group->addChild(node);
            }
            nodes.push_back(node);
        }
        engine.updateNodeIndices();
        const double rebuild = millisecondsOf([] { hierarchyFrame(); });
        std::printf("%6zu objects  first frame (rows rebuilt from the scene)  %8.3f ms\n", count, rebuild);

        TreeView& tree = *hierarchyWindow->treeView;
        for (const bool expanded : {false, true})
        {
            setExpanded(expanded);
            tree.setFilter("");
            printFrames(expanded ? "expanded" : "collapsed", count, frames);
            // About one object in a hundred matches, with its group.
            tree.setFilter("Object 1234");
            printFrames(expanded ? "expanded, filter" : "collapsed, filter", count, frames);
            tree.setFilter("");
        }

        setExpanded(true);
        // What every change of the node count costs while the groups are open: the rows made again from the scene,
        // each taking back its open state.
        const double openRebuild = millisecondsOf([] { hierarchyWindow->refresh(); });
        std::printf("%6zu objects  rebuild with every group open  %8.3f ms\n", count, openRebuild);
        Ogre::SceneNode* last = nodes.back();
        const double fromScene = millisecondsOf([&] { selectionManager->selectObject(last, false, true); });
        hierarchyFrame();
        const double fromHierarchy =
            millisecondsOf([&] { tree.selectNodes({nodes[count / 2]->getName()}, true, nullptr); });
        std::printf("%6zu objects  selection change: from the scene %7.3f ms, from the hierarchy %7.3f ms\n", count,
                    fromScene, fromHierarchy);
        const double filterChange = millisecondsOf([&] { tree.setFilter("Group 4"); });
        tree.setFilter("");
        std::printf("%6zu objects  filter typed (applied to every row)  %8.3f ms\n", count, filterChange);
        selectionManager->selectObject(nullptr, false, true);
    }
    editor.stop();
    return 0;
}
