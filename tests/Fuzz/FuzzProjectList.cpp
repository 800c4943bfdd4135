// "Projects.bin", the project selector's list.
#include "FuzzTarget.h"
#include "RecordFuzzing.h"

#include "Editor/Project/SProjectInfo.h"

// Seeds a list of two projects and an empty one, so mutations can hit the entry count as well as
// the strings, and reads inputs back.
std::vector<std::string> fuzzSeeds()
{
    SProjectInfo list;
    list.projects.push_back({"Town", "/home/user/Town/", "1.0"});
    list.projects.push_back({"Caves", "/home/user/Caves/", "1.0"});
    return {RecordArchive::capture(list), RecordArchive::capture(SProjectInfo())};
}

bool fuzzRead(const std::string& bytes)
{
    return readRecordBytes<SProjectInfo>(bytes);
}
