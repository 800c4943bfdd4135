// MainWindow: the file-system watcher on the assets folder, script recompilation, and the reload of changed
// shaders, textures and models when the editor window regains focus.

#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Editor/Shell/MainWindow.h"

#include "Editor/Assets/AssetChangeRecords.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/CompileLogCapture.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Engine/Components/NavigationManager.h"

#include <OgreHighLevelGpuProgramManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <fstream>

namespace
{
// The group for resource lookups and loads here; resources in it are named by their path below the
// assets folder.
const char* const ASSETS_GROUP = "Assets";
// The match is exact, so an extension counts only in lower case and without its dot.
const char* const IMAGE_EXTENSIONS[] = {"jpg", "png", "jpeg", "bmp", "psd", "tga",
                                        "gif", "pic", "ppm", "pgm", "hdr", "dds"};

bool isImageExtension(const std::string& extension)
{
    return std::find(std::begin(IMAGE_EXTENSIONS), std::end(IMAGE_EXTENSIONS), extension) !=
           std::end(IMAGE_EXTENSIONS);
}

// Works on its own copy, so the caller's text stays as it was. Only '\n' is dropped: "a\nb" and
// "ab" compare equal, while a carriage return still makes a difference.
std::string withoutLineFeeds(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// Gives the program its new source and compiles it again.
void recompile(const Ogre::HighLevelGpuProgramPtr& program, const std::string& sourceFile, const std::string& source)
{
    // The text is set after the file name, so OGRE compiles the given text instead of reading the
    // file itself.
    program->setSourceFile(sourceFile);
    program->setSource(source);
    // load() does nothing for a loaded program and reload() does nothing for one that is not
    // loaded, so the pair compiles the new text in either state.
    program->load();
    program->reload();
}

// The name the engine gives a program's variant for the pass's enabled defines; empty when none is enabled.
std::string variantName(const std::string& programName, const Ogre::Pass* pass)
{
    // Enabled names are joined in the order the pass lists them: program "x.glslf" with A and C
    // enabled and B disabled gives "x.glslf_A_C". Another order would give another name, and the
    // lookup would miss the variant.
    std::string names;
    for (const PreprocessorDefine& define : MaterialExtensions::getPreprocessorDefines(pass))
        if (define.enabled)
            names += (names.empty() ? "" : "_") + define.name;
    return names.empty() ? names : programName + "_" + names;
}

// Takes the changed path as the program's resource name, compiles the text from the disk if it
// differs from the loaded one, then makes the passes that use the program, and the variants built
// from it, follow. OGRE exceptions are left to the caller, which logs them for this file.
void reloadShader(const std::string& path)
{
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    Ogre::HighLevelGpuProgramPtr program =
        Ogre::static_pointer_cast<Ogre::HighLevelGpuProgram>(programs.getResourceByName(path, ASSETS_GROUP));
    // No program goes by this path, so there is nothing loaded to bring up to date.
    if (!program)
        return;
    std::string sourceFile = program->getSourceFile();
    // A program without a recorded source file is looked up on the disk by its own name.
    if (sourceFile.empty())
        sourceFile = program->getName();
    std::string source;
    // A file in the assets folder wins over a built-in one of the same relative path.
    if (FileSystemHelpers::fileExists(assetsPath + sourceFile))
        source = FileSystemHelpers::readTextFile(assetsPath + sourceFile);
    else if (FileSystemHelpers::fileExists(builtinResourcesPath + sourceFile))
        source = FileSystemHelpers::readTextFile(builtinResourcesPath + sourceFile);
    // A file saved without a real edit ends here, which spares the compile and the walk over the
    // materials. Adding or removing blank lines that hold only a line feed counts as no edit.
    if (withoutLineFeeds(program->getSource()) == withoutLineFeeds(source))
        return;

    std::string compileLog;
    {
        // The capture lasts for this block only, so its text is copied out before the block ends.
        CompileLogCapture capture;
        recompile(program, sourceFile, source);
        compileLog = capture.text;
    }
    mainWindow->logShaderErrors(program->getName(), compileLog);

    // The passes are found by going through all materials and comparing program names.
    for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
    {
        Ogre::MaterialPtr material = Ogre::static_pointer_cast<Ogre::Material>(entry.second);
        for (Ogre::Technique* technique : material->getTechniques())
            for (Ogre::Pass* pass : technique->getPasses())
            {
                // Binding the name again makes the pass take the new program, with its parameters kept.
                if (pass->hasVertexProgram() && pass->getVertexProgramName() == program->getName())
                {
                    // This shared pointer keeps the parameter values alive: clearing the name
                    // below drops the pass's program usage and its hold on them.
                    Ogre::GpuProgramParametersSharedPtr parameters = pass->getVertexProgramParameters();
                    pass->setVertexProgram("", false);
                    pass->setVertexProgram(program->getName(), false);
                    pass->setVertexProgramParameters(parameters);
                }
                if (pass->hasFragmentProgram() && pass->getFragmentProgramName() == program->getName())
                {
                    Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
                    pass->setFragmentProgram("", false);
                    pass->setFragmentProgram(program->getName(), false);
                    pass->setFragmentProgramParameters(parameters);
                }
                // Checked for each pass, whichever program it names, because a variant is a
                // separate program under its own name and the comparisons above do not find it.
                const std::string variant = variantName(program->getName(), pass);
                if (variant.empty())
                    continue;
                Ogre::HighLevelGpuProgramPtr variantProgram =
                    Ogre::static_pointer_cast<Ogre::HighLevelGpuProgram>(programs.getResourceByName(variant, ASSETS_GROUP));
                // Only the source file and text are replaced; whatever else the variant was set up
                // with stays.
                if (variantProgram)
                    recompile(variantProgram, sourceFile, source);
            }
    }
}
}

// The callbacks only record what happened, under changedFilesLock; no asset is reloaded from them.
// reloadChangedAssets takes the records over when the window gets the focus back or is restored.
void MainWindow::startFileWatcher()
{
    // Set before the watcher starts, so that a file written in between is still newer than this
    // time if lost events later force a scan by date.
    lastHotReload = std::filesystem::file_time_type::clock::now();
    AssetChangeSink sink;
    sink.addChangedFile = [this](const std::string& path) { addChangedFile(path); };
    sink.noteCreatedFile = [this](const std::string& path) {
        std::lock_guard<std::mutex> lock(changedFilesLock);
        createdFiles.insert(path);
    };
    sink.setScriptsChanged = [this]() {
        std::lock_guard<std::mutex> lock(changedFilesLock);
        scriptsChanged = true;
    };
    sink.setOverflowed = [this]() {
        std::lock_guard<std::mutex> lock(changedFilesLock);
        watcherOverflowed = true;
    };
    sink.setFolderGone = [this]() {
        std::lock_guard<std::mutex> lock(changedFilesLock);
        assetsFolderGone = true;
    };
    // The sink is captured by copy because the watcher goes on calling this handler after the
    // local one is gone. The captured window must outlive the watching, which shutDown stops as
    // its first step.
    const bool started = fileWatcher.start(assetsPath, [this, sink](const std::vector<Platform::FileWatcher::Event>& batch) {
        recordAssetChanges(batch, sink);
        // The run loop may be waiting for input.
        Redraw::wakeUp();
    });
    // The editor runs on without a watcher; the failure costs only the automatic reload.
    if (!started)
        consoleWindow->log(fileWatcher.error + "; changed assets are not reloaded", ConsoleWindow::Error);
}

// Replaces the loaded script classes in a fixed order: compile, remember, unload, load, recreate,
// then fill in the fields. A failed compile returns early only while an assembly is loaded; with
// none loaded there is nothing to preserve and the remaining steps still run.
void MainWindow::compileScripts()
{
    // Both are needed: the runtime does the work, and the field values are applied from the
    // scene's root node.
    ScriptRuntime* scripts = engine.scriptRuntime;
    if (!scripts || !engine.sceneManager)
        return;
    consoleWindow->clear();
    // The status callback shows "Compiling finished" or "Compiling failed"; the output callback logs every compiler
    // line. The compile comes before the unload: after a failed one the loaded assembly and the scripts' objects,
    // with the values they hold, go on as they were.
    if (!scripts->compileScripts(0, true) && scripts->isLoaded())
        return;
    // Each instance keeps its class name and saved field values, so it takes the new class after the load.
    scripts->rememberScriptClasses();
    scripts->unloadAssemblies();
    scripts->loadAssemblies();
    scripts->recreateScriptInstances();
    // Comes last, since the values need the recreated instances to go into.
    scripts->applyNodeScriptFields(engine.sceneManager->getRootSceneNode());
}

// Collects the recorded changes, then handles them at different times: shaders and scripts at
// once, textures and the scene rebuild as deferred actions, which runTurn carries out after the
// frame is drawn.
void MainWindow::reloadChangedAssets()
{
    // Returning before the records are taken leaves them in place for the next time the window
    // gets the focus.
    if (!engine.initialised)
        return;
    // Reloaded textures, materials and shaders change the picture without touching the scene graph.
    SceneViewRefresh::markChanged();
    assetsWindow->reloadFiles();
    std::set<std::string> loadedByRescan;
    // The swap also empties the window's set, so a path loaded by this rescan is not skipped by a
    // later reload.
    loadedByRescan.swap(assetsWindow->rescanLoaded);
    // Taken before the changes are collected: a file written while the reload runs is then newer
    // than lastHotReload and is found by a later scan by date.
    const auto started = std::filesystem::file_time_type::clock::now();
    std::vector<std::string> files;
    bool scripts = false;
    bool overflowed = false;
    bool folderGone = false;
    {
        // Held only while the records are moved out, so the watcher's callbacks do not wait for
        // the slow reloading below.
        std::lock_guard<std::mutex> lock(changedFilesLock);
        files.swap(changedFiles);
        createdFiles.clear();
        // The rescan has just loaded these from the disk.
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const std::string& path) { return loadedByRescan.count(path) > 0; }),
                    files.end());
        scripts = scriptsChanged;
        scriptsChanged = false;
        overflowed = watcherOverflowed;
        watcherOverflowed = false;
        // Copied but not reset, unlike the two flags above; assetsFolderGoneTold is what keeps the
        // message from being repeated.
        folderGone = assetsFolderGone;
    }
    if (overflowed)
    {
        // What the lost events said is unknown: everything written since the last hot reload counts as changed.
        for (const std::string& path : assetFilesModifiedSince(assetsPath, lastHotReload))
            if (std::find(files.begin(), files.end(), path) == files.end())
                files.push_back(path);
        // A script change may be among the lost events, so the scripts are compiled in any case.
        scripts = true;
    }
    lastHotReload = started;
    if (!files.empty())
        consoleWindow->clear();

    // Only noted in the loop, so several changed models cost a single rebuild of the scene.
    bool modelChanged = false;
    for (const std::string& path : files)
    {
        const std::string extension = FileSystemHelpers::getExtension(path);
        // A damaged file is reported and the other files are still reloaded.
        try
        {
            if (extension == "glslv" || extension == "glslf")
                reloadShader(path);
            else if (extension == "fbx")
            {
                // A model the manager does not know has no cache to drop and causes no rebuild.
                FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
                FBXScenePtr model = models ? models->getByName(path, ASSETS_GROUP) : FBXScenePtr();
                if (model)
                {
                    model->clearCache();
                    modelChanged = true;
                }
            }
            else if (isImageExtension(extension))
            {
                // Yields the texture already held under this name, or loads it now; reloadTexture
                // later removes this very object.
                Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().load(
                    path, ASSETS_GROUP, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f);
                // The action holds its own copies, since it runs after this loop has ended. By
                // then the catch below no longer applies, so reloadTexture handles OGRE's
                // exceptions itself.
                if (texture)
                    addDeferredAction([this, texture, path, extension]() { reloadTexture(texture, path, extension); });
            }
        }
        catch (const Ogre::Exception& error)
        {
            consoleWindow->log("Reload: " + path + ": " + error.getDescription(), ConsoleWindow::Error);
        }
    }
    // Runs at once, while the scene rebuild below is only queued, so the rebuild comes after the
    // scripts were exchanged.
    if (scripts)
        compileScripts();
    if (modelChanged)
        addDeferredAction([this]() { reloadSceneFromDump(); });
    // After the reload's and the recompile's console clears, which would take it away at once.
    if (folderGone && !assetsFolderGoneTold)
    {
        assetsFolderGoneTold = true;
        consoleWindow->log("The assets folder " + assetsPath +
                               " was removed or moved away; changes to assets are no longer seen until the project "
                               "is opened again",
                           ConsoleWindow::Error);
    }
}

