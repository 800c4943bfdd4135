#include "Engine/Scripting/Api/API_Vehicle.h"

#include "Engine/Components/Vehicle.h"
#include "Engine/Scripting/Api/ComponentCalls.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

namespace
{
constexpr float degreesToRadians = 3.14159265358979323846f / 180.0f;
constexpr float radiansToDegrees = 180.0f / 3.14159265358979323846f;

// The raycast vehicle when `wheel` is one of the component's wheels and of the vehicle's; null otherwise. The
// vehicle is built from the list, so the two counts agree; the second test keeps Bullet from indexing past its
// own wheels should they ever differ.
btRaycastVehicle* drivenWheel(Vehicle& vehicle, int32_t wheel)
{
    if (wheel < 0 || static_cast<std::size_t>(wheel) >= vehicle.wheels.size() || !vehicle.raycastVehicle)
        return nullptr;
    return wheel < vehicle.raycastVehicle->getNumWheels() ? vehicle.raycastVehicle : nullptr;
}
}

std::vector<InternalCall> API_Vehicle::calls()
{
    return {
        {"get_numWheels", &get_numWheels},
        {"INTERNAL_applyEngineForce", &INTERNAL_applyEngineForce},
        {"INTERNAL_setBreak", &INTERNAL_setBreak},
        {"INTERNAL_setSteering", &INTERNAL_setSteering},
        {"INTERNAL_getSteering", &INTERNAL_getSteering},
    };
}

int32_t API_Vehicle::get_numWheels(MonoObject* self)
{
    return API::readComponent<Vehicle>("OrvikEngine.Vehicle::get_numWheels", self, int32_t(0),
                                       [](Vehicle& v) { return static_cast<int32_t>(v.wheels.size()); });
}

void API_Vehicle::INTERNAL_applyEngineForce(MonoObject* self, float force, int32_t wheel)
{
    // Bullet carries NaN from one wheel into the whole body.
    if (API::refuseNonFinite("OrvikEngine.Vehicle::INTERNAL_applyEngineForce", "engine force", force))
        return;
    API::actOnComponent<Vehicle>("OrvikEngine.Vehicle::INTERNAL_applyEngineForce", self,
                                 [&](Vehicle& v)
                                 {
                                     if (btRaycastVehicle* bullet = drivenWheel(v, wheel))
                                         bullet->applyEngineForce(force, wheel);
                                 });
}

void API_Vehicle::INTERNAL_setBreak(MonoObject* self, float brake, int32_t wheel)
{
    // Bullet carries NaN from one wheel into the whole body.
    if (API::refuseNonFinite("OrvikEngine.Vehicle::INTERNAL_setBreak", "brake", brake))
        return;
    API::actOnComponent<Vehicle>("OrvikEngine.Vehicle::INTERNAL_setBreak", self,
                                 [&](Vehicle& v)
                                 {
                                     if (btRaycastVehicle* bullet = drivenWheel(v, wheel))
                                         bullet->setBrake(brake, wheel);
                                 });
}

void API_Vehicle::INTERNAL_setSteering(MonoObject* self, float degrees, int32_t wheel)
{
    // Bullet carries NaN from one wheel into the whole body.
    if (API::refuseNonFinite("OrvikEngine.Vehicle::INTERNAL_setSteering", "steering", degrees))
        return;
    API::actOnComponent<Vehicle>("OrvikEngine.Vehicle::INTERNAL_setSteering", self,
                                 [&](Vehicle& v)
                                 {
                                     if (btRaycastVehicle* bullet = drivenWheel(v, wheel))
                                         bullet->setSteeringValue(degrees * degreesToRadians, wheel);
                                 });
}

float API_Vehicle::INTERNAL_getSteering(MonoObject* self, int32_t wheel)
{
    return API::readComponent<Vehicle>("OrvikEngine.Vehicle::INTERNAL_getSteering", self, 0.0f,
                                       [&](Vehicle& v)
                                       {
                                           btRaycastVehicle* bullet = drivenWheel(v, wheel);
                                           return bullet ? bullet->getSteeringValue(wheel) * radiansToDegrees : 0.0f;
                                       });
}
