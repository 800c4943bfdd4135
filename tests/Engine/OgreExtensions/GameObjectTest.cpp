/*
 * Runs a real engine on a throwaway project folder and checks how game objects keep their flags,
 * names, components and scene numbers in step. The tests build nodes through the fixture's create,
 * change them and read the result from the node, the scene manager or a probe component that
 * writes down what it is told. The numbering tests compare Engine::updateNodeIndices with a plain
 * recursive walk and read the pending changes from SceneShapeLog before each update. The settings
 * tests write their project files before they start the host.
 */
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Core/NodeOrder.h"
#include "Engine/GUI/Empty.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreException.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Records what its node tells it.
class ProbeComponent : public Ogre::Component
{
public:
    // Passes no managed class to the base, so a probe needs no scripts. Several probes may share
    // one deletions counter, which must outlive them.
    ProbeComponent(Ogre::SceneNode* node, std::string typeName = "Probe", int* deletions = nullptr)
        : Ogre::Component(node, nullptr), typeName(std::move(typeName)), deletions(deletions)
    {
    }
    ~ProbeComponent() override
    {
        if (deletions)
            ++*deletions;
        // This member dies with the probe a moment later, so a test that wants the answer after
        // the deletion must have set destroyedWithNodeOut.
        destroyedWithNode = nodeDestroying;
        if (destroyedWithNodeOut)
            *destroyedWithNodeOut = nodeDestroying;
    }
    std::string getComponentTypeName() override { return typeName; }
    void onStateChanged(bool value) override { stateChanges.push_back(value); }
    void onNodeStateChanged(bool value) override { nodeStateChanges.push_back(value); }

    std::string typeName;
    int* deletions;
    bool destroyedWithNode = false;
    bool* destroyedWithNodeOut = nullptr;
    std::vector<bool> stateChanges;
    std::vector<bool> nodeStateChanges;
};

// The folder is declared before the host because the host is built from its path. Members are
// destroyed in reverse, so the engine goes down first.
class GameObjects : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(host.start()) << host.error; }

    // Makes a node and, unless withObject is false, an attached object of the same name. A null
    // parent means the root. OGRE refuses a second node of one name in a scene, so callers need
    // fresh names.
    GameObject* create(const std::string& name, Ogre::SceneNode* parent = nullptr, bool withObject = true)
    {
        Ogre::SceneNode* node = (parent ? parent : engine.sceneManager->getRootSceneNode())->createChildSceneNode(name);
        if (withObject)
            node->attachObject(engine.sceneManager->createMovableObject(name, "Empty"));
        return asGameObject(node);
    }

    TempFolder project{"orvik-gameobjects"};
    EngineTestHost host{project.path()};
};

// isEditorObject must follow the current name and not an answer kept from an earlier one. The
// table alternates between helper and ordinary names, so each rename has to flip the result: false
// at first, then true, false, true, false.
TEST_F(GameObjects, eachNameOfARenamedNodeDecidesWhetherItIsAnEditorHelper)
{
    auto* manager = static_cast<EngineSceneManager*>(engine.sceneManager);
    GameObject* node = create("Crate");
    const struct
    {
        const char* name;
        bool helper;
    } names[] = {{"Crate_gizmo", true}, {"EditorGrid_3", false}, {"EditorGrid", true}, {"Crate", false}};
    EXPECT_FALSE(Engine::isEditorObject(node));
    for (const auto& entry : names)
    {
        ASSERT_TRUE(manager->renameSceneNode(node, entry.name)) << entry.name;
        EXPECT_EQ(Engine::isEditorObject(node), entry.helper) << entry.name;
    }
    node->engineOwned = true;
    EXPECT_TRUE(Engine::isEditorObject(node));
}

