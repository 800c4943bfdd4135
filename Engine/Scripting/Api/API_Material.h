#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The calls of a material's wrapper. The pass calls work on the first technique; a material without one has no
// passes and reads as forward. The shared-parameter getters give zero in the parameter's type for a name the
// material does not hold, and leave out arguments as they were without a material.
class API_Material
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* INTERNAL_find(MonoString* name);
    static MonoString* get_name(MonoObject* self);
    // 0 when the first technique is named "Forward", else 1.
    static int INTERNAL_getRenderingType(MonoObject* self);
    static void INTERNAL_setRenderingType(MonoObject* self, int type);
    static int get_passCount(MonoObject* self);
    static MonoObject* INTERNAL_getPass(MonoObject* self, int index);
    static MonoObject* INTERNAL_addPass(MonoObject* self);
    static void INTERNAL_removePass(MonoObject* self, int index);

    static int INTERNAL_getParameterInt(MonoObject* self, MonoString* name);
    static float INTERNAL_getParameterFloat(MonoObject* self, MonoString* name);
    static void INTERNAL_getParameterVec2(MonoObject* self, MonoString* name, API::Vector2* value);
    static void INTERNAL_getParameterVec3(MonoObject* self, MonoString* name, API::Vector3* value);
    static void INTERNAL_getParameterVec4(MonoObject* self, MonoString* name, float* value);
    // Matrices as 9 or 16 floats column by column.
    static void INTERNAL_getParameterMat3(MonoObject* self, MonoString* name, float* value);
    static void INTERNAL_getParameterMat4(MonoObject* self, MonoString* name, float* value);
    // The position in OGRE's auto-constant dictionary that the parameter holds.
    static int INTERNAL_getParameterAuto(MonoObject* self, MonoString* name);

    static void INTERNAL_setParameterInt(MonoObject* self, MonoString* name, int value);
    static void INTERNAL_setParameterFloat(MonoObject* self, MonoString* name, float value);
    static void INTERNAL_setParameterVec2(MonoObject* self, MonoString* name, API::Vector2* value);
    static void INTERNAL_setParameterVec3(MonoObject* self, MonoString* name, API::Vector3* value);
    static void INTERNAL_setParameterVec4(MonoObject* self, MonoString* name, float* value);
    static void INTERNAL_setParameterMat3(MonoObject* self, MonoString* name, float* value);
    static void INTERNAL_setParameterMat4(MonoObject* self, MonoString* name, float* value);
    // Stores the dictionary position of the auto-constant type; 0 for a type the dictionary does not list.
    static void INTERNAL_setParameterAuto(MonoObject* self, MonoString* name, int autoConstantType);
};
