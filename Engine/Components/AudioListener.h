#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <string>

// Marks the listening game object and carries the listener's volume. The last one constructed is the audio
// manager's active listener; the editor has no audio manager. The listener does not follow its node, and
// disabling the component changes nothing in the sound.
class AudioListener : public Ogre::Component
{
public:
    explicit AudioListener(Ogre::SceneNode* parent);
    ~AudioListener() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Stores the volume and sets the OpenAL listener's gain to it (no effect without a sound device).
    void setVolume(float value);
    // The global pause of every source; false and nothing without an audio manager.
    bool getPaused() const;
    void setPaused(bool value);

    static const std::string COMPONENT_TYPE;

    float volume = 1.0f; // OpenAL listener gain
};
