#pragma once

#include <OgreScriptCompiler.h>

// Drops from a compiled particle script what OGRE's particle translators and the ParticleFX plug-in would crash
// on, each with an error in the compiler's list: an emitter or affector block that does not stand directly in a
// "particle_system" block (OGRE's translator casts its parent to a system and throws std::bad_cast), and a value
// line of a system, emitter or affector that ParticleParameterCheck refuses (the line is dropped, so the plug-in's
// default stays).
void dropUnsafeParticleNodes(Ogre::ScriptCompiler* compiler, Ogre::AbstractNodeList& nodes);
