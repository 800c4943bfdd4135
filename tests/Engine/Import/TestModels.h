#pragma once

// Models the import tests write themselves through Assimp's exporters: a unit cube on the node "Cube" under the
// root "Root", one mesh with one material, and a one-second animation that moves the cube.

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace TestModels
{
// The cube's rest pose relative to "Root".
inline aiMatrix4x4 cubeTransform()
{
    aiMatrix4x4 rotation, translation, scaling;
    aiMatrix4x4::RotationY(float(AI_MATH_HALF_PI), rotation);
    aiMatrix4x4::Translation(aiVector3D(1.0f, 2.0f, 3.0f), translation);
    aiMatrix4x4::Scaling(aiVector3D(2.0f, 2.0f, 2.0f), scaling);
    return translation * rotation * scaling;
}

// `quads`: faces of four corners (for formats that keep polygons), else two triangles per side.
inline std::unique_ptr<aiScene> cubeScene(bool quads, bool animated)
{
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("Root");
    aiNode* cube = new aiNode("Cube");
    cube->mTransformation = cubeTransform();
    cube->mNumMeshes = 1;
    cube->mMeshes = new unsigned[1]{0};
    scene->mRootNode->addChildren(1, &cube);

    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial };
    const aiString materialName("CubeMaterial");
    const aiString texture("textures/cube.png");
    scene->mMaterials[0]->AddProperty(&materialName, AI_MATKEY_NAME);
    scene->mMaterials[0]->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));

    aiMesh* mesh = new aiMesh;
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { mesh };
    mesh->mName = "CubeMesh";
    mesh->mMaterialIndex = 0;
    mesh->mNumVertices = 24;
    mesh->mVertices = new aiVector3D[24];
    mesh->mNormals = new aiVector3D[24];
    mesh->mTextureCoords[0] = new aiVector3D[24];
    mesh->mNumUVComponents[0] = 2;
    // Each side: its normal axis and sign; its corners span the two other axes.
    for (unsigned side = 0; side < 6; ++side)
    {
        const unsigned axis = side / 2;
        const float sign = side % 2 ? -1.0f : 1.0f;
        const unsigned u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (unsigned c = 0; c < 4; ++c)
        {
            aiVector3D position, normal;
            position[axis] = 0.5f * sign;
            position[u] = corners[c][sign > 0 ? 0 : 1]; // swapped on the far side to keep the winding outward
            position[v] = corners[c][sign > 0 ? 1 : 0];
            normal[axis] = sign;
            mesh->mVertices[side * 4 + c] = position;
            mesh->mNormals[side * 4 + c] = normal;
            mesh->mTextureCoords[0][side * 4 + c] = aiVector3D(corners[c][0] + 0.5f, corners[c][1] + 0.5f, 0.0f);
        }
    }
    mesh->mPrimitiveTypes = quads ? aiPrimitiveType_POLYGON : aiPrimitiveType_TRIANGLE;
    mesh->mNumFaces = quads ? 6 : 12;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned side = 0; side < 6; ++side)
    {
        const unsigned b = side * 4;
        if (quads)
        {
            mesh->mFaces[side].mNumIndices = 4;
            mesh->mFaces[side].mIndices = new unsigned[4]{b, b + 1, b + 2, b + 3};
            continue;
        }
        mesh->mFaces[side * 2].mNumIndices = 3;
        mesh->mFaces[side * 2].mIndices = new unsigned[3]{b, b + 1, b + 2};
        mesh->mFaces[side * 2 + 1].mNumIndices = 3;
        mesh->mFaces[side * 2 + 1].mIndices = new unsigned[3]{b, b + 2, b + 3};
    }

    if (animated)
    {
        aiAnimation* animation = new aiAnimation;
        animation->mName = "Move";
        animation->mTicksPerSecond = 30.0;
        animation->mDuration = 30.0;
        animation->mNumChannels = 1;
        animation->mChannels = new aiNodeAnim* [1] { new aiNodeAnim };
        aiNodeAnim& channel = *animation->mChannels[0];
        channel.mNodeName = "Cube";
        channel.mNumPositionKeys = 2;
        channel.mPositionKeys = new aiVectorKey[2]{aiVectorKey(0.0, aiVector3D(1.0f, 2.0f, 3.0f)),
                                                   aiVectorKey(30.0, aiVector3D(1.0f, 6.0f, 3.0f))};
        channel.mNumRotationKeys = 1;
        channel.mRotationKeys = new aiQuatKey[1]{aiQuatKey(0.0, aiQuaternion(aiVector3D(0, 1, 0), AI_MATH_HALF_PI))};
        channel.mNumScalingKeys = 1;
        channel.mScalingKeys = new aiVectorKey[1]{aiVectorKey(0.0, aiVector3D(2.0f, 2.0f, 2.0f))};
        scene->mNumAnimations = 1;
        scene->mAnimations = new aiAnimation* [1] { animation };
    }
    return scene;
}

