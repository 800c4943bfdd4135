// The cost of the script API's calls in the game's run mode, with 1,000 scripts that each read and write their
// position and find an object by name every frame (Transform::INTERNAL_get_position, INTERNAL_set_position,
// GameObject::INTERNAL_find), and the common rendering calls: a sub-entity's material, a shared parameter's
// float and a camera's world-to-screen conversion.
//   ScriptCallsBench [passes]   (default 200 passes of the whole scene)
// Prints, in nanoseconds per call, an empty internal call and each registered call measured in the same run, and in
// milliseconds per pass, the host's "Update" pass over the 1,000 scripts (ScriptRuntime::callMethodInAllScripts)
// against the same number of bare mono_runtime_invoke calls on the same objects, each with its target.
// Needs an X server (DISPLAY), like the engine's tests.

#include "BenchTiming.h"

#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreRenderTexture.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>
#include <OgreTextureManager.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Sets how many nodes are made and how many scripts run in each pass. Several printed labels spell
// out "1,000" as plain text, so a change here has to be made in those labels as well.
const int scriptCount = 1000;

// Main binds this to the managed method BenchCalls.Loops::Empty. With no body of its own, its time
// is the loop plus the switch from managed to native code, and the targets of the other calls are
// multiples of that.
void emptyCall() {}

// A file that cannot be opened gives an empty string and no error, so the caller notices nothing
// at this point.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty. With
// an even count it takes the upper of the two middle values: for 200 samples that is index 100,
// the 101st smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

MonoClass* benchClass(const char* name)
{
    // Gives null when the scripts' image has no such class, which main uses as its check. The
    // image must already be loaded.
    return mono_class_from_name(engine.scriptRuntime->mainImage, "BenchCalls", name);
}

// Nanoseconds per call of a loop method (static, (args..., int count)), the best of five runs.
double nanosecondsPerCall(const char* method, std::vector<void*> arguments, int count)
{
    // Mono finds the method by name and parameter count, and the extra one is the trailing loop
    // count: "EmptyCalls" with no arguments is looked up with one parameter, "FindCalls" with two.
    MonoMethod* loop = mono_class_get_method_from_name(benchClass("Loops"), method, int(arguments.size()) + 1);
    // mono_runtime_invoke takes a value type as a pointer to the value, but an object as the
    // object pointer itself. So the count goes in by address while the callers pass their managed
    // objects directly.
    arguments.push_back(&count);
    double best = 1e300;
    for (int run = 0; run < 5; ++run)
    {
        MonoObject* exception = nullptr;
        const double ms = BenchTiming::millisecondsOf([&] { mono_runtime_invoke(loop, nullptr, arguments.data(), &exception); });
        // A loop that threw has not made all its calls, so its time divided by the count would
        // mean nothing; the whole bench stops instead.
        if (exception)
        {
            std::fprintf(stderr, "%s threw: %s\n", method, ManagedCalls::describeException(exception).c_str());
            std::exit(1);
        }
        // Milliseconds for the whole loop become nanoseconds per call: 5 ms for 1,000,000 calls is
        // 5 ns. The smallest run is kept because interruptions, and compiling the loop in the
        // first run, can only add time.
        best = std::min(best, ms * 1e6 / count);
    }
    return best;
}

// Puts one script of the class on each of the nodes.
std::vector<ScriptInstance*> attach(const std::vector<GameObject*>& nodes, const char* className)
{
    std::vector<ScriptInstance*> scripts;
    for (GameObject* node : nodes)
    {
        // Scripts from an earlier attach are deleted here, so pointers returned by that earlier
        // call must not be used again.
        for (ScriptInstance* old : node->scriptInstances)
            delete old;
        node->scriptInstances.clear();
        auto* script = new ScriptInstance(node);
        script->className = className;
        script->scriptClass = engine.scriptRuntime->findScriptClass(className);
        script->createInstance();
        script->started = true;
        node->scriptInstances.push_back(script);
        scripts.push_back(script);
    }
    return scripts;
}

