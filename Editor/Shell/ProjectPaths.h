#pragma once

#include <string>

// The folders of a project and where the engine finds them. `projectPath` ends in "/".
namespace ProjectPaths
{
// "Assets/", "Temp/", "Settings/", "Library/" and "Project/" below the project folder, created when missing.
void createProjectFolders(const std::string& projectPath);
// Points the engine at the project's folders, the program's built-in resources and the Mono installation.
void setEnginePaths(const std::string& projectPath);
// The path with a "/" at its end.
std::string withTrailingSlash(std::string path);
}
