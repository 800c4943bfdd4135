// The scene view's mouse selection: clicks pick with the ray picker, drags draw a rectangle, and the drags of the
// gizmo hang the selection under the gizmo root until the release.
#include "Editor/SceneTools/SelectionManager.h"

#include "Editor/SceneTools/RayPicker.h"
#include "Editor/SceneTools/SelectionBox.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Libraries/Gizmo/ImGuizmo.h"

#include <OgreCamera.h>
#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSceneQuery.h>

#include <algorithm>
#include <cmath>

namespace
{
// A press that moves no farther than this (pixels) is still a click: hands shake.
const float DRAG_THRESHOLD = 3.0f;
// Rectangles of a smaller share of the view select nothing and leave the selection alone.
const double MINIMUM_RECTANGLE_AREA = 0.0001;

bool hasPrefabLink(const Ogre::SceneNode* node)
{
    const auto* gameObject = dynamic_cast<const GameObject*>(node);
    return gameObject && (!gameObject->prefabPath.empty() || !gameObject->prefabGuid.empty());
}

Ogre::SceneNode* nearestPrefabAncestor(Ogre::SceneNode* node)
{
    for (Ogre::SceneNode* at = node->getParentSceneNode(); at; at = at->getParentSceneNode())
        if (hasPrefabLink(at))
            return at;
    return nullptr;
}

// The prefab instance a rectangle reaches through one of its parts.
Ogre::SceneNode* rectangleTarget(Ogre::SceneNode* node)
{
    if (hasPrefabLink(node))
        return node;
    Ogre::SceneNode* prefab = nearestPrefabAncestor(node);
    return prefab ? prefab : node;
}

// The list without repeats, each node where it first appears.
std::vector<Ogre::SceneNode*> firstOfEach(const std::vector<Ogre::SceneNode*>& nodes)
{
    std::vector<std::pair<Ogre::SceneNode*, size_t>> sorted;
    sorted.reserve(nodes.size());
    for (size_t index = 0; index < nodes.size(); ++index)
        sorted.emplace_back(nodes[index], index);
    std::sort(sorted.begin(), sorted.end());
    std::vector<char> first(nodes.size(), 0);
    for (size_t at = 0; at < sorted.size(); ++at)
        if (at == 0 || sorted[at].first != sorted[at - 1].first)
            first[sorted[at].second] = 1;
    std::vector<Ogre::SceneNode*> result;
    result.reserve(nodes.size());
    for (size_t index = 0; index < nodes.size(); ++index)
        if (first[index])
            result.push_back(nodes[index]);
    return result;
}

double rectangleArea(const Ogre::Vector2& a, const Ogre::Vector2& b)
{
    return std::fabs(double(b.x) - double(a.x)) * std::fabs(double(b.y) - double(a.y));
}
}

Ogre::SceneNode* SelectionManager::clickTarget(Ogre::SceneNode* hit) const
{
    if (hasPrefabLink(hit))
        return hit;
    Ogre::SceneNode* prefab = nearestPrefabAncestor(hit);
    if (!prefab)
        return hit;
    const bool prefabSelected = std::find(selection.begin(), selection.end(), prefab) != selection.end();
    return prefabSelected ? hit : prefab;
}

void SelectionManager::cancelRectangle()
{
    rectSelecting = false;
    if (selectionBox)
    {
        selectionBox->setVisible(false);
        selectionBox->clear();
    }
}

void SelectionManager::onMouseDown(float x, float y)
{
    const Ogre::Vector2 size = UIManager::getScreenSize(camera->getViewport());
    rectStart = Ogre::Vector2(x / size.x, y / size.y);
    pressPixel = Ogre::Vector2(x, y);
    // On a slow frame the release can come before the frame that sees the press: the press arms its own click.
    if (!cameraLookRight && !cameraLookMiddle)
    {
        clickArmed = true;
        if (ImGuizmo::IsOverViewCube())
            pressOnViewCube = true;
    }
}

