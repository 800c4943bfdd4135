/*
 * Copies a scene node with its subtree, attached objects, scripts and components, and then repairs
 * the references inside the copy. `duplicateSceneNode` is the entry point: it refuses nodes that
 * cannot be copied, has `cloneSceneNodeTree` build the new nodes, and finishes with
 * `remapClonedReferences`. The two stages share `cloneNameMap`, which links each source node's
 * name to the name of its copy. It is emptied at the start of every duplication and must be
 * complete before the remapping runs. Script copies get a new managed object, into which the saved
 * field values are written through Mono.
 */
#include "Engine/Core/Engine.h"

#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/ComponentCopies.h"
#include "Engine/Core/ObjectCopies.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
// A new managed vector with the given components, unboxed so it can be written into a value-type field.
void* newManagedVector(MonoClass* vectorClass, MonoClassField* const* fields, const float* values, int count)
{
    // On any missing piece the result is null and the caller leaves the managed field as it was,
    // so a half-filled vector is never written.
    if (!vectorClass || !scriptDomain)
        return nullptr;
    MonoObject* boxed = mono_object_new(scriptDomain, vectorClass);
    if (!boxed)
        return nullptr;
    for (int index = 0; index < count; ++index)
    {
        if (!fields[index])
            return nullptr;
        // For a value-type field Mono takes a pointer to the value, hence the local variable.
        float value = values[index];
        mono_field_set_value(boxed, fields[index], &value);
    }
    return mono_object_unbox(boxed);
}

// Writes a saved field value into the managed object, by the field's managed type name.
void writeSavedField(MonoObject* object, const ScriptFieldInfo& info, Ogre::SceneManager* sceneManager)
{
    // Mono looks names up as UTF-8, so the saved name is converted first.
    MonoClassField* field =
        mono_class_get_field_from_name(mono_object_get_class(object), CodePageHelpers::acpToUtf8(info.name).c_str());
    if (!field)
        return; // the class no longer declares it: the record is still kept
    const ScriptFieldValue& value = info.value;
    const std::string& type = info.typeName;
    // Without a script runtime the vector classes are unknown, so vector fields are skipped while
    // the other types are still written. A type name that matches no branch writes nothing.
    ScriptRuntime* runtime = engine.scriptRuntime;
    if (type == "System.Int32")
    {
        // Mono copies as many bytes as the managed field is wide, so each value first goes into a
        // local of exactly that type.
        int32_t number = value.intValue;
        mono_field_set_value(object, field, &number);
    }
    else if (type == "System.Single")
    {
        float number = value.floatValue;
        mono_field_set_value(object, field, &number);
    }
    else if (type == "System.Boolean")
    {
        MonoBoolean flag = value.boolValue ? 1 : 0;
        mono_field_set_value(object, field, &flag);
    }
    else if (type == "System.String")
    {
        // A string is a reference type, so the object pointer itself is passed instead of the
        // address of a local.
        MonoString* text = mono_string_new(scriptDomain, CodePageHelpers::acpToUtf8(value.stringValue).c_str());
        mono_field_set_value(object, field, text);
    }
    else if (type == "OrvikEngine.GameObject")
    {
        // References are saved as node names. The existence test comes first because OGRE's
        // getSceneNode throws for an unknown name; a reference that cannot be resolved, or whose
        // object has no managed twin, is not written.
        if (!sceneManager || !sceneManager->hasSceneNode(value.objectName))
            return;
        GameObject* referenced = asGameObject(sceneManager->getSceneNode(value.objectName));
        if (referenced && referenced->gameObjectTwin)
            mono_field_set_value(object, field, referenced->gameObjectTwin);
    }
    else if (runtime && type == "OrvikEngine.Vector2")
    {
        // The order of the values must match that of the runtime's field array, as the two are
        // paired by index.
        const float values[2] = {value.vector2Value.x, value.vector2Value.y};
        if (void* vector = newManagedVector(runtime->vector2Class, runtime->vector2Fields, values, 2))
            mono_field_set_value(object, field, vector);
    }
    else if (runtime && type == "OrvikEngine.Vector3")
    {
        const float values[3] = {value.vector3Value.x, value.vector3Value.y, value.vector3Value.z};
        if (void* vector = newManagedVector(runtime->vector3Class, runtime->vector3Fields, values, 3))
            mono_field_set_value(object, field, vector);
    }
    else if (runtime && type == "OrvikEngine.Vector4")
    {
        const float values[4] = {value.vector4Value.x, value.vector4Value.y, value.vector4Value.z,
                                 value.vector4Value.w};
        if (void* vector = newManagedVector(runtime->vector4Class, runtime->vector4Fields, values, 4))
            mono_field_set_value(object, field, vector);
    }
}

