#pragma once

#include "Engine/Services/StaticBatcher.h"

#include <OgreFrameListener.h>
#include <OgrePrerequisites.h>
#include <OgreHighLevelGpuProgram.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AnimationList;
class AudioManager;
class DeferredShadingSystem;
class EmptyObjectFactory;
class EngineEntityFactory;
class EngineLightFactory;
class FBXSceneManager;
class ForwardLightUniforms;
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
class Component;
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
    // Declares every model file, of the folders or (packed) of the open archives, as an "FBXScene" resource
    // named relative to its folder.
    void declareModelScenes(bool unpacked);
    // Creates and loads every TrueType and OpenType font of the assets, of the folder or (packed) of the open
    // archive (18 points, 192 dpi).
    void loadFonts(bool unpacked);

    // Instance materials, static batching and region lightmaps.
    // Once per frame: every entity's and every batched bucket's instance materials, then the sky box's uniforms.
    void updateMaterials();
    // Gives each sub-entity of a scene entity its own instance material and sets up its lightmap, shadow-map units
    // and uniforms.
    void setupEntityMaterials(Ogre::Entity* entity);
    // A copy of the material named `name` (an older copy of that name goes first) set up as an object of the
    // scene draws it: its first technique, its define variants, shadow-map units and automatic uniforms. For
    // pictures drawn outside the scene (the material previews); `removeDrawnCopy` takes it away again.
    Ogre::MaterialPtr makeDrawnCopy(const Ogre::MaterialPtr& material, const std::string& name);
    void removeDrawnCopy(const std::string& name);
    // The same for every geometry bucket of one region of the static geometry, with the bucket's region lightmap.
    void setupRegionMaterials(StaticBatcher::Region* region);
    // Rebuilds the static geometry from the active batching-static entities, then builds (and saves into the
    // folder) or loads the region lightmaps; OGRE's errors pass to the caller.
    void updateRegionLightmaps(std::string folder, bool buildAtlases, bool destroyBatchedEntities);

    // Gives every GLSL shader of the "Assets" group a program declaration in "Cache/Shaders/".
    void buildGpuProgramCache();
    // Writes the declaration of one shader, named as the resource group lists it, when it is missing.
    void cacheGpuProgram(const std::string& listedName);
    // The declaration file of that shader, relative to the assets folder ("Cache/Shaders/<key>.program").
    static std::string gpuProgramCacheFile(const std::string& listedName);
    // Loads the font file `name` of the "Assets" group (TrueType, size 18, resolution 192) once FreeType has opened
    // its bytes; otherwise, or when OGRE fails, returns why and leaves no font of that name.
    static std::string loadAssetFont(const std::string& name, const std::string& origin);

    // Gives every game object's `childOrderIndex` its place in a depth-first pre-order walk of the scene (one number
    // per attached object). Walks only when the changes since the last call (`SceneShapeLog`) need it.
    void updateNodeIndices();

    // Scene clearing, node destruction and playback of "Animation" clips.
    // Empties the scene between two scenes: every per-scene setting back to its default, unused resources released.
    void clearScene(Ogre::SceneManager* manager);
    // Destroys the node with its subtree, minus the editor's own subtrees; the root itself stays.
    void destroySceneNode(Ogre::SceneNode* node);
    // Gives every entity of the engine's scene its materials from before the per-instance clones.
    void restoreOriginalMaterials();
    // The same for one entity; nothing for entities of editor objects.
    void restoreEntityMaterials(Ogre::Entity* entity);
    // The prefix and the name generator's next name, skipping names that a node of `manager` has.
    std::string generateUniqueName(Ogre::SceneManager* manager, const std::string& prefix);
    // Appends every descendant of the node in depth-first pre-order, the node itself not.
    static void collectChildNodes(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& nodes);
    // Like collectChildNodes, but neither lists nor enters the editor's own subtrees.
    static void collectNodesToDestroy(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& nodes);
    // Plays (play true) or stops the clip of the node's "Animation" component; crossFade in animation time units.
    void playAnimation(Ogre::SceneNode* node, const std::string& clipName, bool play, float crossFade,
                       int crossFadeTimeMode, int fadeOutStartMode, int fadeInStartMode);
    // Plays, crossfades to or stops clips of the list on its own node.
    void playAnimationList(AnimationList* list, const std::string& clipName, bool play, float crossFade,
                           int crossFadeTimeMode, int fadeOutStartMode, int fadeInStartMode);
    // Switches one clip on or off, loading it first when it is switched on and not loaded.
    void enableAnimation(Ogre::SceneNode* node, AnimationList* list, const std::string& clipName, bool enable);
    // Puts a clip at its start or at its end, loading it first when needed.
    void seekAnimation(Ogre::SceneNode* node, const std::string& clipName, bool atEnd);
    // Writes the loop flag into the clip's states and entry.
    void setAnimationLoop(Ogre::SceneNode* node, const std::string& clipName, bool loop);
    // The clip entry's loop flag; false without such a clip.
    bool getAnimationLoop(Ogre::SceneNode* node, const std::string& clipName);
    // True while the clip plays, and for every clip of the list while a crossfade runs.
    bool isAnimationPlaying(Ogre::SceneNode* node, const std::string& clipName);
    // Advances every playing clip below the root by the frame time (seconds), runs crossfades, lets the bone nodes
    // drive their skeletons' bones, then reports clip ends.
    void updateAnimations(Ogre::SceneNode* root, float frameTime);
    // Skeletal half of enableAnimation on the skinned entities of the node's subtree.
    void enableSkeletalAnimation(Ogre::SceneNode* node, AnimationList* list, const std::string& clipName,
                                 const std::string& animationName, bool enable);
    // Skeletal half of seekAnimation.
    void seekSkeletalAnimation(Ogre::SceneNode* node, AnimationList* list, const std::string& clipName,
                               const std::string& animationName, bool atEnd);
    // Skeletal half of setAnimationLoop.
    void setSkeletalAnimationLoop(Ogre::SceneNode* node, AnimationList* list, const std::string& clipName,
                                  const std::string& animationName, bool loop);
    // Skeletal half of isAnimationPlaying: decided by the first skinned entity that lacks or plays the clip.
    bool isSkeletalAnimationPlaying(Ogre::SceneNode* node, const std::string& animationName);
    // When set, receives each reported clip end instead of the script call "CallOnEnded" (tools and tests).
    std::function<void(AnimationList& list, const std::string& clipName)> animationEndedCallback;

    // The one test of what is not the user's: the editor's helpers (named as such, or with "_gizmo" in the name)
    // and the nodes the engine made for itself (`GameObject::engineOwned`). Walks that skip such a node skip its
    // subtree with it.
    static bool isEditorObject(const Ogre::SceneNode* node);
    // True for a node of the user's scene: under the scene's root, and neither it nor an ancestor an editor or
    // engine object. What selection, picking and Delete accept.
    static bool isUserObject(const Ogre::SceneNode* node);
    static bool isUIObject(const Ogre::MovableObject* object);
    static bool isUIWidget(const Ogre::MovableObject* object);
    static bool isGizmoMesh(const Ogre::Mesh* mesh);

    // Binds the engine's fixed uniform names that a pass's programs declare to OGRE's automatic constants.
    void bindAutoParameters(Ogre::Pass* pass);
    // Gives every pass of the material its define variants, then loads the material.
    void applyMaterialDefines(const Ogre::MaterialPtr& material);
    // Replaces the pass's GLSL programs by variants compiled with its enabled defines, shared by name.
    void applyPassDefines(Ogre::Pass* pass);
    // Gives a pass of the default scheme its five shadow-map units and their sampler indexes.
    void bindShadowMaps(Ogre::Pass* pass);

    bool frameStarted(const Ogre::FrameEvent& event) override;
    bool frameRenderingQueued(const Ogre::FrameEvent&) override { return true; }
    bool frameEnded(const Ogre::FrameEvent& event) override;

    // Node duplication.
    // Copies the node with its subtree under `parent` (the node's own parent when null); null for a canvas.
    Ogre::SceneNode* duplicateSceneNode(Ogre::SceneNode* node, Ogre::SceneNode* parent);
    // Copies the subtree in pre-order, each copy named "Clone_" and the next generated name.
    Ogre::SceneNode* cloneSceneNodeTree(Ogre::SceneNode* node, Ogre::SceneNode* parent);
    // Attaches to the target a copy of one attached object; kinds without a copy are skipped.
    void copyAttachedObject(Ogre::MovableObject* source, Ogre::SceneNode* target);
    // Appends to the target a script of the same class with the same saved field values.
    void copyScriptInstance(class ScriptInstance* source, Ogre::SceneNode* target);
    // Appends to the target a component of the same type with the source's settings.
    void copyComponent(Ogre::Component* source, Ogre::SceneNode* target);
    // Points the copy's references to nodes of the copied subtree (joints, bones, wheels) at their copies.
    void remapClonedReferences(Ogre::SceneNode* copy);
    // Name of each node copied by the last duplication to the name of its copy.
    std::map<std::string, std::string> cloneNameMap;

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
    // Gives forward passes their light, its shadow maps and the shadow settings; made with the renderer.
    ForwardLightUniforms* forwardLightUniforms = nullptr;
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
    // The engine's own static geometry, "StaticGeometry"; empty between bakes in the editor.
    StaticBatcher* staticGeometry = nullptr;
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
    // The sky box of the open scene whose material was missing as the scene opened: saved back as it was read,
    // so that the sky returns with its material. Emptied with the scene.
    std::string missingSkyBoxMaterial;
    std::string missingSkyBoxMaterialGuid;
    bool quitRequested = false;

    // Problems the user should read (a scene that cannot be opened, parts of it that are missing): written to the
    // log and given to `reportSink`, the editor's console. `type` is the console's: 1 a warning, 3 an error.
    static constexpr int ReportWarning = 1;
    static constexpr int ReportError = 3;
    // The engine's default material of the group "Assets", made after the project's scripts are read: no script
    // of the project may declare it.
    static constexpr const char* DEFAULT_MATERIAL = "BaseWhite";
    void report(int type, const std::string& text);
    std::function<void(int type, const std::string& text)> reportSink;
    // Why the project settings could not be read, in the user's words; empty when they were read. The engine
    // runs on the defaults meanwhile; the editor shows it once after start-up.
    std::string settingsError;

private:
    // Loads an optional plug-in; a missing one is a line in the log, not a failed start.
    void loadPlugin(const std::string& name);
    void createFactories();
    void createDefaultMaterial();

    Ogre::LogManager* logManager = nullptr;
    Ogre::FontManager* fontManager = nullptr;
    std::vector<std::string> loadedPlugins;
    // The library's own words for `settingsError`, for the log.
    std::string settingsErrorDetail;
};

extern Engine engine;
// The programs of the runtime user interface, made by resource set-up.
extern Ogre::HighLevelGpuProgramPtr uiCanvasVertexProgram;
extern Ogre::HighLevelGpuProgramPtr uiCanvasFragmentProgram;
extern ProjectSettings* projectSettings;
extern Ogre::RenderWindow* gRenderWindow;
extern Ogre::Camera* gMainCamera;
