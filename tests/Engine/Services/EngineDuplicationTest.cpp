/*
 * Copies subtrees of a live scene with duplicateSceneNode and compares the copies with their
 * sources, from names and transforms to components and scripts. The tests build small trees with
 * node, copy them with duplicate and reach into the result by position with child. Several also
 * read the engine's cloneNameMap, which pairs each source name with the name of its copy and
 * describes the latest duplication only. The script test compiles a C# class at run time and reads
 * the copied values straight out of the managed object.
 */
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Services/Engine.h"
#include "Engine/GUI/Empty.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreNameGenerator.h>
#include <OgreSceneManager.h>

#include <boost/process.hpp>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
class EngineDuplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        manager = engine.sceneManager;
        root = manager->getRootSceneNode();
    }

    // Creates the node below the root unless a parent is given. An empty alias leaves the node
    // with whatever alias it had on creation.
    GameObject* node(const std::string& name, Ogre::SceneNode* parent = nullptr, const std::string& alias = "")
    {
        GameObject* created = asGameObject((parent ? parent : root)->createChildSceneNode(name));
        if (!alias.empty())
            created->setAlias(alias);
        return created;
    }

    // Children are reached by position because copies have generated names; at throws on a bad
    // index instead of reading past the end.
    GameObject* child(Ogre::SceneNode* parent, size_t index) { return asGameObject(parent->getChildren().at(index)); }

    // With no parent given, the copy goes under the same parent as its source. The result is null
    // when the engine refuses to copy, so tests check it before use.
    GameObject* duplicate(Ogre::SceneNode* original, Ogre::SceneNode* parent = nullptr)
    {
        return asGameObject(engine.duplicateSceneNode(original, parent));
    }

    TempFolder project{"duplication"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* manager = nullptr;
    Ogre::SceneNode* root = nullptr;
};

// Object holds A and B, and A holds A1. Each parent is named before its children and A's branch
// before B: Object gets 12, 13 is skipped as taken, A gets 14, A1 15 and B 16. The prefix is the
// same for all four, so a copy's name does not tell which child it came from; the alias and the
// name map do.
TEST_F(EngineDuplicationTest, copiesAreNamedInPreOrderAndKeepTheSourcesAliasesAndTransforms)
{
    GameObject* object = node("Object", nullptr, "Crate");
    GameObject* a = node("A", object, "Lid");
    GameObject* a1 = node("A1", a, "Hinge");
    GameObject* b = node("B", object, "Label");
    node("Sibling");
    object->setPosition(1, 2, 3);
    object->setOrientation(Ogre::Quaternion(Ogre::Degree(45), Ogre::Vector3::UNIT_Y));
    object->setScale(2, 3, 4);
    a1->setPosition(0, 5, 0);
    engine.nameGenerator->setNext(12);
    node("Clone_Object_13"); // taken already: the generator's name after it is used

    GameObject* copy = duplicate(object);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "Clone_Object_12");
    EXPECT_EQ(copy->getAlias(), "Crate");
    EXPECT_EQ(copy->getParent(), root);
    // Sibling and Clone_Object_13 were both created after Object, so this asks for the last place
    // and not for the one right behind the source.
    EXPECT_EQ(root->getChildren().back(), copy); // after all its siblings
    EXPECT_EQ(copy->getPosition(), Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(copy->getOrientation(), object->getOrientation());
    EXPECT_EQ(copy->getScale(), Ogre::Vector3(2, 3, 4));
    ASSERT_EQ(copy->numChildren(), 2u);
    GameObject* copyA = child(copy, 0);
    GameObject* copyB = child(copy, 1);
    ASSERT_EQ(copyA->numChildren(), 1u);
    GameObject* copyA1 = child(copyA, 0);
    EXPECT_EQ(copyA->getName(), "Clone_Object_14");
    EXPECT_EQ(copyA1->getName(), "Clone_Object_15");
    EXPECT_EQ(copyB->getName(), "Clone_Object_16");
    EXPECT_EQ(copyA->getAlias(), "Lid");
    EXPECT_EQ(copyA1->getAlias(), "Hinge");
    EXPECT_EQ(copyB->getAlias(), "Label");
    EXPECT_EQ(copyA1->getPosition(), Ogre::Vector3(0, 5, 0));
    EXPECT_EQ(engine.cloneNameMap, (std::map<std::string, std::string>{{"A", "Clone_Object_14"},
                                                                       {"A1", "Clone_Object_15"},
                                                                       {"B", "Clone_Object_16"},
                                                                       {"Object", "Clone_Object_12"}}));
    // The sources are untouched.
    EXPECT_EQ(object->numChildren(), 2u);
    EXPECT_EQ(a->numChildren(), 1u);
    EXPECT_EQ(b->numChildren(), 0u);
}

