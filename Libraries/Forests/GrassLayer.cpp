/*
 * Holds the settings of one kind of grass and turns them into a material with a generated GLSL
 * vertex program. Setters store values, and those that alter the program or its fixed constants
 * raise shaderNeedsUpdate; the next updateShaders call with a material then clones the base
 * material under a name built from the settings, binds the program and raises pageMaterialChanged
 * for the grass loader. Sway values need no rebuild, since updateShaders writes them to the
 * clone's passes on each call while animation is on.
 */
#include "Libraries/Forests/GrassLayer.h"

#include <OgreException.h>
#include <OgreGpuProgramManager.h>
#include <OgreHighLevelGpuProgram.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreRenderSystem.h>
#include <OgreRenderSystemCapabilities.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRoot.h>
#include <OgreTechnique.h>

#include <sstream>

namespace Forests
{
void GrassLayer::setMaterialName(const std::string& name)
{
    // After updateShaders the current material can be a clone with a longer name, so the base name
    // is compared too; otherwise setting the same name again would drop the clone and force a
    // rebuild.
    if (material && (material->getName() == name || (baseMaterial && baseMaterial->getName() == name)))
        return;
    Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(name, "Assets");
    if (!found)
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "The specified grass material does not exist",
                    "GrassLayer::setMaterialName()");
    // Reached only for a found material, so a bad name leaves the layer as it was. Equal pointers
    // tell updateShaders that there is no shaded clone yet.
    material = found;
    baseMaterial = found;
    shaderNeedsUpdate = true;
}

// No rebuild is requested because the vertex program does not read the minimum.
// GrassLoader::loadPage does, so blades already built keep their size.
void GrassLayer::setMinimumSize(float width, float height)
{
    minWidth = width;
    minHeight = height;
}

void GrassLayer::setMaximumSize(float width, float height)
{
    maxWidth = width;
    maxHeight = height;
    // Growing fades use the maximum height in the program name and in the grassHeight constant, so
    // a clone made for the old height no longer fits.
    shaderNeedsUpdate = true;
}

void GrassLayer::setAnimationEnabled(bool enabled)
{
    animate = enabled;
    shaderNeedsUpdate = true;
}

void GrassLayer::setSwayDistribution(float value)
{
    swayDistribution = value;
}

void GrassLayer::setSwayLength(float value)
{
    swayLength = value;
}

void GrassLayer::setSwaySpeed(float value)
{
    swaySpeed = value;
}

void GrassLayer::setDensity(float value)
{
    density = value;
}

// Encodes the settings that change the source or the constants fixed at cloning, so that an equal
// name means an interchangeable program. An animated QUAD layer with ALPHA fading and far range
// 100 gives GrassVS_anim_0_0_100_vp; GROW with maximum height 1.5 gives
// GrassVS_anim_0_1_1.5_100_vp. A new setting that affects vertexProgramSource must be added here
// too, or updateShaders would reuse a program made without it.
std::string GrassLayer::vertexProgramName(float farRange) const
{
    std::ostringstream name;
    name << "GrassVS_";
    if (animate)
        name << "anim_";
    if (blendEnabled)
        name << "blend_";
    if (lightingEnabled)
        name << "lighting_";
    name << static_cast<int>(renderTechnique) << "_" << static_cast<int>(fadeTechnique) << "_";
    if (fadeTechnique == GROW || fadeTechnique == ALPHAGROW)
        name << maxHeight << "_";
    name << farRange << "_vp";
    return name.str();
}

