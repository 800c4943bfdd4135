/*
 * Turns ImGui's drag and drop into moves and reorders of tree rows. While rows are drawn, a drag
 * publishes its payload, and a release only records a drop or queues a reorder; the row lists
 * change later, in processDrops or in the deferred reorders. A pending reorder takes precedence
 * over a drop recorded in the same frame. For the length of a drag the selection stands for the
 * rows being dragged, and the earlier one is kept aside until the button is released. Owner
 * callbacks can rebuild the tree midway, so rows are found again by alias after them.
 */
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace
{
constexpr float reorderZoneAboveFirst = 10.0f; // pixels above the first row that reorder before it
constexpr float reorderZoneAbove = 1.0f;       // pixels inside a row's bottom edge that reorder after it
constexpr float reorderZoneBelow = 4.0f;       // pixels below a row's bottom edge that reorder after it
constexpr int tooltipNames = 4;

bool contains(const std::vector<std::string>& aliases, const std::string& alias)
{
    return std::find(aliases.begin(), aliases.end(), alias) != aliases.end();
}

// The reorder line, drawn on the window rather than as an item so that it moves no row.
void drawReorderLine(float y)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DrawList->AddLine(ImVec2(window->WorkRect.Min.x, y), ImVec2(window->WorkRect.Max.x, y),
                              ImGui::GetColorU32(ImVec4(1, 1, 0, 1)));
}
}

// Called for the row whose item was just submitted, since ImGui ties the drag source to the last
// item. The tooltip and payload are made anew in each frame of the drag, while the start of the
// drag is handled once.
void TreeView::dragSourceOf(TreeNode* row)
{
    if (!ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoDisableHover))
        return;
    std::string tooltip;
    int shown = 0;
    for (const std::string& alias : selection)
    {
        const TreeNode* selected = getNodeByAlias(alias, root, true);
        if (!selected)
            continue;
        // Reached only when a fifth existing row turns up, so four selected rows show four names
        // and five show four names and the dots. Aliases without a row are not counted.
        if (shown == tooltipNames)
        {
            tooltip += "\n...";
            break;
        }
        tooltip += selected->name;
        if (++shown < tooltipNames)
            tooltip += "\n";
    }
    ImGui::TextUnformatted(tooltip.c_str());
    setDragPayload(row);
    // ImGui reports the source in every frame of the drag; without this guard beginDrag would save
    // the already replaced selection over the one to restore.
    if (!dragging)
    {
        dragSource = row;
        dragging = true;
        beginDrag(row);
    }
    ImGui::EndDragDropSource();
}

// Reads the rectangle of the last submitted item, so it must run before anything else is drawn
// after the row. The action captures aliases and a copy of the selection because it runs after the
// frame, when rows may be rebuilt and the release has ended the drag.
void TreeView::reorderZonesOf(TreeNode* row)
{
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const ImVec2 mouse = ImGui::GetMousePos();
    if (!(mouse.x > min.x && mouse.x < max.x))
        return;
    const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    const std::string dragAlias = dragSource ? dragSource->alias : std::string();
    // Only the first top-level row has a zone above it; elsewhere the zone below the previous row
    // does that job. With the row's top at y = 50, the mouse must be between 40 and 50.
    if (!root->children.empty() && row == root->children.front() && mouse.y < min.y &&
        mouse.y > min.y - reorderZoneAboveFirst)
    {
        reorderLineNode = row;
        if (released)
        {
            // Set at once, not in the action, so that processDrops already sees it and leaves the
            // drop alone.
            reorderDropPending = true;
            deferAction(
                [captured = selection, dragAlias, first = row->alias](TreeView& tree)
                {
                    TreeNode* firstRow = tree.getNodeByAlias(first, tree.root, true);
                    tree.reorderBeforeFirst(captured, dragAlias, firstRow);
                });
        }
    }
    // With the row's bottom at y = 100 this holds between 99 and 104: the zone lies mostly in the
    // gap below, leaving nearly the whole row as a drop target.
    if (mouse.y > max.y - reorderZoneAbove && mouse.y < max.y + reorderZoneBelow)
    {
        drawReorderLine(max.y + ImGui::GetStyle().ItemSpacing.y * 0.5f);
        if (released)
        {
            reorderDropPending = true;
            deferAction(
                [captured = selection, dragAlias, reference = row->alias](TreeView& tree)
                {
                    TreeNode* referenceRow = tree.getNodeByAlias(reference, tree.root, true);
                    tree.reorderAfter(captured, dragAlias, referenceRow);
                });
        }
    }
}

