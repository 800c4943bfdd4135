#include "Engine/Import/ModelSourceCache.h"

#include "Engine/Import/ModelSource.h"
#include "Support/TempFolder.h"
#include "TestModels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}

TEST(ModelSourceCache, AReadModelComesBackWithEverythingButTheMeshVerticesAndADamagedFileComesBackAsNothing)
{
    const std::string bytes = TestModels::exportScene(*TestModels::walkingScene(), "fbxa");
    std::string error;
    std::unique_ptr<ModelSource> model = ModelSource::fromMemory(bytes.data(), bytes.size(), "fbx", error);
    ASSERT_TRUE(model) << error;
    TempFolder folder{"orvik-model-source-cache"};
    const std::string path = folder.filePath("walking.cache");
    ASSERT_TRUE(ModelSourceCache::write(path, *model));

    std::unique_ptr<ModelSource> back = ModelSourceCache::read(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->nodes.size(), model->nodes.size());
    for (size_t n = 0; n < model->nodes.size(); ++n)
    {
        EXPECT_EQ(back->nodes[n].name, model->nodes[n].name);
        EXPECT_EQ(back->nodes[n].parent, model->nodes[n].parent);
        EXPECT_EQ(back->nodes[n].children, model->nodes[n].children);
        EXPECT_EQ(back->nodes[n].localTransform, model->nodes[n].localTransform);
        EXPECT_EQ(back->nodes[n].meshes, model->nodes[n].meshes);
        EXPECT_EQ(back->nodes[n].geometry, model->nodes[n].geometry);
        EXPECT_EQ(back->nodes[n].skeleton, model->nodes[n].skeleton);
        EXPECT_EQ(back->nodes[n].skeletonRoot, model->nodes[n].skeletonRoot);
    }
    ASSERT_EQ(back->meshes.size(), model->meshes.size());
    EXPECT_EQ(back->meshes[0].name, model->meshes[0].name);
    EXPECT_EQ(back->meshes[0].materialIndex, model->meshes[0].materialIndex);
    EXPECT_TRUE(back->meshes[0].positions.empty()) << "nothing reads them once the geometries are built";
    ASSERT_EQ(back->materials.size(), model->materials.size());
    EXPECT_EQ(back->materials[0].name, model->materials[0].name);
    EXPECT_EQ(back->materials[0].diffuseTextures, model->materials[0].diffuseTextures);
    ASSERT_EQ(back->geometries.size(), 1u);
    const ModelGeometry& geometry = back->geometries[0];
    EXPECT_EQ(geometry.controlPoints, model->geometries[0].controlPoints);
    EXPECT_EQ(geometry.corners, model->geometries[0].corners);
    EXPECT_EQ(geometry.cornerUVs, model->geometries[0].cornerUVs);
    EXPECT_EQ(geometry.triangleMaterials, model->geometries[0].triangleMaterials);
    EXPECT_EQ(geometry.materials, model->geometries[0].materials);
    ASSERT_EQ(geometry.clusters.size(), 1u);
    EXPECT_EQ(geometry.clusters[0].boneNode, model->geometries[0].clusters[0].boneNode);
    EXPECT_EQ(geometry.clusters[0].controlPoints, model->geometries[0].clusters[0].controlPoints);
    EXPECT_EQ(geometry.clusters[0].weights, model->geometries[0].clusters[0].weights);
    EXPECT_EQ(geometry.clusters[0].transformLink, model->geometries[0].clusters[0].transformLink);
    ASSERT_EQ(back->animations.size(), 1u);
    const ModelAnimation& take = back->animations[0];
    EXPECT_EQ(take.name, model->animations[0].name);
    EXPECT_EQ(take.duration, model->animations[0].duration);
    EXPECT_EQ(take.firstFrame, model->animations[0].firstFrame);
    EXPECT_EQ(take.lastFrame, model->animations[0].lastFrame);
    ASSERT_EQ(take.tracks.size(), model->animations[0].tracks.size());
    for (double seconds : {0.0, 0.5, 1.0})
        for (size_t n = 0; n < model->nodes.size(); ++n)
            EXPECT_EQ(back->localTransformAt(int(n), &take, seconds),
                      model->localTransformAt(int(n), &model->animations[0], seconds));

    const std::string whole = fileBytes(path);
    for (size_t length : {size_t(0), size_t(10), whole.size() / 2, whole.size() - 1})
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        EXPECT_FALSE(ModelSourceCache::read(path)) << length << " bytes";
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole << "x";
    EXPECT_FALSE(ModelSourceCache::read(path)) << "a byte too many";
    EXPECT_FALSE(ModelSourceCache::read(folder.filePath("missing.cache")));

    // A damaged index is refused rather than followed.
    model->geometries[0].corners[0] = 1000;
    ASSERT_TRUE(ModelSourceCache::write(path, *model));
    EXPECT_FALSE(ModelSourceCache::read(path));
}
