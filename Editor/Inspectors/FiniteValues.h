#pragma once

#include "Editor/Inspector/Property.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cmath>
#include <sstream>
#include <string>

// Whether a value typed into an inspector row may be stored: a NaN or an infinity in a float field is never
// written, so the object keeps the value it had. Values without floats always may.
template <class T> bool isFiniteValue(const T&)
{
    return true;
}
inline bool isFiniteValue(float value)
{
    return std::isfinite(value);
}
template <int N, class T> bool isFiniteValue(const Ogre::Vector<N, T>& value)
{
    for (int i = 0; i < N; ++i)
        if (!std::isfinite(value[i]))
            return false;
    return true;
}
inline bool isFiniteValue(const Ogre::ColourValue& value)
{
    return std::isfinite(value.r) && std::isfinite(value.g) && std::isfinite(value.b) && std::isfinite(value.a);
}

// The guard of a row's change handler: true when the value may be stored, otherwise the row refuses it (it shows
// what the objects hold again and says so on the console). ImGui applies every keystroke, so a handler sees each
// prefix of what the user types ("1e3" on the way to "1e39") and refuses each on its own.
template <class T> bool acceptFinite(Property* row, const T& value)
{
    if (isFiniteValue(value))
        return true;
    if (row)
        row->refuseChange("takes finite numbers only; the value typed is refused");
    return false;
}

// The range of a number row: `low` and `high` are its ends, each inside the range or not.
struct NumberRange
{
    float low, high;
    bool lowIncluded, highIncluded;
    const char* unit; // appended to the ends in the console line, "" for none

    bool holds(float value) const
    {
        return std::isfinite(value) && (lowIncluded ? value >= low : value > low) &&
               (highIncluded ? value <= high : value < high);
    }
};

// A row that builds a frustum or a shadow camera takes values in its range only: OGRE asserts on the others.
inline bool acceptInRange(Property* row, float value, const NumberRange& range)
{
    if (range.holds(value))
        return true;
    if (!row)
        return false;
    std::ostringstream text;
    text << "takes values " << (range.lowIncluded ? "from " : "above ") << range.low << range.unit;
    if (std::isfinite(range.high))
        text << (range.highIncluded ? " up to " : " and below ") << range.high << range.unit;
    text << "; " << value << " is refused";
    row->refuseChange(text.str());
    return false;
}
