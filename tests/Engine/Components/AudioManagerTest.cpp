#include "AudioClips.h"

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

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// OpenAL Soft chooses its back-end once per process, from ALSOFT_DRIVERS; every case that opens a device runs in
// a child process of its own (a death test), so the choice is the case's and the parent never touches OpenAL.

namespace
{
class RecordingLog : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        lines.push_back({message, level});
    }
    struct Line
    {
        std::string text;
        Ogre::LogMessageLevel level;
    };
    std::vector<Line> lines;
};

// OGRE's log manager with a log that keeps its lines in memory only.
struct LogCapture
{
    LogCapture()
    {
        Ogre::Log* log = manager.createLog("AudioManagerTest.log", true, false, true);
        log->addListener(&recording);
    }
    int count(const std::string& text, Ogre::LogMessageLevel level) const
    {
        int found = 0;
        for (const RecordingLog::Line& line : recording.lines)
            found += line.text == text && line.level == level;
        return found;
    }
    Ogre::LogManager manager;
    RecordingLog recording;
};

class AudioManagerDeathTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Addresses that stand in for AudioSource components; they are never dereferenced.
AudioSource* source(int index)
{
    static char slots[8];
    return reinterpret_cast<AudioSource*>(&slots[index]);
}
}

TEST(AudioManager, StartsWithoutDeviceContextSourcesOrListener)
{
    AudioManager manager;
    EXPECT_EQ(manager.device, nullptr);
    EXPECT_EQ(manager.context, nullptr);
    EXPECT_TRUE(manager.sources.empty());
    EXPECT_EQ(manager.listener, nullptr);
    EXPECT_FALSE(manager.paused);
}

TEST(AudioManager, RemovingASourceRemovesEveryEntryOfItAndKeepsTheOrderOfTheRest)
{
    AudioManager manager;
    manager.addSource(source(0));
    manager.addSource(source(1));
    manager.addSource(source(0));
    manager.addSource(source(2));
    manager.removeSource(source(0));
    EXPECT_EQ(manager.sources, (std::vector<AudioSource*>{source(1), source(2)}));
    manager.removeSource(source(5));
    EXPECT_EQ(manager.sources.size(), 2u);
    manager.sources.clear(); // the stand-ins must not reach the destructor, which frees real sources' OpenAL objects
}

namespace
{
// Each check runs in the death test's child and returns its exit code: 0 when every expectation held.
int initWithoutDevice()
{
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    LogCapture log;
    AudioManager manager;
    if (manager.init())
        return 1;
    if (manager.device || manager.context)
        return 2;
    if (log.count("Error: Default sound device not present", Ogre::LML_CRITICAL) != 1)
        return 3;
    return 0;
}

int initWithSilentDevice()
{
    setenv("ALSOFT_DRIVERS", "null", 1); // OpenAL Soft's silent back-end, present everywhere
    LogCapture log;
    {
        AudioManager manager;
        if (!manager.init() || !manager.device || !manager.context)
            return 1;
        if (alcGetCurrentContext() != manager.context)
            return 2;
        ALfloat position[3] = {1, 1, 1};
        ALfloat orientation[6] = {};
        alGetListenerfv(AL_POSITION, position);
        alGetListenerfv(AL_ORIENTATION, orientation);
        if (position[0] != 0 || position[1] != 0 || position[2] != 0)
            return 3;
        if (orientation[0] != 0 || orientation[1] != 0 || orientation[2] != -1.0f || orientation[3] != 0 ||
            orientation[4] != 1.0f || orientation[5] != 0)
            return 4;
        if (alGetInteger(AL_DISTANCE_MODEL) != AL_LINEAR_DISTANCE)
            return 5;
        if (manager.checkAlError())
            return 6;
    }
    if (alcGetCurrentContext() != nullptr)
        return 7;
    if (!log.recording.lines.empty())
        return 8;
    return 0;
}

int pendingErrorIsLogged()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    LogCapture log;
    AudioManager manager;
    if (!manager.init())
        return 1;
    alListenerf(AL_GAIN, -1.0f); // AL_INVALID_VALUE
    if (!manager.checkAlError())
        return 2;
    if (manager.checkAlError())
        return 3; // fetched once, then cleared
    if (log.count("Error: OpenAL error: Invalid Value", Ogre::LML_CRITICAL) != 1)
        return 4;
    return 0;
}
}

namespace
{
// At shut-down the engine deletes the manager before the scene, whose sources still hold a clip's buffers.
// OpenAL Soft names what a closed context or device still held in its log ("Deleted 1 Source").
int shutDownWithALoadedSource()
{
    TempFolder project("audio-shut-down");
    const std::string alLog = project.filePath("openal.log");
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_LOGLEVEL", "2", 1); // warnings
    setenv("ALSOFT_LOGFILE", alLog.c_str(), 1);
    project.writeFile("Assets/hum.wav", AudioClips::wavFile(1, 1, 8000, 16, std::string(16000, '\0')));
    LogCapture log;
    engine.runMode = Engine::RuntimeMode;
    engine.useUnpackedResources = true;
    engine.setAssetsPath(project.filePath("Assets/"));
    engine.audioManager = new AudioManager();
    if (!engine.audioManager->init())
        return 1;
    auto node = std::make_unique<GameObject>(nullptr, "Speaker");
    auto* source = new AudioSource(node.get());
    node->addComponent(source);
    source->setFileName("hum.wav");
    if (!source->loaded || source->buffers.empty())
        return 2;
    source->play();

    delete engine.audioManager;
    engine.audioManager = nullptr;
    if (!source->buffers.empty() || source->loaded)
        return 3;
    node.reset();
    std::ifstream in(alLog);
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (lines.find("Deleted") != std::string::npos)
    {
        std::fprintf(stderr, "%s", lines.c_str());
        return 4;
    }
    return 0;
}
}

TEST_F(AudioManagerDeathTest, aSourceStillInTheSceneFreesItsBuffersAndSourceBeforeTheDeviceCloses)
{
    EXPECT_EXIT(std::_Exit(shutDownWithALoadedSource()), ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioManagerDeathTest, WithoutASoundDeviceInitLogsOneClearLineAndReturnsFalse)
{
    EXPECT_EXIT(std::_Exit(initWithoutDevice()), ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioManagerDeathTest, InitOpensTheDefaultDeviceAndSetsUpTheListenerAndTheDestructorClosesIt)
{
    EXPECT_EXIT(std::_Exit(initWithSilentDevice()), ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioManagerDeathTest, APendingOpenALErrorIsLoggedWithItsText)
{
    EXPECT_EXIT(std::_Exit(pendingErrorIsLogged()), ::testing::ExitedWithCode(0), "");
}
