#include "Engine/Scene/ParticleRecords.h"

#include "Engine/Scene/RecordArchive.h"

#include <boost/serialization/base_object.hpp>

using boost::serialization::base_object;

template <class Archive>
void SParticleSystemParameter::serialize(Archive& archive, unsigned int)
{
    archive & name;
    archive & value;
}

template <class Archive>
void SParticleEmitter::serialize(Archive& archive, unsigned int)
{
    archive & enabled;
    archive & angle;
    archive & color;
    archive & direction;
    archive & emissionRate;
    archive & minDuration;
    archive & maxDuration;
    archive & minVelocity;
    archive & maxVelocity;
    archive & minRepeatDelay;
    archive & maxRepeatDelay;
    archive & minTimeToLive;
    archive & maxTimeToLive;
    archive & type;
    archive & parameters;
}

template <class Archive>
void SParticleAffector::serialize(Archive& archive, unsigned int)
{
    archive & type;
    archive & parameters;
}

template <class Archive>
void SParticleSystem::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SSceneNode>(*this);
    archive & emitting;
    archive & material;
    archive & localSpace;
    archive & castShadows;
    archive & speedFactor;
    archive & size;
    archive & emitters;
    archive & affectors;
    if (version >= 2)
        archive & billboardType;
    if (version >= 3)
        archive & materialGuid;
}

// The record archives are the only ones these records are written to and read from.
#define ORVIK_RECORD_ARCHIVES(Record)                                                                             \
    template void Record::serialize<RecordIArchive>(RecordIArchive&, unsigned int);                               \
    template void Record::serialize<RecordOArchive>(RecordOArchive&, unsigned int);

ORVIK_RECORD_ARCHIVES(SParticleSystemParameter)
ORVIK_RECORD_ARCHIVES(SParticleEmitter)
ORVIK_RECORD_ARCHIVES(SParticleAffector)
ORVIK_RECORD_ARCHIVES(SParticleSystem)
