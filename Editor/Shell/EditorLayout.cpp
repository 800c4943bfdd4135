#include "Editor/Shell/EditorLayout.h"

#include <cmath>

namespace EditorLayout
{
namespace
{
struct Area
{
    float x, y, width, height;
};

// Cuts `part` of the area off its right side (or its bottom); the rest stays in `area`. Edges fall on whole
// pixels, as ImGui places windows, so that the panes tile without gaps.
Area splitRight(Area& area, float part)
{
    const float width = std::round(area.width * part);
    area.width -= width;
    return Area{area.x + area.width, area.y, width, area.height};
}

Area splitDown(Area& area, float part)
{
    const float height = std::round(area.height * part);
    area.height -= height;
    return Area{area.x, area.y + area.height, area.width, height};
}

Pane pane(const char* window, const Area& area)
{
    return Pane{window, area.x, area.y, area.width, area.height};
}
}

std::vector<Pane> firstRunLayout(float windowWidth, float windowHeight)
{
    Area left{0.0f, TOP_STRIP_HEIGHT, std::floor(windowWidth), std::floor(windowHeight) - TOP_STRIP_HEIGHT};
    Area right = splitRight(left, 0.35f);
    const Area console = splitDown(left, 0.15f);
    const Area scene = left;
    Area middle = right;
    Area inspector = splitRight(middle, 0.55f);
    Area lower = splitDown(inspector, 0.4f);
    const Area preview = splitDown(lower, 0.3f);
    Area assets = middle;
    const Area hierarchy = Area{middle.x, middle.y, middle.width, std::round(middle.height * 0.5f)};
    assets.y += hierarchy.height;
    assets.height -= hierarchy.height;
    return {pane("Scene", scene),         pane("Inspector", inspector), pane("Lighting", inspector),
            pane("Navigation", inspector), pane("Terrain", lower),       pane("Preview", preview),
            pane("Hierarchy", hierarchy), pane("Assets", assets),       pane("Console", console)};
}
}
