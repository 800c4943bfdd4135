/*
 * Checks how component records are stored as bytes and how files of older versions are read back.
 * One table captures filled records and compares them byte for byte with a layout put together by
 * hand; a second feeds hand-made files of earlier versions to the reader and looks at the defaults
 * of the members they lack. The hand layouts follow one rule: a class's version is written where
 * the class first occurs in a file, and not again. Two further tests fix the default values and
 * the refusal of versions that are too new.
 */
#include "Engine/Scene/ComponentRecords.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// One record in two forms that must be identical. Since the expected form is built without the
// record's own code, a member that is moved, dropped or added shows up as a difference.
struct LayoutCase
{
    const char* record;
    // The record type's name, used above as the trace label, is followed by the bytes that
    // RecordArchive::capture returns.
    std::string written;  // what the program writes for the record as a file's root
    std::string expected; // the same record laid out by hand
};

// The class information of SComponent (at its first occurrence) and a disabled component.
Bytes& disabledComponent(Bytes& bytes)
{
    // The 1 is the version of SComponent, the false its enabled member. The same Bytes object is
    // returned so that the caller can go on with the record's own members. It fits once in a file,
    // because the class information is not repeated.
    return bytes.cls(1).boolean(false);
}

// Members are mostly given values that differ from their neighbours and from the defaults, so that
// two swapped members change the bytes. When a record gains a member, its version and its expected
// bytes have to be changed here together.
std::vector<LayoutCase> layoutCases()
{
    std::vector<LayoutCase> cases;
    {
        SMonoScript script;
        script.className = "Player";
        script.enabled = false;
        SMonoFieldInfo field;
        field.name = "speed";
        field.typeName = "System.Single";
        field.stringValue = "s";
        field.boolValue = true;
        field.intValue = -3;
        field.floatValue = 2.5f;
        field.objectValue = "Door";
        field.vector2Value = {1, 2};
        field.vector3Value = {3, 4, 5};
        field.vector4Value = {6, 7, 8, 9};
        // Two fields: a filled one, and a default one to show what a second element of the same
        // class looks like.
        script.fields = {field, SMonoFieldInfo()};
        Bytes bytes;
        // After the script's version and class name comes the vector: its own class version 0,
        // then the number of elements and the version of their class, both 2 here.
        bytes.cls(2).str("Player").cls(0).count(2, 2);
        bytes.cls(2).str("speed").str("System.Single").str("s").boolean(true).i32(-3).f32(2.5f).str("Door");
        // Three vector types, each with its class version at its first use, followed by 2, 3 and 4
        // numbers.
        bytes.cls(1).f32(1).f32(2).cls(1).f32(3).f32(4).f32(5).cls(1).f32(6).f32(7).f32(8).f32(9);
        // The second field: no class information any more, the defaults.
        bytes.str("").str("").str("").boolean(false).i32(0).f32(0).str("Game Object [None]");
        // Nine zeros, for the 2 + 3 + 4 numbers of the three vectors. Their versions were written
        // with the first field and are left out here.
        bytes.f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0);
        // The script's own enabled flag, which comes after the fields. This record does not begin
        // with the SComponent part that the others have.
        bytes.boolean(false);
        cases.push_back({"SMonoScript", RecordArchive::capture(script), recordFile(bytes)});
    }
    {
        SAudioSource source;
        source.enabled = false;
        source.fileName = "Sounds/Hit.ogg";
        source.playOnStart = true;
        source.loop = true;
        source.fileGuid = "g1";
        source.volume = 0.25f;
        source.minDistance = 2;
        source.maxDistance = 50;
        source.is2D = true;
        Bytes bytes;
        // The version of the derived class comes before that of SComponent, and the base's members
        // come before the record's own.
        bytes.cls(5);
        // The file's GUID stands after the two flags and before the numbers: the file keeps the
        // order in which members were added, not an order by meaning.
        disabledComponent(bytes).str("Sounds/Hit.ogg").boolean(true).boolean(true).str("g1");
        bytes.f32(0.25f).f32(2).f32(50).boolean(true);
        cases.push_back({"SAudioSource", RecordArchive::capture(source), recordFile(bytes)});
    }
    {
        SAudioListener listener;
        listener.enabled = false;
        listener.volume = 0.5f;
        Bytes bytes;
        bytes.cls(2);
        disabledComponent(bytes).f32(0.5f);
        cases.push_back({"SAudioListener", RecordArchive::capture(listener), recordFile(bytes)});
    }
    {
        SRigidBody body;
        body.enabled = false;
        body.mass = 3;
        body.freezePositionY = true;
        body.freezeRotationX = true;
        body.freezeRotationZ = true;
        body.isKinematic = true;
        body.isStatic = true;
        body.useOwnGravity = true;
        body.gravity = {1, 2, 3};
        body.friction = 0.5f;
        body.bounciness = 0.25f;
        body.linearDamping = 0.125f;
        body.angularDamping = 4;
        Bytes bytes;
        bytes.cls(3);
        disabledComponent(bytes).f32(3);
        // Positions X, Y, Z, then rotations X, Y, Z, then isKinematic. The first six alternate
        // between false and true, so that swapping two neighbours would be noticed.
        bytes.boolean(false).boolean(true).boolean(false).boolean(true).boolean(false).boolean(true).boolean(true);
        // isStatic and useOwnGravity, then the gravity vector with its class version, as this is
        // the first vector in the file.
        bytes.boolean(true).boolean(true).cls(1).f32(1).f32(2).f32(3);
        bytes.f32(0.5f).f32(0.25f).f32(0.125f).f32(4);
        cases.push_back({"SRigidBody", RecordArchive::capture(body), recordFile(bytes)});
    }
    {
        SBoxCollider box;
        box.size = {2, 3, 4};
        box.offset = {5, 6, 7};
        box.rotation = {0.5f, 0.25f, 0.125f, 1};
        box.isTrigger = true;
        Bytes bytes;
        // Size and offset are of the same type: the version stands before 2, 3, 4 and is not
        // repeated before 5, 6, 7.
        bytes.cls(2).cls(1).boolean(true).cls(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7);
        // The rotation is of another type, so it brings a class version of its own. The trigger
        // flag comes last.
        bytes.cls(1).f32(0.5f).f32(0.25f).f32(0.125f).f32(1).boolean(true);
        cases.push_back({"SBoxCollider", RecordArchive::capture(box), recordFile(bytes)});
    }
    {
        SCapsuleCollider capsule;
        capsule.radius = 0.5f;
        capsule.height = 3;
        capsule.offset = {1, 2, 3};
        capsule.rotation = {4, 5, 6, 7};
        capsule.isTrigger = true;
        Bytes bytes;
        // Radius and height are plain numbers and need no class version; the first one for a
        // vector follows with the offset.
        bytes.cls(2).cls(1).boolean(true).f32(0.5f).f32(3).cls(1).f32(1).f32(2).f32(3);
        bytes.cls(1).f32(4).f32(5).f32(6).f32(7).boolean(true);
        cases.push_back({"SCapsuleCollider", RecordArchive::capture(capsule), recordFile(bytes)});
    }
    {
        SSphereCollider sphere;
        sphere.radius = 2;
        sphere.offset = {1, 2, 3};
        sphere.isTrigger = true;
        Bytes bytes;
        bytes.cls(2).cls(1).boolean(true).f32(2).cls(1).f32(1).f32(2).f32(3).boolean(true);
        cases.push_back({"SSphereCollider", RecordArchive::capture(sphere), recordFile(bytes)});
    }
    {
        SMeshCollider mesh;
        mesh.convex = true;
        Bytes bytes;
        // After the enabled flag, convex is true and isTrigger stays false, so the two cannot be
        // swapped unnoticed.
        bytes.cls(2).cls(1).boolean(true).boolean(true).boolean(false);
        cases.push_back({"SMeshCollider", RecordArchive::capture(mesh), recordFile(bytes)});
    }
    {
        SHingeJoint hinge;
        hinge.connectedObjectName = "Door";
        hinge.anchor = {1, 2, 3};
        hinge.connectedAnchor = {4, 5, 6};
        hinge.axis = {0, 1, 0};
        hinge.lowerLimit = -1;
        hinge.upperLimit = 2;
        // Set to false because the default is true; with the default, a flag that is never
        // captured could pass.
        hinge.linkedBodiesCollision = false;
        Bytes bytes;
        bytes.cls(2).cls(1).boolean(true).str("Door").cls(1).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
        // The axis 0, 1, 0, the two limits, and the collision flag at the end.
        bytes.f32(0).f32(1).f32(0).f32(-1).f32(2).boolean(false);
        cases.push_back({"SHingeJoint", RecordArchive::capture(hinge), recordFile(bytes)});
    }
    {
        SFixedJoint fixed;
        fixed.connectedObjectName = "Wall";
        fixed.anchor = {1, 2, 3};
        fixed.connectedAnchor = {4, 5, 6};
        fixed.linkedBodiesCollision = false;
        Bytes bytes;
        // This record is still at version 1 although it has the collision flag, so the table of
        // older versions below has no case for it.
        bytes.cls(1).cls(1).boolean(true).str("Wall").cls(1).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
        bytes.boolean(false);
        cases.push_back({"SFixedJoint", RecordArchive::capture(fixed), recordFile(bytes)});
    }
    {
        SCharacterJoint joint;
        joint.connectedObjectName = "Arm";
        joint.anchor = {1, 2, 3};
        joint.connectedAnchor = {4, 5, 6};
        joint.limitMin = {-1, -2, -3};
        joint.limitMax = {7, 8, 9};
        joint.auxVector1 = {10, 11, 12};
        joint.linkedBodiesCollision = false;
        joint.auxVector2 = {13, 14, 15};
        Bytes bytes;
        bytes.cls(4).cls(1).boolean(true).str("Arm").cls(1).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
        // Both limits and the first auxiliary vector make nine numbers, then comes the collision
        // flag. The second auxiliary vector stands after the flag, apart from the first, and that
        // place has to be kept.
        bytes.f32(-1).f32(-2).f32(-3).f32(7).f32(8).f32(9).f32(10).f32(11).f32(12).boolean(false);
        bytes.f32(13).f32(14).f32(15);
        cases.push_back({"SCharacterJoint", RecordArchive::capture(joint), recordFile(bytes)});
    }
    {
        SNavMeshAgent agent;
        agent.radius = 1;
        agent.height = 3;
        agent.speed = 4;
        agent.acceleration = 5;
        agent.rotationSpeed = 6;
        Bytes bytes;
        // A string stands between the enabled flag and the five numbers. No member set in this
        // block fills it, so its default is what gets written.
        bytes.cls(2).cls(1).boolean(true).str("").f32(1).f32(3).f32(4).f32(5).f32(6);
        cases.push_back({"SNavMeshAgent", RecordArchive::capture(agent), recordFile(bytes)});
    }
    {
        SNavMeshObstacle obstacle;
        obstacle.size = {2, 3, 4};
        obstacle.offset = {5, 6, 7};
        Bytes bytes;
        // Size and offset in one run of six numbers, with one class version before them.
        bytes.cls(1).cls(1).boolean(true).cls(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7);
        cases.push_back({"SNavMeshObstacle", RecordArchive::capture(obstacle), recordFile(bytes)});
    }
    {
        SVehicle vehicle;
        SWheelInfo wheel;
        wheel.connectedObjectName = "WheelFL";
        wheel.radius = 1;
        wheel.width = 2;
        wheel.suspensionStiffness = 3;
        wheel.suspensionDamping = 4;
        wheel.suspensionCompression = 5;
        wheel.suspensionRestLength = 6;
        wheel.friction = 7;
        wheel.rollInfluence = 8;
        wheel.direction = {9, 10, 11};
        wheel.axle = {12, 13, 14};
        wheel.connectionPoint = {15, 16, 17};
        wheel.isFrontWheel = true;
        vehicle.wheels = {wheel};
        vehicle.axis = {2, 0, 1};
        vehicle.invertForward = true;
        Bytes bytes;
        // One wheel: the vector's class version 0, the count 1 with the element version 1, then
        // the class version of SWheelInfo before its first member.
        bytes.cls(2).cls(1).boolean(true).cls(0).count(1, 1).cls(1).str("WheelFL");
        bytes.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8);
        // Direction, axle and connection point share one class version and run from 9 to 17,
        // followed by the front wheel flag.
        bytes.cls(1).f32(9).f32(10).f32(11).f32(12).f32(13).f32(14).f32(15).f32(16).f32(17).boolean(true);
        // The vehicle's axis is a vector too, but its class was already written inside the wheel,
        // so just the numbers follow. With no wheels in the list, the class version would have to
        // stand here.
        bytes.f32(2).f32(0).f32(1).boolean(true);
        cases.push_back({"SVehicle", RecordArchive::capture(vehicle), recordFile(bytes)});
    }
    {
        SSkeletonBone bone;
        bone.boneIndex = 4;
        bone.boneName = "Hand";
        bone.positionA = {1, 2, 3};
        bone.positionB = {4, 5, 6};
        bone.rotationA = {7, 8, 9, 10};
        bone.rotationB = {11, 12, 13, 14};
        bone.modelPath = "Hero.fbx";
        bone.rootNodeName = "Hero";
        bone.scaleA = {15, 16, 17};
        bone.scaleB = {18, 19, 20};
        bone.boneFlag = true;
        bone.modelGuid = "g2";
        Bytes bytes;
        // Each pair is stored as A and then B. The positions carry the version of the vector
        // class; the rotations in the next line bring that of their own type.
        bytes.cls(4).cls(1).boolean(true).i32(4).str("Hand").cls(1).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
        bytes.cls(1).f32(7).f32(8).f32(9).f32(10).f32(11).f32(12).f32(13).f32(14).str("Hero.fbx").str("Hero");
        // The scales come after the two strings and not beside the positions, again because they
        // belong to a later version. The vector's class version is not written a second time.
        bytes.f32(15).f32(16).f32(17).f32(18).f32(19).f32(20).boolean(true).str("g2");
        cases.push_back({"SSkeletonBone", RecordArchive::capture(bone), recordFile(bytes)});
    }
    {
        SAnimationList list;
        SAnimationData clip;
        clip.name = "Run";
        clip.startFrame = 10;
        clip.endFrame = 40;
        clip.loop = true;
        clip.speed = 2;
        clip.fileName = "Run.fbx";
        clip.fileGuid = "g3";
        list.animations = {clip};
        list.modelPath = "Hero.fbx";
        list.defaultAnimation = 1;
        list.playAtStart = true;
        list.modelGuid = "g4";
        Bytes bytes;
        // The clip's element version is 2, and so is the version written before the first clip:
        // the two numbers have to agree.
        bytes.cls(2).cls(1).boolean(true).cls(0).count(1, 2).cls(2).str("Run").i32(10).i32(40).boolean(true);
        // The clip ends with its file GUID "g3". From "Hero.fbx" on the members are the list's
        // own, down to "g4".
        bytes.f32(2).str("Run.fbx").str("g3").str("Hero.fbx").i32(1).boolean(true).str("g4");
        cases.push_back({"SAnimationList", RecordArchive::capture(list), recordFile(bytes)});
    }
    return cases;
}

