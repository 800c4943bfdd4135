/*
 * Writes scene files, loads them into a running engine and checks what comes of it: nodes,
 * components, console lines, message boxes and the file a save writes back. The usual path is to
 * fill an SScene with records, write it with writeSceneFile, load it, and then look at the live
 * scene or save it again and compare bytes or records. everyKindScene supplies a filled scene that
 * several tests share and extend. The fixture gathers boxes and reports over a whole test, so a
 * test that counts them after several loads has to clear them in between.
 */
#include "SceneFileFixture.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scene/ProjectSettings.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreMath.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <limits>

namespace
{
// Every object kind the loader builds here and every component record, all with values other than the defaults,
// laid out exactly as a save writes them (pre-order indices, lists in pre-order, components in table order).
SScene everyKindScene()
{
    // Each call builds a new scene, so a test may change its copy. The walk's order is Crate 0,
    // Lamp 1 below it, Sun 2, Bone 3 and Camera 4 below Bone. A test that adds objects goes on
    // from 5. A new record must keep this order, or the round trip no longer gives the same bytes.
    SScene scene;

    SEntity crate = nodeRecord<SEntity>(SceneObjectType::Entity, "Crate", 0);
    crate.alias = "Wooden crate";
    crate.position = SVector3{1.0f, 2.0f, 3.0f};
    // Four halves make a rotation of length one (4 × 0.25 = 1), so normalizing it would not change
    // the stored numbers.
    crate.rotation = SQuaternion{0.5f, 0.5f, 0.5f, 0.5f};
    crate.scale = SVector3{2.0f, 2.5f, 3.0f};
    // Tag and layer are text in the record and numbers in the engine: the load test reads them
    // back as 2 and -1.
    crate.tag = "2";
    crate.layer = "-1";
    crate.lightmapStatic = true;
    crate.navigationStatic = true;
    crate.batchingStatic = true;
    crate.prefabPath = "Prefabs/Crate.prefab";
    // No resource has this GUID, so the load has to fall back on the stored path instead of
    // replacing it.
    crate.prefabGuid = "0000-unknown-prefab";
    crate.skinnedMeshIndex = 3;
    crate.skinnedMeshModel = "Models/a.fbx";
    crate.skinnedMeshModelGuid = "g-a";
    crate.nodeAnimationIndex = 4;
    crate.nodeAnimationModel = "Models/b.fbx";
    crate.nodeAnimationModelGuid = "g-b";
    crate.sourceModel = "Models/c.fbx";
    crate.sourceModelGuid = "g-c";
    crate.modelRoot = true;
    // OGRE makes this mesh itself, as it does the BaseWhite material below, so the crate needs no
    // model file in the project.
    crate.meshName = "Prefab_Cube";
    crate.castShadows = true;
    crate.useCustomLightmapSize = true;
    crate.customLightmapSize = 512;
    crate.subEntities.push_back(SSubEntity{0, "BaseWhite", ""});
    SAudioSource audio;
    audio.enabled = false;
    audio.fileName = "Sounds/hum.ogg";
    audio.fileGuid = "g-hum";
    audio.playOnStart = true;
    audio.loop = true;
    audio.volume = 0.5f;
    audio.minDistance = 2.0f;
    audio.maxDistance = 50.0f;
    audio.is2D = true;
    // Two components of one kind on one node. Only the file name tells them apart, which lets a
    // test see that their order is kept.
    crate.audioSources = {audio, audio};
    crate.audioSources[1].fileName = "Sounds/other.ogg";
    SAudioListener listener;
    listener.volume = 0.25f;
    crate.audioListeners.push_back(listener);
    SRigidBody body;
    body.mass = 3.0f;
    body.freezePositionX = true;
    body.freezeRotationZ = true;
    body.isKinematic = true;
    body.isStatic = true;
    body.useOwnGravity = true;
    body.gravity = SVector3{0.0f, -5.0f, 1.0f};
    body.friction = 0.5f;
    body.bounciness = 0.25f;
    body.linearDamping = 0.125f;
    body.angularDamping = 0.375f;
    crate.rigidBodies.push_back(body);
    SMeshCollider mesh;
    mesh.convex = true;
    mesh.isTrigger = true;
    crate.meshColliders.push_back(mesh);
    SCapsuleCollider capsule;
    capsule.radius = 0.5f;
    capsule.height = 3.0f;
    capsule.offset = SVector3{0.0f, 1.0f, 0.0f};
    capsule.rotation = SQuaternion{0.0f, 1.0f, 0.0f, 0.0f};
    capsule.enabled = false;
    crate.capsuleColliders.push_back(capsule);
    SBoxCollider box;
    box.size = SVector3{2.0f, 3.0f, 4.0f};
    box.offset = SVector3{0.5f, 0.0f, -0.5f};
    box.rotation = SQuaternion{0.5f, 0.5f, 0.5f, 0.5f};
    box.isTrigger = true;
    crate.boxColliders.push_back(box);
    SSphereCollider sphere;
    sphere.radius = 4.0f;
    sphere.offset = SVector3{1.0f, 1.0f, 1.0f};
    sphere.isTrigger = true;
    crate.sphereColliders.push_back(sphere);
    scene.entities.push_back(crate);

    SLight lamp = nodeRecord<SLight>(SceneObjectType::Light, "Lamp", 1, "Crate");
    lamp.position = SVector3{0.0f, 4.0f, 0.0f};
    lamp.radius = 25.0f;
    lamp.intensity = 2.0f;
    lamp.innerAngle = 30.0f;
    lamp.outerAngle = 45.0f;
    lamp.falloff = 1.5f;
    lamp.diffuseColor = SColor{1.0f, 0.5f, 0.25f, 1.0f};
    lamp.specularColor = SColor{0.5f, 0.5f, 0.5f, 1.0f};
    lamp.castShadows = true;
    // The first number carries the kind of light: 1 here loads as a spotlight, and the 2 of "Sun"
    // below as a directional light.
    lamp.parameters = SVector4{1.0f, 0.0f, 0.0f, 0.0f};
    lamp.mode = 2;
    lamp.shadowBias = 0.002f;
    SHingeJoint hinge;
    hinge.enabled = false;
    hinge.connectedObjectName = "Crate";
    hinge.anchor = SVector3{1.0f, 0.0f, 0.0f};
    hinge.connectedAnchor = SVector3{0.0f, 1.0f, 0.0f};
    hinge.axis = SVector3{0.0f, 0.0f, 1.0f};
    hinge.lowerLimit = -1.0f;
    hinge.upperLimit = 1.0f;
    hinge.linkedBodiesCollision = false;
    lamp.hingeJoints.push_back(hinge);
    // Names no connected object, unlike the hinge before it, so a joint without a partner goes
    // through the round trip too.
    SFixedJoint fixed;
    fixed.anchor = SVector3{0.0f, 0.0f, 2.0f};
    fixed.linkedBodiesCollision = false;
    lamp.fixedJoints.push_back(fixed);
    SCharacterJoint character;
    // Points forward: the camera's record has index 4 and comes after the lamp's own, so its node
    // need not exist yet when the lamp's record is met.
    character.connectedObjectName = "Camera";
    character.anchor = SVector3{0.25f, 0.0f, 0.0f};
    character.limitMin = SVector3{-1.0f, -0.5f, -0.25f};
    character.limitMax = SVector3{1.0f, 0.5f, 0.25f};
    character.auxVector1 = SVector3{2.0f, 2.0f, 2.0f};
    character.auxVector2 = SVector3{3.0f, 3.0f, 3.0f};
    character.linkedBodiesCollision = false;
    lamp.characterJoints.push_back(character);
    scene.lights.push_back(lamp);

    SLight sun = nodeRecord<SLight>(SceneObjectType::Light, "Sun", 2);
    sun.enabled = false;
    sun.radius = 1000.0f;
    sun.intensity = 1.0f;
    sun.parameters = SVector4{2.0f, 0.0f, 0.0f, 0.0f};
    sun.mode = 1;
    scene.lights.push_back(sun);

    SEmpty bone = nodeRecord<SEmpty>(SceneObjectType::Empty, "Bone", 3);
    // Zero is a real index here. The value without a model link is -1, as the test of the
    // interface elements reads it back.
    bone.skinnedMeshIndex = 0;
    bone.sourceModel = "Models/hero.fbx";
    bone.sourceModelGuid = "g-hero";
    SSkeletonBone skeleton;
    skeleton.boneIndex = 7;
    skeleton.boneName = "Spine";
    skeleton.positionA = SVector3{1.0f, 0.0f, 0.0f};
    skeleton.positionB = SVector3{2.0f, 0.0f, 0.0f};
    skeleton.rotationA = SQuaternion{0.0f, 1.0f, 0.0f, 0.0f};
    skeleton.rotationB = SQuaternion{0.5f, 0.5f, 0.5f, 0.5f};
    skeleton.scaleA = SVector3{3.0f, 3.0f, 3.0f};
    skeleton.scaleB = SVector3{4.0f, 4.0f, 4.0f};
    skeleton.modelPath = "Models/hero.fbx";
    skeleton.rootNodeName = "Crate";
    skeleton.boneFlag = true;
    skeleton.modelGuid = "g-hero";
    bone.skeletonBones.push_back(skeleton);
    SAnimationList animations;
    animations.enabled = false;
    animations.modelPath = "Models/hero.fbx";
    animations.modelGuid = "g-hero";
    animations.defaultAnimation = 1;
    animations.playAtStart = true;
    animations.animations.push_back(SAnimationData{"Walk", 0, 30, true, 1.5f, "Models/hero.fbx", "g-hero"});
    // The second clip comes from another model file than the list's own, so each clip has to keep
    // its own path and GUID.
    animations.animations.push_back(SAnimationData{"Run", 31, 60, false, 2.0f, "Models/run.fbx", "g-run"});
    bone.animationLists.push_back(animations);
    SNavMeshAgent agent;
    agent.radius = 1.0f;
    agent.height = 1.5f;
    agent.speed = 6.0f;
    agent.acceleration = 4.0f;
    agent.rotationSpeed = 2.0f;
    bone.navMeshAgents.push_back(agent);
    SNavMeshObstacle obstacle;
    obstacle.enabled = false;
    obstacle.size = SVector3{2.0f, 3.0f, 4.0f};
    obstacle.offset = SVector3{1.0f, 0.0f, 0.0f};
    bone.navMeshObstacles.push_back(obstacle);
    SVehicle vehicle;
    SWheelInfo wheel;
    wheel.connectedObjectName = "Crate";
    wheel.radius = 0.75f;
    wheel.width = 0.5f;
    wheel.suspensionStiffness = 30.0f;
    wheel.suspensionDamping = 3.0f;
    wheel.suspensionCompression = 5.0f;
    wheel.suspensionRestLength = 0.5f;
    wheel.friction = 500.0f;
    wheel.rollInfluence = 0.25f;
    wheel.direction = SVector3{0.0f, -1.0f, 0.5f};
    wheel.axle = SVector3{1.0f, 0.0f, 0.0f};
    wheel.connectionPoint = SVector3{1.0f, 0.0f, 2.0f};
    wheel.isFrontWheel = true;
    // One wheel with every value set and one with the defaults, so both their number and their
    // order matter to the saved bytes.
    vehicle.wheels = {wheel, SWheelInfo{}};
    vehicle.axis = SVector3{2.0f, 1.0f, 0.0f};
    vehicle.invertForward = true;
    bone.vehicles.push_back(vehicle);
    scene.empties.push_back(bone);

    SCamera camera = nodeRecord<SCamera>(SceneObjectType::Camera, "Camera", 4, "Bone");
    camera.nearClip = 0.5f;
    camera.farClip = 500.0f;
    camera.fieldOfView = 60.0f;
    camera.mainCamera = true;
    camera.clearColor = SColor{0.125f, 0.25f, 0.5f, 1.0f};
    // Stored beside the field of view. The load has to set both, whichever projection is in use,
    // or switching the camera over would lose a value.
    camera.orthographic = true;
    camera.orthographicSize = 5.0f;
    scene.cameras.push_back(camera);

    scene.ambientColor = SColor{0.25f, 0.5f, 0.75f, 1.0f};
    scene.navMeshSettings.walkableSlopeAngle = 30.0f;
    scene.navMeshSettings.cellSize = 0.5f;
    scene.navMeshSettings.cellHeight = 0.25f;
    scene.lightmapSettings = SLightmapSettings{512, 0.75f, 2048};
    scene.detailMeshesDrawDistance = 600;
    scene.grassDrawDistance = 500;
    return scene;
}

// Finds a component by its place in the loader's order. The node must be a game object, since the
// result of asGameObject is used unchecked. A place beyond the end throws out of `at` and fails
// the test, and a component of another type gives null.
template <class T> T* componentAt(Ogre::SceneNode* node, size_t index)
{
    return dynamic_cast<T*>(asGameObject(node)->components.at(index));
}

// Adds nothing to the fixture; the class gives these tests a suite name of their own.
class SceneLoadingTest : public SceneFileTest
{
};

// The strictest check of loading and saving: a value that is dropped, changed or written in
// another order makes the files differ. It holds only because everyKindScene is laid out as a save
// would write it.
TEST_F(SceneLoadingTest, aSceneWithEveryKindAndComponentSavesBackToTheSameBytes)
{
    const std::string first = assetPath("First.scene");
    writeSceneFile(first, everyKindScene());
    load(first);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    EXPECT_EQ(engine.currentScenePath, first);

    const std::string second = assetPath("Second.scene");
    save(second);
    const std::string expected = readWholeFile(first);
    const std::string written = readWholeFile(second);
    // Without this, two files that could not be read would count as equal.
    ASSERT_FALSE(expected.empty());
    // Counts the bytes up to the first difference, so that a failure names one position instead of
    // printing two binary files. A written file that only has extra bytes at its end would still
    // reach expected.size(), which is why the sizes are compared as well.
    size_t differs = 0;
    while (differs < expected.size() && differs < written.size() && expected[differs] == written[differs])
        ++differs;
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_EQ(differs, expected.size()) << "first difference at byte " << differs;
}

// No compiled script class stands behind these two records, so the instances can only hold the
// stored names, switches and field values. The second save shows that nothing of them gets lost on
// the way.
TEST_F(SceneLoadingTest, scriptsWhoseClassIsNotCompiledAreKeptAndSavedBackUnchanged)
{
    SScene scene = everyKindScene();
    SMonoScript player;
    player.className = "PlayerController";
    player.enabled = false;
    SMonoFieldInfo speed;
    speed.name = "speed";
    // The two fields keep their values in different members, a number in `floatValue` and a name
    // in `objectValue`, so both ways are covered.
    speed.typeName = "System.Single";
    speed.floatValue = 4.5f;
    SMonoFieldInfo target;
    target.name = "target";
    target.typeName = "OrvikEngine.GameObject";
    // No object in this scene is called "Goal". The name must still be written back as it was.
    target.objectValue = "Goal";
    player.fields = {speed, target};
    SMonoScript spinner;
    spinner.className = "Spinner";
    scene.empties.front().scripts = {player, spinner};

    const std::string first = assetPath("Scripted.scene");
    writeSceneFile(first, scene);
    load(first);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    GameObject* node = asGameObject(engine.sceneManager->getSceneNode(scene.empties.front().name));
    ASSERT_EQ(node->scriptInstances.size(), 2u);
    EXPECT_EQ(node->scriptInstances[0]->className, "PlayerController");
    EXPECT_FALSE(node->scriptInstances[0]->enabled);
    EXPECT_FLOAT_EQ(node->scriptInstances[0]->savedFields.at("speed").value.floatValue, 4.5f);

    const std::string second = assetPath("ScriptedAgain.scene");
    save(second);
    EXPECT_EQ(readWholeFile(second), readWholeFile(first)) << "opening and saving loses no script";
}

// Looks at the live objects after a load, which the comparison of bytes cannot do: a value that is
// misread and written back by the same mistake would pass there and fail here.
TEST_F(SceneLoadingTest, objectsAndComponentsGetTheRecordsValuesInEngineUnits)
{
    const std::string path = assetPath("Every.scene");
    writeSceneFile(path, everyKindScene());
    load(path);
    ASSERT_TRUE(boxes.empty());

    Ogre::SceneNode* crate = manager->getSceneNode("Crate");
    Ogre::SceneNode* lampNode = manager->getSceneNode("Lamp");
    EXPECT_EQ(crate->getParent(), manager->getRootSceneNode());
    EXPECT_EQ(lampNode->getParent(), crate);
    EXPECT_EQ(manager->getSceneNode("Camera")->getParent(), manager->getSceneNode("Bone"));
    EXPECT_EQ(asGameObject(crate)->tag, 2);
    EXPECT_EQ(asGameObject(crate)->layer, -1);
    EXPECT_EQ(asGameObject(crate)->prefabPath, "Prefabs/Crate.prefab") << "an unknown GUID keeps the stored path";
    // OGRE's initial position stays zero until a node's initial state is set, so this shows that
    // the load sets it and not just the current position.
    EXPECT_EQ(crate->getInitialPosition(), Ogre::Vector3(1.0f, 2.0f, 3.0f));

    auto* lamp = static_cast<Ogre::Light*>(lampNode->getAttachedObject(0));
    EXPECT_EQ(lamp->getType(), Ogre::Light::LT_SPOTLIGHT);
    // The record holds degrees and OGRE works in radians, so 30 becomes about 0.5236 and 45 about
    // 0.7854.
    EXPECT_FLOAT_EQ(lamp->getSpotlightInnerAngle().valueRadians(), 30.0f * Ogre::Math::PI / 180.0f);
    EXPECT_FLOAT_EQ(lamp->getSpotlightOuterAngle().valueRadians(), 45.0f * Ogre::Math::PI / 180.0f);
    EXPECT_FLOAT_EQ(lamp->getAttenuationConstant(), 1.0f);
    EXPECT_FLOAT_EQ(lamp->getAttenuationLinear(), 0.045f);
    EXPECT_FLOAT_EQ(lamp->getAttenuationQuadric(), 0.0075f);
    EXPECT_FLOAT_EQ(asEngineLight(lamp)->shadowBias, 0.002f);
    EXPECT_EQ(asEngineLight(lamp)->lightMode, 2);
    auto* sun = static_cast<Ogre::Light*>(manager->getSceneNode("Sun")->getAttachedObject(0));
    EXPECT_EQ(sun->getType(), Ogre::Light::LT_DIRECTIONAL) << "type code 2 is directional, not OGRE's 2 (spot)";
    EXPECT_FALSE(asGameObject(manager->getSceneNode("Sun"))->active);

    auto* camera = dynamic_cast<EngineCamera*>(manager->getSceneNode("Camera")->getAttachedObject(0));
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->getFOVy().valueRadians(), 60.0f * Ogre::Math::PI / 180.0f);
    EXPECT_EQ(camera->getProjectionType(), Ogre::PT_ORTHOGRAPHIC);
    EXPECT_FLOAT_EQ(camera->getOrthographicSize(), 5.0f);

