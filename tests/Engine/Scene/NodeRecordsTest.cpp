/*
 * Checks the byte layout of scene object records in both directions. For writing, layoutCases
 * fills records, captures them through RecordArchive and sets the result beside bytes spelled out
 * by hand. For reading, gateCases builds files of older class versions and looks at which members
 * keep their defaults. Both rely on one rule: class information stands at a type's first
 * occurrence in a file and is left out after that, so the order of calls on Bytes matters. The
 * last two tests cover a light's stored type code and the refusal of class versions that are too
 * new.
 */
#include "Engine/Scene/NodeRecords.h"
#include "Engine/Scene/ParticleRecords.h"
#include "Engine/Scene/UIRecords.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The ten component lists of version 1, each at its type's first occurrence, empty; item versions are the
// component classes' versions.
Bytes& emptyComponentLists(Bytes& bytes)
{
    // A number's position is its list's place in the file, so a component class that gets a new
    // version needs its number changed here without moving it.
    for (std::uint32_t itemVersion : {2u, 5u, 2u, 3u, 2u, 2u, 4u, 2u, 2u, 2u})
        bytes.emptyVector(itemVersion);
    return bytes;
}

// A default SSceneNode named `name`, with its class information and the first SVector3 and SQuaternion of the file.
Bytes& defaultNode(Bytes& bytes, const std::string& name, int objectType)
{
    // 16 is the SSceneNode version being written, whatever the version of the derived record
    // around it. A new node version has to be raised here together with the bytes of its members
    // below.
    bytes.cls(16).i32(0).str(name).str("").i32(objectType);
    // Seven floats follow the second class information: four for the rotation, three for the
    // scale. The scale is an SVector3 like the position, so it brings no class information of its
    // own. The defaults are zero throughout, even for the scale and the rotation's w.
    bytes.cls(1).f32(0).f32(0).f32(0).cls(1).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0);
    // After the ten lists come the box, sphere and character lists. A version 1 node lacks these
    // three, yet they stand in front of the mesh members and not at the end of the record.
    emptyComponentLists(bytes).emptyVector(2).emptyVector(2).emptyVector(4);
    // Skinned mesh and node animation have -1 as their default index. The two static flags and the
    // alias follow, and the first of the two true values is the enabled flag.
    bytes.i32(-1).str("").i32(-1).str("").boolean(false).boolean(false).str("").boolean(true).boolean(true);
    // Model GUIDs, prefab path and GUID, the model root flag, source model and GUID, the batching
    // flag, then tag and layer, whose default is the text "0" and not a number.
    bytes.str("").str("").str("").str("").boolean(false).str("").str("").boolean(false).str("0").str("0");
    // Empty nav mesh obstacle, fixed joint and vehicle lists close the node. What a caller chains
    // onto the result belongs to the derived record, whose members follow those of its base.
    return bytes.emptyVector(1).emptyVector(1).emptyVector(2);
}

// Sets the two members that defaultNode takes as arguments and leaves the rest at their defaults,
// so that both node parts agree. The type goes in here by name and there as its stored number, for
// example Canvas here and 4 there.
void namedNode(SSceneNode& node, const std::string& name, SceneObjectType type)
{
    node.name = name;
    node.objectType = type;
}

// Pairs the bytes captured from a filled record with those worked out by hand; the record name
// labels a failure.
struct LayoutCase
{
    const char* record;
    std::string written;
    std::string expected;
};

