#pragma once

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

namespace Ogre
{
class Entity;
}

namespace Forests
{
class PagedGeometry;

// One square page of a detail level: the page loader fills it with entities, the detail level shows, hides and
// unloads it as the camera moves.
class GeometryPage
{
public:
    virtual ~GeometryPage() = default;

    // Called once before the first fill, with the page's centre (world units, height 0).
    virtual void init(PagedGeometry* geometry, const Ogre::Vector3& centre) = 0;
    // One instance of the entity's mesh at a world position.
    virtual void addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                           const Ogre::Vector3& scale, const Ogre::ColourValue& colour) = 0;
    // After a fill: turn what was added into what is drawn.
    virtual void build() {}
    virtual void removeEntities() = 0;
    virtual void setVisible(bool visible) = 0;
    // Number of instances the page holds now.
    virtual std::size_t getInstanceCount() const = 0;

    int xIndex = 0; // page column: the page covers [xIndex, xIndex + 1) × page size along x
    int zIndex = 0; // page row, the same along z
    bool loaded = false;
    bool visible = false;
    // A kept page is not unloaded when it has been out of range longer than the cache time-out.
    bool keptLoaded = false;
    float inactiveTime = 0.0f; // seconds out of range
};
}
