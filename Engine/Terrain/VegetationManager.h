#pragma once

#include "Engine/Scene/SceneRecords.h"
#include "Engine/Terrain/GrassData.h"
#include "Engine/Terrain/TreeInstanceData.h"

#include <OgreMaterial.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Ogre
{
class Camera;
class Entity;
class SceneNode;
class Terrain;
class TerrainGlobalOptions;
class TerrainGroup;
}

namespace Forests
{
class GrassLayer;
class GrassLoader;
class PagedGeometry;
class TreeLoader2D;
}

// Owns the engine's terrain and vegetation: OGRE Terrain's group and global options with a static collider per
// loaded terrain, the two paging objects of Libraries/Forests ("detail" for detail meshes, "grass" for grass) with
// their loaders, and the editable lists that scene files are written from.
class VegetationManager
{
public:
    static constexpr int DEFAULT_DETAIL_DISTANCE = 750; // world units
    static constexpr int DEFAULT_GRASS_DISTANCE = 700;  // world units
    static constexpr int MAX_DISTANCE = 10000;          // world units
    static constexpr float TREE_BOUND = 1500.0f;        // world units: trees stand within ±this on x and z

    // Empty maps, every pointer null, the default paging distances.
    VegetationManager();
    // Removes the vegetation and the terrains and destroys the terrain group and the global options.
    ~VegetationManager();
    VegetationManager(const VegetationManager&) = delete;
    VegetationManager& operator=(const VegetationManager&) = delete;

    // Creates OGRE's terrain options and the terrain group on the engine's scene manager, in group "Assets".
    // Called once by the engine's resource set-up; needs `engine.sceneManager`.
    void init();
    // Creates the two paging objects with their loaders anew (page size 100), following the terrain height.
    void initPagedGeometry();
    // Per-frame paging of both paging objects that exist, have a camera and whose camera hangs on a scene node.
    void update();
    // The camera that paging follows (null takes it away); handed to both paging objects where they exist.
    void setCamera(Ogre::Camera* camera);
    // Destroys what a scene put here: vegetation, paging objects, terrains and their colliders; the paging
    // distances go back to their defaults. Terrain group and options stay.
    void cleanup();

    // Defines and loads the terrain file (a full path) at the slot, or a new flat terrain when there is no such
    // file (which the editor writes at once), and gives it a static collider. A terrain already in the slot goes
    // with its collider, saved first when it changed. Returns its path relative to the assets folder; empty, with
    // a console line, for a path outside the assets folder or a file that is not a sound terrain (left as it is).
    std::string loadTerrain(int x, int y, std::string path);
    // Gives the terrain of slot (0, 0) `points` points along a side (2^n + 1, 65 to 2049): it is made anew from its
    // heights resampled onto the new grid, its layers and blend maps, with a new collider, and the grass maps
    // follow. The file is written at the next save. False without a terrain or for another size.
    bool resizeTerrain(int points);
    // Writes every loaded terrain that changed since it was read or saved (or whose file is gone) to its file
    // under the assets folder, each through a temporary file renamed over the old one.
    void saveTerrains();
    // Removes every terrain (with its collider) and all vegetation.
    void removeTerrain();
    // The terrain of slot (0, 0), which the texture, grass and detail lists describe; null without one.
    Ogre::Terrain* getTerrain() const;
    // The height of the terrain under (x, z); 0 where there is none.
    static float getTerrainHeight(float x, float z);

