#include "Editor/Inspector/PropertiesWindow.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreMovableObject.h>
#include <OgreSceneNode.h>
#include <imgui.h>

PropertiesWindow* propertiesWindow = nullptr;

namespace
{
void vectorRow(const char* label, const Ogre::Vector3& value)
{
    ImGui::TextUnformatted(label);
    ImGui::SameLine(90.0f);
    ImGui::Text("%.3f  %.3f  %.3f", value.x, value.y, value.z);
}
}

void PropertiesWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Inspector", &visible))
    {
        const std::vector<Ogre::SceneNode*>* selected =
            selectionManager ? &selectionManager->getSelectedObjects() : nullptr;
        if (!selected || selected->empty())
            ImGui::TextDisabled("Nothing selected");
        else if (selected->size() > 1)
            ImGui::Text("%zu objects selected", selected->size());
        else
        {
            Ogre::SceneNode* node = selected->front();
            const GameObject* object = asGameObject(node);
            ImGui::TextUnformatted(object ? object->getAlias().c_str() : node->getName().c_str());
            ImGui::Separator();
            vectorRow("Position", node->getPosition());
            Ogre::Matrix3 rotation;
            node->getOrientation().ToRotationMatrix(rotation);
            Ogre::Radian yaw, pitch, roll;
            rotation.ToEulerAnglesYXZ(yaw, pitch, roll);
            vectorRow("Rotation", Ogre::Vector3(pitch.valueDegrees(), yaw.valueDegrees(), roll.valueDegrees()));
            vectorRow("Scale", node->getScale());
            for (Ogre::MovableObject* attached : node->getAttachedObjects())
            {
                ImGui::Separator();
                ImGui::TextUnformatted(attached->getMovableType().c_str());
            }
            if (object)
                for (Ogre::Component* component : object->components)
                {
                    ImGui::Separator();
                    ImGui::TextUnformatted(component->getComponentTypeName().c_str());
                }
        }
    }
    ImGui::End();
}
