/*
 * Pins the byte layout of stored scenes and the handling of older, newer and broken ones. Expected
 * files are built by hand with Bytes, and the actual ones come from RecordArchive::capture() or
 * writeSceneFile(). Bytes that must load mostly go through readRecord(), which throws when reading
 * fails, and damaged ones through readError(), which gives the error text or "no error". Both use
 * readBoth(), so a disagreement between the two readers fails these tests too. Hand-built bytes
 * have to follow the stored member order, with class information only where a class first occurs.
 */
#include "Engine/Scene/SScene.h"

#include "RecordBytes.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
// The ten navigation settings as the constructor gives them.
Bytes& defaultNavigation(Bytes& bytes)
{
    // The order is that of the stored settings. The caller writes the class information first, and
    // the same Bytes comes back so the call can be nested in recordFile().
    return bytes.f32(45).f32(2).f32(3.9f).f32(1.6f).f32(12).f32(3).f32(4).f32(20).f32(1).f32(0.2f);
}

// A scene with no objects and default settings, member by member.
std::string emptySceneFile()
{
    // The length adds up to 390: header 40, scene class information 5, nine lists of 17 (153), sky
    // box 8, ambient colour 21, navigation 45, four lists (68), lightmap settings 17, and 33 for
    // the last text, list and two integers.
    Bytes bytes;
    bytes.cls(10);
    // An empty list takes 17 bytes: 5 of class information, 8 of count and 4 of item version. The
    // item version is stored even without items, so a new version of an item class changes this
    // file too.
    for (std::uint32_t itemVersion : {3u, 3u, 1u, 3u, 1u, 3u, 3u, 2u, 3u}) // entities to particle systems
        bytes.emptyVector(itemVersion);
    bytes.str("").cls(1).f32(0).f32(0).f32(0).f32(0); // sky box, ambient colour
    defaultNavigation(bytes.cls(1));
    bytes.emptyVector(2).emptyVector(2).emptyVector(2).emptyVector(5); // terrains, detail meshes and kinds, grass
    bytes.cls(2).i32(256).f32(0.5f).i32(1024);                       // lightmap settings
    bytes.str("").emptyVector(1).i32(750).i32(700);
    return recordFile(bytes);
}

// A node with every component record, each with values other than its defaults.
void fillNode(SSceneNode& node, const std::string& name, SceneObjectType type, int order)
{
    node.orderIndex = order;
    node.name = name;
    // The first node, order 0, has no parent, so both an empty and a filled parent name get
    // stored. No node in fullScene() is called "Root"; the name is plain text to these tests.
    node.parentName = order > 0 ? "Root" : "";
    node.objectType = type;
    node.position = {1, 2, 3};
    node.rotation = {0, 0.7071f, 0, 0.7071f};
    node.scale = {2, 2, 2};
    node.alias = name + " alias";
    node.enabled = false;
    node.tag = "3";
    node.layer = "4";
    node.prefabPath = "P.prefab";
    node.sourceModelGuid = "gsm";
    node.batchingStatic = true;
}

// Puts one item in each component list and changes a member in most of them, so that a record read
// from the wrong place is unlikely to match by chance. Vehicles and animation lists get two nested
// items, which also covers a list inside a list.
void addEveryComponent(SSceneNode& node)
{
    SMonoFieldInfo field;
    field.name = "target";
    field.vector4Value = {1, 2, 3, 4};
    node.scripts.push_back({"Mover", {field}, false});
    node.audioSources.resize(1);
    node.audioSources[0].fileName = "a.ogg";
    node.audioSources[0].is2D = true;
    node.audioListeners.resize(1);
    node.audioListeners[0].volume = 0.5f;
    node.rigidBodies.resize(1);
    node.rigidBodies[0].gravity = {0, -1, 0};
    node.meshColliders.resize(1);
    node.meshColliders[0].isTrigger = true;
    node.capsuleColliders.resize(1);
    node.capsuleColliders[0].height = 5;
    node.skeletonBones.resize(1);
    node.skeletonBones[0].boneFlag = true;
    node.animationLists.resize(1);
    node.animationLists[0].animations.resize(2);
    // Set on the second clip, not the first, so swapped or merged clips would show in the bytes.
    node.animationLists[0].animations[1].fileGuid = "gclip";
    node.hingeJoints.resize(1);
    node.hingeJoints[0].linkedBodiesCollision = false;
    node.navMeshAgents.resize(1);
    node.navMeshAgents[0].rotationSpeed = 3;
    node.boxColliders.resize(1);
    node.boxColliders[0].isTrigger = true;
    node.sphereColliders.resize(1);
    node.sphereColliders[0].radius = 4;
    node.characterJoints.resize(1);
    node.characterJoints[0].auxVector2 = {5, 6, 7};
    node.navMeshObstacles.resize(1);
    node.navMeshObstacles[0].enabled = false;
    node.fixedJoints.resize(1);
    node.fixedJoints[0].connectedObjectName = "Wall";
    node.vehicles.resize(1);
    node.vehicles[0].wheels.resize(2);
    node.vehicles[0].invertForward = true;
}

