/*
 * Copies the public fields of a C# script between its managed object and plain C++ values. Reading
 * walks up the object's class chain and chooses the member of ScriptFieldValue by the full name of
 * the managed type; writing finds the field by name and chooses the same way. Vectors go through a
 * boxed copy, and references to game objects are kept as scene node names. The saved values live
 * in ScriptInstance::savedFields, where entries that no longer match the class are dropped before
 * the rest are written.
 */
#include "Engine/Scripting/ScriptRuntime.h"

#include "Engine/Core/CodePageHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"

#include <OgreSceneManager.h>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <set>
#include <utility>

namespace
{
// Must equal the default of ScriptFieldValue::objectName: writeField takes this text to mean that
// no node was chosen.
const char* const noGameObject = "Game Object [None]";

bool isPublicInstanceField(MonoClassField* field)
{
    const uint32_t flags = mono_field_get_flags(field);
    // The access level is a number inside the masked bits, not a flag of its own. Public is 6 and
    // protected is 4, so a plain bit test against 6 would let protected fields through as well.
    return (flags & MONO_FIELD_ATTR_FIELD_ACCESS_MASK) == MONO_FIELD_ATTR_PUBLIC && !(flags & MONO_FIELD_ATTR_STATIC);
}

std::string typeNameOf(MonoClassField* field)
{
    // Mono allocates this name for the caller, so it is copied into a string and then freed.
    char* name = mono_type_get_name(mono_field_get_type(field));
    std::string text = name ? CodePageHelpers::utf8ToAcp(name) : std::string();
    mono_free(name);
    return text;
}

// Reads `count` float components of a vector-valued field through the vector class's own fields.
void readVector(MonoDomain* domain, MonoObject* object, MonoClassField* field, MonoClassField* const* components,
                int count, float* out)
{
    // Boxing copies the whole vector into an object, which the component fields can then be read
    // from. A failed box or an unresolved component leaves that part of `out` at the caller's
    // default.
    MonoObject* boxed = mono_field_get_value_object(domain, field, object);
    for (int i = 0; i < count; ++i)
        if (boxed && components[i])
            mono_field_get_value(boxed, components[i], &out[i]);
}

// Fills a new boxed vector and copies it into the field in one step. If a component field is
// unresolved it returns before that step, so the field never receives half a vector.
void writeVector(MonoDomain* domain, MonoObject* object, MonoClassField* field, MonoClass* vectorClass,
                 MonoClassField* const* components, int count, const float* values)
{
    if (!vectorClass)
        return;
    MonoObject* boxed = mono_object_new(domain, vectorClass);
    if (!boxed)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (!components[i])
            return;
        float value = values[i];
        mono_field_set_value(boxed, components[i], &value);
    }
    // A field of a value type is set from the address of raw data, so the box is opened first.
    mono_field_set_value(object, field, mono_object_unbox(boxed));
}

// Searches depth first and stops at the first match. `start` itself is not compared, and `found`
// keeps its value when nothing matches.
bool findBelow(Ogre::Node* start, MonoObject* gameObject, Ogre::SceneNode*& found)
{
    for (Ogre::Node* child : start->getChildren())
    {
        GameObject* object = asGameObject(child);
        // Comparing addresses is enough because ManagedTwin::create pins each twin, so it does not
        // move.
        if (object && object->gameObjectTwin == gameObject)
        {
            found = object;
            return true;
        }
        // The search also goes below nodes that are not game objects.
        if (findBelow(child, gameObject, found))
            return true;
    }
    return false;
}
}

// Returns an empty list when the script has no managed object or nothing is loaded. A field whose
// type is not handled below is still listed, with default values.
std::vector<ScriptFieldInfo> ScriptRuntime::getScriptFields(ScriptInstance* script) const
{
    std::vector<ScriptFieldInfo> fields;
    if (!script || !script->managedObject || !isLoaded())
        return fields;
    MonoObject* object = script->managedObject;
    // Mono lists just the fields that a class declares itself, so the parents are visited in turn.
    // Fields of the most derived class come first, and a hidden base field appears as a second
    // entry of the same name.
    for (MonoClass* owner = mono_object_get_class(object); owner; owner = mono_class_get_parent(owner))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(owner, &iterator))
        {
            if (!isPublicInstanceField(field))
                continue;
            ScriptFieldInfo info;
            info.name = CodePageHelpers::utf8ToAcp(mono_field_get_name(field));
            info.typeName = typeNameOf(field);
            ScriptFieldValue& value = info.value;
            const std::string& type = info.typeName;
            if (type == "System.Int32")
                mono_field_get_value(object, field, &value.intValue);
            else if (type == "System.Single")
                mono_field_get_value(object, field, &value.floatValue);
            else if (type == "System.Boolean")
            {
                // Mono writes its own boolean type here, so the value is received in that type and
                // then converted.
                MonoBoolean flag = 0;
                mono_field_get_value(object, field, &flag);
                value.boolValue = flag != 0;
            }
            else if (type == "System.String")
            {
                MonoString* text = nullptr;
                mono_field_get_value(object, field, &text);
                if (text)
                {
                    char* utf8 = mono_string_to_utf8(text);
                    value.stringValue = CodePageHelpers::utf8ToAcp(utf8 ? utf8 : "");
                    mono_free(utf8);
                }
            }
            else if (type == "OrvikEngine.GameObject")
            {
                MonoObject* referenced = nullptr;
                mono_field_get_value(object, field, &referenced);
                Ogre::SceneNode* node = nullptr;
                if (referenced && sceneManager)
                    findNodeByGameObject(sceneManager->getRootSceneNode(), referenced, node);
                // With no reference, or a twin that no node in the scene owns, the name stays at
                // its "none" default.
                if (node)
                    value.objectName = node->getName();
            }
            else if (type == "OrvikEngine.Vector2")
                readVector(domain, object, field, vector2Fields, 2, value.vector2Value.ptr());
            else if (type == "OrvikEngine.Vector3")
                readVector(domain, object, field, vector3Fields, 3, value.vector3Value.ptr());
            else if (type == "OrvikEngine.Vector4")
                readVector(domain, object, field, vector4Fields, 4, value.vector4Value.ptr());
            fields.push_back(info);
        }
    }
    return fields;
}

