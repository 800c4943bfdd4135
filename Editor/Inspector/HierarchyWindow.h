#pragma once

#include <OgreTexture.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TreeNode;
class TreeView;

namespace Ogre
{
class SceneNode;
}

// The "Hierarchy" window. Each user node is one row, keyed by its unique name and placed as the scene graph
// orders it. Clicking a row selects its node in the selection manager too; a row can be renamed where it stands,
// deleted, dropped onto another row or the free area to change its parent (the node stays where it is in the
// world) or moved between rows. Those edits change the scene straight away and leave the undo stack alone.
// Whatever else changes the scene's shape (undo, loading, creating) makes the window build its rows anew.
class HierarchyWindow
{
public:
    HierarchyWindow();
    ~HierarchyWindow();
    HierarchyWindow(const HierarchyWindow&) = delete;
    HierarchyWindow& operator=(const HierarchyWindow&) = delete;

    // Loads the toolbar icons; needs the editor's resources.
    void init();
    // Throws the rows away and makes them again from the scene; open rows, filter text and selection survive.
    void refresh();
    void update();
    // Drops the rows and the icon textures while OGRE is still up; the next frame makes the rows again.
    void releaseIcons();

    // The tree's callbacks.
    static void onTreeSelectionChanged(std::vector<std::string> aliases, void* userData);
    void onRowDropped(TreeNode* target, TreeNode* dropped);
    void onRowReordered(TreeNode* row, int index);
    void onPopupMenuItem(TreeNode* row, int item);
    bool onRowNameEdited(TreeNode* row, const std::string& oldName);
    // Moves the nodes of the aliases under the target row's node (the scene's root for the tree's root), keeping
    // their world transforms; a node is skipped when the move would put it under itself.
    void reparentNodes(TreeNode* target, const std::vector<std::string>& aliases);
    // Destroys the nodes of the aliases with their rows; run after the frame.
    void deleteNodes(const std::vector<std::string>& aliases);

    bool visible = true;
    bool dragging = false; // the left button is dragged
    Ogre::TexturePtr addIcon;
    Ogre::TexturePtr closeIcon;
    std::unique_ptr<TreeView> treeView;
    // How often a change of the scene was checked against the whole scene rather than followed in place.
    uint64_t wholeSceneChecks = 0;

private:
    void updateToolbar();
    // True while the rows still match the scene graph (structure and names); updates names and alpha on the way.
    bool rowsMatchScene();
    // Compares the rows with the scene after a change of the user's nodes (`SceneShapeLog::userRevision`); not while
    // a gizmo drag holds the selection under the gizmo's root.
    void followScene();
    // The node's row below `parent`: a kept row of the node's name linked again, or a new one.
    TreeNode* addRow(Ogre::SceneNode* node, TreeNode* parent);
    // A new row of the node, not linked yet.
    TreeNode* makeRow(Ogre::SceneNode* node, const std::string& alias);
    // The fields of a row that follow its node: name, icon and colour.
    void showNode(TreeNode* row, Ogre::SceneNode* node);
    // Brings the rows in line with the scene after changes of the named nodes only, in place: the rows below each
    // row that may have gained or lost some are made again from the scene, reusing every row that still has its
    // node. False, with the rows still whole, when the changes need a comparison with the whole scene.
    bool followChanges(const std::vector<std::string>& names);
    Ogre::TexturePtr rowIcon(Ogre::SceneNode* node);
    void forgetIcons();
    void addSubtree(Ogre::SceneNode* node);
    // Tells the shell that the selected nodes changed (new name, transform, none left).
    void notifySelectionChanged();

    uint64_t checkedRevision = ~uint64_t(0);
    // During a rebuild: the icons loaded, by file, and the last one by its object type's text; the rows taken out
    // to be linked again that the alias index cannot tell, by alias; the aliases of open rows made anew.
    std::vector<std::pair<const char*, Ogre::TexturePtr>> rowIcons;
    const std::string* lastIconType = nullptr;
    Ogre::TexturePtr lastIcon;
    std::unordered_map<std::string_view, TreeNode*> keptRows; // keyed by the rows' own aliases
    std::unordered_set<std::string> reopened;
};

extern HierarchyWindow* hierarchyWindow;
