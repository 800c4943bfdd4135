#pragma once

#include "ScriptingTestSupport.h"

#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneManager.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

// The engine in editor mode on a project whose game assembly is the test scripts, with a scene open and the
// host's log recorded. The script API's calls run against the real engine.
class ScriptApiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A top-level node, or a child of `parent`.
    GameObject* node(const std::string& name, Ogre::SceneNode* parent = nullptr);
    // A script of that class (a test script's simple name) on the node; its constructor has run.
    ScriptInstance* script(Ogre::SceneNode* owner, const std::string& className);
    // Runs a static method of a test script class with the arguments; the exception's report, when one was thrown,
    // fails the test.
    MonoObject* callStatic(const char* className, const char* method, std::vector<void*> arguments = {});
    // The same on an instance (the method found by name and argument count on the object's class or its bases).
    MonoObject* callOn(MonoObject* object, const char* method, std::vector<void*> arguments = {});
    // Unboxed results.
    static std::string text(MonoObject* string);
    static float asFloat(MonoObject* boxed);
    static int asInt(MonoObject* boxed);
    static bool asBool(MonoObject* boxed);

    TempFolder project{"orvik-api"};
    EngineTestHost host{project.path()};
    ScriptRuntime* runtime = nullptr;
    Ogre::SceneNode* root = nullptr;
    LogRecorder log;
};
