/*
 * Turns a ray into the object it hits in two stages: a scene query collects candidates by bounding
 * box, then their triangles are copied out of the mesh buffers into world space and intersected
 * one by one. Widgets are converted to a temporary mesh so that they take the same path as
 * entities, while icons are answered from their box alone. The vertex and index lists are local to
 * a cast and refilled for each candidate, and a negative distance stands for no hit yet.
 */
#include "Editor/SceneTools/RayPicker.h"

#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwareBuffer.h>
#include <OgreManualObject.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSceneQuery.h>
#include <OgreSubMesh.h>
#include <OgreViewport.h>

#include <cstring>

namespace
{
// Ray-query results copied out, nearest bounding box first, so that the query is gone before they are walked.
std::vector<Ogre::RaySceneQueryResultEntry> queryRay(Ogre::SceneManager* sceneManager, const Ogre::Ray& ray,
                                                     uint32_t typeMask, uint32_t queryMask)
{
    Ogre::RaySceneQuery* query = sceneManager->createRayQuery(ray, 0xFFFFFFFF);
    // Sorted by distance; the 0 sets no limit on the number of results.
    query->setSortByDistance(true, 0);
    query->setQueryTypeMask(typeMask);
    query->setQueryMask(queryMask);
    std::vector<Ogre::RaySceneQueryResultEntry> entries;
    try
    {
        const Ogre::RaySceneQueryResult& result = query->execute();
        // The result list belongs to the query and dies with it, hence the copy. The movables it
        // points to stay the scene's.
        entries.assign(result.begin(), result.end());
    }
    catch (...)
    {
        // The scene manager owns the query until told to destroy it, so a throwing execute has to
        // release it here as well.
        sceneManager->destroyQuery(query);
        throw;
    }
    sceneManager->destroyQuery(query);
    return entries;
}

// The nearest front-facing triangle hit along the ray; negative when none is.
float nearestTriangle(const Ogre::Ray& ray, const std::vector<Ogre::Vector3>& vertices,
                      const std::vector<uint32_t>& indices)
{
    float nearest = -1.0f;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        // The last two arguments accept hits on the triangle's positive side and reject its back,
        // so a ray starting inside a closed mesh passes out through it.
        const std::pair<bool, Ogre::Real> hit = Ogre::Math::intersects(
            ray, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]], true, false);
        if (hit.first && (nearest < 0.0f || hit.second < nearest))
            nearest = hit.second;
    }
    return nearest;
}

// Writes one world-space position per vertex to `out`, which must have room for `vertexCount` of
// them. Vertices that cannot be read keep what the caller put there, the origin in
// `getMeshInformation`.
void readPositions(const Ogre::VertexData* data, const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                   const Ogre::Vector3& scale, Ogre::Vector3* out)
{
    const Ogre::VertexElement* element = data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
    if (!element)
        return;
    Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
    std::vector<unsigned char> bytes(buffer->getSizeInBytes());
    buffer->readData(0, bytes.size(), bytes.data());
    const size_t stride = buffer->getVertexSize();
    for (size_t k = 0; k < data->vertexCount; ++k)
    {
        // Elements are interleaved, so a vertex is found by stride and its position by the
        // element's offset within it: with start 10, k = 2, a stride of 32 and an element offset
        // of 12, the bytes begin at 12 * 32 + 12 = 396.
        const size_t offset = (data->vertexStart + k) * stride + element->getOffset();
        if (offset + 3 * sizeof(float) > bytes.size())
            break;
        float xyz[3];
        std::memcpy(xyz, bytes.data() + offset, sizeof(xyz));
        // Scale comes first, along the mesh's own axes, then rotation, then translation; another
        // order would skew or displace a scaled, turned node.
        out[k] = orientation * (Ogre::Vector3(xyz[0], xyz[1], xyz[2]) * scale) + position;
    }
}
}

RayPicker::RayPicker(Ogre::SceneManager* manager, Ogre::Camera* viewCamera)
    : sceneManager(manager), camera(viewCamera),
      typeMask(Ogre::SceneManager::ENTITY_TYPE_MASK | Ogre::SceneManager::FX_TYPE_MASK)
{
}

