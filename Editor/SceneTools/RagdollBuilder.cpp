/*
 * Builds a physics ragdoll on eleven assigned scene nodes: a collider and a rigid body for each
 * bone, and a joint from each bone but the pelvis to its parent. Slots hold node names; validation
 * turns them into a tree of bone records, and the building steps then work from those records and
 * slots. The steps rely on validation having found a node for each slot, so they do not test for
 * null. Earlier colliders and joints are removed first, so building again replaces them, and
 * bodies must exist before the mass is shared out.
 */
#include "Editor/SceneTools/RagdollBuilder.h"

#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
// Indexed by slot number, so the order must follow the slot constants. Bone records carry names of
// their own ("Left Hips" beside "Left Hip" here), and parent lookups go by those.
const char* const SLOT_LABELS[RagdollBuilder::SlotCount] = {"Pelvis",      "Left Hip",     "Left Knee",  "Right Hip",
                                                            "Right Knee",  "Left Arm",     "Left Elbow", "Right Arm",
                                                            "Right Elbow", "Middle Spine", "Head"};

Ogre::Vector3 degreesToRadians(const Ogre::Vector3& degrees)
{
    const float factor = Ogre::Math::PI / 180.0f;
    return degrees * factor;
}

Ogre::Vector3 axisVector(int axis, float length)
{
    Ogre::Vector3 v = Ogre::Vector3::ZERO;
    v[axis] = length;
    return v;
}

// Descendants of the node, all levels, depth first.
void forEachDescendant(Ogre::SceneNode* node, const std::function<void(Ogre::SceneNode*)>& visit)
{
    for (Ogre::Node* child : node->getChildren())
    {
        auto* childNode = static_cast<Ogre::SceneNode*>(child);
        // Skipping an editor object skips its whole subtree, so nothing the editor hangs below a
        // bone can stretch the capsule measured from the bone's descendants.
        if (Engine::isEditorObject(childNode))
            continue;
        visit(childNode);
        forEachDescendant(childNode, visit);
    }
}
}

// Undoes the node's transform in reverse order: translation, rotation, then scale. For an
// unrotated node at (10, 0, 0) with scale 2, the world point (14, 0, 0) becomes (2, 0, 0), and
// pointFromNodeSpace takes it back. No scale component may be zero, as each one is a divisor.
Ogre::Vector3 pointToNodeSpace(const Ogre::SceneNode* node, const Ogre::Vector3& point)
{
    return (node->_getDerivedOrientation().Inverse() * (point - node->_getDerivedPosition())) /
           node->_getDerivedScale();
}

Ogre::Vector3 pointFromNodeSpace(const Ogre::SceneNode* node, const Ogre::Vector3& point)
{
    return node->_getDerivedPosition() + node->_getDerivedOrientation() * (node->_getDerivedScale() * point);
}

// Compares sizes without signs, so (1, -3, 2) gives 1. The comparisons are strict: a tie goes to
// the lower axis and a zero vector gives 0.
int largestAxis(const Ogre::Vector3& v)
{
    int axis = std::abs(v.y) > std::abs(v.x) ? 1 : 0;
    if (std::abs(v.z) > std::abs(v[axis]))
        axis = 2;
    return axis;
}

int smallestAxis(const Ogre::Vector3& v)
{
    int axis = std::abs(v.y) < std::abs(v.x) ? 1 : 0;
    if (std::abs(v.z) < std::abs(v[axis]))
        axis = 2;
    return axis;
}

// Works on the corners and converts back, so what the bounds already held stays inside. On one
// axis, centre 0 and extent 1 grown by 3 gives the range -1 to 3, hence centre 1 and extent 2.
void RagdollBounds::grow(const Ogre::Vector3& point)
{
    Ogre::Vector3 low = centre - extents, high = centre + extents;
    low.makeFloor(point);
    high.makeCeil(point);
    extents = (high - low) / 2.0f;
    centre = low + extents;
}

const char* RagdollBuilder::slotLabel(int slot)
{
    return slot >= 0 && slot < SlotCount ? SLOT_LABELS[slot] : "";
}

// A refused name leaves the slot as it was. The same node may be put in two slots here; validate
// reports that later.
bool RagdollBuilder::setSlot(int slot, const std::string& nodeName)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    if (slot < 0 || slot >= SlotCount || !scene || nodeName.empty() || !scene->hasSceneNode(nodeName) ||
        !Engine::isUserObject(scene->getSceneNode(nodeName)))
        return false;
    slots[slot] = nodeName;
    return true;
}

