#pragma once

#include "Engine/Scripting/ScriptFieldInfo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoImage MonoImage;
typedef struct _MonoObject MonoObject;

class ScriptInstance;

namespace Ogre
{
class Node;
class SceneManager;
class SceneNode;
}

// The engine's C# script host: embeds Mono, opens the engine assembly "OrvikEngine.dll" and the game
// assembly in the application domain "Orvik_engine", and calls into managed code.
//
// Mono's JIT starts once per process (mono_jit_init) and cannot be started again after a shut-down, so the
// host never shuts it down. One host may exist at a time: a second one constructed while the first lives is
// refused (it logs an error and stays inert: isStarted() is false, every operation does nothing). A host
// constructed after the previous one was deleted reuses the running JIT.
class ScriptRuntime
{
public:
    // Log kinds, the same numbers as the editor console's message types.
    enum LogType : int
    {
        LogInfo = 0,
        LogWarning = 1,
        LogSuccess = 2,
        LogError = 3
    };
    using LogSink = std::function<void(int type, const std::string& text)>;

    // monoPath: the Mono prefix ending in "/" ("Mono.conf"); empty or not a Mono installation means "/usr/".
    // mainAssemblyPath: the game assembly that loadAssemblies opens. logSink: where messages go; empty means
    // OGRE's log when a log manager exists, else stderr.
    ScriptRuntime(const std::string& monoPath, const std::string& mainAssemblyPath, LogSink logSink = {});
    ~ScriptRuntime();
    ScriptRuntime(const ScriptRuntime&) = delete;
    ScriptRuntime& operator=(const ScriptRuntime&) = delete;

    // The JIT runs and this host owns it.
    bool isStarted() const { return started; }
    // An application domain is current and the engine assembly is open.
    bool isLoaded() const { return domain && engineImage; }

    // Creates a fresh application domain, registers the internal calls, opens the engine assembly that lies beside
    // the game assembly (engineAssemblyFile) and, when the file exists, the game assembly (read afresh, so a new
    // compile takes effect), runs the entry OrvikEngine.EntryPoint:Main, resolves the class and field caches, lists
    // the script classes and publishes the handles to ScriptGlobals.h. Returns true when the engine assembly opened
    // and every cached class and field resolved; each missing one is logged by name. Loading over a loaded state
    // unloads first.
    bool loadAssemblies();
    // Releases the scene scripts' managed objects (destroyAllScriptInstances), then clears the published globals
    // and the caches. The application domain is retired, neither unloaded nor
    // are its assemblies closed: twins and script objects made in it stay valid objects. (Unloading the domain
    // frees its objects and GC handles under every native owner of a twin; closing an assembly frees classes
    // that live objects and their finalizers still use.) The engine assembly's image is shared by every
    // domain, so its classes, and the published class and field handles, are the same after the next load.
    // Each retired domain stays in memory until the process ends.
    void unloadAssemblies();

    // The engine assembly that loadAssemblies opens: "OrvikEngine.dll" in the folder of the game assembly, the copy
    // that the compile placed there.
    std::string engineAssemblyFile() const;

    // Invokes the method "<class simple name>:<methodName>(<signature>)" declared by the object's own class
    // with the argument array (null when there are none). A managed exception is written to standard output and
    // to the log sink as "Exception: <type>" and its Message, Source and StackTrace lines, and does not
    // propagate. Returns true when the method was found and returned normally.
    bool callMethod(MonoObject* object, const std::string& methodName, void** arguments, const std::string& signature);
    // The first of scriptClasses with that simple name, whatever its namespace; null when there is none.
    MonoClass* findScriptClass(const std::string& name) const;
    // The subclasses of the engine's MonoBehaviour that the image defines, in the order of its type-definition
    // table, in any namespace; a class named "MonoBehaviour" and "<Module>" are left out.
    std::list<MonoClass*> collectScriptClasses(MonoImage* image) const;

