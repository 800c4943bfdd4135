/*
 * Tests the paging of trees and grass around a camera, together with the density maps and vertex
 * programs that grass uses. The paging tests build a PagedGeometry, give it a detail level, a
 * loader and a camera, and then call update, which is what makes pages load, hide or expire.
 * Results are read back from the pages of the first detail level as instance counts, batches or
 * generated meshes. The density map and shader tests need no engine and run without the fixture.
 * The others share one headless engine, so whatever they register by name in it can outlive a test
 * unless it is removed.
 */
#include "Libraries/Forests/BatchPage.h"
#include "Libraries/Forests/DensityMap.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/GrassLoader.h"
#include "Libraries/Forests/GrassPage.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Libraries/Forests/TreeLoader2D.h"

#include "Support/Engine/HeadlessOgre.h"
#include "Support/Engine/LogCapture.h"

#include <Ogre.h>
#include <gtest/gtest.h>

namespace
{
// Gives each test a camera on its own node and a small tree entity, on top of one engine that
// lives for the whole suite. The objects have fixed names, so TearDown has to remove them before
// the next SetUp can create them again.
class ForestsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ogre = new HeadlessOgre("ForestsTest.log"); }
    static void TearDownTestSuite() { delete ogre; }
    void SetUp() override
    {
        manager = ogre->sceneManager;
        camera = manager->createCamera("ForestsCamera");
        cameraNode = manager->getRootSceneNode()->createChildSceneNode("ForestsCameraNode");
        cameraNode->attachObject(camera);
        // A one-triangle mesh is enough to stand for a tree.
        Ogre::ManualObject builder("");
        builder.begin("BaseWhite", Ogre::RenderOperation::OT_TRIANGLE_LIST);
        builder.position(0, 0, 0);
        builder.position(1, 0, 0);
        builder.position(0, 1, 0);
        builder.triangle(0, 1, 2);
        builder.end();
        treeMesh = builder.convertToMesh("ForestsTree");
        tree = manager->createEntity("ForestsTreeEntity", treeMesh);
    }
    // The entity goes before the mesh it was made from, and the node before the camera that hangs
    // on it. The mesh is removed from the manager by handle, which frees the name "ForestsTree"
    // for the next test.
    void TearDown() override
    {
        manager->destroyEntity(tree);
        Ogre::MeshManager::getSingleton().remove(treeMesh->getHandle());
        manager->destroySceneNode(cameraNode);
        manager->destroyCamera(camera);
    }

    // Sums the instances over the loaded pages of the first detail level. Pages that are hidden
    // but still cached count too, which is how the paging test tells hiding from unloading.
    static std::size_t instances(const Forests::PagedGeometry& geometry)
    {
        std::size_t count = 0;
        for (const auto& page : geometry.getDetailLevels().front()->getPages())
            count += page.second->loaded ? page.second->getInstanceCount() : 0;
        return count;
    }

    static HeadlessOgre* ogre;
    Ogre::SceneManager* manager = nullptr;
    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* cameraNode = nullptr;
    Ogre::MeshPtr treeMesh;
    Ogre::Entity* tree = nullptr;
};

HeadlessOgre* ForestsTest::ogre = nullptr;

// A height of half of x, whatever z is: a tree at x = 10 stands at y = 5. The last parameter is
// the user pointer of the height function and is not needed here.
float slope(float x, float, void*)
{
    return x * 0.5f;
}
}

