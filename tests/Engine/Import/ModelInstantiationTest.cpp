/*
 * Runs whole models through the import on a live engine: a test writes a generated model into the
 * assets of a temporary project, declares it as an FBXScene resource, instantiates it, and checks
 * the nodes, meshes, materials, skeleton, clips and cache files that result. The fixture holds the
 * project folder, the engine host and the scene manager, and collects critical log lines.
 * Declaring a name again over an unchanged file stands for a new session that finds the cache
 * files of the last one. Instances have to be destroyed before releaseUnusedMeshes can drop their
 * meshes.
 */
#include "Engine/Import/FBXScene.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelMeshInfo.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Engine/Services/ObjectCopies.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"
#include "TestModels.h"

#include <Ogre.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

namespace
{
// Keeps the text of critical messages only, so a test can count the errors an import logged
// without seeing its ordinary output.
class ErrorLines : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        if (level == Ogre::LML_CRITICAL)
            lines.push_back(message);
    }
    std::vector<std::string> lines;
};

// The engine on a GL window with the group "Assets" over the project's assets; models are written into the
// assets folder by the tests.
class ModelInstantiation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host has to run before anything below, since the resource group manager, the scene
        // manager and the log belong to the started engine.
        ASSERT_TRUE(host.start()) << host.error;
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(engine.assetsPath, "FileSystem", "Assets", true);
        manager = new FBXSceneManager(engine.sceneManager);
        manager->modelFolders = {engine.assetsPath};
        Ogre::LogManager::getSingleton().getDefaultLog()->addListener(&errors);
    }
    void TearDown() override
    {
        // The log holds a plain pointer to the listener, so it is taken off before the fixture's
        // members are destroyed.
        Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(&errors);
        delete manager;
    }

    // Writes the file anew on each call, which also renews its modification time. A test that
    // wants the caches of an earlier pass to stay valid writes the file once and calls redeclare
    // instead.
    FBXScenePtr declare(const std::string& name, const std::string& bytes)
    {
        project.writeFile("Assets/" + name, bytes);
        return redeclare(name);
    }
    // A new resource over the file as it is.
    FBXScenePtr redeclare(const std::string& name)
    {
        // Ogre refuses a second resource of the same name in a group, so the old one is removed
        // first. Pointers to it that a test still holds stay valid.
        if (manager->resourceExists(name, "Assets"))
            manager->remove(name, "Assets");
        // The resource name is relative to the assets folder, while "Path" carries the full path
        // of the file.
        const Ogre::NameValuePairList parameters{{"Path", project.filePath("Assets/" + name)}};
        return manager->create(name, "Assets", false, nullptr, &parameters);
    }

    // Looks at the first attached object only and gives null when there is none or it is no
    // entity. The node itself must not be null, so callers check the result of child first where a
    // missing node is possible.
    static Ogre::Entity* entityOf(Ogre::SceneNode* node)
    {
        return node->numAttachedObjects() && node->getAttachedObject(0)->getMovableType() == "Entity"
                   ? static_cast<Ogre::Entity*>(node->getAttachedObject(0))
                   : nullptr;
    }
    // Searches direct children by the alias of their game object, not by the Ogre node name, and
    // returns the first match or null. Each child visited has to be a game object.
    static Ogre::SceneNode* child(Ogre::SceneNode* node, const std::string& alias)
    {
        for (Ogre::Node* each : node->getChildren())
            if (asGameObject(each)->getAlias() == alias)
                return static_cast<Ogre::SceneNode*>(each);
        return nullptr;
    }

    // The order of these members matters: the host takes the project's path when it is
    // constructed, and destruction in reverse order stops the host before the folder goes.
    TempFolder project{"orvik-model-instantiation"};
    EngineTestHost host{project.path()};
    FBXSceneManager* manager = nullptr;
    ErrorLines errors;
};

// Checks that positions, normals, texture coordinates and lightmap coordinates lie in the separate
// buffers 0 to 3. Tests that read buffer 1 as normals depend on this layout. A failed ASSERT here
// leaves only this function, and the calling test goes on.
void expectDeclaration(const Ogre::SubMesh* subMesh)
{
    const Ogre::VertexDeclaration* declaration = subMesh->vertexData->vertexDeclaration;
    ASSERT_TRUE(declaration->findElementBySemantic(Ogre::VES_POSITION));
    EXPECT_EQ(declaration->findElementBySemantic(Ogre::VES_POSITION)->getSource(), 0);
    EXPECT_EQ(declaration->findElementBySemantic(Ogre::VES_NORMAL)->getSource(), 1);
    EXPECT_EQ(declaration->findElementBySemantic(Ogre::VES_TEXTURE_COORDINATES, 0)->getSource(), 2);
    const Ogre::VertexElement* lightmap = declaration->findElementBySemantic(Ogre::VES_TEXTURE_COORDINATES, 1);
    ASSERT_TRUE(lightmap);
    EXPECT_EQ(lightmap->getSource(), 3);
    EXPECT_EQ(lightmap->getType(), Ogre::VET_FLOAT2);
}
}