void SelectionManager::onMouseMove(float x, float y)
{
    if (!leftHeld)
        return;
    const Ogre::Vector2 size = UIManager::getScreenSize(camera->getViewport());
    const bool beyondThreshold =
        std::fabs(x - pressPixel.x) > DRAG_THRESHOLD || std::fabs(y - pressPixel.y) > DRAG_THRESHOLD;
    if (!ImGuizmo::IsOver() && !pressOnViewCube && !rectSelecting && clickArmed && !cameraLookRight &&
        !cameraLookMiddle && beyondThreshold)
    {
        rectSelecting = true;
        selectionBox->setVisible(true);
    }
    if (rectSelecting && clickArmed)
    {
        rectEnd = Ogre::Vector2(x / size.x, y / size.y);
        selectionBox->setCorners(rectStart, rectEnd);
    }
    if (!selection.empty() && ImGuizmo::IsUsing())
    {
        reparented = true;
        if (!transformBegun)
        {
            transformBegun = true;
            if (onTransformBegin)
                onTransformBegin(selection);
            for (Ogre::SceneNode* node : selection)
                attachToGizmo(node, gizmoRoot, true);
            // The batched outlines ride along, from wherever the last drag left them, instead of being built
            // again for every frame of the drag.
            gizmoScaleAtDragBegin = gizmoRoot->getScale();
            if (outlineNode)
                attachToGizmo(outlineNode, gizmoRoot, false);
        }
    }
    if (ImGuizmo::IsUsing())
    {
        if (onTransformChanged)
            onTransformChanged(selection);
        for (Ogre::SceneNode* node : selection)
        {
            auto parent = parentsBeforeDrag.find(node);
            SkeletonBone::updateBonesFromNodes(node, true, parent != parentsBeforeDrag.end() ? parent->second : nullptr,
                                               true);
        }
    }
}

void SelectionManager::onMouseUp(float x, float y, bool additive)
{
    if (!ImGuizmo::IsUsing() && !pressOnViewCube && !rectSelecting && !cameraLookRight && !cameraLookMiddle &&
        clickArmed)
    {
        rayPicker->setQueryMask(2);
        float distance = -1.0f;
        Ogre::MovableObject* object = rayPicker->raycastFromScreen(x, y, distance);
        Ogre::SceneNode* node = object ? object->getParentSceneNode() : nullptr;
        if (node)
        {
            if (!node->getName().empty())
            {
                ImGuizmo::Enable(true);
                gizmoShown = true;
                // The selection below places the root again; placing it on the old selection first would walk
                // every old node's bounds for nothing.
                writeGizmoMatrix();
                selectObject(clickTarget(node), additive, true, nullptr);
            }
        }
        else if (!additive)
        {
            rebuildGizmos(false);
            selection.clear();
            notifySelection(nullptr);
            hideGizmo();
        }
    }
    if (rectSelecting)
    {
        // A rectangle too thin to hold anything is a slip of the hand: the selection stays as it was.
        const bool tiny = rectangleArea(rectStart, rectEnd) < MINIMUM_RECTANGLE_AREA;
        bool placed = false;
        if (!tiny)
        {
            if (!additive)
                selection.clear();
            placed = selectInRectangle(rectStart, rectEnd);
        }
        cancelRectangle();
        if (!tiny && !selection.empty())
        {
            ImGuizmo::Enable(true);
            gizmoShown = true;
            // The rectangle placed the gizmo root already; only the shown gizmo's matrix is new.
            if (placed)
                writeGizmoMatrix();
            else
                updateGizmoTransform();
            notifySelection(nullptr);
        }
        else if (!tiny && !additive)
        {
            rebuildGizmos(false);
            selection.clear();
            notifySelection(nullptr);
            ImGuizmo::Enable(false);
            gizmoShown = false;
            updateGizmoTransform();
        }
    }
    endDrag();
    cancelRectangle();
}

void SelectionManager::endDrag()
{
    // The end goes with the begin: a press and release on a handle without a move began no undo step (an end
    // would overwrite the redo of the step before), and a drag dropped by a camera button still ends its step.
    const bool began = transformBegun;
    if (reparented)
    {
        reparented = false;
        transformBegun = false;
        detachFromGizmo();
        refreshAllLightShadows();
    }
    if (began)
    {
        if (onTransformChanged)
            onTransformChanged(selection);
        if (onTransformEnd)
            onTransformEnd(selection);
    }
}

