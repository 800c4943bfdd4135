#include "Engine/Components/RigidBody.h"

#include "Engine/Components/PhysicsManager.h"
#include "Engine/Services/Engine.h"

const std::string RigidBody::COMPONENT_TYPE = "Rigidbody";

RigidBody::RigidBody(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr)
{
    if (engine.physicsManager)
        engine.physicsManager->addRigidBody(this);
}

RigidBody::~RigidBody()
{
    if (engine.physicsManager)
        engine.physicsManager->removeRigidBody(this);
}
