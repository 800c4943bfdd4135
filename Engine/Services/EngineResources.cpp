/*
 * Brings up the engine's assets at start and builds the systems that draw with them. Files come
 * either from plain folders or from zip archives; both ways fill one resource group, and models
 * and fonts get names relative to its roots. The order in loadResources carries the design:
 * locations and model declarations come first, then script handling is installed, then OGRE
 * initialises the groups, and only afterwards come fonts, the resource map, the rendering systems
 * and the default material. Fonts can also be loaded singly later, through the same check and load
 * steps as at the start.
 */
#include "Engine/Services/Engine.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/ZipArchive.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/ForwardLightUniforms.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"
#include "Engine/Terrain/VegetationManager.h"

#include <OgreFontManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>

#include <ft2build.h>
#include FT_FREETYPE_H

// Both stay null until loadResources creates them. They sit outside the unnamed namespace, so code
// elsewhere can refer to them.
Ogre::HighLevelGpuProgramPtr uiCanvasVertexProgram;
Ogre::HighLevelGpuProgramPtr uiCanvasFragmentProgram;

namespace
{
const char* const ASSETS_GROUP = "Assets";
const char* const DEFAULT_VERTEX_PROGRAM = "Shaders/DeferredPBR.glslv";
const char* const DEFAULT_FRAGMENT_PROGRAM = "Shaders/DeferredPBR.glslf";

// OGRE feeds the attributes by name: vertex receives the position and uv0 the first texture
// coordinates. Renaming them would cut the shader off from the vertex data.
const char* const UI_CANVAS_VERTEX_SOURCE = R"(#version 120
attribute vec4 vertex;
attribute vec2 uv0;
uniform mat4 cWorldViewProj;
varying vec2 vUv0;

void main()
{
    vUv0 = uv0;
    gl_Position = cWorldViewProj * vertex;
}
)";

// The sampler is never set from here; a GLSL sampler starts at 0 and so reads the first texture
// unit.
const char* const UI_CANVAS_FRAGMENT_SOURCE = R"(#version 120
uniform vec4 color;
uniform sampler2D tex;
varying vec2 vUv0;

void main()
{
    gl_FragColor = texture2D(tex, vUv0) * color;
}
)";

// Cuts out the first occurrence wherever it stands, not only at the start: "D:/P/Assets/a/b.fbx"
// without "D:/P/Assets/" becomes "a/b.fbx". Text that does not contain the part, or an empty part,
// comes back unchanged.
std::string removeFirst(const std::string& text, const std::string& part)
{
    const std::size_t at = part.empty() ? std::string::npos : text.find(part);
    return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + part.size());
}

// This only records the model. OGRE creates the resource from the declaration when the group is
// initialised, and passes the path along as a creation parameter.
void declareModel(const std::string& name, const std::string& path)
{
    Ogre::NameValuePairList parameters;
    parameters["Path"] = path;
    Ogre::ResourceGroupManager::getSingleton().declareResource(name, "FBXScene", ASSETS_GROUP, parameters);
}

// Every model file of a folder tree, named relative to the tree's folder.
void declareModelsIn(const std::string& folder)
{
    FileSystemHelpers::listFiles(folder, true, nullptr, [&](const std::string& at, const std::string& name) {
        if (FileSystemHelpers::getExtension(name) == "fbx")
            declareModel(removeFirst(at + name, folder), at + name);
    });
}

bool isFontFile(const std::string& name)
{
    const std::string extension = FileSystemHelpers::getExtension(name);
    return extension == "ttf" || extension == "otf";
}

