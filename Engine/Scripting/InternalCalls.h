#pragma once

#include "Engine/Scripting/InternalCallSignature.h"

#include <string>
#include <vector>

// One internal call of the script API, bound under "OrvikEngine." + class + "::" + method, with the kinds its
// function takes and gives.
struct InternalCall
{
    template <class Result, class... Arguments>
    InternalCall(const char* method_, Result (*function_)(Arguments...))
        : method(method_), function(reinterpret_cast<const void*>(function_)),
          signature(CallSignature::of(function_))
    {
    }

    const char* method;
    const void* function;
    CallSignature signature;
};

// The script classes of the API and their native classes (API_<Class>, in Engine/Scripting/Api/), in the order
// their calls are registered: every load registers them all before it opens an assembly.
namespace InternalCalls
{
struct ScriptClass
{
    const char* name;
    std::vector<InternalCall> (*calls)();
};

// Every script class of the API in registration order, each with the calls of its native class.
const std::vector<ScriptClass>& scriptClasses();
// "OrvikEngine.<Class>::<method>" of every call, in registration order.
std::vector<std::string> registeredNames();
// Binds every call with mono_add_internal_call. Binding a name again replaces the earlier binding, so every
// load may do it.
void registerAll();
// The binding of the constructors of the objects that the native side creates and binds itself.
void ignoreConstructor(MonoObject* object);
}
