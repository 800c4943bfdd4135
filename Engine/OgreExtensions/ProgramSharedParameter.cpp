/*
 * Turns script words into typed uniform records and back into script text. The type word picks
 * both the enum code and the one value member that is filled, and formatting later reads just that
 * member, so the parser and the formatter must agree on the member and the element order of each
 * type. Samplers and auto constants have no member of their own and share the int one. Missing or
 * unreadable numbers become 0 instead of failing, so a caller that wants a complete line compares
 * its values with the count for the type word first.
 */
#include "Engine/OgreExtensions/ProgramSharedParameter.h"

#include <OgreGpuProgramParams.h>

#include <cstdio>
#include <cstdlib>

namespace
{
int parseInt(const std::vector<Ogre::String>& values, size_t index)
{
    // atoi stops at the first character that fits no integer: "2.7" gives 2 and "abc" gives 0.
    return index < values.size() ? std::atoi(values[index].c_str()) : 0;
}

float parseFloat(const std::vector<Ogre::String>& values, size_t index)
{
    return index < values.size() ? static_cast<float>(std::atof(values[index].c_str())) : 0.0f;
}

Ogre::String formatFloat(float value)
{
    // Room for any finite float: the longest, the negative of the largest, takes a sign, 39
    // digits, a point and 6 decimals, 47 characters and the closing null.
    char text[64];
    // Always six decimals, so 0.5 is written as "0.500000" and anything finer is rounded away.
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
}

Ogre::String formatFloats(const float* values, size_t count)
{
    Ogre::String text;
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text += " ";
        text += formatFloat(values[i]);
    }
    return text;
}
}

const char* programSharedParameterTypeWord(ProgramSharedParameterType type)
{
    switch (type)
    {
    case ProgramSharedParameterType::Float: return "float";
    case ProgramSharedParameterType::Sampler2D: return "sampler2D";
    case ProgramSharedParameterType::SamplerCube: return "samplerCube";
    case ProgramSharedParameterType::Bool: return "bool";
    case ProgramSharedParameterType::Vec2: return "vec2";
    case ProgramSharedParameterType::Vec3: return "vec3";
    case ProgramSharedParameterType::Vec4: return "vec4";
    case ProgramSharedParameterType::Mat4: return "mat4";
    case ProgramSharedParameterType::Mat3: return "mat3";
    case ProgramSharedParameterType::Auto: return "auto";
    // None shares the word of Int, so a None record that is written and parsed again comes back as
    // Int.
    case ProgramSharedParameterType::Int:
    case ProgramSharedParameterType::None:
    default: return "int";
    }
}

size_t programSharedParameterValueCount(const Ogre::String& typeWord)
{
    // An auto line counts 1 too: its single value is the constant's name, not a number.
    if (typeWord == "int" || typeWord == "float" || typeWord == "bool" || typeWord == "sampler2D" ||
        typeWord == "samplerCube" || typeWord == "auto")
        return 1;
    if (typeWord == "vec2")
        return 2;
    if (typeWord == "vec3")
        return 3;
    if (typeWord == "vec4")
        return 4;
    if (typeWord == "mat3")
        return 9;
    if (typeWord == "mat4")
        return 16;
    // No known type has 0 values, so 0 can only mean an unknown word.
    return 0;
}

