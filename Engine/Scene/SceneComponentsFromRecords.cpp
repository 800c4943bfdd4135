/*
 * Turns the stored components and scripts of one node's record into live objects on the game
 * object that the node already is. assembleNodes calls both methods for each node after the whole
 * hierarchy is attached, scripts first and components second. By then the name map is filled, so
 * the names that joints, bones and script fields store can be resolved to nodes made later in the
 * file too. Components are built, filled and added here, but their onSceneStart runs in a later
 * pass; script instances are created at once when their class is found.
 */
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scene/RecordConversions.h"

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
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/PhysicsRecordChecks.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreLogManager.h>
#include <OgreSceneNode.h>

namespace
{
// The component's own lookup finds no GUID for an asset the database does not know (yet); the stored one is
// kept then, so a save does not drop it.
void keepStoredGuid(std::string& guid, const std::string& stored)
{
    // A GUID that the lookup did find wins over the stored one: with G stored, an empty result
    // becomes G, while a found H stays H.
    if (guid.empty())
        guid = stored;
}

// What the three joint kinds store alike; the connected node is the one this build made for the stored name.
template <class Record> void loadJointBase(Joint& joint, const Record& record, const NodeNameMap& names)
{
    // A node whose name was already taken is created under another name. Copying the stored text
    // would then tie the joint to the older node of that name, or to none.
    joint.setConnectedObjectName(resolveNodeReference(record.connectedObjectName, names));
    joint.anchor = toOgre(record.anchor);
    joint.connectedAnchor = toOgre(record.connectedAnchor);
    joint.linkedBodiesCollision = record.linkedBodiesCollision;
}
}

