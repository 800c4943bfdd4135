#pragma once

#include <OgreVector.h>

#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class Component;
class SceneManager;
class SceneNode;
}

// One bone of the humanoid skeleton that a ragdoll is built over, with what the construction gives it.
struct RagdollBone
{
    std::string name;                // "Pelvis", "Left Hips", ...: also what the window's messages name
    Ogre::SceneNode* node = nullptr; // the slot's node as looked up for this record; null when the slot is empty
    RagdollBone* parent = nullptr;   // none for the pelvis
    std::vector<RagdollBone*> children;
    float relativeMass = 0.0f;    // share of the total mass; the eleven add up to 16
    std::string colliderTypeName; // "CapsuleCollider" for limbs, empty for the torso boxes and the head sphere
    float radiusFactor = 0.0f;    // capsule radius per unit of bone length
    Ogre::Vector3 limitMin = Ogre::Vector3::ZERO; // radians, given to the bone's CharacterJoint
    Ogre::Vector3 limitMax = Ogre::Vector3::ZERO; // radians
    float subtreeMass = 0.0f;                     // kilograms: this bone's body and every bone below it
};

// An axis-aligned box in a node's local frame.
struct RagdollBounds
{
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    Ogre::Vector3 extents = Ogre::Vector3::UNIT_SCALE; // half sizes
    // Grows to the smallest box holding the old one and the point.
    void grow(const Ogre::Vector3& point);
};

// Builds a ragdoll over eleven nodes of a character: capsules on the limbs, boxes on the torso, a sphere on the
// head, a RigidBody on every bone and a CharacterJoint from every bone to its parent bone, with masses that add
// up to `totalMass`. The slots keep node names and look them up when used, so a deleted node empties its slot.
// A Create replaces what an earlier one made, recognised from the scene itself (so also after the scene was
// reopened): the colliders of the kind it gives each bone and the character joints to the bone's parent bone. The
// user's other components stay, and a body already on a bone is used rather than doubled.
class RagdollBuilder
{
public:
    enum Slot
    {
        Pelvis,
        LeftHip,
        LeftKnee,
        RightHip,
        RightKnee,
        LeftArm,
        LeftElbow,
        RightArm,
        RightElbow,
        MiddleSpine,
        Head,
        SlotCount
    };

    RagdollBuilder() = default;
    RagdollBuilder(const RagdollBuilder&) = delete;
    RagdollBuilder& operator=(const RagdollBuilder&) = delete;

    // "Pelvis", "Left Hip", ...: the window's label of the slot.
    static const char* slotLabel(int slot);
    // Keeps the name of a user's node; any other name leaves the slot as it was. True when the slot took it.
    bool setSlot(int slot, const std::string& nodeName);
    // The slot's node now; null, and the slot emptied, when the node is gone.
    Ogre::SceneNode* slotNode(int slot);
    void clearSlots();

    // Records of the current slots, parents before children.
    void rebuildBoneRecords();
    // The first problem of the current slots and mass, empty when Create may run.
    std::string validate();
    // Builds the ragdoll; false (and nothing changed) while `validate` finds a problem.
    bool createRagdoll();

    float totalMass = 70.0f;                        // kilograms
    Ogre::Vector3 pelvisUp = Ogre::Vector3::UNIT_Y; // the pelvis's local Y in world space, from the last rebuild
    std::vector<std::unique_ptr<RagdollBone>> boneRecords;
    RagdollBone* pelvisRecord = nullptr;

private:
    RagdollBone* addBoneRecord(const std::string& name, int slot, const std::string& parentName, bool capsule,
                               float relativeMass, float radiusFactor, const Ogre::Vector3& limitMinDegrees,
                               const Ogre::Vector3& limitMaxDegrees);
    RagdollBone* boneRecordByName(const std::string& name) const;
    void removeEarlierRagdoll();
    void addLimbCapsules();
    void addTorsoBoxes();
    void addHeadSphere();
    void addRigidBodies();
    void addBoneJoints();
    void distributeMass();
    RagdollBounds torsoBounds(Ogre::SceneNode* node);
    RagdollBounds trimBounds(const RagdollBounds& bounds, Ogre::SceneNode* node, Ogre::SceneNode* cutNode,
                             bool keepUpper) const;

    std::string slots[SlotCount]; // unique node names; empty when the slot is empty
};

// The node-space helpers of the construction: a world point in the node's frame and back, scale included.
Ogre::Vector3 pointToNodeSpace(const Ogre::SceneNode* node, const Ogre::Vector3& point);
Ogre::Vector3 pointFromNodeSpace(const Ogre::SceneNode* node, const Ogre::Vector3& point);
// X, Y or Z (0, 1, 2): the largest (smallest) absolute component, ties to the earlier axis.
int largestAxis(const Ogre::Vector3& v);
int smallestAxis(const Ogre::Vector3& v);