ProgramSharedParameter parseProgramSharedParameter(const Ogre::String& name, const Ogre::String& typeWord,
                                                   const std::vector<Ogre::String>& values)
{
    ProgramSharedParameter parameter;
    parameter.name = name;
    // Set before the branches because a new record starts as None: an unknown word matches no
    // branch and leaves an Int with value 0.
    parameter.type = ProgramSharedParameterType::Int;
    if (typeWord == "int")
    {
        parameter.intValue = parseInt(values, 0);
    }
    else if (typeWord == "float")
    {
        parameter.type = ProgramSharedParameterType::Float;
        parameter.floatValue = parseFloat(values, 0);
    }
    else if (typeWord == "bool")
    {
        parameter.type = ProgramSharedParameterType::Bool;
        // The match is exact and case-sensitive: "True" and "1" both read as false.
        parameter.boolValue = !values.empty() && values[0] == "true";
    }
    else if (typeWord == "vec2")
    {
        parameter.type = ProgramSharedParameterType::Vec2;
        parameter.vec2Value = Ogre::Vector2(parseFloat(values, 0), parseFloat(values, 1));
    }
    else if (typeWord == "vec3")
    {
        parameter.type = ProgramSharedParameterType::Vec3;
        parameter.vec3Value = Ogre::Vector3(parseFloat(values, 0), parseFloat(values, 1), parseFloat(values, 2));
    }
    else if (typeWord == "vec4")
    {
        parameter.type = ProgramSharedParameterType::Vec4;
        parameter.vec4Value = Ogre::Vector4(parseFloat(values, 0), parseFloat(values, 1), parseFloat(values, 2),
                                            parseFloat(values, 3));
    }
    else if (typeWord == "sampler2D" || typeWord == "samplerCube")
    {
        // The two samplers differ in their type code only; their number is kept as an int.
        parameter.type =
            typeWord == "sampler2D" ? ProgramSharedParameterType::Sampler2D : ProgramSharedParameterType::SamplerCube;
        parameter.intValue = parseInt(values, 0);
    }
    else if (typeWord == "mat3")
    {
        parameter.type = ProgramSharedParameterType::Mat3;
        // Values come row by row: the one at index 5 lands in row 1, column 2, as 1 * 3 + 2 = 5.
        // Each element is written, so with too few values the rest become 0 and nothing of the
        // identity default remains.
        for (size_t row = 0; row < 3; ++row)
            for (size_t column = 0; column < 3; ++column)
                parameter.mat3Value[row][column] = parseFloat(values, row * 3 + column);
    }
    else if (typeWord == "mat4")
    {
        parameter.type = ProgramSharedParameterType::Mat4;
        // Same row order with four columns: index 7 is row 1, column 3.
        for (size_t row = 0; row < 4; ++row)
            for (size_t column = 0; column < 4; ++column)
                parameter.mat4Value[row][column] = parseFloat(values, row * 4 + column);
    }
    else if (typeWord == "auto")
    {
        parameter.type = ProgramSharedParameterType::Auto;
        // The script gives a name, but the record keeps its index in OGRE's dictionary, found by
        // going through the entries in order. A name that matches none, or no name at all, leaves
        // the index at 0.
        const Ogre::String autoName = values.empty() ? Ogre::String() : values[0];
        const size_t count = Ogre::GpuProgramParameters::getNumAutoConstantDefinitions();
        for (size_t index = 0; index < count; ++index)
        {
            if (Ogre::GpuProgramParameters::getAutoConstantDefinition(index)->name == autoName)
            {
                parameter.intValue = static_cast<int32_t>(index);
                break;
            }
        }
    }
    return parameter;
}

Ogre::String formatProgramSharedParameterValues(const ProgramSharedParameter& parameter)
{
    // Only the member that belongs to the type is read; the others may hold their defaults.
    switch (parameter.type)
    {
    case ProgramSharedParameterType::Float: return formatFloat(parameter.floatValue);
    case ProgramSharedParameterType::Bool: return parameter.boolValue ? "true" : "false";
    case ProgramSharedParameterType::Vec2: return formatFloats(parameter.vec2Value.ptr(), 2);
    case ProgramSharedParameterType::Vec3: return formatFloats(parameter.vec3Value.ptr(), 3);
    case ProgramSharedParameterType::Vec4: return formatFloats(parameter.vec4Value.ptr(), 4);
    case ProgramSharedParameterType::Mat3:
    {
        // Copied out in the row order that parsing uses, so that a written matrix reads back with
        // its elements in the same places.
        float values[9];
        for (size_t row = 0; row < 3; ++row)
            for (size_t column = 0; column < 3; ++column)
                values[row * 3 + column] = parameter.mat3Value[row][column];
        return formatFloats(values, 9);
    }
    case ProgramSharedParameterType::Mat4:
    {
        float values[16];
        for (size_t row = 0; row < 4; ++row)
            for (size_t column = 0; column < 4; ++column)
                values[row * 4 + column] = parameter.mat4Value[row][column];
        return formatFloats(values, 16);
    }
    case ProgramSharedParameterType::Auto:
    {
        const size_t count = Ogre::GpuProgramParameters::getNumAutoConstantDefinitions();
        // The stored index may lie outside the dictionary: a negative one becomes 0 here, and one
        // at or past the count becomes 0 in the lookup below.
        const size_t index = parameter.intValue >= 0 ? static_cast<size_t>(parameter.intValue) : 0;
        return Ogre::GpuProgramParameters::getAutoConstantDefinition(index < count ? index : 0)->name;
    }
    // These types keep their value in the int member, and an unlisted code is written the same
    // way, matching the word "int" it gets.
    case ProgramSharedParameterType::Int:
    case ProgramSharedParameterType::Sampler2D:
    case ProgramSharedParameterType::SamplerCube:
    case ProgramSharedParameterType::None:
    default: return std::to_string(parameter.intValue);
    }
}
