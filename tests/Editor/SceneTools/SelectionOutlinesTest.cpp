/*
 * Checks how selected meshes get their outlines. A selection below LARGE_SELECTION_FROM nodes has
 * a helper node with a wireframe for each selected mesh; from that size on, mesh outlines go into
 * one batch, SelectionOutlines, and helper nodes remain for what else shows, such as a lamp's
 * range or a collider. The tests compare the batch's corners, brought into the world by its node's
 * transform, with corners computed from each mesh and its node. They also count rebuilds, since a
 * drag or a camera step must not cause one, and compare rendered pictures of both ways.
 */
#include "SceneToolsFixture.h"

#include "Editor/SceneTools/SceneFixtures.h"
#include "Editor/SceneTools/HelperWireframes.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionOutlines.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreManualObject.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSceneQuery.h>

#include <algorithm>
#include <cmath>

namespace
{
using HelperWireframes::LARGE_SELECTION_FROM;

// A square grid of small cubes around the origin, seen from the front and above.
class SelectionOutlinesTest : public SceneToolsTest
{
protected:
    // Fills rows of ceil(sqrt(count)) cubes, x first and then z. For 100 cubes a row has 10: cube
    // 23 is in column 3 of row 2, at x (3 - 5) * 0.3 = -0.6 and z (2 - 5) * 0.3 = -0.9. Cubes of
    // 0.2 every 0.3 units leave a gap, so their outlines do not touch.
    std::vector<Ogre::SceneNode*> grid(size_t count, Ogre::SceneNode* parent = nullptr)
    {
        std::vector<Ogre::SceneNode*> nodes;
        const int side = int(std::ceil(std::sqrt(double(count))));
        for (size_t i = 0; i < count; ++i)
        {
            const float x = (float(int(i) % side) - side / 2.0f) * 0.3f;
            const float z = (float(int(i) / side) - side / 2.0f) * 0.3f;
            nodes.push_back(cube("Cube" + std::to_string(i), {x, 0, z}, 0.2f, parent));
        }
        engine.updateNodeIndices();
        return nodes;
    }

    // The world places of each source's outline corners, in the batch's order.
    static std::vector<Ogre::Vector3> expectedCorners(const std::vector<Ogre::SceneNode*>& nodes)
    {
        std::vector<Ogre::Vector3> corners;
        for (Ogre::SceneNode* node : nodes)
        {
            // Each node must carry its entity as the first attached object; the cast is not
            // checked.
            const auto* entity = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
            // The local corners come from MeshOutlines, so a match proves their placing and order;
            // the corners themselves are checked in the test that reads a single mesh's outline.
            for (const Ogre::Vector3& corner : MeshOutlines::of(entity->getMesh()).positions)
                corners.push_back(node->_getFullTransform() * corner);
        }
        return corners;
    }

    // The batch's corners in the world, wherever its node hangs. Its two sections share one vertex buffer.
    static std::vector<Ogre::Vector3> batchCorners()
    {
        auto* outlines = const_cast<SelectionOutlines*>(&selectionManager->getOutlines());
        std::vector<Ogre::Vector3> corners = manualObjectPositions(outlines);
        if (outlines->getSections().size() == 2)
        {
            EXPECT_EQ(outlines->getSections()[0]->getRenderOperation()->vertexData->vertexBufferBinding->getBuffer(0),
                      outlines->getSections()[1]->getRenderOperation()->vertexData->vertexBufferBinding->getBuffer(0));
            // Each section reports the whole shared buffer, so the corners come twice: 64 cubes
            // give 1024 positions, of which the first 512 are the batch.
            corners.resize(corners.size() / 2);
        }
        // During a drag the batch hangs under the gizmo's root and its buffer keeps the places
        // from before, so only the node's transform tells where the corners are now.
        for (Ogre::Vector3& corner : corners)
            corner = selectionManager->getOutlineNode()->_getFullTransform() * corner;
        return corners;
    }

    static void expectCornersNear(const std::vector<Ogre::Vector3>& expected, const std::vector<Ogre::Vector3>& actual)
    {
        ASSERT_EQ(expected.size(), actual.size());
        // Fatal at the first corner that is off; a misplaced batch would otherwise print a line
        // for each of its hundreds of corners.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_LT(expected[i].distance(actual[i]), 1e-3f) << "corner " << i << ": " << expected[i] << " against "
                                                              << actual[i];
    }

    static size_t countObjectsNamed(Ogre::SceneNode* helper, const std::string& prefix)
    {
        size_t count = 0;
        for (const Ogre::MovableObject* object : helper->getAttachedObjects())
            count += object->getName().compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }
};
}

