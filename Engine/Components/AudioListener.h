#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <string>

// Marks the listening game object and carries the listener's volume. The last one constructed is the audio
// manager's active listener; the editor has no audio manager.
class AudioListener : public Ogre::Component
{
public:
    explicit AudioListener(Ogre::SceneNode* parent);
    ~AudioListener() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    void setVolume(float value) { volume = value; }

    static const std::string COMPONENT_TYPE;

    float volume = 1.0f; // OpenAL listener gain
};