    // The three editable lists; `n` names an existing entry (the callers' own indices). Removing a detail-mesh kind
    // keeps the instances already placed with it.
    void addTextureData(const STextureData& record);
    void setTextureData(int n, const STextureData& record);
    void removeTextureData(int n);
    void addDetailMeshData(const SDetailMeshDataBrush& record);
    void setDetailMeshData(int n, const SDetailMeshDataBrush& record);
    void removeDetailMeshData(int n);
    // Appends a grass kind and its layer, with an all-zero density map "TerrainDensityMap_" + its index covering
    // the terrain; the material only when "Assets" has it.
    void addGrassData(const GrassData& record);
    // Replaces grass kind n and, when "Assets" has its material, gives the layer the new settings; then the grass
    // is rebuilt. The density map stays.
    void setGrassData(int n, const GrassData& record);
    // Removes grass kind n with its layer; the later kinds move down with their layers.
    void removeGrassData(int n);
    // Gives every density map the size of the current terrain, resampling what was painted, and the bounds of its
    // world size.
    void rebuildGrassDensityMaps();
    // Every layer's bounds from the current terrain's world size.
    void updateGrassBounds();
    // The layer of grass kind `index` (0 ≤ index < grass kinds).
    Forests::GrassLayer* getGrassLayer(int index) const;
    // Drops and rebuilds the grass pages.
    void reloadGrass();
    // Places one detail-mesh instance of a ".fbx" model or ".prefab" (yaw in degrees). Every entity of the model
    // adds a tree; the first placement instances the model once to clone its entities as templates. A model that
    // cannot be instanced is kept as one tree that is listed but not drawn. Other extensions add nothing.
    void addDetailMesh(std::string modelPath, const Ogre::Vector3& position, float scale, float yaw);
    // One instance of detail-mesh kind n at the position with a scale drawn in the kind's range and a yaw in
    // [0, 360); nothing for an n outside the kinds.
    void addDetailMeshAt(int n, const Ogre::Vector3& position);
    // The uniform source of scattering, scales and yaws: [0, 1].
    float randomUnit();
    // A whole instance of the model or prefab, under no parent; null when it cannot be made.
    Ogre::SceneNode* instantiateDetailMesh(const std::string& modelPath);
    // Clones the first attached entity of the node and of each descendant (depth first) as templates of the model.
    // Each template sub-entity draws with the batched copy of its material and keeps that material as its asset
    // material.
    void collectDetailEntities(const std::string& modelPath, Ogre::SceneNode* node, std::vector<Ogre::Entity*>& list);
    // The copy of `base` that detail-mesh batches draw with, base's name + "_Batched" in base's group, made once
    // (unless `make` is false: then null until made) with the engine's defines applied; `base` itself for
    // "BaseWhite" or none.
    static Ogre::MaterialPtr batchedMaterialFor(const Ogre::MaterialPtr& base, bool make = true);
    // Gives the batched copy of `base` the state `base` has now, in place, so that the built pages show it without
    // being built again. Batches of other materials are not touched. Whether any detail mesh draws with it.
    bool refreshBatchedMaterial(const Ogre::MaterialPtr& base);
    // The paging distance, at most 10000; 0 or less switches that paging off and keeps the stored distance.
    void setDetailDistance(int distance);
    void setGrassDistance(int distance);

    // One placement per `addDetailMesh`, with its first tree's position, yaw and scale, in placement order.
    struct DetailMeshInstance
    {
        const TreeInstanceData* data = nullptr;
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        float yaw = 0.0f; // degrees
        float scale = 1.0f;
    };
    std::vector<DetailMeshInstance> getDetailMeshInstances() const;

    Ogre::TerrainGroup* terrainGroup = nullptr;          // owned; created by init
    Ogre::TerrainGlobalOptions* terrainOptions = nullptr; // owned; OGRE's singleton of that class
    Forests::PagedGeometry* detailGeometry = nullptr;     // owned; null until initPagedGeometry
    Forests::PagedGeometry* grassGeometry = nullptr;      // owned; null until initPagedGeometry
    Forests::TreeLoader2D* treeLoader = nullptr;          // owned
    Forests::GrassLoader* grassLoader = nullptr;          // owned
    // Each loaded terrain's file, relative to the assets folder, with "/".
    std::map<Ogre::Terrain*, std::string> terrainFiles;
    std::vector<STextureData> textureData;               // terrain texture layers, in layer order
    std::vector<SDetailMeshDataBrush> detailMeshData;    // detail-mesh kinds of the brush
    std::vector<GrassData> grassData;                    // grass kinds, in the grass loader's layer order
    // Terrain pages whose file was missing as the scene opened, and the density maps of the grass kinds that lay
    // on the first page when that page is missing (by grass kind): saved back as they were read, so the terrain
    // returns with its file. Emptied with the terrains.
    std::vector<STerrain> missingTerrains;
    std::vector<std::vector<std::uint8_t>> missingTerrainDensityMaps;
    // Each such grass kind's whole density grid as read (cells along an edge, bytes), kept beside the samples.
    std::vector<std::pair<std::uint32_t, std::string>> missingTerrainDensityGrids;
    // Per model path, the entity clones that serve the detail meshes as templates; destroyed through the engine's
    // scene manager.
    std::map<std::string, std::vector<Ogre::Entity*>> detailEntities;
    int detailDistance = DEFAULT_DETAIL_DISTANCE; // world units, far range of the detail meshes' pages
    int grassDistance = DEFAULT_GRASS_DISTANCE;   // world units, far range of the grass pages
    Ogre::Camera* camera = nullptr;               // what `setCamera` gave; not owned

private:
    struct TerrainCollider;

    void clearVegetation();
    void destroyPagedGeometry();
    void removeColliders();
    void removeCollider(const Ogre::Terrain* terrain);
    void saveTerrain(Ogre::Terrain& terrain, const std::string& name);
    void replaceTerrainAt(int x, int y);
    void addCollider(Ogre::Terrain* terrain);
    void setDistance(Forests::PagedGeometry* geometry, bool grass, int distance);

    std::vector<std::unique_ptr<TreeInstanceData>> treeInstances; // what the trees' user data points at
    std::mt19937 random;                                            // default seed: a run scatters as the last one
    std::vector<std::unique_ptr<TerrainCollider>> colliders;
};
