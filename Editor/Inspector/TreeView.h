#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TreeNode;
struct ImGuiPayload;

// The editor's tree widget: an invisible root row with the visible rows below it, a selection held as row
// aliases (it survives rebuilding the rows), a text filter, per-window switches and the callbacks through which
// the owner learns of selection changes, drops and reorders. Lookups are depth-first searches from a start row; a
// tree with `indexByAlias` finds rows by alias from the root through an index instead.
// Deferred actions and drag payloads name a tree by `id` and rows by alias, so a tree or row that is gone by
// then is skipped rather than touched. Main thread only.
class TreeView
{
public:
    using SelectCallback = void (*)(std::vector<std::string> aliases, void* userData);

    // What a "DND_TreeView" drag carries: a copy of the dragged row's fields, never its address.
    struct DragPayload
    {
        std::string treeId;   // `TreeView::id` of the source tree
        std::string treeName; // `TreeView::name` of the source tree
        std::string alias;
        std::string name;
        std::string dragFormat;
        std::string parentAlias; // empty for a top-level row
        std::string path;        // `TreeNode::getPath`

        // The dragged row while its tree and the row still exist; null otherwise.
        TreeNode* findRow() const;
    };

    TreeView();
    ~TreeView();
    TreeView(const TreeView&) = delete;
    TreeView& operator=(const TreeView&) = delete;

    // Structure.
    // Destroys every row below the root and forgets all row references; the selection and filter stay.
    void clear();
    // The same, but hands the rows over instead of destroying them, in pre-order, each without children; they
    // count as unlinked until linked again. The caller owns them.
    std::vector<TreeNode*> takeRows();
    // Unlinks the row, forgets references into its subtree, destroys it and applies the filter again.
    void deleteNode(TreeNode* row);
    // The same for each row, the filter applied once; rows below another of them go with it, the root empties the
    // tree.
    void deleteNodes(const std::vector<TreeNode*>& rows);
    // Destroys rows already taken out of the tree (`TreeNode::unlinked`) and forgets references into them; the
    // filter is left as it is.
    void destroyTakenRows(const std::vector<TreeNode*>& rows);

    // Lookups: recursive ones visit `start` itself first, then its subtree in pre-order; others only its
    // children. The first match wins; null when none.
    TreeNode* getNodeByName(const std::string& name, TreeNode* start, bool recursive) const;
    TreeNode* getNodeByAlias(const std::string& alias, TreeNode* start, bool recursive) const;
    // Names separated by "/" or "\", matched child by child from `start` (descending into hosted inspectors).
    TreeNode* getNodeByPath(const std::string& path, TreeNode* start) const;
    std::string getNodePath(const TreeNode* row) const;

    // Selection and filter.
    void selectNodes(std::vector<std::string> aliases, bool notify, void* userData);
    void setSelectCallback(SelectCallback callback);
    void setFilter(std::string filter);
    // True when the row is drawn under the current filter.
    bool passesFilter(const TreeNode* row) const;
    std::map<std::string, bool> getExpandedStates() const;
    void setExpandedStates(const std::map<std::string, bool>& states);
    void expandAncestors(TreeNode* row);
    // The order in which a sorted selection is kept (see the .cpp); a strict weak order for every tree name.
    bool selectionLess(const std::string& a, const std::string& b) const;
    // Sorts `selection` with `selectionLess`, keeping the order of equivalent aliases.
    void sortSelection();
    // The aliases in the order their rows stand from top to bottom (depth first); aliases without a row follow
    // in their own order. Rows dropped together keep this order under their new parent.
    std::vector<std::string> inRowOrder(const std::vector<std::string>& aliases) const;

    // For `indexByAlias`: the row last linked with the alias that still has it, whether in the tree or taken out of
    // it since; null when there is none, nothing when several rows share the alias.
    std::optional<TreeNode*> rowOfAlias(const std::string& alias) const;
    // For `indexByAlias`: how many rows the index knows, the root among them.
    size_t indexedRows() const;
    // Told by this tree's rows; they keep the alias index up to date where it is.
    void rowLinked(TreeNode* row);
    void rowDestroyed(TreeNode* row);
    void rowEditing(TreeNode* row, bool editing);