// Splits the log into lines and logs each under the program's name, skipping empty ones. For
// "a\n\nb" the start moves 0, 2, 3, 5: "a" is logged, the empty line is skipped, "b" is logged,
// and 5 is past the size of 4.
void MainWindow::logShaderErrors(const std::string& programName, const std::string& compileLog)
{
    size_t start = 0;
    while (start < compileLog.size())
    {
        size_t end = compileLog.find('\n', start);
        // The last line may lack a line feed and then runs to the end of the text.
        if (end == std::string::npos)
            end = compileLog.size();
        const std::string line = compileLog.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        ConsoleWindow::LogMessageType type = ConsoleWindow::Information;
        // Tested before "error", so a line holding both words is a warning; a line with neither
        // lower-case word stays information.
        if (line.find("warning") != std::string::npos)
            type = ConsoleWindow::Warning;
        else if (line.find("error") != std::string::npos)
            type = ConsoleWindow::Error;
        consoleWindow->log(programName + ": " + line, type);
    }
}

// Loads the file into a new texture under the old name and points the users of the name at it. The
// arguments are taken by value because the call comes from a deferred action. If the file cannot
// be opened or decoded, the function returns before the references are replaced.
void MainWindow::reloadTexture(Ogre::TexturePtr texture, std::string path, std::string extension)
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    // The name has to be free first: OGRE refuses to create a second resource of the same name in
    // a group.
    textures.remove(texture);
    try
    {
        std::ifstream file(assetsPath + path, std::ios::binary);
        if (!file)
        {
            consoleWindow->log("Reload: " + path + " cannot be opened", ConsoleWindow::Error);
            return;
        }
        // The false tells OGRE not to delete the file stream, which is a local variable here and
        // outlives the data stream.
        Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
        Ogre::Image image;
        // The extension tells OGRE which image codec to use, as the stream itself carries no file
        // name.
        image.load(stream, extension);
        textures.loadImage(path, ASSETS_GROUP, image, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f);
    }
    catch (const Ogre::Exception& error)
    {
        consoleWindow->log("Reload: " + path + ": " + error.getDescription(), ConsoleWindow::Error);
        return;
    }
    // Texture units keep the old texture object until they are pointed at the new one.
    assetsWindow->replaceTextureReferences(path, path);
}

