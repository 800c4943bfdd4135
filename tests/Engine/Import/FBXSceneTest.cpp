/*
 * Follows a single FBXScene from creation through import to destruction: the path check, the
 * reading of the file, the node tables, the skin data and the error lines. Each test writes model
 * files into a temporary project, creates resources through the manager and then calls
 * importModel, followed by buildNodeTables where the tables matter. A failed import returns false,
 * leaves fbxScene null and writes to OGRE's log, where the fixture's listener picks the line up.
 * The suite shares one OGRE and the global engine object, so the fixture undoes its changes to
 * both.
 */
#include "Engine/Import/FBXScene.h"

#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Services/Engine.h"
#include "Support/TempFolder.h"
#include "TestModels.h"

#include <Ogre.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Support/Engine/HeadlessOgre.h"

namespace
{
// Collects OGRE's error lines, the ones import failures write.
class ErrorLines : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        // Other levels are dropped, so a test can expect an exact number of lines whatever else
        // OGRE logs.
        if (level == Ogre::LML_CRITICAL)
            lines.push_back(message);
    }
    bool contains(const std::string& part) const
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// OGRE without render system; the models live in the project's "Assets/" folder, the one folder models may
// come from.
class FBXSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ogre = new HeadlessOgre("FBXSceneTest.log"); }
    static void TearDownTestSuite() { delete ogre; }
    void SetUp() override
    {
        groups().createResourceGroup("Assets");
        // An import writes its caches there; without a folder they would land in the working directory.
        savedCachePath = engine.cachePath;
        // The engine object outlives the test, which is why the old path is kept and put back in
        // TearDown.
        engine.cachePath = project.filePath("Cache/");
        manager = new FBXSceneManager(ogre->sceneManager);
        // Two allowed roots, both ending in a slash; the path tests below depend on a file lying
        // under one of them.
        manager->modelFolders = {project.filePath("Assets/"), project.filePath("BuiltinResources/")};
        ogre->logManager->getDefaultLog()->addListener(&errors);
    }
    void TearDown() override
    {
        // The log lives as long as the suite's OGRE but the listener only as long as this fixture,
        // so it has to be unhooked here or the log would call a destroyed object.
        ogre->logManager->getDefaultLog()->removeListener(&errors);
        delete manager;
        groups().destroyResourceGroup("Assets");
        engine.cachePath = savedCachePath;
    }
    static Ogre::ResourceGroupManager& groups() { return Ogre::ResourceGroupManager::getSingleton(); }

    // As the assets window does for a model that appears while the editor runs; the same creation as a
    // declaration's.
    FBXScenePtr declare(const std::string& name, const std::string& path)
    {
        const Ogre::NameValuePairList parameters{{"Path", path}};
        // The false and the null pointer mean no manual loader: to OGRE this is an ordinary
        // resource.
        return manager->create(name, "Assets", false, nullptr, &parameters);
    }

    TempFolder project{"orvik-fbxscene"};
    FBXSceneManager* manager = nullptr;
    ErrorLines errors;
    std::string savedCachePath;
    static HeadlessOgre* ogre;
};

HeadlessOgre* FBXSceneTest::ogre = nullptr;
}

TEST_F(FBXSceneTest, ANewResourceStartsDeclaredWithEveryMemberAtItsDefault)
{
    FBXScenePtr model = manager->create("Models/new.fbx", "Assets");
    // Node indices count from 0, so -1 can stand for no node.
    EXPECT_EQ(model->currentNodeIndex, -1);
    EXPECT_EQ(model->boneCounter, 0);
    EXPECT_FALSE(model->cacheChanged);
    EXPECT_FALSE(model->tablesBuilt);
    EXPECT_EQ(model->instanceName, "");
    EXPECT_EQ(model->rootNode, nullptr);
    EXPECT_EQ(model->sceneManager, ogre->sceneManager);
    EXPECT_EQ(model->fbxScene, nullptr);
    EXPECT_EQ(model->animationList, nullptr);
    EXPECT_EQ(model->dataCache, nullptr);
    EXPECT_TRUE(model->meshesByNode.empty() && model->vertexGroupsByMesh.empty() && model->animationKeys.empty());
    EXPECT_TRUE(model->nodeListIndexById.empty() && model->nodeChildren.empty() && model->clusterByBoneId.empty());
}