// A file as an earlier version would have written it, with the expectations on the record that is
// read from it. If the reader asked for a member of a later version, it would run into the end of
// the file.
struct GateCase
{
    const char* description;
    std::string file;
    // The record type differs from case to case; behind this signature the test can run them all
    // in the same loop. The file is handed in, so the lambdas need to capture nothing.
    std::function<void(const std::string& file)> check;
};

// Each file sets at least one member to a recognisable value, to show that the old part is really
// read and does not just show defaults. Version numbers are those of the class, so a file may mix
// an old record with an SComponent of version 1.
std::vector<GateCase> gateCases()
{
    std::vector<GateCase> cases;
    // The file holds the mass and seven flags, of which the first and last are true:
    // freezePositionX and isKinematic. Everything from isStatic on has to come from the defaults.
    cases.push_back({"a version 1 rigid body takes the later members' defaults",
                     recordFile(Bytes().cls(1).cls(1).boolean(true).f32(7).boolean(true).boolean(false).boolean(false)
                                    .boolean(false).boolean(false).boolean(false).boolean(true)),
                     [](const std::string& file) {
                         const auto body = readRecord<SRigidBody>(file);
                         EXPECT_EQ(body.mass, 7.0f);
                         EXPECT_TRUE(body.freezePositionX);
                         EXPECT_TRUE(body.isKinematic);
                         EXPECT_FALSE(body.isStatic);
                         EXPECT_FALSE(body.useOwnGravity);
                         EXPECT_EQ(body.gravity.x, 0.0f);
                         // A body from an old file must have ordinary gravity in its own vector
                         // even though useOwnGravity is off.
                         EXPECT_EQ(body.gravity.y, -9.81f);
                         EXPECT_EQ(body.gravity.z, 0.0f);
                         EXPECT_EQ(body.friction, 1.0f);
                         EXPECT_EQ(body.bounciness, 0.0f);
                         EXPECT_EQ(body.linearDamping, 0.0f);
                         EXPECT_EQ(body.angularDamping, 0.0f);
                     }});
    // Version 2 ends after the file's GUID, so the four members behind it are left at their
    // defaults.
    cases.push_back({"a version 2 audio source plays at volume 1 with distances 10 and 1000, not 2D",
                     recordFile(Bytes().cls(2).cls(1).boolean(true).str("a.wav").boolean(true).boolean(false).str("g")),
                     [](const std::string& file) {
                         const auto source = readRecord<SAudioSource>(file);
                         EXPECT_EQ(source.fileGuid, "g");
                         EXPECT_TRUE(source.playOnStart);
                         EXPECT_EQ(source.volume, 1.0f);
                         EXPECT_EQ(source.minDistance, 10.0f);
                         EXPECT_EQ(source.maxDistance, 1000.0f);
                         EXPECT_FALSE(source.is2D);
                     }});
    // The enabled flag is false in the file, unlike its default, and is the last byte of content;
    // the volume is not there to be read.
    cases.push_back({"a version 1 audio listener keeps volume 1",
                     recordFile(Bytes().cls(1).cls(1).boolean(false)),
                     [](const std::string& file) {
                         const auto listener = readRecord<SAudioListener>(file);
                         EXPECT_FALSE(listener.enabled);
                         EXPECT_EQ(listener.volume, 1.0f);
                     }});
    // Four numbers where the present layout has five: radius 1, height 2, speed 3 and acceleration
    // 4. The missing fifth is the rotation speed.
    cases.push_back({"a version 1 navigation agent gets rotation speed 1",
                     recordFile(Bytes().cls(1).cls(1).boolean(true).str("x").f32(1).f32(2).f32(3).f32(4)),
                     [](const std::string& file) {
                         const auto agent = readRecord<SNavMeshAgent>(file);
                         EXPECT_EQ(agent.acceleration, 4.0f);
                         EXPECT_EQ(agent.rotationSpeed, 1.0f);
                     }});
    // Eleven numbers: two anchors of zeros, the axis 0, 0, 1 and the limits -1 and 1. Reading one
    // number too few or too many would show in axis.z or in upperLimit.
    cases.push_back({"a version 1 hinge joint lets the linked bodies collide",
                     recordFile(Bytes().cls(1).cls(1).boolean(true).str("A").cls(1).f32(0).f32(0).f32(0).f32(0).f32(0)
                                    .f32(0).f32(0).f32(0).f32(1).f32(-1).f32(1)),
                     [](const std::string& file) {
                         const auto hinge = readRecord<SHingeJoint>(file);
                         EXPECT_EQ(hinge.axis.z, 1.0f);
                         EXPECT_EQ(hinge.upperLimit, 1.0f);
                         EXPECT_TRUE(hinge.linkedBodiesCollision);
                     }});
    // An empty wheel list still has a count and an element version, but no class information for
    // SWheelInfo, since no wheel was written.
    cases.push_back({"a version 1 vehicle uses axes 0, 1, 2 and does not invert forward",
                     recordFile(Bytes().cls(1).cls(1).boolean(true).cls(0).count(0, 1)),
                     [](const std::string& file) {
                         const auto vehicle = readRecord<SVehicle>(file);
                         EXPECT_EQ(vehicle.axis.x, 0.0f);
                         EXPECT_EQ(vehicle.axis.y, 1.0f);
                         EXPECT_EQ(vehicle.axis.z, 2.0f);
                         EXPECT_FALSE(vehicle.invertForward);
                     }});
    // Two classes are old at once here: the script ends after its fields, and the field ends with
    // "Cube", before the three vectors. Each has to be read by its own version.
    cases.push_back({"a version 1 script is enabled and its version 1 fields have zero vectors",
                     recordFile(Bytes().cls(1).str("Mover").cls(0).count(1, 1).cls(1).str("target").str("GameObject")
                                    .str("").boolean(false).i32(0).f32(0).str("Cube")),
                     [](const std::string& file) {
                         const auto script = readRecord<SMonoScript>(file);
                         EXPECT_TRUE(script.enabled);
                         // ASSERT rather than EXPECT, because the next lines index the first
                         // element. It leaves the lambda only, so the remaining cases still run.
                         ASSERT_EQ(script.fields.size(), 1u);
                         EXPECT_EQ(script.fields[0].objectValue, "Cube");
                         EXPECT_EQ(script.fields[0].vector3Value.y, 0.0f);
                     }});
    // Fifteen numbers: six for the anchors, -1 and 1 three times each for the limits, then 5, 6, 7
    // for the first auxiliary vector. The second takes its default, whose x is 1.
    cases.push_back({"a version 2 character joint has its first further vector but collides and has no second",
                     recordFile(Bytes().cls(2).cls(1).boolean(true).str("B").cls(1).f32(0).f32(0).f32(0).f32(0).f32(0)
                                    .f32(0).f32(-1).f32(-1).f32(-1).f32(1).f32(1).f32(1).f32(5).f32(6).f32(7)),
                     [](const std::string& file) {
                         const auto joint = readRecord<SCharacterJoint>(file);
                         EXPECT_EQ(joint.auxVector1.z, 7.0f);
                         EXPECT_TRUE(joint.linkedBodiesCollision);
                         EXPECT_EQ(joint.auxVector2.x, 1.0f);
                     }});
    // The file ends with the two strings. The rotations are 0, 0, 0, 1 twice, and the scales are
    // expected to be 0, not 1.
    cases.push_back({"a version 1 skeleton bone has no scales, no root flag and no model GUID",
                     recordFile(Bytes().cls(1).cls(1).boolean(true).i32(3).str("Spine").cls(1).f32(0).f32(0).f32(0)
                                    .f32(0).f32(0).f32(0).cls(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0)
                                    .f32(1).str("M.fbx").str("Root")),
                     [](const std::string& file) {
                         const auto bone = readRecord<SSkeletonBone>(file);
                         EXPECT_EQ(bone.rootNodeName, "Root");
                         EXPECT_EQ(bone.scaleA.x, 0.0f);
                         EXPECT_FALSE(bone.boneFlag);
                         EXPECT_EQ(bone.modelGuid, "");
                     }});
    // Both the clip and the list are at version 1. If the clip's GUID were asked for, "M.fbx"
    // would be taken for it and each later member would shift, which playAtStart at the end would
    // reveal.
    cases.push_back({"a version 1 animation list and clip have no GUIDs",
                     recordFile(Bytes().cls(1).cls(1).boolean(true).cls(0).count(1, 1).cls(1).str("Idle").i32(0)
                                    .i32(30).boolean(true).f32(1).str("Idle.fbx").str("M.fbx").i32(0).boolean(true)),
                     [](const std::string& file) {
                         const auto list = readRecord<SAnimationList>(file);
                         ASSERT_EQ(list.animations.size(), 1u);
                         EXPECT_EQ(list.animations[0].fileName, "Idle.fbx");
                         EXPECT_EQ(list.animations[0].fileGuid, "");
                         EXPECT_TRUE(list.playAtStart);
                         EXPECT_EQ(list.modelGuid, "");
                     }});
    // Checked on the mesh collider: two flags in the file, enabled and convex, and nothing for
    // isTrigger.
    cases.push_back({"version 1 colliders are not triggers",
                     recordFile(Bytes().cls(1).cls(1).boolean(true).boolean(true)),
                     [](const std::string& file) {
                         const auto mesh = readRecord<SMeshCollider>(file);
                         EXPECT_TRUE(mesh.convex);
                         EXPECT_FALSE(mesh.isTrigger);
                     }});
    return cases;
}
}