TEST(DensityMap, aPositionMapsToTheCellUnderItWithinTheBoundsAndNowhereOutside)
{
    // A 128 × 128 map over the bounds (0, 0, 129, 129), as the terrain's grid uses it.
    const Forests::TBounds bounds(0.0f, 0.0f, 129.0f, 129.0f);
    // A coordinate becomes a cell by x * 128 / 129, rounded down: 2 gives 1.98 and so column 1,
    // 128 gives 127.01 and so column 127. The lower edge belongs to the map and the upper edge
    // does not, so 0 is accepted and 129 is refused.
    const struct
    {
        float x, z;
        long cell; // row × 128 + column, or -1 for no change
    } cases[] = {
        {0.5f, 0.5f, 0},          {0.0f, 0.0f, 0},           {1.0f, 0.0f, 0}, // 128 / 129 < 1: still column 0
        {2.0f, 0.0f, 1},          {128.0f, 0.0f, 127},        {0.0f, 128.0f, 127 * 128},
        {128.9f, 128.9f, 128 * 128 - 1}, {129.0f, 0.0f, -1},    {0.0f, 129.0f, -1},
        {-0.01f, 5.0f, -1},       {5.0f, -0.01f, -1},
    };
    for (const auto& item : cases)
    {
        // A new map for each case, so a cell that is not zero can only come from this one write.
        Forests::DensityMap map("Cases", 128, 128);
        map.setDensityAt(item.x, item.z, bounds, std::uint8_t(200));
        std::size_t changed = 0;
        long where = -1;
        // Looks through the whole map and not just at the expected cell, so that a write to a
        // second cell shows up in `changed`.
        for (std::size_t index = 0; index < map.cells().size(); ++index)
        {
            if (map.cells()[index] != 0)
            {
                ++changed;
                where = static_cast<long>(index);
            }
        }
        EXPECT_EQ(where, item.cell) << "at (" << item.x << ", " << item.z << ")";
        EXPECT_EQ(changed, item.cell < 0 ? 0u : 1u);
        // A position outside the bounds reads as 0, the same as an empty cell.
        EXPECT_EQ(map.getDensityByteAt(item.x, item.z, bounds), item.cell < 0 ? 0 : 200);
    }
}

TEST(DensityMap, theFloatFormKeepsTheIntegerPartOfTimes255AndClamps)
{
    const Forests::TBounds bounds(-10.0f, -10.0f, 10.0f, 10.0f);
    Forests::DensityMap map("Float", 4, 4);
    const struct
    {
        float value;
        int byte;
    } cases[] = {{0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {1.5f, 255}, {-1.0f, 0}};
    // The same cell is written each time, so each value has to replace the one before: -1 must
    // store 0 over the 255 left by 1.5, not skip the write. 0.5 * 255 = 127.5 is stored as 127 and
    // therefore reads back as 127 / 255, a little under 0.5.
    for (const auto& item : cases)
    {
        map.setDensityAt(0.0f, 0.0f, bounds, item.value);
        EXPECT_EQ(map.getDensityByteAt(0.0f, 0.0f, bounds), item.byte) << item.value;
        EXPECT_FLOAT_EQ(map.getDensityAt(0.0f, 0.0f, bounds), item.byte / 255.0f);
    }
    // Bounds without area map nothing.
    map.setDensityAt(0.0f, 0.0f, Forests::TBounds(0.0f, 0.0f, 0.0f, 10.0f), std::uint8_t(9));
    EXPECT_EQ(map.getDensityByteAt(0.0f, 0.0f, Forests::TBounds(0.0f, 0.0f, 0.0f, 10.0f)), 0);
}

TEST_F(ForestsTest, treesKeepTheirExactYawScaleAndUserDataAndStandOnTheHeightFunction)
{
    // No PagedGeometry is given, since listing and deleting trees works without one.
    Forests::TreeLoader2D loader(nullptr, Forests::TBounds(-100.0f, -100.0f, 100.0f, 100.0f));
    loader.setHeightFunction(&slope);
    int first = 1, second = 2, third = 3;
    // The y of 99 is thrown away: with a height function set, the tree stands at slope(10) = 5.
    EXPECT_TRUE(loader.addTree(tree, Ogre::Vector3(10.0f, 99.0f, 20.0f), Ogre::Degree(123.456f), 0.98f, &first));
    EXPECT_TRUE(loader.addTree(nullptr, Ogre::Vector3(-50.0f, 0.0f, 5.0f), Ogre::Degree(0.0f), 7.3f, &second));
    EXPECT_TRUE(loader.addTree(tree, Ogre::Vector3(12.0f, 0.0f, 21.0f), Ogre::Degree(1.0f), 1.0f, &third));
    EXPECT_FALSE(loader.addTree(tree, Ogre::Vector3(100.0f, 0.0f, 0.0f))) << "the right edge is outside";

    const std::vector<Forests::TreeRef> trees = loader.getTrees();
    ASSERT_EQ(trees.size(), 3u);
    EXPECT_EQ(trees[0].position, Ogre::Vector3(10.0f, 5.0f, 20.0f));
    // Yaw and scale are compared exactly, so a loader that packed them into fewer bits would fail
    // here.
    EXPECT_EQ(trees[0].yaw.valueDegrees(), 123.456f);
    EXPECT_EQ(trees[0].scale, 0.98f);
    EXPECT_EQ(trees[0].userData, &first);
    EXPECT_EQ(trees[1].entity, nullptr);
    EXPECT_EQ(trees[1].scale, 7.3f);

    // The trees at (10, 20) and (12, 21) lie 1 and about 1.41 from the centre, inside the radius
    // of 2. They stand at heights 5 and 6 while the centre has y = 0, so the distance has to be
    // measured in x and z alone.
    const std::vector<void*> removed = loader.deleteTrees(Ogre::Vector3(11.0f, 0.0f, 20.0f), 2.0f);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0], &first);
    EXPECT_EQ(removed[1], &third);
    EXPECT_EQ(loader.getTreeCount(), 1u);
    // The tree that is left has a null entity. Asking for `tree` must not match it, while the call
    // without an entity below takes trees of whatever type.
    EXPECT_TRUE(loader.deleteTrees(Forests::TBounds(-100.0f, -100.0f, 100.0f, 100.0f), tree).empty())
        << "only trees of the given type";
    EXPECT_EQ(loader.deleteTrees(Forests::TBounds(-100.0f, -100.0f, 100.0f, 100.0f)).size(), 1u);
}

