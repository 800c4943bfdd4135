// The hierarchy window in the real editor: rows, selection, rename, delete, re-parenting and reordering, driven
// with the display's pointer and SDL's keys.
#include "Support/Editor/DisplayPointer.h"
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/HierarchyDriver.h"

#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/NodeOrder.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>

namespace
{
// Checks the hierarchy window against a running editor. A test builds nodes with empty(), lets
// turns pass so that the rows catch up, acts through the pointer, the keys or the window's own
// methods, and then compares two sides: the scene graph, read with children() and byAlias(), and
// the rows, read with row() and tree(). Scene, window and selection are reached through the
// globals engine, hierarchyWindow and selectionManager, which are usable only between start() and
// stop(). A change followed by a check without a turn between them would mostly read the rows of
// the frame before.
class Hierarchy : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test touches the globals of
    // an editor that did not start. TearDown still runs then.
    void SetUp() override
    {
        ASSERT_TRUE(editor.start());
        editor.turns(2);
    }
    void TearDown() override { editor.stop(); }

    // Makes a node at the top of the scene, or below `parent` if one is given. The alias is only
    // the display name; the node keeps the unique name that getName() returns. The local transform
    // is not adjusted on the way to the parent, so a moved, turned or scaled parent changes where
    // the node is in the world.
    Ogre::SceneNode* empty(const std::string& alias, Ogre::SceneNode* parent = nullptr)
    {
        Ogre::SceneNode* node = SceneObjectCreator::createEmpty(engine.sceneManager);
        asGameObject(node)->setAlias(alias);
        if (parent)
        {
            // An Ogre node has one parent at a time and addChild refuses a node that already has
            // one, so it is taken out of its first parent before it is added to the new one.
            node->getParent()->removeChild(node);
            parent->addChild(node);
        }
        return node;
    }
    TreeView& tree() { return *hierarchyWindow->treeView; }
    // Mind the two meanings of alias: a row's `alias` is the scene node's unique name, while its
    // `name` is the game object's alias, the text shown. The result is null if the node has no
    // row. The pointer is good only until the row is made anew, so tests ask again after a change
    // instead of holding on to it.
    TreeNode* row(const Ogre::SceneNode* node) { return tree().getNodeByAlias(node->getName(), tree().root, true); }
    // The aliases of the user's nodes under `parent`, in child order.
    std::string children(Ogre::SceneNode* parent = nullptr)
    {
        // No parent means the top of the scene. The root also holds editor objects, which the loop
        // leaves out; the user's nodes there need a game object, since their alias is read. With A
        // and then B at the top the result is "A B", so one string comparison checks both
        // membership and order.
        if (!parent)
            parent = engine.sceneManager->getRootSceneNode();
        std::string text;
        for (Ogre::Node* child : parent->getChildren())
            if (!Engine::isEditorObject(static_cast<Ogre::SceneNode*>(child)))
                text += (text.empty() ? "" : " ") + asGameObject(child)->getAlias();
        return text;
    }
    void typeText(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event was zeroed and the last byte is never written, so the text stays terminated
        // even when it is cut to fit. The longest text typed here, the one with umlauts, is 15
        // bytes of UTF-8.
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
        editor.turns(1);
    }
    void pressKey(SDL_Scancode key)
    {
        // Down and up get a turn each, so that one frame sees the key held and a later one sees it
        // let go.
        editor.key(key, true);
        editor.turns(1);
        editor.key(key, false);
        editor.turns(1);
    }
    // Opens the row's context menu and picks an item by its text.
    bool chooseFromRowMenu(const Ogre::SceneNode* node, const char* item)
    {
        // Fails with false, not with an assertion, so that the caller's ASSERT_TRUE ends the test
        // at the place where the menu was needed.
        HierarchyRowSpot spot;
        if (!findHierarchyRow(editor, node, spot))
            return false;
        const int y = (spot.top + spot.bottom) / 2;
        editor.press(SDL_BUTTON_RIGHT, spot.x, y);
        editor.release(SDL_BUTTON_RIGHT, spot.x, y);
        editor.turns(1);
        // The popup opens at the pointer; its items are told apart by the order in which they hover.
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // ImGui fills in a popup's window only when the popup is first drawn, so an entry without
        // one means that the menu has not appeared yet.
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        // Knows just the two entries of a row's menu, Rename first and Delete second; any text
        // other than "Rename" picks the second one.
        const int wanted = std::strcmp(item, "Rename") == 0 ? 0 : 1;
        const int x = int(popup->Pos.x + popup->Size.x / 2);
        std::vector<ImGuiID> seen;
        // Walks down the middle of the popup in steps of 3 pixels, small enough to meet each item
        // at least once. This `y` hides the row's `y` from above.
        for (int y = int(popup->Pos.y) + 1; y < int(popup->Pos.y + popup->Size.y); y += 3)
        {
            editor.hover(x, y);
            const ImGuiID hovered = g.HoveredId;
            // Gaps between items hover nothing, and several steps fall on the same item, so only a
            // change of id counts as a new item. For "Delete", wanted is 1: the first id makes the
            // list 1 long and the walk goes on, the second makes it 2 long, which equals wanted +
            // 1, and is clicked.
            if (!hovered || (!seen.empty() && seen.back() == hovered))
                continue;
            seen.push_back(hovered);
            if (int(seen.size()) == wanted + 1)
            {
                editor.press(SDL_BUTTON_LEFT, x, y);
                editor.release(SDL_BUTTON_LEFT, x, y);
                editor.turns(2);
                return true;
            }
        }
        return false;
    }
    // Lets more than ImGui's double-click time pass, so that the next press is a click of its own.
    void waitOutDoubleClick()
    {
        // ImGui keeps this time in seconds and SDL_Delay takes milliseconds: ImGui's default of
        // 0.3 gives 300 + 50 = 350. The turn after it lets ImGui's own clock take in the pause.
        SDL_Delay(Uint32(ImGui::GetIO().MouseDoubleClickTime * 1000.0f) + 50);
        editor.turns(1);
    }
    // Saves the scene and opens it again, so that what was saved is what the scene holds.
    void saveAndReopen()
    {
        const std::string path = editor.project + "Assets/Saved.scene";
        // A failed save leaves only this helper; the calling test goes on. Node pointers from
        // before the call belong to the scene that was replaced, so callers carry names across it
        // and look the nodes up again.
        ASSERT_TRUE(editor.window->writeSceneFile(path));
        editor.window->openScene(path);
        editor.turns(2);
    }
    Ogre::SceneNode* byAlias(const std::string& alias)
    {
        Ogre::SceneNode* found = nullptr;
        std::vector<Ogre::SceneNode*> nodes;
        // Searches below other nodes too, not just the top level: the reparenting test finds "Two"
        // under "Parent" this way. Nodes without a game object are passed over, as they have no
        // alias to compare.
        Engine::collectChildNodes(engine.sceneManager->getRootSceneNode(), nodes);
        for (Ogre::SceneNode* node : nodes)
            if (!Engine::isEditorObject(node) && asGameObject(node) && asGameObject(node)->getAlias() == alias)
                found = found ? nullptr : node; // one and only one
        return found;
    }

    // GoogleTest makes a new fixture for each test, so each test has a session of its own and
    // starts without the nodes of the one before.
    EditorSession editor;
};
}

