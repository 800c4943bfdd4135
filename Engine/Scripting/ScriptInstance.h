#pragma once

#include "Engine/Scripting/ScriptFieldInfo.h"

#include <cstdint>
#include <map>
#include <string>

typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

namespace Ogre
{
class SceneNode;
}

// One C# script (a subclass of MonoBehaviour from the game assembly) on a scene node: the native holder of
// its managed object and of the field values saved with the scene. The node owns it.
class ScriptInstance
{
public:
    explicit ScriptInstance(Ogre::SceneNode* owner);
    // destroyInstance, then frees the saved fields.
    ~ScriptInstance();
    ScriptInstance(const ScriptInstance&) = delete;
    ScriptInstance& operator=(const ScriptInstance&) = delete;

    // When scriptClass is set and the script domain exists: creates the managed object in the script domain,
    // runs its parameterless constructor, pins it and links MonoBehaviour.native_ptr to the owner node and
    // MonoBehaviour.script_ptr to this instance. An earlier object is not released here.
    void createInstance();
    // Calls MonoBehaviour's parameterless Destroy on the object (an exception is ignored), frees the handle,
    // clears started and the object.
    void destroyInstance();

    Ogre::SceneNode* owner = nullptr;
    MonoClass* scriptClass = nullptr;
    // The class name stored with the scene. A script whose class the game assembly does not have (not compiled
    // yet, or failed to compile) keeps it with its saved values, so saving the scene writes the script back.
    std::string className;
    MonoObject* managedObject = nullptr;
    uint32_t gcHandle = 0;                              // pinned GC handle of managedObject; 0 when there is none
    std::map<std::string, ScriptFieldInfo> savedFields; // by field name
    bool enabled = true;
    bool started = false; // "Start" has been sent to the current managed object
};
