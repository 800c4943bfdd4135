/*
 * Hosts Mono for the process: it starts the JIT, loads the engine and game assemblies into an
 * application domain, and publishes the classes and fields found there as the globals that twins
 * and scripts use. One host runs at a time, and the JIT outlives it for the next one. While
 * `domain` equals `rootDomain` no assemblies are loaded; unloading goes back to that state and
 * leaves the old domain alive. To carry scripts across a reload, call rememberScriptClasses,
 * unloadAssemblies, loadAssemblies and recreateScriptInstances in that order.
 */
#include "Engine/Scripting/ScriptRuntime.h"

#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/InternalCalls.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Platform/ProgramPaths.h"

#include <OgreLogManager.h>
#include <OgreSceneManager.h>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/image.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace
{
// Names both the JIT's root domain and the application domain of each load.
const char* const domainName = "Orvik_engine";
const char* const defaultMonoPrefix = "/usr/";
const char* const engineNamespace = "OrvikEngine";

// Process-wide: the JIT's root domain (mono_jit_init runs once per process) and the host that owns it.
MonoDomain* jitRootDomain = nullptr;
// Set before the first start is tried, so a failed start is told apart from none and is not
// repeated.
bool jitInitAttempted = false;
// A later host copies these, since its own requested prefix can no longer take effect.
std::string jitMonoPath, jitAssemblyFolder, jitConfigFolder; // the folders the JIT was started with
// Not owned. Set at the end of a successful constructor and cleared by that host's destructor, so
// it is null whenever no host is running.
ScriptRuntime* runningHost = nullptr;
// Game-assembly images opened so far in this process; every one gets a name of its own (see openGameAssembly).
int gameImagesOpened = 0;

bool fileExists(const std::string& path)
{
    // The overload with an error code keeps an unreadable path from throwing; such a path, like a
    // folder, simply counts as no file.
    boost::system::error_code error;
    return !path.empty() && boost::filesystem::is_regular_file(path, error);
}

// Makes prefixes comparable and ready for appending: "C:\Mono" becomes "C:/Mono/". An empty string
// stays empty, which callers take to mean that no prefix was requested.
std::string withTrailingSlash(std::string folder)
{
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// A Mono prefix is usable when the 4.5 profile's corlib lies below it; Mono aborts the process in
// mono_jit_init when it finds no corlib, so this is checked first.
bool isMonoPrefix(const std::string& prefix)
{
    return fileExists(prefix + "lib/mono/4.5/mscorlib.dll");
}

// The class cache in member order.
struct CachedClass
{
    // A pointer to member, so this one static table can fill, read and clear the slots of
    // whichever host is passed.
    MonoClass* ScriptRuntime::*member;
    const char* name;
};
// A class added here is resolved, listed and cleared without further code, but reaches the globals
// only through a line in publishHandles.
const CachedClass cachedClasses[] = {
    {&ScriptRuntime::monoBehaviourClass, "MonoBehaviour"},
    {&ScriptRuntime::transformClass, "Transform"},
    {&ScriptRuntime::rigidbodyClass, "Rigidbody"},
    {&ScriptRuntime::vector2Class, "Vector2"},
    {&ScriptRuntime::vector3Class, "Vector3"},
    {&ScriptRuntime::vector4Class, "Vector4"},
    {&ScriptRuntime::colorClass, "Color"},
    {&ScriptRuntime::quaternionClass, "Quaternion"},
    {&ScriptRuntime::inputClass, "Input"},
    {&ScriptRuntime::gameObjectClass, "GameObject"},
    {&ScriptRuntime::animationClass, "Animation"},
    {&ScriptRuntime::audioSourceClass, "AudioSource"},
    {&ScriptRuntime::audioListenerClass, "AudioListener"},
    {&ScriptRuntime::navMeshAgentClass, "NavMeshAgent"},
    {&ScriptRuntime::navMeshObstacleClass, "NavMeshObstacle"},
    {&ScriptRuntime::componentClass, "Component"},
    {&ScriptRuntime::fontClass, "Font"},
    {&ScriptRuntime::postEffectClass, "PostEffect"},
    {&ScriptRuntime::postEffectTechniqueClass, "PostEffectTechnique"},
    {&ScriptRuntime::postEffectTextureClass, "PostEffectTexture"},
    {&ScriptRuntime::postEffectPassClass, "PostEffectPass"},
    {&ScriptRuntime::postEffectTargetPassClass, "PostEffectTargetPass"},
    {&ScriptRuntime::assetClass, "Asset"},
    {&ScriptRuntime::materialClass, "Material"},
    {&ScriptRuntime::passClass, "Pass"},
    {&ScriptRuntime::shaderClass, "Shader"},
    {&ScriptRuntime::attachedObjectClass, "AttachedObject"},
    {&ScriptRuntime::cameraClass, "Camera"},
    {&ScriptRuntime::entityClass, "Entity"},
    {&ScriptRuntime::subEntityClass, "SubEntity"},
    {&ScriptRuntime::uiElementClass, "UIElement"},
    {&ScriptRuntime::textClass, "Text"},
    {&ScriptRuntime::imageClass, "Image"},
    {&ScriptRuntime::buttonClass, "Button"},
    {&ScriptRuntime::texture2DClass, "Texture2D"},
    {&ScriptRuntime::collisionClass, "Collision"},
    {&ScriptRuntime::colliderClass, "Collider"},
    {&ScriptRuntime::meshColliderClass, "MeshCollider"},
    {&ScriptRuntime::boxColliderClass, "BoxCollider"},
    {&ScriptRuntime::sphereColliderClass, "SphereCollider"},
    {&ScriptRuntime::capsuleColliderClass, "CapsuleCollider"},
    {&ScriptRuntime::vehicleClass, "Vehicle"},
};
}

// Built anew on each call because the entries hold addresses of this host's own slots. Each entry
// names its slot, the member that holds the owning class, and the managed field name. Filling,
// clearing and listing all go through this list.
std::vector<ScriptRuntime::CachedField> ScriptRuntime::cachedFields()
{
    // The owner may be a class that inherits the field: Mono's lookup by name climbs to the
    // parents, which is how MonoBehaviour's "native_ptr" is found although Component declares it.
    std::vector<CachedField> fields = {
        {&monoBehaviourNativePtrField, &ScriptRuntime::monoBehaviourClass, "native_ptr"},
        {&monoBehaviourScriptPtrField, &ScriptRuntime::monoBehaviourClass, "script_ptr"},
        {&transformNativePtrField, &ScriptRuntime::transformClass, "native_ptr"},
        {&gameObjectNativePtrField, &ScriptRuntime::gameObjectClass, "native_ptr"},
        {&componentThisPtrField, &ScriptRuntime::componentClass, "this_ptr"},
        {&componentNativePtrField, &ScriptRuntime::componentClass, "native_ptr"},
        {&postEffectPtrField, &ScriptRuntime::postEffectClass, "posteffect_ptr"},
        {&postEffectInstancePtrField, &ScriptRuntime::postEffectClass, "posteffect_instance_ptr"},
        {&postEffectTechniquePtrField, &ScriptRuntime::postEffectTechniqueClass, "technique_ptr"},
        {&postEffectTechniqueFinalPassField, &ScriptRuntime::postEffectTechniqueClass, "finalPass"},
        {&postEffectTexturePtrField, &ScriptRuntime::postEffectTextureClass, "texture_ptr"},
        {&postEffectPassPtrField, &ScriptRuntime::postEffectPassClass, "pass_ptr"},
        {&postEffectTargetPassPtrField, &ScriptRuntime::postEffectTargetPassClass, "pass_ptr"},
        {&postEffectListenerPtrField, &ScriptRuntime::postEffectClass, "listener_ptr"},
        {&assetPtrField, &ScriptRuntime::assetClass, "asset_ptr"},
        {&attachedObjectObjectPtrField, &ScriptRuntime::attachedObjectClass, "object_ptr"},
        {&subEntitySubentityPtrField, &ScriptRuntime::subEntityClass, "subentity_ptr"},
        {&passPtrField, &ScriptRuntime::passClass, "pass_ptr"},
        {&passOwnerLinkField, &ScriptRuntime::passClass, "owner_link"},
        {&postEffectTechniqueOwnerLinkField, &ScriptRuntime::postEffectTechniqueClass, "owner_link"},
        {&postEffectTargetPassOwnerLinkField, &ScriptRuntime::postEffectTargetPassClass, "owner_link"},
        {&postEffectPassOwnerLinkField, &ScriptRuntime::postEffectPassClass, "owner_link"},
        {&postEffectTextureOwnerLinkField, &ScriptRuntime::postEffectTextureClass, "owner_link"},
    };
    // The component order here fixes the index order of the slot arrays. The script field code
    // copies index 0, 1, 2 straight to and from Ogre's x, y, z.
    const char* const xyzw[] = {"x", "y", "z", "w"};
    const char* const rgba[] = {"r", "g", "b", "a"};
    const char* const collision[] = {"other", "point", "normal"};
    for (int i = 0; i < 2; ++i)
        fields.push_back({&vector2Fields[i], &ScriptRuntime::vector2Class, xyzw[i]});
    for (int i = 0; i < 3; ++i)
        fields.push_back({&vector3Fields[i], &ScriptRuntime::vector3Class, xyzw[i]});
    for (int i = 0; i < 4; ++i)
        fields.push_back({&vector4Fields[i], &ScriptRuntime::vector4Class, xyzw[i]});
    for (int i = 0; i < 4; ++i)
        fields.push_back({&quaternionFields[i], &ScriptRuntime::quaternionClass, xyzw[i]});
    for (int i = 0; i < 4; ++i)
        fields.push_back({&colorFields[i], &ScriptRuntime::colorClass, rgba[i]});
    for (int i = 0; i < 3; ++i)
        fields.push_back({&collisionFields[i], &ScriptRuntime::collisionClass, collision[i]});
    return fields;
}

std::vector<std::pair<std::string, MonoClass*>> ScriptRuntime::classCache() const
{
    std::vector<std::pair<std::string, MonoClass*>> classes;
    for (const CachedClass& entry : cachedClasses)
        classes.emplace_back(entry.name, this->*entry.member);
    return classes;
}

std::vector<std::pair<std::string, MonoClassField*>> ScriptRuntime::fieldCache() const
{
    std::vector<std::pair<std::string, MonoClassField*>> fields;
    // cachedFields hands out writable slots and so is not const; the cast holds because the slots
    // are only read here.
    for (const CachedField& entry : const_cast<ScriptRuntime*>(this)->cachedFields())
    {
        std::string owner;
        for (const CachedClass& candidate : cachedClasses)
            if (candidate.member == entry.owner)
                owner = candidate.name;
        // Gives names such as "Transform.native_ptr". The handle beside the name is null when the
        // field is not resolved.
        fields.emplace_back(owner + "." + entry.name, *entry.slot);
    }
    return fields;
}

// Ends in one of two states: started, with the root domain current, or inert after an early
// return. loadAssemblies and callMethod check `started` before they touch Mono.
ScriptRuntime::ScriptRuntime(const std::string& monoPath_, const std::string& mainAssemblyPath_, LogSink logSink_)
    : mainAssemblyPath(mainAssemblyPath_), logSink(std::move(logSink_))
{
    engineAssemblySource = Platform::programFolder() + "OrvikEngine.dll";
    // Returns before runningHost is written, so the host that already runs stays the registered
    // one.
    if (runningHost)
    {
        log(LogError, "ScriptRuntime: a script host already runs in this process; Mono starts once per process, "
                      "so this second host stays inert");
        monoPath = runningHost->monoPath;
        return;
    }

    if (!jitRootDomain)
    {
        chooseMonoFolders(monoPath_);
        // chooseMonoFolders leaves this folder empty when it finds no usable installation. Going
        // on would let Mono abort the process for want of its corlib.
        if (monoAssemblyFolder.empty())
            return;
        if (jitInitAttempted)
        {
            log(LogError, "ScriptRuntime: Failed to initialize Mono! (an earlier start failed in this process)");
            return;
        }
        jitInitAttempted = true;
        // The folders must be set before the JIT starts, because Mono looks for its corlib and
        // configuration through them.
        mono_set_dirs(monoAssemblyFolder.c_str(), monoConfigFolder.c_str());
        mono_config_parse(nullptr);
        jitRootDomain = mono_jit_init(domainName);
        if (!jitRootDomain)
        {
            log(LogError, "ScriptRuntime: Failed to initialize Mono!");
            return;
        }
        // Recorded after the start has succeeded, so these always describe the Mono that is really
        // running.
        jitMonoPath = monoPath;
        jitAssemblyFolder = monoAssemblyFolder;
        jitConfigFolder = monoConfigFolder;
    }
    else
    {
        // The JIT already runs with the folders of the first host; another prefix cannot take effect now.
        std::string requested = withTrailingSlash(monoPath_);
        // Both cases only warn. With Mono running from "/usr/", a request for "/opt/mono" is
        // reported as holding no installation if its corlib is missing, and otherwise as waiting
        // for the next program start.
        if (!requested.empty() && requested != jitMonoPath && !isMonoPrefix(requested))
            log(LogWarning, "ScriptRuntime: " + requested +
                                " holds no Mono installation (lib/mono/4.5/mscorlib.dll); using " + jitMonoPath);
        else if (!requested.empty() && requested != jitMonoPath)
            log(LogWarning, "ScriptRuntime: Mono already runs from " + jitMonoPath + " in this process; " + requested +
                                " takes effect at the next program start");
    }
    monoPath = jitMonoPath;
    monoAssemblyFolder = jitAssemblyFolder;
    monoConfigFolder = jitConfigFolder;
    rootDomain = jitRootDomain;
    // Starting out in the root domain marks this host as having no assemblies loaded.
    domain = rootDomain;
    mono_domain_set(domain, 0);
    started = true;
    runningHost = this;
}

ScriptRuntime::~ScriptRuntime()
{
    // An inert host must not go further: it would clear runningHost while another host is still
    // using it.
    if (!started)
        return;
    unloadAssemblies();
    // The JIT keeps running (it cannot be started twice); the next host reuses it.
    runningHost = nullptr;
}

// Tries the requested prefix and then the default one. The three folder members are set together
// at the end, so a failed search leaves them untouched.
void ScriptRuntime::chooseMonoFolders(const std::string& requestedPrefix)
{
    std::string prefix = withTrailingSlash(requestedPrefix);
    if (prefix.empty())
        prefix = defaultMonoPrefix;
    if (!isMonoPrefix(prefix))
    {
        // The warning is skipped when the default prefix itself is unusable, since the error below
        // reports that case.
        if (prefix != defaultMonoPrefix)
            log(LogWarning, "ScriptRuntime: " + prefix +
                                " holds no Mono installation (lib/mono/4.5/mscorlib.dll); using " +
                                std::string(defaultMonoPrefix));
        prefix = defaultMonoPrefix;
        if (!isMonoPrefix(prefix))
        {
            log(LogError, "ScriptRuntime: no Mono installation found (" + prefix +
                              "lib/mono/4.5/mscorlib.dll is missing); C# scripts cannot run");
            return;
        }
    }
    monoPath = prefix;
    monoAssemblyFolder = prefix + "lib";
    // With prefix "/usr/" the assemblies come from "/usr/lib". If "/usr/etc/mono/config" does not
    // exist, the configuration folder is "/etc".
    monoConfigFolder = configFolderOf(prefix);
}

// Returns the folder above "mono", because Mono appends "mono/config" to it by itself.
std::string ScriptRuntime::configFolderOf(const std::string& prefix)
{
    // Debian's Mono (prefix /usr) keeps its configuration in /etc/mono, not /usr/etc/mono.
    return fileExists(prefix + "etc/mono/config") ? prefix + "etc" : "/etc";
}

// Returns true when the engine assembly opened and every listed class and field was found. A
// missing or broken game assembly is logged but does not change the result, so the engine can run
// before any script is compiled.
bool ScriptRuntime::loadAssemblies()
{
    if (!started)
    {
        log(LogError, "ScriptRuntime::loadAssemblies: the Mono runtime is not running");
        return false;
    }
    // Loading again without an explicit unload first retires the earlier domain, which also
    // destroys the script instances of the current scene.
    if (domain != rootDomain)
        unloadAssemblies();

    // 1. A fresh application domain for this load.
    domain = mono_domain_create_appdomain(const_cast<char*>(domainName), nullptr);
    if (!domain)
    {
        log(LogError, "ScriptRuntime::loadAssemblies: cannot create the application domain");
        // Going back to the root domain keeps the rule that this value means nothing is loaded.
        domain = rootDomain;
        return false;
    }
    mono_domain_set(domain, 0);

    // 2. Internal calls before any assembly is opened.
    registerInternalCalls();

    // 3. The engine assembly, the copy beside the game assembly.
    const std::string engineAssemblyPath = engineAssemblyFile();
    // Checking for the file first avoids asking Mono to open a path that is not there; both
    // failures end in the same message.
    engineAssembly =
        fileExists(engineAssemblyPath) ? mono_domain_assembly_open(domain, engineAssemblyPath.c_str()) : nullptr;
    if (!engineAssembly)
        log(LogError, "ScriptRuntime::loadAssemblies: base assembly open failed: " + engineAssemblyPath);
    else
    {
        engineImage = mono_assembly_get_image(engineAssembly);
        if (!engineImage)
            log(LogError, "ScriptRuntime::loadAssemblies: base assembly get image failed: " + engineAssemblyPath);
    }

    // 4. The game assembly; before the first compile there is none, which is normal.
    if (!fileExists(mainAssemblyPath))
        log(LogInfo, "ScriptRuntime::loadAssemblies: no game assembly yet at " + mainAssemblyPath +
                         " (no script has been compiled); going on without game scripts");
    else
        openGameAssembly();

    // 5. The entry point, 6. the caches, 7. the script classes, 8. the published handles.
    if (!engineImage)
    {
        // Without the engine image no class can be resolved. Clearing and then publishing keeps
        // handles of an earlier load from staying visible in the globals.
        clearCaches();
        publishHandles();
        return false;
    }
    runEntryPoint();
    // Must come before the script classes are collected, because that step compares against the
    // cached MonoBehaviour class and finds nothing while it is null.
    bool complete = cacheClassesAndFields();
    scriptClasses = mainImage ? collectScriptClasses(mainImage) : std::list<MonoClass*>();
    // Comes last so that the globals receive the handles that were just resolved.
    publishHandles();
    return complete;
}

// Does nothing when no assemblies are loaded, so it may be called repeatedly and from the
// destructor.
void ScriptRuntime::unloadAssemblies()
{
    if (!started || domain == rootDomain || !domain)
        return;
    // The calling thread must be known to Mono before managed code such as a script's Destroy runs
    // on it.
    mono_thread_attach(domain);
    scriptClasses.clear();
    // The scripts' objects belong to this compile; recreateScriptInstances gives them new ones after the next load.
    destroyAllScriptInstances();
    // Nothing is closed: the retired domain keeps its assemblies, so objects of its classes (twins, scripts
    // that are still referenced, objects waiting for their finalizer) stay valid.
    mainAssembly = nullptr;
    mainImage = nullptr;
    engineAssembly = nullptr;
    engineImage = nullptr;
    domain = rootDomain;
    mono_domain_set(domain, 0);
    // Must follow the destruction of the instances: destroyInstance still needs the published
    // script domain and MonoBehaviour class to call Destroy. Publishing comes after clearing
    // because it copies these members, and the other order would leave handles of the retired
    // domain in the globals.
    clearCaches();
    publishHandles();
}

void ScriptRuntime::openGameAssembly()
{
    // Opened from its bytes, under a name no earlier load used: Mono caches images by name, so opening the
    // path again would hand back the previous compile's image, and the compiler may rewrite the file at any
    // time without touching what is loaded.
    std::ifstream file(mainAssemblyPath, std::ios::binary);
    // Reads the whole file into memory; a file that did not open yields no bytes and takes the
    // error path below.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        bytes.clear();
    std::string imageName = mainAssemblyPath;
    // The first image keeps the plain path. The counter is raised in the test itself, so the
    // second gets "#2" and the third "#3". It also advances when a load fails, so a name is not
    // used twice.
    if (gameImagesOpened++ > 0)
        imageName += "#" + std::to_string(gameImagesOpened);
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // The argument 1 after the size makes Mono copy the bytes, so the buffer may be freed when
    // this function returns.
    MonoImage* image = bytes.empty()
                           ? nullptr
                           : mono_image_open_from_data_with_name(bytes.data(), static_cast<uint32_t>(bytes.size()), 1,
                                                                 &status, 0, imageName.c_str());
    if (image)
    {
        mainAssembly = mono_assembly_load_from_full(image, imageName.c_str(), &status, 0);
        mono_image_close(image); // the assembly holds its own reference
    }
    // Covers an empty file, an image that Mono rejects and an assembly that fails to load.
    // mainImage is then not set here, and loadAssemblies goes on without script classes.
    if (!mainAssembly)
    {
        std::string reason = bytes.empty() ? "empty or unreadable" : mono_image_strerror(status);
        log(LogError, "ScriptRuntime::loadAssemblies: mono_domain_assembly_open failed: " + mainAssemblyPath + " (" +
                          reason + ")");
        return;
    }
    mainImage = mono_assembly_get_image(mainAssembly);
    if (!mainImage)
        log(LogError, "ScriptRuntime::loadAssemblies: mono_assembly_get_image failed: " + mainAssemblyPath);
}

// The engine assembly is expected in the same folder as the game assembly, whatever folder the
// program itself runs from.
std::string ScriptRuntime::engineAssemblyFile() const
{
    return FileSystemHelpers::getFilePath(mainAssemblyPath) + "OrvikEngine.dll";
}

// Expects UTF-8, as Mono reports class names. Namespaces are ignored, so of two scripts with the
// same short name the one listed first in the assembly wins. Null means that the class is not in
// the current game assembly.
MonoClass* ScriptRuntime::findScriptClass(const std::string& name) const
{
    for (MonoClass* scriptClass : scriptClasses)
        if (name == mono_class_get_name(scriptClass))
            return scriptClass;
    return nullptr;
}

std::list<MonoClass*> ScriptRuntime::collectScriptClasses(MonoImage* image) const
{
    std::list<MonoClass*> classes;
    if (!image || !monoBehaviourClass)
        return classes;
    // Mono has no direct call for listing the classes of an image, so the rows of its type
    // definition table are read instead.
    const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
    const int rows = types ? mono_table_info_get_rows(types) : 0;
    for (int row = 0; row < rows; ++row)
    {
        uint32_t columns[MONO_TYPEDEF_SIZE];
        mono_metadata_decode_row(types, row, columns, MONO_TYPEDEF_SIZE);
        const char* name = mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAME]);
        const char* nameSpace = mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAMESPACE]);
        // Nested classes are not found by namespace and name, so they are not scripts.
        MonoClass* candidate = mono_class_from_name(image, nameSpace, name);
        // "<Module>" is the placeholder type that each .NET module contains.
        if (!candidate || std::string(name) == "<Module>" || std::string(name) == "MonoBehaviour")
            continue;
        // The last argument leaves interfaces out of the test. Indirect subclasses count too, so a
        // script may derive from another script.
        if (mono_class_is_subclass_of(candidate, monoBehaviourClass, false))
            classes.push_back(candidate);
    }
    return classes;
}