TEST_F(SelectionOutlinesTest, aLightsBillboardIsAHelperWithoutManagedTwins)
{
    Ogre::SceneNode* light = SceneObjectCreator::createLight(engine.sceneManager, Ogre::Light::LT_POINT);
    ASSERT_NE(nullptr, light);
    ASSERT_TRUE(engine.sceneManager->hasBillboardSet(light->getName() + "_gizmo"));
    Ogre::SceneNode* billboard =
        engine.sceneManager->getBillboardSet(light->getName() + "_gizmo")->getParentSceneNode();
    // Shows that twins are made in this setup at all; without it the two null checks on the
    // billboard would prove nothing.
    EXPECT_NE(nullptr, asGameObject(light)->gameObjectTwin) << "a user's node has its twins";
    EXPECT_TRUE(Engine::isEditorObject(billboard));
    EXPECT_EQ(nullptr, asGameObject(billboard)->gameObjectTwin);
    EXPECT_EQ(nullptr, asGameObject(billboard)->transformTwin);
}

TEST_F(SelectionOutlinesTest, aLargeSelectionBatchesItsMeshOutlinesAndASmallOneKeepsAHelperNodeForEachNode)
{
    // With the lamp, one node short of a large selection, then a large one.
    for (const size_t meshes : {LARGE_SELECTION_FROM - 2, LARGE_SELECTION_FROM - 1})
    {
        SCOPED_TRACE(std::to_string(meshes) + " meshes");
        std::vector<Ogre::SceneNode*> cubes = grid(meshes);
        Ogre::SceneNode* crate = cubes.back();
        asGameObject(crate)->addComponent(new BoxCollider(crate));
        Ogre::SceneNode* light = lamp("Lamp", {0, 2, 0});
        std::vector<Ogre::SceneNode*> chosen = cubes;
        // The lamp goes in as the second node, so the batch has to skip it and still keep the
        // cubes in their order.
        chosen.insert(chosen.begin() + 1, light);
        selectionManager->selectObjects(chosen, nullptr, true, true);
        editor.turns(1);

        const SelectionOutlines& outlines = selectionManager->getOutlines();
        const std::vector<Ogre::SceneNode*>& helpers = selectionManager->gizmoList;
        ASSERT_NE(nullptr, asGameObject(cubes.front())->gameObjectTwin) << "a user's node has its twins";
        for (Ogre::SceneNode* helper : helpers)
        {
            ASSERT_NE(nullptr, asGameObject(helper)) << "walks over the scene take every node for a game object";
            EXPECT_EQ(nullptr, asGameObject(helper)->gameObjectTwin) << helper->getName() << " has no managed twin";
            EXPECT_TRUE(Engine::isEditorObject(helper));
        }
        if (meshes + 1 < LARGE_SELECTION_FROM)
        {
            EXPECT_EQ(0u, outlines.vertexCount());
            ASSERT_EQ(meshes + 1, helpers.size()) << "one helper node for each node";
            for (Ogre::SceneNode* cube : cubes)
                EXPECT_EQ(1u, countEditorChildren(cube, "WireframeObject_")) << cube->getName();
            EXPECT_EQ(1u, countObjectsNamed(helpers.front(), "WireframeObject_mesh_"));
        }
        else
        {
            // Every mesh outlined once, in the selection's order, at its node's place; only the lamp and the
            // crate's collider keep helper nodes, and neither draws a mesh outline of its own.
            EXPECT_EQ(meshes, outlines.sourceCount());
            size_t sum = 0;
            for (Ogre::SceneNode* cube : cubes)
                sum += MeshOutlines::of(static_cast<Ogre::Entity*>(cube->getAttachedObject(0))->getMesh())
                           .positions.size();
            EXPECT_EQ(sum, outlines.vertexCount());
            expectCornersNear(expectedCorners(cubes), batchCorners());
            ASSERT_EQ(2u, helpers.size());
            EXPECT_EQ(light, helpers[0]->getParent());
            EXPECT_EQ(1u, countObjectsNamed(helpers[0], "WireframeObject_pointLight_"));
            EXPECT_EQ(crate, helpers[1]->getParent());
            // The crate's mesh is already in the batch; an outline here as well would be blended
            // over the batched one and change its colour.
            EXPECT_EQ(0u, countObjectsNamed(helpers[1], "WireframeObject_mesh_"));
            EXPECT_EQ(1u, helpers[1]->numChildren()) << "the collider's shape";
            EXPECT_EQ(0u, countEditorChildren(cubes.front(), "WireframeObject_"));
        }

        // Cleared before the nodes are destroyed, while the helpers' parents still exist. The
        // nodes have to go too, because the next round makes cubes and a lamp with the same names.
        selectionManager->clearSelection();
        EXPECT_EQ(0u, outlines.vertexCount());
        EXPECT_EQ(0u, outlines.sourceCount());
        EXPECT_TRUE(selectionManager->gizmoList.empty());
        engine.destroySceneNode(light);
        for (Ogre::SceneNode* cube : cubes)
            engine.destroySceneNode(cube);
    }
}

