#pragma once

#include "Engine/OgreExtensions/Cubemap.h"

#include <OgreHighLevelGpuProgram.h>
#include <OgreMaterial.h>

#include <string>

// The first contents of new asset files, and for shaders, cubemaps and materials the engine resource that goes
// with each. `name` is the typed name without extension and `folder` the folder relative to the assets folder,
// empty or ending in "/", both in the ANSI code page. Files are written with LF line ends. The shader, cubemap
// and material writers refuse a name that is registered already (empty result, nothing written); no writer
// reports a file it could not write: the caller looks for the file. Main thread only.
class AssetFileWriter
{
public:
    // folder + the name without its blanks + ".cs": a class of that name deriving from MonoBehaviour.
    static void createScript(const std::string& name, const std::string& folder);
    // folder + name + ".glslv" (".glslf"), registered in group "Assets" as a GLSL 1.20 program of the template.
    static Ogre::HighLevelGpuProgramPtr createVertexShader(const std::string& name, const std::string& folder);
    static Ogre::HighLevelGpuProgramPtr createFragmentShader(const std::string& name, const std::string& folder);
    // folder + name + ".cubemap", with six empty faces.
    static CubemapPtr createCubemap(const std::string& name, const std::string& folder);
    // folder + name + ".material" of the kind (0 standard forward, 1 standard deferred, 2 empty forward, 3 empty
    // deferred); empty for another kind, and nothing is registered then.
    static Ogre::MaterialPtr createMaterial(const std::string& name, const std::string& folder, int kind);

    static Ogre::MaterialPtr addForwardStandardTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                                         const std::string& folder);
    static Ogre::MaterialPtr addDeferredStandardTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                                          const std::string& folder);
    static Ogre::MaterialPtr addForwardEmptyTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                                      const std::string& folder);
    static Ogre::MaterialPtr addDeferredEmptyTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                                       const std::string& folder);

    // The texts as written.
    static std::string scriptText(const std::string& className);
    static const char* const shaderText;
};
