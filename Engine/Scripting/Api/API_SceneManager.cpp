/*
 * Tells scripts which scene is open and takes their request for another. Neither call loads
 * anything: the request is a path stored on the script runtime, for its owner to act on later.
 */
#include "Engine/Scripting/Api/API_SceneManager.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

std::vector<InternalCall> API_SceneManager::calls()
{
    return {
        {"get_loadedScene", &get_loadedScene},
        {"INTERNAL_load_scene", &INTERNAL_load_scene},
    };
}

MonoString* API_SceneManager::get_loadedScene()
{
    return API::guarded("OrvikEngine.SceneManager::get_loadedScene", static_cast<MonoString*>(nullptr),
                        []() {
                            // Cutting out the assets path gives the script the same relative form
                            // that INTERNAL_load_scene takes, so the result can be passed back to
                            // reopen the scene.
                            return API::toManagedText(
                                FileSystemHelpers::removeSubstring(engine.currentScenePath, engine.getAssetsPath()));
                        });
}

void API_SceneManager::INTERNAL_load_scene(MonoString* path)
{
    const char* call = "OrvikEngine.SceneManager::INTERNAL_load_scene";
    API::guarded(call,
                 [&]()
                 {
                     const std::string full = API::confinedScriptPath(call, API::toEngineText(path), "scene");
                     ScriptRuntime* host = engine.scriptRuntime;
                     // A later accepted request replaces an earlier one, so the last one counts.
                     // Without a script runtime there is nowhere to keep it and the request is
                     // dropped.
                     if (!full.empty() && host)
                         host->sceneToLoad = full;
                 });
}