    // Components come back grouped in the loader's fixed order.
    ASSERT_EQ(asGameObject(crate)->components.size(), 8u);
    // The eight are two audio sources at 0 and 1, one listener, the rigid body at 3 and four
    // colliders, with the box collider at 6. A new component kind placed among these in the
    // loader's order shifts the numbers used here.
    EXPECT_EQ(componentAt<AudioSource>(crate, 0)->fileName, "Sounds/hum.ogg");
    EXPECT_EQ(componentAt<AudioSource>(crate, 1)->fileName, "Sounds/other.ogg");
    EXPECT_FALSE(componentAt<AudioSource>(crate, 0)->enabled);
    EXPECT_NE(componentAt<RigidBody>(crate, 3), nullptr);
    EXPECT_EQ(componentAt<BoxCollider>(crate, 6)->size, Ogre::Vector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(componentAt<HingeJoint>(lampNode, 0)->connectedObjectName, "Crate");

    // The bone's node carries the skeleton record at 0, the animation list at 1 and the obstacle
    // at 3.
    Ogre::SceneNode* bone = manager->getSceneNode("Bone");
    EXPECT_EQ(componentAt<SkeletonBone>(bone, 0)->modelGuid, "g-hero");
    EXPECT_EQ(componentAt<AnimationList>(bone, 1)->animations.at(1).fbxFileName, "Models/run.fbx");
    auto* obstacle = componentAt<NavMeshObstacle>(bone, 3);
    ASSERT_NE(obstacle, nullptr);
    EXPECT_FALSE(obstacle->enabled) << "a disabled obstacle stays disabled";
}

// Covers the kinds that everyKindScene leaves out. Here the first save need not equal the written
// file, because the image carries model links that a save drops, so the records are compared one
// by one and only later saves byte for byte.
TEST_F(SceneLoadingTest, particleSystemsAndUserInterfaceElementsPassThroughLoadAndSave)
{
    SScene scene = everyKindScene();
    SUICanvas canvas = nodeRecord<SUICanvas>(SceneObjectType::Canvas, "Canvas", 5);
    canvas.referenceWidth = 1280;
    canvas.referenceHeight = 720;
    scene.uiCanvases.push_back(canvas);
    SUIImage image = nodeRecord<SUIImage>(SceneObjectType::Image, "Badge", 6, "Canvas");
    image.size = SVector2{64.0f, 32.0f};
    image.alignment = 8;
    // Set on purpose on a kind that has no model links, to show below that it comes back as -1 and
    // the path as empty.
    image.skinnedMeshIndex = 5;
    image.sourceModel = "Models/hero.fbx";
    scene.uiImages.push_back(image);
    // Holds 7 although its parent is Crate, whose children a depth-first walk reaches before Sun
    // at 2. The stored index is not its place in the walk.
    SParticleSystem smoke = nodeRecord<SParticleSystem>(SceneObjectType::ParticleSystem, "Smoke", 7, "Crate");
    smoke.speedFactor = 2.0f;
    SParticleEmitter emitter;
    emitter.type = "Point";
    emitter.emissionRate = 25.0f;
    smoke.emitters.push_back(emitter);
    scene.particleSystems.push_back(smoke);

    const std::string first = assetPath("First.scene");
    writeSceneFile(first, scene);
    load(first);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    EXPECT_EQ(manager->getSceneNode("Smoke")->getParent(), manager->getSceneNode("Crate"));
    EXPECT_EQ(manager->getSceneNode("Badge")->getParent(), manager->getSceneNode("Canvas"));

    const std::string second = assetPath("Second.scene");
    save(second);
    SScene saved;
    // Read back as records, since the binary file cannot be searched for single values.
    readSceneFile(second, saved);
    ASSERT_EQ(saved.particleSystems.size(), 1u);
    EXPECT_EQ(saved.particleSystems[0].parentName, "Crate");
    EXPECT_EQ(saved.particleSystems[0].objectType, SceneObjectType::ParticleSystem);
    ASSERT_EQ(saved.particleSystems[0].emitters.size(), 1u);
    EXPECT_EQ(saved.particleSystems[0].emitters[0].emissionRate, 25.0f);
    ASSERT_EQ(saved.uiCanvases.size(), 1u);
    EXPECT_EQ(saved.uiCanvases[0].referenceWidth, 1280);
    ASSERT_EQ(saved.uiImages.size(), 1u);
    EXPECT_EQ(saved.uiImages[0].parentName, "Canvas");
    EXPECT_EQ(saved.uiImages[0].alignment, 8);
    EXPECT_EQ(saved.uiImages[0].skinnedMeshIndex, -1) << "only the model-link kinds load and save model links";
    EXPECT_EQ(saved.uiImages[0].sourceModel, "");

    // What a save writes, a load and a save give back byte for byte.
    load(second);
    // The second file is the yardstick, not the first: it has lost what a save leaves out, so from
    // here on another load and save must change nothing.
    const std::string third = assetPath("Third.scene");
    save(third);
    EXPECT_EQ(readWholeFile(third), readWholeFile(second));
}

// Each case damages a sound file in one way. The load must then clear the scene, show a single
// box, send a single error to the console and leave the file's bytes alone.
TEST_F(SceneLoadingTest, aDamagedFileSaysWhatIsWrongInPlainWordsClearsTheSceneAndKeepsTheFile)
{
    // A sound file's bytes, from which the damaged variants below are cut or changed. They are
    // read into memory before the scratch folder's scope ends.
    std::string whole;
    {
        TempFolder scratch("scene-whole");
        writeSceneFile(scratch.filePath("Whole.scene"), everyKindScene());
        whole = scratch.readFile("Whole.scene");
    }
    const std::string header = whole.substr(0, 40);
    // Gives a copy of the sound file with one byte changed, so the cases do not affect each other.
    auto withByte = [&whole](std::size_t at, unsigned char value)
    {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(value);
        return bytes;
    };
    std::string hugeVersion = whole;
    // Overwrites the four bytes 41 to 44, and the expected message names byte 45, the position
    // after them. The case cut at 44 bytes ends inside the same number, with only three of its
    // four bytes there.
    hugeVersion.replace(41, 4, std::string("\xf0\xff\xff\xff", 4)); // the scene record's class version
    std::string randomBody = header;
    // Looks random but is the same on each run: the bytes begin 13, 151, 38 and stay within 0 to
    // 250. A failure can therefore be repeated.
    for (int index = 0; index < 4000; ++index)
        randomBody.push_back(static_cast<char>((index * 7919 + 13) % 251));
    const std::string newer = "The file was made by a newer version of the editor, which this version cannot read.";
    const struct
    {
        const char* name;
        std::string bytes;
        // Empty when the exact place of the damage is not pinned down; then only the start of the
        // reason is checked.
        std::string reason;
    } cases[] = {
        {"empty", "", "The file is empty."},
        {"not an archive", "<?xml version=\"1.0\"?><scene/>\n", "The file is not a scene file."},
        {"cut in the body", whole.substr(0, whole.size() / 2),
         "The file is damaged: it ends after " + std::to_string(whole.size() / 2) +
             " bytes, before the scene is complete."},
        {"cut after the header", whole.substr(0, 44),
         "The file is damaged: it ends after 44 bytes, before the scene is complete."},
        {"a scene record of the next version", withByte(41, 11), newer},
        {"an archive library of the next version", withByte(30, 18), newer},
        {"a class version no editor wrote", hugeVersion, "The file is damaged at byte 45."},
        {"an archive library version no editor wrote", withByte(31, 0x7f), "The file is damaged at byte 30."},
        {"random bytes after a sound header", randomBody, ""},
    };
    // The version cases change single bytes. The 11 at byte 41 and the 18 at byte 30 stand for the
    // next versions, so they have to rise when the current ones do, or those files stop being
    // newer. Byte 31 is the high half of the library's version: 0x7f there makes it at least
    // 32512, which counts as damage and not as a newer file.
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        const std::string good = assetPath("Good.scene");
        // Each round opens a sound scene first. Otherwise an empty scene after the damaged file
        // would prove nothing.
        writeSceneFile(good, everyKindScene());
        load(good);
        ASSERT_GT(sceneNodeCount(), 0u);
        // The counts below are for the damaged file alone, so whatever came before it is dropped.
        boxes.clear();
        reports.clear();

        const std::string damaged = project.writeFile("Assets/Damaged.scene", item.bytes);
        load(damaged);
        EXPECT_EQ(sceneNodeCount(), 0u) << "the scene is cleared";
        ASSERT_EQ(boxes.size(), 1u) << "one box, with the real reason";
        EXPECT_EQ(boxes[0].first, "Error. Can't open");
        const std::string& reason = boxes[0].second;
        if (!item.reason.empty())
            EXPECT_EQ(reason, item.reason);
        else
            EXPECT_EQ(reason.rfind("The file is damaged", 0), 0u) << reason;
        // Words from the library's own error texts or from the code. One of them in the box would
        // mean that a raw exception text got through to the user.
        for (const char* libraryWord : {"stream", "signature", "class version", "std::", "archive", "SScene"})
            EXPECT_EQ(reason.find(libraryWord), std::string::npos) << reason;
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, Engine::ReportError);
        // The console line repeats the box's reason after the file's path, so the two must not be
        // worded apart.
        EXPECT_EQ(reports[0].second, "The scene " + damaged + " cannot be opened. " + reason);
        EXPECT_EQ(project.readFile("Assets/Damaged.scene"), item.bytes) << "opening never writes the file";
    }
}

