/*
 * Builds the inspector rows for a rigid body. Values are read once from the body that the base
 * class shows, and bind pairs a row with a small function that writes an edited value into a body.
 * Settings with a setter go through it, while the static flag and the own-gravity flag are plain
 * fields.
 */
#include "Editor/Inspectors/RigidbodyEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Engine/Components/RigidBody.h"

void RigidbodyEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const RigidBody* body = shown<RigidBody>();
    // Without a body to show, the panel keeps just what the base init has built.
    if (!body)
        return;
    addEnabledRow(false);
    addProperty(bind<RigidBody>(
        new PropBool(this, "Static", body->isStatic), [](RigidBody& b, bool v) { b.isStatic = v; }, false));
    addProperty(bind<RigidBody>(
        new PropBool(this, "Kinematic", body->isKinematic), [](RigidBody& b, bool v) { b.setIsKinematic(v); },
        false));
    addProperty(bind<RigidBody>(
        new PropBool(this, "Use own gravity", body->useOwnGravity), [](RigidBody& b, bool v) { b.useOwnGravity = v; },
        false));
    addProperty(bind<RigidBody>(
        new PropVector3(this, "Gravity", body->gravity),
        [](RigidBody& b, const Ogre::Vector3& v) { b.setGravity(v); }, false));
    // The float settings differ only in label, start value and setter, so a table of member
    // function pointers replaces five near-identical calls.
    const struct
    {
        const char* label;
        float value;
        void (RigidBody::*set)(float);
    } floats[] = {
        {"Friction", body->friction, &RigidBody::setFriction},
        {"Bounciness", body->bounciness, &RigidBody::setBounciness},
        {"Linear damping", body->linearDamping, &RigidBody::setLinearDamping},
        {"Angular damping", body->angularDamping, &RigidBody::setAngularDamping},
        {"Mass", body->getMass(), &RigidBody::setMass},
    };
    for (const auto& row : floats)
    {
        // The setter is copied out of the table because the callback runs on a later edit, when
        // this local table is gone.
        const auto set = row.set;
        addProperty(bind<RigidBody>(
            new PropFloat(this, row.label, row.value), [set](RigidBody& b, float v) { (b.*set)(v); }, false));
    }
    // A toggle of one box hands over all three, so every selected body takes the first body's three states.
    const bool position[3] = {body->freezePositionX, body->freezePositionY, body->freezePositionZ};
    addProperty(bind<RigidBody>(new PropBool3(this, "Freeze Position", "X", "Y", "Z", position),
                                [](RigidBody& b, const bool* v) {
                                    b.setFreezePositionX(v[0]);
                                    b.setFreezePositionY(v[1]);
                                    b.setFreezePositionZ(v[2]);
                                },
                                false));
    // Rotation is handed over as a whole triple too: if the first body has X frozen and the user
    // ticks Y, the write is true, true, false for X, Y and Z.
    const bool rotation[3] = {body->freezeRotationX, body->freezeRotationY, body->freezeRotationZ};
    addProperty(bind<RigidBody>(new PropBool3(this, "Freeze Rotation", "X", "Y", "Z", rotation),
                                [](RigidBody& b, const bool* v) {
                                    b.setFreezeRotationX(v[0]);
                                    b.setFreezeRotationY(v[1]);
                                    b.setFreezeRotationZ(v[2]);
                                },
                                false));
}
