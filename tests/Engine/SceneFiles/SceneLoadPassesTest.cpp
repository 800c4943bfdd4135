// A scene's load leaves out the passes its records show are not needed; what it leaves must be what the passes
// would have made.
#include "SceneFileFixture.h"

#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"
#include "Engine/Scene/RecordArchive.h"

#include <OgreSceneNode.h>

#include <iostream>
#include <map>

namespace
{
// One record to write. `orderIndex` is free of the list position, so that a case can store indices
// that contradict the walk. An empty `parent` stands for the scene's root: the loops that build
// the records put "Ogre/SceneRoot" in its place.
struct Placed
{
    const char* name;
    int orderIndex;
    const char* parent;
};

// A scene whose stored indices either fit the numbering already or break it in one way. `what`
// goes into the trace, so a failure names its case.
struct IndexCase
{
    const char* what;
    std::vector<Placed> nodes;
    bool canvasText = false; // adds a canvas with a text below it
};

// A hundred nodes whose records hold the indices a numbering gives.
void writeNumberedScene(const std::string& path)
{
    SScene scene;
    // Each odd node hangs under the even one before it and the even ones under the root: Node0 is
    // 0, Node1 below it is 1, Node2 under the root is 2. The stored index is thus the node's place
    // in a depth-first walk, and a load can keep it as it is.
    for (int index = 0; index < 100; ++index)
        scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Node" + std::to_string(index), index,
                                                   index % 2 ? "Node" + std::to_string(index - 1) : "Ogre/SceneRoot"));
    writeSceneFile(path, scene);
}

class SceneLoadPassesTest : public SceneFileTest
{
protected:
    // Every game object's index by name, the editor's own included.
    std::map<std::string, int> orderIndices() const
    {
        std::map<std::string, int> indices;
        // A stack takes the place of recursion. It visits siblings in reverse, which does no harm
        // because the result is keyed by name and not by order.
        std::vector<Ogre::Node*> work{manager->getRootSceneNode()};
        while (!work.empty())
        {
            Ogre::Node* node = work.back();
            work.pop_back();
            // A node that is no game object gets no entry, but its children are still visited
            // below.
            if (GameObject* object = asGameObject(node))
                indices[node->getName()] = object->childOrderIndex;
            work.insert(work.end(), node->getChildren().begin(), node->getChildren().end());
        }
        return indices;
    }
};
}

// Takes the indices right after the load and again after an explicit numbering. The two must agree
// whether the load kept the records' indices or numbered the scene itself, so a case that wrongly
// passes for "already numbered" shows up as a difference.
TEST_F(SceneLoadPassesTest, aLoadedSceneHasTheNodeIndicesThatNumberingItAgainGives)
{
    // In "a child after its parent's sibling" the record of A1 holds 2, yet a depth-first walk
    // reaches A1 right after A and before B. Keeping the stored numbers there would give another
    // order than the walk, so the load has to notice it.
    const IndexCase cases[] = {
        {"records in the walk's order", {{"A", 0, ""}, {"A1", 1, "A"}, {"A1a", 2, "A1"}, {"A2", 3, "A"}, {"B", 4, ""},
                                         {"B1", 5, "B"}}},
        {"a child after its parent's sibling", {{"A", 0, ""}, {"B", 1, ""}, {"A1", 2, "A"}}},
        {"a child before its parent", {{"A1", 0, "A"}, {"A", 1, ""}}},
        {"a gap in the indices", {{"A", 0, ""}, {"B", 5, ""}, {"B1", 6, "B"}}},
        {"indices not from zero", {{"A", 3, ""}, {"B", 4, ""}}},
        {"the same index twice", {{"A", 1, ""}, {"B", 1, ""}, {"C", 2, "A"}}},
        {"a parent that is not in the scene", {{"A", 0, ""}, {"C", 1, "Nowhere"}, {"C1", 2, "C"}}},
        {"a node that the numbering passes by", {{"A", 0, ""}, {"Handle_gizmo", 1, "A"}, {"B", 2, ""}}},
        {"user-interface widgets", {{"A", 0, ""}}, true},
    };
    for (const IndexCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        SScene scene;
        for (const Placed& placed : test.nodes)
            scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, placed.name, placed.orderIndex,
                                                       *placed.parent ? placed.parent : "Ogre/SceneRoot"));
        if (test.canvasText)
        {
            // The canvas and its text go on from A's 0 with 1 and 2, which is the walk's order.
            // Only their being widgets sets this case apart.
            scene.uiCanvases.push_back(nodeRecord<SUICanvas>(SceneObjectType::Canvas, "Canvas", 1));
            scene.uiTexts.push_back(nodeRecord<SUIText>(SceneObjectType::Text, "Label", 2, "Canvas"));
        }
        const std::string path = assetPath("Indices.scene");
        writeSceneFile(path, scene);
        load(path);
        ASSERT_TRUE(boxes.empty()) << boxes.back().second;
        const std::map<std::string, int> loaded = orderIndices();
        // Two maps that both lack a node would still compare equal, so each node's presence is
        // checked before the comparison.
        for (const Placed& placed : test.nodes)
            ASSERT_EQ(loaded.count(placed.name), 1u) << placed.name;
        engine.updateNodeIndices();
        EXPECT_EQ(loaded, orderIndices());
    }
}

