#pragma once

#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
}

// Which inspector panel shows a selection, named for the kind of object it edits.
enum class InspectorPanel
{
    None, // nothing selected
    Object,
    Entity,
    Light,
    Camera,
    ParticleSystem,
    UICanvas,
    UIButton,
    UIText,
    UIImage,
};

// Whether the selection is all of one kind: each node's first object is of `movableType`; bare nodes are ignored.
bool selectionHasObjectType(const std::string& movableType, const std::vector<Ogre::SceneNode*>& nodes);
// The panel for a selection: that of its kind, or the object panel when the kinds are mixed.
InspectorPanel chooseInspectorPanel(const std::vector<Ogre::SceneNode*>& nodes);