Ogre::MovableObject* RayPicker::raycast(const Ogre::Ray& ray, float& distance) const
{
    Ogre::MovableObject* result = nullptr;
    std::vector<Ogre::Vector3> vertices;
    std::vector<uint32_t> indices;
    // Boxes come nearest first, but a near box can hold a far triangle, so a triangle hit does not
    // end the loop: later candidates may still beat it.
    for (const Ogre::RaySceneQueryResultEntry& entry : queryRay(sceneManager, ray, typeMask, queryMask))
    {
        Ogre::MovableObject* object = entry.movable;
        // A query entry can describe world geometry instead of a movable, and then this pointer is
        // null.
        if (!object)
            continue;
        const std::string& type = object->getMovableType();
        Ogre::SceneNode* node = object->getParentSceneNode();
        if (type == "BillboardSet")
        {
            // An icon hangs on a child node of the object it stands for: the click answers with that object.
            Ogre::SceneNode* owner = node ? node->getParentSceneNode() : nullptr;
            if (!owner || owner->numAttachedObjects() == 0)
                continue;
            // An icon has no triangles to test, so the distance to its bounding box serves as the
            // hit, and the search ends here.
            distance = entry.distance;
            return owner->getAttachedObject(0);
        }
        // The triangles are placed by the node's derived transform, so an object without a node
        // cannot be tested.
        if (!node)
            continue;
        if (type == "Entity")
        {
            const Ogre::MeshPtr& mesh = static_cast<Ogre::Entity*>(object)->getMesh();
            getMeshInformation(mesh.get(), vertices, indices, node->_getDerivedPosition(),
                               node->_getDerivedOrientation(), node->_getDerivedScale());
            // The entity's nearest triangle, not its first one in index order, competes with the others.
            const float hit = nearestTriangle(ray, vertices, indices);
            if (hit >= 0.0f && (distance <= 0.0f || distance > hit))
            {
                distance = hit;
                result = object;
            }
        }
        else if (type == "UIButton" || type == "UIText" || type == "UIImage")
        {
            auto* widget = static_cast<Ogre::ManualObject*>(object);
            Ogre::MeshPtr mesh;
            try
            {
                // The mesh is registered under the widget's own name. Conversion throws when, for
                // instance, the widget has no geometry yet, and such a widget is passed over.
                mesh = widget->convertToMesh(widget->getName(), "Assets");
            }
            catch (const Ogre::Exception&)
            {
                continue;
            }
            if (!mesh)
                continue;
            getMeshInformation(mesh.get(), vertices, indices, node->_getDerivedPosition(),
                               node->_getDerivedOrientation(), node->_getDerivedScale());
            // The triangles are already copied, so the mesh can go. Left registered, it would hold
            // the name and make the next conversion of this widget fail.
            Ogre::MeshManager::getSingleton().remove(mesh);
            const float hit = nearestTriangle(ray, vertices, indices);
            if (hit >= 0.0f && (distance < 0.0f || distance > hit))
            {
                distance = hit;
                result = object;
            }
        }
    }
    if (!(distance >= 0.0f))
        result = nullptr;
    return result;
}

Ogre::MovableObject* RayPicker::raycastFromScreen(float x, float y, float& distance) const
{
    const Ogre::Viewport* viewport = camera->getViewport();
    // Guards the divisions below. `distance` keeps its entry value when this returns.
    if (!viewport || viewport->getActualWidth() <= 0 || viewport->getActualHeight() <= 0)
        return nullptr;
    // The camera takes viewport fractions from the top left: pixel (400, 150) in an 800 by 600
    // viewport becomes (0.5, 0.25).
    const Ogre::Ray ray =
        camera->getCameraToViewportRay(x / float(viewport->getActualWidth()), y / float(viewport->getActualHeight()));
    return raycast(ray, distance);
}

Ogre::Entity* RayPicker::raycastEntities(const Ogre::Ray& ray, float& distance, float maxDistance,
                                         bool lightmapStaticOnly) const
{
    std::vector<Ogre::Vector3> vertices;
    std::vector<uint32_t> indices;
    for (const Ogre::RaySceneQueryResultEntry& entry : queryRay(sceneManager, ray, typeMask, queryMask))
    {
        Ogre::MovableObject* object = entry.movable;
        // A mesh lies inside its box, so a box that starts beyond the limit cannot hold a triangle
        // within it.
        if (!object || object->getMovableType() != "Entity" || entry.distance > maxDistance)
            continue;
        Ogre::SceneNode* node = object->getParentSceneNode();
        if (!node || Engine::isEditorObject(node))
            continue;
        if (lightmapStaticOnly)
        {
            const GameObject* gameObject = dynamic_cast<const GameObject*>(node);
            if (!gameObject || !gameObject->lightmapStatic)
                continue;
        }
        getMeshInformation(static_cast<Ogre::Entity*>(object)->getMesh().get(), vertices, indices,
                           node->_getDerivedPosition(), node->_getDerivedOrientation(), node->_getDerivedScale());
        // Stops at the first triangle in index order that is near enough, so `distance` is that
        // triangle's and the rest of the mesh is not compared.
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            const std::pair<bool, Ogre::Real> hit = Ogre::Math::intersects(
                ray, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]], true, false);
            if (hit.first && hit.second < maxDistance)
            {
                distance = hit.second;
                return static_cast<Ogre::Entity*>(object);
            }
        }
    }
    return nullptr;
}

