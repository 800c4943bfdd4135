#include "Engine/Import/ModelCacheRecords.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/MD5.h"
#include "Engine/Scene/RecordArchive.h"

#include <algorithm>

template <class Archive>
void FBXNormalCache::serialize(Archive& archive, unsigned int)
{
    archive & normals;
}

template <class Archive>
void FBXLightmapUVCache::serialize(Archive& archive, unsigned int)
{
    archive & uvs;
}

template <class Archive>
void FBXBlendWeightsCache::serialize(Archive& archive, unsigned int)
{
    archive & weight;
    archive & boneName;
    archive & controlPointIndex;
}

template <class Archive>
void FBXDataNode::serialize(Archive& archive, unsigned int)
{
    archive & nodeIndex;
    archive & normals;
    archive & blendWeights;
    archive & lightmapUVs;
}

template <class Archive>
void FBXAnimationCache::serialize(Archive& archive, unsigned int)
{
    archive & frame;
    archive & skeletal;
    archive & position;
    archive & rotation;
    archive & scale;
}

template <class Archive>
void FBXAnimationNode::serialize(Archive& archive, unsigned int)
{
    archive & nodeIndex;
    archive & keys;
}

template <class Archive>
void FBXCache::serialize(Archive& archive, unsigned int)
{
    archive & reserved;
    archive & dataNodes;
    archive & animationNodes;
}

// The record archives are the only ones these records are written to and read from.
#define ORVIK_RECORD_ARCHIVES(Record)                                                                             \
    template void Record::serialize<RecordIArchive>(RecordIArchive&, unsigned int);                               \
    template void Record::serialize<RecordOArchive>(RecordOArchive&, unsigned int);

ORVIK_RECORD_ARCHIVES(FBXNormalCache)
ORVIK_RECORD_ARCHIVES(FBXLightmapUVCache)
ORVIK_RECORD_ARCHIVES(FBXBlendWeightsCache)
ORVIK_RECORD_ARCHIVES(FBXDataNode)
ORVIK_RECORD_ARCHIVES(FBXAnimationCache)
ORVIK_RECORD_ARCHIVES(FBXAnimationNode)
ORVIK_RECORD_ARCHIVES(FBXCache)

namespace ModelCache
{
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
    writeRecordFile(path, cache);
}
}
