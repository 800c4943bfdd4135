/*
 * Passes a subclass's instances on to the current target page, and drops them when either page or
 * entity is null.
 */
#include "Libraries/Forests/PageLoader.h"

#include "Libraries/Forests/GeometryPage.h"

namespace Forests
{
void PageLoader::addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                           const Ogre::Vector3& scale, const Ogre::ColourValue& colour)
{
    if (targetPage && entity)
        targetPage->addEntity(entity, position, rotation, scale, colour);
}
}
