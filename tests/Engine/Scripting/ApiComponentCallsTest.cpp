/*
 * Tests the component calls that scripts use, from the script down to the component and the
 * library behind it. Editor tests call probe methods on a component's managed twin, compare the
 * text they return and then read the component's fields. Game tests switch the engine to runtime
 * mode, share the twin under a key, attach a script and run frames by hand; the script's record
 * shows what it saw, while OpenAL, Bullet or the navigation path shows what really happened. The
 * twin and the script must be in place before the first update. Several tests end by checking that
 * no script error was logged.
 */
#include "ApiIoCallsSupport.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioListener.h"
#include "Engine/Components/AudioManager.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/NavigationGeometry.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Scripting/Api/API_AudioListener.h"
#include "Engine/Scripting/Api/API_BoxCollider.h"
#include "Engine/Scripting/Api/API_Collider.h"
#include "Engine/Scripting/Api/API_NavMeshAgent.h"
#include "Engine/Scripting/Api/API_Vehicle.h"
#include "Engine/Scripting/Api/ApiSupport.h"

#include <AL/al.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <OgreAnimation.h>
#include <OgreAnimationTrack.h>
#include <OgreKeyFrame.h>
#include <OgreSceneManager.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using ApiComponents = ScriptApiEngine;

// Builds the component on the node and registers it with the node's game object, so the node must
// be one that asGameObject accepts, as those from addNode are. The returned pointer must not be
// used once the component is removed or its node destroyed.
template <class T> T* add(Ogre::SceneNode* node)
{
    auto* component = new T(node);
    asGameObject(node)->addComponent(component);
    return component;
}

// Keeps a twin where the collector can neither move nor free it while the test holds it past its component.
class HeldTwin
{
public:
    // The second argument asks Mono for a pinned handle. Handle 0 stands for no twin, so a null
    // twin is accepted and get() then returns null.
    explicit HeldTwin(MonoObject* twin) : handle(twin ? mono_gchandle_new(twin, true) : 0) {}
    ~HeldTwin()
    {
        if (handle)
            mono_gchandle_free(handle);
    }
    // A copy would free the same handle a second time.
    HeldTwin(const HeldTwin&) = delete;
    HeldTwin& operator=(const HeldTwin&) = delete;
    MonoObject* get() const { return handle ? mono_gchandle_get_target(handle) : nullptr; }

private:
    uint32_t handle;
};

// A one-second 16-bit mono WAV tone.
std::string wavClip()
{
    // As many frames as the rate gives one second: 22050 samples of 2 bytes, 44100 bytes of data.
    const uint32_t rate = 22050, frames = 22050;
    std::string data;
    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        const int16_t sample = int16_t(3000.0 * std::sin(frame * 2.0 * 3.14159265 * 440.0 / rate));
        data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    // These copy the number's bytes as they lie in memory. WAV is little-endian, so the clip is
    // valid on a little-endian machine.
    auto u32 = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    auto u16 = [](uint16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); };
    // The RIFF size leaves out its own 8 byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus 44100 of data is 44136. The format chunk says PCM,
    // one channel, the rate, 44100 bytes a second, 2 bytes a frame and 16 bits a sample.
    return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
}

