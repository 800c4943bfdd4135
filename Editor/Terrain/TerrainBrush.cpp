/*
 * Turns mouse positions over the scene view into edits of the terrain: sculpted heights, painted
 * texture layers, grass density and scattered detail meshes, plus the brush outline. A press
 * prepares a sculpting stroke, each paint step changes the data around the picked point, and the
 * release settles the heights and brings vegetation back. The steps share the current tool, brush
 * size and strength, which are read afresh at each step, so a change takes effect in the middle of
 * a stroke. A ray pick comes first in every edit, and a miss changes nothing.
 */
#include "Editor/Terrain/TerrainEditorWindow.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/TerrainGeometry.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/DensityMap.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/GrassLoader.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Libraries/Forests/TreeLoader2D.h"

#include <OgreCamera.h>
#include <OgreManualObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainGroup.h>
#include <Terrain/OgreTerrainLayerBlendMap.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The detail distance from before the stroke: written on press, read back on release, and
// meaningful only while strokeStarted is set.
float savedDetailDistance = 0.0f;
// Both belong to the scene manager and are only borrowed here, so call forgetBrushOutside before
// using them.
Ogre::SceneNode* brushNode = nullptr;
Ogre::ManualObject* brushObject = nullptr;

namespace
{
// Clearing or replacing the scene destroys the brush with the rest of it: forget pointers that the current scene
// no longer holds, and an object that lost its node, so that the next move makes both again.
void forgetBrushOutside(Ogre::SceneManager* scene)
{
    if (!brushNode && !brushObject)
        return;
    // The lookup goes by name and the result is compared by address, so a pointer that may be
    // stale is never followed. With no scene both tests are false and the pointers are simply
    // forgotten.
    const bool nodeThere = scene && scene->hasSceneNode("terrainBrushNode_gizmo") &&
                           scene->getSceneNode("terrainBrushNode_gizmo") == brushNode;
    const bool objectThere = scene && scene->hasManualObject("terrainBrush_gizmo") &&
                             scene->getManualObject("terrainBrush_gizmo") == brushObject;
    if (nodeThere && objectThere)
        return;
    // Reached when only one of the pair is left. It has to go, because its name would still be
    // taken when updateBrush creates both again.
    if (objectThere)
        scene->destroyManualObject(brushObject);
    if (nodeThere)
        scene->destroySceneNode(brushNode);
    brushNode = nullptr;
    brushObject = nullptr;
}

// The brush values of the current globals: c the half width of the visited square and r the falloff radius (both
// in terrain space, 0 to 1 across the terrain), s the strength.
struct BrushValues
{
    float c;
    float r;
    float s;
};

// Brush size 20 and strength 5 give c = 0.2, r = 0.1 and s = 0.5. As r is half of c, the falloff
// reaches zero halfway from the centre to the side of the visited square.
BrushValues brushValues()
{
    BrushValues values;
    values.c = brushSize / 100.0f;
    values.r = static_cast<float>(static_cast<double>(values.c) * 0.5);
    values.s = brushStrength / 10.0f;
    return values;
}

float falloff(float distance, float radius)
{
    const float t = radius > 0.0f ? std::min(distance / radius, 1.0f) : 1.0f;
    return static_cast<float>(1.0 - static_cast<double>(t * t));
}

// Where the ray under a pixel meets the terrain; the other fields mean something only when hit is
// true.
struct Pick
{
    bool hit = false;
    Ogre::Terrain* terrain = nullptr;
    Ogre::Vector3 world = Ogre::Vector3::ZERO;
    float tx = 0.0f; // terrain space
    float ty = 0.0f;
};

// Takes pixels counted from the viewport's top-left corner and scales them to the 0 to 1 range
// that the camera ray expects. Without a terrain group, a camera or a viewport it reports a miss,
// so callers need to test only hit.
Pick pickTerrain(int x, int y)
{
    Pick pick;
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation || !vegetation->terrainGroup || !editorCamera || !editorCamera->getViewport())
        return pick;
    const Ogre::Viewport* viewport = editorCamera->getViewport();
    const Ogre::Ray ray = editorCamera->getCameraToViewportRay(
        static_cast<float>(x) / static_cast<float>(viewport->getActualWidth()),
        static_cast<float>(y) / static_cast<float>(viewport->getActualHeight()));
    const Ogre::TerrainGroup::RayResult result = vegetation->terrainGroup->rayIntersects(ray);
    if (!result.hit || !result.terrain)
        return pick;
    pick.hit = true;
    pick.terrain = result.terrain;
    pick.world = result.position;
    Ogre::Vector3 local;
    // World to terrain space: x and y become fractions across this terrain, which callers multiply
    // by the size of whichever grid they edit.
    result.terrain->getTerrainPosition(result.position, &local);
    pick.tx = local.x;
    pick.ty = local.y;
    return pick;
}

