/*
 * Drives the terrain editor's brush tools on a live editor and checks the heights, blend maps,
 * grass density and scattered instances they leave behind. A test picks a tool and its settings
 * through global variables, aims with a position given as a fraction of the terrain, then sends a
 * stroke or calls the terrain window directly. The expected numbers are worked out by hand from
 * the brush size and strength that SetUp gives, unless a test changes them. Later tests cover what
 * surrounds a stroke: detail paging that pauses, the gizmo's lifetime, who gets the left button,
 * and a save and load that must reproduce the same bytes.
 */
#include "TerrainFixture.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/DetailLevel.h"
#include "Libraries/Forests/GeometryPage.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Libraries/Forests/TreeLoader2D.h"

#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainLayerBlendMap.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// Copies the whole height field row by row, so point (x, y) is at index y * size + x. The cast
// comes before the multiplication so that the product is worked out in std::size_t.
std::vector<float> heights(const Ogre::Terrain& terrain)
{
    const float* data = terrain.getHeightData();
    return std::vector<float>(data, data + static_cast<std::size_t>(terrain.getSize()) * terrain.getSize());
}

// The distance is in terrain points, not world units, because the falloff radius of 1.28 is
// compared in points too.
float pointDistance(long x, long y, float cx, float cy)
{
    return std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
}

// The tools read their settings from globals that outlive a test, so each test starts by setting
// them again. They are set after the base SetUp and therefore win over anything it assigns. Size 2
// and strength 2 give the r = 0.01 and s = 0.2 that the expected values below are built on.
class TerrainBrush : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        terrainEditMode = true;
        brushSize = 2.0f;
        brushStrength = 2.0f;
    }
};
}

TEST_F(TerrainBrush, aStrokeRaisesOrLowersOnlyWithinTheFalloffRadiusAndShiftInverts)
{
    // The sign is the direction expected of the centre point. Shift turns each tool into the
    // other, so Raise with Shift and plain Lower share -1.
    const struct
    {
        int tool;
        bool shift;
        float sign;
    } cases[] = {{Raise, false, 1.0f}, {Raise, true, -1.0f}, {Lower, false, -1.0f}, {Lower, true, 1.0f}};
    const long size = terrain()->getSize();
    for (const auto& step : cases)
    {
        SCOPED_TRACE(std::string(step.tool == Raise ? "Raise" : "Lower") + (step.shift ? " with Shift" : ""));
        // Levelling to zero before each case keeps the cases independent and lets the height read
        // afterwards stand for the change itself.
        setAllHeights(0.0f);
        terrainTool = step.tool;
        stroke(0.5f, 0.5f, 1, step.shift);
        const std::vector<float> after = heights(*terrain());
        for (long y = 0; y < size; ++y)
        {
            for (long x = 0; x < size; ++x)
            {
                const float change = after[static_cast<std::size_t>(y * size + x)];
                // N = 128, r = 0.01: only points within 1.28 of the centre (64, 64) change.
                if (pointDistance(x, y, 64.0f, 64.0f) >= 1.28f)
                {
                    EXPECT_EQ(change, 0.0f) << "point " << x << ", " << y;
                }
            }
        }
        const float centre = after[static_cast<std::size_t>(64 * size + 64)];
        // s = 0.2 at full falloff, only at the exact centre; the pick lies within a pixel of it.
        EXPECT_GT(centre * step.sign, 0.19f);
        // Multiplying by the sign folds both directions into one check: a lowered centre of -0.2
        // times -1 is tested as 0.2.
        EXPECT_LE(centre * step.sign, 0.2f);
        const float neighbour = after[static_cast<std::size_t>(64 * size + 65)];
        // One point from the centre the falloff is 1 - (1 / 1.28)², about 0.39, which gives a
        // change of about 0.078. The tolerance covers a pick that lands slightly off the centre
        // point.
        EXPECT_NEAR(neighbour * step.sign, 0.2f * (1.0f - 1.0f / (1.28f * 1.28f)), 0.005f) << "the falloff";
    }
}

