/*
 * Copies vectors, quaternions and colours component by component between OGRE and the scene
 * records, without normalising or clamping. Two- and four-component vectors are converted only
 * towards records.
 */
#pragma once

#include "Engine/Scene/MathRecords.h"

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

// Between OGRE's math types and the plain records that scene files hold.
inline SVector2 toRecord(const Ogre::Vector2& value)
{
    return SVector2{value.x, value.y};
}

inline SVector3 toRecord(const Ogre::Vector3& value)
{
    return SVector3{value.x, value.y, value.z};
}

inline SVector4 toRecord(const Ogre::Vector4& value)
{
    return SVector4{value.x, value.y, value.z, value.w};
}

inline SQuaternion toRecord(const Ogre::Quaternion& value)
{
    return SQuaternion{value.x, value.y, value.z, value.w};
}

inline SColor toRecord(const Ogre::ColourValue& value)
{
    return SColor{value.r, value.g, value.b, value.a};
}

inline Ogre::Vector3 toOgre(const SVector3& value)
{
    return Ogre::Vector3(value.x, value.y, value.z);
}

inline Ogre::Quaternion toOgre(const SQuaternion& value)
{
    // OGRE's constructor takes w first while the record lists it last, so the identity {0, 0, 0,
    // 1} must become Quaternion(1, 0, 0, 0).
    return Ogre::Quaternion(value.w, value.x, value.y, value.z);
}

inline Ogre::ColourValue toOgre(const SColor& value)
{
    return Ogre::ColourValue(value.r, value.g, value.b, value.a);
}