TEST_F(SelectionOutlinesTest, aBatchOfSeveralMeshesHoldsEachSourcesOwnCornersInsideItsBox)
{
    // Runs of cubes and spheres of every length, the first and the last source among them.
    std::vector<Ogre::SceneNode*> nodes = grid(LARGE_SELECTION_FROM + 2);
    Ogre::SceneManager* scene = engine.sceneManager;
    // Of the 66 nodes these become spheres, which gives runs of 1 sphere, 1 cube, 2 spheres, 3
    // cubes, 1 sphere, 57 cubes and 1 sphere. A wrong offset at a change of mesh would shift the
    // corners after it.
    for (const size_t i : {size_t(0), size_t(2), size_t(3), size_t(7), nodes.size() - 1})
    {
        // The cast picks the overload that takes an index, since a bare 0 could also mean a null
        // object pointer. The old entity is destroyed and not just detached, because the scene
        // manager would otherwise keep it.
        scene->destroyMovableObject(nodes[i]->detachObject(static_cast<unsigned short>(0)));
        nodes[i]->attachObject(scene->createEntity(nodes[i]->getName() + "_sphere", Ogre::SceneManager::PT_SPHERE));
    }
    selectionManager->selectObjects(nodes, nullptr, true, true);
    editor.turns(1);

    const std::vector<Ogre::Vector3> expected = expectedCorners(nodes);
    expectCornersNear(expected, batchCorners());
    Ogre::AxisAlignedBox box;
    for (const Ogre::Vector3& corner : expected)
        box.merge(corner);
    // The batch hangs at the world's origin, unturned: its box is a world box.
    const Ogre::SceneNode* batchNode = selectionManager->getOutlineNode();
    ASSERT_EQ(Ogre::Vector3::ZERO, batchNode->_getDerivedPosition());
    ASSERT_EQ(Ogre::Quaternion::IDENTITY, batchNode->_getDerivedOrientation());
    ASSERT_EQ(Ogre::Vector3::UNIT_SCALE, batchNode->_getDerivedScale());
    const Ogre::AxisAlignedBox& batchBox = selectionManager->getOutlines().getBoundingBox();
    ASSERT_TRUE(batchBox.isFinite());
    expectVectorNear(box.getMinimum(), batchBox.getMinimum(), 1e-4f);
    expectVectorNear(box.getMaximum(), batchBox.getMaximum(), 1e-4f);

    selectionManager->clearSelection();
    for (Ogre::SceneNode* node : nodes)
        engine.destroySceneNode(node);
}

TEST_F(SelectionOutlinesTest, plainObjectsGetHelperNodesOnlyInASmallSelection)
{
    // A helper node of an empty object draws nothing; thousands of them cost a frame to make and another to destroy.
    for (const size_t count : {LARGE_SELECTION_FROM - 1, LARGE_SELECTION_FROM})
    {
        SCOPED_TRACE(std::to_string(count) + " nodes");
        Ogre::SceneNode* light = lamp("Lamp", {0, 2, 0});
        std::vector<Ogre::SceneNode*> empties;
        // Starts at 1 because the lamp is the first of the count nodes.
        for (size_t i = 1; i < count; ++i)
            empties.push_back(makeEmpty(engine.sceneManager, "Empty" + std::to_string(i)));
        std::vector<Ogre::SceneNode*> chosen = {light};
        chosen.insert(chosen.end(), empties.begin(), empties.end());
        selectionManager->selectObjects(chosen, nullptr, true, true);

        // A reference, so the check after clearSelection sees the manager's own list emptied and
        // not a copy.
        const std::vector<Ogre::SceneNode*>& helpers = selectionManager->gizmoList;
        if (count < LARGE_SELECTION_FROM)
        {
            ASSERT_EQ(count, helpers.size()) << "one helper node for each node, empty or not";
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(chosen[i], helpers[i]->getParent()) << i;
        }
        else
        {
            ASSERT_EQ(1u, helpers.size()) << "only the lamp shows anything";
            EXPECT_EQ(light, helpers.front()->getParent());
            EXPECT_EQ(1u, countObjectsNamed(helpers.front(), "WireframeObject_pointLight_"));
        }
        EXPECT_EQ(chosen, selectionManager->getSelectedObjects());

        selectionManager->clearSelection();
        EXPECT_TRUE(helpers.empty());
        for (Ogre::SceneNode* node : empties)
            EXPECT_EQ(0u, node->numChildren()) << node->getName();
        engine.destroySceneNode(light);
        for (Ogre::SceneNode* node : empties)
            engine.destroySceneNode(node);
    }
}