void ScriptRuntime::registerInternalCalls()
{
    InternalCalls::registerAll();
}

void ScriptRuntime::runEntryPoint()
{
    // The argument 1 tells Mono that the text includes the namespace.
    MonoMethodDesc* description = mono_method_desc_new("OrvikEngine.EntryPoint:Main", 1);
    if (!description)
        return;
    MonoMethod* entry = mono_method_desc_search_in_image(description, engineImage);
    mono_method_desc_free(description);
    if (!entry)
    {
        log(LogWarning, "ScriptRuntime::loadAssemblies: the engine assembly has no OrvikEngine.EntryPoint:Main");
        return;
    }
    MonoArray* arguments = mono_array_new(domain, mono_get_string_class(), 1);
    // Main receives one argument, the path of the engine assembly that was loaded.
    mono_array_setref(arguments, 0, mono_string_new(domain, engineAssemblyFile().c_str()));
    MonoObject* exception = nullptr;
    mono_runtime_exec_main(entry, arguments, &exception);
    // An exception in Main is logged and the load continues, so classes and fields are still
    // cached afterwards.
    if (exception)
        log(LogError, ManagedCalls::describeException(exception));
}

// Goes on after a missing entry, so that one load reports everything the engine assembly lacks.
// Any missing entry makes the result false.
bool ScriptRuntime::cacheClassesAndFields()
{
    bool complete = true;
    for (const CachedClass& entry : cachedClasses)
    {
        // A reference to the host's own member, so the assignment below fills the cache directly.
        // A failed lookup stores null over any older handle.
        MonoClass*& slot = this->*entry.member;
        slot = mono_class_from_name(engineImage, engineNamespace, entry.name);
        if (!slot)
        {
            log(LogError, std::string("ScriptRuntime::loadAssemblies: the engine assembly lacks the class ") +
                              engineNamespace + "." + entry.name);
            complete = false;
        }
    }
    // Runs after the class loop because each field is looked up in the class slot filled there.
    for (const CachedField& entry : cachedFields())
    {
        // A missing class is reported already; its fields stay null.
        MonoClass* owner = this->*entry.owner;
        *entry.slot = owner ? mono_class_get_field_from_name(owner, entry.name) : nullptr;
        if (owner && !*entry.slot)
        {
            log(LogError, std::string("ScriptRuntime::loadAssemblies: the engine assembly lacks the field ") +
                              engineNamespace + "." + mono_class_get_name(owner) + "." + entry.name);
            complete = false;
        }
    }
    return complete;
}

