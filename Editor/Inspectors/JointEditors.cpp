/*
 * Builds the inspector rows of the three joint kinds and writes edits back to the selected joints.
 * Each init runs the base init, takes the joint to display from shown, and adds nothing more when
 * there is none. The rows common to all joints come first, then the axis or limits of the kind.
 * Values are read once, when the rows are made, so a change made elsewhere shows only after a
 * rebuild.
 */
#include "Editor/Inspectors/JointEditors.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Services/Engine.h"

#include <OgreMath.h>
#include <OgreSceneManager.h>

namespace
{
// Applied on the way into a joint, with its inverse on the way out: a typed 90 is stored as about
// 1.571 and shown as 90 again.
const float toRadians = Ogre::Math::PI / 180.0f;
const float toDegrees = 180.0f / Ogre::Math::PI;

// Gives null for an empty name, a missing scene or an unknown name. hasSceneNode is asked first
// because OGRE's getSceneNode throws on a name it does not have.
Ogre::SceneNode* sceneNodeNamed(const std::string& name)
{
    Ogre::SceneManager* scene = engine.getSceneManager();
    return !name.empty() && scene && scene->hasSceneNode(name) ? scene->getSceneNode(name) : nullptr;
}

// The rows every joint has, before the kind's own.
void addJointRows(ComponentEditor2& panel, const Joint& joint)
{
    panel.addEnabledRow(true);

    auto* connected = new PropGameObject(&panel, "Connected object", sceneNodeNamed(joint.connectedObjectName));
    // The joint keeps the node's name, not a pointer. An empty row stores an empty name, which
    // sceneNodeNamed turns back into null.
    panel.bind<Joint>(
        connected,
        [](Joint& j, Ogre::SceneNode* node) { j.setConnectedObjectName(node ? node->getName() : std::string()); },
        true);
    connected->setSupportedFormats({"::SceneNode"});
    connected->setOnDropCallback([&panel, connected](TreeNode*, TreeNode* dropped) {
        // Hierarchy rows are keyed by their node's name.
        Ogre::SceneNode* node = sceneNodeNamed(dropped->alias);
        // A dropped row that names no scene node leaves the row and the joints as they were.
        if (!node)
            return;
        connected->setValue(node);
        const std::string name = node->getName();
        panel.forEachComponent(
            [&name](Ogre::Component& target) {
                if (auto* j = dynamic_cast<Joint*>(&target))
                    j->setConnectedObjectName(name);
            },
            true);
    });
    panel.addProperty(connected);

    panel.addProperty(panel.bind<Joint>(new PropBool(&panel, "Linked bodies collision", joint.linkedBodiesCollision),
                                        [](Joint& j, bool v) { j.linkedBodiesCollision = v; }, true));
    panel.addProperty(panel.bind<Joint>(new PropVector3(&panel, "Anchor", joint.anchor),
                                        [](Joint& j, const Ogre::Vector3& v) { j.anchor = v; }, true));
    panel.addProperty(panel.bind<Joint>(new PropVector3(&panel, "Connected anchor", joint.connectedAnchor),
                                        [](Joint& j, const Ogre::Vector3& v) { j.connectedAnchor = v; }, true));

    auto* autoButton = new PropButton(&panel, "", "Auto");
    autoButton->setOnClickCallback([&panel](Property*) {
        panel.forEachComponent(
            [](Ogre::Component& target) {
                // Each joint works out its own connected anchor, so the results may differ across
                // the selection.
                if (auto* j = dynamic_cast<Joint*>(&target))
                    j->autoConfigureConnectedAnchor();
            },
            true);
        // The anchor rows still hold the values read at init, so they are built again to show the
        // computed ones.
        panel.updateEditor();
    });
    panel.addProperty(autoButton);
}
}

void FixedJointEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    if (const FixedJoint* joint = shown<FixedJoint>())
        addJointRows(*this, *joint);
}

void HingeJointEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const HingeJoint* joint = shown<HingeJoint>();
    if (!joint)
        return;
    addJointRows(*this, *joint);
    addProperty(bind<HingeJoint>(new PropVector3(this, "Axis", joint->axis),
                                 [](HingeJoint& j, const Ogre::Vector3& v) { j.axis = v; }, true));
    // One row holds both ends, x the minimum and y the maximum, so an edit of either writes both.
    addProperty(bind<HingeJoint>(
        new PropVector2(this, "Limits", Ogre::Vector2(joint->limitMin, joint->limitMax) * toDegrees),
        [](HingeJoint& j, const Ogre::Vector2& degrees) {
            j.limitMin = degrees.x * toRadians;
            j.limitMax = degrees.y * toRadians;
        },
        true));
}

void CharacterJointEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const CharacterJoint* joint = shown<CharacterJoint>();
    if (!joint)
        return;
    addJointRows(*this, *joint);
    // The vector holds three angles, scaled together: (10, 20, 30) degrees is stored as about
    // (0.175, 0.349, 0.524).
    addProperty(bind<CharacterJoint>(new PropVector3(this, "Limit min", joint->limitMin * toDegrees),
                                     [](CharacterJoint& j, const Ogre::Vector3& v) { j.limitMin = v * toRadians; },
                                     true));
    addProperty(bind<CharacterJoint>(new PropVector3(this, "Limit max", joint->limitMax * toDegrees),
                                     [](CharacterJoint& j, const Ogre::Vector3& v) { j.limitMax = v * toRadians; },
                                     true));
}