TEST_F(EngineDuplicationTest, aCopyUnderAGivenParentGoesThere)
{
    GameObject* object = node("Object");
    node("Inner", object);
    GameObject* holder = node("Holder");
    GameObject* copy = duplicate(object, holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), holder);
    EXPECT_EQ(copy->numChildren(), 1u);
}

// The target lies inside the source: Object holds Inner, and Inner holds Leaf and receives the
// copy. A walk that took in nodes added on the way would meet the new copy below Inner, so the
// sources have to be the tree as it stood at the start: three nodes, and three names in the map.
TEST_F(EngineDuplicationTest, aParentInsideTheCopiedSubtreeDoesNotCopyTheCopies)
{
    GameObject* object = node("Object");
    GameObject* inner = node("Inner", object);
    node("Leaf", inner);
    GameObject* copy = duplicate(object, inner);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), inner);
    ASSERT_EQ(copy->numChildren(), 1u);
    // Inner's copy holds Leaf's copy alone, although Inner itself has two children by now.
    EXPECT_EQ(child(copy, 0)->numChildren(), 1u);
    EXPECT_EQ(child(child(copy, 0), 0)->numChildren(), 0u);
    EXPECT_EQ(engine.cloneNameMap.size(), 3u);
}

// The first three flags are inputs, each node's own switch. The last two are the expected active
// states, which need the node and those above it to be enabled.
struct EnabledCase
{
    bool parentEnabled;
    bool sourceEnabled;
    bool childEnabled;
    bool copyActive;
    bool copyChildActive;
};

// The own flag and the active state are checked apart because they can differ. In the second row
// the source is off and its child on, so the child's copy keeps enabledSelf true and is still
// inactive.
TEST_F(EngineDuplicationTest, theCopyKeepsItsSourcesOwnEnabledFlagsAndSettlesItsActiveState)
{
    const EnabledCase cases[] = {
        {true, true, true, true, true},      {true, false, true, false, false},
        {true, true, false, true, false},    {false, true, true, false, false}, // enabled under a disabled parent
        {false, false, false, false, false},
    };
    int index = 0;
    for (const EnabledCase& entry : cases)
    {
        SCOPED_TRACE(index);
        GameObject* parent = node("Parent" + std::to_string(index));
        GameObject* object = node("Object" + std::to_string(index), parent);
        GameObject* inner = node("Inner" + std::to_string(index), object);
        ++index;
        // Flags are set from the innermost node outwards, so the parent's switch is the last to
        // act on the states below it.
        inner->setEnabled(entry.childEnabled, false, false, true);
        object->setEnabled(entry.sourceEnabled, true, false, true);
        parent->setEnabled(entry.parentEnabled, true, false, true);

        GameObject* copy = duplicate(object);
        ASSERT_NE(copy, nullptr);
        GameObject* copyInner = child(copy, 0);
        EXPECT_EQ(copy->enabledSelf, entry.sourceEnabled);
        EXPECT_EQ(copy->active, entry.copyActive);
        EXPECT_EQ(copyInner->enabledSelf, entry.childEnabled);
        EXPECT_EQ(copyInner->active, entry.copyChildActive);
    }
}