// The cube on "Body" skinned to the node "Bone" beside it: the lower four corners of the +x side at weight 1,
// the upper four at 0.5.
inline std::unique_ptr<aiScene> skinnedCubeScene()
{
    std::unique_ptr<aiScene> scene = cubeScene(false, false);
    scene->mRootNode->mChildren[0]->mName = "Body";
    aiNode* bone = new aiNode("Bone");
    aiMatrix4x4::Translation(aiVector3D(0.0f, 1.0f, 0.0f), bone->mTransformation);
    scene->mRootNode->addChildren(1, &bone);
    aiMesh* mesh = scene->mMeshes[0];
    aiBone* skin = new aiBone;
    skin->mName = "Bone";
    aiMatrix4x4::Translation(aiVector3D(0.0f, -1.0f, 0.0f), skin->mOffsetMatrix);
    skin->mNumWeights = 4;
    skin->mWeights = new aiVertexWeight[4]{{0, 1.0f}, {1, 1.0f}, {2, 0.5f}, {3, 0.5f}};
    mesh->mNumBones = 1;
    mesh->mBones = new aiBone* [1] { skin };
    return scene;
}

// A flat square of side x side unit quads on the node "Ground", two triangles each, every triangle with corners of
// its own (as most files store them); UVs span the square once. Corner 3t + c of the mesh is `gridCorner(side, t, c)`.
inline aiVector3D gridCorner(unsigned side, unsigned triangle, unsigned corner)
{
    const unsigned quad = triangle / 2, x = quad % side, z = quad / side;
    const unsigned offsets[2][3][2] = {{{0, 0}, {0, 1}, {1, 0}}, {{1, 0}, {0, 1}, {1, 1}}};
    const unsigned* at = offsets[triangle % 2][corner];
    return aiVector3D(float(x + at[0]), 0.0f, float(z + at[1]));
}

inline std::unique_ptr<aiScene> flatGridScene(unsigned side)
{
    std::unique_ptr<aiScene> scene = cubeScene(false, false);
    aiNode* ground = scene->mRootNode->mChildren[0];
    ground->mName = "Ground";
    ground->mTransformation = aiMatrix4x4();
    aiMesh* mesh = scene->mMeshes[0];
    delete[] mesh->mVertices;
    delete[] mesh->mNormals;
    delete[] mesh->mTextureCoords[0];
    delete[] mesh->mFaces;
    mesh->mNormals = nullptr;
    const unsigned triangles = side * side * 2;
    mesh->mNumVertices = triangles * 3;
    mesh->mVertices = new aiVector3D[triangles * 3];
    mesh->mTextureCoords[0] = new aiVector3D[triangles * 3];
    mesh->mNumFaces = triangles;
    mesh->mFaces = new aiFace[triangles];
    for (unsigned t = 0; t < triangles; ++t)
    {
        for (unsigned c = 0; c < 3; ++c)
        {
            const aiVector3D corner = gridCorner(side, t, c);
            mesh->mVertices[t * 3 + c] = corner;
            mesh->mTextureCoords[0][t * 3 + c] = aiVector3D(corner.x / side, corner.z / side, 0.0f);
        }
        mesh->mFaces[t].mNumIndices = 3;
        mesh->mFaces[t].mIndices = new unsigned[3]{t * 3, t * 3 + 1, t * 3 + 2};
    }
    return scene;
}

