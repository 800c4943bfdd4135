#pragma once

#include "Libraries/Forests/PageLoader.h"

#include <OgreMath.h>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace Ogre
{
class Entity;
}

namespace Forests
{
class PagedGeometry;

// The ground height under (x, z) in world units; the user data is what `setHeightFunction` was given.
using HeightFunction = float (*)(float x, float z, void* userData);

// One tree as the loader lists it: its template entity (may be null: kept and listed, never drawn), its
// position with the height function's y, its yaw and scale, and the caller's user data.
struct TreeRef
{
    Ogre::Entity* entity = nullptr;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Degree yaw{0.0f};
    float scale = 1.0f;
    void* userData = nullptr;
};

// Holds trees by their ground position and fills each page with the trees standing on it.
class TreeLoader2D : public PageLoader
{
public:
    // Trees are accepted only inside the bounds, which also become the geometry's paging bounds.
    TreeLoader2D(PagedGeometry* geometry, const TBounds& bounds);

    // False (and nothing added) outside the bounds. The y of the position is not kept: trees stand on the height
    // function. Yaw and scale are kept exactly, so a saved tree reads back as it was.
    bool addTree(Ogre::Entity* entity, const Ogre::Vector3& position, Ogre::Degree yaw = Ogre::Degree(0.0f),
                 float scale = 1.0f, void* userData = nullptr);
    // Removes the trees within the radius (or the rectangle) of the given type, any type for null, and returns
    // their user data in the order the trees were added.
    std::vector<void*> deleteTrees(const Ogre::Vector3& position, float radius, Ogre::Entity* type = nullptr);
    std::vector<void*> deleteTrees(const TBounds& area, Ogre::Entity* type = nullptr);
    // Every tree in the order it was added.
    std::vector<TreeRef> getTrees() const;
    std::size_t getTreeCount() const { return trees.size(); }

    void setHeightFunction(HeightFunction function, void* userData = nullptr);
    const TBounds& getBounds() const { return bounds; }

    void loadPage(PageInfo& page) override;

private:
    struct Tree
    {
        Ogre::Entity* entity;
        float x; // world units
        float z;
        float yaw; // degrees
        float scale;
        void* userData;
    };
    template <class Test>
    std::vector<void*> deleteWhere(Test inside, Ogre::Entity* type);
    float heightAt(float x, float z) const;
    // The trees of each page cell (indices into `trees`), made again after a change.
    const std::vector<std::size_t>* treesOfPage(int column, int row);

    PagedGeometry* geometry;
    TBounds bounds;
    HeightFunction heightFunction = nullptr;
    void* heightUserData = nullptr;
    std::vector<Tree> trees;
    std::map<std::pair<int, int>, std::vector<std::size_t>> pageGrid;
    float gridPageSize = 0.0f;
    bool gridDirty = true;
};
}