// Follows two flags per node: enabledSelf, the node's own setting, and active, which also needs
// the parent to be active. The last argument of setEnabled asks for the components to be told.
TEST_F(GameObjects, disablingAParentDeactivatesTheSubtreeAndEnablingRestoresTheChildrensOwnState)
{
    GameObject* a = create("A");
    GameObject* b = create("B", a);
    GameObject* c = create("C", b);
    // C is switched off by itself before A is, so that enabling A later meets a disabled child it
    // must not wake.
    c->setEnabled(false, true, false, true);
    ProbeComponent* probe = new ProbeComponent(b);
    b->addComponent(probe);

    a->setEnabled(false, true, false, true);
    EXPECT_FALSE(a->active);
    EXPECT_FALSE(b->active);
    EXPECT_TRUE(b->enabledSelf) << "the cascade leaves the children's own flags alone";
    EXPECT_FALSE(b->getAttachedObject(0)->getVisible());
    EXPECT_EQ(probe->nodeStateChanges, std::vector<bool>{false});

    // B's own flag is already true and A is still off, so active stays false and the probe hears
    // nothing: its list at the end holds just false and true.
    b->setEnabled(true, true, false, true);
    EXPECT_TRUE(b->enabledSelf);
    EXPECT_FALSE(b->active) << "its parent is still disabled";

    a->setEnabled(true, true, false, true);
    EXPECT_TRUE(a->active);
    EXPECT_TRUE(b->active);
    EXPECT_FALSE(c->active) << "C stays disabled by its own flag";
    EXPECT_FALSE(c->getAttachedObject(0)->getVisible());
    EXPECT_TRUE(b->getAttachedObject(0)->getVisible());
    EXPECT_EQ(probe->nodeStateChanges, (std::vector<bool>{false, true}));
}

TEST_F(GameObjects, stateChangesWithoutNotifyReachNoComponent)
{
    GameObject* node = create("Quiet");
    ProbeComponent* probe = new ProbeComponent(node);
    node->addComponent(probe);
    node->setEnabled(false, true, false, false);
    EXPECT_FALSE(node->active);
    node->setEnabled(true, true, false, false);
    EXPECT_TRUE(node->active);
    EXPECT_TRUE(probe->nodeStateChanges.empty());
}

// Two nodes may share an alias; the lookup then gives the one that comes first in the scene. When
// First drops the alias, the same lookup moves on to Second.
TEST_F(GameObjects, aliasesDefaultToTheNameAndAreFoundInSceneOrder)
{
    GameObject* first = create("First");
    GameObject* second = create("Second");
    EXPECT_EQ(first->alias, "First");
    first->setAlias("Player");
    second->setAlias("Player");
    EngineSceneManager* scene = asEngineSceneManager(engine.sceneManager);
    EXPECT_EQ(scene->getSceneNodeByAlias("Player"), first);
    EXPECT_EQ(scene->getSceneNodeByAlias("Nobody"), nullptr);
    first->setAlias("");
    EXPECT_EQ(first->alias, "First") << "an empty alias falls back to the name";
    EXPECT_EQ(scene->getSceneNodeByAlias("Player"), second);
    try
    {
        scene->getSceneNodeByAlias("");
        FAIL() << "an empty alias must be refused";
    }
    catch (const Ogre::Exception& error)
    {
        EXPECT_EQ(error.getDescription(), "alias must not be empty");
        EXPECT_EQ(error.getSource(), "Ogre::SceneManager::getSceneNodeByAlias");
    }
}

