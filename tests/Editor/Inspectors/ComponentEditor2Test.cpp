// The component panels' base in the real inspector: the component index, edits on every selected node, the
// shared rows and the rebuild of a dirty panel, with a small panel of the test's own serving box colliders.
#include "Support/Editor/EditorSession.h"

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/ComponentEditor2.h"
#include "Editor/Inspectors/ComponentPanels.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace
{
// The shared collider rows, a group with rows of its own, and enough rows to scroll the inspector.
class TestBoxPanel : public ComponentEditor2
{
public:
    // Counts runs of init over every instance, since the registry's factory makes the panels and
    // the test never sees them being made. Selecting a node builds too, so compare with a saved
    // count, not with zero.
    static int builds;

    // A rebuild runs this again on the same object, so it must be repeatable and must not rely on
    // rows from an earlier run.
    void init(std::vector<Ogre::SceneNode*> nodes) override
    {
        ComponentEditor2::init(std::move(nodes));
        ++builds;
        addEnabledRow(true);
        addOffsetPositionRow();
        addOffsetRotationRow();
        addIsTriggerRow();
        // Holds a child so that the rebuild test has a row to open; its expanded flag has to pass
        // from the old row object to the new one.
        auto* group = new Property(this, "Group");
        group->addChild(new PropBool(this, "Inner", false));
        addProperty(group);
        for (int i = 0; i < 40; ++i)
            addProperty(new PropBool(this, "Filler " + std::to_string(i), false));
    }
};
int TestBoxPanel::builds = 0;

class ComponentPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ComponentEditor2::registerPanel("BoxCollider", [] { return new TestBoxPanel(); });
        TestBoxPanel::builds = 0;
        ASSERT_TRUE(editor.start());
        editor.turns(2);
    }
    void TearDown() override
    {
        editor.stop();
        // The registry is static and outlives the fixture. Without this line, later tests in the
        // same process would get TestBoxPanel for box colliders. The call to at() throws if there
        // is no built-in entry of that name.
        ComponentEditor2::registerPanel("BoxCollider", builtInComponentPanels().at("BoxCollider"));
    }

    Ogre::SceneNode* node(const std::string& alias)
    {
        Ogre::SceneNode* created = SceneObjectCreator::createEmpty(engine.sceneManager);
        asGameObject(created)->setAlias(alias);
        return created;
    }
    ObjectEditor2* objectPanel() { return dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor); }
    // The panel of the component row at `index` of the Components group.
    TestBoxPanel* panel(int index)
    {
        // Gives null when no object panel is shown, when there is no Components row, when the
        // index is past the rows, or when the row hosts another kind of panel. A negative index
        // becomes a huge size_t and ends as null too.
        ObjectEditor2* shown = objectPanel();
        TreeNode* group = shown ? shown->treeView->getNodeByPath("Components", shown->treeView->root) : nullptr;
        if (!group || size_t(index) >= group->children.size())
            return nullptr;
        auto* host = dynamic_cast<PropEditorHost*>(group->children[size_t(index)]);
        return host ? dynamic_cast<TestBoxPanel*>(host->hostedEditor) : nullptr;
    }
    // Null stands both for a path without a row and for a row of another type. The parameter hides
    // the fixture's own session of the same name.
    template <class Row> Row* rowOf(ComponentEditor2* editor, const std::string& path)
    {
        return dynamic_cast<Row*>(editor->treeView->getNodeByPath(path, editor->treeView->root));
    }
    void select(std::vector<Ogre::SceneNode*> nodes)
    {
        // The inspector takes up the new selection in the turns that follow, so look up panels and
        // rows only after this helper returns.
        selectionManager->selectObjects(nodes, nullptr, true, true);
        editor.turns(2);
    }

    EditorSession editor;
};

BoxCollider* box(Ogre::SceneNode* node, size_t index)
{
    // The index counts all components, not just colliders: behind a rigid body at 0, the two boxes
    // are 1 and 2. A wrong type gives null, an index past the end throws.
    return dynamic_cast<BoxCollider*>(asGameObject(node)->components.at(index));
}
}

