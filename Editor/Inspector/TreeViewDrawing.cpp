#define IMGUI_DEFINE_MATH_OPERATORS
#include "Editor/Inspector/ImGuiWidgets.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Services/Engine.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace
{
// The editor's held left Ctrl and Shift; ImGui's modifiers where no editor window runs (tool tests).
bool ctrlHeld()
{
    return mainWindow ? mainWindow->leftCtrlHeld : ImGui::GetIO().KeyCtrl;
}

bool shiftHeld()
{
    return mainWindow ? mainWindow->leftShiftHeld : ImGui::GetIO().KeyShift;
}

constexpr float renameWindowStart = 1.0f; // seconds after the previous check a slow second click renames
constexpr float renameWindowEnd = 3.0f;
constexpr float renameTimerLimit = 4.0f;
constexpr float reorderZoneAboveFirst = 10.0f; // pixels, as the drag's reorder zones take them
}

bool TreeView::isSelected(const TreeNode* row) const
{
    return selectionLookup.count(row->alias) != 0;
}

void TreeView::queueSelectionNotice()
{
    deferAction([](TreeView& tree) { tree.selectNodes(tree.selection, true, nullptr); });
}

void TreeView::update()
{
    if (selection != lookupSelection)
    {
        selectionLookup.clear();
        lookupSelection = selection;
        selectionLookup.insert(lookupSelection.begin(), lookupSelection.end());
    }

    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(5, 2));
    bool rowClicked = false;
    // A copy: a row's own widgets may change the root's children while they are drawn.
    const std::vector<TreeNode*> topRows = root->children;
    for (TreeNode* row : topRows)
        drawNode(row, rowClicked);
    flushSkippedRows();
    ImGui::PopStyleVar();

    if (renameCandidate)
    {
        if (renameTimer > renameWindowStart && renameTimer < renameWindowEnd)
            renameCandidate->setEditMode(true, false);
        renameCandidate = nullptr;
        renameTimer = 0;
    }
    else if (renameTimer < renameTimerLimit)
        renameTimer += engine.deltaTime;

    if (windowDrop)
        return;
    processDrops();
    deselectOnEmptyClick(rowClicked);
    dropTargetHovered = false;
    if (onEndUpdate)
        onEndUpdate();
}

void TreeView::updateDragDrop()
{
    windowDropTarget();
    if (!windowDrop)
        return;
    processDrops();
    deselectOnEmptyClick(false);
    dropTargetHovered = false;
    if (onEndUpdate)
        onEndUpdate();
}

void TreeView::deselectOnEmptyClick(bool rowClicked)
{
    if (rowClicked || dropTargetHovered || !ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        return;
    // The end of a drag is no click on empty space.
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] >= io.MouseDragThreshold * io.MouseDragThreshold)
        return;
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) || ImGui::IsAnyItemHovered())
        return;
    // A selected row being renamed keeps the selection.
    for (const TreeNode* row : editingRows)
        if (row->editing && std::find(selection.begin(), selection.end(), row->alias) != selection.end())
            return;
    if (ctrlHeld() || shiftHeld())
        return;
    selection.clear();
    selectNodes({}, true, nullptr);
}

void TreeView::drawNode(TreeNode* topRow, bool& rowClicked)
{
    // Depth first with a work list: a null entry closes the innermost open tree level.
    std::vector<TreeNode*> pending{topRow};
    while (!pending.empty())
    {
        TreeNode* row = pending.back();
        pending.pop_back();
        if (!row)
        {
            ImGui::TreePop();
            continue;
        }
        if (!passesFilter(row))
        {
            pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
            continue;
        }
        bool open = false;
        drawRow(row, rowClicked, open);
        if (open)
        {
            pending.push_back(nullptr);
            pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
        }
    }
}

void TreeView::flushSkippedRows()
{
    if (skippedHeight <= 0)
        return;
    ImGui::Dummy(ImVec2(0, skippedHeight - ImGui::GetStyle().ItemSpacing.y));
    skippedHeight = 0;
}

