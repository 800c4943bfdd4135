/*
 * Checks how terrain, grass layers and detail meshes travel between a scene file and the live
 * VegetationManager. The fixture first writes a real terrain file through the manager and clears
 * the scene, then a hand-filled record that points to that file is written and loaded. The tests
 * compare the live state and the record of the next save with the original. They also cover a
 * terrain path outside the assets folder, a terrain file that is missing for a while, and a scene
 * without terrain.
 */
#include "SceneFileFixture.h"

#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/PagedGeometry.h"

#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainGroup.h>

#include <cstring>
#include <filesystem>

namespace
{
// Density bytes whose first row and column repeat the second: the 129-wide grid of the file maps onto the
// 128-wide map of a layer with the first two rows (and columns) sharing one cell.
void fillDensity(SGrassDataBrush& layer)
{
    for (std::size_t row = 0; row < SGrassDataBrush::DENSITY_MAP_SIZE; ++row)
    {
        for (std::size_t column = 0; column < SGrassDataBrush::DENSITY_MAP_SIZE; ++column)
        {
            // Index 0 is raised to 1, which makes the first row and column copies of the second.
            // Without this the two rows that share a cell would hold different bytes, and a
            // byte-for-byte comparison after a save could not succeed.
            const std::size_t r = std::max<std::size_t>(row, 1);
            const std::size_t c = std::max<std::size_t>(column, 1);
            // For example, [30][100] gives 210 + 300 = 510, stored as 254, and [0][0] gives the
            // same 10 as [1][1].
            layer.densityMap[row][column] = static_cast<std::uint8_t>((r * 7 + c * 3) % 256);
        }
    }
}

class SceneVegetationTest : public SceneFileTest
{
protected:
    VegetationManager& vegetation() { return *engine.vegetationManager; }

    // A terrain file with one raised point, made the way the editor makes one.
    void makeTerrain(const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(assetPath(relative)).parent_path());
        vegetation().initPagedGeometry();
        vegetation().loadTerrain(0, 0, assetPath(relative));
        // A failed ASSERT_NE returns from this helper alone; the calling test carries on without a
        // terrain file.
        Ogre::Terrain* terrain = vegetation().getTerrain();
        ASSERT_NE(terrain, nullptr);
        terrain->setHeightAtPoint(64, 64, 40.0f);
        // The true asks for a synchronous update, so the terrain's derived data is finished before
        // it is saved.
        terrain->update(true);
        vegetation().saveTerrains();
        // The live terrain is removed so that the height of 40 can later come only from the file.
        engine.clearScene(manager);
    }

    // Fills a record with values that differ from one another, so that swapped or dropped fields
    // show up. The texture and model files it names are not created, so the tests also run through
    // the handling of missing assets. The path is stored as given, which lets a test pass one that
    // must be refused.
    SScene vegetationScene(const std::string& terrainPath)
    {
        SScene scene;
        scene.terrains.push_back(STerrain{terrainPath, 0, 0, ""});
        STextureData grass;
        grass.diffuseTexture = "Textures/grass.png";
        grass.normalTexture = "None";
        grass.worldSize = 50.0f;
        STextureData rock;
        rock.diffuseTexture = "Textures/rock.png";
        rock.normalTexture = "Textures/rock_n.png";
        rock.worldSize = 80.0f;
        scene.terrainTextures = {grass, rock};
        SDetailMeshDataBrush kind;
        kind.path = "Models/tree.fbx";
        kind.minScale = 0.5f;
        kind.maxScale = 2.0f;
        scene.detailMeshTypes = {kind};
        SGrassDataBrush layer;
        layer.minSize = SVector2{0.5f, 0.25f};
        layer.maxSize = SVector2{1.5f, 1.25f};
        layer.swayLength = 0.3f;
        layer.density = 0.7f;
        fillDensity(layer);
        scene.grassLayers = {layer};
        SDetailMeshData tree;
        tree.path = "Models/tree.fbx";
        tree.position = SVector3{10.0f, 0.0f, 20.0f};
        tree.yaw = 45.5f;
        tree.scale = 1.37f;
        SDetailMeshData rockMesh;
        // This path is not among detailMeshTypes, which lists just the tree; the instance is still
        // expected to be placed and saved.
        rockMesh.path = "Prefabs/rock.prefab";
        rockMesh.position = SVector3{-100.0f, 0.0f, 300.0f};
        rockMesh.yaw = 10.0f;
        rockMesh.scale = 0.98f;
        scene.detailMeshes = {tree, rockMesh};
        // Above the limit of 10000 on purpose, so that the clamping on load can be seen. The grass
        // distance of 300 is within range and stays.
        scene.detailMeshesDrawDistance = 20000;
        scene.grassDrawDistance = 300;
        return scene;
    }
};
}