// The cube four times under "Root", each node with a mesh of its own: "Left" and "Right" the same cube in two
// places, "Large" with every vertex twice as far out, "Other" the same cube with the material "OtherMaterial".
inline std::unique_ptr<aiScene> repeatedCubeScene()
{
    std::unique_ptr<aiScene> scene = cubeScene(false, false);
    const aiMesh& cube = *scene->mMeshes[0];
    const char* names[] = {"Left", "Right", "Large", "Other"};
    aiMesh** meshes = new aiMesh*[4];
    aiNode* nodes[4];
    for (unsigned i = 0; i < 4; ++i)
    {
        aiMesh* mesh = meshes[i] = new aiMesh;
        mesh->mName = std::string(names[i]) + "Mesh";
        mesh->mMaterialIndex = i == 3 ? 1 : 0;
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mNumVertices = cube.mNumVertices;
        mesh->mVertices = new aiVector3D[cube.mNumVertices];
        mesh->mNormals = new aiVector3D[cube.mNumVertices];
        mesh->mTextureCoords[0] = new aiVector3D[cube.mNumVertices];
        mesh->mNumUVComponents[0] = 2;
        for (unsigned v = 0; v < cube.mNumVertices; ++v)
        {
            mesh->mVertices[v] = cube.mVertices[v] * (i == 2 ? 2.0f : 1.0f);
            mesh->mNormals[v] = cube.mNormals[v];
            mesh->mTextureCoords[0][v] = cube.mTextureCoords[0][v];
        }
        mesh->mNumFaces = cube.mNumFaces;
        mesh->mFaces = new aiFace[cube.mNumFaces];
        for (unsigned f = 0; f < cube.mNumFaces; ++f)
        {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices = new unsigned[3];
            std::memcpy(mesh->mFaces[f].mIndices, cube.mFaces[f].mIndices, 3 * sizeof(unsigned));
        }
        nodes[i] = new aiNode(names[i]);
        nodes[i]->mNumMeshes = 1;
        nodes[i]->mMeshes = new unsigned[1]{i};
        aiMatrix4x4::Translation(aiVector3D(3.0f * i, 0.0f, 0.0f), nodes[i]->mTransformation);
    }
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        delete scene->mMeshes[i];
    delete[] scene->mMeshes;
    scene->mMeshes = meshes;
    scene->mNumMeshes = 4;
    aiNode* root = scene->mRootNode;
    delete root->mChildren[0];
    delete[] root->mChildren;
    root->mChildren = nullptr;
    root->mNumChildren = 0;
    root->addChildren(4, nodes);

    aiMaterial** materials = new aiMaterial* [2] { scene->mMaterials[0], new aiMaterial };
    delete[] scene->mMaterials;
    scene->mMaterials = materials;
    scene->mNumMaterials = 2;
    const aiString other("OtherMaterial");
    scene->mMaterials[1]->AddProperty(&other, AI_MATKEY_NAME);
    return scene;
}