// Looks the node up by name on each call, so no pointer outlives its node in the slots. A name
// that no longer resolves is forgotten, and the slot then counts as unassigned.
Ogre::SceneNode* RagdollBuilder::slotNode(int slot)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    if (slot < 0 || slot >= SlotCount || slots[slot].empty())
        return nullptr;
    if (!scene || !scene->hasSceneNode(slots[slot]))
    {
        slots[slot].clear();
        return nullptr;
    }
    return scene->getSceneNode(slots[slot]);
}

void RagdollBuilder::clearSlots()
{
    for (std::string& slot : slots)
        slot.clear();
}

RagdollBone* RagdollBuilder::boneRecordByName(const std::string& name) const
{
    for (const auto& record : boneRecords)
        if (record->name == name)
            return record.get();
    return nullptr;
}

// The parent must have been added before its children, since it is looked up among the records
// made so far. A slot without a node still gets a record, with a null node for validate to report.
RagdollBone* RagdollBuilder::addBoneRecord(const std::string& name, int slot, const std::string& parentName,
                                           bool capsule, float relativeMass, float radiusFactor,
                                           const Ogre::Vector3& limitMinDegrees, const Ogre::Vector3& limitMaxDegrees)
{
    auto record = std::make_unique<RagdollBone>();
    record->name = name;
    record->node = slotNode(slot);
    record->relativeMass = relativeMass;
    record->colliderTypeName = capsule ? CapsuleCollider::COMPONENT_TYPE : "";
    record->radiusFactor = radiusFactor;
    record->limitMin = degreesToRadians(limitMinDegrees);
    record->limitMax = degreesToRadians(limitMaxDegrees);
    RagdollBone* parent = parentName.empty() ? nullptr : boneRecordByName(parentName);
    // A pair's records find their own side's parent: "Hips" is "Left Hips" for the left knee.
    if (!parent && !parentName.empty() && name.compare(0, 4, "Left") == 0)
        parent = boneRecordByName("Left " + parentName);
    else if (!parent && !parentName.empty() && name.compare(0, 5, "Right") == 0)
        parent = boneRecordByName("Right " + parentName);
    record->parent = parent;
    if (parent)
        parent->children.push_back(record.get());
    // The vector owns the records through unique pointers, so the raw parent and child links stay
    // valid while it grows. They end when the records are cleared.
    boneRecords.push_back(std::move(record));
    return boneRecords.back().get();
}

void RagdollBuilder::rebuildBoneRecords()
{
    // Taken in world space from the pelvis as it stands now; trimBounds uses it to tell the upper
    // end of a torso box from the lower. Without a pelvis the previous direction stays.
    if (Ogre::SceneNode* pelvis = slotNode(Pelvis))
        pelvisUp = pelvis->_getDerivedOrientation() * Ogre::Vector3::UNIT_Y;
    boneRecords.clear();
    using V = Ogre::Vector3;
    // Parents come before children throughout. The masses are only proportions and add up to 16;
    // distributeMass scales them to the wanted total.
    pelvisRecord = addBoneRecord("Pelvis", Pelvis, "", false, 2.5f, 0.0f, V::ZERO, V::ZERO);
    const V hipMin(-10, -50, -180), hipMax(20, 30, 180);
    addBoneRecord("Left Hips", LeftHip, "Pelvis", true, 1.5f, 0.19f, hipMin, hipMax);
    addBoneRecord("Right Hips", RightHip, "Pelvis", true, 1.5f, 0.19f, hipMin, hipMax);
    const V kneeMin(0, 0, -100), kneeMax(0, 0, 0);
    addBoneRecord("Left Knee", LeftKnee, "Hips", true, 1.5f, 0.2f, kneeMin, kneeMax);
    addBoneRecord("Right Knee", RightKnee, "Hips", true, 1.5f, 0.2f, kneeMin, kneeMax);
    addBoneRecord("Middle Spine", MiddleSpine, "Pelvis", false, 2.5f, 0.0f, V(-20, -10, -20), V(20, 10, 20));
    const V armMin(-90, -90, -5), armMax(90, 90, 5);
    addBoneRecord("Left Arm", LeftArm, "Middle Spine", true, 1.0f, 0.25f, armMin, armMax);
    addBoneRecord("Right Arm", RightArm, "Middle Spine", true, 1.0f, 0.25f, armMin, armMax);
    // The two elbows mirror each other about y: the left one ranges from -70 to 0 degrees, the
    // right one from 0 to 70.
    addBoneRecord("Left Elbow", LeftElbow, "Arm", true, 1.0f, 0.15f, V(0, -70, -5), V(0, 0, 5));
    addBoneRecord("Right Elbow", RightElbow, "Arm", true, 1.0f, 0.15f, V(0, 0, -5), V(0, 70, 5));
    addBoneRecord("Head", Head, "Middle Spine", false, 1.0f, 0.0f, V(-20, -80, -10), V(20, 80, 10));
}

