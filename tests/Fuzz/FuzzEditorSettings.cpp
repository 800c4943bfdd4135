// "Editor.settings".
#include "FuzzTarget.h"
#include "RecordFuzzing.h"

#include "Editor/Shell/EditorSettings.h"

// Captures a default-built settings record as the one seed, and reads every input back as that
// record type.
std::vector<std::string> fuzzSeeds()
{
    return {RecordArchive::capture(EditorSettings())};
}

bool fuzzRead(const std::string& bytes)
{
    return readRecordBytes<EditorSettings>(bytes);
}
