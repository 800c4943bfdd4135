#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// Places a prefab of the assets folder into the scene.
class API_Prefab
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* INTERNAL_instantiate(MonoString* path, API::Vector3* position, API::Quaternion* rotation);
};
