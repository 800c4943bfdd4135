/*
 * Streams a decoded clip through a small ring of OpenAL buffers. `setFileName` loads the clip,
 * `play` fills and queues the buffers, and `update` takes back the finished ones, refills them
 * through `fillBuffer` and queues them again until the decoder has nothing left. `stop` rewinds
 * the decoder and empties the queue, and `play` and `unloadClip` both rely on it. The source's own
 * pause and the global pause are separate flags, and sound advances only while both are clear.
 * OpenAL calls are skipped when no context is current, while the settings are still stored.
 */
#include "Engine/Components/AudioSource.h"

#include "Engine/Components/AudioClipDecoder.h"
#include "Engine/Components/AudioManager.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/ZipArchive.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

const std::string AudioSource::COMPONENT_TYPE = "AudioSource";

namespace
{
// OpenAL calls without a current context do nothing; checking first keeps them from leaving errors behind.
bool haveContext()
{
    return alcGetCurrentContext() != nullptr;
}
}

AudioSource::AudioSource(Ogre::SceneNode* parent) : Ogre::Component(parent, audioSourceClass)
{
    if (engine.audioManager)
        engine.audioManager->addSource(this);
    // Registration comes first, so a source without a context still hears of the global pause. Its
    // name then stays 0xFFFFFFFF.
    if (!haveContext())
        return;
    ALuint name = 0;
    alGenSources(1, &name);
    if (AudioManager::checkAlError())
        return;
    source = name;
    alSourcef(source, AL_PITCH, engine.timeScale);
    alSourcef(source, AL_GAIN, volume);
    alSource3f(source, AL_POSITION, position.x, position.y, position.z);
    alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, velocity.z);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcei(source, AL_SOURCE_RELATIVE, is2D ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_REFERENCE_DISTANCE, minDistance);
    alSourcef(source, AL_MAX_DISTANCE, maxDistance);
    alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    AudioManager::checkAlError();
}

AudioSource::~AudioSource()
{
    // The clip's buffers are detached and deleted while the source that queues them still exists.
    unloadClip();
    if (haveContext() && alIsSource(source))
        alDeleteSources(1, &source);
    if (engine.audioManager)
        engine.audioManager->removeSource(this);
}

void AudioSource::onSceneStart()
{
    if (playOnStart)
        play();
}

void AudioSource::onStateChanged(bool value)
{
    // A paused source still counts as playing, so it is stopped as well.
    if (!value && playing)
        stop();
}

void AudioSource::onNodeStateChanged(bool active)
{
    if (!active && playing)
        stop();
}

bool AudioSource::canPlay() const
{
    const GameObject* node = asGameObject(parent);
    return node && node->active && enabled;
}

void AudioSource::setFileName(const std::string& value)
{
    fileName = value;
    if (fileName.empty() || !canPlay())
        return;
    // The old clip must go first: `loadClip` appends to `buffers`, and a file stream that is
    // already open cannot be opened again.
    unloadClip();
    loadClip();
}

bool AudioSource::openClipStream(const std::string& path)
{
    // Unpacked assets are read from disk by full path; packed ones are looked up in the archive by
    // `fileName`, and `path` is not used.
    if (engine.useUnpackedResources)
    {
        fileStream.open(path, std::ios::binary);
        return fileStream.is_open();
    }
    int32_t size = 0;
    packedBytes = ZipArchive::readEntry(engine.assetsArchive, fileName, size);
    if (!packedBytes)
        return false;
    memoryBuffer = std::make_unique<MemoryClipBuffer>(packedBytes.get(), static_cast<size_t>(size));
    memoryStream = std::make_unique<std::istream>(memoryBuffer.get());
    return true;
}

