/*
 * Checks the wireframe helpers that the editor draws for nodes: lights, cameras, colliders,
 * joints, wheels and bones. Most tests make nodes in the scene of a running editor session, build
 * the helpers into the fixture's own list and inspect names, line points, bounds and child nodes.
 * Others go through the selection manager, which keeps its helpers in gizmoList, or count coloured
 * pixels in the rendered scene view. A build takes the previous helpers down first, so pointers to
 * helper nodes hold only until the next build or change of selection.
 */
#include "Editor/SceneTools/SceneFixtures.h"
#include "Support/Editor/EditorSession.h"

#include "Editor/SceneTools/HelperWireframes.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreManualObject.h>
#include <OgreMeshManager.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>

namespace
{
// The editor with nothing selected and the helpers of `nodes` built the way the selection builds them.
class HelperWireframesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed start ends SetUp here, and googletest then skips the test body, which could do
        // nothing without an editor.
        ASSERT_TRUE(editor.start());
        editor.turns(2);
        scene = engine.sceneManager;
    }
    // The helpers are nodes in the editor's scene, so they have to go while `editor` still exists;
    // it is destroyed with the fixture afterwards.
    void TearDown() override { HelperWireframes::destroy(scene, helpers); }

    // Takes the old helpers down first, so that `helpers` holds just those of the latest call.
    // Pointers to earlier helpers and their shapes are invalid afterwards.
    void build(const std::vector<Ogre::SceneNode*>& nodes)
    {
        HelperWireframes::destroy(scene, helpers);
        HelperWireframes::build(scene, nodes, helpers);
    }

    // Finds a helper by its parent and returns the first in list order, or null if the node has
    // none. A node selected together with its parent has two, so countEditorChildren is used for
    // that case.
    Ogre::SceneNode* helperOf(Ogre::SceneNode* node) const
    {
        for (Ogre::SceneNode* helper : helpers)
            if (helper->getParent() == node)
                return helper;
        return nullptr;
    }

    // Holds the running editor whose scene the tests fill. It is declared before the raw pointers,
    // which own nothing.
    EditorSession editor;
    Ogre::SceneManager* scene = nullptr;
    std::vector<Ogre::SceneNode*> helpers;
};

// Counts the meshes registered with OGRE by walking the iterator. Compared before and after, the
// number shows whether the helpers leave a mesh behind.
size_t countMeshes()
{
    size_t count = 0;
    for (auto meshes = Ogre::MeshManager::getSingleton().getResourceIterator(); meshes.hasMoreElements();
         meshes.moveNext())
        ++count;
    return count;
}

// The third group starts with the version digit 4 and the fourth with 8, 9, a or b, as a random
// uuid requires. Only lowercase digits match.
const std::string UUID = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
}

