#pragma once

#include "Libraries/Forests/Bounds.h"
#include "Libraries/Forests/DetailLevel.h"

#include <OgreTimer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class Camera;
class SceneManager;
class SceneNode;
}

namespace Forests
{
class PageLoader;

// Pages instances around a camera on a square grid: each detail level loads the pages within its far range
// through the page loader and unloads them again when the camera has moved away.
class PagedGeometry
{
public:
    // The root node "PagedGeometry_root_" + name exists from here on, under the scene's root node.
    PagedGeometry(Ogre::Camera* camera, Ogre::SceneManager* sceneManager, const std::string& name, float pageSize,
                  std::uint8_t renderQueueGroup);
    ~PagedGeometry();
    PagedGeometry(const PagedGeometry&) = delete;
    PagedGeometry& operator=(const PagedGeometry&) = delete;

    // Null takes the camera away. A camera of another scene manager raises OGRE's invalid-parameters exception.
    void setCamera(Ogre::Camera* camera);
    Ogre::Camera* getCamera() const { return camera; }
    // Not owned; null stops the paging.
    void setPageLoader(PageLoader* loader);
    PageLoader* getPageLoader() const { return pageLoader; }
    // Pages outside the bounds are never loaded; empty bounds page everywhere.
    void setBounds(const TBounds& bounds) { this->bounds = bounds; }
    const TBounds& getBounds() const { return bounds; }

    template <class PageType>
    void addDetailLevel(float farRange, float transitionLength = 0.0f)
    {
        detailLevels.push_back(std::make_unique<DetailLevel>(
            this, [] { return std::unique_ptr<GeometryPage>(new PageType()); }, farRange, transitionLength));
    }
    void removeDetailLevels();
    const std::vector<std::unique_ptr<DetailLevel>>& getDetailLevels() const { return detailLevels; }

    // One paging step with the time since the previous step: the loader's frame work, then every detail level.
    void update();
    // The same with a given step (seconds), for callers that keep their own clock.
    void update(float elapsed);
    // Unloads every page; each is rebuilt when it is next in range.
    void reloadGeometry();
    // Marks every page of every detail level as kept loaded (only while there is a page loader).
    void keepAllPagesLoaded();
    // Unloads the page under the world position in every detail level; it is rebuilt when next in range.
    void reloadGeometryPage(const Ogre::Vector3& position);
    // Hides or shows every page; while hidden, no page is loaded or unloaded.
    void setVisible(bool visible);
    // Pages each detail level loads at most per update, nearest first; 0 loads all in range at once.
    void setPageLoadBudget(std::size_t pages) { pageLoadBudget = pages; }
    std::size_t getPageLoadBudget() const { return pageLoadBudget; }
    bool isVisible() const { return visible; }

    Ogre::SceneManager* getSceneManager() const { return sceneManager; }
    Ogre::SceneNode* getSceneNode() const { return rootNode; }
    const std::string& getName() const { return name; }
    float getPageSize() const { return pageSize; }
    std::uint8_t getRenderQueueGroup() const { return renderQueueGroup; }

private:
    Ogre::SceneManager* sceneManager;
    Ogre::Camera* camera = nullptr;
    PageLoader* pageLoader = nullptr;
    std::string name;
    float pageSize;                 // world units along one side of a page
    std::uint8_t renderQueueGroup;
    Ogre::SceneNode* rootNode = nullptr;
    TBounds bounds;
    std::vector<std::unique_ptr<DetailLevel>> detailLevels;
    Ogre::Timer timer;
    bool visible = true;
    std::size_t pageLoadBudget = 0;
};
}
