#pragma once

#include <OgreVector.h>

namespace Ogre
{
class Camera;
class SceneNode;
}

// Moves the editor camera's node (the scene view's mouse and keys) and the asset preview's model and camera. The
// camera variants move the scene node that carries the camera; the node variants move the node itself.
namespace EditorCameraNavigation
{
// Yaws the node about the world up axis (its fixed yaw axis when it has one) by -0.3 × dx and pitches it about its
// own x axis by -0.3 × dy (radians): a positive dx turns right, a positive dy down.
void orbitCamera(Ogre::Camera* camera, float dx, float dy);
void orbitNode(Ogre::SceneNode* node, float dx, float dy);
// Moves the node by -dx along the camera's right vector and +dy along its up vector (scene units).
void panCamera(Ogre::Camera* camera, float dx, float dy);
// The same along the node's own right and up vectors.
void panNode(Ogre::SceneNode* node, float dx, float dy);
// Moves the node by `distance` along the camera's viewing direction (scene units; positive is forward).
void zoomCamera(Ogre::Camera* camera, float distance);
// Translates the node by the offset in its parent's space (scene units).
void moveCamera(Ogre::Camera* camera, const Ogre::Vector3& offset);
// Puts the node `distance` scene units along `direction` (world space) from where it is.
void moveCameraAlong(Ogre::Camera* camera, const Ogre::Vector3& direction, float distance);
}