TEST_F(HelperWireframesTest, everyHelperIsNamedAfterItsNodeWithAFreshVersion4UuidAndGoesWithTheNextCall)
{
    Ogre::SceneNode* lamp = makeLight(scene, "Lamp", Ogre::Light::LT_POINT);
    Ogre::SceneNode* box = makeBox(scene, "Crate");
    asGameObject(box)->addComponent(new BoxCollider(box));
    // Counted after the crate and its collider are made, so a difference at the end can only come
    // from the helpers.
    const size_t meshesBefore = countMeshes();
    build({lamp, box});
    ASSERT_EQ(2u, helpers.size());

    // Helpers come in the order of the nodes passed in, so the lamp's is at 0 and the crate's at
    // 1.
    const std::regex helperNode("WireframeObject_Lamp_" + UUID + "_gizmo");
    EXPECT_TRUE(std::regex_match(helpers[0]->getName(), helperNode)) << helpers[0]->getName();
    EXPECT_EQ(lamp, helpers[0]->getParent());
    ASSERT_EQ(1u, helpers[0]->numAttachedObjects());
    EXPECT_TRUE(std::regex_match(helpers[0]->getAttachedObject(0)->getName(),
                                 std::regex("WireframeObject_pointLight_Lamp_" + UUID + "_gizmo")));
    EXPECT_TRUE(Engine::isEditorObject(helpers[0]));

    Ogre::SceneNode* crateHelper = helpers[1];
    EXPECT_TRUE(std::regex_match(crateHelper->getAttachedObject(0)->getName(),
                                 std::regex("WireframeObject_mesh_Crate_" + UUID + "_gizmo")));
    // The collider's shape sits on a child node of the helper, while the outline of the crate's
    // mesh is attached to the helper itself.
    ASSERT_EQ(1u, crateHelper->numChildren());
    auto* shapeNode = static_cast<Ogre::SceneNode*>(crateHelper->getChild(0));
    EXPECT_TRUE(std::regex_match(shapeNode->getName(), std::regex("boxCollider_Crate_" + UUID + "_gizmo")));
    auto* shape = static_cast<Ogre::Entity*>(shapeNode->getAttachedObject(0));
    EXPECT_TRUE(std::regex_match(shape->getName(), std::regex("BoxColliderObject_Crate_" + UUID + "_gizmo_mesh")));
    EXPECT_TRUE(
        std::regex_match(shape->getMesh()->getName(), std::regex("BoxColliderObject_Crate_" + UUID + "_gizmo_mesh")));
    // The mesh and its entity share the prefix, never the uuid.
    EXPECT_NE(shape->getName(), shape->getMesh()->getName());
    // Kept as a copy, because the next build destroys the shape and its mesh. The same goes for
    // the helper's name below.
    const std::string meshName = shape->getMesh()->getName();

    // A second build replaces the first: new names, and nothing of the old helpers is left.
    const std::string firstName = helpers[0]->getName();
    build({lamp, box});
    ASSERT_EQ(2u, helpers.size());
    EXPECT_NE(firstName, helpers[0]->getName());
    EXPECT_FALSE(scene->hasSceneNode(firstName));
    // Meshes live in the mesh manager and not in the scene, so removing the entity alone would
    // leave this one registered.
    EXPECT_FALSE(Ogre::MeshManager::getSingleton().resourceExists(meshName, "General"));

    HelperWireframes::destroy(scene, helpers);
    EXPECT_TRUE(helpers.empty());
    EXPECT_EQ(0u, countEditorChildren(lamp, "WireframeObject_"));
    EXPECT_EQ(0u, countEditorChildren(box, "WireframeObject_"));
    const size_t meshesAfter = countMeshes();
    EXPECT_EQ(meshesBefore, meshesAfter);
    // Destroying an empty list again is harmless.
    HelperWireframes::destroy(scene, helpers);
}