// The filled counterpart of an empty scene, used for the round trip and as the material for random
// damage. Its nodes get rising order numbers and distinct names, so records that end up in the
// wrong list or order give different bytes.
SScene fullScene()
{
    SScene scene;
    scene.entities.resize(1);
    fillNode(scene.entities[0], "Crate", SceneObjectType::Entity, 0);
    addEveryComponent(scene.entities[0]);
    scene.entities[0].subEntities.push_back({1, "Wood", "gw"});
    scene.entities[0].modelGuid = "gm";
    scene.lights.resize(2);
    fillNode(scene.lights[0], "Sun", SceneObjectType::Light, 1);
    scene.lights[0].parameters = {2, 0, 0, 0};
    scene.lights[0].shadowBias = 0.01f;
    fillNode(scene.lights[1], "Odd", SceneObjectType::Light, 2);
    scene.lights[1].parameters = {7, 1, 2, 3};
    scene.empties.resize(1);
    fillNode(scene.empties[0], "Pivot", SceneObjectType::Empty, 3);
    // The same components as on the entity, this time without class information, because these
    // classes have already occurred in the file.
    addEveryComponent(scene.empties[0]);
    scene.cameras.resize(1);
    fillNode(scene.cameras[0], "Main", SceneObjectType::Camera, 4);
    scene.cameras[0].orthographic = true;
    scene.uiCanvases.resize(1);
    fillNode(scene.uiCanvases[0], "Canvas", SceneObjectType::Canvas, 5);
    scene.uiCanvases[0].referenceWidth = 1280;
    scene.uiButtons.resize(1);
    fillNode(scene.uiButtons[0], "Play", SceneObjectType::Button, 6);
    scene.uiButtons[0].onPointerUp = {"Menu", "play"};
    scene.uiButtons[0].interactable = false;
    scene.uiTexts.resize(1);
    fillNode(scene.uiTexts[0], "Score", SceneObjectType::Text, 7);
    scene.uiTexts[0].horizontalAlignment = 2;
    scene.uiImages.resize(1);
    fillNode(scene.uiImages[0], "Logo", SceneObjectType::Image, 8);
    scene.uiImages[0].imageGuid = "gi";
    scene.particleSystems.resize(1);
    fillNode(scene.particleSystems[0], "Smoke", SceneObjectType::ParticleSystem, 9);
    scene.particleSystems[0].emitters.resize(1);
    scene.particleSystems[0].emitters[0].parameters = {{"width", "3"}};
    scene.particleSystems[0].affectors.push_back({"LinearForce", {{"force_vector", "0 -1 0"}}});
    scene.skyboxMaterial = "Sky";
    scene.ambientColor = {0.1f, 0.2f, 0.3f, 1};
    scene.navMeshSettings.cellHeight = 0.5f;
    scene.terrains.push_back({"T.terrain", 1, -1, "gt"});
    scene.detailMeshes.push_back({"Tree.fbx", {1, 2, 3}, 90, 2, "gtree"});
    scene.detailMeshTypes.push_back({"Tree.fbx", 0.5f, 2, "gtree"});
    scene.grassLayers.resize(1);
    scene.grassLayers[0].material = "Grass";
    scene.grassLayers[0].densityMap[128][0] = 200;
    scene.grassLayers[0].materialGuid = "gg";
    scene.lightmapSettings.regionLightmapSize = 2048;
    scene.skyboxMaterialGuid = "gsky";
    scene.terrainTextures.push_back({"d.png", "gd", "None", "", 50});
    scene.detailMeshesDrawDistance = 100;
    scene.grassDrawDistance = 200;
    return scene;
}

