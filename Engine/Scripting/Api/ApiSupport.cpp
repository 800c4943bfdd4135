/*
 * Converts between the script API's managed arguments and the engine's native objects, and refuses
 * values the engine cannot take. A twin's field gives a native address directly, while asset and
 * pass wrappers hold links that ResourceLinks resolves at each call, so a wrapper may outlive its
 * resource and then reads null. Refusals and stale wrappers end in reportError, and the caller
 * gets true, null or an empty string to stop on. The field handles and the script domain are
 * shared state set elsewhere; the helpers that create managed objects return null without a
 * domain.
 */
#include "Engine/Scripting/Api/ApiSupport.h"

#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scripting/Api/ResourceLinks.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreMaterial.h>
#include <OgreTechnique.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace API
{
void reportError(const char* callName, const std::string& reason)
{
    const std::string text = std::string(callName) + ": " + reason;
    // Without a script runtime the text goes to the default sink, so an error raised then is not
    // lost.
    if (ScriptRuntime* runtime = engine.scriptRuntime)
        runtime->log(ScriptRuntime::LogError, text);
    else
        ScriptRuntime::defaultLogSink(ScriptRuntime::LogError, text);
}

namespace
{
std::string describe(float value)
{
    // C#'s NaN has its sign bit set, which the stream would print as "-nan".
    if (std::isnan(value))
        return "nan";
    // The stream's default of six significant digits is enough for a message: 0.1f reads "0.1" and
    // 1234567 reads "1.23457e+06". Infinity reads "inf".
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string describe(const Vector3& v)
{
    return "(" + describe(v.x) + ", " + describe(v.y) + ", " + describe(v.z) + ")";
}

// Printed in the managed order, w last, so that the message shows the value as the script holds
// it.
std::string describe(const Quaternion& q)
{
    return "(" + describe(q.x) + ", " + describe(q.y) + ", " + describe(q.z) + ", " + describe(q.w) + ")";
}
}

bool refuseNonFinite(const char* callName, const Vector3& value)
{
    // Each component is tested by itself, because a length can overflow for a finite vector: the
    // square of 1e30 is beyond the range of a float.
    if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z))
        return false;
    reportError(callName, "the vector is not finite: " + describe(value) + "; nothing is changed");
    return true;
}

bool refuseNonFinite(const char* callName, const char* what, float value)
{
    if (std::isfinite(value))
        return false;
    reportError(callName, std::string("the ") + what + " is not finite: " + describe(value) + "; nothing is changed");
    return true;
}

bool refuseNonRotation(const char* callName, const Quaternion& value)
{
    // One number covers all four components: a NaN or an infinity in any of them makes the norm
    // non-finite, and (0, 0, 0, 0) gives 0. A quaternion of another length, such as (0, 0, 0, 2),
    // passes and is not normalised here.
    const float norm = toOgre(value).Norm();
    if (std::isfinite(norm) && norm > 0.0f)
        return false;
    reportError(callName, "the quaternion is not a rotation (zero or not finite): " + describe(value) +
                              "; nothing is changed");
    return true;
}

bool refuseNonSize(const char* callName, const char* what, float value)
{
    // The comparison alone would refuse NaN but let positive infinity through. Zero is a valid
    // size.
    if (std::isfinite(value) && value >= 0.0f)
        return false;
    reportError(callName, std::string("the ") + what + " is not a finite size of 0 or more: " + describe(value) +
                              "; nothing is changed");
    return true;
}

bool refuseIndex(const char* callName, const char* what, int index, size_t count)
{
    // The sign is tested before the cast, since -1 as a size_t is a huge number. With a count of
    // 3, index 2 passes and index 3 is refused with the range "0 to 2".
    if (index >= 0 && size_t(index) < count)
        return false;
    // An empty list needs its own wording: count - 1 would wrap around to the largest size_t.
    const std::string range = count == 0 ? std::string("there is none") : "0 to " + std::to_string(count - 1);
    reportError(callName, std::string("the ") + what + " " + std::to_string(index) + " is out of range (" + range +
                              "); nothing is changed");
    return true;
}

