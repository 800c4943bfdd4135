#pragma once

#include <imgui.h>
#include <imgui_internal.h>

class EditorSession;
class TreeNode;

// A small window drawn at the start of every editor frame with one button that drags `row` as a tree view does
// (the "DND_TreeView" payload), for windows that take rows from trees the test does not open.
class RowDragSource
{
public:
    RowDragSource(float x, float y);
    ~RowDragSource();
    RowDragSource(const RowDragSource&) = delete;
    RowDragSource& operator=(const RowDragSource&) = delete;

    int buttonX() const { return int(x) + 40; }
    int buttonY() const { return int(y) + 20; }

    // Not owned; nothing is dragged while it is null.
    const TreeNode* row = nullptr;

private:
    static void draw(ImGuiContext*, ImGuiContextHook* hook);

    float x, y;
    ImGuiID hookId = 0;
};

// Drags the source's button onto the window point, with the display's pointer, and lets go there.
void dragRowTo(EditorSession& editor, const RowDragSource& source, int x, int y);
