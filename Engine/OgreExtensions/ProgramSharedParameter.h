#pragma once

#include <OgreMatrix3.h>
#include <OgreMatrix4.h>
#include <OgrePrerequisites.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

// The stored codes of a record's type; the numbers are part of the engine's saved data (mat4 before mat3).
enum class ProgramSharedParameterType : int32_t
{
    Int = 0,
    Float = 1,
    Sampler2D = 2,
    SamplerCube = 3,
    Bool = 4,
    Vec2 = 5,
    Vec3 = 6,
    Vec4 = 7,
    Mat4 = 8,
    Mat3 = 9,
    Auto = 10, // the int value is an index into OGRE's auto-constant dictionary
    None = 11
};

// A material-level uniform: set on every pass's programs that declare a uniform of this name.
struct ProgramSharedParameter
{
    Ogre::String name;
    ProgramSharedParameterType type = ProgramSharedParameterType::None;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    Ogre::Vector2 vec2Value = Ogre::Vector2::ZERO;
    Ogre::Vector3 vec3Value = Ogre::Vector3::ZERO;
    Ogre::Vector4 vec4Value = Ogre::Vector4::ZERO;
    Ogre::Matrix3 mat3Value = Ogre::Matrix3::IDENTITY;
    Ogre::Matrix4 mat4Value = Ogre::Matrix4::IDENTITY;
};

typedef std::vector<ProgramSharedParameter> ProgramSharedParameterList;

// The script word of a type ("int", "vec4", ...); None has the word "int", which is how it is written.
const char* programSharedParameterTypeWord(ProgramSharedParameterType type);
// How many values a type word needs after it in a script: 1, 2, 3, 4, 9 or 16; 0 for an unknown word.
size_t programSharedParameterValueCount(const Ogre::String& typeWord);
// Builds a record from a script line: the type word, then its values. An unknown type word gives an int
// record with value 0; missing numbers read as 0.
ProgramSharedParameter parseProgramSharedParameter(const Ogre::String& name, const Ogre::String& typeWord,
                                                   const std::vector<Ogre::String>& values);
// The values as a script writes them after the type word, separated by single blanks.
Ogre::String formatProgramSharedParameterValues(const ProgramSharedParameter& parameter);
