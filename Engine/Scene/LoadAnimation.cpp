/*
 * Loads animation clips onto a scene node on demand. LoadAnimation finds the clip's entry in the
 * list, derives its animation name and hands both to the installed loader, or to
 * LoadModelAnimations when none is installed. That fallback gathers node and skeletal clips while
 * it walks the node tree and applies them in one step at the end. The installed loader is a single
 * object shared by every call.
 */
#include "Engine/Scene/LoadAnimation.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Import/FBXScene.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreLogManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonManager.h>

#include <deque>
#include <vector>

namespace
{
// A function-local static is built at the first call, so a loader can be installed even while
// other files' globals are being constructed. It starts empty, which selects LoadModelAnimations.
AnimationClipLoader& installedLoader()
{
    static AnimationClipLoader loader;
    return loader;
}

// A node without a model path accepts whichever model the clip names.
bool fromModel(const std::string& nodeModel, const std::string& model)
{
    return nodeModel.empty() || nodeModel == model;
}

// Walks the model's nodes below the list's node: the node clip of every node that the model's node animation is
// rebuilt from and the skeletal clip of every skinned mesh, then turns the records into OGRE animations.
void LoadModelAnimations(AnimationList& list, const AnimationData& clip, const std::string& animationName)
{
    FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
    // No manager and an empty file name both give a null model, so they end in the same warning as
    // a model that is not found.
    FBXScenePtr model =
        models && !clip.fbxFileName.empty() ? models->getByName(clip.fbxFileName, "Assets") : FBXScenePtr();
    if (!model)
    {
        if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
            log->logWarning("LoadAnimation: the model '" + clip.fbxFileName + "' of the clip '" + clip.name +
                            "' is not loaded; " + animationName + " does not play");
        return;
    }
    // Clearing comes before the walk and applying after it, so that applyAnimations works on what
    // this walk loaded.
    model->clearAnimations();
    std::deque<Ogre::Node*> work{list.parent};
    while (!work.empty())
    {
        auto* node = static_cast<Ogre::SceneNode*>(work.front());
        work.pop_front();
        GameObject* object = asGameObject(node);
        if (object && object->nodeAnimationIndex >= 0 && fromModel(object->nodeAnimationModelPath, model->getName()))
            model->loadNodeAnimation(node, object->nodeAnimationIndex, &list, clip);
        if (object && object->skinnedMeshIndex >= 0 && fromModel(object->skinnedMeshModelPath, model->getName()))
            model->loadSkeletalAnimation(node, object->skinnedMeshIndex, &list, clip);
        // Children go to the front, which makes the walk depth-first with parents before children:
        // A with children B and C, and D below B, is visited as A, B, D, C.
        work.insert(work.begin(), node->getChildren().begin(), node->getChildren().end());
    }
    const Ogre::SkeletonPtr skeleton =
        Ogre::SkeletonManager::getSingleton().getByName(model->getName() + "_skeleton", "Assets");
    model->applyAnimations(&list, list.parent, skeleton);
}
}

std::string clipAnimationName(const std::string& fbxFileName, const std::string& nodeName, const std::string& clipName)
{
    // The node name keeps apart the same clip played on two differently named nodes.
    return fbxFileName + "_" + nodeName + "_anim_" + clipName;
}

void setAnimationClipLoader(AnimationClipLoader loader)
{
    installedLoader() = std::move(loader);
}

void LoadAnimation(AnimationList* list, const std::string& clipName)
{
    // The editor builds every clip when it converts the model; only the runtime loads clips on demand.
    if (engine.runMode == Engine::EditorMode)
        return;
    if (!list || !list->parent)
        return;
    if (clipName.empty())
    {
        // A copy, because each nested call hands the list to a loader that may change it during
        // the loop.
        const std::vector<AnimationData> clips = list->animations;
        for (const AnimationData& clip : clips)
        {
            // An empty name means every clip, so passing one on would start this loop again
            // without end.
            if (!clip.name.empty())
                LoadAnimation(list, clip.name);
        }
        return;
    }
    if (!list->hasAnimation(clipName))
        return;
    const AnimationData clip = list->getAnimation(clipName);
    const std::string animationName = clipAnimationName(clip.fbxFileName, list->parent->getName(), clip.name);
    if (installedLoader())
        installedLoader()(*list, clip, animationName);
    else
        LoadModelAnimations(*list, clip, animationName);
}