TEST_F(Hierarchy, rowsFollowTheSceneGraphWhereverItChanges)
{
    Ogre::SceneNode* crates = empty("Crates");
    Ogre::SceneNode* crate = empty("Crate", crates);
    Ogre::SceneNode* lamp = SceneObjectCreator::createLight(engine.sceneManager, 1);
    editor.turns(1);
    ASSERT_NE(nullptr, row(crates));
    ASSERT_NE(nullptr, row(crate));
    // Nesting in the scene shows as nesting of rows, and the row's name is the display name, not
    // the node's unique one.
    EXPECT_EQ(row(crates), row(crate)->parent);
    EXPECT_EQ("Crate", row(crate)->name);
    EXPECT_EQ("::SceneNode", row(crate)->dragFormat);
    EXPECT_TRUE(row(crate)->draggable);
    EXPECT_EQ((std::vector<std::string>{"Rename", "Delete"}), row(crate)->popupEntries());
    // The format a row accepts is the one it hands out itself in dragFormat, which is what lets a
    // row be dropped on a row.
    EXPECT_TRUE(row(crate)->acceptsDrop("::SceneNode", &tree())) << "rows take rows of nodes";
    EXPECT_FALSE(row(crate)->acceptsDrop("::Asset", &tree()));
    EXPECT_TRUE(row(lamp)->icon) << "a light's icon";
    EXPECT_EQ(nullptr, tree().getNodeByAlias("EditorCamera", tree().root, true)) << "editor objects have no row";

    // A name or an active flag changed elsewhere shows within half a second of frames.
    asGameObject(crate)->setAlias("Box");
    asGameObject(crate)->setEnabled(false, true, false, true);
    // Nothing tells the tree about these two changes in the same turn. Thirty frames are half a
    // second at 60 a second; one more gets past it.
    editor.turns(31);
    EXPECT_EQ("Box", row(crate)->name);
    // The alpha of the row's colour: a disabled object is drawn at half strength.
    EXPECT_FLOAT_EQ(0.5f, row(crate)->color[3]);

    // A prefab instance whose file is gone shows red.
    asGameObject(crates)->prefabPath = "Prefabs/Gone.prefab";
    // The path is set straight on the object, so the rows are brought up to date by hand here
    // instead of waiting for it.
    hierarchyWindow->refresh();
    EXPECT_FLOAT_EQ(1.0f, row(crates)->color[0]);
    EXPECT_FLOAT_EQ(0.2f, row(crates)->color[1]);

    // The shell's own commands reach the rows too: a delete.
    const std::string name = crates->getName();
    editor.window->destroyNodes({name});
    editor.turns(1);
    EXPECT_EQ(nullptr, tree().getNodeByAlias(name, tree().root, true));
}

TEST_F(Hierarchy, clicksSelectInTheSceneAndEmptySpaceClearsTheSelection)
{
    Ogre::SceneNode* a = empty("Alpha");
    Ogre::SceneNode* b = empty("Beta");
    editor.turns(1);
    ASSERT_TRUE(clickHierarchyRow(editor, a));
    editor.turns(1);
    EXPECT_EQ((std::vector<Ogre::SceneNode*>{a}), selectionManager->getSelectedObjects());

    // Ctrl is held down only around the second click, which adds Beta to the selection instead of
    // replacing Alpha. Both sides are then counted, the selection manager's nodes and the tree's
    // names.
    editor.key(SDL_SCANCODE_LCTRL, true);
    ASSERT_TRUE(clickHierarchyRow(editor, b));
    editor.key(SDL_SCANCODE_LCTRL, false);
    editor.turns(1);
    EXPECT_EQ(2u, selectionManager->getSelectedObjects().size());
    EXPECT_EQ(2u, tree().selection.size());

    // The scene view's selection shows in the hierarchy.
    selectionManager->selectObject(a, false, true);
    editor.turns(1);
    // The tree holds unique names where the selection manager holds node pointers, hence the
    // different types compared in this test. Beta is gone from the selection, so selecting from
    // the scene replaced the two rows.
    EXPECT_EQ((std::vector<std::string>{a->getName()}), tree().selection);

    HierarchyRowSpot spot;
    ASSERT_TRUE(findHierarchyRow(editor, b, spot));
    // Beta is the last row, so 60 pixels under its bottom edge there is nothing but the window's
    // background.
    const int emptyY = spot.bottom + 60;
    // The pointer goes there before the press, so that ImGui already knows what lies under it when
    // the button goes down.
    editor.hover(spot.x, emptyY);
    editor.press(SDL_BUTTON_LEFT, spot.x, emptyY);
    editor.release(SDL_BUTTON_LEFT, spot.x, emptyY);
    editor.turns(2);
    EXPECT_TRUE(tree().selection.empty());
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
}

