/*
 * Plays small generated clips through real AudioSource, AudioListener and AudioManager objects and
 * checks the result twice, in the component's own fields and in what OpenAL reports. A test writes
 * a clip into a temporary assets folder, attaches a source to the fixture's node, starts it and
 * reads the queue back; where time has to pass, it pumps the manager's update until a condition
 * holds. The static engine is shared state: the fixture fills in its run mode, assets path and
 * manager before a test and puts them back afterwards. Sources must be gone before the manager is
 * deleted, because their OpenAL objects live in its context.
 */
#include "AudioClips.h"

#include "Engine/Components/AudioListener.h"
#include "Engine/Components/AudioManager.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Support/TempFolder.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <OgreLog.h>
#include <OgreLogManager.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Runtime mode in the test's process with OpenAL Soft's silent output, which plays in real time like a sound card.

namespace
{
using namespace AudioClips;

// Keeps the critical messages and drops the other levels, so a test can compare the exact text of
// a refusal or show that there was none. The list grows until a test clears it.
class ErrorLog : public Ogre::LogListener
{
public:
    // Ogre calls this for each message of the log it listens to; the unnamed arguments play no
    // part in the filter.
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        if (level == Ogre::LML_CRITICAL)
            errors.push_back(message);
    }
    std::vector<std::string> errors;
};

// OpenAL leaves the output alone when a query fails, so the -1 set beforehand comes back. It
// equals none of the states, flags or queue lengths the tests expect, and a failed query shows up
// as a failed comparison.
ALint sourceInt(ALuint source, ALenum parameter)
{
    ALint value = -1;
    alGetSourcei(source, parameter, &value);
    return value;
}

// The same scheme for float parameters: -1 is not a pitch, gain or distance that any test here
// expects.
float sourceFloat(ALuint source, ALenum parameter)
{
    ALfloat value = -1.0f;
    alGetSourcef(source, parameter, &value);
    return value;
}

// What OpenAL itself says about one buffer, after the source has converted the clip: `size` is in
// bytes of the 16-bit sound handed over, not of the file.
struct QueuedBuffer
{
    ALint size;
    ALint channels;
    ALint bits;
    ALint frequency;
};

// The buffers OpenAL holds for the source, oldest first; they are unqueued and queued again in the same order.
std::vector<QueuedBuffer> queuedBuffers(const AudioSource& source)
{
    std::vector<QueuedBuffer> found;
    const ALint queued = sourceInt(source.source, AL_BUFFERS_QUEUED);
    for (const AudioBufferInfo& info : source.buffers)
    {
        // A clip shorter than four buffers fills fewer of them. For a 2000-byte clip OpenAL
        // reports one queued buffer, and the loop must stop after the first entry rather than
        // report three that are not in the queue.
        if (static_cast<ALint>(found.size()) == queued)
            break;
        QueuedBuffer buffer{};
        alGetBufferi(info.buffer, AL_SIZE, &buffer.size);
        alGetBufferi(info.buffer, AL_CHANNELS, &buffer.channels);
        alGetBufferi(info.buffer, AL_BITS, &buffer.bits);
        alGetBufferi(info.buffer, AL_FREQUENCY, &buffer.frequency);
        found.push_back(buffer);
    }
    return found;
}

// 96 kHz stereo: one buffer of 65536 bytes is 0.17 s of sound, so a long clip plays through many of them quickly.
const int LONG_RATE = 96000;
const int LONG_FRAMES = 115200;                             // 1.2 s
// A stereo 16-bit frame is 4 bytes, so the clip is 115200 * 4 = 460800 bytes. That is seven full
// buffers (458752 bytes) and a last one of 2048; adding 65535 before dividing rounds up and counts
// that short one.
const int LONG_BUFFERS = (LONG_FRAMES * 4 + 65535) / 65536; // 8 fills of the stream

