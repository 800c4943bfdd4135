// The data an instantiation builds (every triangle corner of every sub-mesh with its attributes and bone weights,
// sub-mesh materials, node transforms, skeleton, clip keys) and the cache files it writes, reduced to one digest per
// model. The digests were taken from the importer before its speed work, when every corner had a vertex of its own,
// so a faster import that builds anything else fails here; a warm instantiation from the caches must give the same
// digest as the cold one.

#include "Engine/Import/FBXScene.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"
#include "TestModels.h"

#include <Ogre.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <sys/stat.h>

namespace
{
// FNV-1a over everything added.
class Digest
{
public:
    void bytes(const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            value = (value ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    }
    void text(const std::string& s) { bytes(s.data(), s.size() + 1); }
    template <class T> void plain(const T& v) { bytes(&v, sizeof v); }
    uint64_t value = 14695981039346656037ull;
};

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<char> bufferBytes(Ogre::HardwareBuffer& buffer)
{
    std::vector<char> data(buffer.getSizeInBytes());
    buffer.readData(0, data.size(), data.data());
    return data;
}

// The sub-mesh as triangles: every corner in index order with its position, normal, both UV sets and bone weights,
// so that a mesh whose corners share vertices digests like one whose corners each have their own. Tangents are
// left out: OGRE averages them over the triangles that share a vertex.
void addCorners(Digest& digest, const Ogre::SubMesh& subMesh)
{
    const Ogre::VertexData& data = *subMesh.vertexData;
    struct Attribute
    {
        const Ogre::VertexElement* element;
        std::vector<char> bytes;
        size_t stride;
    };
    std::vector<Attribute> attributes;
    for (Ogre::VertexElementSemantic semantic : {Ogre::VES_POSITION, Ogre::VES_NORMAL, Ogre::VES_TEXTURE_COORDINATES})
        for (unsigned short index = 0; index < 2; ++index)
            if (const Ogre::VertexElement* element = data.vertexDeclaration->findElementBySemantic(semantic, index))
            {
                const Ogre::HardwareVertexBufferSharedPtr& buffer =
                    data.vertexBufferBinding->getBuffer(element->getSource());
                attributes.push_back({element, bufferBytes(*buffer), buffer->getVertexSize()});
            }
    std::multimap<unsigned, std::pair<unsigned short, float>> weights;
    for (const auto& assignment : subMesh.getBoneAssignments())
        weights.emplace(assignment.second.vertexIndex,
                        std::make_pair(assignment.second.boneIndex, assignment.second.weight));

    const Ogre::IndexData& indexData = *subMesh.indexData;
    const std::vector<char> indexBytes = bufferBytes(*indexData.indexBuffer);
    const bool wide = indexData.indexBuffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT;
    digest.plain(indexData.indexCount);
    for (size_t i = indexData.indexStart; i < indexData.indexStart + indexData.indexCount; ++i)
    {
        uint32_t vertex = 0;
        if (wide)
            std::memcpy(&vertex, indexBytes.data() + 4 * i, 4);
        else
        {
            uint16_t narrow = 0;
            std::memcpy(&narrow, indexBytes.data() + 2 * i, 2);
            vertex = narrow;
        }
        ASSERT_LT(vertex, data.vertexCount);
        for (const Attribute& attribute : attributes)
            digest.bytes(attribute.bytes.data() + vertex * attribute.stride + attribute.element->getOffset(),
                         attribute.element->getSize());
        const auto [first, last] = weights.equal_range(vertex);
        std::vector<std::pair<unsigned short, float>> ofCorner;
        for (auto at = first; at != last; ++at)
            ofCorner.push_back(at->second);
        std::sort(ofCorner.begin(), ofCorner.end());
        digest.plain(ofCorner.size());
        for (const auto& [bone, weight] : ofCorner)
        {
            digest.plain(bone);
            digest.plain(weight);
        }
    }
}

void addMesh(Digest& digest, const Ogre::Mesh& mesh)
{
    digest.plain(mesh.getNumSubMeshes());
    for (const Ogre::SubMesh* subMesh : mesh.getSubMeshes())
    {
        digest.text(subMesh->getMaterialName());
        digest.text(fileBytes(engine.assetsPath + subMesh->getMaterialName()));
        for (const Ogre::VertexElement& element : subMesh->vertexData->vertexDeclaration->getElements())
        {
            digest.plain(element.getSource());
            digest.plain(element.getOffset());
            digest.plain(element.getType());
            digest.plain(element.getSemantic());
            digest.plain(element.getIndex());
        }
        addCorners(digest, *subMesh);
    }
    digest.plain(mesh.getBoneAssignments().size());
}

// Pre-order over the instance: aliases, transforms, and the meshes shown (their names carry fresh ids and are
// left out).
void addNode(Digest& digest, Ogre::SceneNode* node)
{
    digest.text(asGameObject(node)->getAlias());
    digest.plain(node->getPosition());
    digest.plain(node->getOrientation());
    digest.plain(node->getScale());
    for (Ogre::MovableObject* object : node->getAttachedObjects())
    {
        digest.text(object->getMovableType());
        if (object->getMovableType() == "Entity")
            addMesh(digest, *static_cast<Ogre::Entity*>(object)->getMesh());
    }
    for (Ogre::Node* child : node->getChildren())
        addNode(digest, static_cast<Ogre::SceneNode*>(child));
}

void addSkeleton(Digest& digest, const Ogre::Skeleton& skeleton)
{
    digest.plain(skeleton.getNumBones());
    for (unsigned short b = 0; b < skeleton.getNumBones(); ++b)
    {
        const Ogre::Bone* bone = skeleton.getBone(b);
        digest.text(bone->getName());
        digest.plain(bone->getHandle());
        digest.plain(bone->getParent() ? static_cast<const Ogre::Bone*>(bone->getParent())->getHandle() : -1);
        digest.plain(bone->getInitialPosition());
        digest.plain(bone->getInitialOrientation());
        digest.plain(bone->getInitialScale());
    }
}

void addKeys(Digest& digest, const std::vector<AnimationKey>& keys)
{
    digest.plain(keys.size());
    for (const AnimationKey& key : keys)
    {
        digest.text(key.animationName);
        digest.text(key.trackName);
        digest.plain(key.length);
        digest.plain(key.time);
        digest.plain(key.position);
        digest.plain(key.orientation);
        digest.plain(key.scale);
        digest.plain(key.skeletal);
    }
}

class ImportedModelData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(engine.assetsPath, "FileSystem", "Assets", true);
        manager = new FBXSceneManager(engine.sceneManager);
        manager->modelFolders = {engine.assetsPath};
    }
    void TearDown() override { delete manager; }