void ScriptRuntime::publishHandles()
{
    // Twin creation remembers constructors by class pointer, and those belong to the domain that
    // is being replaced.
    ManagedTwin::forgetConstructors();
    // A null script domain is what stops ManagedTwin::create and ScriptInstance::createInstance
    // from making objects. In the copies below, the plain name is this host's member and the name
    // with "::" is the global.
    bool loaded = isLoaded();
    ::scriptDomain = loaded ? domain : nullptr;
    ::gameObjectClass = gameObjectClass;
    ::transformClass = transformClass;
    ::entityClass = entityClass;
    ::cameraClass = cameraClass;
    ::subEntityClass = subEntityClass;
    ::monoBehaviourClass = monoBehaviourClass;
    ::textClass = textClass;
    ::imageClass = imageClass;
    ::buttonClass = buttonClass;
    ::rigidbodyClass = rigidbodyClass;
    ::animationClass = animationClass;
    ::audioSourceClass = audioSourceClass;
    ::audioListenerClass = audioListenerClass;
    ::navMeshAgentClass = navMeshAgentClass;
    ::navMeshObstacleClass = navMeshObstacleClass;
    ::boxColliderClass = boxColliderClass;
    ::sphereColliderClass = sphereColliderClass;
    ::capsuleColliderClass = capsuleColliderClass;
    ::meshColliderClass = meshColliderClass;
    ::vehicleClass = vehicleClass;
    ::componentThisPtrField = componentThisPtrField;
    ::componentNativePtrField = componentNativePtrField;
    ::gameObjectNativePtrField = gameObjectNativePtrField;
    ::transformNativePtrField = transformNativePtrField;
    ::attachedObjectPtrField = attachedObjectObjectPtrField;
    ::subEntityPtrField = subEntitySubentityPtrField;
    ::monoBehaviourNativePtrField = monoBehaviourNativePtrField;
    ::monoBehaviourScriptPtrField = monoBehaviourScriptPtrField;
}