// The byte comparison is between the first and the second save, not with the hand-written file.
// The first load changes some values, such as the draw distance and the height of the trees; after
// that, loading and saving must change nothing more.
TEST_F(SceneVegetationTest, aSceneWithTerrainAndVegetationLoadsAndSavesBackTheSameBytes)
{
    makeTerrain("Terrains/island.terrain");
    const SScene original = vegetationScene("Terrains/island.terrain");
    writeSceneFile(assetPath("Island.scene"), original);

    // Created after makeTerrain, so that messages from preparing the terrain are not counted
    // against the load.
    LogCapture log;
    load(assetPath("Island.scene"));
    ASSERT_TRUE(boxes.empty()) << boxes.front().second;
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();

    // The live state.
    Ogre::Terrain* terrain = vegetation().getTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(vegetation().terrainFiles.at(terrain), "Terrains/island.terrain");
    EXPECT_FLOAT_EQ(terrain->getHeightAtPoint(64, 64), 40.0f) << "the terrain came from its file";
    EXPECT_EQ(terrain->getLayerCount(), 2);
    EXPECT_FLOAT_EQ(terrain->getLayerWorldSize(1), 80.0f);
    EXPECT_EQ(terrain->getLayerTextureName(0, 0), "Terrain/default_diffuse.jpg") << "the texture file is missing";
    ASSERT_NE(vegetation().getGrassLayer(0), nullptr);
    const Forests::GrassLayer& layer = *vegetation().getGrassLayer(0);
    EXPECT_EQ(layer.getDensityMap()->getName(), "TerrainDensityMap_0");
    EXPECT_EQ(layer.getDensityMap()->getWidth(), 128u);
    EXPECT_EQ(layer.getMapBounds().left, -1500.0f);
    EXPECT_EQ(layer.getMapBounds().bottom, 1500.0f);
    EXPECT_FLOAT_EQ(layer.getDensity(), 0.7f);
    // Bounds of 129 by 129 let the map be read with the indices of the file's grid. With the first
    // two rows sharing a cell, file row 128 falls into the last cell, 127, so the second check
    // covers the edge of the map.
    const Forests::TBounds grid(0.0f, 0.0f, 129.0f, 129.0f);
    EXPECT_EQ(layer.getDensityMap()->getDensityByteAt(30.0f, 100.0f, grid), original.grassLayers[0].densityMap[30][100]);
    EXPECT_EQ(layer.getDensityMap()->getDensityByteAt(128.0f, 2.0f, grid), original.grassLayers[0].densityMap[128][2]);
    const std::vector<VegetationManager::DetailMeshInstance> placed = vegetation().getDetailMeshInstances();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].data->modelPath, "Models/tree.fbx");
    EXPECT_EQ(placed[1].data->modelPath, "Prefabs/rock.prefab");
    EXPECT_EQ(placed[0].scale, 1.37f);
    EXPECT_EQ(placed[1].yaw, 10.0f);
    EXPECT_EQ(vegetation().detailDistance, 10000) << "clamped";
    EXPECT_EQ(vegetation().grassDistance, 300);
    ASSERT_NE(vegetation().grassGeometry, nullptr);
    // The distance has to reach the grass geometry's own detail level, not just the manager's
    // field.
    EXPECT_EQ(vegetation().grassGeometry->getDetailLevels().front()->getFarRange(), 300.0f);

    save(assetPath("First.scene"));
    SScene first;
    readSceneFile(assetPath("First.scene"), first);
    ASSERT_EQ(first.terrains.size(), 1u);
    EXPECT_EQ(first.terrains[0].path, "Terrains/island.terrain");
    ASSERT_EQ(first.terrainTextures.size(), 2u);
    EXPECT_EQ(first.terrainTextures[1].normalTexture, "Textures/rock_n.png");
    ASSERT_EQ(first.grassLayers.size(), 1u);
    // The whole 129-wide map comes back from a 128-wide one, which works because fillDensity
    // repeats the first row and column.
    EXPECT_EQ(0, std::memcmp(first.grassLayers[0].densityMap, original.grassLayers[0].densityMap,
                             sizeof original.grassLayers[0].densityMap));
    ASSERT_EQ(first.detailMeshes.size(), 2u);
    EXPECT_EQ(first.detailMeshes[0].position.x, 10.0f);
    // The record gave the tree a height of 0; the saved height is the terrain's at x 10, z 20.
    EXPECT_FLOAT_EQ(first.detailMeshes[0].position.y, VegetationManager::getTerrainHeight(10.0f, 20.0f))
        << "trees stand on the terrain";
    EXPECT_EQ(first.detailMeshes[1].scale, 0.98f) << "no rounding of the scale";
    EXPECT_EQ(first.detailMeshesDrawDistance, 10000);

    load(assetPath("First.scene"));
    save(assetPath("Second.scene"));
    EXPECT_EQ(readWholeFile(assetPath("First.scene")), readWholeFile(assetPath("Second.scene")));
}