namespace
{
// The address arrives as a void pointer, so the cast holds only if the field was written from a
// GameObject pointer; a pointer to one of its bases could have another value.
GameObject* nodeAt(MonoObject* object, MonoClassField* field)
{
    return static_cast<GameObject*>(ManagedTwin::getAddress(object, field));
}
}

// The field handle belongs to one managed class, so the argument must be an object of that class.
// The same holds for the other readers below, each with its own handle.
GameObject* nodeOfGameObject(MonoObject* gameObject)
{
    return nodeAt(gameObject, gameObjectNativePtrField);
}

GameObject* nodeOfTransform(MonoObject* transform)
{
    return nodeAt(transform, transformNativePtrField);
}

GameObject* nodeOfScript(MonoObject* script)
{
    return nodeAt(script, monoBehaviourNativePtrField);
}

ScriptInstance* instanceOfScript(MonoObject* script)
{
    return static_cast<ScriptInstance*>(ManagedTwin::getAddress(script, monoBehaviourScriptPtrField));
}

// Gives the base type only; the template of the same name applies a dynamic_cast to this result,
// which needs a pointer that was stored as Ogre::Component.
Ogre::Component* componentOf(MonoObject* component)
{
    return static_cast<Ogre::Component*>(ManagedTwin::getAddress(component, componentThisPtrField));
}

GameObject* nodeOfComponent(MonoObject* component)
{
    return nodeAt(component, componentNativePtrField);
}

// Hands out the twin that the node already has and creates nothing, so repeated calls give a
// script the same managed object.
MonoObject* gameObjectTwin(Ogre::SceneNode* node)
{
    GameObject* object = asGameObject(node);
    return object ? object->gameObjectTwin : nullptr;
}

MonoObject* transformTwin(Ogre::SceneNode* node)
{
    GameObject* object = asGameObject(node);
    return object ? object->transformTwin : nullptr;
}

MonoObject* componentTwin(Ogre::SceneNode* node, const std::string& typeName)
{
    GameObject* object = asGameObject(node);
    // Null can come from three places: a node that is no GameObject, no component of that name, or
    // a component without a managed object.
    Ogre::Component* component = object ? object->getComponent(typeName) : nullptr;
    return component ? component->managedObject : nullptr;
}

