#include "Support/Editor/HierarchyDriver.h"

#include "Support/Editor/EditorSession.h"
#include "Editor/Shell/MainWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace
{
// The scrolling region of the hierarchy's rows: ImGui names a child window after its parent and its id.
ImGuiWindow* rowsWindow()
{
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
    // A top row's id is the node's address hashed under the region's own id.
    const void* pointer = node;
    const ImGuiID id = ImHashData(&pointer, sizeof(pointer), window->ID);
    const float step = 8.0f; // pixels; rows are taller than this
    // Below the last row there is nothing to find.
    const float end = std::min(window->Pos.y + window->Size.y, window->DC.CursorMaxPos.y + 2.0f);
    for (float y = window->Pos.y + 2.0f; y < end; y += step)
    {
        const int x = int(window->Pos.x + 40.0f);
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, int(y));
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
