/*
 * Checks what ModelSource makes of cube models built in memory: the node tree, transforms, mesh
 * data, materials, animation sampling and embedded textures, and how it refuses bad input. Most
 * tests pass bytes through the read helper, which reports the reader's message, and then assert on
 * the pointer before using it. The tests for refused bytes and for files on disk call ModelSource
 * directly. Poses are compared as position, scale and rotation, and the expected rotation is the
 * same throughout.
 */
#include "Engine/Import/ModelSource.h"

#include "Engine/Core/FileSystemHelpers.h"

#include "TestModels.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The tolerance applies to each component by itself. EXPECT lets the other components be checked
// after one fails, and the label tells which part of a pose was off.
void expectNear(const Ogre::Vector3& actual, const Ogre::Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Splits the matrix so that a failure names the part that differs. The rotation is built in rather
// than passed, so this suits only nodes with the cube's quarter turn. Turning an axis avoids
// comparing quaternions, where q and -q mean the same rotation.
void expectPose(const Ogre::Matrix4& transform, const Ogre::Vector3& position, const Ogre::Vector3& scale)
{
    Ogre::Vector3 p, s;
    Ogre::Quaternion q;
    Ogre::Affine3(transform).decomposition(p, s, q);
    expectNear(p, position, "position");
    expectNear(s, scale, "scale");
    // A quarter turn about y takes x to -z.
    expectNear(q * Ogre::Vector3::UNIT_X, Ogre::Vector3::NEGATIVE_UNIT_Z, "rotation");
}

// Uses EXPECT because a fatal gtest assertion cannot stand in a function that returns a value. A
// failed read therefore returns null, and callers must assert on the result before they use it.
std::unique_ptr<ModelSource> read(const std::string& bytes, const std::string& extension)
{
    std::string error;
    std::unique_ptr<ModelSource> model = ModelSource::fromMemory(bytes.data(), bytes.size(), extension, error);
    EXPECT_TRUE(model) << error;
    return model;
}
}

TEST(ModelSourceTest, AGltfCubeGivesItsHierarchyTransformsMeshAndMaterial)
{
    std::unique_ptr<ModelSource> model = read(TestModels::animatedCubeGlb(), "glb");
    ASSERT_TRUE(model);

    ASSERT_EQ(model->nodes.size(), 2u);
    EXPECT_EQ(model->nodes[0].name, "Root");
    EXPECT_EQ(model->nodes[0].parent, -1);
    EXPECT_EQ(model->nodes[0].children, std::vector<int>{1});
    EXPECT_TRUE(model->nodes[0].meshes.empty());
    EXPECT_EQ(model->nodes[1].name, "Cube");
    EXPECT_EQ(model->nodes[1].parent, 0);
    EXPECT_EQ(model->findNode("Cube"), 1);
    EXPECT_EQ(model->findNode("Nothing"), -1);
    expectPose(model->nodes[1].localTransform, {1, 2, 3}, {2, 2, 2});
    // Equal to the local pose, so the root must add no transform of its own.
    expectPose(model->globalTransform(1), {1, 2, 3}, {2, 2, 2});

    ASSERT_EQ(model->nodes[1].meshes.size(), 1u);
    const ModelMesh& mesh = model->meshes.at(model->nodes[1].meshes[0]);
    // Six sides with four corners each make 24 positions, and six sides of two triangles make 36
    // indices.
    EXPECT_EQ(mesh.positions.size(), 24u) << "corners with their own normal and UV stay apart";
    EXPECT_EQ(mesh.indices.size(), 36u);
    EXPECT_EQ(mesh.normals.size(), 24u);
    ASSERT_EQ(mesh.uvSets.size(), 1u);
    ASSERT_EQ(mesh.uvSets[0].size(), 24u);
    for (size_t i = 0; i < mesh.positions.size(); ++i)
    {
        // Corners lie at plus or minus 0.5 on each axis, so their length is the root of 3 * 0.25,
        // about 0.866. The node's scale of 2 must not be baked into the mesh, or the length would
        // be about 1.73.
        EXPECT_NEAR(mesh.positions[i].length(), std::sqrt(0.75f), 1e-5f) << "every corner of a unit cube";
        EXPECT_NEAR(mesh.normals[i].length(), 1.0f, 1e-5f);
        // A side's plane is 0.5 from the centre along its outward normal; a normal pointing inward
        // would give -0.5.
        EXPECT_NEAR(mesh.normals[i].dotProduct(mesh.positions[i]), 0.5f, 1e-5f) << "normals point outward";
        EXPECT_GE(mesh.uvSets[0][i].x, 0.0f);
        EXPECT_LE(mesh.uvSets[0][i].y, 1.0f);
    }
    for (uint32_t index : mesh.indices)
        EXPECT_LT(index, mesh.positions.size());
    EXPECT_TRUE(mesh.bones.empty());

    ASSERT_LT(mesh.materialIndex, static_cast<int>(model->materials.size()));
    const ModelMaterial& material = model->materials[mesh.materialIndex];
    EXPECT_EQ(material.name, "CubeMaterial");
    EXPECT_EQ(material.diffuseTextures, std::vector<std::string>{"textures/cube.png"});
}

