/*
 * Reads the FBX primitives from the build directory with Assimp and compares each with the mesh
 * its generator makes. A table pairs file names with generators, and the fixture loads the file
 * for the current row. One test then checks the node, mesh and material structure, the other the
 * placement after the node transforms. The files have to be built before the tests run.
 */
#include "Libraries/Procedural/Shapes.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Procedural;

namespace
{
struct PrimitiveFile
{
    // Serves as file name, expected node name and test name suffix, so it has to be unique and
    // limited to characters GoogleTest accepts in a test name.
    std::string name;
    std::function<Mesh()> make;
    bool rotated; // the node turns its mesh -90 degrees about X
};

// GoogleTest prints the parameter through this operator when a test fails.
std::ostream& operator<<(std::ostream& out, const PrimitiveFile& file)
{
    return out << file.name;
}

const PrimitiveFile primitiveFiles[] = {
    {"Cube", [] { return makeBox(); }, false},         {"Sphere", [] { return makeSphere(); }, false},
    {"Plane", [] { return makePlane(); }, false},      {"Capsule", [] { return makeCapsule(); }, false},
    {"Cylinder", [] { return makeCylinder(); }, true}, {"Pyramid", [] { return makePyramid(); }, false},
    {"Cone", [] { return makeCone(); }, false},        {"Tube", [] { return makeTube(); }, false},
    {"Torus", [] { return makeTorus(); }, false},      {"Teapot", [] { return makeTeapot(); }, false},
};

class PrimitiveFileTest : public testing::TestWithParam<PrimitiveFile>
{
protected:
    // Read the way the engine's model import reads, so the node list matches what instantiation sees.
    const aiScene* read()
    {
        // With pivots preserved, Assimp can split one FBX node into a chain of helper nodes, and
        // the checks on the root's single child would no longer hold.
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
        const std::string path =
            std::string(ORVIK_BUILD_DIR) + "BuiltinResources/Primitives/" + GetParam().name + ".fbx";
        // Joining vertices can change their number, so the tests compare triangle counts and
        // bounds instead. A collapsed triangle becomes a line or point, which sorting moves into a
        // mesh of its own, so the one-mesh check also notices degenerate faces.
        const unsigned steps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_FindDegenerates |
                               aiProcess_SortByPType | aiProcess_CalcTangentSpace | aiProcess_ValidateDataStructure;
        const aiScene* scene = importer.ReadFile(path, steps);
        // ASSERT_NE needs a function returning void, so a failed read is only recorded here and
        // each test stops on the null pointer itself.
        EXPECT_NE(scene, nullptr) << path << ": " << importer.GetErrorString();
        return scene;
    }

    // Owns the scene that read() returns; as a fixture member it keeps the pointer valid until the
    // test ends.
    Assimp::Importer importer;
};

TEST_P(PrimitiveFileTest, holdsOneNamedNodeWithTheShapesMeshAndMaterial)
{
    const aiScene* scene = read();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->mRootNode, nullptr);
    // The counts are asserted, not just expected, because the first child and its first mesh are
    // indexed afterwards.
    ASSERT_EQ(scene->mRootNode->mNumChildren, 1u);
    EXPECT_EQ(scene->mRootNode->mNumMeshes, 0u);
    const aiNode* node = scene->mRootNode->mChildren[0];
    EXPECT_EQ(std::string(node->mName.C_Str()), GetParam().name);
    EXPECT_EQ(node->mNumChildren, 0u);
    ASSERT_EQ(node->mNumMeshes, 1u);
    ASSERT_EQ(scene->mNumMeshes, 1u);

    const aiMesh* mesh = scene->mMeshes[node->mMeshes[0]];
    EXPECT_EQ(mesh->mNumFaces, GetParam().make().triangleCount());
    EXPECT_TRUE(mesh->HasNormals());
    EXPECT_TRUE(mesh->HasTextureCoords(0));
    ASSERT_LT(mesh->mMaterialIndex, scene->mNumMaterials);
    aiString material;
    scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, material);
    EXPECT_EQ(std::string(material.C_Str()), "BaseWhite");
}

TEST_P(PrimitiveFileTest, placesTheShapeUprightThroughItsNodeTransform)
{
    const aiScene* scene = read();
    ASSERT_NE(scene, nullptr);
    ASSERT_GE(scene->mRootNode->mNumChildren, 1u);
    const aiNode* node = scene->mRootNode->mChildren[0];
    aiVector3D scaling, position;
    aiQuaternion rotation;
    node->mTransformation.Decompose(scaling, rotation, position);
    EXPECT_NEAR(position.Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(scaling.x, 1.0f, 1e-5f);
    EXPECT_NEAR(scaling.y, 1.0f, 1e-5f);
    EXPECT_NEAR(scaling.z, 1.0f, 1e-5f);
    const aiQuaternion expected =
        GetParam().rotated ? aiQuaternion(aiVector3D(1.0f, 0.0f, 0.0f), -1.57079632679f) : aiQuaternion();
    // A quaternion and its negation are the same rotation, hence the absolute value: (0.7071,
    // -0.7071, 0, 0) against (-0.7071, 0.7071, 0, 0) gives -1, which counts as a match.
    EXPECT_NEAR(std::fabs(rotation.w * expected.w + rotation.x * expected.x + rotation.y * expected.y +
                          rotation.z * expected.z),
                1.0f, 1e-5f)
        << "rotation " << rotation.w << " " << rotation.x << " " << rotation.y << " " << rotation.z;

    // Through the whole node chain the mesh fills the generated shape's bounds, so a rotated file stands as upright
    // as the unrotated ones.
    aiMatrix4x4 world = node->mTransformation;
    // The parent goes on the left, so a vertex passes through the node's transform first and the
    // root's second.
    world = scene->mRootNode->mTransformation * world;
    const aiMesh* mesh = scene->mMeshes[node->mMeshes[0]];
    // Inverted limits let the first vertex replace both corners.
    aiVector3D low(1e9f), high(-1e9f);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
    {
        // For a rotated file, the -90 degree turn takes (x, y, z) to (x, z, -y): a cap centre
        // stored at (0, 0, 0.5) ends up at (0, 0.5, 0).
        const aiVector3D p = world * mesh->mVertices[v];
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const Mesh generated = GetParam().make();
    Vec3 expectedLow = generated.positions.front(), expectedHigh = expectedLow;
    for (const Vec3& p : generated.positions)
    {
        expectedLow = {std::min(expectedLow.x, p.x), std::min(expectedLow.y, p.y), std::min(expectedLow.z, p.z)};
        expectedHigh = {std::max(expectedHigh.x, p.x), std::max(expectedHigh.y, p.y), std::max(expectedHigh.z, p.z)};
    }
    EXPECT_NEAR(low.x, expectedLow.x, 1e-4f);
    EXPECT_NEAR(low.y, expectedLow.y, 1e-4f);
    EXPECT_NEAR(low.z, expectedLow.z, 1e-4f);
    EXPECT_NEAR(high.x, expectedHigh.x, 1e-4f);
    EXPECT_NEAR(high.y, expectedHigh.y, 1e-4f);
    EXPECT_NEAR(high.z, expectedHigh.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Procedural, PrimitiveFileTest, testing::ValuesIn(primitiveFiles),
                         [](const testing::TestParamInfo<PrimitiveFile>& info) { return info.param.name; });
} // namespace
