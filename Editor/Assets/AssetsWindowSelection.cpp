// AssetsWindow: what selecting one row shows, by the asset's type, in the inspector and the preview.

#include "Editor/Assets/AssetsWindow.h"

#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/CubemapEditor2.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/CubemapManager.h"

#include <OgreMaterialManager.h>
#include <OgreTextureManager.h>
#include <Overlay/OgreFontManager.h>

#include <algorithm>
#include <cctype>

namespace
{
const char* const ASSETS_GROUP = "Assets";

// A resource named by its asset path, or else by its bare file name: scripts may name it either way.
template <class Lookup> auto findByPathOrName(const std::string& path, Lookup lookup)
{
    // For Props/Rock.material the path is tried first and then Rock, so an object named by its
    // full path wins over one that goes by the bare name.
    auto found = lookup(path);
    if (!found)
        found = lookup(FileSystemHelpers::getFileNameWithoutExtension(FileSystemHelpers::getFileName(path)));
    return found;
}

// Loads the material, makes an editor for it and shows it in the preview. The caller gets the
// editor to own, or null when no material goes by the path or its bare name.
PropertyEditor* showMaterial(const std::string& path)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    Ogre::MaterialPtr material = findByPathOrName(
        path, [&materials](const std::string& name) { return materials.getByName(name, ASSETS_GROUP); });
    if (!material)
        return nullptr;
    try
    {
        // load does nothing on a resource that is loaded already, so that one needs reload to be
        // built again. A failure is only logged: the editor below opens all the same.
        if (material->isLoaded())
            material->reload();
        else
            material->load();
    }
    catch (const Ogre::Exception& error)
    {
        if (consoleWindow)
            consoleWindow->log("The material " + path + " cannot be loaded: " + error.getDescription(),
                               ConsoleWindow::Error);
    }
    auto* editor = new MaterialEditor2();
    editor->init(material, material, true);
    if (previewWindow)
    {
        // The preview shows the editor's material, not the one looked up, and onChange asks the
        // editor for it anew at each edit. The callback may keep the bare editor pointer because
        // it is stored in that editor and goes with it. The preview window is tested again inside,
        // since the call comes later.
        previewWindow->previewMaterial(editor->getMaterial());
        editor->onChange = [editor] {
            if (previewWindow)
                previewWindow->previewMaterial(editor->getMaterial());
        };
    }
    return editor;
}

// Hands a new editor to the caller to own, as showMaterial does, but hooks up no onChange.
PropertyEditor* showCubemap(const std::string& path)
{
    CubemapManager* cubemaps = CubemapManager::getSingletonPtr();
    if (!cubemaps)
        return nullptr;
    CubemapPtr cubemap = findByPathOrName(
        path, [cubemaps](const std::string& name) { return cubemaps->getByName(name, ASSETS_GROUP); });
    if (!cubemap)
        return nullptr;
    auto* editor = new CubemapEditor2();
    editor->init(cubemap);
    if (previewWindow)
        previewWindow->previewCubemap(cubemap);
    return editor;
}

void endOtherSelections()
{
    if (hierarchyWindow)
        hierarchyWindow->treeView->selectNodes({}, false, nullptr);
    if (selectionManager)
        selectionManager->clearSelection();
}

// Uses previewWindow untested, so it may only be called where that has been checked, as
// onAssetsSelected does. Ogre returns the texture it already holds under this name and reads the
// file only when that is not loaded yet.
void showTexture(const std::string& path)
{
    try
    {
        Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().load(
            path, ASSETS_GROUP, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f, Ogre::PF_UNKNOWN, false);
        previewWindow->previewTexture(texture);
    }
    catch (const Ogre::Exception& error)
    {
        // The selection stays; only the picture cannot be shown.
        previewWindow->clearPreview();
        if (consoleWindow)
            consoleWindow->log("The image " + path + " cannot be shown: " + error.getDescription(),
                               ConsoleWindow::Error);
    }
}
}

// Reaches the window through instance rather than this. One alias that has a row is shown by its
// type; none, several or an unknown one clear the preview and the inspector.
void AssetsWindow::onAssetsSelected(std::vector<std::string> aliases, void*)
{
    AssetsWindow* window = instance;
    if (!window)
        return;
    TreeView& tree = *window->getTreeView();
    TreeNode* row = aliases.size() == 1 ? tree.getNodeByAlias(aliases.front(), tree.root, true) : nullptr;
    if (!row)
    {
        if (previewWindow)
            previewWindow->clearPreview();
        // Rows selected together are a selection of assets all the same: the scene's ends with it. A click on
        // empty space selects nothing and leaves the scene alone.
        if (!aliases.empty())
            endOtherSelections();
        if (inspectorWindow)
            inspectorWindow->setEditor(nullptr);
        return;
    }

    const std::string path = window->assetPathOf(row);
    std::string extension = FileSystemHelpers::getExtension(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Stays null for a type without an editor, and setEditor below then empties the inspector.
    PropertyEditor* editor = nullptr;
    if (previewWindow)
    {
        if (extension == "material")
            editor = showMaterial(path);
        else if (extension == "cubemap")
            editor = showCubemap(path);
        else if (extension == "fbx")
        {
            FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
            // The empty pointer stands for a missing manager, so one test covers both that and a
            // model that is not registered.
            if (FBXScenePtr model = models ? models->getByName(path, ASSETS_GROUP) : FBXScenePtr())
                previewWindow->previewMesh(model);
        }
        else if (extension == "prefab")
            previewWindow->previewPrefab(path);
        else if (std::find(imageExtensions.begin(), imageExtensions.end(), extension) != imageExtensions.end())
            showTexture(path);
        else if (extension == "ttf" || extension == "otf")
        {
            Ogre::FontManager* fonts = Ogre::FontManager::getSingletonPtr();
            if (Ogre::FontPtr font = fonts ? fonts->getByName(path, ASSETS_GROUP) : Ogre::FontPtr())
                previewWindow->previewFont(font);
        }
        else if (extension == "txt")
            previewWindow->previewText(path);
        else if (extension.empty())
            previewWindow->clearPreview();
    }

    // The inspector takes over the editor. With no inspector nobody else holds it, so it is
    // deleted here, and its onChange goes with it.
    if (inspectorWindow)
        inspectorWindow->setEditor(editor);
    else
        delete editor;
    endOtherSelections();
}
