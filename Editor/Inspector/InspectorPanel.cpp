#include "Editor/Inspector/InspectorPanel.h"

#include <OgreMovableObject.h>
#include <OgreSceneNode.h>

bool selectionHasObjectType(const std::string& movableType, const std::vector<Ogre::SceneNode*>& nodes)
{
    for (Ogre::SceneNode* node : nodes)
        if (node->numAttachedObjects() > 0 && node->getAttachedObject(0)->getMovableType() != movableType)
            return false;
    return true;
}

InspectorPanel chooseInspectorPanel(const std::vector<Ogre::SceneNode*>& nodes)
{
    if (nodes.empty())
        return InspectorPanel::None;
    // A kind's entry matches when every node with an object has it first, so only one kind can match: that of the
    // first such node. One walk finds it, stopping at the first node of another kind. Nodes with nothing attached
    // match every entry, and "Empty" comes first.
    std::string kind;
    bool found = false;
    for (Ogre::SceneNode* node : nodes)
    {
        if (node->numAttachedObjects() == 0)
            continue;
        const std::string& type = node->getAttachedObject(0)->getMovableType();
        if (!found)
            kind = type;
        else if (type != kind)
            return InspectorPanel::Object;
        found = true;
    }
    static const struct
    {
        const char* movableType;
        InspectorPanel panel;
    } table[] = {
        {"Empty", InspectorPanel::Object},
        {"Entity", InspectorPanel::Entity},
        {"Light", InspectorPanel::Light},
        {"Camera", InspectorPanel::Camera},
        {"ParticleSystem", InspectorPanel::ParticleSystem},
        {"UICanvas", InspectorPanel::UICanvas},
        {"UIButton", InspectorPanel::UIButton},
        {"UIText", InspectorPanel::UIText},
        {"UIImage", InspectorPanel::UIImage},
    };
    if (!found)
        return InspectorPanel::Object;
    for (const auto& entry : table)
        if (kind == entry.movableType)
            return entry.panel;
    return InspectorPanel::Object;
}
