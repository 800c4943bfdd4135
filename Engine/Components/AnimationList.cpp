/*
 * Manages the clip list of one animation component and ties each clip to its model's asset GUID
 * through resourceGuids. Lookups hand out references: a hit refers into the clip vector and may
 * dangle after the next add or remove, while a miss refers to the one shared missingClip, which
 * the next miss resets. The default index is adjusted as clips come and go.
 */
#include "Engine/Components/AnimationList.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Services/Engine.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <OgreException.h>

namespace
{
std::string modelGuid(const std::string& fileName)
{
    FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
    if (!models)
        return "";
    try
    {
        FBXScenePtr model = models->getByName(fileName, "Assets");
        // The GUID is found by the model object's address, so ResourceMap has to have indexed the
        // loaded model before this; otherwise the result is empty.
        auto entry = resourceGuids.find(model.get());
        return entry == resourceGuids.end() ? "" : entry->second;
    }
    catch (const Ogre::Exception&)
    {
        return "";
    }
}
}

const std::string AnimationList::COMPONENT_TYPE = "Animation";

AnimationList::AnimationList(Ogre::SceneNode* parent) : Ogre::Component(parent, animationClass) {}

AnimationList::~AnimationList()
{
    // One stop switches every clip off, whichever it names: a stop per clip cost the cube of the list's length.
    if (!animations.empty())
        engine.playAnimationList(this, animations.front().name, false, 0.0f, 2, 2, 2);
}

void AnimationList::addAnimation(const std::string& name, const std::string& fileName, int32_t startFrame,
                                 int32_t endFrame, bool loop, float speed)
{
    AnimationData clip;
    clip.name = name;
    clip.fbxFileName = fileName;
    clip.fbxGuid = modelGuid(fileName);
    clip.startFrame = startFrame;
    clip.endFrame = endFrame;
    clip.speed = speed;
    clip.loop = loop;
    animations.push_back(clip);
    if (defaultAnimation < 0)
        defaultAnimation = 0;
}

AnimationData& AnimationList::getAnimation(const std::string& name)
{
    for (AnimationData& clip : animations)
    {
        if (clip.name == name)
            return clip;
    }
    missingClip = AnimationData();
    return missingClip;
}

AnimationData& AnimationList::getAnimationAt(int32_t index)
{
    // The cast folds both bounds into one test: -1 becomes 4294967295, which is beyond the size of
    // the list.
    if (static_cast<uint32_t>(index) < animations.size())
        return animations[static_cast<size_t>(index)];
    missingClip = AnimationData();
    return missingClip;
}

AnimationData& AnimationList::getDefaultAnimation()
{
    if (static_cast<uint32_t>(defaultAnimation) < animations.size())
        return animations[static_cast<size_t>(defaultAnimation)];
    missingClip = AnimationData();
    missingClip.name = "[None]";
    return missingClip;
}

bool AnimationList::hasAnimation(const std::string& name) const
{
    for (const AnimationData& clip : animations)
    {
        if (clip.name == name)
            return true;
    }
    return false;
}

void AnimationList::removeAnimation(int32_t index)
{
    if (static_cast<uint32_t>(index) >= animations.size())
        return;
    animations.erase(animations.begin() + index);
    // Of clips 0 to 3 with default 2, removing 1 or 2 sets the default to 0, while removing 3
    // leaves it at 2. Once the list is empty, index 0 is out of range and getDefaultAnimation
    // returns "[None]".
    if (defaultAnimation >= index)
        defaultAnimation = 0;
}

void AnimationList::setFbxFileName(const std::string& fileName)
{
    fbxFileName = fileName;
    fbxGuid = modelGuid(fileName);
}
