/*
 * Covers what the selection manager does to its list of nodes, to the gizmo and to the scene tree.
 * Selecting changes the list, may call the selection callback, and places the gizmo root from the
 * selected nodes' bounds or pivots. A drag is played by hand in three steps: attachToGizmo hangs
 * the nodes under the root, the root moves, and detachFromGizmo returns them to their parents.
 * Derived transforms have to be updated along the way, because the checks compare world places.
 * The last test reads the helper materials' render states.
 */
#include "SceneToolsFixture.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Libraries/Gizmo/ImGuizmo.h"

#include <OgreGpuProgramParams.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreSceneNode.h>

#include <array>
#include <limits>

namespace
{
struct Report
{
    int calls = 0;
    std::vector<Ogre::SceneNode*> nodes;
    void* userData = nullptr;
};
// The callback is a plain function pointer with a user-data argument and cannot capture, so its
// record lives at file scope; the test that uses it resets it first.
Report report;

void recordSelection(std::vector<Ogre::SceneNode*> nodes, void* userData)
{
    ++report.calls;
    report.nodes = nodes;
    report.userData = userData;
}

using Selection = std::vector<Ogre::SceneNode*>;
}

TEST_F(SceneToolsTest, selectingTogglesAddsAndEmptiesAsAskedAndRefusesTheEditorsNodes)
{
    Ogre::SceneNode* a = cube("A", {0, 0, 0});
    Ogre::SceneNode* b = cube("B", {2, 0, 0});
    Ogre::SceneNode* helper = engine.sceneManager->getSceneNode("SelectionRoot_gizmo");
    // One running sequence, not separate cases: each step starts from the selection the step
    // before left. That is why removing A leaves {b}, and why both refused additive selects still
    // expect {b}.
    const struct
    {
        const char* name;
        Ogre::SceneNode* node;
        bool additive;
        Selection expected;
    } steps[] = {
        {"a plain select", a, false, {a}},
        {"the same again stays selected", a, false, {a}},
        {"adding another", b, true, {a, b}},
        {"adding a selected one removes it", a, true, {b}},
        {"an editor node with additive changes nothing", helper, true, {b}},
        {"null with additive changes nothing", nullptr, true, {b}},
        {"an editor node without additive leaves nothing", helper, false, {}},
        {"select again", a, false, {a}},
        {"null without additive empties", nullptr, false, {}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        selectionManager->selectObject(step.node, step.additive, true);
        EXPECT_EQ(step.expected, selectionManager->getSelectedObjects());
        EXPECT_EQ(!step.expected.empty(), selectionManager->gizmoShown);
    }
}

TEST_F(SceneToolsTest, theSelectionCallbackHearsNotifyingChangesWithTheirUserDataAndIsNeverCalledUnset)
{
    Ogre::SceneNode* a = cube("A", {0, 0, 0});
    Ogre::SceneNode* b = cube("B", {2, 0, 0});
    report = Report();
    selectionManager->onSelectionChanged = &recordSelection;
    int marker = 0;
    selectionManager->selectObject(a, false, true, &marker);
    EXPECT_EQ(1, report.calls);
    EXPECT_EQ(Selection{a}, report.nodes);
    EXPECT_EQ(&marker, report.userData);
    selectionManager->selectObject(b, true, false);
    EXPECT_EQ(1, report.calls) << "without notify";
    selectionManager->setPivotMode(PivotMode::Pivot);
    EXPECT_EQ(1, report.calls) << "a pivot change tells no one";
    // The list replaces the selection {a, b} as it stands: no toggling of nodes already selected
    // and no removal of repeats, unlike the additive selectObject. The null user data also takes
    // the place of the marker from the first report.
    selectionManager->selectObjects({b, a, b}, nullptr, true, true);
    EXPECT_EQ(2, report.calls);
    EXPECT_EQ((Selection{b, a, b}), selectionManager->getSelectedObjects()) << "a node listed twice stays twice";
    EXPECT_EQ(nullptr, report.userData);

    // Without a callback the selection still changes and nothing is called.
    selectionManager->onSelectionChanged = nullptr;
    selectionManager->selectObject(a, false, true);
    selectionManager->selectObjects({}, nullptr, true, true);
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
    EXPECT_FALSE(selectionManager->gizmoShown);
    EXPECT_EQ(2, report.calls);
}

TEST_F(SceneToolsTest, theGizmoStandsAtTheCentreOfTheBoundsOrTheMeanOfThePivots)
{
    Ogre::SceneNode* left = lamp("Left", {0, 0, 0});
    Ogre::SceneNode* right = lamp("Right", {2, 0, 0});
    Ogre::SceneNode* box = cube("Box", {5, 1, 0}, 2);
    // A 1-unit cube 3 units to the right of the box (in the box's space, which is scaled by 1/50).
    cube("OffCentre", {150, 0, 0}, 50, box);
    Ogre::SceneNode* bare = bareNode("Bare", {-4, 2, 0});
    // In the box's space of 1/50 this helper stands at (7, 3, 2) in the world. Counted as part of
    // the box, it would shift the centre to y 1.5 and z 0.5.
    bareNode("Outline_gizmo", {100, 100, 100}, box);
    // Derived positions and bounds must be current before they are measured; nothing here renders
    // a frame that would update them.
    engine.sceneManager->getRootSceneNode()->_update(true, false);

    // The third case in numbers: the box spans x 4 to 6, its child stands at 5 + 150 / 50 = 8 and
    // spans 7.5 to 8.5, so the merged span 4 to 8.5 has its middle at 6.25. In the fifth, the
    // bounds run from (-4, 2, 0) to (0, 0, 0), with the centre at (-2, 1, 0).
    const struct
    {
        const char* name;
        PivotMode mode;
        Selection nodes;
        Ogre::Vector3 expected;
    } cases[] = {
        {"pivots of two lamps", PivotMode::Pivot, {left, right}, {1, 0, 0}},
        {"bounds of two lamps", PivotMode::Center, {left, right}, {1, 0, 0}},
        {"an entity with its child: their merged bounds, not the helper", PivotMode::Center, {box}, {6.25f, 1, 0}},
        {"the pivot of the entity", PivotMode::Pivot, {box}, {5, 1, 0}},
        {"a node without objects is a point at its place", PivotMode::Center, {bare, left}, {-2, 1, 0}},
        {"nothing", PivotMode::Center, {}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        selectionManager->setPivotMode(c.mode);
        // OGRE pads mesh bounds by a hundredth of their size.
        expectVectorNear(c.expected, selectionManager->getSelectionCenter(c.nodes), 0.02f);
    }
}

TEST_F(SceneToolsTest, theGizmoFollowsOneNodesTurnIsAxisAlignedForSeveralAndIsOutOfReachWhenHidden)
{
    Ogre::SceneNode* a = lamp("A", {1, 2, 3});
    a->setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Y));
    a->setScale(2, 2, 2);
    Ogre::SceneNode* b = lamp("B", {3, 2, 3});
    Ogre::SceneNode* root = engine.sceneManager->getSceneNode("SelectionRoot_gizmo");

    selectionManager->selectObject(a, false, true);
    expectVectorNear({1, 2, 3}, root->_getDerivedPosition(), 1e-5f);
    EXPECT_TRUE(root->_getDerivedOrientation().equals(a->getOrientation(), Ogre::Degree(0.01f)));
    expectVectorNear({2, 2, 2}, root->getScale(), 1e-6f);
    // Element 12 is the x of the translation in a column-major matrix, so 12, 13 and 14 together
    // are the gizmo's place.
    EXPECT_NEAR(1, selectionManager->gizmoMatrix[12], 1e-5f);

    // With two nodes there is no single turn or scale to follow, so the root falls back to
    // identity and unit scale; only its place, the mean of (1, 2, 3) and (3, 2, 3), comes from the
    // nodes.
    selectionManager->selectObject(b, true, true);
    expectVectorNear({2, 2, 3}, root->_getDerivedPosition(), 1e-5f);
    EXPECT_TRUE(root->_getDerivedOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Degree(0.01f)));
    expectVectorNear({1, 1, 1}, root->getScale(), 1e-6f);

    // A moved entity's gizmo goes to its new bounds at once, before a frame has updated them.
    Ogre::SceneNode* box = cube("Box", {0, 0, 0});
    selectionManager->selectObject(box, false, true);
    // A frame first, so that the box has bounds cached at the origin; reading those after the move
    // would leave the gizmo at 0 instead of 4.
    editor.turns(1);
    box->setPosition(4, 0, 0);
    selectionManager->updateGizmoTransform();
    expectVectorNear({4, 0, 0}, root->_getDerivedPosition(), 1e-4f);
    selectionManager->selectObjects({a, b}, nullptr, true, false);

    selectionManager->hideGizmo();
    EXPECT_EQ(2u, selectionManager->getSelectedObjects().size()) << "hiding keeps the selection";
    // A translation of the largest float puts the handles where no pointer can hit them, while the
    // selection itself is untouched.
    for (int i : {12, 13, 14})
        EXPECT_EQ(std::numeric_limits<float>::max(), selectionManager->gizmoMatrix[i]);
}

