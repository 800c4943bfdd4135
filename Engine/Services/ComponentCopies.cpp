/*
 * Rebuilds a component on another object, choosing the copy function by the component's type name.
 * A copy function casts the source to its concrete type, constructs a new component for the
 * target, carries the settings over and returns it; copyComponent then adds it to the target. The
 * copy functions test neither their pointers nor the type, so they rely on copyComponent's null
 * check and on the table pairing each name with the right function.
 */
#include "Engine/Services/ComponentCopies.h"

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
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace
{
// Holds what the four collider copies share. The shape's own values and the enabled flag stay with
// the callers, which set the flag after this call.
void copyColliderPlacement(const Collider& from, Collider& to)
{
    to.setOffset(from.offset);
    to.setRotation(from.rotation);
    to.setIsTrigger(from.isTrigger);
}

Ogre::Component* copyAudioSource(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<AudioSource*>(source);
    auto* to = new AudioSource(target);
    to->setFileName(from->fileName);
    // Written after setFileName, so the GUID ends up as the source's whatever the setter does with
    // it.
    to->fileGuid = from->fileGuid;
    to->playOnStart = from->playOnStart;
    to->setLoop(from->loop);
    to->setEnabled(from->enabled);
    to->setVolume(from->volume);
    to->setMinDistance(from->minDistance);
    to->setMaxDistance(from->maxDistance);
    to->setIs2D(from->is2D);
    return to;
}

Ogre::Component* copyAudioListener(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<AudioListener*>(source);
    auto* to = new AudioListener(target);
    to->setEnabled(from->enabled);
    to->setVolume(from->volume);
    return to;
}

Ogre::Component* copyRigidBody(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<RigidBody*>(source);
    auto* to = new RigidBody(target);
    // Where a setter exists it is used instead of a field write, so that any work tied to the
    // value is done for the new body too. isStatic and useOwnGravity are written directly.
    to->setMass(from->getMass());
    to->setFreezePositionX(from->freezePositionX);
    to->setFreezePositionY(from->freezePositionY);
    to->setFreezePositionZ(from->freezePositionZ);
    to->setFreezeRotationX(from->freezeRotationX);
    to->setFreezeRotationY(from->freezeRotationY);
    to->setFreezeRotationZ(from->freezeRotationZ);
    to->setIsKinematic(from->isKinematic);
    to->isStatic = from->isStatic;
    // The scene file saves these too; a copy that lost them would behave unlike its source.
    to->useOwnGravity = from->useOwnGravity;
    to->setGravity(from->gravity);
    to->setFriction(from->friction);
    to->setBounciness(from->bounciness);
    to->setLinearDamping(from->linearDamping);
    to->setAngularDamping(from->angularDamping);
    // Comes last, so that setEnabled meets a body whose other settings are already in place.
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copyMeshCollider(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<MeshCollider*>(source);
    auto* to = new MeshCollider(target);
    to->setConvex(from->convex);
    // Both arguments are passed as their Collider base, so one helper serves every shape.
    copyColliderPlacement(*from, *to);
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copyCapsuleCollider(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<CapsuleCollider*>(source);
    auto* to = new CapsuleCollider(target);
    to->setHeight(from->height);
    to->setRadius(from->radius);
    copyColliderPlacement(*from, *to);
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copyBoxCollider(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<BoxCollider*>(source);
    auto* to = new BoxCollider(target);
    to->setSize(from->size);
    copyColliderPlacement(*from, *to);
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copySphereCollider(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<SphereCollider*>(source);
    auto* to = new SphereCollider(target);
    to->setRadius(from->radius);
    copyColliderPlacement(*from, *to);
    to->setEnabled(from->enabled);
    return to;
}

// The bind and the initial transforms are separate sets of values, and both are carried over. The
// bone's index and name stay unchanged, so the copy stands for the same bone of the same model as
// its source.
Ogre::Component* copySkeletonBone(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<SkeletonBone*>(source);
    auto* to = new SkeletonBone(target);
    to->bindPosition = from->bindPosition;
    to->initialPosition = from->initialPosition;
    to->bindScale = from->bindScale;
    to->initialScale = from->initialScale;
    to->bindOrientation = from->bindOrientation;
    to->initialOrientation = from->initialOrientation;
    to->boneIndex = from->boneIndex;
    to->boneName = from->boneName;
    to->setModelFileName(from->modelFileName);
    // The model may not be loaded now; the saved link must not be lost with it.
    to->modelGuid = from->modelGuid;
    to->setRootNodeName(from->rootNodeName);
    to->isRoot = from->isRoot;
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copyAnimationList(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<AnimationList*>(source);
    auto* to = new AnimationList(target);
    to->defaultAnimation = from->defaultAnimation;
    to->setFbxFileName(from->fbxFileName);
    to->fbxGuid = from->fbxGuid;
    to->playAtStart = from->playAtStart;
    to->setEnabled(from->enabled);
    // Clips are added in the source's order, so a clip keeps its position in the list.
    for (const AnimationData& clip : from->animations)
    {
        to->addAnimation(clip.name, clip.fbxFileName, clip.startFrame, clip.endFrame, clip.loop, clip.speed);
        // addAnimation takes no GUID, so it is filled in afterwards on the last entry. This relies
        // on addAnimation appending exactly one clip at the end: with clips A and B, back() is A
        // in the first pass and B in the second.
        to->animations.back().fbxGuid = clip.fbxGuid;
    }
    return to;
}

// What every joint holds; the enabled flag is set by each copy last.
void copyJointSettings(const Joint* from, Joint* to)
{
    to->anchor = from->anchor;
    to->connectedAnchor = from->connectedAnchor;
    // The connected object is held by name, so the copy names the same object as the source. If a
    // joint tied to "Door" is duplicated together with the door, the new joint still says "Door".
    to->setConnectedObjectName(from->getConnectedObjectName());
    to->linkedBodiesCollision = from->linkedBodiesCollision;
}

// copyJointSettings sees only the Joint part of both objects; what the hinge adds, its axis and
// limits, has to be copied here.
Ogre::Component* copyHingeJoint(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<HingeJoint*>(source);
    auto* to = new HingeJoint(target);
    copyJointSettings(from, to);
    to->axis = from->axis;
    to->limitMin = from->limitMin;
    to->limitMax = from->limitMax;
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copyFixedJoint(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<FixedJoint*>(source);
    auto* to = new FixedJoint(target);
    copyJointSettings(from, to);
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copyCharacterJoint(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<CharacterJoint*>(source);
    auto* to = new CharacterJoint(target);
    copyJointSettings(from, to);
    to->spareVector1 = from->spareVector1;
    to->spareVector2 = from->spareVector2;
    // The limits go straight into the fields, with no clamping or reordering, so the copy has
    // exactly the source's pair.
    to->limitMin = from->limitMin;
    to->limitMax = from->limitMax;
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copyNavMeshAgent(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<NavMeshAgent*>(source);
    auto* to = new NavMeshAgent(target);
    to->setAcceleration(from->acceleration);
    to->setHeight(from->height);
    to->setRadius(from->radius);
    to->setRotationSpeed(from->rotationSpeed);
    to->setSpeed(from->speed);
    // The copy gets the source's target position itself, not one shifted by the distance between
    // the two objects.
    to->setTargetPosition(from->getTargetPosition());
    to->setEnabled(from->enabled);
    return to;
}

Ogre::Component* copyNavMeshObstacle(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<NavMeshObstacle*>(source);
    auto* to = new NavMeshObstacle(target);
    to->setEnabled(from->enabled);
    to->size = from->size;
    to->offset = from->offset;
    return to;
}

Ogre::Component* copyVehicle(Ogre::Component* source, GameObject* target)
{
    auto* from = static_cast<Vehicle*>(source);
    auto* to = new Vehicle(target);
    to->setEnabled(from->enabled);
    to->tuning = from->tuning;
    to->axis = from->axis;
    to->invertForward = from->invertForward;
    // The final count is known, so one allocation is enough: for four wheels, room for four is
    // made before the first push_back.
    to->wheels.reserve(from->wheels.size());
    // Each WheelInfo is copied whole, so a field added to it later comes along by itself. A new
    // field that points to something owned by one vehicle would need clearing here, as bulletWheel
    // does.
    for (const WheelInfo& wheel : from->wheels)
    {
        to->wheels.push_back(wheel);
        to->wheels.back().bulletWheel = nullptr; // the source's Bullet wheel belongs to the source's vehicle
    }
    return to;
}

using CopyFunction = Ogre::Component* (*)(Ogre::Component*, GameObject*);

// Maps a component's type name to its copy function. A new component type needs an entry here as
// well as a function; without the entry copyComponent skips it.
const std::unordered_map<std::string, CopyFunction>& copyFunctions()
{
    // Built on the first call and kept until the program ends, so the returned reference and
    // iterators into the table stay valid. Waiting for that call also avoids depending on the
    // order in which the source files' static objects are initialised.
    static const std::unordered_map<std::string, CopyFunction> functions = {
        {AudioSource::COMPONENT_TYPE, copyAudioSource},
        {AudioListener::COMPONENT_TYPE, copyAudioListener},
        {RigidBody::COMPONENT_TYPE, copyRigidBody},
        {MeshCollider::COMPONENT_TYPE, copyMeshCollider},
        {CapsuleCollider::COMPONENT_TYPE, copyCapsuleCollider},
        {BoxCollider::COMPONENT_TYPE, copyBoxCollider},
        {SphereCollider::COMPONENT_TYPE, copySphereCollider},
        {SkeletonBone::COMPONENT_TYPE, copySkeletonBone},
        {AnimationList::COMPONENT_TYPE, copyAnimationList},
        {HingeJoint::COMPONENT_TYPE, copyHingeJoint},
        {FixedJoint::COMPONENT_TYPE, copyFixedJoint},
        {CharacterJoint::COMPONENT_TYPE, copyCharacterJoint},
        {NavMeshAgent::COMPONENT_TYPE, copyNavMeshAgent},
        {NavMeshObstacle::COMPONENT_TYPE, copyNavMeshObstacle},
        {Vehicle::COMPONENT_TYPE, copyVehicle},
    };
    return functions;
}
}

namespace ComponentCopies
{
void copyComponent(Ogre::Component* source, GameObject* target)
{
    if (!source || !target)
        return;
    // The name must match exactly. A source reporting HingeJoint::COMPONENT_TYPE finds
    // copyHingeJoint, whereas a name that is not in the table gives end(). Both calls to
    // copyFunctions() return the same map, so comparing their iterators is valid.
    const auto found = copyFunctions().find(source->getComponentTypeName());
    if (found == copyFunctions().end())
        return;
    // The copy is complete before it is added, and the source is not read again afterwards, so the
    // source may already belong to the target. Nothing here keeps or deletes the new component; it
    // is handed to the target.
    target->addComponent(found->second(source, target));
}
}