// OGRE loses its FreeType library when a font's face cannot be opened, so the bytes are tried here first. Empty
// when FreeType opens them, else why not.
std::string fontFault(const std::string& name)
{
    // FreeType does not copy a font given from memory, so these bytes must outlive the face opened
    // on them.
    std::string bytes;
    try
    {
        bytes = Ogre::ResourceGroupManager::getSingleton().openResource(name, ASSETS_GROUP)->getAsString();
    }
    catch (const Ogre::Exception& error)
    {
        return error.getDescription();
    }
    // A FreeType instance of its own keeps a bad font away from the one OGRE uses. It is released
    // on both outcomes below.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return "FreeType cannot start";
    FT_Face face = nullptr;
    const FT_Error opened = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                               static_cast<FT_Long>(bytes.size()), 0, &face);
    // A face exists only after a successful open, and it has to be released before the library
    // that owns it.
    if (opened == 0)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return opened == 0 ? std::string() : "it is not a font FreeType can open";
}

// Any OGRE failure leaves as an exception, possibly after the font was created, so callers catch
// it and remove the font again.
void loadFont(const std::string& name, const std::string& origin)
{
    Ogre::FontPtr font = Ogre::FontManager::getSingleton().create(name, ASSETS_GROUP);
    font->_notifyOrigin(origin);
    font->setType(Ogre::FT_TRUETYPE);
    font->setSource(name);
    // 18 points at 192 dots per inch give glyphs of 18 * 192 / 72 = 48 pixels.
    font->setParameter("size", "18");
    font->setParameter("resolution", "192");
    // Without ranges OGRE renders only 33 to 166; texts are UTF-8 and may be in any of these scripts.
    font->addCodePointRange(Ogre::Font::CodePointRange(32, 0x17F)); // Latin-1 and Latin Extended-A
    font->addCodePointRange(Ogre::Font::CodePointRange(0x400, 0x4FF)); // Cyrillic
    // Loading at once makes a failure show up here, inside the caller's try block, instead of at
    // the first text drawn.
    font->load();
}

// The type field has to match the value field that is filled in; the overload for vectors sets the
// other pair.
void setSharedParameter(Ogre::Material* material, const char* name, float value)
{
    ProgramSharedParameter parameter;
    parameter.name = name;
    parameter.type = ProgramSharedParameterType::Float;
    parameter.floatValue = value;
    MaterialExtensions::setProgramSharedParameter(material, parameter);
}

void setSharedParameter(Ogre::Material* material, const char* name, const Ogre::Vector3& value)
{
    ProgramSharedParameter parameter;
    parameter.name = name;
    parameter.type = ProgramSharedParameterType::Vec3;
    parameter.vec3Value = value;
    MaterialExtensions::setProgramSharedParameter(material, parameter);
}

// The source has to be set before a caller asks for the default parameters, because OGRE finds the
// uniform names by reading it.
Ogre::HighLevelGpuProgramPtr createUiProgram(const char* name, Ogre::GpuProgramType type, const char* source)
{
    Ogre::HighLevelGpuProgramPtr program =
        Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(name, ASSETS_GROUP, "glsl", type);
    program->setParameter("profiles", "glsl120");
    program->setSource(source);
    return program;
}
}

// Returns an empty string on success, otherwise the reason for the failure, and reports nothing
// itself.
std::string Engine::loadAssetFont(const std::string& name, const std::string& origin)
{
    const std::string fault = fontFault(name);
    if (!fault.empty())
        return fault;
    try
    {
        loadFont(name, origin);
    }
    catch (const Ogre::Exception& error)
    {
        // Removing the half-made font frees its name, so that a later attempt can create it again.
        Ogre::FontManager::getSingleton().remove(name, ASSETS_GROUP);
        return error.getDescription();
    }
    return {};
}

