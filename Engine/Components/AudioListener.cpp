#include "Engine/Components/AudioListener.h"

#include "Engine/Components/AudioManager.h"
#include "Engine/Services/Engine.h"

const std::string AudioListener::COMPONENT_TYPE = "AudioListener";

AudioListener::AudioListener(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr)
{
    if (engine.audioManager)
        engine.audioManager->listener = this;
}

AudioListener::~AudioListener()
{
    if (engine.audioManager && engine.audioManager->listener == this)
        engine.audioManager->listener = nullptr;
}