// Both are medians in milliseconds for one pass over all the scripts, not for a single script.
struct PassTimes
{
    double host;
    double bare;
};

// The class name must be that of the attached scripts, since one Update method is looked up and
// invoked on each of them. The list feeds only the bare side; the host is given just the method's
// name.
PassTimes timePasses(const std::vector<ScriptInstance*>& scripts, const char* className, int passes)
{
    MonoMethod* update = mono_class_get_method_from_name(benchClass(className), "Update", 0);
    std::vector<double> host, bare;
    for (int pass = 0; pass < passes; ++pass)
    {
        // The two ways alternate within each pass, so a slow spell of the machine falls on both
        // rather than on one.
        host.push_back(BenchTiming::millisecondsOf(
            [&] { engine.scriptRuntime->callMethodInAllScripts("Update", nullptr, ""); }));
        bare.push_back(BenchTiming::millisecondsOf([&] {
            for (ScriptInstance* script : scripts)
            {
                MonoObject* exception = nullptr;
                mono_runtime_invoke(update, script->managedObject, nullptr, &exception);
            }
        }));
    }
    return {median(host), median(bare)};
}

// A value equal to the limit counts as met. A miss is only printed and leaves the exit code at 0.
void report(const char* what, double value, double limit, const char* unit)
{
    std::printf("  %-58s %9.3f %s   target <= %.3f: %s\n", what, value, unit, limit, value <= limit ? "met" : "MISSED");
}
}