// Builds one case per record class. The first covers the members of SSceneNode in detail, so the
// derived records leave their node part at its defaults and fill their own members. A member added
// to a record needs its bytes here too, at the same place as in the file.
std::vector<LayoutCase> layoutCases()
{
    std::vector<LayoutCase> cases;
    {
        SSceneNode node;
        node.orderIndex = 3;
        node.name = "Door";
        node.parentName = "House";
        node.objectType = SceneObjectType::ParticleSystem;
        // Position and scale use six different numbers, so swapped axes or members would change
        // the bytes.
        node.position = {1, 2, 3};
        node.rotation = {0, 0, 0, 1};
        node.scale = {4, 5, 6};
        // The collider is default-constructed, so its bytes further down spell out the defaults of
        // its class. The fixed joint below is handled the same way.
        node.boxColliders.resize(1);
        node.skinnedMeshIndex = 7;
        node.skinnedMeshModel = "a.fbx";
        node.nodeAnimationIndex = 8;
        node.nodeAnimationModel = "b.fbx";
        // navigationStatic stays false, so the two flags are written as true, false and a swap of
        // them would show.
        node.lightmapStatic = true;
        node.alias = "Front door";
        node.enabled = false;
        node.skinnedMeshModelGuid = "ga";
        node.nodeAnimationModelGuid = "gb";
        node.prefabPath = "Door.prefab";
        node.prefabGuid = "gp";
        node.modelRoot = true;
        node.sourceModel = "c.fbx";
        node.sourceModelGuid = "gc";
        node.batchingStatic = true;
        node.tag = "2";
        node.layer = "5";
        node.fixedJoints.resize(1);
        Bytes bytes;
        // A plain node has just its own class information in front, while derived records put
        // theirs before it. The 8 is SceneObjectType::ParticleSystem as a number.
        bytes.cls(16).i32(3).str("Door").str("House").i32(8);
        bytes.cls(1).f32(1).f32(2).f32(3).cls(1).f32(0).f32(0).f32(0).f32(1).f32(4).f32(5).f32(6);
        emptyComponentLists(bytes);
        // One box collider: its record's and SComponent's class information, then the component (the SVector3 and
        // SQuaternion classes already occurred above).
        bytes.cls(0).count(1, 2).cls(2).cls(1).boolean(true).f32(1).f32(1).f32(1).f32(0).f32(0).f32(0);
        bytes.f32(0).f32(0).f32(0).f32(1).boolean(false);
        // The sphere and character lists, still empty; the box list above took the place of the
        // first of the three.
        bytes.emptyVector(2).emptyVector(4);
        bytes.i32(7).str("a.fbx").i32(8).str("b.fbx").boolean(true).boolean(false).str("Front door");
        bytes.boolean(false).boolean(true).str("ga").str("gb").str("Door.prefab").str("gp").boolean(true);
        bytes.str("c.fbx").str("gc").boolean(true).str("2").str("5").emptyVector(1);
        // The joint brings one class information, its own. Types met earlier in the file, such as
        // SVector3, are not described again.
        bytes.cls(0).count(1, 1).cls(1).boolean(true).str("[None]").f32(0).f32(0).f32(0).f32(0).f32(0).f32(0);
        bytes.boolean(true).emptyVector(2);
        cases.push_back({"SSceneNode", RecordArchive::capture(node), recordFile(bytes)});
    }
    {
        SEntity entity;
        namedNode(entity, "Crate", SceneObjectType::Entity);
        entity.meshName = "Crate.mesh";
        entity.modelPath = "Crate.fbx";
        entity.meshIndex = 2;
        entity.fromModel = true;
        entity.castShadows = true;
        SSubEntity sub;
        sub.index = 1;
        sub.material = "Wood";
        sub.materialGuid = "gw";
        entity.subEntities = {sub};
        entity.useCustomLightmapSize = true;
        entity.customLightmapSize = 512;
        entity.modelGuid = "gm";
        Bytes bytes;
        // Class information runs from derived to base, the 3 of SEntity and then the 16 that
        // defaultNode writes, while the members run from base to derived.
        bytes.cls(3);
        defaultNode(bytes, "Crate", 0).str("Crate.mesh").str("Crate.fbx").i32(2).boolean(true).boolean(true);
        // count(1, 2) announces one sub-entity of class version 2, and cls(2) is that class's
        // information at its first occurrence.
        bytes.boolean(false).cls(0).count(1, 2).cls(2).i32(1).str("Wood").str("gw").boolean(true).i32(512).str("gm");
        cases.push_back({"SEntity", RecordArchive::capture(entity), recordFile(bytes)});
    }
    {
        SLight light;
        namedNode(light, "Sun", SceneObjectType::Light);
        light.radius = 100;
        light.intensity = 2;
        light.innerAngle = 30;
        light.outerAngle = 45;
        light.falloff = 1;
        light.diffuseColor = {1, 0.5f, 0.25f, 1};
        light.specularColor = {0.125f, 0, 0, 1};
        light.castShadows = true;
        light.parameters = {2, 0, 0, 0};
        light.mode = 2;
        light.shadowBias = 0.001f;
        Bytes bytes;
        bytes.cls(3);
        defaultNode(bytes, "Sun", 1).f32(100).f32(2).f32(30).f32(45).f32(1);
        // Diffuse and specular colour share one class information because both are SColor. The
        // parameters on the next line are of another type and bring their own.
        bytes.cls(1).f32(1).f32(0.5f).f32(0.25f).f32(1).f32(0.125f).f32(0).f32(0).f32(1).boolean(true);
        bytes.cls(1).f32(2).f32(0).f32(0).f32(0).i32(2).f32(0.001f);
        cases.push_back({"SLight", RecordArchive::capture(light), recordFile(bytes)});
    }
    {
        SCamera camera;
        namedNode(camera, "Main", SceneObjectType::Camera);
        camera.nearClip = 0.5f;
        camera.farClip = 500;
        camera.fieldOfView = 60;
        camera.mainCamera = true;
        camera.clearColor = {0.25f, 0.5f, 0.75f, 1};
        camera.orthographic = true;
        camera.orthographicSize = 8;
        Bytes bytes;
        bytes.cls(3);
        defaultNode(bytes, "Main", 3).f32(0.5f).f32(500).f32(60).boolean(true);
        // First occurrence is counted per file: the light's colours do not matter here, so the
        // clear colour brings class information again.
        bytes.cls(1).f32(0.25f).f32(0.5f).f32(0.75f).f32(1).boolean(true).f32(8);
        cases.push_back({"SCamera", RecordArchive::capture(camera), recordFile(bytes)});
    }
    {
        SEmpty empty;
        namedNode(empty, "Pivot", SceneObjectType::Empty);
        Bytes bytes;
        bytes.cls(1);
        // SEmpty adds no members, so the file ends with those of the node.
        defaultNode(bytes, "Pivot", 2);
        cases.push_back({"SEmpty", RecordArchive::capture(empty), recordFile(bytes)});
    }
    {
        SParticleSystem system;
        namedNode(system, "Smoke", SceneObjectType::ParticleSystem);
        system.emitting = false;
        system.material = "SmokeMat";
        system.localSpace = true;
        system.castShadows = false;
        system.speedFactor = 2;
        system.size = {3, 4};
        SParticleEmitter emitter;
        emitter.enabled = false;
        emitter.angle = 10;
        emitter.color = {1, 2, 3, 4};
        emitter.direction = {0, 1, 0};
        emitter.emissionRate = 20;
        emitter.minDuration = 1;
        emitter.maxDuration = 2;
        emitter.minVelocity = 3;
        emitter.maxVelocity = 4;
        emitter.minRepeatDelay = 5;
        emitter.maxRepeatDelay = 6;
        emitter.minTimeToLive = 7;
        emitter.maxTimeToLive = 8;
        emitter.type = "Box";
        emitter.parameters = {{"width", "10"}};
        SParticleAffector affector;
        affector.type = "Scaler";
        affector.parameters = {{"rate", "2"}};
        system.emitters = {emitter};
        system.affectors = {affector};
        system.billboardType = "oriented_self";
        system.materialGuid = "gs";
        Bytes bytes;
        bytes.cls(3);
        defaultNode(bytes, "Smoke", 8).boolean(false).str("SmokeMat").boolean(true).boolean(false).f32(2);
        // The size, the emitter list, its item and the emitter's colour are all first occurrences.
        // The direction after the colour is not, since the node's position already introduced
        // SVector3.
        bytes.cls(1).f32(3).f32(4).cls(0).count(1, 1).cls(1).boolean(false).f32(10).cls(1).f32(1).f32(2).f32(3);
        bytes.f32(4).f32(0).f32(1).f32(0).f32(20).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8).str("Box");
        bytes.cls(0).count(1, 1).cls(1).str("width").str("10");
        // The affector's parameters start directly with count(1, 1): the emitter's parameters
        // above already introduced both the list type and its item type.
        bytes.cls(0).count(1, 1).cls(1).str("Scaler").count(1, 1).str("rate").str("2");
        bytes.str("oriented_self").str("gs");
        cases.push_back({"SParticleSystem", RecordArchive::capture(system), recordFile(bytes)});
    }
    {
        SUICanvas canvas;
        namedNode(canvas, "Canvas", SceneObjectType::Canvas);
        canvas.referenceWidth = 1920;
        canvas.referenceHeight = 1080;
        canvas.scaleMode = 1;
        Bytes bytes;
        bytes.cls(1);
        defaultNode(bytes, "Canvas", 4).i32(1920).i32(1080).i32(1);
        cases.push_back({"SUICanvas", RecordArchive::capture(canvas), recordFile(bytes)});
    }
    {
        SUIButton button;
        namedNode(button, "Play", SceneObjectType::Button);
        button.alignment = 8;
        button.anchor = {0, 1};
        button.colorTint = {0.5f, 0.5f, 0.5f, 1};
        button.size = {200, 50};
        button.normalImage = "n.png";
        button.hoverImage = "h.png";
        button.pressedImage = "p.png";
        button.disabledImage = "d.png";
        button.onPointerDown = {"Menu", "start"};
        button.normalImageGuid = "g1";
        button.hoverImageGuid = "g2";
        button.pressedImageGuid = "g3";
        button.disabledImageGuid = "g4";
        button.hoverColor = {0, 1, 0, 1};
        button.interactable = false;
        Bytes bytes;
        // Two versions come before the node's: that of SUIButton and that of the UI element it
        // builds on. They are counted separately, as the image case with 2 and 3 shows.
        bytes.cls(3).cls(3);
        defaultNode(bytes, "Play", 5).i32(8).cls(1).f32(0).f32(1).cls(1).f32(0.5f).f32(0.5f).f32(0.5f).f32(1);
        bytes.f32(200).f32(50).str("n.png").str("h.png").str("p.png").str("d.png");
        // onPointerUp was left unset and is written as "None", "None" after onPointerDown, sharing
        // its class information.
        bytes.cls(1).str("Menu").str("start").str("None").str("None").str("g1").str("g2").str("g3").str("g4");
        // Normal, hover, pressed and disabled colour in this order: the green hover colour is the
        // second group of four, 0, 1, 0, 1. The tint above already introduced their type.
        bytes.f32(1).f32(1).f32(1).f32(1).f32(0).f32(1).f32(0).f32(1).f32(1).f32(1).f32(1).f32(1);
        bytes.f32(1).f32(1).f32(1).f32(1).boolean(false);
        cases.push_back({"SUIButton", RecordArchive::capture(button), recordFile(bytes)});
    }
    {
        SUIText text;
        namedNode(text, "Score", SceneObjectType::Text);
        text.font = "Arial.ttf";
        text.text = "0";
        text.color = {1, 0, 0, 1};
        text.textSize = 24;
        text.fontGuid = "gf";
        text.verticalAlignment = 1;
        text.horizontalAlignment = 2;
        Bytes bytes;
        bytes.cls(3).cls(3);
        // The element members were left unset, so these are their defaults: alignment 0, anchor
        // 0.5, 0.5 and a white tint. The size of 1, 1 opens the next line.
        defaultNode(bytes, "Score", 6).i32(0).cls(1).f32(0.5f).f32(0.5f).cls(1).f32(1).f32(1).f32(1).f32(1);
        // Vertical alignment 1 stands before horizontal alignment 2; the different values would
        // reveal a swap.
        bytes.f32(1).f32(1).str("Arial.ttf").str("0").f32(1).f32(0).f32(0).f32(1).f32(24).str("gf").i32(1).i32(2);
        cases.push_back({"SUIText", RecordArchive::capture(text), recordFile(bytes)});
    }
    {
        SUIImage image;
        namedNode(image, "Logo", SceneObjectType::Image);
        image.image = "logo.png";
        image.imageGuid = "gl";
        Bytes bytes;
        bytes.cls(2).cls(3);
        defaultNode(bytes, "Logo", 7).i32(0).cls(1).f32(0.5f).f32(0.5f).cls(1).f32(1).f32(1).f32(1).f32(1);
        bytes.f32(1).f32(1).str("logo.png").str("gl");
        cases.push_back({"SUIImage", RecordArchive::capture(image), recordFile(bytes)});
    }
    return cases;
}

