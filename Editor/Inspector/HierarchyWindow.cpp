#include "Editor/Inspector/HierarchyWindow.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <imgui.h>

#include <algorithm>

HierarchyWindow* hierarchyWindow = nullptr;

namespace
{
bool hasVisibleChildren(const Ogre::SceneNode* node)
{
    for (const Ogre::Node* child : node->getChildren())
        if (!Engine::isEditorObject(static_cast<const Ogre::SceneNode*>(child)))
            return true;
    return false;
}

// The hierarchy's marker for selections it made itself, so that it does not select them again.
int hierarchyOrigin = 0;
}

void HierarchyWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Hierarchy", &visible))
    {
        ImGui::BeginChild("##HierarchyVS");
        if (engine.sceneManager)
            for (Ogre::Node* child : engine.sceneManager->getRootSceneNode()->getChildren())
            {
                Ogre::SceneNode* node = static_cast<Ogre::SceneNode*>(child);
                if (!Engine::isEditorObject(node))
                    drawNode(node);
            }
        ImGui::EndChild();
    }
    ImGui::End();
}

void HierarchyWindow::drawNode(Ogre::SceneNode* node)
{
    const std::vector<Ogre::SceneNode*> none;
    const std::vector<Ogre::SceneNode*>& selected = selectionManager ? selectionManager->getSelectedObjects() : none;
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (!hasVisibleChildren(node))
        flags |= ImGuiTreeNodeFlags_Leaf;
    if (std::find(selected.begin(), selected.end(), node) != selected.end())
        flags |= ImGuiTreeNodeFlags_Selected;

    const GameObject* object = asGameObject(node);
    const std::string& label = object ? object->getAlias() : node->getName();
    const bool open = ImGui::TreeNodeEx(node, flags, "%s", label.empty() ? node->getName().c_str() : label.c_str());
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen() && selectionManager)
        selectionManager->selectObject(node, ImGui::GetIO().KeyCtrl, true, &hierarchyOrigin);
    if (!open)
        return;
    for (Ogre::Node* child : node->getChildren())
    {
        Ogre::SceneNode* childNode = static_cast<Ogre::SceneNode*>(child);
        if (!Engine::isEditorObject(childNode))
            drawNode(childNode);
    }
    ImGui::TreePop();
}