// One record's bytes as the program writes them beside the bytes built by hand; the name labels a
// failure.
struct LayoutCase
{
    const char* record;
    std::string written;
    std::string expected;
};
}

TEST(SceneRecords, ASceneWithNoObjectsAndDefaultSettingsIsExactly390Bytes)
{
    TempFolder folder("orvik-scene");
    const std::string path = folder.filePath("Empty.scene");
    writeSceneFile(path, SScene());
    const std::string written = folder.readFile("Empty.scene");
    EXPECT_EQ(written.size(), 390u);
    EXPECT_EQ(written, emptySceneFile());

    SScene loaded;
    // A stored empty text has to replace what the target held. A reader that skipped empty values
    // would leave "stale" here.
    loaded.skyboxMaterial = "stale";
    readSceneFile(path, loaded);
    EXPECT_EQ(loaded.skyboxMaterial, "");
    EXPECT_EQ(loaded.detailMeshesDrawDistance, 750);
}

TEST(SceneRecords, SceneLevelRecordsAreLaidOutMemberByMemberInFileOrder)
{
    std::vector<LayoutCase> cases;
    {
        SNavMeshSettings settings;
        Bytes bytes;
        cases.push_back(
            {"SNavMeshSettings", RecordArchive::capture(settings), recordFile(defaultNavigation(bytes.cls(1)))});
    }
    {
        STerrain terrain{"Hills.terrain", -2, 3, "gt"};
        // Negative slots are stored in two's complement with the low byte first, so -2 becomes fe
        // ff ff ff.
        cases.push_back({"STerrain", RecordArchive::capture(terrain),
                         recordFile(Bytes().cls(2).str("Hills.terrain").i32(-2).i32(3).str("gt"))});
    }
    {
        STextureData texture{"d.png", "gd", "n.png", "gn", 25};
        cases.push_back({"STextureData", RecordArchive::capture(texture),
                         recordFile(Bytes().cls(1).str("d.png").str("gd").str("n.png").str("gn").f32(25))});
    }
    {
        SDetailMeshData mesh{"Rock.prefab", {1, 2, 3}, 45, 1.5f, "gr"};
        // The position is a record of its own, so its class information stands between the path
        // and the coordinates. The brush below has no such member and goes straight on to its
        // numbers.
        cases.push_back({"SDetailMeshData", RecordArchive::capture(mesh),
                         recordFile(Bytes().cls(2).str("Rock.prefab").cls(1).f32(1).f32(2).f32(3).f32(45).f32(1.5f)
                                        .str("gr"))});
    }
    {
        SDetailMeshDataBrush brush{"Rock.prefab", 0.5f, 3, "gr"};
        cases.push_back({"SDetailMeshDataBrush", RecordArchive::capture(brush),
                         recordFile(Bytes().cls(2).str("Rock.prefab").f32(0.5f).f32(3).str("gr"))});
    }
    {
        SGrassDataBrush grass;
        grass.material = "Grass";
        grass.minSize = {1, 2};
        grass.maxSize = {3, 4};
        grass.animationEnabled = false;
        grass.swayDistribution = 5;
        grass.swayLength = 6;
        grass.swaySpeed = 7;
        grass.density = 0.5f;
        for (std::size_t row = 0; row < 129; ++row)
        {
            // Rows and columns weigh differently, so a transposed map would not match: row 1,
            // column 0 gives 3, while row 0, column 1 gives 1. Larger sums keep their low byte,
            // for example 100 * 3 + 50 = 350 becomes 94, as the mask does on the expected side.
            for (std::size_t column = 0; column < 129; ++column)
                grass.densityMap[row][column] = static_cast<std::uint8_t>(row * 3 + column);
        }
        grass.materialGuid = "gg";
        grass.densityGridSize = 2;
        // The length 4 is given explicitly because the third byte is zero and would otherwise end
        // the text after two bytes. Four bytes are the 2 x 2 cells of a grid with edge 2.
        grass.densityGrid = std::string("\x01\x02\x00\xff", 4);
        Bytes bytes;
        // Class information comes before the smaller size only. The larger size is of the same
        // class, so its two numbers follow directly.
        bytes.cls(5).str("Grass").cls(1).f32(1).f32(2).f32(3).f32(4).boolean(false).f32(5).f32(6).f32(7).f32(0.5f);
        for (unsigned int row = 0; row < 129; ++row) // row by row, no count
        {
            for (unsigned int column = 0; column < 129; ++column)
                bytes.u8((row * 3 + column) & 0xff);
        }
        // Version 5: the whole grid, its edge then its bytes as a text.
        bytes.str("gg").u32(2).str(std::string("\x01\x02\x00\xff", 4));
        cases.push_back({"SGrassDataBrush", RecordArchive::capture(grass), recordFile(bytes)});
    }
    {
        const SQuaternion identity{0, 0, 0, 1};
        cases.push_back({"SQuaternion", RecordArchive::capture(identity),
                         recordFile(Bytes().cls(1).f32(0).f32(0).f32(0).f32(1))});
    }
    for (const LayoutCase& layout : cases)
    {
        SCOPED_TRACE(layout.record);
        EXPECT_EQ(layout.written, layout.expected);
    }
}

