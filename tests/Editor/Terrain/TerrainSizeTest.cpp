#include "TerrainFixture.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"

#include <Terrain/OgreTerrain.h>

#include <algorithm>
#include <vector>

namespace
{
std::vector<float> heights(const Ogre::Terrain& terrain)
{
    const float* data = terrain.getHeightData();
    return std::vector<float>(data, data + static_cast<std::size_t>(terrain.getSize()) * terrain.getSize());
}

float highest(const Ogre::Terrain& terrain)
{
    const std::vector<float> all = heights(terrain);
    return *std::max_element(all.begin(), all.end());
}

// Off the centre, where the terrain's vertex blocks of the larger sizes meet: a stroke there touches one block.
constexpr float STROKE_AT = 0.46f;
const int STROKE_TOOLS[] = {Raise, Lower, Smooth, Paint, Grass, DetailMeshes};

class TerrainSize : public TerrainTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        terrainEditMode = true;
        brushSize = 2.0f;
        brushStrength = 2.0f;
        GrassData grass;
        engine.vegetationManager->addGrassData(grass);
        SDetailMeshDataBrush kind;
        kind.path = "Models/missing_tree.fbx";
        engine.vegetationManager->addDetailMeshData(kind);
    }
};
}

// A size the Settings tool offers: the terrain takes it keeping its heights, draws, takes a texture and every
// tool's stroke, saves and opens again with the heights it had, and the terrain read back takes a stroke too.
TEST_P(TerrainSize, theTerrainTakesTheSizeATextureEveryStrokeAndSavesAndReopensWithTheSameHeights)
{
    const int cells = GetParam();
    terrainTool = Raise;
    stroke(STROKE_AT, STROKE_AT, 2);
    const float raised = highest(*terrain());
    ASSERT_GT(raised, 0.0f);

    terrainEditorWindow->setTerrainSize(cells);
    ASSERT_EQ(terrain()->getSize(), cells + 1);
    // Resampled, the bump keeps at most its height (a smaller grid may miss its top).
    EXPECT_GT(highest(*terrain()), 0.0f);
    EXPECT_LE(highest(*terrain()), raised + 1e-4f);
    editor.turns(3);
    terrainEditorWindow->addTextureLayer();
    editor.turns(2);
    const std::vector<float> resized = heights(*terrain());
    selectedTextureLayer = 0;
    for (int tool : STROKE_TOOLS)
    {
        SCOPED_TRACE(tool);
        terrainTool = tool;
        stroke(STROKE_AT, STROKE_AT, 2);
    }
    editor.turns(2);
    const std::vector<float> before = heights(*terrain());
    EXPECT_FALSE(before == resized) << "the strokes changed the terrain";

    const std::string scene = editor.project + "Assets/Sized.scene";
    SceneSerializer().SaveScene(engine.sceneManager, scene);
    editor.window->openScene(scene);
    editor.turns(2);
    ASSERT_NE(terrain(), nullptr);
    ASSERT_EQ(terrain()->getSize(), cells + 1);
    EXPECT_TRUE(heights(*terrain()) == before) << "the heights came back";

    // Opening a scene ends the edit mode.
    terrainEditMode = true;
    terrainTool = Raise;
    stroke(STROKE_AT, STROKE_AT, 2);
    EXPECT_FALSE(heights(*terrain()) == before) << "the terrain read from its file took the stroke";
    editor.turns(2);
}

INSTANTIATE_TEST_SUITE_P(EveryOfferedSize, TerrainSize, ::testing::Values(64, 128, 256, 512, 1024, 2048));
