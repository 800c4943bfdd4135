/*
 * Connects the script side's game objects to scene nodes: finding them, reading names, switching
 * them on and off, and reaching what hangs on them. Nearly every call turns the managed object
 * into its node through selfNode and hands back managed text or a twin. Tags and layers are stored
 * on the node as indices and translated through tagNames() and layerNames(), so the order of those
 * lists gives the stored numbers their meaning. Enabling a node can also run script code, as
 * set_enabled calls "Start" on scripts that have not started yet.
 */
#include "Engine/Scripting/Api/API_GameObject.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/GUI/UIElement.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scripting/Api/API_MonoBehaviour.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>

namespace
{
GameObject* selfNode(MonoObject* self)
{
    return API::nodeOfGameObject(self);
}

MonoString* nameAt(const std::vector<std::string>& names, int index)
{
    // An index outside the list falls back to the first name: with "Untagged" and "Enemy", 1 gives
    // "Enemy", while -1 and 5 give "Untagged". The list must not be empty, or front() is
    // undefined; tagNames() and layerNames() ensure this with their built-in first entry.
    return API::toManagedText(index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : names.front());
}

// The index of the first entry equal to the name (exact); -1 when there is none.
int indexOf(const std::vector<std::string>& names, const std::string& name)
{
    // Searching upwards means that a name listed twice gives its lower index.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    return -1;
}
}

std::vector<InternalCall> API_GameObject::calls()
{
    return {
        {".ctor", &InternalCalls::ignoreConstructor},
        {"INTERNAL_find", &INTERNAL_find},
        {"INTERNAL_getByUniqueName", &INTERNAL_getByUniqueName},
        {"get_name", &get_name},
        {"get_uniqueName", &get_uniqueName},
        {"get_transform", &get_transform},
        {"get_enabled", &get_enabled},
        {"set_enabled", &set_enabled},
        {"get_tag", &get_tag},
        {"set_tag", &set_tag},
        {"get_layer", &get_layer},
        {"set_layer", &set_layer},
        {"get_attachedObject", &get_attachedObject},
        {"get_animation", &get_animation},
        {"get_audioSource", &get_audioSource},
        {"get_navMeshAgent", &get_navMeshAgent},
        {"get_rigidbody", &get_rigidbody},
        {"INTERNAL_get_component_t", &INTERNAL_get_component_t},
        {"INTERNAL_get_mono_behaviour", &INTERNAL_get_mono_behaviour},
        {"INTERNAL_get_mono_behaviour_t", &INTERNAL_get_mono_behaviour_t},
    };
}

std::vector<std::string> API_GameObject::tagNames()
{
    // The built-in name holds index 0, so the project's first tag has index 1. Without project
    // settings it is the only entry. The list is built anew on each call and therefore follows
    // changes to the settings.
    std::vector<std::string> names = {"Untagged"};
    if (projectSettings)
        names.insert(names.end(), projectSettings->tags.begin(), projectSettings->tags.end());
    return names;
}

std::vector<std::string> API_GameObject::layerNames()
{
    // Same layout as the tags: "Default" is 0 and the project's layers follow from 1.
    std::vector<std::string> names = {"Default"};
    if (projectSettings)
        names.insert(names.end(), projectSettings->layers.begin(), projectSettings->layers.end());
    return names;
}

MonoObject* API_GameObject::INTERNAL_find(MonoString* name)
{
    return API::guarded("GameObject::INTERNAL_find", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        const std::string alias = API::toEngineText(name);
        // The scene manager refuses an empty alias with an exception.
        auto* scene = dynamic_cast<EngineSceneManager*>(engine.sceneManager);
        // The cast leaves scene null both when there is no scene manager and when it is of another
        // class, so one test covers both.
        if (alias.empty() || !scene)
            return nullptr;
        return API::gameObjectTwin(scene->getSceneNodeByAlias(alias));
    });
}

MonoObject* API_GameObject::INTERNAL_getByUniqueName(MonoString* name)
{
    return API::guarded("GameObject::INTERNAL_getByUniqueName", static_cast<MonoObject*>(nullptr),
                        [&]() -> MonoObject* {
                            const std::string unique = API::toEngineText(name);
                            // OGRE's lookup refuses an empty name with an exception of its own.
                            if (unique.empty() || !engine.sceneManager ||
                                !engine.sceneManager->hasSceneNode(unique))
                                return nullptr;
                            // Reached only after hasSceneNode has confirmed the name, since
                            // getSceneNode throws for an unknown one.
                            return API::gameObjectTwin(engine.sceneManager->getSceneNode(unique));
                        });
}