    FBXScenePtr redeclare(const std::string& name)
    {
        if (manager->resourceExists(name, "Assets"))
            manager->remove(name, "Assets");
        const Ogre::NameValuePairList parameters{{"Path", project.filePath("Assets/" + name)}};
        return manager->create(name, "Assets", false, nullptr, &parameters);
    }

    // The digest of what a fresh resource builds for the model, and the clip keys of every node of the take.
    uint64_t instanceDigest(const std::string& name)
    {
        FBXScenePtr model = redeclare(name);
        // As in a new editor session: the skeleton is made again, from the mesh cache when that holds it.
        Ogre::SkeletonManager& skeletons = Ogre::SkeletonManager::getSingleton();
        if (Ogre::ResourcePtr skeleton = skeletons.getResourceByName(name + "_skeleton", "Assets"))
            skeletons.remove(skeleton);
        Ogre::SceneNode* root = model->instantiate("", -1);
        EXPECT_TRUE(root);
        if (!root)
            return 0;
        Digest digest;
        addNode(digest, root);
        Ogre::SkeletonPtr skeleton = Ogre::SkeletonManager::getSingleton().getByName(name + "_skeleton", "Assets");
        digest.plain(bool(skeleton));
        if (skeleton)
            addSkeleton(digest, *skeleton);
        if (auto* list = static_cast<AnimationList*>(asGameObject(root)->getComponent(AnimationList::COMPONENT_TYPE)))
        {
            const AnimationData clip = list->getAnimationAt(0);
            digest.text(clip.name);
            digest.plain(clip.startFrame);
            digest.plain(clip.endFrame);
            model->clearAnimations();
            // Scene nodes in the pre-order that model node indices count.
            std::vector<Ogre::SceneNode*> nodes;
            std::function<void(Ogre::SceneNode*)> walk = [&](Ogre::SceneNode* node)
            {
                nodes.push_back(node);
                for (Ogre::Node* child : node->getChildren())
                    walk(static_cast<Ogre::SceneNode*>(child));
            };
            walk(root);
            for (size_t index = 0; index < model->fbxScene->nodes.size() && index < nodes.size(); ++index)
            {
                model->importNodeAnimation(static_cast<int>(index), nodes[index], list, clip);
                model->importSkeletalAnimation(static_cast<int>(index), nodes[index], list, clip);
            }
            addKeys(digest, model->animationKeys);
        }
        engine.destroySceneNode(root);
        return digest.value;
    }

