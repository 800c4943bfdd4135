/*
 * Prepares an editor session with a loaded terrain and a camera looking down on it, and lets tests
 * paint with the pointer at terrain coordinates. A stroke goes from terrain space through the
 * camera's matrices to an image pixel, then by the scene view's offset to a window pixel, where
 * mouse events are sent. The session must be started before anything else is touched, and the
 * terrain loaded before the camera is placed and the turns are run.
 */
#include "TerrainFixture.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>
#include <Terrain/OgreTerrain.h>

#include <cmath>
#include <filesystem>

void TerrainTest::SetUp()
{
    ASSERT_TRUE(editor.start());
    editor.turns(3);
    std::filesystem::create_directories(editor.project + "Assets/Terrains");
    terrainFile = editor.project + "Assets/Terrains/Brush.terrain";
    // As a new scene starts the paging.
    if (!engine.vegetationManager->detailGeometry)
    {
        engine.vegetationManager->initPagedGeometry();
        engine.vegetationManager->setCamera(editorCamera);
    }
    ASSERT_EQ(engine.vegetationManager->loadTerrain(0, 0, terrainFile), "Terrains/Brush.terrain");
    ASSERT_NE(terrain(), nullptr);
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(0.0f, 400.0f, 0.0f);
    // Turning by -90 degrees about X swings the camera's default view along -Z to -Y, with -Z at
    // the top of the image.
    cameraNode->setOrientation(Ogre::Quaternion(Ogre::Degree(-90.0f), Ogre::Vector3::UNIT_X));
    editor.turns(2);
}

void TerrainTest::TearDown()
{
    // The flag is global and outlives the session, so the next test would otherwise start in edit
    // mode.
    terrainEditMode = false;
    editor.stop();
}

Ogre::Terrain* TerrainTest::terrain() const
{
    return engine.vegetationManager->getTerrain();
}

Ogre::Vector2 TerrainTest::imagePixelOf(float tx, float ty) const
{
    Ogre::Vector3 world;
    terrain()->convertPosition(Ogre::Terrain::TERRAIN_SPACE, Ogre::Vector3(tx, ty, 0.0f), Ogre::Terrain::WORLD_SPACE,
                               world);
    // The conversion was made at height 0; the real ground height is put in so that a point on a
    // raised slope projects to where it is seen.
    world.y = terrain()->getHeightAtWorldPosition(world);
    // Ogre's matrix-by-vector product divides by w, so the result already runs from -1 to 1 across
    // the image.
    const Ogre::Vector3 clip = editorCamera->getProjectionMatrix() * (editorCamera->getViewMatrix() * world);
    const Ogre::Viewport* viewport = editorCamera->getViewport();
    // Pixel rows grow downwards, so y is flipped. In an 800 by 600 viewport, clip (0, 0) gives
    // (400, 300) and clip (0.5, 0.5) gives (600, 150).
    return Ogre::Vector2(std::round((clip.x * 0.5f + 0.5f) * viewport->getActualWidth()),
                         std::round((0.5f - clip.y * 0.5f) * viewport->getActualHeight()));
}

Ogre::Vector2 TerrainTest::windowPixelOf(float tx, float ty) const
{
    const Ogre::Vector2 image = imagePixelOf(tx, ty);
    return Ogre::Vector2(sceneViewWindow->getImageX() + image.x, sceneViewWindow->getImageY() + image.y);
}

void TerrainTest::stroke(float tx, float ty, int moves, bool shift)
{
    // The spot is worked out once, before painting, so ground that rises during the stroke does
    // not shift the pointer.
    const Ogre::Vector2 at = windowPixelOf(tx, ty);
    const int x = int(at.x), y = int(at.y);
    if (shift)
        editor.key(SDL_SCANCODE_LSHIFT, true);
    editor.hover(x, y);
    editor.press(SDL_BUTTON_LEFT, x, y);
    // Every move paints once, at the same spot.
    for (int move = 0; move < moves; ++move)
        editor.motion(x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    if (shift)
        editor.key(SDL_SCANCODE_LSHIFT, false);
}

void TerrainTest::setAllHeights(float height)
{
    const long size = terrain()->getSize();
    for (long y = 0; y < size; ++y)
    {
        for (long x = 0; x < size; ++x)
            terrain()->setHeightAtPoint(x, y, height);
    }
    // One synchronous update after the loop brings the derived terrain data up to date with all
    // the points, 129 * 129 = 16641 of them for the fixture's terrain.
    terrain()->update(true);
}
