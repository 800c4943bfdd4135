#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Ogre
{
class SceneManager;
class SceneNode;
}

class SelectionOutlines;

// The editor-only geometry drawn over selected objects: mesh outlines, light ranges, camera frustums, collider
// shapes, joint anchors, skeleton bones, obstacle boxes and vehicle wheels. Helpers are snapshots, never updated
// in place: whoever changes what one shows builds them all again (`SelectionManager::rebuildGizmos`).
//
// The helpers draw with the selection manager's materials of group "Editor". Every selected node's active subtree
// gets one helper node per node, a child named
// "WireframeObject_<node>_<uuid>_gizmo", which carries that node's helpers and follows its transform. A large
// selection's mesh outlines are drawn as one object instead (`SelectionOutlines`), and only the nodes that show
// more than a mesh (lights, cameras, components) get helper nodes. Helper nodes have no managed twins: scripts never see them.
namespace HelperWireframes
{
// From this many active nodes on, a selection is large: its mesh outlines are batched, and only the nodes that
// show more than a mesh get helper nodes (an empty one for each of thousands of plain objects costs a frame).
constexpr size_t LARGE_SELECTION_FROM = 64;

// Destroys every helper node of the list with everything below it and the meshes made for it, then empties the
// list. The nodes must still exist.
void destroy(Ogre::SceneManager* sceneManager, std::vector<Ogre::SceneNode*>& helperNodes);
// Appends to the list the helper nodes of the selection's subtrees, built from the nodes' current state. A node
// selected together with an ancestor is collected, and drawn, once for each. With `outlines`, that object is
// emptied and, for a selection of at least LARGE_SELECTION_FROM active nodes, gets their outlines.
void build(Ogre::SceneManager* sceneManager, const std::vector<Ogre::SceneNode*>& selection,
           std::vector<Ogre::SceneNode*>& helperNodes, SelectionOutlines* outlines = nullptr);

// Whether the node's helpers are drawn at all (a game object switched off gets none; other nodes always do).
bool isActive(const Ogre::SceneNode* node);
// Whether a node of a large selection gets anything drawn when active: its mesh outline, or helpers of its own (a
// light's or camera's shape, its components').
bool showsMoreThanAPoint(Ogre::SceneNode* node);

// A helper node below `parent`, without managed twins.
Ogre::SceneNode* createHelperNode(Ogre::SceneNode* parent, const std::string& name);

// prefix + node name + "_" + a fresh version-4 uuid (36 lower-case characters) + suffix.
std::string helperName(const std::string& prefix, const std::string& nodeName, const std::string& suffix = "_gizmo");

// A circle as line segments: the angle (radians) runs from 0 while it is not past a full turn, in steps of
// π/divisor, each step giving the segment back to the previous angle. In single precision divisor 35 gives 70
// segments (a closed circle), 15 gives 31 (the last lies on the first).
void forEachCircleSegment(float divisor, const std::function<void(float from, float to)>& segment);

// The helpers of the node's colliders, joints, skeleton, obstacle and vehicle, under its helper node.
void buildComponentHelpers(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::SceneNode* helperNode);
}