// Problems with single objects must not stop the load: each is reported, the object is made all
// the same, and what the file said about the texture is still there at the next save.
TEST_F(SceneLoadingTest, missingTexturesAndAZeroNearClipLeaveTheRestOfTheSceneAndAreKeptForTheNextSave)
{
    SScene scene;
    scene.uiCanvases.push_back(nodeRecord<SUICanvas>(SceneObjectType::Canvas, "Canvas", 0));
    SUIImage image = nodeRecord<SUIImage>(SceneObjectType::Image, "Badge", 1, "Canvas");
    image.image = "Textures/badge.png";
    image.imageGuid = "badge-guid";
    scene.uiImages.push_back(image);
    SUIButton button = nodeRecord<SUIButton>(SceneObjectType::Button, "Start", 2, "Canvas");
    button.normalImage = "Textures/start.png";
    button.normalImageGuid = "start-guid";
    // Has a path but no GUID, unlike the normal image, so the path alone must be enough to name
    // the texture and to keep it.
    button.pressedImage = "Textures/pressed.png";
    scene.uiButtons.push_back(button);
    SCamera camera = nodeRecord<SCamera>(SceneObjectType::Camera, "Camera", 3);
    // A perspective projection cannot work with a near distance of zero. The load puts 0.1 in its
    // place and leaves the far distance at 500.
    camera.nearClip = 0.0f;
    camera.farClip = 500.0f;
    camera.fieldOfView = 60.0f;
    scene.cameras.push_back(camera);
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Holder", 4));
    const std::string path = assetPath("Menu.scene");
    writeSceneFile(path, scene);
    load(path);

    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    EXPECT_TRUE(manager->hasSceneNode("Holder")) << "the rest of the scene is there";
    EXPECT_EQ(manager->getSceneNode("Badge")->getAttachedObject(0)->getMovableType(), "UIImage");
    EXPECT_EQ(manager->getSceneNode("Start")->getAttachedObject(0)->getMovableType(), "UIButton");
    auto* lens = static_cast<Ogre::Camera*>(manager->getSceneNode("Camera")->getAttachedObject(0));
    EXPECT_FLOAT_EQ(lens->getNearClipDistance(), 0.1f);
    EXPECT_FLOAT_EQ(lens->getFarClipDistance(), 500.0f);
    // Three missing textures and one camera. The button's hover image was not set and must not be
    // reported as missing.
    EXPECT_EQ(reports.size(), 4u) << "one line per problem";
    EXPECT_TRUE(reported("The texture \"Textures/badge.png\" of the UI element \"Badge\""));
    EXPECT_TRUE(reported("The texture \"Textures/start.png\" of the UI element \"Start\""));
    EXPECT_TRUE(reported("The texture \"Textures/pressed.png\" of the UI element \"Start\""));
    EXPECT_TRUE(reported("The camera \"Camera\" has the near clip distance 0"));

    // Copies of the elements keep what their originals could not load.
    ASSERT_TRUE(engine.duplicateSceneNode(manager->getSceneNode("Badge"), nullptr));
    // The copies are made from live elements whose textures are not there, so the unloaded names
    // have to be copied along with the elements.
    ASSERT_TRUE(engine.duplicateSceneNode(manager->getSceneNode("Start"), nullptr));
    save(assetPath("MenuAgain.scene"));
    SScene saved;
    readSceneFile(assetPath("MenuAgain.scene"), saved);
    // The original and its copy. The loops below ask the same of both, so it does not matter which
    // of them comes first in the file.
    ASSERT_EQ(saved.uiImages.size(), 2u);
    ASSERT_EQ(saved.uiButtons.size(), 2u);
    for (const SUIImage& each : saved.uiImages)
    {
        EXPECT_EQ(each.image, "Textures/badge.png");
        EXPECT_EQ(each.imageGuid, "badge-guid");
    }
    for (const SUIButton& each : saved.uiButtons)
    {
        EXPECT_EQ(each.normalImage, "Textures/start.png");
        EXPECT_EQ(each.normalImageGuid, "start-guid");
        EXPECT_EQ(each.pressedImage, "Textures/pressed.png");
        // A picture that was not set must stay so and not take over the name of one of its
        // neighbours.
        EXPECT_EQ(each.hoverImage, "");
    }
}