namespace
{
// ASCII reads the same in UTF-8 and the ANSI code page: names and paths of scripts mostly are, and the conversion
// through wide text is the larger part of a lookup by name.
bool isAscii(const std::string& text)
{
    // The bytes are read as unsigned: as a signed char, 0xE9 would be -23 and would pass for
    // ASCII.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}
}

std::string toEngineText(MonoString* text)
{
    if (!text)
        return std::string();
    // ASCII is copied straight from the managed characters; anything else goes through Mono's UTF-8.
    const mono_unichar2* characters = mono_string_chars(text);
    const int length = mono_string_length(text);
    std::string ascii(size_t(length), '\0');
    // The first character outside 1 to 127 abandons the buffer and converts the whole string anew:
    // an accented letter in fourth place discards the three copied before it. A zero character
    // takes that path too.
    for (int i = 0; i < length; ++i)
    {
        if (characters[i] >= 0x80 || characters[i] == 0)
            return CodePageHelpers::utf8ToAcp(ManagedCalls::toUtf8(text));
        ascii[size_t(i)] = char(characters[i]);
    }
    return ascii;
}

MonoString* toManagedText(const std::string& text)
{
    if (!scriptDomain)
        return nullptr;
    // Mono reads UTF-8 up to the first zero byte. The converted temporary lives until the end of
    // this statement, long enough for Mono to copy its characters.
    return mono_string_new(scriptDomain, isAscii(text) ? text.c_str() : CodePageHelpers::acpToUtf8(text).c_str());
}

MonoClass* classOfType(MonoReflectionType* type)
{
    if (!type)
        return nullptr;
    MonoType* managedType = mono_reflection_type_get_type(type);
    return managedType ? mono_type_get_class(managedType) : nullptr;
}

bool isOfClass(MonoObject* object, MonoClass* managedClass)
{
    if (!object || !managedClass)
        return false;
    MonoClass* objectClass = mono_object_get_class(object);
    // The exact class is settled by a pointer compare, which spares the walk through bases and
    // interfaces.
    return objectClass == managedClass || mono_class_is_subclass_of(objectClass, managedClass, true);
}

std::string confinedScriptPath(const char* callName, const std::string& path, const std::string& extension)
{
    const std::string& assets = engine.assetsPath;
    std::string relative = path;
    // An absolute path is taken only when it names something below the assets folder.
    if (!assets.empty() && relative.compare(0, assets.size(), assets) == 0)
        relative = relative.substr(assets.size());
    // Without an assets folder nothing can lie inside it, so every path is refused. Confinement is
    // checked before the extension, so a path that fails both is reported as being outside.
    const std::string full = assets.empty() ? std::string() : resolveAssetPath(relative, assets);
    if (full.empty())
    {
        reportError(callName, "the path '" + path + "' is not inside the project's assets folder");
        return std::string();
    }
    std::string wanted = extension;
    // The unsigned char parameter matters: tolower is undefined for the negative values that bytes
    // from 0x80 up can have as plain char.
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
    if (FileSystemHelpers::getExtension(full) != wanted)
    {
        reportError(callName, "the path '" + path + "' is not a ." + extension + " file");
        return std::string();
    }
    return full;
}

// A null call name keeps a lookup silent: linkedResource and passOf hand their optional name
// straight on, so a caller can probe a wrapper without an error.
void reportGone(const char* callName, const char* what)
{
    if (callName)
        reportError(callName, std::string("the ") + what + " of this object no longer exists");
}

Ogre::Resource* linkedResource(MonoObject* wrapper, MonoClassField* field, const char* callName)
{
    // The field holds a number and must never be dereferenced: entry index 4 in generation 2 is
    // stored as 0x0000000200000005. Zero means that nothing was linked and is no error, unlike a
    // link whose resource has been freed.
    const auto link = intptr_t(ManagedTwin::getAddress(wrapper, field));
    if (link == 0)
        return nullptr;
    // The pointer is borrowed, as the table keeps only a weak reference. Code that must keep the
    // resource alive needs ResourceLinks::handleOf.
    Ogre::Resource* resource = ResourceLinks::resourceOf(link);
    if (!resource)
        reportGone(callName, "resource");
    return resource;
}

Ogre::Resource* assetOf(MonoObject* asset, const char* callName)
{
    // The field handles live in the runtime, so without one the asset reads null, with no error
    // even when a call name is given.
    ScriptRuntime* runtime = engine.scriptRuntime;
    return runtime && asset ? linkedResource(asset, runtime->assetPtrField, callName) : nullptr;
}

Ogre::Pass* passOf(MonoObject* pass, const char* callName)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    auto* wanted = runtime && pass ? static_cast<Ogre::Pass*>(ManagedTwin::getAddress(pass, runtime->passPtrField))
                                   : nullptr;
    if (!wanted)
        return nullptr;
    // The pass's address is only compared: it may have been freed (a removed pass goes at the next frame).
    auto* material = static_cast<Ogre::Material*>(ResourceLinks::resourceOf(
        intptr_t(ManagedTwin::getAddress(pass, runtime->passOwnerLinkField))));
    // A freed material and a pass that its material no longer holds end in the same error below.
    // On a match the material's own pointer is returned.
    if (material)
        for (Ogre::Technique* technique : material->getTechniques())
            for (Ogre::Pass* held : technique->getPasses())
                if (held == wanted)
                    return held;
    reportGone(callName, "pass");
    return nullptr;
}

Ogre::MovableObject* movableOf(MonoObject* attachedObject)
{
    void* address = ManagedTwin::getAddress(attachedObject, attachedObjectPtrField);
    if (!address)
        return nullptr;
    // The twins store their own most-derived address; it must be cast back through that type.
    if (isOfClass(attachedObject, cameraClass))
        return static_cast<EngineCamera*>(address);
    // A cast from void* does not adjust the address; the conversion from EngineEntity to
    // MovableObject at the return does, should that base not lie at the start of the object.
    if (isOfClass(attachedObject, entityClass))
        return static_cast<EngineEntity*>(address);
    // Any other class must have stored a MovableObject pointer itself, since nothing shifts the
    // address here.
    return static_cast<Ogre::MovableObject*>(address);
}

