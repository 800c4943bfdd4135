/*
 * Lets scripts look up a loaded GPU program by name and ask for its name and stage.
 * `INTERNAL_find` wraps the program in a managed object, and the other two get back from such an
 * object to the program through `programOf`.
 */
#include "Engine/Scripting/Api/API_Shader.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreHighLevelGpuProgramManager.h>

namespace
{
// The cast is not checked at run time, so `self` must be a wrapper of a GPU program and not of
// another kind of asset. The callers test the result for null.
Ogre::GpuProgram* programOf(MonoObject* self, const char* callName)
{
    return static_cast<Ogre::GpuProgram*>(API::assetOf(self, callName));
}
}

std::vector<InternalCall> API_Shader::calls()
{
    return {
        {".ctor", &InternalCalls::ignoreConstructor},
        {"INTERNAL_find", &INTERNAL_find},
        {"get_name", &get_name},
        {"INTERNAL_getType", &INTERNAL_getType},
    };
}

MonoObject* API_Shader::INTERNAL_find(MonoString* name)
{
    return API::guarded("Shader::INTERNAL_find", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        const std::string programName = API::toEngineText(name);
        // The runtime is needed for its `shaderClass`, the managed class of the new wrapper.
        if (programName.empty() || !engine.scriptRuntime)
            return nullptr;
        const Ogre::HighLevelGpuProgramPtr program =
            Ogre::HighLevelGpuProgramManager::getSingleton().getByName(programName, "Assets");
        // Each successful call makes a fresh wrapper, so two finds of one name give two managed
        // objects for the same program.
        return program ? API::newAsset(engine.scriptRuntime->shaderClass, program) : nullptr;
    });
}

MonoString* API_Shader::get_name(MonoObject* self)
{
    return API::guarded("Shader::get_name", static_cast<MonoString*>(nullptr), [&]() -> MonoString* {
        Ogre::GpuProgram* program = programOf(self, "Shader::get_name");
        return program ? API::toManagedText(program->getName()) : nullptr;
    });
}

int API_Shader::INTERNAL_getType(MonoObject* self)
{
    return API::guarded("Shader::INTERNAL_getType", -1, [&] {
        Ogre::GpuProgram* program = programOf(self, "Shader::INTERNAL_getType");
        if (!program)
            return -1;
        // The numbers are written out instead of casting Ogre's enum, so the values scripts see do
        // not depend on how that enum is ordered.
        switch (program->getType())
        {
        case Ogre::GPT_VERTEX_PROGRAM:
            return 0;
        case Ogre::GPT_FRAGMENT_PROGRAM:
            return 1;
        default:
            return -1;
        }
    });
}