// Unpacked means reading the project from plain folders; otherwise the packed ".resources"
// archives are used. Steps that feed the group must stay above its initialisation.
void Engine::loadResources(bool unpacked)
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    // False keeps the group out of OGRE's global pool, so lookups have to name the group, as those
    // in createDefaultMaterial do.
    groups.createResourceGroup(ASSETS_GROUP, false);
    if (unpacked)
    {
        if (FileSystemHelpers::isDirectory(builtinResourcesPath))
            groups.addResourceLocation(builtinResourcesPath, "FileSystem", ASSETS_GROUP, true, false);
        else
            Ogre::LogManager::getSingleton().logError("Engine: the built-in resources folder " + builtinResourcesPath +
                                                      " is missing; built-in shaders and textures are unavailable");
        groups.addResourceLocation(assetsPath, "FileSystem", ASSETS_GROUP, true, false);
    }
    else
    {
        // The last character of the path, its separator, is cut before the ending is added:
        // "Data/" becomes "Data.resources". Archives are opened read-only.
        groups.addResourceLocation(builtinResourcesPath.substr(0, builtinResourcesPath.size() - 1) + ".resources",
                                   "Zip", ASSETS_GROUP, true, true);
        groups.addResourceLocation(assetsPath.substr(0, assetsPath.size() - 1) + ".resources", "Zip", ASSETS_GROUP,
                                   true, true);
        // The cache is an ordinary folder beside the read-only archives, and it is added as
        // writable.
        groups.addResourceLocation(cachePath, "FileSystem", ASSETS_GROUP, true, false);
    }

    fbxSceneManager = new FBXSceneManager(sceneManager);
    declareModelScenes(unpacked);
    // The hook is optional. At this point it can still add locations whose scripts are parsed by
    // the initialisation below.
    if (resourceLocationsHook)
        resourceLocationsHook();
    buildGpuProgramCache();
    // The cubemap manager and its script translator must exist before the groups compile ".cubemap" scripts.
    CubemapManager::install();
    installMaterialScriptAdditions();
    // Here OGRE parses the scripts in the group and creates the declared models, so a location or
    // declaration added later would miss this pass.
    groups.initialiseAllResourceGroups();
    loadFonts(unpacked);

    // A damaged database must not end the start: the assets keep their files, only GUID links are lost.
    const std::string damage = ResourceMap::setAsideDamagedFile();
    if (!damage.empty())
        report(ReportError, damage);
    // A save that fails (a Library folder that cannot be written) is reported by the database and leaves the old
    // file; the list in memory still serves this session.
    if (runMode == EditorMode)
        ResourceMap::validate();
    // This runs in every mode, and in the editor only after the validation above.
    ResourceMap::rebuild();

    Ogre::ImguiManager::createSingleton();
    Ogre::ImguiManager::getSingleton().init(sceneManager);

    vegetationManager = new VegetationManager();
    vegetationManager->init();

    deferredShadingSystem = new DeferredShadingSystem(sceneManager);
    deferredShadingSystem->createResources();
    deferredShadingSystem->registerSchemeHandlers();
    forwardLightUniforms = new ForwardLightUniforms(sceneManager);

    uiCanvasVertexProgram = createUiProgram("UICanvas_vertex", Ogre::GPT_VERTEX_PROGRAM, UI_CANVAS_VERTEX_SOURCE);
    // OGRE refreshes this matrix for each object drawn, so canvas code need not set it.
    uiCanvasVertexProgram->getDefaultParameters()->setNamedAutoConstant(
        "cWorldViewProj", Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    uiCanvasFragmentProgram =
        createUiProgram("UICanvas_fragment", Ogre::GPT_FRAGMENT_PROGRAM, UI_CANVAS_FRAGMENT_SOURCE);
    // A pass that takes the program starts from these defaults; white leaves the texture's colours
    // unchanged until another tint is set.
    uiCanvasFragmentProgram->getDefaultParameters()->setNamedConstant("color", Ogre::ColourValue::White);

    createDefaultMaterial();
}

// Both branches yield names relative to a root, so a model keeps its name whether the project is
// packed or not.
void Engine::declareModelScenes(bool unpacked)
{
    if (unpacked)
    {
        declareModelsIn(assetsPath);
        declareModelsIn(builtinResourcesPath);
        return;
    }
    // Either archive may be null and is then skipped without a message.
    for (zip_t* archive : {assetsArchive, builtinArchive})
    {
        if (!archive)
            continue;
        // An entry's name is already relative to the archive, so it serves as both name and path.
        for (const std::string& entry : ZipArchive::listEntries(archive))
            declareModel(entry, entry);
    }
}

