// The direct reader of scene records against Boost's archive: the same records from the same bytes, the same
// refusals at the same positions. The other record tests read every hand-made file with both readers as well
// (RecordBytes.h), which covers the old versions the loader accepts.
#include "Engine/Scene/RecordReader.h"
#include "Engine/Scene/SScene.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <boost/core/demangle.hpp>

#include <random>
#include <string>

namespace
{
// Lists are filled because an empty list stores a count and an item version but no item record, so
// the item's own reading would go untested. Two entities are needed as well: class information
// stands at a class's first occurrence, so the second entity has to be read without it.
SScene everyKindScene()
{
    SScene scene;
    scene.entities.resize(2);
    scene.entities[0].name = "Crate";
    scene.entities[0].subEntities.push_back({1, "Wood", "gw"});
    scene.entities[0].scripts.push_back({"Mover", {SMonoFieldInfo()}, false});
    scene.entities[0].audioSources.resize(1);
    scene.entities[0].audioListeners.resize(1);
    scene.entities[0].rigidBodies.resize(1);
    scene.entities[0].meshColliders.resize(1);
    scene.entities[0].capsuleColliders.resize(1);
    scene.entities[0].skeletonBones.resize(1);
    scene.entities[0].animationLists.resize(1);
    scene.entities[0].animationLists[0].animations.resize(2);
    scene.entities[0].hingeJoints.resize(1);
    scene.entities[0].navMeshAgents.resize(1);
    scene.entities[0].boxColliders.resize(1);
    scene.entities[0].sphereColliders.resize(1);
    scene.entities[0].characterJoints.resize(1);
    scene.entities[0].navMeshObstacles.resize(1);
    scene.entities[0].fixedJoints.resize(1);
    scene.entities[0].vehicles.resize(1);
    scene.entities[0].vehicles[0].wheels.resize(2);
    scene.entities[1].name = "Second";
    scene.entities[1].parentName = "Crate";
    scene.lights.resize(1);
    scene.lights[0].parameters = {7, 1, 2, 3};
    scene.empties.resize(1);
    scene.cameras.resize(1);
    scene.uiCanvases.resize(1);
    scene.uiButtons.resize(1);
    scene.uiButtons[0].onPointerUp = {"Menu", "play"};
    scene.uiTexts.resize(1);
    scene.uiImages.resize(1);
    scene.particleSystems.resize(1);
    scene.particleSystems[0].emitters.resize(1);
    scene.particleSystems[0].emitters[0].parameters = {{"width", "3"}};
    scene.particleSystems[0].affectors.push_back({"LinearForce", {{"force_vector", "0 -1 0"}}});
    scene.skyboxMaterial = "Sky";
    scene.terrains.push_back({"T.terrain", 1, -1, "gt"});
    scene.detailMeshes.push_back({"Tree.fbx", {1, 2, 3}, 90, 2, "gtree"});
    scene.detailMeshTypes.push_back({"Tree.fbx", 0.5f, 2, "gtree"});
    // Its density map makes most of the file; the damage below aims at the records before it.
    scene.grassLayers.resize(1);
    // Row 128 is the last of 129 rows. Stored row by row, this sample is at 128 * 129 = 16512
    // within the map, while swapped indices would put it at 128.
    scene.grassLayers[0].densityMap[128][0] = 200;
    scene.terrainTextures.push_back({"d.png", "gd", "None", "", 50});
    return scene;
}

// Takes a default record of one kind through a full read, each cut after the header and a version
// that is too new. The comparison of the two readers happens inside readBoth(), so a call that
// drops the result still checks something.
template <class T> void checkKind()
{
    SCOPED_TRACE(boost::core::demangle(typeid(T).name()));
    const std::string file = RecordArchive::capture(T());
    const ReadOutcome whole = readBoth<T>(file);
    EXPECT_EQ(whole.error, "read");
    EXPECT_EQ(whole.bytes, file);
    for (std::size_t size = RecordArchive::HEADER_SIZE; size < file.size(); ++size)
        readBoth<T>(file.substr(0, size));
    // The root record's class version one above the program's.
    std::string newer = file;
    // The body starts with the tracking flag, then the version with its low byte first, so offset
    // 1 is the byte to raise. The refusal is expected at offset 5, once the flag and the four
    // version bytes are consumed.
    newer[RecordArchive::HEADER_SIZE + 1] = static_cast<char>(newer[RecordArchive::HEADER_SIZE + 1] + 1);
    const ReadOutcome refused = readBoth<T>(newer);
    EXPECT_EQ(refused.error.rfind("class version ", 0), 0u) << refused;
    EXPECT_EQ(refused.position, RecordArchive::HEADER_SIZE + 5);
}

// The tuple pointer serves to deduce the kinds and is not dereferenced, so a null pointer is
// enough and no tuple of records is built.
template <class... Kinds> void checkKinds(std::tuple<Kinds...>*)
{
    (checkKind<Kinds>(), ...);
}
}

TEST(RecordReader, EveryRecordKindReadsAndFailsAsBoostReadsIt)
{
    checkKinds(static_cast<SceneRecordKinds*>(nullptr));
}