// True for the tools that change heights; these alone hide the vegetation during a stroke and need
// finishSculpting after it.
bool sculptTool()
{
    return terrainTool == Raise || terrainTool == Lower || terrainTool == Smooth;
}

bool shiftHeld()
{
    return mainWindow && mainWindow->leftShiftHeld;
}

// Takes a grid point, with the height as the third component, as OGRE's point space has it; the
// result has the height in y.
Ogre::Vector3 pointToWorld(Ogre::Terrain* terrain, long x, long y, float height)
{
    Ogre::Vector3 world;
    terrain->convertPosition(Ogre::Terrain::POINT_SPACE, Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), height),
                             Ogre::Terrain::WORLD_SPACE, world);
    return world;
}

// Skips a node that is no game object, and one already in the wanted state, so calling it on every
// brush move costs little.
void setNodeEnabled(Ogre::SceneNode* node, bool enabled)
{
    GameObject* object = asGameObject(node);
    if (object && object->enabledSelf != enabled)
        object->setEnabled(enabled, true, false, true);
}
}

// Completes what paint began with showHeights. It runs on press as well as on release, so a stroke
// whose release never arrived is completed before the next one starts.
void TerrainEditorWindow::finishSculpting()
{
    // The terrain may have gone with its scene since the stroke.
    VegetationManager* vegetation = engine.vegetationManager;
    // The remembered pointer is compared with the current terrain before it is used, since it may
    // point at one that is gone.
    if (sculptedTerrain && vegetation && vegetation->getTerrain() == sculptedTerrain)
        TerrainGeometry::finishEdit(*sculptedTerrain);
    // Cleared even when nothing was finished, so a second call does nothing.
    sculptedTerrain = nullptr;
}

void TerrainEditorWindow::onMouseDown()
{
    // Comes before the edit mode test, so a stroke is also completed when the mode was switched
    // off in the meantime.
    finishSculpting();
    if (!terrainEditMode)
        return;
    if (selectionManager)
        selectionManager->selectObject(nullptr, false, true, nullptr);
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation || !sculptTool())
        return;
    // Paging would re-place the detail meshes and grass at every move of the stroke; both come back on release.
    if (vegetation->detailGeometry)
    {
        savedDetailDistance = static_cast<float>(vegetation->detailDistance);
        vegetation->setDetailDistance(0);
        strokeStarted = true;
    }
    if (vegetation->grassGeometry)
        vegetation->grassGeometry->setVisible(false);
}

void TerrainEditorWindow::onMouseUp(int x, int y)
{
    finishSculpting();
    if (!terrainEditMode)
        return;
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation)
        return;
    // Meshes are placed once per click, on release; with Shift held the tool deletes instead,
    // which paint does while the mouse moves.
    if (terrainTool == DetailMeshes && !shiftHeld())
    {
        const Pick pick = pickTerrain(x, y);
        if (pick.hit)
        {
            const BrushValues brush = brushValues();
            const float n = static_cast<float>(pick.terrain->getSize() - 1);
            // The cast drops the fraction: s = 0.5 gives 2 meshes, s = 0.8 gives 2 and s = 1 gives
            // 3.
            const int count = static_cast<int>(2.0f * brush.s + 1.0f);
            const float spread = brush.c / 5.0f;
            for (int i = 0; i < count; ++i)
            {
                const float a = vegetation->randomUnit();
                const float b = vegetation->randomUnit();
                // Maps the random number to an offset from -spread to +spread around the hit. With
                // c = 0.2 the spread is 0.04; on a terrain of 513 points (n = 512) with tx = 0.5,
                // a = 0 gives point 235 and a = 0.5 gives point 256.
                const long px = static_cast<long>(((spread - -spread) * a + -spread + pick.tx) * n);
                const long py = static_cast<long>(((spread - -spread) * b + -spread + pick.ty) * n);
                const float height = pick.terrain->getHeightAtPoint(px, py);
                const Ogre::Vector3 world = pointToWorld(pick.terrain, px, py, height);
                vegetation->addDetailMeshAt(selectedDetailMeshType, world);
                // A page that is built already shows a new instance only once it is built again.
                if (vegetation->detailGeometry)
                    vegetation->detailGeometry->reloadGeometryPage(world);
            }
            if (count > 0 && mainWindow)
                mainWindow->sceneModified = true;
        }
    }
    if (sculptTool())
    {
        // A release that ends no stroke (the press was outside the scene view) leaves the paging as it is.
        if (vegetation->detailGeometry && strokeStarted)
            vegetation->setDetailDistance(static_cast<int>(savedDetailDistance));
        strokeStarted = false;
        if (vegetation->grassGeometry)
        {
            // finishSculpting has already run above, so the grass is rebuilt after the stroke's
            // heights are settled.
            vegetation->grassGeometry->setVisible(true);
            vegetation->grassGeometry->reloadGeometry();
        }
    }
}

