/*
 * Drives the engine's animation playback on a real OGRE scene manager and checks clip times,
 * weights, enabled flags and end reports after each step. SetUp installs a clip loader that builds
 * clips in memory and records their names, then hangs a list of three clips on one node. A test
 * starts clips with play, advances time with frames and looks up the OGRE state with state, which
 * is null until the clip is loaded. The run mode, the loader and the end callback live outside the
 * fixture, so TearDown resets them after each test.
 */
#include "Engine/Components/AnimationList.h"
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreAnimation.h>
#include <OgreAnimationState.h>
#include <OgreAnimationTrack.h>
#include <OgreEntity.h>
#include <OgreKeyFrame.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreBone.h>
#include <OgreSceneManager.h>
#include <OgreSkeletonInstance.h>
#include <OgreSkeletonManager.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const MODEL = "Models/hero.fbx";

// Builds clips the way a model import would: a node clip moves the list's node along x by one unit per frame,
// over OGRE's length of (end - start + 1) frames, so that the last frame sits at end - start.
void buildNodeClip(AnimationList& list, const AnimationData& clip, const std::string& name)
{
    Ogre::SceneManager* manager = list.parent->getCreator();
    // OGRE throws on a second animation of the same name, so a clip that is already there is left
    // alone together with its state.
    if (manager->hasAnimation(name))
        return;
    const float length = static_cast<float>(clip.endFrame - clip.startFrame + 1);
    Ogre::Animation* animation = manager->createAnimation(name, length);
    Ogre::NodeAnimationTrack* track = animation->createNodeTrack(0, list.parent);
    track->createNodeKeyFrame(0.0f)->setTranslate(Ogre::Vector3::ZERO);
    // OGRE interpolates linearly between the two keys, so translation equals time: in a clip over
    // frames 0 to 10, which is 11 long, time 3 puts the node at x = 3. Tests can read the clip
    // time back from the node's position.
    track->createNodeKeyFrame(length)->setTranslate(Ogre::Vector3(length, 0, 0));
    manager->createAnimationState(name);
}

// Holds one node, Walker, whose list has a one-shot clip and two looping ones. Nothing is loaded
// in SetUp, so each test decides when the first load happens.
class EngineAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        // Clips load on demand in the runtime mode only.
        engine.runMode = Engine::RuntimeMode;
        manager = engine.sceneManager;
        // The loader captures this fixture and must not be called once the test is over; TearDown
        // replaces it with an empty one.
        setAnimationClipLoader([this](AnimationList& list, const AnimationData& clip, const std::string& name) {
            loads.push_back(name);
            buildNodeClip(list, clip, name);
        });
        engine.animationEndedCallback = [this](AnimationList& list, const std::string& clip) {
            ended.emplace_back(&list, clip);
        };
        node = manager->getRootSceneNode()->createChildSceneNode("Walker");
        list = new AnimationList(node);
        list->addAnimation("Walk", MODEL, 0, 10, false, 1.0f); // last frame 10
        list->addAnimation("Run", MODEL, 0, 20, true, 2.0f);   // loops over 21
        list->addAnimation("Idle", MODEL, 0, 4, true, 1.0f);   // loops over 5
        asGameObject(node)->addComponent(list);
    }

    void TearDown() override
    {
        engine.runMode = Engine::EditorMode;
        setAnimationClipLoader({});
        engine.animationEndedCallback = nullptr;
    }

    // Looks up the full name built from model, node and clip, such as
    // Models/hero.fbx_Walker_anim_Walk. OGRE throws for an unknown state, so the check comes first
    // and a missing state is returned as null.
    Ogre::AnimationState* state(const std::string& clip)
    {
        const std::string name = clipAnimationName(MODEL, "Walker", clip);
        return manager->hasAnimationState(name) ? manager->getAnimationState(name) : nullptr;
    }

    // Starts a clip on the test's node; by default the switch is immediate. A fade is measured in
    // units of 1/15 s, so a crossFade of 3 lasts three calls of frames(1).
    void play(const std::string& clip, float crossFade = 0.0f, int timeMode = 2, int outMode = 2, int inMode = 2)
    {
        engine.playAnimation(node, clip, true, crossFade, timeMode, outMode, inMode);
    }

    // One frame of 1/15 s advances a clip of speed 1 by one frame.
    void frames(int count, float seconds = 1.0f / 15.0f)
    {
        for (int i = 0; i < count; ++i)
            engine.updateAnimations(manager->getRootSceneNode(), seconds);
    }

    // Must be declared before the host, whose initializer takes its path. Members are destroyed in
    // reverse order, so the folder also outlives the host.
    TempFolder project{"engine-animation"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* manager = nullptr;
    Ogre::SceneNode* node = nullptr;
    AnimationList* list = nullptr;
    std::vector<std::string> loads;
    std::vector<std::pair<AnimationList*, std::string>> ended;
};
}

