/*
 * Maps the scene record to and from its file. One serialize body serves both directions, so the
 * order of its lines is the file format. Reading loads the whole file into memory and decodes it
 * from there; writing passes the record on to the record writer.
 */
#include "Engine/Scene/SScene.h"

#include "Engine/Scene/RecordReader.h"

template <class Archive>
void SScene::serialize(Archive& archive, unsigned int version)
{
    archive & entities;
    archive & lights;
    archive & empties;
    archive & cameras;
    archive & uiCanvases;
    archive & uiButtons;
    archive & uiTexts;
    archive & uiImages;
    // When reading, version is the one stored in the file: a version 2 file goes from uiImages
    // straight to skyboxMaterial.
    if (version >= 3)
        archive & particleSystems;
    archive & skyboxMaterial;
    archive & ambientColor;
    if (version >= 2)
        archive & navMeshSettings;
    if (version >= 4)
        archive & terrains;
    if (version >= 5)
    {
        archive & detailMeshes;
        archive & detailMeshTypes;
    }
    if (version >= 6)
        archive & grassLayers;
    if (version >= 7)
        archive & lightmapSettings;
    if (version >= 8)
        archive & skyboxMaterialGuid;
    if (version >= 9)
        archive & terrainTextures;
    if (version >= 10)
    {
        archive & detailMeshesDrawDistance;
        archive & grassDrawDistance;
    }
}

ORVIK_RECORD_READERS(SScene)

void readSceneFile(const std::string& path, SScene& scene)
{
    const std::vector<char> bytes = RecordArchive::readFile(path);
    RecordArchive::readBufferDirect(bytes.data(), bytes.size(), scene);
}

void writeSceneFile(const std::string& path, const SScene& scene)
{
    writeRecordFile(path, scene);
}
