#include "Engine/Components/Vehicle.h"

#include "Engine/Components/PhysicsManager.h"
#include "Engine/Services/Engine.h"

const std::string Vehicle::COMPONENT_TYPE = "Vehicle";

Vehicle::Vehicle(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr)
{
    if (engine.physicsManager)
        engine.physicsManager->addVehicle(this);
}

Vehicle::~Vehicle()
{
    if (engine.physicsManager)
        engine.physicsManager->removeVehicle(this);
}
