/*
 * Builds the quad, cone and sphere that stand for lights as vertex and index data in hardware
 * buffers, and finds a camera's far corner in view space. Each shape function first declares its
 * vertex layout, then has a shared helper create and bind a buffer of the matching size, and last
 * writes the numbers into it. The caller hands in vertex data with an empty declaration, because
 * the elements are appended to what is there. Indices are 16-bit, so a shape can address at most
 * 65536 vertices.
 */
#include "Engine/DeferredShading/LightGeometry.h"

#include <OgreCamera.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMath.h>
#include <OgreVector.h>
#include <OgreVertexIndexData.h>

#include <cmath>

namespace
{
// The declaration must be complete before this call, since the stride is the summed size of the
// elements of source 0: 12 bytes for a position alone, 32 with a normal and texture coordinates.
Ogre::HardwareVertexBufferSharedPtr bindVertexBuffer(Ogre::VertexData* vertexData, size_t vertexCount)
{
    vertexData->vertexStart = 0;
    vertexData->vertexCount = vertexCount;
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexData->vertexDeclaration->getVertexSize(0), vertexCount, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
        false);
    vertexData->vertexBufferBinding->setBinding(0, buffer);
    return buffer;
}

Ogre::HardwareIndexBufferSharedPtr bindIndexBuffer(Ogre::IndexData* indexData, size_t indexCount)
{
    indexData->indexStart = 0;
    indexData->indexCount = indexCount;
    indexData->indexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        Ogre::HardwareIndexBuffer::IT_16BIT, indexCount, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false);
    return indexData->indexBuffer;
}
}

void createQuad(Ogre::VertexData* vertexData)
{
    vertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    Ogre::HardwareVertexBufferSharedPtr buffer = bindVertexBuffer(vertexData, 4);
    // Four corners of three floats fill the 48 bytes of the buffer. There are no indices, so this
    // order alone forms the two triangles.
    const float corners[] = {-1, 1, -1, -1, -1, -1, 1, 1, -1, 1, -1, -1};
    buffer->writeData(0, sizeof(corners), corners, true);
}

// Vertex 0 is the apex and vertices 1 to n go round the base. At least three base vertices are
// needed to enclose a volume.
void createCone(Ogre::VertexData* vertexData, Ogre::IndexData* indexData, float radius, float height,
                int verticesInBase)
{
    const int n = verticesInBase;
    vertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    Ogre::HardwareVertexBufferSharedPtr vertexBuffer = bindVertexBuffer(vertexData, n + 1);
    auto* vertex = static_cast<float*>(vertexBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    *vertex++ = 0.0f;
    *vertex++ = 0.0f;
    *vertex++ = 0.0f;
    const float step = Ogre::Math::TWO_PI / n;
    for (int k = 1; k <= n; ++k)
    {
        const float theta = (k - 1) * step;
        *vertex++ = std::cos(theta) * radius;
        *vertex++ = height;
        *vertex++ = std::sin(theta) * radius;
    }

    // The side takes n triangles and the base n - 2, so 3n + 3(n - 2) = 6n - 6 indices; 20 base
    // vertices give 60 + 54 = 114.
    Ogre::HardwareIndexBufferSharedPtr indexBuffer = bindIndexBuffer(indexData, 6 * n - 6);
    auto* index = static_cast<Ogre::uint16*>(indexBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    // The modulo closes the side: with n = 20 the last triangle is 0, 20, 1.
    for (int j = 0; j < n; ++j)
    {
        *index++ = 0;
        *index++ = static_cast<Ogre::uint16>(j % n + 1);
        *index++ = static_cast<Ogre::uint16>((j + 1) % n + 1);
    }
    // The base is a fan around vertex 1. It takes i + 3 before i + 2 so that the base faces
    // outwards like the side; the last step, i = n - 3, reaches vertex n.
    for (int i = 0; i <= n - 3; ++i)
    {
        *index++ = 1;
        *index++ = static_cast<Ogre::uint16>(i + 3);
        *index++ = static_cast<Ogre::uint16>(i + 2);
    }

    vertexBuffer->unlock();
    indexBuffer->unlock();
}

void createSphere(Ogre::VertexData* vertexData, Ogre::IndexData* indexData, float radius, int rings, int segments,
                  bool normals, bool textureCoordinates)
{
    Ogre::VertexDeclaration* declaration = vertexData->vertexDeclaration;
    size_t offset = declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION).getSize();
    if (normals)
        offset += declaration->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_NORMAL).getSize();
    if (textureCoordinates)
        declaration->addElement(0, offset, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);

    // The first and last vertex of a ring share a position but differ in their u coordinate (0 and
    // 1), hence segments + 1 vertices per ring.
    Ogre::HardwareVertexBufferSharedPtr vertexBuffer = bindVertexBuffer(vertexData, (rings + 1) * (segments + 1));
    auto* vertex = static_cast<float*>(vertexBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    Ogre::HardwareIndexBufferSharedPtr indexBuffer = bindIndexBuffer(indexData, 6 * rings * (segments + 1));
    auto* index = static_cast<Ogre::uint16*>(indexBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));

    const float ringAngle = Ogre::Math::PI / rings;
    const float segmentAngle = Ogre::Math::TWO_PI / segments;
    Ogre::uint16 v = 0;
    for (int ring = 0; ring <= rings; ++ring)
    {
        const float r0 = radius * std::sin(ring * ringAngle);
        const float y0 = radius * std::cos(ring * ringAngle);
        for (int seg = 0; seg <= segments; ++seg)
        {
            const float x0 = r0 * std::sin(seg * segmentAngle);
            const float z0 = r0 * std::cos(seg * segmentAngle);
            *vertex++ = x0;
            *vertex++ = y0;
            *vertex++ = z0;
            // The floats must follow in the order of the declaration: position, normal, texture
            // coordinates.
            if (normals)
            {
                Ogre::Vector3 normal(x0, y0, z0);
                normal.normalise();
                *vertex++ = normal.x;
                *vertex++ = normal.y;
                *vertex++ = normal.z;
            }
            if (textureCoordinates)
            {
                *vertex++ = static_cast<float>(seg) / segments;
                *vertex++ = static_cast<float>(ring) / rings;
            }
            // The last ring starts no triangles, as there is no ring below it. With 4 segments, v
            // = 6 gives 11, 6, 10 and 11, 7, 6. At both ends of a ring one triangle collapses: v =
            // 5 gives 10, 5, 9, where 5 and 9 coincide.
            if (ring != rings)
            {
                *index++ = static_cast<Ogre::uint16>(v + segments + 1);
                *index++ = v;
                *index++ = static_cast<Ogre::uint16>(v + segments);
                *index++ = static_cast<Ogre::uint16>(v + segments + 1);
                *index++ = static_cast<Ogre::uint16>(v + 1);
                *index++ = v;
                ++v;
            }
        }
    }

    vertexBuffer->unlock();
    indexBuffer->unlock();
}

Ogre::Vector3 viewSpaceFarCorner(Ogre::Camera* camera)
{
    // Corner 4 is the far top-right one in OGRE's order. The argument true asks for the camera's
    // own view matrix, even when a separate culling frustum is set.
    return camera->getViewMatrix(true) * camera->getWorldSpaceCorners()[4];
}
