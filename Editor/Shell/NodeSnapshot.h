#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct SScene;

namespace Ogre
{
class SceneManager;
class SceneNode;
}

// A scene node with its subtree, objects, components and scripts as scene records, with its place in the tree
// (parent's name, position among the siblings). Undo steps keep these instead of node pointers, so that undoing
// a creation or redoing a deletion can destroy the node and bring it back under its own names.
class NodeSnapshot
{
public:
    static NodeSnapshot capture(Ogre::SceneNode* node);

    // Builds the subtree again under the recorded parent, at its former place. Null when a node of that name
    // exists already or nothing could be built; a parent that is gone puts it at the top level.
    Ogre::SceneNode* restore(Ogre::SceneManager* sceneManager) const;

    const std::string& getName() const { return name; }

private:
    std::shared_ptr<const SScene> record;
    std::string name;
    std::string parentName;
    size_t position = 0; // index among the parent's children
};
