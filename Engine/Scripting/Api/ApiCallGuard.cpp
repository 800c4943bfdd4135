/*
 * Reports script call errors and carries strings between Mono and the engine. Errors go to the
 * running ScriptRuntime's log, or to standard error when none runs; strings are converted between
 * UTF-8 and the engine's code page.
 */
#include "Engine/Scripting/Api/ApiCallGuard.h"

#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <mono/metadata/object.h>

#include <iostream>

namespace ApiCallGuard
{
void reportError(const char* call, const std::string& reason)
{
    const std::string text = std::string("OrvikEngine.") + call + ": " + reason;
    if (ScriptRuntime* host = ScriptRuntime::running())
        host->log(ScriptRuntime::LogError, text);
    else
        std::cerr << text << std::endl;
}

std::string toEngineText(MonoString* text)
{
    return CodePageHelpers::utf8ToAcp(ManagedCalls::toUtf8(text));
}

MonoString* toManagedString(const std::string& engineText)
{
    // The running host's domain comes before the global one, which serves when no host runs or its
    // domain is null.
    MonoDomain* domain = scriptDomain;
    if (ScriptRuntime* host = ScriptRuntime::running())
        domain = host->domain ? host->domain : domain;
    if (!domain)
        return nullptr;
    return mono_string_new(domain, CodePageHelpers::acpToUtf8(engineText).c_str());
}
}
