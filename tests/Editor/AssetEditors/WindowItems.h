#pragma once

#include <imgui.h>
#include <imgui_internal.h>

class EditorSession;

// Hovers down the window at window pixel column `x` until the item `id` is under the pointer; its row, or -1.
int hoverItem(EditorSession& editor, ImGuiWindow* window, ImGuiID id, float x);
// The same, then clicks the item; false when it was not found.
bool clickItem(EditorSession& editor, ImGuiWindow* window, ImGuiID id, float x);
// The second of two buttons on one row, after the first one's label.
float secondButtonX(ImGuiWindow* window, const char* firstLabel);
