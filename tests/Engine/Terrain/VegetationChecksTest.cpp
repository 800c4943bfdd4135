/*
 * Checks that vegetation settings read from a scene file are brought into range. The fixture
 * starts the engine on a temporary project and collects its console lines. For each case it fills
 * the vegetation manager with one entry of each kind, spoils one value, saves the scene and loads
 * it again, so the checks run on the real loading path. A second test calls the check functions
 * directly, with values at the ends of their ranges.
 */
#include "Engine/Terrain/VegetationChecks.h"

#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

namespace
{
// A NaN compares false with both ends of a range, so a plain "below the minimum or above the
// maximum" test would let it through. That is why it has cases of its own.
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
const float INFINITE = std::numeric_limits<float>::infinity();

// The engine with a terrain, a grass kind, a detail-mesh kind and a texture layer, as a scene file keeps them.
class VegetationChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        std::filesystem::create_directories(project.path() + "Assets/Terrains");
        // The sink captures `this`, while the engine outlives the fixture, so TearDown has to
        // clear it.
        engine.reportSink = [this](int, const std::string& text) { lines.push_back(text); };
    }
    void TearDown() override { engine.reportSink = nullptr; }

    // A scene with the vegetation as `change` leaves it, saved and opened again.
    void saveAndOpen(const std::function<void(VegetationManager&)>& change)
    {
        // Starts from an emptied manager each time, so a value spoiled by the previous case can't
        // reach the next one.
        VegetationManager& vegetation = *engine.vegetationManager;
        vegetation.cleanup();
        vegetation.initPagedGeometry();
        ASSERT_NE(vegetation.loadTerrain(0, 0, project.path() + "Assets/Terrains/Ground.terrain"), "");
        // One entry of each kind is added before `change` runs, which lets the cases write to
        // index 0 of all three lists.
        vegetation.addGrassData(GrassData());
        vegetation.addDetailMeshData(SDetailMeshDataBrush());
        vegetation.addTextureData(STextureData());
        change(vegetation);
        const std::string scene = project.path() + "Assets/Level.scene";
        SceneSerializer().SaveScene(engine.sceneManager, scene);
        // Drops what was reported during set-up and saving, so that the lines counted later come
        // from the load alone.
        lines.clear();
        ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scene));
    }

    // Members are built in this order: the folder must exist before the host, which takes its
    // path.
    TempFolder project{"orvik-vegetation-checks"};
    EngineTestHost host{project.path()};
    std::vector<std::string> lines;
};
}

// Each value a scene file gives that is not finite or lies outside what the Terrain window takes is replaced by
// its default, with one console line naming it; the grass layer gets the checked value.
TEST_F(VegetationChecksTest, aSceneFilesVegetationValueOutsideItsRangeTakesTheDefaultWithOneLine)
{
    // The first case reads the density from the grass layer and not from the record, which shows
    // that the replaced value also reached the layer. The others read the record. For example, a
    // world size of 0 lies below the minimum of 0.001, so it becomes 100.
    const struct
    {
        const char* name;
        std::function<void(VegetationManager&)> change;
        std::function<float(const VegetationManager&)> read;
        float expected;
        const char* line;
    } cases[] = {
        {"a density that is not a number", [](VegetationManager& v) { v.grassData[0].density = NOT_A_NUMBER; },
         [](const VegetationManager& v) { return v.getGrassLayer(0)->getDensity(); }, 1.0f,
         "The density nan of the grass kind 0 is refused: it lies within 0 to 6.5; 1 is used"},
        {"a huge density", [](VegetationManager& v) { v.grassData[0].density = 1.0e30f; },
         [](const VegetationManager& v) { return v.grassData[0].density; }, 1.0f,
         "The density 1e+30 of the grass kind 0 is refused: it lies within 0 to 6.5; 1 is used"},
        {"an infinite blade width", [](VegetationManager& v) { v.grassData[0].maxWidth = INFINITE; },
         [](const VegetationManager& v) { return v.grassData[0].maxWidth; }, 1.0f,
         "The largest width inf of the grass kind 0 is refused: it lies within 0 to 1000; 1 is used"},
        {"a sway speed that is not a number", [](VegetationManager& v) { v.grassData[0].swaySpeed = NOT_A_NUMBER; },
         [](const VegetationManager& v) { return v.grassData[0].swaySpeed; }, 1.0f,
         "The sway speed nan of the grass kind 0 is refused: it lies within -1000 to 1000; 1 is used"},
        {"a detail scale above ten", [](VegetationManager& v) { v.detailMeshData[0].maxScale = 1.0e9f; },
         [](const VegetationManager& v) { return v.detailMeshData[0].maxScale; }, 1.0f,
         "The largest scale 1e+09 of the detail mesh kind 0 is refused: it lies within 0 to 10; 1 is used"},
        {"a texture world size of zero", [](VegetationManager& v) { v.textureData[0].worldSize = 0.0f; },
         [](const VegetationManager& v) { return v.textureData[0].worldSize; }, 100.0f,
         "The world size 0 of the terrain texture 0 is refused: it lies within 0.001 to 100000; 100 is used"},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        saveAndOpen(item.change);
        EXPECT_FLOAT_EQ(item.read(*engine.vegetationManager), item.expected);
        // Stops here when the count is wrong, since the next line reads `lines[0]`.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], item.line);
    }
    // Draws a frame with the vegetation of the last load, to show that the replaced values can be
    // rendered.
    host.renderFrame();
}

// The values the window's new entries start with pass, and so do both ends of each range.
TEST_F(VegetationChecksTest, theDefaultsAndTheEndsOfEachRangePass)
{
    // Fields not set here keep their defaults, so one call covers both the defaults and the chosen
    // ends.
    GrassData grass;
    grass.density = VegetationChecks::MAX_GRASS_DENSITY;
    grass.minWidth = 0.0f;
    grass.swaySpeed = -VegetationChecks::MAX_SWAY;
    SDetailMeshDataBrush kind;
    kind.maxScale = VegetationChecks::MAX_DETAIL_SCALE;
    STextureData layer;
    layer.worldSize = VegetationChecks::MIN_TEXTURE_WORLD_SIZE;
    int refusals = 0;
    // Refusals are counted by the callback as well as by the return values, so both must agree
    // that nothing was replaced.
    const VegetationChecks::Refuse count = [&](const std::string&) { ++refusals; };
    EXPECT_EQ(VegetationChecks::checkGrass(grass, "g", count), 0);
    EXPECT_EQ(VegetationChecks::checkDetailKind(kind, "k", count), 0);
    EXPECT_EQ(VegetationChecks::checkTextureLayer(layer, "t", count), 0);
    EXPECT_EQ(refusals, 0);
}
