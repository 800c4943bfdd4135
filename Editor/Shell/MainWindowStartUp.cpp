// MainWindow: the window objects, the project's folders, the engine's start in editor mode, the scripts, the
// editor's fonts and the reopening of the last scene.

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Undo.h"

#include "Editor/AssetEditors/LightingWindow.h"
#include "Editor/AssetEditors/NavigationWindow.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Project/AssetsExporterWindow.h"
#include "Editor/SceneTools/RagdollWindow.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Editor/Shell/AboutWindow.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/EditorSettings.h"
#include "Platform/MessageBox.h"
#include "Editor/Shell/PromptDialog.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/SdlRenderWindow.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Platform/ProgramPaths.h"

#include <OgreLogManager.h>
#include <OgreMaterial.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>
#include <SDL.h>
#include <imgui.h>

#include <algorithm>

std::string assetsPath;
std::string tempPath;
std::string settingsPath;
std::string debugAssemblyPath;
std::string csProjectPath;
std::string libraryPath;
std::string builtinResourcesPath;
std::string monoPath;
std::string openScenePath;
std::string openSceneName;
std::string currentScenePath;
MainWindow* mainWindow = nullptr;
ConsoleWindow* consoleWindow = nullptr;

namespace
{
// A one-line settings file beside the program, its lines joined without their line ends.
std::string readOneLineFile(const std::string& path)
{
    std::string text = FileSystemHelpers::readTextFile(path);
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}
}

MainWindow::MainWindow() : editorFolder(getExeDirectory()), layout(new EditorLayout())
{
    mainWindow = this;
    cameraSpeed = cameraNormalSpeed;
    // A double click in a dialog is told by when the presses happened, not by when a frame got to them.
    for (Platform::FileDialog* dialog : {&fileDialog, &buildFolderDialog})
        dialog->setClickClock([this] { return mouseTracker.lastPressSeconds(); });
    ragdollWindow = new RagdollWindow();
    assetsExporterWindow = new AssetsExporterWindow();
    hierarchyWindow = new HierarchyWindow();
    assetsWindow = new AssetsWindow();
    inspectorWindow = new InspectorWindow();
    sceneViewWindow = new SceneViewWindow();
    consoleWindow = new ConsoleWindow();
    lightingWindow = new LightingWindow();
    navigationWindow = new NavigationWindow();
    terrainEditorWindow = new TerrainEditorWindow();
    previewWindow = new PreviewWindow();
}

MainWindow::~MainWindow()
{
    // The windows are reached through their globals; they are this window's, so they go with it.
    delete ragdollWindow;
    ragdollWindow = nullptr;
    delete assetsExporterWindow;
    assetsExporterWindow = nullptr;
    delete hierarchyWindow;
    delete assetsWindow;
    delete inspectorWindow;
    delete sceneViewWindow;
    delete consoleWindow;
    delete lightingWindow;
    delete navigationWindow;
    delete terrainEditorWindow;
    delete previewWindow;
    hierarchyWindow = nullptr;
    assetsWindow = nullptr;
    inspectorWindow = nullptr;
    sceneViewWindow = nullptr;
    consoleWindow = nullptr;
    lightingWindow = nullptr;
    navigationWindow = nullptr;
    terrainEditorWindow = nullptr;
    previewWindow = nullptr;
    if (mainWindow == this)
        mainWindow = nullptr;
}

void MainWindow::initEngine()
{
    // A restart in the same process begins as a fresh process does: no open scene, no steps that point into the
    // scene of the last run.
    openScenePath.clear();
    openSceneName.clear();
    currentScenePath.clear();
    Undo::clear();

    // "Mono.conf" names the Mono prefix, absolute or relative to the editor's folder; without it, Debian's.
    const std::string monoFolder = readOneLineFile(editorFolder + "Mono.conf");
    if (monoFolder.empty())
        monoPath = "/usr/";
    else
        monoPath = (monoFolder.front() == '/' ? monoFolder : editorFolder + monoFolder);
    if (monoPath.back() != '/')
        monoPath += '/';

    assetsPath = projectPath + "Assets/";
    tempPath = projectPath + "Temp/";
    settingsPath = projectPath + "Settings/";
    debugAssemblyPath = projectPath + "Project/bin/Debug/";
    csProjectPath = projectPath + "Project/";
    libraryPath = projectPath + "Library/";
    builtinResourcesPath = editorFolder + "BuiltinResources/";

    engine.setRootPath(projectPath);
    engine.setAssetsPath(assetsPath);
    engine.libraryPath = libraryPath;
    engine.setMonoPath(monoPath);
    engine.setBuiltinResourcesPath(builtinResourcesPath);
    engine.mainAssemblyPath = debugAssemblyPath + "MainAssembly.dll";
    engine.cachePath = projectPath + "Assets/Cache/";
    engine.useUnpackedResources = true;
    engine.editorGuiCallback = &MainWindow::updateEditorUI;

    // "cachepath.txt" moves the cache to another absolute folder.
    if (FileSystemHelpers::fileExists(editorFolder + "cachepath.txt"))
        engine.cachePath = CodePageHelpers::utf8ToAcp(readOneLineFile(editorFolder + "cachepath.txt")) + "/";

    engine.resourceLocationsHook = [this]() { addEditorResourceLocations(); };
    engine.sceneManagerCreatedHooks.push_back([this]() { createRenderWindow(); });
    const size_t hook = engine.sceneManagerCreatedHooks.size() - 1;
    engine.init(Engine::EditorMode, false, "Orvik Engine game");
    // The hook has run; a later start of the engine makes its own window.
    engine.sceneManagerCreatedHooks.erase(engine.sceneManagerCreatedHooks.begin() + long(hook));
    engineStarted = true;
    if (!engine.settingsError.empty())
        Platform::MessageBox::show("Error", engine.settingsError);
    for (const std::string& refused : projectSettings->refused)
        consoleWindow->log(refused, ConsoleWindow::Error);

    engine.reportSink = [](int type, const std::string& text)
    {
        if (consoleWindow)
            consoleWindow->log(text, type);
    };
    ScriptRuntime* scripts = engine.scriptRuntime;
    scripts->engineAssemblySource = editorFolder + "OrvikEngine.dll";
    scripts->logSink = [](int type, const std::string& text) { consoleWindow->log(text, type); };
    // The compile blocks the loop, so no frame shows a "Compiling scripts..." line while it runs; logged, it would
    // stand in the console as if the compile went on. Its end is told by a toast.
    scripts->setLogCallback([scripts](const std::string& text) {
        if (text == "--Done--")
            ToastNotifications::addToast(scripts->lastCompileFailed ? "Compiling failed" : "Compiling finished",
                                         ToastNotifications::CompileIcon);
    });
    scripts->setCompilerOutputCallback(
        [](const std::string& line) { consoleWindow->log(line, ConsoleWindow::CompilerOutput); });
    scripts->scriptProjectPath = csProjectPath;
    scripts->compileScripts(0, true);
    scripts->loadAssemblies();

    engine.loadResources(true);

    assetsWindow->init();

    FileSystemHelpers::listFiles(editorFolder + "Editor/", true, {},
                                 [this](const std::string& folder, const std::string& name)
                                 { addEditorFont(folder, name); });
}