TEST_F(SceneToolsTest, nodesHungUnderTheGizmoRootGoBackToTheirParentsInTheirOldOrderWithTheirNewWorldPlaces)
{
    // A turned and unevenly scaled parent makes local and world places differ clearly. First, at
    // (1, 0, 0) locally, is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (1, 2, 0). After
    // the drag it must be at (1, 7, 0), which in the parent's space is (3.5, 0, 0).
    Ogre::SceneNode* parent = bareNode("Parent", {1, 0, 0});
    parent->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Z));
    parent->setScale(2, 1, 1);
    Ogre::SceneNode* first = lamp("First", {0, 0, 0});
    Ogre::SceneNode* second = lamp("Second", {0, 0, 0});
    Ogre::SceneNode* third = lamp("Third", {0, 0, 0});
    for (Ogre::SceneNode* node : {first, second, third})
    {
        // OGRE does not accept a child that still has a parent, so the node is taken out of its
        // old one first.
        node->getParent()->removeChild(node);
        parent->addChild(node);
    }
    first->setPosition(1, 0, 0);
    // Indices are taken after the lamps have been re-hung, since the order expected at the end is
    // the one under this parent.
    engine.updateNodeIndices();
    parent->_update(true, false);
    const Ogre::Vector3 worldBefore = first->_getDerivedPosition();
    const Ogre::Vector3 scaleBefore = first->_getDerivedScale();

    Ogre::SceneNode* root = engine.sceneManager->getSceneNode("SelectionRoot_gizmo");
    // Second stays behind on purpose: if the release only appended, the parent's children would
    // read second, first, third.
    selectionManager->selectObjects({first, third}, nullptr, true, false);
    for (Ogre::SceneNode* node : {first, third})
        selectionManager->attachToGizmo(node, root, true);
    EXPECT_EQ(root, first->getParent());
    expectVectorNear(worldBefore, first->_getDerivedPosition(), 1e-5f);
    expectVectorNear(scaleBefore, first->_getDerivedScale(), 1e-5f);
    EXPECT_EQ(parent, selectionManager->parentsBeforeDrag[first]);

    // The drag moves the root by (0, 5, 0).
    root->translate(0, 5, 0);
    // The root's move reaches its children's world places only with this update, and the release
    // works from those places.
    root->_update(true, false);
    selectionManager->detachFromGizmo();
    EXPECT_TRUE(selectionManager->parentsBeforeDrag.empty());
    EXPECT_EQ(0u, root->numChildren());
    ASSERT_EQ(3u, parent->numChildren());
    EXPECT_EQ(first, parent->getChild(0));
    EXPECT_EQ(second, parent->getChild(1));
    EXPECT_EQ(third, parent->getChild(2));
    parent->_update(true, false);
    expectVectorNear(worldBefore + Ogre::Vector3(0, 5, 0), first->_getDerivedPosition(), 1e-4f);
    expectVectorNear(scaleBefore, first->_getDerivedScale(), 1e-5f);
}

