#include "Engine/Scripting/ScriptInstance.h"

#include "Engine/Scripting/Api/API_PostEffect.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

ScriptInstance::ScriptInstance(Ogre::SceneNode* owner_) : owner(owner_) {}

ScriptInstance::~ScriptInstance()
{
    destroyInstance();
}

void ScriptInstance::createInstance()
{
    if (!scriptClass || !scriptDomain)
        return;
    mono_thread_attach(scriptDomain);
    managedObject = mono_object_new(scriptDomain, scriptClass);
    if (!managedObject)
        return;
    gcHandle = mono_gchandle_new(managedObject, 1);
    // A constructor or field initialiser that throws leaves the object as far as it got; the script still
    // counts as created, and the user learns why its fields may hold no values.
    if (MonoObject* exception = ManagedCalls::runDefaultConstructor(managedObject))
    {
        const std::string report = "The script " + std::string(mono_class_get_name(scriptClass)) +
                                   " threw in its constructor or a field initialiser: " +
                                   ManagedCalls::exceptionSummary(exception);
        if (ScriptRuntime* host = ScriptRuntime::running())
            host->log(ScriptRuntime::LogError, report);
        else
            ScriptRuntime::defaultLogSink(ScriptRuntime::LogError, report);
    }
    ManagedTwin::setAddress(managedObject, monoBehaviourNativePtrField, owner);
    ManagedTwin::setAddress(managedObject, monoBehaviourScriptPtrField, this);
}

void ScriptInstance::destroyInstance()
{
    if (managedObject && scriptDomain)
    {
        mono_thread_attach(scriptDomain);
        MonoMethod* destroy =
            monoBehaviourClass ? mono_class_get_method_from_name(monoBehaviourClass, "Destroy", 0) : nullptr;
        if (destroy)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(destroy, managedObject, nullptr, &exception);
        }
    }
    // With the assemblies unloaded the object's domain lives on (it is retired, not unloaded), so the handle
    // is still freed, on a thread Mono knows. Another script may still hold the object: it must not reach the
    // node or this instance through it any more.
    if (managedObject && mono_domain_get())
    {
        API_PostEffect::forgetScript(managedObject);
        ManagedTwin::setAddress(managedObject, monoBehaviourNativePtrField, nullptr);
        ManagedTwin::setAddress(managedObject, monoBehaviourScriptPtrField, nullptr);
    }
    if (gcHandle != 0 && mono_domain_get())
        mono_gchandle_free(gcHandle);
    gcHandle = 0;
    started = false;
    managedObject = nullptr;
}
