/*
 * Turns a menu choice into a component attached to a node. addTo() checks that the node is a game
 * object, create() makes the component, and the box, sphere and capsule colliders and the obstacle
 * take their dimensions from the mesh on the node itself. Labels and type names come from a table
 * indexed by the enum, so the enum, the table and the switch in create() must change together.
 */
#include "Editor/Shell/AddComponentCommand.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioListener.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Services/Engine.h"
#include "Engine/Import/ModelMeshInfo.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace AddComponentCommand
{
namespace
{
// The type name is held as a pointer to the component class's own string. The table then needs
// only its address, and the text is read when typeName() is called, so it does not matter which
// source file's statics are initialised first.
struct KindInfo
{
    const char* label;
    const std::string* typeName;
};

// Rows must stand in the enum's order, since the kind's number is the index. The compiler rejects
// a row too many, but a missing one would leave null pointers at the end.
const KindInfo KINDS[KIND_COUNT] = {
    {"Audio Source", &AudioSource::COMPONENT_TYPE},         {"Audio Listener", &AudioListener::COMPONENT_TYPE},
    {"Rigidbody", &RigidBody::COMPONENT_TYPE},              {"Vehicle", &Vehicle::COMPONENT_TYPE},
    {"Box Collider", &BoxCollider::COMPONENT_TYPE},         {"Sphere Collider", &SphereCollider::COMPONENT_TYPE},
    {"Capsule Collider", &CapsuleCollider::COMPONENT_TYPE}, {"Mesh Collider", &MeshCollider::COMPONENT_TYPE},
    {"Fixed Joint", &FixedJoint::COMPONENT_TYPE},           {"Hinge Joint", &HingeJoint::COMPONENT_TYPE},
    {"Character Joint", &CharacterJoint::COMPONENT_TYPE},   {"NavMesh Agent", &NavMeshAgent::COMPONENT_TYPE},
    {"NavMesh Obstacle", &NavMeshObstacle::COMPONENT_TYPE}, {"Animation", &AnimationList::COMPONENT_TYPE},
};

// Looks at the first attached object alone: an entity that sits behind a light, say, is not found.
// The type test is what makes the static_cast below valid.
Ogre::Entity* firstEntity(Ogre::SceneNode* node)
{
    if (node->numAttachedObjects() == 0 || node->getAttachedObject(0)->getMovableType() != "Entity")
        return nullptr;
    return static_cast<Ogre::Entity*>(node->getAttachedObject(0));
}

// The entity's object-space bounds; false for a null or infinite box, whose centre means nothing, so the
// component keeps its defaults.
bool meshBounds(Ogre::SceneNode* node, Ogre::Vector3& halfSize, Ogre::Vector3& centre, float& radius,
                float& height)
{
    Ogre::Entity* entity = firstEntity(node);
    if (!entity)
        return false;
    const Ogre::AxisAlignedBox& box = entity->getBoundingBox();
    if (!box.isFinite())
        return false;
    // A box from (-1, 0, -1) to (3, 2, 1) gives the half size (2, 1, 1), the centre (1, 1, 0) and
    // the height 2.
    halfSize = (box.getMaximum() - box.getMinimum()) * 0.5f;
    centre = (box.getMaximum() + box.getMinimum()) * 0.5f;
    radius = entity->getBoundingRadius();
    height = box.getMaximum().y - box.getMinimum().y;
    return true;
}

// Uses the first descendant entity whose mesh came from a model file and gives the list one
// starting clip from that file. The list belongs to the given node, not to the descendant, and is
// allocated only after a match, so the null return leaves nothing to free.
Ogre::Component* createAnimationList(Ogre::SceneNode* node)
{
    std::vector<Ogre::SceneNode*> descendants;
    Engine::collectChildNodes(node, descendants);
    for (Ogre::SceneNode* descendant : descendants)
    {
        Ogre::Entity* entity = firstEntity(descendant);
        if (!entity || !entity->getMesh() || !ModelMeshInfo::isFromModel(entity->getMesh().get()))
            continue;
        const std::string modelFile = entity->getMesh()->getOrigin();
        AnimationList* list = new AnimationList(node);
        list->setFbxFileName(modelFile);
        list->addAnimation("Default", modelFile, 0, 25, false, 1.0f);
        return list;
    }
    return nullptr;
}

Ogre::Component* create(Ogre::SceneNode* node, ComponentKind kind)
{
    Ogre::Vector3 halfSize, centre;
    float radius = 0.0f, height = 0.0f;
    // When this is false, halfSize and centre were never set, so each case must test it before
    // reading them.
    const bool fitted = meshBounds(node, halfSize, centre, radius, height);
    switch (kind)
    {
    case ComponentKind::AudioSource: return new AudioSource(node);
    case ComponentKind::AudioListener: return new AudioListener(node);
    case ComponentKind::RigidBody: return new RigidBody(node);
    case ComponentKind::Vehicle: return new Vehicle(node);
    case ComponentKind::BoxCollider:
    {
        auto* collider = new BoxCollider(node);
        if (fitted)
        {
            // Half extents go in, not full ones: a mesh 4 units wide passes 2.
            collider->setSize(halfSize);
            collider->setOffset(centre);
        }
        return collider;
    }
    case ComponentKind::SphereCollider:
    {
        auto* collider = new SphereCollider(node);
        if (fitted)
        {
            collider->setRadius(radius * 0.5f);
            collider->setOffset(centre);
        }
        return collider;
    }
    case ComponentKind::CapsuleCollider:
    {
        auto* collider = new CapsuleCollider(node);
        if (fitted)
        {
            collider->setRadius(radius * 0.5f);
            collider->setHeight(height);
            collider->setOffset(centre);
        }
        return collider;
    }
    case ComponentKind::MeshCollider: return new MeshCollider(node);
    case ComponentKind::FixedJoint: return new FixedJoint(node);
    case ComponentKind::HingeJoint: return new HingeJoint(node);
    case ComponentKind::CharacterJoint: return new CharacterJoint(node);
    case ComponentKind::NavMeshAgent: return new NavMeshAgent(node);
    case ComponentKind::NavMeshObstacle:
    {
        auto* obstacle = new NavMeshObstacle(node);
        if (fitted)
        {
            obstacle->size = halfSize;
            obstacle->offset = centre;
        }
        return obstacle;
    }
    case ComponentKind::Animation: return createAnimationList(node);
    }
    // Reached only by a value outside the enum, as each kind returns within the switch.
    return nullptr;
}
}

const char* menuLabel(ComponentKind kind)
{
    return KINDS[size_t(kind)].label;
}

// The characters belong to the component class's string, so callers must not free them. The index
// is not checked: kind has to be one of the enum's values.
const char* typeName(ComponentKind kind)
{
    return KINDS[size_t(kind)].typeName->c_str();
}

// The node is tested before create() runs, so that no component is allocated without an object to
// hold it.
Ogre::Component* addTo(Ogre::SceneNode* node, ComponentKind kind)
{
    GameObject* object = asGameObject(node);
    if (!object)
        return nullptr;
    Ogre::Component* component = create(node, kind);
    if (!component)
        return nullptr;
    object->addComponent(component);
    // An obstacle gets its start call here, once it is in the object's list; the other kinds get
    // none from this function.
    if (kind == ComponentKind::NavMeshObstacle)
        component->onSceneStart();
    return component;
}
}
