// ".scene" and ".prefab" files: both hold one SScene.
#include "FuzzTarget.h"
#include "RecordFuzzing.h"

#include "Engine/Scene/PhysicsRecordChecks.h"
#include "Engine/Scene/RecordReader.h"
#include "Engine/Scene/SScene.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
// Seeds cover a scene with many record kinds, a small prefab, an empty scene and one full of bad
// physics values. An input is read by two readers into separate scenes, and their outcomes must
// match in success, text and position. Only then does a scene that was read go through the physics
// checks twice, the second time with no complaint allowed. A broken rule aborts the process, while
// an input both readers refuse just returns false.
template <class Record> Record named(const std::string& name, const std::string& parent = std::string())
{
    Record record;
    record.name = name;
    record.parentName = parent;
    return record;
}
}

std::vector<std::string> fuzzSeeds()
{
    SScene scene;
    // One default element in each of these lists is enough to put that component's fields into the
    // bytes, where mutations can reach them.
    SEntity entity = named<SEntity>("Crate");
    entity.subEntities.emplace_back();
    entity.scripts.emplace_back();
    entity.rigidBodies.emplace_back();
    entity.boxColliders.emplace_back();
    entity.animationLists.emplace_back();
    entity.hingeJoints.emplace_back();
    entity.navMeshObstacles.emplace_back();
    scene.entities.push_back(entity);
    scene.lights.push_back(named<SLight>("Sun"));
    scene.empties.push_back(named<SEmpty>("Group"));
    // The parent is given by name and matches the empty added just above.
    scene.cameras.push_back(named<SCamera>("Camera", "Group"));
    scene.uiCanvases.push_back(named<SUICanvas>("Canvas"));
    scene.uiButtons.push_back(named<SUIButton>("Button", "Canvas"));
    scene.uiTexts.push_back(named<SUIText>("Text", "Canvas"));
    scene.uiImages.push_back(named<SUIImage>("Image", "Canvas"));
    SParticleSystem particles = named<SParticleSystem>("Smoke");
    particles.emitters.emplace_back();
    particles.affectors.emplace_back();
    scene.particleSystems.push_back(particles);
    scene.skyboxMaterial = "Sky";
    scene.terrains.emplace_back();
    scene.detailMeshes.emplace_back();
    scene.detailMeshTypes.emplace_back();
    scene.grassLayers.emplace_back();
    scene.terrainTextures.emplace_back();

    SScene prefab;
    prefab.entities.push_back(named<SEntity>("Door"));
    // This parent is an entity, so the link crosses from one record list into another.
    prefab.empties.push_back(named<SEmpty>("Hinge", "Door"));
    // Physics values that once crashed the game's load or made every body of its world non-finite.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SScene physics;
    // The bad values are spread over an entity and an empty, as both kinds carry bodies, vehicles,
    // colliders and joints.
    SEntity car = named<SEntity>("Car");
    car.rigidBodies.emplace_back();
    car.rigidBodies[0].mass = -1.0f;
    car.rigidBodies[0].linearDamping = nan;
    car.boxColliders.emplace_back();
    car.boxColliders[0].rotation = SQuaternion{};
    car.sphereColliders.emplace_back();
    car.sphereColliders[0].radius = std::numeric_limits<float>::infinity();
    car.vehicles.emplace_back();
    car.vehicles[0].axis = SVector3{0.0f, 1.0f, 7.0f};
    car.vehicles[0].wheels.emplace_back();
    car.vehicles[0].wheels[0].direction = SVector3{};
    car.vehicles[0].wheels[0].radius = nan;
    car.hingeJoints.emplace_back();
    car.hingeJoints[0].axis = SVector3{};
    car.characterJoints.emplace_back();
    car.characterJoints[0].limitMin.x = nan;
    physics.entities.push_back(car);
    SEmpty truck = named<SEmpty>("Truck");
    truck.rigidBodies.emplace_back();
    // 1e30 is a finite float, so a test for NaN and infinity alone lets it through, yet its
    // square, 1e60, overflows the float range of about 3.4e38.
    truck.rigidBodies[0].mass = 1e30f;
    truck.vehicles.emplace_back();
    truck.vehicles[0].axis = SVector3{nan, 1e30f, 2.0f};
    truck.capsuleColliders.emplace_back();
    truck.capsuleColliders[0].height = -1e30f;
    truck.fixedJoints.emplace_back();
    truck.fixedJoints[0].anchor.y = -std::numeric_limits<float>::infinity();
    physics.empties.push_back(truck);
    return {RecordArchive::capture(scene), RecordArchive::capture(prefab), RecordArchive::capture(SScene()),
            RecordArchive::capture(physics)};
}

