#include "Engine/Scene/ProjectSettings.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/RecordArchive.h"

ProjectSettings::ProjectSettings() = default;

ProjectSettings::~ProjectSettings() = default;

template <class Archive>
void ProjectSettings::serialize(Archive& archive, unsigned int version)
{
    archive & startupScene;
    if (version >= 2)
    {
        archive & directionalShadowResolution;
        archive & spotShadowResolution;
        archive & pointShadowResolution;
    }
    if (version >= 3)
    {
        archive & cascadesCount;
        archive & samplesCount;
        archive & cascadesBlending;
    }
    if (version >= 4)
    {
        archive & reservedValue1;
        archive & reservedValue2;
        archive & reservedFlag;
    }
    if (version >= 5)
        archive & startupSceneGuid;
    if (version >= 6)
        archive & shadowsEnabled;
    if (version >= 7)
    {
        archive & tags;
        archive & layers;
    }
}

void ProjectSettings::load(const std::string& path)
{
    if (!FileSystemHelpers::fileExists(path))
        return;
    ProjectSettings loaded;
    readRecordFile(path, loaded);
    loaded.pathByGuid = pathByGuid;
    // Like every other asset reference: an unknown GUID keeps the stored path.
    if (pathByGuid && !loaded.startupSceneGuid.empty())
    {
        std::string path = pathByGuid(loaded.startupSceneGuid);
        if (!path.empty())
            loaded.startupScene = std::move(path);
    }
    *this = std::move(loaded);
}

void ProjectSettings::save(const std::string& path) const
{
    writeRecordFile(path, *this);
}