// The release sorts each parent's children once; nodes of two parents dragged together, picked in mixed order.
TEST_F(SceneToolsTest, aDragOfNodesOfTwoParentsPutsEveryoneBackInItsPlaceAmongItsSiblings)
{
    std::vector<Ogre::SceneNode*> children[2];
    Ogre::SceneNode* parents[2] = {bareNode("ParentA", {1, 0, 0}), bareNode("ParentB", {-1, 0, 0})};
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 3; ++c)
        {
            Ogre::SceneNode* node = lamp(std::string(p ? "B" : "A") + std::to_string(c), {0, 0, 0});
            node->getParent()->removeChild(node);
            parents[p]->addChild(node);
            children[p].push_back(node);
        }
    engine.updateNodeIndices();

    Ogre::SceneNode* root = engine.sceneManager->getSceneNode("SelectionRoot_gizmo");
    // Picked across parents and out of order. Appending on release would leave ParentA with A1,
    // A2, A0 and ParentB with B0, B2, B1.
    const std::vector<Ogre::SceneNode*> dragged = {children[1][1], children[0][2], children[0][0]};
    selectionManager->selectObjects(dragged, nullptr, true, false);
    for (Ogre::SceneNode* node : dragged)
        selectionManager->attachToGizmo(node, root, true);
    selectionManager->detachFromGizmo();
    for (int p = 0; p < 2; ++p)
    {
        ASSERT_EQ(3u, parents[p]->numChildren());
        for (unsigned short c = 0; c < 3; ++c)
            EXPECT_EQ(children[p][c], parents[p]->getChild(c)) << parents[p]->getName() << " child " << c;
    }
}

