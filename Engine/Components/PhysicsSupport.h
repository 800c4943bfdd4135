#pragma once

// Shared by the physics components' sources only: it includes Bullet, whose headers the engine keeps private.

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>
#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>

class GameObject;
class RigidBody;
class btDiscreteDynamicsWorld;

namespace Ogre
{
class SceneNode;
}

inline btVector3 toBullet(const Ogre::Vector3& value)
{
    return btVector3(value.x, value.y, value.z);
}

// OGRE orders a quaternion (w, x, y, z), Bullet (x, y, z, w).
inline btQuaternion toBullet(const Ogre::Quaternion& value)
{
    return btQuaternion(value.x, value.y, value.z, value.w);
}

inline Ogre::Vector3 toOgre(const btVector3& value)
{
    return Ogre::Vector3(value.x(), value.y(), value.z());
}

inline Ogre::Quaternion toOgre(const btQuaternion& value)
{
    return Ogre::Quaternion(value.w(), value.x(), value.y(), value.z());
}

// A rigid transform, its 3 by 3 basis and origin copied as they are.
inline btTransform toBullet(const Ogre::Affine3& value)
{
    return btTransform(btMatrix3x3(value[0][0], value[0][1], value[0][2], value[1][0], value[1][1], value[1][2],
                                   value[2][0], value[2][1], value[2][2]),
                       btVector3(value[0][3], value[1][3], value[2][3]));
}

inline Ogre::Affine3 toOgre(const btTransform& value)
{
    const btMatrix3x3& basis = value.getBasis();
    const btVector3& origin = value.getOrigin();
    return Ogre::Affine3(basis[0][0], basis[0][1], basis[0][2], origin.x(), basis[1][0], basis[1][1], basis[1][2],
                         origin.y(), basis[2][0], basis[2][1], basis[2][2], origin.z());
}

// The engine's dynamics world, built at the first use; null when the physics manager is gone (after shut-down).
btDiscreteDynamicsWorld* physicsWorld();
// The engine's dynamics world if it was built, else null: for taking something out of it.
btDiscreteDynamicsWorld* builtPhysicsWorld();

// The node of that unique name (not its alias) in the engine's scene; null for an empty name or no such node.
GameObject* findNodeByName(const std::string& name);

// The node's "Rigidbody" component, or null.
RigidBody* rigidBodyOf(Ogre::SceneNode* node);

// A frame given in a node's local, unscaled axes, expressed in the frame of that node's body (whose world transform
// is the node's position and orientation followed by the body's centre-of-mass transform).
btTransform nodeFrameInBody(const RigidBody& body, const btTransform& frameInNode);
