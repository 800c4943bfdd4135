/*
 * Exercises the vegetation manager as an editor would use it: creating a terrain, adding and
 * removing grass kinds, placing detail meshes, changing paging distances and hiding grass. Each
 * test starts a full engine on its own temporary project and begins paging, and most then create a
 * flat terrain, which sets the size of the grass maps. Results are read back from the manager's
 * public records, from the grass layers and pages beneath them, and from the physics world and
 * materials, so the tests also show that these stay in step.
 */
#include "Engine/Terrain/VegetationManager.h"

#include "Engine/Components/PhysicsManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/GrassLoader.h"
#include "Libraries/Forests/GrassPage.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Libraries/Forests/TreeLoader2D.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <Terrain/OgreTerrain.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The engine on a GL window with its vegetation manager, paging started as a new scene starts it.
class VegetationEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        std::filesystem::create_directories(project.path() + "Assets/Terrains");
        vegetation().initPagedGeometry();
    }

    VegetationManager& vegetation() { return *engine.vegetationManager; }

    void makeTerrain()
    {
        // The returned name is relative to the Assets folder and uses forward slashes; an empty
        // string would mean that the path was refused.
        ASSERT_EQ(vegetation().loadTerrain(0, 0, project.path() + "Assets/Terrains/Edit.terrain"),
                  "Terrains/Edit.terrain");
    }

    TempFolder project{"orvik-vegetation"};
    EngineTestHost host{project.path()};
};
}

TEST_F(VegetationEditing, aNewTerrainFromABackslashPathIsFlatWrittenAndGetsAColliderOfTheTerrainsSpacing)
{
    std::string path = project.path() + "Assets\\Terrains\\new.terrain";
    // The project folder itself keeps its slashes; only what follows is written the other way.
    EXPECT_EQ(vegetation().loadTerrain(0, 0, path), "Terrains/new.terrain");
    Ogre::Terrain* terrain = vegetation().getTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getHeightAtPoint(10, 20), 0.0f);
    // No such file existed before, so loading a missing terrain must have created it, in the
    // folder that the backslashes named.
    EXPECT_TRUE(std::filesystem::exists(project.path() + "Assets/Terrains/new.terrain"));

    btDiscreteDynamicsWorld* world = engine.physicsManager->getWorld();
    ASSERT_NE(world, nullptr);
    const btHeightfieldTerrainShape* shape = nullptr;
    // The world may hold other bodies, so the height field is found by its shape type before the
    // cast.
    for (int i = 0; i < world->getNumCollisionObjects(); ++i)
    {
        const btCollisionShape* candidate = world->getCollisionObjectArray()[i]->getCollisionShape();
        if (candidate->getShapeType() == TERRAIN_SHAPE_PROXYTYPE)
            shape = static_cast<const btHeightfieldTerrainShape*>(candidate);
    }
    ASSERT_NE(shape, nullptr);
    // A terrain of 129 points a side has 128 gaps, so a world size of 3000 gives 3000 / 128 =
    // 23.4375 units between points. The collider needs the same spacing to line up with the
    // visible ground.
    EXPECT_FLOAT_EQ(shape->getLocalScaling().x(), 23.4375f) << "3000 / 128";
    EXPECT_FLOAT_EQ(shape->getLocalScaling().z(), 23.4375f);
}

TEST_F(VegetationEditing, aTerrainPathOutsideTheAssetsFolderIsRefusedAndNothingIsWritten)
{
    std::vector<std::string> reports;
    engine.reportSink = [&](int, const std::string& text) { reports.push_back(text); };
    // Three ways out of the folder: a file beside Assets, a path that starts in Assets but climbs
    // out through "..", and an absolute path elsewhere. The second one shows that comparing the
    // start of the text is not enough.
    for (const std::string& path : {project.path() + "Outside.terrain", project.path() + "Assets/../Outside.terrain",
                                   std::string("/tmp/Outside.terrain")})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(vegetation().loadTerrain(0, 0, path), "");
        EXPECT_EQ(vegetation().getTerrain(), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(project.path() + "Outside.terrain"));
    // One report for each refused path, in the order of the loop.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], "The terrain file " + project.path() +
                              "Outside.terrain is not inside the project's assets folder; it is not loaded");
    // The sink refers to the local `reports`, and the engine outlives this test.
    engine.reportSink = nullptr;
}

