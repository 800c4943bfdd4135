/*
 * Lists the panel class for each component type the editor serves itself. The map is created on
 * the first call and handed out by const reference; the panel table copies it and takes later
 * changes in its own copy.
 */
#include "Editor/Inspectors/ComponentPanels.h"

#include "Editor/Inspectors/AnimationListEditor2.h"
#include "Editor/Inspectors/AudioEditors.h"
#include "Editor/Inspectors/ColliderEditors.h"
#include "Editor/Inspectors/JointEditors.h"
#include "Editor/Inspectors/NavigationEditors.h"
#include "Editor/Inspectors/RigidbodyEditor2.h"
#include "Editor/Inspectors/VehicleEditor2.h"

namespace
{
// Wraps a panel class in a factory that makes a new instance per call, so two components of the
// same type never share a panel.
template <class Panel> ComponentEditor2::Factory make()
{
    return [] { return new Panel(); };
}
}

const std::map<std::string, ComponentEditor2::Factory>& builtInComponentPanels()
{
    // The keys are looked up by exact, case-sensitive match, so a new entry must spell the
    // component's type name as callers pass it to `createPanel`.
    static const std::map<std::string, ComponentEditor2::Factory> panels = {
        {"BoxCollider", make<BoxColliderEditor2>()},
        {"CapsuleCollider", make<CapsuleColliderEditor2>()},
        {"SphereCollider", make<SphereColliderEditor2>()},
        {"MeshCollider", make<MeshColliderEditor2>()},
        {"Rigidbody", make<RigidbodyEditor2>()},
        {"NavMeshAgent", make<NavMeshAgentEditor2>()},
        {"NavMeshObstacle", make<NavMeshObstacleEditor2>()},
        {"FixedJoint", make<FixedJointEditor2>()},
        {"HingeJoint", make<HingeJointEditor2>()},
        {"CharacterJoint", make<CharacterJointEditor2>()},
        {"Vehicle", make<VehicleEditor2>()},
        {"Animation", make<AnimationListEditor2>()},
        {"AudioListener", make<AudioListenerEditor2>()},
        {"AudioSource", make<AudioSourceEditor2>()},
        {"SkeletonBone", make<SkeletonBoneEditor2>()},
    };
    return panels;
}
