/*
 * Round-trips models through ModelSourceCache::write and ModelSourceCache::read and compares what
 * comes back with what went in. The first test stores a model read from an exported scene, checks
 * the copy field by field, then gives the reader shortened, lengthened, missing and inconsistent
 * files, which must yield a null pointer. The second builds a small model by hand and sets the
 * plain read beside the in-place read, whose geometry lists stay empty until loadGeometry fills
 * them. Each test writes its cache path more than once, so the order of writes and reads matters.
 */
#include "Engine/Import/ModelSourceCache.h"

#include "Engine/Import/ModelSource.h"
#include "Support/TempFolder.h"
#include "TestModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{
// Binary mode keeps newline translation from changing the bytes. A file that does not open gives
// an empty string, so callers assert that the write succeeded before they compare contents.
std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}

TEST(ModelSourceCache, AReadModelComesBackWithEverythingButTheMeshVerticesAndADamagedFileComesBackAsNothing)
{
    // Assimp's export id for ASCII FBX is "fbxa", while the reader is given the plain extension
    // "fbx".
    const std::string bytes = TestModels::exportScene(*TestModels::walkingScene(), "fbxa");
    std::string error;
    std::unique_ptr<ModelSource> model = ModelSource::fromMemory(bytes.data(), bytes.size(), "fbx", error);
    ASSERT_TRUE(model) << error;
    TempFolder folder{"orvik-model-source-cache"};
    const std::string path = folder.filePath("walking.cache");
    ASSERT_TRUE(ModelSourceCache::write(path, *model));

    std::unique_ptr<ModelSource> back = ModelSourceCache::read(path);
    ASSERT_TRUE(back);
    // An ASSERT, because the loop indexes both node lists by the size of the first.
    ASSERT_EQ(back->nodes.size(), model->nodes.size());
    for (size_t n = 0; n < model->nodes.size(); ++n)
    {
        EXPECT_EQ(back->nodes[n].name, model->nodes[n].name);
        EXPECT_EQ(back->nodes[n].parent, model->nodes[n].parent);
        EXPECT_EQ(back->nodes[n].children, model->nodes[n].children);
        // Compared exactly, with no tolerance: storing a transform must not round it.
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
    // The count is fixed at one, which also makes index 0 valid for the references below.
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
    // Tracks are compared through the poses they give, for every node at three times. Each model
    // is sampled with its own take.
    for (double seconds : {0.0, 0.5, 1.0})
        for (size_t n = 0; n < model->nodes.size(); ++n)
            EXPECT_EQ(back->localTransformAt(int(n), &take, seconds),
                      model->localTransformAt(int(n), &model->animations[0], seconds));

    // Kept in memory because the loop below overwrites the file these bytes come from.
    const std::string whole = fileBytes(path);
    // An empty file, one cut near its start, one cut in the middle and one that lacks only its
    // last byte. A file of 1000 bytes would be tried at 0, 10, 500 and 999.
    for (size_t length : {size_t(0), size_t(10), whole.size() / 2, whole.size() - 1})
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before read opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        EXPECT_FALSE(ModelSourceCache::read(path)) << length << " bytes";
    }
    // Everything before the extra byte is a valid cache, so the reader has to notice that the file
    // goes on after the model ends.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole << "x";
    EXPECT_FALSE(ModelSourceCache::read(path)) << "a byte too many";
    EXPECT_FALSE(ModelSourceCache::read(folder.filePath("missing.cache")));

    // A damaged index is refused rather than followed.
    model->geometries[0].corners[0] = 1000;
    // The write itself must succeed with the bad index in place; refusing it is the reader's part.
    ASSERT_TRUE(ModelSourceCache::write(path, *model));
    EXPECT_FALSE(ModelSourceCache::read(path));
}