TEST(SceneRecords, MembersOfLaterVersionsAreReadOnlyFromFilesOfThoseVersions)
{
    {
        SCOPED_TRACE("a version 1 scene keeps every later default");
        Bytes bytes;
        bytes.cls(1);
        // Eight lists, one fewer than now: a version 1 file has no particle systems and ends after
        // the ambient colour. A reader that asked for any later member would run into the end of
        // the file.
        for (std::uint32_t itemVersion : {3u, 3u, 1u, 3u, 1u, 3u, 3u, 2u})
            bytes.emptyVector(itemVersion);
        bytes.str("Sky").cls(1).f32(0.5f).f32(0.5f).f32(0.5f).f32(1);
        const auto scene = readRecord<SScene>(recordFile(bytes));
        EXPECT_EQ(scene.skyboxMaterial, "Sky");
        EXPECT_EQ(scene.ambientColor.a, 1.0f);
        EXPECT_TRUE(scene.particleSystems.empty());
        // Comparing the captured bytes checks the ten settings at once.
        EXPECT_EQ(RecordArchive::capture(scene.navMeshSettings), RecordArchive::capture(SNavMeshSettings()));
        EXPECT_EQ(scene.lightmapSettings.defaultLightmapSize, 256);
        EXPECT_EQ(scene.lightmapSettings.blurRadius, 0.5f);
        EXPECT_EQ(scene.lightmapSettings.regionLightmapSize, 1024);
        EXPECT_EQ(scene.detailMeshesDrawDistance, 750);
        EXPECT_EQ(scene.grassDrawDistance, 700);
    }
    {
        SCOPED_TRACE("a version 6 scene has grass layers (version 2: density, no map) but no lightmap settings");
        Bytes bytes;
        bytes.cls(6);
        for (std::uint32_t itemVersion : {3u, 3u, 1u, 3u, 1u, 3u, 3u, 2u, 3u})
            bytes.emptyVector(itemVersion);
        defaultNavigation(bytes.str("").cls(1).f32(0).f32(0).f32(0).f32(0).cls(1));
        bytes.emptyVector(2).emptyVector(2).emptyVector(2);
        // Two layers of item version 2, with class information for the layer and for its size
        // record in front of the first use of each.
        bytes.cls(0).count(2, 2).cls(2).str("G1").cls(1).f32(1).f32(1).f32(2).f32(2).boolean(true);
        bytes.f32(1).f32(1).f32(1).f32(0.25f);
        // The second layer starts right after the first one's density. If the reader took a
        // density map or a GUID for the first, this layer would be read from the wrong place,
        // which is why its name and density are checked below.
        bytes.str("G2").f32(3).f32(3).f32(4).f32(4).boolean(false).f32(2).f32(2).f32(2).f32(0.75f);
        const auto scene = readRecord<SScene>(recordFile(bytes));
        ASSERT_EQ(scene.grassLayers.size(), 2u);
        EXPECT_EQ(scene.grassLayers[0].density, 0.25f);
        EXPECT_EQ(scene.grassLayers[1].material, "G2");
        EXPECT_EQ(scene.grassLayers[1].density, 0.75f);
        EXPECT_EQ(scene.grassLayers[1].densityMap[64][64], 0);
        EXPECT_EQ(scene.grassLayers[1].materialGuid, "");
        EXPECT_EQ(scene.lightmapSettings.regionLightmapSize, 1024);
        EXPECT_EQ(scene.skyboxMaterialGuid, "");
        EXPECT_TRUE(scene.terrainTextures.empty());
    }
    {
        SCOPED_TRACE("a version 4 grass layer has its 129 x 129 samples and no whole grid");
        Bytes bytes;
        bytes.cls(4).str("G").cls(1).f32(0).f32(0).f32(1).f32(1).boolean(true).f32(1).f32(1).f32(1).f32(2);
        // The last of the 16641 samples is the one that differs, and the GUID follows it. Reading
        // one sample too few or too many would spoil both values.
        for (unsigned int cell = 0; cell < 129 * 129; ++cell)
            bytes.u8(cell == 129 * 129 - 1 ? 77 : 0);
        bytes.str("guid");
        const auto grass = readRecord<SGrassDataBrush>(recordFile(bytes));
        EXPECT_EQ(grass.densityMap[128][128], 77);
        EXPECT_EQ(grass.materialGuid, "guid");
        EXPECT_EQ(grass.densityGridSize, 0u);
        EXPECT_TRUE(grass.densityGrid.empty());
    }
    {
        SCOPED_TRACE("a version 1 grass layer keeps density 1");
        // The record ends after the sway speed, 9. Density therefore has to come from the
        // constructor.
        const auto grass = readRecord<SGrassDataBrush>(
            recordFile(Bytes().cls(1).str("G").cls(1).f32(0).f32(0).f32(1).f32(1).boolean(true).f32(1).f32(1).f32(9)));
        EXPECT_EQ(grass.swaySpeed, 9.0f);
        EXPECT_EQ(grass.density, 1.0f);
    }
    {
        SCOPED_TRACE("version 1 lightmap settings are 8 bytes after the class information");
        const auto settings = readRecord<SLightmapSettings>(recordFile(Bytes().cls(1).i32(512).f32(2)));
        EXPECT_EQ(settings.defaultLightmapSize, 512);
        EXPECT_EQ(settings.blurRadius, 2.0f);
        EXPECT_EQ(settings.regionLightmapSize, 1024);
    }
    {
        SCOPED_TRACE("version 1 terrain pages and detail meshes have no GUID");
        const auto terrain = readRecord<STerrain>(recordFile(Bytes().cls(1).str("t").i32(1).i32(2)));
        EXPECT_EQ(terrain.slotY, 2);
        EXPECT_EQ(terrain.guid, "");
        // The position keeps its own class information in the older file. Its version is
        // independent of the version of the record around it.
        const auto mesh = readRecord<SDetailMeshData>(
            recordFile(Bytes().cls(1).str("m").cls(1).f32(0).f32(0).f32(0).f32(10).f32(3)));
        EXPECT_EQ(mesh.scale, 3.0f);
        EXPECT_EQ(mesh.guid, "");
    }
}