TEST_F(SceneLoadPassesTest, eachNodeGoesUnderTheNodeMadeForTheParentItsRecordNames)
{
    // `expectedParent` is apart from `parent` because the two differ when the named parent is
    // missing from the scene or was renamed on creation.
    struct Parented
    {
        const char* name;
        int orderIndex;
        const char* parent;
        const char* expectedParent; // the loaded node's parent by name
    };
    struct ParentCase
    {
        const char* what;
        std::vector<Parented> nodes;
    };
    // In the first case A3 at 7 names A again after the records have moved on to B and B1. A load
    // that remembers only the last node or the current chain of ancestors would put it in the
    // wrong place.
    const ParentCase cases[] = {
        {"depth first, back up several levels, then to a parent left behind",
         {{"A", 0, "", "Ogre/SceneRoot"},
          {"A1", 1, "A", "A"},
          {"A1a", 2, "A1", "A1"},
          {"A1a1", 3, "A1a", "A1a"},
          {"A2", 4, "A", "A"},
          {"B", 5, "", "Ogre/SceneRoot"},
          {"B1", 6, "B", "B"},
          {"A3", 7, "A", "A"},
          {"A3a", 8, "A3", "A3"}}},
        {"a child before its parent", {{"C1", 0, "C", "C"}, {"C", 1, "", "Ogre/SceneRoot"}}},
        {"a parent that is not in the scene", {{"X", 0, "Nowhere", "Ogre/SceneRoot"}, {"X1", 1, "X", "X"}}},
        // The second "Lamp" is renamed; the name stands for the later of the two, also for the child between them.
        {"a name twice, a child between the two",
         {{"Lamp", 0, "", "Ogre/SceneRoot"},
          {"Child", 1, "Lamp", "Lamp_Object_1"},
          {"Lamp", 2, "", "Ogre/SceneRoot"},
          {"Child2", 3, "Lamp", "Lamp_Object_1"}}},
    };
    for (const ParentCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        SScene scene;
        for (const Parented& placed : test.nodes)
            scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, placed.name, placed.orderIndex,
                                                       *placed.parent ? placed.parent : "Ogre/SceneRoot"));
        const std::string path = assetPath("Parents.scene");
        writeSceneFile(path, scene);
        load(path);
        for (const Parented& placed : test.nodes)
        {
            // Both records called "Lamp" would look up the same node, so they are passed over. The
            // expected parents of Child and Child2 show which of the two the name stands for.
            if (std::string(placed.name) == "Lamp")
                continue;
            Ogre::SceneNode* node = manager->getSceneNode(placed.name);
            ASSERT_NE(node->getParent(), nullptr) << placed.name;
            EXPECT_EQ(node->getParent()->getName(), placed.expectedParent) << placed.name;
        }
    }
}