TEST_F(SceneToolsTest, aNodeWhoseOldParentIsFlatKeepsItsLocalTransformAfterADragAndTheConsoleSaysSo)
{
    Ogre::SceneNode* flat = bareNode("Flat", {1, 0, 0});
    // A scale of 0 on y cannot be undone: the child's local (2, 3, 4) is at (3, 0, 4) in the
    // world, and no division brings the 3 back.
    flat->setScale(1, 0, 1);
    Ogre::SceneNode* child = lamp("Child", {0, 0, 0});
    child->getParent()->removeChild(child);
    flat->addChild(child);
    child->setPosition(2, 3, 4);
    engine.updateNodeIndices();
    flat->_update(true, false);

    Ogre::SceneNode* root = engine.sceneManager->getSceneNode("SelectionRoot_gizmo");
    selectionManager->selectObjects({child}, nullptr, true, false);
    selectionManager->attachToGizmo(child, root, true);
    root->translate(0, 5, 0);
    root->_update(true, false);
    const size_t messages = consoleWindow->messages.size();
    selectionManager->detachFromGizmo();

    EXPECT_EQ(flat, child->getParent());
    // Exact, not near: the local position is kept as it was, not computed from the world place, so
    // the root's move by 5 leaves no trace.
    EXPECT_EQ(Ogre::Vector3(2, 3, 4), child->getPosition());
    EXPECT_EQ(Ogre::Vector3::UNIT_SCALE, child->getScale());
    ASSERT_EQ(messages + 1, consoleWindow->messages.size());
    EXPECT_EQ("Child is not moved: its parent has a scale of 0", consoleWindow->messages.back().text);
}