    // Calls into the scene's scripts. Nothing is called while no scene is open (engine's current scene path
    // empty). After every call the nodes that the script queued in pendingDestroyNodes are destroyed.
    //
    // Sends the method to every enabled script of every active node, depth first from the scene root, a node's
    // scripts before its children. "Start" reaches each script once. A node destroyed by a script is never
    // visited afterwards, nor is any node of its subtree.
    void callMethodInAllScripts(const std::string& methodName, void** arguments, const std::string& signature);
    // Sends the method to the node's enabled scripts (className empty), or to its first script of that class
    // simple name when that one is enabled. Nothing for an absent or inactive node.
    void callMethodInNode(Ogre::SceneNode* node, const std::string& methodName, const std::string& className,
                          void** arguments, const std::string& signature);
    // callMethodInNode with an empty class name for each node of the list in order, skipping the nodes that an
    // earlier call destroyed; afterwards the list holds only the nodes that are left.
    void callMethodInNodes(std::vector<Ogre::SceneNode*>& nodes, const std::string& methodName, void** arguments,
                           const std::string& signature);
    // Destroys every node of pendingDestroyNodes with its subtree (Engine::destroySceneNode), in the order queued,
    // and empties the queue. A node queued twice, or after one of its ancestors, is destroyed once.
    void flushPendingDestroys();
    // Whether a flush destroyed the node of that serial number (GameObject::serialNumber) while a DestroyRecord is
    // alive. Callers that hold nodes across several script calls note the serial numbers while the nodes live and
    // ask this before they touch a node again: a node made meanwhile may have a destroyed node's address, never its
    // serial number.
    bool wasDestroyed(uint64_t serialNumber) const { return freedNodes.count(serialNumber) != 0; }
    // The node's serial number; 0 for null.
    static uint64_t serialOf(const Ogre::Node* node);
    // While one lives, the nodes that flushes destroy are remembered for wasDestroyed; the record is forgotten when
    // the outermost one ends.
    class DestroyRecord
    {
    public:
        explicit DestroyRecord(ScriptRuntime& host);
        ~DestroyRecord();
        DestroyRecord(const DestroyRecord&) = delete;
        DestroyRecord& operator=(const DestroyRecord&) = delete;

    private:
        ScriptRuntime& host;
    };
    // (class simple name, method name) for every method that the classes of the node's scripts declare themselves,
    // script by script, except ".ctor", "BeginFrame", "EndFrame", "Start", "OnGUI", "Update" and "FixedUpdate".
    std::vector<std::pair<std::string, std::string>> getScriptMethods(Ogre::SceneNode* node) const;
    // Releases the managed object of every script instance in the scene, walking from the root of `sceneManager`
    // depth first; the instances stay on their nodes until the nodes are destroyed.
    void destroyAllScriptInstances();

    // The public instance fields of the managed object's class, then those of each base class in turn, with their
    // current values. Fields of every type are listed; only the types of ScriptFieldInfo.h carry a value. Empty for
    // an instance without a managed object or while the assemblies are unloaded.
    std::vector<ScriptFieldInfo> getScriptFields(ScriptInstance* script) const;
    // Drops every saved value whose field the class no longer has, or has with another type. An instance without
    // a managed object (its class is not compiled) keeps all its saved values.
    void dropStaleSavedFields(ScriptInstance* script) const;
    // dropStaleSavedFields, then writeSavedFields.
    void applyScriptFields(ScriptInstance* script) const;
    // Writes every saved value into the managed object's field of that name and type; values whose field is gone
    // or of another type are left in the map and not written.
    void writeSavedFields(ScriptInstance* script) const;
    // Writes one value into the managed object's field of that name and type. False, with nothing written, when
    // the object, the field or (for a game object) the referenced node's twin is missing, or the type has no value.
    bool writeField(ScriptInstance* script, const ScriptFieldInfo& info) const;
    // applyScriptFields for every script of the node and of all its descendants, depth first.
    void applyNodeScriptFields(Ogre::Node* node) const;
    // Before an unload: notes every scene script's class name (for a script without a class, the name it kept).
    void rememberScriptClasses();
    // After the next load: gives every scene script the class of its remembered name, or none when the new compile
    // lacks it, and a new managed object; saved values and the enabled flag stay. Apply the saved values after.
    void recreateScriptInstances();
    // The first node below `start` (not `start` itself), depth first, whose GameObject twin is `gameObject`;
    // `found` is written only on a match.
    static void findNodeByGameObject(Ogre::Node* start, MonoObject* gameObject, Ogre::SceneNode*& found);

    // Compiles the game assembly with Mono's C# compiler, run with an argument vector: every ".cs" file below the
    // engine's assets folder (whatever the case of the extension) and the C# project's "Main.cs" (when present),
    // against the C# project's copy of the engine assembly, into scriptProjectPath + "bin/Debug/" (configuration 0)
    // or "bin/Release/" (1) + "MainAssembly.dll". Blocks until the compiler has ended, at most `compileTimeLimit`.
    // With `report`, "Compiling scripts..." and "--Done--" go to the status callback and every compiler line to
    // the output callback; `compileOutput` gets every line followed by "\n" in any case. A compiler that cannot be
    // started, or that is stopped at the time limit, is one more output line; without sources the compiler is not
    // run. Returns (and leaves in lastCompileFailed, before "--Done--") whether the compiler ended with exit code 0
    // and wrote its output; a failure is also logged as an error, saying whether an earlier compile's assembly is
    // still there. A failed compile leaves the earlier output as it was.
    bool compileScripts(int configuration, bool report);
    void setLogCallback(std::function<void(const std::string&)> callback) { logCallback = std::move(callback); }
    void setCompilerOutputCallback(std::function<void(const std::string&)> callback)
    {
        compilerOutputCallback = std::move(callback);
    }

