/*
 * Streams a generated WAV through one audio source while the host renders frames in runtime mode,
 * and passes once the source stops playing by itself. Nothing here refills the buffers directly,
 * so playback past the first fill depends on the frame loop.
 */
#include "AudioClips.h"

#include "Engine/Components/AudioManager.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneManager.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

// The engine's own frames in runtime mode, rendered through the real GL render system.
TEST(RuntimeFrames, eachFrameRefillsTheSoundStreamsUntilAClipHasPlayedOut)
{
    // Set before the audio manager starts, so OpenAL Soft picks its null output and needs no sound
    // card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    TempFolder project("runtime-frames");
    EngineTestHost host(project.path());
    ASSERT_TRUE(host.start()) << host.error;
    engine.runMode = Engine::RuntimeMode;
    engine.audioManager = new AudioManager();
    ASSERT_TRUE(engine.audioManager->init());

    // Six buffers' worth of 48 kHz mono: more than the first fill holds.
    const int frames = 6 * AudioSource::BUFFER_BYTES / 2;
    // A 16-bit mono sample takes 2 bytes, so 3 * BUFFER_BYTES samples fill exactly six buffers.
    project.writeFile(
        "Assets/Sounds/hum.wav",
        AudioClips::wavFile(1, 1, 48000, 16, AudioClips::integerSamples(std::vector<int32_t>(frames, 300), 2)));
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Speaker");
    auto* source = new AudioSource(node);
    asGameObject(node)->addComponent(source);
    source->setIs2D(true);
    source->setFileName("Sounds/hum.wav");
    ASSERT_TRUE(source->loaded);
    source->play();

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline turns a stalled stream into a failed expectation instead of an endless loop.
    while (source->playing && std::chrono::steady_clock::now() < end)
        host.renderFrame();
    EXPECT_FALSE(source->playing) << "the clip did not play out in 30 s of frames";

    engine.sceneManager->destroySceneNode(node);
    delete engine.audioManager;
    // The engine object is global, so a dangling pointer would outlive this test.
    engine.audioManager = nullptr;
    engine.runMode = Engine::EditorMode;
}
