/*
 * Checks FBXSceneManager's registration with OGRE as the one manager of type "FBXScene", the ways
 * a model resource comes into being, and the release of its converted meshes. The suite shares one
 * OGRE, while each test gets its own manager, "Assets" group and temporary folder. Models arrive
 * either by declaration and group initialisation or directly through create and load. A file is
 * judged only when importModel runs, so a test can create and load a model whose file is missing
 * or holds nonsense.
 */
#include "Engine/Import/FBXSceneManager.h"

#include "Engine/Import/ModelMeshInfo.h"

#include "Support/TempFolder.h"

#include <Ogre.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "Support/Engine/HeadlessOgre.h"

namespace
{
// Each test makes its own FBXSceneManager and resource group "Assets" on OGRE without a window.
class FBXSceneManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ogre = new HeadlessOgre("FBXSceneManagerTest.log"); }
    static void TearDownTestSuite() { delete ogre; }
    void SetUp() override
    {
        // The group must exist before a test puts models in it. TearDown destroys it again, since
        // the next test creates one of the same name on the shared OGRE.
        groups().createResourceGroup("Assets");
        manager = new FBXSceneManager(ogre->sceneManager);
        // An engine started earlier in this process leaves its project's folders behind; these models are here.
        manager->modelFolders = {folder.path()};
    }
    void TearDown() override
    {
        // A test that deletes the manager itself sets the pointer to null, which turns this delete
        // into a no-op.
        delete manager;
        groups().destroyResourceGroup("Assets");
    }
    static Ogre::ResourceGroupManager& groups() { return Ogre::ResourceGroupManager::getSingleton(); }

    // Declares models the way the engine's resource set-up does (name, "Path") and lets OGRE create them when it
    // initialises the group.
    void declareAndInitialise(const std::vector<std::pair<std::string, std::string>>& models)
    {
        // Declaring only records name, type and parameters. OGRE looks up the manager for
        // "FBXScene" when it initialises the group, so the manager has to be registered by then.
        for (const auto& model : models)
            groups().declareResource(model.first, "FBXScene", "Assets", {{"Path", model.second}});
        groups().initialiseResourceGroup("Assets");
    }

    TempFolder folder{"orvik-import"};
    FBXSceneManager* manager = nullptr;
    static HeadlessOgre* ogre;
};

HeadlessOgre* FBXSceneManagerTest::ogre = nullptr;
}

TEST_F(FBXSceneManagerTest, TheManagerIsTheSingletonAndTheResourceManagerOfTypeFBXScene)
{
    EXPECT_EQ(FBXSceneManager::getSingletonPtr(), manager);
    EXPECT_EQ(manager->getResourceType(), "FBXScene");
    // OGRE goes through the resource types of a group in ascending loading order, so this value
    // decides which types come before the models.
    EXPECT_FLOAT_EQ(manager->getLoadingOrder(), 91.0f);
    EXPECT_EQ(manager->targetSceneManager, ogre->sceneManager);
    EXPECT_EQ(groups()._getResourceManager("FBXScene"), manager);
}

TEST_F(FBXSceneManagerTest, ASecondManagerIsRefusedWithOgresSingletonError)
{
    try
    {
        FBXSceneManager second(ogre->sceneManager);
        FAIL() << "a second manager was made";
    }
    catch (const Ogre::Exception& error)
    {
        EXPECT_NE(error.getDescription().find("There can be only one singleton"), std::string::npos);
    }
    // The failed construction must not clear the singleton pointer, which still belongs to the
    // fixture's manager.
    EXPECT_EQ(FBXSceneManager::getSingletonPtr(), manager);
}

TEST_F(FBXSceneManagerTest, DestructionUnregistersTheTypeAndClearsTheSingleton)
{
    delete manager;
    manager = nullptr;
    EXPECT_EQ(FBXSceneManager::getSingletonPtr(), nullptr);
    // OGRE throws when asked for the manager of an unregistered type, so the exception shows that
    // the destructor took the entry out.
    EXPECT_THROW(groups()._getResourceManager("FBXScene"), Ogre::Exception);
}

TEST_F(FBXSceneManagerTest, ADeclaredModelGetsItsPathFromTheLoadParameterAndLoadsWhenTheFileExists)
{
    // The content is no model on purpose: creation and load must succeed without looking at it.
    const std::string path = folder.writeFile("Assets/Models/crate.fbx", "model bytes");
    declareAndInitialise({{"Models/crate.fbx", path}});
    FBXScenePtr model = manager->getByName("Models/crate.fbx", "Assets");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->getPath(), path);
    EXPECT_EQ(model->getOrigin(), path);
    EXPECT_EQ(model->getParameter("Path"), path);
    EXPECT_EQ(model->getParamDictionary()->getParameters().size(), 1u);
    EXPECT_EQ(model->sceneManager, ogre->sceneManager);
    model->load();
    EXPECT_TRUE(model->isLoaded());
}

