/*
 * Turns the mesh of the node's first attached entity into a Bullet shape, either a convex hull or
 * a triangle mesh. The mesh is read into one vertex list and one index list, the mean of the
 * vertices becomes the collider's offset, and the shape is built around that point. Construction,
 * setConvex and direct calls all go through rebuildShape, which swaps the shape by way of the base
 * class. A triangle-mesh shape reads from the triangle store kept beside it, so the store has to
 * outlive the shape.
 */
#include "Engine/Components/MeshCollider.h"

#include "Engine/Components/PhysicsSupport.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

const std::string MeshCollider::COMPONENT_TYPE = "MeshCollider";

namespace
{
struct MeshGeometry
{
    std::vector<Ogre::Vector3> vertices;
    std::vector<uint32_t> indices; // whole triangles only
};

void appendVertices(const Ogre::VertexData* data, std::vector<Ogre::Vector3>& vertices)
{
    const Ogre::VertexElement* element = data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
    if (!element)
        return;
    const Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
    // The guard unlocks the buffer on leaving the scope, even if growing the vector throws.
    const Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
    const auto* bytes = static_cast<const unsigned char*>(lock.pData) + data->vertexStart * buffer->getVertexSize();
    for (std::size_t index = 0; index < data->vertexCount; ++index, bytes += buffer->getVertexSize())
    {
        float* position = nullptr;
        element->baseVertexPointerToElement(const_cast<unsigned char*>(bytes), &position);
        vertices.emplace_back(position[0], position[1], position[2]);
    }
}

void appendIndices(const Ogre::IndexData* data, uint32_t base, std::vector<uint32_t>& indices)
{
    const Ogre::HardwareIndexBufferSharedPtr& buffer = data->indexBuffer;
    if (!buffer || data->indexCount < 3)
        return;
    // Rounds down to whole triangles, so 10 indices give 9 and rebuildShape can read them in
    // threes.
    const std::size_t count = data->indexCount / 3 * 3;
    const Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
    if (buffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT)
    {
        const auto* source = static_cast<const uint32_t*>(lock.pData) + data->indexStart;
        for (std::size_t index = 0; index < count; ++index)
            indices.push_back(source[index] + base);
        return;
    }
    const auto* source = static_cast<const uint16_t*>(lock.pData) + data->indexStart;
    for (std::size_t index = 0; index < count; ++index)
        indices.push_back(source[index] + base);
}

// The mesh's own space: the shared vertices once, every sub-mesh's own vertices after them.
MeshGeometry readMesh(const Ogre::Mesh& mesh)
{
    MeshGeometry geometry;
    bool sharedRead = false;
    uint32_t sharedStart = 0;
    for (unsigned short index = 0; index < mesh.getNumSubMeshes(); ++index)
    {
        const Ogre::SubMesh* sub = mesh.getSubMesh(index);
        uint32_t base;
        if (sub->useSharedVertices)
        {
            if (!mesh.sharedVertexData)
                continue;
            // The shared block need not come first: after a sub-mesh with 4 vertices of its own it
            // starts at 4, and shared index 2 becomes 6.
            if (!sharedRead)
            {
                sharedStart = static_cast<uint32_t>(geometry.vertices.size());
                appendVertices(mesh.sharedVertexData, geometry.vertices);
                sharedRead = true;
            }
            base = sharedStart;
        }
        else
        {
            if (!sub->vertexData)
                continue;
            base = static_cast<uint32_t>(geometry.vertices.size());
            appendVertices(sub->vertexData, geometry.vertices);
        }
        appendIndices(sub->indexData, base, geometry.indices);
    }
    return geometry;
}
}

MeshCollider::MeshCollider(Ogre::SceneNode* parent) : Collider(parent, meshColliderClass)
{
    // Reads whatever is attached at this moment; an entity attached afterwards needs another
    // rebuildShape call.
    rebuildShape();
}

// Defaulted here because destroying the unique_ptr needs the complete btTriangleMesh, which the
// header only declares.
MeshCollider::~MeshCollider() = default;

void MeshCollider::setConvex(bool value)
{
    convex = value;
    rebuildShape();
}

void MeshCollider::rebuildShape()
{
    const Ogre::Entity* entity = nullptr;
    if (parent && parent->numAttachedObjects() > 0 && parent->getAttachedObject(0)->getMovableType() == "Entity")
        entity = static_cast<const Ogre::Entity*>(parent->getAttachedObject(0));
    MeshGeometry geometry;
    if (entity && entity->getMesh())
        geometry = readMesh(*entity->getMesh());

    // Without vertices there is no centroid and no shape; the body is rebuilt without the old one.
    if (geometry.vertices.empty())
    {
        // The shape goes before its triangles, since it may still point into them.
        replaceShape(nullptr);
        triangles.reset();
        return;
    }

    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (const Ogre::Vector3& vertex : geometry.vertices)
        sum += vertex;
    // A plain mean over the vertices, with duplicates counted each time: x values 0, 0 and 3 give
    // 1.
    const Ogre::Vector3 centroid = sum * (1.0f / static_cast<float>(geometry.vertices.size()));
    // This can rebuild the body while the old shape is still in place, so that shape and its
    // triangles must still exist here.
    setOffset(centroid);

    std::unique_ptr<btTriangleMesh> newTriangles;
    btCollisionShape* newShape;
    if (convex)
    {
        auto* hull = new btConvexHullShape(nullptr, 0, 16);
        for (const Ogre::Vector3& vertex : geometry.vertices)
            hull->addPoint(toBullet(vertex - centroid), false); // the box is computed once, below
        hull->recalcLocalAabb();
        newShape = hull;
    }
    else
    {
        // A hull needs only points, but a triangle mesh needs at least one triangle; without one
        // the collider ends up with no shape.
        if (geometry.indices.empty())
        {
            replaceShape(nullptr);
            triangles.reset();
            return;
        }
        // 32-bit indices, three floats per vertex.
        newTriangles = std::make_unique<btTriangleMesh>(true, false);
        for (std::size_t index = 0; index + 2 < geometry.indices.size(); index += 3)
        {
            // The final false keeps duplicate vertices, which spares a search through the stored
            // ones for every corner.
            newTriangles->addTriangle(toBullet(geometry.vertices[geometry.indices[index]] - centroid),
                                      toBullet(geometry.vertices[geometry.indices[index + 1]] - centroid),
                                      toBullet(geometry.vertices[geometry.indices[index + 2]] - centroid), false);
        }
        // The shape keeps a pointer to the triangles and does not copy them; the flags ask for
        // compressed boxes and build the tree at once.
        auto* mesh = new btBvhTriangleMeshShape(newTriangles.get(), true, true);
        mesh->recalcLocalAabb();
        newShape = mesh;
    }
    // The old shape and its triangles go only once the body holds the new ones.
    std::unique_ptr<btTriangleMesh> oldTriangles = std::move(triangles);
    // For a hull newTriangles is null, so the member ends up empty.
    triangles = std::move(newTriangles);
    replaceShape(newShape);
}
