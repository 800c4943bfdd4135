/*
 * Finds rows of the hierarchy on screen and drags between window points, using the display's
 * pointer and ImGui's own hover state. A row's expected ImGui id is computed from the scene node's
 * ancestors, then the pointer is warped down the row region, one editor turn a step, until ImGui
 * reports that id as hovered. Clicking a row and measuring its extent both start from that search,
 * so they leave the pointer where it ended. The drags need points already in window pixels, which
 * the row and empty-spot lookups supply.
 */
#include "Support/Editor/HierarchyDriver.h"

#include "Editor/Shell/MainWindow.h"
#include "Support/Editor/EditorSession.h"

#include <OgreSceneNode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The scrolling region of the hierarchy's rows: ImGui names a child window after its parent and its id.
ImGuiWindow* rowsWindow()
{
    // ImGui keeps windows in this list after they stop being drawn, so the name alone could match
    // a hidden region; WasActive rules that out.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->WasActive && std::string(window->Name).find("/##HierarchyVS_") != std::string::npos)
            return window;
    return nullptr;
}

bool hoverRow(EditorSession& editor, const Ogre::SceneNode* node, int& atX, int& atY)
{
    ImGuiWindow* window = rowsWindow();
    if (!window)
        return false;
    // A row's id is its alias (the node's name) hashed under its parent row's id, the region's own for a top row.
    std::vector<const Ogre::SceneNode*> chain;
    // Walks up to the root, which is left out itself, and puts each ancestor in front, so the
    // hashing below runs from the top row down. Nodes with nothing attached add no link. For C
    // under B under A, all with objects, the id is hash(C, hash(B, hash(A, region id))).
    for (const Ogre::SceneNode* current = node; current && current->getParent();
         current = current->getParentSceneNode())
        if (current->numAttachedObjects() > 0)
            chain.insert(chain.begin(), current);
    ImGuiID id = window->ID;
    for (const Ogre::SceneNode* row : chain)
        id = ImHashStr(row->getName().c_str(), 0, id);
    const float step = 8.0f; // pixels; rows are taller than this
    // Below the last row there is nothing to find.
    const float end = std::min(window->Pos.y + window->Size.y, window->DC.CursorMaxPos.y + 2.0f);
    for (float y = window->Pos.y + 2.0f; y < end; y += step)
    {
        // Right of the label, well past the open arrow.
        const int x = int(window->Pos.x + window->Size.x * 0.6f);
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, int(y));
        // HoveredId is worked out while a frame is built, so the warp shows in it only after a
        // turn.
        editor.turns(1);
        if (ImGui::GetCurrentContext()->HoveredId == id)
        {
            atX = x;
            atY = int(y);
            return true;
        }
    }
    return false;
}
}

bool findHierarchyRow(EditorSession& editor, const Ogre::SceneNode* node, HierarchyRowSpot& spot)
{
    int x = 0, y = 0;
    if (!hoverRow(editor, node, x, y))
        return false;
    // Taken before any further turn, since each probe below changes HoveredId.
    const ImGuiID id = ImGui::GetCurrentContext()->HoveredId;
    const auto hovers = [&](int atY)
    {
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, atY);
        editor.turns(1);
        return ImGui::GetCurrentContext()->HoveredId == id;
    };
    spot.x = x;
    spot.top = y;
    while (spot.top > 0 && hovers(spot.top - 1))
        --spot.top;
    spot.bottom = y;
    while (hovers(spot.bottom + 1))
        ++spot.bottom;
    return true;
}

void dragInWindow(EditorSession& editor, int fromX, int fromY, int toX, int toY, const std::function<void()>& held)
{
    editor.hover(fromX, fromY);
    editor.press(SDL_BUTTON_LEFT, fromX, fromY);
    // In steps, past ImGui's drag threshold, with the real pointer so that ImGui hovers what lies below it.
    for (int step = 1; step <= 6; ++step)
    {
        // Multiplying before dividing makes the sixth step land exactly on the target: from 100 to
        // 150 the steps are 108, 116, 125, 133, 141 and 150.
        const int x = fromX + (toX - fromX) * step / 6, y = fromY + (toY - fromY) * step / 6;
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
        editor.motion(x, y);
    }
    // The button is still down during these turns, so `held` sees the drag resting on its target.
    editor.turns(2);
    if (held)
        held();
    editor.release(SDL_BUTTON_LEFT, toX, toY);
    editor.turns(2);
}

void dragInTwoTurns(EditorSession& editor, int fromX, int fromY, int toX, int toY)
{
    // Only queues the motion and runs no turn, which lets several moves pile up for a single one.
    const auto move = [&](int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    };
    editor.hover(fromX, fromY);
    pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, fromX, fromY);
    // The path is split at its middle, one half for each turn. From 0 to 120 the first turn gets
    // the press and the moves 10 to 60, the second the moves 70 to 120 and the release.
    const int steps = 6, midX = (fromX + toX) / 2, midY = (fromY + toY) / 2;
    for (int step = 1; step <= steps; ++step)
        move(fromX + (midX - fromX) * step / steps, fromY + (midY - fromY) * step / steps);
    SDL_WarpMouseInWindow(editor.window->getSdlWindow(), midX, midY);
    editor.turns(1);
    for (int step = 1; step <= steps; ++step)
        move(midX + (toX - midX) * step / steps, midY + (toY - midY) * step / steps);
    SDL_WarpMouseInWindow(editor.window->getSdlWindow(), toX, toY);
    pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, toX, toY);
    editor.turns(1);
}

bool hoverHierarchyRow(EditorSession& editor, const Ogre::SceneNode* node)
{
    int x = 0, y = 0;
    return hoverRow(editor, node, x, y);
}

bool clickHierarchyRow(EditorSession& editor, const Ogre::SceneNode* node)
{
    int x = 0, y = 0;
    if (!hoverRow(editor, node, x, y))
        return false;
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    return true;
}

bool emptyHierarchySpot(int& x, int& y)
{
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    {
        if (!window->WasActive || std::string(window->Name).find("/##HierarchyVS_") == std::string::npos)
            continue;
        const float top = window->DC.CursorMaxPos.y + 10.0f;
        const float bottom = window->Pos.y + window->Size.y - 10.0f;
        // A 10 pixel margin is kept at both ends and at least 20 pixels must remain between them.
        // With rows ending at 300 and the region at 500, the span is 310 to 490 and y is 400; with
        // rows ending at 470 only 10 pixels remain and the result is false.
        if (bottom - top < 20.0f)
            return false;
        x = int(window->Pos.x + window->Size.x * 0.5f);
        y = int((top + bottom) * 0.5f);
        return true;
    }
    return false;
}
