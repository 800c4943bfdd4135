#pragma once

#include <OgreTexture.h>

#include <any>
#include <array>
#include <functional>
#include <string>
#include <vector>

class TreeView;

// A fresh random version-4 UUID: 36 lower-case hexadecimal characters in groups of 8-4-4-4-12, from a generator
// that each thread seeds once from the system's random source; that first call throws when the source fails.
std::string generateUuidString();

// One row of a `TreeView`: its label, its key (`alias`, unique within the tree), its children, its look, its part
// in drag and drop, its context popup and in-place renaming. The owning window fills the fields directly after
// construction and links the row with `addChild`. Inspector rows derive from it, set `className` and override
// `update` to draw their value after the base's trailing widgets. Main thread only.
class TreeNode
{
public:
    explicit TreeNode(TreeView* tree);
    // Destroys the whole subtree. It does not unlink itself from its parent: `TreeView::deleteNode` does that.
    virtual ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // Draws what follows the row's tree item on its line: popup button, context popup, rename field. `opened` is
    // what the tree item returned (always true for a leaf).
    virtual void update(bool opened);

    // Appends the child and makes this row its parent; a former parent keeps it in its list.
    void addChild(TreeNode* child);
    // Takes the first occurrence out of `children`; the child is neither destroyed nor told.
    void removeChild(TreeNode* child);
    // True when `other` is an ancestor of this row; false for the row itself.
    bool isChildOf(const TreeNode* other) const;
    std::string getPath() const;
    void setNameWithNewAlias(const std::string& newName);
    // Appends the rows below this one in display order: each child, then an expanded child's own visible rows.
    void collectVisibleRows(std::vector<TreeNode*>& out) const;

    void setPopupMenu(std::vector<std::string> items, std::function<void(TreeNode*, int)> callback);
    void setOnDropCallback(std::function<void(TreeNode*, TreeNode*)> callback);
    void setSupportedFormats(std::vector<std::string> formats);
    void setOnEndEditCallback(std::function<bool(TreeNode*, std::string)> callback);
    void setOnDoubleClickCallback(std::function<void(TreeNode*)> callback);
    void setCustomPopupMenuCallback(std::function<void(TreeNode*)> callback);
    void setPopupButtonText(std::string text);
    void setPopupButtonCallback(std::function<void(TreeNode*)> callback);

    // Whether a row of the drag kind `format` from `sourceTree` may land here. The wildcards "*." (any row of
    // this row's tree) and "::Asset" (any row of the tree named "Assets") count only as the first entry.
    // `sourceTreeName` serves callers that know the source tree only by name (the drag payload).
    bool acceptsDrop(const std::string& format, const TreeView* sourceTree) const;
    bool acceptsDrop(const std::string& format, const TreeView* sourceTree, const std::string& sourceTreeName) const;
    // Starts (true) or ends an in-place rename; `cancel` keeps the old name. Rows that are not `editable` ignore
    // both. Every end queues the end-edit callback after the frame.
    void setEditMode(bool editing, bool cancel);

    // What the row offers, by default its own fields: a window with many rows alike overrides these once for them
    // all rather than filling each row's lists.
    virtual const std::vector<std::string>& popupEntries() const { return popupItems; }
    virtual void choosePopupEntry(int index);
    virtual const std::vector<std::string>& dropFormats() const { return supportedFormats; }
    // What the tree does with a drop that the row accepted and with a press of the row's popup button: by default
    // it calls the row's callback; inspector rows also report the action as an edit.
    virtual void acceptDrop(TreeNode* dropped);
    virtual void pressPopupButton();

    // Made on first use: most rows never need theirs.
    const std::string& getUuid() const;

    // Path hooks of inspector rows, consulted only for the `className`s "Property" and "PropEditorHost".
    // A top-level row of an inspector shown inside another returns its host row in the outer inspector.
    virtual TreeNode* getHostRow() const { return nullptr; }
    // A host row returns the tree of the inspector it shows.
    virtual TreeView* getHostedTree() const { return nullptr; }

    TreeView* tree;
    std::string name; // UTF-8
    std::string alias;
    TreeNode* parent = nullptr; // kept by `removeChild`
    bool unlinked = false;      // taken out by `removeChild` and not linked again since
    std::vector<TreeNode*> children; // owned, in display order
    bool expanded = false;
    Ogre::TexturePtr icon; // drawn 16 by 16 pixels before the label
    int treeNodeFlags = 0; // ImGuiTreeNodeFlags added to the tree view's own
    bool fullRow = true;
    bool alwaysOpenable = false;
    bool draggable = false;
    bool checked = false;
    bool showCheckbox = false;
    int popupMouseButton = 1;
    std::string dragFormat;
    int selectedPopupItem = -1;
    std::array<float, 4> color = {1, 1, 1, 1}; // red, green, blue, alpha
    // The owning window's data for the row, owned with its real type (read it with std::any_cast).
    std::any userData;
    bool editing = false;
    bool editable = true;
    std::string className = "TreeNode";
    bool showPopupButton = false;
    std::string popupButtonText = "...";
    std::function<void(TreeNode*)> onPopupButton;
    int savedFlags = 0;
    bool savedFullRow = false;
    std::string editName;
    int customPopupMenuPosition = 1;     // 0 before the popup items, 1 after them, else not drawn
    std::vector<std::string> popupItems; // "-" is a separator
    std::vector<std::string> supportedFormats;
    std::function<void(TreeNode*, int)> onPopupItem;
    std::function<void(TreeNode* target, TreeNode* dropped)> onDrop;
    std::function<bool(TreeNode* row, std::string oldName)> onEndEdit;
    std::function<void(TreeNode*)> onDoubleClick;
    std::function<void(TreeNode*)> customPopupMenu;

    size_t aliasHash = 0; // the hash of the alias the tree's alias index holds the row under
    // The pixels down the window that the row's own line took when it was last drawn in full (0 before that): what
    // the tree lays out for it while it is out of view.
    float drawnHeight = 0;

private:
    mutable std::string uuid;
};
