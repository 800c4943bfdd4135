#pragma once

class EditorSession;

namespace Ogre
{
class SceneNode;
}

// Finds a node's row among the top rows of the real Hierarchy window by hovering down the window until ImGui
// reports the row under the pointer. False when the window shows no row for the node.
bool hoverHierarchyRow(EditorSession& editor, const Ogre::SceneNode* node);
// Hovers the row as above and clicks it.
bool clickHierarchyRow(EditorSession& editor, const Ogre::SceneNode* node);
