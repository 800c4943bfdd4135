#pragma once

#include <map>
#include <string>
#include <vector>

namespace Ogre
{
class Camera;
class Entity;
class Terrain;
class TerrainGlobalOptions;
class TerrainGroup;
}

namespace Forests
{
class GrassLoader;
class PagedGeometry;
class TreeLoader2D;
}

// Owns the engine's terrain and vegetation: OGRE Terrain's group and global options, and the two
// paging objects of the vegetation library (Libraries/Forests) with their loaders. For now it has the life cycle
// the engine calls: construction, init, the per-frame update, the camera and the clean-up between scenes. The
// paging objects, terrain loading and the editable lists come with the vegetation library and the scene records.
class VegetationManager
{
public:
    static constexpr int DEFAULT_DETAIL_DISTANCE = 750; // world units
    static constexpr int DEFAULT_GRASS_DISTANCE = 700;  // world units

    // Empty maps, every pointer null, the default paging distances.
    VegetationManager();
    // Removes the terrains and destroys the terrain group and the global options.
    ~VegetationManager();
    VegetationManager(const VegetationManager&) = delete;
    VegetationManager& operator=(const VegetationManager&) = delete;

    // Creates OGRE's terrain options and the terrain group on the engine's scene manager, in group "Assets".
    // Called once by the engine's resource set-up; needs `engine.sceneManager`.
    void init();
    // Per-frame paging of both paging objects that exist, have a camera and whose camera hangs on a scene node.
    // Until the paging objects exist it returns at once.
    void update();
    // The camera that paging follows (null takes it away); handed to both paging objects where they exist.
    void setCamera(Ogre::Camera* camera);
    // Destroys what a scene put here: vegetation, paging objects, terrains; the paging distances go back to their
    // defaults. Terrain group and options stay.
    void cleanup();

    Ogre::TerrainGroup* terrainGroup = nullptr;          // owned; created by init
    Ogre::TerrainGlobalOptions* terrainOptions = nullptr; // owned; OGRE's singleton of that class
    Forests::PagedGeometry* detailGeometry = nullptr;     // owned; null until the vegetation library exists
    Forests::PagedGeometry* grassGeometry = nullptr;      // owned; null until the vegetation library exists
    Forests::TreeLoader2D* treeLoader = nullptr;          // owned
    Forests::GrassLoader* grassLoader = nullptr;          // owned
    // Each loaded terrain's file, relative to the assets folder, with "/".
    std::map<Ogre::Terrain*, std::string> terrainFiles;
    // Per model path, the entity clones that serve the detail meshes as templates; destroyed through the engine's
    // scene manager.
    std::map<std::string, std::vector<Ogre::Entity*>> detailEntities;
    int detailDistance = DEFAULT_DETAIL_DISTANCE; // world units, far range of the detail meshes' pages
    int grassDistance = DEFAULT_GRASS_DISTANCE;   // world units, far range of the grass pages
    Ogre::Camera* camera = nullptr;               // what `setCamera` gave; not owned

private:
    void clearVegetation();
};