TEST_F(ModelInstantiation, BinaryAndAsciiFbxCubesBecomeAMeshWithItsMaterialAndACacheThatASecondInstanceReuses)
{
    const std::pair<const char*, std::string> files[] = {
        {"Props/binary.fbx", TestModels::binaryFbx(*TestModels::cubeScene(false, false))},
        {"Props/ascii.fbx", TestModels::quadCubeFbx()},
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        FBXScenePtr model = declare(name, bytes);
        // An empty name with index -1 asks for the whole model; an index of 0 or more asks for
        // that one node.
        Ogre::SceneNode* root = model->instantiate("", -1);
        ASSERT_TRUE(root);
        EXPECT_EQ(asGameObject(root)->getAlias(), "RootNode");
        Ogre::SceneNode* cube = child(root, "Cube");
        ASSERT_TRUE(cube);
        Ogre::Entity* entity = entityOf(cube);
        ASSERT_TRUE(entity);
        const Ogre::MeshPtr mesh = entity->getMesh();
        ASSERT_EQ(mesh->getNumSubMeshes(), 1u);
        expectDeclaration(mesh->getSubMesh(0));
        // Six sides of two triangles with three corners each give 36, whether the file stores
        // triangles or quads.
        EXPECT_EQ(mesh->getSubMesh(0)->indexData->indexCount, 36u);
        EXPECT_EQ(mesh->getOrigin(), name);
        // The bounds stay at half a unit although the node is scaled by 2, because the scale is
        // kept on the node and not baked into the vertices.
        const Ogre::AxisAlignedBox& bounds = mesh->getBounds();
        EXPECT_NEAR(bounds.getMinimum().x, -0.5f, 1e-4f);
        EXPECT_NEAR(bounds.getMaximum().y, 0.5f, 1e-4f);
        EXPECT_EQ(mesh->getSubMesh(0)->getMaterialName(), "Props/Materials/cubematerial.material");
        EXPECT_TRUE(std::filesystem::exists(project.filePath("Assets/Props/Materials/cubematerial.material")));
        EXPECT_NEAR(cube->getScale().x, 2.0f, 1e-4f);
        EXPECT_NEAR(cube->getPosition().z, 3.0f, 1e-4f);

        const std::string cacheFile = model->getDataCacheFileName();
        EXPECT_TRUE(std::filesystem::exists(cacheFile)) << "written after the whole-model instantiation";
        // A cleared flag means that nothing is waiting to be saved. It must still be clear after
        // the second instance, which has nothing new to compute.
        EXPECT_FALSE(model->cacheChanged);

        Ogre::SceneNode* second = model->instantiate("", -1);
        ASSERT_TRUE(second);
        EXPECT_NE(second, root);
        EXPECT_EQ(entityOf(child(second, "Cube"))->getMesh(), mesh) << "the meshes are shared";
        EXPECT_FALSE(model->cacheChanged);
    }
}

TEST_F(ModelInstantiation, ANewMaterialTakesTheProjectImageWithTheDiffuseTexturesStemInAnyLetterCase)
{
    // The model names "textures/cube.png"; the project has "Art/CUBE.png" (written after the assets were indexed)
    // and an unrelated image.
    for (const char* image : {"Art/CUBE.png", "Art/Cube2.png"})
    {
        std::filesystem::create_directories(project.filePath("Assets/Art"));
        Ogre::Image pixels(Ogre::PF_BYTE_RGB, 2, 2);
        pixels.setTo(Ogre::ColourValue(1.0f, 0.5f, 0.0f));
        pixels.save(project.filePath(std::string("Assets/") + image));
    }
    FBXScenePtr model = declare("Props/crate.fbx", TestModels::binaryFbx(*TestModels::cubeScene(false, false)));
    Ogre::SceneNode* root = model->instantiate("", -1);
    ASSERT_TRUE(root);
    // The material is checked twice, as the object in memory and as the text of its file, because
    // a later session has only the file to go by.
    Ogre::MaterialPtr material =
        Ogre::MaterialManager::getSingleton().getByName("Props/Materials/cubematerial.material", "Assets");
    ASSERT_TRUE(material);
    Ogre::TextureUnitState* unit = material->getTechnique(0)->getPass(0)->getTextureUnitState("diffuseMap");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->getTextureName(), "Art/CUBE.png");
    const std::string written = readWholeFile(project.filePath("Assets/Props/Materials/cubematerial.material"));
    EXPECT_NE(written.find("Art/CUBE.png"), std::string::npos) << "the written material names its texture";
    // The standard deferred template, its defines and shared parameters written with it.
    EXPECT_EQ(material->getTechnique(0)->getName(), "Deferred");
    EXPECT_EQ(material->getTechnique(0)->getSchemeName(), "Deferred");
    EXPECT_EQ(material->getTechnique(0)->getPass(0)->getName(), "main");
    EXPECT_EQ(material->getOrigin(), "Props/Materials/cubematerial.material");
    for (const char* part : {"technique Deferred", "scheme Deferred", "pass main", "define HAS_DIFFUSE on",
                             "cDiffuseColor vec3", "sEmissionMap int 5", "texture_unit emissionMap"})
        EXPECT_NE(written.find(part), std::string::npos) << part;
}