TEST_F(HelperWireframesTest, lightAndCameraHelpersKeepTheirSizeInWorldUnits)
{
    Ogre::SceneNode* point = makeLight(scene, "PointLamp", Ogre::Light::LT_POINT);
    // The first argument is the range. With a node scale of 2 the points have to lie at 35 in the
    // node's space to reach 70 in the world.
    static_cast<Ogre::Light*>(point->getAttachedObject(0))->setAttenuation(70.0f, 1.0f, 0.045f, 0.0075f);
    point->setScale(2.0f, 2.0f, 2.0f);
    Ogre::SceneNode* spot = makeLight(scene, "SpotLamp", Ogre::Light::LT_SPOTLIGHT);
    auto* spotLight = static_cast<Ogre::Light*>(spot->getAttachedObject(0));
    spotLight->setAttenuation(10.0f, 1.0f, 0.0f, 0.0f);
    spotLight->setSpotlightOuterAngle(Ogre::Degree(90.0f));
    Ogre::SceneNode* sun = makeLight(scene, "Sun", Ogre::Light::LT_DIRECTIONAL);
    Ogre::SceneNode* cameraNode = scene->getRootSceneNode()->createChildSceneNode("GameCamera");
    Ogre::Camera* camera = scene->createCamera("GameCamera");
    camera->setFOVy(Ogre::Degree(60.0f));
    camera->setNearClipDistance(0.1f);
    camera->setFarClipDistance(100.0f);
    camera->setAspectRatio(0.25f); // never used: the frustum takes the viewport's shape
    cameraNode->attachObject(camera);
    build({point, spot, sun, cameraNode});
    ASSERT_EQ(4u, helpers.size());

    struct Case
    {
        Ogre::SceneNode* node;
        size_t segments;
        float radiusInWorld; // the largest distance of a point from the node's axis z, world units
        const char* material;
    };
    // Segment counts are given as sums of the parts. The spot's radius is 10 × tan(45°) = 10, from
    // a range of 10 and half its outer angle of 90 degrees.
    const Case cases[] = {
        // Three circles of 70 segments, at the attenuation range whatever the node's scale.
        {point, 3 * 70, 70.0f, "LineMaterialYellow_gizmo"},
        // The end circle of 70 segments and four lines; range 10 × tan(90° / 2).
        {spot, 70 + 4, 10.0f, "LineMaterialYellow_gizmo"},
        // A circle of 31 segments and eight arrows, 2.5 across whatever the light.
        {sun, 31 + 8, 2.5f, "LineMaterialYellow_gizmo"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.node->getName());
        Ogre::SceneNode* helper = helperOf(entry.node);
        ASSERT_NE(nullptr, helper);
        ASSERT_EQ(1u, helper->numAttachedObjects());
        auto* lines = static_cast<Ogre::ManualObject*>(helper->getAttachedObject(0));
        ASSERT_EQ(1u, lines->getSections().size());
        EXPECT_EQ(entry.material, lines->getSections()[0]->getMaterialName());
        EXPECT_EQ(Ogre::RenderOperation::OT_LINE_LIST, lines->getSections()[0]->getRenderOperation()->operationType);
        const std::vector<Ogre::Vector3> points = manualObjectPositions(lines);
        // A line list stores both ends of each segment, so the point light's 210 segments give 420
        // points.
        EXPECT_EQ(entry.segments * 2, points.size());
        float radius = 0.0f;
        // Applied to the points by hand, as they are in the node's own space. For the point light
        // 35 × 2 = 70 comes out. Only x and y are measured, which for its three circles is enough
        // to find the full radius.
        const Ogre::Vector3 scale = entry.node->_getDerivedScale();
        for (const Ogre::Vector3& p : points)
            radius = std::max(radius, Ogre::Vector2(p.x * scale.x, p.y * scale.y).length());
        EXPECT_NEAR(entry.radiusInWorld, radius, 1e-3f);
    }
    // The spot's circle lies at the range, the sun's arrows are 10 long.
    for (const Ogre::Vector3& p :
         manualObjectPositions(static_cast<Ogre::ManualObject*>(helperOf(spot)->getAttachedObject(0))))
        EXPECT_TRUE(p.z == 0.0f || std::abs(p.z + 10.0f) < 1e-4f) << p;
    // The arrows run along -Z, so the smallest z is their far end.
    float deepest = 0.0f;
    for (const Ogre::Vector3& p :
         manualObjectPositions(static_cast<Ogre::ManualObject*>(helperOf(sun)->getAttachedObject(0))))
        deepest = std::min(deepest, p.z);
    EXPECT_FLOAT_EQ(-10.0f, deepest);

    // The camera's twelve edges; the far rectangle from the field of view and the current viewport's shape.
    auto* frustum = static_cast<Ogre::ManualObject*>(helperOf(cameraNode)->getAttachedObject(0));
    EXPECT_EQ("LineMaterial_gizmo", frustum->getSections()[0]->getMaterialName());
    const std::vector<Ogre::Vector3> corners = manualObjectPositions(frustum);
    // Twelve edges with two ends each. Index 8 is the first point after four edges and already
    // lies on the far rectangle.
    ASSERT_EQ(24u, corners.size());
    const Ogre::Vector2 screen = UIManager::getScreenSize(nullptr);
    // Half the field of view of 60 degrees, so 100 × tan(30°), about 57.7. The half width is this
    // times the screen's width over its height, not the camera's ratio of 0.25.
    const float halfHeight = 100.0f * std::tan(Ogre::Degree(30.0f).valueRadians());
    // The absolute values of x and y below leave open which corner of the rectangle comes first.
    EXPECT_NEAR(-100.0f, corners[8].z, 1e-3f);
    EXPECT_NEAR(halfHeight, std::abs(corners[8].y), 1e-3f);
    EXPECT_NEAR(halfHeight * screen.x / screen.y, std::abs(corners[8].x), 1e-3f);
}