// The members of SSceneNode version 1 of a node named "Old", with every component list empty, followed by
// `later` (the members of the versions up to the file's).
std::string oldNode(std::uint32_t version, const std::function<void(Bytes&)>& later)
{
    Bytes bytes;
    bytes.cls(version).i32(4).str("Old").str("Root").i32(2);
    bytes.cls(1).f32(1).f32(2).f32(3).cls(1).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).f32(1);
    emptyComponentLists(bytes);
    // The files part ways here, as the box, sphere and character lists stand before the mesh
    // members. The callback therefore writes the skinned mesh and node animation too, even for
    // version 1.
    later(bytes);
    return recordFile(bytes);
}

// The check holds its own expectations and returns nothing; the description labels what fails
// inside it.
struct GateCase
{
    const char* description;
    std::function<void()> check;
};

// fromVersion is the first version the file lacks, so a version 4 file passes 5. The conditions
// add up: 5 checks the static flags, alias, enabled flag, model GUID and everything below, while 9
// skips the four conditions. The checks below them run for any argument, so a file of version 9 or
// later would need further conditions.
void expectLaterNodeDefaults(const SSceneNode& node, std::uint32_t fromVersion)
{
    if (fromVersion <= 5)
    {
        EXPECT_FALSE(node.lightmapStatic);
        EXPECT_FALSE(node.navigationStatic);
    }
    if (fromVersion <= 6)
    {
        EXPECT_EQ(node.alias, "");
    }
    if (fromVersion <= 7)
    {
        EXPECT_TRUE(node.enabled);
    }
    if (fromVersion <= 8)
    {
        EXPECT_EQ(node.skinnedMeshModelGuid, "");
    }
    EXPECT_EQ(node.prefabPath, "");
    EXPECT_EQ(node.prefabGuid, "");
    EXPECT_FALSE(node.modelRoot);
    EXPECT_EQ(node.sourceModel, "");
    EXPECT_FALSE(node.batchingStatic);
    EXPECT_EQ(node.tag, "0");
    EXPECT_EQ(node.layer, "0");
    EXPECT_TRUE(node.navMeshObstacles.empty());
    EXPECT_TRUE(node.fixedJoints.empty());
    EXPECT_TRUE(node.vehicles.empty());
}

