#pragma once

#include <OgreVector.h>

#include <string>

// The value of one public script field. Only the member that belongs to the field's type name is meaningful;
// the others keep their defaults.
struct ScriptFieldValue
{
    std::string stringValue; // ANSI code page
    bool boolValue = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string objectName = "Game Object [None]"; // name of the referenced scene node
    Ogre::Vector2 vector2Value = Ogre::Vector2::ZERO;
    Ogre::Vector3 vector3Value = Ogre::Vector3::ZERO;
    Ogre::Vector4 vector4Value = Ogre::Vector4::ZERO;
};

// One public field of a script: its name, the full name of its managed type ("System.Int32",
// "OrvikEngine.Vector3", ...) and its value. A plain value, copied member by member.
struct ScriptFieldInfo
{
    std::string name;     // ANSI code page
    std::string typeName; // as mono_type_get_name reports it
    ScriptFieldValue value;
};