// References are stored as node names, so a plain copy would leave the new car hinged to the old
// door. A name that belongs to a copied node is replaced by its copy's name; Outside and [None]
// belong to no copied node and stay.
TEST_F(EngineDuplicationTest, referencesIntoTheCopiedSubtreeMoveToTheCopiesAndOthersStay)
{
    GameObject* outside = node("Outside");
    GameObject* car = node("Car");
    GameObject* door = node("Door", car);
    GameObject* wheelNode = node("FrontWheel", car);
    GameObject* bone = node("Bone", car);

    auto* hinge = new HingeJoint(car);
    // Door is named after Car, so its copy has no name yet when Car's gets one. The reference can
    // be settled only once Door's new name is known.
    hinge->setConnectedObjectName("Door");
    car->addComponent(hinge);
    auto* fixed = new FixedJoint(car);
    fixed->setConnectedObjectName("Outside");
    car->addComponent(fixed);
    auto* character = new CharacterJoint(door);
    character->setConnectedObjectName("[None]");
    door->addComponent(character);
    auto* vehicle = new Vehicle(car);
    // One wheel of each kind: connected inside the subtree, connected outside it, and unconnected.
    // Their order has to survive the copy as well.
    for (const char* name : {"FrontWheel", "Outside", "[None]"})
    {
        WheelInfo wheel;
        wheel.connectedObjectName = name;
        vehicle->wheels.push_back(wheel);
    }
    car->addComponent(vehicle);
    auto* skeleton = new SkeletonBone(bone);
    skeleton->setRootNodeName("Car");
    bone->addComponent(skeleton);
    (void)outside;
    (void)wheelNode;

    GameObject* copy = duplicate(car);
    ASSERT_NE(copy, nullptr);
    const std::string copyOfDoor = engine.cloneNameMap.at("Door");
    auto* copiedHinge = dynamic_cast<HingeJoint*>(copy->getComponent("HingeJoint"));
    auto* copiedFixed = dynamic_cast<FixedJoint*>(copy->getComponent("FixedJoint"));
    auto* copiedVehicle = dynamic_cast<Vehicle*>(copy->getComponent("Vehicle"));
    // Door, FrontWheel and Bone were created in this order, so their copies are children 0, 1 and
    // 2.
    auto* copiedCharacter = dynamic_cast<CharacterJoint*>(child(copy, 0)->getComponent("CharacterJoint"));
    auto* copiedBone = dynamic_cast<SkeletonBone*>(child(copy, 2)->getComponent("SkeletonBone"));
    ASSERT_TRUE(copiedHinge && copiedFixed && copiedVehicle && copiedCharacter && copiedBone);
    EXPECT_EQ(copiedHinge->getConnectedObjectName(), copyOfDoor);
    EXPECT_EQ(child(copy, 0)->getName(), copyOfDoor);
    EXPECT_EQ(copiedFixed->getConnectedObjectName(), "Outside");
    EXPECT_EQ(copiedCharacter->getConnectedObjectName(), "[None]");
    ASSERT_EQ(copiedVehicle->wheels.size(), 3u);
    EXPECT_EQ(copiedVehicle->wheels[0].connectedObjectName, child(copy, 1)->getName());
    EXPECT_EQ(copiedVehicle->wheels[1].connectedObjectName, "Outside");
    EXPECT_EQ(copiedVehicle->wheels[2].connectedObjectName, "[None]");
    EXPECT_EQ(copiedBone->rootNodeName, copy->getName());
    // The sources still point where they did.
    EXPECT_EQ(hinge->getConnectedObjectName(), "Door");
    EXPECT_EQ(vehicle->wheels[0].connectedObjectName, "FrontWheel");
    EXPECT_EQ(skeleton->rootNodeName, "Car");
}

// First's joint names Second, which lies outside the first copy, so it keeps that name even after
// Second is copied too. The second call must also drop First's entry, leaving a single pair in the
// map.
TEST_F(EngineDuplicationTest, eachDuplicationStartsWithAnEmptyNameMap)
{
    GameObject* first = node("First");
    GameObject* second = node("Second");
    auto* joint = new HingeJoint(first);
    joint->setConnectedObjectName("Second");
    first->addComponent(joint);

    GameObject* firstCopy = duplicate(first);
    GameObject* secondCopy = duplicate(second);
    ASSERT_TRUE(firstCopy && secondCopy);
    EXPECT_EQ(static_cast<HingeJoint*>(firstCopy->getComponent("HingeJoint"))->getConnectedObjectName(), "Second");
    EXPECT_EQ(engine.cloneNameMap, (std::map<std::string, std::string>{{"Second", secondCopy->getName()}}));
}