TEST_F(TerrainBrush, smoothingAFlatTerrainPullsTheCentreDownByTheWeightsOverTwentyFive)
{
    setAllHeights(10.0f);
    terrainTool = Smooth;
    stroke(0.5f, 0.5f);
    // The centre's 25 samples weigh by their own falloff (r = 1.28 points); the sum is divided by 25.
    float weights = 0.0f;
    for (int dy = -2; dy <= 2; ++dy)
    {
        for (int dx = -2; dx <= 2; ++dx)
        {
            // Clamping t at 1 gives samples beyond the radius a weight of zero instead of a
            // negative one. Only the centre and its four direct neighbours count, as a diagonal
            // neighbour is already 1.41 points away.
            const float t = std::min(std::hypot(float(dx), float(dy)) / 1.28f, 1.0f);
            weights += 1.0f - t * t;
        }
    }
    // The weights sum to 1 + 4 × 0.39, about 2.56, so the average over 25 is about 1.02 and not
    // 10. The centre moves by 0.002 of that difference, from 10 to about 9.982. This is why even
    // flat ground sinks a little under the brush.
    const float expected = 10.0f + (10.0f * weights / 25.0f - 10.0f) * 1.0f * 0.2f * 0.01f;
    EXPECT_NEAR(terrain()->getHeightAtPoint(64, 64), expected, 1e-3f);
    EXPECT_LT(terrain()->getHeightAtPoint(64, 64), 10.0f);
    EXPECT_EQ(terrain()->getHeightAtPoint(60, 64), 10.0f) << "outside the radius";
}

TEST_F(TerrainBrush, paintingRaisesTheSelectedLayerLowersTheOthersInTheFlippedRowAndStaysWithinZeroToOne)
{
    // Layers are added until there are three, so the test does not depend on how many a new
    // terrain has. Layer 0 is the base and has no blend map, which leaves layers 1 and 2 to
    // compare.
    while (terrain()->getLayerCount() < 3)
        terrainEditorWindow->addTextureLayer();
    ASSERT_EQ(terrain()->getLayerCount(), 3);
    terrainTool = Paint;
    const long n = terrain()->getLayerBlendMapSize();
    Ogre::TerrainLayerBlendMap* layer1 = terrain()->getLayerBlendMap(1);
    Ogre::TerrainLayerBlendMap* layer2 = terrain()->getLayerBlendMap(2);
    // Off the middle along y by more than the square, so that the flipped row and the unflipped one differ.
    const float ty = 0.53f;
    const auto column = static_cast<Ogre::uint32>(0.5f * n);
    // Terrain y grows upwards while blend map rows count from the top. With a map of 1024, ty =
    // 0.53 gives the unflipped row 542 and the flipped row 1024 - 542 = 482.
    const auto flipped = static_cast<Ogre::uint32>(n - static_cast<long>(ty * n));
    const auto unflipped = static_cast<Ogre::uint32>(ty * n);

    // Layer 1 starts at 0.5 so that there is something for the stroke on layer 2 to take away.
    layer1->setBlendValue(column, flipped, 0.5f);
    layer1->update();
    selectedTextureLayer = 2;
    stroke(0.5f, ty);
    // At the centre F is close to 1, so one step is 0.2 × 0.5 = 0.1. Layer 2 rises from 0 to 0.1
    // and layer 1 falls from 0.5 to 0.4.
    EXPECT_NEAR(layer2->getBlendValue(column, flipped), 0.1f, 0.01f) << "K = F × s × 0.5";
    EXPECT_NEAR(layer1->getBlendValue(column, flipped), 0.4f, 0.01f);
    EXPECT_EQ(layer2->getBlendValue(column, unflipped), 0.0f) << "rows of the blend map count from the top";

    // Twelve more steps of 0.1 would take layer 2 to 1.3 and layer 1 to -0.8, so both limits are
    // passed and the exact comparisons hold.
    stroke(0.5f, ty, 12);
    EXPECT_EQ(layer2->getBlendValue(column, flipped), 1.0f) << "clamped at 1";
    EXPECT_EQ(layer1->getBlendValue(column, flipped), 0.0f) << "clamped at 0";

    // The base layer shows where the others are thin, so painting it can only lower them: three
    // steps take layer 2 from 1 to 0.7, and layer 1 stays at its limit of 0.
    selectedTextureLayer = 0;
    stroke(0.5f, ty, 3);
    EXPECT_NEAR(layer2->getBlendValue(column, flipped), 0.7f, 0.02f) << "the base layer lowers every other layer";
    EXPECT_EQ(layer1->getBlendValue(column, flipped), 0.0f);
}

