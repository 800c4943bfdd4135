#pragma once

#include "Engine/Components/Collider.h"

#include <memory>
#include <string>

class btTriangleMesh;

// The triangles (or the convex hull) of the entity attached to the node, centred on the mesh's centroid; the offset
// puts the shape back where the mesh lies. No shape when the node's first attached object is not an entity with
// vertices.
class MeshCollider : public Collider
{
public:
    explicit MeshCollider(Ogre::SceneNode* parent);
    ~MeshCollider() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Stores the flag and builds the shape anew.
    void setConvex(bool value);
    // Builds the shape from the entity's mesh as it is now.
    void rebuildShape();

    static const std::string COMPONENT_TYPE;

    bool convex = false; // a convex hull of the vertices instead of the triangle mesh

private:
    // The triangles behind a triangle-mesh shape; replaced and destroyed together with it.
    std::unique_ptr<btTriangleMesh> triangles;
};
