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
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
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
        ASSERT_TRUE(editor.start());
        editor.turns(2);
    }
    void TearDown() override { editor.stop(); }

    ObjectEditor2* panel() { return dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor); }
    TreeNode* row(const std::string& path)
    {
        ObjectEditor2* shown = panel();
        return shown ? shown->treeView->getNodeByPath(path, shown->treeView->root) : nullptr;
    }
    static ImGuiWindow* inspector() { return ImGui::FindWindowByName("Inspector"); }
    static ImGuiID hovered() { return ImGui::GetCurrentContext()->HoveredId; }

    void pointAt(int x, int y)
    {
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
        editor.turns(1);
    }

    // The middle line of the row's tree item; false when the window shows no such row.
    bool rowLine(TreeNode* target, int& atY)
    {
        ImGuiWindow* window = inspector();
        if (!window || !target)
            return false;
        // An open row's children are hashed under its id, a top row under the window's.
        std::vector<TreeNode*> chain;
        for (TreeNode* current = target; current && current != current->tree->root; current = current->parent)
            chain.insert(chain.begin(), current);
        ImGuiID id = window->ID;
        for (TreeNode* link : chain)
            id = ImHashStr(link->alias.c_str(), 0, id);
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
            return false;
        atY = (first + last) / 2;
        return true;
    }

    // The value widgets on a line, left to right, right of the names column.
    std::vector<int> widgetsOn(int y)
    {
        ImGuiWindow* window = inspector();
        std::vector<int> spots;
        ImGuiID previous = 0;
        int first = 0;
        for (int x = int(window->Pos.x + window->Size.x / 2); x < int(window->Pos.x + window->Size.x) - 4; x += 3)
        {
            pointAt(x, y);
            const ImGuiID id = hovered();
            if (id && id == previous)
            {
                spots.back() = (first + x) / 2;
                continue;
            }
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
        pointAt(x, y);
        editor.press(button, x, y);
        editor.release(button, x, y);
        editor.turns(1);
    }
    void typeText(const std::string& text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text.c_str(), sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
        editor.turns(1);
    }
    void pressKey(SDL_Scancode key)
    {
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
        int y = 0;
        ASSERT_TRUE(rowLine(row(path), y)) << path << " is not shown";
        const std::vector<int> widgets = widgetsOn(y);
        ASSERT_GT(widgets.size(), widget) << path;
        retype(widgets[widget], y, text, erase);
    }
    void toggleRow(const std::string& path)
    {
        int y = 0;
        ASSERT_TRUE(rowLine(row(path), y)) << path << " is not shown";
        const std::vector<int> widgets = widgetsOn(y);
        ASSERT_FALSE(widgets.empty()) << path;
        click(widgets.front(), y);
    }
    // Hovers down the topmost popup at x and clicks the `index`-th item met (separators are no items).
    bool clickInPopup(float fractionX, int index)
    {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        const int x = int(popup->Pos.x + popup->Size.x * fractionX);
        std::vector<ImGuiID> seen;
        for (int y = int(popup->Pos.y) + 1; y < int(popup->Pos.y + popup->Size.y); y += 3)
        {
            pointAt(x, y);
            if (!hovered() || (!seen.empty() && seen.back() == hovered()))
                continue;
            seen.push_back(hovered());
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
        int y = 0;
        if (!rowLine(row(path), y))
            return false;
        click(int(inspector()->Pos.x + 40), y, SDL_BUTTON_RIGHT);
        return clickInPopup(0.5f, item);
    }
    // The modal question's buttons sit on one line: "Yes" left, "No" right.
    bool answer(bool yes)
    {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        const float padding = g.Style.WindowPadding.x;
        const float x = popup->Pos.x + padding + (yes ? 40 : 80 + g.Style.ItemSpacing.x + 40);
        return clickInPopup((x - popup->Pos.x) / popup->Size.x, 0);
    }
    std::string modalTitle()
    {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        return g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window ? std::string()
                                                                           : g.OpenPopupStack.back().Window->Name;
    }

    Ogre::SceneNode* empty(const std::string& alias, Ogre::SceneNode* parent = nullptr)
    {
        Ogre::SceneNode* node = SceneObjectCreator::createEmpty(engine.sceneManager);
        asGameObject(node)->setAlias(alias);
        if (parent)
        {
            node->getParent()->removeChild(node);
            parent->addChild(node);
        }
        hierarchyWindow->refresh();
        return node;
    }
    Ogre::SceneNode* byAlias(const std::string& alias)
    {
        std::vector<Ogre::SceneNode*> nodes;
        Engine::collectChildNodes(engine.sceneManager->getRootSceneNode(), nodes);
        for (Ogre::SceneNode* node : nodes)
            if (!Engine::isEditorObject(node) && asGameObject(node)->getAlias() == alias)
                return node;
        return nullptr;
    }
    void saveAndReopen()
    {
        const std::string path = editor.project + "Assets/Saved.scene";
        ASSERT_TRUE(editor.window->writeSceneFile(path));
        editor.window->openScene(path);
        editor.turns(2);
    }
    void select(std::vector<Ogre::SceneNode*> nodes)
    {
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
    a->setPosition(1, 2, 3);
    b->setPosition(-5, 0, 7);
    b->setScale(2, 2, 2);
    select({a, b});
    EXPECT_EQ("ObjectEditor", panel()->name);
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), static_cast<PropVector3*>(row("Transform/Position"))->value)
        << "the first node supplies the values";

    editRow("Name", 0, "Crate", 5);
    toggleRow("Lightmap Static");
    editRow("Transform/Rotation", 1, "90");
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

    const std::string nameA = a->getName();
    saveAndReopen();
    ASSERT_TRUE(engine.sceneManager->hasSceneNode(nameA));
    const GameObject* loaded = asGameObject(engine.sceneManager->getSceneNode(nameA));
    EXPECT_EQ("Crate", loaded->getAlias());
    EXPECT_TRUE(loaded->lightmapStatic);
    EXPECT_FALSE(loaded->enabledSelf);
    EXPECT_NEAR(4.0f, loaded->getPosition().x, 1e-5f);
    EXPECT_NEAR(90.0f, quaternionToEuler(loaded->getOrientation()).y, 0.01f);
}