void TreeView::dropTargetOf(TreeNode* row)
{
    if (!ImGui::BeginDragDropTarget())
        return;
    dropTargetHovered = true;
    // Without further flags ImGui hands out the payload only on release. The first drop recorded
    // in a frame stays; later targets do not replace it.
    if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("DND_TreeView"))
        if (!pendingDrop && !dropTarget)
            if (std::optional<DragPayload> dragged = readDragPayload(payload))
            {
                pendingDrop = std::move(dragged);
                dropSource = pendingDrop->findRow();
                dropTarget = row;
            }
    ImGui::EndDragDropTarget();
}

void TreeView::windowDropTarget()
{
    // Read and cleared before any return, so that a release over the dragged row suppresses the
    // window drop once and not a later one.
    const bool overSource = releasedOverSource;
    releasedOverSource = false;
    // The payload is peeked at below rather than accepted, so the release has to be tested here.
    // BeginDragDropTarget comes last because a successful call must be matched by
    // EndDragDropTarget.
    if (overSource || !ImGui::IsMouseReleased(ImGuiMouseButton_Left) || !ImGui::BeginDragDropTarget())
        return;
    dropTargetHovered = true;
    const std::optional<DragPayload> dragged = readDragPayload(ImGui::GetDragDropPayload());
    // Only this tree's own rows go to the root; a row of another tree is ignored here.
    if (dragged && !pendingDrop && !dropTarget && dragged->treeId == id)
    {
        pendingDrop = dragged;
        dropSource = pendingDrop->findRow();
        dropTarget = root;
    }
    ImGui::EndDragDropTarget();
}

// A row outside the selection is dragged alone: with a and b selected, dragging c makes the
// selection just c, and a and b come back on release. The callback runs first, so a selection it
// changes is the one saved.
void TreeView::beginDrag(TreeNode* row)
{
    if (onBeginDrag)
        onBeginDrag(row);
    savedSelection = selection;
    selectionSaved = true;
    if (!contains(selection, row->alias))
        selection = {row->alias};
    sortSelection();
}

void TreeView::processDrops()
{
    if (pendingDrop && dropTarget)
    {
        // The dragged row is looked up again: a rebuild in this frame may have replaced it.
        TreeNode* dragged = pendingDrop->findRow();
        const TreeView* sourceTree = findTree(pendingDrop->treeId);
        // When a reorder is pending, the recorded drop is discarded below without being carried
        // out.
        if (dragged && !reorderDropPending)
        {
            TreeNode* target = dropTarget;
            if (target->acceptsDrop(pendingDrop->dragFormat, sourceTree, pendingDrop->treeName))
            {
                target->acceptDrop(dragged);
                if (onNodesDropped)
                    onNodesDropped(dragged, target);
            }
            // A callback may have rebuilt the rows: move only what is still there.
            dragged = pendingDrop->findRow();
            // dropTarget is read again instead of using target, because it is nulled when its row
            // is forgotten during a callback.
            if (allowMove && dragged && dropTarget)
                moveNodes(dropTarget, dragged, true);
        }
    }
    pendingDrop.reset();
    dropSource = dropTarget = nullptr;

    // Ends the drag on any left release, whether or not a drop was recorded.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && dragging)
    {
        dragging = false;
        if (selectionSaved)
        {
            selectionSaved = false;
            selection = savedSelection;
            savedSelection.clear();
        }
    }
}

// Appends the rows to the target's children, either the whole selection from top to bottom or only
// the dragged row. Rows of another tree are not moved here; for them a drop consists of the
// callbacks alone.
void TreeView::moveNodes(TreeNode* target, TreeNode* dragged, bool moveSelection)
{
    if (!target || !dragged || dragged->tree != this)
        return;
    std::vector<TreeNode*> rows;
    if (moveSelection)
    {
        std::vector<TreeNode*> found;
        if (const std::optional<std::vector<size_t>> order = indexByAlias ? rowOrderByIndex(selection, &found)
                                                                           : std::nullopt)
        {
            // The rows come with the order: no second search for each.
            for (size_t given : *order)
                if (found[given])
                    rows.push_back(found[given]);
        }
        else
            for (const std::string& alias : inRowOrder(selection))
                if (TreeNode* row = getNodeByAlias(alias, root, true))
                    rows.push_back(row);
    }
    else
        rows.push_back(dragged);
    for (TreeNode* row : rows)
    {
        // A row cannot go into itself or into a row below it, which would cut the subtree off from
        // the root. One already under the target keeps its place among its siblings.
        if (row == root || target == row || target->isChildOf(row) || row->parent == target)
            continue;
        if (row->parent)
            row->parent->removeChild(row);
        target->addChild(row);
    }
    // The set of shown rows was worked out for the old places, so the same filter text is applied
    // again.
    setFilter(filter);
}

