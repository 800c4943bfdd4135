/*
 * Saves node subtrees as prefab files and loads them back, checking the records written, the links
 * left on the nodes and the entries in ResourceMap. SetUp opens a small scene of empties from
 * disk, so the tests start from live nodes that can be saved by name. Saves and loads share one
 * scene manager but make a new SceneSerializer for each call, so anything remembered between two
 * loads lives outside that object. Many tests depend on their order: save, load, change the file
 * or the node, then load or save again.
 */
#include "SceneFileFixture.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreSceneNode.h>

#include <boost/archive/archive_exception.hpp>

#include <fstream>

namespace
{
// "Door" with the child "Hinge", whose joint connects to "Door"; beside them the sibling "After".
SScene doorScene()
{
    SScene scene;
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Before", 0));
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Door", 1));
    // The last argument names the parent, so the link to "Door" is made by name only, and the
    // record sits between "Door" and "After" in the order index.
    SEmpty hinge = nodeRecord<SEmpty>(SceneObjectType::Empty, "Hinge", 2, "Door");
    // twoInstancesGetTheirOwnNamesLinksAndJointTargets compares the hinge of each copy with
    // exactly this position, so the two have to change together.
    hinge.position = SVector3{0.5f, 1.0f, 0.0f};
    SHingeJoint joint;
    joint.connectedObjectName = "Door";
    hinge.hingeJoints.push_back(joint);
    scene.empties.push_back(hinge);
    scene.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "After", 3));
    return scene;
}

// The names of the node's children that carry a scene object (the vegetation's paging roots carry none).
std::vector<std::string> childNames(Ogre::Node* node)
{
    std::vector<std::string> names;
    for (Ogre::Node* child : node->getChildren())
    {
        // The cast is needed because Ogre::Node knows nothing of attached objects; the children of
        // a scene node are scene nodes themselves.
        if (static_cast<Ogre::SceneNode*>(child)->numAttachedObjects() > 0)
            names.push_back(child->getName());
    }
    return names;
}
}

class PrefabTest : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        // ResourceMap is static and outlives a single test. Clearing it before the scene loads
        // keeps entries of an earlier test out of the GUID lookups and the entry counts below.
        ResourceMap::entries().clear();
        const std::string path = assetPath("Doors.scene");
        writeSceneFile(path, doorScene());
        load(path);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a scene
        // that opened with a message box.
        ASSERT_TRUE(boxes.empty());
    }
    Ogre::SceneNode* loadPrefab(const std::string& path, bool preview = false)
    {
        SceneSerializer serializer;
        return serializer.LoadPrefab(manager, path, preview);
    }
    // The node is looked up by name at the moment of the call; OGRE throws for a name it doesn't
    // know, so a wrong name fails the test instead of saving nothing.
    void savePrefab(const std::string& node, const std::string& path)
    {
        SceneSerializer serializer;
        serializer.SavePrefab(manager->getSceneNode(node), path);
    }
    GameObject* object(const std::string& name) { return asGameObject(manager->getSceneNode(name)); }
};

TEST_F(PrefabTest, savingAPlainNodeWritesItsSubtreeLinksTheNodeAndKeepsItsPlace)
{
    const std::string path = assetPath("Door.prefab");
    savePrefab("Door", path);

    SScene written;
    readSceneFile(path, written);
    // Two records, parent before child: "Before" and "After" are outside the subtree and must not
    // get into the file.
    ASSERT_EQ(written.empties.size(), 2u);
    EXPECT_EQ(written.empties[0].name, "Door");
    EXPECT_NE(written.empties[0].parentName, "Ogre/SceneRoot") << "the top node's parent is a name no node has";
    EXPECT_EQ(written.empties[1].name, "Hinge");
    EXPECT_EQ(written.empties[1].parentName, "Door");

    EXPECT_EQ(object("Door")->prefabPath, "Door.prefab");
    EXPECT_EQ(object("Door")->prefabGuid.size(), 36u);
    EXPECT_EQ(ResourceMap::getGuidByPath("Door.prefab"), object("Door")->prefabGuid);
    // The vectors are compared in order, so a save that took "Door" out and added it again at the
    // end would fail here.
    EXPECT_EQ(childNames(manager->getRootSceneNode()), (std::vector<std::string>{"Before", "Door", "After"}));
    EXPECT_EQ(manager->getSceneNode("Hinge")->getParent(), manager->getSceneNode("Door"));
}

