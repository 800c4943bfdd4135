#pragma once

#include <functional>
#include <vector>

namespace Ogre
{
class AxisAlignedBox;
class Camera;
class RaySceneQuery;
class SceneManager;
class SceneNode;
}

// The editor's selection of scene nodes and the scene view's click picking. Only the user's objects
// (`Engine::isUserObject`) are ever selected or picked.
class SelectionManager
{
public:
    using SelectionCallback = std::function<void(std::vector<Ogre::SceneNode*> nodes, void* userData)>;
    using TransformCallback = std::function<void(std::vector<Ogre::SceneNode*> nodes)>;

    struct Rect
    {
        float x = 0, y = 0, width = 0, height = 0; // pixels of the editor window
    };

    SelectionManager() = default;
    ~SelectionManager();
    SelectionManager(const SelectionManager&) = delete;
    SelectionManager& operator=(const SelectionManager&) = delete;

    void init(Ogre::SceneManager* sceneManager, Ogre::Camera* camera);

    // Without additive the selection is emptied first; the node is then toggled. A null node only empties.
    void selectObject(Ogre::SceneNode* node, bool additive, bool notify, void* userData = nullptr);
    void selectObjects(const std::vector<Ogre::SceneNode*>& nodes, void* userData, bool notify, bool rebuildHelpers);
    void clearSelection();
    void setPivotMode(int mode);
    // Merges the world bounds of the node and its subtree into the box.
    static void mergeBounds(Ogre::SceneNode* node, Ogre::AxisAlignedBox& box);
    // The nearest node whose object a ray through the scene-image point (pixels) hits; null over nothing.
    Ogre::SceneNode* pick(float x, float y);

    // Press and release in scene-image pixels; a release near its press is a click that picks.
    void onMouseDown(int x, int y);
    void onMouseUp(int x, int y, bool additive);

    const std::vector<Ogre::SceneNode*>& getSelectedObjects() const { return selection; }

    int transformTool = 0; // 0 Select, 1 Move, 2 Rotate, 3 Scale
    int gizmoSpace = 0;    // 0 Local, 1 World
    int pivotMode = 0;     // 0 Center, 1 Pivot
    bool snapToGrid = false;
    float snapStep = 1.0f; // scene units
    bool sceneViewHovered = false;
    Rect viewRect;
    Rect pickRect;
    SelectionCallback selectionChanged;
    TransformCallback transformBegin;
    TransformCallback transformChanged;
    TransformCallback transformEnd;

private:
    void notifySelection(void* userData);

    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::Camera* camera = nullptr;
    Ogre::RaySceneQuery* rayQuery = nullptr;
    std::vector<Ogre::SceneNode*> selection;
    int pressX = 0, pressY = 0; // pixels
    bool pressed = false;
};

extern SelectionManager* selectionManager;
