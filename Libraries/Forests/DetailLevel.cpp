/*
 * Maintains a grid of square pages around the camera. Each update finds the page centres within
 * the far range, creates and shows those pages, loads the nearest within the budget, and hides and
 * ages the others until they time out and are erased. Loading points the geometry's PageLoader at
 * the page, lets it run, then builds the page. Pages are keyed by column and row, so one that
 * returns before its timeout is reused.
 */
#include "Libraries/Forests/DetailLevel.h"

#include "Libraries/Forests/GeometryPage.h"
#include "Libraries/Forests/PageLoader.h"
#include "Libraries/Forests/PagedGeometry.h"

#include <cmath>
#include <algorithm>
#include <set>
#include <vector>

namespace Forests
{
DetailLevel::DetailLevel(PagedGeometry* owner, PageFactory pageFactory, float far, float transition)
    : geometry(owner), factory(std::move(pageFactory)), farRange(far), transitionLength(transition)
{
}

DetailLevel::~DetailLevel()
{
    unloadAll();
}

void DetailLevel::update(const Ogre::Vector3& camera, float elapsed)
{
    const float size = geometry->getPageSize();
    if (size <= 0.0f || farRange <= 0.0f)
        return;
    // floor rounds down for negative coordinates too: camera x 20, range 150 and size 100 give
    // -1.3, hence column -2, where a plain cast would give -1.
    int firstColumn = static_cast<int>(std::floor((camera.x - farRange) / size));
    int lastColumn = static_cast<int>(std::floor((camera.x + farRange) / size));
    int firstRow = static_cast<int>(std::floor((camera.z - farRange) / size));
    int lastRow = static_cast<int>(std::floor((camera.z + farRange) / size));
    const TBounds& bounds = geometry->getBounds();
    if (!bounds.empty())
    {
        firstColumn = std::max(firstColumn, static_cast<int>(std::floor(bounds.left / size)));
        // The right edge is exclusive: with size 100, a right bound of 200 ends at column 1 and
        // one of 250 at column 2. Empty bounds set no limit.
        lastColumn = std::min(lastColumn, static_cast<int>(std::ceil(bounds.right / size)) - 1);
        firstRow = std::max(firstRow, static_cast<int>(std::floor(bounds.top / size)));
        lastRow = std::min(lastRow, static_cast<int>(std::ceil(bounds.bottom / size)) - 1);
    }

    std::set<std::pair<int, int>> inRange;
    std::vector<std::pair<float, GeometryPage*>> pending; // pages to load, with their distance
    for (int row = firstRow; row <= lastRow; ++row)
    {
        for (int column = firstColumn; column <= lastColumn; ++column)
        {
            const float centreX = (column + 0.5f) * size;
            const float centreZ = (row + 0.5f) * size;
            if (std::hypot(centreX - camera.x, centreZ - camera.z) >= farRange)
                continue;
            const std::pair<int, int> key(column, row);
            inRange.insert(key);
            // Indexing the map inserts a null pointer for a new key, which is filled at once
            // below.
            std::unique_ptr<GeometryPage>& page = pages[key];
            if (!page)
            {
                page = factory();
                page->xIndex = column;
                page->zIndex = row;
                page->init(geometry, Ogre::Vector3(centreX, 0.0f, centreZ));
            }
            // A page left over by the budget stays unloaded, so the next update that has it in
            // range collects it again.
            if (!page->loaded)
                pending.emplace_back(std::hypot(centreX - camera.x, centreZ - camera.z), page.get());
            page->inactiveTime = 0.0f;
            if (!page->visible)
            {
                page->setVisible(true);
                page->visible = true;
            }
        }
    }

    // The nearest pages first; a budget spreads a large load (a jump of the camera) over several frames.
    std::sort(pending.begin(), pending.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // A budget of 0 means no limit.
    const std::size_t budget = geometry->getPageLoadBudget();
    for (std::size_t i = 0; i < pending.size() && (budget == 0 || i < budget); ++i)
        loadPage(*pending[i].second);

    for (auto entry = pages.begin(); entry != pages.end();)
    {
        GeometryPage& page = *entry->second;
        if (inRange.count(entry->first))
        {
            ++entry;
            continue;
        }
        if (page.visible)
        {
            page.setVisible(false);
            page.visible = false;
        }
        page.inactiveTime += elapsed;
        if (page.inactiveTime > CACHE_TIMEOUT)
        {
            // A kept page stays loaded but hidden, and its timer starts again.
            if (page.keptLoaded)
            {
                page.inactiveTime = 0.0f;
            }
            else
            {
                unloadPage(page);
                // erase destroys the page, so `page` must not be used afterwards; the returned
                // iterator already points to the next entry.
                entry = pages.erase(entry);
                continue;
            }
        }
        ++entry;
    }
}

void DetailLevel::loadPage(GeometryPage& page)
{
    PageLoader* loader = geometry->getPageLoader();
    // Without a loader the page stays marked as unloaded, so later updates try again.
    if (!loader)
        return;
    const float size = geometry->getPageSize();
    PageInfo info;
    info.xIndex = page.xIndex;
    info.zIndex = page.zIndex;
    // Page (2, -1) with size 100 covers x from 200 to 300 and z from -100 to 0.
    info.bounds = TBounds(page.xIndex * size, page.zIndex * size, (page.xIndex + 1) * size, (page.zIndex + 1) * size);
    info.centrePoint = Ogre::Vector3((page.xIndex + 0.5f) * size, 0.0f, (page.zIndex + 0.5f) * size);
    loader->setTargetPage(&page);
    loader->loadPage(info);
    loader->setTargetPage(nullptr);
    // The build has to follow the loader, because it merges what has been added to the page by
    // then.
    page.build();
    page.loaded = true;
}

void DetailLevel::unloadPage(GeometryPage& page)
{
    // The loader is told of an unload only for pages that went through loadPage.
    if (!page.loaded)
        return;
    if (PageLoader* loader = geometry->getPageLoader())
    {
        const float size = geometry->getPageSize();
        PageInfo info;
        info.xIndex = page.xIndex;
        info.zIndex = page.zIndex;
        info.bounds =
            TBounds(page.xIndex * size, page.zIndex * size, (page.xIndex + 1) * size, (page.zIndex + 1) * size);
        loader->unloadPage(info);
    }
    page.removeEntities();
    page.loaded = false;
    // The keep mark ends with the contents, so a page loaded again must be marked anew.
    page.keptLoaded = false;
}

void DetailLevel::unloadAll()
{
    // Pages are unloaded before the map frees them. The destructor comes through here as well, so
    // the geometry must still be usable then if a page is loaded.
    for (auto& entry : pages)
        unloadPage(*entry.second);
    pages.clear();
}

void DetailLevel::keepAllPagesLoaded()
{
    // Marks just the pages present now; those created later are not kept.
    for (auto& entry : pages)
        entry.second->keptLoaded = true;
}

void DetailLevel::unloadPageAt(float x, float z)
{
    const float size = geometry->getPageSize();
    if (size <= 0.0f)
        return;
    const std::pair<int, int> key(static_cast<int>(std::floor(x / size)), static_cast<int>(std::floor(z / size)));
    const auto found = pages.find(key);
    // The page stays in the map, so an update with it in range loads it afresh. A keep mark does
    // not prevent this.
    if (found != pages.end())
        unloadPage(*found->second);
}

void DetailLevel::setAllVisible(bool show)
{
    // The page's own `visible` flag is left alone, so showing again brings back only the pages
    // that update had shown.
    for (auto& entry : pages)
        entry.second->setVisible(show && entry.second->visible);
}
}
