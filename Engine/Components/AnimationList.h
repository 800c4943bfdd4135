#pragma once

#include "Engine/Components/AnimationData.h"
#include "Engine/OgreExtensions/Component.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The "Animation" component: the clips of an imported model and the playback state that the engine keeps in it.
// The component plays nothing itself; `Engine::playAnimationList` and `Engine::updateAnimations` do.
class AnimationList : public Ogre::Component
{
public:
    explicit AnimationList(Ogre::SceneNode* parent);
    // Stops every clip of the list.
    ~AnimationList() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Appends a clip (duplicate names are accepted) and turns a negative default index into 0.
    void addAnimation(const std::string& name, const std::string& fbxFileName, int32_t startFrame, int32_t endFrame,
                      bool loop, float speed);
    // The first clip of that name, or a default clip that is not part of the list.
    AnimationData& getAnimation(const std::string& name);
    // The clip at the index, or a default clip that is not part of the list; a negative index is out of range.
    AnimationData& getAnimationAt(int32_t index);
    // The clip at `defaultAnimation`, or a clip named "[None]" that is not part of the list.
    AnimationData& getDefaultAnimation();
    bool hasAnimation(const std::string& name) const;
    // Erases the clip at a valid index; a default index at or after it goes back to 0.
    void removeAnimation(int32_t index);
    // Sets the model file and its asset GUID (empty when the model is not loaded or has no asset).
    void setFbxFileName(const std::string& fileName);

    static const std::string COMPONENT_TYPE;

    std::map<std::string, bool> clipEndReported; // per clip name: its end was reported since it was last started
    std::vector<AnimationData> animations;
    std::string fbxFileName;
    std::string fbxGuid;
    // The model's nodes by name, so that a node track finds the node it moves; filled when the model is loaded.
    std::map<std::string, Ogre::SceneNode*> nodes;
    int32_t defaultAnimation = 0;
    bool playAtStart = false;

    // Playback state, written by the engine.
    float crossfadeTimeLeft = 0.0f; // animation time units (15 per second)
    float crossfadeDuration = 0.0f; // 0 when no crossfade runs
    std::string currentAnimation;   // the clip that plays or fades in
    std::string previousAnimation;  // the clip that fades out
    int32_t crossfadeModes[3] = {2, 2, 2}; // time mode, fade-out start mode, fade-in start mode

    // A play request that arrived while a crossfade ran; it is carried out when the fade ends.
    bool hasPendingRequest = false;
    std::string pendingAnimation;
    float pendingCrossfade = 0.0f;
    int32_t pendingModes[3] = {2, 2, 2};

private:
    // Handed out for missing clips; reset on every such lookup so a caller's change to it never sticks.
    AnimationData missingClip;
};
