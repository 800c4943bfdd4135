/*
 * Turns input deltas and distances into immediate moves of scene nodes, with no state kept between
 * calls. The camera functions do not test for a missing parent node, so a camera must be attached
 * to one first.
 */
#include "Editor/SceneTools/EditorCameraNavigation.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

namespace EditorCameraNavigation
{
namespace
{
const float ORBIT_FACTOR = -0.3f; // radians per unit of delta
}

void orbitNode(Ogre::SceneNode* node, float dx, float dy)
{
    // World-space yaw with local pitch keeps a level horizon level; pitching about a world axis
    // would add roll once the node has turned.
    node->yaw(Ogre::Radian(ORBIT_FACTOR * dx), Ogre::Node::TS_WORLD);
    node->pitch(Ogre::Radian(ORBIT_FACTOR * dy), Ogre::Node::TS_LOCAL);
}

void orbitCamera(Ogre::Camera* camera, float dx, float dy)
{
    orbitNode(camera->getParentSceneNode(), dx, dy);
}

void panCamera(Ogre::Camera* camera, float dx, float dy)
{
    Ogre::SceneNode* node = camera->getParentSceneNode();
    node->setPosition(node->getPosition() - dx * camera->getDerivedRight() + dy * camera->getDerivedUp());
}

void panNode(Ogre::SceneNode* node, float dx, float dy)
{
    const Ogre::Quaternion orientation = node->_getDerivedOrientation();
    node->setPosition(node->getPosition() - dx * (orientation * Ogre::Vector3::UNIT_X) +
                      dy * (orientation * Ogre::Vector3::UNIT_Y));
}

void zoomCamera(Ogre::Camera* camera, float distance)
{
    Ogre::SceneNode* node = camera->getParentSceneNode();
    node->setPosition(node->getPosition() + camera->getDerivedDirection() * distance);
}

void moveCamera(Ogre::Camera* camera, const Ogre::Vector3& offset)
{
    camera->getParentSceneNode()->translate(offset, Ogre::Node::TS_PARENT);
}

void moveCameraAlong(Ogre::Camera* camera, const Ogre::Vector3& direction, float distance)
{
    Ogre::SceneNode* node = camera->getParentSceneNode();
    // Reading and writing the derived position keeps the step in world space even under a moved or
    // turned parent.
    node->_setDerivedPosition(node->_getDerivedPosition() + direction * distance);
}
}
