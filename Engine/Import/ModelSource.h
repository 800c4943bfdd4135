#pragma once

#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What model import reads of a model file, in types of our own so that the model library stays behind this one
// file pair. Indices into the lists of a ModelSource are stable for its whole life.

struct ModelNode
{
    std::string name;
    int parent = -1;                                        // index in ModelSource::nodes; -1 for the root
    std::vector<int> children;                              // in the file's child order
    Ogre::Matrix4 localTransform = Ogre::Matrix4::IDENTITY; // relative to the parent
    std::vector<int> meshes;   // indices in ModelSource::meshes, one per material the node's geometry uses
    int geometry = -1;         // index in ModelSource::geometries; -1 for a node without triangles
    bool skeleton = false;     // a bone, or an ancestor bone of one, of some skin
    bool skeletonRoot = false; // a skeleton node whose parent is no skeleton node
};

// One vertex a bone moves, and by how much (0 to 1).
struct ModelBoneWeight
{
    uint32_t vertex = 0;
    float weight = 0.0f;
};

struct ModelBone
{
    std::string name;                               // the name of the node the bone is
    int node = -1;                                  // that node's index; -1 when the file names no such node
    Ogre::Matrix4 offset = Ogre::Matrix4::IDENTITY; // mesh space to bone space at bind time (inverse bind pose)
    std::vector<ModelBoneWeight> weights;
};

// Triangles of one material. All per-vertex lists have one entry per vertex, or are empty when the file has none.
struct ModelMesh
{
    std::string name;
    int materialIndex = 0; // in ModelSource::materials
    std::vector<Ogre::Vector3> positions;
    std::vector<Ogre::Vector3> normals;
    std::vector<std::vector<Ogre::Vector2>> uvSets; // per UV set, v as the file stores it (not flipped)
    std::vector<uint32_t> indices;                  // three per triangle
    std::vector<ModelBone> bones;
};

// The control points one bone moves in one geometry.
struct ModelCluster
{
    int boneNode = -1;
    std::vector<int> controlPoints;                        // each at most once
    std::vector<double> weights;                           // one per control point
    Ogre::Matrix4 transformLink = Ogre::Matrix4::IDENTITY; // the bone's global transform at bind time
};

// A node's meshes as one mesh, as the model formats with control points hold it: corners that share a position
// are one control point (smoothing and skin weights key on them), and each triangle names a material slot of
// the node.
struct ModelGeometry
{
    std::vector<Ogre::Vector3> controlPoints;
    std::vector<int> corners;             // three control points per triangle
    std::vector<Ogre::Vector2> cornerUVs; // first UV set, one per corner, v as stored; empty without UVs
    std::vector<int> triangleMaterials;   // the node's material slot of each triangle
    std::vector<int> materials;           // slot to index in ModelSource::materials, in order of first use
    std::vector<ModelCluster> clusters;   // skins, in the order of the meshes and their bones
};

struct ModelMaterial
{
    std::string name;
    std::vector<std::string> diffuseTextures; // texture file paths as the file gives them, in layer order
};

struct ModelVectorKey
{
    double time = 0.0; // seconds from the animation's start
    Ogre::Vector3 value = Ogre::Vector3::ZERO;
};

struct ModelRotationKey
{
    double time = 0.0; // seconds from the animation's start
    Ogre::Quaternion value = Ogre::Quaternion::IDENTITY;
};

// The keys of one animated node; a list without keys leaves that part of the node's local transform as it is.
struct ModelNodeTrack
{
    std::string nodeName;
    int node = -1; // index of the node the track moves; -1 when the file names no such node
    std::vector<ModelVectorKey> positions;
    std::vector<ModelRotationKey> rotations;
    std::vector<ModelVectorKey> scales;
};

struct ModelAnimation
{
    std::string name;
    double duration = 0.0; // seconds
    // The take's span in frames of `ModelSource::FRAMES_PER_SECOND`: the earliest and the latest key.
    int firstFrame = 0;
    int lastFrame = 0;
    std::vector<ModelNodeTrack> tracks;
};

// Where a geometry's large lists stand in the bytes the model was read from, while they are left there.
struct DeferredGeometry
{
    bool deferred = false;
    std::string_view controlPoints, corners, cornerUVs, triangleMaterials; // each list's bytes
};

class ModelSource
{
public:
    // The rate at which takes are sampled and clip frames count.
    static constexpr double FRAMES_PER_SECOND = 30.0;

    // Reads a model from its bytes; `extensionHint` is the file's extension ("fbx", "glb", ...), which picks the
    // reader. Every polygon comes back as triangles; points, lines and degenerate polygons are dropped. Null with
    // `error` set when the bytes are no model the library can read.
    static std::unique_ptr<ModelSource> fromMemory(const void* bytes, size_t size, const std::string& extensionHint,
                                                   std::string& error);
    // Reads the whole file, then as `fromMemory` with the file's extension.
    static std::unique_ptr<ModelSource> fromFile(const std::string& path, std::string& error);

    // Index of the first node of that name in `nodes`, or -1.
    int findNode(const std::string& name) const;
    // The node's transform relative to the model's root space.
    Ogre::Matrix4 globalTransform(int node) const;
    // The node's local transform at `seconds` into `animation`: keys interpolated (rotations by shortest slerp),
    // held at the first and last key outside them; parts without keys, and nodes without a track, come from
    // `localTransform`. A null animation gives `localTransform`.
    Ogre::Matrix4 localTransformAt(int node, const ModelAnimation* animation, double seconds) const;

    // A model read from its source cache in place leaves its geometries' large lists (control points, corners, UVs,
    // triangle materials) in the cache until a conversion that needs them loads them; building a mesh anew does,
    // taking one from the mesh cache does not. Loading a loaded geometry does nothing.
    void loadGeometry(int geometry);
    // The material slots of the geometry's triangles in the order of first use, loaded or not.
    std::vector<int> slotsInOrder(int geometry) const;

    std::vector<ModelNode> nodes; // in pre-order, the root first
    std::vector<ModelMesh> meshes;
    std::vector<ModelGeometry> geometries;
    std::vector<ModelMaterial> materials;
    std::vector<ModelAnimation> animations;
    // Per geometry when some are left in the bytes read (empty otherwise), and what keeps those bytes.
    std::vector<DeferredGeometry> deferredGeometries;
    std::shared_ptr<const void> deferredBytes;
};
