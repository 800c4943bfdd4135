/*
 * Gathers a page's entities in an OGRE static geometry object and merges them into batches. init
 * comes first because it creates that object; addEntity then queues instances, build merges them,
 * and removeEntities empties the page so that it can be filled and built again.
 */
#include "Libraries/Forests/BatchPage.h"

#include "Libraries/Forests/PagedGeometry.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreSubMesh.h>
#include <OgreSceneManager.h>
#include <OgreStaticGeometry.h>

namespace Forests
{
BatchPage::~BatchPage()
{
    if (batch)
        sceneManager->destroyStaticGeometry(batch);
}

void BatchPage::init(PagedGeometry* geometry, const Ogre::Vector3& centre)
{
    sceneManager = geometry->getSceneManager();
    const float size = geometry->getPageSize();
    // Static geometry names must be unique within a scene manager, hence the geometry's name and
    // both page indices.
    batch = sceneManager->createStaticGeometry("PagedGeometry_" + geometry->getName() + "_page_" +
                                               std::to_string(xIndex) + "_" + std::to_string(zIndex));
    // One region for the whole page: instances that overhang its edge still land in the same batch.
    batch->setRegionDimensions(Ogre::Vector3(size * 4.0f, 1.0e6f, size * 4.0f));
    // The origin is the region's lowest corner: with size 100 and centre x 50 the region runs from
    // -150 to 250, around a page from 0 to 100.
    batch->setOrigin(Ogre::Vector3(centre.x - size * 2.0f, -0.5e6f, centre.z - size * 2.0f));
    batch->setRenderQueueGroup(geometry->getRenderQueueGroup());
    batch->setCastShadows(true);
}

void BatchPage::addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                          const Ogre::Vector3& scale, const Ogre::ColourValue&)
{
    // Static geometry merges index lists; a mesh without them cannot be batched and is left out.
    const Ogre::MeshPtr& mesh = entity->getMesh();
    // All submeshes are checked before anything is queued, so an entity goes in whole or not at
    // all.
    for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i)
    {
        const Ogre::SubMesh* subMesh = mesh->getSubMesh(i);
        if (!subMesh->indexData || !subMesh->indexData->indexBuffer)
            return;
    }
    batch->addEntity(entity, position, rotation, scale);
    ++instanceCount;
}

void BatchPage::build()
{
    if (instanceCount == 0 || built)
        return;
    batch->build();
    built = true;
    // Applies the visibility last asked for, since setVisible only records it while the page is
    // unbuilt.
    batch->setVisible(shown);
}

void BatchPage::removeEntities()
{
    // Empties the object but keeps it for the next fill; the destructor destroys it.
    if (batch)
        batch->reset();
    instanceCount = 0;
    built = false;
}

void BatchPage::setVisible(bool visible)
{
    shown = visible;
    if (batch && built)
        batch->setVisible(visible);
}

std::size_t BatchPage::getBatchCount() const
{
    if (!batch || !built)
        return 0;
    std::size_t count = 0;
    for (const auto& region : batch->getRegions())
    {
        for (Ogre::StaticGeometry::LODBucket* lod : region.second->getLODBuckets())
        {
            for (const auto& material : lod->getMaterialBuckets())
                count += material.second->getGeometryList().size();
        }
    }
    return count;
}
}
