#pragma once

#include "Engine/OgreExtensions/GameObject.h"

#include <OgreQuaternion.h>
#include <OgreResource.h>
#include <OgreVector.h>

#include <cstdint>
#include <exception>
#include <string>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoClass MonoClass;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct _MonoClassField MonoClassField;

class ScriptInstance;

namespace Ogre
{
class Component;
class MovableObject;
class Pass;
class SubEntity;
}

// What every internal call of the script API shares: the native views of the managed value structures, the
// reads of the managed objects' link fields, string conversion and the guard that keeps native exceptions
// inside the call.
namespace API
{
// The managed structures in their field order; they arrive as pointers to the managed fields.
struct Vector2
{
    float x, y;
};
struct Vector3
{
    float x, y, z;
};
// Managed order x, y, z, w; OGRE's is w, x, y, z.
struct Quaternion
{
    float x, y, z, w;
};
struct Color
{
    float r, g, b, a;
};

inline Ogre::Vector3 toOgre(const Vector3& v)
{
    return Ogre::Vector3(v.x, v.y, v.z);
}
inline Vector3 fromOgre(const Ogre::Vector3& v)
{
    return Vector3{v.x, v.y, v.z};
}
inline Ogre::Quaternion toOgre(const Quaternion& q)
{
    return Ogre::Quaternion(q.w, q.x, q.y, q.z);
}
inline Quaternion fromOgre(const Ogre::Quaternion& q)
{
    return Quaternion{q.x, q.y, q.z, q.w};
}

// One console error that names the call: "<call>: <reason>".
void reportError(const char* callName, const std::string& reason);

// Runs the body of an internal call; an exception it throws becomes one console error naming the call and the
// neutral result. A native exception must never unwind into managed frames.
template <class Result, class Body> Result guarded(const char* callName, Result neutral, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::exception& error)
    {
        reportError(callName, error.what());
    }
    catch (...)
    {
        reportError(callName, "unknown error");
    }
    return neutral;
}
template <class Body> void guarded(const char* callName, Body&& body) noexcept
{
    try
    {
        body();
    }
    catch (const std::exception& error)
    {
        reportError(callName, error.what());
    }
    catch (...)
    {
        reportError(callName, "unknown error");
    }
}

// Checks at the boundary: OGRE keeps its assertions on and Bullet carries NaN into every body it touches, so a
// value from a script that neither can take is refused here with one console error that names the call and the
// value, and the call changes nothing. Each returns true when it refused.
bool refuseNonFinite(const char* callName, const Vector3& value);
bool refuseNonFinite(const char* callName, const char* what, float value);
// A zero or non-finite quaternion cannot be normalised into a rotation.
bool refuseNonRotation(const char* callName, const Quaternion& value);
// A size (radius, height, factor) must be finite and not negative.
bool refuseNonSize(const char* callName, const char* what, float value);
// An index that OGRE asserts on: refused outside [0, count).
bool refuseIndex(const char* callName, const char* what, int index, size_t count);

// The native objects behind the link fields; null for a null object or a cleared field.
GameObject* nodeOfGameObject(MonoObject* gameObject); // GameObject.native_ptr
GameObject* nodeOfTransform(MonoObject* transform);   // Transform.native_ptr
GameObject* nodeOfScript(MonoObject* script);         // MonoBehaviour.native_ptr
ScriptInstance* instanceOfScript(MonoObject* script); // MonoBehaviour.script_ptr
Ogre::Component* componentOf(MonoObject* component);  // Component.this_ptr
GameObject* nodeOfComponent(MonoObject* component);   // Component.native_ptr
// The component of the managed object when it is of that type, else null.
template <class T> T* componentOf(MonoObject* component)
{
    return dynamic_cast<T*>(componentOf(component));
}

// The node's twins, or null (no node, or a node without twins).
MonoObject* gameObjectTwin(Ogre::SceneNode* node);
MonoObject* transformTwin(Ogre::SceneNode* node);
// The twin of the node's first component of that type name, or null.
MonoObject* componentTwin(Ogre::SceneNode* node, const std::string& typeName);

// A managed string as engine text (UTF-8 to the ANSI code page); null reads as "".
std::string toEngineText(MonoString* text);
// Engine text as a new managed string in the script domain; null when there is no domain.
MonoString* toManagedText(const std::string& text);
// The class of a type-object argument; null for a null argument.
MonoClass* classOfType(MonoReflectionType* type);
// The managed object's class is the class or derives from it (interfaces checked); false for nulls.
bool isOfClass(MonoObject* object, MonoClass* managedClass);

// The full path of an asset path that a script hands in: inside the project's assets folder (relative to it,
// or absolute and below it) and with the extension given ("prefab", compared without case). Otherwise "" and a
// console error naming the call.
std::string confinedScriptPath(const char* callName, const std::string& path, const std::string& extension);

// The resources behind the wrappers. Asset.asset_ptr holds the resource's link (ResourceLinks.h): an OGRE material
// or GPU program. Pass.pass_ptr holds the pass and owner_link its material's link; the pass is looked up in the
// material at every call. A wrapper whose resource or pass is gone reads null, and, given a call name, the call says
// so in one console error. AttachedObject.object_ptr (a camera or an entity) and SubEntity.subentity_ptr are twins'
// fields, cleared when their objects go. All read null for a null object.
Ogre::Resource* assetOf(MonoObject* asset, const char* callName = nullptr);
Ogre::Pass* passOf(MonoObject* pass, const char* callName = nullptr);
Ogre::MovableObject* movableOf(MonoObject* attachedObject);
Ogre::SubEntity* subEntityOf(MonoObject* subEntity);
// The link field's resource, or null as assetOf; for the wrappers with link fields of their own.
Ogre::Resource* linkedResource(MonoObject* wrapper, MonoClassField* field, const char* callName = nullptr);
// A new, unpinned wrapper of the class (Material, Shader or Pass, whose constructors do nothing) with its link
// fields set; null without a resource or a script domain.
MonoObject* newAsset(MonoClass* assetClass, const Ogre::ResourcePtr& resource);
MonoObject* newPass(intptr_t materialLink, Ogre::Pass* pass);
// One console error for a wrapper whose native object is gone: "<call>: the <what> of this object no longer
// exists".
void reportGone(const char* callName, const char* what);

// A managed matrix structure (floats column by column) from and to an OGRE matrix.
template <class Matrix, int Size> void toColumns(const Matrix& matrix, float* columns)
{
    for (int k = 0; k < Size * Size; ++k)
        columns[k] = float(matrix[k % Size][k / Size]);
}
template <class Matrix, int Size> void fromColumns(const float* columns, Matrix& matrix)
{
    for (int k = 0; k < Size * Size; ++k)
        matrix[k % Size][k / Size] = columns[k];
}

// Fields that are not in the host's field cache, looked up by name on the object's class (or its bases) at every
// call. Reading gives null for a null object or an unknown field; writing to either does nothing.
void* addressNamed(MonoObject* object, const char* field);
void setAddressNamed(MonoObject* object, const char* field, const void* address);
void setObjectNamed(MonoObject* object, const char* field, MonoObject* value);
// The asset name of a path that a script hands to OGRE's "Assets" group, when it stays inside the assets folder;
// otherwise "" and a console error naming the call. An empty path gives "" without an error.
std::string confinedAssetName(const char* callName, const std::string& path);
// A new object of the class in the script domain, its constructor run or not; null without a domain or class.
MonoObject* newObject(MonoClass* managedClass, bool runConstructor = true);
}