    // The cache files' bytes (not their stamps, which hold the model file's time).
    uint64_t cacheDigest(const std::string& name)
    {
        Digest digest;
        for (const char* suffix :
             {ModelCache::DATA_SUFFIX, ModelCache::ANIMATION_SUFFIX, ModelCache::SKELETAL_ANIMATION_SUFFIX})
            digest.text(fileBytes(ModelCache::fileName(engine.cachePath, name, suffix)));
        return digest.value;
    }

    TempFolder project{"orvik-imported-model-data"};
    EngineTestHost host{project.path()};
    FBXSceneManager* manager = nullptr;
};
}

TEST_F(ImportedModelData, ColdAndWarmInstancesBuildTheSameDataAsBefore)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        uint64_t instance;
        uint64_t caches;
    };
    const Case cases[] = {
        {"static.fbx", TestModels::binaryFbx(*TestModels::cubeScene(false, true)), 0xd47b830e93d68c92ull,
         0x8181f5f16854b755ull},
        {"materials.fbx", TestModels::binaryFbx(*TestModels::twoMaterialCubeScene()), 0xb241d5b903d44195ull,
         0xb73591bd72f1d02eull},
        {"skinned.fbx", TestModels::exportScene(*TestModels::walkingScene(), "fbxa"), 0xf5153cb18f2ac61dull,
         0x7c6232695623c2d2ull},
        // Taken before nodes of identical geometry shared their mesh.
        {"repeated.fbx", TestModels::binaryFbx(*TestModels::repeatedCubeScene()), 0x142cb17ca2090e36ull,
         0x6527c68e59cfc807ull},
    };
    for (const Case& model : cases)
    {
        SCOPED_TRACE(model.name);
        project.writeFile(std::string("Assets/") + model.name, model.bytes);
        const uint64_t cold = instanceDigest(model.name);
        const uint64_t caches = cacheDigest(model.name);
        EXPECT_EQ(cold, model.instance);
        EXPECT_EQ(caches, model.caches) << "the cache files keep their bytes";
        EXPECT_EQ(instanceDigest(model.name), cold) << "the warm instance";
        EXPECT_EQ(cacheDigest(model.name), caches) << "a warm instance leaves the caches as they are";
    }
}

