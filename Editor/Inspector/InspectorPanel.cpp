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
    // First match wins; a selection of nodes with nothing attached matches every entry, so "Empty" leads.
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
    for (const auto& entry : table)
        if (selectionHasObjectType(entry.movableType, nodes))
            return entry.panel;
    return InspectorPanel::Object;
}
