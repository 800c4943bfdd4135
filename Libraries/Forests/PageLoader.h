#pragma once

#include "Libraries/Forests/Bounds.h"

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

namespace Ogre
{
class Entity;
}

namespace Forests
{
class GeometryPage;

// The page being filled: its rectangle and centre (world units) and its grid position.
struct PageInfo
{
    TBounds bounds;
    Ogre::Vector3 centrePoint = Ogre::Vector3::ZERO;
    int xIndex = 0;
    int zIndex = 0;
};

// Fills pages with instances on demand; a paged geometry calls `loadPage` for every page that comes into range.
class PageLoader
{
public:
    virtual ~PageLoader() = default;
    virtual void loadPage(PageInfo& page) = 0;
    virtual void unloadPage(PageInfo&) {}
    // Once per paging update, before pages load (animation and the like), with the seconds since the last one.
    virtual void frameUpdate(float) {}

    // The page that `addEntity` fills; set by the detail level around each `loadPage` call.
    void setTargetPage(GeometryPage* page) { targetPage = page; }

protected:
    void addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                   const Ogre::Vector3& scale, const Ogre::ColourValue& colour = Ogre::ColourValue::White);

private:
    GeometryPage* targetPage = nullptr;
};
}