void ScriptRuntime::clearCaches()
{
    for (const CachedField& entry : cachedFields())
        *entry.slot = nullptr;
    for (const CachedClass& entry : cachedClasses)
        this->*entry.member = nullptr;
}

// Returns true only if the method was found and ran without an exception. The managed return value
// is discarded.
bool ScriptRuntime::callMethod(MonoObject* object, const std::string& methodName, void** arguments,
                               const std::string& signature)
{
    if (!started || !object)
        return false;
    MonoClass* objectClass = mono_object_get_class(object);
    // For a class Enemy, the method "Update" and an empty signature give "Enemy:Update()". The
    // namespace is left out, which matches the 0 passed to Mono on the next line.
    std::string text = std::string(mono_class_get_name(objectClass)) + ":" + methodName + "(" + signature + ")";
    MonoMethodDesc* description = mono_method_desc_new(text.c_str(), 0);
    if (!description)
        return false;
    // Looks among the methods that the object's own class declares. Finding none is not logged, so
    // callers may try optional methods.
    MonoMethod* method = mono_method_desc_search_in_class(description, objectClass);
    mono_method_desc_free(description);
    if (!method)
        return false;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, object, arguments, &exception);
    if (exception)
    {
        // Standard output reaches the editor's console when the game player runs the scripts.
        const std::string report = ManagedCalls::describeException(exception);
        std::cout << report << std::endl;
        log(LogError, report);
        return false;
    }
    return true;
}

