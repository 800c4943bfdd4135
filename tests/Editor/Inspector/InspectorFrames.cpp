/*
 * Drives an inspector window through ImGui frames by writing mouse and key state into ImGuiIO and
 * then running a frame, so each input helper advances time by at least one frame. The constructor
 * redirects the global settings path, window pointer and action queue to this object, and the
 * destructor puts the path back and empties the other two. Because those globals and ImGui's
 * current context are shared, two of these objects must not be alive together. The scans are built
 * on hover(): they move the pointer in small steps and read which id ImGui holds as hovered.
 */
#include "InspectorFrames.h"

#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Shell/MainWindow.h"

#include <imgui_internal.h>

#include <functional>

// The window member is declared before the context and so is constructed before it; its
// constructor cannot rely on this ImGui context.
InspectorFrames::InspectorFrames() : context(ImGui::CreateContext()), oldSettingsPath(settingsPath)
{
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1000, 700);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->AddFontDefault();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // An identity map lets key() use an ImGuiKey directly as the index into KeysDown.
    for (int k = 0; k < ImGuiKey_COUNT; ++k)
        io.KeyMap[k] = k;
    settingsPath = folder.path();
    settingsFile = settingsPath + "Editor.settings";
    inspectorWindow = &window;
    deferredActions.clear();
    // Runs the first frame with the pointer parked at (700, 610), on the display but outside the
    // window.
    hover(WindowWidth + 100, WindowHeight + 50);
}

InspectorFrames::~InspectorFrames()
{
    // The panel goes before the context that drew it.
    window.setEditor(nullptr);
    // Whatever was queued until now, including by dropping the panel, is discarded without being
    // run.
    deferredActions.clear();
    inspectorWindow = nullptr;
    settingsPath = oldSettingsPath;
    ImGui::DestroyContext(context);
}

void InspectorFrames::frame()
{
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(WindowX, WindowY), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(WindowWidth, WindowHeight), ImGuiCond_Always);
    window.update();
    ImGui::Render();
    std::vector<std::function<void()>> actions;
    // Swapping first means that an action may queue another one: it lands in the emptied global
    // list and waits for the next frame, and the loop's vector does not change under it.
    actions.swap(deferredActions);
    for (std::function<void()>& action : actions)
        action();
}

void InspectorFrames::frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

// The button state is left alone, so between press() and release() this continues a drag.
void InspectorFrames::hover(float x, float y)
{
    ImGui::GetIO().MousePos = ImVec2(x, y);
    frame();
}

void InspectorFrames::press(float x, float y)
{
    ImGui::GetIO().MousePos = ImVec2(x, y);
    ImGui::GetIO().MouseDown[0] = true;
    frame();
}

void InspectorFrames::release(float x, float y)
{
    ImGui::GetIO().MousePos = ImVec2(x, y);
    ImGui::GetIO().MouseDown[0] = false;
    frame();
}

void InspectorFrames::click(float x, float y)
{
    // The pointer arrives a frame before the button goes down, so the item is already hovered when
    // pressed.
    hover(x, y);
    press(x, y);
    release(x, y);
}

void InspectorFrames::drag(float fromX, float fromY, float toX, float toY, int steps)
{
    hover(fromX, fromY);
    press(fromX, fromY);
    for (int i = 1; i <= steps; ++i)
    {
        // From 100 to 200 in 4 steps the pointer visits 125, 150, 175 and 200. The last step is
        // the end itself, so the release adds no movement.
        ImGui::GetIO().MousePos = ImVec2(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        frame();
    }
    release(toX, toY);
}

void InspectorFrames::type(const std::string& text)
{
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    frame();
}

void InspectorFrames::key(ImGuiKey key)
{
    // Down for one frame and up for the next, so a second call with the same key counts as a new
    // press.
    ImGui::GetIO().KeysDown[key] = true;
    frame();
    ImGui::GetIO().KeysDown[key] = false;
    frame();
}

ImGuiID InspectorFrames::hoveredId()
{
    return ImGui::GetCurrentContext()->HoveredId;
}

namespace
{
// Hovers along the way and keeps each hovered item once, at the middle of its stretch.
template <class Hover> std::vector<InspectorFrames::Spot> scanAlong(float from, float to, Hover hover)
{
    std::vector<InspectorFrames::Spot> spots;
    float first = 0;
    for (float at = from; at < to; at += 2)
    {
        hover(at);
        const ImGuiID id = InspectorFrames::hoveredId();
        // A gap does not end a stretch: if the same id comes back after it, both parts count as
        // one item.
        if (id == 0)
            continue;
        // Only the latest spot is compared, so an id that returns after a different one is entered
        // again.
        if (!spots.empty() && spots.back().id == id)
        {
            // Hits at 100, 102 and 104 give (100 + 104) / 2 = 102.
            spots.back().at = (first + at) / 2;
            continue;
        }
        first = at;
        spots.push_back({id, at});
    }
    return spots;
}
}

std::vector<InspectorFrames::Spot> InspectorFrames::scan(float x, float fromY, float toY)
{
    std::vector<Spot> spots = scanAlong(fromY, toY, [&](float y) { hover(x, y); });
    // Parks the pointer again so that nothing stays hovered in the frames that follow.
    hover(WindowWidth + 100, WindowHeight + 50);
    return spots;
}

std::vector<InspectorFrames::Spot> InspectorFrames::scanAcross(float y, float fromX, float toX)
{
    std::vector<Spot> spots = scanAlong(fromX, toX, [&](float x) { hover(x, y); });
    hover(WindowWidth + 100, WindowHeight + 50);
    return spots;
}

std::vector<InspectorFrames::Spot> InspectorFrames::valueWidgets(float rowY)
{
    std::vector<Spot> spots = scanAcross(rowY);
    // The leftmost hit is taken to be the row's name and dropped; a line with no hits gives an
    // empty list.
    if (!spots.empty())
        spots.erase(spots.begin());
    return spots;
}
