/*
 * Defines the field order in which each component record passes through a Boost archive. Fields
 * that came later sit behind a test of the class version, which on loading is the one stored with
 * the data, so older files skip them and the members keep their initial values. Each class has its
 * own version, so a base, a derived record and the elements of a list are gated separately. The
 * templates are defined only here, so other sources depend on the instantiations made in this one.
 */
#include "Engine/Scene/ComponentRecords.h"

#include "Engine/Scene/RecordReader.h"

#include <boost/serialization/base_object.hpp>

using boost::serialization::base_object;

// The version is unnamed because no field depends on it yet. A new field goes at the end behind a
// version test, together with a higher BOOST_CLASS_VERSION in the header; without both, existing
// files would be read out of step.
template <class Archive>
void SComponent::serialize(Archive& archive, unsigned int)
{
    archive & enabled;
}

template <class Archive>
void SMonoFieldInfo::serialize(Archive& archive, unsigned int version)
{
    archive & name;
    archive & typeName;
    archive & stringValue;
    archive & boolValue;
    archive & intValue;
    archive & floatValue;
    archive & objectValue;
    // This is the version of SMonoFieldInfo, not of the script that holds the field: the two
    // happen to be equal now but can move apart.
    if (version >= 2)
    {
        archive & vector2Value;
        archive & vector3Value;
        archive & vector4Value;
    }
}

template <class Archive>
void SMonoScript::serialize(Archive& archive, unsigned int version)
{
    archive & className;
    // The vector stores its element count and then runs SMonoFieldInfo::serialize for each
    // element.
    archive & fields;
    if (version >= 2)
        archive & enabled;
}

template <class Archive>
void SAudioSource::serialize(Archive& archive, unsigned int version)
{
    // Going through base_object makes Boost treat the base as a class of its own, with its own
    // version; calling SComponent::serialize directly would bypass that.
    archive & base_object<SComponent>(*this);
    archive & fileName;
    archive & playOnStart;
    archive & loop;
    // The tests are cumulative and must stay in rising order. A version 3 file supplies fileGuid
    // and volume, then stops: the distances stay at 10 and 1000 and is2D stays false.
    if (version >= 2)
        archive & fileGuid;
    if (version >= 3)
        archive & volume;
    if (version >= 4)
    {
        archive & minDistance;
        archive & maxDistance;
    }
    if (version >= 5)
        archive & is2D;
}

template <class Archive>
void SAudioListener::serialize(Archive& archive, unsigned int version)
{
    // In a version 1 file this is the whole record, and the volume stays 1.
    archive & base_object<SComponent>(*this);
    if (version >= 2)
        archive & volume;
}

template <class Archive>
void SRigidBody::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & mass;
    archive & freezePositionX;
    archive & freezePositionY;
    archive & freezePositionZ;
    archive & freezeRotationX;
    archive & freezeRotationY;
    archive & freezeRotationZ;
    archive & isKinematic;
    if (version >= 2)
        archive & isStatic;
    // A file older than version 3 leaves useOwnGravity false and friction at 1, so the default
    // gravity vector is present but not in use.
    if (version >= 3)
    {
        archive & useOwnGravity;
        archive & gravity;
        archive & friction;
        archive & bounciness;
        archive & linearDamping;
        archive & angularDamping;
    }
}

template <class Archive>
void SBoxCollider::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & size;
    archive & offset;
    archive & rotation;
    // The four collider records each gained isTrigger in version 2, yet their versions are counted
    // separately, so changing one does not touch the others.
    if (version >= 2)
        archive & isTrigger;
}

template <class Archive>
void SCapsuleCollider::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & radius;
    archive & height;
    archive & offset;
    archive & rotation;
    if (version >= 2)
        archive & isTrigger;
}

template <class Archive>
void SSphereCollider::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & radius;
    archive & offset;
    if (version >= 2)
        archive & isTrigger;
}

template <class Archive>
void SMeshCollider::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & convex;
    if (version >= 2)
        archive & isTrigger;
}

template <class Archive>
void SHingeJoint::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & connectedObjectName;
    archive & anchor;
    archive & connectedAnchor;
    archive & axis;
    archive & lowerLimit;
    archive & upperLimit;
    // Older files leave this true, the same default as in the other two joints.
    if (version >= 2)
        archive & linkedBodiesCollision;
}

// Unlike in the other joints, linkedBodiesCollision is read without a test here, since this record
// has had it from version 1.
template <class Archive>
void SFixedJoint::serialize(Archive& archive, unsigned int)
{
    archive & base_object<SComponent>(*this);
    archive & connectedObjectName;
    archive & anchor;
    archive & connectedAnchor;
    archive & linkedBodiesCollision;
}

