#pragma once

#include "Editor/Inspectors/ComponentEditor2.h"

// The panels of the four collider kinds. Every edit that changes a collider's shape or place rebuilds the helper
// wireframes; the trigger flag does not, since the wireframe does not show it.

class BoxColliderEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

class CapsuleColliderEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

// No rotation row: a sphere looks the same however it is turned.
class SphereColliderEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

// No offset rows: the mesh shape follows the entity where it is.
class MeshColliderEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};
