/*
 * Checks that the scene manager's own creation calls leave nodes and objects just as OGRE's calls
 * would, both one at a time and inside a batch. A NameBatch lets new names wait in a list and
 * files them in OGRE's maps when it goes out of scope or when an OGRE creation call needs them.
 * The tests therefore look at names while they wait, after filing, after destruction and after the
 * scene is cleared. The last test works on the waiting list directly, without an engine, to force
 * two names into the same search slot.
 */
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

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Starts an engine for each test and keeps its scene manager under the derived type, which has the
// calls tested here. The manager belongs to the engine, so the fixture holds only a plain pointer.
class EngineSceneManagerCreation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        manager = asEngineSceneManager(engine.sceneManager);
        ASSERT_NE(manager, nullptr);
    }

    // Must come before the host, whose initializer reads this folder's path.
    TempFolder project{"orvik-scene-manager"};
    EngineTestHost host{project.path()};
    EngineSceneManager* manager = nullptr;
    // The octree manager's own overload hides the one that takes a node.
    Ogre::SceneManager* ogre() const { return manager; }
};
}

TEST_F(EngineSceneManagerCreation, aNodeMadeWhenItsNameIsFreeIsANamedNodeInEveryListAndLeavesThemAgain)
{
    // The scene may already hold nodes once the engine has started, so the counts below are
    // compared with this number and not with zero.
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
    // The quick call answers a taken name with null, while OGRE's call throws; both must see the
    // same names.
    EXPECT_THROW(manager->createSceneNode("Lamp"), Ogre::Exception) << "OGRE's own creation sees the name too";

    // A node that the ordinary call made blocks the name just the same.
    manager->createSceneNode("Shelf");
    EXPECT_EQ(manager->createSceneNodeIfNameFree("Shelf"), nullptr);

    ogre()->destroySceneNode(node);
    EXPECT_FALSE(manager->hasSceneNode("Lamp"));
    // Lamp is gone but Shelf remains, hence one more than at the start.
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
    // Runs with a light and with an Empty, so the result does not rest on one factory. Each round
    // destroys its object at the end.
    for (const Ogre::String& type : {Ogre::String(Ogre::LightFactory::FACTORY_TYPE_NAME), Empty::MOVABLE_TYPE_NAME})
    {
        SCOPED_TRACE(type);
        Ogre::MovableObject* object = manager->createMovableObjectOnce("Thing", type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getName(), "Thing");
        EXPECT_EQ(object->getMovableType(), type);
        EXPECT_EQ(object->_getManager(), manager);
        // The creator matters for destruction: OGRE hands an object back to the factory recorded
        // in it.
        EXPECT_EQ(object->_getCreator(), Ogre::Root::getSingleton().getMovableObjectFactory(type));
        EXPECT_TRUE(manager->hasMovableObject("Thing", type));
        EXPECT_EQ(manager->getMovableObject("Thing", type), object);

        // Stays empty if nothing is thrown, which turns a missing refusal into a failed check
        // below.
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
        // Two missing refusals would compare equal as empty strings, so this check has to go with
        // the comparison.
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

namespace
{
// Gives the description of the OGRE exception that the call throws, or an empty string if it
// throws none. Other exception types pass through and fail the test.
std::string refusalOf(const std::function<void()>& create)
{
    try
    {
        create();
    }
    catch (const Ogre::Exception& error)
    {
        return error.getDescription();
    }
    return "";
}
}

// In a batch, names wait and are filed in OGRE's maps when it ends; every creation and refusal is what it is without
// one.
TEST_F(EngineSceneManagerCreation, namesMadeInABatchAreTakenWhileTheyWaitAndFiledInOgresMapsWhenItEnds)
{
    // Short names, and names that share their first 16 bytes and more, made in no sorted order.
    std::vector<std::string> names;
    // The three kinds take turns, 1000 names each. In the last kind 3001 is prime and does not
    // divide 7919, so the remainders are all different: index 2 gives 833. A repeated name would
    // make a creation below return null.
    for (int index = 0; index < 3000; ++index)
    {
        if (index % 3 == 0)
            names.push_back("Lamp_" + std::to_string(index));
        else if (index % 3 == 1)
            names.push_back("A_very_long_shared_beginning_" + std::to_string(3000 - index));
        else
            names.push_back(std::to_string(index * 7919 % 3001));
    }
    const std::string light = Ogre::LightFactory::FACTORY_TYPE_NAME;
    std::vector<Ogre::SceneNode*> nodes;
    std::vector<Ogre::MovableObject*> lights;
    {
        // Lives exactly as long as the inner braces; the checks after them need the names to have
        // been filed by its destructor.
        EngineSceneManager::NameBatch batch(manager);
        EXPECT_TRUE(manager->nameBatchOpen());
        for (const std::string& name : names)
        {
            // Nodes and lights are stored in the order of the names, so that one index finds all
            // three after the batch. A node and a light may share a name because they are kept
            // apart.
            nodes.push_back(manager->createSceneNodeIfNameFree(name));
            ASSERT_NE(nodes.back(), nullptr) << name;
            EXPECT_EQ(nodes.back()->getName(), name);
            lights.push_back(manager->createMovableObjectOnce(name, light));
            ASSERT_NE(lights.back(), nullptr) << name;
        }
        EXPECT_FALSE(manager->hasSceneNode(names[0])) << "OGRE's own lookups see a name once it is filed";
        // Picks names from near the start, the middle and the very end, of both the numeric and
        // the long kind.
        for (const std::string& name : {names[5], names[1000], names[2999]})
            EXPECT_EQ(manager->createSceneNodeIfNameFree(name), nullptr) << "the waiting name " << name << " is taken";

        const std::string refusal = refusalOf([&] { manager->createMovableObjectOnce(names[7], light); });
        EXPECT_FALSE(refusal.empty()) << "a waiting object name is taken";
        // OGRE's own creation must refuse with the same text, so callers that report it cannot
        // tell which call was used.
        EXPECT_EQ(refusal, refusalOf([&] { manager->createMovableObject(names[7], light); }));
        EXPECT_TRUE(manager->hasLight(names[7])) << "refusing it filed the waiting names";

        // Made after the earlier names were filed, so this one waits on its own and shows that
        // filing can happen more than once in a batch.
        ASSERT_NE(manager->createSceneNodeIfNameFree("Late"), nullptr);
        EXPECT_THROW(manager->createSceneNode("Late"), Ogre::Exception) << "OGRE's creation files waiting names first";

        // Destroyed while its name still waits; the entry must leave the list too, or the batch
        // would later file a pointer to a deleted node.
        Ogre::SceneNode* gone = manager->createSceneNodeIfNameFree("Gone");
        ogre()->destroySceneNode(gone);
        EXPECT_FALSE(manager->hasSceneNode("Gone"));
        EXPECT_NE(manager->createSceneNodeIfNameFree("Gone"), nullptr) << "a waiting node destroyed frees its name";
    }
    EXPECT_FALSE(manager->nameBatchOpen());
    for (std::size_t index = 0; index < names.size(); ++index)
    {
        // Passing false asks for null instead of an exception when the node is missing, so a
        // failure reports the name. Comparing pointers also catches a name filed with the wrong
        // node, as a slip in sorting would cause.
        ASSERT_EQ(manager->getSceneNode(names[index], false), nodes[index]) << names[index];
        ASSERT_EQ(manager->getMovableObject(names[index], light), lights[index]) << names[index];
    }
    EXPECT_TRUE(manager->hasSceneNode("Late") && manager->hasSceneNode("Gone"));
}

TEST_F(EngineSceneManagerCreation, aBatchLeftByAnExceptionOrEmptiedByClearingTheSceneLeavesNoWaitingName)
{
    // Unwinding destroys the batch before the handler runs, so what was made before the throw is
    // filed and can be found afterwards.
    try
    {
        EngineSceneManager::NameBatch batch(manager);
        manager->createSceneNodeIfNameFree("Thrown");
        manager->createMovableObjectOnce("Thrown", Empty::MOVABLE_TYPE_NAME);
        throw std::runtime_error("a failed build");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_FALSE(manager->nameBatchOpen());
    EXPECT_TRUE(manager->hasSceneNode("Thrown"));
    EXPECT_TRUE(manager->hasMovableObject("Thrown", Empty::MOVABLE_TYPE_NAME));

    // This batch stays open until the test ends, so the scene is cleared while names wait and the
    // later creations happen in the same batch.
    EngineSceneManager::NameBatch batch(manager);
    // Placed as a build places them, where clearing finds them.
    Ogre::SceneNode* cleared = manager->createSceneNodeIfNameFree("Cleared");
    cleared->attachObject(manager->createMovableObjectOnce("Cleared", Empty::MOVABLE_TYPE_NAME));
    manager->getRootSceneNode()->addChild(cleared);
    engine.clearScene(manager);
    EXPECT_FALSE(manager->hasSceneNode("Cleared"));
    EXPECT_FALSE(manager->hasMovableObject("Cleared", Empty::MOVABLE_TYPE_NAME));
    // A lookup alone would not prove much, since a waiting name is also invisible to hasSceneNode.
    // Creating it again succeeds only if it has left the waiting list as well.
    EXPECT_NE(manager->createSceneNodeIfNameFree("Cleared"), nullptr) << "the cleared name is free again";
    EXPECT_NE(manager->createMovableObjectOnce("Cleared", Empty::MOVABLE_TYPE_NAME), nullptr);
}

namespace
{
// Reaches the waiting list that the batch calls fill.
struct WaitingList : EngineSceneManager
{
    using EngineSceneManager::WaitingNames;
};
}

// A place says where a missing name would go, and it is valid only until the list changes. Here a
// place for Lamp is taken, a rival is added into that slot, and Lamp is then added with the old
// place. Using it blindly would overwrite the rival's slot and lose that name.
TEST(EngineSceneManagerWaitingNames, aPlaceTakenBeforeTheListChangedIsLookedForAgainSoNoNameHidesAnother)
{
    using Names = WaitingList::WaitingNames;
    Names waiting;
    std::vector<std::string> names;
    // Room for more than the 22 names used, so the vector does not reallocate; the reference to
    // Lamp taken below would dangle if it did.
    names.reserve(40);
    // Its address stands in for the object of every entry; the test looks only at the names.
    int made = 0;
    // Few enough that the index does not grow (which would file every name again) before the checks.
    for (int index = 0; index < 20; ++index)
    {
        names.push_back("Filler_" + std::to_string(index));
        waiting.add(names.back(), &made);
    }
    names.push_back("Lamp");
    const std::string& lamp = names.back();
    const Names::Place lampPlace = waiting.place(lamp);
    ASSERT_FALSE(lampPlace.found);
    // A name that starts its search where the lamp's does, so that it takes the slot the lamp was given.
    const std::size_t home = std::hash<std::string_view>()(lamp) & 63;
    // Tries numbered names until one has the same low six hash bits as Lamp. About one in 64 fits,
    // so the search is short, and it works with any standard library's hash.
    std::string rival;
    for (int index = 0; rival.empty(); ++index)
    {
        const std::string candidate = "Rival_" + std::to_string(index);
        if ((std::hash<std::string_view>()(candidate) & 63) == home)
            rival = candidate;
    }
    names.push_back(rival);
    waiting.add(names.back(), &made);
    waiting.add(lamp, &made, lampPlace);

    EXPECT_TRUE(waiting.place(lamp).found);
    EXPECT_TRUE(waiting.place(rival).found);
    // Looks for the fillers too, since a wrongly reused slot could break the search for a name
    // other than these two.
    for (const std::string& name : names)
        EXPECT_TRUE(waiting.place(name).found) << name;
    // The order is plain string order, not numeric, so Filler_10 comes before Filler_2.
    const std::vector<Names::Item> sorted = waiting.takeSorted();
    ASSERT_EQ(sorted.size(), names.size());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    for (std::size_t index = 0; index < sorted.size(); ++index)
        EXPECT_EQ(sorted[index].text(), expected[index]);
    EXPECT_FALSE(waiting.place(lamp).found) << "taking the sorted names empties the list";
}