// The text counterpart of the missing textures: one line in the console, no box, and the font's
// path still in the next file.
TEST_F(SceneLoadingTest, aMissingFontIsReportedOnceAndTheTextKeepsItForTheNextSave)
{
    SScene scene;
    scene.uiCanvases.push_back(nodeRecord<SUICanvas>(SceneObjectType::Canvas, "Canvas", 0));
    SUIText label = nodeRecord<SUIText>(SceneObjectType::Text, "Title", 1, "Canvas");
    label.font = "Fonts/Gone.ttf";
    // Letters beyond ASCII take more than one byte in UTF-8, so this also shows that the text
    // comes through without being cut or converted.
    label.text = "Grüße";
    scene.uiTexts.push_back(label);
    const std::string path = assetPath("Title.scene");
    writeSceneFile(path, scene);
    load(path);

    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reported("The font \"Fonts/Gone.ttf\" of the UI element \"Title\" could not be loaded"));
    save(assetPath("TitleAgain.scene"));
    SScene saved;
    readSceneFile(assetPath("TitleAgain.scene"), saved);
    ASSERT_EQ(saved.uiTexts.size(), 1u);
    EXPECT_EQ(saved.uiTexts[0].font, "Fonts/Gone.ttf");
    EXPECT_EQ(saved.uiTexts[0].text, "Grüße");
}