class AudioSourceTest : public ::testing::Test
{
protected:
    // Runs once, ahead of the first SetUp, since the driver choice has to be in the environment
    // before OpenAL opens a device. The last argument replaces a value inherited from the shell.
    static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 1); }

    void SetUp() override
    {
        // The log is made the default one, so messages sent through Ogre's log manager reach the
        // listener; the last argument keeps it from writing a file.
        logs.createLog("AudioSourceTest.log", true, false, true)->addListener(&log);
        // Has to be set before a source gets its clip: in editor mode a source stores the name and
        // opens nothing.
        engine.runMode = Engine::RuntimeMode;
        engine.useUnpackedResources = true;
        engine.setAssetsPath(project.filePath("Assets/"));
        engine.audioManager = new AudioManager();
        // When this fails, gtest skips the test body but still calls TearDown, which copes with a
        // node that was not made yet.
        ASSERT_TRUE(engine.audioManager->init());
        node = std::make_unique<GameObject>(nullptr, "Speaker");
    }

    void TearDown() override
    {
        node.reset(); // with its sources, before their context goes
        delete engine.audioManager;
        engine.audioManager = nullptr;
        // Closes the archive without writing anything back. It comes after the node is gone, so no
        // source can still be reading from it.
        if (engine.assetsArchive)
            zip_discard(engine.assetsArchive);
        engine.assetsArchive = nullptr;
        // The engine object outlives this fixture, so the values a test may have changed are put
        // back here; otherwise a later test would start with half speed or packed assets.
        engine.useUnpackedResources = true;
        engine.runMode = Engine::EditorMode;
        engine.setAssetsPath("");
        engine.timeScale = 1.0f;
    }

    // The node takes the source over and destroys it; the returned pointer holds until
    // `removeComponent` or TearDown. The clip name is set last, so loop and 2D are already in
    // place when the clip is opened, and `loaded` can be checked right after the call.
    AudioSource* addSource(const std::string& clip, bool loop = false, bool is2D = true)
    {
        auto* source = new AudioSource(node.get());
        node->addComponent(source);
        source->setLoop(loop);
        source->setIs2D(is2D);
        source->setFileName(clip);
        return source;
    }

    // The name is relative to the assets folder, just as a source's file name is:
    // "Sounds/click.wav" lands in "Assets/Sounds/click.wav" of the temporary project.
    void writeClip(const std::string& name, const std::string& bytes) { project.writeFile("Assets/" + name, bytes); }

    void writeLongClip() { writeClip("Sounds/long.ogg", oggFile(2, LONG_RATE, LONG_FRAMES, tone)); }

    // Frames of the game: the manager's update every 5 ms until `done` holds, at most `seconds` long.
    bool runFrames(const std::function<bool()>& done, double seconds = 20.0)
    {
        // A monotonic clock, so a change of the system time can neither cut the wait short nor
        // stretch it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            // Update comes before the check, so the condition sees the state the manager has just
            // brought up to date, and at least one update runs before success.
            engine.audioManager->update();
            if (done())
                return true;
            // Four queued buffers of the long clip last about 0.68 s, so a pause of 5 ms leaves
            // plenty of time to refill a played one before the queue runs dry.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Time ran out. The caller turns this into a failed assertion, so a stalled device ends
        // the test instead of hanging it.
        return false;
    }

    // An Ogre singleton: a second one alive at the same time would trip Ogre's own check, so each
    // test builds one with its fixture and drops it at the end.
    Ogre::LogManager logs;
    ErrorLog log;
    TempFolder project{"audio-source"};
    std::unique_ptr<GameObject> node;
};
}