// Returns the first problem found, or an empty string when the ragdoll can be built. Duplicates
// are looked for before gaps, so a node used twice is reported even while other slots are empty.
std::string RagdollBuilder::validate()
{
    rebuildBoneRecords();
    std::map<Ogre::SceneNode*, const RagdollBone*> seen;
    for (const auto& record : boneRecords)
    {
        // Unassigned bones all have a null node and would otherwise pass for duplicates of each
        // other.
        if (!record->node)
            continue;
        auto found = seen.find(record->node);
        if (found != seen.end())
            return record->name + " and " + found->second->name + "\nmay not be assigned to the same bone.";
        seen[record->node] = record.get();
    }
    for (const auto& record : boneRecords)
        if (!record->node)
            return record->name + " has not been assigned yet.\n";
    // A mass of zero or less gives bodies that Bullet takes as static or cannot integrate.
    if (!(totalMass > 0.0f))
        return "Total Mass must be greater than zero.\n";
    return "";
}

namespace
{
// The collider kind that Create gives the bone: capsules on the limbs, a sphere on the head, boxes on the torso.
const std::string& builtColliderKind(const RagdollBone& record)
{
    if (record.colliderTypeName == CapsuleCollider::COMPONENT_TYPE)
        return CapsuleCollider::COMPONENT_TYPE;
    return record.name == "Head" ? SphereCollider::COMPONENT_TYPE : BoxCollider::COMPONENT_TYPE;
}
}

// Takes from each bone every collider of the kind about to be built, including one added by hand,
// but only those joints that connect to the parent bone. Other joints stay, and so do rigid
// bodies, which addRigidBodies uses again. Components are collected first and removed after, so
// the loop never walks a list that is changing.
void RagdollBuilder::removeEarlierRagdoll()
{
    for (const auto& record : boneRecords)
    {
        GameObject* object = asGameObject(record->node);
        const std::string& kind = builtColliderKind(*record);
        std::vector<Ogre::Component*> earlier;
        for (Ogre::Component* component : object->components)
        {
            const std::string type = component->getComponentTypeName();
            if (type == kind)
                earlier.push_back(component);
            else if (record->parent && type == CharacterJoint::COMPONENT_TYPE &&
                     static_cast<CharacterJoint*>(component)->getConnectedObjectName() ==
                         record->parent->node->getName())
                earlier.push_back(component);
        }
        for (Ogre::Component* component : earlier)
            object->removeComponent(component);
    }
}

