#include "Support/Editor/MenuDriver.h"

#include "Support/Editor/EditorSession.h"
#include "Editor/Shell/MainWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace
{
ImGuiWindow* topPopup()
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int index = g.OpenPopupStack.Size - 1; index >= 0; --index)
        if (ImGuiWindow* window = g.OpenPopupStack[index].Window)
            if (window->WasActive)
                return window;
    return nullptr;
}

// Hovers along the line (horizontally in the bar, vertically in a popup) until the item is under the pointer.
bool hoverItem(EditorSession& editor, ImGuiWindow* window, const std::string& label, bool horizontal, int& atX,
               int& atY)
{
    // The item's id as the window's base id hashes it; the menu bar's items are under its "##menubar" id.
    const ImGuiID seed = horizontal ? ImHashStr("##menubar", 0, window->ID) : window->ID;
    const ImGuiID id = ImHashStr(label.c_str(), 0, seed);
    const float step = 6.0f; // pixels; items are taller and wider than this
    const float from = horizontal ? window->Pos.x + 2.0f : window->Pos.y + 2.0f;
    const float to = horizontal ? window->Pos.x + window->Size.x : window->Pos.y + window->Size.y;
    for (float at = from; at < to; at += step)
    {
        const int x = int(horizontal ? at : window->Pos.x + 30.0f);
        const int y = int(horizontal ? window->Pos.y + window->Size.y * 0.5f : at);
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
        editor.turns(1);
        if (ImGui::GetCurrentContext()->HoveredId == id)
        {
            atX = x;
            atY = y;
            return true;
        }
    }
    return false;
}

bool walk(EditorSession& editor, const std::vector<std::string>& path, std::string* missing, bool clickLast)
{
    ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    for (size_t index = 0; index < path.size(); ++index)
    {
        ImGuiWindow* window = index == 0 ? bar : topPopup();
        int x = 0, y = 0;
        if (!window || !hoverItem(editor, window, path[index], index == 0, x, y))
        {
            if (missing)
                *missing = path[index];
            return false;
        }
        const bool last = index + 1 == path.size();
        if (index == 0 || (last && clickLast))
        {
            // The pointer is put back on the item in case something else moved it meanwhile.
            SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
            editor.press(SDL_BUTTON_LEFT, x, y);
            editor.release(SDL_BUTTON_LEFT, x, y);
        }
        else
        {
            editor.turns(2); // a hovered submenu opens in the next frames
        }
    }
    return true;
}

// Other test programs' windows on the same display can come up over the editor's and take the pointer for a
// moment; the editor is raised and the walk tried again from closed menus.
bool walkWithRetries(EditorSession& editor, const std::vector<std::string>& path, std::string* missing,
                     bool clickLast)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        SDL_RaiseWindow(editor.window->getSdlWindow());
        if (walk(editor, path, missing, clickLast))
            return true;
        editor.key(SDL_SCANCODE_ESCAPE, true);
        editor.key(SDL_SCANCODE_ESCAPE, false);
        editor.turns(2);
    }
    return false;
}
}

bool clickMenu(EditorSession& editor, const std::vector<std::string>& path, std::string* missing)
{
    return walkWithRetries(editor, path, missing, true);
}

bool openMenu(EditorSession& editor, const std::vector<std::string>& path, std::string* missing)
{
    return walkWithRetries(editor, path, missing, false);
}