TEST_F(TerrainBrush, paintingAtTheTerrainsEdgeLeavesTheRowAndColumnOutsideTheBlendMapAlone)
{
    while (terrain()->getLayerCount() < 2)
        terrainEditorWindow->addTextureLayer();
    terrainTool = Paint;
    selectedTextureLayer = 1;
    const Ogre::Vector2 corner = imagePixelOf(0.999f, 0.001f);
    // Directly, since the corner lies outside the view: x = N and the row N − 0 = N are outside the map.
    terrainEditorWindow->paint(int(corner.x), int(corner.y));
    Ogre::TerrainLayerBlendMap* layer = terrain()->getLayerBlendMap(1);
    const auto n = static_cast<Ogre::uint32>(terrain()->getLayerBlendMapSize());
    // The last column and last row are the cell nearest the corner, since a ty near 0 flips to the
    // bottom of the map. The check shows that skipping the outside cells does not skip the whole
    // stroke.
    EXPECT_GT(layer->getBlendValue(n - 1, n - 1), 0.0f) << "the point next to the corner is painted";
}

TEST_F(TerrainBrush, grassDensityChangesOnlyWithinHalfTheRadiusAndShiftThinsIt)
{
    terrainTool = Grass;
    selectedGrassType = 0;
    // No grass kinds: nothing to paint, nothing reloaded, no fault.
    stroke(0.5f, 0.5f);

    GrassData grass;
    engine.vegetationManager->addGrassData(grass);
    Forests::GrassLayer* layer = engine.vegetationManager->getGrassLayer(0);
    ASSERT_NE(layer, nullptr);
    const Forests::DensityMap& map = *layer->getDensityMap();
    stroke(0.5f, 0.5f);
    const Forests::TBounds grid(0.0f, 0.0f, 129.0f, 129.0f);
    int changed = 0;
    for (std::uint8_t value : map.cells())
        changed += value != 0;
    // Half the radius is 0.64 points, less than the distance of 1 to the nearest neighbour, so a
    // single cell may differ from zero.
    EXPECT_EQ(changed, 1) << "half of r = 1.28 points reaches the centre point only";
    // 0.1 × 255 is 25.5, stored as 25. The y coordinate is written as flipped, but at the centre
    // 128 - 64 is 64 again, so the check after the Shift stroke reads the same cell.
    EXPECT_EQ(map.getDensityByteAt(64.0f, 128.0f - 64.0f, grid), 25) << "K' = 0.1 of 255, truncated";

    stroke(0.5f, 0.5f, 1, true);
    EXPECT_LT(map.getDensityByteAt(64.0f, 64.0f, grid), 25) << "Shift thins";
}

TEST_F(TerrainBrush, aClickScattersInstancesByStrengthAndShiftDragDeletesThem)
{
    VegetationManager& vegetation = *engine.vegetationManager;
    SDetailMeshDataBrush kind;
    kind.path = "Models/missing_tree.fbx"; // kept as undrawn trees: counting needs no model
    kind.minScale = 0.5f;
    kind.maxScale = 2.0f;
    vegetation.addDetailMeshData(kind);
    terrainTool = DetailMeshes;
    selectedDetailMeshType = 0;
    const struct
    {
        float strength;
        std::size_t added;
    } cases[] = {{20.0f, 5}, {0.0f, 1}, {2.0f, 1}};
    // Instances from earlier cases stay, so the expected count accumulates: 5, then 6, then 7.
    // Even strength 0 adds one.
    std::size_t total = 0;
    for (const auto& step : cases)
    {
        brushStrength = step.strength;
        const Ogre::Vector2 at = windowPixelOf(0.5f, 0.5f);
        editor.hover(int(at.x), int(at.y));
        editor.press(SDL_BUTTON_LEFT, int(at.x), int(at.y));
        editor.release(SDL_BUTTON_LEFT, int(at.x), int(at.y));
        total += step.added;
        EXPECT_EQ(vegetation.treeLoader->getTreeCount(), total) << "strength " << step.strength;
    }

    // With Shift the release scatters nothing, and the held moves delete within size × 10 units (50 here, past
    // the scatter square's corners); a tree farther off stays.
    vegetation.addDetailMesh(kind.path, Ogre::Vector3(60.0f, 0.0f, 0.0f), 1.0f, 0.0f);
    brushSize = 5.0f;
    stroke(0.5f, 0.5f, 1, true);
    // Eight instances stood before the stroke, seven scattered ones and the one at x = 60. Only
    // the last lies beyond the 50 units the deletion reaches.
    ASSERT_EQ(vegetation.treeLoader->getTreeCount(), 1u);
    EXPECT_EQ(vegetation.treeLoader->getTrees()[0].position.x, 60.0f);
}

