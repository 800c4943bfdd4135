// The model's take, sampled once per node and bone into the animation caches in memory, and clips cut from it.
#include "Engine/Import/FBXScene.h"

#include "Engine/Components/AnimationData.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Scene/RecordConversions.h"
#include "Engine/Services/Engine.h"

#include <OgreAnimation.h>
#include <OgreAnimationTrack.h>
#include <OgreBone.h>
#include <OgreEntity.h>
#include <OgreKeyFrame.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeleton.h>

#include <functional>
#include <set>

namespace
{
// Entries are matched by node list index, the value of `nodeListIndexById`, not by position in the
// model's node array. An entry without keys is still found; null means the node was never sampled.
// The pointer goes into the vector, so a later `importTake` that adds an entry can leave it
// dangling.
const FBXAnimationNode* findEntry(const FBXCache& cache, int nodeIndex)
{
    for (const FBXAnimationNode& entry : cache.animationNodes)
        if (entry.nodeIndex == nodeIndex)
            return &entry;
    return nullptr;
}

// The node's track of the animation, made when missing.
Ogre::NodeAnimationTrack* trackFor(Ogre::Animation& animation, Ogre::Node* node, unsigned short handle)
{
    // OGRE throws when asked for a track that is missing or asked to create one twice, so the
    // handle is tested first.
    if (animation.hasNodeTrack(handle))
        return animation.getNodeTrack(handle);
    return animation.createNodeTrack(handle, node);
}

// OGRE's node tracks move a node from its initial state: translated in its parent's frame, turned in its own,
// scaled. The key frame that takes the node to the sampled transform.
void setKeyFrame(Ogre::NodeAnimationTrack& track, const Ogre::Node& node, const AnimationKey& key)
{
    // The time is the frame's count from the start of the clip, not seconds.
    Ogre::TransformKeyFrame* frame = track.createNodeKeyFrame(static_cast<Ogre::Real>(key.time));
    // With an initial x of 2 and a sampled x of 5 the track stores 3. The rotation likewise holds
    // only what must follow the initial turn to reach the sampled one.
    frame->setTranslate(key.position - node.getInitialPosition());
    frame->setRotation(node.getInitialOrientation().Inverse() * key.orientation);
    Ogre::Vector3 scale = key.scale;
    const Ogre::Vector3& initial = node.getInitialScale();
    // Scale is applied as a factor: a sampled 3 over an initial 2 gives 1.5. An axis that starts
    // at zero has no such factor and takes 1, which avoids the division.
    for (int axis = 0; axis < 3; ++axis)
        scale[axis] = initial[axis] != 0.0f ? scale[axis] / initial[axis] : 1.0f;
    frame->setScale(scale);
}

// Visits the node's own objects first, then goes down through its children. The type name is
// compared before the cast, since lights, cameras and other movable objects hang on scene nodes
// too.
void forEachSkinnedEntity(Ogre::SceneNode* node, const std::function<void(Ogre::Entity&)>& visit)
{
    for (unsigned short index = 0; index < node->numAttachedObjects(); ++index)
    {
        Ogre::MovableObject* object = node->getAttachedObject(index);
        if (object->getMovableType() == "Entity" && static_cast<Ogre::Entity*>(object)->hasSkeleton())
            visit(*static_cast<Ogre::Entity*>(object));
    }
    for (Ogre::Node* child : node->getChildren())
        forEachSkinnedEntity(static_cast<Ogre::SceneNode*>(child), visit);
}

// Walks from the node up to the root, putting each parent's local transform on the left: for a
// root R over A over B the product grows as B, A*B, R*A*B. It reads the first take, so the model
// must have one.
Ogre::Matrix4 globalAt(const ModelSource& model, int node, double seconds)
{
    Ogre::Matrix4 transform = Ogre::Matrix4::IDENTITY;
    for (int at = node; at >= 0; at = model.nodes[at].parent)
        transform = model.localTransformAt(at, &model.animations[0], seconds) * transform;
    return transform;
}
}

