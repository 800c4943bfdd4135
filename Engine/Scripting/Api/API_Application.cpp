/*
 * Hands scripts the project's assets path and lets them ask the engine to quit. Quitting only sets
 * a flag on the engine object, so the call returns normally.
 */
#include "Engine/Scripting/Api/API_Application.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Services/Engine.h"

std::vector<InternalCall> API_Application::calls()
{
    return {
        {"get_assetsPath", &get_assetsPath},
        {"INTERNAL_quit", &INTERNAL_quit},
    };
}

MonoString* API_Application::get_assetsPath()
{
    return API::guarded("Application::get_assetsPath", static_cast<MonoString*>(nullptr),
                        [] { return API::toManagedText(engine.assetsPath); });
}

void API_Application::INTERNAL_quit()
{
    engine.quitRequested = true;
}