void TreeView::drawRow(TreeNode* row, bool& rowClicked, bool& open)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const bool twoColumns = columns && !row->fullRow;

    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick;
    if (row->children.empty() && !row->alwaysOpenable)
        flags |= ImGuiTreeNodeFlags_Leaf;
    if (columns || row->fullRow)
        flags |= ImGuiTreeNodeFlags_SpanAvailWidth;
    flags |= row->treeNodeFlags;

    // Rows outside the visible part of the window take their height only: a long tree costs little per frame.
    // A plain row is a line of text; any other row takes the height it had when last drawn, and is drawn in full
    // until it has one. A row whose nested panel is drawn inside it (a host row) is always drawn in full, and so
    // is a row with state of its own this frame.
    const float rowHeight = std::max(ImGui::GetFontSize(), row->icon ? 16.0f : 0.0f);
    const float top = window->DC.CursorPos.y;
    static const std::string plainClass = "TreeNode";
    static const std::string hostClass = "PropEditorHost";
    const bool ownState = row->editing || row->showCheckbox || row == scrollToNode || row == reorderLineNode ||
                          row == dragSource || row == activeRow;
    const bool plainRow = row->className == plainClass && !twoColumns && !ownState;
    const bool measuredRow = !plainRow && !ownState && row->drawnHeight > 0 && row->className != hostClass;
    const float laidOutHeight = plainRow ? rowHeight + ImGui::GetStyle().ItemSpacing.y : row->drawnHeight;
    const float rowTop = top + skippedHeight;
    // While dragging, a row out of view still takes part when the pointer is by its reorder zones (the pointer may
    // be outside the window); a drop needs the pointer on the row, so no row out of view can take it.
    const auto byReorderZones = [&]
    {
        const float y = ImGui::GetMousePos().y, margin = 2 * rowHeight + reorderZoneAboveFirst;
        return y > rowTop - margin && y < rowTop + rowHeight + margin;
    };
    if ((plainRow || measuredRow) &&
        (rowTop + laidOutHeight - ImGui::GetStyle().ItemSpacing.y < window->ClipRect.Min.y ||
         rowTop > window->ClipRect.Max.y) &&
        !(dragging && byReorderZones()))
    {
        // Runs of such rows take their room with one item.
        skippedHeight += laidOutHeight;
        // As the tree item would: an open row pushes its tree level (a leaf has nothing below to push for).
        open = row->expanded && !row->children.empty() && !(flags & ImGuiTreeNodeFlags_NoTreePushOnOpen);
        if (open)
            ImGui::TreePush(row->alias.c_str());
        return;
    }
    flushSkippedRows();
    const float drawnTop = window->DC.CursorPos.y;

    if (!row->editing && isSelected(row))
        flags |= ImGuiTreeNodeFlags_Selected;

    if (row == reorderLineNode)
    {
        const float y = window->DC.CursorPos.y - ImGui::GetStyle().ItemSpacing.y * 0.5f;
        window->DrawList->AddLine(ImVec2(window->WorkRect.Min.x, y), ImVec2(window->WorkRect.Max.x, y),
                                  ImGui::GetColorU32(ImVec4(1, 1, 0, 1)));
        reorderLineNode = nullptr;
    }

    if (twoColumns)
        ImGui::BeginColumns((row->alias + "_columns").c_str(), 2,
                            ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);

    if (row->showCheckbox)
    {
        if (ImGui::Checkbox(("##" + row->alias + "_checkbox").c_str(), &row->checked) && checkCascade)
        {
            if (row->checked && row->parent && row->parent != root)
            {
                row->parent->checked = true;
                checkAncestors(row->parent, true);
            }
            checkDescendants(row, row->checked);
        }
        ImGui::SameLine();
    }
    if (row->icon)
    {
        ImGui::Image(EditorIcons::textureId(row->icon), ImVec2(16, 16));
        ImGui::SameLine();
    }

    ImGui::SetNextItemOpen(row->expanded);
    const char* label = row->editing ? "" : row->name.c_str();
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(row->color[0], row->color[1], row->color[2], row->color[3]));
    const bool itemOpen = row->fullRow ? ImGui::TreeNodeEx(row->alias.c_str(), flags, "%s", label)
                                       : ImGui::PropertyTreeNode(row->alias.c_str(), flags, "%s", label);
    ImGui::PopStyleColor();
    const ImVec2 itemMin = ImGui::GetItemRectMin();
    const bool toggled = ImGui::IsItemToggledOpen();

    if (row == scrollToNode)
    {
        ImGui::SetScrollHereY(0.5f);
        scrollToNode = nullptr;
    }
    if (row->draggable)
        dragSourceOf(row);
    // ImGui never makes a drag's source its target: a release over the source would reach the window's drop.
    if (dragging && row == dragSource && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), false))
        releasedOverSource = true;
    if (row->draggable && allowReorder && dragging)
        reorderZonesOf(row);
    if (twoColumns)
        ImGui::NextColumn();
    if (toggled)
        row->expanded = !row->expanded;

    row->update(itemOpen);
    if (ImGui::IsItemActive())
        activeRow = row;
    else if (activeRow == row)
        activeRow = nullptr;

    if (twoColumns)
    {
        const float bottom = ImGui::GetItemRectMax().y;
        ImGui::EndColumns();
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(itemMin);
        const float right = window->Pos.x + window->Size.x - 8 - window->Scroll.x;
        ImGui::ItemSpacer(row->getUuid().c_str(), ImVec2(std::max(right - itemMin.x, 0.0f), bottom - itemMin.y));
        ImGui::SetCursorScreenPos(cursor);
    }

    if (!row->dropFormats().empty())
        dropTargetOf(row);

    const bool hovered = ImGui::IsItemHovered();
    const bool awayFromArrow = row->children.empty() || GImGui->ActiveIdClickOffset.x >
                                                            ImGui::GetStyle().FramePadding.x * 2 + ImGui::GetFontSize();
    const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left) && hovered && !dropTargetHovered;
    if (released)
        rowClicked = true;
    const bool doubleClicked =
        ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && hovered && !dropTargetHovered && awayFromArrow;
    if (doubleClicked)
    {
        renameTimer = renameTimerLimit;
        deferAction(
            [rowAlias = row->alias](TreeView& tree)
            {
                TreeNode* clicked = tree.getNodeByAlias(rowAlias, tree.root, true);
                if (clicked && clicked->onDoubleClick)
                    clicked->onDoubleClick(clicked);
            });
    }
    if (released && awayFromArrow)
    {
        lastClickedNode = row;
        if (multiSelect && ctrlHeld())
        {
            const auto found = std::find(selection.begin(), selection.end(), row->alias);
            if (found == selection.end())
                selection.push_back(row->alias);
            else
                selection.erase(found);
            sortSelection();
            queueSelectionNotice();
        }
        else if (multiSelect && shiftHeld())
        {
            if (selectionAnchor)
            {
                selection = getRangeAliases(selectionAnchor, row);
                queueSelectionNotice();
            }
        }
        else
        {
            // The release that ends a double click is part of it, not a slow second click.
            const bool endsDoubleClick = ImGui::GetIO().MouseClickedLastCount[ImGuiMouseButton_Left] >= 2;
            if (selection.size() == 1 && !doubleClicked && !endsDoubleClick && selection.front() == row->alias)
                renameCandidate = row;
            selection = {row->alias};
            selectionAnchor = row;
            queueSelectionNotice();
        }
    }
    row->drawnHeight = window->DC.CursorPos.y - drawnTop;
    open = itemOpen && !(flags & ImGuiTreeNodeFlags_NoTreePushOnOpen);
}

std::vector<std::string> TreeView::getRangeAliases(TreeNode* anchor, TreeNode* clicked)
{
    for (TreeNode* end : {anchor, clicked})
        if (end->parent && end->parent != root)
        {
            end->parent->expanded = true;
            expandAncestors(end->parent);
        }
    std::vector<TreeNode*> rows;
    root->collectVisibleRows(rows);
    const auto anchorAt = std::find(rows.begin(), rows.end(), anchor);
    const auto clickedAt = std::find(rows.begin(), rows.end(), clicked);
    if (anchorAt == rows.end() || clickedAt == rows.end())
        return {clicked->alias};
    const auto first = std::min(anchorAt, clickedAt), last = std::max(anchorAt, clickedAt);
    std::vector<std::string> range{(*last)->alias};
    for (auto at = first; at != last; ++at)
        if (passesFilter(*at))
            range.push_back((*at)->alias);
    return range;
}

void TreeView::checkDescendants(TreeNode* row, bool value)
{
    for (TreeNode* child : row->children)
    {
        child->checked = value;
        checkDescendants(child, value);
    }
}

void TreeView::checkAncestors(TreeNode* row, bool value)
{
    for (TreeNode* above = row->parent; above && above != root; above = above->parent)
        above->checked = value;
}