// The glTF export stores one primitive per material, which the reader returns as separate meshes.
// The import has to join them again under the one node.
TEST_F(ModelInstantiation, MaterialsThatAReaderSplitsOffOneNodeAreSubMeshesOfOneMesh)
{
    FBXScenePtr model = declare("two.glb", TestModels::exportScene(*TestModels::twoMaterialCubeScene(), "glb2"));
    Ogre::SceneNode* root = model->instantiate("", -1);
    ASSERT_TRUE(root);
    Ogre::SceneNode* cube = nullptr;
    // The node is found by its entity instead of its alias, so the test does not depend on what
    // the reader calls it.
    for (Ogre::Node* node : root->getChildren())
        if (entityOf(static_cast<Ogre::SceneNode*>(node)))
            cube = static_cast<Ogre::SceneNode*>(node);
    ASSERT_TRUE(cube);
    const Ogre::MeshPtr mesh = entityOf(cube)->getMesh();
    ASSERT_EQ(mesh->getNumSubMeshes(), 2u);
    // Half of the cube's 36 indices: each of the two materials covers six triangles.
    EXPECT_EQ(mesh->getSubMesh(0)->indexData->indexCount, 18u);
    EXPECT_EQ(mesh->getSubMesh(0)->getMaterialName(), "Materials/red.material");
    EXPECT_EQ(mesh->getSubMesh(1)->getMaterialName(), "Materials/materials_blue.material");
    EXPECT_NE(
        readWholeFile(project.filePath("Assets/Materials/materials_blue.material")).find("texture_unit diffuseMap"),
        std::string::npos);
}

// Follows one resource through its life: a first instance, a clip sampled by hand, a second
// instance, a reset, and a sampling after the reset. Each stage uses the state left by the one
// before, so the order of the blocks matters.
TEST_F(ModelInstantiation, ASkinnedAnimatedModelGetsItsSkeletonSkinnedMeshClipAndKeys)
{
    FBXScenePtr model = declare("Characters/Hero.fbx", TestModels::exportScene(*TestModels::walkingScene(), "fbxa"));
    Ogre::SceneNode* root = model->instantiate("", -1);
    ASSERT_TRUE(root);

    Ogre::SkeletonPtr skeleton =
        Ogre::SkeletonManager::getSingleton().getByName("Characters/Hero.fbx_skeleton", "Assets");
    ASSERT_TRUE(skeleton);
    // Bone 0 is a root that the import adds itself, so the model's own single bone comes second
    // and the count is 2.
    EXPECT_EQ(skeleton->getBone(0)->getName(), "TheMainAndOnlyOneRootBone_563421116");
    ASSERT_EQ(skeleton->getNumBones(), 2u);
    Ogre::SceneNode* boneNode = child(root, "Bone");
    ASSERT_TRUE(boneNode);
    auto* bone = static_cast<SkeletonBone*>(asGameObject(boneNode)->getComponent(SkeletonBone::COMPONENT_TYPE));
    ASSERT_TRUE(bone);
    EXPECT_EQ(skeleton->getBone(1)->getName(), bone->boneName);
    // Bones are named by node index, counted depth first from 0 at the root: RootNode 0, Body 1,
    // Bone 2. The same "2" returns as the track name of the keys, which is how a track finds its
    // bone.
    EXPECT_EQ(bone->boneName, "2") << "RootNode, Body, Bone";
    EXPECT_TRUE(bone->isRoot);
    EXPECT_NEAR(bone->bindPosition.y, 1.0f, 1e-4f) << "the inverse of the skin's offset";

    Ogre::SceneNode* body = child(root, "Body");
    Ogre::Entity* skinned = entityOf(body);
    ASSERT_TRUE(skinned);
    // The entity name is the alias plus 36 characters, here 4 + 36 = 40. The mesh name is built
    // from it, so the two can be matched.
    EXPECT_EQ(skinned->getName().size(), std::string("Body").size() + 36);
    EXPECT_EQ(skinned->getMesh()->getName(), skinned->getName() + "_SkinnedMesh");
    EXPECT_TRUE(skinned->hasSkeleton());
    const Ogre::SubMesh* skinnedSubMesh = skinned->getMesh()->getSubMesh(0);
    EXPECT_EQ(skinnedSubMesh->vertexData->vertexCount, 24u) << "the two triangles of a side share two corners";
    EXPECT_EQ(skinnedSubMesh->getBoneAssignments().size(), 12u)
        << "one per vertex at one of the four weighted positions, each on three sides";
    // The temporary entity that the skinned copy is made from must not stay in the scene.
    EXPECT_FALSE(engine.sceneManager->hasEntity("Body_tempEntity"));
    EXPECT_EQ(asGameObject(body)->skinnedMeshIndex, 1);

    auto* list = static_cast<AnimationList*>(asGameObject(root)->getComponent(AnimationList::COMPONENT_TYPE));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->animations.size(), 1u);
    const AnimationData clip = list->animations[0];
    EXPECT_EQ(clip.name, "Walk");
    EXPECT_EQ(clip.startFrame, 0);
    EXPECT_EQ(clip.endFrame, 30);

    // Clip keys, once the instantiation has dropped its own: 30 per animated node, named after the list's node.
    AnimationData walk = clip;
    // The end frame is not part of the clip, so frames 0 to 29 give 30 keys. The cache keeps both
    // ends of the take and so holds 31.
    walk.startFrame = 0;
    walk.endFrame = 30;
    // Keys left in the list would add to the count checked below.
    model->clearAnimations();
    // Index 1 is the Body node, the same number that its game object holds as skinnedMeshIndex.
    model->importSkeletalAnimation(1, body, list, walk);
    ASSERT_EQ(model->animationKeys.size(), 30u);
    EXPECT_EQ(model->animationKeys[0].animationName, "Characters/Hero.fbx_RootNode_anim_Walk");
    EXPECT_EQ(model->animationKeys[0].trackName, "2");
    EXPECT_TRUE(model->animationKeys[0].skeletal);
    // Every key carries the length of its clip, which is why the last key at index 29 says 30.
    EXPECT_EQ(model->animationKeys[29].length, 30);
    // The bone rises from 1 by 0.1 a frame, so frame 15 lies at 1 + 15 * 0.1 = 2.5.
    EXPECT_NEAR(model->animationKeys[15].position.y, 2.5f, 1e-3f) << "half way up";
    ASSERT_TRUE(model->skeletalAnimationCache);
    ASSERT_EQ(model->skeletalAnimationCache->animationNodes.size(), 1u);
    EXPECT_EQ(model->skeletalAnimationCache->animationNodes[0].keys.size(), 31u) << "frames 0 to 30";

    // A second instance shares the skinned copy and builds no second skeleton.
    Ogre::SceneNode* again = model->instantiate("", -1);
    EXPECT_EQ(entityOf(child(again, "Body"))->getMesh(), skinned->getMesh());
    EXPECT_EQ(skeleton->getNumBones(), 2u);

    // Resetting forgets the skeleton and the data cache file.
    model->clearCache();
    EXPECT_FALSE(Ogre::SkeletonManager::getSingleton().resourceExists("Characters/Hero.fbx_skeleton", "Assets"));
    EXPECT_FALSE(std::filesystem::exists(model->getDataCacheFileName()));
    // The parsed scene goes with the reset, so it has to be read again before anything can be
    // sampled.
    EXPECT_EQ(model->fbxScene, nullptr);

    // Sampling stays in memory; the cache file is written once, when the cache is saved.
    const std::string skeletalFile =
        ModelCache::fileName(engine.cachePath, "Characters/Hero.fbx", ModelCache::SKELETAL_ANIMATION_SUFFIX);
    // The first instantiation wrote this file. Removing it makes sure that the one found at the
    // end comes from saveCache.
    ASSERT_TRUE(std::filesystem::remove(skeletalFile));
    // The order is fixed: the scene is read, the node tables are built from it, and only then can
    // a node be sampled by its index.
    ASSERT_TRUE(model->importModel());
    model->buildNodeTables();
    model->importSkeletalAnimation(1, body, list, walk);
    EXPECT_FALSE(std::filesystem::exists(skeletalFile));
    model->saveCache();
    FBXCache written;
    ASSERT_TRUE(ModelCache::readFile(skeletalFile, written));
    ASSERT_EQ(written.animationNodes.size(), 1u);
    EXPECT_EQ(written.animationNodes[0].keys.size(), 31u);
}

