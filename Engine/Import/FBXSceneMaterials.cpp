// Materials of imported models: one material file per model material, in "Materials/" beside the model.
#include "Engine/Import/FBXScene.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Services/AssetTextures.h"
#include "Engine/Services/Engine.h"
#include "Engine/Services/MaterialTemplates.h"

#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace
{
// Finds the material for a model's material slots and makes the material file where none exists
// yet. subMeshMaterialName asks materialFileOf for the path; that looks in nodeMaterials, then in
// materialFilesChecked, and otherwise derives the path and may have createMaterial write the file.
// createMaterial starts from the standard deferred template and fills in a diffuse texture found
// by file name among the assets. The two maps spare repeated disk checks while a model is built.
const std::set<std::string> imageExtensions = {"jpg", "png", "jpeg", "bmp", "psd", "tga",
                                               "gif", "pic", "ppm",  "pgm", "hdr", "dds"};

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Slashes become underscores so that the name stays one file name instead of opening subfolders:
// "Body/Skin" and "Body\Skin" both give "body_skin" and so share a file.
std::string materialNameOf(const std::string& modelMaterial)
{
    std::string name = modelMaterial;
    std::replace(name.begin(), name.end(), '\\', '_');
    std::replace(name.begin(), name.end(), '/', '_');
    return lowerCase(name);
}
}

std::string FBXScene::materialFileOf(int node, int slot)
{
    // The key is the slot without the node, so these entries hold for one node's geometry at a
    // time.
    auto known = nodeMaterials.find(slot);
    if (known != nodeMaterials.end())
        return known->second.second;
    const ModelGeometry& geometry = fbxScene->geometries[fbxScene->nodes[node].geometry];
    // A slot outside the geometry's list, or one pointing past the model's materials, gives an
    // empty path and enters neither map; subMeshMaterialName then falls back to StandardMaterial.
    if (slot < 0 || slot >= static_cast<int>(geometry.materials.size()) ||
        geometry.materials[slot] >= static_cast<int>(fbxScene->materials.size()))
        return "";
    const int material = geometry.materials[slot];
    // Nodes that share a material find it checked already: the check's outcome cannot change within one
    // instantiation.
    auto checked = materialFilesChecked.find(material);
    if (checked != materialFilesChecked.end())
    {
        nodeMaterials[slot] = {material, checked->second};
        return checked->second;
    }
    const std::string name = materialNameOf(fbxScene->materials[material].name);
    // Relative to the assets folder: with assets in "/game/assets/", the model
    // "/game/assets/cars/van.fbx" gets "cars/Materials/".
    const std::string folder =
        FileSystemHelpers::removeSubstring(FileSystemHelpers::getFilePath(path), engine.assetsPath) + "Materials/";
    const std::string file = folder + name + ".material";
    nodeMaterials[slot] = {material, file};

    const bool fromFiles = engine.runMode == Engine::EditorMode || engine.useUnpackedResources;
    if (fromFiles && !Ogre::MaterialManager::getSingleton().resourceExists(file, "Assets") &&
        std::find(materialsConsidered.begin(), materialsConsidered.end(), file) == materialsConsidered.end() &&
        (engine.builtinResourcesPath.empty() || file.find(engine.builtinResourcesPath) == std::string::npos))
    {
        // Entered before the attempt, so a file that cannot be made is not tried again while the
        // list holds it.
        materialsConsidered.push_back(file);
        if (!FileSystemHelpers::fileExists(engine.assetsPath + file))
            createMaterial(file, folder, material);
    }
    materialFilesChecked.emplace(material, file);
    return file;
}

std::string FBXScene::subMeshMaterialName(int node, int slot)
{
    const std::string file = materialFileOf(node, slot);
    if (file.empty())
        return "StandardMaterial";
    // A material known to OGRE under its file path goes by that path; otherwise the sub-mesh uses
    // the bare name, which is also the one createMaterial gives the template.
    if (Ogre::MaterialManager::getSingleton().resourceExists(file, "Assets"))
        return file;
    return FileSystemHelpers::getFileNameWithoutExtension(file);
}

void FBXScene::createMaterial(const std::string& file, const std::string& folder, int material)
{
    FileSystemHelpers::createDirectory(engine.assetsPath + folder, true);
    const std::string name = FileSystemHelpers::getFileNameWithoutExtension(file);
    Ogre::MaterialPtr created = MaterialTemplates::createMaterial(name, folder, MaterialTemplates::StandardDeferred);
    if (!created)
        return;

    std::string textureName;
    // With several diffuse textures the last one wins. "C:\art\Skin.PNG" leaves "Skin.PNG", since
    // the search below goes by file name and not by folder.
    for (const std::string& texture : fbxScene->materials[material].diffuseTextures)
        textureName = FileSystemHelpers::getFileName(FileSystemHelpers::backslashesToSlashes(texture));
    if (textureName.empty())
        return;
    const std::string stem = lowerCase(FileSystemHelpers::getFileNameWithoutExtension(textureName));
    FileSystemHelpers::listFiles(
        engine.assetsPath, true, nullptr,
        [&](const std::string& at, const std::string& fileName)
        {
            // Stems are compared without case or extension, so "skin.tga" serves for "Skin.PNG".
            // If several files match, one that loads replaces the one before.
            if (lowerCase(FileSystemHelpers::getFileNameWithoutExtension(fileName)) != stem ||
                !imageExtensions.count(FileSystemHelpers::getExtension(fileName)))
                return;
            const std::string relative = FileSystemHelpers::removeSubstring(at + fileName, engine.assetsPath);
            Ogre::TexturePtr image;
            try
            {
                image = loadAssetTexture(relative);
            }
            catch (const Ogre::Exception& error)
            {
                Ogre::LogManager::getSingleton().logWarning("FBXScene: the texture " + relative + " of " + file +
                                                            " cannot be loaded: " + error.getDescription());
                // Leaves the callback, not createMaterial: the search goes on and the material is
                // still written after it.
                return;
            }
            for (Ogre::Pass* each : created->getTechnique(0)->getPasses())
                if (Ogre::TextureUnitState* unit = each->getTextureUnitState("diffuseMap"))
                    unit->setTexture(image);
        });
    // Written with the engine's additions: OGRE's own serializer would drop the template's defines and
    // shared parameters.
    MaterialTemplates::writeMaterialFile(created, name, folder);
}
