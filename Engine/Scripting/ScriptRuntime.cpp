#include "Engine/Scripting/ScriptRuntime.h"

#include "Engine/Core/CodePageHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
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
const char* const domainName = "Orvik_engine";
const char* const defaultMonoPrefix = "/usr/";
const char* const engineNamespace = "OrvikEngine";

// Process-wide: the JIT's root domain (mono_jit_init runs once per process) and the host that owns it.
MonoDomain* jitRootDomain = nullptr;
bool jitInitAttempted = false;
std::string jitMonoPath, jitAssemblyFolder, jitConfigFolder; // the folders the JIT was started with
ScriptRuntime* runningHost = nullptr;
// Game-assembly images opened so far in this process; every one gets a name of its own (see openGameAssembly).
int gameImagesOpened = 0;

bool fileExists(const std::string& path)
{
    boost::system::error_code error;
    return !path.empty() && boost::filesystem::is_regular_file(path, error);
}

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
}

ScriptRuntime::ScriptRuntime(const std::string& monoPath_, const std::string& mainAssemblyPath_, LogSink logSink_)
    : mainAssemblyPath(mainAssemblyPath_), logSink(std::move(logSink_))
{
    engineAssemblyPath = Platform::programFolder() + "OrvikEngine.dll";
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
        if (monoAssemblyFolder.empty())
            return;
        if (jitInitAttempted)
        {
            log(LogError, "ScriptRuntime: Failed to initialize Mono! (an earlier start failed in this process)");
            return;
        }
        jitInitAttempted = true;
        mono_set_dirs(monoAssemblyFolder.c_str(), monoConfigFolder.c_str());
        mono_config_parse(nullptr);
        jitRootDomain = mono_jit_init(domainName);
        if (!jitRootDomain)
        {
            log(LogError, "ScriptRuntime: Failed to initialize Mono!");
            return;
        }
        jitMonoPath = monoPath;
        jitAssemblyFolder = monoAssemblyFolder;
        jitConfigFolder = monoConfigFolder;
    }
    else
    {
        // The JIT already runs with the folders of the first host; another prefix cannot take effect now.
        std::string requested = withTrailingSlash(monoPath_);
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
    domain = rootDomain;
    mono_domain_set(domain, 0);
    started = true;
    runningHost = this;
}

ScriptRuntime::~ScriptRuntime()
{
    if (!started)
        return;
    unloadAssemblies();
    // The JIT keeps running (it cannot be started twice); the next host reuses it.
    runningHost = nullptr;
}