TEST_F(HelperWireframesTest, collidersAreDrawnInTheNodesSpaceWithTheirOffsetsAndSizes)
{
    Ogre::SceneNode* node = makeEmpty(scene, "Body");
    auto* box = new BoxCollider(node);
    // The size counts from the centre to each side, so 1 makes a box 2 wide. This is why the shape
    // node's scale is expected to be 2.
    box->setSize(Ogre::Vector3(1.0f, 1.0f, 1.0f));
    box->setOffset(Ogre::Vector3(0.0f, 1.0f, 0.0f));
    box->enabled = false; // a disabled collider still shows
    auto* capsule = new CapsuleCollider(node);
    capsule->setRadius(1.0f);
    capsule->setHeight(2.0f);
    capsule->setRotation(Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Z));
    auto* sphere = new SphereCollider(node);
    sphere->setRadius(0.5f);
    sphere->setOffset(Ogre::Vector3(3.0f, 0.0f, 0.0f));
    sphere->setRotation(Ogre::Quaternion(Ogre::Degree(45.0f), Ogre::Vector3::UNIT_X));
    // The list needs its type spelled out, since the pointers have different types. The order of
    // adding decides the order of the shape nodes read below: box, capsule, sphere.
    for (Ogre::Component* component :
         std::initializer_list<Ogre::Component*>{box, capsule, sphere, new MeshCollider(node), new RigidBody(node)})
        asGameObject(node)->addComponent(component);
    build({node});
    Ogre::SceneNode* helper = helperOf(node);
    ASSERT_NE(nullptr, helper);
    // Mesh colliders and rigid bodies have no shape helper.
    ASSERT_EQ(3u, helper->numChildren());

    auto shapeAt = [&](unsigned short index) { return static_cast<Ogre::SceneNode*>(helper->getChild(index)); };
    auto worldSize = [](Ogre::SceneNode* shapeNode)
    {
        // No frame is drawn between the build and this check, so the node's world transform has to
        // be brought up to date by hand before the bounds are asked for.
        shapeNode->_update(true, false);
        auto* entity = static_cast<Ogre::Entity*>(shapeNode->getAttachedObject(0));
        // OGRE pads mesh bounds by 1% of their size on each side.
        return entity->getWorldBoundingBox(true).getSize() / 1.02f;
    };
    Ogre::SceneNode* boxNode = shapeAt(0);
    EXPECT_EQ(0u, boxNode->getName().find("boxCollider_Body_"));
    EXPECT_EQ(Ogre::Vector3(2.0f, 2.0f, 2.0f), boxNode->getScale());
    EXPECT_EQ(Ogre::Vector3(0.0f, 1.0f, 0.0f), boxNode->getPosition());
    EXPECT_TRUE(worldSize(boxNode).positionEquals(Ogre::Vector3(2.0f, 2.0f, 2.0f), 1e-4f));
    auto* boxEntity = static_cast<Ogre::Entity*>(boxNode->getAttachedObject(0));
    EXPECT_EQ(88, boxEntity->getRenderQueueGroup());
    EXPECT_EQ(8u, boxEntity->getQueryFlags());
    EXPECT_EQ("ColliderMaterial", boxEntity->getSubEntity(0)->getMaterialName());

    // Radius 1 and height 2 make a capsule 4 long, turned onto X by the quarter turn about Z.
    Ogre::SceneNode* capsuleNode = shapeAt(1);
    EXPECT_EQ(0u, capsuleNode->getName().find("capsuleCollider_Body_"));
    // 2 + 2 × 1 = 4 along the capsule's own Y axis, and 2 across. The turn carries the 4 from Y to
    // X.
    EXPECT_TRUE(worldSize(capsuleNode).positionEquals(Ogre::Vector3(4.0f, 2.0f, 2.0f), 1e-3f))
        << worldSize(capsuleNode);

    // A sphere takes its offset but not its rotation.
    Ogre::SceneNode* sphereNode = shapeAt(2);
    EXPECT_EQ(0u, sphereNode->getName().find("sphereCollider_Body_"));
    EXPECT_EQ(Ogre::Vector3(3.0f, 0.0f, 0.0f), sphereNode->getPosition());
    // The quarter-right turn of 45 degrees set above would leave a sphere looking the same in
    // shape, so the helper ignores it and keeps its node unturned.
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, sphereNode->getOrientation());
}

