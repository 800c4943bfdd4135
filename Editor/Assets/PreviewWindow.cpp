#include "Editor/Assets/PreviewWindow.h"

#include <imgui.h>

PreviewWindow* previewWindow = nullptr;

void PreviewWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Preview", &visible))
        ImGui::TextDisabled("No preview");
    ImGui::End();
}