TEST(SceneRecords, ASceneWithEveryObjectKindAndComponentSurvivesARoundTripByteForByte)
{
    // Equal bytes after a second capture show that what was written is also read. A member missing
    // from both directions would still compare equal, so some values are checked by name further
    // down.
    const std::string first = RecordArchive::capture(fullScene());
    EXPECT_NE(first, emptySceneFile());
    const auto loaded = readRecord<SScene>(first);
    EXPECT_EQ(RecordArchive::capture(loaded), first);

    // Guards the index in the next check, which does not test its range, whereas at() below throws
    // on a missing item.
    ASSERT_EQ(loaded.lights.size(), 2u);
    EXPECT_EQ(loaded.lights[1].parameters.x, 7.0f) << "a light keeps its type code as stored";
    EXPECT_EQ(loaded.empties.at(0).vehicles.at(0).wheels.size(), 2u);
    EXPECT_EQ(loaded.entities.at(0).scripts.at(0).fields.at(0).vector4Value.w, 4.0f);
    EXPECT_EQ(loaded.grassLayers.at(0).densityMap[128][0], 200);
    EXPECT_EQ(loaded.uiButtons.at(0).onPointerUp.functionName, "play");
    EXPECT_EQ(loaded.particleSystems.at(0).objectType, SceneObjectType::ParticleSystem);
    EXPECT_EQ(loaded.grassDrawDistance, 200);
}

