#include "Editor/SceneTools/SelectionOutlines.h"

#include "Editor/SceneTools/RayPicker.h"

#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreSceneNode.h>

#include <cstring>
#include <map>
#include <tuple>
#include <memory>
#include <unordered_map>

namespace MeshOutlines
{
namespace
{
// Forgets a mesh's outline when the mesh unloads or loads again: a reload may bring other geometry.
class Cache : public Ogre::Resource::Listener
{
public:
    struct Entry
    {
        std::weak_ptr<Ogre::Mesh> mesh; // a mesh made later at the same address is another mesh
        MeshOutline outline;
    };

    const MeshOutline& of(const Ogre::MeshPtr& mesh)
    {
        auto found = entries.find(mesh.get());
        if (found != entries.end() && found->second.mesh.lock() == mesh)
            return found->second.outline;
        // One listener a mesh for its life: OGRE offers no way to leave its list while it calls the list.
        std::weak_ptr<Ogre::Mesh>& listened = listening[mesh.get()];
        if (listened.lock() != mesh)
        {
            mesh->addListener(this);
            listened = mesh;
        }
        Entry& entry = entries[mesh.get()];
        entry.mesh = mesh;
        entry.outline = read(*mesh);
        return entry.outline;
    }

    void loadingComplete(Ogre::Resource* resource) override { entries.erase(static_cast<Ogre::Mesh*>(resource)); }
    void unloadingComplete(Ogre::Resource* resource) override { entries.erase(static_cast<Ogre::Mesh*>(resource)); }

    void forgetAll()
    {
        for (auto& listened : listening)
            if (Ogre::MeshPtr mesh = listened.second.lock())
                mesh->removeListener(this);
        entries.clear();
        listening.clear();
    }

    size_t size() const { return entries.size(); }

private:
    static MeshOutline read(const Ogre::Mesh& mesh)
    {
        std::vector<Ogre::Vector3> positions;
        std::vector<uint32_t> indices;
        RayPicker::getMeshInformation(&mesh, positions, indices, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY,
                                      Ogre::Vector3::UNIT_SCALE);
        MeshOutline outline;
        // Submeshes and split normals repeat a corner: each place is one vertex.
        std::map<std::tuple<float, float, float>, uint32_t> distinct;
        auto vertexAt = [&](uint32_t index)
        {
            const Ogre::Vector3 p = index < positions.size() ? positions[index] : Ogre::Vector3::ZERO;
            auto placed = distinct.emplace(std::make_tuple(p.x, p.y, p.z), uint32_t(outline.positions.size()));
            if (placed.second)
                outline.positions.push_back(p);
            return placed.first->second;
        };
        outline.triangles.reserve(indices.size() - indices.size() % 3);
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            for (size_t corner = 0; corner < 3; ++corner)
                outline.triangles.push_back(vertexAt(indices[i + corner]));
        return outline;
    }

    std::unordered_map<const Ogre::Mesh*, Entry> entries;
    std::unordered_map<const Ogre::Mesh*, std::weak_ptr<Ogre::Mesh>> listening;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}
}

const MeshOutline& of(const Ogre::MeshPtr& mesh)
{
    return cache().of(mesh);
}

size_t kept()
{
    return cache().size();
}

void forgetAll()
{
    cache().forgetAll();
}
}

SelectionOutlines::SelectionOutlines(const Ogre::String& name) : Ogre::ManualObject(name)
{
    setCastShadows(false);
    // Never found by a query: the rectangle and the picker look for the user's objects.
    setQueryFlags(0);
}

void SelectionOutlines::drop()
{
    clear();
    sources.clear();
    places.clear();
    vertices = 0;
}

void SelectionOutlines::build(const std::vector<Source>& from)
{
    drop();
    ++buildCount;
    sources = from;
    places.reserve(sources.size());
    size_t total = 0, cornerIndices = 0;
    for (const Source& source : sources)
    {
        places.push_back(source.node->_getFullTransform());
        if (source.entity->getMesh())
        {
            const MeshOutline& outline = MeshOutlines::of(source.entity->getMesh());
            total += outline.positions.size();
            cornerIndices += outline.triangles.size();
        }
    }
    if (cornerIndices == 0)
        return;
    // One corner and one triangle give the section its layout and material; the buffers are then written whole,
    // since adding a vertex or an index at a time was most of the build for ten thousand outlines.
    begin("WireframeMaterial", Ogre::RenderOperation::OT_TRIANGLE_LIST, "Editor");
    position(Ogre::Vector3::ZERO);
    triangle(0, 0, 0);
    end();
    Ogre::RenderOperation* operation = getSections().front()->getRenderOperation();
    Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
    Ogre::HardwareVertexBufferSharedPtr vertexBuffer =
        buffers.createVertexBuffer(sizeof(float) * 3, total, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    Ogre::HardwareIndexBufferSharedPtr indexBuffer = buffers.createIndexBuffer(
        Ogre::HardwareIndexBuffer::IT_32BIT, cornerIndices, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    Ogre::AxisAlignedBox bounds;
    {
        Ogre::HardwareBufferLockGuard vertexLock(vertexBuffer, Ogre::HardwareBuffer::HBL_DISCARD);
        Ogre::HardwareBufferLockGuard indexLock(indexBuffer, Ogre::HardwareBuffer::HBL_DISCARD);
        auto* corner = static_cast<float*>(vertexLock.pData);
        auto* index = static_cast<uint32_t*>(indexLock.pData);
        uint32_t first = 0;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            if (!sources[i].entity->getMesh())
                continue;
            const MeshOutline& outline = MeshOutlines::of(sources[i].entity->getMesh());
            const Ogre::Affine3& place = places[i];
            for (const Ogre::Vector3& local : outline.positions)
            {
                const Ogre::Vector3 world = place * local;
                bounds.merge(world);
                *corner++ = world.x;
                *corner++ = world.y;
                *corner++ = world.z;
            }
            for (uint32_t at : outline.triangles)
                *index++ = first + at;
            first += uint32_t(outline.positions.size());
        }
    }
    operation->vertexData->vertexBufferBinding->setBinding(0, vertexBuffer);
    operation->vertexData->vertexStart = 0;
    operation->vertexData->vertexCount = total;
    operation->indexData->indexBuffer = indexBuffer;
    operation->indexData->indexStart = 0;
    operation->indexData->indexCount = cornerIndices;
    mAABB = bounds;
    mRadius = Ogre::Math::boundingRadiusFromAABB(bounds);
    vertices = total;
    // The node's bounds, and its place in the octree, follow the new box.
    if (Ogre::SceneNode* node = getParentSceneNode())
        node->needUpdate();
}

void SelectionOutlines::rebuild()
{
    const std::vector<Source> same = sources;
    build(same);
}

bool SelectionOutlines::sourcesMoved() const
{
    for (size_t i = 0; i < sources.size(); ++i)
        if (std::memcmp(&places[i], &sources[i].node->_getFullTransform(), sizeof(Ogre::Affine3)) != 0)
            return true;
    return false;
}

void SelectionOutlines::acceptPlaces()
{
    for (size_t i = 0; i < sources.size(); ++i)
        places[i] = sources[i].node->_getFullTransform();
}