// Appends a flat quad at height 0 with four vertices of its own, shared with no neighbour. The
// corners go round from (x0, z0) over (x1, z0), and the triangles take them in the opposite order
// (0, 2, 1 and 0, 3, 2), which makes both normals point up along +Y when x1 > x0 and z1 > z0.
void addQuad(NavigationGeometry& geometry, float x0, float z0, float x1, float z1)
{
    // Read before the insert below, since the new triangles count their vertices from here.
    const int base = geometry.vertexCount();
    geometry.vertices.insert(geometry.vertices.end(), {x0, 0, z0, x1, 0, z0, x1, 0, z1, x0, 0, z1});
    geometry.triangles.insert(geometry.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

float sourceFloat(ALuint source, ALenum parameter)
{
    // A failed query leaves the value alone, and -1 is neither a valid gain nor a valid distance,
    // so a bad source shows up in the comparison.
    ALfloat value = -1.0f;
    alGetSourcef(source, parameter, &value);
    return value;
}

ALint sourceState(ALuint source)
{
    // Not a state that OpenAL has, so a failed query cannot pass for stopped or paused.
    ALint value = -1;
    alGetSourcei(source, AL_SOURCE_STATE, &value);
    return value;
}
}

TEST_F(ApiComponents, componentsThatAreMissingAnswerNeutrallyAndNothingBreaks)
{
    // Made by a script: twins of no component.
    EXPECT_EQ(callStatic("Io.ComponentProbes", "Orphans"),
              "False False False False | <null> False False 0 0 0 False False | 0 0 0 0 (0, 0, 0) | 0 False | "
              "(0, 0, 0) (0, 0, 0, 1) | (0, 0, 0) | 0 | 0 0 | False | 0 0");

    // The out arguments of calls without a component keep what they held.
    std::string failure;
    MonoObject* agent = invoke("Io.ComponentProbes", "NewOrphan", nullptr, {"NavMeshAgent"}, failure);
    MonoObject* box = invoke("Io.ComponentProbes", "NewOrphan", nullptr, {"BoxCollider"}, failure);
    ASSERT_TRUE(agent && box) << failure;
    // Held before any further call into the runtime, which could run the collector. The loops
    // below take the twins from the handles again, and add a null self as the second case.
    HeldTwin heldAgent(agent), heldBox(box);
    for (MonoObject* self : {heldAgent.get(), static_cast<MonoObject*>(nullptr)})
    {
        API::Vector3 target{7, 8, 9};
        API_NavMeshAgent::INTERNAL_getTargetPosition(self, &target);
        // The weights keep the parts apart: 7, 8, 9 gives 987, and a swap of any two parts gives
        // another number.
        EXPECT_EQ(target.x + target.y * 10 + target.z * 100, 7 + 80 + 900);
        EXPECT_EQ(API_NavMeshAgent::get_speed(self), 0.0f);
    }
    for (MonoObject* self : {heldBox.get(), static_cast<MonoObject*>(nullptr)})
    {
        API::Vector3 offset{1, 2, 3}, size{4, 5, 6};
        API::Quaternion rotation{0.5f, 0.5f, 0.5f, 0.5f};
        API_Collider::INTERNAL_get_offset(self, &offset);
        API_Collider::INTERNAL_get_rotation(self, &rotation);
        API_BoxCollider::INTERNAL_get_size(self, &size);
        EXPECT_EQ(offset.x + offset.y + offset.z, 6.0f);
        EXPECT_EQ(rotation.x + rotation.y + rotation.z + rotation.w, 2.0f);
        EXPECT_EQ(size.x + size.y + size.z, 15.0f);
        // This twin belongs to a box collider, so the vehicle calls are also asked with the wrong
        // kind and must answer 0.
        EXPECT_EQ(API_Vehicle::INTERNAL_getSteering(self, 0), 0.0f);
        EXPECT_EQ(API_Vehicle::get_numWheels(self), 0);
    }
    // A twin of another kind finds no component of the asked one.
    Ogre::SceneNode* holder = addNode("Holder");
    auto* listener = add<AudioListener>(holder);
    API::Vector3 size{4, 5, 6};
    API_BoxCollider::INTERNAL_get_size(listener->managedObject, &size);
    EXPECT_EQ(size.x + size.y + size.z, 15.0f);

    // A listener removed, and a source whose node was destroyed, while a script kept their twins.
    listener->volume = 0.75f;
    // Held before the removal, since afterwards the component is gone and its managedObject can no
    // longer be read.
    HeldTwin keptListener(listener->managedObject);
    EXPECT_EQ(API_AudioListener::get_volume(keptListener.get()), 0.75f);
    asGameObject(holder)->removeComponent(listener);
    EXPECT_EQ(API_AudioListener::get_volume(keptListener.get()), 0.0f);
    EXPECT_EQ(probeComponent("AudioListener", keptListener.get()), "0 False");

    Ogre::SceneNode* speaker = addNode("Speaker");
    HeldTwin keptSource(add<AudioSource>(speaker)->managedObject);
    engine.destroySceneNode(speaker);
    // The same neutral answer that the source without a component gives in the Orphans line above.
    EXPECT_EQ(probeComponent("ChangeAudioSource", keptSource.get(), {"Sounds/a.wav"}),
              "<null> False False 0 0 0 False False");
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}

TEST_F(ApiComponents, inTheEditorTheCallsStoreAndReportTheComponentsSettings)
{
    Ogre::SceneNode* node = addNode("Props");
    auto* source = add<AudioSource>(node);
    auto* agent = add<NavMeshAgent>(node);
    auto* listener = add<AudioListener>(node);
    auto* list = add<AnimationList>(node);
    auto* vehicle = add<Vehicle>(node);
    // The wheel count comes from this list, so it can be reported in the editor, where no Bullet
    // vehicle exists.
    vehicle->wheels.resize(4);

    EXPECT_EQ(probeComponent("AudioSource", source->managedObject), " False False 1 10 1000 False False");
    // A path the asset database does not know: no GUID, and the stored path reads back.
    EXPECT_EQ(probeComponent("ChangeAudioSource", source->managedObject, {"Sounds/unknown.wav"}),
              "Sounds/unknown.wav True True 0.5 2.7 40.5 False False");
    EXPECT_EQ(source->fileGuid, "");
    // The distance is kept as a fraction; storing it as a whole number would give 2.
    EXPECT_EQ(source->minDistance, 2.7f);

    // A clip that the assets window moved: its GUID's path wins over the stored one.
    const std::string guid = ResourceMap::newGuid();
    // Puts the new path straight into the map, while the component below still holds the old path
    // with the same GUID.
    ResourceMap::entries().push_back({"Sounds/Moved/beep.wav", guid});
    source->fileName = "Sounds/beep.wav";
    source->fileGuid = guid;
    EXPECT_EQ(probeComponent("AudioSource", source->managedObject), "Sounds/Moved/beep.wav True True 0.5 2.7 40.5 "
                                                                    "False False");
    // Setting a path that the map knows stores its GUID too, so the clip can be followed if it
    // moves again.
    probeComponent("ChangeAudioSource", source->managedObject, {"Sounds/Moved/beep.wav"});
    EXPECT_EQ(source->fileGuid, guid);
    EXPECT_EQ(source->fileName, "Sounds/Moved/beep.wav");
    // A path out of the assets folder is refused and changes nothing.
    for (const char* outside : {"../secret.wav", "/etc/secret.wav"})
    {
        probeComponent("ChangeAudioSource", source->managedObject, {outside});
        EXPECT_EQ(source->fileName, "Sounds/Moved/beep.wav") << outside;
        EXPECT_EQ(takeConsole(ScriptRuntime::LogError),
                  std::string("OrvikEngine.AudioSource::set_fileName: the path '") + outside +
                      "' is not inside the project's assets folder\n");
    }
    // None at all clears the clip.
    probeComponent("ChangeAudioSource", source->managedObject, {"<null>"});
    EXPECT_EQ(source->fileName, "");
    EXPECT_EQ(source->fileGuid, "");

    EXPECT_EQ(probeComponent("NavMeshAgent", agent->managedObject), "0.6 2 3.5 8 (0, 0, 0)");
    // The target reads back although no path was made: with no mesh, setting it has to store the
    // point and leave the path empty.
    EXPECT_EQ(probeComponent("ChangeNavMeshAgent", agent->managedObject), "0.25 1.5 7 12 (4, 0, -2)");
    EXPECT_TRUE(agent->path.points.empty()) << "no navigation mesh yet";

    // The editor has no audio manager: the pause reads false.
    EXPECT_EQ(probeComponent("AudioListener", listener->managedObject), "0.25 False");

    // An empty clip list: playing, stopping and asking do nothing.
    EXPECT_EQ(probeComponent("Animation", list->managedObject), "False False False False");
    list->addAnimation("Walk", "Models/hero.fbx", 0, 10, false, 1.0f);
    EXPECT_EQ(probeComponent("Animation", list->managedObject), "False False False False")
        << "clips play in the game only";

    // No Bullet vehicle in the editor: steering is not kept.
    EXPECT_EQ(probeComponent("Vehicle", vehicle->managedObject, {"0", "30"}), "4 0");
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}

TEST_F(ApiComponents, collidersChangeTheirOwnShapeAndRotationsCrossInTheRightOrder)
{
    // Two colliders share this node, so a call that looked for a collider by node and not by its
    // twin could change the wrong one.
    Ogre::SceneNode* node = addNode("Capsule and ball");
    auto* sphere = add<SphereCollider>(node);
    auto* capsule = add<CapsuleCollider>(node);
    auto* box = add<BoxCollider>(addNode("Crate"));
    auto* mesh = add<MeshCollider>(addNode("Rock"));

    EXPECT_EQ(probeComponent("Sphere", sphere->managedObject, {"0.5"}), "0.5");
    EXPECT_EQ(probeComponent("Capsule", capsule->managedObject, {"0.25", "3"}), "0.25 3");
    // An empty argument reads without setting. The sphere must still answer 0.5 after the
    // capsule's radius became 0.25.
    EXPECT_EQ(probeComponent("Sphere", sphere->managedObject, {""}), "0.5");
    EXPECT_EQ(sphere->radius, 0.5f);
    EXPECT_EQ(capsule->radius, 0.25f);
    EXPECT_EQ(capsule->height, 3.0f);

    EXPECT_EQ(probeComponent("Box", box->managedObject, {""}), "(1, 1, 1)");
    EXPECT_EQ(probeComponent("Box", box->managedObject, {"2 0.5 3"}), "(2, 0.5, 3)");
    EXPECT_EQ(box->size, Ogre::Vector3(2, 0.5f, 3));

    EXPECT_EQ(probeComponent("Collider", box->managedObject), "(0, 0, 0) (0, 0, 0, 1)");
    // The text lists a rotation as x y z w, so this one is half a right angle's sine and cosine: y
    // 0.7071 and w 0.7071, a quarter turn about Y.
    EXPECT_EQ(probeComponent("ChangeCollider", box->managedObject, {"0 1 -2", "0 0.7071 0 0.7071"}),
              "(0, 1, -2) (0, 0.7071, 0, 0.7071)");
    EXPECT_EQ(box->rotation.w, 0.7071f);
    EXPECT_EQ(box->rotation.y, 0.7071f);
    EXPECT_EQ(box->rotation.x, 0.0f);
    EXPECT_EQ(box->rotation.z, 0.0f);
    EXPECT_EQ(box->offset, Ogre::Vector3(0, 1, -2));
    // A rotation about X only, so that a swap of any two parts shows.
    EXPECT_EQ(probeComponent("ChangeCollider", sphere->managedObject, {"0 0 0", "0.6 0 0 0.8"}),
              "(0, 0, 0) (0.6, 0, 0, 0.8)");
    // Ogre's constructor takes w first, so the script's (0.6, 0, 0, 0.8) is written as 0.8, 0.6,
    // 0, 0 here.
    EXPECT_EQ(sphere->rotation, Ogre::Quaternion(0.8f, 0.6f, 0, 0));

    EXPECT_EQ(probeComponent("Mesh", mesh->managedObject, {""}), "False");
    EXPECT_EQ(probeComponent("Mesh", mesh->managedObject, {"True"}), "True");
    EXPECT_TRUE(mesh->convex);
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}

TEST_F(ApiComponents, aScriptPlaysAnAnimationClipInTheGame)
{
    // A clip built as a model import would: one unit per frame.
    setAnimationClipLoader(
        [](AnimationList& list, const AnimationData& clip, const std::string& name)
        {
            Ogre::SceneManager* manager = list.parent->getCreator();
            // Both end frames count: the walk from 0 to 29 is 30 units long, the run from 30 to 44
            // is 15.
            const float length = static_cast<float>(clip.endFrame - clip.startFrame + 1);
            Ogre::NodeAnimationTrack* track = manager->createAnimation(name, length)->createNodeTrack(0, list.parent);
            track->createNodeKeyFrame(0.0f);
            track->createNodeKeyFrame(length)->setTranslate(Ogre::Vector3(0, 0, 10));
            // The keyframes alone cannot be played; the state holds the time position that the
            // loop below reads.
            manager->createAnimationState(name);
        });
    engine.runMode = Engine::RuntimeMode;
    engine.currentScenePath = project.path() + "Assets/Level.scene";
    Ogre::SceneNode* walker = addNode("Hero");
    auto* list = add<AnimationList>(walker);
    list->addAnimation("Walk", "Models/hero.fbx", 0, 29, false, 1.0f);
    list->addAnimation("Run", "Models/hero.fbx", 30, 44, true, 1.0f);
    shareTwin("walker", list->managedObject);
    addScript(walker, "Walker");

    std::vector<float> walked; // the walk's time after each frame
    for (int frame = 0; frame < 4; ++frame)
    {
        update();
        // Runs after the scripts in each frame, so a clip started in a frame already advances half
        // a second in it.
        engine.updateAnimations(engine.sceneManager->getRootSceneNode(), 0.5f);
        const std::string walk = clipAnimationName("Models/hero.fbx", "Hero", "Walk");
        // The state exists once the loader has built the clip; -1 marks a frame in which it had
        // not.
        walked.push_back(engine.sceneManager->hasAnimationState(walk)
                             ? engine.sceneManager->getAnimationState(walk)->getTimePosition()
                             : -1.0f);
    }
    // The loader is set outside the fixture, so it is emptied here, before the ASSERT below that
    // could leave the test early.
    setAnimationClipLoader({});
    // The run fades in over two seconds, while the walk still plays.
    EXPECT_EQ(takeRecord(), "1: True True False False\n2: True True False True\n3: True True True True\n"
                            "4: False False False True\n");
    // Half a second is 7.5 animation time units.
    ASSERT_EQ(walked.size(), 4u);
    EXPECT_FLOAT_EQ(walked[0], 7.5f) << "the walk advanced while it played";
    EXPECT_FLOAT_EQ(walked[1], 15.0f);
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}

namespace
{
// The game's sound on OpenAL Soft's silent output, which plays in real time as a sound card does.
class ApiAudioInTheGame : public ScriptApiEngine
{
protected:
    // Runs before the first test's SetUp, because OpenAL Soft has to find the variable when it is
    // initialised. The last argument replaces a value that is already set.
    static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 1); }

    void SetUp() override
    {
        ScriptApiEngine::SetUp();
        engine.runMode = Engine::RuntimeMode;
        engine.currentScenePath = project.path() + "Assets/Level.scene";
        // The fixture owns this manager: TearDown deletes it and clears the pointer before the
        // base class takes down the rest.
        engine.audioManager = new AudioManager();
        ASSERT_TRUE(engine.audioManager->init());
        project.writeFile("Assets/Sounds/beep.wav", wavClip());
    }

    void TearDown() override
    {
        // The sources go before their context does.
        if (speaker)
            engine.destroySceneNode(speaker);
        delete engine.audioManager;
        engine.audioManager = nullptr;
        ScriptApiEngine::TearDown();
    }

    // Set by the test when it makes its node. It stays null if SetUp fails first, and TearDown
    // then has no node to destroy.
    Ogre::SceneNode* speaker = nullptr;
};
}

