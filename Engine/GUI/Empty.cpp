/*
 * Gives the empty object its type name and a null bounding box, which adds nothing to the bounds
 * of its scene node.
 */
#include "Engine/GUI/Empty.h"

const Ogre::String Empty::MOVABLE_TYPE_NAME = "Empty";
const Ogre::String Empty::PLACEHOLDER_RECORD_KEY = "placeholderRecord";

Empty::Empty(const Ogre::String& name) : Ogre::MovableObject(name) {}

Empty::~Empty() = default;

const Ogre::String& Empty::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

const Ogre::AxisAlignedBox& Empty::getBoundingBox() const
{
    return Ogre::AxisAlignedBox::BOX_NULL;
}