TEST_F(FBXSceneTest, ADeclaredModelImportsOnceAndGivesItsNodeTables)
{
    const std::string path = project.writeFile("Assets/Models/cube.glb", TestModels::animatedCubeGlb());
    FBXScenePtr model = declare("Models/cube.glb", path);
    ASSERT_TRUE(model);
    model->load();
    EXPECT_EQ(model->fbxScene, nullptr) << "OGRE's load reads nothing";

    ASSERT_TRUE(model->importModel());
    ASSERT_TRUE(model->fbxScene);
    const ModelSource& scene = *model->fbxScene;
    // Index 0 is the root and index 1 the cube; the track, table and child checks below use these
    // numbers.
    ASSERT_EQ(scene.nodes.size(), 2u);
    EXPECT_EQ(scene.nodes[1].name, "Cube");
    ASSERT_EQ(scene.animations.size(), 1u);
    EXPECT_EQ(scene.animations[0].tracks.at(0).node, 1);
    ASSERT_EQ(scene.nodes[1].meshes.size(), 1u);
    // Follows the indices from node to mesh to material, so a wrong link at either step gives
    // another name or throws.
    EXPECT_EQ(scene.materials.at(scene.meshes.at(scene.nodes[1].meshes[0]).materialIndex).name, "CubeMaterial");

    model->buildNodeTables();
    EXPECT_TRUE(model->tablesBuilt);
    // Each node's id equals its place in the list, so for this model the map takes 0 to 0 and 1 to
    // 1.
    EXPECT_EQ(model->nodeListIndexById, (std::map<int, int>{{0, 0}, {1, 1}}));
    ASSERT_EQ(model->nodeChildren.size(), 2u);
    EXPECT_EQ(model->nodeChildren[0].childCount, 1);
    EXPECT_EQ(model->nodeChildren[0].children, std::vector<int>{1});
    EXPECT_EQ(model->nodeChildren[1].childCount, 0);
    EXPECT_TRUE(model->clusterByBoneId.empty()) << "the cube has no skin";

    // A second import shares the first one's model: the file is not read again.
    const ModelSource* first = model->fbxScene.get();
    // With the file gone, a second import can succeed only with what the first one read.
    std::filesystem::remove(path);
    EXPECT_TRUE(model->importModel());
    EXPECT_EQ(model->fbxScene.get(), first);
    EXPECT_TRUE(errors.lines.empty());
}

TEST_F(FBXSceneTest, TwoResourcesOfDifferentFilesShareNothing)
{
    const std::string bytes = TestModels::animatedCubeGlb();
    FBXScenePtr a = declare("a.glb", project.writeFile("Assets/a.glb", bytes));
    // The two files differ in content as well as in name: the first has one animation, the second
    // none, so a mix-up would show in the counts.
    FBXScenePtr b = declare("b.fbx", project.writeFile("Assets/b.fbx", TestModels::quadCubeFbx()));
    ASSERT_TRUE(a->importModel());
    ASSERT_TRUE(b->importModel());
    EXPECT_NE(a->fbxScene.get(), b->fbxScene.get());
    EXPECT_EQ(a->fbxScene->animations.size(), 1u);
    EXPECT_TRUE(b->fbxScene->animations.empty());
}