TEST_F(ForestsTest, pagesWithinTheFarRangeLoadTheirTreesAndUnloadAfterTheCameraLeaves)
{
    // Pages are 100 units wide, so x = 550 falls into page 5. The 60 is the render queue group,
    // which the batch test reads back.
    Forests::PagedGeometry geometry(nullptr, manager, "paging", 100.0f, 60);
    EXPECT_EQ(geometry.getSceneNode()->getName(), "PagedGeometry_root_paging");
    Forests::TreeLoader2D loader(&geometry, Forests::TBounds(-1500.0f, -1500.0f, 1500.0f, 1500.0f));
    geometry.addDetailLevel<Forests::BatchPage>(150.0f);
    geometry.setPageLoader(&loader);
    loader.addTree(tree, Ogre::Vector3(50.0f, 0.0f, 50.0f));  // page (0, 0), centre 71 from the camera
    loader.addTree(tree, Ogre::Vector3(60.0f, 0.0f, 40.0f));  // page (0, 0)
    loader.addTree(tree, Ogre::Vector3(550.0f, 0.0f, 50.0f)); // page (5, 0), far away
    loader.addTree(nullptr, Ogre::Vector3(40.0f, 0.0f, 40.0f)); // listed, never drawn

    geometry.update(0.1f);
    EXPECT_EQ(instances(geometry), 0u) << "nothing pages without a camera";

    geometry.setCamera(camera);
    geometry.update(0.1f);
    EXPECT_EQ(instances(geometry), 2u);

    // The camera now stands at the centre of page (5, 0). Its one tree joins the two of page (0,
    // 0), which is out of range but has not yet reached the time-out: 2 + 1 = 3.
    cameraNode->setPosition(550.0f, 0.0f, 50.0f);
    geometry.update(1.0f);
    EXPECT_EQ(instances(geometry), 3u) << "the first page is hidden but still cached";
    geometry.update(Forests::DetailLevel::CACHE_TIMEOUT + 1.0f);
    EXPECT_EQ(instances(geometry), 1u) << "after the time-out only the near page stays";

    // A kept page survives the time-out; a reload drops everything and rebuilds what is in range.
    geometry.keepAllPagesLoaded();
    // Back at page (0, 0) with keeping switched on: its two trees load again, and page (5, 0) must
    // outlast two updates that are each longer than the time-out, so the count is 3.
    cameraNode->setPosition(50.0f, 0.0f, 50.0f);
    geometry.update(Forests::DetailLevel::CACHE_TIMEOUT + 1.0f);
    geometry.update(Forests::DetailLevel::CACHE_TIMEOUT + 1.0f);
    EXPECT_EQ(instances(geometry), 3u);
    // A reload empties the pages at once, and nothing comes back before the next update. That
    // update loads the two trees near the camera and not the far page, although it was kept
    // before.
    geometry.reloadGeometry();
    EXPECT_EQ(instances(geometry), 0u);
    geometry.update(0.1f);
    EXPECT_EQ(instances(geometry), 2u);
    cameraNode->setPosition(0.0f, 0.0f, 0.0f);
}