    // Per frame (TreeViewDrawing.cpp, TreeViewDragDrop.cpp).
    void update();
    // For trees with `windowDrop`: call right after ending the child region that holds the tree.
    void updateDragDrop();

    // The tree of a deferred action or a payload, while it exists; null once it is destroyed.
    static TreeView* findTree(const std::string& treeId);
    // Queues `action` after the frame, run only when this tree still exists then.
    void deferAction(std::function<void(TreeView& tree)> action) const;
    // Sets the "DND_TreeView" payload of the drag source being drawn to the row's fields.
    static void setDragPayload(const TreeNode* row);
    // The fields of a "DND_TreeView" payload; nothing for another payload type or a malformed one.
    static std::optional<DragPayload> readDragPayload(const ImGuiPayload* payload);

    bool columns = false;
    TreeNode* renameCandidate = nullptr;
    TreeNode* dropSource = nullptr;
    TreeNode* dropTarget = nullptr;
    TreeNode* selectionAnchor = nullptr;
    TreeNode* dragSource = nullptr;
    TreeNode* scrollToNode = nullptr;
    bool dragging = false;
    bool selectionSaved = false;
    TreeNode* reorderLineNode = nullptr;
    bool dropTargetHovered = false;
    bool releasedOverSource = false; // this frame's release was over the dragged row
    bool checkCascade = false;
    bool allowMove = false;
    bool windowDrop = false;
    bool multiSelect = true;
    bool allowReorder = false;
    bool reorderDropPending = false;
    float renameTimer = 0; // seconds, counting up to 4
    std::string filter;
    std::vector<TreeNode*> filteredNodes; // not owned; the rows a filter shows, none without a filter
    std::vector<std::string> selection;
    // Alias lookups from the root use an index, made again after any change of rows. Only for trees whose rows get
    // their aliases before they are linked and keep them (`setNameWithNewAlias` aside).
    bool indexByAlias = false;
    // Counts the changes of this tree's rows that the index follows (first linked, destroyed, given a new alias);
    // moving a row changes no entry.
    uint64_t rowChanges = 0; // before `root`, whose making counts
    TreeNode* root;
    std::vector<std::string> savedSelection;
    std::string name;
    SelectCallback selectCallback = nullptr;
    std::function<void(TreeNode* dragged, TreeNode* target)> onNodesDropped;
    std::function<void(TreeNode* row, int index)> onReorder;
    std::function<void(TreeNode* row)> onBeginDrag;
    std::function<void()> onEndUpdate;

    // The row on which a left click was last released in any tree view.
    static TreeNode* lastClickedNode;

    // Names this tree in deferred actions and payloads; unique among all trees ever made.
    const std::string id;

private:
    TreeNode* findNode(const std::string& key, bool byAlias, TreeNode* start, bool recursive) const;
    // The row `getNodeByAlias` would find for each alias that has one, from one walk of the tree.
    std::unordered_map<std::string, TreeNode*> findRowsByAlias(const std::vector<std::string>& aliases) const;
    // Nulls every row reference that points into `row`'s subtree.
    void forgetRows(const TreeNode* row);
    // For `indexByAlias`: the row of the alias as `getNodeByAlias` from the root finds it, or nothing when only a
    // search can tell (an alias that several rows share).
    std::optional<TreeNode*> indexedRow(const std::string& alias) const;
    // `inRowOrder` through the alias index; nothing when an alias needs the walk.
    std::optional<std::vector<std::string>> inRowOrderByIndex(const std::vector<std::string>& aliases) const;
    // The same as positions in `aliases`, with each alias's row (null for none) when asked.
    std::optional<std::vector<size_t>> rowOrderByIndex(const std::vector<std::string>& aliases,
                                                       std::vector<TreeNode*>* rows = nullptr) const;
    // Makes the alias index again when a change of rows went past it.
    void refreshIndex() const;