TEST_F(PrefabTest, twoInstancesGetTheirOwnNamesLinksAndJointTargets)
{
    const std::string path = assetPath("Door.prefab");
    savePrefab("Door", path);
    Ogre::SceneNode* first = loadPrefab(path);
    SScene saved;
    readSceneFile(path, saved);
    // With the file gone, the next load could succeed only from a record kept from the first load,
    // which would bring back a prefab that no longer exists.
    std::remove(path.c_str());
    Ogre::SceneNode* second = loadPrefab(path);
    ASSERT_EQ(second, nullptr) << "a missing file gives no instance, cached or not";

    // The file back as it was: the second instance is read from it again.
    writeSceneFile(path, saved);
    second = loadPrefab(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A scene manager holds one node per name, and the original "Door" is still in the scene, so a
    // copy can't simply take the name in the file.
    EXPECT_NE(first->getName(), second->getName());
    EXPECT_EQ(first->getParent(), manager->getRootSceneNode());
    ASSERT_EQ(first->numChildren(), 1u);
    ASSERT_EQ(second->numChildren(), 1u);
    for (Ogre::SceneNode* instance : {first, second})
    {
        auto* hinge = static_cast<Ogre::SceneNode*>(instance->getChild(0));
        EXPECT_NE(hinge->getName(), "Hinge");
        auto* joint = dynamic_cast<HingeJoint*>(asGameObject(hinge)->components.at(0));
        ASSERT_NE(joint, nullptr);
        // The file says "Door" for both copies. Without translating it to the new name of the
        // instance, both joints would connect to the original door.
        EXPECT_EQ(joint->connectedObjectName, instance->getName()) << "each copy connects to its own door";
        EXPECT_EQ(hinge->getPosition(), Ogre::Vector3(0.5f, 1.0f, 0.0f));
        EXPECT_EQ(asGameObject(instance)->prefabPath, "Door.prefab");
        EXPECT_EQ(asGameObject(instance)->prefabGuid, object("Door")->prefabGuid);
    }
}

TEST_F(PrefabTest, savingAgainDropsTheCachedRecordAndKeepsTheFilesGuid)
{
    const std::string path = assetPath("Door.prefab");
    savePrefab("Door", path);
    const std::string guid = object("Door")->prefabGuid;
    ASSERT_NE(loadPrefab(path), nullptr);

    // "After" saved over the same file: the file keeps its GUID, and the new instance shows "After".
    savePrefab("After", path);
    EXPECT_EQ(object("After")->prefabGuid, guid);
    EXPECT_EQ(ResourceMap::getGuidByPath("Door.prefab"), guid);
    Ogre::SceneNode* instance = loadPrefab(path);
    ASSERT_NE(instance, nullptr);
    // "After" has no children, while a stale record of "Door" would still give one, the hinge.
    EXPECT_EQ(instance->numChildren(), 0u);
    // The node's name has to differ from the "After" already in the scene, so the alias is what
    // shows which object was loaded.
    EXPECT_EQ(asGameObject(instance)->getAlias(), "After");

    // The instance written back to its own prefab keeps its link and adds no asset entry.
    const size_t entries = ResourceMap::entries().size();
    savePrefab(instance->getName(), path);
    EXPECT_EQ(asGameObject(instance)->prefabGuid, guid);
    EXPECT_EQ(ResourceMap::entries().size(), entries);
}

TEST_F(PrefabTest, aNewPrefabKeepsItsGuidThroughTheNextRescan)
{
    const std::string path = assetPath("Door.prefab");
    savePrefab("Door", path);
    const std::string guid = object("Door")->prefabGuid;
    ASSERT_FALSE(guid.empty());
    // Every rescan starts by loading the database file: the new entry must already be in it.
    ResourceMap::rebuild();
    EXPECT_EQ(ResourceMap::getGuidByPath("Door.prefab"), guid);
    EXPECT_EQ(ResourceMap::getPathByGuid(guid), "Door.prefab");
}

TEST_F(PrefabTest, aNestedNodeIsSavedUnlinkedAndInnerLinksAreCleared)
{
    // These links are set by hand to make "Door" look like an instance; no Outer.prefab is
    // written, as the save needs only the fields.
    object("Door")->prefabPath = "Outer.prefab";
    object("Door")->prefabGuid = "outer-guid";
    savePrefab("Hinge", assetPath("Hinge.prefab"));
    EXPECT_TRUE(object("Hinge")->prefabPath.empty()) << "a node inside another instance stays unlinked";
    EXPECT_FALSE(ResourceMap::getGuidByPath("Hinge.prefab").empty()) << "but the file is registered";

    // "Door" is still linked to Outer.prefab at this point, so the next save covers both cases at
    // once: the top changes its link and the inner one is cleared, on the node and in the file.
    object("Hinge")->prefabPath = "Inner.prefab";
    savePrefab("Door", assetPath("Outer2.prefab"));
    EXPECT_TRUE(object("Hinge")->prefabPath.empty());
    SScene written;
    readSceneFile(assetPath("Outer2.prefab"), written);
    ASSERT_EQ(written.empties.size(), 2u);
    EXPECT_EQ(written.empties[0].prefabPath, "Outer2.prefab") << "saved as another prefab, the top is relinked";
    EXPECT_TRUE(written.empties[1].prefabPath.empty());
}

TEST_F(PrefabTest, aFailedWriteLeavesTheNodeItsLinksAndTheAssetListAsTheyWere)
{
    object("Hinge")->prefabPath = "Inner.prefab";
    const size_t entries = ResourceMap::entries().size();
    // Nothing creates the folder "Missing", so the file can't be opened. A successful save would
    // link "Door", clear the link of "Hinge" and add an entry; the checks below show that none of
    // this remains after the exception.
    EXPECT_THROW(savePrefab("Door", assetPath("Missing/Door.prefab")), boost::archive::archive_exception);
    EXPECT_TRUE(object("Door")->prefabPath.empty());
    EXPECT_EQ(object("Hinge")->prefabPath, "Inner.prefab");
    EXPECT_EQ(ResourceMap::entries().size(), entries);
    EXPECT_EQ(childNames(manager->getRootSceneNode()), (std::vector<std::string>{"Before", "Door", "After"}));
}

TEST_F(PrefabTest, unreadableEmptyAndMissingPrefabs)
{
    EXPECT_EQ(loadPrefab(""), nullptr);
    EXPECT_EQ(loadPrefab(assetPath("None.prefab")), nullptr);

    // A readable file without records has no top node to return, so it gives null just like a
    // missing one.
    writeSceneFile(assetPath("Empty.prefab"), SScene{});
    EXPECT_EQ(loadPrefab(assetPath("Empty.prefab")), nullptr);

    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the load reads them.
    std::ofstream(assetPath("Broken.prefab"), std::ios::binary) << "not a record file";
    Ogre::SceneNode* placeholder = loadPrefab(assetPath("Broken.prefab"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getName(), "NotSupported");
    EXPECT_EQ(asGameObject(placeholder)->getAlias(), "NotSupported_Object");
    EXPECT_EQ(placeholder->getParent(), manager->getRootSceneNode());
    EXPECT_EQ(placeholder->getAttachedObject(0)->getMovableType(), "Empty");
    EXPECT_NE(loadPrefab(assetPath("Broken.prefab"))->getName(), "NotSupported") << "placeholders get unique names";
}

TEST_F(PrefabTest, aPreviewLeavesOutCamerasAndComponents)
{
    SScene prefab;
    SEmpty top = nodeRecord<SEmpty>(SceneObjectType::Empty, "Rig", 0);
    top.hingeJoints.push_back(SHingeJoint{});
    prefab.empties.push_back(top);
    SCamera eye = nodeRecord<SCamera>(SceneObjectType::Camera, "Eye", 1, "Rig");
    eye.nearClip = 0.1f;
    eye.farClip = 100.0f;
    prefab.cameras.push_back(eye);
    writeSceneFile(assetPath("Rig.prefab"), prefab);

    Ogre::SceneNode* preview = loadPrefab(assetPath("Rig.prefab"), true);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->numChildren(), 0u);
    EXPECT_TRUE(asGameObject(preview)->components.empty());
    // The normal load comes after the preview of the same file, so it also shows that the preview
    // left no reduced copy behind: camera and joint are both back.
    Ogre::SceneNode* instance = loadPrefab(assetPath("Rig.prefab"));
    EXPECT_EQ(instance->numChildren(), 1u);
    EXPECT_EQ(asGameObject(instance)->components.size(), 1u);
}

TEST_F(PrefabTest, objectsWhoseParentsAreMissingGoUnderThePrefabsRoot)
{
    SScene damaged;
    // "Holder" isn't in the file either, yet "Top" becomes the root; only "Kept" names a parent
    // that the file holds.
    damaged.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Top", 0, "Holder"));
    damaged.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Kept", 1, "Top"));
    damaged.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Lost", 2, "Nowhere"));
    damaged.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "AlsoLost", 3, "Gone"));
    writeSceneFile(assetPath("Damaged.prefab"), damaged);
    // This count includes nodes without a scene object, so only the difference of one is
    // meaningful.
    const size_t topLevel = manager->getRootSceneNode()->numChildren();
    Ogre::SceneNode* root = loadPrefab(assetPath("Damaged.prefab"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(manager->getRootSceneNode()->numChildren(), topLevel + 1) << "nothing beside the returned root";
    EXPECT_EQ(root->getParent(), manager->getRootSceneNode());
    // "Kept" is there through its own parent name, "Lost" and "AlsoLost" because theirs were not
    // found: 1 + 2 = 3.
    EXPECT_EQ(root->numChildren(), 3u);
}

TEST_F(PrefabTest, aPrefabChangedOnDiskIsReadAgain)
{
    const std::string path = assetPath("Door.prefab");
    savePrefab("Door", path);
    Ogre::SceneNode* first = loadPrefab(path);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->numChildren(), 1u);

    // Replaced behind the editor's back (another program, a version control update): one object more.
    SScene changed;
    changed.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Door", 0, "Holder"));
    changed.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Hinge", 1, "Door"));
    changed.empties.push_back(nodeRecord<SEmpty>(SceneObjectType::Empty, "Handle", 2, "Door"));
    writeSceneFile(path, changed);
    Ogre::SceneNode* second = loadPrefab(path);
    ASSERT_NE(second, nullptr);
    // The first version had one child, so a count of 2 can only come from the changed file.
    EXPECT_EQ(second->numChildren(), 2u);

    std::remove(path.c_str());
    EXPECT_EQ(loadPrefab(path), nullptr);
}