// The records read back from the second file are compared with those that were written, both as
// captures. Indices and parents follow the same pattern as in writeNumberedScene, so the load has
// nothing to number again.
TEST_F(SceneLoadPassesTest, aSceneThatNeedsNoPassStillSavesBackToTheSameBytes)
{
    SScene scene;
    for (int index = 0; index < 6; ++index)
    {
        const std::string name = "Node" + std::to_string(index);
        scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, name, index,
                                                   index % 2 ? "Node" + std::to_string(index - 1) : "Ogre/SceneRoot"));
        // A collider with default values gives every node one component to carry through the load
        // and the save.
        scene.empties.back().boxColliders.emplace_back();
    }
    const std::string first = assetPath("Plain.scene");
    writeSceneFile(first, scene);
    load(first);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    const std::string second = assetPath("PlainAgain.scene");
    save(second);
    SScene saved;
    readSceneFile(second, saved);
    EXPECT_EQ(RecordArchive::capture(saved), RecordArchive::capture(scene));
}

namespace
{
// One node of the enabling cases. `enabled` is the node's own switch, which can be on while a node
// above it is off, and `light` picks a light record in place of an empty one.
struct Switched
{
    const char* name;
    const char* parent;
    bool enabled;
    bool light;
};

// Every game object's state of enabling and its objects' visibility, by name.
std::map<std::string, std::vector<bool>> enablingStates(Ogre::SceneNode* root)
{
    std::map<std::string, std::vector<bool>> states;
    std::vector<Ogre::Node*> work{root};
    while (!work.empty())
    {
        Ogre::Node* node = work.back();
        work.pop_back();
        if (GameObject* object = asGameObject(node))
        {
            std::vector<bool>& state = states[node->getName()];
            // The first two places are fixed, `active` and then `enabledSelf`, and the test reads
            // the second by its index. One visibility for each attached object follows, so a light
            // left showing under a switched-off parent makes the states differ.
            state = {object->active, object->enabledSelf};
            for (const Ogre::MovableObject* attached : object->getAttachedObjects())
                state.push_back(attached->getVisible());
        }
        work.insert(work.end(), node->getChildren().begin(), node->getChildren().end());
    }
    return states;
}
}

// Compares the state a load leaves with the state after enabling the scene once more from its top
// nodes. If the load leaves out its own enabling pass where one was needed, the second call
// changes something and the maps differ.
TEST_F(SceneLoadPassesTest, aLoadedSceneIsEnabledAsEnablingItFromTheTopAgainLeavesIt)
{
    // In the second case A is off while A1 and A1a below it are on, and in the third the
    // switched-off node sits in the middle. Both need the state to come down from above, while the
    // first case has every node on.
    const std::vector<Switched> cases[] = {
        {{"A", "", true, false}, {"A1", "A", true, true}, {"B", "", true, true}},
        {{"A", "", false, false}, {"A1", "A", true, true}, {"A1a", "A1", true, false}, {"B", "", true, true}},
        {{"A", "", true, false}, {"A1", "A", false, true}, {"A1a", "A1", true, false}},
        {{"A", "", true, true}, {"A1", "A", true, false}, {"B", "", false, true}},
    };
    for (const std::vector<Switched>& test : cases)
    {
        SCOPED_TRACE(test.size());
        SScene scene;
        int orderIndex = 0;
        for (const Switched& node : test)
        {
            const std::string parent = *node.parent ? node.parent : "Ogre/SceneRoot";
            if (node.light)
            {
                // One counter runs through both lists, so the indices follow the case's order
                // across the kinds. In the second case A is the empty 0, A1 the light 1, A1a the
                // empty 2 and B the light 3.
                scene.lights.push_back(nodeRecord<SLight>(SceneObjectType::Light, node.name, orderIndex++, parent));
                scene.lights.back().enabled = node.enabled;
            }
            else
            {
                scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, node.name, orderIndex++, parent));
                scene.empties.back().enabled = node.enabled;
            }
        }
        const std::string path = assetPath("Switched.scene");
        writeSceneFile(path, scene);
        load(path);
        ASSERT_TRUE(boxes.empty()) << boxes.back().second;
        const auto loaded = enablingStates(manager->getRootSceneNode());
        for (const Switched& node : test)
        {
            ASSERT_EQ(loaded.count(node.name), 1u) << node.name;
            // A node's own switch must be the record's even when an ancestor is off; only the
            // other entries may show the ancestor's state.
            EXPECT_EQ(loaded.at(node.name)[1], node.enabled) << node.name;
        }
        // Calls only the root's children, each with the switch it already has. Deeper nodes can
        // change only through what that call passes down.
        for (Ogre::Node* child : manager->getRootSceneNode()->getChildren())
        {
            if (GameObject* object = asGameObject(child))
                object->setEnabled(object->enabledSelf, true, false, true);
        }
        EXPECT_EQ(loaded, enablingStates(manager->getRootSceneNode()));
    }
}