// In the cases for derived records a low class version sits on a version 16 node, which shows that
// a class's version governs its own members and not those of its base.
std::vector<GateCase> gateCases()
{
    std::vector<GateCase> cases;
    cases.push_back({"SSceneNode version 8 leaves the members of versions 9 to 16 at their defaults", [] {
                         const std::string file = oldNode(8, [](Bytes& bytes) {
                             bytes.emptyVector(2).emptyVector(2).emptyVector(4);
                             bytes.i32(5).str("m.fbx").i32(6).str("n.fbx").boolean(true).boolean(true).str("Alias");
                             // Enabled is written as false, against its default of true, so the
                             // check below shows that the byte was really read.
                             bytes.boolean(false).boolean(true).str("gm").str("gn");
                         });
                         const auto node = readRecord<SSceneNode>(file);
                         EXPECT_EQ(node.name, "Old");
                         EXPECT_EQ(node.objectType, SceneObjectType::Empty);
                         EXPECT_EQ(node.nodeAnimationIndex, 6);
                         EXPECT_TRUE(node.navigationStatic);
                         EXPECT_EQ(node.alias, "Alias");
                         EXPECT_FALSE(node.enabled);
                         EXPECT_EQ(node.nodeAnimationModelGuid, "gn");
                         expectLaterNodeDefaults(node, 9);
                     }});
    cases.push_back({"SSceneNode version 4 has no static flags, alias or GUIDs and is enabled", [] {
                         const std::string file = oldNode(4, [](Bytes& bytes) {
                             bytes.emptyVector(2).emptyVector(2).emptyVector(4);
                             // "last" is the final string of a version 4 file. Getting it back
                             // shows that the three lists and both mesh entries before it were
                             // read in step.
                             bytes.i32(-1).str("").i32(-1).str("last");
                         });
                         const auto node = readRecord<SSceneNode>(file);
                         EXPECT_EQ(node.nodeAnimationModel, "last");
                         expectLaterNodeDefaults(node, 5);
                     }});
    cases.push_back({"SSceneNode version 1 has no box, sphere or character lists", [] {
                         const std::string file =
                             oldNode(1, [](Bytes& bytes) { bytes.i32(9).str("s.fbx").i32(-1).str(""); });
                         const auto node = readRecord<SSceneNode>(file);
                         EXPECT_EQ(node.skinnedMeshIndex, 9);
                         EXPECT_EQ(node.skinnedMeshModel, "s.fbx");
                         expectLaterNodeDefaults(node, 2);
                     }});
    cases.push_back({"a version 1 light gets mode 0 and shadow bias 0.0005", [] {
                         Bytes bytes;
                         bytes.cls(1);
                         defaultNode(bytes, "L", 1).f32(10).f32(1).f32(20).f32(40).f32(1);
                         bytes.cls(1).f32(1).f32(1).f32(1).f32(1).f32(0).f32(0).f32(0).f32(0).boolean(false);
                         // The file ends with the parameters, so mode and shadow bias have no
                         // bytes and must keep the record's defaults.
                         bytes.cls(1).f32(1).f32(0).f32(0).f32(0);
                         const auto light = readRecord<SLight>(recordFile(bytes));
                         EXPECT_EQ(light.parameters.x, 1.0f);
                         EXPECT_EQ(light.mode, 0);
                         EXPECT_EQ(light.shadowBias, 0.0005f);
                     }});
    cases.push_back({"a version 1 camera has clear colour 0 and perspective with size 1", [] {
                         Bytes bytes;
                         bytes.cls(1);
                         defaultNode(bytes, "C", 3).f32(0.1f).f32(100).f32(45).boolean(true);
                         const auto camera = readRecord<SCamera>(recordFile(bytes));
                         EXPECT_TRUE(camera.mainCamera);
                         EXPECT_EQ(camera.clearColor.a, 0.0f);
                         EXPECT_FALSE(camera.orthographic);
                         EXPECT_EQ(camera.orthographicSize, 1.0f);
                     }});
    cases.push_back({"a version 1 entity has no custom lightmap size and no model GUID", [] {
                         Bytes bytes;
                         bytes.cls(1);
                         defaultNode(bytes, "E", 0).str("m").str("").i32(-1).boolean(false).boolean(true);
                         // The sub-entity has a class version of its own, also 1 here, with an
                         // index and a material but no GUID.
                         bytes.boolean(false).cls(0).count(1, 1).cls(1).i32(0).str("Mat");
                         const auto entity = readRecord<SEntity>(recordFile(bytes));
                         // Leaves this lambda before element 0 is touched if the list has the
                         // wrong length; the loop in the test still goes on to the next case.
                         ASSERT_EQ(entity.subEntities.size(), 1u);
                         EXPECT_EQ(entity.subEntities[0].material, "Mat");
                         EXPECT_EQ(entity.subEntities[0].materialGuid, "");
                         EXPECT_FALSE(entity.useCustomLightmapSize);
                         EXPECT_EQ(entity.customLightmapSize, 256);
                         EXPECT_EQ(entity.modelGuid, "");
                     }});
    cases.push_back({"a version 1 particle system uses point billboards", [] {
                         Bytes bytes;
                         bytes.cls(1);
                         defaultNode(bytes, "P", 8).boolean(true).str("M").boolean(false).boolean(true).f32(1);
                         bytes.cls(1).f32(1).f32(1).emptyVector(1).emptyVector(1);
                         const auto system = readRecord<SParticleSystem>(recordFile(bytes));
                         EXPECT_EQ(system.material, "M");
                         EXPECT_EQ(system.billboardType, "point");
                         EXPECT_EQ(system.materialGuid, "");
                     }});
    cases.push_back({"a version 1 button on a version 1 element is white and interactable", [] {
                         Bytes bytes;
                         bytes.cls(1).cls(1);
                         // A version 1 element ends with the anchor, so tint and size have no
                         // bytes here and are expected to be 1.
                         defaultNode(bytes, "B", 5).i32(3).cls(1).f32(0).f32(0);
                         // The handlers get different texts: "g" as the function of onPointerUp
                         // shows that the pair "A", "f" before it went to the other one.
                         bytes.str("n").str("h").str("p").str("d").cls(1).str("A").str("f").str("B").str("g");
                         const auto button = readRecord<SUIButton>(recordFile(bytes));
                         EXPECT_EQ(button.alignment, 3);
                         EXPECT_EQ(button.onPointerUp.functionName, "g");
                         EXPECT_EQ(button.colorTint.r, 1.0f);
                         EXPECT_EQ(button.size.x, 1.0f);
                         EXPECT_EQ(button.normalImageGuid, "");
                         // The file holds none of the four state colours, so all of them must come
                         // from the defaults.
                         for (const SColor& color :
                              {button.normalColor, button.hoverColor, button.pressedColor, button.disabledColor})
                         {
                             EXPECT_EQ(color.r, 1.0f);
                             EXPECT_EQ(color.a, 1.0f);
                         }
                         EXPECT_TRUE(button.interactable);
                     }});
    cases.push_back({"a version 2 text has top-left alignment", [] {
                         Bytes bytes;
                         bytes.cls(2).cls(3);
                         defaultNode(bytes, "T", 6).i32(0).cls(1).f32(0).f32(0).cls(1).f32(1).f32(1).f32(1).f32(1);
                         // Version 2 already has the font GUID, so the file goes up to "gf" and
                         // stops before the two alignments.
                         bytes.f32(2).f32(3).str("f.ttf").str("Hi").f32(0).f32(0).f32(0).f32(1).f32(12).str("gf");
                         const auto text = readRecord<SUIText>(recordFile(bytes));
                         EXPECT_EQ(text.size.y, 3.0f);
                         EXPECT_EQ(text.fontGuid, "gf");
                         EXPECT_EQ(text.verticalAlignment, 0);
                         EXPECT_EQ(text.horizontalAlignment, 0);
                     }});
    return cases;
}
}

