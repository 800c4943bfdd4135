#pragma once

#include "Engine/Components/Collider.h"

#include <string>

// The triangles (or the convex hull) of the entity attached to the node.
class MeshCollider : public Collider
{
public:
    explicit MeshCollider(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    void setConvex(bool value) { convex = value; }

    static const std::string COMPONENT_TYPE;

    bool convex = false; // a convex hull of the vertices instead of the triangle mesh
};