// What a skinned entity shows, for comparing instances made from the file and from the mesh cache.
struct SkinnedState
{
    size_t entityNameLength = 0;
    // The names differ from one instance to the next, so only their length and the link between
    // entity and mesh name are kept for the comparison.
    bool meshNamedAfterEntity = false;
    bool hasSkeleton = false;
    size_t vertices = 0;
    std::vector<std::tuple<unsigned, unsigned short, float>> assignments;
    std::vector<unsigned short> blendIndexToBone;
    float boneRadius = 0.0f;
    int entityNode = -1, meshNode = -1;
    std::string origin;

    // Copies everything by value, so the state can outlive the entity. It reads the first submesh,
    // which therefore has to exist.
    static SkinnedState of(const Ogre::Entity& entity)
    {
        SkinnedState state;
        const Ogre::MeshPtr& mesh = entity.getMesh();
        state.entityNameLength = entity.getName().size();
        state.meshNamedAfterEntity = mesh->getName() == entity.getName() + "_SkinnedMesh";
        state.hasSkeleton = entity.hasSkeleton() && mesh->getSkeletonName() == "Characters/Hero.fbx_skeleton";
        const Ogre::SubMesh* subMesh = mesh->getSubMesh(0);
        state.vertices = subMesh->vertexData->vertexCount;
        for (const auto& [vertex, assignment] : subMesh->getBoneAssignments())
            state.assignments.emplace_back(assignment.vertexIndex, assignment.boneIndex, assignment.weight);
        // Sorted so that the order in which assignments were added to a vertex does not count as a
        // difference.
        std::sort(state.assignments.begin(), state.assignments.end());
        state.blendIndexToBone = subMesh->blendIndexToBoneIndexMap;
        state.boneRadius = mesh->getBoneBoundingRadius();
        state.entityNode = ModelMeshInfo::nodeIndex(&entity);
        state.meshNode = ModelMeshInfo::nodeIndex(mesh.get());
        state.origin = mesh->getOrigin();
        return state;
    }
    // Ties the members by reference for a single comparison. A member added to the struct is not
    // compared until it is listed here as well.
    auto fields() const
    {
        return std::tie(entityNameLength, meshNamedAfterEntity, hasSkeleton, vertices, assignments, blendIndexToBone,
                        boneRadius, entityNode, meshNode, origin);
    }
    bool operator==(const SkinnedState& other) const { return fields() == other.fields(); }
};

