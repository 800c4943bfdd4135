#include "Engine/Components/CharacterJoint.h"

const std::string CharacterJoint::COMPONENT_TYPE = "CharacterJoint";

CharacterJoint::CharacterJoint(Ogre::SceneNode* parent) : Joint(parent) {}