// Works in two passes over the submeshes: the first sizes the lists, the second fills them. Both
// must advance in the same way, or the offsets would leave the vertex list. Earlier contents of
// the lists are dropped.
void RayPicker::getMeshInformation(const Ogre::Mesh* mesh, std::vector<Ogre::Vector3>& vertices,
                                   std::vector<uint32_t>& indices, const Ogre::Vector3& position,
                                   const Ogre::Quaternion& orientation, const Ogre::Vector3& scale)
{
    vertices.clear();
    indices.clear();
    size_t vertexCount = 0;
    size_t indexCount = 0;
    bool sharedCounted = false;
    for (const Ogre::SubMesh* submesh : mesh->getSubMeshes())
    {
        if (submesh->useSharedVertices)
        {
            // Several submeshes may use the shared vertices, which are stored once and so counted
            // once.
            if (!sharedCounted && mesh->sharedVertexData)
                vertexCount += mesh->sharedVertexData->vertexCount;
            sharedCounted = true;
        }
        else if (submesh->vertexData)
            vertexCount += submesh->vertexData->vertexCount;
        indexCount += submesh->indexData->indexCount;
    }
    vertices.assign(vertexCount, Ogre::Vector3::ZERO);
    indices.reserve(indexCount);

    bool sharedAdded = false;
    size_t offset = 0;
    size_t sharedOffset = 0;
    for (const Ogre::SubMesh* submesh : mesh->getSubMeshes())
    {
        const Ogre::VertexData* data = submesh->useSharedVertices ? mesh->sharedVertexData : submesh->vertexData;
        // Kept apart from `offset`, because this submesh's indices still need the start of its
        // vertices after they have been added.
        size_t nextOffset = offset;
        if (data && (!submesh->useSharedVertices || !sharedAdded))
        {
            if (submesh->useSharedVertices)
            {
                sharedAdded = true;
                sharedOffset = offset;
            }
            readPositions(data, position, orientation, scale, vertices.data() + offset);
            nextOffset += data->vertexCount;
        }

        const Ogre::IndexData* indexData = submesh->indexData;
        const Ogre::HardwareIndexBufferSharedPtr& buffer = indexData->indexBuffer;
        if (buffer && indexData->indexCount >= 3)
        {
            std::vector<unsigned char> bytes(buffer->getSizeInBytes());
            buffer->readData(0, bytes.size(), bytes.data());
            const bool wide = buffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT;
            // Indices count from the start of their own vertex data. Take submeshes with 4 own
            // vertices, 10 shared, the same shared again, then 6 own: their bases are 0, 4, 4 and
            // 14, in a list of 20.
            const size_t base = submesh->useSharedVertices ? sharedOffset : offset;
            // Whole triangles only: 10 indices give 9.
            const size_t count = indexData->indexCount / 3 * 3;
            for (size_t k = 0; k < count; ++k)
            {
                const size_t at = indexData->indexStart + k;
                uint32_t index = 0;
                // The check covers the last byte of the index: at = 5 needs 24 bytes when wide and
                // 12 when not. Running past the buffer ends this submesh.
                if (wide && (at + 1) * 4 <= bytes.size())
                    std::memcpy(&index, bytes.data() + at * 4, 4);
                else if (!wide && (at + 1) * 2 <= bytes.size())
                {
                    uint16_t shortIndex = 0;
                    std::memcpy(&shortIndex, bytes.data() + at * 2, 2);
                    index = shortIndex;
                }
                else
                    break;
                const size_t global = index + base;
                // An index past the vertices is a broken mesh: its triangle is left out rather than read beyond.
                indices.push_back(global < vertexCount ? uint32_t(global) : 0);
            }
        }
        offset = nextOffset;
    }
    indices.resize(indices.size() / 3 * 3);
}
