/*
 * Lets scripts read and replace a box collider's size, converting between the script's vector and
 * OGRE's. A null vector pointer ends either call before the component is looked up.
 */
#include "Engine/Scripting/Api/API_BoxCollider.h"

#include "Engine/Components/BoxCollider.h"
#include "Engine/Scripting/Api/ComponentCalls.h"

std::vector<InternalCall> API_BoxCollider::calls()
{
    return {
        {"INTERNAL_get_size", &INTERNAL_get_size},
        {"INTERNAL_set_size", &INTERNAL_set_size},
    };
}

void API_BoxCollider::INTERNAL_get_size(MonoObject* self, API::Vector3* size)
{
    if (size)
        API::actOnComponent<BoxCollider>("OrvikEngine.BoxCollider::INTERNAL_get_size", self,
                                         [&](BoxCollider& c) { *size = API::fromOgre(c.size); });
}

void API_BoxCollider::INTERNAL_set_size(MonoObject* self, API::Vector3* size)
{
    static const char* const name = "OrvikEngine.BoxCollider::INTERNAL_set_size";
    // One bad side refuses the whole size, and the chain stops there: (2, -1, 3) fails at height,
    // depth is not checked and the old shape stays.
    if (size && !API::refuseNonSize(name, "width", size->x) && !API::refuseNonSize(name, "height", size->y) &&
        !API::refuseNonSize(name, "depth", size->z))
        API::actOnComponent<BoxCollider>(name, self, [&](BoxCollider& c) { c.setSize(API::toOgre(*size)); });
}
