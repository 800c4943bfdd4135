#pragma once

#include "Engine/Scene/ComponentRecords.h"
#include "Engine/Scene/MathRecords.h"

#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

// The object records of a scene file: every object is SSceneNode (the game object itself) followed by the members
// of its kind. Members are in file order; the number on the right is the class version that added the member (a
// record file of an older version leaves it at its default). Angles are degrees. The particle and user-interface
// records are in ParticleRecords.h and UIRecords.h.

// Also the index of the SScene list that holds the record.
enum class SceneObjectType : int
{
    Entity = 0,
    Light = 1,
    Empty = 2,
    Camera = 3,
    Canvas = 4,
    Button = 5,
    Text = 6,
    Image = 7,
    ParticleSystem = 8,
};

// Asset links pair a path with a GUID; a reader prefers the GUID's current path.
struct SSceneNode
{
    int orderIndex = 0;                               // 1: depth-first number; nodes are parented in this order
    std::string name;                                 // 1: unique; other records refer to the node by it
    std::string parentName;                           // 1: empty for a child of the scene root
    SceneObjectType objectType = SceneObjectType::Entity; // 1
    SVector3 position;                                // 1: local
    SQuaternion rotation;                             // 1: local, stored x, y, z, w
    SVector3 scale;                                   // 1: local
    std::vector<SMonoScript> scripts;                 // 1
    std::vector<SAudioSource> audioSources;           // 1
    std::vector<SAudioListener> audioListeners;       // 1
    std::vector<SRigidBody> rigidBodies;              // 1
    std::vector<SMeshCollider> meshColliders;         // 1
    std::vector<SCapsuleCollider> capsuleColliders;   // 1
    std::vector<SSkeletonBone> skeletonBones;         // 1
    std::vector<SAnimationList> animationLists;       // 1
    std::vector<SHingeJoint> hingeJoints;             // 1
    std::vector<SNavMeshAgent> navMeshAgents;         // 1
    std::vector<SBoxCollider> boxColliders;           // 2
    std::vector<SSphereCollider> sphereColliders;     // 3
    std::vector<SCharacterJoint> characterJoints;     // 4
    int skinnedMeshIndex = -1;                        // 1: index into the model the skinned mesh is rebuilt from
    std::string skinnedMeshModel;                     // 1: asset path of that ".fbx" model
    int nodeAnimationIndex = -1;                      // 1: index into the model the node animation is rebuilt from
    std::string nodeAnimationModel;                   // 1
    bool lightmapStatic = false;                      // 5
    bool navigationStatic = false;                    // 5
    std::string alias;                                // 6: display name in the hierarchy
    bool enabled = true;                              // 7: the node's own flag
    bool reservedFlag = true;                         // 7: always written true, never read
    std::string skinnedMeshModelGuid;                 // 8
    std::string nodeAnimationModelGuid;               // 8
    std::string prefabPath;                           // 9: the prefab the node was instanced from
    std::string prefabGuid;                           // 9
    bool modelRoot = false;                           // 10: root of a whole-model instance with skeleton nodes
    std::string sourceModel;                          // 11: the ".fbx" model the node came from
    std::string sourceModelGuid;                      // 11
    bool batchingStatic = false;                      // 12
    std::string tag = "0";                            // 13: tag index as decimal text
    std::string layer = "0";                          // 13: layer index as decimal text
    std::vector<SNavMeshObstacle> navMeshObstacles;   // 14
    std::vector<SFixedJoint> fixedJoints;             // 16 (15 added nothing)
    std::vector<SVehicle> vehicles;                   // 16

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// The material of one sub-mesh of an entity.
struct SSubEntity
{
    int index = 0;            // 1: index in its entity
    std::string material;     // 1: material name
    std::string materialGuid; // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SEntity : SSceneNode
{
    std::string meshName;                  // 1: mesh resource, when the entity does not come from a model
    std::string modelPath;                 // 1: asset path of the ".fbx" model
    int meshIndex = -1;                    // 1: mesh inside the model
    bool fromModel = false;                // 1: built from modelPath and meshIndex rather than meshName
    bool castShadows = false;              // 1
    bool spareFlag = false;                // 1: always written false, never read
    std::vector<SSubEntity> subEntities;   // 1
    bool useCustomLightmapSize = false;    // 2
    int customLightmapSize = 256;          // 2: texels along one edge, 64 to 2048
    std::string modelGuid;                 // 3

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SLight : SSceneNode
{
    float radius = 0.0f;     // 1: attenuation range, world units
    float intensity = 0.0f;  // 1: power scale
    float innerAngle = 0.0f; // 1: degrees
    float outerAngle = 0.0f; // 1: degrees
    float falloff = 0.0f;    // 1
    SColor diffuseColor;     // 1
    SColor specularColor;    // 1
    bool castShadows = false; // 1
    // 1: the light's custom shader parameter 1; x is the type, 0 point, 1 spot, 2 directional. Kept exactly as
    // stored, other codes included, so a light saves back as it was read.
    SVector4 parameters;
    int mode = 0;               // 2: 0 realtime, 1 baked, 2 mixed
    float shadowBias = 0.0005f; // 3

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SCamera : SSceneNode
{
    float nearClip = 0.0f;        // 1: world units
    float farClip = 0.0f;         // 1: world units
    float fieldOfView = 0.0f;     // 1: degrees
    bool mainCamera = false;      // 1
    SColor clearColor;            // 2: of the camera's viewport
    bool orthographic = false;    // 3: false perspective
    float orthographicSize = 1.0f; // 3

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// A node with a transform only.
struct SEmpty : SSceneNode
{
    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

BOOST_CLASS_VERSION(SSceneNode, 16)
BOOST_CLASS_VERSION(SSubEntity, 2)
BOOST_CLASS_VERSION(SEntity, 3)
BOOST_CLASS_VERSION(SLight, 3)
BOOST_CLASS_VERSION(SCamera, 3)
BOOST_CLASS_VERSION(SEmpty, 1)