TEST_F(FBXSceneTest, AFileThatIsNoModelLogsAnFbxErrorNamingItAndStaysDeclared)
{
    const std::string glb = TestModels::animatedCubeGlb();
    // The truncated cases open with the bytes of a real model, so the first few bytes alone would
    // not give them away.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Models/text.fbx", "; not a model\n"},
        {"Models/empty.fbx", ""},
        {"Models/truncated.glb", glb.substr(0, glb.size() - 100)},
        {"Models/truncated.fbx", TestModels::quadCubeFbx().substr(0, 3000)},
    };
    for (const auto& bad : cases)
    {
        SCOPED_TRACE(bad.name);
        // The listener gathers lines over the whole test; clearing it makes the count below belong
        // to this case.
        errors.lines.clear();
        const std::string path = project.writeFile(std::string("Assets/") + bad.name, bad.bytes);
        FBXScenePtr model = declare(bad.name, path);
        ASSERT_TRUE(model);
        EXPECT_NO_THROW(model->load());
        EXPECT_FALSE(model->importModel());
        EXPECT_EQ(model->fbxScene, nullptr);
        EXPECT_FALSE(model->tablesBuilt);
        ASSERT_EQ(errors.lines.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this tests a prefix
        // and leaves the reader's own wording after the path open.
        EXPECT_EQ(errors.lines[0].rfind("Error: FBX error: '" + path + "': ", 0), 0u) << errors.lines[0];
    }
}

TEST_F(FBXSceneTest, AModelWhoseFileWasRepairedImportsOnTheNextTry)
{
    const std::string path = project.writeFile("Assets/later.glb", "");
    FBXScenePtr model = declare("later.glb", path);
    // A failure must not be remembered: the next call has to read the file again, unlike a call
    // after a successful import, which reuses the model.
    EXPECT_FALSE(model->importModel());
    project.writeFile("Assets/later.glb", TestModels::animatedCubeGlb());
    EXPECT_TRUE(model->importModel());
    EXPECT_TRUE(model->fbxScene);
}

TEST_F(FBXSceneTest, AModelWithoutAFileFailsToImportWithItsName)
{
    // Loading an unknown name creates the resource without parameters. It has no path, so the
    // error message has to fall back on the resource name.
    FBXScenePtr model = manager->load("Models/never.fbx", "Assets");
    EXPECT_FALSE(model->importModel());
    EXPECT_TRUE(errors.contains("FBX error: 'Models/never.fbx': the model has no file")) << errors.lines.size();
}

TEST_F(FBXSceneTest, AModelPathOutsideTheProjectFoldersIsRefused)
{
    TempFolder outside{"orvik-outside"};
    const std::string bytes = TestModels::animatedCubeGlb();
    const std::string elsewhere = outside.writeFile("elsewhere.glb", bytes);
    // A readable model, so its refusal can only come from where it lies and not from what it
    // holds.
    project.writeFile("Secret/inside-project-but-not-assets.glb", bytes);
    // Each path defeats a simpler check. The climb begins with the allowed folder as text but
    // leaves it through "..", "AssetsOther" passes a prefix comparison made without the slash, and
    // the last is the folder and no file in it.
    const struct
    {
        const char* name;
        std::string path;
    } refused[] = {
        {"elsewhere.glb", elsewhere},
        {"climb.glb", project.filePath("Assets/../Secret/inside-project-but-not-assets.glb")},
        {"prefix.glb", project.filePath("AssetsOther/x.glb")},
        {"folder.glb", project.filePath("Assets")},
    };
    for (const auto& bad : refused)
    {
        SCOPED_TRACE(bad.name);
        errors.lines.clear();
        FBXScenePtr model = declare(bad.name, bad.path);
        // A refused path does not stop the creation: the resource exists with an empty path, and
        // the import fails later.
        ASSERT_TRUE(model);
        EXPECT_EQ(model->getPath(), "");
        EXPECT_EQ(model->getOrigin(), "");
        // The import has not been tried yet, so this line was logged while the resource was being
        // created.
        EXPECT_TRUE(errors.contains("'" + bad.path + "'")) << "the log names the file";
        EXPECT_FALSE(model->importModel());
        EXPECT_EQ(model->fbxScene, nullptr);
    }

    // The second entry of modelFolders counts as much as the first.
    const std::string builtin = project.writeFile("BuiltinResources/Models/cube.glb", bytes);
    FBXScenePtr accepted = declare("Models/cube.glb", builtin);
    EXPECT_EQ(accepted->getPath(), builtin);
    EXPECT_TRUE(accepted->importModel());
}