TEST_F(Hierarchy, renameReachesTheNodeAndTheSavedSceneAndAnEmptyNameIsRefused)
{
    Ogre::SceneNode* first = empty("First");
    Ogre::SceneNode* second = empty("Second");
    editor.turns(1);
    // The order counts, since the cases build on each other. Both nodes first get the same name,
    // then one with a slash, which must not be taken for a path, and one outside ASCII, written as
    // UTF-8 bytes so that the source's encoding does not matter. The names after the last two
    // cases are the ones looked for in the saved scene.
    const struct
    {
        Ogre::SceneNode* node;
        const char* typed;
        const char* expected;
    } cases[] = {
        {first, "Same", "Same"},
        {second, "Same", "Same"}, // display names need not be unique
        {first, "Crates/Small", "Crates/Small"},
        {second, "Kiste \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F", "Kiste \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.typed);
        ASSERT_TRUE(chooseFromRowMenu(entry.node, "Rename"));
        ASSERT_TRUE(row(entry.node)->editing);
        // The field needs a frame to open and take the keyboard before text is sent, or the text
        // would go nowhere.
        editor.turns(1);
        typeText(entry.typed); // the field opens with its text selected: typing replaces it
        // Only the last case is pictured, and before Return, while the field is still open with
        // the typed text in it.
        if (entry.node == second && std::strcmp(entry.typed, "Same") != 0)
            editor.saveWindow(screenshotFolder() + "hierarchy-rename.png");
        pressKey(SDL_SCANCODE_RETURN);
        editor.turns(1);
        EXPECT_FALSE(row(entry.node)->editing);
        EXPECT_EQ(entry.expected, asGameObject(entry.node)->getAlias());
        EXPECT_EQ(entry.expected, row(entry.node)->name);
    }
    EXPECT_TRUE(editor.window->sceneModified);

    // Emptied: the old name stays on the row and the node.
    ASSERT_TRUE(chooseFromRowMenu(first, "Rename"));
    editor.turns(1);
    // Backspace removes the whole name because all of it is selected when the field opens. Return
    // then confirms an empty text, which has to be dropped.
    pressKey(SDL_SCANCODE_BACKSPACE);
    pressKey(SDL_SCANCODE_RETURN);
    editor.turns(1);
    EXPECT_EQ("Crates/Small", asGameObject(first)->getAlias());
    EXPECT_EQ("Crates/Small", row(first)->name);

    // The unique name was not touched by the renames, so it still finds the node after reopening,
    // when `first` is no longer valid. The second node is found by its alias instead, which shows
    // that the bytes survived the file.
    const std::string firstName = first->getName();
    saveAndReopen();
    ASSERT_TRUE(engine.sceneManager->hasSceneNode(firstName));
    EXPECT_EQ("Crates/Small", asGameObject(engine.sceneManager->getSceneNode(firstName))->getAlias());
    EXPECT_NE(nullptr, byAlias("Kiste \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F"));
}

TEST_F(Hierarchy, renameIsRefusedWhileSeveralRowsAreSelected)
{
    Ogre::SceneNode* a = empty("Alpha");
    Ogre::SceneNode* b = empty("Beta");
    editor.turns(1);
    tree().selectNodes({a->getName(), b->getName()}, false, nullptr);
    // The menu is opened on a row that belongs to the selection. The item can be clicked, but it
    // must not open the field, as one name cannot be meant for two rows.
    ASSERT_TRUE(chooseFromRowMenu(a, "Rename"));
    EXPECT_FALSE(row(a)->editing);
}

TEST_F(Hierarchy, deleteDestroysTheSelectedNodesOnceAndTheSavedSceneLacksThem)
{
    Ogre::SceneNode* parent = empty("Parent");
    Ogre::SceneNode* child = empty("Child", parent);
    Ogre::SceneNode* keep = empty("Keep");
    editor.turns(1);
    // Child lies inside Parent and both are selected: destroying Parent takes Child along, so a
    // deletion that went through the list blindly would reach for a node already gone. The names
    // are kept because both pointers dangle afterwards.
    const std::string parentName = parent->getName(), childName = child->getName();
    tree().selectNodes({parentName, childName}, true, nullptr);
    editor.turns(1);
    // Confirms that the selection made in the tree reached the selection manager, so that the
    // empty selection checked after the deletion is a real change.
    ASSERT_EQ(2u, selectionManager->getSelectedObjects().size());
    ASSERT_TRUE(chooseFromRowMenu(parent, "Delete"));
    editor.turns(1);
    EXPECT_FALSE(engine.sceneManager->hasSceneNode(parentName));
    EXPECT_FALSE(engine.sceneManager->hasSceneNode(childName));
    EXPECT_EQ(nullptr, tree().getNodeByAlias(childName, tree().root, true));
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
    EXPECT_TRUE(tree().selection.empty());
    EXPECT_EQ("Keep", children());

    const std::string keepName = keep->getName();
    saveAndReopen();
    EXPECT_EQ("Keep", children());
    EXPECT_TRUE(engine.sceneManager->hasSceneNode(keepName));
}

namespace
{
// One old parent and one new one. The parent... fields and parentYaw shape the node left behind,
// targetScale and targetRoll the node moved to, whose position is the same in all cases.
struct ReparentCase
{
    const char* what;
    Ogre::Vector3 parentPosition, parentScale, targetScale;
    Ogre::Degree parentYaw, targetRoll;
};
}

TEST_F(Hierarchy, reparentingKeepsWorldTransforms)
{
    const ReparentCase cases[] = {
        {"plain parents", {1, 2, 3}, {1, 1, 1}, {1, 1, 1}, Ogre::Degree(0), Ogre::Degree(0)},
        {"scaled 2 in x onto unscaled", {0, 0, 0}, {2, 1, 1}, {1, 1, 1}, Ogre::Degree(0), Ogre::Degree(0)},
        {"unscaled onto scaled", {0, 0, 0}, {1, 1, 1}, {4, 2, 0.5f}, Ogre::Degree(0), Ogre::Degree(0)},
        {"rotated onto rotated", {5, 0, -2}, {1, 1, 1}, {1, 1, 1}, Ogre::Degree(90), Ogre::Degree(-30)},
        {"rotated and scaled onto scaled",
         {-3, 1, 0},
         {3, 3, 3},
         {1.5f, 1.5f, 1.5f},
         Ogre::Degree(45),
         Ogre::Degree(10)},
    };
    for (const ReparentCase& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        Ogre::SceneNode* from = empty("From");
        from->setPosition(entry.parentPosition);
        from->setScale(entry.parentScale);
        from->yaw(entry.parentYaw);
        Ogre::SceneNode* to = empty("To");
        to->setPosition(-2, 4, 1);
        to->setScale(entry.targetScale);
        to->roll(entry.targetRoll);
        Ogre::SceneNode* moved = empty("Moved", from);
        moved->setPosition(1, -1, 2);
        moved->pitch(Ogre::Degree(20));
        moved->setScale(1, 2, 3);
        editor.turns(1);
        // Copies, not references: Ogre updates the derived values in place, so references would
        // show the values after the move and the comparison would prove nothing.
        const Ogre::Vector3 position = moved->_getDerivedPosition();
        const Ogre::Quaternion orientation = moved->_getDerivedOrientation();
        const Ogre::Vector3 scale = moved->_getDerivedScale();

        // Only the local transform may change. In "unscaled onto scaled" the node is at (1, -1, 2)
        // in the world and the new parent at (-2, 4, 1) with scale (4, 2, 0.5). The difference (3,
        // -5, 1) divided by that scale gives the local position (0.75, -2.5, 2).
        hierarchyWindow->reparentNodes(row(to), {moved->getName()});
        editor.turns(1);
        EXPECT_EQ(to, moved->getParent());
        EXPECT_TRUE(position.positionEquals(moved->_getDerivedPosition(), 1e-4f)) << moved->_getDerivedPosition();
        EXPECT_TRUE(orientation.equals(moved->_getDerivedOrientation(), Ogre::Degree(0.01f)));
        // The world scale is compared only where neither parent is turned. For the turned pairs
        // the test holds the window to position and orientation alone.
        if (entry.parentYaw == Ogre::Degree(0) && entry.targetRoll == Ogre::Degree(0))
        {
            EXPECT_TRUE(scale.positionEquals(moved->_getDerivedScale(), 1e-4f)) << moved->_getDerivedScale();
        }
        if (std::string(entry.what) == "scaled 2 in x onto unscaled")
        {
            // The local x scale of 1 under a parent scaled by 2 is 2 in the world; under an
            // unscaled parent the node has to carry the 2 itself.
            EXPECT_FLOAT_EQ(2.0f, moved->getScale().x) << "the x scale doubles";
        }

        // Clears the scene for the next case. The moved node now hangs below `to` and goes with
        // it.
        for (Ogre::SceneNode* node : {from, to})
            engine.destroySceneNode(node);
        editor.turns(1);
    }

    // The siblings a node leaves behind keep their order (the saved scene keeps it too).
    Ogre::SceneNode* parent = empty("Parent");
    for (const char* name : {"One", "Two", "Three", "Four"})
        empty(name, parent);
    editor.turns(1);
    // The tree's root row stands for the scene's root node, so this takes "Two" to the top level.
    // A removal that filled the gap with the last child would leave "One Four Three".
    hierarchyWindow->reparentNodes(tree().root, {byAlias("Two")->getName()});
    EXPECT_EQ("One Three Four", children(parent));
}

TEST_F(Hierarchy, dropsReparentOntoRowsAndEmptySpaceAndRefuseDescendants)
{
    Ogre::SceneNode* a = empty("A");
    Ogre::SceneNode* b = empty("B");
    Ogre::SceneNode* bChild = empty("BChild", b);
    b->setPosition(10, 0, 0);
    b->setScale(2, 2, 2);
    editor.turns(1);
    // BChild has a row on screen only while B is open, and A's row will be visible after the drop
    // only if BChild is open as well. The later searches for rows depend on both.
    row(b)->expanded = true;
    row(bChild)->expanded = true;
    editor.turns(2);

    HierarchyRowSpot from, to;
    ASSERT_TRUE(findHierarchyRow(editor, a, from));
    ASSERT_TRUE(findHierarchyRow(editor, bChild, to));
    const Ogre::Vector3 world = a->_getDerivedPosition();
    // From middle to middle: a release in the middle of a row means onto it, while one just under
    // its bottom edge means between two rows. B is moved and scaled, so keeping A's world position
    // takes a new local one.
    dragInWindow(editor, from.x, (from.top + from.bottom) / 2, to.x, (to.top + to.bottom) / 2);
    EXPECT_EQ(bChild, a->getParent()) << "dropped onto a row";
    EXPECT_TRUE(world.positionEquals(a->_getDerivedPosition(), 1e-4f));
    EXPECT_EQ(bChild->getName(), row(a)->parent->alias);
    // Pressing A's row to drag it would select it. Nothing was selected before, so nothing may be
    // selected after.
    EXPECT_EQ((std::vector<std::string>{}), tree().selection) << "the selection before the drag comes back";

    // B onto its own grandchild A: nothing moves. B's row is now where A's was pressed; on a fast machine the press
    // came within the double-click time and folded B up. A user's next drag comes later than that.
    waitOutDoubleClick();
    // Both spots are looked up again, because the first drop moved the rows.
    ASSERT_TRUE(findHierarchyRow(editor, b, from));
    ASSERT_TRUE(findHierarchyRow(editor, a, to));
    dragInWindow(editor, from.x, (from.top + from.bottom) / 2, to.x, (to.top + to.bottom) / 2);
    EXPECT_EQ(engine.sceneManager->getRootSceneNode(), b->getParent());
    EXPECT_EQ("B", children());
    EXPECT_TRUE(row(b)->expanded) << "a refused drop folds nothing up";

    // A onto the empty space below the rows: back under the scene's root, where it was.
    ASSERT_TRUE(findHierarchyRow(editor, a, from));
    dragInWindow(editor, from.x, (from.top + from.bottom) / 2, from.x, from.bottom + 80);
    EXPECT_EQ(engine.sceneManager->getRootSceneNode(), a->getParent());
    EXPECT_TRUE(world.positionEquals(a->_getDerivedPosition(), 1e-4f));
    // A was made first but comes back last: a drop onto empty space adds at the end of the root's
    // children and does not restore an old place.
    EXPECT_EQ("B A", children());
}

// A slow frame holds the press together with the moves after it: the drag still starts on the pressed row.
TEST_F(Hierarchy, aDragWhoseEventsCameInTwoSlowTurnsReparentsTheDraggedRow)
{
    Ogre::SceneNode* cube = empty("Cube");
    Ogre::SceneNode* light = empty("Light");
    editor.turns(1);
    // Light is selected beforehand, so a drag that picked up the wrong row would show in the
    // selection checked at the end as well as in the parent.
    selectionManager->selectObject(light, false, true);
    editor.turns(2);
    HierarchyRowSpot from, onto;
    ASSERT_TRUE(findHierarchyRow(editor, light, from));
    ASSERT_TRUE(findHierarchyRow(editor, cube, onto));
    dragInTwoTurns(editor, from.x, (from.top + from.bottom) / 2, onto.x, (onto.top + onto.bottom) / 2);
    editor.turns(3);
    EXPECT_EQ(cube, light->getParent()) << "the light was not dropped onto the cube";
    EXPECT_EQ((std::vector<std::string>{light->getName()}), tree().selection) << "the drag selected another row";
}

// The display's own pointer, its events batched as a slow editor reads them: the press with the moves after it,
// the last moves with the release.
TEST_F(Hierarchy, aRowDraggedWithTheDisplaysPointerIsDroppedOntoAnotherRow)
{
    Ogre::SceneNode* cube = empty("Cube");
    Ogre::SceneNode* light = empty("Light");
    editor.turns(1);
    selectionManager->selectObject(light, false, true);
    editor.turns(2);
    DisplayPointer pointer(editor.window->getSdlWindow());
    ASSERT_TRUE(pointer.available()) << "the display has no XTest extension";
    HierarchyRowSpot from, onto;
    ASSERT_TRUE(findHierarchyRow(editor, light, from));
    ASSERT_TRUE(findHierarchyRow(editor, cube, onto));
    const int x = from.x, fromY = (from.top + from.bottom) / 2, toY = (onto.top + onto.bottom) / 2;
    // The way is cut in two at midY, one half for each batch of events. Within a half, the product
    // is formed before the division, so whole numbers lose little: a half of -10 pixels gives -2,
    // -4, -6, -8 and -10, and the fifth step lands exactly on its end.
    const int midY = (fromY + toY) / 2, steps = 5;
    // The pointer rests on the row for two turns before the press, so the row is already hovered
    // when the batch with the press arrives.
    pointer.moveTo(x, fromY);
    pointer.sync();
    editor.turns(2);

    pointer.left(true);
    for (int step = 1; step <= steps; ++step)
        pointer.moveTo(x, fromY + (midY - fromY) * step / steps);
    pointer.sync();
    SDL_Delay(50); // for the events to reach the editor's connection before its next turn reads them
    editor.turns(2);
    // Checked between the batches, while the button is still down, so that a drag that never
    // started can be told from a drop that went wrong.
    EXPECT_TRUE(tree().dragging) << "the drag did not start on the pressed row";
    for (int step = 1; step <= steps; ++step)
        pointer.moveTo(x, midY + (toY - midY) * step / steps);
    // Let go without a turn since the last moves, so the editor reads the final position and the
    // release together and must use that position for the drop.
    pointer.left(false);
    pointer.sync();
    SDL_Delay(50);
    editor.turns(4);
    EXPECT_EQ(cube, light->getParent()) << "the light was not dropped onto the cube";
    EXPECT_EQ((std::vector<std::string>{light->getName()}), tree().selection) << "the drag selected another row";
}

TEST_F(Hierarchy, aDropOnTheReorderLineReordersTheSceneAndTheSavedScene)
{
    Ogre::SceneNode* first = empty("First");
    empty("Second");
    Ogre::SceneNode* third = empty("Third");
    editor.turns(1);
    HierarchyRowSpot from, onto;
    ASSERT_TRUE(findHierarchyRow(editor, third, from));
    ASSERT_TRUE(findHierarchyRow(editor, first, onto));
    // Just below the first row's item: the yellow line between it and the next row.
    dragInWindow(editor, from.x, (from.top + from.bottom) / 2, onto.x, onto.bottom + 2,
                 [&]
                 {
                     // Runs while the button is still held, the only time at which the line is
                     // drawn and `dragging` is set.
                     editor.saveWindow(screenshotFolder() + "hierarchy-reorder-line.png");
                     EXPECT_TRUE(tree().dragging);
                 });
    editor.turns(1);
    EXPECT_EQ("First Third Second", children());
    EXPECT_EQ((std::vector<std::string>{third->getName()}), tree().selection) << "the moved row is selected";
    // The rows are checked apart from the scene, since either could have been reordered without
    // the other.
    EXPECT_EQ("First", tree().root->children[0]->name);
    EXPECT_EQ("Third", tree().root->children[1]->name);

    saveAndReopen();
    EXPECT_EQ("First Third Second", children());
}

// A rebuild that keeps the rows of nodes still there ends with the rows a rebuild from nothing makes: the same
// structure, names, icons, colours and open rows, after renames, moves, a deletion, a new node, a node that lost its
// object and a row being renamed (made anew, its open state kept).
TEST_F(Hierarchy, aRebuildKeepingRowsEndsAsARebuildFromNothing)
{
    Ogre::SceneNode* group = empty("Group");
    Ogre::SceneNode* inner = empty("Inner", group);
    Ogre::SceneNode* leaf = empty("Leaf", inner);
    Ogre::SceneNode* other = empty("Other");
    Ogre::SceneNode* gone = empty("Gone", other);
    Ogre::SceneNode* renamed = empty("Before");
    Ogre::SceneNode* editing = empty("Editing");
    empty("Below editing", editing);
    editor.turns(2);
    for (const Ogre::SceneNode* open : {group, inner, other, editing})
        row(open)->expanded = true;
    // Remembers the row objects themselves. Their addresses are compared after the refresh, which
    // tells a kept row from a new one with the same content.
    std::vector<std::pair<const Ogre::SceneNode*, const TreeNode*>> keptRows;
    for (const Ogre::SceneNode* node : {group, inner, leaf, renamed})
        keptRows.emplace_back(node, row(node));
    row(editing)->setEditMode(true, false);

    asGameObject(renamed)->setAlias("After");
    // Inner and Leaf now hang below Other, which loses its game object a few steps later and with
    // it its row. Both are still expected to keep the rows they had.
    group->removeChild(inner);
    other->addChild(inner);
    const std::string goneName = gone->getName();
    engine.destroySceneNode(gone);
    empty("New", group);
    static_cast<Ogre::SceneNode*>(other)->detachAllObjects();
    hierarchyWindow->refresh();
    for (const auto& [node, keptRow] : keptRows)
        EXPECT_EQ(keptRow, row(node)) << "the row of " << node->getName() << " is kept";

    // Each row as text, in pre-order with its depth.
    const auto rows = [this]
    {
        // Walks with a stack of its own instead of recursion. Children are pushed from last to
        // first so that the first is popped next: with A holding A1, followed by B, the stack
        // gives A, A1, B.
        std::vector<std::string> lines;
        std::vector<std::pair<const TreeNode*, int>> pending;
        for (auto child = tree().root->children.rbegin(); child != tree().root->children.rend(); ++child)
            pending.emplace_back(*child, 0);
        while (!pending.empty())
        {
            const auto [current, depth] = pending.back();
            pending.pop_back();
            lines.push_back(std::to_string(depth) + " " + current->alias + " " + current->name + " icon " +
                            (current->icon ? current->icon->getName() : "none") + " alpha " +
                            std::to_string(current->color[3]) + (current->expanded ? " open" : "") +
                            (current->editing ? " editing" : ""));
            for (auto child = current->children.rbegin(); child != current->children.rend(); ++child)
                pending.emplace_back(*child, depth + 1);
        }
        return lines;
    };
    // Taken as text now, because the clear() further down destroys the rows it describes.
    const std::vector<std::string> kept = rows();
    EXPECT_TRUE(row(editing)->expanded) << "the renamed row was made anew with its open state";
    EXPECT_FALSE(row(editing)->editing);
    EXPECT_EQ(nullptr, tree().getNodeByAlias(goneName, tree().root, true));
    EXPECT_EQ(nullptr, tree().getNodeByAlias(other->getName(), tree().root, true)) << "no object, no row";
    // Which rows are open is known only to the tree, not to the scene. It is noted before the
    // clear and put back after the rebuild, or the two lists would differ in that alone.
    std::vector<std::string> openAliases;
    for (const auto& [alias, open] : tree().getExpandedStates())
        if (open)
            openAliases.push_back(alias);
    tree().clear();
    hierarchyWindow->refresh();
    for (const std::string& alias : openAliases)
        tree().getNodeByAlias(alias, tree().root, true)->expanded = true;
    EXPECT_EQ(rows(), kept);
}

namespace
{
// Each row of the tree as text, in pre-order with its depth, with what a rebuild gives it; a row whose links or
// index entry are wrong says so.
std::vector<std::string> rowLines(const TreeView& tree)
{
    std::vector<std::string> lines;
    std::vector<std::pair<const TreeNode*, int>> pending;
    for (auto child = tree.root->children.rbegin(); child != tree.root->children.rend(); ++child)
        pending.emplace_back(*child, 0);
    while (!pending.empty())
    {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        lines.push_back(std::to_string(depth) + " " + current->name + " icon " +
                        (current->icon ? current->icon->getName() : "none") + " alpha " +
                        std::to_string(current->color[3]) + (current->expanded ? " open" : "") +
                        (current->unlinked ? " unlinked" : "") +
                        (tree.getNodeByAlias(current->alias, tree.root, true) != current ? " not indexed" : ""));
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child)
        {
            if ((*child)->parent != current)
                lines.push_back("a child with another parent: " + (*child)->name);
            pending.emplace_back(*child, depth + 1);
        }
    }
    return lines;
}

// The rows a full rebuild gives the scene, with the groups open that are open in `followed`.
std::vector<std::string> rebuiltRowLines(const TreeView& followed)
{
    // A second window, filled from the same scene, so the rows under test stay as they are. Open
    // states are copied by unique name, and a name without a row in the rebuilt tree is skipped.
    HierarchyWindow rebuilt;
    rebuilt.refresh();
    for (const auto& [alias, open] : followed.getExpandedStates())
        if (TreeNode* other = rebuilt.treeView->getNodeByAlias(alias, rebuilt.treeView->root, true))
            other->expanded = open;
    return rowLines(*rebuilt.treeView);
}
}

