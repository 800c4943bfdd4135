#include "Editor/SceneTools/SelectionManager.h"

#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSceneQuery.h>

#include <algorithm>
#include <cstdlib>

SelectionManager* selectionManager = nullptr;

namespace
{
// A release farther than this from its press is a drag, not a click (pixels).
const int CLICK_TOLERANCE = 3;
}

SelectionManager::~SelectionManager()
{
    if (rayQuery && sceneManager)
        sceneManager->destroyQuery(rayQuery);
}

void SelectionManager::init(Ogre::SceneManager* manager, Ogre::Camera* editorCamera)
{
    sceneManager = manager;
    camera = editorCamera;
    rayQuery = sceneManager->createRayQuery(Ogre::Ray());
    rayQuery->setSortByDistance(true);
}

void SelectionManager::notifySelection(void* userData)
{
    if (selectionChanged)
        selectionChanged(selection, userData);
}

void SelectionManager::selectObject(Ogre::SceneNode* node, bool additive, bool notify, void* userData)
{
    if (!additive)
        selection.clear();
    if (node && Engine::isUserObject(node))
    {
        auto found = std::find(selection.begin(), selection.end(), node);
        if (found == selection.end())
            selection.push_back(node);
        else
            selection.erase(found);
    }
    if (notify)
        notifySelection(userData);
}

void SelectionManager::selectObjects(const std::vector<Ogre::SceneNode*>& nodes, void* userData, bool notify, bool)
{
    selection.clear();
    for (Ogre::SceneNode* node : nodes)
        if (node && Engine::isUserObject(node) &&
            std::find(selection.begin(), selection.end(), node) == selection.end())
            selection.push_back(node);
    if (notify)
        notifySelection(userData);
}

void SelectionManager::clearSelection()
{
    selection.clear();
}

void SelectionManager::setPivotMode(int mode)
{
    pivotMode = mode;
}

void SelectionManager::mergeBounds(Ogre::SceneNode* node, Ogre::AxisAlignedBox& box)
{
    node->_updateBounds();
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        box.merge(object->getWorldBoundingBox(true));
    for (Ogre::Node* child : node->getChildren())
        mergeBounds(static_cast<Ogre::SceneNode*>(child), box);
}

Ogre::SceneNode* SelectionManager::pick(float x, float y)
{
    if (!rayQuery || viewRect.width <= 0 || viewRect.height <= 0)
        return nullptr;
    rayQuery->setRay(camera->getCameraToViewportRay(x / viewRect.width, y / viewRect.height));
    for (const Ogre::RaySceneQueryResultEntry& entry : rayQuery->execute())
    {
        Ogre::MovableObject* object = entry.movable;
        if (!object || !object->isVisible() || !object->getParentSceneNode())
            continue;
        const std::string& type = object->getMovableType();
        if (type != "Entity" && type != "BillboardSet")
            continue;
        Ogre::SceneNode* node = object->getParentSceneNode();
        // A billboard marks its owner: selecting the mark selects the light or camera.
        if (type == "BillboardSet" && node->getParentSceneNode())
            node = node->getParentSceneNode();
        if (Engine::isUserObject(node))
            return node;
    }
    return nullptr;
}

void SelectionManager::onMouseDown(int x, int y)
{
    pressX = x;
    pressY = y;
    pressed = true;
}

void SelectionManager::onMouseUp(int x, int y, bool additive)
{
    if (!pressed)
        return;
    pressed = false;
    if (std::abs(x - pressX) > CLICK_TOLERANCE || std::abs(y - pressY) > CLICK_TOLERANCE)
        return;
    selectObject(pick(float(x), float(y)), additive, true);
}
