#pragma once

#include <cstddef>

namespace Ogre
{
class Node;
}

// A node's place among its parent's children, which decides the order of the hierarchy and of saved scenes.
namespace NodeOrder
{
// The node's index in its parent's child list; 0 without a parent.
size_t positionAmongSiblings(const Ogre::Node* node);
// Makes `node` child number `position` of `parent` (at most the end). OGRE only appends, so the later siblings
// are taken off and appended again after it.
void insertChildAt(Ogre::Node* parent, Ogre::Node* node, size_t position);
// Takes the node from its parent keeping its siblings' order: OGRE's own removal moves the last child into the gap.
void detach(Ogre::Node* node);
}
