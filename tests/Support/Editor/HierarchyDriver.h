#pragma once

#include <functional>

class EditorSession;

namespace Ogre
{
class SceneNode;
}

// Finds a node's row among the shown rows of the real Hierarchy window by hovering down the window until ImGui
// reports the row under the pointer. False when the window shows no row for the node.
bool hoverHierarchyRow(EditorSession& editor, const Ogre::SceneNode* node);
// Hovers the row as above and clicks it.
bool clickHierarchyRow(EditorSession& editor, const Ogre::SceneNode* node);

// Where a row lies in window pixels: a point on it right of its label, and its first and last hovered lines.
struct HierarchyRowSpot
{
    int x = 0, top = 0, bottom = 0;
};
bool findHierarchyRow(EditorSession& editor, const Ogre::SceneNode* node, HierarchyRowSpot& spot);
// Presses at one point, drags in steps to another and releases there; `held` runs just before the release.
void dragInWindow(EditorSession& editor, int fromX, int fromY, int toX, int toY,
                  const std::function<void()>& held = {});
// The same drag as a slow editor gets it from the display: the press comes in one turn with the moves after it,
// and the release in one turn with the moves before it.
void dragInTwoTurns(EditorSession& editor, int fromX, int fromY, int toX, int toY);
// A point inside the hierarchy's row region below its last row, where a pointer hovers no row; false when the
// region is not shown or its rows fill it.
bool emptyHierarchySpot(int& x, int& y);