// Applies one brush step at the pixel. It chooses the grid that suits the tool, visits the square
// of points around the hit, changes each by its falloff, and then passes the result on to the
// terrain. Steps add up, so holding the brush in place keeps strengthening the effect.
void TerrainEditorWindow::paint(int x, int y)
{
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation || !vegetation->getTerrain())
        return;
    const Pick pick = pickTerrain(x, y);
    if (!pick.hit)
        return;
    Ogre::Terrain* terrain = pick.terrain;
    const BrushValues brush = brushValues();
    const bool shift = shiftHeld();

    if (terrainTool == DetailMeshes)
    {
        // Without Shift this tool does its work in onMouseUp, so there is nothing to do here.
        if (!shift || !vegetation->treeLoader)
            return;
        const float n = static_cast<float>(terrain->getSize() - 1);
        const long px = static_cast<long>(pick.tx * n);
        const long py = static_cast<long>(pick.ty * n);
        const Ogre::Vector3 centre = pointToWorld(terrain, px, py, terrain->getHeightAtPoint(px, py));
        // The radius is in world units and matches the outline from updateBrush: size 20 gives 0.2
        // * 1000 = 200 here and 20 * 10 = 200 there. A step that removes nothing neither rebuilds
        // pages nor marks the scene as modified.
        if (!vegetation->treeLoader->deleteTrees(centre, brush.c * 1000.0f).empty())
        {
            if (vegetation->detailGeometry)
                vegetation->detailGeometry->reloadGeometry();
            if (mainWindow)
                mainWindow->sceneModified = true;
        }
        return;
    }

    const int layerCount = terrain->getLayerCount();
    const int layer = selectedTextureLayer;
    const int grass = selectedGrassType;
    // Layer 0 is the base and has no blend map. Choosing it leaves this null, so the Paint case
    // lowers every map and the base shows through.
    Ogre::TerrainLayerBlendMap* selectedMap =
        terrainTool == Paint && layer > 0 && layer < layerCount ? terrain->getLayerBlendMap(static_cast<Ogre::uint8>(layer))
                                                                : nullptr;
    // The number of steps across the terrain: blend map texels for Paint, otherwise the intervals
    // between height points. Dividing a grid index by n leads back to terrain space.
    const float n = terrainTool == Paint ? static_cast<float>(terrain->getLayerBlendMapSize())
                                         : static_cast<float>(terrain->getSize() - 1);
    const long bound = static_cast<long>(n);
    // The square includes both ends and is cut at the terrain's edges. With n = 512, c = 0.2 and
    // tx = 0.5 it runs from 153 to 358; with tx = 0.1 the left end would be negative and becomes
    // 0.
    const long x0 = std::max(static_cast<long>((pick.tx - brush.c) * n), 0L);
    const long x1 = std::min(static_cast<long>((pick.tx + brush.c) * n), bound);
    const long y0 = std::max(static_cast<long>((pick.ty - brush.c) * n), 0L);
    const long y1 = std::min(static_cast<long>((pick.ty + brush.c) * n), bound);

    Forests::GrassLayer* grassLayer = nullptr;
    if (terrainTool == Grass && vegetation->grassLoader && grass >= 0 &&
        static_cast<std::size_t>(grass) < vegetation->grassLoader->getLayers().size())
        grassLayer = vegetation->grassLoader->getLayers()[static_cast<std::size_t>(grass)].get();
    // The Grass case below uses the layer and its density map without testing them again.
    if (terrainTool == Grass && (!grassLayer || !grassLayer->getDensityMap()))
        return;

    // Measured in terrain space, the same unit as the brush radius, so the brush covers the same
    // area whichever grid is edited.
    const auto distanceAt = [&](long px, long py)
    {
        const float dx = static_cast<float>(px) / n - pick.tx;
        const float dy = static_cast<float>(py) / n - pick.ty;
        return std::sqrt(dx * dx + dy * dy);
    };

    // Heights are read and written in place, in the scan order, as the terrain's own point lookup would: a large
    // terrain's step touches a few hundred thousand points, and the lookup's clamping and dirtying cost most of it.
    float* heights = terrain->getHeightData();
    // Points per row, thus the stride in heights: point (px, py) is at py * points + px.
    const long points = terrain->getSize();
    // The smoothing weight is the sample's own falloff, the same for every point that reaches the sample.
    const long weightLeft = x0 - 2, weightTop = y0 - 2, weightWidth = x1 - x0 + 5;
    std::vector<float> weights;
    // The table reaches two samples past the square on each side, for the 5 by 5 window of its
    // outermost points; columns 153 to 358 need 210. An empty square is skipped, as its size could
    // come out negative.
    if (terrainTool == Smooth && x1 >= x0 && y1 >= y0)
    {
        weights.resize(static_cast<std::size_t>(weightWidth * (y1 - y0 + 5)));
        for (long yy = weightTop; yy <= y1 + 2; ++yy)
            for (long xx = weightLeft; xx <= x1 + 2; ++xx)
                weights[static_cast<std::size_t>((yy - weightTop) * weightWidth + (xx - weightLeft))] =
                    falloff(distanceAt(xx, yy), brush.r);
    }

    bool changed = false;
    for (long py = y0; py <= y1; ++py)
    {
        for (long px = x0; px <= x1; ++px)
        {
            const float f = falloff(distanceAt(px, py), brush.r);
            switch (terrainTool)
            {
            case Raise:
            case Lower:
            {
                float& h = heights[py * points + px];
                // Shift swaps the direction: Raise with Shift lowers, and Lower with Shift raises.
                const bool up = (terrainTool == Raise) != shift;
                h = up ? h + f * brush.s : h - f * brush.s;
                changed = true;
                break;
            }
            case Smooth:
            {
                float& h = heights[py * points + px];
                float sum = 0.0f;
                for (long yy = py - 2; yy <= py + 2; ++yy)
                {
                    // The samples past the terrain's edges are its edge points, as the point lookup clamps.
                    const long cy = std::clamp(yy, 0L, points - 1);
                    // The weight index uses the unclamped yy and px, because the table has a
                    // margin; only the height lookup is clamped to the terrain.
                    const float* weight = &weights[static_cast<std::size_t>((yy - weightTop) * weightWidth +
                                                                            (px - 2 - weightLeft))];
                    for (long xx = px - 2; xx <= px + 2; ++xx)
                        sum += heights[cy * points + std::clamp(xx, 0L, points - 1)] * *weight++;
                }
                const float target = sum / 25.0f;
                // Moves the height a small part of the way to the target: at the centre with s =
                // 0.5 that is 0.5 percent of the gap per step.
                h = (target - h) * f * brush.s * 0.01f + h;
                changed = true;
                break;
            }
            case Paint:
            {
                const float k = static_cast<float>(static_cast<double>(f * brush.s) * 0.5);
                const long row = bound - py; // blend maps count rows from the top
                // The scan runs from 0 to n inclusive, but a blend map has only n texels each way.
                // So px = n, and py = 0 whose row would be n, have no texel and are passed over.
                if (px < 0 || px >= bound || row < 0 || row >= bound)
                    break;
                for (int j = 1; j < layerCount; ++j)
                {
                    Ogre::TerrainLayerBlendMap* map = terrain->getLayerBlendMap(static_cast<Ogre::uint8>(j));
                    const float v = map->getBlendValue(static_cast<Ogre::uint32>(px), static_cast<Ogre::uint32>(row));
                    // What the chosen layer gains, the others lose by the same amount, each kept
                    // within 0 to 1; this lets the chosen one show instead of being covered by
                    // later layers.
                    const float value = map == selectedMap ? v + k : v - k;
                    map->setBlendValue(static_cast<Ogre::uint32>(px), static_cast<Ogre::uint32>(row),
                                       std::max(std::min(value, 1.0f), 0.0f));
                }
                changed = true;
                break;
            }
            case Grass:
            {
                // Grass uses half of the usual radius, so its k replaces the f computed above: c =
                // 0.2 gives r = 0.1 and a grass radius of 0.05.
                const float halfRadius = static_cast<float>(static_cast<double>(brush.r) * 0.5);
                const float k = falloff(distanceAt(px, py), halfRadius) * brush.s * 0.5f;
                Forests::DensityMap& map = *grassLayer->getDensityMap();
                // Bounds as wide as the number of height points (513 for n = 512), so that point
                // indices serve directly as map coordinates. The z index is flipped, as the map's
                // rows run opposite to the terrain's.
                const Forests::TBounds grid(0.0f, 0.0f, n + 1.0f, n + 1.0f);
                const float cx = static_cast<float>(px);
                const float cz = static_cast<float>(bound - py);
                const float v = map.getDensityAt(cx, cz, grid);
                if (!shift)
                {
                    // Written only if the density really rises, so points beyond the falloff,
                    // where k is 0, and points already full are left alone.
                    const float value = std::max(std::min(v + k, 1.0f), 0.0f);
                    if (value > v)
                        map.setDensityAt(cx, cz, grid, value);
                }
                else
                {
                    const float value = std::max(std::min(v - k, 1.0f), 0.0f);
                    if (value < v)
                        map.setDensityAt(cx, cz, grid, value);
                }
                // Only x and z of this conversion are kept; the height is looked up next, and the
                // position then selects the grass page to rebuild.
                Ogre::Vector3 world = pointToWorld(terrain, px, py, 0.0f);
                world.y = terrain->getHeightAtWorldPosition(world.x, pick.world.y, world.z);
                if (vegetation->grassGeometry)
                    vegetation->grassGeometry->reloadGeometryPage(world);
                changed = true;
                break;
            }
            default:
                break;
            }
        }
    }

    if (terrainTool == Paint)
    {
        // The values set above reach the blend textures only through update(); the loop starts at
        // 1 because the base layer has no map.
        for (int j = 1; j < layerCount; ++j)
            terrain->getLayerBlendMap(static_cast<Ogre::uint8>(j))->update();
        terrain->update(false);
    }
    else if (changed && sculptTool())
    {
        // The rectangle's right and bottom are exclusive, hence the + 1: points 153 to 358 are
        // passed as 153 to 359. Remembering the terrain lets finishSculpting do the rest when the
        // stroke ends.
        TerrainGeometry::showHeights(*terrain, Ogre::Rect(x0, y0, x1 + 1, y1 + 1));
        sculptedTerrain = terrain;
    }
    if (changed && mainWindow)
        mainWindow->sceneModified = true;
}