// Covers plain values held by the node itself. Name, alias and transform are set in
// `cloneSceneNodeTree`, and attached objects, scripts and components have copy functions of their
// own. A new setting on the node has to be added here, or duplicates will lose it.
void copyNodeSettings(const GameObject& from, GameObject& to)
{
    to.skinnedMeshIndex = from.skinnedMeshIndex;
    to.nodeAnimationIndex = from.nodeAnimationIndex;
    to.skinnedMeshModelPath = from.skinnedMeshModelPath;
    to.nodeAnimationModelPath = from.nodeAnimationModelPath;
    to.skinnedModelRoot = from.skinnedModelRoot;
    to.enabledSelf = from.enabledSelf;
    to.prefabGuid = from.prefabGuid;
    to.prefabPath = from.prefabPath;
    to.lightmapStatic = from.lightmapStatic;
    to.navigationStatic = from.navigationStatic;
    // Saved with the scene like the settings above; a copy that lost them would save differently from its
    // source.
    to.batchingStatic = from.batchingStatic;
    to.tag = from.tag;
    to.layer = from.layer;
    to.skinnedMeshModelGuid = from.skinnedMeshModelGuid;
    to.nodeAnimationModelGuid = from.nodeAnimationModelGuid;
    to.sourceModelPath = from.sourceModelPath;
    to.sourceModelGuid = from.sourceModelGuid;
}
}

// Returns the top node of the copy, or null when the node is refused. With a null parent the copy
// becomes a sibling of its source.
Ogre::SceneNode* Engine::duplicateSceneNode(Ogre::SceneNode* node, Ogre::SceneNode* parent)
{
    cloneNameMap.clear();
    GameObject* source = asGameObject(node);
    if (!source)
        return nullptr;
    // A user-interface canvas is never duplicated.
    if (source->numAttachedObjects() > 0 && source->getAttachedObject(0)->getMovableType() == "UICanvas")
        return nullptr;
    // The scene's root has no parent to hold its copy.
    if (!parent && !source->getParentSceneNode())
        return nullptr;

    GameObject* copy = asGameObject(cloneSceneNodeTree(source, parent));
    copy->setEnabled(source->active, true, false, true);
    // Set after `setEnabled`, which was given the source's `active` state, so that the copy ends
    // with the source's own flag whatever that call left in it.
    copy->enabledSelf = source->enabledSelf;
    // Has to wait until the whole subtree is copied, since a component may name a node that is
    // cloned after its own.
    remapClonedReferences(copy);
    updateNodeIndices();
    return copy;
}

Ogre::SceneNode* Engine::cloneSceneNodeTree(Ogre::SceneNode* node, Ogre::SceneNode* parent)
{
    Ogre::SceneManager* manager = node->getCreator();
    GameObject* result = nullptr;
    // A stack: the last pair is taken next and a node's children are pushed in reverse, so the copies are made
    // in pre-order.
    std::vector<std::pair<GameObject*, Ogre::SceneNode*>> work{{asGameObject(node), parent}};
    std::vector<GameObject*> children;
    std::unordered_set<const Ogre::Node*> copies;
    while (!work.empty())
    {
        // The pair is copied out of the vector, so it stays valid after pop_back and after the
        // later pushes.
        auto [source, copyParent] = work.back();
        work.pop_back();

        // Copies are never copied again: with a parent inside the copied subtree they would show up among
        // the sources' children and the copy would never end.
        children.clear();
        // The children are gathered before this node's copy is made. If A with child B is
        // duplicated under B, the copy of A is already among B's children when B is reached, and
        // `copies` filters it out. Editor objects are left out together with everything below
        // them.
        for (Ogre::Node* child : source->getChildren())
        {
            GameObject* childObject = asGameObject(child);
            if (childObject && !isEditorObject(childObject) && copies.count(childObject) == 0)
                children.push_back(childObject);
        }

        // Node names must be unique within a scene manager, so the copy gets a generated one and
        // carries the source's alias over separately.
        const std::string name = generateUniqueName(manager, "Clone_");
        cloneNameMap[source->getName()] = name;
        // The parent is null only for the top node, and only when the caller gave none; each later
        // entry was pushed with the copy of its own parent.
        Ogre::SceneNode* holder = copyParent ? copyParent : source->getParentSceneNode();
        GameObject* copy =
            asGameObject(holder->createChildSceneNode(name, source->getPosition(), source->getOrientation()));
        copies.insert(copy);
        copy->setAlias(source->getAlias());
        copy->setScale(source->getScale());
        if (!result)
            result = copy;
        copyNodeSettings(*source, *copy);

        // Only the first attached object is copied.
        if (source->numAttachedObjects() > 0)
            copyAttachedObject(source->getAttachedObject(0), copy);
        for (ScriptInstance* script : source->scriptInstances)
            copyScriptInstance(script, copy);
        for (Ogre::Component* component : source->components)
            copyComponent(component, copy);

        // With children B and C, C is pushed first, so B and its whole subtree are copied before
        // C.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            work.emplace_back(*child, copy);
    }
    return result;
}