TEST_F(ForestsTest, aCameraOfAnotherSceneManagerIsRefused)
{
    Ogre::SceneManager* other = ogre->root->createSceneManager();
    Ogre::Camera* foreign = other->createCamera("Foreign");
    Forests::PagedGeometry geometry(nullptr, manager, "cameras", 100.0f, 60);
    // Caught by hand, not with EXPECT_THROW, because the message is checked as well. FAIL reports
    // the case where setCamera returns normally.
    try
    {
        geometry.setCamera(foreign);
        FAIL() << "no exception";
    }
    catch (const Ogre::InvalidParametersException& error)
    {
        EXPECT_EQ(error.getDescription(), "The specified camera is from the wrong SceneManager");
    }
    // The refused camera must not have been stored. It is destroyed along with its scene manager
    // just below, while the geometry is still alive.
    EXPECT_EQ(geometry.getCamera(), nullptr);
    ogre->root->destroySceneManager(other);
}

TEST_F(ForestsTest, grassGrowsOnlyWhereTheDensityMapAllowsAndOnlyForLayersWithAMaterial)
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    // The engine is shared by the suite, so another test may already have created the group, and
    // creating it twice would throw.
    if (!groups.resourceGroupExists("Assets"))
        groups.createResourceGroup("Assets");
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("ForestsGrass", "Assets");

    Forests::PagedGeometry geometry(nullptr, manager, "grass", 100.0f, 60);
    Forests::GrassLoader loader(&geometry);
    geometry.addDetailLevel<Forests::GrassPage>(120.0f);
    geometry.setPageLoader(&loader);
    geometry.setCamera(camera);
    cameraNode->setPosition(50.0f, 0.0f, 50.0f);

    // This layer has a full density map, so if it grew grass the page would count two meshes and
    // not one. What keeps it out is the lack of a material.
    Forests::GrassLayer* bare = loader.addLayer(); // no material: skipped
    bare->setDensityMap(std::make_unique<Forests::DensityMap>("Bare", 2, 2));
    bare->getDensityMap()->fill(255);
    Forests::GrassLayer* layer = loader.addLayer();
    // An unknown material is refused by an exception, and the layer must still accept a valid name
    // afterwards.
    EXPECT_THROW(layer->setMaterialName("NoSuchGrass"), Ogre::InvalidParametersException);
    layer->setMaterialName("ForestsGrass");
    EXPECT_TRUE(layer->shaderNeedsUpdate);
    EXPECT_EQ(layer->getBaseMaterial(), material);
    // On a full page this comes to 0.01 * 100 * 100 = 100 blades, far below the limit for one
    // mesh.
    layer->setDensity(0.01f);
    // Only the cell of x and z in [0, 100) is full: grass grows on page (0, 0) only.
    layer->setMapBounds(Forests::TBounds(-100.0f, -100.0f, 100.0f, 100.0f));
    // Two cells over 200 units are 100 wide each, so the write at (50, 50) fills the cell of
    // column 1, row 1 and leaves the other three at 0.
    layer->setDensityMap(std::make_unique<Forests::DensityMap>("Half", 2, 2));
    layer->getDensityMap()->setDensityAt(50.0f, 50.0f, layer->getMapBounds(), std::uint8_t(255));

    geometry.update(0.1f);
    const auto& pages = geometry.getDetailLevels().front()->getPages();
    ASSERT_EQ(pages.count({0, 0}), 1u);
    EXPECT_EQ(pages.at({0, 0})->getInstanceCount(), 1u) << "one grass mesh of the one layer with a material";
    // Neighbouring pages may be loaded as well, but they find a density of 0 and must have built
    // no mesh.
    for (const auto& page : pages)
    {
        if (page.first != std::make_pair(0, 0))
        {
            EXPECT_EQ(page.second->getInstanceCount(), 0u) << page.first.first << "," << page.first.second;
        }
    }
    // The mesh of the first page the loader built, layer 1.
    EXPECT_TRUE(Ogre::MeshManager::getSingleton().getByName("GrassPage_grass_0_1", "Assets"));
    // No update follows the reload, so the mesh cannot have been built anew when its name is
    // looked up.
    geometry.reloadGeometry();
    EXPECT_FALSE(Ogre::MeshManager::getSingleton().getByName("GrassPage_grass_0_1", "Assets"))
        << "an unloaded grass page removes its mesh";
    cameraNode->setPosition(0.0f, 0.0f, 0.0f);
}

