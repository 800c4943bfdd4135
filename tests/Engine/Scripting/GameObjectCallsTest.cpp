/*
 * Drives the managed calls for game objects, scripts and prefabs and checks their effect on the
 * native nodes. Most lookups go through the static methods of CoreApi.Lookups, and properties are
 * called directly on a twin. Test scripts note their start in a shared managed log, which notes()
 * reads back to prove which ones started and how often. Destroying a node is queued until the
 * runtime is told to flush, whereas destroying a component takes effect within the call.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/GUI/UIElement.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <OgreMath.h>
#include <mono/metadata/class.h>

namespace
{
class GameObjectCalls : public ScriptApiTest
{
protected:
    // Hides the base class's function of the same name and gives the managed object instead of the
    // ScriptInstance. Tests that need the instance, to set enabled or read started, name
    // ScriptApiTest::script explicitly.
    MonoObject* script(Ogre::SceneNode* owner, const std::string& className)
    {
        return ScriptApiTest::script(owner, className)->managedObject;
    }
    MonoString* managed(const std::string& text) { return API::toManagedText(text); }
    std::string notes() { return text(callStatic("CoreApi.Notes", "Log")); }
    // The component is handed over to the node through addComponent, and no test deletes the
    // returned pointer itself.
    RigidBody* addBody(GameObject* owner)
    {
        auto* body = new RigidBody(owner);
        owner->addComponent(body);
        return body;
    }
};
}

TEST_F(GameObjectCalls, tagsAndLayersAreNamesOfTheProjectsJoinedLists)
{
    // Index 0 is the built-in name and the project's entries follow it, so "Player" is 1 and
    // "Enemy" is 2. For layers, "Default" is 0 and "Water" is 1.
    projectSettings->tags = {"Player", "Enemy"};
    projectSettings->layers = {"Water"};
    GameObject* crate = node("Crate");
    MonoObject* twin = crate->gameObjectTwin;
    struct Case
    {
        const char* what;
        int tagBefore;
        const char* setTag; // null: not set
        int tagAfter;
        const char* tagRead;
    };
    const Case cases[] = {
        {"index 0", 0, nullptr, 0, "Untagged"},
        {"an entry of the project's list", 2, nullptr, 2, "Enemy"},
        {"an index beyond the list", 7, nullptr, 7, "Untagged"},
        {"a negative index", -1, nullptr, -1, "Untagged"},
        {"\"Untagged\" sets 0", 2, "Untagged", 0, "Untagged"},
        {"a project tag", 0, "Player", 1, "Player"},
        {"another letter case changes nothing", 2, "player", 2, "Enemy"},
        {"an unknown name changes nothing", 1, "Boss", 1, "Player"},
        {"an empty name changes nothing", 1, "", 1, "Player"},
    };
    for (const Case& c : cases)
    {
        // Written straight to the native field, past the setter, because this is how an index
        // beyond the list or below zero gets in.
        crate->tag = c.tagBefore;
        if (c.setTag)
            callOn(twin, "set_tag", {managed(c.setTag)});
        // A bad index is left stored as 7 or -1 and reads as "Untagged"; neither reading nor a
        // refused name repairs it.
        EXPECT_EQ(crate->tag, c.tagAfter) << c.what;
        EXPECT_EQ(text(callOn(twin, "get_tag")), c.tagRead) << c.what;
    }
    // A null name counts as empty.
    callOn(twin, "set_tag", {nullptr});
    // The 1 is left over from the last row, so the null name changed nothing.
    EXPECT_EQ(crate->tag, 1);

    // With one project layer the valid indexes are 0 and 1, so 5 lies outside and reads as the
    // built-in name.
    crate->layer = 5;
    EXPECT_EQ(text(callOn(twin, "get_layer")), "Default");
    callOn(twin, "set_layer", {managed("Water")});
    EXPECT_EQ(crate->layer, 1);
    EXPECT_EQ(text(callOn(twin, "get_layer")), "Water");
    callOn(twin, "set_layer", {managed("Default")});
    EXPECT_EQ(crate->layer, 0);
    callOn(twin, "set_layer", {managed("water")});
    // Had the letter case been ignored, this would be 1 again.
    EXPECT_EQ(crate->layer, 0);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(GameObjectCalls, namesAndLookupsByNameGiveTheTwinsOrNull)
{
    // Both nodes share the alias "Crate" and differ in their OGRE names, so each lookup shows
    // which of the two names it goes by. With a shared alias, the node made first is the one
    // found.
    GameObject* first = node("Crate_1");
    first->setAlias("Crate");
    GameObject* second = node("Crate_2");
    second->setAlias("Crate");
    MonoObject* onFirst = script(first, "OtherScript");
    EXPECT_EQ(callStatic("CoreApi.Lookups", "Find", {managed("Crate")}), first->gameObjectTwin);
    EXPECT_EQ(callStatic("CoreApi.Lookups", "Find", {managed("Crate_2")}), nullptr); // an OGRE name, not an alias
    EXPECT_EQ(callStatic("CoreApi.Lookups", "Find", {managed("")}), nullptr);
    EXPECT_EQ(callStatic("CoreApi.Lookups", "Find", {nullptr}), nullptr);
    // The other way round from Find: the OGRE name is matched and the alias is not.
    EXPECT_EQ(callStatic("CoreApi.Lookups", "FindUnique", {managed("Crate_2")}), second->gameObjectTwin);
    EXPECT_EQ(callStatic("CoreApi.Lookups", "FindUnique", {managed("Crate")}), nullptr);
    // The empty alias is not asked for: the scene manager would refuse it with an exception.
    EXPECT_TRUE(log.lines.empty()) << log.all();

    // The name a script sees is the alias, while uniqueName is the name in the scene manager.
    EXPECT_EQ(text(callOn(first->gameObjectTwin, "get_name")), "Crate");
    EXPECT_EQ(text(callOn(first->gameObjectTwin, "get_uniqueName")), "Crate_1");
    EXPECT_EQ(callOn(first->gameObjectTwin, "get_transform"), first->transformTwin);
    // A script answers with the names and twins of the node that carries it.
    EXPECT_EQ(text(callOn(onFirst, "get_name")), "Crate");
    EXPECT_EQ(text(callOn(onFirst, "get_uniqueName")), "Crate_1");
    EXPECT_EQ(callOn(onFirst, "get_gameObject"), first->gameObjectTwin);
    EXPECT_EQ(callOn(onFirst, "get_transform"), first->transformTwin);
}

TEST_F(GameObjectCalls, findingByTypeWalksTheActiveSceneAndPrefersComponents)
{
    // Below a disabled parent only.
    GameObject* parent = node("Parent");
    GameObject* hidden = node("Hidden", parent);
    MonoObject* hiddenScript = script(hidden, "StartingScript");
    // Switching off the parent alone is enough to hide the child from the searches that leave out
    // inactive objects.
    parent->setEnabled(false, true, false, true);
    bool yes = true, no = false;
    EXPECT_EQ(callStatic("CoreApi.Lookups", "FindStarting", {&no}), nullptr);
    EXPECT_EQ(callStatic("CoreApi.Lookups", "FindStarting", {&yes}), hiddenScript);

    // One node with a component and a script of the class asked for.
    GameObject* both = node("Both");
    // The component and the script on this node both match the class asked for below, so the
    // results show which comes first.
    RigidBody* body = addBody(both);
    MonoObject* bothScript = script(both, "StartingScript");
    // The single search gives the component, not the script beside it. The hidden node made
    // earlier is passed over.
    EXPECT_EQ(callStatic("CoreApi.Lookups", "FindComponent", {&no}), body->managedObject);
    MonoObject* all = callStatic("CoreApi.Lookups", "FindComponents", {&no});
    // The text before the colon is the array's element class, and the names after it are the
    // classes of the elements in order.
    EXPECT_EQ(text(callStatic("CoreApi.Lookups", "Describe", {all})), "Component:Rigidbody,StartingScript,");
    EXPECT_EQ(mono_array_get(reinterpret_cast<MonoArray*>(all), MonoObject*, 1), bothScript);
    // With the inactive ones, depth first: the hidden node's script comes first.
    all = callStatic("CoreApi.Lookups", "FindComponents", {&yes});
    EXPECT_EQ(text(callStatic("CoreApi.Lookups", "Describe", {all})),
              "Component:StartingScript,Rigidbody,StartingScript,");
    // A disabled component is skipped without the inactive ones; the array has the asked element class.
    body->setEnabled(false);
    // An empty result is still an array of the asked type and not null, hence the bare
    // "Rigidbody:".
    EXPECT_EQ(text(callStatic("CoreApi.Lookups", "Describe", {callStatic("CoreApi.Lookups", "FindRigidbodies")})),
              "Rigidbody:");
    body->setEnabled(true);
    EXPECT_EQ(text(callStatic("CoreApi.Lookups", "Describe", {callStatic("CoreApi.Lookups", "FindRigidbodies")})),
              "Rigidbody:Rigidbody,");
}

TEST_F(GameObjectCalls, scriptsByClassAreExactOnGameObjectsAndByDerivationOnScripts)
{
    GameObject* owner = node("Owner");
    // Added before the StartingScript, so a search that simply took the first script on the node
    // would be caught.
    MonoObject* other = script(owner, "OtherScript");
    MonoObject* starting = script(owner, "StartingScript");
    MonoObject* go = owner->gameObjectTwin;
    struct Case
    {
        const char* className;
        MonoObject* fromScript;
        MonoObject* fromObject;
    };
    // The first row separates the two rules: asked from a script, "BaseScript" finds the
    // StartingScript that derives from it, while asked from the game object the name must match
    // exactly and nothing is found. Unknown and empty names give null on both sides.
    const Case cases[] = {
        {"BaseScript", starting, nullptr},
        {"StartingScript", starting, starting},
        {"OtherScript", other, other},
        {"NoSuchScript", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(callStatic("CoreApi.Lookups", "ByNameFromScript", {other, managed(c.className)}), c.fromScript)
            << c.className;
        EXPECT_EQ(callStatic("CoreApi.Lookups", "ByNameFromObject", {go, managed(c.className)}), c.fromObject)
            << c.className;
    }
    // The lookups by type show the same split as the "BaseScript" row.
    EXPECT_EQ(callStatic("CoreApi.Lookups", "ByTypeFromScript", {other}), starting);
    EXPECT_EQ(callStatic("CoreApi.Lookups", "ByTypeFromObject", {go}), nullptr);

    // Components by class name, and the rigid body's own getters.
    EXPECT_EQ(callStatic("CoreApi.Lookups", "RigidbodyOf", {other}), nullptr);
    EXPECT_EQ(callOn(other, "get_rigidbody"), nullptr);
    EXPECT_EQ(callOn(go, "get_rigidbody"), nullptr);
    RigidBody* body = addBody(owner);
    EXPECT_EQ(callStatic("CoreApi.Lookups", "RigidbodyOf", {other}), body->managedObject);
    EXPECT_EQ(callOn(other, "get_rigidbody"), body->managedObject);
    EXPECT_EQ(callOn(go, "get_rigidbody"), body->managedObject);
    EXPECT_EQ(callOn(body->managedObject, "get_gameObject"), go);
    bool off = false;
    callOn(body->managedObject, "set_enabled", {&off});
    // The managed property writes through to the native flag.
    EXPECT_FALSE(body->enabled);
    EXPECT_FALSE(asBool(callOn(body->managedObject, "get_enabled")));
    // Getters for things the node does not carry give null and do not throw.
    EXPECT_EQ(callOn(other, "get_animation"), nullptr);
    EXPECT_EQ(callOn(go, "get_audioSource"), nullptr);
    EXPECT_EQ(callOn(go, "get_navMeshAgent"), nullptr);
    EXPECT_EQ(callOn(go, "get_attachedObject"), nullptr);
    // A user-interface element is reached through its own twin, as entities and cameras are.
    auto* label = static_cast<UIElement*>(
        engine.sceneManager->createMovableObject("OwnerLabel", UITextFactory::FACTORY_TYPE_NAME));
    owner->attachObject(label);
    // Fatal, because two null pointers would make the comparison below pass without proving
    // anything.
    ASSERT_NE(label->twin, nullptr);
    EXPECT_EQ(callOn(go, "get_attachedObject"), label->twin);
}

TEST_F(GameObjectCalls, enablingAnObjectStartsItsScriptsOnceAndRespectsItsParent)
{
    GameObject* parent = node("Parent");
    GameObject* child = node("Child", parent);
    // The child carries two enabled scripts and one disabled one, and a grandchild has a script
    // too. Two starts are thus the right count; three or four would mean that a disabled script or
    // a deeper node was included.
    script(child, "StartingScript");
    ScriptInstance* disabled = ScriptApiTest::script(child, "StartingScript");
    disabled->enabled = false;
    script(child, "StartingScript");
    ScriptApiTest::script(node("Grandchild", child), "StartingScript");
    // Switched off before anything has started, so that the managed call below is what starts the
    // scripts.
    child->setEnabled(false, true, false, true);
    bool yes = true, no = false;

    callStatic("CoreApi.Lookups", "SetObjectEnabled", {child->gameObjectTwin, &yes});
    EXPECT_TRUE(child->active);
    EXPECT_EQ(notes(), "Child.Start;Child.Start;"); // the enabled scripts of this node only
    // The object is on already, so enabling it again starts nothing.
    callStatic("CoreApi.Lookups", "SetObjectEnabled", {child->gameObjectTwin, &yes});
    EXPECT_EQ(notes(), "Child.Start;Child.Start;");
    EXPECT_FALSE(disabled->started);

    // Off only through its parent: its own flag stays, and it comes back with the parent.
    callStatic("CoreApi.Notes", "Clear");
    parent->setEnabled(false, true, false, true);
    // The child is inactive through its parent at this moment, and the request to switch it off is
    // ignored, not kept for later.
    callStatic("CoreApi.Lookups", "SetObjectEnabled", {child->gameObjectTwin, &no});
    EXPECT_TRUE(child->enabledSelf);
    EXPECT_TRUE(asBool(callOn(child->gameObjectTwin, "get_enabled")));
    parent->setEnabled(true, true, false, true);
    EXPECT_TRUE(child->active);
    // The scripts had started before the parent went off, and coming back does not start them
    // again.
    EXPECT_EQ(notes(), "");

    // Enabled while the parent is off: stored, not started.
    GameObject* late = node("Late", parent);
    script(late, "StartingScript");
    // The object's own flag is cleared before the parent goes off, so the call below has something
    // to change.
    late->setEnabled(false, true, false, true);
    parent->setEnabled(false, true, false, true);
    callStatic("CoreApi.Lookups", "SetObjectEnabled", {late->gameObjectTwin, &yes});
    // Two separate flags: the object's own wish is stored, while active also depends on the
    // parent.
    EXPECT_TRUE(late->enabledSelf);
    EXPECT_FALSE(late->active);
    EXPECT_EQ(notes(), "");
}

TEST_F(GameObjectCalls, enablingAScriptStartsItOnlyOnAnActiveNode)
{
    GameObject* off = node("Off");
    ScriptInstance* sleeping = ScriptApiTest::script(off, "StartingScript");
    sleeping->enabled = false;
    // The node goes off while its script is still disabled, so neither has had a chance to start
    // it.
    off->setEnabled(false, true, false, true);
    bool yes = true, no = false;
    callStatic("CoreApi.Lookups", "SetScriptEnabled", {sleeping->managedObject, &yes});
    EXPECT_TRUE(sleeping->enabled);
    // Being enabled and having started are kept apart: the first is stored at once, the second
    // needs an active node.
    EXPECT_FALSE(sleeping->started);
    EXPECT_EQ(notes(), "");

    GameObject* on = node("On");
    ScriptInstance* waiting = ScriptApiTest::script(on, "StartingScript");
    waiting->enabled = false;
    callStatic("CoreApi.Lookups", "SetScriptEnabled", {waiting->managedObject, &yes});
    EXPECT_TRUE(waiting->started);
    // Off and on again after the first start: the log below still holds a single entry, since a
    // script starts once.
    callStatic("CoreApi.Lookups", "SetScriptEnabled", {waiting->managedObject, &no});
    callStatic("CoreApi.Lookups", "SetScriptEnabled", {waiting->managedObject, &yes});
    EXPECT_EQ(notes(), "On.Start;");
    EXPECT_TRUE(asBool(callOn(waiting->managedObject, "get_enabled")));
}

TEST_F(GameObjectCalls, destroyingAnObjectWaitsForTheFlushAndAComponentGoesAtOnce)
{
    GameObject* by = node("By");
    MonoObject* byScript = script(by, "OtherScript");
    GameObject* target = node("Target");
    node("TargetChild", target);
    callStatic("CoreApi.Lookups", "DestroyObject", {byScript, target->gameObjectTwin});
    // The queue holds the target alone. Its child is not listed and disappears later as part of
    // the subtree.
    ASSERT_EQ(runtime->pendingDestroyNodes, std::vector<Ogre::SceneNode*>{target});
    // The node must survive the script call, so the calling script can go on using it until the
    // flush.
    EXPECT_TRUE(engine.sceneManager->hasSceneNode("Target"));
    runtime->flushPendingDestroys();
    EXPECT_FALSE(engine.sceneManager->hasSceneNode("Target"));
    EXPECT_FALSE(engine.sceneManager->hasSceneNode("TargetChild"));

    // A queued node that goes some other way first leaves the queue with it.
    GameObject* other = node("Other");
    callStatic("CoreApi.Lookups", "DestroyObject", {byScript, other->gameObjectTwin});
    engine.destroySceneNode(other);
    // Without this, the next flush would work on a node that is already destroyed.
    EXPECT_TRUE(runtime->pendingDestroyNodes.empty());

    RigidBody* body = addBody(by);
    MonoObject* twin = body->managedObject;
    // Pinned for the rest of the test, because the twin is used after its component is gone.
    const uint32_t keep = mono_gchandle_new(twin, 1);
    callStatic("CoreApi.Lookups", "DestroyComponent", {byScript, twin});
    // No flush in between: the component has left the node when the call returns.
    EXPECT_TRUE(by->components.empty());
    EXPECT_EQ(ManagedTwin::getAddress(twin, componentThisPtrField), nullptr);
    // The same twin again, now pointing nowhere: nothing happens.
    callStatic("CoreApi.Lookups", "DestroyComponent", {byScript, twin});
    // Properties of a twin without a component answer with false or null instead of failing.
    EXPECT_FALSE(asBool(callOn(twin, "get_enabled")));
    EXPECT_EQ(callOn(twin, "get_gameObject"), nullptr);
    mono_gchandle_free(keep);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(GameObjectCalls, aPrefabIsPlacedWhereTheScriptSaysAndBadPathsAreRefused)
{
    // Saved objects carry a movable object each, as the editor's empty objects do.
    GameObject* crate = node("Crate");
    crate->attachObject(engine.sceneManager->createMovableObject("CrateObject", EmptyObjectFactory::FACTORY_TYPE_NAME));
    // The saved position and turn differ from those asked for below, so a prefab that kept its
    // stored pose would fail.
    crate->setPosition(5, 6, 7);
    crate->setOrientation(Ogre::Quaternion(Ogre::Degree(45), Ogre::Vector3::UNIT_X));
    // The child shows that the whole subtree is saved and comes back with the root.
    GameObject* lid = node("Lid", crate);
    lid->attachObject(engine.sceneManager->createMovableObject("LidObject", EmptyObjectFactory::FACTORY_TYPE_NAME));
    lid->setPosition(0, 1, 0);
    FileSystemHelpers::createDirectory(engine.assetsPath + "Props", true);
    SceneSerializer().SavePrefab(crate, engine.assetsPath + "Props/Crate.prefab");
    ASSERT_TRUE(FileSystemHelpers::fileExists(engine.assetsPath + "Props/Crate.prefab"));

    API::Quaternion turn = API::fromOgre(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    float x = 1, y = 2, z = 3;
    // The path is relative to the assets folder, where the file was saved under the same name.
    MonoObject* made = callStatic("CoreApi.Lookups", "Instantiate", {managed("Props/Crate.prefab"), &x, &y, &z, &turn});
    GameObject* root = API::nodeOfGameObject(made);
    ASSERT_NE(made, nullptr) << log.all();
    ASSERT_NE(root, nullptr) << log.all();
    EXPECT_NE(root, crate);
    // World values are compared, with a small tolerance for rounding in the float arithmetic.
    EXPECT_TRUE(root->_getDerivedPosition().positionEquals(Ogre::Vector3(1, 2, 3), 1e-4f));
    EXPECT_TRUE(root->_getDerivedOrientation().equals(API::toOgre(turn), Ogre::Radian(1e-3f)));
    ASSERT_EQ(root->numChildren(), 1u);

    struct Refused
    {
        const char* path;
        const char* message;
    };
    // Kept in a named string because the table below stores just the pointer to its characters.
    const std::string outside = project.path() + "x.prefab";
    // Each row fails for another reason or by another route: a step up, an absolute path, a wrong
    // ending, a file that is not there. No Crate.scene is written either, yet its message is about
    // the ending, so that check comes before loading.
    const Refused refused[] = {
        {"../x.prefab", "is not inside the project's assets folder"},
        {outside.c_str(), "is not inside the project's assets folder"},
        {"Props/Crate.scene", "is not a .prefab file"},
        {"Props/Missing.prefab", "cannot be loaded"},
    };
    for (const Refused& r : refused)
    {
        // Emptied for each row, so a message left by an earlier path cannot satisfy the checks.
        log.lines.clear();
        EXPECT_EQ(callStatic("CoreApi.Lookups", "Instantiate", {managed(r.path), &x, &y, &z, &turn}), nullptr)
            << r.path;
        // Every refusal begins with the same words, and the next check looks for the reason that
        // belongs to the row.
        EXPECT_TRUE(log.contains("Prefab::INTERNAL_instantiate: the ", ScriptRuntime::LogError))
            << log.all();
        EXPECT_TRUE(log.contains(r.message, ScriptRuntime::LogError)) << r.path << log.all();
    }
}

TEST_F(GameObjectCalls, inTheGamesRunModeAPrefabsBodyStartsWhereTheRootIsPlaced)
{
    GameObject* crate = node("Crate");
    crate->attachObject(engine.sceneManager->createMovableObject("CrateObject", EmptyObjectFactory::FACTORY_TYPE_NAME));
    // Saved far from the place asked for below, so a body that started from the stored pose would
    // be noticed.
    crate->setPosition(5, 6, 7);
    auto* collider = new BoxCollider(crate);
    crate->addComponent(collider);
    collider->setSize(Ogre::Vector3(0.5f));
    addBody(crate);
    SceneSerializer().SavePrefab(crate, engine.assetsPath + "Crate.prefab");

    // Set after saving and before the prefab is placed, so that just the new copy is created in
    // run mode.
    engine.runMode = Engine::RuntimeMode;
    API::Quaternion turn = API::fromOgre(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Z));
    float x = -1, y = 2, z = -3;
    GameObject* root =
        API::nodeOfGameObject(callStatic("CoreApi.Lookups", "Instantiate", {managed("Crate.prefab"), &x, &y, &z, &turn}));
    ASSERT_NE(root, nullptr) << log.all();
    auto* body = dynamic_cast<RigidBody*>(root->getComponent(RigidBody::COMPONENT_TYPE));
    ASSERT_NE(body, nullptr);
    // The component alone is not enough: the physics body inside it must exist before its pose can
    // be read.
    ASSERT_NE(body->body, nullptr);
    // The pose is asked of the body and not of the node. A node moved after its body was made
    // could look right while the body still stood at (5, 6, 7).
    EXPECT_TRUE(body->getPosition().positionEquals(Ogre::Vector3(-1, 2, -3), 1e-4f)) << body->getPosition();
    EXPECT_TRUE(body->getRotation().equals(API::toOgre(turn), Ogre::Radian(1e-3f)));
}
