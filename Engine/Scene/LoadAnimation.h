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
std::string clipAnimationName(const std::string& fbxFileName, const std::string& nodeName,
                              const std::string& clipName);

// Builds the clip's OGRE animation: a node animation with its state in the node's scene manager, or a skeleton
// animation in the skeletons of the skinned entities below the node with their entity states. Receives the
// list, the clip entry and the clip animation name.
using AnimationClipLoader =
    std::function<void(AnimationList& list, const AnimationData& clip, const std::string& animationName)>;

// Replaces the loader that reads clips from model files (empty restores it). Importing animations from models
// is not available yet, so until a loader is installed clips load as nothing and a line goes to the log.
void setAnimationClipLoader(AnimationClipLoader loader);

// Runtime mode: loads the clip of that name of the list onto the list's node; loads nothing when the list has no
// such clip. Editor mode: does nothing, since the model's conversion has built every clip already.
void LoadAnimation(AnimationList* list, const std::string& clipName);
