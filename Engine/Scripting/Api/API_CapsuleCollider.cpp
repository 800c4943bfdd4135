/*
 * Lets scripts read and change a capsule collider's radius and height through the table that
 * calls() returns. The getters read the component's fields directly, while the setters go through
 * setRadius and setHeight, because a bare write to the field would not replace the capsule shape.
 * A new size has to pass refuseNonSize before the component is touched, so a refused value changes
 * nothing.
 */
#include "Engine/Scripting/Api/API_CapsuleCollider.h"

#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Scripting/Api/ComponentCalls.h"

std::vector<InternalCall> API_CapsuleCollider::calls()
{
    return {
        {"get_radius", &get_radius},
        {"set_radius", &set_radius},
        {"get_height", &get_height},
        {"set_height", &set_height},
    };
}

float API_CapsuleCollider::get_radius(MonoObject* self)
{
    // The 0.0f is the result without a component.
    return API::readComponent<CapsuleCollider>("OrvikEngine.CapsuleCollider::get_radius", self, 0.0f,
                                               [](CapsuleCollider& c) { return c.radius; });
}

void API_CapsuleCollider::set_radius(MonoObject* self, float radius)
{
    static const char* const name = "OrvikEngine.CapsuleCollider::set_radius";
    if (!API::refuseNonSize(name, "radius", radius))
        API::actOnComponent<CapsuleCollider>(name, self, [&](CapsuleCollider& c) { c.setRadius(radius); });
}

float API_CapsuleCollider::get_height(MonoObject* self)
{
    return API::readComponent<CapsuleCollider>("OrvikEngine.CapsuleCollider::get_height", self, 0.0f,
                                               [](CapsuleCollider& c) { return c.height; });
}

void API_CapsuleCollider::set_height(MonoObject* self, float height)
{
    static const char* const name = "OrvikEngine.CapsuleCollider::set_height";
    // True means refused, so the component is reached only on false.
    if (!API::refuseNonSize(name, "height", height))
        API::actOnComponent<CapsuleCollider>(name, self, [&](CapsuleCollider& c) { c.setHeight(height); });
}