TEST_F(ApiAudioInTheGame, aScriptPlaysPausesResumesAndStopsASound)
{
    speaker = addNode("Speaker");
    auto* source = add<AudioSource>(speaker);
    shareTwin("jukebox", source->managedObject);
    addScript(speaker, "Jukebox", {{"clip", "Sounds/beep.wav"}});

    std::vector<ALint> states;
    for (int frame = 0; frame < 4; ++frame)
    {
        // The order in a frame matters: the script gives its command, the audio manager updates,
        // and then the state of the OpenAL source is sampled.
        update();
        engine.audioManager->update();
        states.push_back(sourceState(source->source));
        if (frame == 0)
        {
            EXPECT_TRUE(source->loaded);
            EXPECT_FLOAT_EQ(sourceFloat(source->source, AL_GAIN), 0.5f);
            // The distances stay fractional in OpenAL as in the component.
            EXPECT_FLOAT_EQ(sourceFloat(source->source, AL_REFERENCE_DISTANCE), 2.7f);
        }
    }
    // The columns after the path are playing, paused and the minimum distance. In frame 2 both
    // flags are True: a paused sound still counts as playing. After the stop in frame 4 both are
    // False.
    EXPECT_EQ(takeRecord(), "1: Sounds/beep.wav True False 2.7\n2: Sounds/beep.wav True True 2.7\n"
                            "3: Sounds/beep.wav True False 2.7\n4: Sounds/beep.wav False False 2.7\n");
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0], AL_PLAYING);
    EXPECT_EQ(states[1], AL_PAUSED);
    EXPECT_EQ(states[2], AL_PLAYING);
    // Both a stopped source and one put back to its initial state are accepted.
    EXPECT_NE(states[3], AL_PLAYING);
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}