bool SelectionManager::selectInRectangle(const Ogre::Vector2& a, const Ogre::Vector2& b)
{
    const float left = std::min(a.x, b.x);
    const float right = std::max(a.x, b.x);
    const float top = std::min(a.y, b.y);
    const float bottom = std::max(a.y, b.y);
    if ((double(bottom) - double(top)) * (double(right) - double(left)) < MINIMUM_RECTANGLE_AREA)
        return false;

    const Ogre::Ray topLeft = camera->getCameraToViewportRay(left, top);
    const Ogre::Ray topRight = camera->getCameraToViewportRay(right, top);
    const Ogre::Ray bottomLeft = camera->getCameraToViewportRay(left, bottom);
    const Ogre::Ray bottomRight = camera->getCameraToViewportRay(right, bottom);

    Ogre::PlaneBoundedVolume volume;
    volume.planes.push_back(Ogre::Plane(topLeft.getOrigin(), topRight.getOrigin(), bottomRight.getOrigin()));
    volume.planes.push_back(Ogre::Plane(topLeft.getOrigin(), topLeft.getPoint(10), topRight.getPoint(10)));
    volume.planes.push_back(Ogre::Plane(topLeft.getOrigin(), bottomLeft.getPoint(10), topLeft.getPoint(10)));
    volume.planes.push_back(Ogre::Plane(bottomLeft.getOrigin(), bottomRight.getPoint(10), bottomLeft.getPoint(10)));
    volume.planes.push_back(Ogre::Plane(topRight.getOrigin(), topRight.getPoint(10), bottomRight.getPoint(10)));

    volumeQuery->setVolumes(Ogre::PlaneBoundedVolumeList{volume});
    const Ogre::SceneQueryResultMovableList& objects = volumeQuery->execute().movables;

    // Each node is toggled once, however many of its parts the rectangle holds; the helpers and the gizmo follow
    // once for the whole rectangle. Sorted lists rather than hash sets: a rectangle may hold every object.
    std::vector<Ogre::SceneNode*> reached;
    reached.reserve(objects.size());
    for (Ogre::MovableObject* object : objects)
    {
        Ogre::SceneNode* node = object->getParentSceneNode();
        if (!node || node->getName().empty())
            continue;
        const std::string& type = object->getMovableType();
        if (type == "Empty" || type == "Camera" || !Engine::isUserObject(node))
            continue;
        reached.push_back(rectangleTarget(node));
    }
    if (reached.empty())
        return false;
    const std::vector<Ogre::SceneNode*> targets = firstOfEach(reached);
    const bool fromNothing = selection.empty();
    std::vector<Ogre::SceneNode*> selected = selection;
    std::sort(selected.begin(), selected.end());
    std::vector<Ogre::SceneNode*> removed;
    for (Ogre::SceneNode* target : targets)
    {
        if (std::binary_search(selected.begin(), selected.end(), target))
            removed.push_back(target);
        else
            selection.push_back(target);
    }
    if (!removed.empty())
    {
        std::sort(removed.begin(), removed.end());
        selection.erase(std::remove_if(selection.begin(), selection.end(),
                                       [&removed](Ogre::SceneNode* node)
                                       { return std::binary_search(removed.begin(), removed.end(), node); }),
                        selection.end());
    }
    rebuildGizmos(true);
    // Out of nothing the selection is the targets, whose boxes the query has just used.
    if (fromNothing && pivotMode == PivotMode::Center && !selection.empty())
    {
        const Ogre::Vector3 centre = rectangleCentre(targets);
        placeGizmoRoot(&centre);
        writeGizmoMatrix();
    }
    else
        updateGizmoTransform();
    return true;
}

Ogre::Vector3 SelectionManager::rectangleCentre(const std::vector<Ogre::SceneNode*>& targets) const
{
    // As `getSelectionCenter`, but a leaf's box is the world box the query tested, not one derived again.
    Ogre::AxisAlignedBox box;
    Ogre::SceneNode* first = targets.front();
    if (first->numAttachedObjects() == 0 || first->getAttachedObject(0)->getMovableType() != "Entity")
        box.merge(first->_getDerivedPosition());
    for (Ogre::SceneNode* node : targets)
    {
        Ogre::MovableObject* object = node->numAttachedObjects() > 0 ? node->getAttachedObject(0) : nullptr;
        if (node->numChildren() == 0 && object && object->getMovableType() == "Entity")
            box.merge(object->getWorldBoundingBox(false));
        else
        {
            node->_update(true, false);
            mergeBounds(node, box);
        }
    }
    if (!box.isFinite())
        return Ogre::Vector3::ZERO;
    return (box.getMinimum() + box.getMaximum()) * 0.5f;
}