// A warm instance reads its skinned mesh from the mesh cache as the skinned copy itself: bound to the skeleton as a
// cold one is, with no temporary mesh or entity left and none made twice.
TEST_F(ModelInstantiation, AWarmSkinnedInstanceIsBoundAsAColdOneWithNothingLeftOver)
{
    const std::string name = "Characters/Hero.fbx";
    FBXScenePtr model = declare(name, TestModels::exportScene(*TestModels::walkingScene(), "fbxa"));
    Ogre::SceneNode* root = model->instantiate("", -1);
    ASSERT_TRUE(root && entityOf(child(root, "Body")));
    const SkinnedState cold = SkinnedState::of(*entityOf(child(root, "Body")));
    // Guards for the comparison further down: two states that were both empty would be equal and
    // prove nothing.
    ASSERT_TRUE(cold.hasSkeleton && cold.meshNamedAfterEntity);
    ASSERT_FALSE(cold.assignments.empty());
    ASSERT_FALSE(cold.blendIndexToBone.empty());
    // The instance has to go before its mesh counts as unused. With the mesh gone from memory, the
    // next session can only get it from the cache.
    engine.destroySceneNode(root);
    model->releaseUnusedMeshes();

    // Counts temporary meshes and entities by the suffixes in their names, across the whole mesh
    // manager and scene manager, so it also sees those the model has lost track of.
    auto leftOvers = [&]
    {
        size_t count = 0;
        for (const auto& resource : Ogre::MeshManager::getSingleton().getResourceIterator())
            count += resource.second->getName().find("_tempMesh") != std::string::npos ? 1 : 0;
        for (const auto& named : engine.sceneManager->getMovableObjects("Entity"))
            count += named.first.find("_tempEntity") != std::string::npos ? 1 : 0;
        return count;
    };
    // The second round shows that reading the cache leaves it fit to be read again.
    for (const char* session : {"first warm session", "second warm session"})
    {
        SCOPED_TRACE(session);
        // As a new editor session: a new resource, and the skeleton made again from the mesh cache.
        Ogre::SkeletonManager::getSingleton().remove(name + "_skeleton", "Assets");
        model = redeclare(name);
        root = model->instantiate("", -1);
        ASSERT_TRUE(root && entityOf(child(root, "Body")));
        Ogre::Entity* skinned = entityOf(child(root, "Body"));
        EXPECT_TRUE(SkinnedState::of(*skinned) == cold);
        EXPECT_EQ(leftOvers(), 0u);
        // Exactly one name is expected; a second one would mean the mesh was made again.
        EXPECT_EQ(model->meshNames, std::vector<std::string>{skinned->getMesh()->getName()});
        // The key 1 is the node index of Body.
        EXPECT_EQ(model->meshesByNode.at(1), skinned->getMesh());

        Ogre::SceneNode* again = model->instantiate("", -1);
        ASSERT_TRUE(again && entityOf(child(again, "Body")));
        EXPECT_EQ(entityOf(child(again, "Body"))->getMesh(), skinned->getMesh()) << "shared, as a cold one's is";
        EXPECT_EQ(leftOvers(), 0u);

        // The name is copied because the entity behind skinned is destroyed on the next line. Both
        // instances share the mesh, so both have to go before it can be released.
        const std::string meshName = skinned->getMesh()->getName();
        engine.destroySceneNode(root);
        engine.destroySceneNode(again);
        model->releaseUnusedMeshes();
        EXPECT_FALSE(Ogre::MeshManager::getSingleton().resourceExists(meshName, "Assets")) << "released when unseen";
    }
}

// A take that starts one second in: the clip spans the take's frames, and clip frames are counted from the take's
// first frame, whose key is the first one cached.
TEST_F(ModelInstantiation, ClipFramesOfATakeThatStartsLaterCountFromTheTakesFirstFrame)
{
    // The argument moves the start of the take to one second, which is frame 30 at 30 frames a
    // second, and the end to frame 60.
    FBXScenePtr model = declare("Characters/Late.fbx", TestModels::exportScene(*TestModels::walkingScene(1.0), "fbxa"));
    Ogre::SceneNode* root = model->instantiate("", -1);
    ASSERT_TRUE(root);
    auto* list = static_cast<AnimationList*>(asGameObject(root)->getComponent(AnimationList::COMPONENT_TYPE));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->animations.size(), 1u);
    AnimationData clip = list->animations[0];
    EXPECT_EQ(clip.startFrame, 30);
    EXPECT_EQ(clip.endFrame, 60);

    // The second half of the take: frames 45 to 59 of the take are cached keys 15 to 29.
    clip.startFrame = 45;
    clip.endFrame = 60;
    model->clearAnimations();
    model->importSkeletalAnimation(1, child(root, "Body"), list, clip);
    ASSERT_EQ(model->animationKeys.size(), 15u);
    // Key times count from the start of the clip and not of the take, so frame 45 becomes time 0.
    // The length is 60 - 45 = 15.
    EXPECT_EQ(model->animationKeys[0].time, 0);
    EXPECT_EQ(model->animationKeys[0].length, 15);
    // Frame 45 is cached key 45 - 30 = 15, at 1 + 15 * 0.1 = 2.5. The last key is frame 59, cached
    // key 29, at 3.9.
    EXPECT_NEAR(model->animationKeys[0].position.y, 2.5f, 1e-3f) << "frame 45 is half way up";
    EXPECT_NEAR(model->animationKeys[14].position.y, 3.9f, 1e-3f) << "frame 59";
    ASSERT_TRUE(model->skeletalAnimationCache);
    ASSERT_EQ(model->skeletalAnimationCache->animationNodes.size(), 1u);
    // The whole take is sampled into the cache, even though the clip asks for half of it.
    EXPECT_EQ(model->skeletalAnimationCache->animationNodes[0].keys.size(), 31u) << "frames 30 to 60";
}

