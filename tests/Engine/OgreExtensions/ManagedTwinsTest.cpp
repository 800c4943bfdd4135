/*
 * Checks the pairing of native engine objects with their managed twins, the script-side objects
 * that carry a pointer back to them. The fixture starts the engine and then loads the scripts, and
 * only objects made after that can have a twin. The lifetime tests create a native object, read
 * the pointer field of its twin, hold the twin with a garbage collector handle, destroy the native
 * object and expect the pointer to be null.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneManager.h>
#include <OgreSubEntity.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

namespace
{
// Keeps a twin alive after its native object is gone, as a script holding it would.
class HeldTwin
{
public:
    // The handle is strong but not pinned: the twin stays alive while the collector may still move
    // it, so get looks its address up each time. A null twin takes no handle, and 0 is not freed.
    explicit HeldTwin(MonoObject* twin) : handle(twin ? mono_gchandle_new(twin, false) : 0) {}
    ~HeldTwin()
    {
        if (handle)
            mono_gchandle_free(handle);
    }
    MonoObject* get() const { return mono_gchandle_get_target(handle); }

private:
    uint32_t handle;
};

class ManagedTwins : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        // Scripts come after the start, so what the engine made while starting has no twin, as the
        // last test checks on the root node.
        host.loadScripts();
        ASSERT_NE(scriptDomain, nullptr);
    }

    TempFolder project{"orvik-twins"};
    EngineTestHost host{project.path()};
};

TEST_F(ManagedTwins, aNamedNodeHasGameObjectAndTransformTwinsUntilItIsDestroyed)
{
    GameObject* node = asGameObject(engine.sceneManager->getRootSceneNode()->createChildSceneNode("Player"));
    ASSERT_NE(node->gameObjectTwin, nullptr);
    ASSERT_NE(node->transformTwin, nullptr);
    EXPECT_NE(node->gameObjectHandle, 0u);
    EXPECT_EQ(mono_object_get_class(node->gameObjectTwin), gameObjectClass);
    EXPECT_EQ(ManagedTwin::getAddress(node->gameObjectTwin, gameObjectNativePtrField), node);
    EXPECT_EQ(ManagedTwin::getAddress(node->transformTwin, transformNativePtrField), node);

    // The hold must begin before the node is destroyed: afterwards node dangles and its twins may
    // already be collected.
    HeldTwin gameObject(node->gameObjectTwin);
    HeldTwin transform(node->transformTwin);
    engine.sceneManager->destroySceneNode(node);
    EXPECT_EQ(ManagedTwin::getAddress(gameObject.get(), gameObjectNativePtrField), nullptr)
        << "a script that still holds the twin sees a null native pointer";
    EXPECT_EQ(ManagedTwin::getAddress(transform.get(), transformNativePtrField), nullptr);
}

TEST_F(ManagedTwins, internalAndUnnamedNodesGetNoTwins)
{
    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    EXPECT_EQ(asGameObject(root->createChildSceneNode("SkyBoxNode"))->gameObjectTwin, nullptr);
    EXPECT_EQ(asGameObject(root->createChildSceneNode())->gameObjectTwin, nullptr);
    // A global switch that stops twins for objects made meanwhile. It is set back at once, since
    // everything created later reads it too.
    createManagedTwins = false;
    GameObject* grass = asGameObject(root->createChildSceneNode("GrassBatch"));
    createManagedTwins = true;
    EXPECT_EQ(grass->gameObjectTwin, nullptr);
    EXPECT_EQ(grass->gameObjectHandle, 0u);
}

TEST_F(ManagedTwins, entitiesSubEntitiesAndCamerasPointTheirTwinsAtThemselves)
{
    Ogre::Entity* created = engine.sceneManager->createEntity("Box", Ogre::SceneManager::PT_CUBE);
    auto* entity = dynamic_cast<EngineEntity*>(created);
    ASSERT_NE(entity, nullptr) << "the engine's factory replaces OGRE's";
    ASSERT_NE(entity->twin, nullptr);
    EXPECT_EQ(mono_object_get_class(entity->twin), entityClass);
    EXPECT_EQ(ManagedTwin::getAddress(entity->twin, attachedObjectPtrField), entity);
    // A sub-entity has a twin of its own, tied to another pointer field, and destroying the entity
    // must clear that one as well.
    Ogre::SubEntity* subEntity = entity->getSubEntity(0);
    MonoObject* subTwin = EngineEntity::getSubEntityTwin(subEntity);
    ASSERT_NE(subTwin, nullptr);
    EXPECT_EQ(ManagedTwin::getAddress(subTwin, subEntityPtrField), subEntity);

    auto* camera = dynamic_cast<EngineCamera*>(engine.sceneManager->createCamera("Camera"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(ManagedTwin::getAddress(camera->twin, attachedObjectPtrField), camera);
    EXPECT_EQ(camera->clearColor, Ogre::ColourValue(0.4f, 0.4f, 0.4f, 1.0f));

    HeldTwin heldEntity(entity->twin);
    HeldTwin heldSub(subTwin);
    HeldTwin heldCamera(camera->twin);
    engine.sceneManager->destroyEntity(entity);
    engine.sceneManager->destroyCamera(camera);
    EXPECT_EQ(ManagedTwin::getAddress(heldEntity.get(), attachedObjectPtrField), nullptr);
    EXPECT_EQ(ManagedTwin::getAddress(heldSub.get(), subEntityPtrField), nullptr);
    EXPECT_EQ(ManagedTwin::getAddress(heldCamera.get(), attachedObjectPtrField), nullptr);

    createManagedTwins = false;
    auto* quiet = dynamic_cast<EngineEntity*>(engine.sceneManager->createEntity("Quiet", Ogre::SceneManager::PT_CUBE));
    createManagedTwins = true;
    EXPECT_EQ(quiet->twin, nullptr);
    EXPECT_EQ(quiet->twinHandle, 0u);
    EXPECT_EQ(EngineEntity::getSubEntityTwin(quiet->getSubEntity(0)), nullptr);
}

TEST_F(ManagedTwins, aComponentWithAManagedClassPointsItsTwinAtItselfAndItsNode)
{
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Owner");
    // The class that declares the this-pointer field serves as the component's managed class. Its
    // twin carries two pointers, one to the component and one to the node, and removing the
    // component, which deletes it, clears both.
    auto* component = new Ogre::Component(node, mono_field_get_parent(componentThisPtrField));
    ASSERT_NE(component->managedObject, nullptr);
    EXPECT_NE(component->managedHandle, 0u);
    EXPECT_EQ(ManagedTwin::getAddress(component->managedObject, componentThisPtrField), component);
    EXPECT_EQ(ManagedTwin::getAddress(component->managedObject, componentNativePtrField), node);
    HeldTwin held(component->managedObject);
    asGameObject(node)->removeComponent(component);
    EXPECT_EQ(ManagedTwin::getAddress(held.get(), componentThisPtrField), nullptr);
    EXPECT_EQ(ManagedTwin::getAddress(held.get(), componentNativePtrField), nullptr);

    // No managed class is given, so there is nothing to pair even with the scripts loaded.
    Ogre::Component plain(node, nullptr);
    EXPECT_EQ(plain.managedObject, nullptr);
    EXPECT_EQ(plain.managedHandle, 0u);
}

TEST_F(ManagedTwins, objectsMadeBeforeTheScriptsLoadedHaveNoTwins)
{
    EXPECT_EQ(asGameObject(engine.sceneManager->getRootSceneNode())->gameObjectTwin, nullptr);
}
}