TEST_F(ImportedModelData, AWarmImportReadsNothingOfTheModelFileUntilTheFileChanges)
{
    const std::pair<const char*, std::string> models[] = {
        {"static.fbx", TestModels::binaryFbx(*TestModels::cubeScene(false, true))},
        {"skinned.fbx", TestModels::exportScene(*TestModels::walkingScene(), "fbxa")},
    };
    for (const auto& [name, bytes] : models)
    {
        SCOPED_TRACE(name);
        const std::string file = project.filePath(std::string("Assets/") + name);
        project.writeFile(std::string("Assets/") + name, bytes);
        const auto written = std::filesystem::last_write_time(file);
        const uint64_t cold = instanceDigest(name);
        FBXScenePtr model = redeclare(name);
        ASSERT_TRUE(std::filesystem::exists(model->getSourceCacheFileName()));
        ASSERT_TRUE(std::filesystem::exists(model->getMeshCacheFileName()));
        // A data cache of other bytes, with the size and time the mesh cache was made with: only a build of a
        // mesh or the skeleton would read it.
        const std::string dataFile = model->getDataCacheFileName();
        const std::string data = fileBytes(dataFile);
        const auto dataWritten = std::filesystem::last_write_time(dataFile);
        const std::string garbage(data.size(), 'x');
        std::ofstream(dataFile, std::ios::binary | std::ios::trunc) << garbage;
        std::filesystem::last_write_time(dataFile, dataWritten);
        EXPECT_EQ(instanceDigest(name), cold);
        EXPECT_EQ(fileBytes(dataFile), garbage) << "every mesh, and the skeleton, came built from the mesh cache";
        std::ofstream(dataFile, std::ios::binary | std::ios::trunc) << data;
        std::filesystem::last_write_time(dataFile, dataWritten);

        // Same size and time, other bytes: only a read of the file could notice.
        project.writeFile(std::string("Assets/") + name, std::string(bytes.size(), 'x'));
        std::filesystem::last_write_time(file, written);
        EXPECT_EQ(instanceDigest(name), cold);

        std::filesystem::last_write_time(file, written + std::chrono::seconds(5));
        EXPECT_FALSE(redeclare(name)->instantiate("", -1)) << "the changed file is read, and is no model";

        // Caches that are not whole are rebuilt from the file.
        project.writeFile(std::string("Assets/") + name, bytes);
        model = redeclare(name);
        Ogre::SceneNode* root = model->instantiate("", -1);
        ASSERT_TRUE(root);
        engine.destroySceneNode(root);
        for (const std::string& cacheFile : {model->getSourceCacheFileName(), model->getMeshCacheFileName()})
        {
            if (!std::filesystem::exists(cacheFile))
                continue;
            const std::string cache = fileBytes(cacheFile);
            std::ofstream(cacheFile, std::ios::binary | std::ios::trunc) << cache.substr(0, cache.size() / 2);
            EXPECT_EQ(instanceDigest(name), cold) << cacheFile;
            EXPECT_EQ(fileBytes(cacheFile), cache);
        }
    }
}

// The editor drops the clip keys of a whole-model conversion, so once the animation caches hold the whole take a
// warm conversion leaves them unread; the clip loading (here the digest's own clip import) still reads them.
TEST_F(ImportedModelData, AWarmEditorImportLeavesTheAnimationCachesToTheClipLoading)
{
    const std::string name = "skinned.fbx";
    project.writeFile("Assets/" + name, TestModels::exportScene(*TestModels::walkingScene(), "fbxa"));
    const uint64_t cold = instanceDigest(name);
    const uint64_t caches = cacheDigest(name);
    struct Kept
    {
        std::string file, bytes;
        std::filesystem::file_time_type written;
    };
    std::vector<Kept> kept;
    for (const char* suffix : {ModelCache::ANIMATION_SUFFIX, ModelCache::SKELETAL_ANIMATION_SUFFIX})
    {
        const std::string file = ModelCache::fileName(engine.cachePath, name, suffix);
        ASSERT_TRUE(std::filesystem::exists(file)) << suffix;
        kept.push_back({file, fileBytes(file), std::filesystem::last_write_time(file)});
    }
    // Other bytes of the same size and time: a read would find them broken and write the caches again.
    auto spoil = [&](const Kept& cache, std::filesystem::file_time_type written)
    {
        std::ofstream(cache.file, std::ios::binary | std::ios::trunc) << std::string(cache.bytes.size(), 'x');
        std::filesystem::last_write_time(cache.file, written);
    };
    auto restore = [&](const Kept& cache)
    {
        std::ofstream(cache.file, std::ios::binary | std::ios::trunc) << cache.bytes;
        std::filesystem::last_write_time(cache.file, cache.written);
    };
    auto warmInstance = [&]
    {
        FBXScenePtr model = redeclare(name);
        Ogre::SkeletonManager::getSingleton().remove(name + "_skeleton", "Assets");
        Ogre::SceneNode* root = model->instantiate("", -1);
        EXPECT_TRUE(root);
        EXPECT_FALSE(model->animationCache);
        EXPECT_FALSE(model->skeletalAnimationCache);
        EXPECT_TRUE(model->animationKeys.empty());
        // The second instance of the same resource builds no keys either.
        Ogre::SceneNode* again = model->instantiate("", -1);
        EXPECT_TRUE(model->animationKeys.empty());
        EXPECT_FALSE(model->skeletalAnimationCache);
        for (Ogre::SceneNode* node : {root, again})
            if (node)
                engine.destroySceneNode(node);
    };

    for (const Kept& cache : kept)
        spoil(cache, cache.written);
    warmInstance();
    for (const Kept& cache : kept)
        EXPECT_TRUE(fileBytes(cache.file) == std::string(cache.bytes.size(), 'x')) << cache.file << " was written";
    for (const Kept& cache : kept)
        restore(cache);
    EXPECT_EQ(instanceDigest(name), cold) << "the same instance, and the clip import reads the same keys";
    EXPECT_EQ(cacheDigest(name), caches);

    // A cache file that changed since the take was whole in it is read again: broken, it is sampled anew.
    spoil(kept[1], kept[1].written + std::chrono::seconds(5));
    EXPECT_EQ(instanceDigest(name), cold);
    EXPECT_EQ(cacheDigest(name), caches) << "written whole again";
    Kept rewritten = kept[1];
    rewritten.written = std::filesystem::last_write_time(rewritten.file);
    spoil(rewritten, rewritten.written);
    warmInstance();
    EXPECT_TRUE(fileBytes(rewritten.file) == std::string(rewritten.bytes.size(), 'x')) << "whole again since";
    restore(rewritten);

    // A model reset drops what the editor knew of the caches with the mesh cache; the files stay and are read.
    FBXScenePtr model = redeclare(name);
    model->clearCache();
    EXPECT_EQ(instanceDigest(name), cold);
    EXPECT_EQ(cacheDigest(name), caches);
}