// Scattered instances are drawn at once: the pages they fall in, built before, are built again with them.
TEST_F(TerrainBrush, scatteredInstancesAreInBuiltBatchesAfterAFewFrames)
{
    VegetationManager& vegetation = *engine.vegetationManager;
    SDetailMeshDataBrush kind;
    kind.path = "Primitives/Cube.fbx";
    vegetation.addDetailMeshData(kind);
    terrainTool = DetailMeshes;
    selectedDetailMeshType = 0;
    // These turns let the pages be built while there are still no instances, so that the clicks
    // below have to change pages that already exist.
    editor.turns(4);
    // Counts what has gone into built pages, not what the tree loader stores. The two differ until
    // the affected pages are rebuilt.
    const auto builtInstances = [&]
    {
        std::size_t count = 0;
        for (const auto& page : vegetation.detailGeometry->getDetailLevels().front()->getPages())
            count += page.second->getInstanceCount();
        return count;
    };
    ASSERT_EQ(builtInstances(), 0u);
    ASSERT_FALSE(vegetation.detailGeometry->getDetailLevels().front()->getPages().empty()) << "pages are built";
    brushStrength = 20.0f;
    for (int click = 0; click < 2; ++click)
    {
        const Ogre::Vector2 at = windowPixelOf(0.5f, 0.5f);
        editor.hover(int(at.x), int(at.y));
        editor.press(SDL_BUTTON_LEFT, int(at.x), int(at.y));
        editor.release(SDL_BUTTON_LEFT, int(at.x), int(at.y));
    }
    // Two clicks of five instances each. The loader has them at once, while the batches need the
    // turns that follow.
    ASSERT_EQ(vegetation.treeLoader->getTreeCount(), 10u);
    editor.turns(4);
    EXPECT_EQ(builtInstances(), 10u);
}

TEST_F(TerrainBrush, tenThousandScatteredInstancesStandInsideTheBrushSquareWithScalesInRange)
{
    VegetationManager& vegetation = *engine.vegetationManager;
    SDetailMeshDataBrush kind;
    kind.path = "Models/missing_tree.fbx";
    kind.minScale = 0.5f;
    kind.maxScale = 2.0f;
    vegetation.addDetailMeshData(kind);
    terrainTool = DetailMeshes;
    brushStrength = 20.0f;
    const Ogre::Vector2 at = imagePixelOf(0.5f, 0.5f);
    // The release handler is what scatters, so it is called directly without a press: 2000 calls
    // at five instances each make 10000.
    for (int click = 0; click < 2000; ++click)
        terrainEditorWindow->onMouseUp(int(at.x), int(at.y));
    const std::vector<Forests::TreeRef> trees = vegetation.treeLoader->getTrees();
    ASSERT_EQ(trees.size(), 10000u);
    // c / 5 = 0.004 of 3000 units each way, plus one point (23.4375 units) of truncation.
    const float reach = 0.004f * 3000.0f + 3000.0f / 128.0f;
    // Both start outside the range of 0.5 to 2 on the far side, so the first tree replaces them.
    float lowest = 10.0f, highest = 0.0f;
    for (const Forests::TreeRef& tree : trees)
    {
        ASSERT_LE(std::abs(tree.position.x), reach);
        ASSERT_LE(std::abs(tree.position.z), reach);
        lowest = std::min(lowest, tree.scale);
        highest = std::max(highest, tree.scale);
    }
    EXPECT_GE(lowest, 0.5f);
    EXPECT_LE(highest, 2.0f);
    // With 10000 evenly spread draws, missing the lowest or highest 0.1 of a range 1.5 wide is
    // practically impossible, so the random scales do not make this check unsteady.
    EXPECT_LT(lowest, 0.6f) << "the whole range is used";
    EXPECT_GT(highest, 1.9f);
}

