// AssetsWindow: the rescan of the assets folder, which gives new files rows and loads them in type order, and
// unloads what is gone.

#include "Editor/Assets/AssetsWindow.h"

#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/CompileLogCapture.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/Services/Engine.h"
#include "Platform/MessageBox.h"

#include <OgreFontManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgreTextureManager.h>

#include <algorithm>
#include <fstream>
#include <unordered_set>

namespace
{
const char* const ASSETS_GROUP = "Assets";
const char* const DEFAULT_VERTEX_SOURCE =
    "attribute vec4 vertex;\nmat4 worldViewProj;\nvoid main()\n{\ngl_Position = worldViewProj * vertex;\n}";
const char* const DEFAULT_FRAGMENT_SOURCE = "void main()\n{\ngl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);\n}";

// The lowered form is what loadNewAsset compares, so Rock.PNG and rock.png take the same branch.
// The cast is needed because tolower is undefined for negative char values, which accented letters
// can have.
std::string lowerExtensionOf(const std::string& path)
{
    std::string extension = FileSystemHelpers::getExtension(FileSystemHelpers::getFileName(path));
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The script's stream is named after its asset path, which becomes the origin of what it declares.
template <class Manager>
void parseScriptFile(Manager& manager, const std::string& path)
{
    // The stream is on the heap because the true below hands it to the FileStreamDataStream, which
    // deletes it on closing. Only a failed open has to delete it here, and such a file is skipped
    // without a message.
    auto* file = new std::ifstream(assetsPath + path, std::ios::binary);
    if (!*file)
    {
        delete file;
        return;
    }
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(path, file, true));
    manager.parseScript(stream, ASSETS_GROUP);
}

// Replaces the program named by the path. The old one goes first, so a file that is gone or cannot
// be opened leaves no program under that name. An existing program is no reason to skip the work,
// so each call compiles again.
void loadShader(const std::string& path, bool vertex)
{
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    if (programs.getByName(path, ASSETS_GROUP))
        programs.remove(path, ASSETS_GROUP);
    if (!FileSystemHelpers::fileExists(assetsPath + path) || !std::ifstream(assetsPath + path))
        return;
    std::string source = FileSystemHelpers::readTextFile(assetsPath + path);
    if (source.empty())
        source = vertex ? DEFAULT_VERTEX_SOURCE : DEFAULT_FRAGMENT_SOURCE;
    Ogre::HighLevelGpuProgramPtr program = programs.createProgram(
        path, ASSETS_GROUP, "glsl", vertex ? Ogre::GPT_VERTEX_PROGRAM : Ogre::GPT_FRAGMENT_PROGRAM);
    program->setParameter("profiles", "glsl120");
    program->setSource(source);
    std::string compileLog;
    {
        // The capture lives only around load, so what it collects is limited to this compile. An
        // exception's description joins the same text, which is copied out before the capture is
        // destroyed.
        CompileLogCapture capture;
        try
        {
            program->load();
        }
        catch (const Ogre::Exception& error)
        {
            capture.text += error.getDescription() + "\n";
        }
        compileLog = capture.text;
    }
    if (mainWindow)
        mainWindow->logShaderErrors(path, compileLog);
}
}