TEST_F(EngineAnimationTest, aClipLoadsOnFirstPlayAndAdvancesFifteenUnitsPerSecondTimesItsSpeed)
{
    EXPECT_EQ(nullptr, state("Walk"));
    play("Walk");
    ASSERT_NE(nullptr, state("Walk"));
    EXPECT_EQ((std::vector<std::string>{"Models/hero.fbx_Walker_anim_Walk"}), loads);
    EXPECT_TRUE(state("Walk")->getEnabled());
    EXPECT_EQ("Walk", list->currentAnimation);
    EXPECT_TRUE(engine.isAnimationPlaying(node, "Walk"));

    engine.updateAnimations(manager->getRootSceneNode(), 0.2f);
    EXPECT_FLOAT_EQ(3.0f, state("Walk")->getTimePosition());
    EXPECT_FLOAT_EQ(1.0f, state("Walk")->getWeight());
    // The clip really moves the node.
    manager->_applySceneAnimations();
    EXPECT_NEAR(3.0f, node->getPosition().x, 1e-4f);

    // Without a fade the old clip is disabled and rewound to 0 within the call itself, before any
    // update runs.
    play("Run");
    EXPECT_FALSE(state("Walk")->getEnabled());
    EXPECT_FLOAT_EQ(0.0f, state("Walk")->getTimePosition());
    engine.updateAnimations(manager->getRootSceneNode(), 0.2f);
    EXPECT_FLOAT_EQ(6.0f, state("Run")->getTimePosition()) << "speed 2";
    EXPECT_EQ(2u, loads.size());
}

// Half a second is 7.5 units, so the second step would reach 15. It is held at 10, the last frame,
// and not at the OGRE length of 11.
TEST_F(EngineAnimationTest, aNonLoopingClipStopsAtItsLastFrameAndReportsItsEndOnceUntilStartedAgain)
{
    play("Walk");
    frames(1, 0.5f); // 7.5
    EXPECT_FLOAT_EQ(7.5f, state("Walk")->getTimePosition());
    EXPECT_TRUE(ended.empty());
    frames(1, 0.5f); // clamped to the last frame
    EXPECT_FLOAT_EQ(10.0f, state("Walk")->getTimePosition());
    ASSERT_EQ(1u, ended.size());
    EXPECT_EQ(list, ended[0].first);
    EXPECT_EQ("Walk", ended[0].second);
    EXPECT_FALSE(engine.isAnimationPlaying(node, "Walk"));
    frames(5, 0.5f);
    EXPECT_EQ(1u, ended.size()) << "reported once";

    play("Walk"); // not playing any more, so it starts over
    EXPECT_FLOAT_EQ(0.0f, state("Walk")->getTimePosition());
    frames(2, 0.5f);
    EXPECT_EQ(2u, ended.size());
}

