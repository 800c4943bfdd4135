/*
 * Lookups the physics components share, which go through the global engine and answer null when a
 * link is missing, and one change of frame.
 */
#include "Engine/Components/PhysicsSupport.h"

#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>

btDiscreteDynamicsWorld* physicsWorld()
{
    return engine.physicsManager ? engine.physicsManager->getWorld() : nullptr;
}

btDiscreteDynamicsWorld* builtPhysicsWorld()
{
    return engine.physicsManager ? engine.physicsManager->builtWorld() : nullptr;
}

GameObject* findNodeByName(const std::string& name)
{
    Ogre::SceneManager* manager = engine.getSceneManager();
    // The name is tested first because getSceneNode throws for an unknown one.
    if (name.empty() || !manager || !manager->hasSceneNode(name))
        return nullptr;
    return asGameObject(manager->getSceneNode(name));
}

RigidBody* rigidBodyOf(Ogre::SceneNode* node)
{
    const GameObject* object = asGameObject(node);
    return object ? static_cast<RigidBody*>(object->getComponent(RigidBody::COMPONENT_TYPE)) : nullptr;
}

btTransform nodeFrameInBody(const RigidBody& body, const btTransform& frameInNode)
{
    // With the centre of mass at (0, 1, 0) and no rotation, a frame at the node's origin comes out
    // at (0, -1, 0).
    return toBullet(body.centerOfMassTransform).inverse() * frameInNode;
}
