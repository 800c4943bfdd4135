#include "Editor/SceneTools/SelectionManager.h"

#include "Editor/SceneTools/HelperWireframes.h"
#include "Editor/SceneTools/SelectionBox.h"
#include "Editor/SceneTools/SelectionOutlines.h"

#include <OgreRoot.h>
#include <OgreSceneNode.h>

void SelectionManager::rebuildGizmos(bool rebuild)
{
    HelperWireframes::destroy(sceneManager, gizmoList);
    if (outlines)
        outlines->drop();
    if (rebuild)
    {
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
    if (outlines->sourcesMoved())
    {
        outlines->rebuild();
        owner.placeOutlineNode();
        // The graph's update has passed the node: its bounds, and its place in the octree, follow now.
        owner.outlineNode->_update(true, false);
    }
}
