/*
 * Copies the triangles of an entity's mesh into plain vertex and index lists, placed by the given
 * transform. Vertices go first: one block for each sub-mesh that has its own, and a single block
 * for the shared ones, with the start of each block noted. A second pass copies the indices and
 * shifts them by their block's start, so the result reads as one mesh. A null entity gives empty
 * lists.
 */
#include "Engine/Components/EntityGeometry.h"

#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMesh.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

namespace
{
// Appends the positions of one vertex block, transformed.
void copyVertices(const Ogre::VertexData* data, const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                  const Ogre::Vector3& scale, std::vector<Ogre::Vector3>& out)
{
    if (!data)
        return;
    const Ogre::VertexElement* element = data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
    if (!element)
        return;
    const Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
    auto* base = static_cast<const unsigned char*>(buffer->lock(Ogre::HardwareBuffer::HBL_READ_ONLY));
    const std::size_t stride = buffer->getVertexSize();
    const unsigned char* vertex = base + data->vertexStart * stride;
    for (std::size_t index = 0; index < data->vertexCount; ++index, vertex += stride)
    {
        const float* xyz = nullptr;
        element->baseVertexPointerToElement(const_cast<unsigned char*>(vertex), &xyz);
        // Scale, rotation, then translation: (1, 0, 0) with scale 2, a quarter turn about +Y and
        // position (5, 0, 0) becomes (5, 0, -2).
        out.push_back(orientation * (Ogre::Vector3(xyz[0], xyz[1], xyz[2]) * scale) + position);
    }
    buffer->unlock();
}

// Indices in a sub-mesh count from the start of its own vertex block, so offset moves them: index
// 2 of a block starting at 8 becomes 10.
void copyIndices(const Ogre::IndexData* data, int offset, std::vector<int>& out)
{
    if (!data || !data->indexBuffer || data->indexCount < 3)
        return;
    const Ogre::HardwareIndexBufferSharedPtr& buffer = data->indexBuffer;
    const bool wide = buffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT;
    const void* base = buffer->lock(Ogre::HardwareBuffer::HBL_READ_ONLY);
    // Integer division drops an incomplete last triangle: 8 indices give 6.
    const std::size_t count = data->indexCount / 3 * 3;
    for (std::size_t index = 0; index < count; ++index)
    {
        const std::size_t at = data->indexStart + index;
        const unsigned int value =
            wide ? static_cast<const std::uint32_t*>(base)[at] : static_cast<const std::uint16_t*>(base)[at];
        out.push_back(static_cast<int>(value) + offset);
    }
    buffer->unlock();
}
}

EntityGeometry extractEntityGeometry(Ogre::Entity* entity, const Ogre::Vector3& position,
                                     const Ogre::Quaternion& orientation, const Ogre::Vector3& scale)
{
    EntityGeometry geometry;
    const Ogre::MeshPtr& mesh = entity ? entity->getMesh() : Ogre::MeshPtr();
    if (!mesh)
        return geometry;
    const bool skinned = entity->hasSkeleton() && entity->getSkeleton();
    // Refreshes the animated vertices before they are read below; otherwise the copy could show an
    // earlier pose.
    if (skinned)
        entity->_updateAnimation();
    // -1 means the shared block has not been copied; 0 cannot, as it is a valid start when the
    // first sub-mesh uses shared vertices.
    int sharedOffset = -1;
    std::vector<int> offsets(mesh->getNumSubMeshes(), 0);
    for (unsigned short index = 0; index < mesh->getNumSubMeshes(); ++index)
    {
        const Ogre::SubMesh* subMesh = mesh->getSubMesh(index);
        if (subMesh->useSharedVertices)
        {
            if (sharedOffset < 0)
            {
                sharedOffset = static_cast<int>(geometry.vertices.size());
                const Ogre::VertexData* data = skinned && entity->_getSkelAnimVertexData()
                                                   ? entity->_getSkelAnimVertexData()
                                                   : mesh->sharedVertexData;
                copyVertices(data, position, orientation, scale, geometry.vertices);
            }
            offsets[index] = sharedOffset;
            continue;
        }
        offsets[index] = static_cast<int>(geometry.vertices.size());
        Ogre::SubEntity* subEntity = entity->getSubEntity(index);
        // Falls back to the mesh's stored vertices when the sub-entity has no skinned copy.
        const Ogre::VertexData* data =
            skinned && subEntity->_getSkelAnimVertexData() ? subEntity->_getSkelAnimVertexData() : subMesh->vertexData;
        copyVertices(data, position, orientation, scale, geometry.vertices);
    }
    for (unsigned short index = 0; index < mesh->getNumSubMeshes(); ++index)
        copyIndices(mesh->getSubMesh(index)->indexData, offsets[index], geometry.indices);
    return geometry;
}