TEST_F(SelectionOutlinesTest, aLargeSelectionOutlinesAMeshOnceForEachSelectedNodeAtOrAboveIt)
{
    // A group selected with some of its members, as a select-all of the hierarchy gives: a disabled cube, a lamp,
    // and a cube below a node named like a helper are among the group's children.
    Ogre::SceneNode* group = makeEmpty(engine.sceneManager, "Group");
    std::vector<Ogre::SceneNode*> members = grid(LARGE_SELECTION_FROM, group);
    // A disabled node's mesh gets no outline, hence the gap at 2 in the expected list.
    asGameObject(members[2])->setEnabled(false, true, false, true);
    Ogre::SceneNode* light = lamp("Lamp", {0, 2, 0});
    light->getParent()->removeChild(light);
    group->addChild(light);
    Ogre::SceneNode* holder = makeEmpty(engine.sceneManager, "Holder_gizmo");
    holder->getParent()->removeChild(holder);
    group->addChild(holder);
    Ogre::SceneNode* held = cube("Held", {0, 1, 0}, 0.2f, holder);
    engine.updateNodeIndices();

    // Four nodes are chosen, far below the limit, and yet the batch is used: what counts is the
    // number of nodes in the chosen subtrees, here more than 64 under the group alone.
    const std::vector<Ogre::SceneNode*> chosen = {group, members[0], light, members[5]};
    selectionManager->selectObjects(chosen, nullptr, true, true);
    EXPECT_EQ(chosen, selectionManager->getSelectedObjects());

    // Each selected node's subtree in child order: the helper-named node is passed over but not what it holds.
    std::vector<Ogre::SceneNode*> outlined;
    for (size_t i = 0; i < members.size(); ++i)
        if (i != 2)
            outlined.push_back(members[i]);
    // The holder was hung on the group last, so its cube follows the members. The two members
    // chosen for themselves come after the group's subtree, which makes 63 + 1 + 2 = 66 sources.
    outlined.push_back(held);
    outlined.push_back(members[0]);
    outlined.push_back(members[5]);
    EXPECT_EQ(outlined.size(), selectionManager->getOutlines().sourceCount());
    expectCornersNear(expectedCorners(outlined), batchCorners());
    const std::vector<Ogre::SceneNode*>& helpers = selectionManager->gizmoList;
    ASSERT_EQ(2u, helpers.size()) << "the lamp's range, under the group and as itself";
    for (Ogre::SceneNode* helper : helpers)
    {
        EXPECT_EQ(light, helper->getParent());
        EXPECT_EQ(1u, countObjectsNamed(helper, "WireframeObject_pointLight_"));
    }
    EXPECT_EQ(0u, countEditorChildren(held, "WireframeObject_"));

    selectionManager->clearSelection();
    EXPECT_EQ(0u, selectionManager->getOutlines().sourceCount());
    EXPECT_EQ(2u, group->numChildren() - members.size()) << "no helper node left behind";
    engine.destroySceneNode(group);
}

TEST_F(SelectionOutlinesTest, aLargeGroupOfPlainObjectsGetsNoHelpersButWhatItHoldsBelowStillDoes)
{
    // Only the group is selected: what shows lies below it, where the gizmo's centre also looks.
    enum class Below
    {
        Nothing,
        Collider,
        CubeUnderHelperName
    };
    for (const Below below : {Below::Nothing, Below::Collider, Below::CubeUnderHelperName})
    {
        SCOPED_TRACE(int(below));
        Ogre::SceneNode* group = makeEmpty(engine.sceneManager, "Group");
        std::vector<Ogre::SceneNode*> members;
        // 70 members make the group large whatever is hung below member 40.
        for (size_t i = 0; i < LARGE_SELECTION_FROM + 6; ++i)
        {
            members.push_back(makeEmpty(engine.sceneManager, "Member" + std::to_string(i)));
            members.back()->getParent()->removeChild(members.back());
            group->addChild(members.back());
        }
        Ogre::SceneNode* held = nullptr;
        if (below == Below::Collider)
            asGameObject(members[40])->addComponent(new BoxCollider(members[40]));
        if (below == Below::CubeUnderHelperName)
        {
            Ogre::SceneNode* holder = makeEmpty(engine.sceneManager, "Holder_gizmo");
            holder->getParent()->removeChild(holder);
            members[40]->addChild(holder);
            held = cube("Held", {0, 1, 0}, 0.2f, holder);
        }
        engine.updateNodeIndices();

        const unsigned builds = selectionManager->gizmoBuilds;
        selectionManager->selectObjects({group}, nullptr, true, true);
        EXPECT_EQ(builds + 1, selectionManager->gizmoBuilds) << "one build, whatever it makes";
        const std::vector<Ogre::SceneNode*>& helpers = selectionManager->gizmoList;
        const SelectionOutlines& outlines = selectionManager->getOutlines();
        switch (below)
        {
        case Below::Nothing:
            EXPECT_TRUE(helpers.empty());
            EXPECT_EQ(0u, outlines.sourceCount());
            break;
        case Below::Collider:
            ASSERT_EQ(1u, helpers.size());
            EXPECT_EQ(members[40], helpers.front()->getParent());
            EXPECT_EQ(0u, outlines.sourceCount());
            break;
        // The cube's node gets no helper: its mesh is batched although the node above it has a
        // helper's name and is itself passed over.
        case Below::CubeUnderHelperName:
            EXPECT_TRUE(helpers.empty());
            ASSERT_EQ(1u, outlines.sourceCount());
            expectCornersNear(expectedCorners({held}), batchCorners());
            break;
        }
        // Only a node with something besides a mesh to show gets a helper child, which leaves
        // member 40 in the collider round.
        for (Ogre::SceneNode* member : members)
            EXPECT_EQ(below == Below::Collider && member == members[40] ? 1u : 0u,
                      countEditorChildren(member, "WireframeObject_"))
                << member->getName();

        selectionManager->clearSelection();
        engine.destroySceneNode(group);
    }
}

