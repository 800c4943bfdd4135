#pragma once

#include <OgreCommon.h>

namespace Ogre
{
class Terrain;
}

// Showing height edits on an OGRE terrain. A terrain of more than 129 points keeps its full-detail vertices in
// several blocks, and OGRE 1.12 hands every block the edited rectangle, cut to the block; a block the rectangle
// misses gets an empty rectangle at (0, 0), which OGRE's own check refuses unless the block starts there. So
// `Terrain::update` is given only rectangles that meet every block (the whole terrain), and a brush step writes
// the blocks it touches itself.
class TerrainGeometry
{
public:
    // Shows the heights written into the points of `rect` (point space, right and bottom exclusive) at full detail
    // at once, and marks the whole terrain changed (so that it saves and any later update is one OGRE accepts).
    // Coarser levels, normals and morphing follow at `finishEdit`.
    static void showHeights(Ogre::Terrain& terrain, const Ogre::Rect& rect);
    // Brings the whole terrain up to date with its heights: every level of detail, the normal map and morphing.
    static void finishEdit(Ogre::Terrain& terrain);
};
