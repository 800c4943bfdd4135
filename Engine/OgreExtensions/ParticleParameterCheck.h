#pragma once

#include <string>

// Values that OGRE's particle system and its ParticleFX plug-in assert on, by the names of their parameter
// interfaces, as a script or a scene record gives them: OGRE reads a word that is no number as 0, and a value it
// asserts on ends the program. The checks sit where such values enter, before OGRE reads them.
class ParticleParameterCheck
{
public:
    enum class Owner
    {
        System, // the system and its renderer ("particle_width", "billboard_type", ...)
        Emitter,
        Affector
    };

    // Why OGRE must not be given the value, or empty when it may: every number finite (as a float), the default
    // particle sizes and the times to live at least 0, the inner sizes of ring and hollow-ellipsoid emitters
    // between 0 and 1 (both excluded). Names of things ("material", "image", ...) are not numbers.
    static std::string refusal(Owner owner, const std::string& name, const std::string& value);

    // True when the number is finite as a float.
    static bool isFinite(double value);
};
