#include "Engine/Scene/LoadAnimation.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Services/Engine.h"

#include <OgreLogManager.h>
#include <OgreSceneNode.h>

namespace
{
AnimationClipLoader& installedLoader()
{
    static AnimationClipLoader loader;
    return loader;
}

// The model reader has no animation import yet: say so instead of failing silently.
void loadFromModel(AnimationList&, const AnimationData& clip, const std::string& animationName)
{
    if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
    {
        log->logWarning("LoadAnimation: animations cannot be imported from models yet; clip '" + clip.name +
                        "' of '" + clip.fbxFileName + "' (" + animationName + ") is not loaded");
    }
}
}

std::string clipAnimationName(const std::string& fbxFileName, const std::string& nodeName,
                              const std::string& clipName)
{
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
    if (!list || !list->parent || !list->hasAnimation(clipName))
        return;
    const AnimationData clip = list->getAnimation(clipName);
    const std::string animationName = clipAnimationName(clip.fbxFileName, list->parent->getName(), clip.name);
    if (installedLoader())
        installedLoader()(*list, clip, animationName);
    else
        loadFromModel(*list, clip, animationName);
}