TEST_F(VegetationEditing, distancesAreCappedAndZeroSwitchesPagingOffKeepingTheStoredDistance)
{
    EXPECT_EQ(vegetation().detailDistance, 750);
    EXPECT_EQ(vegetation().grassDistance, 700);
    vegetation().setDetailDistance(20000);
    EXPECT_EQ(vegetation().detailDistance, 10000);
    // The cap has to reach the paging level too, not only the stored number.
    EXPECT_EQ(vegetation().detailGeometry->getDetailLevels().front()->getFarRange(), 10000.0f);
    // Zero and a negative distance both remove the level, while the stored distance stays at 10000
    // from the call above.
    for (int off : {0, -5})
    {
        vegetation().setDetailDistance(off);
        EXPECT_TRUE(vegetation().detailGeometry->getDetailLevels().empty());
        EXPECT_EQ(vegetation().detailDistance, 10000);
    }
}

TEST_F(VegetationEditing, grassKindsGetBoundsOfTheWorldSizeAZeroMapAndMoveDownWhenOneBeforeIsRemoved)
{
    makeTerrain();
    Ogre::Terrain* terrain = vegetation().getTerrain();
    // Half of 3001 is 1500.5, yet the bounds are expected at 1500 as for 3000, so the half unit is
    // dropped.
    for (float worldSize : {3000.0f, 3001.0f})
    {
        terrain->setWorldSize(worldSize);
        GrassData grass;
        vegetation().addGrassData(grass);
        // Records and layers share one index, so the newest layer sits at the last record's
        // position.
        const Forests::GrassLayer& layer = *vegetation().getGrassLayer(static_cast<int>(vegetation().grassData.size()) - 1);
        EXPECT_EQ(layer.getMapBounds().left, -1500.0f) << worldSize;
        EXPECT_EQ(layer.getMapBounds().top, -1500.0f);
        EXPECT_EQ(layer.getMapBounds().right, 1500.0f);
        EXPECT_EQ(layer.getMapBounds().bottom, 1500.0f);
        // The map has one cell for each gap between terrain points: 129 points give 128 cells a
        // side.
        EXPECT_EQ(layer.getDensityMap()->getWidth(), 128u);
        EXPECT_EQ(layer.getDensityMap()->getHeight(), 128u);
        EXPECT_EQ(std::count(layer.getDensityMap()->cells().begin(), layer.getDensityMap()->cells().end(), 0), 128 * 128);
    }
    terrain->setWorldSize(3000.0f);

    // The second kind, marked by its density and its map, moves to index 0 with its layer.
    Forests::GrassLayer* second = vegetation().getGrassLayer(1);
    // Marks the layer's map, so that the check after the removal can tell whether the painted
    // cells moved along with the record.
    second->getDensityMap()->fill(9);
    GrassData changed = vegetation().grassData[1];
    changed.density = 0.25f;
    vegetation().setGrassData(1, changed);
    EXPECT_EQ(vegetation().grassData[1].density, 0.25f) << "setGrassData stores the record";
    vegetation().removeGrassData(0);
    ASSERT_EQ(vegetation().grassData.size(), 1u);
    EXPECT_EQ(vegetation().grassData[0].density, 0.25f);
    // The same object is expected, not an equal one: removing a kind shifts the later layers down
    // without building them again.
    EXPECT_EQ(vegetation().getGrassLayer(0), second);
    EXPECT_EQ(vegetation().getGrassLayer(0)->getDensityMap()->cells()[0], 9);
    EXPECT_EQ(vegetation().grassLoader->getLayers().size(), 1u);
}

TEST_F(VegetationEditing, aTerrainSizeChangeResamplesThePaintedGrass)
{
    makeTerrain();
    GrassData grass;
    vegetation().addGrassData(grass);
    Forests::DensityMap& map = *vegetation().getGrassLayer(0)->getDensityMap();
    // Bounds of 128 units over 128 cells make one unit one cell, so the point (10.5, 100.5) is the
    // middle of cell (10, 100).
    const Forests::TBounds grid(0.0f, 0.0f, 128.0f, 128.0f);
    map.setDensityAt(10.5f, 100.5f, grid, std::uint8_t(200));
    // A size of 257 points gives a map of 256 cells a side. The density maps follow only when they
    // are rebuilt, which is the next call.
    vegetation().getTerrain()->setSize(257);
    vegetation().rebuildGrassDensityMaps();
    // Fetched again after the rebuild, so the check doesn't depend on the old reference still
    // being valid.
    const Forests::DensityMap& resized = *vegetation().getGrassLayer(0)->getDensityMap();
    ASSERT_EQ(resized.getWidth(), 256u);
    const Forests::TBounds bigger(0.0f, 0.0f, 256.0f, 256.0f);
    // Each old cell becomes two by two: cell (10, 100) now covers columns 20 and 21 and rows 200
    // and 201. Column 22 comes from old column 11, which was never painted, so it stays 0.
    EXPECT_EQ(resized.getDensityByteAt(21.5f, 201.5f, bigger), 200) << "the painted cell covers four now";
    EXPECT_EQ(resized.getDensityByteAt(20.5f, 200.5f, bigger), 200);
    EXPECT_EQ(resized.getDensityByteAt(22.5f, 200.5f, bigger), 0);
}