void ScriptRuntime::dropStaleSavedFields(ScriptInstance* script) const
{
    // This check protects the saved values: without a managed object getScriptFields returns an
    // empty list, and the loop below would erase everything.
    if (!script || !script->managedObject || !isLoaded())
        return;
    std::set<std::pair<std::string, std::string>> current;
    for (const ScriptFieldInfo& field : getScriptFields(script))
        current.emplace(field.name, field.typeName);
    for (auto entry = script->savedFields.begin(); entry != script->savedFields.end();)
    {
        // Name and type must both match. A "speed" saved as System.Int32 is dropped once the
        // script declares it as System.Single.
        if (current.count({entry->first, entry->second.typeName}))
            ++entry;
        else
            entry = script->savedFields.erase(entry);
    }
}

void ScriptRuntime::applyScriptFields(ScriptInstance* script) const
{
    dropStaleSavedFields(script);
    writeSavedFields(script);
}

void ScriptRuntime::writeSavedFields(ScriptInstance* script) const
{
    if (!script || !script->managedObject || !isLoaded())
        return;
    for (const auto& entry : script->savedFields)
        writeField(script, entry.second);
}

// Returns false when the field is missing, not public, of another type or of a type not handled
// here, and when a game object reference cannot be resolved; the managed field then keeps its
// current value.
bool ScriptRuntime::writeField(ScriptInstance* script, const ScriptFieldInfo& info) const
{
    if (!script || !script->managedObject || !isLoaded())
        return false;
    MonoObject* object = script->managedObject;
    MonoClass* objectClass = mono_object_get_class(object);
    MonoClassField* field =
        objectClass ? mono_class_get_field_from_name(objectClass, CodePageHelpers::acpToUtf8(info.name).c_str())
                    : nullptr;
    // The lookup takes the first field of that name up the class chain; a base-class field that a derived
    // field of another type hides must not be written with the other type's bytes.
    if (!field || !isPublicInstanceField(field) || typeNameOf(field) != info.typeName)
        return false;
    const ScriptFieldValue& value = info.value;
    const std::string& type = info.typeName;
    if (type == "System.Int32")
    {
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
        mono_field_set_value(object, field,
                             mono_string_new(domain, CodePageHelpers::acpToUtf8(value.stringValue).c_str()));
    else if (type == "OrvikEngine.GameObject")
    {
        // The name is checked first because Ogre's getSceneNode throws for an unknown one.
        if (value.objectName == noGameObject || !sceneManager || !sceneManager->hasSceneNode(value.objectName))
            return false;
        GameObject* node = asGameObject(sceneManager->getSceneNode(value.objectName));
        if (!node || !node->gameObjectTwin)
            return false;
        // A reference field takes the object itself, while the number cases above pass the address
        // of a value.
        mono_field_set_value(object, field, node->gameObjectTwin);
    }
    else if (type == "OrvikEngine.Vector2")
        writeVector(domain, object, field, vector2Class, vector2Fields, 2, value.vector2Value.ptr());
    else if (type == "OrvikEngine.Vector3")
        writeVector(domain, object, field, vector3Class, vector3Fields, 3, value.vector3Value.ptr());
    else if (type == "OrvikEngine.Vector4")
        writeVector(domain, object, field, vector4Class, vector4Fields, 4, value.vector4Value.ptr());
    else
        return false;
    return true;
}

// Handles a node's own scripts before its children. References are resolved by node name, so the
// nodes they point to must already exist with their twins.
void ScriptRuntime::applyNodeScriptFields(Ogre::Node* node) const
{
    if (!node)
        return;
    if (GameObject* object = asGameObject(node))
        for (ScriptInstance* script : object->scriptInstances)
            applyScriptFields(script);
    for (Ogre::Node* child : node->getChildren())
        applyNodeScriptFields(child);
}

void ScriptRuntime::findNodeByGameObject(Ogre::Node* start, MonoObject* gameObject, Ogre::SceneNode*& found)
{
    // Nodes without a twin hold a null gameObjectTwin, so a search for null would match the first
    // of them.
    if (start && gameObject)
        findBelow(start, gameObject, found);
}
