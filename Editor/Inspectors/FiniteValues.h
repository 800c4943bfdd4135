#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cmath>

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
