#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>

// A sound clip ("ogg" or "wav" under the assets folder) played through one OpenAL source. The editor holds,
// shows and saves the settings; clips are loaded and played in runtime mode only. The constructor registers
// with the audio manager when there is one.
class AudioSource : public Ogre::Component
{
public:
    explicit AudioSource(Ogre::SceneNode* parent);
    ~AudioSource() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    void setFileName(const std::string& value) { fileName = value; }
    void setLoop(bool value) { loop = value; }
    void setVolume(float value) { volume = value; }
    void setMinDistance(float value) { minDistance = value; }
    void setMaxDistance(float value) { maxDistance = value; }
    void setIs2D(bool value) { is2D = value; }

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    bool loop = false;
    std::string fileName; // relative to the assets folder
    std::string fileGuid; // the clip asset's GUID, kept for the scene file
    bool playOnStart = false;
    bool playing = false;
    float volume = 1.0f;         // OpenAL gain
    float minDistance = 10.0f;   // world units; OpenAL reference distance
    float maxDistance = 1000.0f; // world units
    bool paused = false;         // paused by its own pause
    bool listenerPaused = false; // paused by the global pause
    bool is2D = false;           // plays relative to the listener
};
