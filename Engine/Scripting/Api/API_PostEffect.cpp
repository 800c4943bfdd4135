/*
 * Builds an OGRE compositor for a script and runs it on the camera of the script's node.
 * INTERNAL_create makes the compositor and stores a link to it in the managed object, and
 * INTERNAL_createTechnique gives script code a technique to fill with passes and textures. The
 * first set_enabled that finds a camera with a viewport adds an instance to the viewport's chain
 * and attaches a listener; later calls only switch that instance. These managed fields are the
 * state the calls share: destroy takes the effect apart, while forgetScript only cuts the
 * listener's way back to the script.
 */
#include "Engine/Scripting/Api/API_PostEffect.h"

#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/Scripting/Api/API_MonoBehaviour.h"
#include "Engine/Scripting/Api/API_PostEffectPass.h"
#include "Engine/Scripting/Api/API_PostEffectTargetPass.h"
#include "Engine/Scripting/Api/API_PostEffectTechnique.h"
#include "Engine/Scripting/Api/API_PostEffectTexture.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/Api/CompositorParts.h"
#include "Engine/Scripting/Api/ResourceLinks.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreCompositionTechnique.h>
#include <OgreCompositor.h>
#include <OgreCompositorChain.h>
#include <OgreCompositorManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <iostream>

namespace
{
// A snapshot of the native addresses held by a PostEffect object. Writing to it does not change
// the managed fields, so set_enabled stores a new instance in both places.
struct Fields
{
    intptr_t compositorLink = 0; // posteffect_ptr: the compositor's link (ResourceLinks.h)
    Ogre::Compositor* compositor = nullptr;
    // Null until set_enabled has added the compositor to a viewport.
    Ogre::CompositorInstance* instance = nullptr;
    // Allocated by set_enabled and deleted by destroy; the instance holds no ownership of it.
    PostEffectListener* listener = nullptr;
};

// Without an object or a runtime every member stays zero. A non-null member therefore also proves
// that engine.scriptRuntime is set, which is why callers test a member and then use the runtime
// unchecked.
Fields fieldsOf(MonoObject* self)
{
    Fields fields;
    ScriptRuntime* runtime = engine.scriptRuntime;
    if (!self || !runtime)
        return fields;
    fields.compositorLink = intptr_t(ManagedTwin::getAddress(self, runtime->postEffectPtrField));
    // The compositor is reached through its link, whereas the instance and the listener are stored
    // as plain addresses.
    fields.compositor = static_cast<Ogre::Compositor*>(ResourceLinks::resourceOf(fields.compositorLink));
    fields.instance =
        static_cast<Ogre::CompositorInstance*>(ManagedTwin::getAddress(self, runtime->postEffectInstancePtrField));
    fields.listener = static_cast<PostEffectListener*>(ManagedTwin::getAddress(self, runtime->postEffectListenerPtrField));
    return fields;
}

// The camera of the script's node: its first attached object, when that is a camera.
Ogre::Camera* cameraOf(MonoObject* self)
{
    GameObject* node = API::nodeOfScript(self);
    if (!node || node->numAttachedObjects() == 0)
        return nullptr;
    Ogre::MovableObject* first = node->getAttachedObject(0);
    // The type name is compared before the cast, because static_cast itself would accept a light
    // or an entity just as well.
    return first->getMovableType() == "Camera" ? static_cast<Ogre::Camera*>(first) : nullptr;
}

// Messages the user must see, in the console as well as on the process's output.
void reportText(const std::string& text)
{
    if (ScriptRuntime* runtime = engine.scriptRuntime)
        runtime->log(ScriptRuntime::LogError, text);
    else
        std::cout << text << std::endl;
}
}