MonoString* API_GameObject::get_name(MonoObject* self)
{
    return API::guarded("GameObject::get_name", static_cast<MonoString*>(nullptr), [&]() -> MonoString* {
        GameObject* node = selfNode(self);
        // This is the alias that INTERNAL_find searches for, not the scene manager's key.
        return node ? API::toManagedText(node->alias) : nullptr;
    });
}

MonoString* API_GameObject::get_uniqueName(MonoObject* self)
{
    return API::guarded("GameObject::get_uniqueName", static_cast<MonoString*>(nullptr), [&]() -> MonoString* {
        GameObject* node = selfNode(self);
        // The node's OGRE name, which is what INTERNAL_getByUniqueName expects.
        return node ? API::toManagedText(node->getName()) : nullptr;
    });
}

MonoObject* API_GameObject::get_transform(MonoObject* self)
{
    return API::guarded("GameObject::get_transform", static_cast<MonoObject*>(nullptr),
                        [&] { return API::transformTwin(selfNode(self)); });
}

MonoBoolean API_GameObject::get_enabled(MonoObject* self)
{
    return API::guarded("GameObject::get_enabled", MonoBoolean(0), [&] {
        GameObject* node = selfNode(self);
        // Reports the node's own flag, not whether it is active: a node with its flag set under a
        // disabled parent still gives 1.
        return MonoBoolean(node && node->enabledSelf ? 1 : 0);
    });
}

void API_GameObject::set_enabled(MonoObject* self, MonoBoolean value)
{
    API::guarded("GameObject::set_enabled", [&] {
        GameObject* node = selfNode(self);
        const bool enable = value != 0;
        // Compared with the active state: a node that is off only through a parent keeps its own flag.
        if (!node || enable == node->active)
            return;
        // Must be read before setEnabled, which can change it; the test below needs the earlier
        // state to recognise a real switch from inactive to active.
        const bool wasActive = node->active;
        node->setEnabled(enable, true, false, true);
        // Scripts start only if this call made the node active. Enabling a node whose parent is
        // off leaves it inactive, so no "Start" runs here.
        if (wasActive || !enable || !node->active)
            return;
        // By index: a script's "Start" may add scripts to the node.
        for (size_t i = 0; i < node->scriptInstances.size(); ++i)
        {
            // Fetched anew on each turn, as is the size, because a growing vector may move its
            // storage. Scripts appended by a "Start" are therefore visited in this same loop.
            ScriptInstance* script = node->scriptInstances[i];
            // Disabled scripts are passed over without being marked, so they remain unstarted. A
            // script that has already started is not started again when its node is switched off
            // and on.
            if (!script->enabled || script->started || !engine.scriptRuntime)
                continue;
            // Set before the call, so that a "Start" which disables and re-enables its own node
            // does not run a second time.
            script->started = true;
            engine.scriptRuntime->callMethod(script->managedObject, "Start", nullptr, "");
        }
    });
}

MonoString* API_GameObject::get_tag(MonoObject* self)
{
    return API::guarded("GameObject::get_tag", static_cast<MonoString*>(nullptr), [&]() -> MonoString* {
        GameObject* node = selfNode(self);
        // A stored index beyond the project's current tags reads as "Untagged"; the node's number
        // itself is not changed.
        return node ? nameAt(tagNames(), node->tag) : nullptr;
    });
}

void API_GameObject::set_tag(MonoObject* self, MonoString* value)
{
    API::guarded("GameObject::set_tag", [&] {
        GameObject* node = selfNode(self);
        // "Untagged" gives 0 and so clears the tag. A name that is not in the list gives -1, and
        // the node keeps the tag it had. Case matters in the comparison.
        const int index = indexOf(tagNames(), API::toEngineText(value));
        if (node && index >= 0)
            node->tag = index;
    });
}

