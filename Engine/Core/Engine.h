#pragma once

#include <OgreFrameListener.h>
#include <OgrePrerequisites.h>
#include <OgreHighLevelGpuProgram.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioManager;
class DeferredShadingSystem;
class EmptyObjectFactory;
class EngineEntityFactory;
class EngineLightFactory;
class FBXSceneManager;
class InputManager;
class NavigationManager;
class PhysicsManager;
class ProjectSettings;
class ScriptRuntime;
class UIButtonFactory;
class UICanvasFactory;
class UIImageFactory;
class UIManager;
class UITextFactory;
class VegetationManager;
typedef struct zip zip_t;

namespace Ogre
{
class FontManager;
class LogManager;
class NameGenerator;
class StaticGeometry;
}

// The one object that starts and owns the engine. It is a static instance (`engine`) that every part of
// the program reaches directly; `init` starts OGRE and the managers, `shutdown` tears them down again.
class Engine : public Ogre::FrameListener
{
public:
    enum RunMode
    {
        EditorMode = 0,
        RuntimeMode = 1
    };

    Engine();
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts OGRE in the given run mode. OGRE's exceptions (no render system, a failed start) pass to the caller.
    bool init(int mode, bool autoCreateWindow, const std::string& windowTitle);
    // Tears the engine down in a fixed order; OGRE's root must go before the GL context and the window do.
    // Safe to call twice; the destructor calls it when the program did not.
    void shutdown();

    Ogre::SceneManager* getSceneManager() const { return sceneManager; }

    void setRootPath(const std::string& path);
    void setAssetsPath(const std::string& path);
    void setMonoPath(const std::string& path);
    void setBuiltinResourcesPath(const std::string& path);
    std::string getAssetsPath() const { return assetsPath; }
    std::string getBuiltinResourcesPath() const { return builtinResourcesPath; }

    void setRenderWindow(Ogre::RenderWindow* window);
    // Binds the game's camera to the window; the editor has no main camera, so it does nothing there.
    void setMainCamera(Ogre::Camera* camera);
    void loadProjectSettings();

    // Declares the project's assets and built-in resources as the group "Assets", initialises every group,
    // completes the asset database and creates the managers that need loaded resources. Runs once.
    void loadResources(bool unpacked);
    // Declares every model file as an "FBXScene" resource named relative to its folder.
    void declareModelScenes();
    // Creates and loads every TrueType and OpenType font of the assets (18 points, 192 dpi).
    void loadFonts();

    // Gives every GLSL shader of the "Assets" group a program declaration in "Cache/Shaders/".
    void buildGpuProgramCache();
    // Writes the declaration of one shader, named as the resource group lists it, when it is missing.
    void cacheGpuProgram(const std::string& listedName);

    // Renumbers `childOrderIndex` of every game object in depth-first pre-order.
    void updateNodeIndices();

    static bool isEditorObject(const Ogre::SceneNode* node);
    static bool isUIObject(const Ogre::MovableObject* object);
    static bool isUIWidget(const Ogre::MovableObject* object);
    static bool isGizmoMesh(const Ogre::Mesh* mesh);

    bool frameStarted(const Ogre::FrameEvent& event) override;
    bool frameRenderingQueued(const Ogre::FrameEvent&) override { return true; }
    bool frameEnded(const Ogre::FrameEvent& event) override;

    std::unique_ptr<Ogre::NameGenerator> nameGenerator;
    zip_t* assetsArchive = nullptr;
    zip_t* builtinArchive = nullptr;
    bool initialised = false;
    bool useUnpackedResources = true;
    int runMode = EditorMode;
    Ogre::Root* root = nullptr;
    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::RenderSystem* renderSystem = nullptr;
    DeferredShadingSystem* deferredShadingSystem = nullptr;
    EmptyObjectFactory* emptyObjectFactory = nullptr;
    UICanvasFactory* uiCanvasFactory = nullptr;
    UIButtonFactory* uiButtonFactory = nullptr;
    UITextFactory* uiTextFactory = nullptr;
    UIImageFactory* uiImageFactory = nullptr;
    EngineEntityFactory* entityFactory = nullptr;
    EngineLightFactory* lightFactory = nullptr;
    ScriptRuntime* scriptRuntime = nullptr;
    AudioManager* audioManager = nullptr;
    PhysicsManager* physicsManager = nullptr;
    InputManager* inputManager = nullptr;
    UIManager* uiManager = nullptr;
    FBXSceneManager* fbxSceneManager = nullptr;
    NavigationManager* navigationManager = nullptr;
    VegetationManager* vegetationManager = nullptr;
    Ogre::StaticGeometry* staticGeometry = nullptr;
    Ogre::RenderWindow* renderWindow = nullptr;
    Ogre::Camera* mainCamera = nullptr;
    float deltaTime = 0.0f; // seconds since the previous frame, never negative
    std::string assetsPath;
    std::string rootPath;
    std::string monoPath;
    std::string mainAssemblyPath;
    std::string builtinResourcesPath;
    std::string libraryPath;
    std::string cachePath;
    // Folder of OGRE's plug-ins, ending in "/".
    std::string pluginFolder;
    bool frameProcessingEnabled = true;
    bool imguiEnabled = true;
    std::function<void()> resourceLocationsHook;
    std::vector<std::function<void()>> sceneManagerCreatedHooks;
    void (*editorGuiCallback)() = nullptr;
    int defaultLightmapSize = 256;   // texels along one edge
    int regionLightmapSize = 1024;   // texels along one edge
    float lightmapBlurRadius = 0.5f; // texels
    float timeScale = 1.0f;
    std::string currentScenePath;
    bool quitRequested = false;

private:
    // Loads an optional plug-in; a missing one is a line in the log, not a failed start.
    void loadPlugin(const std::string& name);
    void createFactories();
    void createDefaultMaterial();

    Ogre::LogManager* logManager = nullptr;
    Ogre::FontManager* fontManager = nullptr;
    std::vector<std::string> loadedPlugins;
    // Why the project settings could not be read, kept until the log exists.
    std::string settingsError;
};

extern Engine engine;
// The programs of the runtime user interface, made by resource set-up.
extern Ogre::HighLevelGpuProgramPtr uiCanvasVertexProgram;
extern Ogre::HighLevelGpuProgramPtr uiCanvasFragmentProgram;
extern ProjectSettings* projectSettings;
extern Ogre::RenderWindow* gRenderWindow;
extern Ogre::Camera* gMainCamera;