TEST(NodeRecords, EveryObjectRecordIsLaidOutMemberByMemberInFileOrder)
{
    for (const LayoutCase& layout : layoutCases())
    {
        SCOPED_TRACE(layout.record);
        // A missing or extra member shows up as a difference in length, which is easier to read
        // than the binary strings compared next.
        EXPECT_EQ(layout.written.size(), layout.expected.size());
        EXPECT_EQ(layout.written, layout.expected);
    }
}

TEST(NodeRecords, MembersOfLaterVersionsAreReadOnlyFromFilesOfThoseVersions)
{
    for (const GateCase& gate : gateCases())
    {
        SCOPED_TRACE(gate.description);
        // An exception from reading would otherwise end the whole test. Caught here, it fails this
        // case under its description and the remaining cases still run.
        try
        {
            gate.check();
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(NodeRecords, ALightKeepsItsTypeCodeAsStoredEvenOutsideTheKnownTypes)
{
    // 7 and -1 lie outside the known types; they must come back unchanged and not be clamped or
    // replaced.
    for (float type : {0.0f, 1.0f, 2.0f, 7.0f, -1.0f})
    {
        SLight light;
        light.parameters = {type, 0.5f, 0.25f, 0.125f};
        const std::string file = RecordArchive::capture(light);
        const auto loaded = readRecord<SLight>(file);
        EXPECT_EQ(loaded.parameters.x, type);
        EXPECT_EQ(loaded.parameters.w, 0.125f);
        // Writing the loaded light again must give the same bytes, which also covers the members
        // not compared one by one.
        EXPECT_EQ(RecordArchive::capture(loaded), file);
    }
}

TEST(NodeRecords, NewerClassVersionsOfNodesAreRefusedByName)
{
    Bytes node;
    // Node bytes are built apart from the SEmpty class information, which is put in front of them
    // on the next line.
    defaultNode(node, "N", 2);
    std::string file = recordFile(Bytes().cls(1).raw(node.data));
    // The unchanged file must read without error, so that the errors below can come from nothing
    // but the changed byte.
    EXPECT_EQ(readError<SEmpty>(file), "no error");
    // 17 is one above the version defaultNode writes. The offset counts from the start of the
    // finished file, so it moves if recordFile puts more or less in front of the record.
    file[46] = 17; // the SSceneNode class version, after the SEmpty class information
    EXPECT_EQ(readError<SEmpty>(file), "class version SSceneNode");
    // Back to the accepted node version, so that the next error is due to the SEmpty version
    // alone.
    file[46] = 16;
    // The SEmpty class version, five bytes before that of the node; 2 is one above the version
    // accepted above.
    file[41] = 2;
    EXPECT_EQ(readError<SEmpty>(file), "class version SEmpty");
}
