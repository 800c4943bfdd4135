/*
 * Writes script messages to standard output and, when a script runtime exists, to its log. The
 * managed text is converted once, and both outputs get the same string.
 */
#include "Engine/Scripting/Api/API_Debug.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <iostream>

std::vector<InternalCall> API_Debug::calls()
{
    return {{"INTERNAL_log", &INTERNAL_log}};
}

void API_Debug::INTERNAL_log(MonoString* message)
{
    if (!message)
        return;
    API::guarded("OrvikEngine.Debug::INTERNAL_log",
                 [&]()
                 {
                     const std::string text = API::toEngineText(message);
                     std::cout << text << std::endl;
                     // Without a runtime the message still reaches standard output, which is
                     // written first.
                     if (ScriptRuntime* host = engine.scriptRuntime)
                         host->log(ScriptRuntime::LogInfo, text);
                 });
}
