// The navigation mesh of a real scene: geometry read from OGRE's entities, the build, its file, the overlay,
// obstacles carving the mesh and agents walking it, with the engine started on the GL render system.
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationGeometry.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"

#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <Terrain/OgreTerrain.h>

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace
{
// (column, row, layer, polygons) of every navigation tile.
std::vector<std::tuple<int, int, int, int>> meshTiles(const dtNavMesh& mesh)
{
    std::vector<std::tuple<int, int, int, int>> tiles;
    for (int index = 0; index < mesh.getMaxTiles(); ++index)
    {
        const dtMeshTile* tile = mesh.getTile(index);
        if (tile && tile->header)
            tiles.emplace_back(tile->header->x, tile->header->y, tile->header->layer, tile->header->polyCount);
    }
    std::sort(tiles.begin(), tiles.end());
    return tiles;
}

// Does the segment from a to b pass through the x-z rectangle?
bool crosses(const Ogre::Vector3& a, const Ogre::Vector3& b, float minX, float minZ, float maxX, float maxZ)
{
    for (int step = 0; step <= 200; ++step)
    {
        const Ogre::Vector3 p = a + (b - a) * (step / 200.0f);
        if (p.x > minX && p.x < maxX && p.z > minZ && p.z < maxZ)
            return true;
    }
    return false;
}

bool pathCrosses(const NavMeshPath& path, float minX, float minZ, float maxX, float maxZ)
{

    for (int index = 0; index + 1 < path.count(); ++index)
        if (crosses(path.points[index], path.points[index + 1], minX, minZ, maxX, maxZ))
            return true;
    return false;
}

class NavigationScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        // The editor's resource group, where the overlay's material lives.
        Ogre::ResourceGroupManager::getSingleton().createResourceGroup("Editor");
        scene = engine.sceneManager;
        navigation = engine.navigationManager;
        ASSERT_NE(navigation, nullptr);
        folder.writeFile("Assets/Levels/Town.scene", "");
        navigation->setScenePath(folder.path() + "Assets/Levels/Town.scene");
        engine.deltaTime = 0.02f;
        engine.timeScale = 1.0f;
    }

    void TearDown() override { engine.runMode = Engine::EditorMode; }

    // A box of the given size whose base centre stands at `base`: OGRE's cube prefab (100 units) scaled.
    Ogre::SceneNode* box(const std::string& name, const Ogre::Vector3& base, const Ogre::Vector3& size,
                         bool navigationStatic = true, Ogre::uint32 queryFlags = 2, Ogre::SceneNode* parent = nullptr)
    {
        Ogre::Entity* entity = scene->createEntity(name, Ogre::SceneManager::PT_CUBE);
        entity->setQueryFlags(queryFlags);
        Ogre::SceneNode* node = (parent ? parent : scene->getRootSceneNode())->createChildSceneNode(name + "Node");
        node->attachObject(entity);
        node->setPosition(base + Ogre::Vector3(0, size.y / 2, 0));
        node->setScale(size / 100.0f);
        asGameObject(node)->navigationStatic = navigationStatic;
        return node;
    }

    // Ground of 96 × 96 units with its top at y = 0.
    void ground() { box("Ground", Ogre::Vector3(48, -1, 48), Ogre::Vector3(96, 1, 96)); }

    NavMeshObstacle* obstacle(const std::string& name, const Ogre::Vector3& position, const Ogre::Vector3& size)
    {
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name);
        node->setPosition(position);
        auto* component = new NavMeshObstacle(node);
        component->size = size;
        asGameObject(node)->addComponent(component);
        return component;
    }

    // Lets the tile cache take every pending change (it rebuilds one tile per update).
    void settle()
    {
        for (int frame = 0; frame < 64; ++frame)
            navigation->update();
    }

    TempFolder folder{"orvik-navigation"};
    EngineTestHost host{folder.path()};
    Ogre::SceneManager* scene = nullptr;
    NavigationManager* navigation = nullptr;
};
}

