/*
 * Checks the conversion between live OGRE particle systems and their scene records in both
 * directions, against a running engine host. captureParticleSystem reads a system into a record
 * and createParticleSystem builds a system from one; the main test chains them and compares the
 * bytes of both records. Other tests cover skipped entries, unknown types, the choice of material
 * and the particle quota. A table of unusable values then drives a parameterized test, which
 * expects one console line per value and renders frames to show that the resulting system runs.
 */
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Services/Engine.h"
#include "Engine/Scene/ParticleSystemRecords.h"
#include "Engine/Scene/RecordArchive.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRenderWindow.h>
#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
class ParticleSystemRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // null scene manager.
        ASSERT_TRUE(host.start()) << host.error;
        sceneManager = engine.getSceneManager();
    }

    // A system with every field away from its default and emitters and affectors of the types that save
    // parameters.
    Ogre::ParticleSystem* buildFullSystem()
    {
        // The material is entered in resourceGuids under its pointer, which is where the GUID
        // expected in the captured record comes from.
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Particles/Smoke", "Assets");
        resourceGuids[material.get()] = "0b6d2c1e-6b4f-4f1e-9d2a-1f5e3c7a9b10";

        // The quota of 250 differs from the 10000 that a recreated system gets, so a test can tell
        // that the quota is not carried over.
        Ogre::ParticleSystem* system = sceneManager->createParticleSystem("Original", 250, "Assets");
        system->setEmitting(false);
        system->setMaterialName("Particles/Smoke");
        system->setKeepParticlesInLocalSpace(true);
        system->setCastShadows(false);
        system->setSpeedFactor(2.5f);
        system->setDefaultDimensions(3.0f, 4.5f);
        system->getRenderer()->setParameter("billboard_type", "oriented_self");

        Ogre::ParticleEmitter* box = system->addEmitter("Box");
        box->setAngle(Ogre::Degree(30.0f));
        box->setColour(Ogre::ColourValue(0.25f, 0.5f, 0.75f, 0.5f));
        box->setDirection(Ogre::Vector3(0.0f, 0.0f, -1.0f));
        box->setEmissionRate(42.0f);
        box->setDuration(1.5f, 2.5f);
        box->setParticleVelocity(3.0f, 7.0f);
        box->setRepeatDelay(0.5f, 0.75f);
        box->setTimeToLive(2.0f, 9.0f);
        box->setParameter("width", "12");
        box->setParameter("height", "7");
        box->setParameter("depth", "3.5");
        box->setEnabled(false);
        // Just the inner sizes are set here, because the outer size of a hollow emitter is not
        // part of its record.
        Ogre::ParticleEmitter* hollow = system->addEmitter("HollowEllipsoid");
        hollow->setParameter("inner_width", "0.25");
        hollow->setParameter("inner_height", "0.5");
        hollow->setParameter("inner_depth", "0.75");
        Ogre::ParticleEmitter* ring = system->addEmitter("Ring");
        ring->setParameter("inner_width", "0.4");
        ring->setParameter("inner_height", "0.6");
        // A Point emitter has no parameters of its own to save and stands for the empty list.
        system->addEmitter("Point")->setAngle(Ogre::Degree(90.0f));

        // The order of these calls matters: the expected parameter counts, and the checks that use
        // an affector's index, follow it.
        system->addAffector("LinearForce")->setParameter("force_vector", "0 -9.5 1");
        system->getAffector(0)->setParameter("force_application", "average");
        system->addAffector("ColourFader")->setParameter("alpha", "-0.25");
        system->addAffector("ColourFader2")->setParameter("state_change", "1.5");
        system->addAffector("Scaler")->setParameter("rate", "4");
        system->addAffector("Rotator")->setParameter("rotation_speed_range_end", "180");
        system->addAffector("ColourInterpolator")->setParameter("colour2", "1 0 0 1");
        system->addAffector("DirectionRandomiser")->setParameter("randomness", "3");
        system->addAffector("DeflectorPlane")->setParameter("bounce", "0.5");
        return system;
    }

    // The folder is declared before the host because the host is built from its path; members are
    // destroyed in reverse order, so the host goes before the folder.
    TempFolder project{"orvik-particles"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* sceneManager = nullptr;
};