std::string GrassLayer::vertexProgramSource() const
{
    const bool grow = fadeTechnique == GROW || fadeTechnique == ALPHAGROW;
    std::string source;
    if (lightingEnabled)
        source += "uniform vec4 objSpaceLight; \nuniform vec4 lightDiffuse; \nuniform vec4 lightAmbient; \n";
    source += "uniform mat4 worldViewProj; \nuniform mat4 world; \nuniform mat4 shadowViewProj; \n"
              "attribute vec4 vertex; \nattribute vec3 normal; \nattribute vec3 tangent; \n"
              "varying vec2 vUV0; \nvarying vec2 vUV1; \nvarying vec4 fragPos; \nvarying vec3 vNormal; \n"
              "varying vec3 vTangent; \nvarying vec4 oUv; \nvarying mat4 modelMatrix; \n";
    if (animate)
        source += "uniform float time; \nuniform float frequency; \nuniform vec4 direction; \n";
    if (grow)
        source += "uniform float grassHeight;\t\n";
    source += "uniform vec3 camPos; \nuniform float fadeRange; \n\nvoid main(){ \n    vec4 color = gl_Color; \n"
              "    vec4 position = vertex;\t\n    float dist = distance(camPos.xz, position.xz);\t\n";
    if (lightingEnabled)
        source += "    vec3 light = normalize(objSpaceLight.xyz - (vertex.xyz * objSpaceLight.w)); \n"
                  "    float diffuseFactor = max( dot( vec3(0.0,1.0,0.0), light), 0.0); \n"
                  "    color = (lightAmbient + diffuseFactor * lightDiffuse) * gl_Color; \n";
    else
        source += "    color.xyz = gl_Color.xyz; \n";
    // With a fadeRange of 100, alpha is 1 at distance 50, 0.5 at 75 and 0 at 100. Pure GROW stays
    // opaque and relies on sinking the blade.
    if (fadeTechnique == GROW)
        source += "    color.w = 1.0; \n";
    else
        source += "    color.w = 2.0 - (2.0 * dist / fadeRange); \n";
    if (renderTechnique == SPRITE)
        source += "    vec3 dirVec = position.xyz - camPos.xyz; \n"
                  "    vec3 p = normalize(cross(vec3(0.0,1.0,0.0), dirVec)); \n"
                  "    position += vec4(p.x * gl_Normal.x, gl_Normal.y, p.z * gl_Normal.x, 0.0); \n";
    // Texture v is 0 at a blade's top edge, so the tip sways while the foot stays put. Adding
    // vertex.x to the phase puts neighbouring blades out of step.
    if (animate)
        source += "    if (gl_MultiTexCoord0.y == 0.0) \n    { \n"
                  "        position += direction * sin(time + vertex.x * frequency); \n    } \n";
    // Blending applies to the foot vertices: with animation it is the else of the sway test,
    // without it the test must be written out. The next append closes the brace.
    if (blendEnabled && animate)
        source += "    else \n    { \n";
    else if (blendEnabled)
        source += "    if (gl_MultiTexCoord0.y != 0.0) \n    { \n";
    // For a fadeRange of 100 and an alpha fade, the foot gets 0 at distance 10, 1.6 at 50 and 1.3
    // at 75, so it is see-through close to the camera.
    if (blendEnabled)
        source += "        color.w = clamp(color.w, 0.0, 1.0) * 4.0 * ((dist / fadeRange) - 0.1); \n    } \n";
    // Sinking starts at half the fade range and is complete at its end; at 75 of 100 the blade is
    // down by half of grassHeight.
    if (grow)
        source += "    position.y -= grassHeight * clamp((2.0 * dist / fadeRange) - 1.0, 0.0, 1.0); \n";
    source += "    gl_Position = worldViewProj * position; \n    gl_FrontColor = color; \n"
              "    gl_TexCoord[0] = gl_MultiTexCoord0; \n    vUV0 = gl_MultiTexCoord0.xy; \n"
              "    gl_FogFragCoord = gl_Position.z; \n\t fragPos = position; \n\t vNormal = normal; \n"
              "\t vTangent = tangent; \n\t vec4 worldPos = world * position; \n\t oUv = shadowViewProj * worldPos; \n"
              "\t modelMatrix = world; \n}";
    return source;
}

