#pragma once

#include "Support/Editor/EditorSession.h"

#include <OgreVector.h>

#include <gtest/gtest.h>

#include <string>

namespace Ogre
{
class Terrain;
}

// The running editor with a new flat terrain "Terrains/Brush.terrain" (129 points, 3000 units wide, centred on the
// origin) and the editor camera looking straight down at its centre.
class TerrainTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Ogre::Terrain* terrain() const;
    // The window pixel that shows the terrain point at terrain-space (tx, ty) (0 to 1 each way).
    Ogre::Vector2 windowPixelOf(float tx, float ty) const;
    // The same point in scene-image pixels, as the brush operations take them.
    Ogre::Vector2 imagePixelOf(float tx, float ty) const;
    // A stroke through the scene view with the real pointer: press, `moves` one-pixel moves, release.
    void stroke(float tx, float ty, int moves = 1, bool shift = false);
    void setAllHeights(float height);

    EditorSession editor;
    std::string terrainFile; // full path
};