void RagdollBuilder::addLimbCapsules()
{
    for (const auto& record : boneRecords)
    {
        if (record->colliderTypeName != CapsuleCollider::COMPONENT_TYPE)
            continue;
        Ogre::SceneNode* node = record->node;
        int axis = 0;
        float length = 0.0f;
        if (record->children.size() == 1)
        {
            // With one child the capsule follows the bone axis that points most towards it. The
            // length keeps its sign: a knee at (0.1, -0.5, 0) in hip space gives axis y and length
            // -0.5, so the offset is -0.25 on y, the height 0.21 and the radius 0.095.
            const Ogre::Vector3 d = pointToNodeSpace(node, record->children[0]->node->_getDerivedPosition());
            axis = largestAxis(d);
            length = d[axis];
        }
        else
        {
            // The parent-to-bone direction carried on past the bone, sized by what hangs below it.
            const Ogre::Vector3 position = node->_getDerivedPosition();
            // Mirrors the parent through the bone: with the parent at height 3 and the bone at 2,
            // the point lies at 1. Knees and elbows come this way, having no child record to aim
            // at.
            const Ogre::Vector3 d =
                pointToNodeSpace(node, 2.0f * position - record->parent->node->_getDerivedPosition());
            axis = largestAxis(d);
            RagdollBounds bounds;
            forEachDescendant(node, [&](Ogre::SceneNode* descendant)
                              { bounds.grow(pointToNodeSpace(node, descendant->_getDerivedPosition())); });
            // Takes the edge of the bounds on the side the limb points to, so the length has the
            // sign of the direction.
            length = d[axis] > 0.0f ? (bounds.centre + bounds.extents)[axis] : (bounds.centre - bounds.extents)[axis];
        }
        auto* capsule = new CapsuleCollider(node);
        // A quarter turn about the bone's own axis.
        const float half = std::sqrt(0.5f);
        Ogre::Quaternion turn(half, 0.0f, 0.0f, 0.0f);
        // Element 0 is w, so x, y and z are elements 1 to 3. With w and one of them at √½ the
        // quaternion has unit length and turns by 90 degrees.
        turn[1 + axis] = half;
        capsule->setRotation(turn);
        capsule->setOffset(axisVector(axis, length * 0.5f));
        capsule->setHeight(std::abs(length * 0.42f));
        capsule->setRadius(std::abs(length * record->radiusFactor));
        asGameObject(node)->addComponent(capsule);
    }
}

// Spans the hips and arms in the node's own space. These four points may lie almost in a plane, so
// the thinnest side is set to half the largest: a size of (4, 6, 1) becomes (4, 6, 3).
RagdollBounds RagdollBuilder::torsoBounds(Ogre::SceneNode* node)
{
    RagdollBounds bounds;
    for (int slot : {LeftHip, RightHip, LeftArm, RightArm})
        bounds.grow(pointToNodeSpace(node, slotNode(slot)->_getDerivedPosition()));
    Ogre::Vector3 size = 2.0f * bounds.extents;
    const int large = largestAxis(size), small = smallestAxis(size);
    size[small] = size[large] * 0.5f;
    bounds.extents = size / 2.0f;
    return bounds;
}

// Cuts the bounds at the cut node along their longest axis and keeps the upper or lower part. For
// an upright node with y from -1 to 5 and a cut at 2, keeping the lower part leaves -1 to 2, so
// centre 0.5 and extent 1.5.
RagdollBounds RagdollBuilder::trimBounds(const RagdollBounds& bounds, Ogre::SceneNode* node, Ogre::SceneNode* cutNode,
                                         bool keepUpper) const
{
    Ogre::Vector3 low = bounds.centre - bounds.extents, high = bounds.centre + bounds.extents;
    const int axis = largestAxis(2.0f * bounds.extents);
    const Ogre::Vector3 cut = pointToNodeSpace(node, cutNode->_getDerivedPosition());
    const float highUp = pointFromNodeSpace(node, high).dotProduct(pelvisUp);
    const float lowUp = pointFromNodeSpace(node, low).dotProduct(pelvisUp);
    // The node's own axis may point down the body, so its high corner need not be the upper one.
    // Both corners are compared in world space along the pelvis's up direction.
    const bool upperIsHigh = lowUp < highUp;
    Ogre::Vector3& lower = upperIsHigh ? low : high;
    Ogre::Vector3& upper = upperIsHigh ? high : low;
    if (keepUpper)
        lower[axis] = cut[axis];
    else
        upper[axis] = cut[axis];
    RagdollBounds trimmed;
    trimmed.centre = (low + high) / 2.0f;
    trimmed.extents = (high - low) / 2.0f;
    return trimmed;
}

// Both boxes start from the same four joints, each in its own node's space, and are divided at the
// spine: the pelvis keeps what lies below it, the spine what lies above.
void RagdollBuilder::addTorsoBoxes()
{
    Ogre::SceneNode* pelvis = slotNode(Pelvis);
    Ogre::SceneNode* spine = slotNode(MiddleSpine);
    const struct
    {
        Ogre::SceneNode* node;
        RagdollBounds bounds;
    } boxes[] = {{pelvis, trimBounds(torsoBounds(pelvis), pelvis, spine, false)},
                 {spine, trimBounds(torsoBounds(spine), spine, spine, true)}};
    for (const auto& box : boxes)
    {
        auto* collider = new BoxCollider(box.node);
        collider->setOffset(box.bounds.centre);
        Ogre::Vector3 size = 2.0f * box.bounds.extents;
        // A cut beyond the end of the bounds turns an extent negative, so the signs are dropped
        // before the size is set.
        collider->setSize(Ogre::Vector3(std::abs(size.x), std::abs(size.y), std::abs(size.z)) * 0.4f);
        asGameObject(box.node)->addComponent(collider);
    }
}