TEST(RecordReader, ASceneOfEveryKindReadsTheSameAndEveryCutFailsAtTheSameByte)
{
    const std::string file = RecordArchive::capture(everyKindScene());
    // Calls the direct reader without readOutcome(), so an exception here fails the test instead
    // of becoming a result to compare.
    SScene direct;
    RecordArchive::readBufferDirect(file.data(), file.size(), direct);
    EXPECT_EQ(RecordArchive::capture(direct), file);
    EXPECT_EQ(direct.particleSystems.at(0).affectors.at(0).parameters.at(0).value, "0 -1 0");
    EXPECT_EQ(direct.entities.at(0).vehicles.at(0).wheels.size(), 2u);
    EXPECT_EQ(direct.grassLayers.at(0).densityMap[128][0], 200);

    // Starts at 0, so cuts inside the header are compared too, unlike in checkKind(), which starts
    // after it.
    for (std::size_t size = 0; size < file.size(); ++size)
    {
        const ReadOutcome cut = readBoth<SScene>(file.substr(0, size));
        ASSERT_NE(cut.error, "read") << size;
    }
}

TEST(RecordReader, DamagedScenesAreReadOrRefusedAsBoostDoes)
{
    const std::string file = RecordArchive::capture(everyKindScene());
    // The records before the grass layer's density map, where lengths, counts and class information are.
    const std::size_t recordsEnd = file.find("T.terrain");
    // Without this stop, npos would become the range below and the chosen index could lie far
    // outside the string.
    ASSERT_NE(recordsEnd, std::string::npos);
    // The fixed seed, with plain remainders instead of library distributions, gives the same
    // damage on each run, so a failing trial can be repeated.
    std::mt19937 random(2024);
    int refused = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        std::string damaged = file;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int flip = 0; flip < flips; ++flip)
        {
            const std::size_t at = RecordArchive::HEADER_SIZE + random() % (recordsEnd - RecordArchive::HEADER_SIZE);
            // About a third of the hits write 0xff, which turns a length or count into a huge
            // number far more often than a random byte would.
            damaged[at] = static_cast<char>(random() % 3 == 0 ? 0xff : random());
        }
        const ReadOutcome outcome = readBoth<SScene>(damaged);
        // Matches both prefixes readOutcome() adds for unexpected exceptions, "not a read error"
        // and "not an archive error". A plain refusal has neither.
        ASSERT_EQ(outcome.error.find("not a"), std::string::npos) << outcome;
        refused += outcome.error != "read";
    }
    EXPECT_GT(refused, 100) << "the damage should reach lengths, counts and versions";
}

TEST(RecordReader, AClassStoredAsTrackedReadsObjectIdsAndLeavesAReferencedObjectAsItIs)
{
    // Two placed detail meshes; the position class is marked tracked, so each position has an object id. The
    // second's id names the first object: Boost reads nothing for it, so it keeps its default.
    Bytes bytes;
    // The list's class information, two items of version 2, then the item class's own information,
    // which is not repeated for the second item.
    bytes.cls(0).count(2, 2).cls(2);
    // After the text come flag 1 and version 1 of the position class, then object id 0 and the
    // three coordinates. An untracked class would have no id here.
    bytes.str("a").u8(1).u32(1).u32(0).f32(1).f32(2).f32(3).f32(10).f32(2).str("ga");
    // Id 0 is already known, so no coordinates follow and the next number is the yaw, 20. A reader
    // that expected coordinates would take 20 and 3 as x and y.
    bytes.str("b").u32(0).f32(20).f32(3).str("gb");
    const std::string file = recordFile(bytes);
    std::vector<SDetailMeshData> meshes;
    const ReadOutcome outcome = readBoth<std::vector<SDetailMeshData>>(file, &meshes);
    ASSERT_EQ(outcome.error, "read");
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].position.y, 2.0f);
    EXPECT_EQ(meshes[1].position.x, 0.0f);
    EXPECT_EQ(meshes[1].yaw, 20.0f);
    EXPECT_EQ(meshes[1].guid, "gb");
}

TEST(RecordReader, LengthsAndCountsBeyondTheFileAreRefusedWhereTheyStand)
{
    struct Case
    {
        const char* what;
        Bytes body;
        std::size_t position; // from the start of the body
    };
    // Positions add up from the parts. Both lists stop after 5 + 5 + 8 = 18 bytes, right behind
    // the count: in the second, 8 bytes remain for 9 items. The text stops after 5 + 8 = 13,
    // behind its length. The number stops at the end of the file, 5 + 9 + 2 = 16, with two of its
    // four bytes there.
    const Case cases[] = {
        {"a huge list count", Bytes().cls(10).cls(0).u64(~0ull >> 4).u32(3), 18},
        {"a count one past the end", Bytes().cls(10).cls(0).u64(9).u32(3).u8(0).u8(0).u8(0).u8(0), 18},
        {"a huge text length", Bytes().cls(1).u64(~0ull).raw("path"), 13},
        {"a cut number", Bytes().cls(1).str("p").u8(1).u8(2), 16},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The record kind is picked by words in the case's name, so renaming a case can change
        // which record its bytes are read as.
        const bool terrain = std::string(test.what).find("text") != std::string::npos ||
                             std::string(test.what).find("number") != std::string::npos;
        const std::string file = recordFile(test.body);
        const ReadOutcome outcome = terrain ? readBoth<STerrain>(file) : readBoth<SScene>(file);
        EXPECT_EQ(outcome.error, "input stream error");
        EXPECT_EQ(outcome.position, RecordArchive::HEADER_SIZE + test.position);
    }
}