// The node must be a game object, since the cast below is used without a test. Components are
// appended kind by kind in a fixed order, and those already on the object stay. That order does
// not decide the start order: startComponents makes a pass for rigid bodies and then one for the
// rest. Nothing here deletes a component; each pointer is handed over by addComponent.
void SceneSerializer::LoadNodeComponents(Ogre::SceneNode* node, const SSceneNode& record, const NodeNameMap& names)
{
    GameObject* object = asGameObject(node);
    // Shared by the physics checks below, which also get the record's name, so a warning can say
    // which object it is about.
    const PhysicsRecordWarning warn = [](const std::string& text) { engine.report(Engine::ReportWarning, text); };
    // Makes room once for everything this record adds. An object with 1 component whose record has
    // 1 rigid body and 2 box colliders asks for 4 places. A new component kind should add its list
    // to the sum; leaving it out costs a reallocation, not correctness.
    object->components.reserve(object->components.size() + record.audioSources.size() + record.audioListeners.size() +
                               record.rigidBodies.size() + record.meshColliders.size() +
                               record.capsuleColliders.size() + record.boxColliders.size() +
                               record.sphereColliders.size() + record.skeletonBones.size() +
                               record.hingeJoints.size() + record.fixedJoints.size() +
                               record.characterJoints.size() + record.animationLists.size() +
                               record.navMeshAgents.size() + record.navMeshObstacles.size() + record.vehicles.size());

    for (const SAudioSource& source : record.audioSources)
    {
        auto* component = new AudioSource(node);
        // The GUID and the stored name are resolved together, so the resulting path can differ
        // from source.fileName.
        const std::string clip = resolveAssetReference(source.fileGuid, source.fileName);
        component->playOnStart = source.playOnStart;
        component->setLoop(source.loop);
        component->setFileName(clip);
        // Set after setFileName and without a condition, so the component ends up with the stored
        // GUID whatever the setter left there. Bones and animations differ: they keep a GUID their
        // own lookup finds.
        component->fileGuid = source.fileGuid;
        component->setEnabled(source.enabled);
        component->setVolume(source.volume);
        component->setMinDistance(source.minDistance);
        component->setMaxDistance(source.maxDistance);
        component->setIs2D(source.is2D);
        object->addComponent(component);
    }
    for (const SAudioListener& listener : record.audioListeners)
    {
        auto* component = new AudioListener(node);
        component->setEnabled(listener.enabled);
        component->setVolume(listener.volume);
        object->addComponent(component);
    }
    // Taken by value, unlike the audio records above: the check gets a copy it may change, while
    // the scene's record stays as it was read. The other loops that call checkPhysicsRecord do the
    // same.
    for (SRigidBody body : record.rigidBodies)
    {
        checkPhysicsRecord(body, record.name, warn);
        auto* component = new RigidBody(node);
        component->setMass(body.mass);
        component->setFreezePositionX(body.freezePositionX);
        component->setFreezePositionY(body.freezePositionY);
        component->setFreezePositionZ(body.freezePositionZ);
        component->setFreezeRotationX(body.freezeRotationX);
        component->setFreezeRotationY(body.freezeRotationY);
        component->setFreezeRotationZ(body.freezeRotationZ);
        component->setIsKinematic(body.isKinematic);
        component->isStatic = body.isStatic;
        component->useOwnGravity = body.useOwnGravity;
        component->setGravity(toOgre(body.gravity));
        component->setFriction(body.friction);
        component->setBounciness(body.bounciness);
        component->setLinearDamping(body.linearDamping);
        component->setAngularDamping(body.angularDamping);
        component->setEnabled(body.enabled);
        object->addComponent(component);
    }
    for (const SMeshCollider& collider : record.meshColliders)
    {
        // This loop reads only three flags and no numbers, so it needs neither a physics check nor
        // a copy.
        auto* component = new MeshCollider(node);
        component->setConvex(collider.convex);
        component->setIsTrigger(collider.isTrigger);
        component->setEnabled(collider.enabled);
        object->addComponent(component);
    }
    for (SCapsuleCollider collider : record.capsuleColliders)
    {
        checkPhysicsRecord(collider, record.name, warn);
        // Radius and height go in through the constructor, so the check has to come before this
        // line and not just before the setters.
        auto* component = new CapsuleCollider(node, collider.radius, collider.height);
        component->setPlacement(toOgre(collider.offset), toOgre(collider.rotation), collider.isTrigger);
        component->setEnabled(collider.enabled);
        object->addComponent(component);
    }
    for (SBoxCollider collider : record.boxColliders)
    {
        checkPhysicsRecord(collider, record.name, warn);
        auto* component = new BoxCollider(node, toOgre(collider.size));
        component->setPlacement(toOgre(collider.offset), toOgre(collider.rotation), collider.isTrigger);
        component->setEnabled(collider.enabled);
        object->addComponent(component);
    }
    for (SSphereCollider collider : record.sphereColliders)
    {
        checkPhysicsRecord(collider, record.name, warn);
        auto* component = new SphereCollider(node, collider.radius);
        // No rotation is taken from a sphere's record. setPlacement wants offset, rotation and
        // trigger flag together, so the component is handed the rotation it already has.
        component->setPlacement(toOgre(collider.offset), component->rotation, collider.isTrigger);
        component->setEnabled(collider.enabled);
        object->addComponent(component);
    }
    for (const SSkeletonBone& bone : record.skeletonBones)
    {
        auto* component = new SkeletonBone(node);
        const std::string rootNode = resolveNodeReference(bone.rootNodeName, names);
        const std::string model = resolveAssetReference(bone.modelGuid, bone.modelPath);
        component->boneIndex = bone.boneIndex;
        component->boneName = bone.boneName;
        // The letters do not pair up the same way throughout: A is the bind value for position and
        // rotation but the initial value for scale, and B is the reverse. Code that writes these
        // records has to use the same pairing, or a save and load would swap the two poses.
        component->bindPosition = toOgre(bone.positionA);
        component->initialPosition = toOgre(bone.positionB);
        component->initialScale = toOgre(bone.scaleA);
        component->bindScale = toOgre(bone.scaleB);
        component->bindOrientation = toOgre(bone.rotationA);
        component->initialOrientation = toOgre(bone.rotationB);
        component->setModelFileName(model);
        // Has to follow setModelFileName, whose lookup may leave the GUID empty. Filled in
        // earlier, the stored GUID could be overwritten by that lookup.
        keepStoredGuid(component->modelGuid, bone.modelGuid);
        component->setRootNodeName(rootNode);
        component->setEnabled(bone.enabled);
        component->isRoot = bone.boneFlag;
        object->addComponent(component);
    }
    for (SHingeJoint joint : record.hingeJoints)
    {
        checkPhysicsRecord(joint, record.name, warn);
        auto* component = new HingeJoint(node);
        // Gets the checked copy, so the anchors come from the same record that the limits below
        // are read from. The template needs only the same field names in the three joint records,
        // not a common base.
        loadJointBase(*component, joint, names);
        component->axis = toOgre(joint.axis);
        component->limitMin = joint.lowerLimit;
        component->limitMax = joint.upperLimit;
        component->setEnabled(joint.enabled);
        object->addComponent(component);
    }
    for (SFixedJoint joint : record.fixedJoints)
    {
        checkPhysicsRecord(joint, record.name, warn);
        auto* component = new FixedJoint(node);
        loadJointBase(*component, joint, names);
        component->setEnabled(joint.enabled);
        object->addComponent(component);
    }
    for (SCharacterJoint joint : record.characterJoints)
    {
        checkPhysicsRecord(joint, record.name, warn);
        auto* component = new CharacterJoint(node);
        loadJointBase(*component, joint, names);
        component->limitMin = toOgre(joint.limitMin);
        component->limitMax = toOgre(joint.limitMax);
        component->spareVector1 = toOgre(joint.auxVector1);
        component->spareVector2 = toOgre(joint.auxVector2);
        component->setEnabled(joint.enabled);
        object->addComponent(component);
    }
    for (const SAnimationList& list : record.animationLists)
    {
        auto* component = new AnimationList(node);
        component->setFbxFileName(resolveAssetReference(list.modelGuid, list.modelPath));
        keepStoredGuid(component->fbxGuid, list.modelGuid);
        component->defaultAnimation = list.defaultAnimation;
        component->playAtStart = list.playAtStart;
        component->setEnabled(list.enabled);
        // Each clip has its own file and GUID, so an animation can come from another file than the
        // list's model. Clips are added in stored order.
        for (const SAnimationData& clip : list.animations)
        {
            component->addAnimation(clip.name, resolveAssetReference(clip.fileGuid, clip.fileName), clip.startFrame,
                                    clip.endFrame, clip.loop, clip.speed);
            // Relies on addAnimation having put its clip at the end, so back() is the clip just
            // added. The call must stay directly behind it, before another clip is appended.
            keepStoredGuid(component->animations.back().fbxGuid, clip.fileGuid);
        }
        object->addComponent(component);
    }
    for (const SNavMeshAgent& agent : record.navMeshAgents)
    {
        auto* component = new NavMeshAgent(node);
        component->setAcceleration(agent.acceleration);
        component->setHeight(agent.height);
        component->setRadius(agent.radius);
        component->setSpeed(agent.speed);
        component->setEnabled(agent.enabled);
        component->setRotationSpeed(agent.rotationSpeed);
        object->addComponent(component);
    }
    for (const SNavMeshObstacle& obstacle : record.navMeshObstacles)
    {
        // The obstacle is only set up here. BuildScene starts it after loading the navigation
        // mesh: through startObstacles in the editor, or through startComponents with all other
        // components in a running game.
        auto* component = new NavMeshObstacle(node);
        component->size = toOgre(obstacle.size);
        component->offset = toOgre(obstacle.offset);
        // Applied as saved: an obstacle the user switched off stays off.
        component->setEnabled(obstacle.enabled);
        object->addComponent(component);
    }
    // The copy takes the wheel list with it, so whatever the check changes in a wheel is what the
    // loop below reads.
    for (SVehicle vehicle : record.vehicles)
    {
        checkPhysicsRecord(vehicle, record.name, warn);
        auto* component = new Vehicle(node);
        for (const SWheelInfo& stored : vehicle.wheels)
        {
            WheelInfo wheel;
            wheel.connectedObjectName = stored.connectedObjectName;
            wheel.radius = stored.radius;
            wheel.width = stored.width;
            wheel.suspensionStiffness = stored.suspensionStiffness;
            wheel.suspensionDamping = stored.suspensionDamping;
            wheel.suspensionCompression = stored.suspensionCompression;
            wheel.suspensionRestLength = stored.suspensionRestLength;
            wheel.friction = stored.friction;
            wheel.rollInfluence = stored.rollInfluence;
            wheel.direction = toOgre(stored.direction);
            wheel.axle = toOgre(stored.axle);
            wheel.connectionPoint = toOgre(stored.connectionPoint);
            wheel.isFrontWheel = stored.isFrontWheel;
            // Wheels follow the record's order. The local is copied in, so each round starts from
            // a new WheelInfo.
            component->wheels.push_back(wheel);
        }
        component->axis = toOgre(vehicle.axis);
        component->invertForward = vehicle.invertForward;
        component->setEnabled(vehicle.enabled);
        object->addComponent(component);
    }
}