// The four buffers hold 262144 of the clip's 460800 bytes, so the end can be reached only if
// played buffers are taken back, filled with the next bytes and queued again. The test follows one
// full run and then a second start on the same source.
TEST_F(AudioSourceTest, aLongOggClipStreamsThroughEveryBufferAndStopsAtItsEnd)
{
    writeLongClip();
    AudioSource* source = addSource("Sounds/long.ogg");
    ASSERT_TRUE(source->loaded);
    ASSERT_EQ(source->buffers.size(), 4u);
    EXPECT_EQ(source->buffers[0].sampleRate, LONG_RATE);
    EXPECT_EQ(source->buffers[0].format, AL_FORMAT_STEREO16);

    source->play();
    EXPECT_TRUE(source->playing);
    EXPECT_EQ(sourceInt(source->source, AL_SOURCE_STATE), AL_PLAYING);
    const std::vector<QueuedBuffer> first = queuedBuffers(*source);
    ASSERT_EQ(first.size(), 4u);
    for (const QueuedBuffer& buffer : first)
    {
        EXPECT_EQ(buffer.size, 65536) << "a 2D source keeps the stereo bytes";
        EXPECT_EQ(buffer.channels, 2);
        EXPECT_EQ(buffer.bits, 16);
        EXPECT_EQ(buffer.frequency, LONG_RATE);
    }

    // A played buffer is filled again and goes back to the end of the queue.
    ASSERT_TRUE(runFrames([&] { return source->buffersPlayed > 0; })) << "OpenAL played nothing in 20 s";
    // Seen just after the first buffer came back: much of the clip is still undecoded, so the
    // refill brings the queue to four again.
    EXPECT_EQ(sourceInt(source->source, AL_BUFFERS_QUEUED), 4);

    ASSERT_TRUE(runFrames([&] { return !source->playing; })) << "the clip did not end in 20 s";
    // Eight buffers, the last of them with the 2048 remaining bytes. A lower count would mean a
    // lost tail, a higher one a repeated fill.
    EXPECT_EQ(source->buffersPlayed, LONG_BUFFERS) << "every decoded byte was played, once";
    EXPECT_EQ(sourceInt(source->source, AL_SOURCE_STATE), AL_STOPPED);
    // The end empties the queue, so a later play starts with buffers it can fill.
    EXPECT_EQ(sourceInt(source->source, AL_BUFFERS_QUEUED), 0);
    EXPECT_TRUE(source->loaded) << "a finished clip can play again";
    // The message after `<<` is evaluated only when the check fails, so `front()` is not called on
    // an empty list.
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();

    // Played again, from its first sample, on a 3D source: each fill of 65536 stereo bytes is heard as 32768
    // bytes of mono.
    source->setIs2D(false);
    // A fill is still 65536 bytes of decoded stereo, which is 16384 frames; mixed down to one
    // 16-bit channel they take 2 bytes each, 32768 in all.
    source->play();
    EXPECT_EQ(source->buffersPlayed, 0) << "counted again from the new start";
    const std::vector<QueuedBuffer> again = queuedBuffers(*source);
    ASSERT_EQ(again.size(), 4u);
    for (const QueuedBuffer& buffer : again)
    {
        EXPECT_EQ(buffer.size, 32768);
        EXPECT_EQ(buffer.channels, 1);
    }
}