TEST_F(SelectionOutlinesTest, aMeshOutlineIsReadOnceAndForgottenWhenTheMeshReloads)
{
    Ogre::SceneNode* node = cube("Cube", Ogre::Vector3::ZERO);
    const Ogre::MeshPtr mesh = static_cast<Ogre::Entity*>(node->getAttachedObject(0))->getMesh();
    const size_t before = MeshOutlines::kept();
    const MeshOutline& first = MeshOutlines::of(mesh);
    // Four corners for each of six faces would make 24; with each place kept once, triangles that
    // meet share indices.
    EXPECT_EQ(8u, first.positions.size()) << "a cube's corners, each once";
    EXPECT_EQ(36u, first.triangles.size()) << "twelve triangles";
    // Equal addresses mean that the stored outline was returned; an equal copy would not pass.
    EXPECT_EQ(&first, &MeshOutlines::of(mesh)) << "the second entity of a mesh reads nothing";
    EXPECT_EQ(before + 1, MeshOutlines::kept());

    mesh->reload();
    // The reload drops the stored entry, so the reference first must not be used after this point.
    EXPECT_EQ(before, MeshOutlines::kept()) << "a reload may bring other geometry";
    const MeshOutline& again = MeshOutlines::of(mesh);
    EXPECT_EQ(8u, again.positions.size());
    EXPECT_EQ(before + 1, MeshOutlines::kept());

    // The per-node outline of a small selection uses the same corners.
    selectionManager->selectObject(node, false, true);
    ASSERT_EQ(1u, selectionManager->gizmoList.size());
    const auto* outline =
        static_cast<Ogre::ManualObject*>(selectionManager->gizmoList.front()->getAttachedObject(0));
    // One section with 8 vertices and 36 indices: the wireframe is drawn from whole triangles, so
    // an edge shared by two front faces is drawn twice, which the batch has to imitate.
    ASSERT_EQ(1u, outline->getSections().size());
    EXPECT_EQ(8u, outline->getSections()[0]->getRenderOperation()->vertexData->vertexCount);
    EXPECT_EQ(36u, outline->getSections()[0]->getRenderOperation()->indexData->indexCount);
}

TEST_F(SelectionOutlinesTest, aRectangleSelectsInTheQuerysOrderAndPlacesTheGizmoWhereTheSelectionsBoundsCentreIs)
{
    std::vector<Ogre::SceneNode*> cubes = grid(100);
    // A prefab instance reached through its parts counts with its whole subtree.
    Ogre::SceneNode* chair = bareNode("Chair", {2.5f, 0, 0});
    // A prefab path marks the chair as one instance, so hits on its seat or back select the chair
    // and not the parts.
    asGameObject(chair)->prefabPath = "Chair.prefab";
    cube("Seat", {0, 0, 0}, 0.2f, chair);
    cube("Back", {0, 0.4f, 0}, 0.2f, chair);
    // Moved 30 units up, out of the camera's sight. The rectangle cannot hit it, yet it belongs to
    // the chair and counts for the gizmo's place and for the outlines.
    cube("Far", {0, 0, 0}, 0.2f, chair)->setPosition(0, 30, 0);
    engine.updateNodeIndices();
    lookFrom({0, 4, 8}, Ogre::Vector3::ZERO);

    ASSERT_TRUE(selectionManager->selectInRectangle(Ogre::Vector2(0, 0), Ogre::Vector2(1, 1)));
    const std::vector<Ogre::SceneNode*> selected = selectionManager->getSelectedObjects();

    std::vector<Ogre::SceneNode*> expected;
    // Runs the manager's query again with the volume the rectangle left in it and repeats the
    // selection rules on the result: skip editor objects, take the chair for its parts, keep the
    // first of repeated nodes.
    for (Ogre::MovableObject* object : selectionManager->volumeQuery->execute().movables)
    {
        Ogre::SceneNode* node = object->getParentSceneNode();
        if (!Engine::isUserObject(node))
            continue;
        if (node->getParentSceneNode() == chair)
            node = chair;
        if (std::find(expected.begin(), expected.end(), node) == expected.end())
            expected.push_back(node);
    }
    EXPECT_EQ(expected, selected);
    EXPECT_EQ(101u, selected.size()) << "every cube and the chair once";
    // Compares the gizmo's place with the centre measured from the nodes, so the rectangle's own
    // way of finding it may not drift from that. Leaving out the part 30 units up would show at
    // once.
    expectVectorNear(selectionManager->getSelectionCenter(selected), selectionManager->gizmoRoot->_getDerivedPosition(),
                     1e-4f);
    // 100 + 3, one more part than was in sight: outlines follow the selected subtree and not the
    // hits.
    EXPECT_EQ(103u, selectionManager->getOutlines().sourceCount()) << "the cubes and the chair's three parts";
}

