/*
 * Finds an ImGui item by sweeping the pointer down one pixel column and asking the context what is
 * hovered, so a test can click an item knowing only its ID and column.
 */
#include "WindowItems.h"

#include "Support/Editor/EditorSession.h"

int hoverItem(EditorSession& editor, ImGuiWindow* window, ImGuiID id, float x)
{
    if (!window)
        return -1;
    // Steps of 3 pixels cannot jump over an item at least 3 pixels tall.
    for (float y = window->Pos.y + 4.0f; y < window->Pos.y + window->Size.y; y += 3.0f)
    {
        editor.hover(int(x), int(y));
        if (ImGui::GetCurrentContext()->HoveredId == id)
            return int(y);
    }
    return -1;
}

bool clickItem(EditorSession& editor, ImGuiWindow* window, ImGuiID id, float x)
{
    const int y = hoverItem(editor, window, id, x);
    if (y < 0)
        return false;
    editor.press(SDL_BUTTON_LEFT, int(x), y);
    editor.release(SDL_BUTTON_LEFT, int(x), y);
    return true;
}

float secondButtonX(ImGuiWindow* window, const char* firstLabel)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    return window->Pos.x + style.WindowPadding.x + 8.0f + ImGui::CalcTextSize(firstLabel).x +
           style.FramePadding.x * 2 + style.ItemSpacing.x;
}