TEST_F(FBXSceneManagerTest, LoadingADeclaredModelWhoseFileIsGoneSucceedsAndOnlyItsImportFails)
{
    // The second model's path is the model folder itself, so it exists on disk but cannot be read
    // as a file.
    declareAndInitialise({{"Models/gone.fbx", folder.filePath("Assets/Models/gone.fbx")}, {"Models", folder.path()}});
    for (const char* name : {"Models/gone.fbx", "Models"})
    {
        SCOPED_TRACE(name);
        FBXScenePtr model = manager->getByName(name, "Assets");
        ASSERT_TRUE(model);
        EXPECT_NO_THROW(model->load()) << "OGRE's load reads nothing, so one bad file cannot stop a group load";
        EXPECT_TRUE(model->isLoaded());
        EXPECT_FALSE(model->importModel()) << "a missing file and a folder are no model";
        EXPECT_EQ(model->fbxScene, nullptr);
    }
}

TEST_F(FBXSceneManagerTest, CreationParametersWithoutPathAreRefused)
{
    const Ogre::NameValuePairList withoutPath{{"Other", "value"}};
    // A parameter list that lacks "Path" throws, while passing no list at all is accepted, as the
    // house model in the last test shows.
    EXPECT_THROW(manager->create("Models/odd.fbx", "Assets", false, nullptr, &withoutPath), std::out_of_range);
    // The refused creation must not leave a half-made resource registered under the name.
    EXPECT_FALSE(manager->getByName("Models/odd.fbx", "Assets"));
}

TEST_F(FBXSceneManagerTest, GetByNameOfAnUndeclaredModelIsEmptyAndLoadCreatesAnEmptyModel)
{
    EXPECT_FALSE(manager->getByName("Models/never.fbx", "Assets"));
    FBXScenePtr model = manager->load("Models/never.fbx", "Assets");
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->isLoaded()) << "nothing to read yet: the later instantiation fails";
    EXPECT_EQ(model->getPath(), "");
    EXPECT_EQ(model->getOrigin(), "");
    EXPECT_EQ(manager->getByName("Models/never.fbx", "Assets"), model);
    EXPECT_EQ(manager->load("Models/never.fbx", "General"), model) << "found in any group";
}

TEST_F(FBXSceneManagerTest, ReleasingUnusedMeshesRemovesTheConvertedMeshesThatNoEntityShows)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    FBXScenePtr model = manager->create("Models/house.fbx", "Assets");
    // Makes an empty mesh that carries the two marks of a converted one: the model it came from,
    // as its origin, and the node index.
    auto converted = [&](const std::string& name, int nodeIndex, const std::string& origin) {
        Ogre::MeshPtr mesh = meshes.createManual(name, "Assets");
        mesh->_notifyOrigin(origin);
        ModelMeshInfo::set(mesh.get(), nodeIndex);
        return mesh;
    };
    // Three entries, three outcomes: node 0 is shown by nothing and goes, node 1 stays because of
    // its copy, node 2 goes because the mesh on show belongs to other.fbx.
    for (int node : {0, 1, 2})
        model->meshesByNode[node] = converted("house_" + std::to_string(node), node, "Models/house.fbx");
    // An entity showing another mesh of the same model node (the skinned copy) keeps node 1's entry.
    converted("house_1_copy", 1, "Models/house.fbx");
    converted("other_2", 2, "Models/other.fbx");
    // The entities are never attached to a scene node; that they exist is enough for their meshes
    // to count as shown.
    Ogre::Entity* copyShown = ogre->sceneManager->createEntity("HouseCopy", "house_1_copy", "Assets");
    Ogre::Entity* otherShown = ogre->sceneManager->createEntity("Other", "other_2", "Assets");

    model->releaseUnusedMeshes();
    EXPECT_EQ(model->meshesByNode.size(), 1u);
    EXPECT_EQ(model->meshesByNode.count(1), 1u);
    EXPECT_EQ(model->meshNames, std::vector<std::string>{"house_1"});
    EXPECT_FALSE(meshes.resourceExists("house_0", "Assets"));
    EXPECT_TRUE(meshes.resourceExists("house_1", "Assets"));
    EXPECT_FALSE(meshes.resourceExists("house_2", "Assets")) << "another model's mesh of node 2 does not count";

    ogre->sceneManager->destroyEntity(copyShown);
    ogre->sceneManager->destroyEntity(otherShown);
    // With both entities gone nothing holds node 1 any more, so a second call drops the entry that
    // the first one kept.
    model->releaseUnusedMeshes();
    EXPECT_TRUE(model->meshesByNode.empty());
    EXPECT_FALSE(meshes.resourceExists("house_1", "Assets"));
    // These two were never entered in meshesByNode, so the test removes them itself.
    meshes.remove("house_1_copy", "Assets");
    meshes.remove("other_2", "Assets");
}
