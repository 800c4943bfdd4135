/*
 * Drives the script runtime's method calls against a running engine and checks which scripts are
 * reached, in what order, and what becomes of nodes that a script destroys or deactivates in the
 * middle of a traversal. The fixture starts an engine host on a temporary project, registers two
 * native hooks for the test scripts and then loads them. Probe scripts write their calls into a
 * log on the managed side; a test builds nodes with probes, sends a method name and compares the
 * log's text. Nodes named for destruction go into a queue on the runtime, which the runtime
 * empties between script calls. The engine object is global, so run mode, scene path and callbacks
 * have to be put back after use.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreAnimation.h>
#include <OgreAnimationTrack.h>
#include <OgreKeyFrame.h>
#include <OgreSceneManager.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// What the script API's destroy call does: the node of that name joins the host's queue (twice when named twice).
void hookDestroy(MonoString* name)
{
    const std::string nodeName = ManagedCalls::toUtf8(name);
    // A name without a node is ignored. Just the pointer is queued, so the node is still in the
    // scene when the managed call returns, and the runtime destroys it after that.
    if (engine.sceneManager->hasSceneNode(nodeName))
        engine.scriptRuntime->pendingDestroyNodes.push_back(engine.sceneManager->getSceneNode(nodeName));
}

// Unlike the destroy hook this acts at once, while the calling script is still running. The node
// has to exist, because Ogre's getSceneNode throws for an unknown name.
void hookDeactivate(MonoString* name)
{
    asGameObject(engine.sceneManager->getSceneNode(ManagedCalls::toUtf8(name)))->setEnabled(false, true, false, true);
}

// The engine on a project whose game assembly is the test scripts, with a scene open.
class ScriptCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The prebuilt test scripts take the place of a compile's result, at the path where a
        // Debug compile writes the game assembly. They have to lie there before the scripts are
        // loaded below.
        project.writeFile("Project/bin/Debug/MainAssembly.dll", readBytes(testScriptsFile()));
        ASSERT_TRUE(host.start()) << host.error;
        // Mono takes internal calls once its runtime runs.
        mono_add_internal_call("Calls.SceneHooks::Destroy", reinterpret_cast<const void*>(&hookDestroy));
        mono_add_internal_call("Calls.SceneHooks::Deactivate", reinterpret_cast<const void*>(&hookDeactivate));
        // Both hooks are registered by now, before a script can run: a managed call to an internal
        // call that Mono cannot resolve throws in the script.
        host.loadScripts();
        runtime = engine.scriptRuntime;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use runtime,
        // root and the Probe class without checking them again.
        ASSERT_TRUE(runtime->isLoaded());
        ASSERT_NE(runtime->findScriptClass("Probe"), nullptr);
        root = engine.sceneManager->getRootSceneNode();
        // No scene file is written here. The path merely has to be non-empty, since the runtime
        // sends no calls while it is empty.
        engine.currentScenePath = project.path() + "Assets/Open.scene";
    }

    // Runs after a test that left early through a failed ASSERT too, so a run mode set in the
    // middle of a test does not reach the next one.
    void TearDown() override
    {
        engine.currentScenePath.clear();
        engine.runMode = Engine::EditorMode;
    }

    Ogre::SceneNode* node(const std::string& name, Ogre::SceneNode* parent = nullptr)
    {
        return (parent ? parent : root)->createChildSceneNode(name);
    }
    // A script on the node whose string fields are set as the scene would set them.
    ScriptInstance* script(Ogre::SceneNode* owner, const std::string& className,
                           const std::vector<std::pair<std::string, std::string>>& fields = {})
    {
        // The order matters: the class is needed to create the managed object, and the object has
        // to exist before the saved fields can be written into it. For a class that the assembly
        // lacks, managedObject stays null and the instance is still attached to the node.
        auto* instance = new ScriptInstance(owner);
        instance->className = className;
        instance->scriptClass = runtime->findScriptClass(className);
        instance->createInstance();
        for (const auto& [name, value] : fields)
        {
            ScriptFieldInfo& field = instance->savedFields[name];
            field.name = name;
            field.typeName = "System.String";
            field.value.stringValue = value;
        }
        runtime->applyScriptFields(instance);
        // Scripts are called in the order of this list, so the order in which a test adds them
        // decides the expected log.
        asGameObject(owner)->scriptInstances.push_back(instance);
        return instance;
    }
    // The tag is what the log shows before the method name, as in "a.Start;". The destroy text
    // holds node names separated by commas, as in "Victim,Victim,Leaf"; deactivate names a node to
    // switch off. Left empty, both do nothing.
    ScriptInstance* probe(Ogre::SceneNode* owner, const std::string& tag, const std::string& destroy = "",
                          const std::string& deactivate = "")
    {
        return script(owner, "Probe", {{"tag", tag}, {"destroy", destroy}, {"deactivate", deactivate}});
    }
    // The calls the probes noted since the last clear.
    std::string calls()
    {
        // Log is a static method, hence the null object. A managed exception becomes the text
        // "<exception>", which equals no expected log, so the comparison fails visibly. Reading
        // does not clear the log; a test that checks twice calls clearCalls in between.
        MonoClass* probeClass = runtime->findScriptClass("Probe");
        MonoObject* exception = nullptr;
        MonoObject* text = mono_runtime_invoke(mono_class_get_method_from_name(probeClass, "Log", 0), nullptr, nullptr,
                                               &exception);
        return exception ? "<exception>" : ManagedCalls::toUtf8(reinterpret_cast<MonoString*>(text));
    }
    void clearCalls()
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(runtime->findScriptClass("Probe"), "Clear", 0), nullptr,
                            nullptr, &exception);
    }
    bool exists(const std::string& name) const { return engine.sceneManager->hasSceneNode(name); }

    // The host is built from the project's path, so the folder has to be declared first. Members
    // are destroyed in reverse order, which also ends the host before its folder goes.
    TempFolder project{"orvik-calls"};
    EngineTestHost host{project.path()};
    ScriptRuntime* runtime = nullptr;
    Ogre::SceneNode* root = nullptr;
};
}

TEST_F(ScriptCalls, startReachesEachScriptOnceAndALongerNameEveryTime)
{
    Ogre::SceneNode* a = node("A");
    probe(a, "a");
    probe(node("B", a), "b");
    // The first send marks both scripts as started, so the second adds nothing. The name has to
    // match exactly: "StartLate" merely begins with "Start" and goes out both times, giving 2
    // scripts x 2 sends = 4 entries. A parent's script comes before its child's.
    runtime->callMethodInAllScripts("Start", nullptr, "");
    runtime->callMethodInAllScripts("Start", nullptr, "");
    EXPECT_EQ(calls(), "a.Start;b.Start;");
    clearCalls();
    runtime->callMethodInAllScripts("StartLate", nullptr, "");
    runtime->callMethodInAllScripts("StartLate", nullptr, "");
    EXPECT_EQ(calls(), "a.StartLate;b.StartLate;a.StartLate;b.StartLate;");
    // Sent to one node, "Start" neither looks at nor sets the started flag.
    ScriptInstance* late = probe(node("C"), "c");
    runtime->callMethodInNode(asGameObject(late->owner), "Start", "", nullptr, "");
    EXPECT_FALSE(late->started);
}

// Runs a table of small scenes through one fixture. The build and send functions run in the loop
// at the end, after the scene of the case before has been removed, so the cases can reuse the one
// engine without seeing each other's nodes.
TEST_F(ScriptCalls, theEdgeCasesOfTheTraversals)
{
    struct Case
    {
        const char* what;
        std::function<void()> build;
        // Sends the calls; the default sends "Act" to every script.
        std::function<void()> send;
        // The whole log, in order: a missing call, an extra one or a changed order all fail the
        // case.
        std::string calls;
        // Names that must no longer be in the scene after the send, and below it those that must
        // still be there.
        std::vector<std::string> gone;
        std::vector<std::string> kept;
    };
    auto all = [this] { runtime->callMethodInAllScripts("Act", nullptr, ""); };
    const std::vector<Case> cases = {
        {"a disabled script and the scripts of an inactive node get nothing; the inactive node's children do",
         [this] {
             probe(node("On"), "on");
             // The enabled flag belongs to one script, the active flag further down to a node.
             // Both keep "Act" away, but neither stops the traversal from going on to other nodes.
             probe(node("Disabled"), "disabled")->enabled = false;
             Ogre::SceneNode* off = node("Off");
             probe(off, "off");
             probe(node("Child", off), "child");
             asGameObject(off)->active = false; // its own flag only; the child stays active
         },
         all, "on.Act;child.Act;", {}, {"On", "Disabled", "Off", "Child"}},
        {"a script that destroys a later sibling: it is destroyed at once and skipped",
         [this] {
             // The queue is emptied right after first's call and not at the end of the traversal.
             // That is why second.OnDestroy stands before third.Act, and why there is no
             // second.Act.
             probe(node("First"), "first", "Second");
             probe(node("Second"), "second");
             probe(node("Third"), "third");
         },
         all, "first.Act;second.OnDestroy;third.Act;", {"Second"}, {"First", "Third"}},
        {"a script that destroys its own node: the node's other scripts and its children are not visited",
         [this] {
             // The traversal is inside Self's own script list when Self goes away, so it must not
             // touch that list or the child list again. The sibling and the child get OnDestroy
             // without ever having had "Act".
             Ogre::SceneNode* self = node("Self");
             probe(self, "self", "Self");
             probe(self, "sibling");
             probe(node("Below", self), "below");
             probe(node("After"), "after");
         },
         all, "self.Act;self.OnDestroy;sibling.OnDestroy;below.OnDestroy;after.Act;", {"Self", "Below"}, {"After"}},
        {"a script that destroys its parent: none of the parent's subtree is visited afterwards",
         [this] {
             // Here the node to go lies above the one being visited. After killer's call the
             // traversal has to leave Parent's child list, skip Next and Grandchild, and carry on
             // in the root's list with Uncle. OnDestroy runs from the parent downwards, with the
             // children in their order.
             Ogre::SceneNode* parent = node("Parent");
             probe(parent, "parent");
             probe(node("Killer", parent), "killer", "Parent");
             Ogre::SceneNode* next = node("Next", parent);
             probe(next, "next");
             probe(node("Grandchild", next), "grandchild");
             probe(node("Uncle"), "uncle");
         },
         all,
         "parent.Act;killer.Act;parent.OnDestroy;killer.OnDestroy;next.OnDestroy;grandchild.OnDestroy;uncle.Act;",
         {"Parent", "Killer", "Next", "Grandchild"}, {"Uncle"}},
        {"a script deep down that destroys an ancestor two levels up",
         [this] {
             // Top and Middle carry no scripts but are still walked through. Deep's call removes
             // two levels that the traversal is in the middle of, so it has to give up both child
             // lists and go on at TopSibling.
             Ogre::SceneNode* top = node("Top");
             Ogre::SceneNode* middle = node("Middle", top);
             probe(node("Deep", middle), "deep", "Top");
             probe(node("MiddleSibling", top), "middleSibling");
             probe(node("TopSibling"), "topSibling");
         },
         all, "deep.Act;deep.OnDestroy;middleSibling.OnDestroy;topSibling.Act;", {"Top", "Middle", "Deep"},
         {"TopSibling"}},
        {"a node queued twice, and a node queued after its ancestor, are destroyed once",
         [this] {
             // The queue holds Victim, Victim, Leaf. Destroying the first entry takes Leaf along,
             // so the other two point to nodes that are gone and have to be dropped without being
             // touched. One OnDestroy per script shows that they were.
             probe(node("Queuer"), "queuer", "Victim,Victim,Leaf");
             Ogre::SceneNode* victim = node("Victim");
             probe(victim, "victim");
             probe(node("Leaf", victim), "leaf");
         },
         all, "queuer.Act;victim.OnDestroy;leaf.OnDestroy;", {"Victim", "Leaf"}, {"Queuer"}},
        {"a script that deactivates its own node stops the node's remaining scripts",
         [this] {
             // Deactivating is not destroying: rest gets neither "Act" nor OnDestroy and the node
             // stays. The active state therefore has to be checked again between two scripts of
             // one node, not just on arrival at it.
             Ogre::SceneNode* quitter = node("Quitter");
             probe(quitter, "quitter", "", "Quitter");
             probe(quitter, "rest");
             probe(node("Later"), "later");
         },
         all, "quitter.Act;later.Act;", {}, {"Quitter"}},
        {"without a scene path nothing is called",
         [this] { probe(node("Idle"), "idle", "Idle"); },
         [this] {
             // Tries both ways of sending. The probe names its own node for destruction, so a call
             // that slipped through would show in the log and in the missing node. The path is set
             // again for the cases that follow; any non-empty text will do.
             engine.currentScenePath.clear();
             runtime->callMethodInAllScripts("Act", nullptr, "");
             runtime->callMethodInNode(engine.sceneManager->getSceneNode("Idle"), "Act", "", nullptr, "");
             engine.currentScenePath = "Open.scene";
         },
         "", {}, {"Idle"}},
        {"one node: its enabled scripts in order, and a script destroying the node ends the calls",
         [this] {
             // A disabled script is passed over for "Act" but still hears of its destruction, so
             // skipped shows up in the second half of the log. The script never comes after ender
             // in the list and gets OnDestroy alone.
             Ogre::SceneNode* one = node("One");
             probe(one, "skipped")->enabled = false;
             probe(one, "first");
             probe(one, "ender", "One");
             probe(one, "never");
         },
         [this] { runtime->callMethodInNode(engine.sceneManager->getSceneNode("One"), "Act", "", nullptr, ""); },
         "first.Act;ender.Act;skipped.OnDestroy;first.OnDestroy;ender.OnDestroy;never.OnDestroy;", {"One"}, {}},
        {"one node by class name: its first script of that class only",
         [this] {
             // The first send picks out the script in the middle and logs other.Act. The second
             // matches two Probe scripts and stops at the one added first, so second is absent
             // from the log.
             Ogre::SceneNode* mixed = node("Mixed");
             probe(mixed, "probe");
             script(mixed, "OtherProbe");
             probe(mixed, "second");
         },
         [this] {
             runtime->callMethodInNode(engine.sceneManager->getSceneNode("Mixed"), "Act", "OtherProbe", nullptr, "");
             runtime->callMethodInNode(engine.sceneManager->getSceneNode("Mixed"), "Act", "Probe", nullptr, "");
         },
         "other.Act;probe.Act;", {}, {"Mixed"}},
        {"an inactive node gets nothing sent to it",
         [this] {
             Ogre::SceneNode* asleep = node("Asleep");
             probe(asleep, "asleep");
             asGameObject(asleep)->setEnabled(false, true, false, true);
         },
         [this] { runtime->callMethodInNode(engine.sceneManager->getSceneNode("Asleep"), "Act", "", nullptr, ""); },
         "", {}, {"Asleep"}},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // Empties the scene but leaves the root usable, as node() goes on creating children under
        // it. Scripts left over from the previous case log their OnDestroy here, so the log is
        // cleared after this step and not before.
        engine.destroySceneNode(root);
        clearCalls();
        entry.build();
        entry.send();
        EXPECT_EQ(calls(), entry.calls);
        for (const std::string& name : entry.gone)
            EXPECT_FALSE(exists(name)) << name;
        for (const std::string& name : entry.kept)
            EXPECT_TRUE(exists(name)) << name;
        // Both lists hold plain node pointers. An entry left behind would point to a destroyed
        // node in the next traversal.
        EXPECT_TRUE(runtime->pendingDestroyNodes.empty());
        EXPECT_TRUE(runtime->destroyedNodes.empty()) << "emptied when the traversal ends";
    }
}

TEST_F(ScriptCalls, anUnknownClassNameCallsAndFlushesNothing)
{
    Ogre::SceneNode* holder = node("Holder");
    probe(holder, "holder");
    Ogre::SceneNode* queued = node("Queued");
    runtime->pendingDestroyNodes.push_back(queued);
    // An unknown class ends the call before the queue is looked at, so a node queued earlier stays
    // both in the scene and in the queue.
    runtime->callMethodInNode(holder, "Act", "NoSuchScript", nullptr, "");
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(exists("Queued"));
    ASSERT_EQ(runtime->pendingDestroyNodes.size(), 1u);
    // A known one calls and then flushes.
    runtime->callMethodInNode(holder, "Act", "Probe", nullptr, "");
    // Queued has no script, so its destruction leaves no trace in the log; the checks below show
    // it instead. The flush also covers nodes that were queued before the call began.
    EXPECT_EQ(calls(), "holder.Act;");
    EXPECT_FALSE(exists("Queued"));
    EXPECT_TRUE(runtime->pendingDestroyNodes.empty());
}

TEST_F(ScriptCalls, sendingToAListOfNodesSkipsAndDropsTheOnesThatAnEarlierCallDestroyed)
{
    Ogre::SceneNode* first = node("First");
    probe(first, "first", "Second");
    Ogre::SceneNode* second = node("Second");
    probe(second, "second");
    Ogre::SceneNode* third = node("Third");
    probe(third, "third");
    std::vector<Ogre::SceneNode*> nodes = {first, second, third};
    // The vector is changed in place: {first, second, third} comes back as {first, third}. The
    // caller can keep using it, but its own variable second points to a destroyed node now and is
    // not used again.
    runtime->callMethodInNodes(nodes, "Act", nullptr, "");
    EXPECT_EQ(calls(), "first.Act;second.OnDestroy;third.Act;");
    EXPECT_EQ(nodes, (std::vector<Ogre::SceneNode*>{first, third}));
}

TEST_F(ScriptCalls, getScriptMethodsListsWhatTheScriptClassesDeclareThemselvesButTheEngineMethods)
{
    // A null node is allowed and gives an empty list.
    EXPECT_TRUE(runtime->getScriptMethods(nullptr).empty());
    Ogre::SceneNode* menu = node("Menu");
    script(menu, "MenuScript");
    using Methods = std::vector<std::pair<std::string, std::string>>;
    // The pairs hold the class name and then the method name.
    EXPECT_EQ(runtime->getScriptMethods(menu), (Methods{{"MenuScript", "OnPlay"}}));
    // Two scripts of one class list theirs twice; a script without an object lists nothing.
    script(menu, "MenuScript");
    ScriptInstance* uncompiled = script(menu, "NotCompiledScript");
    EXPECT_EQ(uncompiled->managedObject, nullptr);
    // The list is built per script instance and does not merge equal entries, so two MenuScript
    // instances give the same pair twice.
    EXPECT_EQ(runtime->getScriptMethods(menu), (Methods{{"MenuScript", "OnPlay"}, {"MenuScript", "OnPlay"}}));
    // Whatever their parameters, access or static-ness; inherited ones are not listed.
    Ogre::SceneNode* other = node("Other");
    script(other, "OtherProbe");
    EXPECT_EQ(runtime->getScriptMethods(other),
              (Methods{{"OtherProbe", "Act"}, {"OtherProbe", "Helper"}, {"OtherProbe", "Hidden"}}));
}

TEST_F(ScriptCalls, aManagedExceptionInACallIsReportedAndTheTraversalGoesOn)
{
    std::vector<std::pair<int, std::string>> lines;
    runtime->logSink = [&](int type, const std::string& text) { lines.emplace_back(type, text); };
    // The failing script's node is created first and so visited first; after.Act in the log then
    // shows that the traversal survived the exception.
    script(node("Failing"), "FailingScript");
    probe(node("After"), "after");
    runtime->callMethodInAllScripts("Act", nullptr, "");
    EXPECT_EQ(calls(), "after.Act;");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, ScriptRuntime::LogError);
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // a prefix. It pins the exception's type and message and leaves open what follows them.
    EXPECT_EQ(lines[0].second.rfind("Exception: System.InvalidOperationException\nAct fails on purpose\n", 0), 0u)
        << lines[0].second;
}

TEST_F(ScriptCalls, theEditorsFramesRunNoScriptAndTheRuntimesSendTheFrameMethods)
{
    probe(node("Framed"), "framed");
    // Three frames rather than one, so that a method sent from the second frame on would show up
    // as well.
    for (int frame = 0; frame < 3; ++frame)
        host.renderFrame();
    EXPECT_EQ(calls(), "") << "in the editor no script method runs per frame";

    engine.runMode = Engine::RuntimeMode;
    host.renderFrame();
    engine.runMode = Engine::EditorMode;
    // One frame sends the three methods in this order, OnGUI before BeginFrame.
    EXPECT_EQ(calls(), "framed.OnGUI;framed.BeginFrame;framed.EndFrame;");
}

TEST_F(ScriptCalls, aSceneBuiltInTheRuntimeStartsItsScriptsAfterTheirSavedValues)
{
    SScene scene;
    for (const char* name : {"Starter", "Quiet"})
    {
        SEmpty record;
        record.objectType = SceneObjectType::Empty;
        record.name = record.alias = name;
        // The name Ogre gives to its root scene node, so both records become top-level nodes.
        record.parentName = "Ogre/SceneRoot";
        record.scale = SVector3{1.0f, 1.0f, 1.0f};
        record.rotation = SQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
        SMonoScript stored;
        stored.className = "Probe";
        SMonoFieldInfo tag;
        tag.name = "tag";
        tag.typeName = "System.String";
        // The value differs per node and appears in the log as the tag. A Start sent before the
        // saved fields were applied would be logged without "savedStarter" or "savedQuiet".
        tag.stringValue = std::string("saved") + name;
        stored.fields = {tag};
        record.scripts = {stored};
        scene.empties.push_back(record);
    }
    const std::string scenePath = project.path() + "Assets/Started.scene";
    writeSceneFile(scenePath, scene);
    const std::string prefabPath = project.path() + "Assets/Started.prefab";
    SScene prefab;
    // The prefab holds Starter alone, so loading it adds a third script to the two of the scene.
    prefab.empties.push_back(scene.empties.front());
    writeSceneFile(prefabPath, prefab);

    ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scenePath));
    EXPECT_EQ(calls(), "") << "the editor's scene build sends nothing";
    ASSERT_NE(SceneSerializer().LoadPrefab(engine.sceneManager, prefabPath, false), nullptr);
    EXPECT_EQ(calls(), "") << "nor does its prefab loader";

    engine.runMode = Engine::RuntimeMode;
    // This load replaces what the editor part left behind: Starter and Quiet from the scene plus
    // Starter from the prefab, hence three OnDestroy entries. Only then do the two new scripts
    // start.
    ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scenePath));
    // The scripts of the scene it replaces (with the prefab's) go first; the new ones start with their saved tags.
    EXPECT_EQ(calls(), "savedStarter.OnDestroy;savedQuiet.OnDestroy;savedStarter.OnDestroy;"
                       "savedStarter.Start;savedQuiet.Start;");
    clearCalls();
    // In the runtime a prefab's script starts as part of the load as well, and the scripts already
    // in the scene are not started again.
    ASSERT_NE(SceneSerializer().LoadPrefab(engine.sceneManager, prefabPath, false), nullptr);
    EXPECT_EQ(calls(), "savedStarter.Start;");
}

TEST_F(ScriptCalls, aClipEndAnswerThatDestroysAnotherAnimatedNodeSkipsThatNodesClipEnd)
{
    // Clips built as a model import would: one unit per frame over (end - start + 1) frames.
    setAnimationClipLoader([](AnimationList& list, const AnimationData& clip, const std::string& name) {
        Ogre::SceneManager* manager = list.parent->getCreator();
        // Walk is added below with frames 0 to 2, which gives a length of 2 - 0 + 1 = 3. The two
        // key frames mark its start and end and move nothing, as the test needs just the clip's
        // end.
        const float length = static_cast<float>(clip.endFrame - clip.startFrame + 1);
        Ogre::NodeAnimationTrack* track = manager->createAnimation(name, length)->createNodeTrack(0, list.parent);
        track->createNodeKeyFrame(0.0f);
        track->createNodeKeyFrame(length);
        manager->createAnimationState(name);
    });
    engine.runMode = Engine::RuntimeMode;
    std::vector<std::string> ended;
    // Answers the way a script's CallOnEnded that destroys a game object does: the destroy is flushed after it.
    engine.animationEndedCallback = [&](AnimationList& list, const std::string& clip) {
        // Recorded before the destroy, so that the list shows which clip ends were reported at
        // all.
        ended.push_back(list.parent->getName() + ":" + clip);
        if (list.parent->getName() == "First")
            runtime->pendingDestroyNodes.push_back(engine.sceneManager->getSceneNode("Second"));
        // Destroys Second while updateAnimations is still working through the nodes. Second's clip
        // has reached its end too, and its report has to be dropped because the node is gone.
        runtime->flushPendingDestroys();
    };
    for (const char* name : {"First", "Second"})
    {
        Ogre::SceneNode* walker = node(name);
        auto* list = new AnimationList(walker);
        // No model file is written for this path; the loader set above builds the clip.
        list->addAnimation("Walk", "Models/hero.fbx", 0, 2, false, 1.0f);
        asGameObject(walker)->addComponent(list);
        engine.playAnimation(walker, "Walk", true, 0.0f, 2, 2, 2);
    }
    engine.updateAnimations(root, 1.0f); // both clips reach their end in this frame
    // The callback refers to the local variable ended, and the engine outlives this test, so it
    // has to be taken off before the function returns.
    engine.animationEndedCallback = nullptr;
    setAnimationClipLoader({});
    EXPECT_EQ(ended, (std::vector<std::string>{"First:Walk"}));
    EXPECT_FALSE(exists("Second"));
}