TEST_F(TerrainBrush, aSculptStrokeSwitchesDetailPagingOffUntilTheReleaseAndAReleaseWithoutStrokeLeavesIt)
{
    VegetationManager& vegetation = *engine.vegetationManager;
    ASSERT_NE(vegetation.detailGeometry, nullptr);
    terrainTool = Raise;
    const Ogre::Vector2 at = windowPixelOf(0.5f, 0.5f);
    editor.hover(int(at.x), int(at.y));
    editor.press(SDL_BUTTON_LEFT, int(at.x), int(at.y));
    EXPECT_TRUE(vegetation.detailGeometry->getDetailLevels().empty()) << "paging is off during the stroke";
    EXPECT_FALSE(vegetation.grassGeometry->isVisible());
    // The press removes the detail level that held the far range, so the distance is kept aside
    // for the release to build the level again.
    EXPECT_EQ(savedDetailDistance, 750.0f);
    editor.release(SDL_BUTTON_LEFT, int(at.x), int(at.y));
    ASSERT_EQ(vegetation.detailGeometry->getDetailLevels().size(), 1u);
    EXPECT_EQ(vegetation.detailGeometry->getDetailLevels()[0]->getFarRange(), 750.0f);
    EXPECT_TRUE(vegetation.grassGeometry->isVisible());

    // A release whose press was elsewhere restores nothing.
    vegetation.setDetailDistance(500);
    // The distance is now 500 while the last stroke had saved 750, so a release that restored
    // without a stroke would show up as 750.
    terrainEditorWindow->onMouseUp(int(at.x), int(at.y));
    EXPECT_EQ(vegetation.detailDistance, 500);
    ASSERT_EQ(vegetation.detailGeometry->getDetailLevels().size(), 1u);
    EXPECT_EQ(vegetation.detailGeometry->getDetailLevels()[0]->getFarRange(), 500.0f);
}

TEST_F(TerrainBrush, theGizmoIsAThirtyThreeVertexFanOfTenTimesTheSizeAndTheSettingsToolHidesIt)
{
    const Ogre::Vector2 at = imagePixelOf(0.5f, 0.5f);
    terrainTool = Settings;
    // The gizmo is made on demand by the first updateBrush, so nothing exists before it.
    ASSERT_EQ(brushNode, nullptr);
    terrainEditorWindow->updateBrush(int(at.x), int(at.y));
    ASSERT_NE(brushNode, nullptr) << "the first move makes the gizmo even in Settings";
    EXPECT_EQ(brushNode->getName(), "terrainBrushNode_gizmo");
    EXPECT_EQ(brushObject->getName(), "terrainBrush_gizmo");
    terrainEditorWindow->updateBrush(int(at.x), int(at.y));
    EXPECT_FALSE(brushObject->isVisible()) << "later moves in Settings hide it";

    terrainTool = Raise;
    terrainEditorWindow->updateBrush(int(at.x), int(at.y));
    EXPECT_TRUE(brushObject->isVisible());
    ASSERT_EQ(brushObject->getSections().size(), 1u);
    const Ogre::RenderOperation* fan = brushObject->getSections()[0]->getRenderOperation();
    EXPECT_EQ(fan->operationType, Ogre::RenderOperation::OT_TRIANGLE_FAN);
    EXPECT_EQ(fan->vertexData->vertexCount, 34u) << "the centre and 33 rim vertices";
    EXPECT_EQ(brushObject->getSections()[0]->getMaterialName(), "TerrainBrushMaterial");
    // The rim lies 20 units (size 2 × 10) around the centre.
    const Ogre::AxisAlignedBox box = brushObject->getBoundingBox();
    // The box spans the whole circle, twice the radius of 20.
    EXPECT_NEAR(box.getSize().x, 40.0f, 0.1f);
    EXPECT_NEAR(box.getSize().z, 40.0f, 0.1f);

    terrainEditMode = false;
    editor.motion(int(at.x) + 1, int(at.y));
    EXPECT_FALSE(brushObject->isVisible()) << "out of edit mode the scene view hides the brush";

    // A new scene destroys the brush with the rest of the scene; the next move must not reach the freed gizmo.
    editor.window->sceneModified = false;
    editor.window->newScene();
    editor.turns(1);
    editor.motion(int(at.x), int(at.y));
    // Edit mode is still off, so this move makes no new gizmo. Both globals must be null, because
    // anything else would point into the destroyed scene.
    EXPECT_EQ(brushNode, nullptr);
    EXPECT_EQ(brushObject, nullptr);
    EXPECT_FALSE(engine.sceneManager->hasSceneNode("terrainBrushNode_gizmo"));
}