// Meshes are read in place from the mapped mesh cache; a rewrite of that cache while the model still reads from it
// (here: the node-animation cache changed, which the mesh cache notes) must leave what was mapped whole.
TEST_F(ImportedModelData, AMeshCacheRewrittenWhileMappedLeavesTheMeshesReadFromIt)
{
    const std::string name = "skinned.fbx";
    project.writeFile("Assets/" + name, TestModels::exportScene(*TestModels::walkingScene(), "fbxa"));
    instanceDigest(name);
    auto meshesOf = [](Ogre::SceneNode* root)
    {
        Digest digest;
        addNode(digest, root);
        return digest.value;
    };
    FBXScenePtr model = redeclare(name);
    Ogre::SceneNode* root = model->instantiate("", -1);
    ASSERT_TRUE(root);
    const uint64_t shown = meshesOf(root);
    const std::string meshCache = model->getMeshCacheFileName();
    const auto before = std::filesystem::last_write_time(meshCache);
    auto inode = [](const std::string& file)
    {
        struct stat status = {};
        return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto mapped = inode(meshCache);
    const std::string nodeCache = ModelCache::fileName(engine.cachePath, name, ModelCache::ANIMATION_SUFFIX);
    std::filesystem::last_write_time(nodeCache, std::filesystem::last_write_time(nodeCache) + std::chrono::seconds(5));
    model->saveCache();
    ASSERT_NE(std::filesystem::last_write_time(meshCache), before) << "the mesh cache was written again";
    EXPECT_NE(inode(meshCache), mapped) << "as a new file: a file cut short under its mapping loses pages";

    engine.destroySceneNode(root);
    model->releaseUnusedMeshes();
    ASSERT_TRUE(model->meshNames.empty());
    root = model->instantiate("", -1);
    ASSERT_TRUE(root);
    EXPECT_EQ(meshesOf(root), shown) << "built again from the bytes mapped before the rewrite";
    engine.destroySceneNode(root);
    FBXScenePtr fresh = redeclare(name);
    root = fresh->instantiate("", -1);
    ASSERT_TRUE(root);
    EXPECT_EQ(meshesOf(root), shown) << "from the new file";
    engine.destroySceneNode(root);
}