template <class Archive>
void SCharacterJoint::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & connectedObjectName;
    archive & anchor;
    archive & connectedAnchor;
    archive & limitMin;
    archive & limitMax;
    if (version >= 2)
        archive & auxVector1;
    // The same flag lies between the two auxiliary vectors because file order follows the
    // versions. A version 2 file gives auxVector1 only; the flag stays true and auxVector2 stays
    // (1, 1, 1). Moving the vectors together would break version 3 and 4 files.
    if (version >= 3)
        archive & linkedBodiesCollision;
    if (version >= 4)
        archive & auxVector2;
}

template <class Archive>
void SNavMeshAgent::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    // Carries no information, but it has to stay: without it radius would be read from the place
    // of this string.
    archive & reservedText;
    archive & radius;
    archive & height;
    archive & speed;
    archive & acceleration;
    if (version >= 2)
        archive & rotationSpeed;
}

template <class Archive>
void SNavMeshObstacle::serialize(Archive& archive, unsigned int)
{
    archive & base_object<SComponent>(*this);
    archive & size;
    archive & offset;
}

// A wheel is an element of SVehicle::wheels, not a component, so it has no base part and no
// enabled flag.
template <class Archive>
void SWheelInfo::serialize(Archive& archive, unsigned int)
{
    archive & connectedObjectName;
    archive & radius;
    archive & width;
    archive & suspensionStiffness;
    archive & suspensionDamping;
    archive & suspensionCompression;
    archive & suspensionRestLength;
    archive & friction;
    archive & rollInfluence;
    archive & direction;
    archive & axle;
    archive & connectionPoint;
    archive & isFrontWheel;
}

template <class Archive>
void SVehicle::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & wheels;
    // Version 1 vehicles keep the axis indices (0, 1, 2) and do not invert forward.
    if (version >= 2)
    {
        archive & axis;
        archive & invertForward;
    }
}

template <class Archive>
void SSkeletonBone::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & boneIndex;
    archive & boneName;
    archive & positionA;
    archive & positionB;
    archive & rotationA;
    archive & rotationB;
    archive & modelPath;
    archive & rootNodeName;
    // The header gives the scales no value of their own, so after a version 1 file they hold
    // whatever SVector3 starts with.
    if (version >= 2)
    {
        archive & scaleA;
        archive & scaleB;
    }
    if (version >= 3)
        archive & boneFlag;
    if (version >= 4)
        archive & modelGuid;
}

template <class Archive>
void SAnimationData::serialize(Archive& archive, unsigned int version)
{
    archive & name;
    archive & startFrame;
    archive & endFrame;
    archive & loop;
    archive & speed;
    archive & fileName;
    // Tested against the clip's version; the list's modelGuid has its own test against the list's
    // version.
    if (version >= 2)
        archive & fileGuid;
}

template <class Archive>
void SAnimationList::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SComponent>(*this);
    archive & animations;
    archive & modelPath;
    // Taken as stored: nothing here checks the index against the number of animations just read.
    archive & defaultAnimation;
    archive & playAtStart;
    if (version >= 2)
        archive & modelGuid;
}

// Every record defined above has its line here, including those that only occur inside others,
// such as SMonoFieldInfo, SWheelInfo and SAnimationData. The lines have to come after the template
// definitions, which must be visible where they are instantiated.
ORVIK_RECORD_READERS(SComponent)
ORVIK_RECORD_READERS(SMonoFieldInfo)
ORVIK_RECORD_READERS(SMonoScript)
ORVIK_RECORD_READERS(SAudioSource)
ORVIK_RECORD_READERS(SAudioListener)
ORVIK_RECORD_READERS(SRigidBody)
ORVIK_RECORD_READERS(SBoxCollider)
ORVIK_RECORD_READERS(SCapsuleCollider)
ORVIK_RECORD_READERS(SSphereCollider)
ORVIK_RECORD_READERS(SMeshCollider)
ORVIK_RECORD_READERS(SHingeJoint)
ORVIK_RECORD_READERS(SFixedJoint)
ORVIK_RECORD_READERS(SCharacterJoint)
ORVIK_RECORD_READERS(SNavMeshAgent)
ORVIK_RECORD_READERS(SNavMeshObstacle)
ORVIK_RECORD_READERS(SWheelInfo)
ORVIK_RECORD_READERS(SVehicle)
ORVIK_RECORD_READERS(SSkeletonBone)
ORVIK_RECORD_READERS(SAnimationData)
ORVIK_RECORD_READERS(SAnimationList)