// Creating, deleting, pasting, moving, renaming and the rest change the rows in place, each to the rows a rebuild
// from the scene makes; changes that cannot be followed so are checked against the whole scene instead.
TEST_F(Hierarchy, rowsFollowedInPlaceEndAsARebuildFromTheScene)
{
    Ogre::SceneNode* groupA = empty("Group A");
    Ogre::SceneNode* a1 = empty("A1", groupA);
    Ogre::SceneNode* a2 = empty("A2", groupA);
    empty("A1 leaf", a1);
    Ogre::SceneNode* groupB = empty("Group B");
    empty("B1", groupB);
    Ogre::SceneNode* last = empty("Last");
    editor.turns(2);
    for (const Ogre::SceneNode* open : {groupA, a1, groupB})
        row(open)->expanded = true;
    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    // Changes the scene graph directly, past the hierarchy window, so that the window has to
    // notice the move by itself. Unlike reparentNodes, it keeps the local transform.
    const auto reparent = [](Ogre::SceneNode* node, Ogre::SceneNode* parent)
    {
        node->getParent()->removeChild(node);
        parent->addChild(node);
    };
    // Set by one edit and used by later ones through the captured references, so the edits must
    // run in the order of the table.
    Ogre::SceneNode* pasted = nullptr;
    Ogre::SceneNode* bare = nullptr;
    // `inPlace` is whether the rows must follow the edit without the window going through the
    // whole scene; `apply` makes the edit.
    struct Edit
    {
        const char* what;
        bool inPlace;
        std::function<void()> apply;
    };
    // A chain, not a set of separate cases: each edit starts from the scene the one before it
    // left, and some undo or build on the last. Moving or removing an entry changes what the later
    // ones test, and can leave them with a node that is already destroyed.
    const std::vector<Edit> edits = {
        {"an object created at the end", true, [&] { empty("Made"); }},
        {"one created below a group", true, [&] { empty("Made in A", groupA); }},
        {"several created below each other", true, [&] { empty("Deep", empty("Deeper", empty("Top"))); }},
        {"a leaf deleted", true, [&] { engine.destroySceneNode(a2); }},
        {"a group copied below the last object", true, [&] { pasted = engine.duplicateSceneNode(groupB, last); }},
        {"a copy deleted from the hierarchy", true,
         [&] { hierarchyWindow->deleteNodes({row(pasted)->alias}); }},
        {"a group moved below another", true, [&] { reparent(groupB, a1); }},
        {"a child taken to the top and its parent moved below it", true,
         [&]
         {
             // A1 goes out first. It was below Group A, so putting Group A under it while it was
             // still there would close a circle.
             reparent(a1, root);
             reparent(groupA, a1);
         }},
        {"an object moved to the front", true,
         [&]
         {
             // Index 0 is the place before all the root's children, editor objects included. The
             // node is detached first, since it is already one of those children.
             NodeOrder::detach(last);
             NodeOrder::insertChildAt(root, last, 0);
         }},
        {"a name and an enabled state changed", true,
         [&]
         {
             asGameObject(last)->setAlias("Renamed");
             asGameObject(a1)->setEnabled(false, true, false, true);
         }},
        {"a node given a new unique name", true,
         [&] { static_cast<EngineSceneManager*>(engine.sceneManager)->renameSceneNode(groupB, "Group B renamed"); }},
        {"and another, then moved to the top", true,
         [&]
         {
             // Two changes to one node before the next turn: the row is still filed under the old
             // unique name when the move has to be followed.
             static_cast<EngineSceneManager*>(engine.sceneManager)->renameSceneNode(groupB, "Group B again");
             reparent(groupB, root);
         }},
        {"and moved back below a group", true, [&] { reparent(groupB, a1); }},
        {"a leaf that lost its object", true,
         [&]
         {
             // The turn gives Bare a row before its object is taken away. Without it the object
             // would come and go between two frames, and there would be no row to remove.
             bare = empty("Bare");
             editor.turns(1);
             bare->detachAllObjects();
         }},
        {"which gets one back", true,
         [&] { bare->attachObject(engine.sceneManager->createMovableObject(bare->getName() + "E", "Empty")); }},
        {"an editor node made below a group", true, [&] { groupA->createChildSceneNode("Handle_gizmo"); }},
        {"a group taken out of the scene", false, [&] { root->removeChild(a1); }},
        {"and put back", true, [&] { root->addChild(a1); }},
        {"a group that lost its object", false, [&] { a1->detachAllObjects(); }},
        {"a group deleted with its subtree", true, [&] { engine.destroySceneNode(a1); }},
        {"creates, a delete and a move in one frame", true,
         [&]
         {
             // Four changes reach the rows in a single turn, one of them a move below a node that
             // has no row yet. Bare is destroyed here, so no edit after this one may use it.
             Ogre::SceneNode* first = empty("First");
             empty("Second", first);
             engine.destroySceneNode(bare);
             reparent(last, first);
         }},
    };
    for (const auto& [what, inPlace, apply] : edits)
    {
        SCOPED_TRACE(what);
        apply();
        // Read after the edit, so that only the checks made in the two turns below count and not
        // those of an edit that runs a turn itself.
        const uint64_t checks = hierarchyWindow->wholeSceneChecks;
        // A node's active state follows a new parent during the frame, and its row the frame after.
        editor.turns(2);
        // Works in both directions: an edit marked true must leave the counter alone, and one
        // marked false must have raised it.
        EXPECT_EQ(hierarchyWindow->wholeSceneChecks == checks, inPlace);
        const std::vector<std::string> followed = rowLines(tree());
        EXPECT_EQ(followed, rebuiltRowLines(tree()));
    }
    for (TreeNode* top : tree().root->children)
        top->expanded = true;
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "hierarchy-followed.png");
}

