#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/GUI/Empty.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreException.h>
#include <OgreLight.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class EngineSceneManagerCreation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        manager = asEngineSceneManager(engine.sceneManager);
        ASSERT_NE(manager, nullptr);
    }

    TempFolder project{"orvik-scene-manager"};
    EngineTestHost host{project.path()};
    EngineSceneManager* manager = nullptr;
    // The octree manager's own overload hides the one that takes a node.
    Ogre::SceneManager* ogre() const { return manager; }
};
}

TEST_F(EngineSceneManagerCreation, aNodeMadeWhenItsNameIsFreeIsANamedNodeInEveryListAndLeavesThemAgain)
{
    const size_t before = manager->getSceneNodeCount();
    Ogre::SceneNode* node = manager->createSceneNodeIfNameFree("Lamp");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "Lamp");
    EXPECT_EQ(asGameObject(node)->alias, "Lamp");
    EXPECT_EQ(manager->getSceneNode("Lamp"), node);
    EXPECT_EQ(manager->getSceneNodeCount(), before + 1);

    EXPECT_EQ(manager->createSceneNodeIfNameFree("Lamp"), nullptr) << "the name is taken";
    EXPECT_EQ(manager->createSceneNodeIfNameFree(""), nullptr) << "an unnamed node is not this call's";
    EXPECT_EQ(manager->getSceneNodeCount(), before + 1) << "a refused call makes nothing";
    EXPECT_THROW(manager->createSceneNode("Lamp"), Ogre::Exception) << "OGRE's own creation sees the name too";

    // A node that the ordinary call made blocks the name just the same.
    manager->createSceneNode("Shelf");
    EXPECT_EQ(manager->createSceneNodeIfNameFree("Shelf"), nullptr);

    ogre()->destroySceneNode(node);
    EXPECT_FALSE(manager->hasSceneNode("Lamp"));
    EXPECT_EQ(manager->getSceneNodeCount(), before + 1);
    Ogre::SceneNode* again = manager->createSceneNodeIfNameFree("Lamp");
    ASSERT_NE(again, nullptr) << "the name is free once its node is gone";
    Ogre::SceneNode* unnamed = manager->createSceneNode();
    EXPECT_TRUE(unnamed->getName().empty()) << "the next unnamed node gets no left-over name";
    // Destroying in another order than creation keeps every remaining node findable.
    ogre()->destroySceneNode(manager->getSceneNode("Shelf"));
    EXPECT_EQ(manager->getSceneNode("Lamp"), again);
    ogre()->destroySceneNode(unnamed);
    ogre()->destroySceneNode(again);
    EXPECT_EQ(manager->getSceneNodeCount(), before);
}

TEST_F(EngineSceneManagerCreation, anObjectMadeWithOneSearchIsListedAsOgresOwnAndANameInUseIsRefusedAsOgreDoes)
{
    for (const Ogre::String& type : {Ogre::String(Ogre::LightFactory::FACTORY_TYPE_NAME), Empty::MOVABLE_TYPE_NAME})
    {
        SCOPED_TRACE(type);
        Ogre::MovableObject* object = manager->createMovableObjectOnce("Thing", type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getName(), "Thing");
        EXPECT_EQ(object->getMovableType(), type);
        EXPECT_EQ(object->_getManager(), manager);
        EXPECT_EQ(object->_getCreator(), Ogre::Root::getSingleton().getMovableObjectFactory(type));
        EXPECT_TRUE(manager->hasMovableObject("Thing", type));
        EXPECT_EQ(manager->getMovableObject("Thing", type), object);

        std::string refusal;
        try
        {
            manager->createMovableObjectOnce("Thing", type);
        }
        catch (const Ogre::Exception& error)
        {
            refusal = error.getDescription();
        }
        std::string ogres;
        try
        {
            manager->createMovableObject("Thing", type);
        }
        catch (const Ogre::Exception& error)
        {
            ogres = error.getDescription();
        }
        EXPECT_FALSE(refusal.empty());
        EXPECT_EQ(refusal, ogres);

        manager->destroyMovableObject(object);
        EXPECT_FALSE(manager->hasMovableObject("Thing", type));
    }
    // A light made so is one that the light calls find.
    manager->createMovableObjectOnce("Sun", Ogre::LightFactory::FACTORY_TYPE_NAME);
    EXPECT_TRUE(manager->hasLight("Sun"));
    manager->destroyLight("Sun");
}