TEST_F(VegetationEditing, cleanupLeavesNoGrassKindAndDetailMeshesOutsideTheKindsAddNothing)
{
    makeTerrain();
    SDetailMeshDataBrush kind;
    kind.path = "Primitives/Cube.fbx";
    vegetation().addDetailMeshData(kind);
    // With a single kind, 1 is just past the end and -1 lies before the start; neither may place a
    // tree.
    for (int n : {1, -1})
        vegetation().addDetailMeshAt(n, Ogre::Vector3::ZERO);
    EXPECT_EQ(vegetation().treeLoader->getTreeCount(), 0u);
    vegetation().addDetailMeshAt(0, Ogre::Vector3(5.0f, 0.0f, 5.0f));
    // Placing by path and placing by kind index use the same mesh here, so they must share one
    // entry in `detailEntities`.
    vegetation().addDetailMesh("Primitives/Cube.fbx", Ogre::Vector3(9.0f, 0.0f, 5.0f), 1.0f, 0.0f);
    EXPECT_EQ(vegetation().treeLoader->getTreeCount(), 2u);
    EXPECT_EQ(vegetation().detailEntities.size(), 1u) << "the second placement reuses the clones";
    EXPECT_EQ(vegetation().detailEntities.at("Primitives/Cube.fbx").size(), 1u);

    // Several kinds are added because removal moves later ones down, and a clean-up that skipped
    // entries on the way would leave some behind.
    for (int i = 0; i < 3; ++i)
        vegetation().addGrassData(GrassData());
    vegetation().cleanup();
    EXPECT_TRUE(vegetation().grassData.empty());
    EXPECT_EQ(vegetation().grassLoader, nullptr);
    EXPECT_TRUE(vegetation().detailEntities.empty());
}