namespace
{
// Runs `visit` on every script instance below and at `node`, depth first, each node's scripts in list order.
template <class Visit> void forEachScriptBelow(Ogre::Node* node, const Visit& visit)
{
    // Nodes that are not game objects have no scripts, but their children are still visited.
    if (GameObject* gameObject = asGameObject(node))
    {
        for (ScriptInstance* script : gameObject->scriptInstances)
            visit(script);
    }
    for (Ogre::Node* child : node->getChildren())
        forEachScriptBelow(child, visit);
}
}

void ScriptRuntime::destroyAllScriptInstances()
{
    // Reaches the scripts attached below the scene root; without a scene manager there is nothing
    // to walk.
    if (sceneManager)
        forEachScriptBelow(sceneManager->getRootSceneNode(), [](ScriptInstance* script) { script->destroyInstance(); });
}

// Stores each script's class name by instance address, since the class handles stop being useful
// once another compile is loaded. It has to run before the reload.
void ScriptRuntime::rememberScriptClasses()
{
    // Cleared even without a scene, so that entries for scripts of an earlier scene are not
    // matched later.
    rememberedClassNames.clear();
    if (!sceneManager)
        return;
    forEachScriptBelow(sceneManager->getRootSceneNode(),
                       [this](ScriptInstance* script)
                       {
                           // A script whose class vanished at an earlier reload keeps its name, so a later compile
                           // that brings the class back finds it again.
                           if (script->scriptClass)
                               script->className = CodePageHelpers::utf8ToAcp(mono_class_get_name(script->scriptClass));
                           rememberedClassNames[script] = script->className;
                       });
}