// A transform that is not finite spreads to every node below it, so the load replaces it.
// Position, rotation and scale are judged apart from each other, and each one replaced gives its
// own warning.
TEST_F(SceneLoadingTest, aTransformThatIsNotFiniteBecomesTheIdentitysWithAWarningNamingTheObject)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    SScene scene;
    SEmpty lost = nodeRecord<SEmpty>(SceneObjectType::Empty, "Lost", 0);
    // Only one of the three numbers is bad, yet the whole position becomes zero; the 1 and the 2
    // are not kept.
    lost.position = SVector3{nan, 1.0f, 2.0f};
    lost.rotation = SQuaternion{0.0f, nan, 0.0f, 1.0f};
    lost.scale = SVector3{1.0f, infinity, 1.0f};
    scene.empties.push_back(lost);
    SEmpty child = nodeRecord<SEmpty>(SceneObjectType::Empty, "Child", 1, "Lost");
    child.position = SVector3{3.0f, 4.0f, 5.0f};
    // The child has a finite position and a bad scale, to show that only the bad part is replaced.
    child.scale = SVector3{-infinity, 2.0f, 2.0f};
    scene.empties.push_back(child);
    const std::string path = assetPath("Wild.scene");
    writeSceneFile(path, scene);
    load(path);

    ASSERT_TRUE(boxes.empty());
    Ogre::SceneNode* node = manager->getSceneNode("Lost");
    EXPECT_EQ(node->getPosition(), Ogre::Vector3::ZERO);
    EXPECT_EQ(node->getOrientation(), Ogre::Quaternion::IDENTITY);
    EXPECT_EQ(node->getScale(), Ogre::Vector3::UNIT_SCALE);
    Ogre::SceneNode* below = manager->getSceneNode("Child");
    EXPECT_EQ(below->getPosition(), Ogre::Vector3(3.0f, 4.0f, 5.0f)) << "the finite parts stay";
    EXPECT_EQ(below->getScale(), Ogre::Vector3::UNIT_SCALE);
    // The derived position is worked out from the parent's transform, so it would not be a number
    // if any of that were left in "Lost".
    EXPECT_FALSE(below->_getDerivedPosition().isNaN());
    // Three for "Lost" and one for "Child". They are warnings and not errors, since the scene
    // still opens.
    ASSERT_EQ(reports.size(), 4u);
    for (const auto& line : reports)
        EXPECT_EQ(line.first, Engine::ReportWarning);
    EXPECT_TRUE(reported("The object \"Lost\" has a position that is not a finite number"));
    EXPECT_TRUE(reported("The object \"Lost\" has a rotation that is not a finite number"));
    EXPECT_TRUE(reported("The object \"Lost\" has a scale that is not a finite number"));
    EXPECT_TRUE(reported("The object \"Child\" has a scale that is not a finite number"));
}

