/*
 * Puts a draggable button into the editor's frames through an ImGui context hook, and drags it to
 * a point. ImGui calls the static draw function at each new frame with the object as user data, so
 * the object has to stay at its address until its destructor removes the hook. Both ends use the
 * current context, which must be the same one.
 */
#include "Support/Editor/RowDragSource.h"

#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/MainWindow.h"
#include "Support/Editor/EditorSession.h"


RowDragSource::RowDragSource(float x, float y) : x(x), y(y)
{
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePost;
    hook.Callback = &RowDragSource::draw;
    hook.UserData = this;
    hookId = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
}

RowDragSource::~RowDragSource()
{
    ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hookId);
}

void RowDragSource::draw(ImGuiContext*, ImGuiContextHook* hook)
{
    RowDragSource* self = static_cast<RowDragSource*>(hook->UserData);
    ImGui::SetNextWindowPos(ImVec2(self->x, self->y));
    ImGui::SetNextWindowSize(ImVec2(120, 60));
    ImGui::Begin("Drag source", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetCursorPos(ImVec2(0, 0));
    ImGui::Button("row", ImVec2(120, 60));
    if (self->row && ImGui::BeginDragDropSource())
    {
        TreeView::setDragPayload(self->row);
        ImGui::TextUnformatted(self->row->name.c_str());
        ImGui::EndDragDropSource();
    }
    ImGui::End();
}

void dragRowTo(EditorSession& editor, const RowDragSource& source, int x, int y)
{
    editor.hover(source.buttonX(), source.buttonY());
    editor.press(SDL_BUTTON_LEFT, source.buttonX(), source.buttonY());
    // Moves about 17 pixels, past ImGui's default drag threshold of 6, yet stays on the 120 by 60
    // button: the pointer is then at (52, 32) from its corner.
    editor.motion(source.buttonX() + 12, source.buttonY() + 12);
    SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
    editor.motion(x, y);
    editor.motion(x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
}
