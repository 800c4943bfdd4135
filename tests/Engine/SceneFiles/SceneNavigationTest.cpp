// The navigation parts of a scene file: the build settings it carries and the entities a bake collects after the
// scene is opened again.
#include "SceneFileFixture.h"

#include "Engine/Components/NavigationManager.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreEntity.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <limits>

namespace
{
class SceneNavigationTest : public SceneFileTest
{
};
}

// A floor of OGRE's cube prefab, navigation-static, is baked after the scene is saved and opened again: the
// loaded entity carries the query flags of a created one, so the bake finds the same triangles.
TEST_F(SceneNavigationTest, aBakeAfterReopeningTheSceneCollectsItsNavigationStaticEntities)
{
    NavigationManager& navigation = *engine.navigationManager;
    Ogre::Entity* entity = manager->createEntity("Floor", "Prefab_Cube");
    entity->setQueryFlags(2);
    Ogre::SceneNode* node = manager->getRootSceneNode()->createChildSceneNode("Floor");
    node->attachObject(entity);
    node->setScale(0.96f, 0.01f, 0.96f);
    asGameObject(node)->navigationStatic = true;
    const std::string path = assetPath("Yard.scene");
    save(path);
    navigation.setScenePath(path);
    const NavigationBuildResult created = navigation.buildNavMesh({});
    ASSERT_TRUE(created.succeeded) << created.error;
    ASSERT_EQ(created.triangles, 12);

    load(path);
    ASSERT_TRUE(manager->hasEntity("Floor"));
    EXPECT_EQ(manager->getEntity("Floor")->getQueryFlags(), 2u);
    const NavigationBuildResult reopened = navigation.buildNavMesh({});
    ASSERT_TRUE(reopened.succeeded) << reopened.error;
    EXPECT_EQ(reopened.triangles, created.triangles);
    EXPECT_EQ(reopened.polygons, created.polygons);
    EXPECT_GT(reopened.polygons, 0);
}

// The ten settings of a scene's record are used only when a build can use them; each other one goes back to its
// default with a console line naming it.
TEST_F(SceneNavigationTest, unusableNavigationSettingsOfASceneAreReplacedByTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SScene scene;
    SNavMeshSettings& settings = scene.navMeshSettings;
    settings.walkableSlopeAngle = 60.0f; // usable, kept
    settings.walkableHeight = 1.5f;      // usable, kept
    settings.walkableClimb = -1.0f;
    settings.walkableRadius = nan;
    settings.maxEdgeLength = inf;
    settings.maxSimplificationError = 2.0f;
    settings.minRegionArea = 1e30f;
    settings.mergeRegionArea = 10.0f;
    settings.cellSize = 1e-30f;
    settings.cellHeight = 0.5f;
    const std::string path = assetPath("Odd.scene");
    writeSceneFile(path, scene);
    load(path);

    const NavigationManager& navigation = *engine.navigationManager;
    EXPECT_EQ(navigation.walkableSlopeAngle, 60.0f);
    EXPECT_EQ(navigation.walkableHeight, 1.5f);
    EXPECT_EQ(navigation.walkableClimb, 3.9f);
    EXPECT_EQ(navigation.walkableRadius, 1.6f);
    EXPECT_EQ(navigation.maxEdgeLength, 12.0f);
    EXPECT_EQ(navigation.maxSimplificationError, 2.0f);
    EXPECT_EQ(navigation.minRegionArea, 4.0f);
    EXPECT_EQ(navigation.mergeRegionArea, 10.0f);
    EXPECT_EQ(navigation.cellSize, 1.0f);
    EXPECT_EQ(navigation.cellHeight, 0.5f);
    for (const char* line : {
             "The scene's navigation setting \"Walkable climb\" (-1) is not from 0 to 1000; the default 3.9 is used",
             "The scene's navigation setting \"Walkable radius\" (nan) is not from 0 to 1000; the default 1.6 is used",
             "The scene's navigation setting \"Max edge length\" (inf) is not from 0 to 10000; the default 12 is used",
             "The scene's navigation setting \"Min region area\" (1e+30) is not from 0 to 10000; the default 4 is used",
             "The scene's navigation setting \"Cell size\" (1e-30) is not from 0.001 to 1000; the default 1 is used",
         })
        EXPECT_TRUE(reported(line)) << line;
    EXPECT_FALSE(reported("Walkable slope angle"));
}