TEST_F(ApiAudioInTheGame, aScriptPausesEverySoundThroughTheListener)
{
    speaker = addNode("Room");
    auto* source = add<AudioSource>(speaker);
    source->setFileName("Sounds/beep.wav");
    // The clip lasts one second and the output runs in real time, so without the loop a slow run
    // could find the sound already at its end.
    source->setLoop(true);
    source->play();
    ASSERT_EQ(sourceState(source->source), AL_PLAYING);
    auto* listener = add<AudioListener>(speaker);
    shareTwin("ears", listener->managedObject);
    addScript(speaker, "QuietRoom");

    update();
    // The test makes no audioManager->update() call of its own here: the pause has to reach the
    // sounding source from the listener's call.
    EXPECT_EQ(sourceState(source->source), AL_PAUSED);
    EXPECT_TRUE(engine.audioManager->paused);
    ALfloat gain = -1;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f);
    // In its second frame the script lifts the pause, and the source has to go on by itself.
    update();
    EXPECT_EQ(sourceState(source->source), AL_PLAYING);
    EXPECT_EQ(takeRecord(), "0.25 True\n0.25 False\n");
}

TEST_F(ApiComponents, aScriptSendsAnAgentAcrossABuiltNavigationMesh)
{
    NavigationGeometry ground;
    // 12 by 12 quads of 4 units make a flat ground from 0 to 48 on both axes, with the start (6,
    // 6) and the goal (30, 20) well inside its edges.
    for (float z = 0; z < 48; z += 4)
        for (float x = 0; x < 48; x += 4)
            addQuad(ground, x, z, x + 4, z + 4);
    ground.computeBounds();
    // Built before the script sets its goal in the first update, since an agent finds no path
    // without a mesh.
    ASSERT_TRUE(engine.navigationManager->buildFromGeometry(ground, {}).succeeded);

    engine.runMode = Engine::RuntimeMode;
    engine.currentScenePath = project.path() + "Assets/Level.scene";
    Ogre::SceneNode* walker = addNode("Walker");
    walker->setPosition(6, 0, 6);
    auto* agent = add<NavMeshAgent>(walker);
    shareTwin("agent", agent->managedObject);
    addScript(walker, "Follower", {{"goal", "30 0 20"}});

    update();
    EXPECT_EQ(takeRecord(), "5 (30, 0, 20)\n");
    // Fatal, because the next lines read the last point. The tolerance there leaves room for a
    // path that ends near the goal and not exactly on it.
    ASSERT_GE(agent->path.count(), 2) << "a path from the agent to its goal";
    EXPECT_NEAR(agent->path.points.back().x, 30.0f, 0.5f);
    EXPECT_NEAR(agent->path.points.back().z, 20.0f, 0.5f);

    engine.deltaTime = 0.1f;
    // About 27.8 units: 24 along X and 14 along Z. Ten units of travel leave some 17.8, so the
    // agent cannot arrive and stop early within the ten frames.
    const float before = walker->getPosition().distance(Ogre::Vector3(30, 0, 20));
    for (int frame = 0; frame < 10; ++frame)
    {
        update();
        engine.navigationManager->update();
    }
    // Ten frames of 0.1 s at speed 5 take it 10 units along (the step is twice the speed).
    EXPECT_NEAR(before - walker->getPosition().distance(Ogre::Vector3(30, 0, 20)), 10.0f, 1.0f);
    // The engine object is not a member of this test, so the frame time is set back for whatever
    // uses it next.
    engine.deltaTime = 0.0f;
}