void GrassLayer::updateShaders(float farRange, float elapsed)
{
    // Accumulating the phase lets a new sway speed change the pace without a jump.
    if (animate)
        waveCount += elapsed * swaySpeed;
    // The request flag stays set here, so the rebuild waits until there is a material.
    if (!material)
        return;
    if (shaderNeedsUpdate)
    {
        shaderNeedsUpdate = false;
        const Ogre::RenderSystem* renderSystem =
            Ogre::Root::getSingletonPtr() ? Ogre::Root::getSingleton().getRenderSystem() : nullptr;
        if (renderSystem && renderSystem->getCapabilities() &&
            renderSystem->getCapabilities()->hasCapability(Ogre::RSC_VERTEX_PROGRAM))
        {
            const std::string programName = vertexProgramName(farRange);
            const std::string materialName = baseMaterial->getName() + "_" + programName;
            Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
            Ogre::MaterialPtr shaded = materials.getByName(materialName, "Assets");
            // A clone of this name already has its program and constants, so going back to earlier
            // settings just picks it up.
            if (!shaded)
            {
                shaded = baseMaterial->clone(materialName);
                Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
                // Layers of equal settings share the program.
                if (!programs.getByName(programName, "General"))
                {
                    Ogre::HighLevelGpuProgramPtr program =
                        programs.createProgram(programName, "General", "glsl", Ogre::GPT_VERTEX_PROGRAM);
                    program->setSource(vertexProgramSource());
                    program->load();
                }
                for (Ogre::Pass* pass : shaded->getTechnique(0)->getPasses())
                {
                    pass->setVertexProgram(programName, true);
                    Ogre::GpuProgramParametersSharedPtr params = pass->getVertexProgramParameters();
                    // Without this, OGRE raises an exception for a name the compiled program
                    // lacks, such as a uniform the GLSL compiler dropped.
                    params->setIgnoreMissingParams(true);
                    params->setNamedAutoConstant("worldViewProj", Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
                    params->setNamedAutoConstant("world", Ogre::GpuProgramParameters::ACT_WORLD_MATRIX);
                    // Object space matches the vertices, which GrassLoader stores relative to the
                    // page centre.
                    params->setNamedAutoConstant("camPos", Ogre::GpuProgramParameters::ACT_CAMERA_POSITION_OBJECT_SPACE);
                    if (lightingEnabled)
                    {
                        params->setNamedAutoConstant("objSpaceLight",
                                                     Ogre::GpuProgramParameters::ACT_LIGHT_POSITION_OBJECT_SPACE);
                        params->setNamedAutoConstant("lightDiffuse",
                                                     Ogre::GpuProgramParameters::ACT_DERIVED_LIGHT_DIFFUSE_COLOUR);
                        params->setNamedAutoConstant("lightAmbient",
                                                     Ogre::GpuProgramParameters::ACT_DERIVED_AMBIENT_LIGHT_COLOUR);
                    }
                    // The surplus takes even the tallest blade fully below its foot: height 2
                    // sinks by 2.1.
                    if (fadeTechnique == GROW || fadeTechnique == ALPHAGROW)
                        params->setNamedConstant("grassHeight", maxHeight * 1.05f);
                    params->setNamedConstant("fadeRange", farRange / 1.2247449f);
                }
            }
            material = shaded;
            if (!material->isLoaded())
                material->load();
        }
        // Raised even when no program could be made, so that loaded pages still take a newly set
        // base material.
        pageMaterialChanged = true;
    }
    if (animate && material != baseMaterial && material->getNumTechniques() > 0)
    {
        for (Ogre::Pass* pass : material->getTechnique(0)->getPasses())
        {
            if (!pass->hasVertexProgram())
                continue;
            Ogre::GpuProgramParametersSharedPtr params = pass->getVertexProgramParameters();
            params->setIgnoreMissingParams(true);
            params->setNamedConstant("time", waveCount);
            params->setNamedConstant("frequency", swayDistribution);
            params->setNamedConstant("direction", Ogre::Vector4(swayLength, 0.0f, 0.0f, 0.0f));
        }
    }
}
}
