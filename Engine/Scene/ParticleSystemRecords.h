#pragma once

#include "Engine/Scene/ParticleRecords.h"

#include <string>
#include <vector>

namespace Ogre
{
class ParticleSystem;
class SceneManager;
}

// Builds the particle system `name` from its record: quota 10000 in group "Assets", the system's settings, then
// its emitters and affectors in record order (records with an empty type are skipped). The system is not attached
// to a node; the caller creates the node and applies the node-level fields. A value that OGRE or its particle
// plug-in would assert on is not set (the default stays) and a colour-image affector without a readable image is
// left out, each with a console line naming the object. Unknown emitter or affector types raise OGRE's exception,
// which ends the load; the half-built system is destroyed first.
Ogre::ParticleSystem* createParticleSystem(const SParticleSystem& record, Ogre::SceneManager* sceneManager,
                                           const std::string& name);

// The system's own fields, emitters and affectors; the node-level fields of the result are left at their defaults
// for the caller to fill.
SParticleSystem captureParticleSystem(Ogre::ParticleSystem* system);

// The ParticleFX parameters that a capture stores for an emitter or affector type (empty for other types).
const std::vector<std::string>& savedEmitterParameters(const std::string& type);
const std::vector<std::string>& savedAffectorParameters(const std::string& type);
