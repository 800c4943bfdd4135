/*
 * Runs an immediate-mode dialog whose lasting state is the open flag and the builder. Each frame
 * it draws the slots and the mass straight from the builder, validates them, and offers the
 * construction while no problem is reported. Cancel and Create are noted while drawing and carried
 * out after the window has ended. A successful build marks the scene as modified and refreshes the
 * selection's gizmos.
 */
#include "Editor/SceneTools/RagdollWindow.h"

#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreSceneNode.h>
#include <imgui.h>
#include <imgui_stdlib.h>

RagdollWindow* ragdollWindow = nullptr;

namespace
{
const ImVec4 HELP_COLOUR(158.0f / 255.0f, 195.0f / 255.0f, 1.0f, 1.0f);
const ImVec4 PROBLEM_COLOUR(1.0f, 0.0f, 0.0f, 1.0f);
}

void RagdollWindow::drawSlot(int slot)
{
    ImGui::TextUnformatted(RagdollBuilder::slotLabel(slot));
    ImGui::SameLine(100.0f);
    // The lookup runs every frame and empties the slot of a deleted node, so the field falls back
    // to "None" by itself.
    Ogre::SceneNode* node = builder.slotNode(slot);
    std::string shown = "None";
    if (const GameObject* object = asGameObject(node))
        shown = object->getAlias().empty() ? node->getName() : object->getAlias();
    // The "##" prefix hides the label but keeps the ID distinct: slots 0 to 10 give "##1" to
    // "##11", and the mass field below follows as "##12".
    const std::string id = "##" + std::to_string(slot + 1);
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputText(id.c_str(), &shown, ImGuiInputTextFlags_ReadOnly);
    // The target attaches to the item drawn last, so this has to stay directly after the text
    // field.
    if (ImGui::BeginDragDropTarget())
    {
        // A hierarchy row's alias is its node's unique name; rows of other trees name no node and are refused.
        if (const auto payload = TreeView::readDragPayload(ImGui::AcceptDragDropPayload("DND_TreeView")))
            builder.setSlot(slot, payload->alias);
        ImGui::EndDragDropTarget();
    }
}

void RagdollWindow::update()
{
    if (!isOpen)
        return;
    const ImVec2 size = mainWindow ? mainWindow->getWindowSize() : ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(300.0f, 430.0f), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(size.x * 0.5f, size.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::Begin("Create Ragdoll", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    for (int slot = 0; slot < RagdollBuilder::SlotCount; ++slot)
        drawSlot(slot);
    ImGui::TextUnformatted("Total Mass");
    ImGui::SameLine(100.0f);
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputFloat("##12", &builder.totalMass, 0.0f, 0.0f, "%.3f");

    // Validated after the slots and the mass are drawn, so a drop or an edit made in this frame
    // already counts.
    const std::string message = validate();
    ImGui::PushStyleColor(ImGuiCol_Text, HELP_COLOUR);
    ImGui::TextUnformatted(message.empty() ? "Make sure your character is in T-Stand.\nMake sure the blue axis faces "
                                             "in the same\ndirection the character is looking."
                                           : "Drag all bones from the hierarchy into their slots.\nMake sure your "
                                             "character is in T-Stand.\n");
    ImGui::PopStyleColor();
    if (!message.empty())
    {
        ImGui::PushStyleColor(ImGuiCol_Text, PROBLEM_COLOUR);
        ImGui::TextUnformatted(message.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::Separator();
    if (ImGui::Button("Clear"))
        builder.clearSlots();
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel");
    bool create = false;
    if (message.empty())
    {
        ImGui::SameLine();
        create = ImGui::Button("Create");
    }
    ImGui::End();
    // Acts only after End, so the scene is not rebuilt halfway through drawing the window.
    if (create)
    {
        createRagdoll();
        isOpen = false;
    }
    else if (cancel)
        isOpen = false;
}

bool RagdollWindow::createRagdoll()
{
    if (!builder.createRagdoll())
        return false;
    if (mainWindow)
        mainWindow->sceneModified = true;
    // The new colliders and joints show on the selection at once.
    if (selectionManager)
        selectionManager->rebuildGizmos(true);
    return true;
}
