#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef unsigned char MonoBoolean;

// The calls of a rigid body's twin. Without a component (this_ptr null) setters do nothing, out arguments stay as
// they were, the mass reads 0 and the kinematic flag false; without a Bullet body (always in the editor) the
// setters keep only the stored settings and the velocities read zero.
class API_Rigidbody
{
public:
    static std::vector<InternalCall> calls();

    static void INTERNAL_add_force(MonoObject* self, API::Vector3* force, API::Vector3* point);
    static void INTERNAL_add_torque(MonoObject* self, API::Vector3* torque);
    static void INTERNAL_get_linear_velocity(MonoObject* self, API::Vector3* value);
    static void INTERNAL_set_linear_velocity(MonoObject* self, API::Vector3* value);
    static void INTERNAL_get_angular_velocity(MonoObject* self, API::Vector3* value);
    static void INTERNAL_set_angular_velocity(MonoObject* self, API::Vector3* value);
    static float INTERNAL_get_mass(MonoObject* self);
    static void INTERNAL_set_mass(MonoObject* self, float value);
    static MonoBoolean INTERNAL_get_is_kinematic(MonoObject* self);
    static void INTERNAL_set_is_kinematic(MonoObject* self, MonoBoolean value);
    static void INTERNAL_get_position(MonoObject* self, API::Vector3* value);
    static void INTERNAL_set_position(MonoObject* self, API::Vector3* value);
    static void INTERNAL_get_rotation(MonoObject* self, API::Quaternion* value);
    static void INTERNAL_set_rotation(MonoObject* self, API::Quaternion* value);
};
