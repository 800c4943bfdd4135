#pragma once

#include "Engine/Scene/MathRecords.h"

#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

// The records of a model's cache files: one root FBXCache per file (a record file, Engine/Scene/RecordArchive.h).
// The data cache holds dataNodes, the node- and skeletal-animation caches hold animationNodes. Every class has
// version 1 and no member was added after it. Node indices are positions in the FBX scene's node list.

// The normal of each vertex of one sub-mesh, in the sub-mesh's vertex order.
struct FBXNormalCache
{
    std::vector<SVector3> normals;

    template <class Archive> void serialize(Archive& archive, unsigned int version);
};

// The lightmap texture coordinate of each vertex of one sub-mesh, in its vertex order.
struct FBXLightmapUVCache
{
    std::vector<SVector2> uvs;

    template <class Archive> void serialize(Archive& archive, unsigned int version);
};

// One weight of one control point for one bone.
struct FBXBlendWeightsCache
{
    double weight = 0.0;       // as the skin cluster gives it
    std::string boneName;      // the decimal text of the bone node's index in the node list
    int controlPointIndex = 0; // the mesh's control point the weight moves

    template <class Archive> void serialize(Archive& archive, unsigned int version);
};

// One converted mesh node.
struct FBXDataNode
{
    int nodeIndex = -1;
    std::vector<FBXNormalCache> normals;            // per sub-mesh, in ascending material index
    std::vector<FBXBlendWeightsCache> blendWeights; // in the order of skins, clusters and control points
    std::vector<FBXLightmapUVCache> lightmapUVs;    // per sub-mesh, as normals

    template <class Archive> void serialize(Archive& archive, unsigned int version);
};

// One sampled frame of a node or bone.
struct FBXAnimationCache
{
    int frame = 0;         // 0 for the take's first frame
    bool skeletal = false; // set in the skeletal-animation cache
    SVector3 position;
    SQuaternion rotation; // stored x, y, z, w
    SVector3 scale;

    template <class Archive> void serialize(Archive& archive, unsigned int version);
};

// The sampled take of one node or bone.
struct FBXAnimationNode
{
    int nodeIndex = -1;
    std::vector<FBXAnimationCache> keys; // one per frame in frame order; empty for a node whose mesh is skinned

    template <class Archive> void serialize(Archive& archive, unsigned int version);
};

struct FBXCache
{
    int reserved = 0; // always 0; read and not used
    std::vector<FBXDataNode> dataNodes;
    std::vector<FBXAnimationNode> animationNodes;

    template <class Archive> void serialize(Archive& archive, unsigned int version);
};

BOOST_CLASS_VERSION(FBXNormalCache, 1)
BOOST_CLASS_VERSION(FBXLightmapUVCache, 1)
BOOST_CLASS_VERSION(FBXBlendWeightsCache, 1)
BOOST_CLASS_VERSION(FBXDataNode, 1)
BOOST_CLASS_VERSION(FBXAnimationCache, 1)
BOOST_CLASS_VERSION(FBXAnimationNode, 1)
BOOST_CLASS_VERSION(FBXCache, 1)

namespace ModelCache
{
// File-name suffixes of the caches of a model.
constexpr const char* DATA_SUFFIX = "_data";
constexpr const char* ANIMATION_SUFFIX = "_anim";
constexpr const char* SKELETAL_ANIMATION_SUFFIX = "_skelanim";
// The model as read (see ModelSourceCache), which lets a later import skip the model file.
constexpr const char* SOURCE_SUFFIX = "_source";
// The built meshes and the skeleton, in OGRE's mesh and skeleton formats.
constexpr const char* MESH_SUFFIX = "_meshes";

// "Models/" below `cacheFolder` (which ends in "/"), then the lower-case MD5 of a key followed by `suffix`, then
// ".cache". The key of a resource name without "_" is the name with every "/" turned into "_"; a name that
// holds "_" is keyed "/" and the name, so that no two names share files.
std::string fileName(const std::string& cacheFolder, const std::string& resourceName, const std::string& suffix);

// The bytes of a cache file (header included), the same as RecordArchive::capture gives, written without Boost.
std::string capture(const FBXCache& cache);

// Reads the cache file into `cache` when the file exists; returns whether it did. A file that exists but is not a
// whole cache throws boost::archive::archive_exception, leaving what was read before the failure in `cache`.
bool readFile(const std::string& path, FBXCache& cache);
// Writes the cache through a temporary file beside `path`, so a failed write keeps the previous file. Throws
// boost::archive::archive_exception ("output stream error" when the folder is missing or the disk is full).
void writeFile(const std::string& path, const FBXCache& cache);
}
