/*
 * Lets scripts read and change the convex flag of a mesh collider, leaving it to the shared
 * component helpers to get from the managed object to the native collider.
 */
#include "Engine/Scripting/Api/API_MeshCollider.h"

#include "Engine/Components/MeshCollider.h"
#include "Engine/Scripting/Api/ComponentCalls.h"

std::vector<InternalCall> API_MeshCollider::calls()
{
    return {
        {"get_convex", &get_convex},
        {"set_convex", &set_convex},
    };
}

uint8_t API_MeshCollider::get_convex(MonoObject* self)
{
    return API::readComponent<MeshCollider>("OrvikEngine.MeshCollider::get_convex", self, uint8_t(0),
                                            [](MeshCollider& c) { return c.convex; });
}

void API_MeshCollider::set_convex(MonoObject* self, uint8_t convex)
{
    // Any non-zero byte counts as true, so 2 acts like 1.
    API::actOnComponent<MeshCollider>("OrvikEngine.MeshCollider::set_convex", self,
                                      [&](MeshCollider& c) { c.setConvex(convex != 0); });
}
