/*
 * Hands the engine values it has to refuse, and uses wrappers whose native object is gone, then
 * checks both the native state and the console log. The fixture adds a target, a camera with its
 * own render texture, a cube and a prefab to the base scene, and boundary() calls the static
 * methods of the managed class that does the work. Most tests clear the log before a case, so that
 * the lines counted belong to that case alone. Tests that destroy something natively first let a
 * script keep a wrapper of it, and drop their own pointers before using that wrapper.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/Api/ApiSupport.h"

#include <OgreCamera.h>
#include <OgreCompositionPass.h>
#include <OgreCompositionTargetPass.h>
#include <OgreCompositionTechnique.h>
#include <OgreCompositor.h>
#include <OgreCompositorManager.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <limits>
#include <set>

// Values from scripts that OGRE, Bullet or ImGui would abort on or carry as NaN are refused at the call, and wrappers
// that scripts keep past the life of what they wrap answer neutrally instead of reading freed memory.
namespace
{
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinite = std::numeric_limits<float>::infinity();

// "Target" at (1, 2, 3), "Eye", a camera rendering into a 64 × 64 texture, "Crate", a one-part cube with its own
// material "Boundary/Crate", and "Crate.prefab" saved from an empty object.
class ScriptBoundary : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the lines below would run on an engine that did not start.
        if (HasFatalFailure())
            return;
        target = node("Target");
        target->setPosition(1, 2, 3);
        eye = engine.sceneManager->createCamera("Eye");
        eye->setNearClipDistance(1.0f);
        eye->setFarClipDistance(100.0f);
        node("Eye")->attachObject(eye);
        frame = Ogre::TextureManager::getSingleton().createManual("Boundary/Frame", "General", Ogre::TEX_TYPE_2D, 64,
                                                                  64, 0, Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
        // With automatic updates off, the texture is drawn when render() asks for it and not as
        // part of an ordinary frame.
        frame->getBuffer()->getRenderTarget()->setAutoUpdated(false);
        frame->getBuffer()->getRenderTarget()->addViewport(eye)->setOverlaysEnabled(false);
        Ogre::MaterialManager::getSingleton().create("Boundary/Crate", "Assets");
        crate = engine.sceneManager->createEntity("Crate", Ogre::SceneManager::PT_CUBE);
        crate->setMaterialName("Boundary/Crate", "Assets");
        node("Crate")->attachObject(crate);
        GameObject* saved = node("Saved");
        saved->attachObject(
            engine.sceneManager->createMovableObject("SavedObject", EmptyObjectFactory::FACTORY_TYPE_NAME));
        SceneSerializer().SavePrefab(saved, engine.assetsPath + "Crate.prefab");
        // Only the file is wanted. Removing the node keeps it out of the scene and out of
        // nodeCount().
        engine.destroySceneNode(saved);
    }
    void TearDown() override
    {
        // The texture is null when SetUp returned early. It is removed before the base TearDown.
        if (frame)
            Ogre::TextureManager::getSingleton().remove(frame);
        ScriptApiTest::TearDown();
    }
    MonoObject* boundary(const char* method, std::vector<void*> arguments = {})
    {
        return callStatic("CoreApi.Boundary", method, std::move(arguments));
    }
    void render() { frame->getBuffer()->getRenderTarget()->update(); }
    // Counts the direct children of the root, not the nodes below them, which is enough for
    // objects placed at the top level.
    size_t nodeCount() const
    {
        size_t count = 0;
        for (auto it = engine.sceneManager->getRootSceneNode()->getChildren().begin();
             it != engine.sceneManager->getRootSceneNode()->getChildren().end(); ++it)
            ++count;
        return count;
    }

    GameObject* target = nullptr;
    Ogre::Camera* eye = nullptr;
    Ogre::Entity* crate = nullptr;
    Ogre::TexturePtr frame;
};
}

TEST_F(ScriptBoundary, aConstructorInTheEditorHandingOverValuesNoLibraryTakesChangesNothingAndTheEditorRendersOn)
{
    // Both values are taken before the script exists, because its constructor makes all the calls
    // while script() runs.
    const size_t nodesBefore = nodeCount();
    const float scaleBefore = engine.timeScale;
    script(node("Holder"), "BoundaryInConstructor");
    // Shows that the constructor ran; otherwise the unchanged state below would prove nothing.
    ASSERT_EQ(asInt(callStatic("CoreApi.BoundaryInConstructor", "Ran")), 1) << log.all();

    EXPECT_EQ(target->getPosition(), Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(target->getScale(), Ogre::Vector3::UNIT_SCALE);
    EXPECT_EQ(target->getOrientation(), Ogre::Quaternion::IDENTITY);
    EXPECT_EQ(nodeCount(), nodesBefore + 1) << "only the holder: neither prefab was placed";
    EXPECT_FLOAT_EQ(eye->getNearClipDistance(), 1.0f);
    EXPECT_FLOAT_EQ(eye->getFarClipDistance(), 100.0f);
    EXPECT_EQ(engine.timeScale, scaleBefore);
    const char* const refusals[] = {
        "Transform::INTERNAL_set_position: the vector is not finite: (nan, 0, 0); nothing is changed",
        "Transform::INTERNAL_set_local_position: the vector is not finite: (0, inf, 0); nothing is changed",
        "Transform::INTERNAL_set_scale: the vector is not finite: (1, 1, -inf); nothing is changed",
        "Transform::INTERNAL_set_rotation: the quaternion is not a rotation (zero or not finite): (0, 0, 0, 0)",
        "Prefab::INTERNAL_instantiate: the vector is not finite: (nan, 0, 0)",
        "Prefab::INTERNAL_instantiate: the quaternion is not a rotation (zero or not finite): (0, 0, 0, 0)",
        "Camera::set_farClipDistance: the far clip distance is not a finite size of 0 or more: -5",
        "Camera::set_farClipDistance: the far clip distance is not a finite size of 0 or more: nan",
        "Camera::set_farClipDistance: the far clip distance is not a finite size of 0 or more: inf",
        "Camera::set_nearClipDistance: the near clip distance is not finite: inf",
        "Camera::set_nearClipDistance: Near clip distance must be greater than zero.",
        "Time::set_timeScale: the time scale is not finite: nan",
        "Time::set_timeScale: the time scale is not finite: inf",
    };
    for (const char* refusal : refusals)
        EXPECT_TRUE(log.contains(refusal, ScriptRuntime::LogError)) << refusal << "\n" << log.all();
    // Together with the loop above, the exact count of 13 means each refusal is logged once and no
    // other error appears.
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), int(std::size(refusals))) << log.all();
    EXPECT_FALSE(log.contains("RuntimeAssertionException")) << log.all();

    // The camera's frustum is used where OGRE asserts on a broken one.
    render();
    // Corners 4 to 7 are the far plane's. The camera sits at the origin looking down negative Z,
    // so a far distance of 100 puts them at z = -100.
    EXPECT_EQ(eye->getWorldSpaceCorners()[4].z, -100.0f);
}

TEST_F(ScriptBoundary, eachTransformSetterRefusesANonFiniteVectorThroughMonoAndTakesAFiniteOne)
{
    // The managed class and method to call, and the name of the native call that has to appear in
    // its refusal.
    struct Setter
    {
        const char* owner;
        const char* method;
        const char* call;
    };
    const Setter setters[] = {
        {"CoreApi.Transforms", "SetPosition", "Transform::INTERNAL_set_position"},
        {"CoreApi.Boundary", "SetLocalPosition", "Transform::INTERNAL_set_local_position"},
        {"CoreApi.Transforms", "SetScale", "Transform::INTERNAL_set_scale"},
    };
    // Each vector has its bad component on a different axis, so a check that looked at x alone
    // would miss the other two.
    const API::Vector3 broken[] = {{notANumber, 0, 0}, {0, infinite, 0}, {0, 0, -infinite}};
    GameObject* parent = node("Parent");
    parent->setPosition(10, 0, 0);
    GameObject* child = node("Child", parent);
    for (const Setter& setter : setters)
        for (API::Vector3 value : broken)
        {
            // Cleared for each of the nine combinations, so that the count of 1 below belongs to a
            // single call.
            log.lines.clear();
            // The twin is a managed object and goes in as it is; the vector is a value type and
            // goes in by address.
            callStatic(setter.owner, setter.method, {child->transformTwin, &value});
            EXPECT_EQ(child->getPosition(), Ogre::Vector3::ZERO) << setter.call;
            EXPECT_EQ(child->getScale(), Ogre::Vector3::UNIT_SCALE) << setter.call;
            EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 1) << log.all();
            EXPECT_TRUE(log.contains(std::string(setter.call) + ": the vector is not finite: ")) << log.all();
        }
    // The local position through Mono is the node's own, the parent's offset not in it.
    API::Vector3 local{1, 2, 3};
    boundary("SetLocalPosition", {child->transformTwin, &local});
    EXPECT_EQ(child->getPosition(), Ogre::Vector3(1, 2, 3));
    // The parent is neither turned nor scaled, so its offset is simply added: 10 + 1 = 11 on x.
    EXPECT_EQ(child->_getDerivedPosition(), Ogre::Vector3(11, 2, 3));

    // The world rotation refuses a zero quaternion as the local one does, and keeps the rotation it had.
    const Ogre::Quaternion turned(Ogre::Degree(40), Ogre::Vector3::UNIT_Y);
    // A turn of 40 degrees makes a kept rotation differ from the identity, so a setter that reset
    // the node would be noticed.
    child->setOrientation(turned);
    const API::Quaternion refusedRotations[] = {{0, 0, 0, 0}, {notANumber, 0, 0, 1}, {0, infinite, 0, 1}};
    for (API::Quaternion refused : refusedRotations)
    {
        log.lines.clear();
        callStatic("CoreApi.Transforms", "SetRotation", {child->transformTwin, &refused});
        // The comparison allows a small angle, as the rotation is stored in floats.
        EXPECT_TRUE(child->getOrientation().equals(turned, Ogre::Radian(1e-4f)));
        EXPECT_TRUE(
            log.contains("Transform::INTERNAL_set_rotation: the quaternion is not a rotation", ScriptRuntime::LogError))
            << log.all();
    }
}

TEST_F(ScriptBoundary, clipDistancesThatAreNotPositiveAndFiniteAreRefusedAndTheCameraStillRenders)
{
    // The pair handed over, the pair the script reads back as text, and the number of error lines
    // the two setters log.
    struct Clip
    {
        float near, far;
        const char* reads;
        int errors;
    };
    // The rows build on each other, as the camera keeps its values between them. The first sets 2
    // and 50, and the next three are refused on both sides and still read 2 50. In the fifth only
    // the near distance is refused, so the far one becomes 60 and one error is logged.
    const Clip clips[] = {
        {2.0f, 50.0f, "2 50", 0},
        {0.0f, -5.0f, "2 50", 2},
        {-1.0f, notANumber, "2 50", 2},
        {notANumber, infinite, "2 50", 2},
        {infinite, 60.0f, "2 60", 1},
        // 0 is OGRE's far plane at infinity; a near plane beyond the far one is what OGRE takes.
        {3.0f, 0.0f, "3 0", 0},
        {80.0f, 40.0f, "80 40", 0},
    };
    MonoString* name = API::toManagedText("Eye");
    for (const Clip& clip : clips)
    {
        log.lines.clear();
        // Copies, because the table is const and the call takes pointers to data that is not.
        float near = clip.near, far = clip.far;
        EXPECT_EQ(text(boundary("Clip", {name, &near, &far})), clip.reads) << clip.near << " " << clip.far;
        EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), clip.errors) << log.all();
        // Drawn after every pair, so the frustum made from the accepted values is used each time.
        render();
    }
}

TEST_F(ScriptBoundary, theTimeScaleRefusesNanAndInfinityAndStoresANegativeOneAsZero)
{
    // The scale given, the scale read back afterwards, and whether the call logs a refusal.
    const struct
    {
        float given, reads;
        bool refused;
    } cases[] = {{0.5f, 0.5f, false},     {notANumber, 0.5f, true}, {infinite, 0.5f, true},
                 {-infinite, 0.5f, true}, {-1.0f, 0.0f, false},     {2.0f, 2.0f, false}};
    for (const auto& c : cases)
    {
        log.lines.clear();
        float given = c.given;
        boundary("SetTimeScale", {&given});
        EXPECT_EQ(asFloat(boundary("TimeScale")), c.reads) << c.given;
        EXPECT_EQ(log.contains("Time::set_timeScale: the time scale is not finite", ScriptRuntime::LogError), c.refused)
            << c.given;
    }
    // ScriptApiTest::TearDown does not reset the time scale, so the 2 left by the last case is put
    // back here.
    engine.timeScale = 1.0f;
}

TEST_F(ScriptBoundary, findingByAnEmptyOrNullUniqueNameGivesNullWithoutAConsoleLine)
{
    // The null is one argument, a null string on the managed side, so the lookup still finds the
    // method with one parameter.
    EXPECT_EQ(boundary("ByUniqueName", {nullptr}), nullptr);
    EXPECT_EQ(boundary("ByUniqueName", {API::toManagedText("")}), nullptr);
    // A name that exists is found, which shows that the two nulls above do not come from a search
    // that finds nothing at all.
    EXPECT_EQ(API::nodeOfGameObject(boundary("ByUniqueName", {API::toManagedText("Target")})), target);
    EXPECT_TRUE(log.all().empty()) << log.all();
}

TEST_F(ScriptBoundary, aMaterialKeptAfterItsObjectIsDestroyedAnswersNeutrallyWithAConsoleLine)
{
    boundary("KeepMaterialOf", {API::toManagedText("Crate")});
    ASSERT_TRUE(log.all().empty()) << log.all();
    // The kept wrapper holds the object's own copy, which goes with the object.
    engine.destroySceneNode(crate->getParentSceneNode());
    // The entity went with its node, so the pointer would dangle.
    crate = nullptr;
    // Every call on the kept wrapper returns: those that give an object or a text answer null,
    // those that give a number answer 0.
    EXPECT_EQ(text(boundary("UseKeptMaterial")), "null 0 0 null null 0");
    for (const char* call : {"Material::INTERNAL_setParameterFloat", "Material::INTERNAL_setRenderingType",
                             "Material::INTERNAL_removePass", "Material::get_name", "Material::get_passCount",
                             "Material::INTERNAL_getParameterFloat", "Material::INTERNAL_getPass",
                             "Material::INTERNAL_addPass", "Material::INTERNAL_getRenderingType"})
        EXPECT_TRUE(
            log.contains(std::string(call) + ": the resource of this object no longer exists", ScriptRuntime::LogError))
            << call << "\n"
            << log.all();

    // Handing the dead material to another object changes nothing there.
    Ogre::Entity* other = engine.sceneManager->createEntity("Other", Ogre::SceneManager::PT_CUBE);
    other->setMaterialName("Boundary/Crate", "Assets");
    node("Other")->attachObject(other);
    boundary("SetKeptMaterial", {API::toManagedText("Other")});
    // The second cube still shows the material it was given, so the dead one was not assigned.
    EXPECT_EQ(other->getSubEntity(0)->getMaterial()->getName(), "Boundary/Crate");

    // A shader removed from its manager.
    auto program = Ogre::HighLevelGpuProgramManager::getSingleton().createProgram("Boundary/VP", "Assets", "glsl",
                                                                                  Ogre::GPT_VERTEX_PROGRAM);
    boundary("KeepShader", {API::toManagedText("Boundary/VP")});
    // Both references have to go, the manager's and this test's; a shared pointer left here would
    // keep the program alive.
    Ogre::HighLevelGpuProgramManager::getSingleton().remove(program);
    program.reset();
    log.lines.clear();
    EXPECT_EQ(text(boundary("UseKeptShader")), "null -1");
    EXPECT_TRUE(log.contains("Shader::get_name: the resource of this object no longer exists")) << log.all();
}

TEST_F(ScriptBoundary, aPassKeptAfterItsMaterialRemovedItAnswersNeutrallyOnceAFrameHasRun)
{
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Boundary/TwoPasses", "Assets");
    // A new OGRE material comes with one technique holding one pass, so this one gets index 1.
    material->getTechnique(0)->createPass();
    MonoObject* wrapper = callStatic("CoreApi.Looks", "Find", {API::toManagedText("Boundary/TwoPasses")});
    int second = 1;
    boundary("KeepPass", {wrapper, &second});
    // The index counts from 0, so 1 names the added pass and leaves the original at 0.
    callStatic("CoreApi.Looks", "RemovePass", {wrapper, &second});
    // OGRE frees a removed pass while it renders the next frame.
    Ogre::Root::getSingleton().renderOneFrame();
    EXPECT_EQ(text(boundary("UseKeptPass")), "0 0 null null");
    EXPECT_TRUE(log.contains("Pass::INTERNAL_setBlendingMode: the pass of this object no longer exists",
                             ScriptRuntime::LogError))
        << log.all();
    EXPECT_EQ(material->getTechnique(0)->getNumPasses(), 1u);
    // ONE is OGRE's default source factor. Finding it here shows that the blending call on the
    // dead wrapper did not land on the pass that moved on living.
    EXPECT_EQ(material->getTechnique(0)->getPass(0)->getSourceBlendFactor(), Ogre::SBF_ONE);
}

TEST_F(ScriptBoundary, aPostEffectConstructorCannotHandTheCompositorAUnitOrQueueItHasNot)
{
    // The effect is described in the script's constructor, so the compositor exists once this
    // returns.
    script(node("EffectHolder"), "BoundaryEffect");
    Ogre::CompositorPtr compositor = Ogre::CompositorManager::getSingleton().getByName("Boundary.Effect", "Assets");
    ASSERT_TRUE(compositor) << log.all();
    Ogre::CompositionTechnique* technique = compositor->getTechnique(0);
    Ogre::CompositionPass* pass = technique->getOutputTargetPass()->getPasses()[0];
    // OGRE counts inputs up to the highest unit used, holes included, so an accepted unit 15 gives
    // 16. A unit 16 let through would give 17.
    EXPECT_EQ(pass->getNumInputs(), 16u);
    EXPECT_EQ(pass->getInput(15).name, "rt0");
    // The queues stay at 10 and 90 although 256 and -1 were also handed over.
    EXPECT_EQ(pass->getFirstRenderQueue(), 10);
    EXPECT_EQ(pass->getLastRenderQueue(), 90);
    const auto* texture = technique->getTextureDefinition("rt0");
    ASSERT_NE(texture, nullptr);
    // The height keeps 0.25 after NaN and -1 were refused, and the width is 1 after infinity was.
    EXPECT_EQ(texture->heightFactor, 0.25f);
    EXPECT_EQ(texture->widthFactor, 1.0f);
    const char* const refusals[] = {
        "PostEffectPass::INTERNAL_setInput: the texture unit 16 is out of range (0 to 15); nothing is changed",
        "PostEffectPass::INTERNAL_setInput: the texture unit -1 is out of range (0 to 15); nothing is changed",
        "PostEffectPass::INTERNAL_setInput: the render target index -1 is negative; nothing is changed",
        "PostEffectPass::INTERNAL_setFirstRenderQueue: the render queue 256 is out of range (0 to 255)",
        "PostEffectPass::INTERNAL_setLastRenderQueue: the render queue -1 is out of range (0 to 255)",
        "PostEffectTexture::set_targetHeightScaled: the factor is not a finite size of 0 or more: nan",
        "PostEffectTexture::set_targetHeightScaled: the factor is not a finite size of 0 or more: -1",
        "PostEffectTexture::set_targetWidthScaled: the factor is not a finite size of 0 or more: inf",
    };
    for (const char* refusal : refusals)
        EXPECT_TRUE(log.contains(refusal, ScriptRuntime::LogError)) << refusal << "\n" << log.all();
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), int(std::size(refusals))) << log.all();

    // The effect's compositor goes (as when a scene is cleared): every part kept in a static answers neutrally.
    pass = nullptr;
    technique = nullptr;
    texture = nullptr;
    Ogre::CompositorManager::getSingleton().remove(compositor);
    compositor.reset();
    log.lines.clear();
    EXPECT_EQ(text(callStatic("CoreApi.BoundaryEffect", "UseKeptParts")), "null null null 0 0 null 0 ''");
    for (const char* call : {"PostEffectPass::INTERNAL_setInput", "PostEffectTexture::set_width",
                             "PostEffectTargetPass::set_output", "PostEffectTechnique::INTERNAL_createTargetPass",
                             "PostEffectTargetPass::INTERNAL_createPass", "PostEffectPass::get_materialName"})
        EXPECT_TRUE(log.contains(std::string(call) + ": the post effect of this object no longer exists",
                                 ScriptRuntime::LogError))
            << call << "\n"
            << log.all();
}

// Each frame one script destroys the victim and the next places a new one from the prefab. The
// test repeats this until the new node lands at the address of the old one, the case in which
// anything still remembered by address would be taken for the new object.
TEST_F(ScriptBoundary, aPrefabPlacedAfterAnotherScriptsDestroyInTheSameFrameIsReturnedAndStartedAtAFreedAddress)
{
    engine.runMode = Engine::RuntimeMode;
    GameObject* victim = node("Victim");
    victim->attachObject(
        engine.sceneManager->createMovableObject("VictimObject", EmptyObjectFactory::FACTORY_TYPE_NAME));
    ScriptApiTest::script(victim, "VictimStart");
    SceneSerializer().SavePrefab(victim, engine.assetsPath + "Victim.prefab");
    // One node's scripts run in order, each call's destroys flushed before the next script runs.
    GameObject* frameScripts = node("Frame");
    // The destroyer has to come first: only then is the victim's memory free when the spawner asks
    // for a node.
    script(frameScripts, "VictimDestroyer");
    script(frameScripts, "VictimSpawner");

    bool reused = false;
    int frames = 0;
    // Whether an address comes back is up to the allocator, so up to 200 frames are tried. The
    // counter also rises after the frame that succeeds, so a reuse in the first one leaves it at
    // 1, the number of frames run.
    for (; frames < 200 && !reused; ++frames)
    {
        // Holds addresses for comparison only; after the update they may point to freed memory and
        // must not be read through.
        std::set<const Ogre::Node*> freed; // in this frame
        for (Ogre::Node* child : engine.sceneManager->getRootSceneNode()->getChildren())
            if (asGameObject(child)->alias == "Victim")
                freed.insert(child);
        runtime->callMethodInAllScripts("Update", nullptr, "");
        // Found in the scene, not through the call's result, which a fault makes null.
        for (Ogre::Node* child : engine.sceneManager->getRootSceneNode()->getChildren())
            reused = reused || (asGameObject(child)->alias == "Victim" && freed.count(child) != 0);
    }
    // The spawner places one object a frame, so objects made and scripts started both have to
    // equal the frames run, with no null among the results.
    EXPECT_EQ(asInt(callStatic("CoreApi.VictimSpawner", "Nulls")), 0);
    EXPECT_EQ(asInt(callStatic("CoreApi.VictimSpawner", "Made")), frames);
    EXPECT_EQ(asInt(callStatic("CoreApi.VictimStart", "Starts")), frames) << "each placed object's script started";
    EXPECT_FALSE(log.contains("", ScriptRuntime::LogError)) << log.all();
    if (!reused)
    {
#if defined(__SANITIZE_ADDRESS__)
        // The skip returns from the test, so the failure below is not reached in a build with
        // AddressSanitizer.
        GTEST_SKIP() << "AddressSanitizer keeps freed memory out of reuse, so no address came back";
#endif
        FAIL() << "no node destroyed in a frame gave its address to one made in it, in " << frames << " frames";
    }
}

TEST_F(ScriptBoundary, aCrossFadeOfNoFiniteLengthIsRefusedBeforeItWeighsAnyBone)
{
    GameObject* walker = node("Walker");
    auto* clips = new AnimationList(walker);
    walker->addComponent(clips);
    // The clip is registered under the name the script asks for, leaving the fade time as the
    // thing to refuse.
    clips->addAnimation("Walk", "Models/hero.fbx", 0, 29, false, 1.0f);
    for (float time : {notANumber, infinite, -1.0f})
    {
        log.lines.clear();
        boundary("CrossFade", {walker->gameObjectTwin, API::toManagedText("Walk"), &time});
        EXPECT_TRUE(log.contains("OrvikEngine.Animation::INTERNAL_crossFade: the fade time is not a finite size",
                                 ScriptRuntime::LogError))
            << time << "\n"
            << log.all();
        // NaN needs its own check, because a comparison with it is false and it would pass as not
        // above 0.
        EXPECT_FALSE(clips->crossfadeTimeLeft > 0.0f || std::isnan(clips->crossfadeTimeLeft));
    }
}

TEST_F(ScriptBoundary, aVehicleRefusesAForceABrakeOrASteeringThatIsNotFinite)
{
    // Each call gets a different kind of value that is not finite: NaN, then positive infinity,
    // then negative infinity.
    float force = notANumber, brake = infinite, degrees = -infinite;
    boundary("Drive", {&force, &brake, &degrees});
    // Comparing the whole log fixes the order and the number of lines too: each call logs one
    // refusal, and a refused force does not stop the brake and the steering from being checked.
    EXPECT_EQ(log.all(), "3: OrvikEngine.Vehicle::INTERNAL_applyEngineForce: the engine force is not finite: nan; "
                         "nothing is changed\n"
                         "3: OrvikEngine.Vehicle::INTERNAL_setBreak: the brake is not finite: inf; nothing is changed\n"
                         "3: OrvikEngine.Vehicle::INTERNAL_setSteering: the steering is not finite: -inf; nothing is "
                         "changed\n");
}
