/*
 * Checks how field values move between saved records on a ScriptInstance and the fields of its
 * managed object. Most tests build nodes and scripts through the fixture, put records into
 * savedFields, have the runtime apply them, and then read the managed fields straight through
 * Mono, so a write is not judged by the runtime's own reading code. Putting a record into
 * savedFields changes nothing in the managed object until an apply call runs. Other tests take the
 * same values through an assembly reload, an unload, a scene file and a prefab. A record whose
 * field no longer fits is dropped, but a script without a compiled class keeps its records
 * untouched.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ScriptFieldInfo.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneManager.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace
{
// Mono searches the object's own class first and then its base classes. "baseCount" is therefore
// found from a FieldsScript object, and in HidingScript the derived field is found, not the base
// one. The name must exist, because callers pass the result on unchecked.
MonoClassField* fieldOf(MonoObject* object, const char* name)
{
    return mono_class_get_field_from_name(mono_object_get_class(object), name);
}

// Mono copies the raw field bytes into value, so T must have the size and layout of the field as
// currently compiled: int32_t for Int32, MonoBoolean for Boolean, a pointer for a reference. A
// wider field would write past the variable.
template <class T> T readField(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, fieldOf(object, name), &value);
    return value;
}

// "<null>" for a null string, so that null and empty differ.
std::string readString(MonoObject* object, const char* name)
{
    MonoString* text = readField<MonoString*>(object, name);
    if (!text)
        return "<null>";
    // Mono allocates this buffer and the caller has to release it with mono_free, so the text is
    // copied into result first.
    char* utf8 = mono_string_to_utf8(text);
    std::string result = utf8;
    mono_free(utf8);
    return result;
}

// Pass a count of 2, 3 or 4 to match the vector type. The buffer has room for four floats, the
// widest vector used here, and a larger count would read beyond it.
std::vector<float> readFloats(MonoObject* object, const char* name, int count)
{
    float values[4] = {};
    mono_field_get_value(object, fieldOf(object, name), values); // the vectors are plain sequential floats
    return std::vector<float>(values, values + count);
}

// Without a setter the record keeps the default value: an empty string, zero, or "Game Object
// [None]". The type name and the member that is set are not checked against each other, so tests
// can also build records that do not fit the script.
ScriptFieldInfo saved(const std::string& name, const std::string& typeName,
                      const std::function<void(ScriptFieldValue&)>& set = {})
{
    ScriptFieldInfo info;
    info.name = name;
    info.typeName = typeName;
    // Calling an empty std::function throws, so the default argument has to be skipped here.
    if (set)
        set(info.value);
    return info;
}

std::set<std::string> savedNames(const ScriptInstance& script)
{
    std::set<std::string> names;
    for (const auto& entry : script.savedFields)
        names.insert(entry.first);
    return names;
}

// The pointer points into the given vector. When the vector is a temporary, as in the calls below,
// use the result within the same expression. The first match wins if a name is listed twice, and
// the result is null if there is none.
const ScriptFieldInfo* findField(const std::vector<ScriptFieldInfo>& fields, const std::string& name)
{
    for (const ScriptFieldInfo& field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

// The default parent is the name Ogre gives its root scene node, so a record without an explicit
// parent sits at the top level of the scene.
SEmpty emptyRecord(const std::string& name, int orderIndex, const std::string& parent = "Ogre/SceneRoot")
{
    SEmpty record;
    record.objectType = SceneObjectType::Empty;
    record.name = name;
    record.alias = name;
    record.orderIndex = orderIndex;
    record.parentName = parent;
    record.scale = SVector3{1.0f, 1.0f, 1.0f};
    record.rotation = SQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    return record;
}

// Only the name and the type are filled in. The caller sets the value member, and may pick a type
// name that differs from the script's field to produce a stale record.
SMonoFieldInfo fieldRecord(const std::string& name, const std::string& typeName)
{
    SMonoFieldInfo info;
    info.name = name;
    info.typeName = typeName;
    return info;
}

// The engine on a fresh project whose game assembly is the test scripts, loaded into the engine's script host.
class ScriptFields : public ::testing::Test
{
protected:
    // The assembly has to be on disk before loadScripts runs. A failed ASSERT here keeps the test
    // body from running, so tests use runtime and root without checking them. Both pointers are
    // borrowed from the engine.
    void SetUp() override
    {
        gameAssembly = project.writeFile("Project/bin/Debug/MainAssembly.dll", readWholeFile(testScriptsFile()));
        ASSERT_TRUE(host.start()) << host.error;
        host.loadScripts();
        runtime = engine.scriptRuntime;
        ASSERT_TRUE(runtime->isLoaded());
        ASSERT_NE(runtime->mainImage, nullptr);
        root = engine.sceneManager->getRootSceneNode();
    }

    // Without a parent the node goes directly below the scene root. Ogre wants node names to be
    // unique within a scene manager, so each call in a test needs its own name.
    GameObject* addNode(const std::string& name, Ogre::SceneNode* parent = nullptr)
    {
        return asGameObject((parent ? parent : root)->createChildSceneNode(name));
    }
    // A script of that class on the node, with its managed object (none when the class is not compiled).
    ScriptInstance* addScript(GameObject* node, const std::string& className)
    {
        // The instance ends up in the node's list and no test deletes it.
        auto* script = new ScriptInstance(node);
        script->className = className;
        script->scriptClass = runtime->findScriptClass(className);
        // The class has to be assigned first: createInstance does nothing when scriptClass is
        // null, which is how an uncompiled class ends up without a managed object. Saved values
        // are not applied here, so the new object holds its initialisers' values.
        script->createInstance();
        node->scriptInstances.push_back(script);
        return script;
    }
    // Replaces the game assembly with another compile and runs the editor's reload sequence.
    void reloadWith(const std::string& assembly)
    {
        // The order matters. The classes are remembered while they are still loaded, the old
        // assemblies are unloaded before the file is replaced, and the saved values are applied
        // last because the recreated objects start with their initialisers' values.
        runtime->rememberScriptClasses();
        runtime->unloadAssemblies();
        project.writeFile("Project/bin/Debug/MainAssembly.dll", readWholeFile(assembly));
        // A game assembly that cannot be opened does not make this false; that failure shows up in
        // the log instead. A failed ASSERT leaves only this helper, and the calling test carries
        // on.
        ASSERT_TRUE(runtime->loadAssemblies());
        runtime->recreateScriptInstances();
        runtime->applyNodeScriptFields(root);
    }

    // The folder is declared before the host because the host takes its path. Members are
    // destroyed in reverse order, so the host is gone before the folder is.
    TempFolder project{"orvik-fields"};
    EngineTestHost host{project.path()};
    // Full path of the written assembly, kept because the load error names it.
    std::string gameAssembly;
    ScriptRuntime* runtime = nullptr;
    Ogre::SceneNode* root = nullptr;
};
}

TEST_F(ScriptFields, everyPublicInstanceFieldIsListedWithItsValueClassFirstThenItsBase)
{
    GameObject* target = addNode("Target");
    ScriptInstance* script = addScript(addNode("Holder"), "FieldsScript");
    ASSERT_NE(script->managedObject, nullptr);
    // For a reference field Mono takes the object pointer itself, not the address of a variable
    // that holds it.
    mono_field_set_value(script->managedObject, fieldOf(script->managedObject, "target"), target->gameObjectTwin);

    const std::vector<ScriptFieldInfo> fields = runtime->getScriptFields(script);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const ScriptFieldInfo& field : fields)
        listed.emplace_back(field.name, field.typeName);
    // The order is part of the check: the fields of FieldsScript come first and "baseCount" from
    // its base class comes last. The indexes used below follow this list.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"count", "System.Int32"},       {"speed", "System.Single"},        {"active", "System.Boolean"},
        {"title", "System.String"},      {"nothing", "System.String"},      {"target", "OrvikEngine.GameObject"},
        {"size", "OrvikEngine.Vector2"}, {"offset", "OrvikEngine.Vector3"}, {"tint", "OrvikEngine.Vector4"},
        {"ratio", "System.Double"},      {"baseCount", "System.Int32"}};
    EXPECT_EQ(listed, expected) << "static, constant, private, internal and protected fields are not listed";
    // The EXPECT above does not stop the test, so this guards the indexing that follows.
    ASSERT_EQ(fields.size(), expected.size());

    // Apart from the target assigned above, these values come from the field initialisers of
    // FieldsScript.
    EXPECT_EQ(fields[0].value.intValue, 5);
    EXPECT_FLOAT_EQ(fields[1].value.floatValue, 1.5f);
    EXPECT_TRUE(fields[2].value.boolValue);
    EXPECT_EQ(fields[3].value.stringValue, "hello");
    EXPECT_EQ(fields[4].value.stringValue, "") << "a null string reads as empty";
    EXPECT_EQ(fields[5].value.objectName, "Target");
    EXPECT_EQ(fields[6].value.vector2Value, Ogre::Vector2(1.0f, 2.0f));
    EXPECT_EQ(fields[7].value.vector3Value, Ogre::Vector3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(fields[8].value.vector4Value, Ogre::Vector4(6.0f, 7.0f, 8.0f, 9.0f));
    EXPECT_EQ(fields[10].value.intValue, 3);
    // Only the member of the field's own type is set; an unsupported type carries no value at all.
    const ScriptFieldValue defaults;
    EXPECT_EQ(fields[0].value.floatValue, defaults.floatValue);
    EXPECT_EQ(fields[0].value.objectName, defaults.objectName);
    EXPECT_EQ(fields[7].value.vector2Value, defaults.vector2Value);
    // The double field is listed with its name and type, but its value stays at the defaults
    // although the managed field itself holds 0.25.
    const ScriptFieldValue& ratio = fields[9].value;
    EXPECT_EQ(ratio.intValue, 0);
    EXPECT_EQ(ratio.floatValue, 0.0f);
    EXPECT_EQ(ratio.stringValue, "");
    EXPECT_EQ(ratio.objectName, "Game Object [None]");
}

// The managed field holds a twin object, not a node name. The name is found by looking for the
// node that owns the twin, so the outcome depends on where that node hangs.
TEST_F(ScriptFields, aGameObjectFieldNamesItsNodeOnlyWhenTheNodeIsInTheScene)
{
    ScriptInstance* script = addScript(addNode("Holder"), "FieldsScript");
    MonoClassField* target = fieldOf(script->managedObject, "target");
    EXPECT_EQ(findField(runtime->getScriptFields(script), "target")->value.objectName, "Game Object [None]");

    // Arguments are evaluated first, so Top is created, then Middle below it, then Deep. Three
    // levels show that the search goes beyond direct children.
    GameObject* deep = addNode("Deep", addNode("Middle", addNode("Top")));
    mono_field_set_value(script->managedObject, target, deep->gameObjectTwin);
    EXPECT_EQ(findField(runtime->getScriptFields(script), "target")->value.objectName, "Deep");

    // A node that is not below the scene's root is not found.
    GameObject* detached = asGameObject(engine.sceneManager->createSceneNode("Detached"));
    // The detached node does have a twin, so the "[None]" result below comes from its place
    // outside the scene and not from a null reference.
    ASSERT_NE(detached->gameObjectTwin, nullptr);
    mono_field_set_value(script->managedObject, target, detached->gameObjectTwin);
    EXPECT_EQ(findField(runtime->getScriptFields(script), "target")->value.objectName, "Game Object [None]");
    engine.sceneManager->destroySceneNode(detached);
}

// Two different cases give an empty list: no script at all, and a script whose class was not found
// and which therefore has no managed object.
TEST_F(ScriptFields, withoutAManagedObjectThereAreNoFields)
{
    EXPECT_TRUE(runtime->getScriptFields(nullptr).empty());
    ScriptInstance* missing = addScript(addNode("Holder"), "NotCompiledScript");
    EXPECT_EQ(missing->managedObject, nullptr);
    EXPECT_TRUE(runtime->getScriptFields(missing).empty());
}

TEST_F(ScriptFields, savedValuesOfEveryTypeAreWrittenIntoANewObject)
{
    GameObject* goal = addNode("Goal");
    ScriptInstance* script = addScript(addNode("Holder"), "FieldsScript");
    MonoObject* object = script->managedObject;
    ASSERT_NE(object, nullptr);

    // Pairs a record with the check of the field it should end up in. The checks capture object
    // and goal by reference and run only after all records have been applied in a single call.
    struct Case
    {
        ScriptFieldInfo saved;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {saved("count", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 9; }),
         [&] { EXPECT_EQ(readField<int32_t>(object, "count"), 9); }},
        {saved("speed", "System.Single", [](ScriptFieldValue& v) { v.floatValue = -2.5f; }),
         [&] { EXPECT_EQ(readField<float>(object, "speed"), -2.5f); }},
        {saved("active", "System.Boolean", [](ScriptFieldValue& v) { v.boolValue = false; }),
         [&] { EXPECT_EQ(readField<MonoBoolean>(object, "active"), 0); }},
        {saved("title", "System.String", [](ScriptFieldValue& v) { v.stringValue = "Grüße"; }),
         [&] { EXPECT_EQ(readString(object, "title"), "Grüße"); }},
        {saved("nothing", "System.String"),
         [&] { EXPECT_EQ(readString(object, "nothing"), "") << "an empty saved string replaces null"; }},
        {saved("target", "OrvikEngine.GameObject", [](ScriptFieldValue& v) { v.objectName = "Goal"; }),
         [&] { EXPECT_EQ(readField<MonoObject*>(object, "target"), goal->gameObjectTwin); }},
        {saved("size", "OrvikEngine.Vector2", [](ScriptFieldValue& v) { v.vector2Value = Ogre::Vector2(-1, 0.5f); }),
         [&] {
             // Exact comparison works because the floats are only copied, never calculated with;
             // the same holds for the two larger vectors.
             EXPECT_EQ(readFloats(object, "size", 2), (std::vector<float>{-1, 0.5f}));
         }},
        {saved("offset", "OrvikEngine.Vector3",
               [](ScriptFieldValue& v) { v.vector3Value = Ogre::Vector3(10, 20, 30); }),
         [&] {
             EXPECT_EQ(readFloats(object, "offset", 3), (std::vector<float>{10, 20, 30}));
         }},
        {saved("tint", "OrvikEngine.Vector4",
               [](ScriptFieldValue& v) { v.vector4Value = Ogre::Vector4(0.1f, 0.2f, 0.3f, 0.4f); }),
         [&] {
             EXPECT_EQ(readFloats(object, "tint", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
         }},
        {saved("ratio", "System.Double", [](ScriptFieldValue& v) { v.intValue = 1; }),
         [&] { EXPECT_EQ(readField<double>(object, "ratio"), 0.25) << "an unsupported type is never written"; }},
        {saved("baseCount", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 42; }),
         [&] { EXPECT_EQ(readField<int32_t>(object, "baseCount"), 42) << "a base-class field"; }},
    };
    // The map key repeats the record's own name, and the tests keep the two equal.
    for (const Case& c : cases)
        script->savedFields[c.saved.name] = c.saved;
    runtime->applyScriptFields(script);
    for (const Case& c : cases)
    {
        // Adds the field name to a failure message, since the checks share one loop.
        SCOPED_TRACE(c.saved.name);
        c.check();
    }
    // All eleven records remain, including "ratio": its type name matches the field, so it is kept
    // even though a double is not written.
    EXPECT_EQ(script->savedFields.size(), cases.size()) << "values that fit their fields are all kept";
    // No record was saved for this field, so it must still hold its initialiser's value.
    EXPECT_EQ(readField<int32_t>(object, "hidden"), 2);
}

// Four of the five records have no matching listed field: "count" is an Int32 but was saved as
// Single, "removed" does not exist, "shared" is static and "hidden" is not listed. Only "speed"
// agrees in name and type, so it alone is written and kept.
TEST_F(ScriptFields, aSavedValueWhoseFieldVanishedOrChangedTypeIsDroppedAndNotWritten)
{
    ScriptInstance* script = addScript(addNode("Holder"), "FieldsScript");
    script->savedFields["count"] = saved("count", "System.Single", [](ScriptFieldValue& v) { v.floatValue = 9.0f; });
    script->savedFields["removed"] = saved("removed", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 1; });
    script->savedFields["shared"] = saved("shared", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 7; });
    script->savedFields["hidden"] = saved("hidden", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 7; });
    script->savedFields["speed"] = saved("speed", "System.Single", [](ScriptFieldValue& v) { v.floatValue = 4.0f; });
    runtime->applyScriptFields(script);

    EXPECT_EQ(savedNames(*script), (std::set<std::string>{"speed"}));
    EXPECT_EQ(readField<int32_t>(script->managedObject, "count"), 5) << "the initialiser's value stays";
    EXPECT_EQ(readField<int32_t>(script->managedObject, "hidden"), 2);
    // A static field belongs to the class, so it is read through the runtime and not through the
    // script's object.
    EXPECT_EQ(staticIntField(*runtime, "FieldsScript", "shared"), 1);
    EXPECT_EQ(readField<float>(script->managedObject, "speed"), 4.0f);
}

// HidingScript declares its own float "baseCount" over the int of its base class. Both are listed
// under the same name, so a name alone does not identify a field and the type has to be compared
// as well.
TEST_F(ScriptFields, aValueSavedForAHiddenBaseFieldIsNotWrittenIntoTheHidingFieldOfAnotherType)
{
    ScriptInstance* script = addScript(addNode("Holder"), "HidingScript");
    std::vector<std::pair<std::string, std::string>> listed;
    for (const ScriptFieldInfo& field : runtime->getScriptFields(script))
        listed.emplace_back(field.name, field.typeName);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"baseCount", "System.Single"},
                                                                        {"baseCount", "System.Int32"}}));
    // The record fits the base field by type. Copied as raw bytes into the float field, 0x7fffffff
    // would read as NaN, so such a write could not go unnoticed in the comparison with 0.5f.
    script->savedFields["baseCount"] =
        saved("baseCount", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 0x7fffffff; });
    runtime->applyScriptFields(script);
    EXPECT_EQ(readField<float>(script->managedObject, "baseCount"), 0.5f);
}

// The name and type still fit the field, so the record is not stale. Only the lookup of the node
// fails, and that leaves the reference null.
TEST_F(ScriptFields, aGameObjectReferenceToANodeThatIsGoneStaysNull)
{
    ScriptInstance* script = addScript(addNode("Holder"), "FieldsScript");
    script->savedFields["target"] =
        saved("target", "OrvikEngine.GameObject", [](ScriptFieldValue& v) { v.objectName = "Deleted_Node"; });
    runtime->applyScriptFields(script);
    EXPECT_EQ(readField<MonoObject*>(script->managedObject, "target"), nullptr);
    EXPECT_EQ(script->savedFields.count("target"), 1u) << "the reference is kept; only its node is missing";

    // Without a setter the object name is "Game Object [None]", which matches no node here either.
    script->savedFields["target"] = saved("target", "OrvikEngine.GameObject");
    runtime->applyScriptFields(script);
    EXPECT_EQ(readField<MonoObject*>(script->managedObject, "target"), nullptr);
}

// With no compiled class there is nothing to compare the records with, so neither applying nor
// dropping may remove any. Otherwise one failed build would lose the values entered for the
// script.
TEST_F(ScriptFields, aScriptWhoseClassIsNotCompiledKeepsEverySavedValue)
{
    ScriptInstance* script = addScript(addNode("Holder"), "NotCompiledScript");
    script->savedFields["speed"] = saved("speed", "System.Single", [](ScriptFieldValue& v) { v.floatValue = 4.5f; });
    runtime->applyScriptFields(script);
    runtime->dropStaleSavedFields(script);
    // Stops the test before at() would throw on a missing key.
    ASSERT_EQ(script->savedFields.count("speed"), 1u);
    EXPECT_EQ(script->savedFields.at("speed").value.floatValue, 4.5f);
}

// The scripts cover two on the start node, one two levels down below a child without scripts, and
// one on a sibling. The sibling's "level" keeps its initialiser's 5 although 9 is saved for it,
// because the walk starts at Top and not at the root.
TEST_F(ScriptFields, applyingToANodeReachesItsScriptsAndAllItsDescendantsOnly)
{
    GameObject* top = addNode("Top");
    GameObject* grandchild = addNode("Grandchild", addNode("Child", top));
    GameObject* sibling = addNode("Sibling");
    std::vector<ScriptInstance*> scripts = {addScript(top, "KeptScript"), addScript(top, "KeptScript"),
                                            addScript(grandchild, "KeptScript"), addScript(sibling, "KeptScript")};
    for (ScriptInstance* script : scripts)
        script->savedFields["level"] = saved("level", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 9; });
    runtime->applyNodeScriptFields(top);
    EXPECT_EQ(readField<int32_t>(scripts[0]->managedObject, "level"), 9);
    EXPECT_EQ(readField<int32_t>(scripts[1]->managedObject, "level"), 9);
    EXPECT_EQ(readField<int32_t>(scripts[2]->managedObject, "level"), 9);
    EXPECT_EQ(readField<int32_t>(scripts[3]->managedObject, "level"), 5);
}

// The result comes back through the reference parameter, which is written only on a match. A
// caller therefore has to initialise the variable and cannot take a non-null pointer as proof that
// this search found something.
TEST_F(ScriptFields, findingANodeByItsTwinSearchesBelowTheStartNodeOnly)
{
    GameObject* top = addNode("Top");
    GameObject* first = addNode("First", top);
    GameObject* deep = addNode("Deep", addNode("Second", top));
    Ogre::SceneNode* found = nullptr;
    ScriptRuntime::findNodeByGameObject(root, deep->gameObjectTwin, found);
    EXPECT_EQ(found, deep);
    ScriptRuntime::findNodeByGameObject(top, first->gameObjectTwin, found);
    EXPECT_EQ(found, first);

    // Starts with a non-null node so that a search that resets the variable to null would be
    // noticed.
    Ogre::SceneNode* untouched = first;
    ScriptRuntime::findNodeByGameObject(top, top->gameObjectTwin, untouched);
    EXPECT_EQ(untouched, first) << "the start node itself is not compared, and no match writes nothing";
    // Deep hangs below Second, a sibling of First, so it is out of reach from here.
    ScriptRuntime::findNodeByGameObject(first, deep->gameObjectTwin, untouched);
    EXPECT_EQ(untouched, first);
}

// Covers three fates in one reload: KeptScript exists in both compiles with changed fields,
// VanishingScript is missing from the second, and NotCompiledScript is in neither.
TEST_F(ScriptFields, aReloadRecreatesScriptsWhoseClassStaysAndKeepsTheOthersWithTheirValues)
{
    GameObject* node = addNode("Keeper");
    ScriptInstance* kept = addScript(node, "KeptScript");
    ScriptInstance* vanishing = addScript(node, "VanishingScript");
    ScriptInstance* neverCompiled = addScript(node, "NotCompiledScript");
    kept->savedFields["level"] = saved("level", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 9; });
    kept->savedFields["label"] = saved("label", "System.String", [](ScriptFieldValue& v) { v.stringValue = "saved"; });
    kept->savedFields["speed"] = saved("speed", "System.Single", [](ScriptFieldValue& v) { v.floatValue = 7.5f; });
    vanishing->savedFields["level"] = saved("level", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 4; });
    neverCompiled->savedFields["x"] = saved("x", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 3; });
    runtime->applyNodeScriptFields(root);
    ASSERT_EQ(readField<int32_t>(kept->managedObject, "level"), 9);
    // Remembered to show that the reload binds the script to a new class and does not keep the
    // pointer from the old compile.
    MonoClass* firstKeptClass = kept->scriptClass;

    reloadWith(ORVIK_RELOADED_SCRIPTS_ASSEMBLY);
    // A reload replaces the managed objects but keeps the ScriptInstance objects, their addresses
    // and their order on the node.
    ASSERT_EQ(node->scriptInstances, (std::vector<ScriptInstance*>{kept, vanishing, neverCompiled}));
    ASSERT_NE(kept->managedObject, nullptr);
    EXPECT_NE(kept->scriptClass, firstKeptClass);
    EXPECT_EQ(mono_object_get_class(kept->managedObject), kept->scriptClass);
    EXPECT_EQ(mono_class_get_image(kept->scriptClass), runtime->mainImage) << "an object of the new compile";
    // The new compile declares "level" as float, so it has to be read as one. The saved int 9 no
    // longer fits and the new initialiser's 5.0 stays.
    EXPECT_EQ(readField<float>(kept->managedObject, "level"), 5.0f) << "the int saved for a field now float is dropped";
    EXPECT_EQ(readString(kept->managedObject, "label"), "saved");
    EXPECT_EQ(readField<float>(kept->managedObject, "speed"), 7.5f);
    // A field new in this compile has no saved value and keeps what its initialiser set.
    EXPECT_EQ(readField<int32_t>(kept->managedObject, "added"), 8);
    EXPECT_EQ(savedNames(*kept), (std::set<std::string>{"label", "speed"}));

    // Only the class and the managed object are gone. The class name and the saved values stay,
    // and the second reload below depends on both.
    EXPECT_EQ(vanishing->scriptClass, nullptr);
    EXPECT_EQ(vanishing->managedObject, nullptr);
    EXPECT_EQ(vanishing->className, "VanishingScript");
    EXPECT_EQ(vanishing->savedFields.at("level").value.intValue, 4);
    EXPECT_EQ(neverCompiled->className, "NotCompiledScript");
    EXPECT_EQ(neverCompiled->savedFields.count("x"), 1u);

    // A compile that brings the class back finds the script by the name it kept.
    reloadWith(testScriptsFile());
    ASSERT_NE(vanishing->managedObject, nullptr);
    EXPECT_EQ(readField<int32_t>(vanishing->managedObject, "level"), 4);
    EXPECT_EQ(readString(kept->managedObject, "label"), "saved");
    EXPECT_EQ(neverCompiled->managedObject, nullptr);
}

// A broken build must cost no data: the scripts lose their managed objects but keep class names
// and saved values until an assembly loads again.
TEST_F(ScriptFields, aGameAssemblyThatFailsToLoadIsNamedWithItsReasonAndTheScriptsKeepTheirSavedValues)
{
    GameObject* node = addNode("Keeper");
    ScriptInstance* kept = addScript(node, "KeptScript");
    kept->savedFields["level"] = saved("level", "System.Int32", [](ScriptFieldValue& v) { v.intValue = 9; });
    runtime->applyNodeScriptFields(root);
    std::vector<std::pair<int, std::string>> lines;
    // Collects the log lines from here on, so the count below covers only the reload.
    runtime->logSink = [&](int type, const std::string& text) { lines.emplace_back(type, text); };

    const std::string damaged = project.writeFile("Damaged.dll", "MZ this is no assembly");
    // The damaged bytes are copied over MainAssembly.dll, so the error names that path and not
    // Damaged.dll.
    reloadWith(damaged);
    const std::string expected = "ScriptRuntime::loadAssemblies: mono_domain_assembly_open failed: " + gameAssembly + " (";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, ScriptRuntime::LogError);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the line begins with the expected text.
    EXPECT_EQ(lines[0].second.rfind(expected, 0), 0u) << lines[0].second;
    // One extra character, such as a closing bracket, is not enough: the message must hold at
    // least two characters after the opening one.
    EXPECT_GT(lines[0].second.size(), expected.size() + 1) << "the reason is given";
    EXPECT_EQ(kept->managedObject, nullptr);
    EXPECT_EQ(kept->className, "KeptScript");
    EXPECT_EQ(kept->savedFields.at("level").value.intValue, 9);

    // The next good compile brings the script back with its value.
    reloadWith(testScriptsFile());
    ASSERT_NE(kept->managedObject, nullptr);
    EXPECT_EQ(readField<int32_t>(kept->managedObject, "level"), 9);
}

// The script sits on a nested node, so the unload has to walk down the scene to find it.
TEST_F(ScriptFields, anUnloadReleasesTheSceneScriptsAfterTheirDestroyRan)
{
    ScriptInstance* script = addScript(addNode("Holder", addNode("Parent")), "VanishingScript");
    // A copy of the handle number, because the script's own is set to 0 by the unload and could
    // not be looked up afterwards.
    const uint32_t pinning = script->gcHandle;
    // Set by hand so that the reset to false below has something to undo.
    script->started = true;
    ASSERT_NE(pinning, 0u);
    // The retired domain lives on, so the count its OnDestroy left can still be read there.
    MonoDomain* retired = runtime->domain;
    // Fetched before the unload, so the check at the end does not rely on what the script still
    // points to.
    MonoClass* scriptClass = script->scriptClass;
    runtime->unloadAssemblies();
    EXPECT_EQ(script->managedObject, nullptr);
    EXPECT_EQ(script->gcHandle, 0u);
    EXPECT_FALSE(script->started);
    // A freed handle has no target any more.
    EXPECT_EQ(mono_gchandle_get_target(pinning), nullptr);
    int destroyed = 0;
    // Static fields are stored per domain and reached through the class's vtable there. The count
    // has to be read with the retired domain saved above.
    mono_field_static_get_value(mono_class_vtable(retired, scriptClass),
                                mono_class_get_field_from_name(scriptClass, "destroyed"), &destroyed);
    EXPECT_EQ(destroyed, 1);
}

// Goes through the whole path: records are written to a scene file, loaded into live scripts,
// changed, saved again and read back.
TEST_F(ScriptFields, aSceneFileBringsItsSavedFieldValuesIntoTheRunningScripts)
{
    SScene scene;
    scene.empties.push_back(emptyRecord("Goal", 1));
    SEmpty holder = emptyRecord("Holder", 2);
    SMonoScript script;
    script.className = "FieldsScript";
    SMonoFieldInfo count = fieldRecord("count", "System.Int32");
    count.intValue = 9;
    SMonoFieldInfo title = fieldRecord("title", "System.String");
    title.stringValue = "from the file";
    SMonoFieldInfo target = fieldRecord("target", "OrvikEngine.GameObject");
    target.objectValue = "Goal";
    SMonoFieldInfo offset = fieldRecord("offset", "OrvikEngine.Vector3");
    offset.vector3Value = SVector3{7.0f, 8.0f, 9.0f};
    // The script declares "speed" as a float, so this record is stale. Loading must leave the
    // initialiser's 1.5 in place.
    SMonoFieldInfo retyped = fieldRecord("speed", "System.Int32");
    retyped.intValue = 3;
    script.fields = {count, title, target, offset, retyped};
    SMonoScript notCompiled;
    notCompiled.className = "NotCompiledScript";
    // The same record as the stale one above, but on a script without a compiled class, where it
    // must survive both the load and the save.
    SMonoFieldInfo kept = fieldRecord("speed", "System.Int32");
    kept.intValue = 3;
    notCompiled.fields = {kept};
    holder.scripts = {script, notCompiled};
    scene.empties.push_back(holder);
    const std::string path = project.path() + "Assets/Scripted.scene";
    writeSceneFile(path, scene);

    SceneSerializer().LoadScene(engine.sceneManager, path);
    GameObject* node = asGameObject(engine.sceneManager->getSceneNode("Holder"));
    ASSERT_EQ(node->scriptInstances.size(), 2u);
    MonoObject* object = node->scriptInstances[0]->managedObject;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(readField<int32_t>(object, "count"), 9);
    EXPECT_EQ(readString(object, "title"), "from the file");
    // The file stores only the name "Goal"; after the load the field has to hold the twin of the
    // node created from that file.
    EXPECT_EQ(readField<MonoObject*>(object, "target"),
              asGameObject(engine.sceneManager->getSceneNode("Goal"))->gameObjectTwin);
    EXPECT_EQ(readFloats(object, "offset", 3), (std::vector<float>{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(readField<float>(object, "speed"), 1.5f);

    // Saving drops the compiled script's stale values, also one set after the load; the other script keeps all.
    node->scriptInstances[0]->savedFields["gone"] = saved("gone", "System.Int32");
    const std::string again = project.path() + "Assets/ScriptedAgain.scene";
    SceneSerializer().SaveScene(engine.sceneManager, again);
    SScene written;
    readSceneFile(again, written);
    const SMonoScript* savedScript = nullptr;
    const SMonoScript* savedNotCompiled = nullptr;
    // Both pointers are set together, so the one ASSERT after the loop covers both. They point
    // into written, which outlives their use.
    for (const SEmpty& record : written.empties)
        if (record.name == "Holder" && record.scripts.size() == 2)
        {
            savedScript = &record.scripts[0];
            savedNotCompiled = &record.scripts[1];
        }
    ASSERT_NE(savedScript, nullptr);
    std::vector<std::string> names;
    for (const SMonoFieldInfo& field : savedScript->fields)
        names.push_back(field.name);
    // The names come back in alphabetical order and not in the order of the input file, which puts
    // "target" at index 2 for the next check. Neither "speed" nor "gone" is written.
    EXPECT_EQ(names, (std::vector<std::string>{"count", "offset", "target", "title"}));
    EXPECT_EQ(savedScript->fields[2].objectValue, "Goal");
    ASSERT_EQ(savedNotCompiled->fields.size(), 1u);
    EXPECT_EQ(savedNotCompiled->fields[0].name, "speed");
    EXPECT_EQ(savedNotCompiled->fields[0].intValue, 3);
}

// The last argument of LoadPrefab selects the preview. The same file is loaded both ways, so the
// flag is the only difference between a node with a running script and one with no scripts.
TEST_F(ScriptFields, aPrefabWritesItsSavedFieldValuesUnlessItIsLoadedForAPreview)
{
    SScene prefab;
    SEmpty holder = emptyRecord("Holder", 1);
    SMonoScript script;
    script.className = "KeptScript";
    SMonoFieldInfo level = fieldRecord("level", "System.Int32");
    level.intValue = 12;
    script.fields = {level};
    holder.scripts = {script};
    prefab.empties.push_back(holder);
    const std::string path = project.path() + "Assets/Scripted.prefab";
    writeSceneFile(path, prefab);

    Ogre::SceneNode* instance = SceneSerializer().LoadPrefab(engine.sceneManager, path, false);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(asGameObject(instance)->scriptInstances.size(), 1u);
    EXPECT_EQ(readField<int32_t>(asGameObject(instance)->scriptInstances[0]->managedObject, "level"), 12);

    Ogre::SceneNode* preview = SceneSerializer().LoadPrefab(engine.sceneManager, path, true);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(asGameObject(preview)->scriptInstances.empty());
}
