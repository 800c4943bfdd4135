#pragma once

#include <string>

namespace Platform
{
// The folder of the running program (the directory of /proc/self/exe), ending in "/".
// Empty when the link cannot be read.
std::string programFolder();
// The full path of the running program (/proc/self/exe); empty when the link cannot be read.
std::string programPath();

// The per-user data folder: $XDG_DATA_HOME (an absolute path; default ~/.local/share) + "/OrvikEngine/",
// ending in "/". Created when missing; when it cannot be created the path is returned all the same.
std::string userDataFolder();
}