// These values matter beyond new components: a member missing from an old file keeps them, so
// changing a default also changes how such files are read.
TEST(ComponentRecords, DefaultsAreThoseOfTheComponentInspectors)
{
    EXPECT_TRUE(SComponent().enabled);
    EXPECT_EQ(SMonoFieldInfo().objectValue, "Game Object [None]");
    EXPECT_EQ(SHingeJoint().connectedObjectName, "[None]");
    // Compared exactly, which works because both sides come from a float of the same value; a more
    // precise pi in the record would fail.
    EXPECT_EQ(SHingeJoint().lowerLimit, -3.14f);
    EXPECT_EQ(SBoxCollider().rotation.w, 1.0f);
    EXPECT_EQ(SWheelInfo().friction, 1000.0f);
    EXPECT_EQ(SWheelInfo().axle.x, -1.0f);
    EXPECT_EQ(SSkeletonBone().boneIndex, -1);
    EXPECT_EQ(SAnimationData().endFrame, 100);
    EXPECT_EQ(SCharacterJoint().limitMin.y, -3.14f);
}

// A record is written as the root of a file, once, so class versions appear at the same places as
// in the hand layouts.
TEST(ComponentRecords, EveryComponentRecordIsLaidOutMemberByMemberInFileOrder)
{
    for (const LayoutCase& layout : layoutCases())
    {
        SCOPED_TRACE(layout.record);
        // The sizes are compared first: a difference of 4 hints at a missing number and one of 1
        // at a missing flag, which is easier to read than the bytes printed by the next check.
        EXPECT_EQ(layout.written.size(), layout.expected.size());
        EXPECT_EQ(layout.written, layout.expected);
    }
}