// Wrapping subtracts the length 5, not the last frame 4: 4.5 + 1.5 = 6 becomes 1, and later 4 +
// 1.5 = 5.5 becomes 0.5. These are the two ends reported in eight steps.
TEST_F(EngineAnimationTest, aLoopingClipWrapsOverItsFullLengthAndReportsEveryWrap)
{
    play("Idle"); // OGRE length 5
    std::vector<float> times;
    // 0.1 s is 1.5 frames: the time never lands on the last frame exactly, yet every wrap is an end.
    for (int i = 0; i < 8; ++i)
    {
        frames(1, 0.1f);
        times.push_back(state("Idle")->getTimePosition());
    }
    const std::vector<float> expected = {1.5f, 3.0f, 4.5f, 1.0f, 2.5f, 4.0f, 0.5f, 2.0f};
    ASSERT_EQ(expected.size(), times.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], times[i], 1e-4f) << "frame " << i;
    ASSERT_EQ(2u, ended.size());
    EXPECT_EQ("Idle", ended[1].second);
    EXPECT_TRUE(engine.isAnimationPlaying(node, "Idle"));

    // Turning the loop off clamps the clip at its last frame from then on.
    engine.setAnimationLoop(node, "Idle", false);
    EXPECT_FALSE(engine.getAnimationLoop(node, "Idle"));
    // From 2 the steps give 3.5, then 5 held at 4, then no movement, which adds one end to the two
    // wraps.
    frames(3, 0.1f);
    EXPECT_FLOAT_EQ(4.0f, state("Idle")->getTimePosition());
    EXPECT_EQ(3u, ended.size());
}

// The fade timer runs from 3 down to 0. The old clip's weight is the time left divided by the
// duration and the new clip gets the rest, so both weights add up to 1 throughout the fade.
TEST_F(EngineAnimationTest, aCrossfadeBlendsTheWeightsDownAndThenRetiresTheOldClip)
{
    play("Walk");
    frames(2); // Walk at 2
    play("Run", 3.0f, 2, 2, 0); // fade in from Run's start
    EXPECT_EQ("Run", list->currentAnimation);
    EXPECT_EQ("Walk", list->previousAnimation);
    EXPECT_FLOAT_EQ(3.0f, list->crossfadeDuration);
    EXPECT_FLOAT_EQ(0.0f, state("Run")->getTimePosition());
    // While the fade runs every clip name of the list counts as playing.
    EXPECT_TRUE(engine.isAnimationPlaying(node, "Idle"));

    frames(1);
    EXPECT_NEAR(2.0f / 3.0f, state("Walk")->getWeight(), 1e-6f);
    EXPECT_NEAR(1.0f / 3.0f, state("Run")->getWeight(), 1e-6f);
    EXPECT_FLOAT_EQ(3.0f, state("Walk")->getTimePosition());
    EXPECT_FLOAT_EQ(2.0f, state("Run")->getTimePosition());
    manager->_applySceneAnimations();
    // Walk stands at 3 with weight 2/3 and Run at 2 with weight 1/3, so x is 2 + 0.667.
    EXPECT_NEAR(3.0f * 2.0f / 3.0f + 2.0f / 3.0f, node->getPosition().x, 1e-4f) << "both tracks blended";

    frames(1);
    EXPECT_NEAR(1.0f / 3.0f, state("Walk")->getWeight(), 1e-6f);
    frames(1); // the timer reaches 0
    EXPECT_FLOAT_EQ(0.0f, list->crossfadeDuration);
    EXPECT_FALSE(state("Walk")->getEnabled());
    EXPECT_FLOAT_EQ(0.0f, state("Walk")->getWeight());
    EXPECT_FLOAT_EQ(1.0f, state("Run")->getWeight());
    EXPECT_EQ("Walk", list->previousAnimation) << "kept until the next play or stop";
    EXPECT_FALSE(engine.isAnimationPlaying(node, "Idle"));
}