TEST(ModelSourceTest, ANodeAnimationIsReadInSecondsAndSampledBetweenItsKeys)
{
    std::unique_ptr<ModelSource> model = read(TestModels::animatedCubeGlb(), "glb");
    ASSERT_TRUE(model);
    ASSERT_EQ(model->animations.size(), 1u);
    const ModelAnimation& animation = model->animations[0];
    EXPECT_EQ(animation.name, "Move");
    EXPECT_NEAR(animation.duration, 1.0, 1e-6);
    ASSERT_EQ(animation.tracks.size(), 1u);
    EXPECT_EQ(animation.tracks[0].nodeName, "Cube");
    EXPECT_EQ(animation.tracks[0].node, 1);
    ASSERT_EQ(animation.tracks[0].positions.size(), 2u);
    EXPECT_NEAR(animation.tracks[0].positions[1].time, 1.0, 1e-6);

    // The height runs in a straight line from 2 at 0 s to 6 at 1 s: at 0.25 s it is 2 + 0.25 * 4 =
    // 3. Times before the first key or after the last hold the end values, so -1 gives 2 and 3
    // gives 6.
    const struct
    {
        double seconds;
        float y;
    } samples[] = {{-1.0, 2.0f}, {0.0, 2.0f}, {0.25, 3.0f}, {0.5, 4.0f}, {1.0, 6.0f}, {3.0, 6.0f}};
    for (const auto& sample : samples)
    {
        SCOPED_TRACE(sample.seconds);
        // Only y changes; x, z, scale and rotation must stay as they are while the track is
        // sampled.
        expectPose(model->localTransformAt(1, &animation, sample.seconds), {1, sample.y, 3}, {2, 2, 2});
    }
    // Without an animation the node keeps its own transform, so y is 2 here and not the 4 that the
    // track gives at 0.5 s.
    expectPose(model->localTransformAt(1, nullptr, 0.5), {1, 2, 3}, {2, 2, 2});
    EXPECT_EQ(model->localTransformAt(0, &animation, 0.5), model->nodes[0].localTransform) << "no track";
}

TEST(ModelSourceTest, AnFbxFileWithFourCorneredSidesComesBackAsTriangles)
{
    std::unique_ptr<ModelSource> model = read(TestModels::quadCubeFbx(), "fbx");
    ASSERT_TRUE(model);
    const int cube = model->findNode("Cube");
    ASSERT_GE(cube, 0);
    // Accepts a tree with or without a node named Root: if it is found, it must be the cube's
    // parent, otherwise node 0 must be.
    EXPECT_EQ(model->nodes[cube].parent, model->findNode("Root") >= 0 ? model->findNode("Root") : 0);
    expectPose(model->globalTransform(cube), {1, 2, 3}, {2, 2, 2});
    ASSERT_EQ(model->nodes[cube].meshes.size(), 1u);
    const ModelMesh& mesh = model->meshes.at(model->nodes[cube].meshes[0]);
    // Sides left with four corners would give 6 * 4 = 24 indices instead of 6 * 2 * 3 = 36.
    EXPECT_EQ(mesh.indices.size(), 36u) << "six sides of two triangles";
    EXPECT_EQ(model->materials.at(mesh.materialIndex).name, "CubeMaterial");
}