// OGRE calls this while it renders. It wraps the material in a new managed Material and invokes
// the script's CallOnMaterialRender; a null postEffect, left by forgetScript, ends it at once.
void PostEffectListener::notifyMaterialRender(Ogre::uint32 passId, Ogre::MaterialPtr& material)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    if (!postEffect || !runtime || !runtime->postEffectClass)
        return;
    // The false means that the class is named without its namespace. The parameter list selects
    // the overload taking an int and a Material.
    MonoMethodDesc* description = mono_method_desc_new("PostEffect:CallOnMaterialRender(int,Material)", false);
    MonoMethod* method = description ? mono_method_desc_search_in_class(description, runtime->postEffectClass) : nullptr;
    if (description)
        mono_method_desc_free(description);
    if (!method)
        return;
    MonoObject* wrapper = API::newObject(runtime->materialClass);
    if (!wrapper)
        return;
    // The wrapper carries the link of the material OGRE passed in, so the script works on that
    // material and not on one looked up by name.
    ManagedTwin::setAddress(wrapper, runtime->assetPtrField,
                            reinterpret_cast<const void*>(ResourceLinks::linkOf(material)));
    int32_t identifier = int32_t(passId);
    // Mono expects the address of a value type but the object pointer itself for a reference type,
    // hence the & on the identifier only.
    void* arguments[] = {&identifier, wrapper};
    MonoObject* exception = nullptr;
    // Because an exception slot is passed, Mono puts a thrown exception there and returns
    // normally, so rendering continues after the report.
    mono_runtime_invoke(method, postEffect, arguments, &exception);
    if (exception)
        runtime->log(ScriptRuntime::LogError, ManagedCalls::describeException(exception));
}

std::vector<InternalCall> API_PostEffect::calls()
{
    return {
        {".ctor", &InternalCalls::ignoreConstructor},
        {"INTERNAL_create", &INTERNAL_create},
        {"INTERNAL_createTechnique", &INTERNAL_createTechnique},
        {"get_enabled", &get_enabled},
        {"set_enabled", &set_enabled},
        {"get_camera", &get_camera},
    };
}

void registerPostEffectInternalCalls()
{
    const InternalCalls::ScriptClass classes[] = {
        {"PostEffect", &API_PostEffect::calls},
        {"PostEffectTechnique", &API_PostEffectTechnique::calls},
        {"PostEffectTargetPass", &API_PostEffectTargetPass::calls},
        {"PostEffectPass", &API_PostEffectPass::calls},
        {"PostEffectTexture", &API_PostEffectTexture::calls},
    };
    // Mono finds an internal call by its full name: namespace, class, "::" and method, as in
    // PostEffectPass::INTERNAL_setInput after the namespace prefix. A method name in a calls()
    // table must therefore match the managed declaration exactly.
    for (const InternalCalls::ScriptClass& scriptClass : classes)
        for (const InternalCall& internalCall : scriptClass.calls())
            mono_add_internal_call(
                (std::string("OrvikEngine.") + scriptClass.name + "::" + internalCall.method).c_str(),
                internalCall.function);
}

void API_PostEffect::INTERNAL_create(MonoObject* self, MonoString* name)
{
    API::guarded("PostEffect::INTERNAL_create", [&] {
        ScriptRuntime* runtime = engine.scriptRuntime;
        if (!self || !runtime)
            return;
        const std::string compositorName = API::toEngineText(name);
        Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
        // Checked before create, since OGRE throws when a resource name is taken within its group.
        // On a duplicate the script's fields stay untouched.
        if (compositors.resourceExists(compositorName, "Assets"))
        {
            reportText("Post effect with name \"" + compositorName + "\" already exists in the scene");
            return;
        }
        Ogre::CompositorPtr compositor = compositors.create(compositorName, "Assets");
        ManagedTwin::setAddress(self, runtime->postEffectPtrField,
                                reinterpret_cast<const void*>(ResourceLinks::linkOf(compositor)));
        // No instance exists yet; the null makes the next set_enabled create one.
        ManagedTwin::setAddress(self, runtime->postEffectInstancePtrField, nullptr);
    });
}

MonoObject* API_PostEffect::INTERNAL_createTechnique(MonoObject* self)
{
    return API::guarded<MonoObject*>("PostEffect::INTERNAL_createTechnique", nullptr, [&]() -> MonoObject* {
        ScriptRuntime* runtime = engine.scriptRuntime;
        const Fields fields = fieldsOf(self);
        if (!fields.compositor)
            return nullptr;
        Ogre::CompositionTechnique* technique = fields.compositor->createTechnique();
        MonoObject* wrapper = API::newObject(runtime->postEffectTechniqueClass);
        if (!wrapper)
            return nullptr;
        // The technique belongs to the compositor, so the wrapper stores the compositor's link
        // beside the raw pointer for later calls to resolve the technique by.
        CompositorParts::link(wrapper, runtime->postEffectTechniquePtrField, runtime->postEffectTechniqueOwnerLinkField,
                              technique, fields.compositorLink);
        // Every OGRE technique already has its output target pass, so this one is wrapped and not
        // created.
        mono_field_set_value(wrapper, runtime->postEffectTechniqueFinalPassField,
                             API_PostEffectTargetPass::wrap(technique->getOutputTargetPass(), fields.compositorLink));
        return wrapper;
    });
}

