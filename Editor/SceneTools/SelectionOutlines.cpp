#include "Editor/SceneTools/SelectionOutlines.h"

#include "Editor/SceneTools/RayPicker.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <limits>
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
        std::shared_ptr<MeshOutline> outline;
    };

    const std::shared_ptr<MeshOutline>& of(const Ogre::MeshPtr& mesh)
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
        entry.outline = std::make_shared<MeshOutline>(read(*mesh));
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
        // Edges in the order their triangles first name them, so that the lines come out the same every time.
        std::map<std::pair<uint32_t, uint32_t>, size_t> open; // an edge's entry that still has room for a triangle
        for (size_t t = 0; t * 3 < outline.triangles.size(); ++t)
            for (size_t corner = 0; corner < 3; ++corner)
            {
                const uint32_t a = outline.triangles[t * 3 + corner];
                const uint32_t b = outline.triangles[t * 3 + (corner + 1) % 3];
                if (a == b)
                    continue;
                const auto key = std::make_pair(std::min(a, b), std::max(a, b));
                auto found = open.find(key);
                if (found != open.end())
                {
                    outline.edges[found->second].second = uint32_t(t);
                    open.erase(found);
                    continue;
                }
                open.emplace(key, outline.edges.size());
                outline.edges.push_back({a, b, uint32_t(t), MeshOutline::NO_TRIANGLE});
            }
        outline.planes.reserve(outline.triangles.size() / 3);
        for (size_t t = 0; t + 2 < outline.triangles.size(); t += 3)
        {
            const Ogre::Vector3& a = outline.positions[outline.triangles[t]];
            const Ogre::Vector3 normal = (outline.positions[outline.triangles[t + 1]] - a)
                                             .crossProduct(outline.positions[outline.triangles[t + 2]] - a);
            outline.planes.emplace_back(normal.x, normal.y, normal.z, -normal.dotProduct(a));
        }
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
    return *cache().of(mesh);
}

std::shared_ptr<const MeshOutline> shared(const Ogre::MeshPtr& mesh)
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

const char* const SelectionOutlines::TWICE_MATERIAL = "WireframeMaterialTwice";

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
    outlined.clear();
    edgeCount = 0;
    pickedFor = Ogre::Vector4::ZERO;
    vertices = 0;
    singles = doubles = 0;
}

void SelectionOutlines::build(const std::vector<Source>& from)
{
    drop();
    ++buildCount;
    sources = from;
    places.reserve(sources.size());
    // Each source's outline, looked up once a run of sources of one mesh: a large selection is mostly copies of
    // a few meshes.
    std::vector<std::shared_ptr<const MeshOutline>> outlines(sources.size());
    const Ogre::Mesh* lastMesh = nullptr;
    std::shared_ptr<const MeshOutline> lastOutline;
    size_t total = 0, cornerIndices = 0;
    for (size_t i = 0; i < sources.size(); ++i)
    {
        places.push_back(sources[i].node->_getFullTransform());
        const Ogre::MeshPtr& mesh = sources[i].entity->getMesh();
        if (!mesh)
            continue;
        if (mesh.get() != lastMesh)
        {
            lastMesh = mesh.get();
            lastOutline = MeshOutlines::shared(mesh);
        }
        outlines[i] = lastOutline;
        total += lastOutline->positions.size();
        cornerIndices += lastOutline->triangles.size();
    }
    if (cornerIndices == 0)
        return;
    // One line gives each section its layout and material; the buffers are then written whole, since adding a
    // vertex or an index at a time was most of the build for ten thousand outlines.
    for (const char* material : {"WireframeMaterial", TWICE_MATERIAL})
    {
        begin(material, Ogre::RenderOperation::OT_LINE_LIST, "Editor");
        position(Ogre::Vector3::ZERO);
        index(0);
        index(0);
        end();
    }
    Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
    Ogre::HardwareVertexBufferSharedPtr vertexBuffer =
        buffers.createVertexBuffer(sizeof(float) * 3, total, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
    Ogre::Vector3 lowest(std::numeric_limits<float>::max()), highest(-std::numeric_limits<float>::max());
    outlined.reserve(sources.size());
    {
        Ogre::HardwareBufferLockGuard vertexLock(vertexBuffer, Ogre::HardwareBuffer::HBL_DISCARD);
        auto* corner = static_cast<float*>(vertexLock.pData);
        uint32_t first = 0;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            if (!outlines[i])
                continue;
            const Ogre::Affine3& place = places[i];
            for (const Ogre::Vector3& local : outlines[i]->positions)
            {
                const Ogre::Vector3 world = place * local;
                lowest.makeFloor(world);
                highest.makeCeil(world);
                *corner++ = world.x;
                *corner++ = world.y;
                *corner++ = world.z;
            }
            edgeCount += outlines[i]->edges.size();
            const uint32_t vertexCount = uint32_t(outlines[i]->positions.size());
            outlined.push_back({std::move(outlines[i]), place.inverse(), first});
            first += vertexCount;
        }
    }
    // A box merged corner by corner spent most of its time on its own checks.
    Ogre::AxisAlignedBox bounds;
    if (lowest.x <= highest.x && lowest.y <= highest.y && lowest.z <= highest.z)
        bounds.setExtents(lowest, highest);
    for (Ogre::ManualObject::ManualObjectSection* section : getSections())
    {
        Ogre::RenderOperation* operation = section->getRenderOperation();
        operation->vertexData->vertexBufferBinding->setBinding(0, vertexBuffer);
        operation->vertexData->vertexStart = 0;
        operation->vertexData->vertexCount = total;
        // Rewritten for each camera that moved.
        operation->indexData->indexBuffer =
            buffers.createIndexBuffer(Ogre::HardwareIndexBuffer::IT_32BIT, std::max<size_t>(2, edgeCount * 2),
                                      Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE);
        operation->indexData->indexStart = 0;
        operation->indexData->indexCount = 0;
    }
    mAABB = bounds;
    mRadius = Ogre::Math::boundingRadiusFromAABB(bounds);
    vertices = total;
    // The node's bounds, and its place in the octree, follow the new box.
    if (Ogre::SceneNode* node = getParentSceneNode())
        node->needUpdate();
}

