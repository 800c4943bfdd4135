/*
 * Runs the sound device's life cycle and passes per-frame updates and the global pause on to the
 * registered sources. `init` must succeed before sources can get OpenAL names, since they ask for
 * the current context when constructed. Teardown goes the opposite way: source objects first, then
 * the context, then the device.
 */
#include "Engine/Components/AudioManager.h"

#include "Engine/Components/AudioListener.h"
#include "Engine/Components/AudioSource.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <OgreLogManager.h>

#include <algorithm>
#include <iostream>

void AudioManager::logError(const std::string& message)
{
    if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
        log->logError(message);
    else
        std::cerr << "Error: " << message << std::endl;
}

AudioManager::AudioManager() = default;

AudioManager::~AudioManager()
{
    // Buffers and sources left in a context or device that goes are lost to OpenAL.
    const std::vector<AudioSource*> registered = sources;
    for (AudioSource* source : registered)
        source->releaseOpenAL();
    if (context)
    {
        // A context has to stop being current before it may be destroyed.
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    // OpenAL refuses to close a device that still has a context, so this comes last.
    if (device)
    {
        alcCloseDevice(device);
        device = nullptr;
    }
}

bool AudioManager::init()
{
    if (device)
        return context != nullptr; // opened already
    device = alcOpenDevice(nullptr);
    if (!device)
    {
        logError("Default sound device not present");
        return false;
    }
    context = alcCreateContext(device, nullptr);
    if (checkAlcError(device) || !context)
        return false;

    alcMakeContextCurrent(context);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f}; // forward, then up
    alListenerfv(AL_ORIENTATION, orientation);
    // A listener constructed before the context existed could only store its volume, so it is
    // applied here.
    if (listener)
        alListenerf(AL_GAIN, listener->volume);
    // Gain falls in a straight line from the reference to the maximum distance. With a source's
    // defaults of 10 and 1000, a distance of 505 gives 1 - 495 / 990 = 0.5.
    alDistanceModel(AL_LINEAR_DISTANCE);
    return true;
}

bool AudioManager::checkAlcError(ALCdevice* errorDevice)
{
    const ALCenum error = alcGetError(errorDevice);
    if (error == ALC_NO_ERROR)
        return false;
    const ALCchar* text = alcGetString(errorDevice, error);
    logError(std::string("ALC error: ") + (text ? text : "unknown"));
    return true;
}

bool AudioManager::checkAlError()
{
    // Reading the error also clears it, so a later check reports only what happened since.
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return false;
    const ALchar* text = alGetString(error);
    logError(std::string("OpenAL error: ") + (text ? text : "unknown"));
    return true;
}

void AudioManager::addSource(AudioSource* source)
{
    sources.push_back(source);
}

void AudioManager::removeSource(AudioSource* source)
{
    // A source that is not in the list leaves it unchanged.
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

void AudioManager::setPaused(bool value)
{
    if (value == paused)
        return;
    paused = value;
    for (AudioSource* source : sources)
    {
        if (value)
            source->pauseByListener();
        else
            source->resumeByListener();
    }
}

void AudioManager::update()
{
    for (AudioSource* source : sources)
        source->update();
}
