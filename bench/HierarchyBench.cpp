// Runs the real editor in this process and prints what the Hierarchy window costs per frame with 1,000, 10,000
// and 50,000 game objects (one in ten a group holding the next nine), with the groups collapsed and expanded,
// without and with a filter, what a rebuild of the rows with every group open costs, and what one selection change
// costs, from the scene view and from the hierarchy. Then the actions on many rows, each timed with the frame or
// frames it takes (the window's update and the actions it defers, with the shell's selection handler installed):
// creating and duplicating one object through the editor's own handlers, selecting every row, the inspector's
// panel for them all, a click on empty space with them all selected, a drag of 8,000 selected rows onto a group
// row, and deleting one row and 1,000 rows.
//   HierarchyBench [frames] [largest count]
// The window's own frame: its update (the check against the scene graph, the toolbar and the rows) inside an
// ImGui frame of 1600 x 1000 pixels, with the window 300 x 900 pixels; rendering is not part of it.
// Needs an X server (DISPLAY), like the editor's tests.

#include "Support/Editor/EditorSession.h"

#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectSummaryEditor.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "BenchTiming.h"

#include <algorithm>
#include <cfloat>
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

// The window's frame with the pointer at (x, y) and the left button as given, then the actions it deferred: the
// part of an editor turn that the hierarchy takes.
double hierarchyTurn(float x = -1, float y = -1, bool leftDown = false)
{
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = x < 0 ? ImVec2(-FLT_MAX, -FLT_MAX) : ImVec2(x, y);
    io.MouseDown[0] = leftDown;
    return millisecondsOf(
        []
        {
            hierarchyFrame();
            std::vector<std::function<void()>> actions;
            actions.swap(deferredActions);
            for (std::function<void()>& action : actions)
                action();
        });
}

// The hierarchy's scrolling region of rows.
ImGuiWindow* rowsWindow()
{
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->WasActive && std::string(window->Name).find("/##HierarchyVS_") != std::string::npos)
            return window;
    return nullptr;
}

// A point on the row of a node in view, found by moving the pointer down the region and counting the rows that ImGui
// hovers on the way; false when it is not in view.
bool findRow(Ogre::SceneNode* node, float& x, float& y)
{
    ImGuiWindow* window = rowsWindow();
    if (!window)
        return false;
    std::vector<TreeNode*> shown;
    hierarchyWindow->treeView->root->collectVisibleRows(shown);
    size_t wanted = 0;
    while (wanted < shown.size() && shown[wanted]->alias != node->getName())
        ++wanted;
    if (wanted == shown.size())
        return false;
    // From the top: a selection made in the scene may have scrolled the rows.
    ImGui::SetScrollY(window, 0);
    hierarchyTurn();
    x = window->Pos.x + window->Size.x * 0.6f;
    ImGuiID last = 0;
    size_t rows = 0;
    for (y = window->Pos.y + 2; y < window->Pos.y + window->Size.y; y += 2)
    {
        hierarchyTurn(x, y);
        hierarchyTurn(x, y);
        const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredIdPreviousFrame;
        if (hovered && hovered != last && rows++ == wanted)
            return true;
        last = hovered;
    }
    return false;
}

struct Worst
{
    double worst = 0, total = 0;
    void add(double time)
    {
        worst = std::max(worst, time);
        total += time;
    }
};

