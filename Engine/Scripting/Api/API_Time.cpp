#include "Engine/Scripting/Api/API_Time.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Services/Engine.h"

#include <limits>

std::vector<InternalCall> API_Time::calls()
{
    return {
        {"get_deltaTime", &get_deltaTime},
        {"get_frameRate", &get_frameRate},
        {"get_timeScale", &get_timeScale},
        {"set_timeScale", &set_timeScale},
    };
}

float API_Time::get_deltaTime()
{
    return engine.deltaTime;
}

int32_t API_Time::get_frameRate()
{
    if (!(engine.deltaTime > 0.0f))
        return 0;
    const double rate = 1.0 / double(engine.deltaTime);
    // A frame time below a nanosecond would not fit an int.
    if (rate >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rate);
}

float API_Time::get_timeScale()
{
    return engine.timeScale;
}

void API_Time::set_timeScale(float scale)
{
    // NaN or infinity would reach every scaled frame time and from there the physics step.
    if (API::refuseNonFinite("Time::set_timeScale", "time scale", scale))
        return;
    engine.timeScale = scale < 0.0f ? 0.0f : scale;
}
