/*
 * Gives a script access to its own node, to the components and scripts beside it, and to searches
 * and destruction across the scene. Most calls resolve the managed object to its GameObject or
 * ScriptInstance and return the managed twin of what they find there. Type lookups on one node go
 * through componentByClass and scriptByClass, and the scene-wide searches combine walkScene with
 * matchOnNode. Destroying a component takes effect through its node at once, whereas a game object
 * is only queued on the script runtime.
 */
#include "Engine/Scripting/Api/API_MonoBehaviour.h"
#include "Engine/Scripting/Api/API_PostEffect.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <deque>

namespace
{
// A node and the first matching component twin and script object it holds, for the scene-wide searches.
struct Match
{
    // The two members are filled independently: one node can yield a component, a script, both or
    // neither.
    MonoObject* component = nullptr;
    MonoObject* script = nullptr;
};

// Gives at most one component and one script for each node, so a second component of the same
// class on a node does not appear in the scene-wide results.
Match matchOnNode(GameObject* node, MonoClass* managedClass, bool includeInactive)
{
    Match match;
    for (Ogre::Component* component : node->components)
    {
        // A disabled component is passed over without ending the loop, so an enabled one further
        // on can still match.
        if ((includeInactive || component->enabled) && API::isOfClass(component->managedObject, managedClass))
        {
            match.component = component->managedObject;
            break;
        }
    }
    for (ScriptInstance* script : node->scriptInstances)
    {
        if ((includeInactive || script->enabled) && API::isOfClass(script->managedObject, managedClass))
        {
            match.script = script->managedObject;
            break;
        }
    }
    return match;
}

// Depth first in pre-order from the root's children; without includeInactive an inactive node is left out with its
// subtree. `visit` returns false to stop.
template <class Visit> void walkScene(bool includeInactive, const Visit& visit)
{
    // Without a scene nothing is visited, so a search for one object gives null and a search for
    // many gives an empty array.
    if (!engine.sceneManager)
        return;
    std::deque<Ogre::Node*> work;
    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    // Only the children are queued; the root itself is not offered to the visitor.
    for (Ogre::Node* child : root->getChildren())
        work.push_back(child);
    while (!work.empty())
    {
        GameObject* node = asGameObject(work.front());
        work.pop_front();
        // A node that is no game object is dropped together with everything below it, whatever
        // includeInactive says.
        if (!node || (!includeInactive && !node->active))
            continue;
        if (!visit(node))
            return;
        const auto& children = node->getChildren();
        // Putting the children at the front, in their order, is what makes the walk depth first.
        // With A and B queued and A having children A1 and A2, the queue becomes A1, A2, B; adding
        // them at the back would visit B before A1.
        work.insert(work.begin(), children.begin(), children.end());
    }
}

GameObject* scriptNode(MonoObject* self)
{
    return API::nodeOfScript(self);
}
}

std::vector<InternalCall> API_MonoBehaviour::calls()
{
    return {
        {".ctor", &InternalCalls::ignoreConstructor},
        {"get_gameObject", &get_gameObject},
        {"get_transform", &get_transform},
        {"get_name", &get_name},
        {"get_uniqueName", &get_uniqueName},
        {"get_enabled", &get_enabled},
        {"set_enabled", &set_enabled},
        {"get_animation", &get_animation},
        {"get_audioSource", &get_audioSource},
        {"get_navMeshAgent", &get_navMeshAgent},
        {"get_rigidbody", &get_rigidbody},
        {"INTERNAL_get_component_t", &INTERNAL_get_component_t},
        {"INTERNAL_get_mono_behaviour", &INTERNAL_get_mono_behaviour},
        {"INTERNAL_get_mono_behaviour_t", &INTERNAL_get_mono_behaviour_t},
        {"INTERNAL_find_object_of_type_t", &INTERNAL_find_object_of_type_t},
        {"INTERNAL_find_objects_of_type_t", &INTERNAL_find_objects_of_type_t},
        {"INTERNAL_destroy", &INTERNAL_destroy},
        {"INTERNAL_destroy_component", &INTERNAL_destroy_component},
        {"INTERNAL_destroy_game_object", &INTERNAL_destroy_game_object},
    };
}

MonoObject* API_MonoBehaviour::componentByClass(GameObject* node, MonoClass* managedClass)
{
    if (!node || !managedClass)
        return nullptr;
    // The managed class name, without its namespace, is used as the component type, so the two
    // texts have to be equal. Mono gives names in UTF-8 while the engine's text is in the ANSI
    // code page, hence the conversion.
    return API::componentTwin(node, CodePageHelpers::utf8ToAcp(mono_class_get_name(managedClass)));
}

