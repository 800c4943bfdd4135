/*
 * Fixes the archive order of a particle system: the node part, its own settings, then its emitters
 * and affectors, each carrying a list of name and value pairs.
 */
#include "Engine/Scene/ParticleRecords.h"

#include "Engine/Scene/RecordReader.h"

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
    // The version goes unused while the class stays at 1. A new member needs a higher class
    // version and a test on it, or existing files would be read out of step.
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
    // A version 1 file keeps "point"; version 2 brings the billboard type but still leaves
    // materialGuid empty.
    if (version >= 2)
        archive & billboardType;
    if (version >= 3)
        archive & materialGuid;
}

ORVIK_RECORD_READERS(SParticleSystemParameter)
ORVIK_RECORD_READERS(SParticleEmitter)
ORVIK_RECORD_READERS(SParticleAffector)
ORVIK_RECORD_READERS(SParticleSystem)