// Fields other than the type and the flag keep the record's own defaults.
SParticleEmitter emitterOfType(const std::string& type, bool enabled)
{
    SParticleEmitter emitter;
    emitter.type = type;
    emitter.enabled = enabled;
    return emitter;
}
}

// Comparing two captures rather than a capture with the live object catches a field that is saved
// but not applied on creation. A field missing from both directions would still compare equal, so
// the checks below also compare the record with the values set in buildFullSystem.
TEST_F(ParticleSystemRecords, aSystemCapturedRecreatedAndCapturedAgainGivesTheSameRecordBytes)
{
    const SParticleSystem first = captureParticleSystem(buildFullSystem());
    Ogre::ParticleSystem* copy = createParticleSystem(first, sceneManager, "Copy");
    const SParticleSystem second = captureParticleSystem(copy);

    EXPECT_EQ(RecordArchive::capture(second), RecordArchive::capture(first));
    EXPECT_EQ(copy->getParticleQuota(), 10000u);
    EXPECT_EQ(copy->getName(), "Copy");
    EXPECT_EQ(copy->getResourceGroupName(), "Assets");

    EXPECT_FALSE(first.emitting);
    EXPECT_EQ(first.material, "Particles/Smoke");
    EXPECT_EQ(first.materialGuid, "0b6d2c1e-6b4f-4f1e-9d2a-1f5e3c7a9b10");
    EXPECT_TRUE(first.localSpace);
    EXPECT_FALSE(first.castShadows);
    EXPECT_EQ(first.speedFactor, 2.5f);
    EXPECT_EQ(first.size.x, 3.0f);
    EXPECT_EQ(first.size.y, 4.5f);
    EXPECT_EQ(first.billboardType, "oriented_self");
    EXPECT_EQ(first.objectType, SceneObjectType::ParticleSystem);

    ASSERT_EQ(first.emitters.size(), 4u);
    const SParticleEmitter& box = first.emitters[0];
    EXPECT_EQ(box.type, "Box");
    EXPECT_FALSE(box.enabled);
    // OGRE holds the angle in radians, so converting from degrees and back can leave a small
    // rounding error.
    EXPECT_NEAR(box.angle, 30.0f, 1e-4f);
    EXPECT_EQ(box.color.g, 0.5f);
    EXPECT_EQ(box.direction.z, -1.0f);
    EXPECT_EQ(box.emissionRate, 42.0f);
    EXPECT_EQ(box.minDuration, 1.5f);
    EXPECT_EQ(box.maxDuration, 2.5f);
    EXPECT_EQ(box.minVelocity, 3.0f);
    EXPECT_EQ(box.maxVelocity, 7.0f);
    EXPECT_EQ(box.minRepeatDelay, 0.5f);
    EXPECT_EQ(box.maxRepeatDelay, 0.75f);
    EXPECT_EQ(box.minTimeToLive, 2.0f);
    EXPECT_EQ(box.maxTimeToLive, 9.0f);
    // Parameters keep a fixed order: width, height, depth. The values are text, just as they were
    // set.
    ASSERT_EQ(box.parameters.size(), 3u);
    EXPECT_EQ(box.parameters[0].name, "width");
    EXPECT_EQ(box.parameters[0].value, "12");
    EXPECT_EQ(box.parameters[2].name, "depth");
    EXPECT_EQ(box.parameters[2].value, "3.5");
    EXPECT_EQ(first.emitters[1].parameters.size(), 3u);
    EXPECT_EQ(first.emitters[2].parameters.size(), 2u);
    EXPECT_TRUE(first.emitters[3].parameters.empty());

    ASSERT_EQ(first.affectors.size(), 8u);
    // One count for each affector, in the order buildFullSystem adds them: LinearForce saves 2
    // parameters, ColourFader 4, and so on to DeflectorPlane, which saves none. The counts include
    // parameters the test left at their defaults.
    const size_t savedCounts[] = {2, 4, 9, 1, 4, 12, 3, 0};
    for (size_t index = 0; index < first.affectors.size(); ++index)
        EXPECT_EQ(first.affectors[index].parameters.size(), savedCounts[index]) << first.affectors[index].type;
    EXPECT_EQ(first.affectors[0].parameters[0].value, "0 -9.5 1");
    EXPECT_EQ(first.affectors[0].parameters[1].value, "average");
    EXPECT_EQ(first.affectors[3].parameters[0].value, "4");

    // What the copy runs with, not only what it saves.
    EXPECT_EQ(copy->getEmitter(0)->getParameter("width"), "12");
    // The record's 30 degrees must arrive as pi / 6, about 0.5236 radians; a missing conversion
    // would give 30 radians.
    EXPECT_NEAR(copy->getEmitter(0)->getAngle().valueRadians(), M_PI / 6.0, 1e-6);
    EXPECT_EQ(copy->getAffector(2)->getParameter("state_change"), "1.5");
    EXPECT_EQ(copy->getMaterialName(), "Particles/Smoke");
}