TEST_F(ModelInstantiation, CachedNormalsAreUsedUntilTheModelFileChangesAndAnUnreadableCacheIsRebuilt)
{
    const std::string bytes = TestModels::exportScene(*TestModels::cubeScene(false, false), "fbxa");
    FBXScenePtr model = declare("cube.fbx", bytes);
    ASSERT_TRUE(model->instantiate("", -1));
    const std::string cacheFile = model->getDataCacheFileName();
    FBXCache cache;
    ASSERT_TRUE(ModelCache::readFile(cacheFile, cache));
    ASSERT_EQ(cache.dataNodes.size(), 1u);
    // RootNode is 0, so the cube is node 1.
    EXPECT_EQ(cache.dataNodes[0].nodeIndex, 1);
    ASSERT_EQ(cache.dataNodes[0].normals.size(), 1u);
    // The cache holds one normal for each triangle corner, 36 for the cube, and not one for each
    // shared vertex.
    ASSERT_EQ(cache.dataNodes[0].normals[0].normals.size(), 36u);
    // Marked normals show whether a later conversion read them.
    for (SVector3& normal : cache.dataNodes[0].normals[0].normals)
        normal = SVector3{0.0f, 0.0f, 7.0f};
    ModelCache::writeFile(cacheFile, cache);

    // Makes a new resource and a new instance, then reads the first normal out of buffer 1, where
    // expectDeclaration finds the normals.
    auto firstNormalZ = [&](const std::string& name)
    {
        FBXScenePtr fresh = redeclare(name);
        Ogre::SceneNode* root = fresh->instantiate("", -1);
        const Ogre::SubMesh* subMesh = entityOf(child(root, "Cube"))->getMesh()->getSubMesh(0);
        const Ogre::HardwareVertexBufferSharedPtr normals = subMesh->vertexData->vertexBufferBinding->getBuffer(1);
        float values[3];
        normals->readData(0, sizeof values, values);
        return values[2];
    };
    EXPECT_FLOAT_EQ(firstNormalZ("cube.fbx"), 7.0f) << "read from the cache";

    // Another version of the file (size and time differ) is converted again.
    std::filesystem::last_write_time(project.filePath("Assets/cube.fbx"),
                                     std::filesystem::last_write_time(project.filePath("Assets/cube.fbx")) +
                                         std::chrono::hours(1));
    EXPECT_LE(std::abs(firstNormalZ("cube.fbx")), 1.0f) << "computed again";

    // writeFile takes a path inside the project, so the project's own path is cut off the front of
    // the cache file's.
    project.writeFile(cacheFile.substr(project.path().size()), "not an archive");
    EXPECT_LE(std::abs(firstNormalZ("cube.fbx")), 1.0f);
    // readFile would throw on the text written above, so a plain true means that the file has been
    // replaced.
    EXPECT_TRUE(ModelCache::readFile(cacheFile, cache)) << "a whole cache was written in its place";
}