TEST_F(NavigationScene, onlyNavigationStaticSceneMeshesAreCollectedInWorldSpace)
{
    box("Static", Ogre::Vector3(10, 0, 20), Ogre::Vector3(4, 2, 6));
    box("Moving", Ogre::Vector3(0, 0, 0), Ogre::Vector3(4, 2, 6), false);
    box("Helper", Ogre::Vector3(0, 0, 0), Ogre::Vector3(4, 2, 6), true, 8);
    // A light first on a static node: nothing of it, but its children count.
    Ogre::SceneNode* lamp = scene->getRootSceneNode()->createChildSceneNode("Lamp");
    lamp->attachObject(scene->createLight("LampLight"));
    asGameObject(lamp)->navigationStatic = true;
    box("UnderLamp", Ogre::Vector3(-30, 0, 0), Ogre::Vector3(2, 2, 2), true, 2, lamp);
    // The editor's helpers are skipped with everything below them.
    Ogre::SceneNode* gizmo = scene->getRootSceneNode()->createChildSceneNode("Selection_gizmo");
    box("UnderGizmo", Ogre::Vector3(0, 0, 0), Ogre::Vector3(2, 2, 2), true, 2, gizmo);

    NavigationGeometry geometry;
    navigation->collectNavigationGeometry(geometry);
    EXPECT_EQ(geometry.triangleCount(), 24) << "two cubes of twelve triangles";
    EXPECT_EQ(std::vector<float>(geometry.bmin, geometry.bmin + 3), (std::vector<float>{-31, 0, -1}));
    EXPECT_EQ(std::vector<float>(geometry.bmax, geometry.bmax + 3), (std::vector<float>{12, 2, 23}));
}

TEST_F(NavigationScene, aBuildWritesTheScenesFileDrawsTheOverlayAndReloadsToTheSameTiles)
{
    ground();
    box("Wall", Ogre::Vector3(48, 0, 40), Ogre::Vector3(6, 8, 60));
    const NavigationBuildResult result = navigation->buildNavMesh({});
    ASSERT_TRUE(result.succeeded) << result.error;
    const std::string path = folder.path() + "Assets/Levels/Town/Town.navmesh";
    EXPECT_EQ(result.filePath, path);
    const std::string bytes = folder.readFile("Assets/Levels/Town/Town.navmesh");
    ASSERT_GT(bytes.size(), 92u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("TEST\x01\x00\x00\x00", 8));
    std::int32_t tiles = 0;
    std::memcpy(&tiles, &bytes[8], 4);
    EXPECT_EQ(tiles, result.layers);
    EXPECT_EQ(result.tileColumns, 2);
    EXPECT_EQ(result.tileRows, 2);

    // The overlay: one section of the mesh's detail triangles, helper query flags, no shadows.
    ASSERT_TRUE(scene->hasSceneNode(NavigationManager::DEBUG_NODE_NAME));
    Ogre::SceneNode* node = scene->getSceneNode(NavigationManager::DEBUG_NODE_NAME);
    ASSERT_EQ(node->numAttachedObjects(), 1u);
    auto* overlay = static_cast<Ogre::ManualObject*>(node->getAttachedObject(0));
    EXPECT_EQ(overlay->getName(), NavigationManager::DEBUG_OBJECT_NAME);
    EXPECT_EQ(overlay->getQueryFlags(), 8u);
    EXPECT_FALSE(overlay->getCastShadows());
    ASSERT_EQ(overlay->getSections().size(), 1u);
    EXPECT_GT(overlay->getSections()[0]->getRenderOperation()->vertexData->vertexCount, 0u);
    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists(NavigationManager::DEBUG_MATERIAL_NAME, "Editor"));
    const auto built = meshTiles(*navigation->navMesh);

    // A second build writes into the existing folder; a load gives the same tiles and draws again.
    ASSERT_TRUE(navigation->buildNavMesh({}).succeeded);
    navigation->loadNavMesh();
    ASSERT_NE(navigation->navMesh, nullptr);
    EXPECT_EQ(meshTiles(*navigation->navMesh), built);
    EXPECT_TRUE(scene->hasSceneNode(NavigationManager::DEBUG_NODE_NAME));
}

TEST_F(NavigationScene, anEmptySceneWritesExactlyTheHeader)
{
    const NavigationBuildResult result = navigation->buildNavMesh({});
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(folder.readFile("Assets/Levels/Town/Town.navmesh").size(), 92u);
    navigation->loadNavMesh();
    ASSERT_NE(navigation->navMesh, nullptr);
    EXPECT_TRUE(meshTiles(*navigation->navMesh).empty());
    EXPECT_TRUE(scene->hasSceneNode(NavigationManager::DEBUG_NODE_NAME)) << "an empty overlay";
}