TEST_F(VegetationEditing, eachGrassLayerGetsItsShadedMaterialAndItsEntitiesKeepTheirOwnLayersMaterial)
{
    makeTerrain();
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // The base materials must exist before the grass kinds name them. Each gets a texture unit of
    // its own.
    for (const char* name : {"Materials/a.material", "Materials/b.material"})
        materials.create(name, "Assets")->getTechnique(0)->getPass(0)->createTextureUnitState("white.bmp");
    GrassData still;
    still.material = "Materials/a.material";
    still.animate = false;
    // Copied from the first kind, so that the two differ only in material and animation.
    GrassData swaying = still;
    swaying.material = "Materials/b.material";
    swaying.animate = true;
    vegetation().addGrassData(still);
    vegetation().addGrassData(swaying);
    for (int layer : {0, 1})
    {
        // A full map lets grass grow everywhere, while the low density keeps the number of blades
        // small.
        vegetation().getGrassLayer(layer)->setDensity(0.01f);
        vegetation().getGrassLayer(layer)->getDensityMap()->fill(255);
    }
    Ogre::Camera* camera = engine.sceneManager->createCamera("VegetationCamera");
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("VegetationCameraNode");
    node->attachObject(camera);
    vegetation().setCamera(camera);
    vegetation().update();
    vegetation().update();

    // The name joins the base material's name and the vertex program's name. Only the swaying
    // layer's program carries "anim", so the two layers can't end up sharing one program.
    EXPECT_EQ(vegetation().getGrassLayer(0)->getMaterial()->getName(), "Materials/a.material_GrassVS_0_0_700_vp");
    EXPECT_EQ(vegetation().getGrassLayer(1)->getMaterial()->getName(), "Materials/b.material_GrassVS_anim_0_0_700_vp");
    EXPECT_EQ(vegetation().getGrassLayer(1)->getBaseMaterial()->getName(), "Materials/b.material");
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    ASSERT_TRUE(programs.getByName("GrassVS_anim_0_0_700_vp", "General"));
    EXPECT_FALSE(programs.getByName("GrassVS_anim_0_0_700_vp", "General")->hasCompileError());
    EXPECT_FALSE(programs.getByName("GrassVS_0_0_700_vp", "General")->hasCompileError());

    std::size_t entities = 0;
    for (const auto& page : vegetation().grassGeometry->getDetailLevels().front()->getPages())
    {
        // The cast holds because the grass geometry's level is made of grass pages.
        for (Ogre::SceneNode* grassNode : static_cast<const Forests::GrassPage&>(*page.second).getNodes())
        {
            auto* entity = static_cast<Ogre::Entity*>(grassNode->getAttachedObject(0));
            // Each entity carries a pointer to its layer under "GrassLayer". The type named in the
            // cast must match the stored one exactly, including the const.
            const auto* owner = Ogre::any_cast<const Forests::GrassLayer*>(
                entity->getUserObjectBindings().getUserAny("GrassLayer"));
            // Compared with the owner's material and not with a fixed name, which catches entities
            // of one layer drawn with the other layer's material.
            EXPECT_EQ(entity->getSubEntity(0)->getMaterial(), owner->getMaterial());
            ++entities;
        }
    }
    // Without this, the loop above would pass even if no page had been loaded.
    EXPECT_GT(entities, 2u);

    // The swaying layer's phase moves on with the frames and reaches its program.
    const auto timeOf = [&]
    {
        const Ogre::GpuProgramParametersSharedPtr params =
            vegetation().getGrassLayer(1)->getMaterial()->getTechnique(0)->getPass(0)->getVertexProgramParameters();
        const Ogre::GpuConstantDefinition* time = params->_findNamedConstantDefinition("time");
        // If the program had no such constant, both readings would be -1 and their difference 0,
        // which fails the check below for a sway speed other than 0.
        return time ? *params->getFloatPointer(time->physicalIndex) : -1.0f;
    };
    const float before = timeOf();
    vegetation().grassGeometry->update(0.5f);
    // The phase grows by the elapsed time multiplied by the sway speed: at a speed of 1, an update
    // of 0.5 adds 0.5.
    EXPECT_NEAR(timeOf() - before, 0.5f * vegetation().getGrassLayer(1)->getSwaySpeed(), 1e-4f);
    // The manager lets go of the camera before it is destroyed, so no later update can use a dead
    // pointer.
    vegetation().setCamera(nullptr);
    engine.sceneManager->destroyCamera(camera);
}

TEST_F(VegetationEditing, hiddenGrassPagesDisableTheirNodesAsGameObjects)
{
    makeTerrain();
    Ogre::MaterialManager::getSingleton().create("Materials/c.material", "Assets");
    GrassData grass;
    grass.material = "Materials/c.material";
    vegetation().addGrassData(grass);
    vegetation().getGrassLayer(0)->setDensity(0.01f);
    vegetation().getGrassLayer(0)->getDensityMap()->fill(255);
    Ogre::Camera* camera = engine.sceneManager->createCamera("HidingCamera");
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("HidingCameraNode");
    node->attachObject(camera);
    vegetation().setCamera(camera);
    vegetation().update();
    // The nodes are gathered once, before hiding, so that the same ones are checked in both
    // states.
    std::vector<Ogre::SceneNode*> grassNodes;
    for (const auto& page : vegetation().grassGeometry->getDetailLevels().front()->getPages())
    {
        for (Ogre::SceneNode* grassNode : static_cast<const Forests::GrassPage&>(*page.second).getNodes())
            grassNodes.push_back(grassNode);
    }
    ASSERT_FALSE(grassNodes.empty());
    vegetation().grassGeometry->setVisible(false);
    for (Ogre::SceneNode* grassNode : grassNodes)
    {
        // Hiding has to switch off the game object's own flag and also the visibility of the
        // attached entity.
        EXPECT_FALSE(asGameObject(grassNode)->enabledSelf);
        EXPECT_FALSE(grassNode->getAttachedObject(0)->isVisible());
    }
    vegetation().grassGeometry->setVisible(true);
    for (Ogre::SceneNode* grassNode : grassNodes)
        EXPECT_TRUE(asGameObject(grassNode)->enabledSelf);
    vegetation().setCamera(nullptr);
    engine.sceneManager->destroyCamera(camera);
}
