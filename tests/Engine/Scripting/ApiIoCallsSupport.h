#pragma once

#include "ScriptingTestSupport.h"

#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <initializer_list>

typedef struct _MonoObject MonoObject;
#include <string>
#include <utility>
#include <vector>

namespace Ogre
{
class SceneNode;
}

// The engine in editor mode on a project whose game assembly is IoScripts.dll, its console recorded; the
// probes of IoScripts.cs and the scripts placed on nodes run through the engine's own script host.
class ScriptApiEngine : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The text that the static method `Io.Probes.<method>(string...)` returns; "<exception: ...>" when it threw.
    std::string probe(const char* method, std::initializer_list<std::string> arguments = {});
    // The same for `Io.ComponentProbes.<method>(component, string...)`.
    std::string probeComponent(const char* method, MonoObject* twin, std::initializer_list<std::string> arguments = {});
    // Hands a component's twin to the scripts under a name (Io.Twins).
    void shareTwin(const std::string& name, MonoObject* twin);
    // The text of a parameterless static string method of a test-script class.
    std::string callStatic(const char* className, const char* method);
    // The result of a static method of a test-script class, given the object first (when not null) and then the
    // texts; "<exception: ...>" is written to `failure` when it threw.
    MonoObject* invoke(const char* className, const char* method, MonoObject* first,
                       std::initializer_list<std::string> arguments, std::string& failure);
    // A script of the class on the node, with string fields set as a scene would set them.
    ScriptInstance* addScript(Ogre::SceneNode* owner, const std::string& className,
                              const std::vector<std::pair<std::string, std::string>>& fields = {});
    Ogre::SceneNode* addNode(const std::string& name);
    // What the runtime-mode scripts recorded since the last call.
    std::string takeRecord() { return callStatic("Io.Record", "Take"); }
    // Sends one frame's "Update" to every script of the open scene, as the game player's loop does.
    void update() { runtime->callMethodInAllScripts("Update", nullptr, ""); }

    // The console lines of that type (ScriptRuntime::LogError and the like) since the last call, one per line;
    // the lines of other types are dropped with them.
    std::string takeConsole(int type);

    TempFolder project{"orvik-api-io"};
    EngineTestHost host{project.path()};
    ScriptRuntime* runtime = nullptr;
    std::vector<std::pair<int, std::string>> console;
};