TEST_F(SelectionOutlinesTest, aDragCarriesTheBatchedOutlinesAlongAndAnyOtherMoveRebuildsThem)
{
    std::vector<Ogre::SceneNode*> cubes = grid(LARGE_SELECTION_FROM);
    lookFrom({5, 4, 10}, Ogre::Vector3::ZERO);
    selectionManager->selectObjects(cubes, nullptr, true, true);
    editor.turns(2);
    const SelectionOutlines& outlines = selectionManager->getOutlines();
    Ogre::SceneNode* rest = engine.sceneManager->getSceneNode("SelectionBox_node_gizmo");
    ASSERT_EQ(rest, selectionManager->getOutlineNode()->getParent());
    const unsigned builds = outlines.builds();
    editor.turns(3);
    EXPECT_EQ(builds, outlines.builds()) << "frames without a move build nothing";

    // Twice along the move handle's X arrow, 1.3 units each: the second drag starts where the first left the
    // outlines.
    for (int drag = 1; drag <= 2; ++drag)
    {
        SCOPED_TRACE("drag " + std::to_string(drag));
        const Ogre::Vector3 centre = selectionManager->gizmoRoot->_getDerivedPosition();
        // Repeats the gizmo's on-screen size to find the arrow: 14 % of the image height, kept
        // within 50 to 160 pixels. At 600 pixels it is 84, at 1200 it would be 168 and is cut to
        // 160.
        const float pixels = std::clamp(sceneViewWindow->getImageHeight() * 0.14f, 50.0f, 160.0f);
        // One unit along the camera's right spans so many pixels at the gizmo's depth; the arrow's
        // pixels divided by that give its length in world units.
        const float length =
            pixels / (screenOf(centre + editorCamera->getDerivedRight()) - screenOf(centre)).length();
        // Grabs the arrow a little past its middle and lets go 1.3 units further on the same axis.
        // Both points are projected, so the motion follows the axis on the screen.
        const Ogre::Vector2 a = screenOf(centre + Ogre::Vector3::UNIT_X * 0.55f * length);
        const Ogre::Vector2 b = screenOf(centre + Ogre::Vector3::UNIT_X * (0.55f * length + 1.3f));
        const float x0 = cubes.front()->_getDerivedPosition().x;
        editor.hover(int(a.x), int(a.y));
        editor.motion(int(a.x), int(a.y));
        editor.press(SDL_BUTTON_LEFT, int(a.x), int(a.y));
        for (int step = 1; step <= 4; ++step)
            editor.motion(int(a.x + (b.x - a.x) * step / 4), int(a.y + (b.y - a.y) * step / 4));
        // Hung under the root, the batch is carried by the root's transform; the corners in its
        // buffer stay as they are.
        EXPECT_EQ(selectionManager->gizmoRoot, selectionManager->getOutlineNode()->getParent());
        expectCornersNear(expectedCorners(cubes), batchCorners());
        editor.release(SDL_BUTTON_LEFT, int(b.x), int(b.y));
        editor.turns(2);
        EXPECT_NEAR(1.3f, cubes.front()->_getDerivedPosition().x - x0, 0.05f) << "the drag moved the cubes";
        // Back at rest, the node itself has to keep the distance dragged, since the buffer still
        // holds the places from before the first drag. The second round would show a distance lost
        // or counted twice.
        EXPECT_EQ(rest, selectionManager->getOutlineNode()->getParent());
        EXPECT_EQ(builds, outlines.builds()) << "the drag and its release rebuilt nothing";
        expectCornersNear(expectedCorners(cubes), batchCorners());
    }

    // A move from elsewhere (an inspector edit, an undo) is caught by the next frame.
    cubes[3]->setPosition(cubes[3]->getPosition() + Ogre::Vector3(0, 2, 0));
    editor.turns(1);
    EXPECT_EQ(builds + 1, outlines.builds());
    expectCornersNear(expectedCorners(cubes), batchCorners());
}