    // Drawing (TreeViewDrawing.cpp).
    void drawNode(TreeNode* topRow, bool& rowClicked);
    void drawRow(TreeNode* row, bool& rowClicked, bool& open);
    // Takes the room of the rows skipped since the last drawn one.
    void flushSkippedRows();
    std::vector<std::string> getRangeAliases(TreeNode* anchor, TreeNode* clicked);
    void deselectOnEmptyClick(bool rowClicked);
    void checkDescendants(TreeNode* row, bool value);
    void checkAncestors(TreeNode* row, bool value);
    void queueSelectionNotice();
    bool isSelected(const TreeNode* row) const;

    // Drag and drop (TreeViewDragDrop.cpp).
    void dragSourceOf(TreeNode* row);
    void reorderZonesOf(TreeNode* row);
    void dropTargetOf(TreeNode* row);
    void windowDropTarget();
    void beginDrag(TreeNode* row);
    void processDrops();
    void moveNodes(TreeNode* target, TreeNode* dragged, bool moveSelection);
    // The deferred reorders, with the selection and the drag source as they were at the drop.
    void reorderAfter(const std::vector<std::string>& capturedSelection, const std::string& dragSourceAlias,
                      TreeNode* reference);
    void reorderBeforeFirst(const std::vector<std::string>& capturedSelection, const std::string& dragSourceAlias,
                            TreeNode* first);
    std::vector<std::string> movedSet(const std::vector<std::string>& capturedSelection,
                                      const std::string& dragSourceAlias) const;

    std::unordered_set<const TreeNode*> filteredSet; // the same rows as `filteredNodes`, for membership tests
    // `selection` as of the start of this frame's drawing, made again only when it changed: a frame with tens of
    // thousands selected must not copy them all.
    std::vector<std::string> lookupSelection;
    std::unordered_set<std::string_view> selectionLookup; // into `lookupSelection`
    std::vector<TreeNode*> editingRows;                    // rows being renamed
    std::optional<DragPayload> pendingDrop;          // the dragged row of the recorded drop
    float skippedHeight = 0;                         // pixels of rows outside the view not yet laid out
    const TreeNode* activeRow = nullptr; // whose widget held ImGui's active item when last drawn; drawn in view or not
    mutable uint64_t indexedChanges = ~uint64_t(0);  // `rowChanges` when the index was made
    // The first row in pre-order of each alias, keyed by the alias's hash as the row was taken: open addressing in
    // one array, as a rebuild links tens of thousands of rows and must not allocate for each.
    class AliasIndex
    {
    public:
        static size_t hashOf(std::string_view alias);
        // The row taken under the hash; null for none.
        TreeNode* find(size_t hash) const;
        // Takes the row under the hash unless another row holds it; false then.
        bool add(size_t hash, TreeNode* row);
        // Lets go of the row, when it is the one it holds under its hash.
        void remove(TreeNode* row);
        void clear();
        size_t size() const { return count; }

    private:
        struct Slot
        {
            size_t hash;
            TreeNode* row; // null for a free slot
        };
        size_t home(size_t hash) const { return hash & (slots.size() - 1); }
        size_t next(size_t at) const { return (at + 1) & (slots.size() - 1); }
        void grow();
        std::vector<Slot> slots;
        size_t count = 0;
    };
    mutable AliasIndex rowIndex;
    mutable std::unordered_set<std::string> sharedAliases; // aliases of more than one row
    // The rows `rowOrderByIndex` last found, by given place, and `rowChanges` then: a drop orders the same
    // selection twice (the owner's callback, then the tree's own move), and finding the rows is most of the cost.
    mutable std::vector<TreeNode*> orderedRows;
    mutable uint64_t orderedRowsChanges = ~uint64_t(0);
};
