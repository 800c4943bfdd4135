#include "Libraries/Forests/BatchPage.h"

#include "Libraries/Forests/PagedGeometry.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>

namespace Forests
{
BatchPage::~BatchPage()
{
    removeEntities();
    if (pageNode)
        sceneManager->destroySceneNode(pageNode);
}

void BatchPage::init(PagedGeometry* geometry, const Ogre::Vector3&)
{
    sceneManager = geometry->getSceneManager();
    // The "_gizmo" suffix keeps the pages out of scene files and the hierarchy, like the engine's other own nodes.
    pageNode = geometry->getSceneNode()->createChildSceneNode("PagedGeometry_" + geometry->getName() + "_page_" +
                                                              std::to_string(xIndex) + "_" + std::to_string(zIndex) +
                                                              "_gizmo");
    pageNode->setVisible(false);
}

void BatchPage::addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                          const Ogre::Vector3& scale, const Ogre::ColourValue&)
{
    Ogre::Entity* copy = sceneManager->createEntity(entity->getMesh());
    for (unsigned index = 0; index < copy->getNumSubEntities() && index < entity->getNumSubEntities(); ++index)
        copy->getSubEntity(index)->setMaterial(entity->getSubEntity(index)->getMaterial());
    copy->setRenderQueueGroup(entity->getRenderQueueGroup());
    Ogre::SceneNode* node = pageNode->createChildSceneNode(position, rotation);
    node->setScale(scale);
    node->attachObject(copy);
    instances.push_back(node);
}

void BatchPage::removeEntities()
{
    for (Ogre::SceneNode* node : instances)
    {
        while (node->numAttachedObjects() > 0)
        {
            Ogre::MovableObject* object = node->detachObject(static_cast<unsigned short>(0));
            sceneManager->destroyMovableObject(object);
        }
        sceneManager->destroySceneNode(node);
    }
    instances.clear();
}

void BatchPage::setVisible(bool visible)
{
    if (pageNode)
        pageNode->setVisible(visible);
}
}