TEST_F(SelectionOutlinesTest, theBatchsBuffersHoldTheCurrentSelectionsLinesAndKeepTheirCornersWhileTheCameraSteps)
{
    std::vector<Ogre::SceneNode*> cubes = grid(2 * LARGE_SELECTION_FROM);
    // From the front, right and above every cube shows three faces: six edges of one front face each (its
    // outline) and six of two (the faces' diagonals and the edges between them).
    lookFrom({5, 4, 10}, Ogre::Vector3::ZERO);
    const std::vector<Ogre::SceneNode*> first(cubes.begin(), cubes.begin() + LARGE_SELECTION_FROM);
    const std::vector<Ogre::SceneNode*> second(cubes.begin() + LARGE_SELECTION_FROM, cubes.end());
    auto* outlines = const_cast<SelectionOutlines*>(&selectionManager->getOutlines());
    // Looks the section up on each call, because a rebuild may replace the sections and their
    // data.
    auto corners = [&] { return outlines->getSections()[0]->getRenderOperation()->vertexData; };
    // The index buffer is read as 32-bit values, hence the factor 4 from indices to bytes. An
    // empty section gives an empty list without touching its buffer.
    auto linesOf = [&](int section)
    {
        const Ogre::IndexData* data = outlines->getSections()[section]->getRenderOperation()->indexData;
        std::vector<uint32_t> indices(data->indexCount);
        if (!indices.empty())
            data->indexBuffer->readData(data->indexStart * 4, indices.size() * 4, indices.data());
        return indices;
    };
    // The second selection has as many corners as the first, so leftovers in a reused buffer would
    // not show in the counts, only in the positions.
    for (const std::vector<Ogre::SceneNode*>* chosen : {&first, &second})
    {
        SCOPED_TRACE(chosen == &first ? "the first half" : "the second half");
        selectionManager->selectObjects(*chosen, nullptr, true, true);
        editor.turns(2);
        expectCornersNear(expectedCorners(*chosen), batchCorners());
        ASSERT_EQ(chosen->size() * 8, outlines->vertexCount());
        const unsigned builds = outlines->builds();
        const Ogre::HardwareVertexBuffer* buffer = corners()->vertexBufferBinding->getBuffer(0).get();
        for (int step = 0; step < 2; ++step)
        {
            SCOPED_TRACE("camera step " + std::to_string(step));
            for (int section = 0; section < 2; ++section)
            {
                const std::vector<uint32_t> lines = linesOf(section);
                ASSERT_EQ(chosen->size() * 6 * 2, lines.size()) << "section " << section;
                // Each cube's lines join its own eight corners.
                for (size_t i = 0; i < lines.size(); i += 2)
                {
                    ASSERT_LT(lines[i], outlines->vertexCount());
                    // Source n has the corners 8n to 8n + 7, so the ends 17 and 22 both belong to
                    // cube 2, while 15 and 16 would join two cubes.
                    EXPECT_EQ(lines[i] / 8, lines[i + 1] / 8) << "line " << i / 2 << " of section " << section;
                    EXPECT_NE(lines[i], lines[i + 1]);
                }
            }
            // Small enough that every cube still shows the same three faces; the line counts
            // expected in the next round stay true.
            editorCamera->getParentSceneNode()->translate(0.05f, 0, 0);
            editor.turns(1);
            EXPECT_EQ(builds, outlines->builds()) << "a camera step rebuilds no corner";
            EXPECT_EQ(buffer, corners()->vertexBufferBinding->getBuffer(0).get());
        }
    }
    selectionManager->clearSelection();
    editor.turns(1);
    EXPECT_EQ(0u, outlines->vertexCount());
    EXPECT_TRUE(outlines->getSections().empty());
}

TEST_F(SelectionOutlinesTest, theSceneViewShowsALargeAndASmallSelectionsOutlines)
{
    std::vector<Ogre::SceneNode*> cubes = grid(400);
    lookFrom({0, 5, 5}, Ogre::Vector3::ZERO);
    int width = 0, height = 0;
    // Taken before anything is selected; both later pictures are counted against this one.
    const std::vector<float> none = editor.readSceneView(width, height);
    auto changedPixels = [&](const std::vector<float>& picture)
    {
        size_t changed = 0;
        // Four floats to a pixel. A pixel counts as changed when red and green together move by
        // more than 0.05, for example 0.03 each.
        for (size_t i = 0; i + 3 < picture.size(); i += 4)
            changed += std::abs(picture[i] - none[i]) + std::abs(picture[i + 1] - none[i + 1]) > 0.05f ? 1 : 0;
        return changed;
    };

    selectionManager->selectObjects(cubes, nullptr, true, true);
    editor.turns(2);
    ASSERT_GT(selectionManager->getOutlines().vertexCount(), 0u);
    const size_t large = changedPixels(editor.readSceneView(width, height));
    editor.saveSceneView(screenshotFolder() + "SceneToolsLargeSelectionOutlines.png");

    // Replaces the 400; with two nodes the manager has to drop the batch and go back to helper
    // nodes.
    selectionManager->selectObjects({cubes[0], cubes[210]}, nullptr, true, true);
    editor.turns(2);
    ASSERT_EQ(0u, selectionManager->getOutlines().vertexCount());
    const size_t small = changedPixels(editor.readSceneView(width, height));
    editor.saveSceneView(screenshotFolder() + "SceneToolsSmallSelectionOutlines.png");

    EXPECT_GT(small, 0u) << "two outlines and the gizmo show";
    EXPECT_GT(large, small + 1000) << "four hundred outlines show";
}

