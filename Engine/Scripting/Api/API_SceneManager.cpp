#include "Engine/Scripting/Api/API_SceneManager.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scripting/Api/ApiCallGuard.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

std::vector<InternalCall> API_SceneManager::calls()
{
    return {
        {"get_loadedScene", reinterpret_cast<const void*>(&get_loadedScene)},
        {"INTERNAL_load_scene", reinterpret_cast<const void*>(&INTERNAL_load_scene)},
    };
}

MonoString* API_SceneManager::get_loadedScene()
{
    return ApiCallGuard::run("SceneManager::get_loadedScene", static_cast<MonoString*>(nullptr), []() {
        return ApiCallGuard::toManagedString(
            FileSystemHelpers::removeSubstring(engine.currentScenePath, engine.getAssetsPath()));
    });
}

void API_SceneManager::INTERNAL_load_scene(MonoString* path)
{
    const char* call = "SceneManager::INTERNAL_load_scene";
    ApiCallGuard::run(call, [&]() {
        const std::string relative = ApiCallGuard::toEngineText(path);
        const std::string full = resolveAssetPath(relative, engine.getAssetsPath());
        if (full.empty())
        {
            ApiCallGuard::reportError(call, "the scene '" + relative + "' is not inside the assets folder");
            return;
        }
        if (FileSystemHelpers::getExtension(full) != "scene")
        {
            ApiCallGuard::reportError(call, "'" + relative + "' is not a scene");
            return;
        }
        if (ScriptRuntime* host = ScriptRuntime::running())
            host->sceneToLoad = full;
    });
}
