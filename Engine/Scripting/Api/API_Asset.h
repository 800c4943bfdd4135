#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoString MonoString;
typedef unsigned char MonoBoolean;

class API_Asset
{
public:
    static std::vector<InternalCall> calls();

    // Whether the assets folder (or, packed, the assets archive) holds the path. A path that is empty, absolute
    // or leaves the assets folder is false.
    static MonoBoolean INTERNAL_exists(MonoString* path);
};
