/*
 * Fixes the order in which scene object records pass through a Boost archive. An entity, light,
 * camera or empty node handles its SSceneNode part first and its own members after it. Each class
 * tests its own version number, and members newer than the file are skipped and keep the defaults
 * from the header. The serialize bodies are templates defined here and not in the header, so their
 * instantiations have to come from this file.
 */
#include "Engine/Scene/NodeRecords.h"

#include "Engine/Scene/RecordReader.h"

#include <boost/serialization/base_object.hpp>

using boost::serialization::base_object;

template <class Archive>
void SSceneNode::serialize(Archive& archive, unsigned int version)
{
    // Values are matched by position alone, so swapping two lines or adding a member without a
    // version test puts everything after it out of step.
    archive & orderIndex;
    archive & name;
    archive & parentName;
    archive & objectType;
    archive & position;
    archive & rotation;
    archive & scale;
    archive & scripts;
    archive & audioSources;
    archive & audioListeners;
    archive & rigidBodies;
    archive & meshColliders;
    archive & capsuleColliders;
    archive & skeletonBones;
    archive & animationLists;
    archive & hingeJoints;
    archive & navMeshAgents;
    // These later lists sit between members of version 1 and must stay there: a version 1 file
    // goes straight from navMeshAgents to skinnedMeshIndex.
    if (version >= 2)
        archive & boxColliders;
    if (version >= 3)
        archive & sphereColliders;
    if (version >= 4)
        archive & characterJoints;
    archive & skinnedMeshIndex;
    archive & skinnedMeshModel;
    archive & nodeAnimationIndex;
    archive & nodeAnimationModel;
    if (version >= 5)
    {
        archive & lightmapStatic;
        archive & navigationStatic;
    }
    if (version >= 6)
        archive & alias;
    if (version >= 7)
    {
        archive & enabled;
        archive & reservedFlag;
    }
    if (version >= 8)
    {
        archive & skinnedMeshModelGuid;
        archive & nodeAnimationModelGuid;
    }
    if (version >= 9)
    {
        archive & prefabPath;
        archive & prefabGuid;
    }
    if (version >= 10)
        archive & modelRoot;
    if (version >= 11)
    {
        archive & sourceModel;
        archive & sourceModelGuid;
    }
    if (version >= 12)
        archive & batchingStatic;
    // A version 12 file ends its node part before this test, so tag and layer stay "0".
    if (version >= 13)
    {
        archive & tag;
        archive & layer;
    }
    if (version >= 14)
        archive & navMeshObstacles;
    if (version >= 16)
    {
        archive & fixedJoints;
        archive & vehicles;
    }
}

template <class Archive>
void SSubEntity::serialize(Archive& archive, unsigned int version)
{
    archive & index;
    archive & material;
    // A version 1 record identifies its material by name only, and materialGuid stays empty.
    if (version >= 2)
        archive & materialGuid;
}

template <class Archive>
void SEntity::serialize(Archive& archive, unsigned int version)
{
    // base_object lets the archive track the base's version separately. The version here is
    // SEntity's, at most 3; passed on to the base it would drop every member from version 4 on.
    archive & base_object<SSceneNode>(*this);
    archive & meshName;
    archive & modelPath;
    archive & meshIndex;
    archive & fromModel;
    archive & castShadows;
    archive & spareFlag;
    archive & subEntities;
    if (version >= 2)
    {
        archive & useCustomLightmapSize;
        archive & customLightmapSize;
    }
    if (version >= 3)
        archive & modelGuid;
}

template <class Archive>
void SLight::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SSceneNode>(*this);
    archive & radius;
    archive & intensity;
    archive & innerAngle;
    archive & outerAngle;
    archive & falloff;
    archive & diffuseColor;
    archive & specularColor;
    archive & castShadows;
    archive & parameters;
    // Files of version 1 leave the mode at 0, realtime, and files before version 3 keep the bias
    // of 0.0005.
    if (version >= 2)
        archive & mode;
    if (version >= 3)
        archive & shadowBias;
}

template <class Archive>
void SCamera::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SSceneNode>(*this);
    archive & nearClip;
    archive & farClip;
    archive & fieldOfView;
    archive & mainCamera;
    // A version 1 camera keeps a clear colour of all zeros, alpha included.
    if (version >= 2)
        archive & clearColor;
    if (version >= 3)
    {
        archive & orthographic;
        archive & orthographicSize;
    }
}

template <class Archive>
void SEmpty::serialize(Archive& archive, unsigned int)
{
    // Adds no members, yet the class has a version of its own beside the base's.
    archive & base_object<SSceneNode>(*this);
}

ORVIK_RECORD_READERS(SSceneNode)
ORVIK_RECORD_READERS(SSubEntity)
ORVIK_RECORD_READERS(SEntity)
ORVIK_RECORD_READERS(SLight)
ORVIK_RECORD_READERS(SCamera)
ORVIK_RECORD_READERS(SEmpty)
