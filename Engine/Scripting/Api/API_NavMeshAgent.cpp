/*
 * Lets scripts read and steer a node's navigation agent. The table from calls() pairs script-side
 * names with the static functions below, and those go through one of two small wrappers: readFloat
 * for a number that is returned, withAgent for everything else. The wrappers pass a lambda and the
 * call's name on to the shared component helpers. Nothing is stored here; the component holds the
 * state.
 */
#include "Engine/Scripting/Api/API_NavMeshAgent.h"

#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Scripting/Api/ComponentCalls.h"

namespace
{
template <class Read> float readFloat(const char* call, MonoObject* self, Read&& read)
{
    return API::readComponent<NavMeshAgent>(call, self, 0.0f, read);
}

// The callers' lambdas capture their parameters by reference, so `act` has to run before this
// returns and must not be kept.
template <class Act> void withAgent(const char* call, MonoObject* self, Act&& act)
{
    API::actOnComponent<NavMeshAgent>(call, self, act);
}
}

std::vector<InternalCall> API_NavMeshAgent::calls()
{
    // Functions of different signatures share one entry type, so the compiler does not notice a
    // wrong pairing: "get_speed" beside &get_radius would build and answer the radius.
    return {
        {"get_radius", &get_radius},
        {"set_radius", &set_radius},
        {"get_height", &get_height},
        {"set_height", &set_height},
        {"get_speed", &get_speed},
        {"set_speed", &set_speed},
        {"get_acceleration", &get_acceleration},
        {"set_acceleration", &set_acceleration},
        {"INTERNAL_getTargetPosition", &INTERNAL_getTargetPosition},
        {"INTERNAL_setTargetPosition", &INTERNAL_setTargetPosition},
    };
}

float API_NavMeshAgent::get_radius(MonoObject* self)
{
    return readFloat("OrvikEngine.NavMeshAgent::get_radius", self, [](NavMeshAgent& a) { return a.radius; });
}

void API_NavMeshAgent::set_radius(MonoObject* self, float radius)
{
    withAgent("OrvikEngine.NavMeshAgent::set_radius", self, [&](NavMeshAgent& a) { a.setRadius(radius); });
}

float API_NavMeshAgent::get_height(MonoObject* self)
{
    return readFloat("OrvikEngine.NavMeshAgent::get_height", self, [](NavMeshAgent& a) { return a.height; });
}

void API_NavMeshAgent::set_height(MonoObject* self, float height)
{
    withAgent("OrvikEngine.NavMeshAgent::set_height", self, [&](NavMeshAgent& a) { a.setHeight(height); });
}

float API_NavMeshAgent::get_speed(MonoObject* self)
{
    return readFloat("OrvikEngine.NavMeshAgent::get_speed", self, [](NavMeshAgent& a) { return a.speed; });
}

void API_NavMeshAgent::set_speed(MonoObject* self, float speed)
{
    withAgent("OrvikEngine.NavMeshAgent::set_speed", self, [&](NavMeshAgent& a) { a.setSpeed(speed); });
}

float API_NavMeshAgent::get_acceleration(MonoObject* self)
{
    return readFloat("OrvikEngine.NavMeshAgent::get_acceleration", self,
                     [](NavMeshAgent& a) { return a.acceleration; });
}

void API_NavMeshAgent::set_acceleration(MonoObject* self, float acceleration)
{
    withAgent("OrvikEngine.NavMeshAgent::set_acceleration", self,
              [&](NavMeshAgent& a) { a.setAcceleration(acceleration); });
}

// The vector goes back through the pointer, not as a return value, so a null pointer ends the call
// before the agent is looked up.
void API_NavMeshAgent::INTERNAL_getTargetPosition(MonoObject* self, API::Vector3* target)
{
    if (!target)
        return;
    withAgent("OrvikEngine.NavMeshAgent::INTERNAL_getTargetPosition", self,
              [&](NavMeshAgent& a) { *target = API::fromOgre(a.getTargetPosition()); });
}

void API_NavMeshAgent::INTERNAL_setTargetPosition(MonoObject* self, API::Vector3* target)
{
    if (!target)
        return;
    withAgent("OrvikEngine.NavMeshAgent::INTERNAL_setTargetPosition", self,
              [&](NavMeshAgent& a) { a.setTargetPosition(API::toOgre(*target)); });
}