TEST_F(NavigationScene, aBuildWhoseFileCannotBeWrittenIsReportedAsAFailure)
{
    ground();
    // A file where the scene's folder should be: the folder cannot be made.
    folder.writeFile("Assets/Levels/Town", "in the way");
    std::vector<std::string> reported;
    engine.reportSink = [&](int, const std::string& text) { reported.push_back(text); };
    const NavigationBuildResult result = navigation->buildNavMesh({});
    engine.reportSink = nullptr;
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.filePath.empty());
    EXPECT_NE(result.error.find("could not be written"), std::string::npos) << result.error;
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported.back().find("the navigation mesh build failed"), std::string::npos) << reported.back();
    EXPECT_NE(navigation->navMesh, nullptr) << "the mesh stays in memory";
}

TEST_F(NavigationScene, theOverlayIsDrawnOnlyWhileANavigationMeshExists)
{
    ground();
    ASSERT_TRUE(navigation->buildNavMesh({}).succeeded);
    navigation->clearNavMesh();
    EXPECT_FALSE(scene->hasSceneNode(NavigationManager::DEBUG_NODE_NAME));
    EXPECT_NE(navigation->tileCache, nullptr) << "the tile cache stays";
    navigation->buildDebugMesh();
    navigation->debugMeshDirty = true;
    navigation->update();
    EXPECT_FALSE(scene->hasSceneNode(NavigationManager::DEBUG_NODE_NAME));
}

TEST_F(NavigationScene, anObstacleBoxFollowsItsNodesTransform)
{
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("Crate");
    node->setPosition(10, 0, 5);
    node->setScale(2, 2, 2);
    NavMeshObstacle component(node);
    component.size = Ogre::Vector3(1, 2, 1);
    component.offset = Ogre::Vector3(0, 1, 0);
    Ogre::Vector3 min, max;
    component.worldBox(min, max);
    EXPECT_EQ(min, Ogre::Vector3(8, -2, 3));
    EXPECT_EQ(max, Ogre::Vector3(12, 6, 7));
    component.addObstacle();
    EXPECT_EQ(component.obstacleRef, 0u) << "no tile cache, nothing to add to";
}

// The path goes around the obstacle; a rebuild replaces the tile cache, and the obstacle is put into the new one.
TEST_F(NavigationScene, pathsGoAroundAnObstacleBeforeAndAfterARebuild)
{
    ground();
    ASSERT_TRUE(navigation->buildNavMesh({}).succeeded);
    const Ogre::Vector3 from(20, 0, 48), to(76, 0, 48);
    const NavMeshPath open = NavMeshAgent::findPath(from, to);
    ASSERT_EQ(open.count(), 2) << "a straight line across open ground";

    NavMeshObstacle* wall = obstacle("Wall", Ogre::Vector3(48, 0, 40), Ogre::Vector3(3, 4, 30));
    settle();
    ASSERT_NE(wall->obstacleRef, 0u);
    const NavMeshPath around = NavMeshAgent::findPath(from, to);
    EXPECT_GE(around.count(), 3);
    // The tile cache carves the box cell by cell, without the agent's radius around it: a path may graze it by
    // a cell.
    EXPECT_FALSE(pathCrosses(around, 46.5f, 11.5f, 49.5f, 68.5f));

    ASSERT_TRUE(navigation->buildNavMesh({}).succeeded);
    settle();
    EXPECT_NE(wall->obstacleRef, 0u) << "added to the new tile cache";
    const NavMeshPath rebuilt = NavMeshAgent::findPath(from, to);
    EXPECT_GE(rebuilt.count(), 3);
    EXPECT_FALSE(pathCrosses(rebuilt, 46.5f, 11.5f, 49.5f, 68.5f));

    // The same after the scene's file is loaded again.
    navigation->loadNavMesh();
    settle();
    const NavMeshPath loaded = NavMeshAgent::findPath(from, to);
    EXPECT_GE(loaded.count(), 3);
    EXPECT_FALSE(pathCrosses(loaded, 46.5f, 11.5f, 49.5f, 68.5f));
}

