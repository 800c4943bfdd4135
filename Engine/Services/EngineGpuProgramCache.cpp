#include "Engine/Services/Engine.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/MD5.h"

#include <OgreHighLevelGpuProgramManager.h>
#include <OgreLogManager.h>
#include <OgreResourceGroupManager.h>

#include <algorithm>

namespace
{
const char* const ASSETS_GROUP = "Assets";

// The name goes into a quoted token of the program script; a quote, a backslash or a line break would end
// or bend that token and let a file name write script text of its own.
bool isWritableScriptName(const std::string& name)
{
    for (unsigned char c : name)
    {
        if (c == '"' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return !name.empty();
}

std::string programScript(const std::string& kind, const std::string& name)
{
    return kind + " \"" + name + "\" glsl\n{\n\tsource \"" + name + "\"\n}\n";
}

// Turning "/" into "_" alone would give "a/b.glslv" and "a_b.glslv" one file. Names without "_" keep that key,
// which existing projects' caches were written under; the others hash a key that begins with "/", which the first
// kind never does.
std::string cacheKey(const std::string& listedName)
{
    if (listedName.find('_') != std::string::npos)
        return "/" + listedName;
    std::string key = listedName;
    std::replace(key.begin(), key.end(), '/', '_');
    return key;
}

std::string shaderKind(const std::string& extension)
{
    if (extension == "glslv")
        return "vertex_program";
    if (extension == "glslf")
        return "fragment_program";
    return std::string();
}
}

void Engine::buildGpuProgramCache()
{
    const std::string cacheFolder = assetsPath + "Cache/";
    FileSystemHelpers::createDirectory(cacheFolder, false);
    FileSystemHelpers::createDirectory(cacheFolder + "Shaders/", false);

    Ogre::FileInfoListPtr files =
        Ogre::ResourceGroupManager::getSingleton().findResourceFileInfo(ASSETS_GROUP, "*", false);
    for (const Ogre::FileInfo& file : *files)
    {
        if (!shaderKind(FileSystemHelpers::getExtension(file.filename)).empty())
            cacheGpuProgram(file.filename);
    }
    Ogre::HighLevelGpuProgramManager::getSingleton().removeAll();
}

std::string Engine::gpuProgramCacheFile(const std::string& listedName)
{
    return "Cache/Shaders/" + md5Hex(cacheKey(listedName)) + ".program";
}

void Engine::cacheGpuProgram(const std::string& listedName)
{
    const std::string kind = shaderKind(FileSystemHelpers::getExtension(listedName));
    if (kind.empty())
        return;
    if (!isWritableScriptName(listedName))
    {
        Ogre::LogManager::getSingleton().logError("GPU program cache: the shader name '" + listedName +
                                                  "' cannot be written into a program script; it is skipped");
        return;
    }
    const std::string path = assetsPath + gpuProgramCacheFile(listedName);
    if (FileSystemHelpers::fileExists(path))
        return;
    if (!FileSystemHelpers::writeTextFile(path, programScript(kind, listedName)))
        Ogre::LogManager::getSingleton().logError("GPU program cache: cannot write " + path);
}
