#include "Engine/Services/Engine.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AudioManager.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/HeapReuse.h"
#include "Engine/Core/InputManager.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/ForwardLightUniforms.h"
#include "Engine/DeferredShading/LightMaterialGenerator.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/Scripting/Api/API_GUI.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/EngineWorkQueue.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Terrain/VegetationManager.h"

#include <OgreFontManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreNameGenerator.h>
#include <OgreParticleSystemManager.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreViewport.h>

Engine engine;
ProjectSettings* projectSettings = new ProjectSettings();
Ogre::RenderWindow* gRenderWindow = nullptr;
Ogre::Camera* gMainCamera = nullptr;

namespace
{
// The plug-in that stands in for OGRE's octree plug-in; it lives as long as the program.
EngineScenePlugin scenePlugin;

const char* const RENDER_SYSTEM_NAME = "OpenGL Rendering Subsystem";
const char* const GL_RENDER_SYSTEM_PLUGIN = "RenderSystem_GL";
const char* const IMAGE_CODEC_PLUGIN = "Codec_STBI";
const char* const PARTICLE_PLUGIN = "Plugin_ParticleFX";

template <class T>
void deleteAndClear(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}
}

Engine::Engine() : nameGenerator(std::make_unique<Ogre::NameGenerator>("Object_")), pluginFolder(ORVIK_OGRE_PLUGIN_FOLDER)
{
}

Engine::~Engine()
{
    shutdown();
}

void Engine::report(int type, const std::string& text)
{
    if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
    {
        if (type == ReportError)
            log->logError(text);
        else
            log->logWarning(text);
    }
    if (reportSink)
        reportSink(type, text);
}

void Engine::setRootPath(const std::string& path)
{
    rootPath = path;
}

void Engine::setAssetsPath(const std::string& path)
{
    assetsPath = path;
}

void Engine::setMonoPath(const std::string& path)
{
    monoPath = path;
}

void Engine::setBuiltinResourcesPath(const std::string& path)
{
    builtinResourcesPath = path;
}

void Engine::setRenderWindow(Ogre::RenderWindow* window)
{
    renderWindow = window;
    gRenderWindow = window;
}

void Engine::setMainCamera(Ogre::Camera* camera)
{
    if (runMode == EditorMode)
        return;
    if (renderWindow && renderWindow->getNumViewports() > 0)
        renderWindow->getViewport(0)->setCamera(camera);
    mainCamera = camera;
    gMainCamera = camera;
    if (vegetationManager)
        vegetationManager->setCamera(camera);
}

void Engine::loadProjectSettings()
{
    // Shut-down deletes the settings; a restarted engine begins from the defaults, as a fresh one does.
    if (!projectSettings)
        projectSettings = new ProjectSettings();
    settingsError.clear();
    const std::string path = rootPath + "Settings/Main.settings";
    if (!FileSystemHelpers::fileExists(path))
        return;
    // A damaged file must not leave half-read settings behind: read into a copy, keep it only when whole.
    ProjectSettings loaded = *projectSettings;
    loaded.pathByGuid = ResourceMap::getPathByGuid;
    try
    {
        loaded.load(path);
        *projectSettings = loaded;
    }
    catch (const std::exception& error)
    {
        // The next save of the settings writes over the file: what the user had is kept beside it first.
        const std::string kept = path + ".damaged";
        const bool copied = FileSystemHelpers::copyFile(path, kept);
        settingsError = "The project settings \"" + path +
                        "\" cannot be read: the file is damaged or was written by a newer editor. The project opens "
                        "on default settings" +
                        (copied ? "; the damaged file is kept as \"" + kept + "\"." : ".");
        settingsErrorDetail = error.what();
        if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
            log->logError(settingsError + " (" + settingsErrorDetail + ")");
    }
}

void Engine::loadPlugin(const std::string& name)
{
    try
    {
        root->loadPlugin(pluginFolder + name);
        loadedPlugins.push_back(name);
    }
    catch (const Ogre::Exception& error)
    {
        Ogre::LogManager::getSingleton().logError("Engine: plug-in " + name + " could not be loaded from " +
                                                  pluginFolder + ": " + error.getDescription());
    }
}