// Twenty boxes changing in every way in one frame are each put back once: five refreshes apiece would be 200
// requests, far past the 64 the tile cache takes in a frame.
TEST_F(NavigationScene, obstaclesThatChangeInEveryWayAreRefreshedOncePerFrame)
{
    ground();
    ASSERT_TRUE(navigation->buildNavMesh({}).succeeded);
    std::vector<NavMeshObstacle*> boxes;
    for (int index = 0; index < 20; ++index)
        boxes.push_back(obstacle("Box" + std::to_string(index), Ogre::Vector3(5.0f + index * 4, 0, 20), {1, 1, 1}));
    settle();
    for (NavMeshObstacle* item : boxes)
        ASSERT_NE(item->obstacleRef, 0u);
    for (NavMeshObstacle* item : boxes)
    {
        Ogre::SceneNode* node = item->parent;
        node->translate(0, 0, 30);
        node->yaw(Ogre::Degree(30));
        node->setScale(1.5f, 1.5f, 1.5f);
        item->size = Ogre::Vector3(0.5f, 1, 0.5f);
        item->offset = Ogre::Vector3(0, 0.5f, 0);
    }
    navigation->update();
    for (NavMeshObstacle* item : boxes)
    {
        // In the tile cache, and at the new place.
        ASSERT_NE(item->obstacleRef, 0u);
        const dtTileCacheObstacle* held = navigation->tileCache->getObstacleByRef(item->obstacleRef);
        ASSERT_NE(held, nullptr);
        Ogre::Vector3 min, max;
        item->worldBox(min, max);
        EXPECT_EQ(Ogre::Vector3(held->box.bmin), min);
        EXPECT_EQ(Ogre::Vector3(held->box.bmax), max);
    }
}

// More boxes than the tile cache takes in one frame: the ones it refused go in on the frames after.
TEST_F(NavigationScene, obstaclesTheTileCacheRefusedAreAddedOnALaterFrame)
{
    ground();
    ASSERT_TRUE(navigation->buildNavMesh({}).succeeded);
    std::vector<NavMeshObstacle*> boxes;
    for (int index = 0; index < 90; ++index)
        boxes.push_back(obstacle("Box" + std::to_string(index),
                                 Ogre::Vector3(4.0f + (index % 10) * 9, 0, 4.0f + (index / 10) * 9), {1, 1, 1}));
    navigation->update();
    int refused = 0;
    for (NavMeshObstacle* item : boxes)
        refused += item->obstacleRef == 0 ? 1 : 0;
    EXPECT_GT(refused, 0) << "64 requests a frame";
    settle();
    for (NavMeshObstacle* item : boxes)
        EXPECT_NE(item->obstacleRef, 0u);
}

TEST_F(NavigationScene, anAgentWalksEveryCornerOfItsPathAndStopsAtTheTarget)
{
    ground();
    box("Wall", Ogre::Vector3(48, 0, 40), Ogre::Vector3(6, 8, 60));
    ASSERT_TRUE(navigation->buildNavMesh({}).succeeded);
    engine.runMode = Engine::RuntimeMode;

    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("Walker");
    node->setPosition(20, 0, 40);
    auto* agent = new NavMeshAgent(node);
    asGameObject(node)->addComponent(agent);
    const Ogre::Vector3 target(76, 0, 40);
    agent->setTargetPosition(target);
    ASSERT_GE(agent->path.count(), 3) << "around the end of the wall";
    const Ogre::Vector3 last = agent->path.points.back();
    EXPECT_LT(last.distance(Ogre::Vector3(76, last.y, 40)), 0.5f);

    int frames = 0;
    const int limit = 4000;
    for (; frames < limit && agent->isMoving(); ++frames)
    {
        const Ogre::Vector3 before = node->_getDerivedPosition();
        navigation->update();
        const Ogre::Vector3 after = node->_getDerivedPosition();
        ASSERT_LE(before.distance(after), 2 * 3.5f * 0.02f + 1e-4f) << "one step a frame, frame " << frames;
        ASSERT_FALSE(crosses(before, after, 45, 10, 51, 70)) << "through the wall at frame " << frames;
    }
    ASSERT_LT(frames, limit) << "the agent never arrived";
    EXPECT_LT(node->_getDerivedPosition().distance(last), 1e-3f);
    // Arrived: it stays.
    for (int frame = 0; frame < 10; ++frame)
        navigation->update();
    EXPECT_LT(node->_getDerivedPosition().distance(last), 1e-3f);
}

