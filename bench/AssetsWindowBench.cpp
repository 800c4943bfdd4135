// Runs the real editor in this process on a project of 10,000 asset files (a hundred folders of a hundred files)
// and prints what the Assets window costs per frame, collapsed, expanded and filtered, and what filling the tree
// costs: `AssetsWindow::addNewFiles` with its sort of every row, for an empty tree and once more for a full one.
//   AssetsWindowBench [frames] [files]
// The window's own frame: its update (toolbar and rows) inside an ImGui frame of 1600 x 1000 pixels with the
// window 300 x 900 pixels; rendering is not part of it. Needs an X server (DISPLAY), like the editor's tests.

#include "Support/Editor/EditorSession.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"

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

double assetsFrame()
{
    return BenchTiming::windowFrame([] { assetsWindow->update(); });
}

void printFrames(const char* label, std::size_t rows, int frames)
{
    std::vector<double> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(assetsFrame());
    std::sort(times.begin(), times.end());
    std::printf("%6zu rows  %-20s  median %7.3f ms  worst %7.3f ms  (%d frames; target under 16 ms: %s)\n", rows,
                label, times[times.size() / 2], times.back(), frames, times.back() < 16.0 ? "met" : "MISSED");
}

void setExpanded(TreeNode* row, bool expanded)
{
    for (TreeNode* child : row->children)
    {
        child->expanded = expanded;
        setExpanded(child, expanded);
    }
}
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "AssetsWindowBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    EditorSession editor;
    for (int i = 0; i < files; ++i)
        editor.folder.writeFile("Project/Assets/Folder " + std::to_string(i / 100) + "/Texture " +
                                    std::to_string(files - i) + ".png",
                                "x");
    if (!editor.start())
    {
        std::fprintf(stderr, "AssetsWindowBench: the editor did not start\n");
        return 1;
    }
    editor.turns(2);
    TreeView& tree = *assetsWindow->getTreeView();

    // Filling: rows for every path, then the sort that the fill queues, run here at once.
    tree.clear();
    std::size_t found = 0;
    const double fill = millisecondsOf([&] { found = assetsWindow->addNewFiles({}).size(); });
    const double sort = millisecondsOf([&] { assetsWindow->sortTree(tree.root); });
    const double again = millisecondsOf([&] { assetsWindow->addNewFiles({}); });
    std::printf("%6zu paths  addNewFiles on an empty tree %8.2f ms + its sort %8.2f ms; again on the full tree "
                "%8.2f ms\n",
                found, fill, sort, again);
    editor.turns(1);

    for (const bool expanded : {false, true})
    {
        setExpanded(tree.root, expanded);
        tree.setFilter("");
        printFrames(expanded ? "expanded" : "collapsed", found, frames);
        // About one file in a hundred matches, with its folder.
        tree.setFilter("Texture 12");
        printFrames(expanded ? "expanded, filter" : "collapsed, filter", found, frames);
        tree.setFilter("");
    }
    const double filterChange = millisecondsOf([&] { tree.setFilter("Folder 4"); });
    tree.setFilter("");
    std::printf("%6zu rows  filter typed (applied to every row)  %8.3f ms\n", found, filterChange);
    editor.stop();
    return 0;
}
