/*
 * Both functions check a node name byte by byte: one escapes what cannot stand in a file name, the
 * other gives up with an empty string.
 */
#include "Engine/Scene/LightmapFiles.h"

namespace
{
bool leavesTheName(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\';
}
}

std::string LightmapFiles::fileName(const std::string& nodeName, int subEntityIndex)
{
    static const char* const HEX = "0123456789ABCDEF";
    std::string name;
    // The 8 covers "_", three digits and ".png"; each escape adds two more.
    name.reserve(nodeName.size() + 8);
    for (const char each : nodeName)
    {
        const auto c = static_cast<unsigned char>(each);
        if (leavesTheName(c) || c == '%')
        {
            // "a/b" with index 3 gives "a%2Fb_3.png": '/' is 0x2F, so the halves 2 and 15 pick '2'
            // and 'F'.
            name += '%';
            name += HEX[c >> 4];
            name += HEX[c & 15];
        }
        else
        {
            name += each;
        }
    }
    return name + "_" + std::to_string(subEntityIndex) + ".png";
}

std::string LightmapFiles::earlierFileName(const std::string& nodeName, int subEntityIndex)
{
    if (nodeName.empty() || nodeName == "." || nodeName == "..")
        return std::string();
    for (const char each : nodeName)
    {
        if (leavesTheName(static_cast<unsigned char>(each)))
            return std::string();
    }
    return nodeName + std::to_string(subEntityIndex) + ".png";
}