namespace
{
// The load replaces what physics cannot use; what it leaves must pass the same checks untouched.
template <class Record> void checkPhysics(std::vector<Record>& records)
{
    // Going through the base type lets one loop serve every record list of the scene.
    for (SSceneNode& record : records)
    {
        // The first pass repairs the record in place and drops its warnings, since bad values are
        // expected in a mutated input.
        checkPhysicsRecords(record, PhysicsRecordWarning([](const std::string&) {}));
        // The second pass must stay silent. A mass of -1 may be reported and replaced above, but a
        // report here means the replacement itself breaks a rule.
        checkPhysicsRecords(record,
                            [](const std::string& line)
                            {
                                std::fprintf(stderr, "a checked record is still refused: %s\n", line.c_str());
                                std::abort();
                            });
    }
}
}

namespace
{
// How a reader ended: the record's bytes written again, or the error's text and position.
struct Outcome
{
    bool read = false;
    std::string text;
    // Stays 0 after a successful read, so two successes never differ here.
    std::size_t position = 0;
};

// Turns either reader's result into comparable values. Only RecordReadError counts as a refusal;
// another exception type passes through to the caller.
template <class Read> Outcome readWith(const std::string& bytes, SScene& scene, Read read)
{
    Outcome outcome;
    try
    {
        read(bytes.data(), bytes.size(), scene);
        outcome.read = true;
        // Comparing the rewritten bytes covers the whole scene without a field-by-field test, and
        // a NaN with the same bits counts as equal, which a float comparison would deny.
        outcome.text = RecordArchive::capture(scene);
    }
    catch (const RecordReadError& error)
    {
        // The message is part of the comparison, so the two readers must agree on the wording of
        // an error too.
        outcome.text = error.what();
        outcome.position = error.position;
    }
    return outcome;
}
}

// The loader's direct reader and Boost's archive must read the same scene or refuse at the same byte.
bool fuzzRead(const std::string& bytes)
{
    SScene archived;
    const Outcome archive =
        readWith(bytes, archived, [](const char* data, std::size_t size, SScene& scene)
                 { RecordArchive::readBuffer(data, size, scene); });
    // A scene of its own, so nothing the first reader stored can hide a field the second one
    // skips.
    SScene scene;
    const Outcome direct =
        readWith(bytes, scene, [](const char* data, std::size_t size, SScene& record)
                 { RecordArchive::readBufferDirect(data, size, record); });
    // If one reader refuses at byte 40 and the other at byte 44, this fails even though both
    // refused.
    if (archive.read != direct.read || archive.text != direct.text || archive.position != direct.position)
    {
        std::fprintf(stderr, "the direct reader %s (%s at %zu), Boost's archive %s (%s at %zu)\n",
                     direct.read ? "reads" : "refuses", direct.read ? "" : direct.text.c_str(), direct.position,
                     archive.read ? "reads" : "refuses", archive.read ? "" : archive.text.c_str(), archive.position);
        std::abort();
    }
    // Past the comparison both readers agree, so one flag speaks for both.
    if (!direct.read)
        return false;
    // The checks change the records, so they must follow the comparison, whose text was captured
    // from the scene as read. One scene is enough, because the other gave the same bytes.
    checkPhysics(scene.entities);
    checkPhysics(scene.lights);
    checkPhysics(scene.empties);
    checkPhysics(scene.cameras);
    checkPhysics(scene.uiCanvases);
    checkPhysics(scene.uiButtons);
    checkPhysics(scene.uiTexts);
    checkPhysics(scene.uiImages);
    checkPhysics(scene.particleSystems);
    return true;
}