TEST_F(NavigationScene, anAgentWithoutANavigationMeshKeepsItsTargetAndHasNoPath)
{
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("Walker");
    NavMeshAgent agent(node);
    agent.setTargetPosition(Ogre::Vector3(5, 0, 5));
    EXPECT_EQ(agent.getTargetPosition(), Ogre::Vector3(5, 0, 5));
    EXPECT_EQ(agent.path.count(), 0);
    EXPECT_FALSE(agent.isMoving());
}

// A terrain's samples become two triangles per cell, each corner a vertex of its own, with row 0 at the far edge
// (the largest z) and column 0 at the smallest x.
TEST(NavigationTerrain, aTerrainIsCollectedCellByCellFromItsHeights)
{
    TempFolder folder{"orvik-navigation-terrain"};
    EngineTestHost host{folder.path()};
    ASSERT_TRUE(host.startWithResources()) << host.error;
    VegetationManager& vegetation = *engine.vegetationManager;
    vegetation.loadTerrain(0, 0, folder.path() + "Assets/Ground.terrain");
    Ogre::Terrain* terrain = vegetation.getTerrain();
    ASSERT_NE(terrain, nullptr);
    const int n = terrain->getSize();
    // Raise the sample of row 1, column 2 of the height data.
    terrain->getHeightData()[1 * n + 2] = 7.5f;

    NavigationGeometry geometry;
    engine.navigationManager->collectNavigationGeometry(geometry);
    ASSERT_EQ(geometry.triangleCount(), (n - 1) * (n - 1) * 2);
    ASSERT_EQ(geometry.vertexCount(), (n - 1) * (n - 1) * 6);
    const Ogre::AxisAlignedBox box = terrain->getWorldAABB();
    const float step = terrain->getWorldSize() / float(n - 1);
    // The first cell (rows 0 and 1, columns 0 and 1): corners (0,0), (0,1), (1,0), then (0,1), (1,1), (1,0).
    const float* v = geometry.vertices.data();
    EXPECT_FLOAT_EQ(v[0], box.getMinimum().x);
    EXPECT_FLOAT_EQ(v[2], box.getMaximum().z);
    EXPECT_FLOAT_EQ(v[3], box.getMinimum().x + step);
    EXPECT_FLOAT_EQ(v[8], box.getMaximum().z - step);
    // The second cell's (columns 1 and 2) fifth corner is sample (1, 2): the raised one.
    const float* raised = v + (6 + 4) * 3;
    EXPECT_FLOAT_EQ(raised[0], box.getMinimum().x + 2 * step);
    EXPECT_FLOAT_EQ(raised[1], 7.5f);
    EXPECT_FLOAT_EQ(raised[2], box.getMaximum().z - step);
    host.shutdown();
}

// The workers build tiles with allocators of their own; the tile cache's, which carves obstacles later, is sized
// from the largest of them when the build ends. A ground of many stepping stones makes a tile whose regions and
// contours need several times the allocator's first buffer, and the first obstacle over it carves it at once.
TEST_F(NavigationScene, anObstacleAfterABuildCarvesADenseTileAtOnce)
{
    ground();
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column)
        {
            Ogre::SceneNode* pillar = box("Pillar" + std::to_string(row * 6 + column),
                                          Ogre::Vector3(4.0f + column * 8.0f, 0, 4.0f + row * 8.0f), {2.0f, 5.0f, 2.0f});
            pillar->yaw(Ogre::Degree(13.0f * (row * 6 + column)));
        }
    navigation->maxSimplificationError = 0.0f;
    ASSERT_TRUE(navigation->buildNavMesh({}).succeeded);
    const auto before = meshTiles(*navigation->navMesh);

    std::vector<std::string> reported;
    engine.reportSink = [&](int, const std::string& text) { reported.push_back(text); };
    NavMeshObstacle* crate = obstacle("Crate", Ogre::Vector3(24, 0, 24), Ogre::Vector3(3, 3, 3));
    settle();
    engine.reportSink = nullptr;
    ASSERT_NE(crate->obstacleRef, 0u);
    EXPECT_TRUE(reported.empty()) << reported.front();
    bool upToDate = false;
    navigation->tileCache->update(0.0f, navigation->navMesh, &upToDate);
    EXPECT_TRUE(upToDate);
    EXPECT_NE(meshTiles(*navigation->navMesh), before) << "the tile under the crate is carved";
}