// Adds one entry for the node to the given cache, with a key for each frame of the first take. The
// caller must have checked that the model has a take. `skeletal` and `global` are not part of the
// lookup, so the first call for a node decides how it is sampled in that cache.
void FBXScene::importTake(int node, FBXCache& cache, bool& changed, bool skeletal, bool global)
{
    const int listIndex = nodeListIndexById[node];
    // Entries read from the cache file count as well: a node found there is not sampled again and
    // does not mark the cache as changed.
    if (findEntry(cache, listIndex))
        return;
    FBXAnimationNode entry;
    entry.nodeIndex = listIndex;
    const ModelNode& source = fbxScene->nodes[node];
    const bool skinnedMesh = source.geometry >= 0 && !fbxScene->geometries[source.geometry].clusters.empty();
    // A skinned mesh's own node still gets an entry, but without keys, because its bones move it.
    // The empty entry records that the node has been dealt with.
    if (skeletal || !skinnedMesh)
    {
        const ModelAnimation& take = fbxScene->animations[0];
        // Both ends are included: a take from frame 10 to 12 gives three keys, stored as frames 0,
        // 1 and 2, while the sampling time is still worked out from 10, 11 and 12.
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

// Queues the cached keys that fall in the clip on `animationKeys`, where they wait for
// `applyAnimations`. `importTake` must have run for the node first. The clip's end frame is left
// out: a clip from 10 to 13 queues times 0, 1 and 2 under a length of 3.
void FBXScene::addKeyRecords(const FBXCache& cache, int node, const std::string& track, AnimationList* list,
                             const AnimationData& clip, Ogre::SceneNode*, bool skeletal)
{
    const FBXAnimationNode* entry = findEntry(cache, nodeListIndexById[node]);
    if (!entry || entry->keys.empty())
        return;
    // The name does not depend on the node, so the tracks of all nodes in the clip end up in one
    // animation.
    const std::string animationName = clipAnimationName(mName, list->parent->getName(), clip.name);
    const ModelAnimation& take = fbxScene->animations[0];
    for (int frame = clip.startFrame, k = 0; frame < clip.endFrame; ++frame, ++k)
    {
        // Clip frames count in the take's frames; the cached keys start at the take's first frame.
        const int at = frame - take.firstFrame;
        // A clip that reaches outside the take holds the nearest end pose. With five keys from
        // frame 10, clip frame 8 gives -2 and takes key 0, and frame 20 gives 10 and takes key 4.
        // The check for empty keys above keeps the upper bound from being negative.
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
    // The file is read only when no cache is in memory. A missing or stale file leaves the cache
    // empty, and `importTake` then fills it node by node.
    if (!animationCache)
    {
        animationCache = std::make_unique<FBXCache>();
        readCache(ModelCache::fileName(engine.cachePath, mName, ModelCache::ANIMATION_SUFFIX), *animationCache);
    }
    importTake(node, *animationCache, animationCacheChanged, false, false);
    const ModelNode& source = fbxScene->nodes[node];
    // This return comes after `importTake` so that the skinned mesh has its empty entry in the
    // cache, though it queues no keys.
    if (source.geometry >= 0 && !fbxScene->geometries[source.geometry].clusters.empty())
        return;
    // The track carries the scene node's name, by which `applyAnimations` finds the node in the
    // list.
    addKeyRecords(*animationCache, node, sceneNode->getName(), list, clip, sceneNode, false);
}

// Samples and queues the bones that the mesh's clusters name, not the mesh node itself. A node
// without geometry, or a geometry without clusters, queues nothing.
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
        // Kept inside the loop so that the file is read only once a cluster with a bone turns up.
        if (!skeletalAnimationCache)
        {
            skeletalAnimationCache = std::make_unique<FBXCache>();
            readCache(ModelCache::fileName(engine.cachePath, mName, ModelCache::SKELETAL_ANIMATION_SUFFIX),
                      *skeletalAnimationCache);
        }
        // The top of a skeleton moves in the model's space, every other bone relative to its parent bone.
        const int parent = fbxScene->nodes[cluster.boneNode].parent;
        // A bone with no parent at all is not counted as top, but its local transform is already
        // its global one, so both ways of sampling agree.
        const bool top = parent >= 0 && !fbxScene->nodes[parent].skeleton;
        importTake(cluster.boneNode, *skeletalAnimationCache, skeletalAnimationCacheChanged, true, top);
        addKeyRecords(*skeletalAnimationCache, cluster.boneNode, std::to_string(nodeListIndexById[cluster.boneNode]),
                      list, clip, sceneNode, true);
    }
}

// Imports the model if it is not in memory, then builds the tables that `importTake` and
// `addKeyRecords` index. Only after that can the index be checked against the node count.
bool FBXScene::readyToLoad(int nodeIndex)
{
    if (!fbxScene && !importModel())
        return false;
    buildNodeTables();
    return nodeIndex >= 0 && nodeIndex < static_cast<int>(fbxScene->nodes.size());
}

// Only queues keys: nothing moves until `applyAnimations` is called. The null checks come first,
// so a call without a target does not import the model.
void FBXScene::loadNodeAnimation(Ogre::SceneNode* sceneNode, int nodeIndex, AnimationList* list,
                                 const AnimationData& clip)
{
    if (sceneNode && list && readyToLoad(nodeIndex))
        importNodeAnimation(nodeIndex, sceneNode, list, clip);
}

// `meshIndex` is the position of the node that carries the mesh, not that of its geometry.
void FBXScene::loadSkeletalAnimation(Ogre::SceneNode* sceneNode, int meshIndex, AnimationList* list,
                                     const AnimationData& clip)
{
    if (sceneNode && list && readyToLoad(meshIndex))
        importSkeletalAnimation(meshIndex, sceneNode, list, clip);
}

// Turns the queued keys into OGRE animations, bone keys on the skeleton and node keys on the scene
// manager, and empties the queue. When `single` is given, node keys for other scene nodes are
// dropped.
void FBXScene::applyAnimations(AnimationList* list, Ogre::SceneNode* node, const Ogre::SkeletonPtr& skeleton,
                               Ogre::SceneNode* single)
{
    // The queue is emptied here too, or its keys would be applied by the next call to another
    // target.
    if (!list || !node)
    {
        animationKeys.clear();
        return;
    }
    Ogre::SceneManager* manager = node->getCreator();
    std::set<std::string> nodeClips;
    bool skeletalClips = false;
    // Scene nodes have no handles of their own: a node's track keeps the handle it got first in its animation.
    std::map<std::pair<std::string, Ogre::SceneNode*>, unsigned short> handles;
    // Only the clips made here take keys: one that is there already was loaded before, whole.
    std::set<std::pair<std::string, bool>> made;
    for (const AnimationKey& key : animationKeys)
    {
        const auto length = static_cast<Ogre::Real>(key.length);
        if (key.skeletal)
        {
            // Tested before the animation is made, so a clip whose bones are all missing leaves no
            // empty animation behind.
            if (!skeleton || !skeleton->hasBone(key.trackName))
                continue;
            Ogre::Bone* bone = skeleton->getBone(key.trackName);
            // The first key of a new clip finds no animation and notes the clip in `made`; its
            // later keys find both and go on. A clip from an earlier call exists without being
            // noted, so its keys are skipped instead of doubling its frames.
            if (!skeleton->hasAnimation(key.animationName))
                made.insert({key.animationName, true});
            else if (!made.count({key.animationName, true}))
                continue;
            Ogre::Animation* animation = skeleton->hasAnimation(key.animationName)
                                             ? skeleton->getAnimation(key.animationName)
                                             : skeleton->createAnimation(key.animationName, length);
            // OGRE finds the bone to move by the track's handle, so the track must use the bone's
            // own.
            setKeyFrame(*trackFor(*animation, bone, bone->getHandle()), *bone, key);
            skeletalClips = true;
            continue;
        }
        const auto found = list->nodes.find(key.trackName);
        if (found == list->nodes.end() || !found->second || (single && found->second != single))
            continue;
        if (!manager->hasAnimation(key.animationName))
            made.insert({key.animationName, false});
        else if (!made.count({key.animationName, false}))
            continue;
        Ogre::Animation* animation = manager->hasAnimation(key.animationName)
                                         ? manager->getAnimation(key.animationName)
                                         : manager->createAnimation(key.animationName, length);
        // The track count is used only when the pair is new: the first node gets 0, the second 1.
        // The track is created right below, which keeps the count ahead of the handles given out.
        const auto handle = handles.emplace(std::make_pair(key.animationName, found->second),
                                            static_cast<unsigned short>(animation->getNumNodeTracks()));
        setKeyFrame(*trackFor(*animation, found->second, handle.first->second), *found->second, key);
        nodeClips.insert(key.animationName);
    }
    animationKeys.clear();
    for (const std::string& name : nodeClips)
    {
        if (!manager->hasAnimationState(name))
            manager->createAnimationState(name);
    }
    // Entities keep their own set of animation states, which does not learn of clips added to the
    // skeleton later until it is refreshed.
    if (skeletalClips)
        forEachSkinnedEntity(node, [](Ogre::Entity& entity) { entity.refreshAvailableAnimationState(); });
}
