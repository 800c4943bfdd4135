// A model's cache file of normals, blend weights, lightmap coordinates and sampled animation.
#include "FuzzTarget.h"
#include "RecordFuzzing.h"

#include "Engine/Import/ModelCacheRecords.h"

// Fills one data node and one animation node by hand, so that the nested lists of the cache hold
// elements a mutation can damage, and adds an empty cache as the second seed. Inputs are read back
// as the same record.
std::vector<std::string> fuzzSeeds()
{
    FBXCache cache;
    FBXDataNode node;
    node.nodeIndex = 1;
    node.normals.emplace_back();
    node.normals.back().normals.resize(3);
    node.blendWeights.emplace_back();
    node.lightmapUVs.emplace_back();
    node.lightmapUVs.back().uvs.resize(3);
    cache.dataNodes.push_back(node);
    FBXAnimationNode animation;
    animation.nodeIndex = 1;
    animation.keys.resize(2);
    // Keys 0 and 1 get different frames, so the animation spans more than a single moment.
    animation.keys[1].frame = 1;
    cache.animationNodes.push_back(animation);
    return {RecordArchive::capture(cache), RecordArchive::capture(FBXCache())};
}

bool fuzzRead(const std::string& bytes)
{
    return readRecordBytes<FBXCache>(bytes);
}