void ScriptRuntime::chooseMonoFolders(const std::string& requestedPrefix)
{
    std::string prefix = withTrailingSlash(requestedPrefix);
    if (prefix.empty())
        prefix = defaultMonoPrefix;
    if (!isMonoPrefix(prefix))
    {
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
    // Debian's Mono (prefix /usr) keeps its configuration in /etc/mono, not /usr/etc/mono.
    if (fileExists(prefix + "etc/mono/config"))
        monoConfigFolder = prefix + "etc";
    else
        monoConfigFolder = "/etc";
}

bool ScriptRuntime::loadAssemblies()
{
    if (!started)
    {
        log(LogError, "ScriptRuntime::loadAssemblies: the Mono runtime is not running");
        return false;
    }
    if (domain != rootDomain)
        unloadAssemblies();

    // 1. A fresh application domain for this load.
    domain = mono_domain_create_appdomain(const_cast<char*>(domainName), nullptr);
    if (!domain)
    {
        log(LogError, "ScriptRuntime::loadAssemblies: cannot create the application domain");
        domain = rootDomain;
        return false;
    }
    mono_domain_set(domain, 0);

    // 2. Internal calls before any assembly is opened.
    registerInternalCalls();

    // 3. The engine assembly.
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

    // 5. The entry point, 6. the caches, 8. the published handles.
    if (!engineImage)
    {
        clearCaches();
        publishHandles();
        return false;
    }
    runEntryPoint();
    bool complete = cacheClassesAndFields();
    publishHandles();
    return complete;
}

void ScriptRuntime::unloadAssemblies()
{
    if (!started || domain == rootDomain || !domain)
        return;
    mono_thread_attach(domain);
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
    clearCaches();
    publishHandles();
}

void ScriptRuntime::openGameAssembly()
{
    // Opened from its bytes, under a name no earlier load used: Mono caches images by name, so opening the
    // path again would hand back the previous compile's image, and the compiler may rewrite the file at any
    // time without touching what is loaded.
    std::ifstream file(mainAssemblyPath, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        bytes.clear();
    std::string imageName = mainAssemblyPath;
    if (gameImagesOpened++ > 0)
        imageName += "#" + std::to_string(gameImagesOpened);
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    MonoImage* image = bytes.empty()
                           ? nullptr
                           : mono_image_open_from_data_with_name(bytes.data(), static_cast<uint32_t>(bytes.size()), 1,
                                                                 &status, 0, imageName.c_str());
    if (image)
    {
        mainAssembly = mono_assembly_load_from_full(image, imageName.c_str(), &status, 0);
        mono_image_close(image); // the assembly holds its own reference
    }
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

MonoClass* ScriptRuntime::findScriptClass(const std::string& name) const
{
    if (!mainImage || !monoBehaviourClass || name.empty())
        return nullptr;
    MonoClass* found = mono_class_from_name(mainImage, "", name.c_str());
    if (!found || found == monoBehaviourClass || !mono_class_is_subclass_of(found, monoBehaviourClass, false))
        return nullptr;
    return found;
}

void ScriptRuntime::registerInternalCalls()
{
    // The script API's calls are bound here, one per managed method, as
    //   mono_add_internal_call("OrvikEngine.<Class>::<method>", reinterpret_cast<const void*>(&function));
    // No call is bound yet.
}

void ScriptRuntime::runEntryPoint()
{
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
    mono_array_setref(arguments, 0, mono_string_new(domain, engineAssemblyPath.c_str()));
    MonoObject* exception = nullptr;
    mono_runtime_exec_main(entry, arguments, &exception);
    if (exception)
        log(LogError, ManagedCalls::describeException(exception));
}

bool ScriptRuntime::cacheClassesAndFields()
{
    bool complete = true;
    auto findClass = [&](const char* name)
    {
        MonoClass* found = mono_class_from_name(engineImage, engineNamespace, name);
        if (!found)
        {
            log(LogError, std::string("ScriptRuntime::loadAssemblies: the engine assembly lacks the class ") +
                              engineNamespace + "." + name);
            complete = false;
        }
        return found;
    };
    auto findField = [&](MonoClass* owner, const char* name) -> MonoClassField*
    {
        if (!owner)
            return nullptr; // the missing class is reported already
        MonoClassField* found = mono_class_get_field_from_name(owner, name);
        if (!found)
        {
            log(LogError, std::string("ScriptRuntime::loadAssemblies: the engine assembly lacks the field ") +
                              mono_class_get_name(owner) + "." + name);
            complete = false;
        }
        return found;
    };

    monoBehaviourClass = findClass("MonoBehaviour");
    transformClass = findClass("Transform");
    vector2Class = findClass("Vector2");
    vector3Class = findClass("Vector3");
    vector4Class = findClass("Vector4");
    gameObjectClass = findClass("GameObject");
    componentClass = findClass("Component");
    attachedObjectClass = findClass("AttachedObject");
    cameraClass = findClass("Camera");
    entityClass = findClass("Entity");
    subEntityClass = findClass("SubEntity");

    monoBehaviourNativePtrField = findField(monoBehaviourClass, "native_ptr");
    monoBehaviourScriptPtrField = findField(monoBehaviourClass, "script_ptr");
    transformNativePtrField = findField(transformClass, "native_ptr");
    gameObjectNativePtrField = findField(gameObjectClass, "native_ptr");
    componentThisPtrField = findField(componentClass, "this_ptr");
    componentNativePtrField = findField(componentClass, "native_ptr");
    attachedObjectObjectPtrField = findField(attachedObjectClass, "object_ptr");
    subEntitySubentityPtrField = findField(subEntityClass, "subentity_ptr");
    const char* const componentNames[] = {"x", "y", "z", "w"};
    for (int i = 0; i < 2; ++i)
        vector2Fields[i] = findField(vector2Class, componentNames[i]);
    for (int i = 0; i < 3; ++i)
        vector3Fields[i] = findField(vector3Class, componentNames[i]);
    for (int i = 0; i < 4; ++i)
        vector4Fields[i] = findField(vector4Class, componentNames[i]);
    return complete;
}

void ScriptRuntime::publishHandles()
{
    bool loaded = isLoaded();
    ::scriptDomain = loaded ? domain : nullptr;
    ::gameObjectClass = gameObjectClass;
    ::transformClass = transformClass;
    ::entityClass = entityClass;
    ::cameraClass = cameraClass;
    ::subEntityClass = subEntityClass;
    ::monoBehaviourClass = monoBehaviourClass;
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
    monoBehaviourClass = transformClass = vector2Class = vector3Class = vector4Class = nullptr;
    gameObjectClass = componentClass = attachedObjectClass = cameraClass = entityClass = subEntityClass = nullptr;
    monoBehaviourNativePtrField = monoBehaviourScriptPtrField = transformNativePtrField = nullptr;
    gameObjectNativePtrField = componentThisPtrField = componentNativePtrField = nullptr;
    attachedObjectObjectPtrField = subEntitySubentityPtrField = nullptr;
    for (MonoClassField*& field : vector2Fields)
        field = nullptr;
    for (MonoClassField*& field : vector3Fields)
        field = nullptr;
    for (MonoClassField*& field : vector4Fields)
        field = nullptr;
}

bool ScriptRuntime::callMethod(MonoObject* object, const std::string& methodName, void** arguments,
                               const std::string& signature)
{
    if (!started || !object)
        return false;
    MonoClass* objectClass = mono_object_get_class(object);
    std::string text = std::string(mono_class_get_name(objectClass)) + ":" + methodName + "(" + signature + ")";
    MonoMethodDesc* description = mono_method_desc_new(text.c_str(), 0);
    if (!description)
        return false;
    MonoMethod* method = mono_method_desc_search_in_class(description, objectClass);
    mono_method_desc_free(description);
    if (!method)
        return false;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, object, arguments, &exception);
    if (exception)
    {
        log(LogError, ManagedCalls::describeException(exception));
        return false;
    }
    return true;
}

namespace
{
// Runs `visit` on every script instance below and at `node`, depth first, each node's scripts in list order.
template <class Visit> void forEachScriptBelow(Ogre::Node* node, const Visit& visit)
{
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
    if (sceneManager)
        forEachScriptBelow(sceneManager->getRootSceneNode(), [](ScriptInstance* script) { script->destroyInstance(); });
}

void ScriptRuntime::rememberScriptClasses()
{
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
                           script->scriptClass = findScriptClass(CodePageHelpers::acpToUtf8(name));
                           script->createInstance();
                       });
}

void ScriptRuntime::log(int type, const std::string& text) const
{
    if (logSink)
        logSink(type, text);
    else
        defaultLogSink(type, text);
}

void ScriptRuntime::defaultLogSink(int type, const std::string& text)
{
    if (Ogre::LogManager* logManager = Ogre::LogManager::getSingletonPtr())
    {
        Ogre::LogMessageLevel level = type == LogError     ? Ogre::LML_CRITICAL
                                      : type == LogWarning ? Ogre::LML_WARNING
                                                           : Ogre::LML_NORMAL;
        logManager->logMessage(text, level);
        return;
    }
    std::cerr << text;
    if (text.empty() || text.back() != '\n')
        std::cerr << '\n';
    std::cerr.flush();
}