// Mode 2 advances both clips, 1 only the one fading in, 0 only the one fading out, and 5 neither.
// In one frame Walk can go from 2 to 3 and Run, at speed 2, from 0 to 2.
TEST_F(EngineAnimationTest, theTimeModeChoosesWhichClipsAdvanceDuringAFade)
{
    struct Case
    {
        int timeMode;
        float walkAfter; // fading out, from 2
        float runAfter;  // fading in, from 0, speed 2
    };
    const std::vector<Case> cases = {{2, 3.0f, 2.0f}, {1, 2.0f, 2.0f}, {0, 3.0f, 0.0f}, {5, 2.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // Each case has to begin with Walk at 0 and no fade left from the case before, because
        // play during a fade would only leave a waiting request.
        engine.playAnimation(node, "", false, 0, 2, 2, 2);
        play("Walk");
        frames(2);
        play("Run", 4.0f, c.timeMode, 2, 0);
        frames(1);
        EXPECT_FLOAT_EQ(c.walkAfter, state("Walk")->getTimePosition()) << "mode " << c.timeMode;
        EXPECT_FLOAT_EQ(c.runAfter, state("Run")->getTimePosition()) << "mode " << c.timeMode;
    }
}

// Mode 1 on either side moves that clip to its last frame, 4 for Idle and 20 for Run. The times
// are read before any update, so play itself has to set them.
TEST_F(EngineAnimationTest, startModesPutTheClipsAtTheirStartOrEnd)
{
    play("Idle");
    frames(2); // Idle at 2
    play("Run", 2.0f, 2, 1, 1);
    EXPECT_FLOAT_EQ(4.0f, state("Idle")->getTimePosition()) << "fading out from its last frame";
    EXPECT_FLOAT_EQ(20.0f, state("Run")->getTimePosition()) << "fading in from its last frame";
    EXPECT_EQ(1, list->crossfadeModes[1]);
    EXPECT_EQ(1, list->crossfadeModes[2]);
}

// A request that arrives during a fade waits with its own duration and modes, and these reach the
// list only when it is carried out.
TEST_F(EngineAnimationTest, aRequestDuringACrossfadeIsCarriedOutWhenTheFadeEnds)
{
    play("Walk");
    frames(1);
    play("Run", 3.0f);
    frames(1);
    play("Idle", 2.0f, 1, 0, 0); // arrives mid-fade
    EXPECT_EQ("Run", list->currentAnimation) << "the running fade is not cut short";
    EXPECT_TRUE(list->hasPendingRequest);

    frames(2); // the Walk to Run fade ends; the waiting request starts its own fade
    EXPECT_FALSE(list->hasPendingRequest);
    EXPECT_EQ("Idle", list->currentAnimation);
    EXPECT_EQ("Run", list->previousAnimation);
    EXPECT_FALSE(state("Walk")->getEnabled());
    EXPECT_FLOAT_EQ(2.0f, list->crossfadeDuration);
    EXPECT_EQ(1, list->crossfadeModes[0]);
    frames(2);
    EXPECT_FALSE(state("Run")->getEnabled());
    EXPECT_FLOAT_EQ(1.0f, state("Idle")->getWeight());

    // Asking for the clip that fades in withdraws a waiting request.
    play("Walk", 3.0f);
    play("Run");
    EXPECT_TRUE(list->hasPendingRequest);
    play("Walk");
    EXPECT_FALSE(list->hasPendingRequest);
    // One frame more than Walk's fade of 3 needs, so a request that was still waiting would have
    // switched to Run by now.
    frames(4);
    EXPECT_EQ("Walk", list->currentAnimation);
}

// Run stands at 6 after three frames. The repeated call brings a fade of 5 and modes of 0, and
// neither may reach the list while Run is already playing.
TEST_F(EngineAnimationTest, playingTheClipThatPlaysChangesNothing)
{
    play("Run");
    frames(3);
    const float time = state("Run")->getTimePosition();
    play("Run", 5.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(time, state("Run")->getTimePosition());
    EXPECT_EQ(2, list->crossfadeModes[0]);
    EXPECT_FLOAT_EQ(0.0f, list->crossfadeDuration);
}

// With no clip to fade out there is nothing to blend, so the fade is dropped and Walk starts at
// once. The modes are stored all the same.
TEST_F(EngineAnimationTest, aCrossfadeWithNothingCurrentStartsTheClipAndStoresTheModes)
{
    play("Walk", 3.0f, 1, 0, 0);
    EXPECT_EQ("Walk", list->currentAnimation);
    EXPECT_TRUE(list->previousAnimation.empty());
    EXPECT_FLOAT_EQ(0.0f, list->crossfadeDuration);
    EXPECT_EQ(1, list->crossfadeModes[0]);
    EXPECT_EQ(0, list->crossfadeModes[1]);
    EXPECT_TRUE(state("Walk")->getEnabled());
}

// The stop arrives during a fade and names a clip the list lacks. Both clips are disabled and both
// names and the timer cleared, so the next play finds nothing current.
TEST_F(EngineAnimationTest, stoppingIgnoresTheClipNameAndStopsEveryClip)
{
    play("Walk");
    play("Run", 3.0f);
    engine.playAnimation(node, "NoSuchClip", false, 0, 2, 2, 2);
    EXPECT_FALSE(state("Walk")->getEnabled());
    EXPECT_FALSE(state("Run")->getEnabled());
    EXPECT_TRUE(list->currentAnimation.empty());
    EXPECT_TRUE(list->previousAnimation.empty());
    EXPECT_FLOAT_EQ(0.0f, list->crossfadeTimeLeft);
    EXPECT_FALSE(engine.isAnimationPlaying(node, "Walk"));
}

// The last argument of seekAnimation picks the target: true is the clip's last frame, here 10, and
// false is its start.
TEST_F(EngineAnimationTest, seekingAndLoopFlagsLoadTheClipAndWorkOnItsState)
{
    engine.seekAnimation(node, "Walk", true);
    ASSERT_NE(nullptr, state("Walk")) << "seeking loads";
    EXPECT_FLOAT_EQ(10.0f, state("Walk")->getTimePosition());
    engine.seekAnimation(node, "Walk", false);
    EXPECT_FLOAT_EQ(0.0f, state("Walk")->getTimePosition());

    EXPECT_FALSE(engine.getAnimationLoop(node, "Walk"));
    engine.setAnimationLoop(node, "Walk", true);
    EXPECT_TRUE(engine.getAnimationLoop(node, "Walk"));
    EXPECT_TRUE(state("Walk")->getLoop());

    // Clips the list lacks, and nodes without a list, change nothing.
    engine.setAnimationLoop(node, "Missing", true);
    EXPECT_FALSE(engine.getAnimationLoop(node, "Missing"));
    play("Missing");
    EXPECT_FALSE(engine.isAnimationPlaying(node, "Missing"));
    Ogre::SceneNode* bare = manager->getRootSceneNode()->createChildSceneNode("Bare");
    play("Walk");
    engine.playAnimation(bare, "Walk", false, 0, 2, 2, 2);
    EXPECT_TRUE(engine.isAnimationPlaying(node, "Walk"));
    EXPECT_FALSE(engine.isAnimationPlaying(bare, "Walk"));
    EXPECT_FALSE(engine.getAnimationLoop(bare, "Walk"));
}

// Time spent inactive is not made up later: after the node is enabled again, three frames at speed
// 2 give 6, not 12.
TEST_F(EngineAnimationTest, inactiveNodesAreNotAdvanced)
{
    play("Run");
    asGameObject(node)->setEnabled(false, true, false, true);
    frames(3);
    EXPECT_FLOAT_EQ(0.0f, state("Run")->getTimePosition());
    asGameObject(node)->setEnabled(true, true, false, true);
    frames(3);
    EXPECT_FLOAT_EQ(6.0f, state("Run")->getTimePosition());
}

TEST_F(EngineAnimationTest, removingTheListStopsItsClips)
{
    play("Run");
    // Fetched before the removal and read after it: the state belongs to the scene manager, and
    // the test relies on it outliving the list.
    Ogre::AnimationState* run = state("Run");
    asGameObject(node)->removeComponent(list);
    list = nullptr;
    EXPECT_FALSE(run->getEnabled());
}

namespace
{
// A plane mesh with a one-bone skeleton of its own, enough for OGRE to give its entities skeleton instances.
Ogre::MeshPtr skinnedMesh(const std::string& name)
{
    // Created as a manual resource, so OGRE does not look for a skeleton file. Each mesh name gets
    // its own skeleton, so a clip can be removed from one entity and stay on the other.
    Ogre::SkeletonPtr skeleton = Ogre::SkeletonManager::getSingleton().create(name + ".skeleton", "General", true);
    skeleton->createBone("Root");
    skeleton->setBindingPose();
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createPlane(
        name + ".mesh", "General", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 1, 1, 1, 1, true, 1, 1, 1, Ogre::Vector3::UNIT_Z);
    mesh->setSkeletonName(skeleton->getName());
    return mesh;
}

void addSkeletalClip(Ogre::Entity* entity, const std::string& name, float length)
{
    Ogre::Skeleton* skeleton = entity->getMesh()->getSkeleton().get();
    if (skeleton->hasAnimation(name))
        return;
    Ogre::Animation* animation = skeleton->createAnimation(name, length);
    Ogre::NodeAnimationTrack* track = animation->createNodeTrack(0, static_cast<Ogre::Node*>(skeleton->getBone(0)));
    track->createNodeKeyFrame(0.0f);
    track->createNodeKeyFrame(length)->setTranslate(Ogre::Vector3(1, 0, 0));
    // An entity builds its set of states when it is created, so a clip added to the skeleton later
    // appears there only after this refresh.
    entity->refreshAvailableAnimationState();
}
}

TEST_F(EngineAnimationTest, inEditorModeNoClipIsLoadedOnDemand)
{
    engine.runMode = Engine::EditorMode;
    play("Walk");
    EXPECT_TRUE(loads.empty()) << "the model's conversion builds the editor's clips";
    EXPECT_FALSE(manager->hasAnimation(clipAnimationName(MODEL, "Walker", "Walk")));
}

TEST_F(EngineAnimationTest, skeletalClipsPlayOnTheSkinnedEntitiesBelowTheNode)
{
    Ogre::Entity* body = manager->createEntity("Body", skinnedMesh("BodyMesh"));
    Ogre::Entity* cape = manager->createEntity("Cape", skinnedMesh("CapeMesh"));
    node->createChildSceneNode("BodyNode")->attachObject(body);
    node->createChildSceneNode("CapeNode")->attachObject(cape);
    const std::string name = clipAnimationName(MODEL, "Walker", "Idle");
    // The skeletal loader gives the clip to both skeletons, as a model import would.
    setAnimationClipLoader([&](AnimationList&, const AnimationData&, const std::string& animationName) {
        loads.push_back(animationName);
        addSkeletalClip(body, animationName, 5.0f);
        addSkeletalClip(cape, animationName, 5.0f);
    });

    play("Idle");
    ASSERT_TRUE(body->hasAnimationState(name));
    EXPECT_TRUE(body->getAnimationState(name)->getEnabled());
    EXPECT_TRUE(cape->getAnimationState(name)->getEnabled());
    EXPECT_TRUE(engine.isAnimationPlaying(node, "Idle"));
    frames(2, 0.1f);
    EXPECT_FLOAT_EQ(3.0f, body->getAnimationState(name)->getTimePosition());
    EXPECT_FLOAT_EQ(3.0f, cape->getAnimationState(name)->getTimePosition());
    // Time goes from 3 to 4.5, then to 6 less the length 5. That single wrap is reported once,
    // although two entities play the clip.
    frames(2, 0.1f); // wraps once
    EXPECT_EQ(1u, ended.size());

    // The walk is decided by the first skinned entity: a clip missing there counts as not playing.
    body->getSkeleton()->removeAnimation(name);
    body->refreshAvailableAnimationState();
    // This query takes the full animation name, unlike isAnimationPlaying, which takes the clip's
    // short name.
    EXPECT_FALSE(engine.isSkeletalAnimationPlaying(node, name));
    EXPECT_TRUE(engine.isSkeletalAnimationPlaying(static_cast<Ogre::SceneNode*>(node->getChild("CapeNode")), name));
}