TEST_F(ParticleSystemRecords, anEmitterKeepsItsEnabledFlagThroughALoadAndASave)
{
    SParticleSystem record;
    // The flags alternate so that a constant value, or a flag applied to a neighbouring emitter,
    // would fail a check.
    record.emitters = {emitterOfType("Point", false), emitterOfType("Box", true), emitterOfType("Ring", false)};
    Ogre::ParticleSystem* system = createParticleSystem(record, sceneManager, "Sparks");

    ASSERT_EQ(system->getNumEmitters(), 3);
    EXPECT_FALSE(system->getEmitter(0)->getEnabled());
    EXPECT_TRUE(system->getEmitter(1)->getEnabled());
    EXPECT_FALSE(system->getEmitter(2)->getEnabled());

    const SParticleSystem saved = captureParticleSystem(system);
    ASSERT_EQ(saved.emitters.size(), 3u);
    EXPECT_FALSE(saved.emitters[0].enabled);
    EXPECT_TRUE(saved.emitters[1].enabled);
    EXPECT_FALSE(saved.emitters[2].enabled);
}

TEST_F(ParticleSystemRecords, recordsWithAnEmptyTypeAreSkippedAndTheRestAreBuiltInOrder)
{
    SParticleSystem record;
    SParticleAffector scaler;
    scaler.type = "Scaler";
    // The unknown parameter comes with a valid one: it must neither stop the creation nor disturb
    // the rate.
    scaler.parameters = {{"rate", "2"}, {"no_such_parameter", "1"}};
    // Entries 0 and 2 have no type, so the live emitters 0 and 1 come from entries 1 and 3. Live
    // indices therefore do not match record indices when a record has gaps.
    record.emitters = {emitterOfType("", true), emitterOfType("Cylinder", true), emitterOfType("", true),
                       emitterOfType("Point", true)};
    record.affectors = {SParticleAffector(), scaler};
    Ogre::ParticleSystem* system = createParticleSystem(record, sceneManager, "Gaps");

    ASSERT_EQ(system->getNumEmitters(), 2);
    EXPECT_EQ(system->getEmitter(0)->getType(), "Cylinder");
    EXPECT_EQ(system->getEmitter(1)->getType(), "Point");
    ASSERT_EQ(system->getNumAffectors(), 1);
    EXPECT_EQ(system->getAffector(0)->getParameter("rate"), "2");
}

TEST_F(ParticleSystemRecords, aHollowEmitterKeepsOnlyItsInnerSizeAndTheQuotaIsNotStored)
{
    Ogre::ParticleSystem* original = sceneManager->createParticleSystem("Hollow", 250, "Assets");
    Ogre::ParticleEmitter* hollow = original->addEmitter("HollowEllipsoid");
    // The default is read before the width is changed, to compare it with the copy later.
    const Ogre::String defaultWidth = hollow->getParameter("width");
    hollow->setParameter("width", "40");
    hollow->setParameter("inner_width", "0.3");

    Ogre::ParticleSystem* copy = createParticleSystem(captureParticleSystem(original), sceneManager, "HollowCopy");
    EXPECT_EQ(copy->getEmitter(0)->getParameter("inner_width"), "0.3");
    EXPECT_EQ(copy->getEmitter(0)->getParameter("width"), defaultWidth);
    // If the default were 40 as well, the check above could not tell a lost width from a saved
    // one.
    EXPECT_NE(defaultWidth, "40");
    EXPECT_EQ(copy->getParticleQuota(), 10000u);
}

