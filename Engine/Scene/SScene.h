#pragma once

#include "Engine/Scene/MathRecords.h"
#include "Engine/Scene/NodeRecords.h"
#include "Engine/Scene/ParticleRecords.h"
#include "Engine/Scene/SceneRecords.h"
#include "Engine/Scene/UIRecords.h"

#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

// The root record of a ".scene" or ".prefab" file (a record file, Engine/Scene/RecordArchive.h): one list per kind
// of scene object, then the scene-wide settings (prefabs fill only the lists). The hierarchy is not nested: it is
// rebuilt from the objects' parent names and order indices. Members are in file order; the number on the right is
// the class version that added the member (a file of an older version leaves it at its default).
struct SScene
{
    // The first nine lists, indexed by SceneObjectType.
    std::vector<SEntity> entities;                     // 1
    std::vector<SLight> lights;                        // 1
    std::vector<SEmpty> empties;                       // 1
    std::vector<SCamera> cameras;                      // 1
    std::vector<SUICanvas> uiCanvases;                 // 1
    std::vector<SUIButton> uiButtons;                  // 1
    std::vector<SUIText> uiTexts;                      // 1
    std::vector<SUIImage> uiImages;                    // 1
    std::vector<SParticleSystem> particleSystems;      // 3
    std::string skyboxMaterial;                        // 1: material name; empty for none
    SColor ambientColor;                               // 1
    SNavMeshSettings navMeshSettings;                  // 2
    std::vector<STerrain> terrains;                    // 4
    std::vector<SDetailMeshData> detailMeshes;         // 5: placed instances
    std::vector<SDetailMeshDataBrush> detailMeshTypes; // 5: kinds the terrain brush places
    std::vector<SGrassDataBrush> grassLayers;          // 6
    SLightmapSettings lightmapSettings;                // 7
    std::string skyboxMaterialGuid;                    // 8
    std::vector<STextureData> terrainTextures;         // 9: in layer order
    int detailMeshesDrawDistance = 750;                // 10: paging distance, world units
    int grassDrawDistance = 700;                       // 10: paging distance, world units

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

BOOST_CLASS_VERSION(SScene, 10)

// Reads a scene or prefab file into `scene`, which should be default-constructed. Throws
// boost::archive::archive_exception (RecordArchive.h lists the texts); a scene that fails half way is partly filled
// and should be discarded.
void readSceneFile(const std::string& path, SScene& scene);
// Writes the scene through a temporary file beside `path`, so a failed save keeps the previous file. Throws
// boost::archive::archive_exception.
void writeSceneFile(const std::string& path, const SScene& scene);
