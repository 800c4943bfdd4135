/*
 * Checks the link between native components and their managed twins over a component's life: made
 * with a script domain, removed alone or with its node, and made without a domain. The tests run
 * through one shared table of component kinds, create each on a node and read the two addresses
 * stored in the twin, one for the component and one for its node.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioListener.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <mono/metadata/class.h>

#include <functional>

namespace
{
// Pairs the class name expected on the managed side with a function that creates the native
// component. The function does not add the component to the node; the tests do that themselves.
struct Kind
{
    const char* managedClass;
    std::function<Ogre::Component*(Ogre::SceneNode*)> make;
};

// Built once and in a fixed order. One test relies on this when it uses kinds()[i] to name the
// twin at the same index.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"Rigidbody", [](Ogre::SceneNode* n) { return new RigidBody(n); }},
        {"Animation", [](Ogre::SceneNode* n) { return new AnimationList(n); }},
        {"AudioSource", [](Ogre::SceneNode* n) { return new AudioSource(n); }},
        {"AudioListener", [](Ogre::SceneNode* n) { return new AudioListener(n); }},
        {"NavMeshAgent", [](Ogre::SceneNode* n) { return new NavMeshAgent(n); }},
        {"NavMeshObstacle", [](Ogre::SceneNode* n) { return new NavMeshObstacle(n); }},
        {"BoxCollider", [](Ogre::SceneNode* n) { return new BoxCollider(n); }},
        {"SphereCollider", [](Ogre::SceneNode* n) { return new SphereCollider(n); }},
        {"CapsuleCollider", [](Ogre::SceneNode* n) { return new CapsuleCollider(n); }},
        {"MeshCollider", [](Ogre::SceneNode* n) { return new MeshCollider(n); }},
        {"Vehicle", [](Ogre::SceneNode* n) { return new Vehicle(n); }},
    };
    return all;
}

class ComponentTwins : public ScriptApiTest
{
};
}

TEST_F(ComponentTwins, everyComponentGetsATwinOfItsOwnClassLinkedToItAndItsNode)
{
    GameObject* owner = node("Owner");
    for (const Kind& kind : kinds())
    {
        Ogre::Component* component = kind.make(owner);
        // The twin is read after this call, so the test does not depend on whether the constructor
        // or the adding creates it.
        owner->addComponent(component);
        MonoObject* twin = component->managedObject;
        // Fatal, because the checks below look into the object.
        ASSERT_NE(twin, nullptr) << kind.managedClass;
        EXPECT_NE(component->managedHandle, 0u) << kind.managedClass;
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(twin)), kind.managedClass);
        // The first field leads back to the component, the second to the node that carries it.
        EXPECT_EQ(ManagedTwin::getAddress(twin, componentThisPtrField), component) << kind.managedClass;
        EXPECT_EQ(ManagedTwin::getAddress(twin, componentNativePtrField), owner) << kind.managedClass;
    }
}

TEST_F(ComponentTwins, aRemovedComponentsTwinPointsNowhereAndADestroyedNodesTwinsToo)
{
    GameObject* owner = node("Owner");
    std::vector<uint32_t> keep;
    std::vector<MonoObject*> twins;
    for (const Kind& kind : kinds())
    {
        Ogre::Component* component = kind.make(owner);
        owner->addComponent(component);
        twins.push_back(component->managedObject);
        // The handle is pinned, so the object is neither collected nor moved once the engine lets
        // go of it. The raw pointers in twins stay usable until the handles are freed at the end.
        keep.push_back(mono_gchandle_new(component->managedObject, 1)); // what a script's reference does
    }
    // One goes on its own, the others with their node.
    owner->removeComponent(owner->components.front());
    EXPECT_EQ(ManagedTwin::getAddress(twins[0], componentThisPtrField), nullptr);
    EXPECT_EQ(ManagedTwin::getAddress(twins[0], componentNativePtrField), nullptr);
    // The neighbour on the same node must keep its link when just one component is removed.
    EXPECT_NE(ManagedTwin::getAddress(twins[1], componentThisPtrField), nullptr);
    engine.destroySceneNode(owner);
    // Starts at 0 again: the twin that was cut off earlier must still point nowhere after its
    // former node is gone.
    for (size_t i = 0; i < twins.size(); ++i)
    {
        EXPECT_EQ(ManagedTwin::getAddress(twins[i], componentThisPtrField), nullptr) << kinds()[i].managedClass;
        EXPECT_EQ(ManagedTwin::getAddress(twins[i], componentNativePtrField), nullptr) << kinds()[i].managedClass;
        mono_gchandle_free(keep[i]);
    }
}

TEST_F(ComponentTwins, componentsMadeWhileNoScriptDomainIsPublishedHaveNone)
{
    // Comes before the node and its components are made, so there is no domain in which a twin
    // could be created.
    runtime->unloadAssemblies();
    GameObject* owner = node("Owner");
    for (const Kind& kind : kinds())
    {
        Ogre::Component* component = kind.make(owner);
        owner->addComponent(component);
        EXPECT_EQ(component->managedObject, nullptr) << kind.managedClass;
        EXPECT_EQ(component->managedHandle, 0u) << kind.managedClass;
    }
    // Components with a null twin and a zero handle must get through their destruction as well.
    engine.destroySceneNode(owner);
}
