#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoString MonoString;

// The script class SceneManager: the open scene's path and the scene a script asks for next. Loading the asked
// scene belongs to the game player; here the request is only kept in the host's sceneToLoad.
class API_SceneManager
{
public:
    static std::vector<InternalCall> calls();

    // The open scene's path relative to the assets folder; "" when no scene is open.
    static MonoString* get_loadedScene();
    // Keeps the assets folder + `path` as the scene to load. A path outside the assets folder or not of a
    // ".scene" file is refused with a console error and keeps the earlier request.
    static void INTERNAL_load_scene(MonoString* path);
};
