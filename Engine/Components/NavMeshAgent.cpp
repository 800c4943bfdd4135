#include "Engine/Components/NavMeshAgent.h"

#include "Engine/Components/NavigationManager.h"
#include "Engine/Services/Engine.h"

#include <algorithm>

const std::string NavMeshAgent::COMPONENT_TYPE = "NavMeshAgent";

NavMeshAgent::NavMeshAgent(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr)
{
    if (engine.navigationManager)
        engine.navigationManager->agents.add(this);
}

NavMeshAgent::~NavMeshAgent()
{
    if (!engine.navigationManager)
        return;
    engine.navigationManager->agents.remove(this);
}
