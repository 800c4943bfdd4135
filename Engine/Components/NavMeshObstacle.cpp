#include "Engine/Components/NavMeshObstacle.h"

#include "Engine/Components/NavigationManager.h"
#include "Engine/Services/Engine.h"

#include <algorithm>

const std::string NavMeshObstacle::COMPONENT_TYPE = "NavMeshObstacle";

NavMeshObstacle::NavMeshObstacle(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr)
{
    if (engine.navigationManager)
        engine.navigationManager->obstacles.add(this);
}

NavMeshObstacle::~NavMeshObstacle()
{
    if (!engine.navigationManager)
        return;
    engine.navigationManager->obstacles.remove(this);
}