TEST_F(ApiComponents, aScriptSteersAndDrivesAVehicle)
{
    engine.runMode = Engine::RuntimeMode;
    engine.currentScenePath = project.path() + "Assets/Level.scene";
    Ogre::SceneNode* ground = addNode("Ground");
    ground->setPosition(0, -0.5f, 0);
    add<BoxCollider>(ground)->setSize(Ogre::Vector3(200, 0.5f, 200));
    auto* groundBody = add<RigidBody>(ground);
    // Bullet treats a body without mass as immovable.
    groundBody->setMass(0.0f);
    groundBody->isStatic = true;

    Ogre::SceneNode* chassis = addNode("Chassis");
    chassis->setPosition(0, 1.2f, 0);
    add<BoxCollider>(chassis)->setSize(Ogre::Vector3(1, 0.25f, 2));
    auto* body = add<RigidBody>(chassis);
    body->setMass(800.0f);
    auto* vehicle = add<Vehicle>(chassis);
    // The order gives the wheel numbers used below: 0 and 1 lie at positive Z and are the front
    // wheels, 2 and 3 are the rear ones.
    for (const Ogre::Vector3& point : {Ogre::Vector3(1, 0, 1.5f), Ogre::Vector3(-1, 0, 1.5f),
                                       Ogre::Vector3(1, 0, -1.5f), Ogre::Vector3(-1, 0, -1.5f)})
    {
        WheelInfo wheel;
        wheel.connectionPoint = point;
        wheel.isFrontWheel = point.z > 0;
        wheel.friction = 2.0f;
        wheel.suspensionStiffness = 30.0f;
        vehicle->wheels.push_back(wheel);
    }
    // The bodies come first: Bullet's raycast vehicle is built around an existing chassis body.
    engine.physicsManager->initAllRigidBodies();
    vehicle->onSceneStart();
    ASSERT_NE(vehicle->raycastVehicle, nullptr);
    shareTwin("car", vehicle->managedObject);
    addScript(chassis, "Driver");

    btDiscreteDynamicsWorld* world = engine.physicsManager->getWorld();
    for (int frame = 0; frame < 60; ++frame)
        world->stepSimulation(1.0f / 60.0f, 0); // settle on the suspension
    // Taken after settling, so the drop onto the wheels does not count as distance driven.
    const Ogre::Vector3 start = body->getPosition();
    for (int frame = 0; frame < 120; ++frame)
    {
        update();
        world->stepSimulation(1.0f / 60.0f, 0);
    }
    // A single line after 120 updates: the script records once, not in each frame.
    EXPECT_EQ(takeRecord(), "4 True 0 0\n");
    // Bullet keeps steering in radians, so 30 degrees is about 0.5236.
    EXPECT_NEAR(vehicle->raycastVehicle->getSteeringValue(0), 30.0f * 3.14159265f / 180.0f, 1e-5f);
    EXPECT_EQ(vehicle->raycastVehicle->getSteeringValue(2), 0.0f) << "the rear wheels were never steered";
    const Ogre::Vector3 driven = body->getPosition();
    EXPECT_GT(driven.distance(start), 2.0f) << "the rear wheels drive it";
    EXPECT_GT(driven.x, start.x + 0.5f) << "the front wheels turn it towards +X";
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}