TEST(GrassShaders, theProgramNameFollowsTheLayersSettingsAndTheFarRange)
{
    // Each switch that is on adds its word to the name. The far range comes last and keeps its
    // fraction, as in 250.5. The GROW name has one more number, 2, which equals the second value
    // given to setMaximumSize below; the 1.5 appears in no name.
    const struct
    {
        bool animate;
        bool blend;
        bool lighting;
        Forests::GrassLayer::FadeTechnique fade;
        float farRange;
        const char* expected;
    } cases[] = {
        {false, false, false, Forests::GrassLayer::ALPHA, 700.0f, "GrassVS_0_0_700_vp"},
        {true, false, false, Forests::GrassLayer::ALPHA, 700.0f, "GrassVS_anim_0_0_700_vp"},
        {true, true, true, Forests::GrassLayer::ALPHA, 250.5f, "GrassVS_anim_blend_lighting_0_0_250.5_vp"},
        {false, false, false, Forests::GrassLayer::GROW, 700.0f, "GrassVS_0_1_2_700_vp"},
    };
    for (const auto& step : cases)
    {
        Forests::GrassLayer layer;
        layer.setAnimationEnabled(step.animate);
        layer.blendEnabled = step.blend;
        layer.lightingEnabled = step.lighting;
        layer.fadeTechnique = step.fade;
        layer.setMaximumSize(1.5f, 2.0f);
        EXPECT_EQ(layer.vertexProgramName(step.farRange), step.expected);
    }
}

TEST(GrassShaders, onlyAnAnimatedLayersProgramHasTheSwayUniformsAndBlock)
{
    Forests::GrassLayer layer;
    // Both sources come from the same layer, so the animation switch is the one setting that can
    // account for a difference between them.
    const std::string still = layer.vertexProgramSource();
    layer.setAnimationEnabled(true);
    const std::string swaying = layer.vertexProgramSource();
    for (const char* part : {"uniform float time; \n", "uniform float frequency; \n", "uniform vec4 direction; \n",
                             "position += direction * sin(time + vertex.x * frequency); \n"})
    {
        EXPECT_NE(swaying.find(part), std::string::npos) << part;
        EXPECT_EQ(still.find(part), std::string::npos) << part;
    }
    // The formula leaves grass opaque up to half the fade range, where it gives 2 - 1 = 1, and
    // reaches 0 at the full range. The comparison is literal, so spaces and line ends in the
    // generated source count too.
    EXPECT_NE(still.find("    color.w = 2.0 - (2.0 * dist / fadeRange); \n"), std::string::npos) << "alpha fade";
    const std::string end = "\t modelMatrix = world; \n}";
    EXPECT_EQ(still.substr(still.size() - end.size()), end);
}