TEST(ModelSourceTest, BytesThatAreNoWholeModelAreRefusedWithAReason)
{
    const std::string glb = TestModels::animatedCubeGlb();
    // The same text is tried under two extensions, since the extension tells the reader which
    // format to expect. The cut files begin like real models, so a check of their first bytes
    // alone is not enough to refuse them.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* extension;
    } cases[] = {
        {"empty", "", "fbx"},
        {"text", "this is not a model at all\n", "fbx"},
        {"text as glb", "this is not a model at all\n", "glb"},
        {"truncated glb", glb.substr(0, glb.size() / 2), "glb"},
        {"glb header only", glb.substr(0, 12), "glb"},
        {"truncated fbx", TestModels::quadCubeFbx().substr(0, 2000), "fbx"},
    };
    for (const auto& bad : cases)
    {
        SCOPED_TRACE(bad.what);
        // Declared inside the loop, so a reason left by an earlier case cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(ModelSource::fromMemory(bad.bytes.data(), bad.bytes.size(), bad.extension, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ModelSourceTest, ReadingAFileUsesItsExtensionAndReportsAMissingFile)
{
    TempFolder folder{"orvik-model-source"};
    // The upper-case extension makes sure that the format is found whatever its case.
    const std::string path = folder.writeFile("Cube.GLB", TestModels::animatedCubeGlb());
    std::string error;
    std::unique_ptr<ModelSource> model = ModelSource::fromFile(path, error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->nodes.size(), 2u);

    // The same error string is used again, and the next check looks for a piece of the message
    // rather than its full wording.
    EXPECT_FALSE(ModelSource::fromFile(folder.filePath("missing.fbx"), error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    EXPECT_FALSE(ModelSource::fromFile(folder.path(), error)) << "a folder";
}

TEST(ModelSourceTest, AnEmbeddedDiffuseTextureIsNamedByTheFileItWasEmbeddedFrom)
{
    // A few bytes stand for the image: the reader passes embedded data through without decoding it.
    const std::string image = "\x89PNG\r\n\x1a\n-embedded-image-";
    for (const char* format : {"fbx", "glb2"})
    {
        SCOPED_TRACE(format);
        std::unique_ptr<aiScene> scene = TestModels::cubeScene(false, false);
        // The count and the array must agree. The scene owns both the array and the texture and
        // deletes them in its destructor, hence the plain new.
        scene->mNumTextures = 1;
        scene->mTextures = new aiTexture*[1]{new aiTexture};
        aiTexture* texture = scene->mTextures[0];
        // A height of 0 is Assimp's mark for an image embedded as a compressed file; the width
        // then holds the number of bytes instead of pixels.
        texture->mWidth = static_cast<unsigned>(image.size());
        texture->mHeight = 0;
        std::strcpy(texture->achFormatHint, "png");
        texture->pcData = reinterpret_cast<aiTexel*>(new char[image.size()]);
        std::memcpy(texture->pcData, image.data(), image.size());
        texture->mFilename = aiString("Textures/crate.png");
        // Assimp writes a reference to an embedded texture as a star and its index, so this names
        // mTextures[0].
        const aiString embedded("*0");
        // The embedded reference takes the place of the old diffuse path, so the material should
        // come back with exactly one diffuse texture.
        scene->mMaterials[0]->RemoveProperty(AI_MATKEY_TEXTURE_DIFFUSE(0));
        scene->mMaterials[0]->AddProperty(&embedded, AI_MATKEY_TEXTURE_DIFFUSE(0));

        // For binary glTF the exporter's id is "glb2" while the reader takes the extension "glb",
        // so the two names are chosen separately.
        const std::string bytes = std::string(format) == "fbx" ? TestModels::binaryFbx(*scene)
                                                                : TestModels::exportScene(*scene, format);
        std::unique_ptr<ModelSource> model = read(bytes, std::string(format) == "fbx" ? "fbx" : "glb");
        ASSERT_TRUE(model);
        ASSERT_FALSE(model->materials.empty());
        ASSERT_EQ(model->materials[0].diffuseTextures.size(), 1u);
        // Only the last part of the path is compared, so the test does not depend on whether the
        // Textures folder is kept. A result still reading "*0" would fail.
        EXPECT_EQ(FileSystemHelpers::getFileName(model->materials[0].diffuseTextures[0]), "crate.png");
    }
}
