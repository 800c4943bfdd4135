#pragma once

#include <OgreManualObject.h>
#include <OgreMatrix4.h>
#include <OgreMesh.h>
#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // Each distinct edge of the triangles with up to two of the triangles that have it (an edge of more gets an
    // entry for each two): the batched outline draws an edge once for its front-facing triangles.
    struct Edge
    {
        uint32_t from, to;
        uint32_t first, second; // triangle numbers; `second` is NO_TRIANGLE for an edge of one triangle
    };
    static constexpr uint32_t NO_TRIANGLE = 0xFFFFFFFFu;
    std::vector<Edge> edges;
    std::vector<Ogre::Vector4> planes; // each triangle's, its normal to the side it shows
};

namespace MeshOutlines
{
// Valid while the mesh stays loaded.
const MeshOutline& of(const Ogre::MeshPtr& mesh);
// The same, kept alive by its holders when the mesh reloads.
std::shared_ptr<const MeshOutline> shared(const Ogre::MeshPtr& mesh);
// How many meshes have an outline kept.
size_t kept();
// Forgets every kept outline (the editor's shut-down).
void forgetAll();
}

// The mesh outlines of a large selection as one object, drawn in one go: one object per outline costs a draw
// call, a scene node and a frame's bookkeeping for each, which thousands of them make seconds. The outlines are
// in world space, taken from the meshes' nodes as they stand at the build: `sourcesMoved` tells when a node has
// moved since, and a gizmo drag carries the object along on a node under the gizmo root instead.
// It looks like the wireframes of the front-facing triangles that per-node outlines draw, but draws each edge
// once: a software rasteriser spends most of such a frame setting up lines, and a wireframe draws every edge
// shared by two front faces twice. The edges are therefore picked for each camera that sees the object; an edge
// of two front faces goes into a second section whose material's alpha is that of two blended draws.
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

    void _notifyCurrentCamera(Ogre::Camera* camera) override;

    // The material of edges that two front faces share.
    static const char* const TWICE_MATERIAL;

    size_t vertexCount() const { return vertices; }
    // The lines drawn for the last camera: edges of one front face, edges of two.
    size_t singleLines() const { return singles; }
    size_t doubleLines() const { return doubles; }
    // How many times the outlines were built, for those who watch them.
    unsigned builds() const { return buildCount; }
    size_t sourceCount() const { return sources.size(); }

private:
    void pickEdges(const Ogre::Vector4& eye);

    std::vector<Source> sources;
    std::vector<Ogre::Affine3> places; // each source node's world transform, beside `sources`
    struct Outlined
    {
        std::shared_ptr<const MeshOutline> outline;
        Ogre::Affine3 toMesh; // from the object's frame
        uint32_t firstVertex;
    };
    std::vector<Outlined> outlined;
    size_t edgeCount = 0;
    std::vector<char> front; // of each triangle of one outline, for the camera
    Ogre::Vector4 pickedFor = Ogre::Vector4::ZERO; // the eye the edges were picked for; zero when none
    size_t vertices = 0;
    size_t singles = 0;
    size_t doubles = 0;
    unsigned buildCount = 0;
};
