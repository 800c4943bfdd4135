#pragma once

#include "Engine/Scene/MathRecords.h"
#include "Engine/Scene/NodeRecords.h"

#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

// The particle-system object record and its parts. Members are in file order; the number on the right is the
// class version that added the member. Angles are degrees, times seconds.

// One setting of an emitter or affector under the particle library's own name, its value as that library writes it.
struct SParticleSystemParameter
{
    std::string name;
    std::string value;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Class version 1. The loader skips an emitter whose type is empty.
struct SParticleEmitter
{
    bool enabled = true;
    float angle = 0.0f; // "Max angle", degrees
    SColor color;       // "Start color"
    SVector3 direction;
    float emissionRate = 0.0f; // particles per second
    float minDuration = 0.0f;
    float maxDuration = 0.0f;
    float minVelocity = 0.0f;
    float maxVelocity = 0.0f;
    float minRepeatDelay = 0.0f;
    float maxRepeatDelay = 0.0f;
    float minTimeToLive = 5.0f;
    float maxTimeToLive = 5.0f;
    std::string type; // "Point", "Box", "Cylinder", "Ellipsoid", "HollowEllipsoid" or "Ring"
    std::vector<SParticleSystemParameter> parameters;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Class version 1.
struct SParticleAffector
{
    std::string type; // "LinearForce", "ColourFader", "Scaler", ... as the particle library names them
    std::vector<SParticleSystemParameter> parameters;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SParticleSystem : SSceneNode
{
    bool emitting = true;                      // 1
    std::string material;                      // 1
    bool localSpace = false;                   // 1: particles stay in the node's space
    bool castShadows = true;                   // 1
    float speedFactor = 1.0f;                  // 1
    SVector2 size;                             // 1: default particle width and height, world units
    std::vector<SParticleEmitter> emitters;    // 1
    std::vector<SParticleAffector> affectors;  // 1
    std::string billboardType = "point";       // 2: the renderer's "billboard_type" value
    std::string materialGuid;                  // 3

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

BOOST_CLASS_VERSION(SParticleSystemParameter, 1)
BOOST_CLASS_VERSION(SParticleEmitter, 1)
BOOST_CLASS_VERSION(SParticleAffector, 1)
BOOST_CLASS_VERSION(SParticleSystem, 3)