// Many rows selected in the hierarchy and dropped onto a group: the selection reaches the selection manager in its
// order, the nodes arrive in row order, every group keeps the order of the children it kept, and the rows end as a
// rebuild gives them.
TEST_F(Hierarchy, aLargeSelectionDroppedOntoAGroupArrivesInRowOrderAndLeavesTheRestInOrder)
{
    std::vector<Ogre::SceneNode*> groups;
    std::vector<std::string> moved, movedNames;
    for (int g = 0; g < 40; ++g)
    {
        groups.push_back(empty("G" + std::to_string(g)));
        for (int c = 0; c < 6; ++c)
        {
            Ogre::SceneNode* child = empty("G" + std::to_string(g) + "." + std::to_string(c), groups.back());
            // Every other child of every group but the target goes, the last group's first.
            if (g != 1 && c % 2 == (g == 39 ? 0 : 1))
            {
                moved.push_back(child->getName());
                movedNames.push_back(asGameObject(child)->getAlias());
            }
        }
    }
    editor.turns(1);
    for (TreeNode* top : tree().root->children)
        top->expanded = true;
    // Selected against row order: the selection keeps the order it was given.
    std::vector<std::string> selected(moved.rbegin(), moved.rend());
    tree().selectNodes(selected, true, nullptr);
    const std::vector<Ogre::SceneNode*>& inManager = selectionManager->getSelectedObjects();
    // Ends the test on a difference in length, since the loop reads both lists by the same index.
    ASSERT_EQ(selected.size(), inManager.size());
    for (size_t i = 0; i < selected.size(); ++i)
        EXPECT_EQ(selected[i], inManager[i]->getName()) << i;
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "hierarchy-large-selection.png");

    // The inspector shows the moved nodes' new transforms, with a panel made in the turn after the drop's own.
    const PropertyEditor* panelBefore = inspectorWindow->currentEditor;
    ASSERT_NE(nullptr, panelBefore);
    hierarchyWindow->reparentNodes(row(groups[1]), selected);
    editor.turns(1);
    EXPECT_EQ(panelBefore, inspectorWindow->currentEditor) << "the turn of the drop renumbers only";
    editor.turns(1);
    EXPECT_NE(panelBefore, inspectorWindow->currentEditor) << "the panel is made again after a drop";
    editor.turns(1);
    editor.saveWindow(screenshotFolder() + "hierarchy-large-drop.png");
    // Builds the expected text: G1.0 to G1.5 first, then G0.1 G0.3 G0.5 G2.1 and so on, up to
    // G39.4. `movedNames` was filled in row order while the groups were made, so it can be used as
    // it is.
    std::string arrived;
    for (size_t i = 0; i < 6; ++i)
        arrived += (arrived.empty() ? "G1." : " G1.") + std::to_string(i);
    for (const std::string& name : movedNames)
        arrived += " " + name;
    EXPECT_EQ(arrived, children(groups[1])) << "after the group's own children, in row order";
    EXPECT_EQ("G0.0 G0.2 G0.4", children(groups[0]));
    EXPECT_EQ("G38.0 G38.2 G38.4", children(groups[38]));
    EXPECT_EQ("G39.1 G39.3 G39.5", children(groups[39]));

    const std::vector<std::string> followed = rowLines(tree());
    EXPECT_EQ(followed, rebuiltRowLines(tree()));
}

