#pragma once

#include <string>
#include <vector>

// The editor's first-run arrangement of its windows over the area below the menu bar and toolbar: Scene top
// left over Console; Hierarchy over Assets in the middle column; Inspector, Lighting and Navigation sharing the
// top right, Terrain below them and Preview at the bottom right.
namespace EditorLayout
{
struct Pane
{
    std::string window; // the window's title
    float x, y, width, height; // pixels of the editor window
};

// Height of the strip above the layout that holds the menu bar and the main toolbar (pixels).
const float TOP_STRIP_HEIGHT = 58.0f;

// The panes of every window for an editor window of that size (pixels), in the layout's order.
std::vector<Pane> firstRunLayout(float windowWidth, float windowHeight);
}
