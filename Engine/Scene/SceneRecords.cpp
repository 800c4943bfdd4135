/*
 * Defines which fields of the scene's settings, terrain and brush records pass through an archive,
 * and in what order. The values carry no names, so order and type are the format: swapping two
 * lines would put stored values into the wrong fields. Fields behind a version test are skipped
 * for lower versions and keep the value the object already had.
 */
#include "Engine/Scene/SceneRecords.h"

#include "Engine/Scene/RecordReader.h"

template <class Archive>
void SNavMeshSettings::serialize(Archive& archive, unsigned int)
{
    // The version is ignored here, so this layout is the same for every version number.
    archive & walkableSlopeAngle;
    archive & walkableHeight;
    archive & walkableClimb;
    archive & walkableRadius;
    archive & maxEdgeLength;
    archive & maxSimplificationError;
    archive & minRegionArea;
    archive & mergeRegionArea;
    archive & cellSize;
    archive & cellHeight;
}

template <class Archive>
void SLightmapSettings::serialize(Archive& archive, unsigned int version)
{
    archive & defaultLightmapSize;
    archive & blurRadius;
    if (version >= 2)
        archive & regionLightmapSize;
}

template <class Archive>
void STerrain::serialize(Archive& archive, unsigned int version)
{
    archive & path;
    archive & slotX;
    archive & slotY;
    if (version >= 2)
        archive & guid;
}

template <class Archive>
void STextureData::serialize(Archive& archive, unsigned int)
{
    archive & diffuseTexture;
    archive & diffuseTextureGuid;
    archive & normalTexture;
    archive & normalTextureGuid;
    archive & worldSize;
}

template <class Archive>
void SDetailMeshData::serialize(Archive& archive, unsigned int version)
{
    archive & path;
    archive & position;
    archive & yaw;
    archive & scale;
    // The guid comes last instead of beside the path, because a version 1 record ends after scale.
    if (version >= 2)
        archive & guid;
}

template <class Archive>
void SDetailMeshDataBrush::serialize(Archive& archive, unsigned int version)
{
    archive & path;
    archive & minScale;
    archive & maxScale;
    if (version >= 2)
        archive & guid;
}

template <class Archive>
void SGrassDataBrush::serialize(Archive& archive, unsigned int version)
{
    archive & material;
    archive & minSize;
    archive & maxSize;
    archive & animationEnabled;
    archive & swayDistribution;
    archive & swayLength;
    archive & swaySpeed;
    // The tests add up: version 3 carries density and densityMap but leaves materialGuid and the
    // density grid untouched.
    if (version >= 2)
        archive & density;
    if (version >= 3)
    {
        // Cell by cell: Boost's own array serialization would put a count in front.
        for (auto& row : densityMap)
        {
            // The number of cells comes from the array's own dimensions, so changing those would
            // shift everything read after it.
            for (std::uint8_t& cell : row)
                archive & cell;
        }
    }
    if (version >= 4)
        archive & materialGuid;
    if (version >= 5)
    {
        archive & densityGridSize;
        archive & densityGrid;
    }
}

ORVIK_RECORD_READERS(SNavMeshSettings)
ORVIK_RECORD_READERS(SLightmapSettings)
ORVIK_RECORD_READERS(STerrain)
ORVIK_RECORD_READERS(STextureData)
ORVIK_RECORD_READERS(SDetailMeshData)
ORVIK_RECORD_READERS(SDetailMeshDataBrush)
ORVIK_RECORD_READERS(SGrassDataBrush)
