#pragma once

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <string>

// The benches' scene of `count` small cubes named "Cube_N" under the root, in a square grid of `side` by `side`
// centred on the origin, `spacing` world units between cube centres.
inline void createCubeGrid(Ogre::SceneManager* scene, int count, int side, float spacing)
{
    for (int index = 0; index < count; ++index)
    {
        const std::string name = "Cube_" + std::to_string(index);
        Ogre::Entity* entity = scene->createEntity(name, Ogre::SceneManager::PT_CUBE);
        entity->setQueryFlags(2);
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name);
        node->setPosition((float(index % side) - side / 2.0f) * spacing, 0,
                          (float(index / side) - side / 2.0f) * spacing);
        node->setScale(Ogre::Vector3(0.01f));
        node->attachObject(entity);
    }
}