bool AudioSource::loadClip()
{
    if (engine.runMode != Engine::RuntimeMode)
        return false;
    const std::string path = engine.getAssetsPath() + fileName;
    // A missing clip returns quietly here, whereas one that exists but cannot be opened or decoded
    // is logged below.
    if (engine.useUnpackedResources ? !FileSystemHelpers::fileExists(path)
                                    : !ZipArchive::hasEntry(engine.assetsArchive, fileName))
        return false;
    const std::string extension = FileSystemHelpers::getExtension(fileName);
    if (extension != "ogg" && extension != "wav")
        return false;
    const int kind = extension == "ogg" ? OggVorbis : Wav;

    // This text is reported when the stream does not open, since no decoder then runs to give a
    // reason.
    std::string error = "cannot be read";
    if (openClipStream(path))
    {
        std::istream& stream = memoryStream ? *memoryStream : static_cast<std::istream&>(fileStream);
        decoder = kind == OggVorbis ? openOggDecoder(stream, error) : openWavDecoder(stream, error);
    }
    // Only mono and stereo have a format below, so a clip with more channels is dropped before any
    // buffer is made.
    if (decoder && decoder->getChannels() > 2)
    {
        error = std::to_string(decoder->getChannels()) + " channels; only mono and stereo clips play";
        decoder.reset();
    }
    if (!decoder)
    {
        AudioManager::logError("AudioSource: the clip '" + fileName + "' is refused: " + error);
        unloadClip();
        return false;
    }
    decoderKind = kind;
    loaded = true;

    const int format = decoder->getChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    if (haveContext())
        alSourcei(source, AL_LOOPING, AL_FALSE);
    // The entries are added even without a context; their buffer name then stays 0.
    for (int i = 0; i < BUFFER_COUNT; ++i)
    {
        AudioBufferInfo info;
        if (haveContext())
            alGenBuffers(1, &info.buffer);
        info.sampleRate = decoder->getSampleRate();
        info.format = format;
        buffers.push_back(info);
    }
    return true;
}

void AudioSource::unloadClip()
{
    // This has to run while `loaded` is still true, or `stop` would skip detaching the queue, and
    // OpenAL does not delete a buffer that is still attached to a source.
    stop();
    loaded = false;
    for (AudioBufferInfo& info : buffers)
    {
        if (haveContext() && alIsBuffer(info.buffer))
            alDeleteBuffers(1, &info.buffer);
    }
    buffers.clear();
    // Released from the top down: the decoder reads the stream, the stream uses the buffer, and
    // the buffer was built on the packed bytes.
    decoder.reset();
    memoryStream.reset();
    memoryBuffer.reset();
    packedBytes.reset();
    if (fileStream.is_open())
        fileStream.close();
    // Closing keeps the end-of-file and failure flags, so they are reset before the stream serves
    // another clip.
    fileStream.clear();
}

void AudioSource::releaseOpenAL()
{
    unloadClip();
    if (haveContext() && alIsSource(source))
        alDeleteSources(1, &source);
    // With the name reset, the destructor does not try to delete the source a second time.
    source = 0xFFFFFFFF;
}

void AudioSource::rewindDecoder()
{
    if (decoder && !decoder->rewind())
        AudioManager::logError("AudioSource: the clip '" + fileName + "' cannot go back to its start");
}

void AudioSource::detachBuffers()
{
    if (!haveContext())
        return;
    alSourceStop(source);
    // A stopped source lets go of its whole queue at once, played or not.
    alSourcei(source, AL_BUFFER, 0);
}

void AudioSource::play()
{
    if (listenerPaused || fileName.empty() || !loaded || !canPlay())
        return;
    // Leaves the decoder at the first sample and the queue empty, which the filling below depends
    // on.
    stop();
    buffersPlayed = 0;
    // A clip that does not loop and decodes to 100000 bytes fills one buffer with 65536 and the
    // next with 34464; the other two get 0 and are not queued.
    for (AudioBufferInfo& info : buffers)
    {
        if (fillBuffer(info.buffer, BUFFER_BYTES) > 0 && haveContext())
            alSourceQueueBuffers(source, 1, &info.buffer);
    }
    if (haveContext())
        alSourcePlay(source);
    playing = true;
    paused = false;
}

void AudioSource::stop()
{
    if (loaded)
    {
        rewindDecoder();
        detachBuffers();
    }
    playing = false;
    paused = false;
}

void AudioSource::pause()
{
    if (!playing)
        return;
    // During the global pause OpenAL has already paused the source, so only the flag changes.
    if (!listenerPaused && haveContext())
        alSourcePause(source);
    paused = true;
}

void AudioSource::resume()
{
    if (!playing || !paused)
        return;
    // If the global pause is still on, clearing `paused` is enough: `resumeByListener` starts the
    // source later.
    if (!listenerPaused && haveContext())
        alSourcePlay(source);
    paused = false;
}

void AudioSource::pauseByListener()
{
    // A source paused on its own is left alone here and in `resumeByListener`, so ending the
    // global pause does not start it.
    if (playing && !paused && haveContext())
        alSourcePause(source);
    // Set for idle sources too, because `play` refuses to start while it is on.
    listenerPaused = true;
}

