#include "Engine/Components/HingeJoint.h"

const std::string HingeJoint::COMPONENT_TYPE = "HingeJoint";

HingeJoint::HingeJoint(Ogre::SceneNode* parent) : Joint(parent) {}
