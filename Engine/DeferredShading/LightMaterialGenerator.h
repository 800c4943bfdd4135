#pragma once

#include "Engine/DeferredShading/MaterialGenerator.h"

#include <map>
#include <string>

// Feature bits of a light, from which its material is generated.
typedef Ogre::uint32 LightMaterialPermutation;
enum LightMaterialPermutationBits : LightMaterialPermutation
{
    LightIsPoint = 0x01,
    LightIsSpot = 0x02,
    LightIsDirectional = 0x04,
    LightIsAttenuated = 0x08,
    LightIsSpecular = 0x10,
    LightIsShadowCaster = 0x20
};

// The generator of the deferred light materials "DeferredShading/LightMaterial/...". Each light pass has
// its own; the programs and template copies are shared through the process-wide caches below.
class LightMaterialGenerator : public MaterialGenerator
{
public:
    LightMaterialGenerator();
    ~LightMaterialGenerator() override;
};

// Builds the light programs in GLSL from the light shading source, one fragment program per permutation.
class LightMaterialGeneratorGLSL : public MaterialGenerator::Impl
{
public:
    explicit LightMaterialGeneratorGLSL(const std::string& baseName);
    ~LightMaterialGeneratorGLSL() override;

    // "DeferredShading/post/Ambient_vs" for directional lights, "DeferredShading/post/Standard_vs" otherwise.
    Ogre::GpuProgramPtr generateVertexShader(MaterialGenerator::Perm permutation) override;
    // The program base name + permutation in decimal + "_ps", compiled with the permutation's defines.
    Ogre::GpuProgramPtr generateFragmentShader(MaterialGenerator::Perm permutation) override;
    // The light's own copy of its template: the template's name, "_" and the suffix.
    Ogre::MaterialPtr generateTemplateMaterial(MaterialGenerator::Perm permutation, std::string suffix) override;

    // The "preprocessor_defines" of a permutation's fragment program, with the cascade blending of this moment.
    std::string getPPDefines(MaterialGenerator::Perm permutation);
    // Binds the automatic uniforms and material factors that the program declares.
    void setUpBaseParameters(const Ogre::GpuProgramParametersSharedPtr& parameters);

    std::string baseName;
    std::string masterSource;
};

// A process-wide cache of OGRE resources. At exit, when OGRE is already gone, it lets its entries go without
// destroying them: their destructors would reach managers and a GL context that no longer exist.
template <typename Key, typename Value> struct LightResourceCache
{
    ~LightResourceCache();
    std::map<Key, Value> entries;
};

extern LightResourceCache<MaterialGenerator::Perm, Ogre::GpuProgramPtr> LightVertexProgramCache;
extern LightResourceCache<MaterialGenerator::Perm, Ogre::GpuProgramPtr> LightFragmentProgramCache;
extern LightResourceCache<std::string, Ogre::MaterialPtr> LightTemplateMaterialCache;

// Removes the cached fragment programs from OGRE and empties their cache, so that they are built again with
// the shadow settings of the next request.
void removeLightFragmentPrograms();
// Empties all three caches, removing from OGRE what they created (fragment programs, template copies); for
// shutting the renderer down while OGRE still runs.
void clearLightMaterialCaches();