bool Engine::init(int mode, bool autoCreateWindow, const std::string& windowTitle)
{
    runMode = mode;
    HeapReuse::keepFreedMemory();
    loadProjectSettings();

    logManager = new Ogre::LogManager();
    logManager->createLog(runMode == EditorMode ? "Editor.log" : "Engine.log", true, false, false);
    if (!settingsError.empty())
        logManager->logError(settingsError + " (" + settingsErrorDetail + ")");
    for (const std::string& refused : projectSettings->refused)
        logManager->logError(refused);

    inputManager = new InputManager();

    // No plug-in file: a "plugins.cfg" lying in the working folder must not load code into the editor.
    // The plug-ins the engine needs are loaded by name below.
    root = new Ogre::Root("", "ogre.cfg", "Ogre.log");
    installEngineWorkQueue(*root);

    // Without its render system the engine cannot start: this one's failure goes to the caller.
    root->loadPlugin(pluginFolder + GL_RENDER_SYSTEM_PLUGIN);
    loadedPlugins.push_back(GL_RENDER_SYSTEM_PLUGIN);
    loadPlugin(IMAGE_CODEC_PLUGIN);
    loadPlugin(PARTICLE_PLUGIN);
    root->installPlugin(&scenePlugin);

    renderSystem = root->getRenderSystemByName(RENDER_SYSTEM_NAME);
    if (!renderSystem)
    {
        OGRE_EXCEPT(Ogre::Exception::ERR_ITEM_NOT_FOUND, std::string("render system not found: ") + RENDER_SYSTEM_NAME,
                    "Engine::init");
    }
    renderSystem->setConfigOption("Full Screen", "No");
    renderSystem->setConfigOption("VSync", "No");
    renderSystem->setConfigOption("Video Mode", "1280 x 800 @ 32-bit colour");
    root->setRenderSystem(renderSystem);

    Ogre::RenderWindow* window = root->initialise(autoCreateWindow, windowTitle, "");
    if (autoCreateWindow)
        setRenderWindow(window);

    root->addFrameListener(this);
    sceneManager = root->createSceneManager(EngineSceneManagerFactory::FACTORY_TYPE_NAME, "");
    // OGRE makes the root node on first use; made now, before any script runs, it has no managed twins.
    sceneManager->getRootSceneNode();

    for (const std::function<void()>& hook : sceneManagerCreatedHooks)
    {
        if (!hook)
            OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "empty scene-manager hook", "Engine::init");
        hook();
    }

    fontManager = new Ogre::FontManager();
    createFactories();
    canvasSceneManager = sceneManager;

    Ogre::MaterialManager::getSingleton().setDefaultTextureFiltering(Ogre::TFO_ANISOTROPIC);
    Ogre::MaterialManager::getSingleton().setDefaultAnisotropy(8);
    sceneManager->setAmbientLight(Ogre::ColourValue(0.15f, 0.15f, 0.15f, 1.0f));

    if (runMode == RuntimeMode)
    {
        audioManager = new AudioManager();
        audioManager->init();
    }
    // Its world is built at the first use.
    physicsManager = new PhysicsManager();
    uiManager = new UIManager();
    navigationManager = new NavigationManager();
    scriptRuntime = new ScriptRuntime(monoPath, mainAssemblyPath);
    scriptRuntime->sceneManager = sceneManager;
    staticGeometry = new StaticBatcher(sceneManager, "StaticGeometry");

    initialised = true;
    return true;
}

void Engine::createFactories()
{
    emptyObjectFactory = new EmptyObjectFactory();
    uiCanvasFactory = new UICanvasFactory();
    uiButtonFactory = new UIButtonFactory();
    uiTextFactory = new UITextFactory();
    uiImageFactory = new UIImageFactory();
    for (Ogre::MovableObjectFactory* factory : std::initializer_list<Ogre::MovableObjectFactory*>{
             emptyObjectFactory, uiCanvasFactory, uiButtonFactory, uiTextFactory, uiImageFactory})
    {
        if (!root->hasMovableObjectFactory(factory->getType()))
            root->addMovableObjectFactory(factory);
    }
    // Over OGRE's own, so that every entity and light carries the engine's additions.
    entityFactory = new EngineEntityFactory();
    root->addMovableObjectFactory(entityFactory, true);
    lightFactory = new EngineLightFactory();
    root->addMovableObjectFactory(lightFactory, true);
}

