#include "Editor/Inspector/Property.h"

#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Inspector/TreeView.h"

#include <imgui.h>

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
    if (editor)
        editor->rowEdited();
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
