/*
 * Drives paging from a camera: each update first gives the page loader its frame work, then hands
 * the camera's position to the detail levels in the order they were added. The levels do the
 * loading and unloading, so reloading, hiding and keeping pages are loops over them. An update
 * does nothing without a camera, without a loader or while hidden.
 */
#include "Libraries/Forests/PagedGeometry.h"

#include "Libraries/Forests/PageLoader.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace Forests
{
PagedGeometry::PagedGeometry(Ogre::Camera* initialCamera, Ogre::SceneManager* manager, const std::string& geometryName,
                             float size, std::uint8_t queueGroup)
    : sceneManager(manager), name(geometryName), pageSize(size), renderQueueGroup(queueGroup)
{
    rootNode = sceneManager->getRootSceneNode()->createChildSceneNode("PagedGeometry_root_" + name);
    setCamera(initialCamera);
    timer.reset();
}

PagedGeometry::~PagedGeometry()
{
    // The levels go before the root node, which they can still reach through this object while
    // they are being destroyed.
    removeDetailLevels();
    if (rootNode)
        sceneManager->destroySceneNode(rootNode);
}

void PagedGeometry::setCamera(Ogre::Camera* newCamera)
{
    if (newCamera && newCamera->getSceneManager() != sceneManager)
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "The specified camera is from the wrong SceneManager",
                    "PagedGeometry::setCamera()");
    camera = newCamera;
}

void PagedGeometry::setPageLoader(PageLoader* loader)
{
    // Pages filled by another loader would never match the new one.
    reloadGeometry();
    pageLoader = loader;
}

void PagedGeometry::removeDetailLevels()
{
    detailLevels.clear();
}

void PagedGeometry::update()
{
    // Whole milliseconds to seconds, so 16 ms gives 0.016.
    const float elapsed = timer.getMilliseconds() / 1000.0f;
    timer.reset();
    update(elapsed);
}

void PagedGeometry::update(float elapsed)
{
    if (!camera || !pageLoader || !visible)
        return;
    pageLoader->frameUpdate(elapsed);
    // The world position, so that a camera attached to a moving node is followed too.
    const Ogre::Vector3 position = camera->getDerivedPosition();
    for (const auto& level : detailLevels)
        level->update(position, elapsed);
}

void PagedGeometry::reloadGeometry()
{
    for (const auto& level : detailLevels)
        level->unloadAll();
}

void PagedGeometry::keepAllPagesLoaded()
{
    if (!pageLoader)
        return;
    for (const auto& level : detailLevels)
        level->keepAllPagesLoaded();
}

void PagedGeometry::reloadGeometryPage(const Ogre::Vector3& position)
{
    for (const auto& level : detailLevels)
        level->unloadPageAt(position.x, position.z);
}

void PagedGeometry::setVisible(bool show)
{
    if (visible == show)
        return;
    visible = show;
    for (const auto& level : detailLevels)
        level->setAllVisible(show);
}
}
