/*
 * Keeps a panel's list of top-level rows in step with the tree that owns and draws them, and turns
 * mouse input into deselection. Adding or removing a row touches both `properties` and the tree;
 * since the tree deletes the row, its list entry is dropped first. Reports of edits climb through
 * `parentEditor` until a panel has none.
 */
#include "Editor/Inspector/PropertyEditor.h"

#include "Editor/Inspector/Property.h"
#include "Editor/Inspector/TreeView.h"

#include <imgui.h>

#include <algorithm>

namespace
{
bool holdsRow(const TreeNode* row, const TreeNode* wanted)
{
    for (const TreeNode* child : row->children)
        if (child == wanted || holdsRow(child, wanted))
            return true;
    return false;
}
}

PropertyEditor::PropertyEditor() : treeView(new TreeView())
{
    treeView->multiSelect = false;
    treeView->columns = true;
}

PropertyEditor::~PropertyEditor()
{
    delete treeView;
}

void PropertyEditor::update()
{
    treeView->update();
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        dragging = true;
    const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    if (ImGui::IsWindowFocused() && released && !dragging)
    {
        // Only the pointer is compared: the last clicked row may belong to another tree.
        const TreeNode* clicked = TreeView::lastClickedNode;
        bool deselect = !ImGui::IsAnyItemHovered();
        // `holdsRow` looks only below the row it is given, so the root needs its own comparison.
        if (!deselect && clicked != treeView->root)
            deselect = !holdsRow(treeView->root, clicked);
        if (deselect)
            treeView->selectNodes({}, true, nullptr);
    }
    // Cleared only after the check above: the release that ends a drag must still see the flag.
    if (released)
        dragging = false;
}

void PropertyEditor::rowEdited()
{
    if (parentEditor)
        parentEditor->rowEdited();
}

void PropertyEditor::addProperty(Property* row)
{
    properties.push_back(row);
    treeView->root->addChild(row);
}

void PropertyEditor::removeProperty(Property* row)
{
    auto listed = std::find(properties.begin(), properties.end(), row);
    if (listed != properties.end())
        properties.erase(listed);
    treeView->deleteNode(row);
}

void PropertyEditor::removeAllProperties()
{
    // A copy, because `deleteNode` takes each row out of `root->children` during the loop.
    const std::vector<TreeNode*> rows = treeView->root->children;
    for (TreeNode* row : rows)
    {
        auto listed = std::find(properties.begin(), properties.end(), row);
        if (listed != properties.end())
            properties.erase(listed);
        treeView->deleteNode(row);
    }
}
