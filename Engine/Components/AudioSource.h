#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class AudioClipDecoder;
class MemoryClipBuffer;

// One OpenAL buffer of a source's stream queue.
struct AudioBufferInfo
{
    unsigned int buffer = 0; // OpenAL buffer name
    int sampleRate = 0;      // frames per second
    int format = 0;          // AL_FORMAT_MONO16 or AL_FORMAT_STEREO16, by the clip's channel count
};

// A sound clip ("ogg" or "wav" under the assets folder) played through one OpenAL source. The editor holds,
// shows and saves the settings; clips are loaded and played in runtime mode only. The clip is decoded to 16-bit
// PCM and streamed through four buffers of 65536 decoded bytes that `update` refills as OpenAL plays them. A 3D
// source hears a stereo clip mixed down to mono, so that OpenAL can place it; a 2D one plays relative to the
// listener. The constructor registers with the audio manager when there is one.
class AudioSource : public Ogre::Component
{
public:
    enum DecoderKind
    {
        OggVorbis = 0,
        Wav = 1
    };
    static constexpr int BUFFER_COUNT = 4;
    static constexpr int BUFFER_BYTES = 65536; // decoded bytes per buffer fill

    explicit AudioSource(Ogre::SceneNode* parent);
    ~AudioSource() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }
    // Plays when "Play on start" is set.
    void onSceneStart() override;
    // Disabling the component or deactivating its node stops a playing source; enabling it does not restart it.
    void onStateChanged(bool enabled) override;
    void onNodeStateChanged(bool active) override;

    // Stores the clip's path; (re)loads it when the name is not empty and the component is enabled on an active node.
    void setFileName(const std::string& value);
    // Opens the decoder on `fileName` (runtime mode only) and makes the stream's buffers; false when there is no
    // such file or entry, the extension is neither "ogg" nor "wav", or the decoder refuses the clip (logged).
    bool loadClip();
    // Stops and closes the decoder, the buffers and the clip's stream.
    void unloadClip();
    // The clip and the OpenAL source go while their context still exists: the audio manager calls it on every
    // source before it closes the device, which the scene's components outlive at shut-down.
    void releaseOpenAL();

    // Starts the clip from its first sample; nothing during the global pause, without a loaded clip, or when the
    // component is disabled or its node inactive.
    void play();
    void pause();
    void resume();
    // Stops and rewinds; clears `playing` and `paused`.
    void stop();
    // Once per frame while playing: refills and requeues the buffers OpenAL has played, restarts a looping clip
    // from its first sample at its end, and stops (clearing `playing`) once a clip has played out.
    void update();
    // Decodes up to `byteCount` bytes (a looping clip goes on from its start) into the OpenAL buffer, mixed down to
    // mono for a 3D source. Returns the bytes decoded, 0 at the end of a clip that does not loop, or -10 when
    // OpenAL reported an error (logged).
    int fillBuffer(unsigned int buffer, int byteCount);
    // The global pause, which the source's own pause and resume respect.
    void pauseByListener();
    void resumeByListener();

    void setLoop(bool value) { loop = value; }
    void setVolume(float value);
    void setMinDistance(float value); // world units
    void setMaxDistance(float value); // world units
    // A 2D source plays relative to the listener at its position; a 3D one takes the node's world position now.
    void setIs2D(bool value);

    // Mixes interleaved stereo frames down to one sample each, (left + right) / 2 truncated toward zero.
    static void mixToMono(const int16_t* stereo, size_t frames, int16_t* mono);

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    bool loop = false;                // restarts the clip at its end; OpenAL's own looping stays off for the stream
    unsigned int source = 0xFFFFFFFF; // OpenAL source name; 0xFFFFFFFF until OpenAL gives one
    std::string fileName;             // relative to the assets folder
    std::string fileGuid;             // the clip asset's GUID, kept for the scene file
    bool loaded = false;              // a decoder is open on the clip
    int decoderKind = OggVorbis;
    std::vector<AudioBufferInfo> buffers; // BUFFER_COUNT entries while a clip is loaded
    bool playOnStart = false;
    bool playing = false;
    float volume = 1.0f;         // OpenAL gain
    float minDistance = 10.0f;   // world units; OpenAL reference distance
    float maxDistance = 1000.0f; // world units; OpenAL max distance
    bool paused = false;         // paused by its own pause
    bool listenerPaused = false; // paused by the global pause
    bool is2D = false;           // plays relative to the listener
    // Buffers OpenAL finished that `update` took back since the last play: what was heard, counted where it is
    // unqueued, so no second look at OpenAL's count can miss one that finishes in between.
    int buffersPlayed = 0;

private:
    bool canPlay() const;
    bool openClipStream(const std::string& path);
    void detachBuffers();
    void rewindDecoder();

    std::unique_ptr<AudioClipDecoder> decoder;
    std::ifstream fileStream;            // unpacked assets
    std::unique_ptr<char[]> packedBytes; // packed assets: the clip's whole entry
    std::unique_ptr<MemoryClipBuffer> memoryBuffer;
    std::unique_ptr<std::istream> memoryStream;
    std::vector<char> decoded; // scratch block of one fill
};