// Differs from a damaged file, which clears the scene. Where there is no file to open, the scene
// that is open stays, with its path, and no box appears.
TEST_F(SceneLoadingTest, aPathThatNamesNoFileChangesNothing)
{
    const std::string good = assetPath("Good.scene");
    writeSceneFile(good, everyKindScene());
    load(good);
    const size_t nodes = sceneNodeCount();
    load(assetPath("Missing.scene"));
    load("");
    EXPECT_EQ(sceneNodeCount(), nodes);
    EXPECT_EQ(engine.currentScenePath, good);
    EXPECT_TRUE(boxes.empty());
}

// Paths in a scene file must not lead out of the project's Assets folder. The refused ones load as
// empty and are named in the log, while the object and its components are still made.
TEST_F(SceneLoadingTest, assetPathsThatLeaveTheAssetsFolderAreRefusedWithALogError)
{
    SScene scene;
    SEmpty holder = nodeRecord<SEmpty>(SceneObjectType::Empty, "Holder", 0);
    holder.prefabPath = "../../outside.prefab";
    holder.sourceModel = "/etc/passwd";
    SAudioSource inside;
    // Goes up one folder and back down, so it ends inside Assets. It is kept exactly as written,
    // not shortened to "Sounds/hum.ogg".
    inside.fileName = "Sounds/../Sounds/hum.ogg";
    SAudioSource outside;
    // One step up from Assets, so still within the project but no longer an asset.
    outside.fileName = "../Settings/Main.settings";
    holder.audioSources = {inside, outside};
    SSkeletonBone bone;
    // Goes down one folder and up three, which ends two levels above Assets. Looking only at how
    // the path begins would let it pass.
    bone.modelPath = "Models/../../../secret.fbx";
    holder.skeletonBones.push_back(bone);
    scene.empties.push_back(holder);

    const std::string path = assetPath("Paths.scene");
    writeSceneFile(path, scene);
    // Stands before the load because it has to be there when the lines are logged.
    LogCapture log;
    load(path);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;

    GameObject* node = asGameObject(manager->getSceneNode("Holder"));
    EXPECT_EQ(node->prefabPath, "");
    EXPECT_EQ(node->sourceModelPath, "");
    // The two audio sources take places 0 and 1 and the skeleton record place 2. A refused path
    // empties the name but does not remove the component, or these places would shift.
    EXPECT_EQ(componentAt<AudioSource>(node, 0)->fileName, "Sounds/../Sounds/hum.ogg") << "inside: kept";
    EXPECT_EQ(componentAt<AudioSource>(node, 1)->fileName, "");
    EXPECT_EQ(componentAt<SkeletonBone>(node, 2)->modelFileName, "");
    EXPECT_TRUE(log.contains("../Settings/Main.settings"));
    EXPECT_TRUE(log.contains("/etc/passwd"));
}

// A parent that cannot be used costs a node its place but not the scene: the node goes under the
// root.
TEST_F(SceneLoadingTest, aMissingOrCyclicParentPutsTheNodeUnderTheRootAndTheSceneOpens)
{
    SScene scene;
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Orphan", 0, "Nowhere"));
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Top", 1, ""));
    // A names B and B names A. A goes under B as its record says; B cannot go under a node that is
    // already below it, so it ends at the root. Exactly one link of the circle is given up.
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "A", 2, "B"));
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "B", 3, "A"));
    // The shortest circle, a node that names itself.
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Self", 4, "Self"));
    const std::string path = assetPath("Orphans.scene");
    writeSceneFile(path, scene);
    LogCapture log;
    load(path);
    EXPECT_TRUE(boxes.empty());

    Ogre::SceneNode* root = manager->getRootSceneNode();
    EXPECT_EQ(manager->getSceneNode("Orphan")->getParent(), root);
    EXPECT_EQ(manager->getSceneNode("Top")->getParent(), root);
    EXPECT_EQ(manager->getSceneNode("A")->getParent(), manager->getSceneNode("B"));
    EXPECT_EQ(manager->getSceneNode("B")->getParent(), root) << "the cycle is broken at the root";
    EXPECT_EQ(manager->getSceneNode("Self")->getParent(), root);
    EXPECT_TRUE(log.contains("\"Nowhere\""));
}