void AudioSource::resumeByListener()
{
    if (playing && !paused && haveContext())
        alSourcePlay(source);
    listenerPaused = false;
}

void AudioSource::update()
{
    if (!playing || paused || listenerPaused || !loaded || !haveContext())
        return;
    ALint processed = 0;
    // The count is taken once; a buffer that finishes during the loop is handled in the next
    // frame.
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        ++buffersPlayed;
        // At the end of the clip the buffer stays out of the queue, which then drains until none
        // is left.
        if (fillBuffer(buffer, BUFFER_BYTES) > 0)
            alSourceQueueBuffers(source, 1, &buffer);
    }
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    // The queue count includes buffers still being heard, so zero means the last one has finished.
    if (queued == 0)
    {
        stop(); // played out
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED)
        alSourcePlay(source); // the queue ran dry before this frame came: carry on with what is queued now
}

int AudioSource::fillBuffer(unsigned int buffer, int byteCount)
{
    if (byteCount <= 0 || !decoder)
        return 0;
    const size_t wanted = static_cast<size_t>(byteCount);
    decoded.resize(wanted);
    size_t bytes = decoder->read(decoded.data(), wanted);
    // A looping clip shorter than the block is repeated within it: 20000 bytes are followed by
    // 20000, 20000 and 5536 to reach 65536. This avoids a gap at the seam.
    while (loop && decoder->atEnd() && bytes < wanted)
    {
        if (!decoder->rewind())
            break;
        const size_t more = decoder->read(decoded.data() + bytes, wanted - bytes);
        if (more == 0)
            break; // an empty clip has nothing to repeat
        bytes += more;
    }
    if (bytes == 0)
        return 0;

    auto info = std::find_if(buffers.begin(), buffers.end(),
                             [buffer](const AudioBufferInfo& entry) { return entry.buffer == buffer; });
    // The decoder has moved on and the bytes are counted, but there is nowhere to upload them.
    if (info == buffers.end() || !haveContext())
        return static_cast<int>(bytes);
    const AudioBufferInfo& entry = *info;
    // OpenAL positions only mono buffers, so stereo data is uploaded as it is only for a 2D
    // source.
    if (entry.format == AL_FORMAT_MONO16 || is2D)
    {
        alBufferData(buffer, entry.format, decoded.data(), static_cast<ALsizei>(bytes), entry.sampleRate);
    }
    else
    {
        // A stereo frame takes 4 bytes: 65536 bytes are 16384 frames, which become 32768 bytes of
        // mono.
        const size_t frames = bytes / 4;
        auto* samples = reinterpret_cast<int16_t*>(decoded.data());
        mixToMono(samples, frames, samples);
        alBufferData(buffer, AL_FORMAT_MONO16, samples, static_cast<ALsizei>(frames * 2), entry.sampleRate);
    }
    // The result is negative so that callers testing for more than 0 do not queue the buffer.
    if (AudioManager::checkAlError())
        return -10;
    return static_cast<int>(bytes);
}

// The sum is formed as int, so two samples of 32767 give 65534 and then 32767 without overflowing
// 16 bits; -3 and 0 give -1.
void AudioSource::mixToMono(const int16_t* stereo, size_t frames, int16_t* mono)
{
    // Frame i is read before sample i is written, so `mono` may be `stereo` itself.
    for (size_t i = 0; i < frames; ++i)
        mono[i] = static_cast<int16_t>((int(stereo[2 * i]) + int(stereo[2 * i + 1])) / 2);
}

void AudioSource::setVolume(float value)
{
    volume = value;
    if (haveContext())
        alSourcef(source, AL_GAIN, value);
}

void AudioSource::setMinDistance(float value)
{
    minDistance = value;
    if (haveContext())
        alSourcef(source, AL_REFERENCE_DISTANCE, value);
}

void AudioSource::setMaxDistance(float value)
{
    maxDistance = value;
    if (haveContext())
        alSourcef(source, AL_MAX_DISTANCE, value);
}

void AudioSource::setIs2D(bool value)
{
    is2D = value;
    if (!haveContext())
        return;
    alSourcei(source, AL_SOURCE_RELATIVE, value ? AL_TRUE : AL_FALSE);
    // In relative mode the zero vector is the listener's own place. A 3D source without a parent
    // node is put at the world origin.
    const Ogre::Vector3 at = value || !parent ? Ogre::Vector3::ZERO : parent->_getDerivedPosition();
    alSource3f(source, AL_POSITION, at.x, at.y, at.z);
}
