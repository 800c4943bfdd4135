#include "Engine/Components/AudioSource.h"

#include "Engine/Components/AudioManager.h"
#include "Engine/Services/Engine.h"

const std::string AudioSource::COMPONENT_TYPE = "AudioSource";

AudioSource::AudioSource(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr)
{
    if (engine.audioManager)
        engine.audioManager->addSource(this);
}

AudioSource::~AudioSource()
{
    if (engine.audioManager)
        engine.audioManager->removeSource(this);
}