// Fields that are easily mixed up get different values: the indices are 2 and 4, and the three
// model guids differ even where two of the paths are equal.
TEST_F(EngineDuplicationTest, theCopyKeepsEverySavedNodeSetting)
{
    GameObject* object = node("Object");
    object->tag = 3;
    object->layer = 5;
    object->batchingStatic = true;
    object->lightmapStatic = true;
    object->navigationStatic = true;
    object->skinnedMeshIndex = 2;
    object->skinnedMeshModelPath = "Models/Hero.fbx";
    object->skinnedMeshModelGuid = "guid-skin";
    object->nodeAnimationIndex = 4;
    object->nodeAnimationModelPath = "Models/Door.fbx";
    object->nodeAnimationModelGuid = "guid-door";
    object->sourceModelPath = "Models/Hero.fbx";
    object->sourceModelGuid = "guid-hero";
    object->skinnedModelRoot = true;
    object->prefabPath = "Prefabs/Hero.prefab";
    object->prefabGuid = "guid-prefab";
    // This flag and the next setting are runtime state. They get values a new node does not have,
    // so that carrying them over would show in the last two checks.
    object->skinnedMeshBuilt = true;
    object->boneSyncState = 1;

    GameObject* copy = duplicate(object);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tag, 3);
    EXPECT_EQ(copy->layer, 5);
    EXPECT_TRUE(copy->batchingStatic);
    EXPECT_TRUE(copy->lightmapStatic);
    EXPECT_TRUE(copy->navigationStatic);
    EXPECT_EQ(copy->skinnedMeshIndex, 2);
    EXPECT_EQ(copy->skinnedMeshModelPath, "Models/Hero.fbx");
    EXPECT_EQ(copy->skinnedMeshModelGuid, "guid-skin");
    EXPECT_EQ(copy->nodeAnimationIndex, 4);
    EXPECT_EQ(copy->nodeAnimationModelPath, "Models/Door.fbx");
    EXPECT_EQ(copy->nodeAnimationModelGuid, "guid-door");
    EXPECT_EQ(copy->sourceModelPath, "Models/Hero.fbx");
    EXPECT_EQ(copy->sourceModelGuid, "guid-hero");
    EXPECT_TRUE(copy->skinnedModelRoot);
    EXPECT_EQ(copy->prefabPath, "Prefabs/Hero.prefab");
    EXPECT_EQ(copy->prefabGuid, "guid-prefab");
    // Runtime state starts as for any new node.
    EXPECT_FALSE(copy->skinnedMeshBuilt);
    EXPECT_EQ(copy->boneSyncState, -1);
}

// A refusal must leave no trace: no new node beside the canvas or under the root, and no entry in
// the name map. Copying the parent still works, but the canvas node arrives without its attached
// object.
TEST_F(EngineDuplicationTest, aCanvasIsRefusedButItsParentIsCopiedWithoutIt)
{
    GameObject* menu = node("Menu");
    GameObject* canvas = node("Canvas", menu);
    canvas->attachObject(manager->createMovableObject("Canvas", UICanvas::MOVABLE_TYPE_NAME));
    const size_t rootChildren = root->numChildren();

    EXPECT_EQ(duplicate(canvas), nullptr);
    EXPECT_EQ(menu->numChildren(), 1u);
    EXPECT_EQ(root->numChildren(), rootChildren);
    EXPECT_TRUE(engine.cloneNameMap.empty());

    GameObject* copy = duplicate(menu);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->numChildren(), 1u);
    EXPECT_EQ(child(copy, 0)->numAttachedObjects(), 0u);
    EXPECT_EQ(duplicate(asGameObject(root)), nullptr); // the root has nowhere to put its copy
}

// The gizmo node is an ordinary child of the lamp apart from its name, and it is left out of both
// the copy and the name map. Bulb shows that other children still come along.
TEST_F(EngineDuplicationTest, editorGizmosBelowAnObjectAreNotCopied)
{
    GameObject* lamp = node("Lamp");
    lamp->attachObject(manager->createLight("Lamp"));
    node("Lamp_gizmo", lamp);
    node("Bulb", lamp);
    GameObject* copy = duplicate(lamp);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->numChildren(), 1u);
    EXPECT_EQ(child(copy, 0)->getAlias(), "Bulb");
    EXPECT_EQ(engine.cloneNameMap.count("Lamp_gizmo"), 0u);
}

TEST_F(EngineDuplicationTest, onlyTheFirstAttachedObjectIsCopiedAndComponentsKeepTheirOrder)
{
    GameObject* object = node("Object");
    object->attachObject(manager->createMovableObject("Object", Empty::MOVABLE_TYPE_NAME));
    object->attachObject(manager->createLight("ExtraLight"));
    auto* body = new RigidBody(object);
    body->setMass(3.0f);
    object->addComponent(body);
    object->addComponent(new BoxCollider(object));
    GameObject* copy = duplicate(object);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->numAttachedObjects(), 1u);
    EXPECT_EQ(copy->getAttachedObject(0)->getMovableType(), Empty::MOVABLE_TYPE_NAME);
    // OGRE does not allow two movable objects of one type to share a name in a scene manager, so
    // the copy takes the new node's name.
    EXPECT_EQ(copy->getAttachedObject(0)->getName(), copy->getName());
    ASSERT_EQ(copy->components.size(), 2u);
    EXPECT_EQ(copy->components[0]->getComponentTypeName(), "Rigidbody");
    EXPECT_EQ(copy->components[1]->getComponentTypeName(), "BoxCollider");
    EXPECT_FLOAT_EQ(static_cast<RigidBody*>(copy->components[0])->getMass(), 3.0f);
}