TEST_F(ForestsTest, aLayerAgainGivenItsMaterialIsLeftAloneAndAPageOverTheBladeLimitLeavesTheLayerOut)
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    if (!groups.resourceGroupExists("Assets"))
        groups.createResourceGroup("Assets");
    Ogre::MaterialManager::getSingleton().create("ForestsDense", "Assets");
    Forests::PagedGeometry geometry(nullptr, manager, "dense", 100.0f, 60);
    Forests::GrassLoader loader(&geometry);
    geometry.addDetailLevel<Forests::GrassPage>(60.0f);
    geometry.setPageLoader(&loader);
    geometry.setCamera(camera);
    cameraNode->setPosition(50.0f, 0.0f, 50.0f);

    Forests::GrassLayer* layer = loader.addLayer();
    layer->setMaterialName("ForestsDense");
    // Cleared by hand, so that if the second call marked the layer for an update again, it would
    // be seen.
    layer->shaderNeedsUpdate = false;
    layer->setMaterialName("ForestsDense");
    EXPECT_FALSE(layer->shaderNeedsUpdate) << "the same name changes nothing";

    layer->setMapBounds(Forests::TBounds(0.0f, 0.0f, 100.0f, 100.0f));
    layer->setDensityMap(std::make_unique<Forests::DensityMap>("Dense", 1, 1));
    layer->getDensityMap()->fill(255);
    layer->setDensity(7.0f); // 70,000 blades on a 100 × 100 page
    // Capturing has to begin before the update, because that is when the page is built and the
    // message is logged.
    LogCapture log;
    geometry.update(0.1f);
    // The page itself still exists, since at() would throw without it; it just holds no grass, not
    // a mesh cut down to the limit.
    EXPECT_EQ(geometry.getDetailLevels().front()->getPages().at({0, 0})->getInstanceCount(), 0u);
    EXPECT_TRUE(log.contains("grass count overflow: you tried to use more than 65535 (thats the maximum) grass "
                             "meshes for one page"));
    cameraNode->setPosition(0.0f, 0.0f, 0.0f);
}

TEST_F(ForestsTest, everyBladesNormalIsHorizontalAndAtRightAnglesToTheBladeAndTheMeshHasTangents)
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    if (!groups.resourceGroupExists("Assets"))
        groups.createResourceGroup("Assets");
    Ogre::MaterialManager::getSingleton().create("ForestsBlades", "Assets");
    Forests::PagedGeometry geometry(nullptr, manager, "blades", 100.0f, 60);
    Forests::GrassLoader loader(&geometry);
    geometry.addDetailLevel<Forests::GrassPage>(60.0f);
    geometry.setPageLoader(&loader);
    geometry.setCamera(camera);
    cameraNode->setPosition(50.0f, 0.0f, 50.0f);
    Forests::GrassLayer* layer = loader.addLayer();
    layer->setMaterialName("ForestsBlades");
    layer->setMapBounds(Forests::TBounds(0.0f, 0.0f, 100.0f, 100.0f));
    layer->setDensityMap(std::make_unique<Forests::DensityMap>("Blades", 1, 1));
    layer->getDensityMap()->fill(255);
    layer->setDensity(0.01f);
    geometry.update(0.1f);

    Ogre::MeshPtr mesh;
    // The page number in the mesh name is not assumed. The meshes are searched for one whose name
    // starts with this geometry's prefix, which rfind at position 0 tests.
    for (const auto& resource : Ogre::MeshManager::getSingleton().getResourceIterator())
    {
        if (resource.second->getName().rfind("GrassPage_blades_", 0) == 0)
            mesh = Ogre::static_pointer_cast<Ogre::Mesh>(resource.second);
    }
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getGroup(), "Assets");
    // A submesh either uses the vertices shared by the mesh or has its own, and the data must be
    // taken from the right one.
    const Ogre::VertexData* vertices = mesh->getSubMesh(0)->useSharedVertices ? mesh->sharedVertexData
                                                                             : mesh->getSubMesh(0)->vertexData;
    const Ogre::VertexDeclaration& declaration = *vertices->vertexDeclaration;
    ASSERT_NE(declaration.findElementBySemantic(Ogre::VES_NORMAL), nullptr) << "the quad format has normals";
    EXPECT_NE(declaration.findElementBySemantic(Ogre::VES_TANGENT), nullptr);
    const Ogre::VertexElement* position = declaration.findElementBySemantic(Ogre::VES_POSITION);
    const Ogre::VertexElement* normal = declaration.findElementBySemantic(Ogre::VES_NORMAL);
    Ogre::HardwareVertexBufferSharedPtr buffer = vertices->vertexBufferBinding->getBuffer(position->getSource());
    // One buffer is locked below and both elements are read from it, so the normals must lie in
    // the same buffer as the positions.
    ASSERT_EQ(normal->getSource(), position->getSource());
    // `base` is valid only while this guard holds the lock, which lasts to the end of the test.
    Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
    const auto* base = static_cast<const unsigned char*>(lock.pData);
    // Steps to the vertex by the buffer's stride, then lets the element add its own offset and
    // reads three floats. The const_cast is there for the parameter type of the Ogre call; nothing
    // is written.
    const auto at = [&](std::size_t vertex, const Ogre::VertexElement* element)
    {
        float* value = nullptr;
        element->baseVertexPointerToElement(const_cast<unsigned char*>(base) + vertex * buffer->getVertexSize(), &value);
        return Ogre::Vector3(value[0], value[1], value[2]);
    };
    // Without this check a mesh with no vertices would pass, as the loop below would not run.
    ASSERT_GT(vertices->vertexCount, 0u);
    // The vertices come in groups of four, one group to a quad. The normal of the quad's first
    // three corners must be found on all four, so the corner order decides which way it points.
    for (std::size_t quad = 0; quad * 4 < vertices->vertexCount; ++quad)
    {
        const Ogre::Vector3 a = at(quad * 4, position), b = at(quad * 4 + 1, position), c = at(quad * 4 + 2, position);
        const Ogre::Vector3 expected = (b - a).crossProduct(c - a).normalisedCopy();
        for (std::size_t corner = 0; corner < 4; ++corner)
        {
            const Ogre::Vector3 n = at(quad * 4 + corner, normal);
            ASSERT_NEAR(n.y, 0.0f, 1e-5f);
            ASSERT_NEAR(n.length(), 1.0f, 1e-4f);
            ASSERT_NEAR(n.distance(expected), 0.0f, 1e-3f) << "(B − A) × (C − A)";
        }
    }
    cameraNode->setPosition(0.0f, 0.0f, 0.0f);
}