void Engine::copyAttachedObject(Ogre::MovableObject* source, Ogre::SceneNode* target)
{
    ObjectCopies::copyAttachedObject(source, target);
}

void Engine::copyComponent(Ogre::Component* source, Ogre::SceneNode* target)
{
    ComponentCopies::copyComponent(source, asGameObject(target));
}

// Builds a new instance of the same script class on the target. The class is set before
// `createInstance`, and the fields are written afterwards because they need the managed object.
// The finished copy is added to the node's script list last.
void Engine::copyScriptInstance(ScriptInstance* source, Ogre::SceneNode* target)
{
    GameObject* owner = asGameObject(target);
    if (!source || !owner)
        return;
    auto* copy = new ScriptInstance(owner);
    copy->scriptClass = source->scriptClass;
    copy->enabled = source->enabled;
    copy->createInstance();
    for (const auto& [key, info] : source->savedFields)
    {
        copy->savedFields[key] = info;
        // Without a managed object (no class, or no script host) the records alone are kept.
        if (copy->managedObject)
            writeSavedField(copy->managedObject, info, owner->getCreator());
    }
    owner->scriptInstances.push_back(copy);
}

void Engine::remapClonedReferences(Ogre::SceneNode* copy)
{
    // A name without an entry is returned unchanged. If a door and the frame it hinges on are
    // copied together, the new door is joined to the new frame; if only the door is copied, it
    // stays joined to the original frame.
    auto remap = [this](const std::string& name)
    {
        const auto found = cloneNameMap.find(name);
        return found != cloneNameMap.end() && !found->second.empty() ? found->second : name;
    };
    // An explicit stack visits the copy and everything below it. Each component is reached once,
    // so no name is mapped twice.
    std::vector<Ogre::Node*> work{copy};
    while (!work.empty())
    {
        GameObject* node = asGameObject(work.back());
        work.pop_back();
        if (!node)
            continue;
        for (Ogre::Component* component : node->components)
        {
            // The type name decides the static_cast, so each branch must cast to the class whose
            // COMPONENT_TYPE it compared. Any other component that refers to nodes by name needs a
            // branch here to follow the copies.
            const std::string type = component->getComponentTypeName();
            if (type == SkeletonBone::COMPONENT_TYPE)
            {
                auto* bone = static_cast<SkeletonBone*>(component);
                bone->rootNodeName = remap(bone->rootNodeName);
            }
            else if (type == HingeJoint::COMPONENT_TYPE)
            {
                auto* joint = static_cast<HingeJoint*>(component);
                joint->setConnectedObjectName(remap(joint->getConnectedObjectName()));
            }
            else if (type == FixedJoint::COMPONENT_TYPE)
            {
                auto* joint = static_cast<FixedJoint*>(component);
                joint->setConnectedObjectName(remap(joint->getConnectedObjectName()));
            }
            else if (type == CharacterJoint::COMPONENT_TYPE)
            {
                auto* joint = static_cast<CharacterJoint*>(component);
                joint->setConnectedObjectName(remap(joint->getConnectedObjectName()));
            }
            else if (type == Vehicle::COMPONENT_TYPE)
            {
                // A vehicle holds one object name per wheel, so each is remapped separately.
                for (WheelInfo& wheel : static_cast<Vehicle*>(component)->wheels)
                    wheel.connectedObjectName = remap(wheel.connectedObjectName);
            }
        }
        const auto& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            work.push_back(*child);
    }
}