// The shared counter makes each deletion visible: 1 after first is removed, 2 after the stray one,
// and 4 when the node takes second and other with it. A component passed to removeComponent is
// deleted, so its pointer must not be used again.
TEST_F(GameObjects, componentsAreFoundByTypeNameRemovedAndDeletedWithTheirNode)
{
    GameObject* node = create("Holder");
    int deletions = 0;
    auto* first = new ProbeComponent(node, "Rigidbody", &deletions);
    auto* second = new ProbeComponent(node, "Rigidbody", &deletions);
    auto* other = new ProbeComponent(node, "AudioSource", &deletions);
    node->addComponent(first);
    node->addComponent(second);
    node->addComponent(other);

    EXPECT_EQ(node->getComponent("Rigidbody"), first);
    EXPECT_EQ(node->getComponent("RigidBody"), nullptr) << "type names are compared exactly";
    EXPECT_EQ(node->getComponent("AudioSource"), other);

    node->removeComponent(first);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(node->getComponent("Rigidbody"), second);
    // This probe was never added to the node, yet removeComponent takes it over: the count goes up
    // and the two listed components stay.
    node->removeComponent(new ProbeComponent(node, "Stray", &deletions));
    EXPECT_EQ(deletions, 2) << "a component that was not in the list is deleted as well";
    EXPECT_EQ(node->components.size(), 2u);

    bool destroyedWithNode = false;
    second->destroyedWithNodeOut = &destroyedWithNode;
    engine.sceneManager->destroySceneNode(node);
    EXPECT_EQ(deletions, 4);
    EXPECT_TRUE(destroyedWithNode) << "components learn that their node is going away";
}