TEST_F(Hierarchy, theFilterShowsMatchesWithTheirParentsAndTheClearButtonEmptiesIt)
{
    Ogre::SceneNode* lights = empty("Lights");
    empty("Point Light", lights);
    empty("Crate");
    Ogre::SceneNode* selected = empty("Barrel");
    editor.turns(1);
    // The matching child would have no row on screen if its parent were closed.
    row(lights)->expanded = true;
    selectionManager->selectObject(selected, false, true);
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "hierarchy-selection.png");

    tree().setFilter("LIGHT");
    editor.turns(2);
    // "LIGHT" matches "Lights" and "Point Light" whatever the case of the letters, which makes
    // two; Crate and Barrel drop out.
    EXPECT_EQ(2u, tree().filteredNodes.size());
    EXPECT_FALSE(hoverHierarchyRow(editor, selected)) << "hidden by the filter";
    EXPECT_TRUE(hoverHierarchyRow(editor, lights));
    editor.saveWindow(screenshotFolder() + "hierarchy-filter.png");

    // A refresh keeps the filter.
    hierarchyWindow->refresh();
    EXPECT_EQ("LIGHT", tree().filter);
    EXPECT_EQ(2u, tree().filteredNodes.size());

    // The clear button right of the filter: found along the toolbar by its id, then clicked.
    ImGuiWindow* rows = nullptr;
    // The rows live in a child window, known by a part of its name. WasActive leaves out windows
    // not drawn in the last frame.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->WasActive && std::string(window->Name).find("/##HierarchyVS_") != std::string::npos)
            rows = window;
    ASSERT_NE(nullptr, rows);
    const int clearId = 2;
    // Repeats ImGui's chain of ids: the toolbar window's id seeds the hash of the number, and that
    // result seeds the hash of the label. It must match what the button pushes when it is drawn,
    // or the walk below never finds it.
    const ImGuiID id = ImHashStr("#image", 0, ImHashData(&clearId, sizeof(clearId), rows->ParentWindow->ID));
    // The toolbar lies just above the rows, so 14 pixels over their top edge falls within it. The
    // walk then goes from left to right in steps of 4 pixels until the hovered id is the button's.
    const int y = int(rows->Pos.y) - 14;
    bool clicked = false;
    for (int x = int(rows->Pos.x); x < int(rows->Pos.x + rows->Size.x) && !clicked; x += 4)
    {
        editor.hover(x, y);
        if (ImGui::GetCurrentContext()->HoveredId != id)
            continue;
        editor.press(SDL_BUTTON_LEFT, x, y);
        editor.release(SDL_BUTTON_LEFT, x, y);
        clicked = true;
    }
    ASSERT_TRUE(clicked) << "the clear button shows while the filter is set";
    editor.turns(1);
    EXPECT_EQ("", tree().filter);
    EXPECT_TRUE(hoverHierarchyRow(editor, selected));
}