Ogre::SubEntity* subEntityOf(MonoObject* subEntity)
{
    return static_cast<Ogre::SubEntity*>(ManagedTwin::getAddress(subEntity, subEntityPtrField));
}

namespace
{
// The new object's fields start at zero, which reads as unlinked until the caller sets them.
MonoObject* newWrapper(MonoClass* wrapperClass)
{
    if (!scriptDomain || !wrapperClass)
        return nullptr;
    // The constructors of Material, Shader and Pass are internal calls bound to InternalCalls::ignoreConstructor:
    // invoking one would only cost a method lookup and a managed invocation.
    return mono_object_new(scriptDomain, wrapperClass);
}
}

MonoObject* newAsset(MonoClass* assetClass, const Ogre::ResourcePtr& resource)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    if (!runtime || !resource || !runtime->assetPtrField)
        return nullptr;
    MonoObject* wrapper = newWrapper(assetClass);
    // Wrapping one live resource twice gives two managed objects with the same link, and neither
    // keeps the resource alive.
    if (wrapper)
        ManagedTwin::setAddress(wrapper, runtime->assetPtrField,
                                reinterpret_cast<const void*>(ResourceLinks::linkOf(resource)));
    return wrapper;
}

// The link must be that of an Ogre::Material, because passOf casts the resource to one unchecked.
// Both fields are needed: the link finds the material, the address picks the pass in it.
MonoObject* newPass(intptr_t materialLink, Ogre::Pass* pass)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    if (!runtime || !pass || !materialLink || !runtime->passPtrField || !runtime->passOwnerLinkField)
        return nullptr;
    MonoObject* wrapper = newWrapper(runtime->passClass);
    if (wrapper)
    {
        ManagedTwin::setAddress(wrapper, runtime->passPtrField, pass);
        ManagedTwin::setAddress(wrapper, runtime->passOwnerLinkField, reinterpret_cast<const void*>(materialLink));
    }
    return wrapper;
}

namespace
{
MonoClassField* fieldNamed(MonoObject* object, const char* field)
{
    return object ? mono_class_get_field_from_name(mono_object_get_class(object), field) : nullptr;
}
}

void* addressNamed(MonoObject* object, const char* field)
{
    MonoClassField* handle = fieldNamed(object, field);
    return handle ? ManagedTwin::getAddress(object, handle) : nullptr;
}

void setAddressNamed(MonoObject* object, const char* field, const void* address)
{
    if (MonoClassField* handle = fieldNamed(object, field))
        ManagedTwin::setAddress(object, handle, address);
}

void setObjectNamed(MonoObject* object, const char* field, MonoObject* value)
{
    // For a field of a reference type Mono takes the object itself as the value, not a pointer to
    // it, so the named field must not be a value type. A null value clears it.
    if (MonoClassField* handle = fieldNamed(object, field))
        mono_field_set_value(object, handle, value);
}

std::string confinedAssetName(const char* callName, const std::string& path)
{
    const std::string name = confineAssetPath(path);
    // An empty name can stand for a refused path or for an empty one; the original path tells them
    // apart, and only the first is an error.
    if (name.empty() && !path.empty())
        reportError(callName, "the path '" + path + "' is not inside the project's assets folder");
    return name;
}

MonoObject* newObject(MonoClass* managedClass, bool runConstructor)
{
    if (!scriptDomain || !managedClass)
        return nullptr;
    MonoObject* object = mono_object_new(scriptDomain, managedClass);
    // Mono runs the constructor without parameters, so the class needs one. Without this step the
    // fields stay zero, and C# field initialisers, which are part of the constructor, do not run
    // either.
    if (object && runConstructor)
        mono_runtime_object_init(object);
    return object;
}
}
