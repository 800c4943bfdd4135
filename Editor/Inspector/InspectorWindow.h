#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class InspectorTreeStates;
class PropertyEditor;
class TreeNode;

// The editor window "Inspector": shows one panel at a time, which it owns, remembers per panel name which rows
// were open (in "Editor.settings", through `InspectorTreeStates`) and keeps its scroll position across a
// panel's rebuild. Edits in a panel apply at once and are not on the undo stack. One instance,
// `inspectorWindow`, made by the main window.
class InspectorWindow
{
public:
    InspectorWindow();
    ~InspectorWindow();
    InspectorWindow(const InspectorWindow&) = delete;
    InspectorWindow& operator=(const InspectorWindow&) = delete;

    // Draws the window; once per frame.
    void update();
    // Saves the open rows of the shown panel, deletes it, shows `editor` (may be null; ownership passes here) and
    // opens its rows as saved. A panel replaced while it draws is deleted once its drawing has ended.
    void setEditor(PropertyEditor* editor);
    // Asks the shown panel to build its rows again (after components were added, assets reloaded).
    void updateCurrentEditor();
    // Refreshes the transform rows of a shown object panel while the gizmo moves the selection.
    void updateObjectEditorTransform();

    // The shown panel's open rows, by row path, into the saved states and back.
    void saveTreeState();
    void loadTreeState();
    // A panel's rows in the order their states are saved: depth first, a row before its children, and the rows
    // of a nested panel in place of its host row's own children.
    static void collectRows(TreeNode* row, std::vector<TreeNode*>& out);

    // Builds a shown panel's rows again without a jump: keeps the scroll position and the open rows around
    // `buildRows`, which gets the panel with its rows removed.
    void rebuild(PropertyEditor& editor, const std::function<void(PropertyEditor&)>& buildRows);
    // The same after the frame. The queued action names the panel by its tree's root alias and finds it again in
    // the shown panel or one nested in it; when the panel has gone meanwhile, nothing happens.
    void queueRebuild(const PropertyEditor& editor, std::function<void(PropertyEditor&)> buildRows);
    // The shown panel, or a panel nested in it, whose tree root has the alias; null when there is none.
    PropertyEditor* findEditor(const std::string& rootAlias) const;

    // The saved open rows of the project's "Editor.settings", read on first use.
    InspectorTreeStates& treeStates();

    bool visible = true;
    PropertyEditor* currentEditor = nullptr; // owned
    float scrollY = 0.0f;                    // pixels, recorded every frame
    float pendingScrollY = -1.0f;            // applied by the next frame drawn; -1 for none

private:
    bool drawing = false;
    std::vector<std::unique_ptr<PropertyEditor>> retired; // replaced while drawing
    std::unique_ptr<InspectorTreeStates> states;
};

extern InspectorWindow* inspectorWindow;
