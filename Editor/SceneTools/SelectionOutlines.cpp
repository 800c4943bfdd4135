#include "Editor/SceneTools/SelectionOutlines.h"

#include "Editor/SceneTools/RayPicker.h"

#include <OgreEntity.h>
#include <OgreSceneNode.h>

#include <cstring>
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
        std::vector<Ogre::Vector3> corners;
    };

    const std::vector<Ogre::Vector3>& of(const Ogre::MeshPtr& mesh)
    {
        auto found = entries.find(mesh.get());
        if (found != entries.end() && found->second.mesh.lock() == mesh)
            return found->second.corners;
        // One listener a mesh for its life: OGRE offers no way to leave its list while it calls the list.
        std::weak_ptr<Ogre::Mesh>& listened = listening[mesh.get()];
        if (listened.lock() != mesh)
        {
            mesh->addListener(this);
            listened = mesh;
        }
        Entry& entry = entries[mesh.get()];
        entry.mesh = mesh;
        entry.corners = read(*mesh);
        return entry.corners;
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
    static std::vector<Ogre::Vector3> read(const Ogre::Mesh& mesh)
    {
        std::vector<Ogre::Vector3> positions;
        std::vector<uint32_t> indices;
        RayPicker::getMeshInformation(&mesh, positions, indices, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY,
                                      Ogre::Vector3::UNIT_SCALE);
        std::vector<Ogre::Vector3> corners;
        corners.reserve(indices.size() - indices.size() % 3);
        // Every triangle gets its own three corners, so an outline needs no index buffer.
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            for (size_t corner = 0; corner < 3; ++corner)
                corners.push_back(indices[i + corner] < positions.size() ? positions[indices[i + corner]]
                                                                         : Ogre::Vector3::ZERO);
        return corners;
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

const std::vector<Ogre::Vector3>& of(const Ogre::MeshPtr& mesh)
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
    sources = from;
    places.reserve(sources.size());
    size_t total = 0;
    for (const Source& source : sources)
    {
        places.push_back(source.node->_getFullTransform());
        if (source.entity->getMesh())
            total += MeshOutlines::of(source.entity->getMesh()).size();
    }
    if (total == 0)
        return;
    estimateVertexCount(total);
    begin("WireframeMaterial", Ogre::RenderOperation::OT_TRIANGLE_LIST, "Editor");
    for (size_t i = 0; i < sources.size(); ++i)
    {
        if (!sources[i].entity->getMesh())
            continue;
        const Ogre::Affine3 place(places[i]);
        for (const Ogre::Vector3& corner : MeshOutlines::of(sources[i].entity->getMesh()))
            position(place * corner);
    }
    end();
    vertices = total;
}

void SelectionOutlines::rebuild()
{
    const std::vector<Source> same = sources;
    build(same);
}

bool SelectionOutlines::sourcesMoved() const
{
    for (size_t i = 0; i < sources.size(); ++i)
        if (std::memcmp(&places[i], &sources[i].node->_getFullTransform(), sizeof(Ogre::Matrix4)) != 0)
            return true;
    return false;
}

void SelectionOutlines::acceptPlaces()
{
    for (size_t i = 0; i < sources.size(); ++i)
        places[i] = sources[i].node->_getFullTransform();
}