// The first match in the node's script list wins. With exact set only the very class counts;
// otherwise a script derived from the class is accepted too. The enabled state plays no part.
MonoObject* API_MonoBehaviour::scriptByClass(GameObject* node, MonoClass* managedClass, bool exact)
{
    if (!node || !managedClass)
        return nullptr;
    for (ScriptInstance* script : node->scriptInstances)
    {
        // An entry without a managed object has nothing to return, and one without a class cannot
        // be compared.
        if (!script->managedObject || !script->scriptClass)
            continue;
        // The last argument makes Mono check interfaces as well, so an interface type finds the
        // scripts that implement it.
        if (script->scriptClass == managedClass ||
            (!exact && mono_class_is_subclass_of(script->scriptClass, managedClass, true)))
            return script->managedObject;
    }
    return nullptr;
}

// Stores the flag and, when the script goes from disabled to enabled on an active node, runs its
// Start if that has not happened yet. Disabling only stores the flag.
void API_MonoBehaviour::enableScript(ScriptInstance* script, bool value)
{
    if (!script)
        return;
    // The old state must be read before it is overwritten, as Start depends on the change and not
    // on the new value alone.
    const bool wasEnabled = script->enabled;
    script->enabled = value;
    GameObject* owner = asGameObject(script->owner);
    if (value && !wasEnabled && owner && owner->active && !script->started && engine.scriptRuntime)
    {
        // Marked before the call, so a Start that disables and enables its own script does not
        // enter Start again.
        script->started = true;
        engine.scriptRuntime->callMethod(script->managedObject, "Start", nullptr, "");
    }
}

MonoObject* API_MonoBehaviour::get_gameObject(MonoObject* self)
{
    return API::guarded("MonoBehaviour::get_gameObject", static_cast<MonoObject*>(nullptr),
                        [&] { return API::gameObjectTwin(scriptNode(self)); });
}

MonoObject* API_MonoBehaviour::get_transform(MonoObject* self)
{
    return API::guarded("MonoBehaviour::get_transform", static_cast<MonoObject*>(nullptr),
                        [&] { return API::transformTwin(scriptNode(self)); });
}

MonoString* API_MonoBehaviour::get_name(MonoObject* self)
{
    // Returns the node's alias; the OGRE node name is what get_uniqueName returns.
    return API::guarded("MonoBehaviour::get_name", static_cast<MonoString*>(nullptr), [&]() -> MonoString* {
        GameObject* node = scriptNode(self);
        return node ? API::toManagedText(node->alias) : nullptr;
    });
}

MonoString* API_MonoBehaviour::get_uniqueName(MonoObject* self)
{
    return API::guarded("MonoBehaviour::get_uniqueName", static_cast<MonoString*>(nullptr), [&]() -> MonoString* {
        GameObject* node = scriptNode(self);
        return node ? API::toManagedText(node->getName()) : nullptr;
    });
}

MonoBoolean API_MonoBehaviour::get_enabled(MonoObject* self)
{
    return API::guarded("MonoBehaviour::get_enabled", MonoBoolean(0), [&] {
        ScriptInstance* script = API::instanceOfScript(self);
        // A script object without an instance reads as disabled.
        return MonoBoolean(script && script->enabled ? 1 : 0);
    });
}

void API_MonoBehaviour::set_enabled(MonoObject* self, MonoBoolean value)
{
    // Goes through enableScript and not straight to the field, since a late first enabling has to
    // run Start.
    API::guarded("MonoBehaviour::set_enabled", [&] { enableScript(API::instanceOfScript(self), value != 0); });
}

MonoObject* API_MonoBehaviour::get_animation(MonoObject* self)
{
    // This and the next three getters look up a fixed native component type, so no managed class
    // is involved.
    return API::guarded("MonoBehaviour::get_animation", static_cast<MonoObject*>(nullptr),
                        [&] { return API::componentTwin(scriptNode(self), AnimationList::COMPONENT_TYPE); });
}

MonoObject* API_MonoBehaviour::get_audioSource(MonoObject* self)
{
    return API::guarded("MonoBehaviour::get_audioSource", static_cast<MonoObject*>(nullptr),
                        [&] { return API::componentTwin(scriptNode(self), AudioSource::COMPONENT_TYPE); });
}

MonoObject* API_MonoBehaviour::get_navMeshAgent(MonoObject* self)
{
    return API::guarded("MonoBehaviour::get_navMeshAgent", static_cast<MonoObject*>(nullptr),
                        [&] { return API::componentTwin(scriptNode(self), NavMeshAgent::COMPONENT_TYPE); });
}

MonoObject* API_MonoBehaviour::get_rigidbody(MonoObject* self)
{
    return API::guarded("MonoBehaviour::get_rigidbody", static_cast<MonoObject*>(nullptr),
                        [&] { return API::componentTwin(scriptNode(self), RigidBody::COMPONENT_TYPE); });
}

MonoObject* API_MonoBehaviour::INTERNAL_get_component_t(MonoObject* self, MonoReflectionType* type)
{
    // Searches the node's components only; scripts are found by the mono_behaviour calls.
    return API::guarded("MonoBehaviour::INTERNAL_get_component_t", static_cast<MonoObject*>(nullptr),
                        [&] { return componentByClass(scriptNode(self), API::classOfType(type)); });
}

