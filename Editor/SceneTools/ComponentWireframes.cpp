// The helper wireframes that come from a node's components: collider and obstacle shapes, joint anchors, the
// bones of a skeleton and the wheels of a vehicle.

#include "Editor/SceneTools/HelperWireframes.h"

#include "Editor/SceneTools/SelectionManager.h"

#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/Joint.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Libraries/Procedural/Shapes.h"

#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreMatrix3.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace HelperWireframes
{
namespace
{
const char* const EDITOR_GROUP = "Editor";
// OGRE renders queue groups in ascending order, so points and lines in group 89 are drawn after
// the shapes in group 88.
const Ogre::uint8 SHAPE_QUEUE = 88;
const Ogre::uint8 POINT_QUEUE = 89;

// The node of that name; null for "[None]", an empty name or a node that does not exist.
Ogre::SceneNode* findNode(Ogre::SceneManager* sceneManager, const std::string& name)
{
    // The existence check has to come first, because getSceneNode throws for an unknown name.
    // "[None]" gets no special treatment: it simply is not expected to name a node.
    if (name.empty() || !sceneManager->hasSceneNode(name))
        return nullptr;
    return sceneManager->getSceneNode(name);
}

// A closed triangle mesh of the generator's shape under `meshPrefix`, shown by an entity on a new child of the
// helper node.
Ogre::SceneNode* buildShape(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::SceneNode* helperNode,
                            const std::string& nodePrefix, const std::string& objectPrefix,
                            const Procedural::Mesh& shape, const char* material)
{
    // Made before the check for an empty shape, so callers always get a node and can set its
    // position, rotation and scale without a null test.
    Ogre::SceneNode* shapeNode = createHelperNode(helperNode, helperName(nodePrefix, node->getName()));
    // OGRE refuses to make a mesh of nothing; a shape the generator could not make (a size that is not a number)
    // is drawn as nothing.
    if (shape.positions.empty() || shape.indices.empty())
        return shapeNode;
    // Only a temporary builder: it is never attached to the scene, and convertToMesh copies its
    // geometry into a mesh that outlives it.
    Ogre::ManualObject builder("HelperShapeBuilder");
    builder.begin(material, Ogre::RenderOperation::OT_TRIANGLE_LIST, EDITOR_GROUP);
    for (const Procedural::Vec3& p : shape.positions)
        builder.position(p.x, p.y, p.z);
    for (uint32_t index : shape.indices)
        builder.index(index);
    builder.end();
    Ogre::MeshPtr mesh = builder.convertToMesh(helperName(objectPrefix, node->getName(), "_gizmo_mesh"), "General");
    Ogre::Entity* entity = sceneManager->createEntity(helperName(objectPrefix, node->getName(), "_gizmo_mesh"), mesh);
    // The mesh is made in the group "General" but the material is looked up in "Editor", so the
    // entity is given the material together with its group.
    entity->setMaterialName(material, EDITOR_GROUP);
    entity->setQueryFlags(8);
    entity->setCastShadows(false);
    entity->setRenderQueueGroup(SHAPE_QUEUE);
    shapeNode->attachObject(entity);
    return shapeNode;
}

// A collider of size 0 (a flat floor, a point) still has an outline: each extent is drawn at least this long.
const float THINNEST = 1e-4f;

float drawnExtent(float extent)
{
    // The sign is dropped, so -3 is drawn as 3, and 0 becomes 0.0001. The order of the arguments
    // matters: std::max returns its first argument when the comparison is false, so a value that
    // is not a number passes through and reaches buildShape's check for an empty shape instead of
    // turning into a thin one.
    return std::max(std::abs(extent), THINNEST);
}

// Makes a point list of a single vertex. The scene manager owns the object; the caller attaches
// it, and `point` is read in the frame of the node it is attached to.
Ogre::ManualObject* makePoint(Ogre::SceneManager* sceneManager, const std::string& name, const Ogre::Vector3& point)
{
    Ogre::ManualObject* object = sceneManager->createManualObject(name);
    object->setQueryFlags(8);
    object->setCastShadows(false);
    object->begin("HingeJointMaterial", Ogre::RenderOperation::OT_POINT_LIST, EDITOR_GROUP);
    object->position(point);
    object->end();
    object->setRenderQueueGroup(POINT_QUEUE);
    return object;
}

// The connected anchor in the connected node's frame as it is now, and the anchor in the node's own frame.
void buildJoint(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::SceneNode* helperNode,
                const Joint& joint, const std::string& kind)
{
    // Without the connected node there is no frame for its anchor, and then neither of the two
    // points is drawn.
    Ogre::SceneNode* connected = findNode(sceneManager, joint.connectedObjectName);
    if (!connected)
        return;
    Ogre::ManualObject* first =
        makePoint(sceneManager, helperName(kind + "Obj1_", node->getName()), joint.connectedAnchor);
    Ogre::SceneNode* firstNode = createHelperNode(helperNode, helperName(kind + "1_", node->getName()));
    // The derived setters take world values and work out the local ones against the parent. The
    // node hangs under the helper node but stands where the connected node stands, so the
    // connected anchor can be given in that node's own coordinates.
    firstNode->_setDerivedPosition(connected->_getDerivedPosition());
    firstNode->_setDerivedOrientation(connected->_getDerivedOrientation());
    firstNode->attachObject(first);
    // This child keeps the default transform, so the anchor is read directly in the helper node's
    // frame.
    Ogre::ManualObject* second = makePoint(sceneManager, helperName(kind + "Obj2_", node->getName()), joint.anchor);
    createHelperNode(helperNode, helperName(kind + "2_", node->getName()))->attachObject(second);
}

void buildSkeleton(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::SceneNode* helperNode)
{
    Ogre::SceneNode* boneNode = createHelperNode(helperNode, helperName("skeletonBone_", node->getName()));
    Ogre::ManualObject* object = sceneManager->createManualObject(helperName("boneObj1_", node->getName()));
    object->setQueryFlags(8);
    object->setCastShadows(false);
    object->begin("BoneMaterial", Ogre::RenderOperation::OT_LINE_LIST, EDITOR_GROUP);
    // Adds its vertices to the section that is open on the object, so it has to stay between begin
    // and end.
    addBoneLines(node, node, object);
    object->end();
    object->setRenderQueueGroup(POINT_QUEUE);
    boneNode->attachObject(object);
    boneNode->setPosition(Ogre::Vector3::ZERO);
}

void buildVehicle(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::SceneNode* helperNode,
                  const Vehicle& vehicle)
{
    // The wheel's direction and axle are turned by this inverse before use, which takes them from
    // world axes into the node's axes. The connection point is used unturned, as it is already
    // local.
    const Ogre::Quaternion inverse = node->_getDerivedOrientation().Inverse();
    const float sy = node->_getDerivedScale().y;
    for (const WheelInfo& wheel : vehicle.wheels)
    {
        // Skips just this wheel; the others are still drawn. The node found serves only as a test
        // and is not used for placing anything.
        if (!findNode(sceneManager, wheel.connectedObjectName))
            continue;
        const Ogre::Vector3 c = wheel.connectionPoint;
        Ogre::SceneNode* wheelNode = createHelperNode(helperNode, helperName("vehicleWheel1_", node->getName()));
        wheelNode->attachObject(makePoint(sceneManager, helperName("vehicleWheelObj1_", node->getName()), c));

        Ogre::ManualObject* suspension =
            sceneManager->createManualObject(helperName("vehicleWheelObj2_", node->getName()));
        suspension->setQueryFlags(8);
        suspension->setCastShadows(false);
        suspension->begin("HingeJointMaterial", Ogre::RenderOperation::OT_LINE_LIST, EDITOR_GROUP);
        suspension->position(c);
        // Dividing by the node's y scale cancels the scaling that the line gets when drawn under
        // the node. With a rest length of 0.3 and a y scale of 2, the local length is 0.6 / 2 =
        // 0.3, which shows as 0.6 in the world for a direction along y.
        suspension->position(c + (inverse * wheel.direction) * (2.0f * wheel.suspensionRestLength) / sy);
        suspension->end();
        suspension->setRenderQueueGroup(POINT_QUEUE);
        wheelNode->attachObject(suspension);

        // The wheel's circle stands across its axle.
        const Ogre::Vector3 a = (inverse * wheel.axle).normalisedCopy();
        // Swapping x and z with one sign changed gives a vector at right angles to the axle, as
        // a.x * a.z - a.z * a.x is 0. This needs an axle with some x or z part. For a = (1, 0, 0),
        // b is (0, 0, -1) and e is (0, 1, 0), so the circle lies in the y-z plane.
        const Ogre::Vector3 b = Ogre::Vector3(a.z, 0.0f, -a.x).normalisedCopy();
        const Ogre::Vector3 e = a.crossProduct(b);
        Ogre::Matrix3 turn;
        // The axes become the columns of the matrix, so a point (x, y, 0) turns into x * b + y * e
        // and stays in the wheel's plane. The order b, e, a keeps the system right-handed.
        turn.FromAxes(b, e, a);
        const float r = wheel.radius;
        Ogre::ManualObject* circle =
            sceneManager->createManualObject(helperName("WireframeObject_spotLight_", node->getName()));
        circle->setCastShadows(false);
        circle->begin("HingeJointMaterial", Ogre::RenderOperation::OT_LINE_LIST, EDITOR_GROUP);
        // A line list takes its vertices in pairs, so each call adds both ends of its segment. The
        // angles go straight into cos and sin and are therefore radians.
        forEachCircleSegment(35.0f,
                             [&](float from, float to)
                             {
                                 // Turned first and moved by c afterwards; adding c before the
                                 // turn would swing the centre away from the connection point.
                                 circle->position(turn * Ogre::Vector3(r * std::cos(from), r * std::sin(from), 0.0f) +
                                                  c);
                                 circle->position(turn * Ogre::Vector3(r * std::cos(to), r * std::sin(to), 0.0f) + c);
                             });
        circle->end();
        helperNode->attachObject(circle);
    }
}
}

// Adds helpers under `helperNode` for each component of a type handled below; other types add
// nothing. Two components of one type on a node each get their own helper.
void buildComponentHelpers(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, Ogre::SceneNode* helperNode)
{
    // A node without a game object has no component list, so there is nothing to draw.
    const GameObject* object = asGameObject(node);
    if (!object)
        return;
    // A copy: nothing here changes the list, but the walk must not depend on that.
    const std::vector<Ogre::Component*> components = object->components;
    // The copy holds the same pointers, not copies of the components, so the components must stay
    // alive during the walk.
    for (Ogre::Component* component : components)
    {
        // A disabled component is drawn like an enabled one: its settings still apply when it is switched on.
        const std::string type = component->getComponentTypeName();
        // The type name is what justifies each static_cast below, so a name must be matched only
        // with its own class or a base of it. The three joint kinds share the Joint base, since
        // buildJoint reads only the connected name and the two anchors; the kind just goes into
        // the helper names.
        if (type == CapsuleCollider::COMPONENT_TYPE)
        {
            const auto& capsule = static_cast<const CapsuleCollider&>(*component);
            Procedural::CapsuleParameters shape;
            // Has to be set before the height, which is built from the radius as drawn. A radius
            // of 0.5 and a height of 2 give 2 + 2 * 0.5 = 3 from tip to tip; with height 0 the two
            // hemispheres still leave a visible shape.
            shape.radius = drawnExtent(capsule.radius);
            // The collider's height runs between the hemispheres' centres, the generator's from tip to tip.
            shape.height = std::abs(capsule.height) + 2.0f * shape.radius;
            shape.capRings = 8;
            shape.segments = 16;
            shape.bodyRings = 1;
            Ogre::SceneNode* shapeNode =
                buildShape(sceneManager, node, helperNode, "capsuleCollider_", "CapsuleColliderObject_",
                           Procedural::makeCapsule(shape), "ColliderMaterial");
            // Offset and rotation go on the shape's own node, so the vertices stay centred on the
            // origin and the helper node is not moved for the other components.
            shapeNode->setPosition(capsule.offset);
            shapeNode->setOrientation(capsule.rotation);
        }
        else if (type == BoxCollider::COMPONENT_TYPE)
        {
            const auto& box = static_cast<const BoxCollider&>(*component);
            // A size of (1, 2, 3) makes a box mesh of these lengths, which the node's scale of 2
            // shows as 2 by 4 by 6. A size of 0 ends up 0.0002 thick.
            Procedural::BoxParameters shape{drawnExtent(box.size.x), drawnExtent(box.size.y), drawnExtent(box.size.z)};
            Ogre::SceneNode* shapeNode =
                buildShape(sceneManager, node, helperNode, "boxCollider_", "BoxColliderObject_",
                           Procedural::makeBox(shape), "ColliderMaterial");
            // The size is a half extent.
            shapeNode->setScale(2.0f, 2.0f, 2.0f);
            shapeNode->setPosition(box.offset);
            shapeNode->setOrientation(box.rotation);
        }
        else if (type == SphereCollider::COMPONENT_TYPE)
        {
            const auto& sphere = static_cast<const SphereCollider&>(*component);
            Procedural::SphereParameters shape;
            shape.radius = drawnExtent(sphere.radius);
            shape.rings = 16;
            shape.segments = 16;
            Ogre::SceneNode* shapeNode =
                buildShape(sceneManager, node, helperNode, "sphereCollider_", "SphereColliderObject_",
                           Procedural::makeSphere(shape), "ColliderMaterial");
            // Only the position is set, as a sphere fills the same space however it is turned.
            shapeNode->setPosition(sphere.offset);
        }
        else if (type == "FixedJoint")
            buildJoint(sceneManager, node, helperNode, static_cast<const Joint&>(*component), "fixedJoint");
        else if (type == "HingeJoint")
            buildJoint(sceneManager, node, helperNode, static_cast<const Joint&>(*component), "hingeJoint");
        else if (type == "CharacterJoint")
            buildJoint(sceneManager, node, helperNode, static_cast<const Joint&>(*component), "characterJoint");
        else if (type == SkeletonBone::COMPONENT_TYPE)
        {
            // The other bones draw nothing of their own, so a skeleton is built once, from its
            // root, and not again for each bone.
            if (static_cast<const SkeletonBone&>(*component).isRoot)
                buildSkeleton(sceneManager, node, helperNode);
        }
        else if (type == NavMeshObstacle::COMPONENT_TYPE)
        {
            const auto& obstacle = static_cast<const NavMeshObstacle&>(*component);
            Procedural::BoxParameters shape{drawnExtent(obstacle.size.x), drawnExtent(obstacle.size.y),
                                            drawnExtent(obstacle.size.z)};
            Ogre::SceneNode* shapeNode =
                buildShape(sceneManager, node, helperNode, "navMeshObstacle_", "NavMeshObstacleObject_",
                           Procedural::makeBox(shape), "ObstacleMaterial");
            // The obstacle's size is treated as a half extent like the box collider's: (0.5, 1,
            // 0.5) is shown as 1 by 2 by 1.
            shapeNode->setScale(2.0f, 2.0f, 2.0f);
            shapeNode->setPosition(obstacle.offset);
        }
        else if (type == Vehicle::COMPONENT_TYPE)
            buildVehicle(sceneManager, node, helperNode, static_cast<const Vehicle&>(*component));
    }
}
}
