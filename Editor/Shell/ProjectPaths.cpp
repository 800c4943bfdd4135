/*
 * Lays out a project on disk and tells the engine where its parts lie. Paths are joined by plain
 * concatenation, so a folder passed in must already end in "/", which `withTrailingSlash` sees to.
 */
#include "Editor/Shell/ProjectPaths.h"

#include "Engine/Core/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/ProgramPaths.h"

#include <algorithm>

namespace ProjectPaths
{
namespace
{
const char* const PROJECT_FOLDERS[] = {"Assets/", "Temp/", "Settings/", "Library/", "Project/"};
}

void createProjectFolders(const std::string& projectPath)
{
    for (const char* folder : PROJECT_FOLDERS)
        FileSystemHelpers::createDirectory(projectPath + folder, true);
}

void setEnginePaths(const std::string& projectPath)
{
    const std::string programFolder = Platform::programFolder();
    engine.setRootPath(projectPath);
    engine.setAssetsPath(projectPath + "Assets/");
    engine.libraryPath = projectPath + "Library/";
    engine.cachePath = projectPath + "Assets/Cache/";
    engine.mainAssemblyPath = projectPath + "Project/bin/Debug/MainAssembly.dll";
    engine.setBuiltinResourcesPath(programFolder + "BuiltinResources/");
    std::string monoFolder = FileSystemHelpers::readTextFile(programFolder + "Mono.conf");
    // The whole text of the file serves as the path, so line breaks must go; if nothing is left,
    // "/usr/" is used.
    monoFolder.erase(std::remove(monoFolder.begin(), monoFolder.end(), '\n'), monoFolder.end());
    engine.setMonoPath(monoFolder.empty() ? std::string("/usr/") : monoFolder);
    engine.useUnpackedResources = true;
}

std::string withTrailingSlash(std::string path)
{
    // An empty path stays empty, since a lone "/" would name the root folder; "/home/demo" becomes
    // "/home/demo/".
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}
}