TEST_F(ParticleSystemRecords, anUnknownEmitterTypeThrowsAndLeavesNoHalfBuiltSystem)
{
    SParticleSystem record;
    // The valid emitter comes first, so the system already exists and is partly filled when the
    // unknown type throws. It must be removed again before the exception reaches the caller.
    record.emitters = {emitterOfType("Point", true), emitterOfType("NoSuchEmitter", true)};
    EXPECT_THROW(createParticleSystem(record, sceneManager, "Broken"), Ogre::Exception);
    EXPECT_FALSE(sceneManager->hasParticleSystem("Broken"));

    // The second attempt swaps the bad emitter for a bad affector, which covers a failure later in
    // the build. It reuses the name "Broken", which would already be taken if the first attempt
    // had left its system behind.
    record.emitters.pop_back();
    SParticleAffector unknown;
    unknown.type = "NoSuchAffector";
    record.affectors = {unknown};
    EXPECT_THROW(createParticleSystem(record, sceneManager, "Broken"), Ogre::Exception);
    EXPECT_FALSE(sceneManager->hasParticleSystem("Broken"));
}

TEST_F(ParticleSystemRecords, theMaterialIsTakenFromItsGuidBeforeTheStoredName)
{
    Ogre::MaterialManager::getSingleton().create("Particles/Moved", "Assets");
    // The map is emptied first so that entries from elsewhere cannot answer the lookup.
    ResourceMap::entries().clear();
    ResourceMap::addResource("Particles/Moved", "7d3c1c4e-1111-4a2b-9c3d-000000000001");

    SParticleSystem record;
    // No material of this name is created, so the expected result can come only from the GUID.
    record.material = "Particles/Old";
    record.materialGuid = "7d3c1c4e-1111-4a2b-9c3d-000000000001";
    EXPECT_EQ(createParticleSystem(record, sceneManager, "ByGuid")->getMaterialName(), "Particles/Moved");

    // This GUID is not in the map, so the lookup has to fall back to the stored name.
    record.materialGuid = "7d3c1c4e-1111-4a2b-9c3d-0000000000ff";
    record.material = "Particles/Moved";
    EXPECT_EQ(createParticleSystem(record, sceneManager, "ByName")->getMaterialName(), "Particles/Moved");
}