// After a load that kept the stored indices, one new node must be numbered by itself, going on
// from the last number, and the result must match a walk over the whole scene.
TEST_F(SceneLoadPassesTest, anObjectCreatedAfterALoadThatKeptTheRecordsIndicesIsNumberedAlone)
{
    const std::string path = assetPath("Numbered.scene");
    writeNumberedScene(path);
    load(path);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;

    Ogre::SceneNode* made = manager->getRootSceneNode()->createChildSceneNode("Made");
    made->attachObject(manager->createMovableObject("Made", "Empty"));
    // Read before updateNodeIndices, since it tells what the next numbering is going to do.
    const SceneShapeLog::Numbering numbering = SceneShapeLog::pending(manager);
    EXPECT_FALSE(numbering.wholeWalk) << "the loaded nodes' indices are the numbering's already";
    EXPECT_EQ(numbering.lastCounter, 99);
    engine.updateNodeIndices();
    EXPECT_EQ(asGameObject(made)->childOrderIndex, 100);
    // The loaded nodes hold 0 to 99, so the new one gets 100. This copy is what the full walk
    // below has to reproduce.
    const std::map<std::string, int> numbered = orderIndices();
    SceneShapeLog::userRevision(nullptr); // forgets the numbering: the next one walks the whole scene
    engine.updateNodeIndices();
    EXPECT_EQ(numbered, orderIndices());
}

// A delete in the middle must renumber from the node before the gap and not from the start of the
// scene. The full walk at the end proves that the short way gives the same numbers.
TEST_F(SceneLoadPassesTest, aDeleteAfterALoadThatKeptTheRecordsIndicesIsNumberedFromTheNodeBeforeIt)
{
    SScene scene;
    for (int index = 0; index < 100; ++index)
        scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Node" + std::to_string(index), index,
                                                   index % 2 ? "Node" + std::to_string(index - 1) : "Ogre/SceneRoot"));
    const std::string path = assetPath("Numbered.scene");
    writeSceneFile(path, scene);
    load(path);
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;

    // Node41 is a child of Node40 and goes with it, so two numbers fall free.
    engine.destroySceneNode(manager->getSceneNode("Node40"));
    const SceneShapeLog::Numbering numbering = SceneShapeLog::pending(manager);
    ASSERT_FALSE(numbering.wholeWalk);
    // Node39 is Node38's child, so Node38 is the sibling that came just before the deleted node.
    // Counting goes on after 37: Node38 gets 38, Node39 gets 39 and Node42 gets 40 in place of its
    // stored 42.
    ASSERT_NE(numbering.from, nullptr);
    EXPECT_EQ(numbering.from->getName(), "Node38");
    EXPECT_EQ(numbering.lastCounter, 37) << "the last number of the loaded node before it";
    engine.updateNodeIndices();
    const std::map<std::string, int> numbered = orderIndices();
    EXPECT_EQ(numbered.at("Node42"), 40);
    SceneShapeLog::userRevision(nullptr); // forgets the numbering: the next one walks the whole scene
    engine.updateNodeIndices();
    EXPECT_EQ(numbered, orderIndices());
}

