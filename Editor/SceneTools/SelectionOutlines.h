#pragma once

#include <OgreManualObject.h>
#include <OgreMatrix4.h>
#include <OgreMesh.h>
#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ogre
{
class Entity;
class SceneNode;
}

// The wireframe outline drawn over a selected mesh: its triangles over the mesh's distinct positions, in the
// mesh's own frame, drawn as a wireframe (back faces culled). Shared corners are a fraction of the vertices that
// separate triangles take. Reading a mesh back from its buffers is slow, so each mesh's outline is read once and kept until the mesh
// unloads or reloads; many entities of one mesh share it. Main thread only.
struct MeshOutline
{
    std::vector<Ogre::Vector3> positions;
    std::vector<uint32_t> triangles; // three indices into `positions` a triangle
};

namespace MeshOutlines
{
// Valid while the mesh stays loaded.
const MeshOutline& of(const Ogre::MeshPtr& mesh);
// How many meshes have an outline kept.
size_t kept();
// Forgets every kept outline (the editor's shut-down).
void forgetAll();
}

// The mesh outlines of a large selection as one object, drawn in one go: one object per outline costs a draw
// call, a scene node and a frame's bookkeeping for each, which thousands of them make seconds. The outlines are
// in world space, taken from the meshes' nodes as they stand at the build: `sourcesMoved` tells when a node has
// moved since, and a gizmo drag carries the object along on a node under the gizmo root instead.
class SelectionOutlines : public Ogre::ManualObject
{
public:
    explicit SelectionOutlines(const Ogre::String& name);

    struct Source
    {
        Ogre::SceneNode* node;
        Ogre::Entity* entity;
    };
    // Replaces the outlines by those of the sources' meshes. The nodes must outlive the outlines, as the selection
    // they come from must outlive its helpers.
    void build(const std::vector<Source>& sources);
    // Builds the same sources' outlines again, from where their nodes stand now.
    void rebuild();
    // Empties the object.
    void drop();
    // Whether a source node's world transform differs from the one its outline was built or last placed with.
    bool sourcesMoved() const;
    // Takes the sources' current world transforms as those the outlines stand for (after a drag carried both).
    void acceptPlaces();

    size_t vertexCount() const { return vertices; }
    // How many times the outlines were built, for those who watch them.
    unsigned builds() const { return buildCount; }
    size_t sourceCount() const { return sources.size(); }

private:
    std::vector<Source> sources;
    std::vector<Ogre::Affine3> places; // each source node's world transform, beside `sources`
    size_t vertices = 0;
    unsigned buildCount = 0;
};