void SelectionOutlines::_notifyCurrentCamera(Ogre::Camera* camera)
{
    Ogre::ManualObject::_notifyCurrentCamera(camera);
    if (edgeCount == 0 || !getParentNode())
        return;
    // Shadow cameras look too, but the outlines cast no shadow: picking for them would only undo the view's.
    if (camera->getSceneManager() &&
        camera->getSceneManager()->_getCurrentRenderStage() == Ogre::SceneManager::IRS_RENDER_TO_TEXTURE)
        return;
    // The eye in the object's frame: a point, or for a parallel projection a direction towards the viewer.
    const Ogre::Affine3 toObject = getParentNode()->_getFullTransform().inverse();
    Ogre::Vector4 eye;
    if (camera->getProjectionType() == Ogre::PT_ORTHOGRAPHIC)
    {
        const Ogre::Vector3 back = toObject.linear() * -camera->getDerivedDirection();
        eye = Ogre::Vector4(back.x, back.y, back.z, 0);
    }
    else
    {
        const Ogre::Vector3 at = toObject * camera->getDerivedPosition();
        eye = Ogre::Vector4(at.x, at.y, at.z, 1);
    }
    if (eye != pickedFor)
        pickEdges(eye);
}

void SelectionOutlines::pickEdges(const Ogre::Vector4& eye)
{
    pickedFor = eye;
    Ogre::RenderOperation* once = getSections()[0]->getRenderOperation();
    Ogre::RenderOperation* twice = getSections()[1]->getRenderOperation();
    {
        Ogre::HardwareBufferLockGuard onceLock(once->indexData->indexBuffer, Ogre::HardwareBuffer::HBL_DISCARD);
        Ogre::HardwareBufferLockGuard twiceLock(twice->indexData->indexBuffer, Ogre::HardwareBuffer::HBL_DISCARD);
        auto* single = static_cast<uint32_t*>(onceLock.pData);
        auto* shared = static_cast<uint32_t*>(twiceLock.pData);
        singles = doubles = 0;
        for (const Outlined& each : outlined)
        {
            // Facing tested in the mesh's own frame, as OGRE culls a mirrored node's faces: by their winding
            // there.
            Ogre::Vector4 local;
            if (eye.w != 0)
            {
                const Ogre::Vector3 at = each.toMesh * Ogre::Vector3(eye.x, eye.y, eye.z);
                local = Ogre::Vector4(at.x, at.y, at.z, 1);
            }
            else
            {
                const Ogre::Vector3 back = each.toMesh.linear() * Ogre::Vector3(eye.x, eye.y, eye.z);
                local = Ogre::Vector4(back.x, back.y, back.z, 0);
            }
            const std::vector<Ogre::Vector4>& planes = each.outline->planes;
            front.resize(planes.size());
            for (size_t t = 0; t < planes.size(); ++t)
                front[t] = planes[t].dotProduct(local) > 0;
            for (const MeshOutline::Edge& edge : each.outline->edges)
            {
                const int faces =
                    front[edge.first] + (edge.second != MeshOutline::NO_TRIANGLE ? front[edge.second] : 0);
                if (faces == 0)
                    continue;
                uint32_t*& to = faces == 1 ? single : shared;
                *to++ = each.firstVertex + edge.from;
                *to++ = each.firstVertex + edge.to;
                ++(faces == 1 ? singles : doubles);
            }
        }
    }
    once->indexData->indexCount = singles * 2;
    twice->indexData->indexCount = doubles * 2;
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
