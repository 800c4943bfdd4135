// The model's take, sampled once per node and bone into the animation caches in memory, and clips cut from it.
#include "Engine/Import/FBXScene.h"

#include "Engine/Components/AnimationData.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Scene/RecordConversions.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneNode.h>

namespace
{
const FBXAnimationNode* findEntry(const FBXCache& cache, int nodeIndex)
{
    for (const FBXAnimationNode& entry : cache.animationNodes)
        if (entry.nodeIndex == nodeIndex)
            return &entry;
    return nullptr;
}

Ogre::Matrix4 globalAt(const ModelSource& model, int node, double seconds)
{
    Ogre::Matrix4 transform = Ogre::Matrix4::IDENTITY;
    for (int at = node; at >= 0; at = model.nodes[at].parent)
        transform = model.localTransformAt(at, &model.animations[0], seconds) * transform;
    return transform;
}
}

void FBXScene::importTake(int node, FBXCache& cache, bool& changed, bool skeletal, bool global)
{
    const int listIndex = nodeListIndexById[node];
    if (findEntry(cache, listIndex))
        return;
    FBXAnimationNode entry;
    entry.nodeIndex = listIndex;
    const ModelNode& source = fbxScene->nodes[node];
    const bool skinnedMesh = source.geometry >= 0 && !fbxScene->geometries[source.geometry].clusters.empty();
    if (skeletal || !skinnedMesh)
    {
        const ModelAnimation& take = fbxScene->animations[0];
        for (int frame = take.firstFrame; frame <= take.lastFrame; ++frame)
        {
            const double seconds = frame / ModelSource::FRAMES_PER_SECOND;
            const Ogre::Matrix4 transform =
                global ? globalAt(*fbxScene, node, seconds) : fbxScene->localTransformAt(node, &take, seconds);
            Ogre::Vector3 position, scale;
            Ogre::Quaternion rotation;
            Ogre::Affine3(transform).decomposition(position, scale, rotation);
            FBXAnimationCache key;
            key.frame = frame - take.firstFrame;
            key.skeletal = skeletal;
            key.position = toRecord(position);
            key.rotation = toRecord(rotation);
            key.scale = toRecord(scale);
            entry.keys.push_back(key);
        }
    }
    cache.animationNodes.push_back(std::move(entry));
    // Written once by `saveCache`: a write per node would grow with the square of the node count.
    changed = true;
}

void FBXScene::addKeyRecords(const FBXCache& cache, int node, const std::string& track, AnimationList* list,
                             const AnimationData& clip, Ogre::SceneNode*, bool skeletal)
{
    const FBXAnimationNode* entry = findEntry(cache, nodeListIndexById[node]);
    if (!entry || entry->keys.empty())
        return;
    const std::string animationName = clipAnimationName(mName, list->parent->getName(), clip.name);
    const ModelAnimation& take = fbxScene->animations[0];
    for (int frame = clip.startFrame, k = 0; frame < clip.endFrame; ++frame, ++k)
    {
        // Clip frames count in the take's frames; the cached keys start at the take's first frame.
        const int at = frame - take.firstFrame;
        const FBXAnimationCache& key =
            entry->keys[static_cast<size_t>(std::clamp(at, 0, static_cast<int>(entry->keys.size()) - 1))];
        AnimationKey record;
        record.animationName = animationName;
        record.trackName = track;
        record.length = clip.endFrame - clip.startFrame;
        record.time = k;
        record.position = toOgre(key.position);
        record.orientation = toOgre(key.rotation);
        record.scale = toOgre(key.scale);
        record.skeletal = skeletal;
        animationKeys.push_back(record);
    }
}

void FBXScene::importNodeAnimation(int node, Ogre::SceneNode* sceneNode, AnimationList* list, const AnimationData& clip)
{
    if (fbxScene->animations.empty() || !list)
        return;
    if (!animationCache)
    {
        animationCache = std::make_unique<FBXCache>();
        readCache(ModelCache::fileName(engine.cachePath, mName, ModelCache::ANIMATION_SUFFIX), *animationCache);
    }
    importTake(node, *animationCache, animationCacheChanged, false, false);
    const ModelNode& source = fbxScene->nodes[node];
    if (source.geometry >= 0 && !fbxScene->geometries[source.geometry].clusters.empty())
        return;
    addKeyRecords(*animationCache, node, sceneNode->getName(), list, clip, sceneNode, false);
}

void FBXScene::importSkeletalAnimation(int node, Ogre::SceneNode* sceneNode, AnimationList* list,
                                       const AnimationData& clip)
{
    const ModelNode& source = fbxScene->nodes[node];
    if (source.geometry < 0)
        return;
    for (const ModelCluster& cluster : fbxScene->geometries[source.geometry].clusters)
    {
        if (cluster.boneNode < 0 || fbxScene->animations.empty() || !list)
            continue;
        if (!skeletalAnimationCache)
        {
            skeletalAnimationCache = std::make_unique<FBXCache>();
            readCache(ModelCache::fileName(engine.cachePath, mName, ModelCache::SKELETAL_ANIMATION_SUFFIX),
                      *skeletalAnimationCache);
        }
        // The top of a skeleton moves in the model's space, every other bone relative to its parent bone.
        const int parent = fbxScene->nodes[cluster.boneNode].parent;
        const bool top = parent >= 0 && !fbxScene->nodes[parent].skeleton;
        importTake(cluster.boneNode, *skeletalAnimationCache, skeletalAnimationCacheChanged, true, top);
        addKeyRecords(*skeletalAnimationCache, cluster.boneNode, std::to_string(nodeListIndexById[cluster.boneNode]),
                      list, clip, sceneNode, true);
    }
}