// Runs before LoadNodeComponents for the same node, so a script instance created here does not yet
// find the components of this record on its object. Values are only gathered in savedFields;
// BuildScene has the script runtime apply them once the scene is complete, and calls Start after
// that in a running game.
void SceneSerializer::LoadNodeScripts(Ogre::SceneNode* node, const SSceneNode& record, const NodeNameMap& names)
{
    // Most nodes have no script; finding the game object is the first touch of the node in this pass.
    if (record.scripts.empty())
        return;
    GameObject* object = asGameObject(node);
    for (const SMonoScript& stored : record.scripts)
    {
        auto* script = new ScriptInstance(node);
        script->enabled = stored.enabled;
        script->className = stored.className;
        for (const SMonoFieldInfo& info : stored.fields)
        {
            // Looks the field up by name and creates it if it is new. If a record holds the same
            // name twice, the later one wins: speed 1 followed by speed 2 leaves 2.
            ScriptFieldInfo& field = script->savedFields[info.name];
            field.name = info.name;
            field.typeName = info.typeName;
            // The value members are filled whatever typeName says, so no type is interpreted here
            // and an unknown type name loses nothing. A new kind of value needs its own line in
            // this block.
            field.value.stringValue = info.stringValue;
            field.value.boolValue = info.boolValue;
            field.value.intValue = info.intValue;
            field.value.floatValue = info.floatValue;
            // This text names a node, so it goes through the name map like a joint's connected
            // object; the plain string value above is copied untouched.
            field.value.objectName = resolveNodeReference(info.objectValue, names);
            field.value.vector2Value = Ogre::Vector2(info.vector2Value.x, info.vector2Value.y);
            field.value.vector3Value = toOgre(info.vector3Value);
            field.value.vector4Value =
                Ogre::Vector4(info.vector4Value.x, info.vector4Value.y, info.vector4Value.z, info.vector4Value.w);
        }
        // The stored name is in the system's ANSI code page, while the lookup is given UTF-8. In
        // code page 1252 an é is one byte and in UTF-8 two, so the raw bytes would not match such
        // a class name. Only the lookup uses the converted text; script->className keeps the
        // stored bytes.
        if (engine.scriptRuntime)
            script->scriptClass = engine.scriptRuntime->findScriptClass(CodePageHelpers::acpToUtf8(stored.className));
        // Comes after the saved fields are filled, so they are in place when the instance is
        // created. A class that is not found is no error: the load goes on without an instance,
        // and a warning is written if a log exists.
        if (script->scriptClass)
            script->createInstance();
        else if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
            log->logWarning("SceneSerializer: the script " + stored.className + " of " + node->getName() +
                            " is not compiled; it is kept with its saved values");
        // Done with or without an instance, so a script that does not compile at the moment stays
        // on the object together with its values.
        object->scriptInstances.push_back(script);
    }
}
