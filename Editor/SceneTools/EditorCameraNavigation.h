#pragma once

#include <OgreVector.h>

namespace Ogre
{
class Camera;
}

// Moves the editor camera's node; the scene view's mouse and keys call these.
namespace EditorCameraNavigation
{
// Yaws the node about the world up axis by -0.3 × dx and pitches it about its own x axis by -0.3 × dy (radians).
void orbitCamera(Ogre::Camera* camera, float dx, float dy);
// Moves the node by -a along the camera's right vector and +b along its up vector (scene units).
void panCamera(Ogre::Camera* camera, float a, float b);
// Moves the node by d along the camera's viewing direction (scene units; positive is forward).
void zoomCamera(Ogre::Camera* camera, float d);
// Translates the node by v in its parent's space (scene units).
void moveCamera(Ogre::Camera* camera, const Ogre::Vector3& v);
}
