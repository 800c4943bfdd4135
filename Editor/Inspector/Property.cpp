#include "Editor/Inspector/Property.h"

#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/ConsoleWindow.h"

#include <imgui.h>

#include <algorithm>

extern ConsoleWindow* consoleWindow;

Property::Property(PropertyEditor* editor, const std::string& name)
    : TreeNode(editor ? editor->treeView : nullptr), editor(editor)
{
    setNameWithNewAlias(name);
    className = "Property";
    expanded = true;
    treeNodeFlags = ImGuiTreeNodeFlags_Framed | ImGuiTreeNodeFlags_AllowItemOverlap;
    editable = false;
}

void Property::reportEdited()
{
    lastRefusal.clear();
    if (editor)
        editor->rowEdited();
}

void Property::refuseChange(const std::string& reason)
{
    // A field applies its text again when the user leaves it: the same refusal is said once.
    if (reason == lastRefusal)
        return;
    lastRefusal = reason;
    if (consoleWindow)
        consoleWindow->log("Inspector: \"" + name + "\" " + reason, ConsoleWindow::Warning);
}

void Property::acceptDrop(TreeNode* dropped)
{
    if (!onDrop)
        return;
    onDrop(this, dropped);
    reportEdited();
}

void Property::pressPopupButton()
{
    if (!onPopupButton)
        return;
    onPopupButton(this);
    if (popupButtonEdits)
        reportEdited();
}

void Property::choosePopupEntry(int index)
{
    if (!onPopupItem)
        return;
    onPopupItem(this, index);
    if (std::find(entriesThatChangeNothing.begin(), entriesThatChangeNothing.end(), index) ==
        entriesThatChangeNothing.end())
        reportEdited();
}

TreeNode* Property::getHostRow() const
{
    if (!editor || parent != editor->treeView->root)
        return nullptr;
    return editor->host;
}

FillColumnWidth::FillColumnWidth()
{
    ImGui::PushItemWidth(-1.0f);
}

FillColumnWidth::~FillColumnWidth()
{
    ImGui::PopItemWidth();
}

std::string newWidgetId()
{
    return "##" + generateUuidString();
}
