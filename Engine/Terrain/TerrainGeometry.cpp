#include "Engine/Terrain/TerrainGeometry.h"

#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainQuadTreeNode.h>

namespace
{
// The quad-tree depth of the nodes that hold the full-detail vertex blocks: what OGRE's distribution of vertex data
// gives for the terrain's size (blocks of at most TERRAIN_MAX_BATCH_SIZE points along a side, the finest first).
Ogre::uint16 fullDetailDepth(const Ogre::Terrain& terrain)
{
    const long cells = terrain.getSize() - 1;
    const long splits = cells / (Ogre::Terrain::TERRAIN_MAX_BATCH_SIZE - 1);
    Ogre::uint16 depth = 0;
    while ((1L << depth) < splits)
        ++depth;
    return depth;
}

void showAt(Ogre::TerrainQuadTreeNode* node, Ogre::uint16 depth, Ogre::uint16 target, long cells,
            const Ogre::Rect& rect)
{
    // Nodes share their edge points: a node covers [offset, offset + cells] in both directions.
    const long left = node->getXOffset(), top = node->getYOffset();
    if (rect.left > left + cells || rect.right <= left || rect.top > top + cells || rect.bottom <= top)
        return;
    if (depth == target)
    {
        // The nodes below this one use its block, so its own update reaches no other block.
        node->updateVertexData(true, false, rect, false);
        return;
    }
    if (node->isLeaf())
        return;
    for (unsigned short child = 0; child < 4; ++child)
        showAt(node->getChild(child), static_cast<Ogre::uint16>(depth + 1), target, cells / 2, rect);
}
}

void TerrainGeometry::showHeights(Ogre::Terrain& terrain, const Ogre::Rect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0 || !terrain.getQuadTree())
        return;
    terrain.dirty();
    showAt(terrain.getQuadTree(), 0, fullDetailDepth(terrain), terrain.getSize() - 1, rect);
}

void TerrainGeometry::finishEdit(Ogre::Terrain& terrain)
{
    terrain.dirty();
    // In the background apart from the vertex blocks, which the whole rectangle meets.
    terrain.update(false);
}
