#include "Engine/OgreExtensions/ParticleParameterCheck.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
// Parameters whose values are names, where a word such as "inf" is a name like any other.
bool namesAThing(const std::string& name)
{
    return name == "material" || name == "renderer" || name == "name" || name == "emit_emitter" || name == "image";
}

// The number at the start of a word as OGRE reads it, and whether the word starts with one at all.
bool leadingNumber(const std::string& word, double& number)
{
    char* end = nullptr;
    number = std::strtod(word.c_str(), &end);
    return end != word.c_str();
}

bool isTimeToLive(const std::string& name)
{
    return name == "time_to_live" || name == "time_to_live_min" || name == "time_to_live_max";
}

bool isInnerSize(const std::string& name)
{
    return name == "inner_width" || name == "inner_height" || name == "inner_depth";
}
}

bool ParticleParameterCheck::isFinite(double value)
{
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

std::string ParticleParameterCheck::refusal(Owner owner, const std::string& name, const std::string& value)
{
    if (namesAThing(name))
        return {};
    std::istringstream words(value);
    std::string word;
    double first = 0.0;
    bool firstIsNumber = false;
    for (bool isFirst = true; words >> word; isFirst = false)
    {
        double number = 0.0;
        const bool isNumber = leadingNumber(word, number);
        if (isNumber && !isFinite(number))
            return "\"" + name + "\" needs finite numbers";
        if (isFirst)
        {
            first = number;
            firstIsNumber = isNumber;
        }
    }
    // A value without a number is read as 0, which is out of the range of the inner sizes.
    if (owner == Owner::Emitter && isInnerSize(name) && !(firstIsNumber && first > 0.0 && first < 1.0))
        return "\"" + name + "\" needs a number between 0 and 1 (both excluded)";
    const bool notNegative =
        (owner == Owner::System && (name == "particle_width" || name == "particle_height")) ||
        (owner == Owner::Emitter && isTimeToLive(name));
    if (notNegative && first < 0.0)
        return "\"" + name + "\" cannot be negative";
    return {};
}