void RagdollBuilder::addHeadSphere()
{
    Ogre::SceneNode* head = slotNode(Head);
    // A quarter of the distance between the arms: arms 0.4 apart give a radius of 0.1.
    const float radius =
        0.25f * slotNode(LeftArm)->_getDerivedPosition().distance(slotNode(RightArm)->_getDerivedPosition());
    auto* sphere = new SphereCollider(head);
    asGameObject(head)->addComponent(sphere);
    sphere->setRadius(radius);
    // Moved away from the pelvis by its radius.
    const Ogre::Vector3 v = pointToNodeSpace(head, slotNode(Pelvis)->_getDerivedPosition());
    const int axis = largestAxis(v);
    // The sign is opposite to the pelvis's side: with the pelvis at negative y in head space, the
    // centre goes to +radius on y.
    sphere->setOffset(axisVector(axis, v[axis] > 0.0f ? -radius : radius));
}

void RagdollBuilder::addRigidBodies()
{
    for (const auto& record : boneRecords)
    {
        // A node keeps one body: one the user gave it already is used rather than doubled.
        GameObject* object = asGameObject(record->node);
        auto* body = static_cast<RigidBody*>(object->getComponent(RigidBody::COMPONENT_TYPE));
        if (!body)
        {
            body = new RigidBody(record->node);
            asGameObject(record->node)->addComponent(body);
        }
        // A reused body loses its own mass here, so the proportions hold for all bones before
        // distributeMass scales them.
        body->setMass(record->relativeMass);
    }
}

void RagdollBuilder::addBoneJoints()
{
    for (const auto& record : boneRecords)
    {
        if (!record->parent)
            continue;
        auto* joint = new CharacterJoint(record->node);
        asGameObject(record->node)->addComponent(joint);
        joint->anchor = Ogre::Vector3::ZERO;
        // The bone's origin expressed in the parent's space. Both anchors thus name the same world
        // point, and the joint starts without an offset in the current pose.
        joint->connectedAnchor = pointToNodeSpace(record->parent->node, record->node->_getDerivedPosition());
        joint->setConnectedObjectName(record->parent->node->getName());
        joint->limitMin = record->limitMin;
        joint->limitMax = record->limitMax;
        // Neighbouring bones' shapes overlap at the joint; colliding, they would push the joint apart.
        joint->linkedBodiesCollision = false;
    }
}

namespace
{
RigidBody* bodyOf(const RagdollBone& record)
{
    return static_cast<RigidBody*>(asGameObject(record.node)->getComponent(RigidBody::COMPONENT_TYPE));
}

// Children are summed before their total is added, so each record ends with its own mass plus that
// of everything below it.
void sumBoneMasses(RagdollBone* record)
{
    record->subtreeMass = bodyOf(*record)->getMass();
    for (RagdollBone* child : record->children)
    {
        sumBoneMasses(child);
        record->subtreeMass += child->subtreeMass;
    }
}
}

void RagdollBuilder::distributeMass()
{
    sumBoneMasses(pelvisRecord);
    // The pelvis is the root, so its subtree sum covers the whole ragdoll. For a total of 80 the
    // proportions' sum of 16 gives factor 5, and the pelvis goes from 2.5 to 12.5.
    const float factor = totalMass / pelvisRecord->subtreeMass;
    for (const auto& record : boneRecords)
    {
        RigidBody* body = bodyOf(*record);
        body->setMass(body->getMass() * factor);
    }
    // Summed again because the stored subtree masses still hold the values from before scaling.
    sumBoneMasses(pelvisRecord);
}

// On failure it returns before touching any component. On success the order counts: removal has to
// precede the new colliders and joints, which it would otherwise take away, and mass comes last
// because it needs a body on each bone.
bool RagdollBuilder::createRagdoll()
{
    // Validation also rebuilds the records from the nodes as they are now.
    if (!validate().empty())
        return false;
    removeEarlierRagdoll();
    addLimbCapsules();
    addTorsoBoxes();
    addHeadSphere();
    addRigidBodies();
    addBoneJoints();
    distributeMass();
    return true;
}
