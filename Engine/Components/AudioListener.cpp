/*
 * Connects the component to the shared audio manager: construction claims the active-listener
 * slot, destruction gives it up, and pause calls go through to the manager. Volume goes straight
 * to OpenAL instead.
 */
#include "Engine/Components/AudioListener.h"

#include "Engine/Components/AudioManager.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <AL/al.h>
#include <AL/alc.h>

const std::string AudioListener::COMPONENT_TYPE = "AudioListener";

AudioListener::AudioListener(Ogre::SceneNode* parent) : Ogre::Component(parent, audioListenerClass)
{
    if (engine.audioManager)
        engine.audioManager->listener = this;
}

AudioListener::~AudioListener()
{
    // A newer listener may hold the slot by now, and it must stay registered.
    if (engine.audioManager && engine.audioManager->listener == this)
        engine.audioManager->listener = nullptr;
}

void AudioListener::setVolume(float value)
{
    // Kept even without a context, because AudioManager::init applies the stored value later.
    volume = value;
    if (alcGetCurrentContext())
        alListenerf(AL_GAIN, value);
}

bool AudioListener::getPaused() const
{
    return engine.audioManager && engine.audioManager->paused;
}

void AudioListener::setPaused(bool value)
{
    if (engine.audioManager)
        engine.audioManager->setPaused(value);
}
