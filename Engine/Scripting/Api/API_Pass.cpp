/*
 * Gives scripts access to an OGRE pass: its blending, its per-light iteration and its vertex and
 * fragment programs. The calls resolve the wrapper to its pass with API::passOf inside
 * API::guarded, then read or change the pass directly, so no state is kept here. Programs leave as
 * managed shader assets through shaderOf and come in through programNameOf, which turns a shader
 * into the name that OGRE's setters take.
 */
#include "Engine/Scripting/Api/API_Pass.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreGpuProgram.h>
#include <OgrePass.h>

namespace
{
// Null stands both for an empty program pointer and for a missing script runtime, since the
// wrapper's class comes from the runtime.
MonoObject* shaderOf(const Ogre::GpuProgramPtr& program)
{
    if (!program || !engine.scriptRuntime)
        return nullptr;
    return API::newAsset(engine.scriptRuntime->shaderClass, program);
}

// The program name to give the pass's stage: "" for a null shader (clears the stage); false for a shader without a
// program, or with a program of the other stage, which OGRE would take and then fail to link.
bool programNameOf(const char* callName, MonoObject* shader, Ogre::GpuProgramType stage, std::string& name)
{
    if (!shader)
    {
        name.clear();
        return true;
    }
    // The cast is not checked at run time: `shader` has to wrap a GPU program, as the objects made
    // by shaderOf do.
    auto* program = static_cast<Ogre::GpuProgram*>(API::assetOf(shader, callName));
    if (!program)
        return false;
    // A vertex program handed to set_fragmentShader stops here: the types differ, the error is
    // reported, and false keeps the caller from touching the pass.
    if (program->getType() != stage)
    {
        API::reportError(callName, "'" + program->getName() + "' is a " +
                                       Ogre::GpuProgram::getProgramTypeName(program->getType()) +
                                       " program; nothing is changed");
        return false;
    }
    name = program->getName();
    return true;
}
}

std::vector<InternalCall> API_Pass::calls()
{
    return {
        {".ctor", &InternalCalls::ignoreConstructor},
        {"INTERNAL_getBlendingMode", &INTERNAL_getBlendingMode},
        {"INTERNAL_setBlendingMode", &INTERNAL_setBlendingMode},
        {"INTERNAL_getIterationType", &INTERNAL_getIterationType},
        {"INTERNAL_setIterationType", &INTERNAL_setIterationType},
        {"get_vertexShader", &get_vertexShader},
        {"set_vertexShader", &set_vertexShader},
        {"get_fragmentShader", &get_fragmentShader},
        {"set_fragmentShader", &set_fragmentShader},
    };
}

// The pass keeps blend factors, not the mode that set them, so the mode is worked out backwards
// from the source and destination pair.
int API_Pass::INTERNAL_getBlendingMode(MonoObject* self)
{
    return API::guarded("Pass::INTERNAL_getBlendingMode", 0, [&] {
        Ogre::Pass* pass = API::passOf(self, "Pass::INTERNAL_getBlendingMode");
        if (!pass)
            return 0;
        const Ogre::SceneBlendFactor source = pass->getSourceBlendFactor(), destination = pass->getDestBlendFactor();
        if (source == Ogre::SBF_SOURCE_COLOUR && destination == Ogre::SBF_ONE_MINUS_SOURCE_COLOUR)
            return int(Ogre::SBT_TRANSPARENT_COLOUR);
        if (source == Ogre::SBF_ONE && destination == Ogre::SBF_ONE)
            return int(Ogre::SBT_ADD);
        if (source == Ogre::SBF_DEST_COLOUR && destination == Ogre::SBF_ZERO)
            return int(Ogre::SBT_MODULATE);
        if (source == Ogre::SBF_ONE && destination == Ogre::SBF_ZERO)
            return int(Ogre::SBT_REPLACE);
        // Also the answer for pairs that match no mode. SBF_ONE with SBF_ONE_MINUS_SOURCE_ALPHA
        // reads as 0, and writing that 0 back would replace the pair with SBF_SOURCE_ALPHA and
        // SBF_ONE_MINUS_SOURCE_ALPHA.
        return int(Ogre::SBT_TRANSPARENT_ALPHA);
    });
}

void API_Pass::INTERNAL_setBlendingMode(MonoObject* self, int mode)
{
    API::guarded("Pass::INTERNAL_setBlendingMode", [&] {
        Ogre::Pass* pass = API::passOf(self, "Pass::INTERNAL_setBlendingMode");
        // The number comes straight from a script, so the range is tested before the cast to the
        // enum: -1 and 5 are dropped, 4 is still SBT_REPLACE.
        if (pass && mode >= 0 && mode <= int(Ogre::SBT_REPLACE))
            pass->setSceneBlending(Ogre::SceneBlendType(mode));
    });
}

int API_Pass::INTERNAL_getIterationType(MonoObject* self)
{
    return API::guarded("Pass::INTERNAL_getIterationType", 0, [&] {
        Ogre::Pass* pass = API::passOf(self, "Pass::INTERNAL_getIterationType");
        // The light type is not looked at: a pass that iterates once per directional light also
        // reads as 1.
        return pass && pass->getIteratePerLight() ? 1 : 0;
    });
}

void API_Pass::INTERNAL_setIterationType(MonoObject* self, int type)
{
    API::guarded("Pass::INTERNAL_setIterationType", [&] {
        Ogre::Pass* pass = API::passOf(self, "Pass::INTERNAL_setIterationType");
        if (!pass)
            return;
        // The second argument limits the iteration to the light type in the third. At one light
        // per iteration, three point lights and a directional light give three rounds, not four.
        if (type == 0)
            pass->setIteratePerLight(false);
        else if (type == 1)
            pass->setIteratePerLight(true, true, Ogre::Light::LT_POINT);
    });
}

MonoObject* API_Pass::get_vertexShader(MonoObject* self)
{
    return API::guarded("Pass::get_vertexShader", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        Ogre::Pass* pass = API::passOf(self, "Pass::get_vertexShader");
        return pass && pass->hasVertexProgram() ? shaderOf(pass->getVertexProgram()) : nullptr;
    });
}

void API_Pass::set_vertexShader(MonoObject* self, MonoObject* shader)
{
    // One name serves the guard, the pass lookup and the program check, so their reports point to
    // the same call.
    static const char* const callName = "Pass::set_vertexShader";
    API::guarded(callName, [&] {
        std::string name;
        Ogre::Pass* pass = API::passOf(self, callName);
        if (pass && programNameOf(callName, shader, Ogre::GPT_VERTEX_PROGRAM, name))
            pass->setVertexProgram(name, false);
    });
}

MonoObject* API_Pass::get_fragmentShader(MonoObject* self)
{
    return API::guarded("Pass::get_fragmentShader", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        Ogre::Pass* pass = API::passOf(self, "Pass::get_fragmentShader");
        return pass && pass->hasFragmentProgram() ? shaderOf(pass->getFragmentProgram()) : nullptr;
    });
}

void API_Pass::set_fragmentShader(MonoObject* self, MonoObject* shader)
{
    static const char* const callName = "Pass::set_fragmentShader";
    API::guarded(callName, [&] {
        std::string name;
        Ogre::Pass* pass = API::passOf(self, callName);
        // The pass is tested first, so the shader is not examined without one; `name` is used only
        // after programNameOf returned true, where empty means clear the stage.
        if (pass && programNameOf(callName, shader, Ogre::GPT_FRAGMENT_PROGRAM, name))
            pass->setFragmentProgram(name, false);
    });
}
