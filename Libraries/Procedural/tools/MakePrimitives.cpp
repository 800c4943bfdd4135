// Writes the editor's primitive shapes as FBX models, one file per shape, into the folder given as the only
// argument. Each file holds a root node with one child named after the shape; the child carries the shape's one
// mesh with one material, "BaseWhite".
#include "Libraries/Procedural/Shapes.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace
{
constexpr float halfPi = 1.57079632679489661923f;

struct Primitive
{
    const char* name;
    std::function<Procedural::Mesh()> make;
    float nodeRotationX; // radians about X in the node's transform; the mesh is turned back by the same angle
};

aiMesh* toAssimp(const Procedural::Mesh& source, const std::string& name)
{
    auto* mesh = new aiMesh();
    mesh->mName = name;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mMaterialIndex = 0;
    mesh->mNumVertices = static_cast<unsigned>(source.positions.size());
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    mesh->mNumUVComponents[0] = 2;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
    {
        const Procedural::Vec3& p = source.positions[v];
        const Procedural::Vec3& n = source.normals[v];
        mesh->mVertices[v] = {p.x, p.y, p.z};
        mesh->mNormals[v] = {n.x, n.y, n.z};
        mesh->mTextureCoords[0][v] = {source.uvs[v].x, source.uvs[v].y, 0.0f};
    }
    mesh->mNumFaces = static_cast<unsigned>(source.triangleCount());
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
    {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        for (unsigned corner = 0; corner < 3; ++corner)
            face.mIndices[corner] = source.indices[f * 3 + corner];
    }
    return mesh;
}

std::unique_ptr<aiScene> makeScene(const Primitive& primitive)
{
    Procedural::Mesh mesh = primitive.make();
    Procedural::rotateAboutX(mesh, -primitive.nodeRotationX);

    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("RootNode");
    auto* node = new aiNode(primitive.name);
    aiMatrix4x4::RotationX(primitive.nodeRotationX, node->mTransformation);
    node->mNumMeshes = 1;
    node->mMeshes = new unsigned[1]{0};
    scene->mRootNode->addChildren(1, &node);

    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { toAssimp(mesh, primitive.name) };

    auto* material = new aiMaterial();
    const aiString materialName("BaseWhite");
    material->AddProperty(&materialName, AI_MATKEY_NAME);
    const aiColor3D white(1.0f, 1.0f, 1.0f);
    material->AddProperty(&white, 1, AI_MATKEY_COLOR_DIFFUSE);
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { material };
    return scene;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakePrimitives <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
    {
        std::fprintf(stderr, "MakePrimitives: cannot create %s: %s\n", folder.c_str(), failure.message().c_str());
        return 1;
    }

    // The cylinder is stored lying along Z with its node turned -90 degrees about X, the way models authored with
    // Z up arrive; the node's turn stands it up along Y again. The other shapes are stored upright and unturned.
    const Primitive primitives[] = {
        {"Cube", [] { return Procedural::makeBox(); }, 0.0f},
        {"Sphere", [] { return Procedural::makeSphere(); }, 0.0f},
        {"Plane", [] { return Procedural::makePlane(); }, 0.0f},
        {"Capsule", [] { return Procedural::makeCapsule(); }, 0.0f},
        {"Cylinder", [] { return Procedural::makeCylinder(); }, -halfPi},
        {"Pyramid", [] { return Procedural::makePyramid(); }, 0.0f},
        {"Cone", [] { return Procedural::makeCone(); }, 0.0f},
        {"Tube", [] { return Procedural::makeTube(); }, 0.0f},
        {"Torus", [] { return Procedural::makeTorus(); }, 0.0f},
        {"Teapot", [] { return Procedural::makeTeapot(); }, 0.0f},
    };

    // ASCII FBX: Assimp 5.2 cannot read back the binary FBX its own exporter writes ("block offset is out of
    // range"), and the engine imports models through Assimp.
    Assimp::Exporter exporter;
    for (const Primitive& primitive : primitives)
    {
        const std::unique_ptr<aiScene> scene = makeScene(primitive);
        const std::string path = (folder / (std::string(primitive.name) + ".fbx")).string();
        if (exporter.Export(scene.get(), "fbxa", path) != aiReturn_SUCCESS)
        {
            std::fprintf(stderr, "MakePrimitives: cannot write %s: %s\n", path.c_str(), exporter.GetErrorString());
            return 1;
        }
    }
    return 0;
}
