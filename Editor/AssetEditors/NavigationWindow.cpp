#include "Editor/AssetEditors/NavigationWindow.h"

#include <imgui.h>

NavigationWindow* navigationWindow = nullptr;

void NavigationWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Navigation", &visible))
    {
        const struct
        {
            const char* label;
            float value;
        } rows[] = {{"Walkable slope angle", walkableSlopeAngle},
                    {"Walkable height", walkableHeight},
                    {"Walkable climb", walkableClimb},
                    {"Walkable radius", walkableRadius},
                    {"Max edge length", maxEdgeLength},
                    {"Max simplification error", maxSimplificationError},
                    {"Min region area", minRegionArea},
                    {"Merge region area", mergeRegionArea},
                    {"Cell size", cellSize},
                    {"Cell height", cellHeight}};
        for (const auto& row : rows)
            ImGui::Text("%s: %.2f", row.label, row.value);
    }
    ImGui::End();
}
