#pragma once

#include <string>
#include <vector>

class AudioListener;
class AudioSource;
typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

// Owns the OpenAL device and context and the registry of audio sources. It exists only in runtime
// mode: the engine creates it when `runMode` is RuntimeMode; the editor never does, so its audio components are
// data holders without sound. The OpenAL listener stays at the origin looking down -z.
class AudioManager
{
public:
    // Empty list, no listener, not paused, no device, no context.
    AudioManager();
    // Frees the OpenAL objects of every registered source, then releases the context and closes the device opened
    // by `init`.
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Opens the default device, creates and makes current its context, sets the listener at the origin looking
    // down -z with the active listener's gain and the linear distance model. Without a device it logs "Default
    // sound device not present" as an error and returns false; the engine then runs without sound.
    bool init();
    // Logs "ALC error: " and the device's error text when an ALC error is pending; true then.
    static bool checkAlcError(ALCdevice* device);
    // Logs "OpenAL error: " and the error text when an AL error is pending; true then.
    static bool checkAlError();
    // An error line in OGRE's log (its "Error: " prefix), or on standard error before OGRE's log exists.
    static void logError(const std::string& message);

    void addSource(AudioSource* source);
    // Removes every entry equal to `source`, keeping the order of the rest.
    void removeSource(AudioSource* source);
    // The global pause: pauses (or resumes) every playing source that has not paused itself; a repeated value
    // changes nothing.
    void setPaused(bool value);
    // Once per frame in runtime mode: lets every source refill its stream.
    void update();

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<AudioSource*> sources; // not owned; sources register themselves
    // The active listener, not owned. Its gain reaches OpenAL through AudioListener::setVolume once the
    // AudioListener component exists.
    AudioListener* listener = nullptr;
    bool paused = false;
};
