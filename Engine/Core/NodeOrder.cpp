/*
 * Inserts and removes scene nodes while keeping their siblings in order. Both operations take the
 * later siblings off the parent, make the change at the end of the list, and append those siblings
 * again in their old order.
 */
#include "Engine/Core/NodeOrder.h"

#include <OgreNode.h>

#include <algorithm>
#include <vector>

namespace NodeOrder
{
size_t positionAmongSiblings(const Ogre::Node* node)
{
    const Ogre::Node* parent = node->getParent();
    if (!parent)
        return 0;
    const Ogre::Node::ChildNodeMap& siblings = parent->getChildren();
    return size_t(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
}

void insertChildAt(Ogre::Node* parent, Ogre::Node* node, size_t position)
{
    const Ogre::Node::ChildNodeMap& children = parent->getChildren();
    // A copy, because `children` refers to the parent's live list, which the removals change.
    // Inserting at 1 among A, B, C takes off B and C and yields A, node, B, C.
    std::vector<Ogre::Node*> later(children.begin() + std::min(position, children.size()), children.end());
    for (Ogre::Node* child : later)
        parent->removeChild(child);
    parent->addChild(node);
    for (Ogre::Node* child : later)
        parent->addChild(child);
}

void detach(Ogre::Node* node)
{
    Ogre::Node* parent = node->getParent();
    if (!parent)
        return;
    const Ogre::Node::ChildNodeMap& children = parent->getChildren();
    const auto at = std::find(children.begin(), children.end(), node);
    std::vector<Ogre::Node*> later(at + 1, children.end());
    for (Ogre::Node* child : later)
        parent->removeChild(child);
    parent->removeChild(node);
    for (Ogre::Node* child : later)
        parent->addChild(child);
}
}