TEST(SceneRecords, TruncatedOrDamagedFilesAreArchiveErrorsNeverCrashes)
{
    // Without a grass layer the file stays small. Its 16641 samples would add as many cuts, each
    // of them read from the start by both readers.
    SScene small;
    small.lights.resize(1);
    small.lights[0].name = "L";
    small.empties.resize(1);
    addEveryComponent(small.empties[0]);
    const std::string whole = RecordArchive::capture(small);
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        const std::string error = readError<SScene>(whole.substr(0, size));
        // Each shortened file must be refused, since "no error" matches neither text. Which of the
        // two a given cut produces is left open.
        ASSERT_TRUE(error == "input stream error" || error == "invalid signature") << size << ": " << error;
    }

    EXPECT_EQ(readError<SScene>("This is a text file, not a scene.\n"), "invalid signature");
    // Behind a sound header, the first 0xff is the tracking flag and the next four make version
    // 4294967295, far above 10. The version is refused before any list is read.
    EXPECT_EQ(readError<SScene>(recordHeader() + std::string(64, '\xff')), "class version SScene");
    EXPECT_EQ(readError<SScene>(recordFile(Bytes().cls(10).cls(0).u64(~0ull >> 4).u32(3))),
              "input stream error")
        << "a huge first count is refused before anything is allocated";

    // Damaged bytes anywhere in the body: an archive error or a record that reads, nothing else.
    std::mt19937 random(12345);
    // The full scene is used here because a trial costs one reading per reader, not one per byte
    // of the file.
    const std::string full = RecordArchive::capture(fullScene());
    for (int trial = 0; trial < 300; ++trial)
    {
        std::string damaged = full;
        for (int flip = 0; flip < 4; ++flip)
        {
            // Starts behind the 40 header bytes, so the signature stays intact and the damage
            // reaches the records. The same byte may be hit twice or get its old value back, so a
            // trial that still reads is no failure.
            const std::size_t at = 40 + random() % (damaged.size() - 40);
            damaged[at] = static_cast<char>(random());
        }
        const std::string error = readError<SScene>(damaged);
        // The prefix marks exceptions from outside Boost's archive type, such as a failed
        // allocation.
        ASSERT_EQ(error.find("not an archive error"), std::string::npos) << error;
    }
}

TEST(SceneRecords, ASceneOfANewerVersionIsRefused)
{
    std::string file = emptySceneFile();
    // Byte 40 is the scene's tracking flag and byte 41 the low byte of its version, so this raises
    // 10 to 11.
    file[41] = 11;
    EXPECT_EQ(readError<SScene>(file), "class version SScene");
    // The scene's version has to be valid again, or it would be refused first and the list behind
    // it would not be reached. Byte 45 is the list's tracking flag, which puts its version at 46.
    file[41] = 10;
    file[46] = 1; // the class version of the entity list's vector type
    EXPECT_EQ(readError<SScene>(file), "class version std::vector<SEntity, std::allocator<SEntity> >");
}
