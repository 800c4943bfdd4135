#pragma once

#include "Editor/Inspector/TreeNode.h"

#include <string>

class PropertyEditor;

// An inspector row: a `TreeNode` that knows the panel whose tree holds it. A plain `Property` is a full-width
// group header (its children are the rows of the group); the value rows derived from it draw their name in the
// left column and one input widget in the right one. Rows are keyed by a fresh random alias, never by their name,
// so two rows of the same name stay apart. Main thread only.
class Property : public TreeNode
{
public:
    // The row belongs to the editor's tree but is linked nowhere until the caller adds it.
    Property(PropertyEditor* editor, const std::string& name);

    // For a top-level row of a panel shown inside another: the host row there, which its path continues through.
    TreeNode* getHostRow() const override;
    // Tells the panel that the user changed this row's value; the rows call it after their callback.
    void reportEdited();

    PropertyEditor* editor;
};

// Makes the next widgets fill the right column up to its edge, for as long as the guard lives: an early return
// cannot leave ImGui's item-width stack unbalanced.
class FillColumnWidth
{
public:
    FillColumnWidth();
    ~FillColumnWidth();
    FillColumnWidth(const FillColumnWidth&) = delete;
    FillColumnWidth& operator=(const FillColumnWidth&) = delete;
};

// The ImGui label of a value widget: "##" and a fresh UUID text, which draws nothing and gives every widget an id
// of its own.
std::string newWidgetId();
