#pragma once

#include "Support/Editor/EditorSession.h"

#include "Editor/Inspector/Property.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspectors/ComponentEditor2.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class ObjectEditor2;
class PropertyEditor;

namespace Ogre
{
class SceneNode;
}

// Calls the row's handler as the row does after a user's change.
template <class Row, class V> void edit(Property* target, V value)
{
    auto* typed = dynamic_cast<Row*>(target);
    ASSERT_NE(typed, nullptr) << "the row is not of the expected kind";
    ASSERT_TRUE(typed->onChangeCallback) << typed->name << " has no handler";
    typed->onChangeCallback(typed, value);
}

// The running editor on an empty scene, with what the panel tests share: nodes made and selected as the user
// would, the shown panels and their rows, the saved-and-reopened scene, and the helper-wireframe builds.
class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Ogre::SceneNode* empty(const std::string& alias);
    Ogre::SceneNode* byAlias(const std::string& alias) const;
    void select(const std::vector<Ogre::SceneNode*>& nodes);
    ObjectEditor2* objectPanel() const;
    // The panel of the component at `index`, or null.
    ComponentEditor2* panel(int index = 0) const;
    // A row of the panel (or of the object panel with a null `editor`) by its path of names.
    Property* row(PropertyEditor* editor, const std::string& path) const;
    // Writes the scene file, opens it again and lets the inspector settle.
    void saveAndReopen();
    unsigned gizmoBuilds() const;

    // Chooses the item as a click in the open combo does: the text callback first, then the index one.
    static void choose(Property* target, const std::string& item);
    static void click(Property* target);
    // Drops `dropped` on the row as the tree does once it accepted the drag; false when the row refuses its kind.
    static bool drop(Property* target, TreeNode* dropped, const std::string& kind);

    // The real pointer and keyboard on the "Inspector" window.
    // The middle line of the row's tree item, found by hovering down the names column with every other top-level
    // group closed and the row's own chain opened (through the host rows of nested panels); false when not shown.
    // `x`, when given, receives the point of the names column used.
    bool rowLine(TreeNode* target, int& y, int* x = nullptr);
    // The first point right of the row's name where the pointer hovers another item: the row's value widget, or
    // with `fromName` the first widget after the name itself (a header's popup button).
    bool valueWidget(TreeNode* target, int& x, int& y, bool fromName = false);
    // A left click there; false when the row or its widget is not shown.
    bool clickValue(TreeNode* target, bool fromName = false);
    // A left click on the item of the open popup (a context menu, a combo's list), counted from the top.
    bool clickPopupItem(int index);
    // Clicks into the row's field, types the text one keystroke a turn (the click selects the field's text, so the
    // first keystroke replaces it), calls `afterEach` with the text typed so far after each, then presses Enter.
    bool typeInto(TreeNode* target, const std::string& text,
                  const std::function<void(const std::string& typed)>& afterEach = {});
    // Asks the editor to quit as File > Exit does; the questions it asks on the way, each answered Cancel.
    std::vector<std::string> questionsAtQuit();

    EditorSession editor;
};
