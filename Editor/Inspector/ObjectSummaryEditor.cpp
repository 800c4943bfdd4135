#include "Editor/Inspector/ObjectSummaryEditor.h"

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cstdio>

namespace
{
std::string vectorText(const Ogre::Vector3& value)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.3f  %.3f  %.3f", value.x, value.y, value.z);
    return text;
}

// Euler angles in degrees, as the inspector shows rotations.
Ogre::Vector3 eulerDegrees(const Ogre::Quaternion& orientation)
{
    Ogre::Matrix3 rotation;
    orientation.ToRotationMatrix(rotation);
    Ogre::Radian yaw, pitch, roll;
    rotation.ToEulerAnglesYXZ(yaw, pitch, roll);
    return Ogre::Vector3(pitch.valueDegrees(), yaw.valueDegrees(), roll.valueDegrees());
}

PropString* readOnlyRow(PropertyEditor* editor, const std::string& name, const std::string& text)
{
    PropString* row = new PropString(editor, name, text);
    row->readOnly = true;
    return row;
}
}

ObjectSummaryEditor::ObjectSummaryEditor(InspectorPanel kind) : kind(kind)
{
    name = panelName(kind);
}

std::string ObjectSummaryEditor::panelName(InspectorPanel kind)
{
    switch (kind)
    {
    case InspectorPanel::Entity:
        return "EntityEditor";
    case InspectorPanel::Light:
        return "LightEditor";
    case InspectorPanel::Camera:
        return "CameraEditor";
    case InspectorPanel::ParticleSystem:
        return "ParticleSystemEditor";
    case InspectorPanel::UICanvas:
        return "UICanvasEditor";
    case InspectorPanel::UIButton:
        return "UIButtonEditor";
    case InspectorPanel::UIText:
        return "UITextEditor";
    case InspectorPanel::UIImage:
        return "UIImageEditor";
    case InspectorPanel::None:
    case InspectorPanel::Object:
        break;
    }
    return "ObjectEditor";
}

void ObjectSummaryEditor::init(const std::vector<Ogre::SceneNode*>& nodes)
{
    nodeNames.clear();
    for (Ogre::SceneNode* node : nodes)
        nodeNames.push_back(node->getName());
    buildRows();
}

Ogre::SceneNode* ObjectSummaryEditor::findNode(const std::string& nodeName) const
{
    Ogre::SceneManager* scene = engine.getSceneManager();
    return scene && scene->hasSceneNode(nodeName) ? scene->getSceneNode(nodeName) : nullptr;
}

void ObjectSummaryEditor::buildRows()
{
    position = rotation = scale = nullptr;
    if (nodeNames.size() != 1)
    {
        addProperty(readOnlyRow(this, "Selection", std::to_string(nodeNames.size()) + " objects selected"));
        return;
    }
    Ogre::SceneNode* node = findNode(nodeNames.front());
    if (!node)
        return;
    GameObject* object = asGameObject(node);
    addProperty(readOnlyRow(this, "Name", object ? object->getAlias() : node->getName()));

    Property* transform = new Property(this, "Transform");
    position = readOnlyRow(this, "Position", "");
    rotation = readOnlyRow(this, "Rotation", "");
    scale = readOnlyRow(this, "Scale", "");
    for (PropString* row : {position, rotation, scale})
        transform->addChild(row);
    addProperty(transform);

    for (Ogre::MovableObject* attached : node->getAttachedObjects())
        addProperty(new Property(this, attached->getMovableType()));
    if (object)
        for (Ogre::Component* component : object->components)
            addProperty(new Property(this, component->getComponentTypeName()));
}

void ObjectSummaryEditor::update()
{
    if (position)
        if (Ogre::SceneNode* node = findNode(nodeNames.front()))
        {
            position->setValue(vectorText(node->getPosition()));
            rotation->setValue(vectorText(eulerDegrees(node->getOrientation())));
            scale->setValue(vectorText(node->getScale()));
        }
    PropertyEditor::update();
}

void ObjectSummaryEditor::updateEditor()
{
    if (inspectorWindow)
        inspectorWindow->queueRebuild(*this, [](PropertyEditor& editor)
                                      { static_cast<ObjectSummaryEditor&>(editor).buildRows(); });
}