namespace
{
// A value of a scene record that OGRE's particle system or its plug-in asserts on, and the console line that
// refuses it.
struct RefusedValue
{
    // Also used as the name of the generated test, so it must be unique in the table and consist
    // of letters, digits or underscores.
    const char* name;
    // Changes a record that already holds one valid Point emitter.
    std::function<void(SParticleSystem&)> spoil;
    const char* line;
};

// Lets GoogleTest print a row by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const RefusedValue& value)
{
    return out << value.name;
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Returns the record so that a table row can go on to change the emitter it has just added through
// emitters.back().
SParticleSystem& withEmitter(SParticleSystem& record, const std::string& type,
                             std::vector<SParticleSystemParameter> parameters = {})
{
    record.emitters.push_back(emitterOfType(type, true));
    // At 200 particles a second, ten frames of 0.05 seconds ask an emitter for about 100
    // particles, enough for the final count to be above zero.
    record.emitters.back().emissionRate = 200.0f;
    record.emitters.back().parameters = std::move(parameters);
    return record;
}

// Numbers in the expected lines count from 1. An emitter added by a row is emitter 2, because the
// test puts a valid Point emitter in front of it, while the first added affector is affector 1.
const RefusedValue refusedValues[] = {
    {"negativeWidth", [](SParticleSystem& r) { r.size.x = -1.0f; },
     "The particle system \"Smoke\": its particle width -1 is refused (it cannot be negative); it keeps its default"},
    {"heightNotANumber", [](SParticleSystem& r) { r.size.y = notANumber; },
     "The particle system \"Smoke\": its particle height nan is refused (it is not a finite number); it keeps its "
     "default"},
    {"infiniteSpeedFactor", [](SParticleSystem& r) { r.speedFactor = infinity; },
     "The particle system \"Smoke\": its speed factor inf is refused (it is not a finite number); it keeps its "
     "default"},
    {"unknownBillboardType", [](SParticleSystem& r) { r.billboardType = "sideways"; },
     "The particle system \"Smoke\": its billboard type \"sideways\" is refused (OGRE knows no such type); it keeps "
     "its default"},
    {"ringInnerWidthZero", [](SParticleSystem& r) { withEmitter(r, "Ring", {{"inner_width", "0"}}); },
     "The particle system \"Smoke\": emitter 2 (Ring) \"inner_width\" 0 is refused (\"inner_width\" needs a number "
     "between 0 and 1 (both excluded)); it keeps its default"},
    {"ringInnerHeightTwo", [](SParticleSystem& r) { withEmitter(r, "Ring", {{"inner_height", "2"}}); },
     "The particle system \"Smoke\": emitter 2 (Ring) \"inner_height\" 2 is refused (\"inner_height\" needs a number "
     "between 0 and 1 (both excluded)); it keeps its default"},
    {"hollowInnerDepthOne", [](SParticleSystem& r) { withEmitter(r, "HollowEllipsoid", {{"inner_depth", "1"}}); },
     "The particle system \"Smoke\": emitter 2 (HollowEllipsoid) \"inner_depth\" 1 is refused (\"inner_depth\" needs "
     "a number between 0 and 1 (both excluded)); it keeps its default"},
    {"velocityNotANumber", [](SParticleSystem& r) { withEmitter(r, "Point").emitters.back().minVelocity = notANumber; },
     "The particle system \"Smoke\": emitter 2 (Point) minimum velocity nan is refused (it is not a finite number); it "
     "keeps its default"},
    {"infiniteVelocity", [](SParticleSystem& r) { withEmitter(r, "Point").emitters.back().maxVelocity = infinity; },
     "The particle system \"Smoke\": emitter 2 (Point) maximum velocity inf is refused (it is not a finite number); "
     "it keeps its default"},
    {"negativeTimeToLive", [](SParticleSystem& r) { withEmitter(r, "Point").emitters.back().minTimeToLive = -1.0f; },
     "The particle system \"Smoke\": emitter 2 (Point) minimum time to live -1 is refused (it cannot be negative); "
     "it keeps its default"},
    {"directionNotANumber",
     [](SParticleSystem& r) { withEmitter(r, "Point").emitters.back().direction = {notANumber, 1.0f, 0.0f}; },
     "The particle system \"Smoke\": emitter 2 (Point) direction nan 1 0 is refused (it is not finite); it keeps its "
     "default"},
    {"forceNotANumber",
     [](SParticleSystem& r) {
         SParticleAffector force;
         force.type = "LinearForce";
         // The bad number sits inside a text parameter, so it can be found only by parsing the
         // three components.
         force.parameters = {{"force_vector", "0 nan 0"}};
         r.affectors.push_back(force);
     },
     "The particle system \"Smoke\": affector 1 (LinearForce) \"force_vector\" 0 nan 0 is refused (\"force_vector\" "
     "needs finite numbers); it keeps its default"},
    {"missingColourImage",
     [](SParticleSystem& r) {
         // An image that cannot be read has no default to fall back on, so the whole affector is
         // left out rather than one value.
         SParticleAffector image;
         image.type = "ColourImage";
         image.parameters = {{"image", "Missing/Gradient.png"}};
         r.affectors.push_back(image);
     },
     "The particle system \"Smoke\": affector 1 (ColourImage) is left out: its image \"Missing/Gradient.png\" is "
     "missing or unreadable"},
    {"colourImageWithoutAnImage",
     [](SParticleSystem& r) {
         // The first of the two affectors has an empty type and is skipped without a line, yet it
         // still counts: the message speaks of affector 2.
         r.affectors.resize(2);
         r.affectors.back().type = "ColourImage";
     },
     "The particle system \"Smoke\": affector 2 (ColourImage) is left out: its image \"\" is missing or unreadable"},
};

// Joins the engine fixture with the table, so each row runs with its own freshly started host.
class ParticleSystemRecordValues : public ParticleSystemRecords, public ::testing::WithParamInterface<RefusedValue>
{
};
}

// Each refused value keeps the plug-in's default, and the system then emits and renders frames.
TEST_P(ParticleSystemRecordValues, aValueThePluginAssertsOnIsRefusedWithALineNamingTheObject)
{
    std::vector<std::string> console;
    // The sink holds a reference to the local console list. It is cleared right after the
    // creation, before that list goes out of scope, and this also keeps later messages out of the
    // comparison.
    engine.reportSink = [&console](int, const std::string& text) { console.push_back(text); };
    SParticleSystem record;
    record.name = "Smoke";
    record.size = {2.0f, 3.0f};
    // The valid emitter is added before the record is spoiled, so there is something to emit even
    // in rows that spoil no emitter.
    withEmitter(record, "Point");
    GetParam().spoil(record);
    Ogre::ParticleSystem* system = createParticleSystem(record, sceneManager, "Smoke");
    engine.reportSink = nullptr;
    // Comparing the whole list demands exactly one line: a second report, or one with other
    // wording, fails as well.
    ASSERT_EQ(console, std::vector<std::string>{GetParam().line});

    // A system that was not built from a record supplies the plug-in's own Ring defaults, so the
    // test does not have to repeat their numbers.
    Ogre::ParticleSystem* fresh = sceneManager->createParticleSystem("Fresh", 10, "Assets");
    Ogre::ParticleEmitter* freshEmitter = fresh->addEmitter("Ring");
    EXPECT_TRUE(std::isfinite(system->getDefaultWidth()) && system->getDefaultWidth() >= 0.0f);
    EXPECT_TRUE(std::isfinite(system->getDefaultHeight()) && system->getDefaultHeight() >= 0.0f);
    EXPECT_TRUE(std::isfinite(system->getSpeedFactor()));
    for (unsigned short index = 0; index < system->getNumEmitters(); ++index)
    {
        const Ogre::ParticleEmitter* emitter = system->getEmitter(index);
        EXPECT_TRUE(std::isfinite(emitter->getMinParticleVelocity()) &&
                    std::isfinite(emitter->getMaxParticleVelocity()));
        EXPECT_GE(emitter->getMinTimeToLive(), 0.0f);
        EXPECT_FALSE(emitter->getDirection().isNaN());
        // The inner sizes are compared as text. In the row that sets inner_width to 0, both sizes
        // must equal the fresh emitter's: the refused one and the one that was not set.
        if (emitter->getType() == "Ring")
        {
            EXPECT_EQ(emitter->getParameter("inner_width") + " " + emitter->getParameter("inner_height"),
                      freshEmitter->getParameter("inner_width") + " " + freshEmitter->getParameter("inner_height"));
        }
    }

    // OGRE steps particle systems only while a viewport renders the scene.
    Ogre::Camera* camera = sceneManager->createCamera("Watching");
    // An OGRE camera looks along negative Z, so from z 50 it faces the origin, where the system is
    // attached.
    sceneManager->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0.0f, 0.0f, 50.0f))->attachObject(camera);
    engine.renderWindow->addViewport(camera);
    sceneManager->getRootSceneNode()->attachObject(system);
    for (int frame = 0; frame < 10; ++frame)
        engine.root->renderOneFrame(0.05f);
    EXPECT_GT(system->getNumParticles(), 0u) << "the frames emitted nothing, so they tested nothing";
}

