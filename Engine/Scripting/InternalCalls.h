#pragma once

#include <string>
#include <vector>

// One internal call of the script API, bound under "OrvikEngine." + class + "::" + method.
struct InternalCall
{
    const char* method;
    const void* function;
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
void ignoreConstructor(void* object);
}
