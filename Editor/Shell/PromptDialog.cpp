/*
 * Draws a small ImGui window with a text field and passes the edited text to a callback when a
 * button is pressed. `show` fills the state that `update` draws from in the following frames.
 */
#include "Editor/Shell/PromptDialog.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <utility>

void PromptDialog::show(std::string newTitle, std::string newText, Callback newCallback)
{
    title = std::move(newTitle);
    text = std::move(newText);
    callback = std::move(newCallback);
    visible = true;
}

void PromptDialog::update()
{
    if (!visible)
        return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(300, 180), ImGuiCond_Always);
    // Centred when it appears, then free to be moved: on a 1920 x 1080 display its corner starts
    // at (810, 450).
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    bool ok = false, cancel = false;
    if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse))
    {
        ImGui::InputText("##dialogPromptText", &text);
        ok = ImGui::Button("Ok");
        ImGui::SameLine();
        cancel = ImGui::Button("Cancel");
    }
    // ImGui wants `End` even when `Begin` returned false.
    ImGui::End();
    if (!ok && !cancel)
        return;
    if (!callback)
        return;
    // The callback may delete this prompt, so nothing of it is touched once the callback runs.
    Callback answer = callback;
    answer(text, !cancel);
}
