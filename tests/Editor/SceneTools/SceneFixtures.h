#pragma once

#include <OgreVector.h>

#include <string>
#include <vector>

namespace Ogre
{
class ManualObject;
class SceneManager;
class SceneNode;
}

// Small scenes for the scene tools' tests: top-level game objects named as asked.

// A node with an entity of a 1-unit cube mesh of the test's own (pickable, query flags 2).
Ogre::SceneNode* makeBox(Ogre::SceneManager* scene, const std::string& name);
// A node with an "Empty" object.
Ogre::SceneNode* makeEmpty(Ogre::SceneManager* scene, const std::string& name);
// A node with a light of OGRE's type.
Ogre::SceneNode* makeLight(Ogre::SceneManager* scene, const std::string& name, int ogreLightType);
// The node's children whose names start with the prefix.
size_t countEditorChildren(const Ogre::SceneNode* node, const std::string& prefix);
// The positions of every section of the manual object, in order.
std::vector<Ogre::Vector3> manualObjectPositions(Ogre::ManualObject* object);

// A character standing in a T-pose, its nodes in the order of the ragdoll's slots: Pelvis (0, 1, 0), LeftHip,
// LeftKnee, RightHip, RightKnee, LeftArm, LeftElbow, RightArm, RightElbow, MiddleSpine, Head, each an empty object
// under its bone's parent. Each knee and elbow has a foot or hand below it, and the left knee sits at (0, -0.4, 0.05)
// in its hip's frame.
std::vector<Ogre::SceneNode*> makeSkeleton(Ogre::SceneManager* scene);
