#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

// Euler angles in degrees (x, y, z), each in 0 to 360, of a rotation q = qz * qy * qx (x applied first).
// The quaternion need not be normalised; the zero quaternion gives (0, 0, 0). At the poles of the middle angle
// (y at +-90 degrees) x carries the whole free angle and z is 0.
Ogre::Vector3 quaternionToEuler(const Ogre::Quaternion& rotation);

// Brings each component into 0 to 360 (degrees) by whole turns; 360 itself stays 360.
Ogre::Vector3 wrapEulerDegrees(const Ogre::Vector3& degrees);