// Each case reads its file inside its own try block, so one that cannot be read does not hide the
// result of those after it.
TEST(ComponentRecords, MembersOfLaterVersionsAreReadOnlyFromFilesOfThoseVersions)
{
    for (const GateCase& gate : gateCases())
    {
        SCOPED_TRACE(gate.description);
        // An exception from the reader would otherwise end the whole test; here it becomes a
        // failure that carries the case's description from the trace.
        try
        {
            gate.check(gate.file);
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << error.what();
        }
    }
}

// The version is tested as soon as it is read, so these files can break off after a few bytes. The
// message names the class that is too new, which need not be the record itself.
TEST(ComponentRecords, NewerClassVersionsAreRefusedByName)
{
    // Each number is one above the present version: 6 for SAudioSource (5), 2 for SComponent (1)
    // and, in the last case, 1 for the vector (0).
    EXPECT_EQ(readError<SAudioSource>(recordFile(Bytes().cls(6).cls(1).boolean(true))), "class version SAudioSource");
    EXPECT_EQ(readError<SAudioSource>(recordFile(Bytes().cls(5).cls(2).boolean(true))), "class version SComponent");
    // The vector's name is spelled as libstdc++ prints the type, allocator and the space between
    // the closing brackets included, so the reader has to use exactly this text.
    EXPECT_EQ(readError<SVehicle>(recordFile(Bytes().cls(2).cls(1).boolean(true).cls(1).count(0, 1))),
              "class version std::vector<SWheelInfo, std::allocator<SWheelInfo> >");
}