    // The host that owns the running JIT, or null; for code that reports without reaching the engine.
    static ScriptRuntime* running();
    // Writes one message to logSink (or the default sink when it is empty).
    void log(int type, const std::string& text) const;
    static void defaultLogSink(int type, const std::string& text);

    // The folder handed to mono_set_dirs as the assembly folder ("/usr/lib" for the prefix "/usr/").
    const std::string& assemblyFolder() const { return monoAssemblyFolder; }
    // The folder handed to mono_set_dirs as the configuration folder ("/etc" for the prefix "/usr/").
    const std::string& configFolder() const { return monoConfigFolder; }
    // The configuration folder of the Mono prefix (ending in "/"), without a trailing "/": the prefix's "etc" when
    // it holds "mono/config", else "/etc".
    static std::string configFolderOf(const std::string& prefix);

    MonoDomain* domain = nullptr; // the JIT's root domain after construction, the application domain when loaded
    MonoAssembly* mainAssembly = nullptr;
    MonoImage* mainImage = nullptr;
    MonoAssembly* engineAssembly = nullptr;
    MonoImage* engineImage = nullptr;
    Ogre::SceneManager* sceneManager = nullptr; // set by the engine right after it creates the host
    std::string monoPath;                       // the Mono prefix in use, ending in "/"
    std::string mainAssemblyPath;
    // The editor's own engine assembly; a C# project without its copy gets one from here at the compile.
    // Default: the program's folder + "OrvikEngine.dll".
    std::string engineAssemblySource;
    LogSink logSink;
    std::string scriptProjectPath; // the project's C# project folder ("Project/"), ending in "/"
    std::function<void(const std::string&)> logCallback;            // compile status
    std::function<void(const std::string&)> compilerOutputCallback; // one compiler line per call
    std::string compileOutput;                                      // the last compile's lines
    bool lastCompileFailed = false;                                 // the last compile's result
    // A compiler still running after this long is stopped: far longer than any real compile takes, it only
    // keeps a compiler that hangs from freezing the editor for good.
    std::chrono::seconds compileTimeLimit{300};

    // The game assembly's script classes (collectScriptClasses), replaced at every load, emptied at an unload.
    std::list<MonoClass*> scriptClasses;
    std::string sceneToLoad; // a scene that a script asked for; loading it belongs to the game player
    // Nodes that scripts asked to destroy; destroyed by the flush that follows the script call.
    std::vector<Ogre::SceneNode*> pendingDestroyNodes;
    // The queued nodes that flushes destroyed during the current callMethodInAllScripts (or while a DestroyRecord
    // lives); emptied when it ends.
    std::vector<Ogre::SceneNode*> destroyedNodes;

    // Class cache, all in the namespace OrvikEngine, resolved at every load.
    MonoClass* monoBehaviourClass = nullptr;
    MonoClass* transformClass = nullptr;
    MonoClass* rigidbodyClass = nullptr;
    MonoClass* vector2Class = nullptr;
    MonoClass* vector3Class = nullptr;
    MonoClass* vector4Class = nullptr;
    MonoClass* colorClass = nullptr;
    MonoClass* quaternionClass = nullptr;
    MonoClass* inputClass = nullptr;
    MonoClass* gameObjectClass = nullptr;
    MonoClass* animationClass = nullptr;
    MonoClass* audioSourceClass = nullptr;
    MonoClass* audioListenerClass = nullptr;
    MonoClass* navMeshAgentClass = nullptr;
    MonoClass* navMeshObstacleClass = nullptr;
    MonoClass* componentClass = nullptr;
    MonoClass* fontClass = nullptr;
    MonoClass* postEffectClass = nullptr;
    MonoClass* postEffectTechniqueClass = nullptr;
    MonoClass* postEffectTextureClass = nullptr;
    MonoClass* postEffectPassClass = nullptr;
    MonoClass* postEffectTargetPassClass = nullptr;
    MonoClass* assetClass = nullptr;
    MonoClass* materialClass = nullptr;
    MonoClass* passClass = nullptr;
    MonoClass* shaderClass = nullptr;
    MonoClass* attachedObjectClass = nullptr;
    MonoClass* cameraClass = nullptr;
    MonoClass* entityClass = nullptr;
    MonoClass* subEntityClass = nullptr;
    MonoClass* uiElementClass = nullptr;
    MonoClass* textClass = nullptr;
    MonoClass* imageClass = nullptr;
    MonoClass* buttonClass = nullptr;
    MonoClass* texture2DClass = nullptr;
    MonoClass* collisionClass = nullptr;
    MonoClass* colliderClass = nullptr;
    MonoClass* meshColliderClass = nullptr;
    MonoClass* boxColliderClass = nullptr;
    MonoClass* sphereColliderClass = nullptr;
    MonoClass* capsuleColliderClass = nullptr;
    MonoClass* vehicleClass = nullptr;

