#pragma once

#include "Engine/Scene/MathRecords.h"

#include <boost/serialization/version.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// The scene-wide records of SScene (SScene.h): navigation and lightmap settings, terrain pages and the vegetation
// of the terrain editor. Members are in file order; the number on the right is the class version that added the
// member (a record file of an older version leaves it at its default). Asset paths are relative to "Assets/".

// The rows of the navigation window, in its order; copied to and from the navigation manager in this order.
struct SNavMeshSettings
{
    float walkableSlopeAngle = 45.0f;    // 1: degrees
    float walkableHeight = 2.0f;         // 1: world units
    float walkableClimb = 3.9f;          // 1: world units
    float walkableRadius = 1.6f;         // 1: world units
    float maxEdgeLength = 12.0f;         // 1
    float maxSimplificationError = 3.0f; // 1
    float minRegionArea = 4.0f;          // 1
    float mergeRegionArea = 20.0f;       // 1
    float cellSize = 1.0f;               // 1: world units
    float cellHeight = 0.2f;             // 1: world units

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// The blur radius precedes the region size in the file, which version 2 appended.
struct SLightmapSettings
{
    // What the Lighting window offers, powers of two within these (texels along one edge); the scene loader holds
    // a file's sizes to them, since a size reaches the GL driver as a texture's.
    static constexpr int MIN_DEFAULT_SIZE = 64;
    static constexpr int MAX_DEFAULT_SIZE = 2048;
    static constexpr int MIN_REGION_SIZE = 512;
    static constexpr int MAX_REGION_SIZE = 4096;

    int defaultLightmapSize = 256;  // 1: texels along one edge
    float blurRadius = 0.5f;        // 1
    int regionLightmapSize = 1024;  // 2: texels along one edge

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// One terrain page.
struct STerrain
{
    std::string path; // 1: the ".terrain" file
    int slotX = 0;    // 1: page position in the terrain grid
    int slotY = 0;    // 1
    std::string guid; // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// One terrain texture layer (class version 1).
struct STextureData
{
    std::string diffuseTexture; // texture path, or "None"
    std::string diffuseTextureGuid;
    std::string normalTexture; // texture path, or "None"
    std::string normalTextureGuid;
    float worldSize = 100.0f; // world units that one repeat of the texture covers

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// One placed detail mesh, such as a tree.
struct SDetailMeshData
{
    std::string path;  // 1: the ".fbx" model or ".prefab" the instance shows
    SVector3 position; // 1: world position
    float yaw = 0.0f;  // 1: degrees about the vertical axis
    float scale = 1.0f; // 1: uniform
    std::string guid;  // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// One detail-mesh kind of the terrain editor's detail brush.
struct SDetailMeshDataBrush
{
    std::string path;      // 1: the ".fbx" model or ".prefab"
    float minScale = 1.0f; // 1
    float maxScale = 1.0f; // 1
    std::string guid;      // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// One grass layer.
struct SGrassDataBrush
{
    static constexpr std::size_t DENSITY_MAP_SIZE = 129; // cells along one edge of the terrain's density grid

    std::string material;           // 1
    SVector2 minSize;               // 1: smallest width and height of a grass quad, world units
    SVector2 maxSize;               // 1: largest width and height
    bool animationEnabled = true;   // 1: swaying
    float swayDistribution = 1.0f;  // 1
    float swayLength = 1.0f;        // 1
    float swaySpeed = 1.0f;         // 1
    float density = 1.0f;           // 2
    // 3: density 0 to 255 per cell, [row][column], stored cell by cell with no count. Zero until read, so a layer
    // from a file older than version 3 (which has no cells) reads as a layer saved without a terrain.
    std::uint8_t densityMap[DENSITY_MAP_SIZE][DENSITY_MAP_SIZE] = {};
    std::string materialGuid;       // 4
    // 5: the whole density grid of the layer, cells along an edge (0 without one) and its bytes row after row as the
    // layer's density map holds them. The 129 × 129 samples above cover only part of a larger terrain; they are
    // still written, and read when the grid is missing (older files) or does not fit.
    std::uint32_t densityGridSize = 0;
    std::string densityGrid;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

BOOST_CLASS_VERSION(SNavMeshSettings, 1)
BOOST_CLASS_VERSION(SLightmapSettings, 2)
BOOST_CLASS_VERSION(STerrain, 2)
BOOST_CLASS_VERSION(STextureData, 1)
BOOST_CLASS_VERSION(SDetailMeshData, 2)
BOOST_CLASS_VERSION(SDetailMeshDataBrush, 2)
BOOST_CLASS_VERSION(SGrassDataBrush, 5)
