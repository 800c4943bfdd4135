// AssetsWindow: renaming, moving and deleting assets with their engine resources, the references to them and
// their database entries kept in step.

#include "Editor/Assets/AssetsWindow.h"

#include "Editor/Assets/AssetNames.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/CubemapSerializer.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/MaterialScriptWriter.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Platform/ChildProcess.h"
#include "Platform/MessageBox.h"
#include "Platform/Trash.h"

#include <OgreEntity.h>
#include <OgreFontManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

namespace
{
// The lookups by asset path pass this group, so a resource of the same name in another group is
// not found by them.
const char* const ASSETS_GROUP = "Assets";
const char* const MOVE_FAILED = "Error moving asset(s). It might be blocked by another process";
const char* const PREFAB_EXISTS =
    "Prefab already exists at this location. Use \"Apply to prefab\" functionality instead.";

// The folders are cut off first, so a dot in a folder's name is not taken for the start of an
// extension.
std::string lowerExtension(const std::string& path)
{
    std::string extension = FileSystemHelpers::getExtension(FileSystemHelpers::getFileName(path));
    // std::tolower is undefined for negative values, and characters above 127 in the ANSI code
    // page are negative where char is signed; hence the cast.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Expects the lower-case extension that lowerExtension returns.
bool isImageExtension(const std::string& extension)
{
    return std::find(imageExtensions.begin(), imageExtensions.end(), extension) != imageExtensions.end();
}

// A path that cannot be examined counts as no folder, so callers need no handler of their own.
bool isFolder(const std::string& path)
{
    try
    {
        return FileSystemHelpers::isDirectory(path);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void logError(const std::string& text)
{
    if (consoleWindow)
        consoleWindow->log(text, ConsoleWindow::Error);
}

// The rank that orders files by kind. Kinds outside the table (shaders, fonts, scripts, prefabs and the rest) come
// after cubemaps and before materials, so that a new material finds the programs it names.
int typeRank(const std::string& extension)
{
    // Only the order of the numbers matters. "a.png" (100) goes before "b.material" (300), so a
    // texture is at its new name before the materials that use it are handled. A file without an
    // extension ranks with the folders.
    if (extension.empty())
        return 10;
    if (isImageExtension(extension))
        return 100;
    if (extension == "cubemap")
        return 200;
    if (extension == "material")
        return 300;
    if (extension == "fbx")
        return 400;
    if (extension == "scene")
        return 500;
    return 250;
}

// Moves a file or folder, never over another one: the system's rename would replace a file that is there.
int renameWithoutReplacing(const std::string& from, const std::string& to)
{
    // Returns 0 or an errno code, which callers turn into text with strerror; an occupied target
    // is reported as EEXIST without touching either file.
    if (FileSystemHelpers::fileExists(to))
        return EEXIST;
    return FileSystemHelpers::renameFile(from, to);
}

// Registers the image under its asset path, which is how materials name it. A file that cannot be
// opened is passed over in silence, while a broken image throws an Ogre exception to the caller.
void loadTextureFile(const std::string& name, const std::string& extension)
{
    std::ifstream file(assetsPath + name, std::ios::binary);
    if (!file)
        return;
    // The `false` keeps Ogre from deleting the ifstream, which lives on the stack here. It is
    // declared before the stream so that it outlives it.
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
    Ogre::Image image;
    image.load(stream, extension);
    Ogre::TextureManager::getSingleton().loadImage(name, ASSETS_GROUP, image, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT,
                                                   1.0f);
}

// The texture a unit is pointed at: loaded when its file can be, else an unloaded one that keeps the name.
Ogre::TexturePtr textureNamed(const std::string& name)
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    try
    {
        if (Ogre::TexturePtr texture = textures.load(name, ASSETS_GROUP, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f))
            return texture;
    }
    catch (const Ogre::Exception&)
    {
    }
    // A failed load may already have registered the name, and creating it a second time would
    // throw, so an existing entry is looked up first.
    Ogre::TexturePtr texture = textures.getByName(name, ASSETS_GROUP);
    return texture ? texture : Ogre::static_pointer_cast<Ogre::Texture>(textures.create(name, ASSETS_GROUP));
}

// Visits the passes of all techniques, not just of the one in use, so references in fallback
// techniques are followed too.
template <class Visit>
void forEachPass(const Ogre::MaterialPtr& material, Visit visit)
{
    for (Ogre::Technique* technique : material->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
            visit(pass);
}

// A list of its own, because callers clone and save materials while they walk it. Materials of all
// groups are in it; those without an origin are sorted out by the callers that write files.
std::vector<Ogre::MaterialPtr> allMaterials()
{
    std::vector<Ogre::MaterialPtr> list;
    for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
        list.push_back(Ogre::static_pointer_cast<Ogre::Material>(entry.second));
    return list;
}

void removeByHandle(Ogre::ResourceManager& manager, const Ogre::ResourcePtr& resource)
{
    // The identifier table is keyed by the object's address, so its entry goes with the resource;
    // otherwise a later resource at the same address would inherit it. The caller's pointer keeps
    // the object alive through the removal.
    const Ogre::ResourceHandle handle = resource->getHandle();
    resourceGuids.erase(resource.get());
    manager.unload(handle);
    manager.remove(handle);
}
}

// Changes the path of one database entry and keeps its identifier, so references by identifier
// survive the move. A path without an entry changes nothing during a hold.
void AssetsWindow::renameEntry(const std::string& oldPath, const std::string& newPath)
{
    if (saveHold == 0)
    {
        ResourceMap::renameResource(oldPath, newPath);
        return;
    }
    // While saves are held the database is written once at the end, not once per file.
    for (ResourceID& entry : ResourceMap::entries())
        if (entry.path == oldPath)
        {
            entry.path = newPath;
            databaseChanged = true;
            break;
        }
}

bool AssetsWindow::compareFilesByType(const std::string& first, const std::string& second)
{
    // Two files of one kind compare as equal, so relocateNode sorts with a stable sort to keep the
    // row order within a kind.
    return typeRank(lowerExtension(first)) < typeRank(lowerExtension(second));
}

bool AssetsWindow::compareNodesByType(const TreeNode* first, const TreeNode* second)
{
    return compareFilesByType(CodePageHelpers::utf8ToAcp(first->name), CodePageHelpers::utf8ToAcp(second->name));
}

// The two modes treat a missing source differently. With `moving` false it counts as done, because
// a renamed folder has already carried the file along; with `moving` true it is a failure. That
// failure stays without a message box, as moveAssets collects failures and asks once for all.
bool AssetsWindow::fileStep(const std::string& source, const std::string& target, bool moving)
{
    if (!moving && !FileSystemHelpers::fileExists(source))
        return true;
    const int code = renameWithoutReplacing(source, target);
    if (code == 0)
        return true;
    if (!moving)
        Platform::MessageBox::show("Error", std::strerror(code));
    return false;
}

// Chooses the treatment by the old path's extension. In each branch the file moves before any
// resource changes, so a move that fails returns false with engine and database as they were. Ogre
// resources cannot change their names, so a new one is made under the new path, its users are
// pointed at it and the old one is removed; the database entry follows last.
bool AssetsWindow::moveAsset(const std::string& oldPath, const std::string& newPath, bool moving)
{
    if (oldPath == newPath)
        return true;
    const std::string extension = lowerExtension(oldPath);
    const std::string source = assetsPath + oldPath;
    const std::string target = assetsPath + newPath;
    // A file whose folder was renamed before is already at its new place: only its database entry follows.
    const auto followEntry = [&]() {
        if (FileSystemHelpers::fileExists(target))
            renameEntry(oldPath, newPath);
    };
    // A file without a resource of its name: it moves as a plain file, so that the row always shows the disk.
    const auto movePlainFile = [&]() {
        // When the source is gone because its folder was renamed, the move is skipped and only the
        // entry follows. When neither path exists, nothing changes and the result is still true.
        if (FileSystemHelpers::fileExists(source) && !fileStep(source, target, moving))
            return false;
        followEntry();
        // The main window gets full paths here, unlike the database, and only when the scene
        // really is at the target.
        if (extension == "scene" && mainWindow && FileSystemHelpers::fileExists(target))
            mainWindow->followSceneFile(source, target);
        return true;
    };
    // A resource that a script declares under a name of its own and that reads this file: moving the file would
    // leave the script naming a file that is gone.
    const auto refuse = [&](const std::string& why) {
        // Inside a batch a box for each file would halt the work, so the reason goes to the
        // console; a single rename shows it directly.
        if (moving)
            logError(why);
        else
            Platform::MessageBox::show("Error", why);
        return false;
    };
    const auto refuseDeclared = [&](const std::string& kind, const std::string& name, const std::string& origin) {
        return refuse(oldPath + " is the source of the " + kind + " " + name +
                      (origin.empty() ? std::string() : " declared in " + origin) +
                      "; it keeps its name until that declaration names another file");
    };

    if (extension == "material")
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        // Checked before the file moves: the clone below needs this name to be free.
        if (materials.resourceExists(newPath, ASSETS_GROUP))
            return false;
        // A material is named after its asset path or by the bare file name:
        // "Walls/Brick.material" is tried first, then "Brick".
        Ogre::MaterialPtr material = materials.getByName(oldPath, ASSETS_GROUP);
        if (!material)
            material = materials.getByName(FileSystemHelpers::getFileNameWithoutExtension(oldPath), ASSETS_GROUP);
        if (!material)
        {
            // Materials named otherwise keep their names (scenes refer to them by those), and follow their file.
            std::vector<Ogre::MaterialPtr> declared;
            for (const Ogre::MaterialPtr& other : allMaterials())
                if (other->getOrigin() == oldPath)
                    declared.push_back(other);
            // The origins change only after the file has moved; a failed move leaves them naming
            // the file that is still there.
            if (!movePlainFile())
                return false;
            for (const Ogre::MaterialPtr& other : declared)
                other->_notifyOrigin(newPath);
            return true;
        }
        // The origin is the file that really holds the material; the old path stands in when none
        // is recorded.
        const std::string origin = material->getOrigin().empty() ? oldPath : material->getOrigin();
        if (!fileStep(assetsPath + origin, target, moving))
            return false;
        const std::string oldName = material->getName();
        Ogre::MaterialPtr copy = MaterialExtensions::cloneMaterial(material, newPath);
        // saveMaterial writes to the file named by the origin and skips a material without one, so
        // this has to come before the save.
        copy->_notifyOrigin(newPath);
        // The other materials of the same file moved with it.
        for (const Ogre::MaterialPtr& other : allMaterials())
            if (other != material && other->getOrigin() == origin)
                other->_notifyOrigin(newPath);
        // The entities switch to the copy before the old material is removed. A part can hold the
        // material itself or an instance made from it, so both are compared.
        if (Ogre::SceneManager* scene = engine.getSceneManager())
            for (const auto& entry : scene->getMovableObjects("Entity"))
            {
                auto* entity = static_cast<Ogre::Entity*>(entry.second);
                for (unsigned index = 0; index < entity->getNumSubEntities(); ++index)
                {
                    // A scene object draws with its own instance of the material; the engine makes the copy's.
                    Ogre::SubEntity* part = entity->getSubEntity(index);
                    if (part->getMaterial() == material || SubEntityData::getOriginalMaterial(part) == material)
                        part->setMaterial(copy);
                }
            }
        // The moved file still declares the old name, so that name finds the block to replace.
        // Giving it also makes saveMaterial write at once, even during a hold.
        saveMaterial(copy, oldName);
        // Work queued for the old material is dropped. The queues own their materials, so they
        // would keep it alive and compile it once more at the end of the hold.
        heldSaves.erase(material.get());
        heldCompiles.erase(material.get());
        MaterialExtensions::forgetMaterial(oldName);
        removeByHandle(materials, material);
        // The database knows the file by its path, or a material known only by its bare name by that name.
        renameEntry(ResourceMap::getGuidByPath(oldPath).empty() ? oldName : oldPath, newPath);
        return true;
    }
    if (extension == "fbx")
    {
        // Without a model manager the file and its database entry still move.
        FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
        if (models && models->getByName(newPath, ASSETS_GROUP))
            return false;
        if (!fileStep(source, target, moving))
            return false;
        if (models)
        {
            if (FBXScenePtr model = models->getByName(oldPath, ASSETS_GROUP))
                models->remove(model);
            // The resource name is relative to the assets folder, but the "Path" parameter is the
            // full path of the moved file.
            Ogre::NameValuePairList parameters{{"Path", target}};
            models->create(newPath, ASSETS_GROUP, false, nullptr, &parameters);
        }
        followEntry();
        return true;
    }
    if (isImageExtension(extension))
    {
        if (!fileStep(source, target, moving))
            return false;
        Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
        // The new name can be taken too, for instance by the unloaded texture that textureNamed
        // creates for a missing file. Both go, so that the load below starts from a free name.
        for (const std::string& name : {oldPath, newPath})
            if (Ogre::TexturePtr texture = textures.getByName(name, ASSETS_GROUP))
                removeByHandle(textures, texture);
        // A texture that fails to load does not undo the move: the file is at its new place, and
        // the references follow it below all the same.
        try
        {
            loadTextureFile(newPath, extension);
        }
        catch (const Ogre::Exception& error)
        {
            logError(newPath + " cannot be loaded: " + error.getDescription());
        }
        // Comes after the load so that textureNamed finds the new texture. During a hold this call
        // only notes the two names.
        replaceTextureReferences(oldPath, newPath);
        followEntry();
        return true;
    }
    if (extension == "glslv" || extension == "glslf")
    {
        Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
        // The new name must be free before anything moves, as createProgram below registers the
        // shader under it.
        if (programs.getByName(newPath, ASSETS_GROUP))
            return refuse("A shader program named " + newPath + " is loaded already");
        Ogre::HighLevelGpuProgramPtr program = programs.getByName(oldPath, ASSETS_GROUP);
        if (!program)
        {
            // No program bears the file's path, but one declared under another name may read this
            // file. That refuses the move; without such a program the file moves as a plain one.
            for (const auto& entry : programs.getResourceIterator())
            {
                auto* declared = static_cast<Ogre::HighLevelGpuProgram*>(entry.second.get());
                if (declared->getGroup() == ASSETS_GROUP && declared->getSourceFile() == oldPath)
                    return refuseDeclared("shader program", declared->getName(), declared->getOrigin());
            }
            return movePlainFile();
        }
        if (!fileStep(source, target, moving))
            return false;
        const bool declared = !program->getOrigin().empty();
        // A program that was never loaded may have no source text yet. It is then read from the
        // target, as the file has left its old place by now.
        std::string text = program->getSource();
        if (text.empty() && FileSystemHelpers::fileExists(target))
            text = FileSystemHelpers::readTextFile(target);
        programs.remove(program);
        Ogre::HighLevelGpuProgramPtr renamed = programs.createProgram(
            newPath, ASSETS_GROUP, "glsl", extension == "glslv" ? Ogre::GPT_VERTEX_PROGRAM : Ogre::GPT_FRAGMENT_PROGRAM);
        renamed->setParameter("profiles", "glsl120");
        renamed->setSource(text);
        // A shader that does not compile is logged and the move stands, so the user can correct
        // the file at its new path.
        try
        {
            renamed->load();
        }
        catch (const Ogre::Exception& error)
        {
            logError(newPath + ": " + error.getDescription());
        }
        // Only the declaration the engine wrote for this very shader; a program's origin could name any script.
        if (declared)
            FileSystemHelpers::deleteFile(assetsPath + Engine::gpuProgramCacheFile(oldPath));
        for (const Ogre::MaterialPtr& material : allMaterials())
        {
            // A material without an origin has no file that saveMaterial could write, so it is
            // passed over.
            if (material->getOrigin().empty())
                continue;
            bool changed = false;
            forEachPass(material, [&](Ogre::Pass* pass) {
                if (extension == "glslv" && pass->hasVertexProgram() && pass->getVertexProgramName() == oldPath)
                {
                    // `false` keeps the parameters set on the pass, which a reset would lose. The
                    // pass looks the program up by name, so the new one has to exist before this
                    // loop.
                    pass->setVertexProgram(newPath, false);
                    changed = true;
                }
                if (extension == "glslf" && pass->hasFragmentProgram() && pass->getFragmentProgramName() == oldPath)
                {
                    pass->setFragmentProgram(newPath, false);
                    changed = true;
                }
            });
            // Saved once per material, however many of its passes used the shader.
            if (changed)
                saveMaterial(material);
        }
        followEntry();
        return true;
    }
    if (extension == "ttf" || extension == "otf")
    {
        Ogre::FontManager* fonts = Ogre::FontManager::getSingletonPtr();
        if (!fonts)
            return movePlainFile();
        if (fonts->getByName(newPath, ASSETS_GROUP))
            return refuse("A font named " + newPath + " is loaded already");
        Ogre::FontPtr font = fonts->getByName(oldPath, ASSETS_GROUP);
        if (!font)
        {
            // As for shaders: a font declared under another name that reads this file refuses the
            // move.
            for (const auto& entry : fonts->getResourceIterator())
            {
                auto* declared = static_cast<Ogre::Font*>(entry.second.get());
                if (declared->getGroup() == ASSETS_GROUP && declared->getSource() == oldPath)
                    return refuseDeclared("font", declared->getName(), declared->getOrigin());
            }
            return movePlainFile();
        }
        if (!fileStep(source, target, moving))
            return false;
        fonts->remove(font);
        // loadAssetFont returns the reason for a failure, or an empty text. A failure is logged
        // and the move stands.
        const std::string fault = Engine::loadAssetFont(newPath, newPath);
        if (!fault.empty())
            logError("The font " + newPath + " cannot be loaded: " + fault);
        followEntry();
        return true;
    }
    if (extension == "cubemap")
    {
        CubemapManager& cubemaps = CubemapManager::getSingleton();
        // A cubemap that already bears the new name refuses the move before anything is touched.
        if (cubemaps.getByName(newPath, ASSETS_GROUP))
            return false;
        CubemapPtr cube = cubemaps.getByName(oldPath, ASSETS_GROUP);
        if (!cube)
        {
            // As for materials: a cubemap named otherwise keeps its name and follows its file.
            std::vector<CubemapPtr> declared;
            for (const auto& entry : cubemaps.getResourceIterator())
                if (entry.second->getOrigin() == oldPath)
                    declared.push_back(Ogre::static_pointer_cast<Cubemap>(entry.second));
            if (!movePlainFile())
                return false;
            for (const CubemapPtr& other : declared)
                other->_notifyOrigin(newPath);
            return true;
        }
        const std::string origin = cube->getOrigin().empty() ? oldPath : cube->getOrigin();
        if (!fileStep(assetsPath + origin, target, moving))
            return false;
        // The new cubemap takes over the origin, mapping type and six face textures one by one. A
        // property added to Cubemap has to be copied here as well, or a rename loses it.
        CubemapPtr renamed = cubemaps.create(newPath, ASSETS_GROUP);
        renamed->_notifyOrigin(newPath);
        renamed->setUvType(cube->getUvType());
        renamed->setTextureBack(cube->getTextureBack());
        renamed->setTextureDown(cube->getTextureDown());
        renamed->setTextureFront(cube->getTextureFront());
        renamed->setTextureLeft(cube->getTextureLeft());
        renamed->setTextureRight(cube->getTextureRight());
        renamed->setTextureUp(cube->getTextureUp());
        for (const Ogre::MaterialPtr& material : allMaterials())
        {
            if (material->getOrigin().empty())
                continue;
            bool changed = false;
            forEachPass(material, [&](Ogre::Pass* pass) {
                // A unit keeps the cubemap's name, a link to it and the texture it draws with. All
                // three change together: the name serves the comparison here, the texture what is
                // shown.
                for (Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
                    if (MaterialExtensions::getTextureUnitCubemapName(unit) == cube->getName())
                    {
                        MaterialExtensions::setTextureUnitCubemapName(unit, newPath);
                        renamed->linkTextureUnit(unit);
                        unit->setTexture(renamed->getTexture());
                        changed = true;
                    }
            });
            if (changed)
                saveMaterial(material);
        }
        // The moved file still holds the old declaration, so it is written again from the renamed
        // cubemap.
        if (!CubemapSerializer().exportCubemap(renamed, target))
            logError("The cubemap " + newPath + " cannot be written");
        // Removed after the units above have been pointed at the new cubemap.
        removeByHandle(cubemaps, cube);
        renameEntry(oldPath, newPath);
        return true;
    }
    return movePlainFile();
}

void AssetsWindow::replaceTextureReferences(const std::string& oldName, const std::string& newName)
{
    // While saves are held (a folder's files, a rescan) the references are re-pointed once at the end, in one pass
    // over the materials for all the textures, instead of one pass per texture.
    if (saveHold > 0)
    {
        // Links up chains. If "a" to "b" is held and "b" then becomes "c", the first entry turns
        // into "a" to "c" and "b" to "c" is added. The later pass looks each name up once and
        // would otherwise stop at "b".
        for (auto& entry : heldTextureRenames)
            if (entry.second == oldName)
                entry.second = newName;
        heldTextureRenames[oldName] = newName;
        return;
    }
    replaceTextureReferences({{oldName, newName}});
}

void AssetsWindow::replaceTextureReferences(const std::map<std::string, std::string>& renames)
{
    if (renames.empty())
        return;
    for (const Ogre::MaterialPtr& material : allMaterials())
    {
        bool changed = false;
        forEachPass(material, [&](Ogre::Pass* pass) {
            for (Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
            {
                const auto renamed = renames.find(unit->getTextureName());
                // A unit that shows a cubemap gets its texture from there; its faces are handled
                // in the second half of this method.
                if (renamed != renames.end() && MaterialExtensions::getTextureUnitCubemapName(unit).empty())
                {
                    unit->setTexture(textureNamed(renamed->second));
                    changed = true;
                }
            }
        });
        // During a hold the compile is queued like the save, so a material touched several times
        // is compiled once. A material that is not loaded needs no compile here.
        if (changed)
        {
            // Entities hold the material itself: compiling it again brings the new texture to each of them.
            if (saveHold > 0)
                heldCompiles[material.get()] = material;
            else if (material->isLoaded())
                MaterialExtensions::compileMaterial(material.get());
            saveMaterial(material);
        }
    }
    CubemapManager* cubemaps = CubemapManager::getSingletonPtr();
    if (!cubemaps)
        return;
    for (const auto& entry : cubemaps->getResourceIterator())
    {
        CubemapPtr cube = Ogre::static_pointer_cast<Cubemap>(entry.second);
        bool changed = false;
        // Each face is looked up by its own texture name, so one image used on several faces is
        // replaced on each of them.
        const auto follow = [&](const std::string& face, void (Cubemap::*setter)(const Ogre::String&)) {
            const auto renamed = renames.find(face);
            if (renamed != renames.end())
            {
                (cube.get()->*setter)(renamed->second);
                changed = true;
            }
        };
        follow(cube->getTextureBack(), &Cubemap::setTextureBack);
        follow(cube->getTextureDown(), &Cubemap::setTextureDown);
        follow(cube->getTextureFront(), &Cubemap::setTextureFront);
        follow(cube->getTextureLeft(), &Cubemap::setTextureLeft);
        follow(cube->getTextureRight(), &Cubemap::setTextureRight);
        follow(cube->getTextureUp(), &Cubemap::setTextureUp);
        // The cubemap in memory is changed in any case; the file is written only when an origin is
        // known and its folder exists. This write does not pass through the held saves, but during
        // a hold the single-name overload postpones the whole pass to the end.
        if (changed && !cube->getOrigin().empty() &&
            isFolder(FileSystemHelpers::getFilePath(assetsPath + cube->getOrigin())))
            if (!CubemapSerializer().exportCubemap(cube, assetsPath + cube->getOrigin()))
                logError("The cubemap " + cube->getOrigin() + " cannot be written");
    }
}

void AssetsWindow::saveMaterial(const Ogre::MaterialPtr& material, const std::string& oldName)
{
    if (!material || material->getOrigin().empty())
        return;
    // The queue is keyed by the material, so repeated changes leave one save. A save with an old
    // name is a rename and cannot wait, as the block must be found while the file still has that
    // name.
    if (saveHold > 0 && oldName.empty())
    {
        heldSaves[material.get()] = material;
        return;
    }
    const std::string path = assetsPath + material->getOrigin();
    // A material whose folder is not on disk is skipped without a message.
    if (!isFolder(FileSystemHelpers::getFilePath(path)))
        return;
    std::string error;
    if (!MaterialScriptWriter::saveMaterialInto(material, path, oldName, error))
        logError("The material " + material->getName() + " cannot be saved: " + error);
}

// Holds nest, and the work is done when the outermost one ends. Each call with true needs its call
// with false; otherwise saves, texture renames and database changes stay queued.
void AssetsWindow::holdMaterialSaves(bool hold)
{
    if (hold)
    {
        ++saveHold;
        return;
    }
    // A release without a hold is ignored, and an inner release only lowers the count.
    if (saveHold == 0 || --saveHold > 0)
        return;
    // Re-pointing the units holds their compiles and saves in turn: it runs while the hold still counts.
    std::map<std::string, std::string> renames;
    // Swapped out first, so that the member is empty for the next hold while this pass works on
    // its own copy.
    renames.swap(heldTextureRenames);
    ++saveHold;
    replaceTextureReferences(renames);
    --saveHold;
    std::map<const Ogre::Material*, Ogre::MaterialPtr> held, compiles;
    held.swap(heldSaves);
    compiles.swap(heldCompiles);
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // Compiles come after all textures are re-pointed, so each material sees its final textures.
    for (const auto& entry : compiles)
        if (entry.second->isLoaded())
            MaterialExtensions::compileMaterial(entry.second.get());
    // One write covers the entries that renameEntry changed in memory during the hold.
    if (databaseChanged)
        ResourceMap::save();
    databaseChanged = false;
    for (const auto& entry : held)
        // A material renamed since is saved by its copy.
        if (materials.getByName(entry.second->getName(), entry.second->getGroup()) == entry.second)
            saveMaterial(entry.second);
}

// For a folder already renamed on disk: the rows show the new paths, and the old ones are rebuilt
// on the way down. If "Walls" became "Bricks", its child "a.png" arrives with the old path
// "Walls/a.png" and the new path "Bricks/a.png".
void AssetsWindow::relocateNode(TreeNode* row, std::string oldPath)
{
    const std::string path = assetPathOf(row);
    if (isFolder(assetsPath + path))
    {
        oldPath += "/";
        // A copy is sorted, so the order of the rows in the tree stays. Sorting by kind brings
        // images and shaders to their new names before the materials that use them.
        std::vector<TreeNode*> children = row->children;
        std::stable_sort(children.begin(), children.end(), &AssetsWindow::compareNodesByType);
        for (TreeNode* child : children)
            relocateNode(child, oldPath + CodePageHelpers::utf8ToAcp(child->name));
        // The folder has a database entry of its own, kept without the slash that was added for
        // the children.
        renameEntry(oldPath.substr(0, oldPath.size() - 1), path);
        return;
    }
    // `false` matters here: the source is gone since the folder was renamed, and fileStep then
    // counts the move as done.
    moveAsset(oldPath, path, false);
}

void AssetsWindow::renameScriptObject(const std::string& path, const std::string& keyword)
{
    const std::string file = assetsPath + path;
    if (!FileSystemHelpers::fileExists(file))
        return;
    std::string text;
    {
        // Read in binary so that line ends stay as they are; the inner scope closes the file
        // before it is written again.
        std::ifstream stream(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    MaterialScriptWriter::ScriptBlock header;
    // A script without such a block, or one already named after its path, is left untouched.
    if (!MaterialScriptWriter::findBlock(text, keyword, std::string(), header) || header.name == path)
        return;
    // A path that is not a bare word needs quotes to be read back as one name, as "My
    // Walls/sky.cubemap" with its blank.
    const bool quoted = header.name.find(' ') != std::string::npos || !MaterialScriptWriter::isBareWord(path);
    const std::string name = quoted ? "\"" + path + "\"" : path;
    text.replace(header.nameBegin, header.nameEnd - header.nameBegin, name);
    if (!FileSystemHelpers::writeTextFile(file, text))
        logError("The script " + path + " cannot be written");
}

// Rows tell folders from files here, so the asset's row must still be in the tree when a folder is
// to be cleared.
void AssetsWindow::removeResource(const std::string& path, bool recursive)
{
    TreeNode* row = treeView->getNodeByPath(CodePageHelpers::acpToUtf8(path), treeView->root);
    if (row && !row->children.empty())
    {
        // For a row with children and `recursive` false nothing is removed.
        if (recursive)
        {
            const std::vector<TreeNode*> children = row->children;
            for (TreeNode* child : children)
                removeResource(assetPathOf(child), true);
        }
        return;
    }
    // Materials may be registered by bare file name, so "Brick" is the second try for
    // "Walls/Brick.material".
    const std::string bareName = FileSystemHelpers::getFileNameWithoutExtension(path);
    // The managers are asked in turn and the first match ends the search, so one call removes at
    // most one resource per file.
    for (const auto& entry : Ogre::ResourceGroupManager::getSingleton().getResourceManagers())
    {
        Ogre::ResourceManager& manager = *entry.second;
        Ogre::ResourcePtr resource = manager.getResourceByName(path, ASSETS_GROUP);
        if (!resource)
            resource = manager.getResourceByName(bareName, ASSETS_GROUP);
        if (!resource)
            continue;
        if (entry.first == "Material")
            MaterialExtensions::forgetMaterial(resource->getName());
        removeByHandle(manager, resource);
        return;
    }
}

// The row menu and the rename, move, delete and prefab handlers.

std::vector<std::string> AssetsWindow::menuRows(TreeNode* clicked) const
{
    // A clicked row outside the selection joins it here, whereas a dragged row outside the
    // selection moves alone in onNodeDropped.
    std::vector<std::string> aliases = treeView->selection;
    if (clicked && std::find(aliases.begin(), aliases.end(), clicked->alias) == aliases.end())
        aliases.push_back(clicked->alias);
    return aliases;
}

void AssetsWindow::onNodeMenu(TreeNode* row, int index)
{
    if (index == 0)
    {
        // A rename applies to one row, so with several selected the item does nothing.
        if (treeView->selection.size() <= 1)
            row->setEditMode(true, false);
    }
    else if (index == 1)
        deleteAssets(menuRows(row));
    else if (index == 2)
        showInFileManager(menuRows(row));
}

// The row already bears the new name when this runs, while the disk still has the old one. False
// says that no rename took place, which includes an unchanged name.
bool AssetsWindow::onNodeRenamed(TreeNode* row, std::string oldName)
{
    const std::string newName = CodePageHelpers::utf8ToAcp(row->name);
    if (newName == oldName)
        return false;
    const std::string newPath = assetPathOf(row);
    // The parent comes with its closing slash, so the old name can be appended: "Walls/new.png"
    // and "old.png" give "Walls/old.png".
    const std::string parent = FileSystemHelpers::getParentDirectory(newPath);
    const std::string oldPath = parent + oldName;
    // Asked of the old path, as nothing exists under the new one yet.
    const bool folder = isFolder(assetsPath + oldPath);
    std::string refusal = AssetNames::checkName(newName, folder);
    if (refusal.empty())
        refusal = AssetNames::checkRelativePath(newPath, folder);
    if (!refusal.empty())
    {
        Platform::MessageBox::show("Error", refusal);
        return false;
    }
    // The open editor may show the resource that is about to be replaced, so it is closed first.
    if (inspectorWindow)
        inspectorWindow->setEditor(nullptr);
    // Every way out from here on has to clear this flag again.
    busy = true;
    bool result = true;
    if (!folder)
    {
        result = moveAsset(oldPath, newPath, false);
        // The selection itself is the same, but what it refers to may have been replaced, so its
        // listeners are told again.
        if (selectionManager && selectionManager->onSelectionChanged)
            selectionManager->onSelectionChanged(selectionManager->selection, nullptr);
    }
    else
    {
        // The folder moves in one step with all it holds; relocateNode then brings resources,
        // references and entries after it. On failure nothing else has changed yet.
        const int code = renameWithoutReplacing(assetsPath + oldPath, assetsPath + newPath);
        if (code != 0)
        {
            Platform::MessageBox::show("Error", std::strerror(code));
            busy = false;
            return false;
        }
        // The hold makes a material that uses several of the folder's files compile and save once
        // rather than once per file.
        holdMaterialSaves(true);
        relocateNode(row, oldPath);
        holdMaterialSaves(false);
        if (selectionManager && selectionManager->onSelectionChanged)
            selectionManager->onSelectionChanged(selectionManager->selection, nullptr);
    }
    busy = false;
    sortTreeDeferred();
    return result;
}

void AssetsWindow::onNodeDropped(TreeNode* target, TreeNode* dragged)
{
    if (!target || !dragged)
        return;
    // Rows of this tree are moved as assets; a node dragged from the hierarchy is saved as a
    // prefab instead.
    if (dragged->tree == treeView.get())
    {
        // The preview may show an asset whose resource the move replaces, so it is cleared
        // beforehand.
        if (previewWindow)
            previewWindow->clearPreview();
        // Dragging a selected row takes the whole selection along; dragging any other row moves
        // just that one.
        std::vector<std::string> aliases = treeView->selection;
        if (std::find(aliases.begin(), aliases.end(), dragged->alias) == aliases.end())
            aliases = {dragged->alias};
        moveAssets(aliases, target);
        if (hierarchyWindow)
            hierarchyWindow->refresh();
        return;
    }
    if (!dragged->tree || dragged->tree->name != "Hierarchy")
        return;
    const std::string folder = assetPathOf(target);
    // The root has an empty path and gets no slash, as the file then lies directly in the assets
    // folder.
    const std::string folderPath = assetsPath + folder + (folder.empty() ? "" : "/");
    const std::string name = CodePageHelpers::utf8ToAcp(dragged->name) + ".prefab";
    const std::string refusal = AssetNames::checkRelativePath((folder.empty() ? "" : folder + "/") + name, false);
    if (!refusal.empty())
    {
        Platform::MessageBox::show("Error", refusal);
        return;
    }
    if (!FileSystemHelpers::pathExists(folderPath))
        return;
    if (FileSystemHelpers::fileExists(folderPath + name))
    {
        Platform::MessageBox::show("Error", PREFAB_EXISTS);
        return;
    }
    Ogre::SceneManager* scene = engine.getSceneManager();
    // The prefab file is named after the node's label, but the scene node is looked up by the
    // alias.
    const std::string nodeName = CodePageHelpers::utf8ToAcp(dragged->alias);
    if (!scene || !scene->hasSceneNode(nodeName))
        return;
    try
    {
        SceneSerializer().SavePrefab(scene->getSceneNode(nodeName), folderPath + name);
    }
    catch (const std::exception& error)
    {
        logError("The prefab " + folder + (folder.empty() ? "" : "/") + name + " cannot be saved: " + error.what());
        return;
    }
    if (hierarchyWindow)
        hierarchyWindow->refresh();
    // Gives the new prefab its row.
    addNewFiles({});
    if (inspectorWindow)
        inspectorWindow->updateCurrentEditor();
}

// A folder is moved file by file and not in one rename, so that one blocked file fails alone and
// can be tried again. `destination` is empty or ends in "/": with "Old/" the file "Walls/a.png"
// goes to "Old/Walls/a.png". The emptied source folder is left for moveAssets to delete.
void AssetsWindow::moveNodeFiles(TreeNode* row, const std::string& destination, std::vector<PendingMove>& failed)
{
    const std::string name = CodePageHelpers::utf8ToAcp(row->name);
    const std::string path = assetPathOf(row);
    if (isFolder(assetsPath + path))
    {
        // The folder must be there before its files arrive, and subfolders are created the same
        // way on the way down.
        FileSystemHelpers::createDirectory(assetsPath + destination + name, false);
        const std::vector<TreeNode*> children = row->children;
        for (TreeNode* child : children)
            moveNodeFiles(child, destination + name + "/", failed);
        return;
    }
    if (!moveAsset(path, destination + name, true))
        failed.push_back({path, destination + name});
}

namespace
{
bool holdsAnyFile(const std::string& folder)
{
    bool found = false;
    // One reported file is enough: the source folder then stays.
    FileSystemHelpers::listFiles(folder, true, {}, [&](const std::string&, const std::string&) { found = true; });
    return found;
}
}

// Works in four steps: choose the topmost rows, move their files under one hold, offer the failed
// ones for another try, then delete emptied source folders. The rows are not touched here;
// syncRowsDeferred matches them to the disk afterwards.
void AssetsWindow::moveAssets(const std::vector<std::string>& aliases, TreeNode* target)
{
    busy = true;
    const std::string folder = assetPathOf(target);
    if (!isFolder(assetsPath + folder))
    {
        busy = false;
        return;
    }
    const std::string destination = folder.empty() ? std::string() : folder + "/";
    std::vector<TreeNode*> rows;
    // Aliases without a row and the root are passed over.
    for (const std::string& alias : aliases)
        if (TreeNode* row = treeView->getNodeByAlias(alias, treeView->root, true))
            if (row != treeView->root)
                rows.push_back(row);
    // A row inside another dropped folder goes with that folder.
    std::vector<TreeNode*> tops;
    for (TreeNode* row : rows)
        if (std::none_of(rows.begin(), rows.end(), [row](TreeNode* other) { return row->isChildOf(other); }))
            tops.push_back(row);

    std::vector<PendingMove> failed;
    std::vector<std::string> movedFolders;
    holdMaterialSaves(true);
    for (TreeNode* row : tops)
    {
        const std::string source = assetPathOf(row);
        if (isFolder(assetsPath + source))
        {
            // The folder already lies in the target: "Walls/Old" has the parent "Walls/", which
            // equals the destination.
            if (FileSystemHelpers::getParentDirectory(source) == destination)
                continue;
            // A folder cannot go into itself or below itself. The slash is part of the comparison,
            // so the target "Walls2" does not count as lying inside "Walls".
            if (folder == source || folder.compare(0, source.size() + 1, source + "/") == 0)
                continue;
            moveNodeFiles(row, destination, failed);
            movedFolders.push_back(source);
            continue;
        }
        const std::string newPath = destination + CodePageHelpers::utf8ToAcp(row->name);
        if (newPath == source)
            continue;
        if (!moveAsset(source, newPath, true))
            failed.push_back({source, newPath});
    }
    // The hold ends before the question below, so what did move is already saved while the box
    // waits.
    holdMaterialSaves(false);
    while (!failed.empty())
    {
        // The flag is lowered while the box waits for an answer and raised again for the next try.
        busy = false;
        if (!Platform::MessageBox::askRetryCancel("Error", MOVE_FAILED))
            break;
        busy = true;
        // Files that fail again make up the next round. The loop ends when none are left or the
        // user cancels, and the remaining files then stay at their old paths.
        std::vector<PendingMove> again;
        holdMaterialSaves(true);
        for (const PendingMove& move : failed)
            if (!moveAsset(move.from, move.to, true))
                again.push_back(move);
        holdMaterialSaves(false);
        failed.swap(again);
    }
    // A source folder that still holds a file, as after a cancelled retry, stays along with its
    // database entry. For an emptied "A/Walls" moved to "Old/" the entry becomes "Old/Walls".
    for (const std::string& source : movedFolders)
        if (!holdsAnyFile(assetsPath + source + "/"))
        {
            FileSystemHelpers::deleteDirectory(assetsPath + source);
            renameEntry(source, destination + FileSystemHelpers::getFileName(source));
        }
    busy = false;
    syncRowsDeferred();
}

void AssetsWindow::syncRowsDeferred()
{
    // Rows follow what is on disk once the tree has finished its frame: a move that failed keeps its row.
    treeView->deferAction([this](TreeView& tree) {
        std::vector<TreeNode*> pending = tree.root->children;
        std::vector<TreeNode*> gone;
        while (!pending.empty())
        {
            TreeNode* row = pending.back();
            pending.pop_back();
            // The waiting row has no file yet and must not count as gone.
            if (row != newNode && !FileSystemHelpers::fileExists(assetsPath + assetPathOf(row)))
            {
                // The children of a missing row are not visited, as they go with it; listing them
                // too would delete them twice. Deleting waits until the walk is over, since it
                // changes the lists being walked.
                gone.push_back(row);
                continue;
            }
            for (TreeNode* child : row->children)
                pending.push_back(child);
        }
        for (TreeNode* row : gone)
            tree.deleteNode(row);
        // Moved files have no row at their new paths yet; this adds them and queues the sort.
        addNewFiles({});
    });
}

void AssetsWindow::deleteAssets(const std::vector<std::string>& aliases)
{
    // Closed first, as the editor may show an asset whose resource is removed below.
    if (inspectorWindow)
        inspectorWindow->setEditor(nullptr);
    std::vector<TreeNode*> rows;
    for (const std::string& alias : aliases)
        if (TreeNode* row = treeView->getNodeByAlias(alias, treeView->root, true))
            rows.push_back(row);
    bool scriptDeleted = false;
    for (TreeNode* row : rows)
    {
        // The root is never deleted, and a row below another chosen row goes with that one.
        if (row == treeView->root ||
            std::any_of(rows.begin(), rows.end(), [row](TreeNode* other) { return row->isChildOf(other); }))
            continue;
        const std::string path = assetPathOf(row);
        // An empty path would name the assets folder itself.
        if (path.empty())
            continue;
        std::string error;
        // The file goes first: when the trash refuses it, the row and its resource stay.
        if (!Platform::Trash::moveToTrash(assetsPath + path, error))
        {
            logError(path + " cannot be moved to the trash: " + error + "; nothing was deleted");
            continue;
        }
        // A deleted folder's classes would stay loaded and attached as well.
        std::vector<std::string> paths;
        getNodePaths(row, paths);
        paths.push_back(path);
        scriptDeleted = scriptDeleted || std::any_of(paths.begin(), paths.end(), [](const std::string& each) {
                            return lowerExtension(each) == "cs";
                        });
        // Finds the rows by path, so it runs while the row is still in the tree.
        removeResource(path, true);
        // Queued and not deleted here, as the row's own menu may be what called this.
        nodesToDelete.push_back(row);
    }
    // The selection would otherwise keep the aliases of rows that are about to go.
    treeView->selection.clear();
    if (hierarchyWindow)
        hierarchyWindow->refresh();
    if (previewWindow)
        previewWindow->clearPreview();
    // One compile after the loop covers all deleted scripts, and none runs when no script was
    // among them.
    if (scriptDeleted && mainWindow)
        mainWindow->compileScripts();
}

void AssetsWindow::showInFileManager(const std::vector<std::string>& aliases)
{
    for (const std::string& alias : aliases)
    {
        TreeNode* row = treeView->getNodeByAlias(alias, treeView->root, true);
        if (!row)
            continue;
        const std::string path = assetsPath + assetPathOf(row);
        // Without the closing slash the result is the folder that contains the asset, for folder
        // rows as well as for files.
        std::string folder = FileSystemHelpers::getFilePath(path.back() == '/' ? path.substr(0, path.size() - 1) : path);
        const Platform::ChildProcess::Result result = Platform::ChildProcess::start(fileManagerOpener, {folder});
        // Only a program that could not be started is reported; what it does afterwards is not
        // followed.
        if (!result.started)
            logError("The folder " + folder + " cannot be shown: " + result.error);
    }
}