TEST_F(FBXSceneTest, TheDestructorReleasesTheModelAndTheConvertedMeshes)
{
    FBXScenePtr model = declare("cube.glb", project.writeFile("Assets/cube.glb", TestModels::animatedCubeGlb()));
    ASSERT_TRUE(model->importModel());
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual("cube.glb_mesh", "Assets");
    model->meshesByNode[1] = mesh;
    // Taken while meshesByNode holds its reference, next to the local pointer and those of the
    // mesh manager.
    const long before = mesh.use_count();
    // The manager holds references of its own, so the destructor runs only after removeAll has
    // dropped those too.
    model.reset();
    manager->removeAll();
    // Exactly one reference fewer: the destructor gives up the one in meshesByNode and leaves the
    // mesh registered with OGRE, hence the removal by hand.
    EXPECT_EQ(mesh.use_count(), before - 1);
    Ogre::MeshManager::getSingleton().remove(mesh);
}

TEST_F(FBXSceneTest, ASkinnedMeshGivesItsBonesWeightsAndTheBoneClusterTable)
{
    const std::string bytes = TestModels::exportScene(*TestModels::skinnedCubeScene(), "glb2");
    FBXScenePtr model = declare("skinned.glb", project.writeFile("Assets/skinned.glb", bytes));
    ASSERT_TRUE(model->importModel());
    // The reader's meshes, which the resource does not keep once the geometries are built.
    std::string error;
    // Reads the same file a second time, independent of the resource, to get at the positions and
    // bones that the import has emptied. Both come from the same bytes, so node indices found here
    // are also used on the resource's tables.
    const std::unique_ptr<ModelSource> read = ModelSource::fromFile(project.filePath("Assets/skinned.glb"), error);
    ASSERT_TRUE(read) << error;
    const ModelSource& scene = *read;
    EXPECT_TRUE(model->fbxScene->meshes.at(0).positions.empty() && model->fbxScene->meshes.at(0).bones.empty());
    const int body = scene.findNode("Body");
    const int bone = scene.findNode("Bone");
    // Both indices are used as subscripts below, so the test has to stop if a node was not found.
    ASSERT_GE(body, 0);
    ASSERT_GE(bone, 0);
    ASSERT_EQ(scene.nodes[body].meshes.size(), 1u);
    const int meshIndex = scene.nodes[body].meshes[0];
    const ModelMesh& mesh = scene.meshes.at(meshIndex);
    ASSERT_EQ(mesh.bones.size(), 1u);
    EXPECT_EQ(mesh.bones[0].name, "Bone");
    EXPECT_EQ(mesh.bones[0].node, bone);
    // Row 1, column 3 is the y part of the translation in a matrix that multiplies column vectors,
    // as OGRE's do.
    EXPECT_NEAR(mesh.bones[0].offset[1][3], -1.0f, 1e-5f);
    float total = 0.0f;
    for (const ModelBoneWeight& weight : mesh.bones[0].weights)
    {
        EXPECT_LT(weight.vertex, mesh.positions.size());
        EXPECT_NEAR(mesh.positions[weight.vertex].x, 0.5f, 1e-5f) << "only the +x side is bound";
        total += weight.weight;
    }
    // The sum catches a weight that was lost or doubled, which the checks on single vertices would
    // let pass.
    EXPECT_NEAR(total, 3.0f, 1e-4f);

    model->buildNodeTables();
    // Looked up with count first, because operator[] on a missing key would insert an entry and
    // hide the gap.
    ASSERT_EQ(model->clusterByBoneId.count(bone), 1u);
    // Despite its name, the mesh field is compared with a node index, that of "Body", and not with
    // meshIndex.
    EXPECT_EQ(model->clusterByBoneId[bone].mesh, body) << "the node whose geometry holds the skin";
    // The bone's place in its mesh's bone list, here the first and only one, whereas the table's
    // key is the bone's node index.
    EXPECT_EQ(model->clusterByBoneId[bone].bone, 0);
}
