#include "Editor/SceneTools/SelectionManager.h"

#include "Editor/SceneTools/HelperWireframes.h"
#include "Editor/SceneTools/SelectionBox.h"
#include "Editor/SceneTools/SelectionOutlines.h"

#include <OgreRoot.h>
#include <OgreSceneNode.h>

void SelectionManager::rebuildGizmos(bool rebuild)
{
    rebuildGizmos(rebuild, false);
}

void SelectionManager::rebuildGizmos(bool rebuild, bool plain)
{
    HelperWireframes::destroy(sceneManager, gizmoList);
    if (outlines)
        outlines->drop();
    if (rebuild)
    {
        // A plain selection's build would walk every node only to make nothing.
        if (!plain || !outlines)
            HelperWireframes::build(sceneManager, selection, gizmoList, outlines);
        ++gizmoBuilds;
    }
    placeOutlineNode();
}

void SelectionManager::placeOutlineNode()
{
    if (!outlineNode)
        return;
    Ogre::SceneNode* origin = selectionBox->getParentSceneNode();
    if (outlineNode->getParent() != origin)
    {
        outlineNode->getParent()->removeChild(outlineNode);
        origin->addChild(outlineNode);
    }
    outlineNode->setPosition(Ogre::Vector3::ZERO);
    outlineNode->setOrientation(Ogre::Quaternion::IDENTITY);
    outlineNode->setScale(Ogre::Vector3::UNIT_SCALE);
    // Built in the middle of a drag, they must travel the rest of it with the nodes.
    if (transformBegun && gizmoRoot)
        attachToGizmo(outlineNode, gizmoRoot, false);
}

namespace
{
// The nodes that asked their parent for an update since the graph's last: a move anywhere below the root puts a
// node on the root's list.
struct PendingUpdates : Ogre::Node
{
    static bool any(const Ogre::Node& root) { return !(root.*(&PendingUpdates::mChildrenToUpdate)).empty(); }
};
}

void SelectionManager::OutlineWatcher::preUpdateSceneGraph(Ogre::SceneManager* scene, Ogre::Camera*)
{
    if (PendingUpdates::any(*scene->getRootSceneNode()))
        graphChanged = true;
}

void SelectionManager::OutlineWatcher::postUpdateSceneGraph(Ogre::SceneManager*, Ogre::Camera*)
{
    SelectionOutlines* outlines = owner.outlines;
    if (!outlines || outlines->sourceCount() == 0 || owner.outlineNode->getParent() == owner.gizmoRoot)
        return;
    // Every camera's render updates the graph, and the deferred passes are many: one look a frame is enough.
    const unsigned long frame = Ogre::Root::getSingleton().getNextFrameNumber();
    if (frame == checkedFrame)
        return;
    checkedFrame = frame;
    // Comparing ten thousand transforms every frame costs more than the look at the graph's pending updates.
    if (!graphChanged)
        return;
    graphChanged = false;
    if (outlines->sourcesMoved())
    {
        outlines->rebuild();
        owner.placeOutlineNode();
        // The graph's update has passed the node: its bounds, and its place in the octree, follow now.
        owner.outlineNode->_update(true, false);
    }
}