TEST_F(GameObjects, enablingAComponentAlwaysTellsIt)
{
    GameObject* node = create("Switch");
    auto* probe = new ProbeComponent(node);
    node->addComponent(probe);
    probe->setEnabled(true);
    probe->setEnabled(false);
    EXPECT_EQ(probe->stateChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(probe->enabled);
    EXPECT_EQ(Ogre::Component(node, nullptr).getComponentTypeName(), "Component");
}

// The scene is A with B below it, C, Bare, then EditorGrid with UnderGrid below it. Numbers start
// at 0 and go to the nodes that count in pre-order: A 0, B 1, C 2, UnderGrid 3.
TEST_F(GameObjects, nodeIndicesFollowTheHierarchyInPreOrder)
{
    GameObject* a = create("A");
    GameObject* b = create("B", a);
    GameObject* c = create("C");
    GameObject* bare = create("Bare", nullptr, false);
    bare->childOrderIndex = 42;
    GameObject* grid = create("EditorGrid");
    grid->childOrderIndex = 7;
    GameObject* underGrid = create("UnderGrid", grid);

    engine.updateNodeIndices();
    EXPECT_EQ(a->childOrderIndex, 0);
    EXPECT_EQ(b->childOrderIndex, 1);
    EXPECT_EQ(c->childOrderIndex, 2);
    EXPECT_EQ(bare->childOrderIndex, 42) << "a node without an object keeps its index";
    EXPECT_EQ(grid->childOrderIndex, 7) << "editor objects are not numbered";
    EXPECT_EQ(underGrid->childOrderIndex, 3) << "but their children are";
}

namespace
{
// The numbers a walk of the whole scene gives: one per attached object in pre-order, the node keeping the last;
// editor objects take none, but their children do; nodes below a node that is no game object none.
void walkNumbers(const Ogre::Node* node, int& counter, std::map<const GameObject*, int>& numbers)
{
    // The counter is shared by reference through the recursion, and a node is numbered before its
    // children, which gives pre-order. It goes up before it is stored, so a caller that wants 0 as
    // the first number starts at -1.
    for (const Ogre::Node* childNode : node->getChildren())
    {
        const GameObject* child = asGameObject(childNode);
        if (!child)
            continue;
        // With two objects attached and the counter at 4, the node takes 5 and then 6 and keeps 6.
        // A node without objects gets no map entry, so its index is not compared.
        if (!Engine::isEditorObject(child))
            for (size_t i = 0; i < child->numAttachedObjects(); ++i)
                numbers[child] = ++counter;
        walkNumbers(child, counter, numbers);
    }
}

// Goes down through the last child of each level, which ends at the node that comes last in
// pre-order. A node without children is returned itself.
Ogre::Node* lastBelow(Ogre::Node* node)
{
    while (node->numChildren() > 0)
        node = node->getChildren().back();
    return node;
}
}

// Applies a list of changes to one scene that is not reset in between. After each it checks from
// where SceneShapeLog wants the numbers redone, and that the indices after the update equal those
// of a full walk.
TEST_F(GameObjects, nodeIndicesAfterEveryKindOfChangeAreThoseOfAWholeWalk)
{
    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    GameObject* a = create("A");
    create("A1", a);
    create("A2", a);
    GameObject* b = create("B");
    GameObject* bare = create("Bare", nullptr, false);
    GameObject* staysBare = create("StaysBare", nullptr, false);
    GameObject* grid = create("EditorGrid");
    create("UnderGrid", grid);
    engine.updateNodeIndices();

    Ogre::SceneNode* helper = nullptr;
    int made = 0;
    // Gives Made1, Made2 and so on. In create(name(), create(name())) the compiler chooses which
    // call of name runs first, so no expectation relies on a Made name.
    const auto name = [&made] { return "Made" + std::to_string(++made); };
    const auto node = [this](const char* name) { return engine.sceneManager->getSceneNode(name); };
    const auto destroyLast = [&](Ogre::SceneNode* parent)
    { engine.destroySceneNode(static_cast<Ogre::SceneNode*>(parent->getChildren().back())); };
    // Each change and how it is numbered: only the nodes at the end, the walk from a named node on, or the whole.
    const std::string tail = "", whole = "*";
    struct Change
    {
        const char* what;
        // When a child is destroyed, the walk picks up at the sibling before it, or at the parent
        // if it was the first: at G1 after G2 is destroyed, then at G after G1 is.
        std::string numberedFrom;
        std::function<void()> apply;
    };
    // The entries run from top to bottom and build on each other. A may be used only until its
    // subtree is destroyed; its first child lives on below B, where it was moved before that.
    const std::vector<Change> changes = {
        {"an object created at the end", tail, [&] { create(name()); }},
        {"one created below the last node", tail, [&] { create(name(), asGameObject(root->getChildren().back())); }},
        {"one created before others (below the first group)", whole, [&] { create(name(), a); }},
        {"an editor node at the end, then an object before it", tail,
         [&]
         {
             create(name() + "_gizmo");
             create(name());
         }},
        {"an object with an editor node below it", tail, [&] { create(name() + "_gizmo", create(name())); }},
        {"two objects at once", tail, [&] { create(name(), create(name())); }},
        {"a node without an object at the end", tail, [&] { create(name(), nullptr, false); }},
        {"an object given to a bare node", "Bare",
         [&] { bare->attachObject(engine.sceneManager->createMovableObject(name(), "Empty")); }},
        {"an object taken from a node", "B", [&] { b->detachAllObjects(); }},
        {"a node moved under another", whole,
         [&]
         {
             Ogre::Node* moved = a->getChild(0);
             a->removeChild(moved);
             b->addChild(moved);
         }},
        {"a subtree destroyed", whole, [&] { engine.destroySceneNode(a); }},
        {"a copy pasted below the last node", tail, [&] { engine.duplicateSceneNode(b, nullptr); }},
        {"an object created, moved, then destroyed before the numbering", tail,
         [&]
         {
             // In the end the scene is as it was, so nothing but the tail is left to number,
             // although the node passed through B in the middle.
             GameObject* passing = create(name());
             root->removeChild(passing);
             b->addChild(passing);
             engine.destroySceneNode(passing);
         }},
        {"an object created at the end after all that", tail, [&] { create(name()); }},
        {"the last object moved below the node before it", tail,
         [&]
         {
             // Needs at least two children of the root. As the last child of its former neighbour,
             // the moved node still comes last in pre-order, so no earlier number changes.
             Ogre::Node* last = root->getChildren().back();
             Ogre::Node* before = root->getChildren()[root->numChildren() - 2];
             root->removeChild(last);
             before->addChild(last);
         }},
        {"objects created, then each moved below the one before", tail,
         [&]
         {
             // Each new node appears at the end of the root and then goes to the end of the group,
             // which is itself last. Its place in pre-order stays the same: group n, then n + 1, n
             // + 2 and n + 3.
             GameObject* group = create(name());
             for (int i = 0; i < 3; ++i)
             {
                 GameObject* next = create(name());
                 root->removeChild(next);
                 group->addChild(next);
             }
         }},
        {"the last object destroyed", tail,
         [&] { engine.destroySceneNode(static_cast<Ogre::SceneNode*>(lastBelow(root))); }},
        {"an object given to the last node", tail,
         [&]
         {
             // The last node already has an object, so this is its second, and the node's number
             // goes up by one.
             static_cast<Ogre::SceneNode*>(lastBelow(root))
                 ->attachObject(engine.sceneManager->createMovableObject(name(), "Empty"));
         }},
        {"an editor node made below an early object", tail, [&] { helper = create(name() + "_gizmo", b); }},
        {"that editor node destroyed", tail, [&] { engine.sceneManager->destroySceneNode(helper); }},
        {"a node without an object taken from before others", "Bare", [&] { root->removeChild(staysBare); }},
        {"the last object moved to the front", whole,
         [&]
         {
             Ogre::Node* last = lastBelow(root);
             last->getParent()->removeChild(last);
             NodeOrder::insertChildAt(root, last, 0);
         }},
            {"a group of four and four groups of two created at the end", tail,
         [&]
         {
             // G gets four children side by side. Each of H, I, J and K becomes a chain, since the
             // innermost create runs first: H, H1 below it, H2 below H1. Later changes look these
             // names up.
             GameObject* group = create("G");
             for (const char* child : {"G1", "G2", "G3", "G4"})
                 create(child, group);
             for (const char* name : {"H", "I", "J", "K"})
                 create(name + std::string("2"), create(name + std::string("1"), create(name)));
         }},
        {"a child in the middle of a group destroyed", "G1", [&] { engine.destroySceneNode(node("G2")); }},
        {"the first child of a group destroyed", "G", [&] { engine.destroySceneNode(node("G1")); }},
        {"groups at the end deleted, their children first, last first", "I",
         [&]
         {
             for (const char* name : {"K", "J"})
             {
                 destroyLast(node(name));
                 engine.destroySceneNode(node(name));
             }
         }},
        {"the nodes at the end dropped onto an early group", "G",
         [&]
         {
             for (int i = 0; i < 2; ++i)
             {
                 Ogre::Node* last = root->getChildren().back();
                 root->removeChild(last);
                 node("G")->addChild(last);
             }
         }},
        {"the first and last children of a group swapped", "G",
         [&]
         {
             // Moves H from the last place to the first: H, G3, G4, I.
             Ogre::Node* last = node("G")->getChildren().back();
             node("G")->removeChild(last);
             NodeOrder::insertChildAt(node("G"), last, 0);
         }},
        {"an object taken below a group's first child, then its last child destroyed", "H1",
         [&]
         {
             // Two separate places change. H1 comes before I, the child destroyed here, in
             // pre-order, and the walk has to start at the earlier one.
             node("H1")->detachAllObjects();
             destroyLast(node("G"));
         }},
        {"a copy pasted below another node", tail, [&] { engine.duplicateSceneNode(node("G3"), b); }},
        {"a group destroyed without its children, which stay out of the scene", "Clone_Object_1",
         [&]
         {
             // The child list ends with the group, so its pointers are copied first. The children
             // outlive the group without a parent and are then destroyed one by one.
             Ogre::SceneNode* group = node("G");
             std::vector<Ogre::Node*> children(group->getChildren().begin(), group->getChildren().end());
             engine.sceneManager->destroySceneNode(group);
             for (Ogre::Node* child : children)
                 engine.destroySceneNode(static_cast<Ogre::SceneNode*>(child));
         }},
    };

    for (const auto& [change, numberedFrom, apply] : changes)
    {
        apply();
        // Read before updateNodeIndices, because each expectation covers only the changes since
        // the last update.
        const SceneShapeLog::Numbering numbering = SceneShapeLog::pending(engine.sceneManager);
        EXPECT_EQ(numbering.wholeWalk ? whole : numbering.from ? numbering.from->getName() : tail, numberedFrom)
            << change;
        engine.updateNodeIndices();
        std::map<const GameObject*, int> expected;
        int counter = -1;
        walkNumbers(root, counter, expected);
        for (const auto& [node, number] : expected)
            EXPECT_EQ(node->childOrderIndex, number) << node->getName() << " after " << change;
    }
}

// What the hierarchy learns of the user's nodes: each changed node's name once per look, the names of nodes
// destroyed since, nothing of editor nodes, and nothing at all past the limit it asks for.
TEST_F(GameObjects, theUserChangesNameEachChangedNodeOnceAndKeepTheNamesOfDestroyedOnes)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    GameObject* a = create("A");
    GameObject* b = create("B");
    GameObject* c = create("C", a);
    // As the hierarchy looks: with the revision of its last look.
    uint64_t lastLook = 0;
    const auto look = [scene, &lastLook](size_t limit = 1000)
    {
        // Read before the changes are taken and kept as the mark for the next look. The mark moves
        // on after a nullopt too, so the next look starts fresh.
        const uint64_t revision = SceneShapeLog::userRevision(scene);
        std::optional<std::vector<std::string>> names = SceneShapeLog::takeUserChanges(scene, lastLook, limit);
        lastLook = revision;
        if (names)
            std::sort(names->begin(), names->end());
        return names;
    };
    look(); // from here on
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::optional<Names> expected;
        size_t limit = 1000;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, Names{}},
        {"a node moved back and forth and renamed",
         [&]
         {
             // Twelve moves and one alias still give C once. A and B, whose child lists changed,
             // are not named.
             for (int i = 0; i < 3; ++i)
             {
                 a->removeChild(c);
                 b->addChild(c);
                 b->removeChild(c);
                 a->addChild(c);
             }
             c->setAlias("Sea");
         },
         Names{"C"}},
        {"a node changed, then destroyed",
         [&]
         {
             b->setAlias("Bee");
             engine.destroySceneNode(b);
         },
         Names{"B"}},
        {"a node destroyed and another made under its name",
         [&]
         {
             c->setAlias("See");
             engine.destroySceneNode(c);
             c = create("C", a);
         },
         Names{"C"}},
        {"editor nodes only", [&] { create("Helper_gizmo", a)->setAlias("Still a helper"); }, Names{}},
        {"more changes than asked for", 
         [&]
         {
             // Three new names against a limit of 2 give no list at all, not a shortened one. The
             // case after it gets only A, so D, E and F are not reported late.
             create("D");
             create("E");
             create("F");
         }, std::nullopt, 2},
        {"the look after that", [&] { a->setAlias("Eh"); }, Names{"A"}},
    };
    for (const Case& test : cases)
    {
        test.change();
        EXPECT_EQ(look(test.limit), test.expected) << test.what;
    }
}