// Euler rows turn about Z, then Y, then X: q = qz * qy * qx.
TEST(ObjectInspectorRotation, eulerAnglesComposeInZYXOrder)
{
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
        EXPECT_NEAR(1.0f, std::abs(got.Dot(expected)), 1e-6f) << d;
        // What the row shows again after the edit is the same rotation.
        EXPECT_NEAR(1.0f, std::abs(ObjectEditor2::eulerToQuaternion(quaternionToEuler(got)).Dot(expected)), 1e-5f) << d;
    }
}

TEST_F(ObjectInspector, aStaticFlagOnANodeWithChildrenAsksWhetherToChangeThem)
{
    Ogre::SceneNode* parent = empty("Parent");
    Ogre::SceneNode* child = empty("Child", parent);
    Ogre::SceneNode* grandchild = empty("Grandchild", child);
    Ogre::SceneNode* leaf = empty("Leaf");
    select({parent});

    toggleRow("Navigation Static");
    editor.turns(1);
    EXPECT_EQ("Navigation static", modalTitle());
    EXPECT_TRUE(asGameObject(parent)->navigationStatic);
    EXPECT_FALSE(asGameObject(child)->navigationStatic) << "not before the answer";
    editor.saveWindow(screenshotFolder() + "ObjectInspector-children-question.png");
    editor.turns(1);
    ASSERT_TRUE(answer(true));
    editor.turns(1);
    EXPECT_TRUE(asGameObject(child)->navigationStatic);
    EXPECT_TRUE(asGameObject(grandchild)->navigationStatic);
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
    parent->setPosition(10, 0, 0);
    for (Ogre::SceneNode* node : {target, other})
        node->setPosition(Ogre::Vector3::ZERO);
    source->setPosition(1, 2, 3);
    source->setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_X));
    source->setScale(1, 2, 3);
    ObjectEditor2::resetClipboard();

    select({target, other});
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
