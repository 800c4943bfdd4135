/*
 * Builds small scenes through the scene manager, saves them and checks two results: the record
 * read back from the file, and the objects that loading the same file creates. The tests cover
 * light types, re-parenting past nodes without a record, skipped editor objects, component flags,
 * layer text and failed writes. A scene file stays on disk after it is read, which lets a test
 * load it again by the same name.
 */
#include "SceneFileFixture.h"

#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreLight.h>
#include <OgreManualObject.h>
#include <OgreSceneNode.h>

#include <boost/archive/archive_exception.hpp>

#include <filesystem>

namespace
{
class SceneSavingTest : public SceneFileTest
{
protected:
    // The node and its "Empty" object share one name, so a test can look the node up by the name
    // it expects in the record. A null parent means the scene root.
    GameObject* empty(const std::string& name, Ogre::SceneNode* parent = nullptr)
    {
        Ogre::SceneNode* node = (parent ? parent : manager->getRootSceneNode())->createChildSceneNode(name);
        node->attachObject(manager->createMovableObject(name, "Empty"));
        return asGameObject(node);
    }
    SScene saveAndRead(const std::string& name)
    {
        const std::string path = assetPath(name);
        save(path);
        SScene scene;
        readSceneFile(path, scene);
        return scene;
    }
};

TEST_F(SceneSavingTest, aLightWithoutItsTypeParameterIsSavedWithTheTypeOfItsOgreLight)
{
    // The code is stored as a float in parameters.x: 0 for point, 1 for spot, 2 for directional.
    // The test sets no type parameter, so the code has to come from the light itself.
    const struct
    {
        Ogre::Light::LightTypes type;
        float code;
    } cases[] = {{Ogre::Light::LT_POINT, 0.0f}, {Ogre::Light::LT_SPOTLIGHT, 1.0f}, {Ogre::Light::LT_DIRECTIONAL, 2.0f}};
    for (const auto& item : cases)
    {
        const std::string name = "Light" + std::to_string(static_cast<int>(item.code));
        Ogre::Light* light = manager->createLight(name);
        light->setType(item.type);
        manager->getRootSceneNode()->createChildSceneNode(name)->attachObject(light);
    }
    const SScene scene = saveAndRead("Lights.scene");
    ASSERT_EQ(scene.lights.size(), 3u);
    // Comparing by index relies on the lights being saved in the order they were created.
    for (size_t index = 0; index < 3; ++index)
    {
        EXPECT_EQ(scene.lights[index].parameters.x, cases[index].code) << scene.lights[index].name;
        EXPECT_EQ(scene.lights[index].objectType, SceneObjectType::Light);
    }

    // And it opens again as the same kind of light.
    load(assetPath("Lights.scene"));
    EXPECT_EQ(static_cast<Ogre::Light*>(manager->getSceneNode("Light2")->getAttachedObject(0))->getType(),
              Ogre::Light::LT_DIRECTIONAL);
}

TEST_F(SceneSavingTest, childrenOfANodeWithoutRecordGoUnderTheNearestSavedAncestorAndKeepTheirPlace)
{
    GameObject* top = empty("Top");
    top->setPosition(10.0f, 0.0f, 0.0f);
    // A node that gives no record: no object, and then one with a manual object.
    Ogre::SceneNode* bare = top->createChildSceneNode("Bare");
    // Leaf's (1, 0, 0) is doubled by Bare and turned by Drawn to (0, 0, -2); Bare's offset makes
    // it (0, 5, -2) and Top's (10, 5, -2). With Bare and Drawn gone, Leaf has to sit at (0, 5, -2)
    // under Top to keep its place.
    bare->setPosition(0.0f, 5.0f, 0.0f);
    bare->setScale(2.0f, 2.0f, 2.0f);
    Ogre::SceneNode* drawn = bare->createChildSceneNode("Drawn");
    drawn->attachObject(manager->createManualObject("Lines"));
    drawn->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    GameObject* leaf = empty("Leaf", drawn);
    leaf->setPosition(1.0f, 0.0f, 0.0f);
    Ogre::SceneNode* loose = manager->getRootSceneNode()->createChildSceneNode("Loose");
    empty("Stray", loose);
    manager->getRootSceneNode()->_update(true, false);
    const Ogre::Vector3 leafWorld = leaf->_getDerivedPosition();

    const SScene scene = saveAndRead("Skipped.scene");
    ASSERT_EQ(scene.empties.size(), 3u);
    EXPECT_EQ(scene.empties[0].name, "Top");
    EXPECT_EQ(scene.empties[1].name, "Leaf");
    EXPECT_EQ(scene.empties[1].parentName, "Top");
    EXPECT_EQ(scene.empties[2].name, "Stray");
    // Loose gives no record and has no saved ancestor, so the root's own name is stored as the
    // parent.
    EXPECT_EQ(scene.empties[2].parentName, "Ogre/SceneRoot");

    load(assetPath("Skipped.scene"));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(boxes.empty()) << boxes.front().second;
    Ogre::SceneNode* loaded = manager->getSceneNode("Leaf");
    EXPECT_EQ(loaded->getParent(), manager->getSceneNode("Top"));
    manager->getRootSceneNode()->_update(true, false);
    EXPECT_TRUE(loaded->_getDerivedPosition().positionEquals(leafWorld, 1e-4f))
        << loaded->_getDerivedPosition() << " instead of " << leafWorld;
}

TEST_F(SceneSavingTest, editorObjectsAndEverythingBelowThemAreNotSaved)
{
    // UnderGizmo has an ordinary name and is dropped because of its parent; Kept shows that the
    // rest of the scene is still written.
    GameObject* gizmo = empty("Move_gizmo");
    empty("UnderGizmo", gizmo);
    empty("Kept");
    const SScene scene = saveAndRead("Editor.scene");
    ASSERT_EQ(scene.empties.size(), 1u);
    EXPECT_EQ(scene.empties[0].name, "Kept");
}

TEST_F(SceneSavingTest, aDisabledObstacleIsSavedAndOpensDisabled)
{
    GameObject* node = empty("Wall");
    auto* obstacle = new NavMeshObstacle(node);
    obstacle->setEnabled(false);
    node->addComponent(obstacle);
    const SScene scene = saveAndRead("Obstacle.scene");
    // at() throws when the record is absent, which fails the test instead of reading past the end
    // of the list.
    ASSERT_EQ(scene.empties.at(0).navMeshObstacles.size(), 1u);
    EXPECT_FALSE(scene.empties[0].navMeshObstacles[0].enabled);

    load(assetPath("Obstacle.scene"));
    Ogre::Component* loaded = asGameObject(manager->getSceneNode("Wall"))->getComponent("NavMeshObstacle");
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->enabled);
}

