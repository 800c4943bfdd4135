#pragma once

#include "Engine/Scene/MathRecords.h"

#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

// The component records of a scene node: one list per component type in SSceneNode (NodeRecords.h). Members are
// in file order; the number on the right is the class version that added the member (a record file of an older
// version leaves it at its default). The quoted names are the rows of the component inspectors. Angles are radians
// here, unlike the node records, because the components keep them so.

// First member of every component record except SMonoScript.
struct SComponent
{
    bool enabled = true; // 1

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// One public field of a script; every field carries all value members, the field's type picks one.
struct SMonoFieldInfo
{
    std::string name;                          // 1
    std::string typeName;                      // 1: the script type name
    std::string stringValue;                   // 1
    bool boolValue = false;                    // 1
    int intValue = 0;                          // 1
    float floatValue = 0.0f;                   // 1
    std::string objectValue = "Game Object [None]"; // 1: node name of a game-object field
    SVector2 vector2Value;                     // 2
    SVector3 vector3Value;                     // 2
    SVector4 vector4Value;                     // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Not based on SComponent: its enabled flag comes last, added in version 2.
struct SMonoScript
{
    std::string className;              // 1
    std::vector<SMonoFieldInfo> fields; // 1
    bool enabled = true;                // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SAudioSource : SComponent
{
    std::string fileName;      // 1: "Audio clip", asset path of an "ogg" or "wav" file
    bool playOnStart = false;  // 1
    bool loop = false;         // 1
    std::string fileGuid;      // 2
    float volume = 1.0f;       // 3
    float minDistance = 10.0f; // 4: world units
    float maxDistance = 1000.0f; // 4: world units
    bool is2D = false;         // 5: plays without positioning

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SAudioListener : SComponent
{
    float volume = 1.0f; // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SRigidBody : SComponent
{
    float mass = 0.0f;            // 1
    bool freezePositionX = false; // 1
    bool freezePositionY = false; // 1
    bool freezePositionZ = false; // 1
    bool freezeRotationX = false; // 1
    bool freezeRotationY = false; // 1
    bool freezeRotationZ = false; // 1
    bool isKinematic = false;     // 1
    bool isStatic = false;        // 2
    bool useOwnGravity = false;   // 3
    SVector3 gravity{0.0f, -9.81f, 0.0f}; // 3: used when useOwnGravity is set
    float friction = 1.0f;        // 3
    float bounciness = 0.0f;      // 3
    float linearDamping = 0.0f;   // 3
    float angularDamping = 0.0f;  // 3

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SBoxCollider : SComponent
{
    SVector3 size{1.0f, 1.0f, 1.0f};           // 1
    SVector3 offset;                           // 1: "Offset Position"
    SQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f}; // 1: "Offset Rotation"
    bool isTrigger = false;                    // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SCapsuleCollider : SComponent
{
    float radius = 1.0f;                       // 1
    float height = 2.0f;                       // 1
    SVector3 offset;                           // 1
    SQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f}; // 1
    bool isTrigger = false;                    // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SSphereCollider : SComponent
{
    float radius = 1.0f;    // 1
    SVector3 offset;        // 1
    bool isTrigger = false; // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SMeshCollider : SComponent
{
    bool convex = false;    // 1: a convex hull instead of the triangle mesh
    bool isTrigger = false; // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Connected objects are node names; "[None]" connects to the world.
struct SHingeJoint : SComponent
{
    std::string connectedObjectName = "[None]"; // 1
    SVector3 anchor;                            // 1
    SVector3 connectedAnchor;                   // 1
    SVector3 axis{1.0f, 0.0f, 0.0f};            // 1
    float lowerLimit = -3.14f;                  // 1: radians
    float upperLimit = 3.14f;                   // 1: radians
    bool linkedBodiesCollision = true;          // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SFixedJoint : SComponent
{
    std::string connectedObjectName = "[None]"; // 1
    SVector3 anchor;                            // 1
    SVector3 connectedAnchor;                   // 1
    bool linkedBodiesCollision = true;          // 1

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SCharacterJoint : SComponent
{
    std::string connectedObjectName = "[None]";    // 1
    SVector3 anchor;                               // 1
    SVector3 connectedAnchor;                      // 1
    SVector3 limitMin{-3.14f, -3.14f, -3.14f};     // 1: radians per axis
    SVector3 limitMax{3.14f, 3.14f, 3.14f};        // 1: radians per axis
    SVector3 auxVector1{1.0f, 1.0f, 1.0f};         // 2: not shown in the inspector
    bool linkedBodiesCollision = true;             // 3
    SVector3 auxVector2{1.0f, 1.0f, 1.0f};         // 4

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SNavMeshAgent : SComponent
{
    std::string reservedText;   // 1: always written empty, never read
    float radius = 0.6f;        // 1: world units
    float height = 2.0f;        // 1: world units
    float speed = 3.5f;         // 1: world units per second
    float acceleration = 8.0f;  // 1
    float rotationSpeed = 1.0f; // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SNavMeshObstacle : SComponent
{
    SVector3 size{1.0f, 1.0f, 1.0f}; // 1
    SVector3 offset;                 // 1

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SWheelInfo
{
    std::string connectedObjectName = "[None]"; // the node that shows the wheel
    float radius = 0.5f;
    float width = 0.4f;
    float suspensionStiffness = 20.0f;
    float suspensionDamping = 2.3f;
    float suspensionCompression = 4.4f;
    float suspensionRestLength = 0.6f;
    float friction = 1000.0f;
    float rollInfluence = 0.1f;
    SVector3 direction{0.0f, -1.0f, 0.0f};
    SVector3 axle{-1.0f, 0.0f, 0.0f};
    SVector3 connectionPoint;
    bool isFrontWheel = false;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SVehicle : SComponent
{
    std::vector<SWheelInfo> wheels;  // 1
    SVector3 axis{0.0f, 1.0f, 2.0f}; // 2: right, up and forward axis indices (0 x, 1 y, 2 z) as floats
    bool invertForward = false;      // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// The two transform sets are those of the skeleton-bone component, in the order it keeps them.
struct SSkeletonBone : SComponent
{
    int boneIndex = -1;       // 1: index in the model's skeleton
    std::string boneName;     // 1
    SVector3 positionA;       // 1
    SVector3 positionB;       // 1
    SQuaternion rotationA;    // 1
    SQuaternion rotationB;    // 1
    std::string modelPath;    // 1: asset path of the ".fbx" model
    std::string rootNodeName; // 1: the model's root scene node
    SVector3 scaleA;          // 2
    SVector3 scaleB;          // 2
    bool boneFlag = false;    // 3: set on the bone at the root of its skeleton
    std::string modelGuid;    // 4

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// One clip; frames count at 30 per second.
struct SAnimationData
{
    std::string name;     // 1
    int startFrame = 0;   // 1
    int endFrame = 100;   // 1
    bool loop = false;    // 1
    float speed = 1.0f;   // 1
    std::string fileName; // 1: asset path of the ".fbx" file that holds the clip
    std::string fileGuid; // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// The component of type "Animation".
struct SAnimationList : SComponent
{
    std::vector<SAnimationData> animations; // 1
    std::string modelPath;                  // 1: asset path of the ".fbx" model whose clips the list plays
    int defaultAnimation = 0;               // 1: index into animations
    bool playAtStart = false;               // 1
    std::string modelGuid;                  // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

BOOST_CLASS_VERSION(SComponent, 1)
BOOST_CLASS_VERSION(SMonoFieldInfo, 2)
BOOST_CLASS_VERSION(SMonoScript, 2)
BOOST_CLASS_VERSION(SAudioSource, 5)
BOOST_CLASS_VERSION(SAudioListener, 2)
BOOST_CLASS_VERSION(SRigidBody, 3)
BOOST_CLASS_VERSION(SBoxCollider, 2)
BOOST_CLASS_VERSION(SCapsuleCollider, 2)
BOOST_CLASS_VERSION(SSphereCollider, 2)
BOOST_CLASS_VERSION(SMeshCollider, 2)
BOOST_CLASS_VERSION(SHingeJoint, 2)
BOOST_CLASS_VERSION(SFixedJoint, 1)
BOOST_CLASS_VERSION(SCharacterJoint, 4)
BOOST_CLASS_VERSION(SNavMeshAgent, 2)
BOOST_CLASS_VERSION(SNavMeshObstacle, 1)
BOOST_CLASS_VERSION(SWheelInfo, 1)
BOOST_CLASS_VERSION(SVehicle, 2)
BOOST_CLASS_VERSION(SSkeletonBone, 4)
BOOST_CLASS_VERSION(SAnimationData, 2)
BOOST_CLASS_VERSION(SAnimationList, 2)