// Saves the scene to a temporary file and builds it again from there, so that changed models are
// imported anew and unsaved edits survive. It runs as a deferred action, outside the drawing of a
// frame.
void MainWindow::reloadSceneFromDump()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    // The selection refers to scene nodes that the rebuild replaces, so it is dropped first.
    if (selectionManager)
        selectionManager->selectObject(nullptr, false, true);
    terrainEditMode = false;
    // The scene is rebuilt under its own path, so its lightmaps and navigation mesh are found again.
    const std::string scenePath = engine.currentScenePath;
    // A random name keeps this dump from overwriting one that an earlier failed rebuild left
    // behind.
    const std::string dumpPath = tempPath + boost::uuids::to_string(boost::uuids::random_generator()()) + ".dump";
    try
    {
        SceneSerializer().SaveScene(scene, dumpPath);
    }
    catch (const std::exception& error)
    {
        // Nothing is cleared yet: the scene stays as it is, only without the changed models re-imported.
        consoleWindow->log("Reload: the scene cannot be saved for its reload, so it is left as it is: " +
                               std::string(error.what()),
                           ConsoleWindow::Error);
        return;
    }
    // A failure is noted instead of returned, because the steps after the build are carried out
    // for a partly built scene too.
    std::string failure;
    try
    {
        // The record is read in full before BuildScene starts, so an unreadable dump fails before
        // the build is called.
        SScene record;
        readSceneFile(dumpPath, record);
        SceneSerializer().BuildScene(scene, record, scenePath);
    }
    catch (const Ogre::Exception& error)
    {
        failure = error.getDescription();
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    engine.currentScenePath = scenePath;
    if (engine.navigationManager)
        engine.navigationManager->setScenePath(scenePath);
    if (failure.empty())
        FileSystemHelpers::deleteFile(dumpPath);
    else
        // The dump is the only copy of unsaved edits now.
        consoleWindow->log("Reload: the scene could not be rebuilt (" + failure + "); its state before the reload is kept in " +
                               dumpPath,
                           ConsoleWindow::Error);
    // The nodes of the rebuilt scene are new objects, so the tree is registered again from the
    // root down.
    registerNodeTree(scene->getRootSceneNode(), false, true);
    if (engine.vegetationManager)
        engine.vegetationManager->setCamera(editorCamera);
    // The overlay's node may be missing, and OGRE's getSceneNode throws for an unknown name, hence
    // the check. A node that is there takes on the current setting again.
    if (scene->hasSceneNode("NavigationMesh_node_gizmo"))
        asGameObject(scene->getSceneNode("NavigationMesh_node_gizmo"))->setEnabled(showNavMesh, true, false, true);
}
