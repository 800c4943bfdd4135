/*
 * Keeps a flat list of trees in the order they were added and serves page loads from it. A grid
 * maps each page cell to indices into that list; adding or deleting only marks it dirty, and the
 * next page load rebuilds it. Heights are not stored but asked for whenever trees are listed or
 * loaded. Changes here do not touch pages that are already loaded.
 */
#include "Libraries/Forests/TreeLoader2D.h"

#include "Libraries/Forests/PagedGeometry.h"

#include <OgreQuaternion.h>

#include <cmath>

namespace Forests
{
TreeLoader2D::TreeLoader2D(PagedGeometry* owner, const TBounds& treeBounds) : geometry(owner), bounds(treeBounds)
{
    if (geometry)
        geometry->setBounds(bounds);
}

bool TreeLoader2D::addTree(Ogre::Entity* entity, const Ogre::Vector3& position, Ogre::Degree yaw, float scale,
                           void* userData)
{
    if (!bounds.contains(position.x, position.z))
        return false;
    trees.push_back(Tree{entity, position.x, position.z, yaw.valueDegrees(), scale, userData});
    gridDirty = true;
    return true;
}

// Splits the list in one pass and keeps the order on both sides. A tree goes only if it passes
// both the type filter and the area test.
template <class Test>
std::vector<void*> TreeLoader2D::deleteWhere(Test inside, Ogre::Entity* type)
{
    std::vector<void*> removed;
    std::vector<Tree> kept;
    kept.reserve(trees.size());
    for (const Tree& tree : trees)
    {
        if ((!type || tree.entity == type) && inside(tree))
            removed.push_back(tree.userData);
        else
            kept.push_back(tree);
    }
    trees.swap(kept);
    // Removal shifts the indices of later trees, so the grid would point at the wrong ones.
    if (!removed.empty())
        gridDirty = true;
    return removed;
}

std::vector<void*> TreeLoader2D::deleteTrees(const Ogre::Vector3& position, float radius, Ogre::Entity* type)
{
    const float radiusSquared = radius * radius;
    return deleteWhere(
        [&](const Tree& tree)
        {
            // Compares squares and needs no root: with radius 5, a tree 3 and 4 units away gives
            // 25 <= 25 and counts as inside.
            const float dx = tree.x - position.x;
            const float dz = tree.z - position.z;
            return dx * dx + dz * dz <= radiusSquared;
        },
        type);
}

std::vector<void*> TreeLoader2D::deleteTrees(const TBounds& area, Ogre::Entity* type)
{
    return deleteWhere([&](const Tree& tree) { return area.contains(tree.x, tree.z); }, type);
}

std::vector<TreeRef> TreeLoader2D::getTrees() const
{
    std::vector<TreeRef> result;
    result.reserve(trees.size());
    for (const Tree& tree : trees)
    {
        result.push_back(TreeRef{tree.entity, Ogre::Vector3(tree.x, heightAt(tree.x, tree.z), tree.z),
                                 Ogre::Degree(tree.yaw), tree.scale, tree.userData});
    }
    return result;
}

void TreeLoader2D::setHeightFunction(HeightFunction function, void* userData)
{
    heightFunction = function;
    heightUserData = userData;
}

float TreeLoader2D::heightAt(float x, float z) const
{
    return heightFunction ? heightFunction(x, z, heightUserData) : 0.0f;
}

const std::vector<std::size_t>* TreeLoader2D::treesOfPage(int column, int row)
{
    const float size = geometry ? geometry->getPageSize() : 0.0f;
    if (size <= 0.0f)
        return nullptr;
    // A page load looks only at the trees of its own cell instead of at every tree.
    if (gridDirty || size != gridPageSize)
    {
        pageGrid.clear();
        for (std::size_t index = 0; index < trees.size(); ++index)
        {
            // Rounding down keeps negative cells apart: with a page size of 50, x = -10 falls in
            // cell -1, while a plain cast would put it in cell 0 beside x = 10.
            const std::pair<int, int> cell(static_cast<int>(std::floor(trees[index].x / size)),
                                           static_cast<int>(std::floor(trees[index].z / size)));
            pageGrid[cell].push_back(index);
        }
        gridPageSize = size;
        gridDirty = false;
    }
    const auto found = pageGrid.find({column, row});
    return found == pageGrid.end() ? nullptr : &found->second;
}

void TreeLoader2D::loadPage(PageInfo& page)
{
    const std::vector<std::size_t>* cell = treesOfPage(page.xIndex, page.zIndex);
    if (!cell)
        return;
    for (std::size_t index : *cell)
    {
        const Tree& tree = trees[index];
        // The cell comes from the page size and the bounds from the page itself; a tree must
        // satisfy both to be placed.
        if (!tree.entity || !page.bounds.contains(tree.x, tree.z))
            continue;
        addEntity(tree.entity, Ogre::Vector3(tree.x, heightAt(tree.x, tree.z), tree.z),
                  Ogre::Quaternion(Ogre::Degree(tree.yaw), Ogre::Vector3::UNIT_Y),
                  Ogre::Vector3(tree.scale, tree.scale, tree.scale));
    }
}
}