// Presses, drags in steps and lets go, then runs the frames that follow; every frame's time counts.
Worst dragAndDrop(float fromX, float fromY, float toX, float toY)
{
    Worst frames;
    frames.add(hierarchyTurn(fromX, fromY, false));
    frames.add(hierarchyTurn(fromX, fromY, true));
    for (int step = 1; step <= 8; ++step)
        frames.add(hierarchyTurn(fromX + (toX - fromX) * step / 8, fromY + (toY - fromY) * step / 8, true));
    frames.add(hierarchyTurn(toX, toY, true));
    frames.add(hierarchyTurn(toX, toY, false));
    for (int turn = 0; turn < 3; ++turn)
        frames.add(hierarchyTurn(toX, toY, false));
    return frames;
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
        hierarchyTurn();

        // Creating an object as the create menu does, with the rows' rebuild in the next frame.
        Worst create, createFrame;
        std::vector<Ogre::SceneNode*> created;
        for (int i = 0; i < 20; ++i)
        {
            create.add(millisecondsOf(
                [&]
                {
                    created.push_back(SceneObjectCreator::createEmpty(engine.sceneManager));
                    mainWindow->addCreatedObject(created.back());
                }));
            createFrame.add(hierarchyTurn());
        }
        std::printf("%6zu objects  create one object: mean %7.3f ms  max %7.3f ms; its next frame mean %7.3f ms  max "
                    "%7.3f ms\n",
                    count, create.total / 20, create.worst, createFrame.total / 20, createFrame.worst);
        // Duplicating the selected object as the edit menu does, with its next frame.
        Worst duplicate, duplicateFrame;
        for (int i = 0; i < 20; ++i)
        {
            duplicate.add(millisecondsOf([] { mainWindow->duplicateSelection(); }));
            created.push_back(selectionManager->getSelectedObjects().front());
            duplicateFrame.add(hierarchyTurn());
        }
        std::printf("%6zu objects  duplicate one object: mean %7.3f ms  max %7.3f ms; its next frame mean %7.3f ms  "
                    "max %7.3f ms\n",
                    count, duplicate.total / 20, duplicate.worst, duplicateFrame.total / 20, duplicateFrame.worst);
        selectionManager->selectObject(nullptr, false, true);
        for (Ogre::SceneNode* node : created)
            engine.destroySceneNode(node);
        engine.updateNodeIndices();
        hierarchyTurn();

        // Every row selected from the hierarchy, then a click on empty space (left of an indented row).
        std::vector<std::string> everyRow;
        for (Ogre::SceneNode* node : nodes)
            everyRow.push_back(node->getName());
        const double selectAll = millisecondsOf([&] { tree.selectNodes(everyRow, true, nullptr); });
        Worst afterSelect;
        for (int turn = 0; turn < 3; ++turn)
            afterSelect.add(hierarchyTurn());
        std::printf("%6zu objects  select every row from the hierarchy %8.3f ms, worst frame after %8.3f ms\n", count,
                    selectAll, afterSelect.worst);
        float rowX = 0, rowY = 0;
        if (findRow(nodes[1], rowX, rowY))
        {
            tree.selectNodes(everyRow, true, nullptr);
            hierarchyTurn();
            const float emptyX = rowsWindow()->Pos.x + 4;
            Worst click;
            click.add(hierarchyTurn(emptyX, rowY, false));
            click.add(hierarchyTurn(emptyX, rowY, true));
            click.add(hierarchyTurn(emptyX, rowY, false));
            for (int turn = 0; turn < 2; ++turn)
                click.add(hierarchyTurn(emptyX, rowY, false));
            std::printf("%6zu objects  click on empty space with %zu selected: worst frame %8.3f ms (%zu left "
                        "selected)\n",
                        count, everyRow.size(), click.worst, tree.selection.size());
        }
        else
            std::printf("%6zu objects  click on empty space: row not found\n", count);

        // 8,000 selected objects (never group 10's) dragged onto the row of group 10.
        std::vector<std::string> dragged;
        for (size_t i = 0; i < nodes.size() && dragged.size() < 8000; ++i)
            if (i % 10 != 0 && i / 10 != 1)
                dragged.push_back(nodes[i]->getName());
        float targetX = 0, targetY = 0;
        if (findRow(nodes[1], rowX, rowY) && findRow(nodes[10], targetX, targetY))
        {
            tree.selectNodes(dragged, true, nullptr);
            hierarchyTurn();
            const Worst drop = dragAndDrop(rowX, rowY, targetX, targetY);
            size_t moved = 0;
            for (const std::string& name : dragged)
                moved += engine.sceneManager->getSceneNode(name)->getParent() == nodes[10];
            std::printf("%6zu objects  drop of %zu selected rows onto a row: worst frame %8.3f ms, all frames %8.3f ms "
                        "(%zu moved)\n",
                        count, dragged.size(), drop.worst, drop.total, moved);
            // Back where they were, for the next count's set-up; moving the first group's children makes the
            // renumbering a walk of the whole scene.
            for (size_t i = 0; i < nodes.size(); ++i)
                if (i % 10 != 0 && nodes[i]->getParent() != nodes[i / 10 * 10])
                {
                    nodes[i]->getParent()->removeChild(nodes[i]);
                    nodes[i / 10 * 10]->addChild(nodes[i]);
                }
            const double renumbering = millisecondsOf([] { engine.updateNodeIndices(); });
            std::printf("%6zu objects  renumbering after they went back (a whole walk) %8.3f ms\n", count,
                        renumbering);
            selectionManager->selectObject(nullptr, false, true);
            hierarchyTurn();
        }
        else
            std::printf("%6zu objects  drop: rows not found\n", count);

        // Deleting through the row's menu: one row, then 1,000 selected rows; the last group's objects go.
        for (const size_t deleted : {size_t(1), size_t(1000)})
        {
            std::vector<size_t> doomed;
            std::vector<std::string> names;
            for (size_t i = nodes.size(); i-- > 0 && doomed.size() < deleted;)
                if (i % 10 != 0)
                {
                    doomed.push_back(i);
                    names.push_back(nodes[i]->getName());
                }
            tree.selectNodes(names, true, nullptr);
            hierarchyTurn();
            TreeNode* row = tree.getNodeByAlias(names.front(), tree.root, true);
            Worst frames;
            frames.add(millisecondsOf([&] { hierarchyWindow->onPopupMenuItem(row, 1); }));
            for (int turn = 0; turn < 3; ++turn)
                frames.add(hierarchyTurn());
            size_t gone = 0;
            for (const std::string& name : names)
                gone += !engine.sceneManager->hasSceneNode(name);
            std::printf(
                "%6zu objects  delete %zu selected rows: worst frame %8.3f ms, all frames %8.3f ms (%zu gone)\n", count,
                deleted, frames.worst, frames.total, gone);
            // Made again in their groups for the next case and count.
            for (size_t i : doomed)
            {
                Ogre::SceneNode* node = SceneObjectCreator::createEmpty(engine.sceneManager);
                asGameObject(node)->setAlias("Object " + std::to_string(i));
                node->getParent()->removeChild(node);
                nodes[i / 10 * 10]->addChild(node);
                nodes[i] = node;
            }
            engine.updateNodeIndices();
            hierarchyTurn();
        }
    }
    // Last, as its window changes what the pointer finds: the inspector's panel for every object selected, as the
    // shell makes it on a change of the selection, and its frame.
    if (!nodes.empty())
    {
        std::vector<std::string> everyRow;
        for (Ogre::SceneNode* node : nodes)
            everyRow.push_back(node->getName());
        hierarchyWindow->treeView->selectNodes(everyRow, true, nullptr);
        hierarchyTurn();
        const std::vector<Ogre::SceneNode*> selected = selectionManager->getSelectedObjects();
        const double panelBuild =
            millisecondsOf([&] { inspectorWindow->setEditor(selected.empty() ? nullptr : createObjectPanel(selected)); });
        Worst panelFrames;
        for (int turn = 0; turn < 3; ++turn)
            panelFrames.add(BenchTiming::windowFrame([] { inspectorWindow->update(); }));
        std::printf("%6zu objects  inspector panel for %zu selected: built in %8.3f ms, worst frame %8.3f ms\n",
                    nodes.size(), selected.size(), panelBuild, panelFrames.worst);
        selectionManager->selectObject(nullptr, false, true);
    }
    editor.stop();
    return 0;
}