// Gives each script its class from the new compile and a new managed object. createInstance does
// not release an earlier object, so the old ones must already have been destroyed, as
// unloadAssemblies does. Saved field values are not written here; that takes a later
// applyNodeScriptFields.
void ScriptRuntime::recreateScriptInstances()
{
    if (!sceneManager)
        return;
    forEachScriptBelow(sceneManager->getRootSceneNode(),
                       [this](ScriptInstance* script)
                       {
                           auto remembered = rememberedClassNames.find(script);
                           // A script added since (a scene loaded while unloaded) goes by the name it was stored with.
                           const std::string& name =
                               remembered != rememberedClassNames.end() ? remembered->second : script->className;
                           script->className = name;
                           // Names are kept in the ANSI code page and Mono compares UTF-8, hence
                           // the conversion. If the class is gone this becomes null and
                           // createInstance does nothing, while the name and the saved values stay
                           // with the script.
                           script->scriptClass = findScriptClass(CodePageHelpers::acpToUtf8(name));
                           script->createInstance();
                       });
}

// Lets code without a host pointer, such as ScriptInstance, reach the log. Callers must expect
// null.
ScriptRuntime* ScriptRuntime::running()
{
    return runningHost;
}

void ScriptRuntime::log(int type, const std::string& text) const
{
    if (logSink)
        logSink(type, text);
    else
        defaultLogSink(type, text);
}

// Needs no host, so it can also be used directly when running() returns null.
void ScriptRuntime::defaultLogSink(int type, const std::string& text)
{
    // Ogre's log may not exist yet, for example when a host is created before Ogre starts; the
    // text then goes to standard error.
    if (Ogre::LogManager* logManager = Ogre::LogManager::getSingletonPtr())
    {
        Ogre::LogMessageLevel level = type == LogError     ? Ogre::LML_CRITICAL
                                      : type == LogWarning ? Ogre::LML_WARNING
                                                           : Ogre::LML_NORMAL;
        logManager->logMessage(text, level);
        return;
    }
    std::cerr << text;
    // Ends the message with exactly one line break when the text brings none of its own.
    if (text.empty() || text.back() != '\n')
        std::cerr << '\n';
    std::cerr.flush();
}