// The same rule as in beginDrag, applied to the captured values: selection a, b with source b
// moves both, with source c only c. An empty source alias leaves the selection as it is.
std::vector<std::string> TreeView::movedSet(const std::vector<std::string>& capturedSelection,
                                            const std::string& dragSourceAlias) const
{
    if (dragSourceAlias.empty() || contains(capturedSelection, dragSourceAlias))
        return capturedSelection;
    return {dragSourceAlias};
}

// Places the moved rows behind the reference, or as first children when the reference is expanded
// and has children, since the line under such a row lies above its first child. Each row is put at
// the same spot in turn, so the last one ends up nearest: moving a, b after r gives r, b, a.
void TreeView::reorderAfter(const std::vector<std::string>& capturedSelection, const std::string& dragSourceAlias,
                            TreeNode* reference)
{
    const std::vector<std::string> moved = movedSet(capturedSelection, dragSourceAlias);
    // A row without a parent, such as the root, has no siblings to stand among and serves only
    // when it is open with children. This also guarantees the parent that is dereferenced below.
    const bool placeable = reference && (reference->parent || (!reference->children.empty() && reference->expanded));
    if (placeable && !contains(moved, reference->alias))
    {
        const bool firstChild = !reference->children.empty() && reference->expanded;
        const std::string parentAlias = firstChild ? reference->alias : reference->parent->alias;
        const std::string afterAlias = firstChild ? reference->children.front()->alias : reference->alias;
        for (const std::string& alias : moved)
        {
            TreeNode* row = getNodeByAlias(alias, root, true);
            TreeNode* newParent = getNodeByAlias(parentAlias, root, true);
            // Besides rows that would end up inside themselves, this skips the row that is already
            // the first child.
            if (!row || !newParent || row->tree != this || row->alias == afterAlias || row == newParent ||
                newParent->isChildOf(row))
                continue;
            // A change of parent counts as a drop and is announced as one before the row's
            // position is set; a move among siblings only reports onReorder.
            if (row->parent != newParent)
            {
                newParent->acceptDrop(row);
                if (onNodesDropped)
                    onNodesDropped(row, newParent);
                // The callbacks may have rebuilt the rows: both ends are found again.
                row = getNodeByAlias(alias, root, true);
                newParent = getNodeByAlias(parentAlias, root, true);
                if (!row || !newParent)
                    continue;
                moveNodes(newParent, row, false);
            }
            if (row->parent != newParent)
                continue;
            // Taken out before the index is computed, as removal shifts the siblings. For a, r, b
            // with a moved after r, the list becomes r, b and the index 1, giving r, a, b; the
            // earlier index 2 would give r, b, a.
            newParent->removeChild(row);
            int index = 0;
            if (!firstChild)
            {
                const auto at = std::find_if(newParent->children.begin(), newParent->children.end(),
                                             [&](const TreeNode* child) { return child->alias == afterAlias; });
                index = at == newParent->children.end() ? int(newParent->children.size())
                                                        : int(at - newParent->children.begin()) + 1;
            }
            newParent->children.insert(newParent->children.begin() + index, row);
            // The direct insert bypasses addChild, so the mark of a row taken out of the tree is
            // cleared by hand.
            row->unlinked = false;
            if (onReorder)
                onReorder(row, index);
        }
    }
    // Reached even when nothing could be placed; a flag left set would make processDrops discard
    // every later drop.
    reorderDropPending = false;
    dragSource = nullptr;
    selectNodes(capturedSelection, true, nullptr);
}

// Puts the moved rows at the top of the root, each at index 0, so a, b before f gives b, a, f. If
// the first row has vanished or is itself being moved, no row moves, but the drag state is still
// reset and the captured selection announced.
void TreeView::reorderBeforeFirst(const std::vector<std::string>& capturedSelection, const std::string& dragSourceAlias,
                                  TreeNode* first)
{
    const std::vector<std::string> moved = movedSet(capturedSelection, dragSourceAlias);
    if (first && !contains(moved, first->alias))
        for (const std::string& alias : moved)
        {
            TreeNode* row = getNodeByAlias(alias, root, true);
            if (!row || row->tree != this || row == root)
                continue;
            if (row->parent != root)
            {
                root->acceptDrop(row);
                if (onNodesDropped)
                    onNodesDropped(row, root);
                // The callback may have destroyed or replaced the row, so the old pointer must not
                // be used past this point.
                if (!(row = getNodeByAlias(alias, root, true)))
                    continue;
                moveNodes(root, row, false);
            }
            if (row->parent != root)
                continue;
            root->removeChild(row);
            root->children.insert(root->children.begin(), row);
            row->unlinked = false;
            if (onReorder)
                onReorder(row, 0);
        }
    reorderDropPending = false;
    dragSource = nullptr;
    selectNodes(capturedSelection, true, nullptr);
}
