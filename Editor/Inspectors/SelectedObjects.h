#pragma once

#include <OgreMovableObject.h>
#include <OgreSceneNode.h>

#include <string>
#include <vector>

// The object panels' view of a selection: a selected node counts when its first attached object has the panel's
// movable type. Nodes without attached objects may be selected with such objects and are passed over.

// The first counting node's object, or null when no node counts.
inline Ogre::MovableObject* firstObjectOfType(const std::vector<Ogre::SceneNode*>& nodes, const std::string& type)
{
    for (Ogre::SceneNode* node : nodes)
        if (node && node->numAttachedObjects() > 0 && node->getAttachedObject(0)->getMovableType() == type)
            return node->getAttachedObject(0);
    return nullptr;
}

// Every counting node's object in selection order, cast to T (a node whose object is not a T is passed over).
template <class T> std::vector<T*> objectsOfType(const std::vector<Ogre::SceneNode*>& nodes, const std::string& type)
{
    std::vector<T*> objects;
    for (Ogre::SceneNode* node : nodes)
        if (node && node->numAttachedObjects() > 0 && node->getAttachedObject(0)->getMovableType() == type)
            if (T* object = dynamic_cast<T*>(node->getAttachedObject(0)))
                objects.push_back(object);
    return objects;
}