// Two flat grids of `side` x `side` quads side by side, "First" and "Second", alike but for the texture
// coordinate of one inner point of the second: built meshes of the same size that differ only inside.
inline std::unique_ptr<aiScene> twoGridScene(unsigned side)
{
    std::unique_ptr<aiScene> scene = flatGridScene(side);
    aiMesh* first = scene->mMeshes[0];
    aiMesh* second = new aiMesh;
    second->mName = "SecondMesh";
    second->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    second->mNumVertices = first->mNumVertices;
    second->mVertices = new aiVector3D[first->mNumVertices];
    second->mTextureCoords[0] = new aiVector3D[first->mNumVertices];
    second->mNumUVComponents[0] = 2;
    const aiVector3D inner(float(side / 4), 0.0f, float(side / 4));
    for (unsigned v = 0; v < first->mNumVertices; ++v)
    {
        second->mVertices[v] = first->mVertices[v];
        second->mTextureCoords[0][v] = first->mTextureCoords[0][v];
        if (first->mVertices[v] == inner)
            second->mTextureCoords[0][v] += aiVector3D(0.01f, 0.0f, 0.0f);
    }
    second->mNumFaces = first->mNumFaces;
    second->mFaces = new aiFace[first->mNumFaces];
    for (unsigned f = 0; f < first->mNumFaces; ++f)
    {
        second->mFaces[f].mNumIndices = 3;
        second->mFaces[f].mIndices = new unsigned[3];
        std::memcpy(second->mFaces[f].mIndices, first->mFaces[f].mIndices, 3 * sizeof(unsigned));
    }
    aiMesh** meshes = new aiMesh* [2] { first, second };
    delete[] scene->mMeshes;
    scene->mMeshes = meshes;
    scene->mNumMeshes = 2;
    scene->mRootNode->mChildren[0]->mName = "First";
    aiNode* node = new aiNode("Second");
    node->mNumMeshes = 1;
    node->mMeshes = new unsigned[1]{1};
    aiMatrix4x4::Translation(aiVector3D(float(side) + 1.0f, 0.0f, 0.0f), node->mTransformation);
    scene->mRootNode->addChildren(1, &node);
    return scene;
}

// The bytes of the scene in one of Assimp's export formats ("glb2", "fbxa", ...).
inline std::string exportScene(const aiScene& scene, const char* format)
{
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, format);
    if (!blob)
        throw std::runtime_error(std::string("export failed: ") + exporter.GetErrorString());
    return std::string(static_cast<const char*>(blob->data), blob->size);
}

// Two materials on one node: the first three sides "Red", the others "Blue" (a model reader splits them into
// one mesh per material).
inline std::unique_ptr<aiScene> twoMaterialCubeScene()
{
    std::unique_ptr<aiScene> scene = cubeScene(false, false);
    aiMesh* whole = scene->mMeshes[0];
    aiMesh* second = new aiMesh;
    second->mName = "CubeBlue";
    second->mMaterialIndex = 1;
    second->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    second->mNumVertices = 12;
    second->mVertices = new aiVector3D[12];
    second->mNormals = new aiVector3D[12];
    second->mTextureCoords[0] = new aiVector3D[12];
    second->mNumUVComponents[0] = 2;
    for (unsigned v = 0; v < 12; ++v)
    {
        second->mVertices[v] = whole->mVertices[12 + v];
        second->mNormals[v] = whole->mNormals[12 + v];
        second->mTextureCoords[0][v] = whole->mTextureCoords[0][12 + v];
    }
    second->mNumFaces = 6;
    second->mFaces = new aiFace[6];
    for (unsigned f = 0; f < 6; ++f)
    {
        second->mFaces[f].mNumIndices = 3;
        second->mFaces[f].mIndices = new unsigned[3];
        for (unsigned c = 0; c < 3; ++c)
            second->mFaces[f].mIndices[c] = whole->mFaces[6 + f].mIndices[c] - 12;
    }
    whole->mNumFaces = 6; // the first three sides stay; Assimp's destructor frees all twelve faces' arrays
    for (unsigned f = 6; f < 12; ++f)
    {
        delete[] whole->mFaces[f].mIndices;
        whole->mFaces[f].mIndices = nullptr;
    }
    scene->mMeshes[0]->mName = "CubeRed";
    aiMesh** meshes = new aiMesh* [2] { whole, second };
    delete[] scene->mMeshes;
    scene->mMeshes = meshes;
    scene->mNumMeshes = 2;
    aiNode* cube = scene->mRootNode->mChildren[0];
    delete[] cube->mMeshes;
    cube->mMeshes = new unsigned[2]{0, 1};
    cube->mNumMeshes = 2;

    aiMaterial** materials = new aiMaterial* [2] { scene->mMaterials[0], new aiMaterial };
    delete[] scene->mMaterials;
    scene->mMaterials = materials;
    scene->mNumMaterials = 2;
    const aiString red("Red"), blue("Materials/Blue"), texture("C:\\art\\blue.tif");
    scene->mMaterials[0]->RemoveProperty(AI_MATKEY_NAME);
    scene->mMaterials[0]->AddProperty(&red, AI_MATKEY_NAME);
    scene->mMaterials[1]->AddProperty(&blue, AI_MATKEY_NAME);
    scene->mMaterials[1]->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    return scene;
}