// Pre-order walk of the nodes that carry objects, which are the ones the index numbers.
void collectNumbered(Ogre::SceneNode* node, std::vector<GameObject*>& nodes)
{
    for (Ogre::Node* childNode : node->getChildren())
    {
        GameObject* object = asGameObject(childNode);
        if (object->numAttachedObjects() > 0)
            nodes.push_back(object);
        // The walk continues below nodes without objects too, so a numbered node under an
        // unnumbered one still gets its place. The starting node itself is not collected.
        collectNumbered(object, nodes);
    }
}

// The three sources come first in the walk, at 0, 1 and 2. The copy is added behind After, so it
// is met at 3 and its child at 4. No second call of updateNodeIndices follows, so duplication has
// to renumber by itself.
TEST_F(EngineDuplicationTest, theSceneIsRenumberedWithTheCopies)
{
    GameObject* object = node("Object");
    GameObject* inner = node("Inner", object);
    GameObject* after = node("After");
    for (GameObject* each : {object, inner, after})
        each->attachObject(manager->createMovableObject(each->getName(), Empty::MOVABLE_TYPE_NAME));
    engine.updateNodeIndices();

    GameObject* copy = duplicate(object);
    ASSERT_NE(copy, nullptr);
    std::vector<GameObject*> nodes;
    collectNumbered(root, nodes);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[3], copy);
    for (size_t index = 0; index < nodes.size(); ++index)
        EXPECT_EQ(nodes[index]->childOrderIndex, static_cast<int>(index)) << nodes[index]->getName();
}

// A game script with one field of every kind that duplication writes, compiled against the engine assembly.
const char* const FIELD_SCRIPT = R"(using OrvikEngine;
public class FieldScript : MonoBehaviour
{
    public int count;
    public float speed;
    public bool armed;
    public string label;
    public Vector2 size;
    public Vector3 offset;
    public Vector4 tint;
    public GameObject target;
    public int untouched = 11;
}
)";

// Writes the script source and compiles it into a library. The folder is used as a plain prefix
// and must end with a separator. The assembly path is filled in even when compiling fails, so only
// the returned value tells whether the library was built.
bool compileFieldScript(const std::string& folder, std::string& assembly)
{
    const std::string sourceFile = folder + "FieldScript.cs";
    assembly = folder + "FieldScript.dll";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler reads it.
    std::ofstream(sourceFile) << FIELD_SCRIPT;
    // Waits for the compiler and takes its exit code. Only standard output is discarded, so error
    // output stays visible.
    const int status =
        boost::process::system(boost::process::exe = "/usr/bin/mono",
                               boost::process::args = {"/usr/lib/mono/4.5/mcs.exe", "-nologo", "-target:library",
                                                       "-r:" + std::string(ORVIK_BUILD_DIR) + "OrvikEngine.dll",
                                                       "-out:" + assembly, sourceFile},
                               boost::process::std_out > boost::process::null);
    return status == 0;
}