TEST_F(HelperWireframesTest, jointsWheelsAndBonesAreDrawnOnlyWhereTheirNodesExist)
{
    Ogre::SceneNode* anchor = makeEmpty(scene, "Anchor");
    anchor->setPosition(5.0f, 0.0f, 0.0f);
    Ogre::SceneNode* body = makeEmpty(scene, "Swing");
    // Names no connected object, so it must add no child to the helper. The count of three below
    // depends on that.
    auto* missing = new FixedJoint(body);
    auto* joint = new FixedJoint(body);
    joint->setConnectedObjectName("Anchor");
    joint->connectedAnchor = Ogre::Vector3(0.0f, 1.0f, 0.0f);
    joint->anchor = Ogre::Vector3(0.0f, -1.0f, 0.0f);
    asGameObject(body)->addComponent(missing);
    asGameObject(body)->addComponent(joint);
    auto* vehicle = new Vehicle(body);
    WheelInfo wheel;
    wheel.connectedObjectName = "Anchor";
    wheel.connectionPoint = Ogre::Vector3(1.0f, 0.0f, 0.0f);
    vehicle->wheels = {wheel, WheelInfo()}; // the second names no node
    asGameObject(body)->addComponent(vehicle);
    // Anchor is not selected itself; it only has to exist in the scene so that the joint and the
    // wheel can find it by name.
    build({body});
    Ogre::SceneNode* helper = helperOf(body);
    ASSERT_NE(nullptr, helper);
    // Two joint nodes for the joint that finds its node, one wheel node; the wheel's circle hangs on the helper.
    ASSERT_EQ(3u, helper->numChildren());
    // The first node of a joint stands at the connected node, here (5, 0, 0), and its lines begin
    // at `connectedAnchor` in that node's space. The second draws the joint's own `anchor`, so
    // swapping the two would show up in the signs of y.
    auto* first = static_cast<Ogre::SceneNode*>(helper->getChild(0));
    EXPECT_EQ(0u, first->getName().find("fixedJoint1_Swing_"));
    EXPECT_TRUE(first->_getDerivedPosition().positionEquals(Ogre::Vector3(5.0f, 0.0f, 0.0f)));
    EXPECT_EQ(Ogre::Vector3(0.0f, 1.0f, 0.0f),
              manualObjectPositions(static_cast<Ogre::ManualObject*>(first->getAttachedObject(0))).at(0));
    auto* second = static_cast<Ogre::SceneNode*>(helper->getChild(1));
    EXPECT_EQ(0u, second->getName().find("fixedJoint2_Swing_"));
    EXPECT_EQ(Ogre::Vector3(0.0f, -1.0f, 0.0f),
              manualObjectPositions(static_cast<Ogre::ManualObject*>(second->getAttachedObject(0))).at(0));
    auto* wheelNode = static_cast<Ogre::SceneNode*>(helper->getChild(2));
    EXPECT_EQ(0u, wheelNode->getName().find("vehicleWheel1_Swing_"));
    ASSERT_EQ(2u, wheelNode->numAttachedObjects());
    // The suspension runs twice the rest length along the wheel's direction.
    const auto suspension = manualObjectPositions(static_cast<Ogre::ManualObject*>(wheelNode->getAttachedObject(1)));
    ASSERT_EQ(2u, suspension.size());
    // The line starts at x = 1, the connection point, and ends 1.2 lower. Twice the rest length
    // being 1.2, the default rest length is 0.6.
    EXPECT_TRUE(suspension[1].positionEquals(Ogre::Vector3(1.0f, -1.2f, 0.0f), 1e-5f)) << suspension[1];
    ASSERT_EQ(1u, helper->numAttachedObjects());
    const auto circle = manualObjectPositions(static_cast<Ogre::ManualObject*>(helper->getAttachedObject(0)));
    // 70 segments with two points each.
    EXPECT_EQ(140u, circle.size());
    for (const Ogre::Vector3& p : circle)
    {
        // Across the axle (X): every point 0.5 from the connection point in the Y-Z plane.
        EXPECT_NEAR(1.0f, p.x, 1e-5f);
        EXPECT_NEAR(0.5f, Ogre::Vector2(p.y, p.z).length(), 1e-5f);
    }

    // A root bone draws lines to every bone node below it, also below nodes without a bone.
    Ogre::SceneNode* hips = makeEmpty(scene, "Hips");
    auto* root = new SkeletonBone(hips);
    root->isRoot = true;
    asGameObject(hips)->addComponent(root);
    // This node has no bone component of its own, so it must not get a line, yet the search has to
    // go through it to reach Spine.
    Ogre::SceneNode* plain = hips->createChildSceneNode("Plain");
    plain->setPosition(0.0f, 1.0f, 0.0f);
    Ogre::SceneNode* spine = plain->createChildSceneNode("Spine");
    spine->setPosition(0.0f, 1.0f, 0.0f);
    asGameObject(spine)->addComponent(new SkeletonBone(spine));
    // Takes down the helpers of the body, so `helper` and the nodes read from it must not be used
    // from here on.
    build({hips});
    Ogre::SceneNode* bones = nullptr;
    // Looked up by the start of its name, since the uuid after it is new each time and the helper
    // may have other children.
    for (Ogre::Node* child : helperOf(hips)->getChildren())
        if (child->getName().find("skeletonBone_Hips_") == 0)
            bones = static_cast<Ogre::SceneNode*>(child);
    ASSERT_NE(nullptr, bones);
    const auto line = manualObjectPositions(static_cast<Ogre::ManualObject*>(bones->getAttachedObject(0)));
    ASSERT_EQ(2u, line.size());
    // The line begins at the bone's direct parent, Plain at y = 1, and not at the root bone. It
    // ends at Spine, 1 + 1 = 2 above the hips.
    EXPECT_TRUE(line[0].positionEquals(Ogre::Vector3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(line[1].positionEquals(Ogre::Vector3(0.0f, 2.0f, 0.0f)));
}

TEST_F(HelperWireframesTest, disabledNodesGetNoHelperAndANodeSelectedWithItsParentGetsTwo)
{
    Ogre::SceneNode* parent = makeBox(scene, "Parent");
    Ogre::SceneNode* child = makeBox(scene, "Child");
    // OGRE refuses to add a node that still has a parent, so the child is taken from the scene
    // root first.
    scene->getRootSceneNode()->removeChild(child);
    parent->addChild(child);
    Ogre::SceneNode* off = makeBox(scene, "Off");
    Ogre::SceneNode* underOff = makeBox(scene, "UnderOff");
    scene->getRootSceneNode()->removeChild(underOff);
    off->addChild(underOff);
    asGameObject(off)->setEnabled(false, true, false, true);
    Ogre::SceneNode* particles = scene->getRootSceneNode()->createChildSceneNode("Sparks");
    particles->attachObject(scene->createParticleSystem("Sparks", 10));
    particles->attachObject(scene->createLight("SparksLight")); // not the first object: no light helper

    build({parent, child, off, particles});
    // The child gets one helper through its parent and one for its own place in the list.
    EXPECT_EQ(2u, countEditorChildren(child, "WireframeObject_"));
    EXPECT_EQ(1u, countEditorChildren(parent, "WireframeObject_"));
    EXPECT_EQ(0u, countEditorChildren(off, "WireframeObject_"));
    EXPECT_EQ(0u, countEditorChildren(underOff, "WireframeObject_"));
    ASSERT_NE(nullptr, helperOf(particles));
    // The helper node exists, but the first object on the node is the particle system, so the
    // light behind it draws nothing.
    EXPECT_EQ(0u, helperOf(particles)->numAttachedObjects());
    // One for the parent, two for the child and one for the particles; the disabled node and its
    // child add none.
    EXPECT_EQ(4u, helpers.size());

    // An empty selection only tears down.
    build({});
    EXPECT_TRUE(helpers.empty());
    EXPECT_EQ(0u, countEditorChildren(child, "WireframeObject_"));
}

TEST_F(HelperWireframesTest, aLightACameraAndAColliderShowTheirHelpersInTheSceneView)
{
    Ogre::SceneNode* lamp = makeLight(scene, "Lamp", Ogre::Light::LT_POINT);
    // Short ranges here and for the camera below keep the helpers small enough to fit into the
    // picture together.
    static_cast<Ogre::Light*>(lamp->getAttachedObject(0))->setAttenuation(2.0f, 1.0f, 0.0f, 0.0f);
    lamp->setPosition(-4.0f, 1.0f, 0.0f);
    Ogre::SceneNode* cameraNode = scene->getRootSceneNode()->createChildSceneNode("GameCamera");
    Ogre::Camera* camera = scene->createCamera("GameCamera");
    camera->setNearClipDistance(0.5f);
    camera->setFarClipDistance(3.0f);
    cameraNode->attachObject(camera);
    cameraNode->setPosition(0.0f, 1.0f, 1.0f);
    Ogre::SceneNode* crate = makeBox(scene, "Crate");
    crate->setPosition(4.0f, 0.5f, 0.0f);
    auto* collider = new BoxCollider(crate);
    collider->setSize(Ogre::Vector3(0.75f, 0.75f, 0.75f));
    collider->setOffset(Ogre::Vector3(0.0f, 0.5f, 0.0f));
    asGameObject(crate)->addComponent(collider);
    build({lamp, cameraNode, crate});

    Ogre::SceneNode* eye = editorCamera->getParentSceneNode();
    // The view is set from above and in front, with the lamp at x = -4, the game camera at 0 and
    // the crate at 4 spread across it.
    eye->setPosition(0.0f, 5.0f, 9.0f);
    eye->lookAt(Ogre::Vector3(0.0f, 0.5f, 0.0f), Ogre::Node::TS_WORLD);
    // The editor has to run some turns after the camera moved, so that the image read back shows
    // the new view.
    editor.turns(3);
    // The two pictures are only saved to look at; the check itself works on the pixels read below.
    editor.saveWindow(screenshotFolder() + "SceneTools-HelperWireframes.png");
    editor.saveSceneView(screenshotFolder() + "SceneTools-HelperWireframes-SceneView.png");

    // The helpers draw: the collider's green lines and the lamp's yellow circles show in the scene image.
    int width = 0, height = 0;
    const std::vector<float> pixels = editor.readSceneView(width, height);
    size_t green = 0, yellow = 0;
    // Four floats make a pixel, and the alpha at i + 3 is not used. The condition stops before an
    // incomplete pixel at the end.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        const float r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        // Green needs red below 0.35 and yellow needs it above 0.6, so no pixel counts for both.
        if (g > 0.6f && r < 0.35f && b < 0.35f)
            ++green;
        if (r > 0.6f && g > 0.6f && b < 0.3f)
            ++yellow;
    }
    // A lower bound instead of an exact count, because the number of pixels a thin line covers
    // depends on the size of the view.
    EXPECT_GT(green, 50u);
    EXPECT_GT(yellow, 50u);
}

TEST_F(HelperWireframesTest, theSelectionShowsItsHelpersAndDeleteLeavesNoneBehind)
{
    Ogre::SceneNode* crate = makeBox(scene, "Crate");
    asGameObject(crate)->addComponent(new BoxCollider(crate));
    Ogre::SceneNode* lamp = makeLight(scene, "Lamp", Ogre::Light::LT_SPOTLIGHT);
    static_cast<Ogre::Light*>(lamp->getAttachedObject(0))->setAttenuation(10.0f, 1.0f, 0.0f, 0.0f);
    static_cast<Ogre::Light*>(lamp->getAttachedObject(0))->setCastShadows(false);
    // With false as the second argument the node replaces the selection; with true, as for the
    // lamp, it is added to it. This test leaves the fixture's own `helpers` empty.
    selectionManager->selectObject(crate, false, true);
    selectionManager->selectObject(lamp, true, true);
    ASSERT_EQ(2u, selectionManager->gizmoList.size());
    EXPECT_EQ(1u, countEditorChildren(crate, "WireframeObject_Crate_"));
    EXPECT_EQ(1u, countEditorChildren(lamp, "WireframeObject_Lamp_"));

    // Deselecting the lamp takes its helper away and rebuilds the crate's.
    const std::string crateHelper = selectionManager->gizmoList[0]->getName();
    // The same call that added the lamp takes it out again, as it is already selected.
    selectionManager->selectObject(lamp, true, true);
    ASSERT_EQ(1u, selectionManager->gizmoList.size());
    EXPECT_EQ(0u, countEditorChildren(lamp, "WireframeObject_"));
    // A changed name proves that the whole list was rebuilt and not just shortened by the lamp's
    // entry.
    EXPECT_NE(crateHelper, selectionManager->gizmoList[0]->getName());

    // Delete takes the selection's helpers down with the nodes, and none is left behind in the scene.
    const std::string helperName = selectionManager->gizmoList[0]->getName();
    editor.window->deleteSelection();
    // The editor runs on before the checks, so that anything still refreshing the selection would
    // also show up here.
    editor.turns(2);
    EXPECT_FALSE(scene->hasSceneNode("Crate"));
    EXPECT_TRUE(selectionManager->gizmoList.empty());
    EXPECT_FALSE(scene->hasSceneNode(helperName));
}

TEST_F(HelperWireframesTest, degenerateCollidersDrawAFlatOrPointOutlineAndTheirNodesCanBeSelected)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        // A std::function and not a plain function pointer, because the case with `nan` captures a
        // variable.
        std::function<Ogre::Component*(Ogre::SceneNode*)> make;
        bool drawn;
        Ogre::Vector3 size; // world units of the outline, before OGRE's padding
    } cases[] = {
        {"a flat floor box",
         [](Ogre::SceneNode* n)
         {
             auto* c = new BoxCollider(n);
             c->setSize({10, 0, 10});
             return c;
         },
         true, {20, 0, 20}},
        {"a box of size 0",
         [](Ogre::SceneNode* n)
         {
             auto* c = new BoxCollider(n);
             c->setSize({0, 0, 0});
             return c;
         },
         true, {0, 0, 0}},
        {"a box of negative size",
         [](Ogre::SceneNode* n)
         {
             auto* c = new BoxCollider(n);
             c->setSize({-1, 2, 3});
             return c;
         },
         true, {2, 4, 6}},
        {"a box that is not a number",
         [nan](Ogre::SceneNode* n)
         {
             auto* c = new BoxCollider(n);
             // Written straight to the field and not through setSize, so the value reaches the
             // helper as it is.
             c->size = {nan, 1, 1};
             return c;
         },
         false, {}},
        {"a sphere of radius 0",
         [](Ogre::SceneNode* n)
         {
             auto* c = new SphereCollider(n);
             c->setRadius(0);
             return c;
         },
         true, {0, 0, 0}},
        {"a sphere of negative radius",
         [](Ogre::SceneNode* n)
         {
             auto* c = new SphereCollider(n);
             c->setRadius(-0.5f);
             return c;
         },
         true, {1, 1, 1}},
        {"a capsule of radius 0",
         [](Ogre::SceneNode* n)
         {
             auto* c = new CapsuleCollider(n);
             c->setRadius(0);
             c->setHeight(2);
             return c;
         },
         true, {0, 2, 0}},
        {"a capsule of radius and height 0",
         [](Ogre::SceneNode* n)
         {
             auto* c = new CapsuleCollider(n);
             c->setRadius(0);
             c->setHeight(0);
             return c;
         },
         true, {0, 0, 0}},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The counter keeps the names apart, since a scene manager does not accept two nodes of
        // the same name.
        Ogre::SceneNode* node = makeEmpty(scene, "Degenerate" + std::to_string(index++));
        asGameObject(node)->addComponent(c.make(node));
        // Selecting builds the helpers, so a mesh that cannot be made from such sizes would throw
        // here. With false the node of the case before drops out, which leaves one entry in
        // gizmoList.
        ASSERT_NO_THROW(selectionManager->selectObject(node, false, true));
        EXPECT_EQ(std::vector<Ogre::SceneNode*>{node}, selectionManager->getSelectedObjects());
        ASSERT_EQ(1u, selectionManager->gizmoList.size());
        Ogre::SceneNode* helper = selectionManager->gizmoList[0];
        ASSERT_EQ(1u, helper->numChildren());
        auto* shapeNode = static_cast<Ogre::SceneNode*>(helper->getChild(0));
        // The shape node is made even when nothing can be drawn; it then just carries no object.
        ASSERT_EQ(c.drawn ? 1u : 0u, shapeNode->numAttachedObjects());
        if (!c.drawn)
            continue;
        // World transforms are brought up to date by hand, and the division removes OGRE's padding
        // as in worldSize above. A size of 0 stays 0 either way.
        shapeNode->_update(true, false);
        const Ogre::Vector3 size =
            static_cast<Ogre::Entity*>(shapeNode->getAttachedObject(0))->getWorldBoundingBox(true).getSize() / 1.02f;
        EXPECT_TRUE(size.positionEquals(c.size, 1e-3f)) << size;
        EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z));
    }
    // Clears the selection, which takes the last helper down; this too must get by without
    // throwing.
    ASSERT_NO_THROW(selectionManager->selectObject(nullptr, false, true));
}

TEST_F(HelperWireframesTest, takingTheHelpersDownKeepsTheOrderOfTheNodesOwnChildren)
{
    Ogre::SceneNode* node = makeBox(scene, "Parent");
    asGameObject(node)->addComponent(new BoxCollider(node));
    // The helper becomes the first child of the node, in front of the three that follow.
    build({node});
    ASSERT_NE(nullptr, helperOf(node));
    // Children that came after the helper, as a node made while its parent is selected does.
    std::vector<Ogre::SceneNode*> children;
    for (const char* name : {"First", "Second", "Third"})
    {
        Ogre::SceneNode* child = makeEmpty(scene, name);
        // A new node already has a parent, which it must leave before it can be added below
        // `node`.
        child->getParent()->removeChild(child);
        node->addChild(child);
        children.push_back(child);
    }
    HelperWireframes::destroy(scene, helpers);
    ASSERT_EQ(3u, node->numChildren());
    // A removal that filled the gap with the last child would turn helper, First, Second, Third
    // into Third, First, Second. Closing the gap keeps the three in the order in which they were
    // added.
    for (unsigned short i = 0; i < 3; ++i)
        EXPECT_EQ(children[i], node->getChild(i)) << i;
}
