#include "Editor/Inspector/PropEditorHost.h"

#include "Editor/Inspector/PropertyEditor.h"

#include <imgui.h>
#include <imgui_internal.h>

PropEditorHost::PropEditorHost(PropertyEditor* editor, const std::string& name, PropertyEditor* hostedEditor)
    : Property(editor, name), hostedEditor(hostedEditor)
{
    className = "PropEditorHost";
    alwaysOpenable = hostedEditor != nullptr;
    if (hostedEditor)
    {
        hostedEditor->host = this;
        hostedEditor->parentEditor = editor;
    }
}

PropEditorHost::~PropEditorHost()
{
    delete hostedEditor;
}

void PropEditorHost::update(bool opened)
{
    Property::update(opened);
    if (!opened || !hostedEditor)
        return;
    // The tree takes the last item drawn for a row as the row itself: after the nested rows it must be the
    // header again, or a click on a nested row would also select the header in this panel.
    const ImGuiLastItemData header = GImGui->LastItemData;
    hostedEditor->update();
    GImGui->LastItemData = header;
}

TreeView* PropEditorHost::getHostedTree() const
{
    return hostedEditor ? hostedEditor->treeView : nullptr;
}
