/*
 * Runs the real editor and works the object panel of its inspector with pointer and keyboard
 * events, then checks the scene nodes, the written files, the clipboard and the console. The base
 * fixture finds rows and widgets by sweeping the pointer and watching ImGui's hovered id. One
 * derived fixture adds a prefab instance and its header buttons, another compiles scripts and
 * reads their fields. A test creates nodes, selects them to get a panel and edits rows by path.
 * Editor turns must run before results are read, and rows have to be fetched again after a new
 * selection or a rebuild.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/RotationHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Drives the real Inspector window with the pointer and the keyboard: rows are found by hovering down the window
// until ImGui reports the row's own tree item under the pointer, widgets by hovering along the row's line.
class ObjectInspector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed start ends the test here, before a helper touches the editor's globals. The
        // turns that follow draw the windows, so that they can be found by name.
        ASSERT_TRUE(editor.start());
        editor.turns(2);
    }
    void TearDown() override { editor.stop(); }

    // Null when the inspector shows nothing or a panel of another kind; row() passes that on as a
    // null row.
    ObjectEditor2* panel() { return dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor); }
    TreeNode* row(const std::string& path)
    {
        // Looked up by path on every call, because a selection or a rebuild replaces the rows and
        // leaves older pointers dangling. Null means that the panel has no such row, which several
        // tests check for.
        ObjectEditor2* shown = panel();
        return shown ? shown->treeView->getNodeByPath(path, shown->treeView->root) : nullptr;
    }
    static ImGuiWindow* inspector() { return ImGui::FindWindowByName("Inspector"); }
    // The id of the item under the pointer in the frame last drawn, or 0 for none. It comes from
    // ImGui's internal context.
    static ImGuiID hovered() { return ImGui::GetCurrentContext()->HoveredId; }

    void pointAt(int x, int y)
    {
        // ImGui works out what is hovered while it draws, so the new position counts only after a
        // turn.
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
        editor.turns(1);
    }

    // The middle line of the row's tree item; false when the window shows no such row.
    bool rowLine(TreeNode* target, int& atY, int scrollStep = 0)
    {
        // Works out the ImGui id that the row's tree item must have, then sweeps the pointer down
        // the window until that id is hovered. If the sweep fails it scrolls and calls itself
        // again. scrollStep counts these attempts, and callers from outside leave it at 0.
        ImGuiWindow* window = inspector();
        if (!window || !target)
            return false;
        // Its groups are opened as a click on their arrows would.
        bool opened = false;
        // Stops below the root, which is not drawn as a row. The flags are set directly, so turns
        // must run before the children are there to be hovered.
        for (TreeNode* group = target->parent; group && group != group->tree->root; group = group->parent)
            if (!group->expanded)
                opened = group->expanded = true;
        if (opened)
            editor.turns(2);
        // An open row's children are hashed under its id, a top row under the window's.
        std::vector<TreeNode*> chain;
        // Walks up from the row but inserts at the front, since the hashing below needs the
        // outermost row first.
        for (TreeNode* current = target; current && current != current->tree->root; current = current->parent)
            chain.insert(chain.begin(), current);
        // Repeats ImGui's own nesting of ids: the window's id seeds the hash of the top row's
        // alias, and that result seeds the next level. The alias is hashed, not the name shown.
        // The length 0 means that the text ends at its terminator.
        ImGuiID id = window->ID;
        for (TreeNode* link : chain)
            id = ImHashStr(link->alias.c_str(), 0, id);
        // The pointer moves 14 pixels to the right per level to stay on the indented item: 44
        // pixels from the window's edge for a top row, 58 for its child.
        const int x = int(window->Pos.x + 30);
        int first = -1, last = -1;
        for (int y = int(window->InnerRect.Min.y) + 1; y < int(window->InnerRect.Max.y); y += 3)
        {
            pointAt(x + 14 * int(chain.size()), y);
            if (hovered() == id)
                last = first < 0 ? (first = y) : y;
            else if (first >= 0)
                break;
        }
        if (first < 0)
        {
            // Beyond the window's edge: scrolled down in steps of half a window from the top, as the wheel
            // would, and looked for again (component panels make the rows taller than a window or two).
            const float step = window->InnerRect.GetHeight() / 2;
            // Ends the recursion. With a step of 200 and a largest scroll of 500 it tries 0, 200,
            // 400 and 500, then gives up at attempt 4, as 800 is more than 700. A window that
            // cannot scroll fails at once.
            if (window->ScrollMax.y <= 0 || scrollStep * step > window->ScrollMax.y + step)
                return false;
            // The first attempt scrolls to 0, so a row above the visible part is found as well
            // when an earlier search left the window scrolled down.
            inspectorWindow->pendingScrollY = std::min(scrollStep * step, window->ScrollMax.y);
            editor.turns(2);
            return rowLine(target, atY, scrollStep + 1);
        }
        atY = (first + last) / 2;
        return true;
    }

    // The value widgets on a line, left to right, right of the names column.
    std::vector<int> widgetsOn(int y)
    {
        // Sweeps from the middle of the window to just before its right edge and records one x for
        // each run of the same hovered id. Tests pick a widget by its index in this list, so for a
        // vector row 0, 1 and 2 are x, y and z.
        ImGuiWindow* window = inspector();
        std::vector<int> spots;
        ImGuiID previous = 0;
        int first = 0;
        for (int x = int(window->Pos.x + window->Size.x / 2); x < int(window->Pos.x + window->Size.x) - 4; x += 3)
        {
            pointAt(x, y);
            const ImGuiID id = hovered();
            // While the id stays the same, the spot moves to the middle of the run so far: a
            // widget hovered from 200 to 230 ends up at 215.
            if (id && id == previous)
            {
                spots.back() = (first + x) / 2;
                continue;
            }
            // Also stores 0 in a gap, so the next widget begins a new run.
            previous = id;
            if (id)
            {
                first = x;
                spots.push_back(x);
            }
        }
        return spots;
    }

    void click(int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        // The pointer has to rest on the widget for a turn before the press, because ImGui gives a
        // press to the item it already holds as hovered. The last turn lets the effect of the
        // release take place.
        pointAt(x, y);
        editor.press(button, x, y);
        editor.release(button, x, y);
        editor.turns(1);
    }
    void typeText(const std::string& text)
    {
        // The event is zeroed and at most one byte less than its buffer is copied, so the text
        // stays terminated. Longer text is cut off.
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text.c_str(), sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
        editor.turns(1);
    }
    void pressKey(SDL_Scancode key)
    {
        // Down and up fall into different turns, so that ImGui sees the key held for a frame and
        // counts one press per call.
        editor.key(key, true);
        editor.turns(1);
        editor.key(key, false);
        editor.turns(1);
    }
    // Clicks the widget, replaces its text and confirms. Number fields select their text when they are
    // clicked; a text field's is erased from its end.
    void retype(int x, int y, const std::string& text, int erase = 0)
    {
        click(x, y);
        // The number to erase is the length of the old text, such as 5 for "Alpha". Number fields
        // leave it at 0, since typing replaces their selected text.
        if (erase > 0)
        {
            pressKey(SDL_SCANCODE_END);
            for (int i = 0; i < erase; ++i)
                pressKey(SDL_SCANCODE_BACKSPACE);
        }
        typeText(text);
        pressKey(SDL_SCANCODE_RETURN);
    }
    // Types into the widget number `widget` of the row at `path`.
    void editRow(const std::string& path, size_t widget, const std::string& text, int erase = 0)
    {
        // The ASSERT macros return from this helper and not from the calling test, so after a
        // failure here the test goes on and its later checks may fail too.
        int y = 0;
        ASSERT_TRUE(rowLine(row(path), y)) << path << " is not shown";
        const std::vector<int> widgets = widgetsOn(y);
        ASSERT_GT(widgets.size(), widget) << path;
        retype(widgets[widget], y, text, erase);
    }
    void toggleRow(const std::string& path)
    {
        // Clicks the first widget right of the window's middle. For a check box that flips it; for
        // the Tag and Layer rows it opens the list, which clickInPopup then works on.
        int y = 0;
        ASSERT_TRUE(rowLine(row(path), y)) << path << " is not shown";
        const std::vector<int> widgets = widgetsOn(y);
        ASSERT_FALSE(widgets.empty()) << path;
        click(widgets.front(), y);
    }
    // Hovers down the topmost popup at x and clicks the `index`-th item met (separators are no items).
    bool clickInPopup(float fractionX, int index)
    {
        // The newest popup is the last one on ImGui's stack. Its window pointer may still be null
        // before the popup is first drawn, so both are tested.
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        const int x = int(popup->Pos.x + popup->Size.x * fractionX);
        std::vector<ImGuiID> seen;
        for (int y = int(popup->Pos.y) + 1; y < int(popup->Pos.y + popup->Size.y); y += 3)
        {
            pointAt(x, y);
            // Skips empty spots and further hits on the item counted last. Comparing with the last
            // one is enough, because the sweep moves downwards and does not come back to an item.
            if (!hovered() || (!seen.empty() && seen.back() == hovered()))
                continue;
            seen.push_back(hovered());
            // The index counts from 0, so index 1 clicks the second item met.
            if (int(seen.size()) == index + 1)
            {
                click(x, y);
                editor.turns(1);
                return true;
            }
        }
        return false;
    }
    bool chooseFromRowMenu(const std::string& path, int item)
    {
        // Right-clicks the row's label and picks from the menu that opens, counting items from 0.
        // False means that the row was not found or that the menu lacks the item.
        int y = 0;
        TreeNode* target = row(path);
        if (!rowLine(target, y))
            return false;
        // A top row has depth 0 and is clicked 56 pixels from the window's edge;
        // "Components/BoxCollider" has depth 1 and is clicked at 70.
        int depth = 0;
        for (TreeNode* up = target; up->parent && up->parent != up->tree->root; up = up->parent)
            ++depth;
        // On the label, right of the row's icon.
        click(int(inspector()->Pos.x + 56 + 14 * depth), y, SDL_BUTTON_RIGHT);
        return clickInPopup(0.5f, item);
    }
    // The modal question's buttons sit on one line: "Yes" left, "No" right.
    bool answer(bool yes)
    {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        // Takes the buttons as 80 pixels wide and aims at their middle. With padding and spacing
        // of 8, "Yes" is at 48 and "No" at 136. clickInPopup wants a fraction of the width, so the
        // position is converted, and index 0 then takes the first item met in that column.
        const float padding = g.Style.WindowPadding.x;
        const float x = popup->Pos.x + padding + (yes ? 40 : 80 + g.Style.ItemSpacing.x + 40);
        return clickInPopup((x - popup->Pos.x) / popup->Size.x, 0);
    }
    std::string modalTitle()
    {
        // An empty string stands for no open popup, and tests use it to check that no question was
        // asked.
        ImGuiContext& g = *ImGui::GetCurrentContext();
        return g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window ? std::string()
                                                                           : g.OpenPopupStack.back().Window->Name;
    }

    Ogre::SceneNode* empty(const std::string& alias, Ogre::SceneNode* parent = nullptr)
    {
        // Creates the node through the editor's own creator and gives it the alias that the tests
        // know it by. The alias need not be unique; getName() is what identifies a node after a
        // reload.
        Ogre::SceneNode* node = SceneObjectCreator::createEmpty(engine.sceneManager);
        asGameObject(node)->setAlias(alias);
        if (parent)
        {
            // An Ogre node has one parent at a time, so it has to leave the old one before the new
            // one can take it.
            node->getParent()->removeChild(node);
            parent->addChild(node);
        }
        // The hierarchy's tree has to learn of the node, as some tests look up rows there.
        hierarchyWindow->refresh();
        return node;
    }
    Ogre::SceneNode* byAlias(const std::string& alias)
    {
        // Gives the first node with the alias, or null. The editor's own helper nodes in the same
        // scene are passed over.
        std::vector<Ogre::SceneNode*> nodes;
        Engine::collectChildNodes(engine.sceneManager->getRootSceneNode(), nodes);
        for (Ogre::SceneNode* node : nodes)
            if (!Engine::isEditorObject(node) && asGameObject(node)->getAlias() == alias)
                return node;
        return nullptr;
    }
    void saveAndReopen()
    {
        // Opening the file builds the scene anew, so node pointers from before are dead
        // afterwards. Tests copy the names they need first and look the nodes up again by name.
        const std::string path = editor.project + "Assets/Saved.scene";
        ASSERT_TRUE(editor.window->writeSceneFile(path));
        editor.window->openScene(path);
        editor.turns(2);
    }
    void select(std::vector<Ogre::SceneNode*> nodes)
    {
        // The order of the nodes matters, because the first one supplies the values shown in the
        // rows. The check for a panel after the turns lets tests use panel() right away.
        selectionManager->selectObjects(nodes, nullptr, true, true);
        editor.turns(2);
        ASSERT_NE(nullptr, panel());
    }

    EditorSession editor;
};
}

TEST_F(ObjectInspector, objectRowsEditEverySelectedObjectAndTheSceneFileKeepsThem)
{
    Ogre::SceneNode* a = empty("Alpha");
    Ogre::SceneNode* b = empty("Beta");
    // The two nodes differ in every coordinate, so the checks can tell a whole-value write from a
    // change of one coordinate.
    a->setPosition(1, 2, 3);
    b->setPosition(-5, 0, 7);
    b->setScale(2, 2, 2);
    select({a, b});
    EXPECT_EQ("ObjectEditor", panel()->name);
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), static_cast<PropVector3*>(row("Transform/Position"))->value)
        << "the first node supplies the values";

    // Erases the 5 letters of "Alpha", the first node's alias shown in the field, before typing
    // the new one.
    editRow("Name", 0, "Crate", 5);
    toggleRow("Lightmap Static");
    editRow("Transform/Rotation", 1, "90");
    // Typing 4 for x makes the row (4, 2, 3), taken from the first node. That whole vector
    // replaces Beta's (-5, 0, 7).
    editRow("Transform/Position", 0, "4");
    for (Ogre::SceneNode* node : {a, b})
    {
        const GameObject* object = asGameObject(node);
        EXPECT_EQ("Crate", object->getAlias());
        EXPECT_TRUE(object->lightmapStatic);
        EXPECT_FALSE(object->navigationStatic);
        EXPECT_NEAR(4.0f, node->getPosition().x, 1e-5f);
        EXPECT_TRUE(node->getOrientation().equals(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y),
                                                  Ogre::Degree(0.01f)));
    }
    EXPECT_EQ(Ogre::Vector3(4, 2, 3), b->getPosition()) << "the row's whole value goes into every node";
    EXPECT_EQ(Ogre::Vector3(2, 2, 2), b->getScale()) << "a rotation leaves the scale alone";
    EXPECT_EQ("Crate",
              hierarchyWindow->treeView->getNodeByAlias(a->getName(), hierarchyWindow->treeView->root, true)->name);
    EXPECT_EQ(nullptr, panel()->pendingLightmapStaticNode) << "several nodes: no question";

    toggleRow("Enabled");
    EXPECT_FALSE(asGameObject(a)->enabledSelf);
    EXPECT_FALSE(asGameObject(b)->enabledSelf);
    editor.saveWindow(screenshotFolder() + "ObjectInspector-two-objects.png");
    editor.turns(1);

    // Copied now, since the node itself does not survive the reopening.
    const std::string nameA = a->getName();
    saveAndReopen();
    ASSERT_TRUE(engine.sceneManager->hasSceneNode(nameA));
    const GameObject* loaded = asGameObject(engine.sceneManager->getSceneNode(nameA));
    EXPECT_EQ("Crate", loaded->getAlias());
    EXPECT_TRUE(loaded->lightmapStatic);
    EXPECT_FALSE(loaded->enabledSelf);
    EXPECT_NEAR(4.0f, loaded->getPosition().x, 1e-5f);
    // The orientation is stored as a quaternion, so it is turned back into degrees to compare it
    // with the 90 that was typed.
    EXPECT_NEAR(90.0f, quaternionToEuler(loaded->getOrientation()).y, 0.01f);
}

// Euler rows turn about Z, then Y, then X: q = qz * qy * qx.
TEST(ObjectInspectorRotation, eulerAnglesComposeInZYXOrder)
{
    // One turn about each axis alone, then mixed ones. The mixed cases are those that tell one
    // order of axes from another; the last one also has angles beyond a half turn.
    const struct
    {
        Ogre::Vector3 degrees;
    } cases[] = {{{90, 0, 0}}, {{0, 90, 0}}, {{0, 0, 90}}, {{30, 45, 60}}, {{-120, 10, 200}}};
    for (const auto& entry : cases)
    {
        const Ogre::Vector3& d = entry.degrees;
        const Ogre::Quaternion expected = Ogre::Quaternion(Ogre::Degree(d.z), Ogre::Vector3::UNIT_Z) *
                                          Ogre::Quaternion(Ogre::Degree(d.y), Ogre::Vector3::UNIT_Y) *
                                          Ogre::Quaternion(Ogre::Degree(d.x), Ogre::Vector3::UNIT_X);
        const Ogre::Quaternion got = ObjectEditor2::eulerToQuaternion(d);
        // q and -q are the same rotation, so the absolute dot product has to be 1. Degrees are not
        // compared, because 200 may come back as another number for the same turn.
        EXPECT_NEAR(1.0f, std::abs(got.Dot(expected)), 1e-6f) << d;
        // What the row shows again after the edit is the same rotation.
        EXPECT_NEAR(1.0f, std::abs(ObjectEditor2::eulerToQuaternion(quaternionToEuler(got)).Dot(expected)), 1e-5f) << d;
    }
}

TEST_F(ObjectInspector, aStaticFlagOnANodeWithChildrenAsksWhetherToChangeThem)
{
    // Three levels deep, so that the test can tell a change of the direct children from a change
    // of the whole subtree.
    Ogre::SceneNode* parent = empty("Parent");
    Ogre::SceneNode* child = empty("Child", parent);
    Ogre::SceneNode* grandchild = empty("Grandchild", child);
    Ogre::SceneNode* leaf = empty("Leaf");
    select({parent});

    toggleRow("Navigation Static");
    editor.turns(1);
    EXPECT_EQ("Navigation static", modalTitle());
    // The selected node takes the flag at once. The question is about its descendants, which keep
    // their old value until it is answered.
    EXPECT_TRUE(asGameObject(parent)->navigationStatic);
    EXPECT_FALSE(asGameObject(child)->navigationStatic) << "not before the answer";
    editor.saveWindow(screenshotFolder() + "ObjectInspector-children-question.png");
    editor.turns(1);
    ASSERT_TRUE(answer(true));
    editor.turns(1);
    EXPECT_TRUE(asGameObject(child)->navigationStatic);
    EXPECT_TRUE(asGameObject(grandchild)->navigationStatic);
    // The pending node is what keeps the question waiting. It is null again after the answer, so
    // the question does not come back.
    EXPECT_EQ(nullptr, panel()->pendingNavigationStaticNode);
    EXPECT_EQ("", modalTitle());

    toggleRow("Static batching");
    editor.turns(1);
    EXPECT_EQ("Static batching", modalTitle());
    ASSERT_TRUE(answer(false));
    editor.turns(1);
    EXPECT_TRUE(asGameObject(parent)->batchingStatic);
    EXPECT_FALSE(asGameObject(child)->batchingStatic) << "No leaves the children alone";

    // A node without children of the user's is not asked.
    select({leaf});
    toggleRow("Lightmap Static");
    editor.turns(1);
    EXPECT_TRUE(asGameObject(leaf)->lightmapStatic);
    EXPECT_EQ("", modalTitle());
    EXPECT_EQ(nullptr, panel()->pendingLightmapStaticNode);
}

TEST_F(ObjectInspector, aTransformIsCopiedAndPastedOntoOtherObjects)
{
    Ogre::SceneNode* source = empty("Source");
    Ogre::SceneNode* parent = empty("Parent");
    Ogre::SceneNode* target = empty("Target", parent);
    Ogre::SceneNode* other = empty("Other");
    // The offset tells local from world values: if the world position were pasted, Target would
    // end up at the local position (-9, 2, 3) instead of (1, 2, 3).
    parent->setPosition(10, 0, 0);
    for (Ogre::SceneNode* node : {target, other})
        node->setPosition(Ogre::Vector3::ZERO);
    source->setPosition(1, 2, 3);
    source->setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_X));
    source->setScale(1, 2, 3);
    // The clipboard is static and outlives panels and tests. Without the reset, a copy left by an
    // earlier test would make the first paste do something.
    ObjectEditor2::resetClipboard();

    select({target, other});
    // Item 0 of this menu is Copy and item 1 is Paste.
    ASSERT_TRUE(chooseFromRowMenu("Transform", 1));
    editor.turns(2);
    EXPECT_EQ(Ogre::Vector3::ZERO, target->getPosition()) << "Paste before any Copy does nothing";

    select({source});
    ASSERT_TRUE(chooseFromRowMenu("Transform", 0));
    EXPECT_TRUE(ObjectEditor2::transformCopied);
    select({target, other});
    ASSERT_TRUE(chooseFromRowMenu("Transform", 1));
    editor.turns(2);
    for (Ogre::SceneNode* node : {target, other})
    {
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), node->getPosition()) << "local values, whatever the parent";
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), node->getScale());
        EXPECT_TRUE(node->getOrientation().equals(source->getOrientation(), Ogre::Degree(0.01f)));
    }
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), static_cast<PropVector3*>(row("Transform/Position"))->value)
        << "the rows are built again after the paste";
}

namespace
{
// Counts error messages only, so the same text logged at another level does not satisfy a test.
bool consoleHas(const std::string& part)
{
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text.find(part) != std::string::npos && message.type == ConsoleWindow::Error)
            return true;
    return false;
}

// Starts with a crate that was saved as a prefab and then moved and scaled, so the instance
// differs from its file. The crate is selected, and the header is shown from the start.
class PrefabInstance : public ObjectInspector
{
protected:
    // The prefab header's buttons, left to right: "Break", "Revert", "Apply".
    bool headerButtons(int& y, std::vector<int>& xs)
    {
        // Finds the buttons with two sweeps: one upwards from the first row to get their line, one
        // along that line to get their positions. They are not tree rows, so rowLine cannot find
        // them.
        ImGuiWindow* window = inspector();
        const int x = int(window->Pos.x + ImGui::GetStyle().WindowPadding.x + 8);
        // The buttons' line lies just above the first row, below the separator.
        int firstRow = 0;
        if (!rowLine(row("Enabled"), firstRow))
            return false;
        // -1 means that no line was found yet, and it also ends the loop on the first hit.
        y = -1;
        for (int at = firstRow - 12; at > firstRow - 40 && y < 0; at -= 2)
        {
            editor.hover(x, at);
            // Coming from below, the first hit is at a button's lower edge, so the line is put 3
            // pixels further up, inside the button.
            if (hovered())
                y = at - 3;
        }
        if (y < 0)
            return false;
        xs.clear();
        // Unlike in widgetsOn, this is not cleared in the gaps between buttons, so a button is
        // counted again only when another id came in between.
        ImGuiID previous = 0;
        for (int at = int(window->Pos.x) + 2; at < int(window->Pos.x + window->Size.x / 2); at += 4)
        {
            editor.hover(at, y); // two frames: a button's hover settles in the second
            // The sweep meets the button at its left edge, and 6 pixels further on lies inside it.
            if (hovered() && hovered() != previous)
                xs.push_back(at + 6);
            if (hovered())
                previous = hovered();
        }
        // Any other number means that the header is missing or was misread, and an index such as 2
        // would then not be the Apply button.
        return xs.size() == 3;
    }
    bool clickHeader(int button)
    {
        // The index is 0 for Break, 1 for Revert and 2 for Apply. The buttons are searched anew on
        // each call, because the header can change between two clicks.
        int y = 0;
        std::vector<int> xs;
        if (!headerButtons(y, xs))
            return false;
        click(xs[button], y);
        editor.turns(2);
        return true;
    }

    void SetUp() override
    {
        ObjectInspector::SetUp();
        crate = empty("Crate");
        lid = empty("Lid", crate);
        lid->setPosition(0, 1, 0);
        FileSystemHelpers::createDirectory(assetsPath + "Prefabs", true);
        // Saving also links the crate to the file. The link's path is relative to the assets
        // folder, as the next check shows.
        SceneSerializer().SavePrefab(crate, assetsPath + "Prefabs/Crate.prefab");
        ASSERT_EQ("Prefabs/Crate.prefab", asGameObject(crate)->prefabPath);
        // The instance stands somewhere else, second among its siblings, with a name of its own.
        before = empty("Before");
        // Removing and adding the crate again puts it at the end of the root's children, behind
        // "Before". The revert test relies on this place.
        crate->getParent()->removeChild(crate);
        engine.sceneManager->getRootSceneNode()->addChild(crate);
        crate->setPosition(5, 0, -2);
        crate->setScale(2, 2, 2);
        hierarchyWindow->refresh();
        select({crate});
    }

    // The scene holds these nodes. A revert replaces the crate, after which crate and lid must not
    // be used.
    Ogre::SceneNode* crate = nullptr;
    Ogre::SceneNode* lid = nullptr;
    Ogre::SceneNode* before = nullptr;
};
}

namespace
{
// The vertices the Inspector window (and its child windows) drew last frame in the colour.
int verticesInColour(const ImVec4& colour)
{
    // Vertices store their colour packed into 32 bits, so the colour is converted once and
    // compared exactly. A near shade does not count.
    const ImU32 packed = ImGui::ColorConvertFloat4ToU32(colour);
    int count = 0;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->Active && std::strncmp(window->Name, "Inspector", 9) == 0)
            for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
                count += vertex.col == packed;
    return count;
}
}

TEST_F(PrefabInstance, theHeaderShowsForOnePrefabInstanceInBlueOrRedWhenItsFileIsGone)
{
    const ImVec4 blue(0.61f, 0.79f, 0.9f, 1.0f), red(1.0f, 0.2f, 0.2f, 1.0f);
    ASSERT_FALSE(asGameObject(crate)->prefabGuid.empty()) << "saving a prefab links the node by GUID";
    // Kept so that the loop can give the crate its full link back before each case.
    const std::string guid = asGameObject(crate)->prefabGuid;
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        bool blue, red;
    } cases[] = {
        {"linked, its file there", [&] { select({crate}); }, true, false},
        {"linked by GUID only", [&] { asGameObject(crate)->prefabPath.clear(); select({crate}); }, true, false},
        {"linked by path only",
         [&] {
             asGameObject(crate)->prefabGuid.clear();
             asGameObject(crate)->prefabPath = "Prefabs/Crate.prefab";
             select({crate});
         },
         true, false},
        {"its file gone",
         [&] {
             asGameObject(crate)->prefabGuid.clear();
             asGameObject(crate)->prefabPath = "Prefabs/Gone.prefab";
             select({crate});
         },
         false, true},
        {"two instances selected",
         [&] {
             // "Before" becomes a second instance of the same file, which shows that the header
             // needs a single selected node and not just a valid link.
             asGameObject(before)->prefabPath = "Prefabs/Crate.prefab";
             select({crate, before});
         },
         false, false},
        {"not an instance",
         [&] {
             // The loop resets the crate but not this node, so the path given to it in the
             // previous case is removed here.
             asGameObject(before)->prefabPath.clear();
             asGameObject(before)->prefabGuid.clear();
             select({before});
         },
         false, false},
    };
    // Where the first row stands in each case; the last case has no header.
    std::vector<int> firstRows;
    for (const auto& entry : cases)
    {
        // Every case starts with both links intact and takes away what it needs to, so the cases
        // do not depend on what earlier ones did to the crate.
        asGameObject(crate)->prefabGuid = guid;
        asGameObject(crate)->prefabPath = "Prefabs/Crate.prefab";
        entry.arrange();
        editor.turns(2);
        EXPECT_EQ(entry.blue, verticesInColour(blue) > 0) << entry.name;
        EXPECT_EQ(entry.red, verticesInColour(red) > 0) << entry.name;
        int y = 0;
        ASSERT_TRUE(rowLine(row("Enabled"), y)) << entry.name;
        // The y is kept for all cases, since the last one, without a header, is the measure the
        // others are compared with after the loop.
        firstRows.push_back(y);
    }
    // The header (its path line, the Break, Revert and Apply line, a separator) pushes the rows down.
    for (size_t i = 0; i < firstRows.size(); ++i)
        EXPECT_EQ(cases[i].blue || cases[i].red, firstRows[i] - firstRows.back() > 30)
            << cases[i].name << ": first row at " << firstRows[i] << ", " << firstRows.back() << " without a header";
}

TEST_F(PrefabInstance, revertReplacesTheInstanceWithTheFileKeepingItsNamePlaceAndTransform)
{
    // The name is how the replacement is found: Revert puts a new node in the scene under the old
    // one's name.
    const std::string name = crate->getName();
    // Both changes must be gone after the revert, while the position and the scale, which also
    // differ from the file, must stay.
    asGameObject(crate)->setAlias("Changed");
    asGameObject(lid)->setAlias("Changed lid");
    editor.saveWindow(screenshotFolder() + "ObjectInspector-prefab.png");
    editor.turns(1);
    ASSERT_TRUE(clickHeader(1)) << "no Revert button";
    editor.turns(2);

    ASSERT_TRUE(engine.sceneManager->hasSceneNode(name));
    // From here on the new node is used. The crate pointer belongs to the instance that was
    // replaced.
    Ogre::SceneNode* reverted = engine.sceneManager->getSceneNode(name);
    EXPECT_EQ("Crate", asGameObject(reverted)->getAlias()) << "named after the prefab file";
    EXPECT_EQ(Ogre::Vector3(5, 0, -2), reverted->getPosition());
    EXPECT_EQ(Ogre::Vector3(2, 2, 2), reverted->getScale());
    std::vector<std::string> children;
    for (Ogre::Node* child : reverted->getChildren())
        if (!Engine::isEditorObject(static_cast<Ogre::SceneNode*>(child)))
            children.push_back(asGameObject(child)->getAlias());
    EXPECT_EQ((std::vector<std::string>{"Lid"}), children) << "the file's child, not the changed one";
    EXPECT_EQ(nullptr, byAlias("Changed lid"));
    // The selection has to move to the new node. If it kept the old one, the inspector and later
    // edits would work on a node that is gone.
    EXPECT_EQ((std::vector<Ogre::SceneNode*>{reverted}), selectionManager->getSelectedObjects());
    ASSERT_NE(nullptr, panel());
    EXPECT_EQ(reverted, panel()->sceneNodes.front());
    // Its place among its siblings: right after "Before", as the instance was.
    std::vector<std::string> order;
    for (Ogre::Node* child : engine.sceneManager->getRootSceneNode()->getChildren())
        if (!Engine::isEditorObject(static_cast<Ogre::SceneNode*>(child)))
            order.push_back(asGameObject(child)->getAlias());
    // Guards the index size() - 2 below, which would wrap to a huge number for a shorter list.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ("Before", order[order.size() - 2]);
    EXPECT_EQ("Crate", order.back());
}

TEST_F(PrefabInstance, aPrefabThatDoesNotLoadLeavesTheInstanceAsItWasAndSaysSo)
{
    editor.folder.writeFile("Project/Assets/Prefabs/Broken.prefab", "not a prefab at all");
    // Makes sure that the file is found, so the failure below comes from its content and not from
    // a missing file.
    ASSERT_TRUE(FileSystemHelpers::fileExists(assetsPath + "Prefabs/Broken.prefab")) << assetsPath;
    // With the GUID cleared, the path alone decides which file is used; otherwise the crate would
    // still be linked to its good prefab.
    asGameObject(crate)->prefabGuid.clear();
    asGameObject(crate)->prefabPath = "Prefabs/Broken.prefab";
    const size_t nodesBefore = engine.sceneManager->getRootSceneNode()->numChildren();
    ASSERT_TRUE(clickHeader(1));
    editor.turns(2);
    EXPECT_EQ((std::vector<Ogre::SceneNode*>{crate}), selectionManager->getSelectedObjects());
    EXPECT_EQ("Crate", asGameObject(crate)->getAlias());
    // The same lid pointer shows that the old instance was kept, not rebuilt with equal content.
    EXPECT_EQ(lid, crate->getChild(0));
    EXPECT_EQ(nodesBefore, engine.sceneManager->getRootSceneNode()->numChildren()) << "no placeholder is left";
    EXPECT_TRUE(consoleHas("Prefabs/Broken.prefab cannot be loaded"));
}

TEST_F(PrefabInstance, aMissingPrefabLeavesTheInstanceAsItWasAndSaysSo)
{
    asGameObject(crate)->prefabGuid.clear();
    // No file has this path, so the revert ends before any loading and reports another message
    // than a file that cannot be read.
    asGameObject(crate)->prefabPath = "Prefabs/Gone.prefab";
    const size_t nodesBefore = engine.sceneManager->getRootSceneNode()->numChildren();
    ASSERT_TRUE(clickHeader(1));
    editor.turns(2);
    EXPECT_EQ((std::vector<Ogre::SceneNode*>{crate}), selectionManager->getSelectedObjects());
    EXPECT_EQ(lid, crate->getChild(0));
    EXPECT_EQ(nodesBefore, engine.sceneManager->getRootSceneNode()->numChildren());
    EXPECT_TRUE(consoleHas("The prefab Prefabs/Gone.prefab does not exist; the object is left as it was"));
}

TEST_F(PrefabInstance, applyWritesTheInstanceOverItsFileOnlyInsideTheAssetsFolder)
{
    empty("Handle", crate);
    ASSERT_TRUE(clickHeader(2)) << "no Apply button";
    // The file is loaded into a separate node to see what was written. Its two children are the
    // lid and the new handle.
    Ogre::SceneNode* fresh =
        SceneSerializer().LoadPrefab(engine.sceneManager, assetsPath + "Prefabs/Crate.prefab", false);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(2u, fresh->numChildren()) << "the added child is in the file";
    // The extra copy is taken out again, so the scene holds just the instance for the checks that
    // follow.
    engine.destroySceneNode(fresh);

    // Paths that leave the assets folder or name another kind of file are refused.
    const struct
    {
        const char* path;
        const char* written; // relative to the project folder
    } refused[] = {{"../Outside.prefab", "Outside.prefab"}, {"Prefabs/Crate.scene", "Assets/Prefabs/Crate.scene"}};
    for (const auto& entry : refused)
    {
        // Without the GUID the path is the only link, so the refused path is really the one Apply
        // has to judge.
        asGameObject(crate)->prefabGuid.clear();
        asGameObject(crate)->prefabPath = entry.path;
        editor.turns(1);
        ASSERT_TRUE(clickHeader(2)) << entry.path;
        // The second path stays inside the assets folder and is refused for its extension, the
        // first for leaving the folder. In both cases nothing may be written.
        EXPECT_FALSE(FileSystemHelpers::fileExists(editor.project + entry.written)) << entry.path;
        EXPECT_TRUE(consoleHas(std::string("\"") + entry.path + "\" is not a .prefab file")) << entry.path;
    }
}

TEST_F(PrefabInstance, breakAsksThenClearsBothLinks)
{
    int withHeader = 0;
    // The row's height is measured while the header is there, to be compared with its place after
    // the break.
    ASSERT_TRUE(rowLine(row("Enabled"), withHeader));
    ASSERT_TRUE(clickHeader(0)) << "no Break button";
    // The window's name may go on after the title, so only its first 13 characters, the length of
    // "Break prefab?", are compared.
    EXPECT_EQ("Break prefab?", modalTitle().substr(0, 13));
    // "No" comes first, so the same instance can be asked again: the first answer must leave both
    // the link and the button working.
    ASSERT_TRUE(answer(false));
    EXPECT_EQ("Prefabs/Crate.prefab", asGameObject(crate)->prefabPath) << "No keeps the link";

    ASSERT_TRUE(clickHeader(0));
    ASSERT_TRUE(answer(true));
    editor.turns(2);
    EXPECT_TRUE(asGameObject(crate)->prefabPath.empty());
    EXPECT_TRUE(asGameObject(crate)->prefabGuid.empty());
    int withoutHeader = 0;
    ASSERT_TRUE(rowLine(row("Enabled"), withoutHeader));
    EXPECT_GT(withHeader - withoutHeader, 30) << "the header is gone and the rows move up";
}

namespace
{
// Lists the type names in the order of the node's components, so comparing two lists checks
// number, order and duplicates at once.
std::vector<std::string> typesOf(Ogre::SceneNode* node)
{
    std::vector<std::string> types;
    for (Ogre::Component* component : asGameObject(node)->components)
        types.push_back(component->getComponentTypeName());
    return types;
}
}

TEST_F(ObjectInspector, theComponentsGroupShowsOnlyForMatchingListsAndCopiesPastesAndRemoves)
{
    Ogre::SceneNode* a = empty("A");
    Ogre::SceneNode* b = empty("B");
    Ogre::SceneNode* c = empty("C");
    // A and B get the same types in the same order, which is what the panel needs to show one
    // group for both.
    for (Ogre::SceneNode* node : {a, b})
    {
        asGameObject(node)->addComponent(new RigidBody(node));
        asGameObject(node)->addComponent(new BoxCollider(node));
    }
    asGameObject(c)->addComponent(new BoxCollider(c));

    select({a, b});
    TreeNode* group = row("Components");
    ASSERT_NE(nullptr, group);
    ASSERT_EQ(2u, group->children.size());
    EXPECT_EQ("Rigidbody", group->children[0]->name);
    EXPECT_EQ("BoxCollider", group->children[1]->name);
    // The row carries the component's index in the node's list, 1 for the second. any_cast throws
    // if something other than an int is stored.
    EXPECT_EQ(1, std::any_cast<int>(group->children[1]->userData));
    EXPECT_TRUE(group->children[1]->icon) << "each component has its icon";
    select({a, c});
    EXPECT_EQ(nullptr, row("Components")) << "different lists: no group";
    Ogre::SceneNode* swapped = empty("Swapped");
    asGameObject(swapped)->addComponent(new BoxCollider(swapped));
    asGameObject(swapped)->addComponent(new RigidBody(swapped));
    select({a, swapped});
    EXPECT_EQ(nullptr, row("Components")) << "the same types in another order: no group";
    // Swapping the selected nodes makes no difference; what has to match is the order inside their
    // lists.
    select({b, a});
    EXPECT_NE(nullptr, row("Components"));
    engine.destroySceneNode(swapped);

    // Copy on A, paste on C: a copy is appended, also beside one of its type.
    select({a});
    // In a component's menu item 0 is Copy and item 1 is Remove. In the group's own menu item 0 is
    // Paste.
    ASSERT_TRUE(chooseFromRowMenu("Components/BoxCollider", 0));
    // The clipboard keeps a pointer to the original component and the copy is made on pasting.
    // That is why removing the component, or its node, has to empty the clipboard.
    EXPECT_EQ(asGameObject(a)->components[1], ObjectEditor2::copiedComponent);
    select({c});
    ASSERT_TRUE(chooseFromRowMenu("Components", 0));
    editor.turns(2);
    EXPECT_EQ((std::vector<std::string>{"BoxCollider", "BoxCollider"}), typesOf(c));
    // The pasted component must be an object of its own. If two nodes shared one, removing it from
    // A would break C.
    EXPECT_NE(asGameObject(a)->components[1], asGameObject(c)->components[1]);
    ASSERT_NE(nullptr, row("Components"));
    EXPECT_EQ(2u, row("Components")->children.size()) << "the rows are built again";
    editor.saveWindow(screenshotFolder() + "ObjectInspector-components.png");
    editor.turns(1);

    // Remove on both of a matching pair, the copied one among them: the clipboard is emptied.
    select({a, b});
    // Removes the component at this row's index from both nodes. A's was the copied one, so the
    // clipboard has to drop its pointer too.
    ASSERT_TRUE(chooseFromRowMenu("Components/BoxCollider", 1));
    editor.turns(3);
    EXPECT_EQ((std::vector<std::string>{"Rigidbody"}), typesOf(a));
    EXPECT_EQ((std::vector<std::string>{"Rigidbody"}), typesOf(b));
    EXPECT_EQ(nullptr, ObjectEditor2::copiedComponent);
    EXPECT_EQ(1u, row("Components")->children.size());

    // A node destroyed by other means takes its copied component with it: a paste then does nothing.
    select({b});
    ASSERT_TRUE(chooseFromRowMenu("Components/Rigidbody", 0));
    ASSERT_NE(nullptr, ObjectEditor2::copiedComponent);
    // The selection is cleared before the node is destroyed, so that no panel still shows it.
    selectionManager->selectObject(nullptr, false, true);
    editor.turns(1);
    engine.destroySceneNode(b);
    hierarchyWindow->refresh();
    select({c});
    // The copied component died with its node. The paste has to find that out without touching the
    // old pointer, add nothing and empty the clipboard.
    ASSERT_TRUE(chooseFromRowMenu("Components", 0));
    editor.turns(2);
    EXPECT_EQ((std::vector<std::string>{"BoxCollider", "BoxCollider"}), typesOf(c));
    EXPECT_EQ(nullptr, ObjectEditor2::copiedComponent);

    // The shell's Delete empties the whole clipboard.
    select({a});
    // Both kinds of content are put on the clipboard, so the checks show that the deletion clears
    // the component and the transform.
    ASSERT_TRUE(chooseFromRowMenu("Components/Rigidbody", 0));
    ASSERT_TRUE(chooseFromRowMenu("Transform", 0));
    editor.window->deleteSelection();
    EXPECT_EQ(nullptr, ObjectEditor2::copiedComponent);
    EXPECT_FALSE(ObjectEditor2::transformCopied);
}

namespace
{
class ScriptsSection : public ObjectInspector
{
protected:
    // Writes the script and lets the editor compile it as it does when its window gets the focus again.
    void compile(const std::string& file, const std::string& source)
    {
        // Takes the way a user's edit takes: the file is written, the watcher reports it, and the
        // focus event makes the editor compile.
        editor.folder.writeFile("Project/Assets/Scripts/" + file, source);
        bool seen = false;
        // Polls up to 500 times with 10 ms of sleep, about 5 seconds, and stops as soon as the
        // change is seen.
        for (int attempt = 0; attempt < 500 && !seen; ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The flag is shared with the watcher, so it is read under the lock. The lock is taken
            // after the sleep and released with each pass, so the watcher is not kept out while
            // this waits.
            std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
            seen = editor.window->scriptsChanged;
        }
        ASSERT_TRUE(seen) << "waited 5 s for the watcher to report " << file;
        // The focus event must come after the flag was seen. Sent earlier, it would find no
        // changed script and nothing would be compiled.
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        event.window.windowID = SDL_GetWindowID(editor.window->getSdlWindow());
        SDL_PushEvent(&event);
        editor.turns(2);
        // Cutting the last 3 characters, ".cs", gives the class name: "Mover.cs" becomes "Mover".
        // On failure the compiler's output is printed.
        ASSERT_NE(nullptr, engine.scriptRuntime->findScriptClass(file.substr(0, file.size() - 3)))
            << engine.scriptRuntime->compileOutput;
    }
    // An assets row of a C# file, as the assets window drags it.
    static TreeNode* scriptFile(TreeView& tree, const std::string& name)
    {
        // The caller owns the node; the tests hold it in a unique_ptr declared after the tree, so
        // it is deleted before the tree is.
        auto* file = new TreeNode(&tree);
        file->name = name;
        file->dragFormat = "cs";
        return file;
    }
    ScriptFieldInfo saved(Ogre::SceneNode* node, const std::string& field)
    {
        // Reads the entry stored with the first script, the part that goes into the scene file. A
        // field without an entry gives a default record, and at(0) throws when the node has no
        // script.
        const ScriptInstance* script = asGameObject(node)->scriptInstances.at(0);
        const auto found = script->savedFields.find(field);
        return found == script->savedFields.end() ? ScriptFieldInfo() : found->second;
    }
    ScriptFieldInfo current(Ogre::SceneNode* node, const std::string& field)
    {
        // Asks the runtime for the value the script has now, while saved() reads the stored entry.
        // A missing field gives a default record here too.
        for (const ScriptFieldInfo& info :
             engine.scriptRuntime->getScriptFields(asGameObject(node)->scriptInstances.at(0)))
            if (info.name == field)
                return info;
        return ScriptFieldInfo();
    }
};

// One field for each kind of value row. Four have defaults that differ from what the test types,
// so an edit that was not taken shows up.
const char* const moverSource = "using OrvikEngine;\n"
                                "public class Mover : MonoBehaviour\n"
                                "{\n"
                                "    public int count = 3;\n"
                                "    public float speed = 1.5f;\n"
                                "    public bool loop = false;\n"
                                "    public string label = \"start\";\n"
                                "    public Vector2 size;\n"
                                "    public Vector3 offset;\n"
                                "    public Vector4 plane;\n"
                                "    public GameObject target;\n"
                                "}\n";
}

TEST_F(ScriptsSection, fieldsOfEveryKindAreEditedOnEveryScriptAndSavedInTheSceneFile)
{
    compile("Mover.cs", moverSource);
    Ogre::SceneNode* a = empty("A");
    Ogre::SceneNode* b = empty("B");
    Ogre::SceneNode* goal = empty("Goal");
    select({a, b});
    TreeView files;
    std::unique_ptr<TreeNode> file(scriptFile(files, "Mover.cs"));
    // Calls the drop handler directly with a row like the one the assets window would drag, so no
    // drag with the pointer is needed.
    panel()->onScriptDropped(file.get());
    editor.turns(2);
    ASSERT_EQ(1u, asGameObject(a)->scriptInstances.size());
    ASSERT_EQ(1u, asGameObject(b)->scriptInstances.size());
    ASSERT_NE(nullptr, row("Scripts/Mover")) << "one row for the matching scripts";
    EXPECT_EQ(9u, row("Scripts/Mover")->children.size()) << "Enabled and the eight fields";

    editRow("Scripts/Mover/count", 0, "42");
    editRow("Scripts/Mover/speed", 0, "2.25");
    toggleRow("Scripts/Mover/loop");
    // Erases the 5 letters of the default "start", since a text field does not select its text
    // when clicked.
    editRow("Scripts/Mover/label", 0, "finish", 5);
    // Widgets count from 0, so this is y and gives (0, 7). In the next two rows 2 is z and 3 is w.
    editRow("Scripts/Mover/size", 1, "7");
    editRow("Scripts/Mover/offset", 2, "-3");
    editRow("Scripts/Mover/plane", 3, "9");
    // The dropped item is the hierarchy's row for the goal, found by the node's name. The field
    // stores that name and not a pointer, so it can be saved.
    panel()->onScriptGameObjectDropped(
        row("Scripts/Mover/target"),
        hierarchyWindow->treeView->getNodeByAlias(goal->getName(), hierarchyWindow->treeView->root, true));
    editor.saveWindow(screenshotFolder() + "ObjectInspector-scripts.png");
    editor.turns(1);

    for (Ogre::SceneNode* node : {a, b})
    {
        EXPECT_EQ(42, current(node, "count").value.intValue);
        EXPECT_FLOAT_EQ(2.25f, current(node, "speed").value.floatValue);
        EXPECT_TRUE(current(node, "loop").value.boolValue);
        EXPECT_EQ("finish", current(node, "label").value.stringValue);
        EXPECT_EQ(Ogre::Vector2(0, 7), current(node, "size").value.vector2Value);
        EXPECT_EQ(Ogre::Vector3(0, 0, -3), current(node, "offset").value.vector3Value);
        EXPECT_EQ(Ogre::Vector4(0, 0, 0, 9), current(node, "plane").value.vector4Value);
        EXPECT_EQ(goal->getName(), current(node, "target").value.objectName);
    }
    // A saved entry holds its own value and the defaults in every other member.
    const ScriptFieldInfo speed = saved(a, "speed");
    EXPECT_EQ("System.Single", speed.typeName);
    EXPECT_FLOAT_EQ(2.25f, speed.value.floatValue);
    EXPECT_EQ("", speed.value.stringValue);
    EXPECT_EQ("Game Object [None]", speed.value.objectName);
    EXPECT_EQ(Ogre::Vector3::ZERO, speed.value.vector3Value);

    // Both names are copied before the reload, which destroys the nodes they are read from.
    const std::string nameA = a->getName();
    const std::string goalName = goal->getName();
    saveAndReopen();
    ASSERT_TRUE(engine.sceneManager->hasSceneNode(nameA));
    Ogre::SceneNode* loaded = engine.sceneManager->getSceneNode(nameA);
    ASSERT_EQ(1u, asGameObject(loaded)->scriptInstances.size());
    EXPECT_EQ(42, current(loaded, "count").value.intValue);
    EXPECT_FLOAT_EQ(2.25f, current(loaded, "speed").value.floatValue);
    EXPECT_TRUE(current(loaded, "loop").value.boolValue);
    EXPECT_EQ("finish", current(loaded, "label").value.stringValue);
    EXPECT_EQ(Ogre::Vector2(0, 7), current(loaded, "size").value.vector2Value);
    EXPECT_EQ(Ogre::Vector3(0, 0, -3), current(loaded, "offset").value.vector3Value);
    EXPECT_EQ(Ogre::Vector4(0, 0, 0, 9), current(loaded, "plane").value.vector4Value);
    // Compared with the stored entry, which holds the target's name as the file had it.
    EXPECT_EQ(goalName, saved(loaded, "target").value.objectName);
}

TEST_F(ScriptsSection, anUnknownClassIsReportedAndScriptsAreCopiedPastedAndRemoved)
{
    compile("Mover.cs", moverSource);
    Ogre::SceneNode* a = empty("A");
    Ogre::SceneNode* b = empty("B");
    select({a});
    TreeView files;
    // No file of this name was written or compiled, so the runtime has no class for it and the
    // drop must add nothing.
    std::unique_ptr<TreeNode> missing(scriptFile(files, "Missing.cs"));
    panel()->onScriptDropped(missing.get());
    ASSERT_EQ(1u, editor.messageBoxes.size());
    // The text before "Can't" is cut off and not compared. If the message lacks the word, substr
    // throws and the test fails.
    EXPECT_EQ("Can't find class \"Missing\". Check if the class name of this script is correspond to its file name "
              "and class is derived from MonoBehaviour.",
              editor.messageBoxes.front().substr(editor.messageBoxes.front().find("Can't")));
    EXPECT_TRUE(asGameObject(a)->scriptInstances.empty());

    std::unique_ptr<TreeNode> mover(scriptFile(files, "Mover.cs"));
    panel()->onScriptDropped(mover.get());
    editor.turns(2);
    ASSERT_TRUE(chooseFromRowMenu("Scripts/Mover", 0));
    EXPECT_EQ(asGameObject(a)->scriptInstances.front(), ObjectEditor2::copiedScript);
    // A has one script and B none, so the lists differ and the group is hidden, as for components.
    select({a, b});
    EXPECT_EQ(nullptr, row("Scripts")) << "different script lists: no group";
    select({b});
    ASSERT_TRUE(chooseFromRowMenu("Scripts", 0));
    editor.turns(2);
    ASSERT_EQ(1u, asGameObject(b)->scriptInstances.size());
    // A pasted script needs its own managed object. An entry without one would be listed but could
    // not run.
    EXPECT_NE(nullptr, asGameObject(b)->scriptInstances.front()->managedObject);

    select({a});
    // Item 1 removes the script. The clipboard pointed to this very instance, so it has to be
    // emptied with it.
    ASSERT_TRUE(chooseFromRowMenu("Scripts/Mover", 1));
    editor.turns(2);
    EXPECT_TRUE(asGameObject(a)->scriptInstances.empty());
    EXPECT_EQ(nullptr, ObjectEditor2::copiedScript) << "the removed script was the copied one";
}

TEST_F(ObjectInspector, everyEditMadeInTheInspectorMarksTheSceneModified)
{
    {
        // The settings are saved before a node is selected, so the Tag and Layer lists have a
        // second item that can be picked.
        ProjectSettings settings;
        settings.tags = {"Player"};
        settings.layers = {"Water"};
        settings.save(editor.project + "Settings/Main.settings");
    }
    Ogre::SceneNode* a = empty("A");
    Ogre::SceneNode* source = empty("Source");
    asGameObject(source)->addComponent(new BoxCollider(source));
    // The cases run in this order on one node and build on each other: the last one removes the
    // component that the one before it pasted.
    const struct
    {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"a typed position", [&] { editRow("Transform/Position", 1, "7"); }},
        {"a static flag", [&] { toggleRow("Navigation Static"); }},
        {"Enabled", [&] { toggleRow("Enabled"); }},
        {"Name", [&] { editRow("Name", 0, "Renamed", 1); }},
        {"Tag",
         [&]
         {
             // Opens the list and takes its second item, "Player". The first, "Untagged", is the
             // current one, so picking it would change nothing.
             toggleRow("Tag");
             ASSERT_TRUE(clickInPopup(0.5f, 1));
         }},
        {"Layer",
         [&]
         {
             toggleRow("Layer");
             ASSERT_TRUE(clickInPopup(0.5f, 1));
         }},
        {"a pasted component",
         [&]
         {
             // The clipboard is filled by hand, because copying through the menu would mean
             // selecting Source. The node's name has to go with the pointer, as the paste uses it
             // to check that the source still exists.
             ObjectEditor2::copiedComponent = asGameObject(source)->components[0];
             ObjectEditor2::copiedComponentNode = source->getName();
             ASSERT_TRUE(chooseFromRowMenu("Components", 0));
             editor.turns(2);
             ASSERT_EQ(1u, asGameObject(a)->components.size());
         }},
        {"a removed component",
         [&]
         {
             ASSERT_TRUE(chooseFromRowMenu("Components/BoxCollider", 1));
             editor.turns(2);
             ASSERT_TRUE(asGameObject(a)->components.empty());
         }},
    };
    for (const auto& c : cases)
    {
        // Adds the case's text to failures inside the helpers too, which otherwise do not tell
        // which edit was running.
        SCOPED_TRACE(c.what);
        select({a});
        // Cleared after the selection and right before the edit, so that a flag set by the edit is
        // the one that is checked.
        editor.window->sceneModified = false;
        c.edit();
        editor.turns(1);
        EXPECT_TRUE(editor.window->sceneModified);
    }
}

TEST_F(ObjectInspector, tagAndLayerRowsShowTheFirstItemForAnIndexOutOfTheListAndAPickWritesEverySelectedNode)
{
    {
        ProjectSettings settings;
        // The panel puts "Untagged" in front of these, so index 1 is "Player" and index 2 is
        // "Enemy". In the same way "Water" is layer 1, behind "Default".
        settings.tags = {"Player", "Enemy"};
        settings.layers = {"Water"};
        settings.save(editor.project + "Settings/Main.settings");
    }
    Ogre::SceneNode* a = empty("A");
    Ogre::SceneNode* b = empty("B");
    asGameObject(a)->tag = 7;   // beyond "Untagged", "Player", "Enemy"
    asGameObject(a)->layer = -1; // before the list
    asGameObject(b)->tag = 1;
    select({a, b});
    auto* tag = static_cast<PropComboBox*>(row("Tag"));
    auto* layer = static_cast<PropComboBox*>(row("Layer"));
    ASSERT_NE(nullptr, tag);
    ASSERT_NE(nullptr, layer);
    EXPECT_EQ((std::vector<std::string>{"Untagged", "Player", "Enemy"}), tag->items);
    EXPECT_EQ((std::vector<std::string>{"Default", "Water"}), layer->items);
    // An index of 7 in a list of three would read past its end. The row shows item 0 instead and
    // leaves the node's own value alone until the user picks something.
    EXPECT_EQ(0, tag->currentItem) << "the first node's index falls back to the first item";
    EXPECT_EQ(0, layer->currentItem);
    EXPECT_EQ(7, asGameObject(a)->tag) << "showing changes no node";
    EXPECT_EQ(-1, asGameObject(a)->layer);

    toggleRow("Tag");
    // Index 2 is "Enemy". It replaces both the 7 of A and the 1 of B, since a pick is written to
    // every selected node.
    ASSERT_TRUE(clickInPopup(0.5f, 2));
    editor.turns(1);
    EXPECT_EQ(2, asGameObject(a)->tag);
    EXPECT_EQ(2, asGameObject(b)->tag);
    EXPECT_EQ(-1, asGameObject(a)->layer) << "a tag pick leaves the layer";
    toggleRow("Layer");
    // This pick brings A's layer from -1, before the list, to a valid index, and gives B the same
    // one.
    ASSERT_TRUE(clickInPopup(0.5f, 1));
    editor.turns(1);
    EXPECT_EQ(1, asGameObject(a)->layer);
    EXPECT_EQ(1, asGameObject(b)->layer);
}
