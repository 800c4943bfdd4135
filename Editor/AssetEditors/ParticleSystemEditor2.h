#pragma once

#include "Editor/Inspector/ObjectEditor2.h"

#include <functional>
#include <string>
#include <vector>

class TreeNode;

namespace Ogre
{
class ParticleAffector;
class ParticleEmitter;
class ParticleSystem;
}

// The inspector page of scene nodes whose first object is a particle system: the object rows, then the
// "Particle system" group with the system's settings, its emitters and its affectors. The first node's system
// supplies every value; a change goes at once to every selected system in selection order, and to the emitter or
// affector of the row's index in each. Emitters (affectors) are listed only while every selected system holds the
// same types in the same order, so that an index means the same kind of object everywhere. Only rows that the
// scene file keeps are offered, so no edit is lost on save. Nothing is recorded on the undo stack.
class ParticleSystemEditor2 : public ObjectEditor2
{
public:
    ParticleSystemEditor2();

    void init(std::vector<Ogre::SceneNode*> nodes) override;

    bool emitterListsMatch() const;
    bool affectorListsMatch() const;
    // The "+" menus: item k of "Point", "Box", "Cylinder", "Ellipsoid", "HollowEllipsoid", "Ring" (emitters) or of
    // the seven affector types; an item outside the list adds nothing. Either way the rows are rebuilt after the
    // frame.
    void addEmitter(int item);
    void addAffector(int item);
    void removeEmitter(int index);
    void removeAffector(int index);
    // Restarts every emitter of every selected system, so that emitters of limited duration emit again.
    void play();
    // A row of the Assets tree dropped on "Material": its path becomes the material of every system.
    void onMaterialDropped(TreeNode* materialRow, TreeNode* dropped);

    static const std::vector<std::string> emitterTypes;
    static const std::vector<std::string> emitterMenu;
    static const std::vector<std::string> affectorTypes;
    static const std::vector<std::string> affectorMenu;
    static const std::vector<std::string> billboardTypes;

    // The particle system that `init` shows for a node: its first attached object.
    static Ogre::ParticleSystem* systemOf(Ogre::SceneNode* node);

private:
    Ogre::ParticleSystem* referenceSystem() const;
    void forEachSystem(const std::function<void(Ogre::ParticleSystem*)>& change) const;
    // Emitter or affector `index` of every selected system that has one; a row of a removed object may still
    // report in the frame of its removal, before the rebuild.
    void forEachEmitter(int index, const std::function<void(Ogre::ParticleEmitter*)>& change) const;
    void forEachAffector(int index, const std::function<void(Ogre::ParticleAffector*)>& change) const;

    Property* buildSystemRows(Ogre::ParticleSystem* reference);
    void buildEmitterRows(Property* group, Ogre::ParticleEmitter* emitter, int index);
    void buildAffectorRows(Property* group, Ogre::ParticleAffector* affector, int index);
};
