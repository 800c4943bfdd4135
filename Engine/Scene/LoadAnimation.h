#pragma once

#include <functional>
#include <string>

class AnimationList;
struct AnimationData;

namespace Ogre
{
class SceneNode;
}

// The name under which OGRE holds a clip of a list on a node: model file, "_", node name, "_anim_", clip name.
std::string clipAnimationName(const std::string& fbxFileName, const std::string& nodeName, const std::string& clipName);

// Builds the clip's OGRE animation: a node animation with its state in the node's scene manager, or a skeleton
// animation in the skeletons of the skinned entities below the node with their entity states. Receives the
// list, the clip entry and the clip animation name.
using AnimationClipLoader =
    std::function<void(AnimationList& list, const AnimationData& clip, const std::string& animationName)>;

// Replaces the loader that reads clips from model files (empty restores it).
void setAnimationClipLoader(AnimationClipLoader loader);

// Runtime mode: loads the clip of that name of the list (every clip for an empty name) from its model onto the
// list's node: node clips onto the model's scene nodes, skeletal clips onto the skeleton of its skinned entities;
// loads nothing when the list has no such clip, and logs a warning when the model is not loaded. Editor mode: does
// nothing.
void LoadAnimation(AnimationList* list, const std::string& clipName);
