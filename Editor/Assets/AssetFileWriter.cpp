#include "Editor/Assets/AssetFileWriter.h"

#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/CubemapSerializer.h"
#include "Engine/Services/Engine.h"
#include "Engine/Services/MaterialTemplates.h"

#include <OgreHighLevelGpuProgramManager.h>

#include <algorithm>

namespace
{
const char* const ASSETS_GROUP = "Assets";

Ogre::HighLevelGpuProgramPtr createShader(const std::string& name, const std::string& folder,
                                          const char* extension, Ogre::GpuProgramType type)
{
    const std::string resourceName = folder + name + extension;
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    if (programs.getByName(resourceName, ASSETS_GROUP))
        return Ogre::HighLevelGpuProgramPtr();
    Ogre::HighLevelGpuProgramPtr program = programs.createProgram(resourceName, ASSETS_GROUP, "glsl", type);
    program->setParameter("profiles", "glsl120");
    program->setSource(AssetFileWriter::shaderText);
    FileSystemHelpers::writeTextFile(engine.assetsPath + resourceName, AssetFileWriter::shaderText);
    return program;
}
}

const char* const AssetFileWriter::shaderText = "void main()\n{\n\n}";

std::string AssetFileWriter::scriptText(const std::string& className)
{
    return "using OrvikEngine;\n"
           "using System;\n"
           "using System.Collections;\n"
           "using System.Collections.Generic;\n"
           "\n"
           "public class " +
           className +
           " : MonoBehaviour\n"
           "{\n"
           "\tvoid Start()\n"
           "\t{\n"
           "\t\t\n"
           "\t}\n"
           "\t\n"
           "\tvoid Update(float deltaTime)\n"
           "\t{\n"
           "\t\t\n"
           "\t}\n"
           "}\n";
}

void AssetFileWriter::createScript(const std::string& name, const std::string& folder)
{
    std::string className = name;
    className.erase(std::remove(className.begin(), className.end(), ' '), className.end());
    // Scripts are UTF-8 whatever the system's code page, as the compiler reads them.
    FileSystemHelpers::writeTextFile(engine.assetsPath + folder + className + ".cs",
                                     CodePageHelpers::acpToUtf8(scriptText(className)));
}

Ogre::HighLevelGpuProgramPtr AssetFileWriter::createVertexShader(const std::string& name, const std::string& folder)
{
    return createShader(name, folder, ".glslv", Ogre::GPT_VERTEX_PROGRAM);
}

Ogre::HighLevelGpuProgramPtr AssetFileWriter::createFragmentShader(const std::string& name, const std::string& folder)
{
    return createShader(name, folder, ".glslf", Ogre::GPT_FRAGMENT_PROGRAM);
}

CubemapPtr AssetFileWriter::createCubemap(const std::string& name, const std::string& folder)
{
    const std::string resourceName = folder + name + ".cubemap";
    CubemapManager& cubemaps = CubemapManager::getSingleton();
    if (cubemaps.resourceExists(resourceName, ASSETS_GROUP))
        return CubemapPtr();
    CubemapPtr cubemap = cubemaps.create(resourceName, ASSETS_GROUP);
    cubemap->_notifyOrigin(resourceName);
    CubemapSerializer().exportCubemap(cubemap, engine.assetsPath + resourceName);
    return cubemap;
}

Ogre::MaterialPtr AssetFileWriter::createMaterial(const std::string& name, const std::string& folder, int kind)
{
    return MaterialTemplates::createMaterial(name, folder, kind);
}

Ogre::MaterialPtr AssetFileWriter::addForwardStandardTechnique(const Ogre::MaterialPtr& material,
                                                               const std::string& name, const std::string& folder)
{
    return MaterialTemplates::addForwardStandardTechnique(material, name, folder);
}

Ogre::MaterialPtr AssetFileWriter::addDeferredStandardTechnique(const Ogre::MaterialPtr& material,
                                                                const std::string& name, const std::string& folder)
{
    return MaterialTemplates::addDeferredStandardTechnique(material, name, folder);
}

Ogre::MaterialPtr AssetFileWriter::addForwardEmptyTechnique(const Ogre::MaterialPtr& material,
                                                            const std::string& name, const std::string& folder)
{
    return MaterialTemplates::addForwardEmptyTechnique(material, name, folder);
}

Ogre::MaterialPtr AssetFileWriter::addDeferredEmptyTechnique(const Ogre::MaterialPtr& material,
                                                             const std::string& name, const std::string& folder)
{
    return MaterialTemplates::addDeferredEmptyTechnique(material, name, folder);
}