TEST_F(SceneSavingTest, aNegativeLayerIsSavedAsSignedTextAndComesBack)
{
    GameObject* node = empty("Layered");
    node->layer = -4;
    node->tag = 12;
    const SScene scene = saveAndRead("Layers.scene");
    EXPECT_EQ(scene.empties.at(0).layer, "-4");
    EXPECT_EQ(scene.empties.at(0).tag, "12");
    EXPECT_TRUE(scene.empties.at(0).reservedFlag);
    load(assetPath("Layers.scene"));
    EXPECT_EQ(asGameObject(manager->getSceneNode("Layered"))->layer, -4);
}

TEST_F(SceneSavingTest, aFailedWriteKeepsThePreviousSceneFile)
{
    empty("First");
    const std::string path = assetPath("Keep.scene");
    save(path);
    const std::string before = readWholeFile(path);
    ASSERT_FALSE(before.empty());

    // The save cannot be renamed over a folder; the previous file of the other path must stay whole as well.
    empty("Second");
    // The nested folder keeps Folder.scene from being empty, so a file cannot take its place.
    std::filesystem::create_directories(assetPath("Folder.scene/inside"));
    EXPECT_THROW(save(assetPath("Folder.scene")), boost::archive::archive_exception);
    EXPECT_EQ(readWholeFile(path), before);

    EXPECT_THROW(save(assetPath("NoSuchFolder/Scene.scene")), boost::archive::archive_exception);
    EXPECT_FALSE(std::filesystem::exists(assetPath("NoSuchFolder")));
    // The iterator does not descend into subfolders: it looks for leftover temporary files
    // directly in the assets folder.
    for (const auto& entry : std::filesystem::directory_iterator(assetPath("")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}
}