MonoObject* API_MonoBehaviour::INTERNAL_get_mono_behaviour(MonoObject* self, MonoString* className)
{
    return API::guarded("MonoBehaviour::INTERNAL_get_mono_behaviour", static_cast<MonoObject*>(nullptr),
                        [&]() -> MonoObject* {
                            if (!engine.scriptRuntime)
                                return nullptr;
                            MonoClass* managedClass = engine.scriptRuntime->findScriptClass(API::toEngineText(className));
                            // A class name that leads to no class ends in null here, as
                            // scriptByClass checks for it. Since exact is false, the name of a
                            // base class finds a derived script.
                            return scriptByClass(scriptNode(self), managedClass, false);
                        });
}

MonoObject* API_MonoBehaviour::INTERNAL_get_mono_behaviour_t(MonoObject* self, MonoReflectionType* type)
{
    return API::guarded("MonoBehaviour::INTERNAL_get_mono_behaviour_t", static_cast<MonoObject*>(nullptr),
                        [&] { return scriptByClass(scriptNode(self), API::classOfType(type), false); });
}

MonoObject* API_MonoBehaviour::INTERNAL_find_object_of_type_t(MonoReflectionType* type, MonoBoolean includeInactive)
{
    return API::guarded("MonoBehaviour::INTERNAL_find_object_of_type_t", static_cast<MonoObject*>(nullptr), [&] {
        MonoClass* managedClass = API::classOfType(type);
        MonoObject* found = nullptr;
        if (!managedClass)
            return found;
        walkScene(includeInactive != 0, [&](GameObject* node) {
            const Match match = matchOnNode(node, managedClass, includeInactive != 0);
            // On one node a component goes before a script, but node order counts first: a script
            // on an earlier node beats a component on a later one.
            found = match.component ? match.component : match.script;
            // Returning false ends the walk at the first hit.
            return found == nullptr;
        });
        return found;
    });
}

MonoArray* API_MonoBehaviour::INTERNAL_find_objects_of_type_t(MonoReflectionType* type, MonoBoolean includeInactive)
{
    return API::guarded("MonoBehaviour::INTERNAL_find_objects_of_type_t", static_cast<MonoArray*>(nullptr),
                        [&]() -> MonoArray* {
                            MonoClass* managedClass = API::classOfType(type);
                            // A null array means that the type or the runtime is missing; a search
                            // that merely finds nothing gives an array of length 0.
                            if (!managedClass || !engine.scriptRuntime || !engine.scriptRuntime->domain)
                                return nullptr;
                            std::vector<MonoObject*> found;
                            walkScene(includeInactive != 0, [&](GameObject* node) {
                                const Match match = matchOnNode(node, managedClass, includeInactive != 0);
                                // Component and script of a node are both added, the component
                                // first, so the array follows the walk's order.
                                if (match.component)
                                    found.push_back(match.component);
                                if (match.script)
                                    found.push_back(match.script);
                                return true;
                            });
                            // A managed array has a fixed length, so it is created only after the
                            // walk has counted the matches.
                            MonoArray* array = mono_array_new(engine.scriptRuntime->domain, managedClass, found.size());
                            for (size_t i = 0; i < found.size(); ++i)
                                mono_array_setref(array, i, found[i]);
                            return array;
                        });
}

void API_MonoBehaviour::INTERNAL_destroy(MonoObject*, MonoObject* target)
{
    // Only post effects are destroyed this way: other objects are left alone.
    ScriptRuntime* runtime = engine.scriptRuntime;
    if (!target || !runtime || !runtime->postEffectClass)
        return;
    MonoClass* targetClass = mono_object_get_class(target);
    // A class derived from the post effect class is accepted as well; the false leaves interfaces
    // out of the test.
    if (targetClass == runtime->postEffectClass || mono_class_is_subclass_of(targetClass, runtime->postEffectClass, false))
        API_PostEffect::destroy(target);
}

void API_MonoBehaviour::INTERNAL_destroy_component(MonoObject*, MonoObject* component)
{
    API::guarded("MonoBehaviour::INTERNAL_destroy_component", [&] {
        Ogre::Component* native = API::componentOf(component);
        GameObject* node = API::nodeOfComponent(component);
        // The removal goes through the owning node, so a component that no longer leads to both a
        // native object and a node is ignored.
        if (native && node)
            node->removeComponent(native);
    });
}

void API_MonoBehaviour::INTERNAL_destroy_game_object(MonoObject*, MonoObject* gameObject)
{
    API::guarded("MonoBehaviour::INTERNAL_destroy_game_object", [&] {
        GameObject* node = API::nodeOfGameObject(gameObject);
        // The node is only queued, so it is still there when this call returns and a script may
        // pass its own game object and carry on running.
        if (node && engine.scriptRuntime)
            engine.scriptRuntime->pendingDestroyNodes.push_back(node);
    });
}