// Chooses the loader by extension; a path with another extension is left alone. Models, materials,
// cubemaps and fonts that the Assets group already holds under the path are kept, while images and
// shaders are replaced.
void AssetsWindow::loadNewAsset(const std::string& path)
{
    const std::string extension = lowerExtensionOf(path);
    const std::string full = assetsPath + path;
    if (extension == "fbx")
    {
        FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
        if (models && !models->getByName(path, ASSETS_GROUP))
        {
            // Only registers the model with the path of its file; reading it is left to a later
            // load, such as the one a preview makes.
            Ogre::NameValuePairList parameters{{"Path", full}};
            models->create(path, ASSETS_GROUP, false, nullptr, &parameters);
        }
    }
    else if (std::find(imageExtensions.begin(), imageExtensions.end(), extension) != imageExtensions.end())
    {
        Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
        try
        {
            // The name has to be free before loadImage, since a manager refuses a second resource
            // of the same name in one group.
            if (Ogre::TexturePtr texture = textures.getByName(path, ASSETS_GROUP))
            {
                textures.unload(texture->getHandle());
                textures.remove(texture->getHandle());
            }
            std::ifstream file(full, std::ios::binary);
            if (!file)
                return;
            // The file is a local here, so false keeps the data stream from deleting it.
            Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
            Ogre::Image image;
            image.load(stream, extension);
            textures.loadImage(path, ASSETS_GROUP, image, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f);
        }
        catch (const Ogre::Exception& error)
        {
            // What a half-made texture left behind would be taken for the image later.
            if (textures.getByName(path, ASSETS_GROUP))
                textures.remove(path, ASSETS_GROUP);
            Platform::MessageBox::show("Error", error.getFullDescription());
            return;
        }
        // Both names are the same because only the object behind the name has changed. A missing
        // or damaged image returns above and does not get here.
        replaceTextureReferences(path, path);
    }
    else if (extension == "material")
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        if (!materials.getByName(path, ASSETS_GROUP))
        {
            // Has to come before the parse, which reads the file from disk. The lookup above goes
            // by the asset path, so an object declared under another name would not be found there
            // at the next call.
            renameScriptObject(path, "material");
            parseScriptFile(materials, path);
        }
    }
    else if (extension == "cubemap")
    {
        CubemapManager& cubemaps = CubemapManager::getSingleton();
        if (!cubemaps.getByName(path, ASSETS_GROUP))
        {
            renameScriptObject(path, "cubemap");
            parseScriptFile(cubemaps, path);
        }
    }
    else if (extension == "glslv" || extension == "glslf")
        loadShader(path, extension == "glslv");
    else if (extension == "ttf" || extension == "otf")
    {
        Ogre::FontManager* fonts = Ogre::FontManager::getSingletonPtr();
        if (fonts && !fonts->getByName(path, ASSETS_GROUP))
        {
            const std::string fault = Engine::loadAssetFont(path, full);
            if (!fault.empty() && consoleWindow)
                consoleWindow->log("The font " + path + " cannot be loaded: " + fault, ConsoleWindow::Error);
        }
    }
}

void AssetsWindow::reloadFiles()
{
    if (!engine.initialised || busy)
        return;
    // The preview lets go of what it shows first, since the resource behind it may be among those
    // removed below.
    if (previewWindow)
        previewWindow->clearPreview();
    std::vector<std::string> oldPaths;
    // The rows are listed before addNewFiles adds more; afterwards a new file could not be told
    // from an old one. With rows a.png and b.fbx, and b.fbx and c.material on disk, newPaths
    // becomes c.material and removedPaths a.png.
    getNodePaths(treeView->root, oldPaths);
    const std::vector<std::string> currentPaths = addNewFiles(oldPaths);
    const std::unordered_set<std::string> oldSet(oldPaths.begin(), oldPaths.end());
    const std::unordered_set<std::string> currentSet(currentPaths.begin(), currentPaths.end());
    std::vector<std::string> newPaths;
    for (const std::string& path : currentPaths)
        if (oldSet.count(path) == 0)
            newPaths.push_back(path);
    std::vector<std::string> removedPaths;
    for (const std::string& path : oldPaths)
        if (currentSet.count(path) == 0)
            removedPaths.push_back(path);
    // A stable sort keeps files of one type in the order addNewFiles returned them.
    std::stable_sort(newPaths.begin(), newPaths.end(), &AssetsWindow::compareFilesByType);

    holdMaterialSaves(true);
    for (const std::string& path : newPaths)
    {
        // One damaged file must not keep the others from loading; the managers log their own faults.
        try
        {
            loadNewAsset(path);
        }
        catch (const Ogre::Exception& error)
        {
            if (consoleWindow)
                consoleWindow->log(path + ": " + error.getDescription(), ConsoleWindow::Error);
        }
    }
    holdMaterialSaves(false);
    rescanLoaded.insert(newPaths.begin(), newPaths.end());
    if (!newPaths.empty())
        ResourceMap::rebuild();
    if (!removedPaths.empty())
    {
        // An open editor may hold a resource that is about to go, so it is closed before the first
        // removal.
        if (inspectorWindow)
            inspectorWindow->setEditor(nullptr);
        for (const std::string& path : removedPaths)
        {
            removeResource(path, false);
            // Rows are looked up by UTF-8 paths, while the paths here are in the system's code
            // page, so the path is converted for the tree only.
            TreeNode* row = treeView->getNodeByPath(CodePageHelpers::acpToUtf8(path), treeView->root);
            if (row && row != treeView->root)
            {
                // newNode and nodesToDelete point into the tree from outside. They are cleared of
                // the row and of everything below it before deleteNode, or they would go on
                // pointing at deleted rows.
                if (row == newNode || (newNode && newNode->isChildOf(row)))
                    newNode = nullptr;
                nodesToDelete.erase(std::remove_if(nodesToDelete.begin(), nodesToDelete.end(),
                                                   [row](TreeNode* queued) { return queued == row || queued->isChildOf(row); }),
                                    nodesToDelete.end());
                treeView->deleteNode(row);
            }
        }
        ResourceMap::rebuild();
    }
    // The project is written from what is there now, so a script added outside the editor is in it at once.
    updateSolution(currentPaths);
}
