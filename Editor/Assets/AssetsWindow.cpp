#include "Editor/Assets/AssetsWindow.h"

#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"

#include <imgui.h>

AssetsWindow* assetsWindow = nullptr;

void AssetsWindow::init()
{
    reloadFiles();
}

void AssetsWindow::reloadFiles()
{
    root = scanAssetFolder(assetsPath);
}

void AssetsWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Assets", &visible))
    {
        if (ImGui::SmallButton("Refresh"))
            reloadFiles();
        ImGui::BeginChild("##AssetsVS");
        if (root.children.empty())
            ImGui::TextDisabled("The assets folder is empty");
        for (const AssetEntry& entry : root.children)
            drawEntry(entry);
        ImGui::EndChild();
    }
    ImGui::End();
}

void AssetsWindow::drawEntry(const AssetEntry& entry)
{
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (!entry.isFolder)
        flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
    if (entry.path == selectedPath)
        flags |= ImGuiTreeNodeFlags_Selected;
    const bool open = ImGui::TreeNodeEx(entry.path.c_str(), flags, "%s", entry.name.c_str());
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
        selectedPath = entry.path;
    if (!entry.isFolder && ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) &&
        FileSystemHelpers::getExtension(entry.path) == "scene" && mainWindow)
        mainWindow->requestOpenScene(assetsPath + entry.path);
    if (!entry.isFolder || !open)
        return;
    for (const AssetEntry& child : entry.children)
        drawEntry(child);
    ImGui::TreePop();
}