TEST_F(TerrainBrush, editModeTakesTheLeftButtonFromTheSelectionToolsAndANewSceneEndsIt)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::Entity* entity = scene->createEntity("Crate", Ogre::SceneManager::PT_CUBE);
    entity->setQueryFlags(2);
    Ogre::SceneNode* crate = scene->getRootSceneNode()->createChildSceneNode("Crate");
    // Ogre's prefab cube is 100 units wide, so it becomes 10 here, and a height of 5 puts its
    // underside at y = 0. It stands at the centre, where both strokes click.
    crate->setScale(Ogre::Vector3(0.1f));
    crate->setPosition(0.0f, 5.0f, 0.0f);
    crate->attachObject(entity);
    editor.turns(1);
    selectionManager->tool = TransformTool::Select;
    terrainTool = Raise;

    terrainEditMode = true;
    stroke(0.5f, 0.5f);
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty()) << "the brush had the click";
    // An empty selection alone could also mean that the click was lost. The raised centre proves
    // that the brush received it.
    EXPECT_GT(terrain()->getHeightAtPoint(64, 64), 0.0f);

    terrainEditMode = false;
    stroke(0.5f, 0.5f);
    ASSERT_EQ(selectionManager->getSelectedObjects().size(), 1u) << "the selection tools have it again";
    EXPECT_EQ(selectionManager->getSelectedObjects()[0], crate);

    terrainEditMode = true;
    editor.window->sceneModified = false;
    editor.window->newScene();
    editor.turns(1);
    EXPECT_FALSE(terrainEditMode);
}

namespace
{
// Binary mode keeps line endings untouched, so the comparison is byte for byte. A file that cannot
// be opened yields an empty string, which is why the caller checks the terrain bytes for
// emptiness.
std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}

TEST_F(TerrainBrush, aSculptedAndPaintedSceneSavesAndLoadsBackToTheSameBytesOfSceneAndTerrain)
{
    VegetationManager& vegetation = *engine.vegetationManager;
    while (terrain()->getLayerCount() < 2)
        terrainEditorWindow->addTextureLayer();
    GrassData grass;
    grass.swayLength = 0.3f;
    vegetation.addGrassData(grass);
    SDetailMeshDataBrush kind;
    kind.path = "Models/missing_tree.fbx";
    vegetation.addDetailMeshData(kind);
    // One stroke per kind of edit, so the saved files hold heights, blend weights, grass density
    // and instances together.
    const struct
    {
        int tool;
        float tx;
    } strokes[] = {{Raise, 0.5f}, {Smooth, 0.501f}, {Paint, 0.49f}, {Grass, 0.5f}, {DetailMeshes, 0.5f}};
    selectedTextureLayer = 1;
    for (const auto& step : strokes)
    {
        terrainTool = step.tool;
        stroke(step.tx, 0.5f, 2);
    }
    ASSERT_GT(vegetation.treeLoader->getTreeCount(), 0u);

    const std::string first = editor.project + "Assets/First.scene";
    const std::string second = editor.project + "Assets/Second.scene";
    SceneSerializer().SaveScene(engine.sceneManager, first);
    const std::string sceneBytes = readBytes(first);
    // Both files are read into memory before the scene is opened and saved again, because the
    // terrain file may be overwritten by the second save.
    const std::string terrainBytes = readBytes(terrainFile);
    ASSERT_FALSE(terrainBytes.empty());

    editor.window->openScene(first);
    editor.turns(2);
    ASSERT_NE(terrain(), nullptr);
    EXPECT_GT(terrain()->getHeightAtPoint(64, 64), 0.0f) << "the sculpted terrain came back";
    SceneSerializer().SaveScene(engine.sceneManager, second);
    // EXPECT_TRUE on the comparison, rather than EXPECT_EQ, keeps a mismatch from printing both
    // files in full.
    EXPECT_TRUE(readBytes(second) == sceneBytes) << "the scene file";
    EXPECT_TRUE(readBytes(terrainFile) == terrainBytes) << "the terrain file";
}
