#pragma once

#include <OgreQuaternion.h>
#include <OgreRay.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

namespace Ogre
{
class Camera;
class Entity;
class Mesh;
class MovableObject;
class SceneManager;
}

// Finds what a ray hits at the precision of triangles: OGRE's ray query narrows the candidates by bounding box,
// then each candidate's triangles are tested in world space. A call changes nothing of its picker, so pickers on
// several threads may cast at once while nothing changes the scene.
class RayPicker
{
public:
    RayPicker(Ogre::SceneManager* sceneManager, Ogre::Camera* camera);

    void setQueryMask(uint32_t mask) { queryMask = mask; }
    void setTypeMask(uint32_t mask) { typeMask = mask; }

    // The entity, widget or billboard owner nearest along the ray, or null. `distance` (world units) is the best
    // distance so far on entry (-1 for none) and the hit's distance on return.
    Ogre::MovableObject* raycast(const Ogre::Ray& ray, float& distance) const;
    // As `raycast`, through the pixel (x, y) of the camera's viewport.
    Ogre::MovableObject* raycastFromScreen(float x, float y, float& distance) const;
    // The first entity, nearest bounding box first, with a front-facing triangle nearer than `maxDistance`; editor
    // objects are passed over, and with `lightmapStaticOnly` every node that is not lightmap-static. `distance` is
    // left alone when nothing is hit.
    Ogre::Entity* raycastEntities(const Ogre::Ray& ray, float& distance, float maxDistance,
                                  bool lightmapStaticOnly) const;

    // The mesh's positions placed by scale, then orientation, then position, and its triangles as three indices
    // into them each; every submesh's indices are offset to its own vertices (or the shared ones).
    static void getMeshInformation(const Ogre::Mesh* mesh, std::vector<Ogre::Vector3>& vertices,
                                   std::vector<uint32_t>& indices, const Ogre::Vector3& position,
                                   const Ogre::Quaternion& orientation, const Ogre::Vector3& scale);

private:
    Ogre::SceneManager* sceneManager;
    Ogre::Camera* camera;
    uint32_t typeMask;      // OGRE's object types the query considers
    uint32_t queryMask = 2; // query flags a candidate must share: 2 pickable, 8 editor helpers
};