TEST_F(ModelInstantiation, TheCacheFolderIsMadeWhereverTheCacheLives)
{
    // Set before the model is declared. Nothing has made this folder yet, and writeFile alone
    // would fail on it.
    engine.cachePath = project.filePath("Elsewhere/Cache/");
    FBXScenePtr model = declare("cube.fbx", TestModels::quadCubeFbx());
    ASSERT_TRUE(model->instantiate("", -1));
    // rfind with a start of 0 can match only at the front, so this asks whether the name begins
    // with the new folder.
    EXPECT_EQ(model->getDataCacheFileName().rfind(project.filePath("Elsewhere/Cache/Models/"), 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(model->getDataCacheFileName()));
}

// Both grids have to end with (side + 1) squared vertices. For side 4 that is 25 vertices for 96
// corners.
TEST_F(ModelInstantiation, CornersEqualInEverythingShareAVertexAndTheVertexCountPicksTheIndexWidth)
{
    struct Case
    {
        unsigned side;
        const char* why;
    };
    const Case cases[] = {
        {4, "a small grid"},
        {120, "86,400 corners but 14,641 vertices: 16-bit indices"},
    };
    for (const Case& grid : cases)
    {
        SCOPED_TRACE(grid.why);
        const std::string name = "grid" + std::to_string(grid.side) + ".glb";
        FBXScenePtr model = declare(name, TestModels::exportScene(*TestModels::flatGridScene(grid.side), "glb2"));
        Ogre::SceneNode* root = model->instantiate("", -1);
        ASSERT_TRUE(root);
        Ogre::SceneNode* ground = child(root, "Ground");
        ASSERT_TRUE(ground && entityOf(ground));
        const Ogre::SubMesh* subMesh = entityOf(ground)->getMesh()->getSubMesh(0);
        const unsigned triangles = grid.side * grid.side * 2;
        EXPECT_EQ(subMesh->vertexData->vertexCount, (grid.side + 1) * (grid.side + 1));
        ASSERT_EQ(subMesh->indexData->indexCount, triangles * 3);
        ASSERT_EQ(subMesh->indexData->indexBuffer->getType(), Ogre::HardwareIndexBuffer::IT_16BIT);

        // Sharing vertices must not move any corner, so the triangles are rebuilt from the index
        // and position buffers and compared with the grid that was exported.
        std::vector<uint16_t> indices(triangles * 3);
        subMesh->indexData->indexBuffer->readData(0, indices.size() * 2, indices.data());
        const Ogre::VertexElement* position =
            subMesh->vertexData->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
        const Ogre::HardwareVertexBufferSharedPtr buffer =
            subMesh->vertexData->vertexBufferBinding->getBuffer(position->getSource());
        std::vector<Ogre::Vector3> positions(subMesh->vertexData->vertexCount);
        // Reading straight into vectors relies on the buffer holding positions only, packed
        // without gaps.
        buffer->readData(0, positions.size() * sizeof(Ogre::Vector3), positions.data());
        unsigned wrong = 0;
        for (unsigned t = 0; t < triangles; ++t)
            for (unsigned c = 0; c < 3; ++c)
            {
                const aiVector3D expected = TestModels::gridCorner(grid.side, t, c);
                const Ogre::Vector3& shown = positions.at(indices[t * 3 + c]);
                // Adds 1 for each corner out of place, so a broken index buffer gives one failure
                // with a count instead of thousands of lines. An index past the vertices makes
                // at() throw.
                wrong += shown != Ogre::Vector3(expected.x, expected.y, expected.z);
            }
        EXPECT_EQ(wrong, 0u) << "every corner of every triangle in its place";
        engine.destroySceneNode(root);
    }
}

TEST_F(ModelInstantiation, ASubMeshOfMoreThan65535VerticesUses32BitIndices)
{
    std::unique_ptr<aiScene> scene = TestModels::cubeScene(false, false);
    aiMesh* mesh = scene->mMeshes[0];
    // 66,000 corners, each its own vertex: triangles that touch at a point only lie in lightmap charts apart.
    const unsigned triangles = 22000;
    // The scene owns these arrays and frees them with delete[], so the old ones are released here
    // and their replacements come from new[]. The pointers of the dropped normals and coordinates
    // are cleared, as their length would no longer match mNumVertices.
    delete[] mesh->mVertices;
    delete[] mesh->mNormals;
    delete[] mesh->mTextureCoords[0];
    delete[] mesh->mFaces;
    mesh->mTextureCoords[0] = nullptr;
    mesh->mNormals = nullptr;
    mesh->mNumVertices = triangles * 3;
    mesh->mVertices = new aiVector3D[triangles * 3];
    mesh->mNumFaces = triangles;
    mesh->mFaces = new aiFace[triangles];
    for (unsigned t = 0; t < triangles; ++t)
    {
        // Lays the triangles out in rows of 200, so triangle 201 starts at (1, 1). Each fills half
        // of its cell and meets its neighbours at corners only, never along an edge.
        const float x = float(t % 200), y = float(t / 200);
        mesh->mVertices[t * 3] = aiVector3D(x, y, 0);
        mesh->mVertices[t * 3 + 1] = aiVector3D(x + 1, y, 0);
        mesh->mVertices[t * 3 + 2] = aiVector3D(x, y + 1, 0);
        mesh->mFaces[t].mNumIndices = 3;
        mesh->mFaces[t].mIndices = new unsigned[3]{t * 3, t * 3 + 1, t * 3 + 2};
    }
    FBXScenePtr model = declare("big.glb", TestModels::exportScene(*scene, "glb2"));
    Ogre::SceneNode* root = model->instantiate("", -1);
    ASSERT_TRUE(root);
    Ogre::SceneNode* cube = child(root, "Cube");
    ASSERT_TRUE(cube);
    const Ogre::SubMesh* subMesh = entityOf(cube)->getMesh()->getSubMesh(0);
    // No vertex is shared, so 22,000 * 3 = 66,000 remain, just above the 65,535 of the test's
    // name.
    EXPECT_EQ(subMesh->vertexData->vertexCount, triangles * 3);
    EXPECT_EQ(subMesh->indexData->indexCount, triangles * 3);
    EXPECT_EQ(subMesh->indexData->indexBuffer->getType(), Ogre::HardwareIndexBuffer::IT_32BIT);
    uint32_t last = 0;
    // Reads only the last index, 65,999. Cut to 16 bits it would come back as 463, so the value
    // shows that the full width was written.
    subMesh->indexData->indexBuffer->readData((triangles * 3 - 1) * 4, 4, &last);
    EXPECT_EQ(last, triangles * 3 - 1);
}

TEST_F(ModelInstantiation, ABrokenFileLogsAnFbxErrorAndGivesNoModelAndAPlainNodeIsTriangulatedLater)
{
    FBXScenePtr broken = declare("broken.fbx", "; FBX 7.4.0 project file\nnot really\n");
    // A file that cannot be read gives null and exactly one critical line; nothing is thrown to
    // the caller.
    EXPECT_EQ(broken->instantiate("", -1), nullptr);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("FBX error: "), std::string::npos);

    // The first call asks for the root, which has no mesh; the whole model still converts triangles.
    FBXScenePtr model = declare("quads.fbx", TestModels::quadCubeFbx());
    Ogre::SceneNode* single = model->instantiate("Single", 0);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->getName(), "Single");
    // An index beyond the model's nodes still gives a node, with an "Empty" object attached, so
    // the caller gets something to show instead of null.
    Ogre::SceneNode* past = model->instantiate("Past", 99);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->getAttachedObject(0)->getMovableType(), "Empty");
    Ogre::SceneNode* root = model->instantiate("", -1);
    // 36 indices show that the quads were split, although the first call on this resource needed
    // no triangles.
    EXPECT_EQ(entityOf(child(root, "Cube"))->getMesh()->getSubMesh(0)->indexData->indexCount, 36u);
}

