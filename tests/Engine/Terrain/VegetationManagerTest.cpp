/*
 * Checks the life of a vegetation manager without a window: what exists after construction, what
 * `init` creates, what `cleanup` removes and what destruction gives back. The whole suite shares
 * one OGRE instance, and each test lends its scene manager to the engine's global. The terrain
 * options are an OGRE singleton, so managers must follow one another, and each has to release them
 * before the next calls `init`.
 */
#include "Engine/Terrain/VegetationManager.h"

#include "Engine/Services/Engine.h"

#include <Ogre.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainGroup.h>
#include <gtest/gtest.h>

#include "Support/Engine/HeadlessOgre.h"

namespace
{
// OGRE without a window, whose scene manager the engine's global points at while a test runs.
class VegetationManagerTest : public ::testing::Test
{
protected:
    // Created once for the suite, because OGRE's root is a singleton. State that a test leaves in
    // it is seen by the tests that follow.
    static void SetUpTestSuite() { ogre = new HeadlessOgre("VegetationManagerTest.log"); }
    static void TearDownTestSuite() { delete ogre; }
    void SetUp() override
    {
        // An unusual ambient colour, set before `init` runs, so that a later test can recognise it
        // in the terrain options.
        ogre->sceneManager->setAmbientLight(Ogre::ColourValue(0.15f, 0.15f, 0.15f));
        engine.sceneManager = ogre->sceneManager;
    }
    // Clears only the engine's pointer; the scene manager itself belongs to the shared OGRE
    // instance.
    void TearDown() override { engine.sceneManager = nullptr; }

    static HeadlessOgre* ogre;
};

HeadlessOgre* VegetationManagerTest::ogre = nullptr;
}

TEST_F(VegetationManagerTest, ConstructionLeavesEverythingEmptyWithTheDefaultPagingDistances)
{
    VegetationManager manager;
    EXPECT_EQ(manager.detailDistance, 750);
    EXPECT_EQ(manager.grassDistance, 700);
    EXPECT_EQ(manager.terrainGroup, nullptr);
    EXPECT_EQ(manager.terrainOptions, nullptr);
    EXPECT_EQ(manager.detailGeometry, nullptr);
    EXPECT_EQ(manager.grassGeometry, nullptr);
    EXPECT_EQ(manager.treeLoader, nullptr);
    EXPECT_EQ(manager.grassLoader, nullptr);
    EXPECT_TRUE(manager.terrainFiles.empty());
    EXPECT_TRUE(manager.detailEntities.empty());
    // Constructing a manager must not create the options; that is left to `init`. It also shows
    // that no earlier test left them behind.
    EXPECT_EQ(Ogre::TerrainGlobalOptions::getSingletonPtr(), nullptr);
}

TEST_F(VegetationManagerTest, InitCreatesTheTerrainOptionsAndAnEmptyGroupInAssetsOnTheEnginesSceneManager)
{
    VegetationManager manager;
    manager.init();
    ASSERT_NE(manager.terrainOptions, nullptr);
    // The manager's pointer and OGRE's singleton have to be the same object.
    EXPECT_EQ(Ogre::TerrainGlobalOptions::getSingletonPtr(), manager.terrainOptions);
    ASSERT_NE(manager.terrainGroup, nullptr);

    Ogre::TerrainGroup& group = *manager.terrainGroup;
    EXPECT_EQ(group.getSceneManager(), ogre->sceneManager);
    EXPECT_EQ(group.getAlignment(), Ogre::Terrain::ALIGN_X_Z);
    EXPECT_EQ(group.getTerrainSize(), 129);
    EXPECT_FLOAT_EQ(group.getTerrainWorldSize(), 3000.0f);
    EXPECT_EQ(group.getResourceGroup(), "Assets");
    EXPECT_EQ(group.getOrigin(), Ogre::Vector3::ZERO);
    EXPECT_FALSE(group.getTerrainIterator().hasMoreElements()) << "no terrain yet";

    const Ogre::TerrainGlobalOptions& options = *manager.terrainOptions;
    EXPECT_FLOAT_EQ(options.getMaxPixelError(), 2.0f);
    EXPECT_FLOAT_EQ(options.getCompositeMapDistance(), 3000.0f);
    EXPECT_TRUE(options.getCastsDynamicShadows());
    EXPECT_FALSE(options.getUseVertexCompressionWhenAvailable());
    // The colour that SetUp gave the scene, so the options take their ambient light from the scene
    // manager.
    EXPECT_EQ(options.getCompositeMapAmbient(), Ogre::ColourValue(0.15f, 0.15f, 0.15f));

    const Ogre::Terrain::ImportData& import = group.getDefaultImportSettings();
    // The import settings must agree with the group's own size of 129 and world size of 3000,
    // checked above.
    EXPECT_EQ(import.terrainSize, 129);
    EXPECT_EQ(import.maxBatchSize, 65);
    EXPECT_EQ(import.minBatchSize, 33);
    EXPECT_FLOAT_EQ(import.worldSize, 3000.0f);
    EXPECT_FLOAT_EQ(import.inputScale, 600.0f);
    EXPECT_EQ(manager.detailDistance, 750);
    EXPECT_EQ(manager.grassDistance, 700);
}