// What the engine tells the log when its scene goes: a scene loaded where it was starts with a log of its own,
// here the same scene standing in for one made at its address.
TEST_F(SceneLoadPassesTest, aForgottenScenesWidgetDoesNotMakeTheNextLoadsNumberingWalk)
{
    SScene widgets;
    widgets.uiCanvases.push_back(nodeRecord<SUICanvas>(SceneObjectType::Canvas, "Canvas", 0));
    widgets.uiTexts.push_back(nodeRecord<SUIText>(SceneObjectType::Text, "Label", 1, "Canvas"));
    writeSceneFile(assetPath("Widgets.scene"), widgets);
    load(assetPath("Widgets.scene"));
    engine.updateNodeIndices();
    // Both pointers are fetched before the first delete. The label goes first because deleting the
    // canvas takes its children along and would leave the label's pointer dangling.
    for (Ogre::SceneNode* node : {manager->getSceneNode("Label"), manager->getSceneNode("Canvas")})
        engine.destroySceneNode(node);
    ASSERT_TRUE(SceneShapeLog::pending(manager).wholeWalk) << "a scene that had a widget is walked whole";

    // Drops the mark that the widget left, which deleting the widget does not do. The load after
    // it then starts from an empty log, and its 100 nodes end at 99.
    SceneShapeLog::forget(manager);
    writeNumberedScene(assetPath("Numbered.scene"));
    load(assetPath("Numbered.scene"));
    ASSERT_TRUE(boxes.empty()) << boxes.back().second;
    Ogre::SceneNode* made = manager->getRootSceneNode()->createChildSceneNode("Made");
    made->attachObject(manager->createMovableObject("Made", "Empty"));
    const SceneShapeLog::Numbering numbering = SceneShapeLog::pending(manager);
    EXPECT_FALSE(numbering.wholeWalk) << "the forgotten scene's widget still makes the numbering walk";
    EXPECT_EQ(numbering.lastCounter, 99);
}

// The log of a scene with a widget, numbered up to 200, must not carry over to a later engine's scene. It matters
// when the allocator puts the new scene where the old one was, so the engine is started
// again a few times, in the hope that it does.
TEST(SceneLoadPassesSessions, aSecondStartNumbersItsSceneWithNothingOfTheFirstScenesLog)
{
    // Kept for its address alone. The scene behind it is gone after the shutdown, so the pointer
    // may be compared but not followed.
    const Ogre::SceneManager* firstScene = nullptr;
    {
        TempFolder project{"scene-files-first"};
        EngineTestHost host{project.path()};
        ASSERT_TRUE(host.startWithResources()) << host.error;
        SScene first;
        // Twice as many nodes as the later scene has, so a counter left over from here cannot be
        // taken for the expected 99.
        for (int index = 0; index < 200; ++index)
            first.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Old" + std::to_string(index), index));
        first.uiCanvases.push_back(nodeRecord<SUICanvas>(SceneObjectType::Canvas, "Canvas", 200));
        first.uiTexts.push_back(nodeRecord<SUIText>(SceneObjectType::Text, "Label", 201, "Canvas"));
        const std::string path = project.path() + "Assets/First.scene";
        writeSceneFile(path, first);
        SceneSerializer().LoadScene(engine.getSceneManager(), path);
        engine.updateNodeIndices();
        firstScene = engine.getSceneManager();
        host.shutdown();
    }

    bool sameAddress = false;
    // Up to four more engines are started, and the loop ends after the first whose scene has the
    // old address. The checks hold at any address, so each round makes them.
    for (int start = 0; start < 4 && !sameAddress; ++start)
    {
        // The first session counts as start 1, so the first round here is start 2.
        SCOPED_TRACE("start " + std::to_string(start + 2));
        TempFolder project{"scene-files-later"};
        EngineTestHost host{project.path()};
        ASSERT_TRUE(host.startWithResources()) << host.error;
        Ogre::SceneManager* manager = engine.getSceneManager();
        sameAddress = manager == firstScene;
        // Before any load: the new engine's own nodes are numbered by a walk, not on from the old scene's counter.
        EXPECT_TRUE(SceneShapeLog::pending(manager).wholeWalk);
        const std::string path = project.path() + "Assets/Numbered.scene";
        writeNumberedScene(path);
        SceneSerializer().LoadScene(manager, path);
        Ogre::SceneNode* made = manager->getRootSceneNode()->createChildSceneNode("Made");
        made->attachObject(manager->createMovableObject("Made", "Empty"));
        const SceneShapeLog::Numbering numbering = SceneShapeLog::pending(manager);
        EXPECT_FALSE(numbering.wholeWalk) << "the first scene's widget still makes every numbering walk";
        EXPECT_EQ(numbering.lastCounter, 99);
        engine.updateNodeIndices();
        EXPECT_EQ(asGameObject(made)->childOrderIndex, 100);
        host.shutdown();
    }
    // Not an expectation, as the allocator decides it. The line tells whoever reads the output
    // whether this run met the case the test is meant for.
    std::cerr << "the scene came back at its old address: " << (sameAddress ? "yes" : "no") << "\n";
}
