#pragma once

#include <OgreVector.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace Forests
{
class GeometryPage;
class PagedGeometry;

// One range of a paged geometry: the pages whose centre lies within the far range of the camera are loaded and
// shown; pages out of range are hidden and, after the cache time-out, unloaded unless they are kept loaded.
class DetailLevel
{
public:
    using PageFactory = std::function<std::unique_ptr<GeometryPage>()>;
    static constexpr float CACHE_TIMEOUT = 5.0f; // seconds a hidden page stays loaded

    DetailLevel(PagedGeometry* geometry, PageFactory factory, float farRange, float transitionLength);
    ~DetailLevel();

    float getFarRange() const { return farRange; }
    float getTransitionLength() const { return transitionLength; }
    // Pages that exist (loaded, shown or hidden), keyed by (column, row).
    const std::map<std::pair<int, int>, std::unique_ptr<GeometryPage>>& getPages() const { return pages; }

    // One paging step for a camera at `camera` (world units) after `elapsed` seconds.
    void update(const Ogre::Vector3& camera, float elapsed);
    // Unloads every page; they are rebuilt on demand.
    void unloadAll();
    void keepAllPagesLoaded();
    // Unloads the page that covers (x, z), if it is loaded.
    void unloadPageAt(float x, float z);
    // Hides every page, or shows again the pages that were shown before.
    void setAllVisible(bool show);

private:
    void loadPage(GeometryPage& page);
    void unloadPage(GeometryPage& page);

    PagedGeometry* geometry;
    PageFactory factory;
    float farRange;         // world units
    float transitionLength; // world units; kept for the page types that fade
    std::map<std::pair<int, int>, std::unique_ptr<GeometryPage>> pages;
};
}
