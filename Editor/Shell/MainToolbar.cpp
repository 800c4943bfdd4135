/*
 * Draws the strip of icon buttons between the menu bar and the dock space and carries out their
 * clicks. Scene commands are queued on the main window to run after the frame, while tool, pivot,
 * space and snapping are changed at once in selectionManager, which the buttons read back to show
 * what is active. Pivot, snapping and play window choices are also written to the project's
 * settings file; tool and space are not. The play size and fullscreen flag are the toolbar's own
 * copies, refreshed from that file whenever their popup is opened.
 */
#include "Editor/Shell/MainToolbar.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Editor/Shell/Undo.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace
{
// Indexed by Icon in button(), so the order must match the enumerators.
const char* const ICON_FILES[] = {
    "Icons/Toolbar/new.png",    "Icons/Toolbar/open.png",   "Icons/Toolbar/save.png",   "Icons/Toolbar/undo.png",
    "Icons/Toolbar/redo.png",   "Icons/Toolbar/select.png", "Icons/Toolbar/move.png",   "Icons/Toolbar/rotate.png",
    "Icons/Toolbar/scale.png",  "Icons/Toolbar/local.png",  "Icons/Toolbar/world.png",  "Icons/Toolbar/magnet.png",
    "Icons/Toolbar/center.png", "Icons/Toolbar/pivot.png",  "Icons/Toolbar/arrow_down.png", "Icons/Toolbar/play.png",
};

// Goes row by row with SNAP_STEPS. snapPopup counts the steps, not the labels, so a new step needs
// its label here or the loop reads past the end.
const char* const SNAP_LABELS[] = {"0.0625", "0.125", "0.25", "0.5", "1.0", "2.0"};
// Tints multiplied with the icon: white leaves its colours as they are, grey halves them.
const ImVec4 WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 GREY(0.5f, 0.5f, 0.5f, 1.0f);

// Loads the whole file, applies one change and saves it at once, so fields written elsewhere since
// the last read survive. When the file is missing the object keeps its defaults, and the first
// change creates the file.
template <class Change>
void changeSettings(Change change)
{
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    change(settings);
    settings.save(settingsPath + "Editor.settings");
}

void separator()
{
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetFrameHeight();
    // Draw list output takes no room in the layout, so the Dummy below reserves the line's one
    // pixel. The SameLine calls on both sides keep the row going, which is why callers add none
    // around separator().
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y), ImVec2(at.x, at.y + height),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::Dummy(ImVec2(1.0f, height));
    ImGui::SameLine();
}
}

// Out-of-class definition of the array whose values stand in the class; before C++17, indexing it
// at run time requires one.
constexpr float MainToolbar::SNAP_STEPS[];

// Gives true in the frame of the click. The active flag only chooses the tint: a grey button still
// reports clicks, so the command behind it must cope with having nothing to do.
bool MainToolbar::button(Icon icon, const char* tooltip, bool active, float width)
{
    // The tooltip doubles as the button's ImGui ID and must be unique in the toolbar: both arrow
    // buttons share one texture and would otherwise share an ID.
    ImGui::PushID(tooltip);
    const bool clicked = ImGui::ImageButton(EditorIcons::textureId(EditorIcons::load(ICON_FILES[icon])), ImVec2(width, 16.0f),
                                            ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), -1, ImVec4(0, 0, 0, 0),
                                            active ? WHITE : GREY);
    ImGui::PopID();
    // A text starting with '#', such as "##magnetValues", is an ID only and shows no tooltip. The
    // timer comes from ImGui's internals and holds the tooltip back until the pointer has rested
    // on the button.
    if (tooltip[0] != '#' && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer > Redraw::TOOLTIP_DELAY)
    {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
        ImGui::TextUnformatted(tooltip);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    return clicked;
}

void MainToolbar::snapPopup()
{
    if (!ImGui::BeginPopup("magnet_values_popup"))
        return;
    bool changed = false;
    for (size_t row = 0; row < sizeof SNAP_STEPS / sizeof SNAP_STEPS[0]; ++row)
    {
        const float step = SNAP_STEPS[row];
        // Exact comparison works because a chosen step is copied from this table. A step from the
        // settings file that is not listed, such as 0.3, highlights no row.
        if (ImGui::Selectable(SNAP_LABELS[row], selectionManager->snapStep == step))
        {
            selectionManager->snapStep = step;
            changed = true;
        }
    }
    if (changed)
        changeSettings([](EditorSettings& settings) { settings.snapStep = selectionManager->snapStep; });
    ImGui::EndPopup();
}

// Called once when the popup opens, so the file is not read again in every frame.
void MainToolbar::openResolutionPopup()
{
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    playWidth = settings.playWidth;
    playHeight = settings.playHeight;
    playFullscreen = settings.playFullscreen;
    if (displayModes.empty())
    {
        // The modes of display 0 are gathered once and kept. If SDL reports an error, the negative
        // count gives no turns, the list stays empty and the next opening tries again.
        for (int index = 0; index < SDL_GetNumDisplayModes(0); ++index)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, index, &mode) != 0)
                continue;
            const std::pair<int, int> size(mode.w, mode.h);
            // SDL lists a size once per refresh rate and pixel format.
            if (std::find(displayModes.begin(), displayModes.end(), size) == displayModes.end())
                displayModes.push_back(size);
        }
    }
}