void MainWindow::createRenderWindow()
{
    engine.setRenderWindow(createRenderWindowOnSdlWindow(sdlWindow, "Renderer"));
}

void MainWindow::addEditorResourceLocations()
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.addResourceLocation(tempPath, "FileSystem", "Temp", false, false);
    groups.addResourceLocation(editorFolder + "Editor/", "FileSystem", "Editor", true, false);
}

void MainWindow::addEditorFont(const std::string& folder, const std::string& fileName)
{
    const std::string extension = FileSystemHelpers::getExtension(fileName);
    if (extension != "ttf" && extension != "otf")
        return;
    const std::string fullPath = folder + fileName;
    const std::string fontFolder = editorFolder + "Editor/";
    std::string name = fullPath;
    const size_t at = name.find(fontFolder);
    if (at != std::string::npos)
        name.erase(at, fontFolder.size());

    Ogre::FontManager& fonts = Ogre::FontManager::getSingleton();
    if (fonts.resourceExists(name, "Editor"))
        return;
    Ogre::FontPtr font = fonts.create(name, "Editor");
    font->_notifyOrigin(fullPath);
    font->setType(Ogre::FT_TRUETYPE);
    font->setSource(name);
    font->setParameter("size", "18");
    font->setParameter("resolution", "192");
    // Not loaded: the interface reads only the font's file, and a loaded font holds a glyph texture of its own.
}

void MainWindow::openLastScene()
{
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    // The settings file is outside input: a scene opened from beyond the assets folder would be saved there too.
    const std::string path = resolveAssetPath(settings.lastScene, assetsPath);
    if (path.empty() && !settings.lastScene.empty())
        consoleWindow->log("The last scene \"" + settings.lastScene + "\" of \"" + settingsPath +
                               "Editor.settings\" is not inside the assets folder; it is not opened",
                           ConsoleWindow::Error);
    if (path.empty() || !FileSystemHelpers::fileExists(path))
    {
        refreshSceneSettingsWindows();
        return;
    }
    openScene(path);
}

void MainWindow::refreshSceneSettingsWindows()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    // The scene record knows the sky box's material, which OGRE keeps only inside the sky's geometry.
    SScene record;
    SceneSerializer().CaptureSceneSettings(scene, record);
    lightingWindow->skyboxMaterial = record.skyboxMaterial.empty() ? "None" : record.skyboxMaterial;
    const Ogre::ColourValue ambient = scene->getAmbientLight();
    lightingWindow->ambientColor[0] = ambient.r;
    lightingWindow->ambientColor[1] = ambient.g;
    lightingWindow->ambientColor[2] = ambient.b;
    lightingWindow->ambientColor[3] = ambient.a;
    lightingWindow->defaultLightmapSize = engine.defaultLightmapSize;
    lightingWindow->regionLightmapSize = engine.regionLightmapSize;
    lightingWindow->lightmapBlurRadius = engine.lightmapBlurRadius;

    const NavigationManager& navigation = *engine.navigationManager;
    navigationWindow->walkableSlopeAngle = navigation.walkableSlopeAngle;
    navigationWindow->walkableHeight = navigation.walkableHeight;
    navigationWindow->walkableClimb = navigation.walkableClimb;
    navigationWindow->walkableRadius = navigation.walkableRadius;
    navigationWindow->maxEdgeLength = navigation.maxEdgeLength;
    navigationWindow->maxSimplificationError = navigation.maxSimplificationError;
    navigationWindow->minRegionArea = navigation.minRegionArea;
    navigationWindow->mergeRegionArea = navigation.mergeRegionArea;
    navigationWindow->cellSize = navigation.cellSize;
    navigationWindow->cellHeight = navigation.cellHeight;
}

void MainWindow::addChangedFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(changedFilesLock);
    if (createdFiles.count(path) == 0 &&
        std::find(changedFiles.begin(), changedFiles.end(), path) == changedFiles.end())
        changedFiles.push_back(path);
}

ImVec2 MainWindow::getWindowSize() const
{
    int width = 0;
    int height = 0;
    if (sdlWindow)
        SDL_GetWindowSize(sdlWindow, &width, &height);
    return ImVec2(float(width), float(height));
}