TEST_F(VegetationManagerTest, InitWithoutASceneManagerIsRefusedWithoutACrash)
{
    // Undoes what SetUp did, so that `init` finds no scene manager and has to leave both pointers
    // null.
    engine.sceneManager = nullptr;
    VegetationManager manager;
    manager.init();
    EXPECT_EQ(manager.terrainGroup, nullptr);
    EXPECT_EQ(manager.terrainOptions, nullptr);
}

TEST_F(VegetationManagerTest, DestructionReleasesTheTerrainOptionsSoAnotherManagerCanStart)
{
    {
        // The inner block ends the first manager's life before the second starts; two sets of
        // terrain options can't exist at once.
        VegetationManager first;
        first.init();
    }
    EXPECT_EQ(Ogre::TerrainGlobalOptions::getSingletonPtr(), nullptr);
    VegetationManager second;
    second.init();
    EXPECT_NE(second.terrainGroup, nullptr);
}

TEST_F(VegetationManagerTest, CleanupRemovesTerrainsAndDetailEntitiesAndRestoresTheDistances)
{
    VegetationManager manager;
    manager.init();
    // Both distances are moved away from their defaults, one up and one down, so the values after
    // the clean-up must have been restored.
    manager.detailDistance = 2000;
    manager.grassDistance = 50;
    // Only defines the slot, without loading a terrain, which is enough for the clean-up to have
    // something to remove.
    manager.terrainGroup->defineTerrain(0, 0, 0.0f);
    ASSERT_NE(manager.terrainGroup->getTerrainDefinition(0, 0), nullptr);
    // The key is just an address and no real terrain, so the clean-up must drop the entry without
    // reading through it.
    manager.terrainFiles[reinterpret_cast<Ogre::Terrain*>(&manager)] = "Terrains/island.terrain";

    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("VegetationTestTree", "General");
    // Two entities under one path, so the clean-up has to go through the whole list and not only
    // its first entry.
    manager.detailEntities["Models/tree.fbx"].push_back(ogre->sceneManager->createEntity("VegetationTestTree_0", mesh));
    manager.detailEntities["Models/tree.fbx"].push_back(ogre->sceneManager->createEntity("VegetationTestTree_1", mesh));

    manager.cleanup();
    EXPECT_EQ(manager.detailDistance, 750);
    EXPECT_EQ(manager.grassDistance, 700);
    EXPECT_EQ(manager.terrainGroup->getTerrainDefinition(0, 0), nullptr);
    EXPECT_TRUE(manager.terrainFiles.empty());
    EXPECT_TRUE(manager.detailEntities.empty());
    // Emptying the map is not enough: the entities must also be gone from the scene manager, which
    // outlives this manager.
    EXPECT_FALSE(ogre->sceneManager->hasEntity("VegetationTestTree_0"));
    EXPECT_FALSE(ogre->sceneManager->hasEntity("VegetationTestTree_1"));
    EXPECT_NE(manager.terrainGroup, nullptr) << "the group and the options stay";
    EXPECT_NE(manager.terrainOptions, nullptr);

    manager.cleanup(); // a second clean-up finds nothing to do
    // The test made the mesh, so it removes it from the shared OGRE instance itself.
    Ogre::MeshManager::getSingleton().remove(mesh);
}