// Nodes of the same geometry and material show one mesh, cold and warm; a node that differs in either has its own.
// Each entity keeps the node it was made for, which scenes save, and which a copy of it keeps.
TEST_F(ModelInstantiation, NodesOfIdenticalGeometryShareOneMeshAndEachEntityKeepsItsNode)
{
    const std::string bytes = TestModels::binaryFbx(*TestModels::repeatedCubeScene());
    // Written once, outside the loop: writing it again for the warm pass would change its time and
    // make the cache stale.
    project.writeFile("Assets/Props/cubes.fbx", bytes);
    for (const char* pass : {"cold", "warm"})
    {
        SCOPED_TRACE(pass);
        FBXScenePtr model = redeclare("Props/cubes.fbx");
        Ogre::SceneNode* root = model->instantiate("", -1);
        ASSERT_TRUE(root);
        std::map<std::string, Ogre::Entity*> entities;
        for (const char* name : {"Left", "Right", "Large", "Other"})
        {
            ASSERT_TRUE(child(root, name)) << name;
            entities[name] = entityOf(child(root, name));
            ASSERT_TRUE(entities[name]) << name;
        }
        EXPECT_EQ(entities["Left"]->getMesh(), entities["Right"]->getMesh());
        EXPECT_NE(entities["Left"]->getMesh(), entities["Large"]->getMesh()) << "other vertices";
        EXPECT_NE(entities["Left"]->getMesh(), entities["Other"]->getMesh()) << "another material";
        EXPECT_NE(entities["Large"]->getMesh(), entities["Other"]->getMesh());
        EXPECT_EQ(entities["Other"]->getSubEntity(0)->getMaterialName(), "Props/Materials/othermaterial.material");
        // Four nodes need three meshes: one for Left and Right together, one for Large and one for
        // Other.
        EXPECT_EQ(model->meshNames.size(), 3u);
        // Counts by origin over the whole manager, which would also find a mesh made for Right and
        // then dropped from the model's own list.
        size_t fromModel = 0;
        for (const auto& resource : Ogre::MeshManager::getSingleton().getResourceIterator())
            fromModel += resource.second->getOrigin() == "Props/cubes.fbx" ? 1 : 0;
        EXPECT_EQ(fromModel, 3u) << "no mesh left over from the shared ones";

        const int left = ModelMeshInfo::nodeIndex(entities["Left"]);
        // The root is node 0, so the first cube is at least 1. The four are siblings without
        // children, so their indices follow one another.
        EXPECT_GE(left, 1);
        EXPECT_EQ(ModelMeshInfo::nodeIndex(entities["Right"]), left + 1);
        EXPECT_EQ(ModelMeshInfo::nodeIndex(entities["Large"]), left + 2);
        EXPECT_EQ(ModelMeshInfo::nodeIndex(entities["Other"]), left + 3);
        EXPECT_EQ(ModelMeshInfo::nodeIndex(entities["Left"]->getMesh().get()), left) << "the mesh names its first node";

        // As a scene load makes it: the one node, on the shared mesh, naming its own node.
        Ogre::SceneNode* right = model->instantiate("SavedRight", left + 1);
        ASSERT_TRUE(right);
        Ogre::Entity* loaded = entityOf(right);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getMesh(), entities["Left"]->getMesh());
        EXPECT_EQ(ModelMeshInfo::nodeIndex(loaded), left + 1);

        Ogre::SceneNode* copy = engine.sceneManager->getRootSceneNode()->createChildSceneNode("CopyOfRight");
        // The mesh names only Left as its node, so the copy has to take the index from the entity
        // it was made from.
        ObjectCopies::copyAttachedObject(loaded, copy);
        ASSERT_TRUE(entityOf(copy));
        EXPECT_EQ(ModelMeshInfo::nodeIndex(entityOf(copy)), left + 1);

        // The whole instance goes; the shared mesh stays for the nodes that still show it.
        const Ogre::MeshPtr shared = entities["Left"]->getMesh();
        const Ogre::MeshPtr large = entities["Large"]->getMesh();
        engine.destroySceneNode(root);
        model->releaseUnusedMeshes();
        // SavedRight and its copy still show this mesh, while the only entity with the large one
        // went with the root.
        EXPECT_TRUE(Ogre::MeshManager::getSingleton().resourceExists(shared->getName(), "Assets"));
        EXPECT_FALSE(Ogre::MeshManager::getSingleton().resourceExists(large->getName(), "Assets"));
        EXPECT_EQ(model->meshNames, std::vector<std::string>{shared->getName()});
        engine.destroySceneNode(right);
        engine.destroySceneNode(copy);
        model->releaseUnusedMeshes();
        EXPECT_FALSE(Ogre::MeshManager::getSingleton().resourceExists(shared->getName(), "Assets"));
        // Nothing of this model is left in memory, so the warm pass has to build from the cache
        // files.
        EXPECT_TRUE(model->meshNames.empty());
    }
}

// Sharing reads a part of large meshes' bytes to find candidates; meshes alike there but not whole stay apart.
TEST_F(ModelInstantiation, MeshesThatDifferOnlyInsideAreNotShared)
{
    // The grids are made large enough that only part of their bytes is read when candidates are
    // sought, so the full comparison has to tell them apart.
    project.writeFile("Assets/grids.fbx", TestModels::binaryFbx(*TestModels::twoGridScene(24)));
    for (const char* pass : {"cold", "warm"})
    {
        SCOPED_TRACE(pass);
        Ogre::SceneNode* root = redeclare("grids.fbx")->instantiate("", -1);
        ASSERT_TRUE(root);
        ASSERT_TRUE(child(root, "First") && child(root, "Second"));
        const Ogre::MeshPtr first = entityOf(child(root, "First"))->getMesh();
        const Ogre::MeshPtr second = entityOf(child(root, "Second"))->getMesh();
        EXPECT_NE(first, second);
        // Equal counts show that the grids could not have been kept apart by size alone.
        EXPECT_EQ(first->getSubMesh(0)->vertexData->vertexCount, second->getSubMesh(0)->vertexData->vertexCount);
        engine.destroySceneNode(root);
    }
}
