// "Settings/Main.settings".
#include "FuzzTarget.h"
#include "RecordFuzzing.h"

#include "Engine/Scene/ProjectSettings.h"

// Seeds the target with a record whose startup scene is set and with a default one, so mutations
// start from both, and reads inputs back as the same type.
std::vector<std::string> fuzzSeeds()
{
    ProjectSettings settings;
    settings.startupScene = "Scenes/Start.scene";
    return {RecordArchive::capture(settings), RecordArchive::capture(ProjectSettings())};
}

bool fuzzRead(const std::string& bytes)
{
    return readRecordBytes<ProjectSettings>(bytes);
}
