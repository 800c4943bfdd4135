#include "Editor/SceneTools/EditorCameraNavigation.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

namespace EditorCameraNavigation
{
void orbitCamera(Ogre::Camera* camera, float dx, float dy)
{
    Ogre::SceneNode* node = camera->getParentSceneNode();
    node->yaw(Ogre::Radian(-0.3f * dx), Ogre::Node::TS_WORLD);
    node->pitch(Ogre::Radian(-0.3f * dy), Ogre::Node::TS_LOCAL);
}

void panCamera(Ogre::Camera* camera, float a, float b)
{
    Ogre::SceneNode* node = camera->getParentSceneNode();
    node->translate(-a * camera->getDerivedRight() + b * camera->getDerivedUp(), Ogre::Node::TS_WORLD);
}

void zoomCamera(Ogre::Camera* camera, float d)
{
    camera->getParentSceneNode()->translate(d * camera->getDerivedDirection(), Ogre::Node::TS_WORLD);
}

void moveCamera(Ogre::Camera* camera, const Ogre::Vector3& v)
{
    camera->getParentSceneNode()->translate(v, Ogre::Node::TS_PARENT);
}
}