// The skinned cube with a take "Walk" that lifts the bone by 3 over one second, from `start` seconds on. The keys
// are written in seconds: this Assimp's FBX writer takes key times as seconds whatever the tick rate.
inline std::unique_ptr<aiScene> walkingScene(double start = 0.0)
{
    std::unique_ptr<aiScene> scene = skinnedCubeScene();
    aiAnimation* animation = new aiAnimation;
    animation->mName = "Walk";
    animation->mTicksPerSecond = 1.0;
    animation->mDuration = start + 1.0;
    animation->mNumChannels = 1;
    animation->mChannels = new aiNodeAnim* [1] { new aiNodeAnim };
    aiNodeAnim& channel = *animation->mChannels[0];
    channel.mNodeName = "Bone";
    channel.mNumPositionKeys = 2;
    channel.mPositionKeys = new aiVectorKey[2]{aiVectorKey(start, aiVector3D(0.0f, 1.0f, 0.0f)),
                                               aiVectorKey(start + 1.0, aiVector3D(0.0f, 4.0f, 0.0f))};
    channel.mNumRotationKeys = 1;
    channel.mRotationKeys = new aiQuatKey[1]{aiQuatKey(start, aiQuaternion())};
    channel.mNumScalingKeys = 1;
    channel.mScalingKeys = new aiVectorKey[1]{aiVectorKey(start, aiVector3D(1.0f, 1.0f, 1.0f))};
    scene->mNumAnimations = 1;
    scene->mAnimations = new aiAnimation* [1] { animation };
    return scene;
}

// This Assimp's binary FBX writer leaves out the empty record that must close every list of child records,
// so its reader refuses the file. Rewrites the record tree (64-bit offsets, FBX 7500) with those records.
inline std::string closeBinaryFbxLists(const std::string& bytes)
{
    const size_t headerSize = 27;
    std::string out = bytes.substr(0, headerSize);
    auto u64 = [&](size_t at)
    {
        uint64_t value;
        std::memcpy(&value, bytes.data() + at, 8);
        return value;
    };
    auto put = [&](size_t at, uint64_t value) { std::memcpy(&out[at], &value, 8); };
    // Copies the record at `at` (ending at its stored end offset) and returns where it ends in the input.
    std::function<size_t(size_t)> copyRecord = [&](size_t at) -> size_t
    {
        const uint64_t end = u64(at);
        const uint64_t propertiesLength = u64(at + 16);
        const size_t nameLength = static_cast<unsigned char>(bytes[at + 24]);
        const size_t headerEnd = at + 25 + nameLength + propertiesLength;
        const size_t start = out.size();
        out.append(bytes, at, headerEnd - at);
        bool children = false;
        for (size_t cursor = headerEnd; cursor < end;)
        {
            if (u64(cursor) == 0) // the writer did close this list
                break;
            cursor = copyRecord(cursor);
            children = true;
        }
        if (children)
            out.append(25, '\0');
        put(start, out.size());
        return end;
    };
    size_t cursor = headerSize;
    while (cursor + 25 <= bytes.size() && u64(cursor) != 0)
        cursor = copyRecord(cursor);
    out.append(bytes, cursor, std::string::npos);
    return out;
}

// A scene as binary FBX that this Assimp reads back.
inline std::string binaryFbx(const aiScene& scene)
{
    return closeBinaryFbxLists(exportScene(scene, "fbx"));
}

// The animated cube as binary glTF 2.0.
inline std::string animatedCubeGlb()
{
    return exportScene(*cubeScene(false, true), "glb2");
}

// The cube with four-cornered sides as ASCII FBX (this Assimp's binary FBX writer makes files it cannot read).
inline std::string quadCubeFbx()
{
    return exportScene(*cubeScene(true, false), "fbxa");
}
}