bool Engine::frameStarted(const Ogre::FrameEvent& event)
{
    if (!frameProcessingEnabled)
        return true;
    deltaTime = event.timeSinceLastFrame < 0.0f ? 0.0f : event.timeSinceLastFrame;

    // Resource set-up creates the ImGui renderer; a frame rendered before it has no ImGui frame to start.
    Ogre::ImguiManager* imgui = Ogre::Singleton<Ogre::ImguiManager>::getSingletonPtr();
    const bool imguiFrame = imguiEnabled && imgui;
    if (imguiFrame)
    {
        const Ogre::Vector2 size = UIManager::getWindowSize();
        imgui->newFrame(event.timeSinceLastFrame,
                        Ogre::Rect(0, 0, static_cast<long>(size.x), static_cast<long>(size.y)));
        if (runMode == EditorMode && editorGuiCallback)
            editorGuiCallback();
    }
    // Inside the frame's ImGui frame, so that scripts can draw their user interface. The editor runs no script
    // method per frame.
    if (runMode == RuntimeMode && scriptRuntime)
    {
        // Without an ImGui frame scripts still get "OnGUI"; their GUI calls then draw nothing.
        const auto sendOnGui = [this] { scriptRuntime->callMethodInAllScripts("OnGUI", nullptr, ""); };
        if (imguiFrame)
            API_GUI::runScriptPass(sendOnGui);
        else
            sendOnGui();
        scriptRuntime->callMethodInAllScripts("BeginFrame", nullptr, "");
    }
    if (vegetationManager)
        vegetationManager->update();
    if (runMode == RuntimeMode)
    {
        if (sceneManager)
            updateAnimations(sceneManager->getRootSceneNode(), timeScale * deltaTime);
        // Sound streams are refilled every frame; a frame slower than four buffers' worth of sound is heard as a gap.
        if (audioManager)
            audioManager->update();
    }
    updateMaterials();
    return true;
}

bool Engine::frameEnded(const Ogre::FrameEvent&)
{
    if (frameProcessingEnabled && runMode == RuntimeMode && scriptRuntime)
        scriptRuntime->callMethodInAllScripts("EndFrame", nullptr, "");
    return true;
}

void Engine::shutdown()
{
    if (!root && !logManager)
        return;

    // A restarted engine names its objects as a fresh one does.
    nameGenerator = std::make_unique<Ogre::NameGenerator>("Object_");
    deleteAndClear(scriptRuntime);
    deleteAndClear(audioManager);
    deleteAndClear(physicsManager);
    deleteAndClear(uiManager);
    deleteAndClear(fbxSceneManager);
    deleteAndClear(navigationManager);
    deleteAndClear(projectSettings);

    // OGRE 1.12 crashes on exit unless its objects go in this order: whatever listens to the scene,
    // the scene, the window, the plug-ins and finally the root, all before the GL context goes.
    deleteAndClear(vegetationManager);
    deleteAndClear(forwardLightUniforms);
    deleteAndClear(deferredShadingSystem);
    clearLightMaterialCaches();
    // Handles that outlive OGRE's managers would release into freed memory at exit.
    uiCanvasVertexProgram.reset();
    uiCanvasFragmentProgram.reset();
    // The base class's accessor, because the manager's own one would create a manager to delete.
    delete Ogre::Singleton<Ogre::ImguiManager>::getSingletonPtr();
    if (root)
    {
        root->removeFrameListener(this);
        // Its regions hold scene nodes and hardware buffers, so it goes before the scene does.
        deleteAndClear(staticGeometry);
        if (sceneManager)
        {
            // Before its nodes go, so that their goings are not logged for a scene that is ending.
            SceneShapeLog::forget(sceneManager);
            root->destroySceneManager(sceneManager);
        }
        sceneManager = nullptr;
        if (renderWindow)
            root->destroyRenderTarget(renderWindow);
        setRenderWindow(nullptr);
        deleteAndClear(fontManager);
        // A template's emitters and affectors are destroyed through the factories of the particle plug-in, which
        // its unloading deletes; the root would remove the templates only after that.
        if (Ogre::ParticleSystemManager* particles = Ogre::ParticleSystemManager::getSingletonPtr())
            particles->removeAllTemplates();
        for (auto plugin = loadedPlugins.rbegin(); plugin != loadedPlugins.rend(); ++plugin)
        {
            if (*plugin != IMAGE_CODEC_PLUGIN && *plugin != GL_RENDER_SYSTEM_PLUGIN)
                root->unloadPlugin(pluginFolder + *plugin);
        }
        uninstallMaterialScriptAdditions();
        root->uninstallPlugin(&scenePlugin);
        deleteAndClear(root);
        renderSystem = nullptr;
    }
    // The project's resources went with the root, and its asset list goes with them: a later start would otherwise
    // hand a GUID kept for a freed resource to whatever it makes at the same address, and take another project's
    // assets for its own.
    resourceGuids.clear();
    ResourceMap::entries().clear();
    loadedPlugins.clear();
    deleteAndClear(emptyObjectFactory);
    deleteAndClear(uiCanvasFactory);
    deleteAndClear(uiButtonFactory);
    deleteAndClear(uiTextFactory);
    deleteAndClear(uiImageFactory);
    deleteAndClear(entityFactory);
    deleteAndClear(lightFactory);
    deleteAndClear(inputManager);
    deleteAndClear(logManager);
    canvasSceneManager = nullptr;
    initialised = false;
}
