// MainWindow: the editor interface drawn once per frame inside OGRE's frame: the dock space with its windows below
// the menu bar and the toolbar, then the floating windows, the prompt and the toasts.

#include "Editor/Shell/MainWindow.h"

#include "Editor/Project/AssetsExporterWindow.h"
#include "Editor/Project/ProjectExporter.h"

#include "Editor/AssetEditors/LightingWindow.h"
#include "Editor/AssetEditors/NavigationWindow.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/SceneTools/RagdollWindow.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/PromptDialog.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/Services/Engine.h"

#include <imgui.h>

void MainWindow::updateEditorUI()
{
    if (mainWindow)
        mainWindow->drawInterface();
}

void MainWindow::drawDockedWindow(const char* title, bool& visible, const std::function<void()>& update)
{
    // A docked window's own Begin appends to the window that the dock space began over its tile, below the tabs.
    if (visible && layout->dock.begin(title, &visible))
        update();
    layout->dock.end();
}

void MainWindow::drawInterface()
{
    if (editorFont)
        ImGui::PushFont(editorFont);
    const ImVec2 size = getWindowSize();

    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowPos(ImVec2(0.0f, EditorLayout::TOP_STRIP_HEIGHT), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(size.x, size.y - EditorLayout::TOP_STRIP_HEIGHT), ImGuiCond_Always);
    ImGui::Begin("Main", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar(3);
    // The splitters between the tiles show the host, which is drawn in the windows' border colour.
    const ImVec2 hostMin = ImGui::GetWindowPos();
    ImGui::GetWindowDrawList()->AddRectFilled(
        hostMin, ImVec2(hostMin.x + ImGui::GetWindowWidth(), hostMin.y + ImGui::GetWindowHeight()),
        ImGui::GetColorU32(ImGuiCol_Border));
    if (!layout->dock.hasLayout())
        layout->buildFirstRunLayout();
    layout->dock.update();
    ImGui::End();

    // The menu bar, the toolbar under it, the About window and the command dialogs.
    updateMainMenu();

    drawDockedWindow("Hierarchy", hierarchyWindow->visible, [] { hierarchyWindow->update(); });
    drawDockedWindow("Assets", assetsWindow->visible, [] { assetsWindow->update(); });
    drawDockedWindow("Inspector", inspectorWindow->visible, [] { inspectorWindow->update(); });
    drawDockedWindow("Lighting", lightingWindow->visible, [] { lightingWindow->update(); });
    drawDockedWindow("Navigation", navigationWindow->visible, [] { navigationWindow->update(); });
    drawDockedWindow("Terrain", terrainEditorWindow->visible, [] { terrainEditorWindow->update(); });
    // The preview's image fills its window edge to edge, as the scene's does.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    drawDockedWindow("Preview", previewWindow->visible, [] { previewWindow->update(); });
    ImGui::PopStyleVar();
    // The scene image fills its window edge to edge.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    drawDockedWindow("Scene", sceneViewWindow->visible, [] { sceneViewWindow->update(); });
    ImGui::PopStyleVar();
    drawDockedWindow("Console", consoleWindow->visible, [] { consoleWindow->update(); });
    ragdollWindow->update();
    if (prompt)
        prompt->update();

    // The Inspector, not Lighting or Navigation, is the front tab of their tile after start-up.
    if (inspectorTabFrames > 0 && inspectorWindow->visible)
    {
        layout->dock.selectWindow("Inspector");
        --inspectorTabFrames;
    }
    layout->noteChanges();

    // Over the scene picture the toasts hide no text (the console below it least of all); without a scene view
    // shown they stack up from the editor window's bottom-left corner.
    const bool sceneShown = sceneViewWindow->isImageShown();
    ToastNotifications::update(engine.deltaTime, sceneShown ? sceneViewWindow->getImageX() : 0.0f,
                               sceneShown ? sceneViewWindow->getImageY() + sceneViewWindow->getImageHeight() : size.y);
    assetsExporterWindow->update();
    ProjectExporter::Update();
    buildFolderDialog.update();
    if (editorFont)
        ImGui::PopFont();
}

void MainWindow::showPrompt(std::string title, std::string text, std::function<void(std::string, bool)> answer)
{
    prompt.reset(new PromptDialog());
    prompt->show(std::move(title), std::move(text), [this, answer](std::string reply, bool ok) {
        // PromptDialog calls a copy of this callback, so the prompt may go before the owner hears the answer.
        std::unique_ptr<PromptDialog> done = std::move(prompt);
        if (answer)
            answer(std::move(reply), ok);
    });
}
