/*
 * Builds the rows of the box, capsule, sphere and mesh collider panels. The four init methods
 * share one course: hand the nodes to the base, fetch the shown collider, stop if it has another
 * type, then add the rows in display order. Starting values come from the first node's collider,
 * while the handlers made by `bind` write through the collider's setters to the whole selection.
 */
#include "Editor/Inspectors/ColliderEditors.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/SphereCollider.h"

void BoxColliderEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    // Must come first: `shown` finds the collider through the node list that this call stores.
    ComponentEditor2::init(std::move(nodes));
    const BoxCollider* box = shown<BoxCollider>();
    // With no box at the panel's index the panel stays empty, which also keeps `box->size` below
    // from reading through null.
    if (!box)
        return;
    addEnabledRow(true);
    addIsTriggerRow();
    addProperty(bind<BoxCollider>(
        new PropVector3(this, "Size", box->size), [](BoxCollider& c, const Ogre::Vector3& v) { c.setSize(v); },
        true));
    addOffsetPositionRow();
    addOffsetRotationRow();
}

void CapsuleColliderEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const CapsuleCollider* capsule = shown<CapsuleCollider>();
    if (!capsule)
        return;
    addEnabledRow(true);
    addIsTriggerRow();
    // The lambda calls the setter rather than assigning the field, and the final `true` asks for
    // the wireframes to be rebuilt after the edit.
    addProperty(bind<CapsuleCollider>(
        new PropFloat(this, "Radius", capsule->radius), [](CapsuleCollider& c, float v) { c.setRadius(v); }, true));
    addProperty(bind<CapsuleCollider>(
        new PropFloat(this, "Height", capsule->height), [](CapsuleCollider& c, float v) { c.setHeight(v); }, true));
    addOffsetPositionRow();
    addOffsetRotationRow();
}

void SphereColliderEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const SphereCollider* sphere = shown<SphereCollider>();
    if (!sphere)
        return;
    addEnabledRow(true);
    addIsTriggerRow();
    addProperty(bind<SphereCollider>(
        new PropFloat(this, "Radius", sphere->radius), [](SphereCollider& c, float v) { c.setRadius(v); }, true));
    addOffsetPositionRow();
}

void MeshColliderEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const MeshCollider* mesh = shown<MeshCollider>();
    if (!mesh)
        return;
    addEnabledRow(true);
    addIsTriggerRow();
    // `bind` is generic over the value type, so a checkbox passes through the same path as the
    // numbers.
    addProperty(bind<MeshCollider>(
        new PropBool(this, "Convex", mesh->convex), [](MeshCollider& c, bool v) { c.setConvex(v); }, true));
}