TEST_F(Hierarchy, tenThousandObjectsAreListedAndOneSelectedInTheSceneIsScrolledTo)
{
    Ogre::SceneNode* last = nullptr;
    for (int i = 0; i < 10000; ++i)
        last = empty("Object " + std::to_string(i));
    editor.turns(1);
    // All the objects are at the top level, so the count also shows that editor objects in the
    // root added no rows.
    EXPECT_EQ(10000u, tree().root->children.size());
    selectionManager->selectObject(last, false, true);
    // The selection has to reach the tree and the list has to scroll before the row is at a place
    // where the pointer can meet it.
    editor.turns(3);
    EXPECT_TRUE(hoverHierarchyRow(editor, last)) << "the last row is scrolled into view";
}

TEST_F(Hierarchy, theSelectionIsOrderedByChildOrderGreatestFirstWithGoneNodesLast)
{
    Ogre::SceneNode* a = empty("A");
    Ogre::SceneNode* b = empty("B");
    Ogre::SceneNode* c = empty("C", a);
    // The sort goes by the nodes' child order, so the indices have to be current before it runs.
    engine.updateNodeIndices();
    editor.turns(1);
    // Written straight into the tree, past selectNodes, so that it can hold names that belong to
    // no node.
    tree().selection = {"gone-1", a->getName(), "gone-2", c->getName(), b->getName()};
    tree().sortSelection();
    // Depth first, the scene reads A, C, B, as C lies inside A. Reversed, that is B, C, A,
    // followed by the two unknown names as they stood.
    EXPECT_EQ((std::vector<std::string>{b->getName(), c->getName(), a->getName(), "gone-1", "gone-2"}),
              tree().selection)
        << "depth-first order reversed; names without a node keep their order at the end";
    // Two unknown names must count as equal, neither before the other, and a known name must come
    // before an unknown one but not the reverse. A sort needs this consistency; a comparison that
    // said yes both ways would make its result undefined.
    EXPECT_FALSE(tree().selectionLess("gone-1", "gone-2"));
    EXPECT_FALSE(tree().selectionLess("gone-2", "gone-1"));
    EXPECT_TRUE(tree().selectionLess(a->getName(), "gone-1"));
    EXPECT_FALSE(tree().selectionLess("gone-1", a->getName()));
}

TEST_F(Hierarchy, threeSelectedRowsReorderedTogetherKeepTheirOrder)
{
    std::vector<Ogre::SceneNode*> nodes;
    for (const char* name : {"A", "B", "C", "D", "E"})
        nodes.push_back(empty(name));
    engine.updateNodeIndices();
    editor.turns(1);
    editor.key(SDL_SCANCODE_LCTRL, true);
    for (int i : {1, 0, 2}) // clicked out of order: the tree keeps them sorted
        ASSERT_TRUE(clickHierarchyRow(editor, nodes[i]));
    editor.key(SDL_SCANCODE_LCTRL, false);
    editor.turns(1);
    ASSERT_EQ(3u, tree().selection.size());

    HierarchyRowSpot from, onto;
    ASSERT_TRUE(findHierarchyRow(editor, nodes[1], from));
    ASSERT_TRUE(findHierarchyRow(editor, nodes[4], onto));
    // The drag starts on B, one of the three selected rows, and takes all of them. Dropped just
    // under E, the last row, they leave D and E in front.
    dragInWindow(editor, from.x, (from.top + from.bottom) / 2, onto.x, onto.bottom + 2);
    editor.turns(1);
    EXPECT_EQ("D E A B C", children());
    EXPECT_EQ(3u, selectionManager->getSelectedObjects().size()) << "the moved rows stay selected";
}

