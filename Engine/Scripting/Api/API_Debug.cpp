#include "Engine/Scripting/Api/API_Debug.h"

#include "Engine/Scripting/Api/ApiCallGuard.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <iostream>

std::vector<InternalCall> API_Debug::calls()
{
    return {{"INTERNAL_log", reinterpret_cast<const void*>(&INTERNAL_log)}};
}

void API_Debug::INTERNAL_log(MonoString* message)
{
    if (!message)
        return;
    ApiCallGuard::run("Debug::INTERNAL_log", [&]() {
        const std::string text = ApiCallGuard::toEngineText(message);
        std::cout << text << std::endl;
        if (ScriptRuntime* host = ScriptRuntime::running())
            host->log(ScriptRuntime::LogInfo, text);
    });
}