// Names are the only links between records, so after a renaming the parent, the joints and the
// script fields must all be led to the same node. With two records called "Box" the name means the
// later one.
TEST_F(SceneLoadingTest, aNodeGoesUnderTheNodeMadeForItsParentEntryEvenWhenThatWasRenamed)
{
    // The second "Box" is renamed on creation; the stored name then stands for it, as for node references.
    SScene scene;
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Box", 0));
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Box", 1));
    SEmpty lid = nodeRecord<SEmpty>(SceneObjectType::Empty, "Lid", 2, "Box");
    SHingeJoint hinge;
    hinge.connectedObjectName = "Box";
    lid.hingeJoints.push_back(hinge);
    // A joint without a partner must stay without one and not be tied to one of the boxes.
    lid.hingeJoints.push_back(SHingeJoint{});
    SMonoScript opener;
    opener.className = "Opener";
    SMonoFieldInfo target;
    target.name = "target";
    target.typeName = "OrvikEngine.GameObject";
    target.objectValue = "Box";
    SMonoFieldInfo none = target;
    none.name = "spare";
    // The script field's way of saying that no object is chosen. It looks like a name but must not
    // be replaced as one.
    none.objectValue = "Game Object [None]";
    opener.fields = {target, none};
    lid.scripts.push_back(opener);
    scene.empties.push_back(lid);
    const std::string path = assetPath("Twins.scene");
    writeSceneFile(path, scene);
    load(path);
    ASSERT_TRUE(boxes.empty());

    Ogre::SceneNode* renamed = manager->getSceneNode("Box_Object_1");
    Ogre::SceneNode* lidNode = manager->getSceneNode("Lid");
    EXPECT_EQ(lidNode->getParent(), renamed);
    EXPECT_EQ(renamed->getParent(), manager->getRootSceneNode());
    // The first box keeps its name and still gets no child, so looking the parent up by its name
    // after the load would give the wrong node.
    EXPECT_EQ(manager->getSceneNode("Box")->numChildren(), 0u);
    EXPECT_EQ(componentAt<HingeJoint>(lidNode, 0)->connectedObjectName, "Box_Object_1");
    EXPECT_EQ(componentAt<HingeJoint>(lidNode, 1)->connectedObjectName, "[None]");
    const auto& fields = asGameObject(lidNode)->scriptInstances.at(0)->savedFields;
    EXPECT_EQ(fields.at("target").value.objectName, "Box_Object_1") << "script references follow the renaming";
    EXPECT_EQ(fields.at("spare").value.objectName, "Game Object [None]");
}

// In the first half three records share a name across two kinds, and each attached object must
// carry its node's final name. In the second half the object name is taken by something outside
// the scene's nodes, which the renaming does not get round, and the load fails as a whole.
TEST_F(SceneLoadingTest, aRenamedNodesObjectHasItsNameAndAnObjectNameInUseStopsTheLoadWithOgresReason)
{
    SScene scene;
    scene.lights.push_back(nodeRecord<SLight>(SceneObjectType::Light, "Lamp", 0));
    scene.lights.push_back(nodeRecord<SLight>(SceneObjectType::Light, "Lamp", 1));
    // An empty object after two lights: the numbering in the new names runs over all kinds, so it
    // becomes "Lamp_Object_2" and not a second "Lamp_Object_1".
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Lamp", 2));
    const std::string path = assetPath("Lamps.scene");
    writeSceneFile(path, scene);
    load(path);
    ASSERT_TRUE(boxes.empty());
    for (const char* name : {"Lamp", "Lamp_Object_1", "Lamp_Object_2"})
    {
        ASSERT_TRUE(manager->hasSceneNode(name)) << name;
        Ogre::SceneNode* node = manager->getSceneNode(name);
        ASSERT_EQ(node->numAttachedObjects(), 1u);
        EXPECT_EQ(node->getAttachedObject(0)->getName(), name);
        EXPECT_EQ(node->getAttachedObject(0)->getMovableType(), std::string(name) == "Lamp_Object_2" ? "Empty" : "Light");
    }

    // An object of that name that no node carries: OGRE refuses the second one, the scene does not open and no node
    // made for it stays.
    Ogre::MovableObject* stray = manager->createMovableObject("Stray", "Empty");
    SScene blocked;
    blocked.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Stray", 0));
    writeSceneFile(path, blocked);
    // Counts nodes in the scene manager itself, so one left behind without a parent would be found
    // too. Walking down from the root would miss it.
    const size_t nodesBefore = asEngineSceneManager(manager)->getSceneNodeCount();
    // Called directly because the fixture's load() drops the result, which is what matters here.
    EXPECT_FALSE(SceneSerializer().LoadScene(manager, path));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].second.find("The scene cannot be built from it"), std::string::npos) << boxes[0].second;
    EXPECT_FALSE(manager->hasSceneNode("Stray"));
    // May be lower than before, as the three lamps of the first scene are gone. It must not be
    // higher, which would mean that nodes of the failed load are left over.
    EXPECT_LE(asEngineSceneManager(manager)->getSceneNodeCount(), nodesBefore);
    // No node carries this object, so the test that made it takes it away again.
    manager->destroyMovableObject(stray);
}

// Tag and layer are stored as text, so anything can stand there. Reading goes as far as the number
// does: "player" gives 0 and "-3x" gives -3.
TEST_F(SceneLoadingTest, textThatIsNoNumberLoadsAsTagZeroAndAnEmptyAliasIsTheName)
{
    SScene scene;
    SEmpty node = nodeRecord<SEmpty>(SceneObjectType::Empty, "Thing", 0);
    node.tag = "player";
    node.layer = "-3x";
    node.alias = "";
    node.skinnedMeshIndex = -1;
    node.nodeAnimationIndex = -1;
    scene.empties.push_back(node);
    const std::string path = assetPath("Tags.scene");
    writeSceneFile(path, scene);
    load(path);
    GameObject* thing = asGameObject(manager->getSceneNode("Thing"));
    EXPECT_EQ(thing->tag, 0);
    EXPECT_EQ(thing->layer, -3);
    EXPECT_EQ(thing->alias, "Thing");
}
}

