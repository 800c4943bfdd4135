#pragma once

#include "Editor/Inspector/Property.h"

// A group header that shows a whole nested panel below it (a component's panel inside the object inspector).
// The row owns the nested panel; the tree's path lookups and the inspector's saved open rows continue through
// it into the nested panel's rows.
class PropEditorHost : public Property
{
public:
    // Takes ownership of `hostedEditor` (may be null: then the row is a plain header without an open arrow).
    PropEditorHost(PropertyEditor* editor, const std::string& name, PropertyEditor* hostedEditor);
    ~PropEditorHost() override;

    // Draws the header's trailing widgets and, while the row is open, the nested panel.
    void update(bool opened) override;
    // The nested panel's tree, where paths through this row continue; null without a panel.
    TreeView* getHostedTree() const override;

    PropertyEditor* hostedEditor;
};
