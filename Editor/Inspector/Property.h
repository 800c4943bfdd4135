#pragma once

#include "Editor/Inspector/TreeNode.h"

#include <string>
#include <vector>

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
    // Called by a change callback that stores nothing of the new value: the change reports no edit, the value
    // rows show again what they showed before it (what the objects hold), and `reason` (what the row takes and
    // what was refused) is one console line that names the row, unless it repeats the row's last refusal.
    virtual void refuseChange(const std::string& reason);

    // The tree's actions on the row report an edit after the row's callback, so that no panel can forget one:
    // a drop, a press of the popup button and a popup entry.
    void acceptDrop(TreeNode* dropped) override;
    void pressPopupButton() override;
    void choosePopupEntry(int index) override;

    PropertyEditor* editor;
    // Popup entries, by index, that change nothing the scene keeps (a copy to the clipboard): they report no edit.
    std::vector<int> entriesThatChangeNothing;
    // False for a popup button that changes nothing the scene keeps (a preview).
    bool popupButtonEdits = true;

private:
    std::string lastRefusal; // since the last edit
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