    // Field cache, resolved at every load.
    MonoClassField* monoBehaviourNativePtrField = nullptr; // the one Component declares
    MonoClassField* monoBehaviourScriptPtrField = nullptr;
    MonoClassField* transformNativePtrField = nullptr;
    MonoClassField* gameObjectNativePtrField = nullptr;
    MonoClassField* componentThisPtrField = nullptr;
    MonoClassField* componentNativePtrField = nullptr;
    MonoClassField* postEffectPtrField = nullptr;         // PostEffect.posteffect_ptr
    MonoClassField* postEffectInstancePtrField = nullptr; // PostEffect.posteffect_instance_ptr
    MonoClassField* postEffectTechniquePtrField = nullptr;
    MonoClassField* postEffectTechniqueFinalPassField = nullptr;
    MonoClassField* postEffectTexturePtrField = nullptr;
    MonoClassField* postEffectPassPtrField = nullptr;
    MonoClassField* postEffectTargetPassPtrField = nullptr;
    MonoClassField* postEffectListenerPtrField = nullptr;
    MonoClassField* assetPtrField = nullptr;
    MonoClassField* attachedObjectObjectPtrField = nullptr;
    MonoClassField* subEntitySubentityPtrField = nullptr;
    MonoClassField* passPtrField = nullptr;
    // The owner_link fields of the wrappers of resource parts: the link of the resource that holds the part.
    MonoClassField* passOwnerLinkField = nullptr;
    MonoClassField* postEffectTechniqueOwnerLinkField = nullptr;
    MonoClassField* postEffectTargetPassOwnerLinkField = nullptr;
    MonoClassField* postEffectPassOwnerLinkField = nullptr;
    MonoClassField* postEffectTextureOwnerLinkField = nullptr;
    MonoClassField* vector2Fields[2] = {};    // x, y
    MonoClassField* vector3Fields[3] = {};    // x, y, z
    MonoClassField* vector4Fields[4] = {};    // x, y, z, w
    MonoClassField* quaternionFields[4] = {}; // x, y, z, w
    MonoClassField* colorFields[4] = {};      // r, g, b, a
    MonoClassField* collisionFields[3] = {};  // other, point, normal

    // The two caches as (name, handle) in member order, for checks and reports: "MonoBehaviour", and
    // "MonoBehaviour.native_ptr".
    std::vector<std::pair<std::string, MonoClass*>> classCache() const;
    std::vector<std::pair<std::string, MonoClassField*>> fieldCache() const;

    // Class names noted by rememberScriptClasses, by instance; kept until the next rememberScriptClasses.
    std::map<const ScriptInstance*, std::string> rememberedClassNames;

private:
    struct CachedField
    {
        MonoClassField** slot;
        MonoClass* ScriptRuntime::*owner;
        const char* name;
    };
    std::vector<CachedField> cachedFields();
    void chooseMonoFolders(const std::string& requestedPrefix);
    // Binds every "OrvikEngine.<Class>::<method>" internal call; runs in every load before an assembly opens.
    void registerInternalCalls();
    void openGameAssembly();
    void runEntryPoint();
    bool cacheClassesAndFields();
    void publishHandles();
    void clearCaches();

    void visitScripts(Ogre::Node* node, const std::string& methodName, void** arguments, const std::string& signature);
    bool isQueuedForDestroy(const Ogre::Node* node) const;

    bool started = false;
    MonoDomain* rootDomain = nullptr;
    // The serial numbers of every node destroyed by a flush while a DestroyRecord lives (the queued ones and their
    // subtrees).
    std::unordered_set<uint64_t> freedNodes;
    int destroyRecords = 0;
    std::string monoAssemblyFolder;
    std::string monoConfigFolder;
};