TEST_F(SceneVegetationTest, aTerrainPathThatLeavesTheAssetsFolderIsRefusedAndTheRestLoads)
{
    LogCapture log;
    SScene scene = vegetationScene("../../outside.terrain");
    writeSceneFile(assetPath("Outside.scene"), scene);
    load(assetPath("Outside.scene"));

    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(log.contains("SceneSerializer: the terrain '../../outside.terrain' is not inside the assets folder"));
    // The path is relative to the Assets folder inside the project, so its two steps up end beside
    // the project folder. Nothing may be created there.
    EXPECT_FALSE(std::filesystem::exists(project.path() + "../outside.terrain"));
    EXPECT_EQ(vegetation().getTerrain(), nullptr);
    EXPECT_TRUE(vegetation().terrainFiles.empty());
    // A refused terrain must not stop the load: the two textures, the one mesh kind, the one grass
    // layer and both placed meshes are registered as usual.
    EXPECT_EQ(vegetation().textureData.size(), 2u);
    EXPECT_EQ(vegetation().detailMeshData.size(), 1u);
    EXPECT_EQ(vegetation().grassData.size(), 1u);
    EXPECT_EQ(vegetation().getDetailMeshInstances().size(), 2u);
}

TEST_F(SceneVegetationTest, aMissingTerrainFileLeavesTheRestOfTheSceneAndIsKeptForTheNextSave)
{
    makeTerrain("Terrains/island.terrain");
    const SScene original = vegetationScene("Terrains/island.terrain");
    writeSceneFile(assetPath("Island.scene"), original);
    load(assetPath("Island.scene"));
    ASSERT_NE(vegetation().getTerrain(), nullptr);
    // The bytes are kept in memory so that the same file can be put back at the end of the test.
    const std::string terrainBytes = project.readFile("Assets/Terrains/island.terrain");
    std::filesystem::remove(assetPath("Terrains/island.terrain"));

    load(assetPath("Island.scene"));
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    EXPECT_EQ(vegetation().getTerrain(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(assetPath("Terrains/island.terrain"))) << "no flat terrain takes its place";
    // Besides the terrain, the two missing detail-mesh models are said once each per load.
    std::vector<std::string> terrainReports;
    for (const auto& report : reports)
    {
        // rfind with position 0 matches only at the start of the text, so this picks out the
        // reports that begin with these words.
        if (report.second.rfind("The terrain file", 0) == 0)
            terrainReports.push_back(report.second);
    }
    ASSERT_EQ(terrainReports.size(), 1u);
    EXPECT_EQ(terrainReports[0].rfind("The terrain file Terrains/island.terrain is missing", 0), 0u)
        << terrainReports[0];
    EXPECT_EQ(vegetation().getDetailMeshInstances().size(), 2u) << "the rest of the vegetation is there";

    // Saving while the file is missing must not lose data: the terrain record, its textures and
    // the density map are written again although no live terrain holds them.
    save(assetPath("Kept.scene"));
    SScene kept;
    readSceneFile(assetPath("Kept.scene"), kept);
    ASSERT_EQ(kept.terrains.size(), 1u);
    EXPECT_EQ(kept.terrains[0].path, "Terrains/island.terrain");
    ASSERT_EQ(kept.grassLayers.size(), 1u);
    EXPECT_EQ(0, std::memcmp(kept.grassLayers[0].densityMap, original.grassLayers[0].densityMap,
                             sizeof kept.grassLayers[0].densityMap))
        << "the grass on the missing terrain is kept";
    EXPECT_EQ(kept.terrainTextures.size(), 2u);

    project.writeFile("Assets/Terrains/island.terrain", terrainBytes);
    load(assetPath("Kept.scene"));
    Ogre::Terrain* terrain = vegetation().getTerrain();
    ASSERT_NE(terrain, nullptr) << "the terrain returns with its file";
    EXPECT_FLOAT_EQ(terrain->getHeightAtPoint(64, 64), 40.0f);
}

TEST_F(SceneVegetationTest, aSceneWithoutTerrainSavesEmptyTerrainListsAndZeroDensities)
{
    SScene scene = vegetationScene("");
    // With no terrain record at all, the density map has no ground to belong to and is saved as
    // zeros. This differs from a terrain whose file is missing, where the map is kept. The layer's
    // density factor of 0.7 and the placed meshes do not depend on the terrain and survive.
    scene.terrains.clear();
    scene.terrainTextures.clear();
    writeSceneFile(assetPath("Flat.scene"), scene);
    load(assetPath("Flat.scene"));
    EXPECT_EQ(vegetation().getTerrain(), nullptr);
    ASSERT_NE(vegetation().getGrassLayer(0), nullptr) << "the grass kind is registered without a terrain";

    save(assetPath("Saved.scene"));
    SScene saved;
    readSceneFile(assetPath("Saved.scene"), saved);
    EXPECT_TRUE(saved.terrains.empty());
    EXPECT_TRUE(saved.terrainTextures.empty());
    ASSERT_EQ(saved.grassLayers.size(), 1u);
    const SGrassDataBrush zero{};
    EXPECT_EQ(0, std::memcmp(saved.grassLayers[0].densityMap, zero.densityMap, sizeof zero.densityMap));
    EXPECT_EQ(saved.grassLayers[0].density, 0.7f);
    EXPECT_EQ(saved.detailMeshes.size(), 2u);
}