namespace
{
// Runs without the scene fixture, because the settings file has to be in the project before the
// engine starts and reads it.
TEST(ProjectSettingsAtStart, anUnreadableMainSettingsLeavesTheDefaultsAndIsReported)
{
    TempFolder project{"scene-files-settings"};
    project.writeFile("Settings/Main.settings", "not a settings file\n");
    EngineTestHost host{project.path()};
    ASSERT_TRUE(host.start()) << host.error;
    EXPECT_EQ(projectSettings->startupScene, "");
    // Compared with a newly made ProjectSettings and not with a number, so the test still holds
    // when the default changes.
    EXPECT_EQ(projectSettings->directionalShadowResolution, ProjectSettings().directionalShadowResolution);
    const std::string log = readWholeFile(project.filePath("Editor.log"));
    // The user's words, then the library's for whoever reads the log.
    const std::string path = project.filePath("Settings/Main.settings");
    EXPECT_NE(log.find("The project settings \"" + path + "\" cannot be read"), std::string::npos) << log;
    EXPECT_NE(log.find("(invalid signature)"), std::string::npos) << log;
    // The unreadable text is still to be found under the new name, so a later save of the settings
    // cannot destroy it.
    EXPECT_EQ("not a settings file\n", project.readFile("Settings/Main.settings.damaged"));
}
}

// Follows one sky box through its states: found by its GUID under a new name, missing but kept,
// shown again once the material exists, and gone after the scene is cleared.
TEST_F(SceneLoadingTest, theSkyBoxComesFromTheMaterialsGuidAndAMissingMaterialShowsNoneButIsKept)
{
    Ogre::MaterialManager::getSingleton().create("Skies/Dawn.material", "Assets");
    // Ties the GUID to the material's present name. The scene below stores an older name with the
    // same GUID, so the load finds the material only if it goes by the GUID.
    ResourceMap::entries().push_back({"Skies/Dawn.material", "sky-guid"});

    SScene scene;
    scene.skyboxMaterial = "Skies/Old name.material";
    scene.skyboxMaterialGuid = "sky-guid";
    const std::string path = assetPath("Sky.scene");
    writeSceneFile(path, scene);
    load(path);
    ASSERT_TRUE(boxes.empty());
    ASSERT_TRUE(manager->isSkyBoxEnabled()) << "the GUID's current name is used";

    SScene saved;
    save(assetPath("SkyAgain.scene"));
    readSceneFile(assetPath("SkyAgain.scene"), saved);
    // The save writes the name the GUID led to, so the outdated one is gone from the file.
    EXPECT_EQ(saved.skyboxMaterial, "Skies/Dawn.material");

    scene.skyboxMaterial = "Skies/Gone.material";
    scene.skyboxMaterialGuid = "gone-guid";
    writeSceneFile(path, scene);
    // The first scene left the sky box on. It is switched off by hand, so that one seen after the
    // next load could only come from that load.
    manager->setSkyBoxEnabled(false);
    LogCapture log;
    load(path);
    EXPECT_TRUE(boxes.empty()) << "a missing sky material does not make the scene unreadable";
    EXPECT_FALSE(manager->isSkyBoxEnabled());
    EXPECT_TRUE(log.contains("Skies/Gone.material"));
    EXPECT_TRUE(reported("The sky box material Skies/Gone.material is missing"));

    // The scene keeps its sky box: the save writes it back, and it shows once the material is there.
    save(assetPath("SkyAgain.scene"));
    SScene kept;
    readSceneFile(assetPath("SkyAgain.scene"), kept);
    EXPECT_EQ(kept.skyboxMaterial, "Skies/Gone.material");
    EXPECT_EQ(kept.skyboxMaterialGuid, "gone-guid");
    // The same GUID is still not in the resource map, so this time the stored name has to lead to
    // the material.
    Ogre::MaterialManager::getSingleton().create("Skies/Gone.material", "Assets");
    load(assetPath("SkyAgain.scene"));
    EXPECT_TRUE(manager->isSkyBoxEnabled());

    // A scene opened after it has no sky box of its own.
    engine.clearScene(manager);
    // The kept name belongs to the scene that was cleared. If it stayed in the engine, this save
    // would write it into a scene that has no sky box.
    save(assetPath("NoSky.scene"));
    SScene none;
    readSceneFile(assetPath("NoSky.scene"), none);
    EXPECT_EQ(none.skyboxMaterial, "");
}

namespace
{
// A mono 16-bit WAV file of `frames` silent frames at 8 kHz.
std::string silentWav(uint32_t frames)
{
    // WAV stores its numbers with the lowest byte first, so 8000 (0x1F40) in four bytes becomes 40
    // 1F 00 00. Writing them byte by byte gives that on any machine.
    auto put = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string out = "RIFF";
    // The size after this field: 36 bytes of remaining header plus two bytes for each frame. For
    // 8000 frames that is 16036.
    put(out, 36 + frames * 2, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    // Format 1 is plain PCM, followed by one channel and 8000 frames a second. The 16000 bytes a
    // second and the 2 bytes a frame follow from 16-bit mono and must change with it.
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, 8000, 4);
    put(out, 16000, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, frames * 2, 4);
    return out + std::string(frames * 2, '\0');
}
}

// Components start during a load only when the engine runs a game. The same file is loaded in both
// modes, so the mode alone makes the difference.
TEST_F(SceneLoadingTest, inRuntimeModeTheLoadedSceneStartsItsComponentsAndSourcesMarkedSoPlay)
{
    // 8000 frames at 8 kHz are one second of sound, long enough for the source to be still playing
    // when the test looks.
    project.writeFile("Assets/Sounds/hum.wav", silentWav(8000));
    SScene scene;
    SEmpty speaker = nodeRecord<SEmpty>(SceneObjectType::Empty, "Speaker", 0);
    SAudioSource onStart;
    onStart.fileName = "Sounds/hum.wav";
    onStart.playOnStart = true;
    // Differs from the first source only in `playOnStart`, so its silence can only come from that
    // switch.
    SAudioSource quiet = onStart;
    quiet.playOnStart = false;
    speaker.audioSources = {onStart, quiet};
    scene.empties.push_back(speaker);
    const std::string path = assetPath("Runtime.scene");
    writeSceneFile(path, scene);

    engine.runMode = Engine::RuntimeMode;
    load(path);
    // Set back before the first ASSERT, which would leave the test early and let the engine stay
    // in runtime mode.
    engine.runMode = Engine::EditorMode;
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    GameObject* node = asGameObject(manager->getSceneNode("Speaker"));
    EXPECT_TRUE(componentAt<AudioSource>(node, 0)->loaded);
    EXPECT_TRUE(componentAt<AudioSource>(node, 0)->playing);
    EXPECT_FALSE(componentAt<AudioSource>(node, 1)->playing);

    // The editor loads the same scene silently.
    load(path);
    EXPECT_FALSE(componentAt<AudioSource>(asGameObject(manager->getSceneNode("Speaker")), 0)->playing);
}