void MainToolbar::resolutionPopup()
{
    if (!ImGui::BeginPopup("screen_resolutions_popup"))
        return;
    if (ImGui::MenuItem("Fullscreen", nullptr, playFullscreen))
    {
        playFullscreen = !playFullscreen;
        const bool fullscreen = playFullscreen;
        changeSettings([fullscreen](EditorSettings& settings) { settings.playFullscreen = fullscreen; });
    }
    ImGui::Separator();
    for (const auto& [width, height] : displayModes)
    {
        const std::string label = std::to_string(width) + "x" + std::to_string(height);
        // Ticked only when both sides match; a saved size the display does not offer leaves every
        // row unticked.
        if (ImGui::MenuItem(label.c_str(), nullptr, width == playWidth && height == playHeight))
        {
            playWidth = width;
            playHeight = height;
            // The init captures are needed because C++17 does not let a lambda capture structured
            // bindings by name.
            changeSettings([width = width, height = height](EditorSettings& settings) {
                settings.playWidth = width;
                settings.playHeight = height;
            });
        }
    }
    ImGui::EndPopup();
}

void MainToolbar::update(MainWindow& window, float top)
{
    // Everything below uses selectionManager without further tests.
    if (!editorReady || !selectionManager)
        return;
    ImGui::SetNextWindowPos(ImVec2(0.0f, top));
    // The toolbar fills what the menu bar leaves of the strip: with a bar 19 pixels high it gets
    // 58 - 19 = 39, ending where the dock space begins.
    ImGui::SetNextWindowSize(ImVec2(window.getWindowSize().x, EditorLayout::TOP_STRIP_HEIGHT - top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const bool open = ImGui::Begin("Tools", nullptr,
                                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
    // Begin has already taken both values for this window; popping them here keeps the popups
    // below from inheriting them.
    ImGui::PopStyleVar(2);
    if (open)
    {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8.0f);
        // The action runs after the frame, so it captures the window, which holds the queue, and
        // no locals of this function.
        if (button(New, "New scene", true))
            window.addDeferredAction([&window] { window.newScene(); });
        ImGui::SameLine();
        if (button(Open, "Open scene", true))
            window.addDeferredAction([&window] { window.openSceneDialog(); });
        ImGui::SameLine();
        if (button(Save, "Save scene", true))
            window.addDeferredAction([&window] { window.saveScene(); });
        separator();
        if (button(UndoIcon, "Undo", Undo::canUndo()))
            window.addDeferredAction([&window] { window.undoEdit(); });
        ImGui::SameLine();
        if (button(RedoIcon, "Redo", Undo::canRedo()))
            window.addDeferredAction([&window] { window.redoEdit(); });
        separator();
        // The position in this array is cast to TransformTool, so the order must match that enum's
        // values.
        const Icon tools[] = {Select, Move, Rotate, Scale};
        const char* toolNames[] = {"Select", "Move", "Rotate", "Scale"};
        for (int tool = 0; tool < 4; ++tool)
        {
            if (button(tools[tool], toolNames[tool], selectionManager->tool == TransformTool(tool)))
                selectionManager->tool = TransformTool(tool);
            // No SameLine after the last tool, since separator() begins with one.
            if (tool < 3)
                ImGui::SameLine();
        }
        separator();
        for (int mode = 0; mode < 2; ++mode)
        {
            if (button(mode == 0 ? Center : Pivot, mode == 0 ? "Center" : "Pivot", selectionManager->pivotMode == PivotMode(mode)))
            {
                selectionManager->setPivotMode(PivotMode(mode));
                // The loop index is stored as it stands, so it must keep the file's meaning: 0
                // "Center", 1 "Pivot".
                changeSettings([mode](EditorSettings& settings) { settings.pivotMode = mode; });
            }
            if (mode == 0)
                ImGui::SameLine();
        }
        separator();
        if (button(Local, "Local", selectionManager->space == GizmoSpace::Local))
            selectionManager->space = GizmoSpace::Local;
        ImGui::SameLine();
        if (button(World, "World", selectionManager->space == GizmoSpace::World))
            selectionManager->space = GizmoSpace::World;
        separator();
        if (button(Magnet, "Snap to grid", selectionManager->snapEnabled))
        {
            selectionManager->snapEnabled = !selectionManager->snapEnabled;
            changeSettings([](EditorSettings& settings) { settings.snapToGrid = selectionManager->snapEnabled; });
        }
        ImGui::SameLine();
        // Pulls the narrow arrow 7 pixels to the left so that it sits against the magnet button it
        // belongs to.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() - 7.0f);
        if (button(ArrowDown, "##magnetValues", true, 8.0f))
            ImGui::OpenPopup("magnet_values_popup");
        // Called in every frame and returns at once while the popup is closed. OpenPopup and
        // BeginPopup must run at the same ID level, which holds because button() has already
        // popped its own ID.
        snapPopup();
        separator();
        if (button(PlayIcon, "Play", true))
            window.addDeferredAction([&window] { window.play(); });
        ImGui::SameLine();
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() - 7.0f);
        if (button(ArrowDown, "##screenSizes", true, 8.0f))
        {
            // Comes before OpenPopup so that the popup's first frame already shows the saved size
            // and the list of modes.
            openResolutionPopup();
            ImGui::OpenPopup("screen_resolutions_popup");
        }
        resolutionPopup();
        ImGui::PopStyleVar();
    }
    // ImGui requires End after every Begin, even when Begin gave false, so it stands outside the
    // if.
    ImGui::End();
}