MonoString* API_GameObject::get_layer(MonoObject* self)
{
    return API::guarded("GameObject::get_layer", static_cast<MonoString*>(nullptr), [&]() -> MonoString* {
        GameObject* node = selfNode(self);
        return node ? nameAt(layerNames(), node->layer) : nullptr;
    });
}

void API_GameObject::set_layer(MonoObject* self, MonoString* value)
{
    API::guarded("GameObject::set_layer", [&] {
        GameObject* node = selfNode(self);
        // Works as in set_tag: an unknown layer name leaves the node's layer alone, and "Default"
        // sets it to 0.
        const int index = indexOf(layerNames(), API::toEngineText(value));
        if (node && index >= 0)
            node->layer = index;
    });
}

MonoObject* API_GameObject::get_attachedObject(MonoObject* self)
{
    return API::guarded("GameObject::get_attachedObject", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        GameObject* node = selfNode(self);
        if (!node || node->numAttachedObjects() == 0)
            return nullptr;
        // Only the first attached object counts; any further ones cannot be reached through this
        // call.
        Ogre::MovableObject* attached = node->getAttachedObject(0);
        // The twin is read from the concrete class, so each kind of object needs its own cast. A
        // kind that is not listed here gives null, even though something is attached.
        if (auto* entity = dynamic_cast<EngineEntity*>(attached))
            return entity->twin;
        if (auto* camera = dynamic_cast<EngineCamera*>(attached))
            return camera->twin;
        if (auto* element = dynamic_cast<UIElement*>(attached))
            return element->twin;
        return nullptr;
    });
}

MonoObject* API_GameObject::get_animation(MonoObject* self)
{
    // This and the next three getters differ only in the component type they ask for.
    return API::guarded("GameObject::get_animation", static_cast<MonoObject*>(nullptr),
                        [&] { return API::componentTwin(selfNode(self), AnimationList::COMPONENT_TYPE); });
}

MonoObject* API_GameObject::get_audioSource(MonoObject* self)
{
    return API::guarded("GameObject::get_audioSource", static_cast<MonoObject*>(nullptr),
                        [&] { return API::componentTwin(selfNode(self), AudioSource::COMPONENT_TYPE); });
}

MonoObject* API_GameObject::get_navMeshAgent(MonoObject* self)
{
    return API::guarded("GameObject::get_navMeshAgent", static_cast<MonoObject*>(nullptr),
                        [&] { return API::componentTwin(selfNode(self), NavMeshAgent::COMPONENT_TYPE); });
}

MonoObject* API_GameObject::get_rigidbody(MonoObject* self)
{
    return API::guarded("GameObject::get_rigidbody", static_cast<MonoObject*>(nullptr),
                        [&] { return API::componentTwin(selfNode(self), RigidBody::COMPONENT_TYPE); });
}

MonoObject* API_GameObject::INTERNAL_get_component_t(MonoObject* self, MonoReflectionType* type)
{
    return API::guarded("GameObject::INTERNAL_get_component_t", static_cast<MonoObject*>(nullptr), [&] {
        // Looks among components; the two calls below look among the node's scripts instead.
        return API_MonoBehaviour::componentByClass(selfNode(self), API::classOfType(type));
    });
}

MonoObject* API_GameObject::INTERNAL_get_mono_behaviour(MonoObject* self, MonoString* className)
{
    return API::guarded("GameObject::INTERNAL_get_mono_behaviour", static_cast<MonoObject*>(nullptr),
                        [&]() -> MonoObject* {
                            // The runtime is needed to turn the class name into a class. The
                            // variant that takes a type gets its class from the type object and
                            // does without this test.
                            if (!engine.scriptRuntime)
                                return nullptr;
                            MonoClass* managedClass = engine.scriptRuntime->findScriptClass(API::toEngineText(className));
                            return API_MonoBehaviour::scriptByClass(selfNode(self), managedClass, true);
                        });
}

MonoObject* API_GameObject::INTERNAL_get_mono_behaviour_t(MonoObject* self, MonoReflectionType* type)
{
    return API::guarded("GameObject::INTERNAL_get_mono_behaviour_t", static_cast<MonoObject*>(nullptr), [&] {
        // From here the search is the same as for a class given by name.
        return API_MonoBehaviour::scriptByClass(selfNode(self), API::classOfType(type), true);
    });
}