int main(int argc, char** argv)
{
    // Fewer than 10 passes are raised to 10, as is text that is not a number, which atoi reads as
    // 0.
    const int passes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "ScriptCallsBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    TempFolder project("orvik-script-calls-bench");
    project.writeFile("Project/bin/Debug/MainAssembly.dll", readFile(ORVIK_BENCH_SCRIPTS_ASSEMBLY));
    EngineTestHost host(project.path());
    if (!host.start())
    {
        std::fprintf(stderr, "the engine did not start: %s\n", host.error.c_str());
        return 1;
    }
    // The name has to match the managed namespace, class and method, and must be registered before
    // the first loop calls it, which is when Mono looks it up.
    mono_add_internal_call("BenchCalls.Loops::Empty", reinterpret_cast<const void*>(&emptyCall));
    host.loadScripts();
    // The order matters: benchClass reads the main image, so it is asked only once the runtime
    // reports itself loaded.
    if (!engine.scriptRuntime->isLoaded() || !benchClass("Loops"))
    {
        std::fprintf(stderr, "the bench's scripts did not load\n");
        return 1;
    }
    engine.runMode = Engine::RuntimeMode;
    engine.currentScenePath = project.path() + "Assets/Bench.scene";

    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    GameObject* target = asGameObject(root->createChildSceneNode("Target"));
    std::vector<GameObject*> nodes;
    for (int i = 0; i < scriptCount; ++i)
        nodes.push_back(asGameObject(root->createChildSceneNode("Node_" + std::to_string(i))));

    std::printf("ScriptCallsBench: %d scripts, %d passes\n", scriptCount, passes);
    std::printf("One call, from a managed loop (ns per call, best of 5 runs):\n");
    const int calls = 1000000;
    const double empty = nanosecondsPerCall("EmptyCalls", {}, calls);
    MonoObject* transform = target->transformTwin;
    const double get = nanosecondsPerCall("GetPositionCalls", {transform}, calls);
    const double set = nanosecondsPerCall("SetPositionCalls", {transform}, calls);
    MonoString* first = API::toManagedText("Target");
    const double findFirst = nanosecondsPerCall("FindCalls", {first}, calls);
    MonoString* last = API::toManagedText("Node_" + std::to_string(scriptCount - 1));
    // Far fewer calls, as each one passes about 1,001 nodes: 20,000 calls are already some 20
    // million steps per run. It is measured before the crate and camera nodes exist, while
    // Node_999 is still the newest.
    const double findLast = nanosecondsPerCall("FindCalls", {last}, 20000);
    std::printf("  %-58s %9.1f ns\n", "empty internal call", empty);
    // Targets scale with the machine because the empty call is timed in the same run: at 4 ns for
    // it, the limit here is 12 ns.
    report("Transform.position get (INTERNAL_get_position)", get, 3 * empty, "ns");
    report("Transform.position set (INTERNAL_set_position)", set, 3 * empty, "ns");
    report("GameObject.Find, the match first of the scene's nodes", findFirst, 3 * empty, "ns");
    std::printf("  %-58s %9.1f ns   (walks all %d nodes: the lookup, not the call)\n",
                "GameObject.Find, the match last of the scene's nodes", findLast, scriptCount + 1);

    // A one-part crate and a camera that renders into a texture, so the conversion has a viewport to use.
    Ogre::MaterialManager::getSingleton().create("BenchCrate", "Assets");
    Ogre::Entity* crate = engine.sceneManager->createEntity("BenchCrate", Ogre::SceneManager::PT_CUBE);
    crate->setMaterialName("BenchCrate", "Assets");
    root->createChildSceneNode("Crate")->attachObject(crate);
    // The cast is unchecked and relies on the engine's scene manager creating its cameras as
    // EngineCamera.
    auto* eye = static_cast<EngineCamera*>(engine.sceneManager->createCamera("BenchEye"));
    root->createChildSceneNode("Eye")->attachObject(eye);
    Ogre::TexturePtr frame = Ogre::TextureManager::getSingleton().createManual(
        "BenchFrame", "General", Ogre::TEX_TYPE_2D, 64, 64, 0, Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
    frame->getBuffer()->getRenderTarget()->addViewport(eye);
    MonoObject* subEntity = EngineEntity::getSubEntityTwin(crate->getSubEntity(0));
    const double material = nanosecondsPerCall("GetMaterialCalls", {subEntity}, calls);
    // The wrapper is made once, outside the timed loop, so the SetFloat figure does not include
    // creating it.
    MonoObject* ownMaterial =
        API::newAsset(engine.scriptRuntime->materialClass, crate->getSubEntity(0)->getMaterial());
    const double setFloat = nanosecondsPerCall("SetFloatCalls", {ownMaterial}, calls);
    const double toScreen = nanosecondsPerCall("WorldToScreenCalls", {eye->twin}, calls);
    report("SubEntity.material (get_material, a new wrapper each call)", material, 3 * empty, "ns");
    report("Material.SetFloat (INTERNAL_setParameterFloat)", setFloat, 3 * empty, "ns");
    report("Camera.WorldToScreenPoint (INTERNAL_worldToScreenPoint)", toScreen, 3 * empty, "ns");

    std::printf("One \"Update\" pass over the scene (ms, median of %d):\n", passes);
    const std::vector<ScriptInstance*> callers = attach(nodes, "CallsScript");
    const PassTimes withCalls = timePasses(callers, "CallsScript", passes);
    std::printf("  %-58s %9.3f ms\n", "bare mono_runtime_invoke, 1,000 scripts calling the API", withCalls.bare);
    // The host may take up to twice the bare time: 0.3 ms bare allows 0.6 ms.
    report("callMethodInAllScripts, the same scripts", withCalls.host, 2 * withCalls.bare, "ms");
    // This replaces the scripts on the same nodes, so the pointers in callers are dead from here
    // on.
    const std::vector<ScriptInstance*> empties = attach(nodes, "EmptyScript");
    const PassTimes withoutCalls = timePasses(empties, "EmptyScript", passes);
    std::printf("  %-58s %9.3f ms\n", "bare mono_runtime_invoke, 1,000 empty scripts", withoutCalls.bare);
    std::printf("  %-58s %9.3f ms   (the host's dispatch alone, for reference)\n",
                "callMethodInAllScripts, 1,000 empty scripts", withoutCalls.host);

    engine.currentScenePath.clear();
    engine.runMode = Engine::EditorMode;
    return 0;
}