// Without a loop the clip ends after eight buffers, so a count of eleven can be reached only by
// going back to the first sample and decoding on.
TEST_F(AudioSourceTest, aLoopingSourceGoesOnFromItsFirstSampleUntilItIsStopped)
{
    writeLongClip();
    AudioSource* source = addSource("Sounds/long.ogg", true);
    source->play();
    ASSERT_TRUE(runFrames([&] { return source->buffersPlayed >= LONG_BUFFERS + 3; })) << "OpenAL stalled";
    EXPECT_TRUE(source->playing) << "past the end of the clip";
    EXPECT_EQ(sourceInt(source->source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sourceInt(source->source, AL_BUFFERS_QUEUED), 4);

    // Stopped in mid-play with four buffers queued. All of them must leave the queue, including
    // those not heard yet.
    source->stop();
    EXPECT_FALSE(source->playing);
    EXPECT_EQ(sourceInt(source->source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(sourceInt(source->source, AL_BUFFERS_QUEUED), 0);
}

// Looping is done while a buffer is being filled: the decoder wraps and goes on until 65536 bytes
// are there. With 2000 bytes per pass that is 32 whole passes and part of another, so the joint
// falls inside the buffer. Without looping, the one buffer stays short.
TEST_F(AudioSourceTest, aShortClipFillsItsBuffersWithRepeatsOnlyWhenItLoops)
{
    // 1000 mono frames at 8 kHz: 2000 bytes, far less than one buffer.
    std::vector<int32_t> samples(1000, 1000);
    writeClip("Sounds/click.wav", wavFile(1, 1, 8000, 16, integerSamples(samples, 2)));
    struct Case
    {
        bool loop;
        // Expected bytes of each queued buffer, oldest first; the length of the list is the
        // expected queue length as well.
        std::vector<ALint> sizes;
    };
    for (const Case& entry : {Case{false, {2000}}, Case{true, {65536, 65536, 65536, 65536}}})
    {
        SCOPED_TRACE(entry.loop ? "looping" : "once");
        AudioSource* source = addSource("Sounds/click.wav", entry.loop);
        source->play();
        std::vector<ALint> sizes;
        for (const QueuedBuffer& buffer : queuedBuffers(*source))
            sizes.push_back(buffer.size);
        EXPECT_EQ(sizes, entry.sizes);
        // Taken off before the next case, so just one source at a time uses the clip.
        node->removeComponent(source);
    }
}

// Whatever the file holds, the queued sound has 2 bytes per sample. 4800 mono frames give 9600
// bytes, the stereo file on a 3D source gives the same after the mix down, and stereo on a 2D
// source gives 19200.
TEST_F(AudioSourceTest, wavClipsOfEverySampleFormatPlayAsSixteenBitSound)
{
    const int frames = 4800; // 0.1 s at 48 kHz
    struct Case
    {
        std::string name;
        // The format tag in the WAV header: 1 for integer samples, 3 for floating point.
        int formatTag;
        int bits;
        int channels;
        bool is2D;
        // Channels after the source's conversion, which differ from the file's for stereo on a 3D
        // source.
        ALint channelsHeard;
        ALint bytes;
    };
    const std::vector<Case> cases = {
        {"8-bit", 1, 8, 1, false, 1, frames * 2},
        {"16-bit", 1, 16, 1, false, 1, frames * 2},
        {"24-bit", 1, 24, 1, false, 1, frames * 2},
        {"float", 3, 32, 1, false, 1, frames * 2},
        {"16-bit stereo, 3D: mixed down", 1, 16, 2, false, 1, frames * 2},
        {"24-bit stereo, 2D", 1, 24, 2, true, 2, frames * 4},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Single samples, not frames: a stereo file needs two for each frame.
        const int count = frames * entry.channels;
        std::string data;
        // The sample value must fit its width. 8-bit WAV samples are unsigned with silence at 128,
        // so 160 is a small positive level there, while 1000 needs at least 16 bits.
        if (entry.formatTag == 3)
            data = floatSamples(std::vector<float>(static_cast<size_t>(count), 0.25f));
        else
            data = integerSamples(std::vector<int32_t>(static_cast<size_t>(count), entry.bits == 8 ? 160 : 1000),
                                  entry.bits / 8);
        // Bits and channels together differ in each case, so no case writes over the file of
        // another.
        const std::string name = "Sounds/" + std::to_string(entry.bits) + "-" + std::to_string(entry.channels) + ".wav";
        writeClip(name, wavFile(entry.formatTag, entry.channels, 48000, entry.bits, data));

        AudioSource* source = addSource(name, false, entry.is2D);
        ASSERT_TRUE(source->loaded);
        EXPECT_EQ(source->decoderKind, AudioSource::Wav);
        source->play();
        const std::vector<QueuedBuffer> queued = queuedBuffers(*source);
        // Even the largest case, 19200 bytes, fits into a single buffer, so one entry describes
        // the whole clip.
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].bits, 16);
        EXPECT_EQ(queued[0].channels, entry.channelsHeard);
        EXPECT_EQ(queued[0].size, entry.bytes);
        EXPECT_EQ(queued[0].frequency, 48000);
        EXPECT_TRUE(runFrames([&] { return !source->playing; })) << "the clip did not end in 20 s";
        EXPECT_EQ(source->buffersPlayed, 1);
        node->removeComponent(source);
    }
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
}

// Two things decide: the extension picks the decoder, whatever its letter case, and that decoder
// must then accept the bytes. The same valid WAV data loads as LOUD.WAV but not as tune.mp3 or
// without an extension. Unknown extensions and missing files are refused silently, while a clip
// its decoder rejects leaves one critical message.
TEST_F(AudioSourceTest, aClipCountsAsLoadedOnlyWhenItsDecoderOpened)
{
    const std::string wav = wavFile(1, 1, 8000, 16, integerSamples({1, 2, 3, 4}, 2));
    writeClip("Sounds/LOUD.WAV", wav);
    writeClip("Sounds/tune.mp3", wav);
    writeClip("Sounds/noextension", wav);
    writeClip("Sounds/bad.ogg", "this is no Ogg Vorbis stream, though its name says so");
    writeClip("Sounds/bad.wav", "RIFF\x10\0\0\0WAVEjunk");
    // A well-formed file whose channel count has no use here, so the refusal comes from the
    // channel rule and not from parsing.
    writeClip("Sounds/surround.wav", wavFile(1, 3, 8000, 16, integerSamples({1, 2, 3}, 2)));
    struct Case
    {
        std::string clip;
        bool loaded;
        std::string error; // empty: refused without a word
    };
    const std::vector<Case> cases = {
        {"Sounds/LOUD.WAV", true, ""},
        {"Sounds/tune.mp3", false, ""},
        {"Sounds/noextension", false, ""},
        {"Sounds/missing.ogg", false, ""},
        {"Sounds/bad.ogg", false, "Error: AudioSource: the clip 'Sounds/bad.ogg' is refused: not an Ogg Vorbis stream"},
        {"Sounds/bad.wav", false, "Error: AudioSource: the clip 'Sounds/bad.wav' is refused: "},
        {"Sounds/surround.wav", false,
         "Error: AudioSource: the clip 'Sounds/surround.wav' is refused: 3 channels; only mono and stereo clips play"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.clip);
        // Messages of the previous case would otherwise be counted against this one.
        log.errors.clear();
        AudioSource* source = addSource(entry.clip);
        EXPECT_EQ(source->loaded, entry.loaded);
        // A refused clip leaves no buffers behind, not even empty ones.
        EXPECT_EQ(source->buffers.size(), entry.loaded ? 4u : 0u);
        if (entry.error.empty())
            EXPECT_TRUE(log.errors.empty()) << log.errors.front();
        else
        {
            ASSERT_EQ(log.errors.size(), 1u);
            // Only the start is compared, so a row may leave the end open: the one for bad.wav
            // stops after "is refused: " and does not fix the decoder's reason.
            EXPECT_EQ(log.errors[0].substr(0, entry.error.size()), entry.error);
        }
        // Playing a source without a loaded clip must do nothing, and `playing` must not claim
        // otherwise.
        source->play();
        EXPECT_EQ(source->playing, entry.loaded);
        node->removeComponent(source);
    }

    // The editor shows and saves clips but never opens them.
    engine.runMode = Engine::EditorMode;
    AudioSource* inEditor = addSource("Sounds/LOUD.WAV");
    EXPECT_FALSE(inEditor->loaded);
    EXPECT_EQ(inEditor->fileName, "Sounds/LOUD.WAV");
}

// The source has no clip here, which shows that its settings go to OpenAL on their own and do not
// wait for a file.
TEST_F(AudioSourceTest, settingsReachOpenALAndDistancesStayFractional)
{
    // Set before the source is made, because the pitch is expected to carry the time scale from
    // the start.
    engine.timeScale = 0.5f;
    node->setPosition(1.0f, 2.0f, 3.0f);
    AudioSource* source = addSource("", false, false);
    EXPECT_FLOAT_EQ(sourceFloat(source->source, AL_PITCH), 0.5f) << "the time scale when it was made";
    EXPECT_FLOAT_EQ(sourceFloat(source->source, AL_REFERENCE_DISTANCE), 10.0f);
    EXPECT_FLOAT_EQ(sourceFloat(source->source, AL_MAX_DISTANCE), 1000.0f);
    EXPECT_EQ(sourceInt(source->source, AL_LOOPING), AL_FALSE);

    // Values with a fraction on purpose: passed through an integer they would arrive as 2 and 12.
    source->setMinDistance(2.75f);
    source->setMaxDistance(12.5f);
    source->setVolume(0.3f);
    EXPECT_FLOAT_EQ(source->minDistance, 2.75f);
    EXPECT_FLOAT_EQ(sourceFloat(source->source, AL_REFERENCE_DISTANCE), 2.75f);
    EXPECT_FLOAT_EQ(sourceFloat(source->source, AL_MAX_DISTANCE), 12.5f);
    EXPECT_FLOAT_EQ(sourceFloat(source->source, AL_GAIN), 0.3f);

    ALfloat position[3] = {};
    alGetSourcefv(source->source, AL_POSITION, position);
    EXPECT_EQ(Ogre::Vector3(position), Ogre::Vector3(1, 2, 3)) << "a 3D source takes its node's place";
    EXPECT_EQ(sourceInt(source->source, AL_SOURCE_RELATIVE), AL_FALSE);
    // A 2D source sits at zero relative to the listener, so it is heard the same wherever the node
    // or the listener is. Both values have to change together: a zero position that is not
    // relative would be the middle of the world.
    source->setIs2D(true);
    alGetSourcefv(source->source, AL_POSITION, position);
    EXPECT_EQ(Ogre::Vector3(position), Ogre::Vector3::ZERO);
    EXPECT_EQ(sourceInt(source->source, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_FALSE(engine.audioManager->checkAlError());
}

// Two pauses overlap here, the source's own flag and the listener's global one. Lifting the global
// pause must not wake a source that was paused by itself in the meantime.
TEST_F(AudioSourceTest, aSourcePausedByItselfWaitsForItsOwnResumeThroughAGlobalPause)
{
    writeLongClip();
    AudioSource* source = addSource("Sounds/long.ogg");
    AudioSource* other = addSource("Sounds/long.ogg");
    auto state = [](AudioSource* s) { return sourceInt(s->source, AL_SOURCE_STATE); };

    source->pause();
    source->resume();
    EXPECT_FALSE(source->paused) << "neither does anything to a source that does not play";
    source->play();
    other->play();

    // Declared after the sources and destroyed when the test body ends, which is before TearDown
    // deletes the manager.
    AudioListener listener(node.get());
    listener.setPaused(true);
    listener.setPaused(true); // the second call changes nothing
    EXPECT_TRUE(listener.getPaused());
    EXPECT_EQ(state(source), AL_PAUSED);
    EXPECT_EQ(state(other), AL_PAUSED);
    other->stop();
    other->play();
    EXPECT_FALSE(other->playing) << "no play during the global pause";

    // OpenAL already has this source paused, so the call changes nothing to be heard; it records
    // that the source now waits for its own resume.
    source->pause();
    EXPECT_TRUE(source->paused);
    listener.setPaused(false);
    EXPECT_EQ(state(source), AL_PAUSED) << "paused by itself, it stays so";
    // A paused source still counts as playing: `playing` says it was started, `paused` that it is
    // held.
    EXPECT_TRUE(source->playing);
    source->resume();
    EXPECT_EQ(state(source), AL_PLAYING);
    EXPECT_FALSE(source->paused);
}

// Disabling acts as a stop, not as a pause, so nothing is left to go on with when the source or
// its node is enabled again; it takes a new play or a scene start.
TEST_F(AudioSourceTest, disablingTheSourceOrItsNodeStopsItAndEnablingDoesNotRestartIt)
{
    writeLongClip();
    AudioSource* source = addSource("Sounds/long.ogg");
    source->play();
    source->setEnabled(false);
    EXPECT_FALSE(source->playing);
    EXPECT_EQ(sourceInt(source->source, AL_SOURCE_STATE), AL_STOPPED);
    source->setEnabled(true);
    EXPECT_FALSE(source->playing);
    source->play();
    EXPECT_TRUE(source->playing);

    node->setEnabled(false, true, false, true);
    EXPECT_FALSE(source->playing);
    source->play();
    EXPECT_FALSE(source->playing) << "an inactive node plays nothing";
    node->setEnabled(true, true, false, true);
    EXPECT_FALSE(source->playing);

    source->playOnStart = true;
    source->onSceneStart();
    EXPECT_TRUE(source->playing) << "scene start plays the sources marked so";
}

// The clip has 3000 mono samples of 2 bytes, hence the 6000 bytes expected in the queue. The
// archive is written, closed and opened again for reading, as libzip writes the file on close.
TEST_F(AudioSourceTest, aPackedClipPlaysFromTheAssetsArchive)
{
    const std::string clip = wavFile(1, 1, 16000, 16, integerSamples(std::vector<int32_t>(3000, -500), 2));
    const std::string archivePath = project.filePath("Assets.resources");
    zip_t* writing = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(writing, nullptr);
    // The final 0 leaves the memory with the caller. libzip reads it when the archive is closed,
    // so `clip` has to live until then.
    zip_source_t* bytes = zip_source_buffer(writing, clip.data(), clip.size(), 0);
    ASSERT_GE(zip_file_add(writing, "Sounds/packed.wav", bytes, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(writing), 0);
    engine.assetsArchive = zip_open(archivePath.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(engine.assetsArchive, nullptr);
    engine.useUnpackedResources = false;

    AudioSource* missing = addSource("Sounds/other.wav");
    EXPECT_FALSE(missing->loaded);
    AudioSource* source = addSource("Sounds/packed.wav");
    ASSERT_TRUE(source->loaded);
    source->play();
    const std::vector<QueuedBuffer> queued = queuedBuffers(*source);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].size, 6000);
    EXPECT_EQ(queued[0].frequency, 16000);
    // Started again while it may still be playing: the queue is built anew with one buffer and
    // does not grow to two.
    source->play(); // rewinds the memory stream
    EXPECT_EQ(queuedBuffers(*source).size(), 1u);
}

TEST_F(AudioSourceTest, theActiveListenersVolumeIsTheListenersGain)
{
    auto gain = []
    {
        ALfloat value = -1.0f;
        alGetListenerf(AL_GAIN, &value);
        return value;
    };
    AudioListener listener(node.get());
    listener.setVolume(0.25f);
    EXPECT_FLOAT_EQ(listener.volume, 0.25f);
    EXPECT_FLOAT_EQ(gain(), 0.25f);

    // A manager that starts after the listener exists gives OpenAL the listener's volume.
    delete engine.audioManager;
    // The fixture's node has no sources in this test, so the manager can be replaced in mid-test
    // without leaving OpenAL objects of the old context behind.
    engine.audioManager = new AudioManager();
    engine.audioManager->listener = &listener;
    ASSERT_TRUE(engine.audioManager->init());
    EXPECT_FLOAT_EQ(gain(), 0.25f);
    engine.audioManager->listener = nullptr;

    // The manager is set aside, not deleted, to see the listener without one. It must be put back
    // at the end, since TearDown deletes whatever the engine points to.
    AudioManager* manager = engine.audioManager;
    engine.audioManager = nullptr;
    EXPECT_FALSE(listener.getPaused()) << "without a manager";
    listener.setPaused(true);
    EXPECT_FALSE(listener.getPaused());
    engine.audioManager = manager;
}
