#pragma once

#include <string>

// The names of the lightmap files in a scene's "Lightmaps/" folder, made from the object's node name and its
// sub-entity index. A node name comes from a scene file, so it may hold anything: every character that could leave
// the folder or end the name ("/", "\\", NUL and the other control characters) is written as "%" and two hex
// digits, and so is "%" itself, so that two names never give one file. The index follows an "_": node "A1"
// sub-entity 0 ("A1_0.png") and node "A" sub-entity 10 ("A_10.png") no longer meet.
class LightmapFiles
{
public:
    // "<encoded node name>_<index>.png".
    static std::string fileName(const std::string& nodeName, int subEntityIndex);
    // The name the earlier builds wrote, "<node name><index>.png", read when the new one is not there; empty for a
    // node name that is not a plain file name (those files were never written inside the folder).
    static std::string earlierFileName(const std::string& nodeName, int subEntityIndex);
};
