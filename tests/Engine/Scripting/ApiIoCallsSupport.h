#pragma once

#include "ScriptingTestSupport.h"

#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <initializer_list>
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
    // The text of a parameterless static string method of a test-script class.
    std::string callStatic(const char* className, const char* method);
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