TEST_F(Hierarchy, theShellsUndoStepsSkipNodesDeletedHereAndFollowNodesRenamedHere)
{
    Ogre::SceneNode* made = empty("Made");
    Ogre::SceneNode* kept = empty("Kept");
    editor.turns(1);
    const std::string madeName = made->getName();
    // A drag of the node that goes next.
    MainWindow::onTransformBegin({made});
    made->setPosition(1, 0, 0);
    MainWindow::onTransformEnd({made});

    // A transform step recorded by the shell, then a rename here: undoing the step finds the renamed node.
    const Ogre::Vector3 start = kept->getPosition();
    MainWindow::onTransformBegin({kept});
    kept->setPosition(5, 0, 0);
    MainWindow::onTransformEnd({kept});
    // Does by hand what the field does on Return: the row already has the new name when the window
    // is told the old one.
    row(kept)->name = "Renamed";
    ASSERT_TRUE(hierarchyWindow->onRowNameEdited(row(kept), "Kept"));
    EXPECT_EQ("Renamed", asGameObject(kept)->getAlias());
    // Steps are undone from the newest, so this takes back the move of Kept and leaves the older
    // one, for Made, to the second undo below.
    editor.window->undoEdit();
    EXPECT_TRUE(kept->getPosition().positionEquals(start)) << "the step reached the renamed node";

    // The drag's undo would move the node: it is gone already, and the step passes over it.
    hierarchyWindow->deleteNodes({madeName});
    ASSERT_FALSE(engine.sceneManager->hasSceneNode(madeName));
    editor.window->undoEdit();
    editor.turns(1);
    EXPECT_FALSE(engine.sceneManager->hasSceneNode(madeName));
    EXPECT_EQ("Renamed", children());
}

TEST_F(Hierarchy, aNodeReparentedOntoAFlatParentKeepsAFiniteLocalTransform)
{
    Ogre::SceneNode* flat = empty("Flat");
    flat->setPosition(1, 2, 3);
    // A scale of 0 in y cannot be divided out: keeping the world position would need (5 - 2) / 0
    // there. The node keeps its local values instead, so it does move in the world, but nothing
    // infinite gets into the scene.
    flat->setScale(1, 0, 1);
    Ogre::SceneNode* moved = empty("Moved");
    moved->setPosition(4, 5, 6);
    moved->setScale(2, 2, 2);
    editor.turns(1);
    hierarchyWindow->reparentNodes(row(flat), {moved->getName()});
    editor.turns(1);
    EXPECT_EQ(flat, moved->getParent());
    EXPECT_EQ(Ogre::Vector3(4, 5, 6), moved->getPosition());
    EXPECT_EQ(Ogre::Vector3(2, 2, 2), moved->getScale());
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, moved->getOrientation());
}

TEST_F(Hierarchy, severalSelectedRowsDroppedOntoARowKeepTheirOrderInTheSceneAndInTheRows)
{
    const struct
    {
        const char* what;
        SDL_Scancode modifier;
    } cases[] = {{"picked with Ctrl", SDL_SCANCODE_LCTRL}, {"a Shift range", SDL_SCANCODE_LSHIFT}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Ogre::SceneNode*> nodes;
        for (const char* name : {"A", "B", "C", "D", "E"})
            nodes.push_back(empty(name));
        engine.updateNodeIndices();
        editor.turns(2);
        ASSERT_TRUE(clickHierarchyRow(editor, nodes[1]));
        editor.key(c.modifier, true);
        // Ctrl picks rows one by one, here D before C to be out of order; Shift takes everything
        // from B, clicked first, to D. Both must end with B, C and D selected.
        if (c.modifier == SDL_SCANCODE_LCTRL)
        {
            ASSERT_TRUE(clickHierarchyRow(editor, nodes[3]));
            ASSERT_TRUE(clickHierarchyRow(editor, nodes[2]));
        }
        else
            ASSERT_TRUE(clickHierarchyRow(editor, nodes[3]));
        editor.key(c.modifier, false);
        editor.turns(1);
        ASSERT_EQ(3u, tree().selection.size());

        HierarchyRowSpot from, onto;
        ASSERT_TRUE(findHierarchyRow(editor, nodes[2], from));
        ASSERT_TRUE(findHierarchyRow(editor, nodes[4], onto));
        // In the middle of E's row, so the three become its children instead of being placed next
        // to it.
        dragInWindow(editor, from.x, (from.top + from.bottom) / 2, onto.x, (onto.top + onto.bottom) / 2);
        // The order is checked in each of 30 frames and not just once, since rows are also brought
        // up to date in later frames and could be put in another order then.
        for (int frame = 0; frame < 30; ++frame)
        {
            editor.turns(1);
            EXPECT_EQ("B C D", children(nodes[4])) << "frame " << frame;
            TreeNode* target = row(nodes[4]);
            ASSERT_NE(nullptr, target);
            std::string rows;
            for (const TreeNode* child : target->children)
                rows += (rows.empty() ? "" : " ") + child->name;
            EXPECT_EQ("B C D", rows) << "frame " << frame;
        }
        // Empties the selection before its nodes are destroyed, so that the second case starts
        // with nothing selected.
        selectionManager->selectObjects({}, nullptr, true, true);
        editor.turns(1);
        engine.destroySceneNode(nodes[4]); // with B, C and D under it
        engine.destroySceneNode(nodes[0]);
        editor.turns(1);
    }
}

TEST_F(Hierarchy, aNestedRowDraggedALittleAndReleasedOverItselfStaysWhereItIs)
{
    Ogre::SceneNode* parent = empty("Parent");
    Ogre::SceneNode* nested = empty("Nested", parent);
    nested->setPosition(1, 2, 3);
    editor.turns(1);
    row(parent)->expanded = true;
    editor.turns(2);
    // Offsets in pixels from the middle of the row, small enough that the user would take each
    // drag for a slip of the hand.
    const struct
    {
        const char* what;
        int dx, dy;
    } drags[] = {{"along the row", 20, 0}, {"a little down", 2, 7}, {"a little up", -8, -3}, {"onto the label", -40, 0}};
    for (const auto& d : drags)
    {
        SCOPED_TRACE(d.what);
        // A release over a selected row can start its rename, which is not what this looks at.
        if (row(nested)->editing)
            row(nested)->setEditMode(false, true);
        // A press on the parent or an earlier round may have closed it, and the nested row can be
        // found only while it is open.
        row(parent)->expanded = true;
        editor.turns(2);
        HierarchyRowSpot spot;
        ASSERT_TRUE(findHierarchyRow(editor, nested, spot));
        const int y = (spot.top + spot.bottom) / 2;
        dragInWindow(editor, spot.x, y, spot.x + d.dx, y + d.dy);
        editor.turns(2);
        // Parent, local position and row are checked separately: a node taken out and put back
        // could end under the right parent with its place lost. Finding only "Parent" at the top
        // shows that the nested node did not end up beside it.
        EXPECT_EQ(parent, nested->getParent());
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), nested->getPosition());
        ASSERT_NE(nullptr, row(nested));
        EXPECT_EQ(parent->getName(), row(nested)->parent->alias);
        EXPECT_EQ("Parent", children());
    }
}
