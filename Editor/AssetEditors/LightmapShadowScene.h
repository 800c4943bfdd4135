#pragma once

#include <OgreVector.h>

#include <memory>
#include <vector>

namespace Ogre
{
class SceneManager;
}

// The lightmap-static triangles of a scene in world space, read once on the main thread and handed to Embree, so
// that the baker's workers cast shadow rays without touching OGRE. It follows the ray picker's rules for lightmap
// shadows: only front faces count (the triangle's corners counter-clockwise as the ray sees them) and a hit must
// lie at or past the ray's origin and closer than the maximum distance. Embree only proposes candidate triangles;
// each is confirmed by our own front-face test, so the rules do not depend on how Embree tests triangles.
// Once built it is read-only, so any number of threads may query it at once; copies share the built scene.
class LightmapShadowScene
{
public:
    // Every entity with query flag 2 that hangs in the scene on a lightmap-static node outside the editor's own
    // subtrees.
    static LightmapShadowScene capture(Ogre::SceneManager* sceneManager);

    // Three corners per triangle, in world units; replaces what was there and builds Embree's hierarchy over them.
    void build(std::vector<Ogre::Vector3> corners);
    // True when a front-facing triangle lies at a distance from 0 up to but excluding `maxDistance` along the ray.
    // `direction` need not be normalised; distances are in multiples of its length.
    bool occluded(const Ogre::Vector3& origin, const Ogre::Vector3& direction, float maxDistance) const;
    // The distance to the nearest front-facing triangle closer than `maxDistance`, or a negative value.
    float nearest(const Ogre::Vector3& origin, const Ogre::Vector3& direction, float maxDistance) const;

    size_t triangleCount() const;

private:
    struct Built;
    std::shared_ptr<const Built> built;
};
