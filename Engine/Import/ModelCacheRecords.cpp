#include "Engine/Import/ModelCacheRecords.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/MD5.h"
#include "Engine/Scene/RecordArchive.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

template <class Archive> void FBXNormalCache::serialize(Archive& archive, unsigned int)
{
    archive& normals;
}

template <class Archive> void FBXLightmapUVCache::serialize(Archive& archive, unsigned int)
{
    archive& uvs;
}

template <class Archive> void FBXBlendWeightsCache::serialize(Archive& archive, unsigned int)
{
    archive& weight;
    archive& boneName;
    archive& controlPointIndex;
}

template <class Archive> void FBXDataNode::serialize(Archive& archive, unsigned int)
{
    archive& nodeIndex;
    archive& normals;
    archive& blendWeights;
    archive& lightmapUVs;
}

template <class Archive> void FBXAnimationCache::serialize(Archive& archive, unsigned int)
{
    archive& frame;
    archive& skeletal;
    archive& position;
    archive& rotation;
    archive& scale;
}

template <class Archive> void FBXAnimationNode::serialize(Archive& archive, unsigned int)
{
    archive& nodeIndex;
    archive& keys;
}

template <class Archive> void FBXCache::serialize(Archive& archive, unsigned int)
{
    archive& reserved;
    archive& dataNodes;
    archive& animationNodes;
}

// The record archives are the only ones these records are written to and read from.
#define ORVIK_RECORD_ARCHIVES(Record)                                                                                  \
    template void Record::serialize<RecordIArchive>(RecordIArchive&, unsigned int);                                    \
    template void Record::serialize<RecordOArchive>(RecordOArchive&, unsigned int);

ORVIK_RECORD_ARCHIVES(FBXNormalCache)
ORVIK_RECORD_ARCHIVES(FBXLightmapUVCache)
ORVIK_RECORD_ARCHIVES(FBXBlendWeightsCache)
ORVIK_RECORD_ARCHIVES(FBXDataNode)
ORVIK_RECORD_ARCHIVES(FBXAnimationCache)
ORVIK_RECORD_ARCHIVES(FBXAnimationNode)
ORVIK_RECORD_ARCHIVES(FBXCache)

namespace
{
// Boost's bytes for a cache, written directly: Boost looks up every object's class in a set as it writes it, which
// made writing the millions of normals and lightmap UVs of a large model take most of a second. The layout is the
// one RecordArchive.h gives: class information (tracking byte 0, then the class version) at a class's first
// occurrence, before that object; vectors are classes of version 0 followed by their count and their items'
// version; strings are their length and bytes.
class CacheWriter
{
public:
    std::string write(const FBXCache& cache)
    {
        bytes = RecordArchive::header();
        object(Class::Cache);
        plain(cache.reserved);
        list(Class::DataNodes, Class::DataNode, cache.dataNodes,
             [&](const FBXDataNode& node)
             {
                 plain(node.nodeIndex);
                 list(Class::Normals, Class::Normal, node.normals,
                      [&](const FBXNormalCache& normals) { values(Class::Vector3s, Class::Vector3, normals.normals); });
                 list(Class::BlendWeights, Class::BlendWeight, node.blendWeights,
                      [&](const FBXBlendWeightsCache& weight)
                      {
                          plain(weight.weight);
                          text(weight.boneName);
                          plain(weight.controlPointIndex);
                      });
                 list(Class::LightmapUVs, Class::LightmapUV, node.lightmapUVs,
                      [&](const FBXLightmapUVCache& uvs) { values(Class::Vector2s, Class::Vector2, uvs.uvs); });
             });
        list(Class::AnimationNodes, Class::AnimationNode, cache.animationNodes,
             [&](const FBXAnimationNode& node)
             {
                 plain(node.nodeIndex);
                 list(Class::Keys, Class::Key, node.keys,
                      [&](const FBXAnimationCache& key)
                      {
                          plain(key.frame);
                          plain(static_cast<uint8_t>(key.skeletal ? 1 : 0));
                          object(Class::Vector3);
                          raw(key.position);
                          object(Class::Quaternion);
                          raw(key.rotation);
                          object(Class::Vector3);
                          raw(key.scale);
                      });
             });
        return std::move(bytes);
    }

private:
    enum class Class
    {
        Cache,
        DataNodes,
        DataNode,
        Normals,
        Normal,
        Vector3s,
        Vector3,
        BlendWeights,
        BlendWeight,
        LightmapUVs,
        LightmapUV,
        Vector2s,
        Vector2,
        AnimationNodes,
        AnimationNode,
        Keys,
        Key,
        Quaternion,
        Count
    };
    static bool isVector(Class kind)
    {
        switch (kind)
        {
        case Class::DataNodes:
        case Class::Normals:
        case Class::Vector3s:
        case Class::BlendWeights:
        case Class::LightmapUVs:
        case Class::Vector2s:
        case Class::AnimationNodes:
        case Class::Keys:
            return true;
        default:
            return false;
        }
    }

    // Every record class has version 1, every vector 0.
    void object(Class kind)
    {
        bool& seen = seenClasses[static_cast<size_t>(kind)];
        if (seen)
            return;
        seen = true;
        bytes.push_back('\0');
        plain(static_cast<uint32_t>(isVector(kind) ? 0 : 1));
    }
    template <class T> void plain(const T& value)
    {
        static_assert(std::is_arithmetic<T>::value, "numbers only");
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <class T> void raw(const T& value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void text(const std::string& value)
    {
        plain(static_cast<uint64_t>(value.size()));
        bytes.append(value);
    }
    template <class T, class Each> void list(Class vector, Class item, const std::vector<T>& items, Each each)
    {
        object(vector);
        plain(static_cast<uint64_t>(items.size()));
        plain(static_cast<uint32_t>(1));
        for (const T& value : items)
        {
            object(item);
            each(value);
        }
    }
    // Floats only, without padding: their bytes are the items' bytes in a row.
    template <class T> void values(Class vector, Class item, const std::vector<T>& items)
    {
        static_assert(std::is_trivially_copyable<T>::value && sizeof(T) % sizeof(float) == 0, "float records only");
        object(vector);
        plain(static_cast<uint64_t>(items.size()));
        plain(static_cast<uint32_t>(1));
        if (items.empty())
            return;
        object(item);
        bytes.append(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T));
    }

    std::string bytes;
    bool seenClasses[static_cast<size_t>(Class::Count)] = {};
};
}

namespace ModelCache
{
std::string capture(const FBXCache& cache)
{
    return CacheWriter().write(cache);
}

std::string fileName(const std::string& cacheFolder, const std::string& resourceName, const std::string& suffix)
{
    // Turning "/" into "_" alone would give "a/b.fbx" and "a_b.fbx" one file. Names without "_" keep that
    // key, which existing caches were written under; the others hash a key that begins with "/", which the
    // first kind never does.
    std::string key = resourceName;
    if (key.find('_') == std::string::npos)
        std::replace(key.begin(), key.end(), '/', '_');
    else
        key = "/" + key;
    return cacheFolder + "Models/" + md5Hex(key + suffix) + ".cache";
}

bool readFile(const std::string& path, FBXCache& cache)
{
    if (!FileSystemHelpers::fileExists(path))
        return false;
    readRecordFile(path, cache);
    return true;
}

void writeFile(const std::string& path, const FBXCache& cache)
{
    RecordArchive::replaceFile(path, capture(cache));
}
}
