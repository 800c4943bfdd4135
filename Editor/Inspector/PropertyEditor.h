#pragma once

#include <string>
#include <vector>

class Property;
class PropEditorHost;
class TreeView;

// The base of every inspector panel: one tree of rows in column mode, single selection, the list of its
// top-level rows, and the name under which the inspector remembers which rows are open (panels of one name
// share that memory). A panel is shown by the inspector window, which owns it, or inside another panel by a
// `PropEditorHost` row, which owns it. Subclasses add an init that builds the rows for the objects they edit.
// Main thread only, inside the ImGui frame.
class PropertyEditor
{
public:
    PropertyEditor();
    // Deletes the tree with every row; a host row among them deletes its nested panel.
    virtual ~PropertyEditor();
    PropertyEditor(const PropertyEditor&) = delete;
    PropertyEditor& operator=(const PropertyEditor&) = delete;

    // Draws the rows once per frame. A click on empty space in the window, or on a row of another tree (a
    // nested panel's included), clears this panel's selection; a drag that ends anywhere clears nothing.
    virtual void update();
    // A request to build the rows again after the current drawing; nothing in the base.
    virtual void updateEditor() {}
    // A row of this panel reported a change the user made; the base passes it to the panel that hosts this one.
    virtual void rowEdited();

    // Appends a top-level row; the tree owns it from now on.
    void addProperty(Property* row);
    // Deletes the row with its children, top-level or nested; the first entry of it in `properties` goes too.
    void removeProperty(Property* row);
    // Deletes every top-level row, as a rebuild does before it builds them again.
    void removeAllProperties();

    bool dragging = false;                  // the left button is being dragged; cleared on its release
    TreeView* treeView;                     // owned
    PropEditorHost* host = nullptr;         // the row that shows this panel inside another, or null
    std::vector<Property*> properties;      // top-level rows in the order added; the tree owns them
    PropertyEditor* parentEditor = nullptr; // the panel that holds `host`, or null
    std::string name = "PropertyEditor";
};
