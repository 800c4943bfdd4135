/*
 * Paints random densities into two grass layers, saves the scene, loads it again and compares the
 * cells of both layers with copies taken before the save. The round trip is repeated for terrains
 * of 257, 513 and 1025 points in one running engine. Each round clears the vegetation first, and
 * the terrain must be resized before the layers are added, because the density maps are checked
 * against the new size.
 */
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/DensityMap.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

// Painted grass anywhere on a terrain larger than 129 points comes back from the scene file cell for cell.
TEST(GrassDensitySave, everyPaintedCellOfALargerTerrainComesBackFromTheSceneFile)
{
    TempFolder project("orvik-grass-density");
    EngineTestHost host(project.path());
    ASSERT_TRUE(host.startWithResources()) << host.error;
    std::filesystem::create_directories(project.path() + "Assets/Terrains");
    VegetationManager& vegetation = *engine.vegetationManager;
    const std::string scene = project.path() + "Assets/Meadow.scene";
    for (int points : {257, 513, 1025})
    {
        SCOPED_TRACE(points);
        vegetation.cleanup();
        vegetation.initPagedGeometry();
        ASSERT_NE(vegetation.loadTerrain(0, 0, project.path() + "Assets/Terrains/Meadow.terrain"), "");
        ASSERT_TRUE(vegetation.resizeTerrain(points));
        vegetation.addGrassData(GrassData());
        vegetation.addGrassData(GrassData());
        // Seeding with the terrain size gives each size its own cells and the same ones on every
        // run of a build.
        std::mt19937 random(static_cast<unsigned>(points));
        for (int kind = 0; kind < 2; ++kind)
        {
            Forests::DensityMap& map = *vegetation.getGrassLayer(kind)->getDensityMap();
            // The map has one cell per gap between points: 257 points make 256 cells a side.
            ASSERT_EQ(map.getWidth(), static_cast<unsigned>(points - 1));
            const Forests::TBounds grid(0, 0, static_cast<float>(map.getWidth()), static_cast<float>(map.getHeight()));
            // Cells all over the grid, the far corner included.
            for (int cell = 0; cell < 137; ++cell)
                map.setDensityAt(static_cast<float>(random() % map.getWidth()) + 0.5f,
                                 static_cast<float>(random() % map.getHeight()) + 0.5f, grid,
                                 static_cast<std::uint8_t>(1 + random() % 255));
            // With 257 points this is 255.5 on both axes, the centre of the last cell.
            map.setDensityAt(grid.right - 0.5f, grid.bottom - 0.5f, grid, static_cast<std::uint8_t>(99));
        }
        // These are copies, so loading the scene cannot change what the result is compared with.
        const std::vector<std::uint8_t> first = vegetation.getGrassLayer(0)->getDensityMap()->cells();
        const std::vector<std::uint8_t> second = vegetation.getGrassLayer(1)->getDensityMap()->cells();
        SceneSerializer().SaveScene(engine.sceneManager, scene);
        ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scene));
        ASSERT_EQ(vegetation.grassData.size(), 2u);
        EXPECT_TRUE(vegetation.getGrassLayer(0)->getDensityMap()->cells() == first);
        EXPECT_TRUE(vegetation.getGrassLayer(1)->getDensityMap()->cells() == second);
    }
}
