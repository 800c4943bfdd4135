#include "Engine/Components/FixedJoint.h"

const std::string FixedJoint::COMPONENT_TYPE = "FixedJoint";

FixedJoint::FixedJoint(Ogre::SceneNode* parent) : Joint(parent) {}
