/*
 * Shows one owned panel and carries its open rows and scroll position over a replacement or a
 * rebuild. `setEditor` and `rebuild` both save the row states before the old rows go and load them
 * once the new ones exist. Work that would remove rows while they are being drawn is queued by
 * `queueRebuild`, which finds its panel again by root alias. A panel replaced during its own
 * drawing waits in `retired` until `update` has left it.
 */
#include "Editor/Inspector/InspectorWindow.h"

#include "Editor/Inspector/InspectorTreeStates.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/MainWindow.h"

#include <imgui.h>

InspectorWindow* inspectorWindow = nullptr;

namespace
{
// The class name is compared before the cast; an ordinary row gives null, as does a host without
// an editor.
PropertyEditor* hostedEditorOf(TreeNode* row)
{
    return row->className == "PropEditorHost" ? static_cast<PropEditorHost*>(row)->hostedEditor : nullptr;
}

// `collectRows` already descends into hosted panels, so this one flat pass also reaches panels
// nested several levels deep.
PropertyEditor* findNested(PropertyEditor* editor, const std::string& rootAlias)
{
    if (editor->treeView->root->alias == rootAlias)
        return editor;
    std::vector<TreeNode*> rows;
    InspectorWindow::collectRows(editor->treeView->root, rows);
    for (TreeNode* row : rows)
        if (PropertyEditor* nested = hostedEditorOf(row))
            if (nested->treeView->root->alias == rootAlias)
                return nested;
    return nullptr;
}
}

InspectorWindow::InspectorWindow() = default;

InspectorWindow::~InspectorWindow()
{
    delete currentEditor;
}

void InspectorWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Inspector", &visible, ImGuiWindowFlags_NoCollapse))
    {
        // Zero is a real position, the top, so "none" has to be a negative value.
        if (pendingScrollY > -1.0f)
        {
            ImGui::SetScrollY(pendingScrollY);
            pendingScrollY = -1.0f;
        }
        if (currentEditor)
        {
            // A row's callback may call `setEditor` from inside this call. The flag makes it park
            // the panel, whose `update` is still on the stack, instead of deleting it.
            drawing = true;
            currentEditor->update();
            drawing = false;
        }
    }
    // Read before `End`, because it refers to the current ImGui window. `End` itself is due
    // whatever `Begin` returned.
    scrollY = ImGui::GetScrollY();
    ImGui::End();
    retired.clear();
}

void InspectorWindow::setEditor(PropertyEditor* editor)
{
    // Setting the shown panel again would delete it and then keep the dead pointer. Null passes
    // on, which empties the window.
    if (editor && editor == currentEditor)
        return;
    // Has to come before the delete, since it walks the old panel's rows.
    saveTreeState();
    if (drawing)
        retired.emplace_back(currentEditor);
    else
        delete currentEditor;
    currentEditor = editor;
    loadTreeState();
}

void InspectorWindow::updateCurrentEditor()
{
    if (currentEditor)
        currentEditor->updateEditor();
}

InspectorTreeStates& InspectorWindow::treeStates()
{
    // A new project in the same process has its own file.
    const std::string path = settingsPath + "Editor.settings";
    if (!states || states->getPath() != path)
        states.reset(new InspectorTreeStates(path));
    return *states;
}

void InspectorWindow::collectRows(TreeNode* row, std::vector<TreeNode*>& out)
{
    PropertyEditor* nested = hostedEditorOf(row);
    // A hosted panel's root row is not collected itself, only the rows below it.
    const std::vector<TreeNode*> children = nested ? nested->treeView->root->children : row->children;
    for (TreeNode* child : children)
    {
        out.push_back(child);
        collectRows(child, out);
    }
}

void InspectorWindow::updateObjectEditorTransform()
{
    if (auto* panel = dynamic_cast<ObjectEditor2*>(currentEditor))
        panel->updateTransform();
}

void InspectorWindow::saveTreeState()
{
    if (!currentEditor || !currentEditor->treeView)
        return;
    std::vector<TreeNode*> rows;
    collectRows(currentEditor->treeView->root, rows);
    std::vector<PropertyState> shown;
    shown.reserve(rows.size());
    for (TreeNode* row : rows)
    {
        PropertyState state;
        state.expanded = row->expanded;
        state.path = row->getPath();
        shown.push_back(std::move(state));
    }
    treeStates().save(currentEditor->name, shown);
}

void InspectorWindow::loadTreeState()
{
    if (!currentEditor || !currentEditor->treeView)
        return;
    const PropertyEditorData* saved = treeStates().find(currentEditor->name);
    if (!saved)
        return;
    TreeView& tree = *currentEditor->treeView;
    // A saved path without a row in the present tree is skipped, and a row without a saved state
    // stays as it was built.
    for (const PropertyState& state : saved->states)
        if (TreeNode* row = tree.getNodeByPath(state.path, tree.root))
            row->expanded = state.expanded;
}

// `editor` may be a nested panel, yet the states are saved and loaded for the whole shown panel
// around it. The scroll position is left for the next `update`, because `SetScrollY` needs the
// window to be current.
void InspectorWindow::rebuild(PropertyEditor& editor, const std::function<void(PropertyEditor&)>& buildRows)
{
    const float scroll = scrollY;
    saveTreeState();
    editor.removeAllProperties();
    buildRows(editor);
    loadTreeState();
    pendingScrollY = scroll;
}

void InspectorWindow::queueRebuild(const PropertyEditor& editor, std::function<void(PropertyEditor&)> buildRows)
{
    // The alias is copied because `editor` may be deleted before the queue runs.
    const std::string rootAlias = editor.treeView->root->alias;
    std::function<void()> action = [rootAlias, buildRows = std::move(buildRows)]
    {
        if (!inspectorWindow)
            return;
        if (PropertyEditor* target = inspectorWindow->findEditor(rootAlias))
            inspectorWindow->rebuild(*target, buildRows);
    };
    // Without a main window (the panels' own tests) the queue is run by whoever drives the frames.
    if (mainWindow)
        mainWindow->addDeferredAction(std::move(action));
    else
        deferredActions.push_back(std::move(action));
}

PropertyEditor* InspectorWindow::findEditor(const std::string& rootAlias) const
{
    return currentEditor ? findNested(currentEditor, rootAlias) : nullptr;
}