TEST(ModelSourceCache, AModelReadInPlaceLoadsItsGeometryWhenAskedAsTheWholeReadHasItAndWritesTheSameBytes)
{
    // One node's geometry of five triangles, the last without a material of its own (slot 0), the others slot 1.
    ModelSource model;
    model.nodes.resize(1);
    model.nodes[0].name = "Root";
    model.nodes[0].geometry = 0;
    model.materials = {ModelMaterial{"Stone", {}}, ModelMaterial{"Moss", {"moss.png"}}};
    // This reference stays valid because no other geometry is added to the vector afterwards.
    ModelGeometry& built = model.geometries.emplace_back();
    built.controlPoints = {Ogre::Vector3(0, 0, 0), Ogre::Vector3(1, 0, 0), Ogre::Vector3(0, 1, 0),
                           Ogre::Vector3(1, 1, 0)};
    for (int t = 0; t < 5; ++t)
        for (int c = 0; c < 3; ++c)
        {
            // Wrapping at 4 keeps each index within the four control points: triangle 0 gets 0, 1,
            // 2, triangle 2 gets 2, 3, 0 and triangle 4 gets 0, 1, 2 again. Five triangles make 15
            // corners, each with its own UV.
            built.corners.push_back((t + c) % 4);
            built.cornerUVs.emplace_back(float(t), float(c));
        }
    built.triangleMaterials = {1, 1, 1, 1};
    built.materials = {0, 1};
    TempFolder folder{"orvik-model-source-in-place"};
    const std::string path = folder.filePath("two.cache");
    ASSERT_TRUE(ModelSourceCache::write(path, model));
    const std::unique_ptr<ModelSource> whole = ModelSourceCache::read(path);
    ASSERT_TRUE(whole);
    std::unique_ptr<ModelSource> inPlace = ModelSourceCache::read(path, true);
    ASSERT_TRUE(inPlace);
    ASSERT_EQ(inPlace->geometries.size(), 1u);
    const ModelGeometry& expected = whole->geometries[0];
    // A reference rather than a copy, so the lists that loadGeometry fills later show up here.
    const ModelGeometry& geometry = inPlace->geometries[0];
    ASSERT_FALSE(expected.corners.empty());
    EXPECT_TRUE(geometry.controlPoints.empty() && geometry.corners.empty() && geometry.cornerUVs.empty() &&
                geometry.triangleMaterials.empty())
        << "the lists stay in the file";
    // The material list is there at once, unlike the four lists above, which wait for
    // loadGeometry.
    EXPECT_EQ(geometry.materials, expected.materials);

    // The slots in the order the triangles first use them, as a walk over the triangles finds them.
    std::vector<int> slots;
    // Fifteen corners give five triangles. Triangles 0 to 3 read slot 1 from the list; triangle 4
    // lies past its end and falls back to slot 0, so the walk finds 1, then 0.
    for (size_t t = 0; t < expected.corners.size() / 3; ++t)
    {
        const int slot = t < expected.triangleMaterials.size() ? expected.triangleMaterials[t] : 0;
        if (std::find(slots.begin(), slots.end(), slot) == slots.end())
            slots.push_back(slot);
    }
    // Pins the walk itself to a known answer. Sorted slots would be 0, 1, so an implementation
    // that sorts them fails.
    ASSERT_EQ(slots, (std::vector<int>{1, 0}));
    // Asked before loadGeometry, so the in-place model has to answer while its corner and material
    // lists are still empty.
    EXPECT_EQ(inPlace->slotsInOrder(0), slots);
    EXPECT_EQ(whole->slotsInOrder(0), slots);

    // A second path, so the source file stays as it was for the comparison. The geometry is still
    // not loaded here, and the write must nevertheless put out the full lists.
    const std::string again = folder.filePath("again.cache");
    ASSERT_TRUE(ModelSourceCache::write(again, *inPlace));
    EXPECT_EQ(fileBytes(again), fileBytes(path)) << "a model read in place is written as it was read";

    // The file replaced meanwhile (as a new read of the model writes it) leaves the mapped lists as they were.
    ASSERT_TRUE(ModelSourceCache::write(path, ModelSource()));
    // The path now holds a model without geometries, so lists that match the expected ones can
    // only come from the contents that were there when the model was read.
    inPlace->loadGeometry(0);
    EXPECT_EQ(geometry.controlPoints, expected.controlPoints);
    EXPECT_EQ(geometry.corners, expected.corners);
    EXPECT_EQ(geometry.cornerUVs, expected.cornerUVs);
    EXPECT_EQ(geometry.triangleMaterials, expected.triangleMaterials);
    inPlace->loadGeometry(0);
    EXPECT_EQ(geometry.corners, expected.corners) << "loading again changes nothing";
    EXPECT_EQ(inPlace->slotsInOrder(0), slots);

    // Damaged lists are refused by both reads, though the one in place copies nothing.
    const std::function<void(ModelGeometry&)> damages[] = {
        [](ModelGeometry& g) { g.corners.back() = static_cast<int>(g.controlPoints.size()); },
        [](ModelGeometry& g) { g.triangleMaterials[0] = static_cast<int>(g.materials.size()); },
        [](ModelGeometry& g) { g.cornerUVs.pop_back(); },
    };
    // With control points 0 to 3 the first damage stores corner 4, and with slots 0 and 1 the
    // second stores slot 2, each just one past the end. The third leaves 14 UVs for 15 corners.
    for (const auto& damage : damages)
    {
        // A fresh copy each time, so the damages do not add up and each must be refused by itself.
        ModelSource damaged = *whole;
        damage(damaged.geometries[0]);
        ASSERT_TRUE(ModelSourceCache::write(path, damaged));
        EXPECT_FALSE(ModelSourceCache::read(path));
        EXPECT_FALSE(ModelSourceCache::read(path, true));
    }
}
