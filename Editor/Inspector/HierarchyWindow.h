#pragma once

namespace Ogre
{
class SceneNode;
}

// The "Hierarchy" window: the scene's nodes as a tree (the editor's own nodes left out), drawn from the scene
// graph every frame. A click selects the node, Ctrl+click adds it to the selection.
class HierarchyWindow
{
public:
    void update();

    bool visible = true;

private:
    void drawNode(Ogre::SceneNode* node);
};

extern HierarchyWindow* hierarchyWindow;