void Engine::loadFonts(bool unpacked)
{
    // One font file that FreeType cannot read must not keep the project from opening: it is named and left out.
    const auto loadOrReport = [this](const std::string& name, const std::string& origin)
    {
        // The trial opening comes first, so a font FreeType rejects never reaches OGRE. The catch
        // below handles what can still fail afterwards, and both causes end in the same report.
        std::string fault = fontFault(name);
        if (fault.empty())
        {
            try
            {
                loadFont(name, origin);
            }
            catch (const Ogre::Exception& error)
            {
                Ogre::FontManager::getSingleton().remove(name, ASSETS_GROUP);
                fault = error.getDescription();
            }
        }
        if (!fault.empty())
            report(ReportError, "The font " + name + " cannot be read and is left out: " + fault);
    };
    if (unpacked)
    {
        FileSystemHelpers::listFiles(assetsPath, true, nullptr, [&](const std::string& at, const std::string& name) {
            if (!isFontFile(name))
                return;
            // For a file "a/f.ttf" under the assets folder, the font is named "a/f.ttf" and its
            // origin is the full path.
            const std::string relative = removeFirst(at + name, assetsPath);
            loadOrReport(relative, assetsPath + relative);
        });
        return;
    }
    // Without an assets archive there are no project fonts to load. Built-in resources are not
    // searched for fonts in either branch.
    if (!assetsArchive)
        return;
    for (const std::string& entry : ZipArchive::listEntries(assetsArchive))
    {
        if (isFontFile(entry))
            loadOrReport(entry, entry);
    }
}

void Engine::createDefaultMaterial()
{
    // A particle template that names it makes an empty one of that name as the scripts are read; the template
    // keeps that one, so it becomes the default.
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    Ogre::MaterialPtr material = materials.getByName(DEFAULT_MATERIAL, ASSETS_GROUP);
    const bool madeAlready = bool(material);
    if (!madeAlready)
        material = materials.create(DEFAULT_MATERIAL, ASSETS_GROUP);
    // A material fresh from OGRE already holds a technique, and one made by a template may too.
    // Clearing them leaves the Deferred technique as the only one.
    material->removeAllTechniques();
    Ogre::Technique* technique = material->createTechnique();
    technique->setSchemeName("Deferred");
    Ogre::Pass* pass = technique->createPass();
    pass->setLightingEnabled(false);
    auto& programs = Ogre::GpuProgramManager::getSingleton();
    // Both programs are checked before either is assigned, so the pass never ends up with just one
    // of them.
    if (programs.resourceExists(DEFAULT_VERTEX_PROGRAM, ASSETS_GROUP) &&
        programs.resourceExists(DEFAULT_FRAGMENT_PROGRAM, ASSETS_GROUP))
    {
        // True gives the pass fresh parameters from the program; there are no earlier values to
        // keep.
        pass->setVertexProgram(DEFAULT_VERTEX_PROGRAM, true);
        pass->setFragmentProgram(DEFAULT_FRAGMENT_PROGRAM, true);
    }
    else
    {
        Ogre::LogManager::getSingleton().logError(std::string("Engine: the default material has no programs: ") +
                                                  DEFAULT_VERTEX_PROGRAM + " or " + DEFAULT_FRAGMENT_PROGRAM +
                                                  " is missing from the built-in resources");
    }

    // These values are stored on the material even when the programs are missing.
    setSharedParameter(material.get(), "cDiffuseColor", Ogre::Vector3(1.0f, 1.0f, 1.0f));
    setSharedParameter(material.get(), "cSpecularity", 1.0f);
    setSharedParameter(material.get(), "cOcclusionFactor", 1.0f);
    setSharedParameter(material.get(), "cIBLFactor", 1.0f);
    setSharedParameter(material.get(), "cEmissionFactor", 0.0f);
    setSharedParameter(material.get(), "cMetalness", 0.5f);
    setSharedParameter(material.get(), "cReflectance", 0.25f);
    // A material that was already loaded has just lost its compiled techniques and must be
    // compiled again. A new or unloaded one is compiled when it loads.
    if (madeAlready && material->isLoaded())
        MaterialExtensions::compileMaterial(material.get());
}