TEST_F(SceneToolsTest, theEightHelperMaterialsHaveTheirColoursModesAndTechniques)
{
    const struct
    {
        const char* name;
        std::array<float, 4> colour;
        Ogre::PolygonMode mode;
        float lineWidth; // OGRE's default pass has 1
        float pointSize; // OGRE's default pass has 1
        bool depth;
        Ogre::CullingMode culling;
        size_t techniques;
        const char* firstTechnique;
    } cases[] = {
        {"WireframeMaterial", {1, 1, 1, 0.45f}, Ogre::PM_WIREFRAME, 1, 1, true, Ogre::CULL_CLOCKWISE, 1, "Forward"},
        {"HingeJointMaterial", {1, 1, 0, 0.8f}, Ogre::PM_SOLID, 1, 7, false, Ogre::CULL_CLOCKWISE, 2, "Forward"},
        {"BoneMaterial", {0, 0, 1, 0.8f}, Ogre::PM_SOLID, 2, 5, false, Ogre::CULL_CLOCKWISE, 2, ""},
        {"ColliderMaterial", {0, 1, 0, 0.8f}, Ogre::PM_WIREFRAME, 1, 1, false, Ogre::CULL_CLOCKWISE, 1, "Forward"},
        {"LineMaterial_gizmo", {1, 1, 1, 0.8f}, Ogre::PM_SOLID, 1, 1, true, Ogre::CULL_NONE, 1, "Forward"},
        {"LineMaterialYellow_gizmo", {1, 1, 0, 0.8f}, Ogre::PM_SOLID, 1, 1, true, Ogre::CULL_NONE, 1, "Forward"},
        {"TerrainBrushMaterial", {1, 1, 1, 0.3f}, Ogre::PM_SOLID, 1.5f, 1, false, Ogre::CULL_NONE, 1, "Forward"},
        {"ObstacleMaterial", {0.4f, 0.8f, 1, 0.8f}, Ogre::PM_WIREFRAME, 2, 5, false, Ogre::CULL_CLOCKWISE, 1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(c.name, "Editor");
        ASSERT_TRUE(material);
        EXPECT_FALSE(material->getReceiveShadows());
        ASSERT_EQ(c.techniques, material->getNumTechniques());
        EXPECT_EQ(c.firstTechnique, material->getTechnique(0)->getName());
        for (unsigned short t = 0; t < material->getNumTechniques(); ++t)
            EXPECT_NE("Deferred", material->getTechnique(t)->getName());
        const Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        EXPECT_EQ("transparent_vs", pass->getVertexProgramName());
        EXPECT_EQ("transparent_fs", pass->getFragmentProgramName());
        EXPECT_EQ(0u, pass->getNumTextureUnitStates());
        EXPECT_EQ(Ogre::SBF_SOURCE_ALPHA, pass->getSourceBlendFactor());
        EXPECT_EQ(Ogre::SBF_ONE_MINUS_SOURCE_ALPHA, pass->getDestBlendFactor());
        EXPECT_EQ(c.mode, pass->getPolygonMode());
        EXPECT_FLOAT_EQ(c.lineWidth, pass->getLineWidth());
        EXPECT_FLOAT_EQ(c.pointSize, pass->getPointSize());
        // One flag stands for depth checking and depth writing, which these materials switch
        // together.
        EXPECT_EQ(c.depth, pass->getDepthCheckEnabled());
        EXPECT_EQ(c.depth, pass->getDepthWriteEnabled());
        EXPECT_EQ(c.culling, pass->getCullingMode());
        // Held in a variable so that the float pointer taken from the parameters stays valid
        // through the loop.
        const Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
        const Ogre::GpuConstantDefinition* colour = parameters->_findNamedConstantDefinition("color");
        ASSERT_NE(nullptr, colour);
        const float* values = parameters->getFloatPointer(colour->physicalIndex);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.colour[size_t(i)], values[i]) << i;
    }
}
