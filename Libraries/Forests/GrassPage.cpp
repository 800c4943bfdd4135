/*
 * Keeps one page's grass in the scene as a page node with a child node per entity, and tears it
 * down again. Calling init first is required, because addEntity hangs its nodes below the page
 * node made there. Visibility goes through the page node, or through each grass node once a node
 * enabler is set.
 */
#include "Libraries/Forests/GrassPage.h"

#include "Libraries/Forests/PagedGeometry.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace Forests
{
GrassPage::~GrassPage()
{
    // Child nodes go before their parent. A page that was never initialised has neither, so the
    // scene manager is not touched.
    removeEntities();
    if (pageNode)
        sceneManager->destroySceneNode(pageNode);
}

void GrassPage::init(PagedGeometry* geometry, const Ogre::Vector3& pageCentre)
{
    sceneManager = geometry->getSceneManager();
    centre = pageCentre;
    // The "_gizmo" suffix keeps the pages out of scene files and the hierarchy, like the engine's other own nodes.
    pageNode = geometry->getSceneNode()->createChildSceneNode("PagedGeometry_" + geometry->getName() + "_page_" +
                                                              std::to_string(xIndex) + "_" + std::to_string(zIndex) +
                                                              "_gizmo");
    if (!nodeEnabler)
        pageNode->setVisible(false);
}

void GrassPage::addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                          const Ogre::Vector3& scale, const Ogre::ColourValue&)
{
    Ogre::SceneNode* node = pageNode->createChildSceneNode(position, rotation);
    node->setScale(scale);
    node->attachObject(entity);
    nodes.push_back(node);
}

void GrassPage::removeEntities()
{
    for (Ogre::SceneNode* node : nodes)
    {
        while (node->numAttachedObjects() > 0)
        {
            auto* entity = static_cast<Ogre::Entity*>(node->detachObject(static_cast<unsigned short>(0)));
            // Taken before the entity is destroyed, as the mesh is reached through it. Each mesh
            // was built for one page, so removing it affects no other.
            const Ogre::MeshPtr mesh = entity->getMesh();
            sceneManager->destroyEntity(entity);
            if (mesh)
                Ogre::MeshManager::getSingleton().remove(mesh->getHandle());
        }
        sceneManager->destroySceneNode(node);
    }
    nodes.clear();
}

GrassPage::NodeEnabler GrassPage::nodeEnabler = nullptr;

void GrassPage::setVisible(bool visible)
{
    if (!nodeEnabler)
    {
        if (pageNode)
            pageNode->setVisible(visible);
        return;
    }
    // Nodes added later keep their own state until the next call.
    for (Ogre::SceneNode* node : nodes)
        nodeEnabler(node, visible);
}
}
