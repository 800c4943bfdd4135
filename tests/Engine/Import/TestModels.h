#pragma once

// Models the import tests write themselves through Assimp's exporters: a unit cube on the node "Cube" under the
// root "Root", one mesh with one material, and a one-second animation that moves the cube.

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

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
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial};
    const aiString materialName("CubeMaterial");
    const aiString texture("textures/cube.png");
    scene->mMaterials[0]->AddProperty(&materialName, AI_MATKEY_NAME);
    scene->mMaterials[0]->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));

    aiMesh* mesh = new aiMesh;
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1]{mesh};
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
        animation->mChannels = new aiNodeAnim*[1]{new aiNodeAnim};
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
        scene->mAnimations = new aiAnimation*[1]{animation};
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
    mesh->mBones = new aiBone*[1]{skin};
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
