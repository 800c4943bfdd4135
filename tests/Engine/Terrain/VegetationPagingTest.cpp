#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/DetailLevel.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
std::size_t pages(const Forests::PagedGeometry& geometry)
{
    std::size_t count = 0;
    for (const auto& level : geometry.getDetailLevels())
        count += level->getPages().size();
    return count;
}
}

// Paging follows a camera only while it has one that hangs on a scene node: without a camera, or with one that is
// not attached, `update` loads no page of either paging object; with one at the origin both load the pages around
// it; taking the camera away stops the paging again.
TEST(VegetationPaging, updatePagesNothingWithoutACameraOnANodeAndThePagesAroundOneWithIt)
{
    TempFolder project("orvik-vegetation-paging");
    EngineTestHost host(project.path());
    ASSERT_TRUE(host.startWithResources()) << host.error;
    std::filesystem::create_directories(project.path() + "Assets/Terrains");
    VegetationManager& vegetation = *engine.vegetationManager;
    vegetation.initPagedGeometry();
    ASSERT_NE(vegetation.loadTerrain(0, 0, project.path() + "Assets/Terrains/Paged.terrain"), "");
    vegetation.setCamera(nullptr);

    vegetation.update();
    EXPECT_EQ(pages(*vegetation.grassGeometry), 0u);
    EXPECT_EQ(pages(*vegetation.detailGeometry), 0u);

    Ogre::Camera* camera = engine.sceneManager->createCamera("PagingCamera");
    vegetation.setCamera(camera);
    vegetation.update();
    EXPECT_EQ(pages(*vegetation.grassGeometry), 0u) << "a camera on no node";
    EXPECT_EQ(pages(*vegetation.detailGeometry), 0u) << "a camera on no node";

    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("PagingCameraNode");
    node->attachObject(camera);
    // The page budget loads a few pages per update, nearest first.
    for (int step = 0; step < 200; ++step)
        vegetation.update();
    const std::size_t grassPages = pages(*vegetation.grassGeometry);
    const std::size_t detailPages = pages(*vegetation.detailGeometry);
    // Grass reaches 700 units and detail meshes 750 around the camera, on pages of 100 × 100.
    EXPECT_GT(grassPages, 100u);
    EXPECT_GT(detailPages, 100u);

    vegetation.setCamera(nullptr);
    node->setPosition(2000.0f, 0.0f, 2000.0f);
    for (int step = 0; step < 20; ++step)
        vegetation.update();
    EXPECT_EQ(pages(*vegetation.grassGeometry), grassPages) << "without a camera nothing is paged in or out";
    EXPECT_EQ(pages(*vegetation.detailGeometry), detailPages);
    node->detachObject(camera);
    engine.sceneManager->destroyCamera(camera);
}