// Canvas, Button and Bare take the indices 0, 1 and 2. The queues of the canvas and of Bare are
// noted before the numbering, because the test only asks that they stay what they were.
TEST_F(GameObjects, numberingDrawsWidgetsWithAMaterialInHierarchyOrderAndLeavesTheCanvasAlone)
{
    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    Ogre::SceneNode* canvasNode = root->createChildSceneNode("Canvas");
    auto* canvas = static_cast<UICanvas*>(engine.sceneManager->createMovableObject("Canvas", "UICanvas"));
    canvasNode->attachObject(canvas);
    const Ogre::uint8 canvasQueue = canvas->getRenderQueueGroup();
    Ogre::SceneNode* buttonNode = canvasNode->createChildSceneNode("Button");
    auto* button = static_cast<UIButton*>(engine.sceneManager->createMovableObject("Button", "UIButton"));
    buttonNode->attachObject(button);
    Ogre::SceneNode* bareNode = canvasNode->createChildSceneNode("Bare");
    auto* bare = static_cast<UIButton*>(engine.sceneManager->createMovableObject("Bare", "UIButton"));
    bareNode->attachObject(bare);
    const Ogre::uint8 bareQueue = bare->getRenderQueueGroup();
    button->material = Ogre::MaterialManager::getSingleton().create("ButtonMaterial", "General");

    engine.updateNodeIndices();
    EXPECT_EQ(button->getRenderQueueGroup(), 59);
    EXPECT_EQ(asGameObject(buttonNode)->childOrderIndex, 1);
    EXPECT_EQ(canvas->getRenderQueueGroup(), canvasQueue);
    EXPECT_EQ(bare->getRenderQueueGroup(), bareQueue) << "a widget without its material keeps its queue";

    // The priority is the widget's place in the walk, also after a move behind another widget.
    struct PriorityOf : Ogre::MovableObject
    {
        // mRenderQueuePriority is protected. Named through the derived struct it can be reached,
        // and the member pointer has the type of the base, so it works on any MovableObject. No
        // PriorityOf is created.
        static Ogre::ushort of(const Ogre::MovableObject* object)
        {
            return object->*&PriorityOf::mRenderQueuePriority;
        }
    };
    EXPECT_EQ(PriorityOf::of(button), 1);
    // Adding the button again puts it behind Bare, so the walk gives Canvas 0, Bare 1, Button 2.
    canvasNode->removeChild(buttonNode);
    canvasNode->addChild(buttonNode);
    engine.updateNodeIndices();
    EXPECT_EQ(asGameObject(buttonNode)->childOrderIndex, 2);
    EXPECT_EQ(PriorityOf::of(button), 2);
}