// Copies the field's raw bytes into T, so T must match the managed field in size and layout:
// MonoBoolean for bool, a pointer for strings and object references, an array of floats for the
// vector structs. The name must be that of a field the object's class has.
template <class T> T fieldValue(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

// Fills in name and type only; the caller sets the member of value that fits the type, such as
// intValue for System.Int32.
ScriptFieldInfo savedField(const std::string& name, const std::string& type)
{
    ScriptFieldInfo info;
    info.name = name;
    info.typeName = type;
    return info;
}

// A copied script is checked on two levels: its saved records must equal the source's, and a new
// managed object must hold the values of those records that match a field of the class.
TEST_F(EngineDuplicationTest, scriptsAreCopiedWithTheirSavedFieldValues)
{
    std::string assembly;
    ASSERT_TRUE(compileFieldScript(project.path(), assembly));
    // The path has to be in place before the scripts are loaded, because the class is then looked
    // up in the resulting image.
    engine.scriptRuntime->mainAssemblyPath = assembly;
    host.loadScripts();
    ASSERT_NE(engine.scriptRuntime->mainImage, nullptr);
    MonoClass* scriptClass = mono_class_from_name(engine.scriptRuntime->mainImage, "", "FieldScript");
    ASSERT_NE(scriptClass, nullptr);

    GameObject* object = node("Object");
    GameObject* inner = node("Inner", object);
    auto* script = new ScriptInstance(object);
    script->scriptClass = scriptClass;
    script->enabled = false;
    std::map<std::string, ScriptFieldInfo>& fields = script->savedFields;
    fields["count"] = savedField("count", "System.Int32");
    fields["count"].value.intValue = 42;
    fields["speed"] = savedField("speed", "System.Single");
    fields["speed"].value.floatValue = 2.5f;
    fields["armed"] = savedField("armed", "System.Boolean");
    fields["armed"].value.boolValue = true;
    fields["label"] = savedField("label", "System.String");
    fields["label"].value.stringValue = "Gate";
    fields["size"] = savedField("size", "OrvikEngine.Vector2");
    fields["size"].value.vector2Value = Ogre::Vector2(3, 4);
    fields["offset"] = savedField("offset", "OrvikEngine.Vector3");
    fields["offset"].value.vector3Value = Ogre::Vector3(1, 2, 3);
    fields["tint"] = savedField("tint", "OrvikEngine.Vector4");
    fields["tint"].value.vector4Value = Ogre::Vector4(0.1f, 0.2f, 0.3f, 0.4f);
    fields["target"] = savedField("target", "OrvikEngine.GameObject");
    fields["target"].value.objectName = "Inner";
    fields["removed"] = savedField("removed", "System.Int32"); // the class no longer declares it
    fields["removed"].value.intValue = 9;
    object->scriptInstances.push_back(script);
    // A script whose class is gone keeps its records too.
    auto* orphan = new ScriptInstance(object);
    // This script has a class name but no scriptClass. Without a class there is nothing to
    // instantiate, so its copy is expected to have records and no managed object.
    orphan->className = "GoneScript";
    orphan->savedFields["count"] = fields["count"];
    object->scriptInstances.push_back(orphan);

    GameObject* copy = duplicate(object);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->scriptInstances.size(), 2u);
    ScriptInstance* copied = copy->scriptInstances[0];
    EXPECT_EQ(copied->owner, copy);
    EXPECT_EQ(copied->scriptClass, scriptClass);
    EXPECT_FALSE(copied->enabled);
    ASSERT_EQ(copied->savedFields.size(), fields.size());
    EXPECT_EQ(copied->savedFields.at("removed").value.intValue, 9);
    EXPECT_EQ(copied->savedFields.at("tint").value.vector4Value, Ogre::Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    // Joints, wheels and bones are redirected to the copies, but this record keeps its name
    // although Inner was copied as well.
    EXPECT_EQ(copied->savedFields.at("target").value.objectName, "Inner");

    MonoObject* managed = copied->managedObject;
    ASSERT_NE(managed, nullptr);
    EXPECT_NE(managed, script->managedObject);
    EXPECT_EQ(fieldValue<int32_t>(managed, "count"), 42);
    EXPECT_FLOAT_EQ(fieldValue<float>(managed, "speed"), 2.5f);
    EXPECT_TRUE(fieldValue<MonoBoolean>(managed, "armed"));
    MonoString* label = fieldValue<MonoString*>(managed, "label");
    ASSERT_NE(label, nullptr);
    // Mono allocates a new buffer for the converted text, which has to be released with mono_free.
    char* labelText = mono_string_to_utf8(label);
    EXPECT_STREQ(labelText, "Gate");
    mono_free(labelText);
    const auto size = fieldValue<std::array<float, 2>>(managed, "size");
    EXPECT_EQ(size, (std::array<float, 2>{3, 4}));
    const auto offset = fieldValue<std::array<float, 3>>(managed, "offset");
    EXPECT_EQ(offset, (std::array<float, 3>{1, 2, 3}));
    const auto tint = fieldValue<std::array<float, 4>>(managed, "tint");
    EXPECT_EQ(tint, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    // A game-object field keeps naming the source's object, even though that object was copied too.
    ASSERT_NE(inner->gameObjectTwin, nullptr);
    EXPECT_EQ(fieldValue<MonoObject*>(managed, "target"), inner->gameObjectTwin);
    EXPECT_EQ(fieldValue<int32_t>(managed, "untouched"), 11); // the constructor ran

    ScriptInstance* copiedOrphan = copy->scriptInstances[1];
    EXPECT_EQ(copiedOrphan->managedObject, nullptr);
    EXPECT_EQ(copiedOrphan->className, "GoneScript") << "saving the copy writes the script back";
    EXPECT_EQ(copiedOrphan->savedFields.at("count").value.intValue, 42);
}
}