// The generator names each test after its table row, so a failure shows which value caused it. The
// first argument is left empty, which means no prefix.
INSTANTIATE_TEST_SUITE_P(, ParticleSystemRecordValues, ::testing::ValuesIn(refusedValues),
                         [](const ::testing::TestParamInfo<RefusedValue>& info) { return info.param.name; });

// The counterpart to the missing-image rows: a check that left out every ColourImage affector
// would pass those rows and fail here.
TEST_F(ParticleSystemRecords, aColourImageAffectorWhoseImageReadsIsKept)
{
    Ogre::Image gradient(Ogre::PF_BYTE_RGBA, 4, 1);
    gradient.setTo(Ogre::ColourValue::Red);
    gradient.save(project.path() + "Assets/Gradient.png");
    // The location is added after the image is saved, so that the file is already there when OGRE
    // lists the folder.
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(project.path() + "Assets", "FileSystem", "Assets");
    SParticleSystem record;
    SParticleAffector image;
    image.type = "ColourImage";
    image.parameters = {{"image", "Gradient.png"}};
    record.affectors = {image};
    Ogre::ParticleSystem* system = createParticleSystem(record, sceneManager, "Coloured");
    ASSERT_EQ(system->getNumAffectors(), 1);
    EXPECT_EQ(system->getAffector(0)->getParameter("image"), "Gradient.png");
}