void TerrainEditorWindow::updateBrush(int x, int y)
{
    forgetBrushOutside(engine.sceneManager);
    if (terrainTool == Settings && brushNode)
    {
        setNodeEnabled(brushNode, false);
        return;
    }
    VegetationManager* vegetation = engine.vegetationManager;
    Ogre::SceneManager* scene = engine.sceneManager;
    if (!vegetation || !vegetation->getTerrain() || !scene)
        return;
    const float radius = brushSize * 10.0f;
    // Node and object are made together and forgotten together, so a node that exists implies an
    // object to redraw.
    if (!brushNode)
    {
        brushNode = scene->getRootSceneNode()->createChildSceneNode("terrainBrushNode_gizmo");
        brushObject = scene->createManualObject("terrainBrush_gizmo");
        brushObject->setCastShadows(false);
        brushNode->attachObject(brushObject);
    }
    else
    {
        setNodeEnabled(brushNode, true);
    }
    brushObject->clear();
    brushObject->begin("TerrainBrushMaterial", Ogre::RenderOperation::OT_TRIANGLE_FAN, "Editor");
    const Pick pick = pickTerrain(x, y);
    // On a miss no vertices are added and no outline shows, but the section must still be ended,
    // or the next begin would fail.
    if (pick.hit)
    {
        Ogre::TerrainGroup* group = vegetation->terrainGroup;
        const Ogre::Vector3 hit = pick.world;
        brushObject->position(hit.x, group->getHeightAtWorldPosition(hit), hit.z);
        // A fan of 33 rim points around the centre: 0.03125 is 1/32 of a turn, so i = 8 is a
        // quarter turn and i = 32 repeats the first point to close the circle.
        for (int i = 0; i <= 32; ++i)
        {
            const float angle = static_cast<float>(i) * 6.283185f * 0.03125f;
            const float dx = std::cos(angle) * radius;
            const float dz = std::sin(angle) * radius;
            const Ogre::Vector3 rim(hit.x - dx, hit.y, hit.z - dz);
            // Each rim point takes the terrain height at its own place, so the outline follows
            // hills and hollows.
            brushObject->position(rim.x, group->getHeightAtWorldPosition(rim), rim.z);
        }
    }
    brushObject->end();
}

// Only disables the node; the next updateBrush can enable it again without creating anything.
// Stale pointers are dropped first, since the scene may have been replaced.
void TerrainEditorWindow::hideBrush()
{
    forgetBrushOutside(engine.sceneManager);
    if (brushNode)
        setNodeEnabled(brushNode, false);
}