// The batch draws each edge of the front faces once, an edge of two front faces with the colour of two blended
// draws, so its picture is the one the per-node wireframes give: 63 cubes (a small selection) against the same
// with a 64th behind the camera (a large one). One cube is mirrored, which turns its winding over.
TEST_F(SelectionOutlinesTest, theBatchedOutlinesLookLikeTheWireframesOfEachNode)
{
    std::vector<Ogre::SceneNode*> cubes = grid(LARGE_SELECTION_FROM - 1);
    Ogre::SceneNode* mirrored = cubes[59]; // in the front row
    // A negative scale on one axis reverses the order of each triangle's corners in the world. A
    // facing test that ignored it would pick this cube's back faces.
    mirrored->setScale(-mirrored->getScale().x, mirrored->getScale().y, mirrored->getScale().z);
    // At z 20 it lies behind a camera that stands at z 2.5 and looks at the origin: it brings the
    // count to 64 without adding an outline to the picture.
    Ogre::SceneNode* hidden = cube("Hidden", {0, 0, 20}, 0.2f);
    // A parallel projection sees every face from one direction: the facing test takes the view's direction.
    for (const bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        selectionManager->clearSelection();
        editorCamera->setProjectionType(orthographic ? Ogre::PT_ORTHOGRAPHIC : Ogre::PT_PERSPECTIVE);
        editorCamera->setOrthoWindowHeight(3.0f);
        lookFrom({0.4f, 2.5f, 2.5f}, Ogre::Vector3::ZERO);
        int width = 0, height = 0;
        const std::vector<float> none = editor.readSceneView(width, height);

        selectionManager->selectObjects(cubes, nullptr, true, true);
        editor.turns(2);
        // Makes sure that this picture comes from the helper nodes; with the batch in both the
        // comparison would be empty.
        ASSERT_EQ(0u, selectionManager->getOutlines().vertexCount());
        const std::vector<float> perNode = editor.readSceneView(width, height);

        std::vector<Ogre::SceneNode*> withHidden = cubes;
        withHidden.push_back(hidden);
        selectionManager->selectObjects(withHidden, nullptr, true, true);
        editor.turns(2);
        const SelectionOutlines& outlines = selectionManager->getOutlines();
        ASSERT_GT(outlines.vertexCount(), 0u);
        // Seen from above and in front, a cube shows its top, its front and maybe one side: each face's two triangles
        // share their diagonal, and faces share edges.
        EXPECT_GT(outlines.singleLines(), 0u);
        // Every source shows at least one face, and the diagonal of a face lies between two front
        // triangles: 64 sources, at least 64 double lines.
        EXPECT_GT(outlines.doubleLines(), outlines.sourceCount() - 1) << "at least each visible diagonal";
        // A cube has 12 edges and 6 diagonals, so 18 is the most it can give to both sections
        // together.
        EXPECT_LE(outlines.singleLines() + outlines.doubleLines(), outlines.sourceCount() * 18);
        const std::vector<float> batched = editor.readSceneView(width, height);
        editor.saveSceneView(screenshotFolder() + "SceneToolsBatchedOutlinesLikeEachNodes" +
                             (orthographic ? "Orthographic" : "") + ".png");

        ASSERT_EQ(perNode.size(), batched.size());
        struct Compared
        {
            size_t outlined = 0, differing = 0;
            double perNode = 0, batched = 0; // the brightness the outlines add
        };
        // Over the picture's pixels from (left, top) to (right, bottom).
        auto compare = [&](int left, int top, int right, int bottom)
        {
            Compared result;
            // The limits are cut to the picture, so a window around a point near the border reads
            // no pixel outside it.
            for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
                for (int x = std::max(0, left); x < std::min(width, right); ++x)
                {
                    const size_t i = (size_t(y) * width + x) * 4;
                    float shown = 0, apart = 0;
                    for (size_t channel = 0; channel < 3; ++channel)
                    {
                        shown += std::abs(perNode[i + channel] - none[i + channel]);
                        apart += std::abs(perNode[i + channel] - batched[i + channel]);
                        // Signed, so the sums weigh how much light the outlines add in all; a line
                        // that is a pixel off raises differing but hardly moves the sum.
                        result.perNode += perNode[i + channel] - none[i + channel];
                        result.batched += batched[i + channel] - none[i + channel];
                    }
                    result.outlined += shown > 0.1f ? 1 : 0;
                    result.differing += apart > 0.15f ? 1 : 0;
                }
            return result;
        };
        const Compared whole = compare(0, 0, width, height);
        ASSERT_GT(whole.outlined, 1000u) << "the cubes' outlines show";
        // Lines drawn once from one end instead of twice from both may end a pixel apart.
        EXPECT_LT(whole.differing, whole.outlined / 10) << whole.differing << " of " << whole.outlined << " differ";
        // Catches a wrong colour of the double lines: two blended draws at alpha 0.5 leave a
        // quarter of the background and a single one leaves half, which the sum tells apart even
        // where lines shift by a pixel.
        EXPECT_NEAR(whole.batched, whole.perNode, 0.03 * whole.perNode);

        // OGRE divides by w when a 4x4 matrix is applied to a Vector3, so the result is already in
        // -1..1.
        const Ogre::Vector3 clip =
            editorCamera->getProjectionMatrix() * (editorCamera->getViewMatrix() * mirrored->_getDerivedPosition());
        // From -1..1 with y up to pixels with y down: x 0.5 gives 0.75 of the width, y 0.5 gives
        // 0.25 of the height.
        const int x = int((clip.x * 0.5f + 0.5f) * width), y = int((0.5f - clip.y * 0.5f) * height);
        const Compared around = compare(x - 12, y - 12, x + 12, y + 12);
        ASSERT_GT(around.outlined, 20u) << "the mirrored cube's outline shows";
        // The whole picture allows a tenth to differ, which one wrong cube among 63 would hardly
        // exceed; hence the window of 24 by 24 pixels around it.
        EXPECT_LT(around.differing, around.outlined / 5) << "the mirrored cube shows its front faces";
    }
    editorCamera->setProjectionType(Ogre::PT_PERSPECTIVE);
}
