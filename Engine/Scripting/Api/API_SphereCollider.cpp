/*
 * Reads and sets the radius of a SphereCollider component for scripts, leaving the component
 * lookup to the shared component helpers.
 */
#include "Engine/Scripting/Api/API_SphereCollider.h"

#include "Engine/Components/SphereCollider.h"
#include "Engine/Scripting/Api/ComponentCalls.h"

std::vector<InternalCall> API_SphereCollider::calls()
{
    return {
        {"get_radius", &get_radius},
        {"set_radius", &set_radius},
    };
}

float API_SphereCollider::get_radius(MonoObject* self)
{
    // The 0 is what a script reads when there is no such component.
    return API::readComponent<SphereCollider>("OrvikEngine.SphereCollider::get_radius", self, 0.0f,
                                              [](SphereCollider& c) { return c.radius; });
}

void API_SphereCollider::set_radius(MonoObject* self, float radius)
{
    static const char* const name = "OrvikEngine.SphereCollider::set_radius";
    // The radius is checked before the component is looked up, so a bad one is refused even on an
    // object without a collider, and setRadius never runs with it.
    if (!API::refuseNonSize(name, "radius", radius))
        API::actOnComponent<SphereCollider>(name, self, [&](SphereCollider& c) { c.setRadius(radius); });
}
