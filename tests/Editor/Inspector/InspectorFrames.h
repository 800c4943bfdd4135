#pragma once

#include "Editor/Inspector/InspectorWindow.h"
#include "Support/TempFolder.h"

#include <imgui.h>

#include <string>
#include <vector>

struct ImGuiContext;

// The real inspector window in a real ImGui frame without a display: an ImGui context of its own, a fixed window
// rectangle, scripted mouse and keys, and the editor's deferred actions run after every frame as the run loop
// runs them. `settingsPath` points into a temporary project folder for the life of the fixture.
class InspectorFrames
{
public:
    // The window's rectangle, pixels.
    static constexpr float WindowX = 0, WindowY = 0, WindowWidth = 600, WindowHeight = 560;
    // A point a few pixels into the value column of a top-level two-column row (nested rows are indented).
    static constexpr float ValueX = 312;
    // A point in the names column, where every row, header or value row, has its tree item.
    static constexpr float NamesX = 60;

    InspectorFrames();
    ~InspectorFrames();
    InspectorFrames(const InspectorFrames&) = delete;
    InspectorFrames& operator=(const InspectorFrames&) = delete;

    // One frame of the window, then the deferred actions queued during it.
    void frame();
    void frames(int count);
    void hover(float x, float y);
    void press(float x, float y);
    void release(float x, float y);
    void click(float x, float y);
    // Presses at the start, moves in `steps` frames to the end (the button held), releases there.
    void drag(float fromX, float fromY, float toX, float toY, int steps);
    void type(const std::string& text);
    void key(ImGuiKey key);

    // An item under the pointer as found by hovering down the window at one x: ImGui's id and the middle of the
    // pixels over which it stayed hovered.
    struct Spot
    {
        ImGuiID id = 0;
        float at = 0; // y down a column, x along a line
    };
    // Every item that the pointer hovers on the way down the window at x (from `fromY` to `toY`), top first.
    std::vector<Spot> scan(float x, float fromY = WindowY + 20, float toY = WindowY + WindowHeight - 4);
    // The same along the line at y, left first.
    std::vector<Spot> scanAcross(float y, float fromX = WindowX + 4, float toX = WindowX + WindowWidth - 4);
    // The value widgets on the line of the row at y: what the pointer hovers there right of the row's name.
    std::vector<Spot> valueWidgets(float rowY);
    // The id that ImGui held as hovered in the last frame.
    static ImGuiID hoveredId();

    TempFolder folder{"orvik-inspector"};
    std::string settingsFile; // settingsPath + "Editor.settings"
    InspectorWindow window;

private:
    ImGuiContext* context;
    std::string oldSettingsPath;
};