TEST_F(ComponentPanels, thePanelOfTheThirdComponentWritesTheThirdComponentOfEveryNodeAndShowsItsOwnValues)
{
    Ogre::SceneNode* a = node("A");
    Ogre::SceneNode* b = node("B");
    // Both nodes get the same types in the same order, which the Components row needs; the last
    // part of the test shows what happens otherwise.
    for (Ogre::SceneNode* each : {a, b})
    {
        asGameObject(each)->addComponent(new RigidBody(each));
        asGameObject(each)->addComponent(new BoxCollider(each));
        asGameObject(each)->addComponent(new BoxCollider(each));
    }
    // Only A is changed, and before the selection, so the rows of panel 2 have to read the first
    // selected node.
    box(a, 2)->isTrigger = true;
    box(a, 2)->setRotation(Ogre::Quaternion(Ogre::Degree(-90), Ogre::Vector3::UNIT_Y));
    select({a, b});

    EXPECT_EQ(panel(0), nullptr) << "no panel serves rigid bodies in this test";
    ASSERT_NE(panel(1), nullptr);
    ASSERT_NE(panel(2), nullptr);
    EXPECT_EQ(panel(1)->getComponentIndex(), 1);
    EXPECT_EQ(panel(2)->getComponentIndex(), 2);
    // any_cast throws unless the stored type is exactly int, so this checks the type as well as
    // the number.
    EXPECT_EQ(std::any_cast<int>(panel(2)->host->userData), 2) << "the host row holds the index too";
    EXPECT_FALSE(rowOf<PropBool>(panel(1), "Is Trigger")->value);
    EXPECT_TRUE(rowOf<PropBool>(panel(2), "Is Trigger")->value) << "the second box collider shows its own values";
    EXPECT_NEAR(rowOf<PropVector3>(panel(2), "Offset Rotation")->value.y, 270.0f, 1e-3f) << "-90 shows as 270";

    // Edits through the rows' own handlers reach the component at the index on both nodes, and only it.
    TestBoxPanel* third = panel(2);
    PropBool* trigger = rowOf<PropBool>(third, "Is Trigger");
    trigger->onChangeCallback(trigger, false);
    PropVector3* position = rowOf<PropVector3>(third, "Offset Position");
    position->onChangeCallback(position, Ogre::Vector3(1, 2, 3));
    PropVector3* rotation = rowOf<PropVector3>(third, "Offset Rotation");
    rotation->onChangeCallback(rotation, Ogre::Vector3(0, 90, 0));
    PropBool* enabled = rowOf<PropBool>(third, "Enabled");
    enabled->onChangeCallback(enabled, false);
    for (Ogre::SceneNode* each : {a, b})
    {
        SCOPED_TRACE(asGameObject(each)->getAlias());
        EXPECT_FALSE(box(each, 2)->isTrigger);
        EXPECT_EQ(box(each, 2)->offset, Ogre::Vector3(1, 2, 3));
        const Ogre::Quaternion stored = box(each, 2)->rotation;
        // A turn of 90 degrees about Y has w = cos 45 = 0.7071 and y = sin 45 = 0.7071, with x and
        // z zero.
        EXPECT_NEAR(stored.w, 0.7071f, 1e-4f);
        EXPECT_NEAR(stored.x, 0.0f, 1e-4f);
        EXPECT_NEAR(stored.y, 0.7071f, 1e-4f);
        EXPECT_NEAR(stored.z, 0.0f, 1e-4f);
        EXPECT_FALSE(box(each, 2)->getEnabled());
        EXPECT_TRUE(box(each, 1)->getEnabled()) << "the other box collider is untouched";
        EXPECT_EQ(box(each, 1)->offset, Ogre::Vector3::ZERO);
    }

    // Lists that differ in order: no Components row, so no panel.
    Ogre::SceneNode* c = node("C");
    asGameObject(c)->addComponent(new BoxCollider(c));
    asGameObject(c)->addComponent(new RigidBody(c));
    asGameObject(c)->addComponent(new BoxCollider(c));
    // A holds body, box, box and C holds box, body, box. Length and types agree, but index 0 would
    // mean a body on one node and a collider on the other.
    select({a, c});
    ASSERT_NE(objectPanel(), nullptr);
    EXPECT_EQ(objectPanel()->treeView->getNodeByPath("Components", objectPanel()->treeView->root), nullptr);
}

TEST_F(ComponentPanels, aDirtyPanelRebuildsOnceKeepingItsOpenRowsAndTheScrollPosition)
{
    Ogre::SceneNode* a = node("A");
    asGameObject(a)->addComponent(new BoxCollider(a));
    select({a});
    TestBoxPanel* shown = panel(0);
    ASSERT_NE(shown, nullptr);
    // Rows under a closed host take no height, so both the host and the group are opened before
    // the scroll range is read.
    shown->host->expanded = true;
    rowOf<Property>(shown, "Group")->expanded = true;
    editor.turns(2);
    ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
    ASSERT_NE(window, nullptr);
    ASSERT_GT(window->ScrollMax.y, 0.0f) << "the panel's rows are taller than the window";
    // Half way down, a jump to the top and a clamp to the bottom would both show up in the later
    // comparison.
    inspectorWindow->pendingScrollY = window->ScrollMax.y / 2;
    editor.turns(2);
    const float scroll = inspectorWindow->scrollY;
    ASSERT_GT(scroll, 0.0f);

    const int before = TestBoxPanel::builds;
    // Written straight to the component, past the row's handler, so the row can show true only if
    // the rebuild reads the component again.
    box(a, 0)->isTrigger = true;
    shown->updateEditor();
    shown->updateEditor(); // twice before the end of the update: still one rebuild
    editor.turns(1);
    EXPECT_EQ(TestBoxPanel::builds, before + 1);
    EXPECT_FALSE(shown->dirty);
    EXPECT_EQ(panel(0), shown) << "the panel itself stays, only its rows are new";
    // Fetched again because the rebuild replaced the rows; only the panel pointer held in shown
    // stays good.
    Property* newGroup = rowOf<Property>(shown, "Group");
    ASSERT_NE(newGroup, nullptr);
    EXPECT_TRUE(newGroup->expanded) << "open rows stay open";
    EXPECT_TRUE(rowOf<PropBool>(shown, "Is Trigger")->value) << "the rows show the values of now";
    EXPECT_EQ(shown->getComponentIndex(), 0) << "the index survives on the tree's root";
    editor.turns(2);
    EXPECT_FLOAT_EQ(inspectorWindow->scrollY, scroll) << "the inspector keeps its scroll position";
    editor.turns(2);
    EXPECT_EQ(TestBoxPanel::builds, before + 1) << "and builds no more";
}
