/*
 * Carries a collider's offset and rotation between scripts and the native component, converting
 * between the API structs and OGRE's types on the way. Values travel through pointers: a getter
 * writes into the caller's struct, a setter reads from it, and a null pointer ends the call before
 * the component is looked up. The setters check the value first and then call the component's own
 * setters instead of writing its fields.
 */
#include "Engine/Scripting/Api/API_Collider.h"

#include "Engine/Components/Collider.h"
#include "Engine/Scripting/Api/ComponentCalls.h"

std::vector<InternalCall> API_Collider::calls()
{
    return {
        {"INTERNAL_get_offset", &INTERNAL_get_offset},
        {"INTERNAL_set_offset", &INTERNAL_set_offset},
        {"INTERNAL_get_rotation", &INTERNAL_get_rotation},
        {"INTERNAL_set_rotation", &INTERNAL_set_rotation},
    };
}

void API_Collider::INTERNAL_get_offset(MonoObject* self, API::Vector3* offset)
{
    if (offset)
        API::actOnComponent<Collider>("OrvikEngine.Collider::INTERNAL_get_offset", self,
                                      [&](Collider& c) { *offset = API::fromOgre(c.offset); });
}

void API_Collider::INTERNAL_set_offset(MonoObject* self, API::Vector3* offset)
{
    static const char* const name = "OrvikEngine.Collider::INTERNAL_set_offset";
    // The null test must stay first, as the check dereferences the pointer.
    if (offset && !API::refuseNonFinite(name, *offset))
        API::actOnComponent<Collider>(name, self, [&](Collider& c) { c.setOffset(API::toOgre(*offset)); });
}

void API_Collider::INTERNAL_get_rotation(MonoObject* self, API::Quaternion* rotation)
{
    if (rotation)
        API::actOnComponent<Collider>("OrvikEngine.Collider::INTERNAL_get_rotation", self,
                                      [&](Collider& c) { *rotation = API::fromOgre(c.rotation); });
}

void API_Collider::INTERNAL_set_rotation(MonoObject* self, API::Quaternion* rotation)
{
    static const char* const name = "OrvikEngine.Collider::INTERNAL_set_rotation";
    // Finite numbers are not enough here: 0, 0, 0, 0 is finite but no rotation.
    if (rotation && !API::refuseNonRotation(name, *rotation))
        API::actOnComponent<Collider>(name, self, [&](Collider& c) { c.setRotation(API::toOgre(*rotation)); });
}