MonoBoolean API_PostEffect::get_enabled(MonoObject* self)
{
    return API_MonoBehaviour::get_enabled(self);
}

void API_PostEffect::set_enabled(MonoObject* self, MonoBoolean value)
{
    // The behaviour's own state changes first, so it keeps the new value even when an early return
    // below leaves the effect without an instance.
    API_MonoBehaviour::set_enabled(self, value);
    API::guarded("PostEffect::set_enabled", [&] {
        ScriptRuntime* runtime = engine.scriptRuntime;
        Fields fields = fieldsOf(self);
        // Runs once per effect, and for false as well as true: a first set_enabled(false) still
        // creates the instance and then leaves it disabled.
        if (!fields.instance && fields.compositor)
        {
            fields.compositor->load();
            Ogre::Camera* camera = cameraOf(self);
            if (!camera)
                return;
            Ogre::Viewport* viewport = camera->getViewport();
            if (!viewport)
            {
                API::reportError("PostEffect::set_enabled",
                                 "the camera '" + camera->getName() + "' renders to no viewport");
                return;
            }
            // Position -1 appends the instance to the end of the viewport's chain, so it works on
            // the result of the effects added before it.
            Ogre::CompositorInstance* instance =
                Ogre::CompositorManager::getSingleton().addCompositor(viewport, fields.compositor->getName(), -1);
            if (!instance)
                return;
            auto* listener = new PostEffectListener(self);
            instance->addListener(listener);
            // Both addresses must be stored: the instance keeps the next call from adding the
            // compositor a second time, and the listener is what destroy and forgetScript look
            // for.
            ManagedTwin::setAddress(self, runtime->postEffectInstancePtrField, instance);
            ManagedTwin::setAddress(self, runtime->postEffectListenerPtrField, listener);
            fields.instance = instance;
        }
        if (fields.instance)
            fields.instance->setEnabled(value != 0);
    });
}

// Walks from the instance through its chain and viewport to the camera, so the answer is null
// until set_enabled has created the instance.
MonoObject* API_PostEffect::get_camera(MonoObject* self)
{
    return API::guarded<MonoObject*>("PostEffect::get_camera", nullptr, [&]() -> MonoObject* {
        Ogre::CompositorInstance* instance = fieldsOf(self).instance;
        Ogre::Viewport* viewport = instance && instance->getChain() ? instance->getChain()->getViewport() : nullptr;
        // A viewport may show a camera that is not an EngineCamera and so has no managed twin; the
        // cast then gives null.
        auto* camera = viewport ? dynamic_cast<EngineCamera*>(viewport->getCamera()) : nullptr;
        return camera ? camera->twin : nullptr;
    });
}

void API_PostEffect::destroy(MonoObject* self)
{
    API::guarded("MonoBehaviour::INTERNAL_destroy", [&] {
        ScriptRuntime* runtime = engine.scriptRuntime;
        Fields fields = fieldsOf(self);
        if (!fields.instance)
            return;
        if (fields.listener)
        {
            // Detached before it is deleted, or the instance would call freed memory on its next
            // render.
            fields.instance->removeListener(fields.listener);
            delete fields.listener;
            ManagedTwin::setAddress(self, runtime->postEffectListenerPtrField, nullptr);
        }
        Ogre::Camera* camera = cameraOf(self);
        Ogre::Viewport* viewport = camera ? camera->getViewport() : nullptr;
        if (!viewport || !fields.compositor)
            return;
        fields.instance->setEnabled(false);
        Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
        // The instance leaves the chain before its compositor leaves the manager, because the
        // instance is built from that compositor. Name and handle are read from the compositor
        // while it still exists.
        compositors.removeCompositor(viewport, fields.compositor->getName());
        compositors.remove(fields.compositor->getHandle());
        // The compositor and its parts are gone: the fields would point at freed memory.
        ManagedTwin::setAddress(self, runtime->postEffectInstancePtrField, nullptr);
        ManagedTwin::setAddress(self, runtime->postEffectPtrField, nullptr);
    });
}

void API_PostEffect::forgetScript(MonoObject* self)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    // Objects of other classes are turned away first, since the PostEffect fields may only be read
    // from a PostEffect.
    if (!self || !runtime || !runtime->postEffectClass || !API::isOfClass(self, runtime->postEffectClass))
        return;
    if (PostEffectListener* listener = fieldsOf(self).listener)
        listener->postEffect = nullptr;
}
