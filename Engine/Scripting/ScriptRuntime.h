#pragma once

#include "Engine/Scripting/ScriptFieldInfo.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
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

    // Creates a fresh application domain, registers the internal calls, opens the engine assembly and, when
    // the file exists, the game assembly (read afresh, so a new compile takes effect), runs the entry
    // OrvikEngine.EntryPoint:Main, resolves the class and field caches and publishes them to ScriptGlobals.h.
    // Returns true when the engine assembly opened and every cached class and field resolved; what is missing
    // is logged. Loading over a loaded state unloads first.
    bool loadAssemblies();
    // Releases the scene scripts' managed objects (destroyAllScriptInstances), then clears the published globals
    // and the caches. The application domain is retired, neither unloaded nor
    // are its assemblies closed: twins and script objects made in it stay valid objects. (Unloading the domain
    // frees its objects and GC handles under every native owner of a twin; closing an assembly frees classes
    // that live objects and their finalizers still use.) The engine assembly's image is shared by every
    // domain, so its classes, and the published class and field handles, are the same after the next load.
    // Each retired domain stays in memory until the process ends.
    void unloadAssemblies();

    // Invokes the method "<class simple name>:<methodName>(<signature>)" declared by the object's own class
    // with the argument array (null when there are none). A managed exception is written to the log sink as
    // "Exception: <type>" and its Message, Source and StackTrace lines, and does not propagate. Returns true
    // when the method was found and returned normally.
    bool callMethod(MonoObject* object, const std::string& methodName, void** arguments, const std::string& signature);
    // The script class (a MonoBehaviour of the game assembly) of that simple name; null when the game assembly
    // is not open or has no such script.
    MonoClass* findScriptClass(const std::string& name) const;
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
    // engine's assets folder and the C# project's "Main.cs" (when present), against the C# project's copy of the
    // engine assembly, into scriptProjectPath + "bin/Debug/" (configuration 0) or "bin/Release/" (1) +
    // "MainAssembly.dll". Blocks until the compiler has ended, at most `compileTimeLimit`. With `report`,
    // "Compiling scripts..." and "--Done--" go to the status callback and every compiler line to the output
    // callback; `compileOutput` gets every line followed by "\n" in any case. A compiler that cannot be started,
    // or that is stopped at the time limit, is one more output line; without sources the compiler is not run.
    void compileScripts(int configuration, bool report);
    void setLogCallback(std::function<void(const std::string&)> callback) { logCallback = std::move(callback); }
    void setCompilerOutputCallback(std::function<void(const std::string&)> callback)
    {
        compilerOutputCallback = std::move(callback);
    }

    // Writes one message to logSink (or the default sink when it is empty).
    void log(int type, const std::string& text) const;
    static void defaultLogSink(int type, const std::string& text);

    // The folder handed to mono_set_dirs as the assembly folder ("/usr/lib" for the prefix "/usr/").
    const std::string& assemblyFolder() const { return monoAssemblyFolder; }
    // The folder handed to mono_set_dirs as the configuration folder ("/etc" for the prefix "/usr/").
    const std::string& configFolder() const { return monoConfigFolder; }

    MonoDomain* domain = nullptr; // the JIT's root domain after construction, the application domain when loaded
    MonoAssembly* mainAssembly = nullptr;
    MonoImage* mainImage = nullptr;
    MonoAssembly* engineAssembly = nullptr;
    MonoImage* engineImage = nullptr;
    Ogre::SceneManager* sceneManager = nullptr; // set by the engine right after it creates the host
    std::string monoPath;                       // the Mono prefix in use, ending in "/"
    std::string mainAssemblyPath;
    std::string engineAssemblyPath; // default: the program's folder + "OrvikEngine.dll"
    LogSink logSink;
    std::string scriptProjectPath; // the project's C# project folder ("Project/"), ending in "/"
    std::function<void(const std::string&)> logCallback;            // compile status
    std::function<void(const std::string&)> compilerOutputCallback; // one compiler line per call
    std::string compileOutput;                                      // the last compile's lines
    // A compiler still running after this long is stopped: far longer than any real compile takes, it only
    // keeps a compiler that hangs from freezing the editor for good.
    std::chrono::seconds compileTimeLimit{300};

    // Class cache, all in the namespace OrvikEngine.
    MonoClass* monoBehaviourClass = nullptr;
    MonoClass* transformClass = nullptr;
    MonoClass* vector2Class = nullptr;
    MonoClass* vector3Class = nullptr;
    MonoClass* vector4Class = nullptr;
    MonoClass* gameObjectClass = nullptr;
    MonoClass* componentClass = nullptr;
    MonoClass* attachedObjectClass = nullptr;
    MonoClass* cameraClass = nullptr;
    MonoClass* entityClass = nullptr;
    MonoClass* subEntityClass = nullptr;

    // Field cache.
    MonoClassField* monoBehaviourNativePtrField = nullptr;
    MonoClassField* monoBehaviourScriptPtrField = nullptr;
    MonoClassField* transformNativePtrField = nullptr;
    MonoClassField* gameObjectNativePtrField = nullptr;
    MonoClassField* componentThisPtrField = nullptr;
    MonoClassField* componentNativePtrField = nullptr;
    MonoClassField* attachedObjectObjectPtrField = nullptr;
    MonoClassField* subEntitySubentityPtrField = nullptr;
    MonoClassField* vector2Fields[2] = {}; // x, y
    MonoClassField* vector3Fields[3] = {}; // x, y, z
    MonoClassField* vector4Fields[4] = {}; // x, y, z, w

    // Class names noted by rememberScriptClasses, by instance; kept until the next rememberScriptClasses.
    std::map<const ScriptInstance*, std::string> rememberedClassNames;

private:
    void chooseMonoFolders(const std::string& requestedPrefix);
    // Binds every "OrvikEngine.<Class>::<method>" internal call; runs in every load before an assembly opens.
    void registerInternalCalls();
    void openGameAssembly();
    void runEntryPoint();
    bool cacheClassesAndFields();
    void publishHandles();
    void clearCaches();

    bool started = false;
    MonoDomain* rootDomain = nullptr;
    std::string monoAssemblyFolder;
    std::string monoConfigFolder;
};