TEST_F(ForestsTest, aPageOfManyDetailMeshesIsDrawnInOneBatchPerMaterial)
{
    Forests::PagedGeometry geometry(nullptr, manager, "batched", 100.0f, 60);
    Forests::TreeLoader2D loader(&geometry, Forests::TBounds(-500.0f, -500.0f, 500.0f, 500.0f));
    geometry.addDetailLevel<Forests::BatchPage>(80.0f);
    geometry.setPageLoader(&loader);
    geometry.setCamera(camera);
    cameraNode->setPosition(50.0f, 0.0f, 50.0f);
    Ogre::MaterialPtr second = Ogre::MaterialManager::getSingleton().getByName("BaseWhite")->clone("ForestsSecond");
    Ogre::Entity* other = manager->createEntity("ForestsOtherTree", treeMesh);
    other->setMaterial(second);
    // Thirty columns 3 apart and 34 rows 2.7 apart end at x = 92 and z = 94.1, so all the trees
    // stay within page (0, 0). Every fourth one uses the second material, which makes 250 of them
    // against 750.
    for (int i = 0; i < 1000; ++i)
        loader.addTree(i % 4 == 0 ? other : tree, Ogre::Vector3(5.0f + (i % 30) * 3.0f, 0.0f, 5.0f + (i / 30) * 2.7f));
    geometry.update(0.1f);
    const auto& pages = geometry.getDetailLevels().front()->getPages();
    ASSERT_EQ(pages.count({0, 0}), 1u);
    // The detail level was added with BatchPage as its page type, so this cast from the base class
    // holds. The reference is good until reloadGeometry is called.
    const auto& page = static_cast<const Forests::BatchPage&>(*pages.at({0, 0}));
    EXPECT_EQ(page.getInstanceCount(), 1000u);
    EXPECT_EQ(page.getBatchCount(), 2u) << "two materials";
    EXPECT_EQ(page.getBatch()->getRenderQueueGroup(), 60);
    EXPECT_TRUE(page.getBatch()->isVisible());
    // The short update hides the page but does not reach the cache time-out, so `page` can still
    // be used for the check.
    cameraNode->setPosition(2000.0f, 0.0f, 2000.0f);
    geometry.update(0.1f);
    EXPECT_FALSE(page.getBatch()->isVisible()) << "out of range the page is hidden";
    // The pages are dropped first, so that no batch is left when the entity and the cloned
    // material are removed.
    geometry.reloadGeometry();
    manager->destroyEntity(other);
    Ogre::MaterialManager::getSingleton().remove(second);
    cameraNode->setPosition(0.0f, 0.0f, 0.0f);
}