// The file is saved before the host exists, so the start finds it. tag and layer are positions in
// the two lists, counted from 0: tag 2 is Enemy, layer 1 is Water.
TEST(GameObjectSettings, tagsAndLayersIndexTheProjectsLists)
{
    TempFolder project{"orvik-tags"};
    ProjectSettings saved;
    saved.tags = {"Untagged", "Player", "Enemy"};
    saved.layers = {"Default", "Water"};
    project.writeFile("Settings/.keep", "");
    saved.save(project.filePath("Settings/Main.settings"));

    EngineTestHost host{project.path()};
    ASSERT_TRUE(host.start()) << host.error;
    GameObject* node = asGameObject(engine.sceneManager->getRootSceneNode()->createChildSceneNode("Tagged"));
    EXPECT_EQ(node->tag, 0);
    EXPECT_EQ(node->layer, 0);
    node->tag = 2;
    node->layer = 1;
    EXPECT_EQ(projectSettings->tags.at(node->tag), "Enemy");
    EXPECT_EQ(projectSettings->layers.at(node->layer), "Water");
}

TEST(GameObjectSettings, aDamagedSettingsFileIsLoggedAndTheDefaultsStay)
{
    TempFolder project{"orvik-bad-settings"};
    // The length is given because the text holds zero bytes: a string made from the pointer alone
    // would end after the first byte. 27 is 8 bytes and the 19 characters after them.
    project.writeFile("Settings/Main.settings", std::string("\x16\0\0\0\0\0\0\0serialization::arch", 27));
    EngineTestHost host{project.path()};
    ASSERT_TRUE(host.start()) << host.error;
    EXPECT_TRUE(projectSettings->tags.empty());
    EXPECT_EQ(projectSettings->directionalShadowResolution, 1024);
    const std::string log = readWholeFile(project.filePath("Editor.log"));
    EXPECT_NE(log.find("The project settings \"" + project.filePath("Settings/Main.settings") + "\" cannot be read"),
              std::string::npos)
        << log;
}
}
