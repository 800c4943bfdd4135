#include "Engine/Scripting/Api/API_Random.h"

#include <random>

std::vector<InternalCall> API_Random::calls()
{
    return {{"Range", &Range}};
}

float API_Random::Range(float min, float max)
{
    static std::mt19937 source{std::random_device{}()};
    // Divided by the largest draw, not by one more, so that max itself can come.
    const double r = double(source()) / double(std::mt19937::max());
    const float value = float(double(min) + (double(max) - double(min)) * r);
    // Rounding to float can step just past an end; keep inside the bounds either way round.
    const float low = min < max ? min : max, high = min < max ? max : min;
    return value < low ? low : (value > high ? high : value);
}
