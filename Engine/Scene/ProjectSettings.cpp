/*
 * Reads and writes the project settings as a versioned record, and corrects them on loading. load
 * fills a separate object, repairs its shadow resolutions and startup scene, and only then moves
 * it over the current settings, so a read that throws leaves the stored values as they were.
 */
#include "Engine/Scene/ProjectSettings.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/RecordArchive.h"

namespace
{
const int OFFERED_SHADOW_RESOLUTIONS[] = {128, 256, 512, 1024, 2048};
}

ProjectSettings::ProjectSettings() = default;

ProjectSettings::~ProjectSettings() = default;

// One function describes both directions, so the order of fields is the file format. New fields go
// at the end under a higher version: a version 5 file stops after startupSceneGuid, and
// shadowsEnabled, tags and layers keep their defaults.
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

bool ProjectSettings::isOfferedShadowResolution(int resolution)
{
    for (int offered : OFFERED_SHADOW_RESOLUTIONS)
        if (resolution == offered)
            return true;
    return false;
}

void ProjectSettings::load(const std::string& path)
{
    // Cleared before the file test, so a missing file leaves the settings alone but no old
    // messages.
    refused.clear();
    if (!FileSystemHelpers::fileExists(path))
        return;
    ProjectSettings loaded;
    readRecordFile(path, loaded);
    // The callback is not part of the file; without this copy the final move would overwrite it
    // with an empty one.
    loaded.pathByGuid = pathByGuid;
    const ProjectSettings defaults;
    const struct
    {
        const char* what;
        int ProjectSettings::*field;
    } resolutions[] = {{"directional", &ProjectSettings::directionalShadowResolution},
                       {"spot", &ProjectSettings::spotShadowResolution},
                       {"point", &ProjectSettings::pointShadowResolution}};
    for (const auto& resolution : resolutions)
    {
        int& value = loaded.*resolution.field;
        if (isOfferedShadowResolution(value))
            continue;
        // Messages collect in `loaded`, because the final move replaces this object's own list.
        loaded.refused.push_back("The project settings \"" + path + "\" hold a " + resolution.what +
                                 " shadow resolution of " + std::to_string(value) +
                                 ", which is not one of 128, 256, 512, 1024 or 2048; it takes " +
                                 std::to_string(defaults.*resolution.field));
        value = defaults.*resolution.field;
    }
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
