// Imports generated models of about 10,000 and 100,000 triangles (a rolling height field as one mesh) and prints
// the time of the first instantiation, which converts the mesh (normals, lightmap coordinates, tangents) and
// writes the model cache, and of an instantiation by a fresh resource that reads the cache instead.
//   ModelImportBench

#include "Engine/Core/Engine.h"
#include "Engine/Import/FBXScene.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/TestModels.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneNode.h>

#include <assimp/scene.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
// side x side quads, two triangles each, every triangle with its own three corners (as models are stored).
std::unique_ptr<aiScene> heightField(unsigned side)
{
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("Root");
    aiNode* node = new aiNode("Ground");
    node->mNumMeshes = 1;
    node->mMeshes = new unsigned[1]{0};
    scene->mRootNode->addChildren(1, &node);
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial};
    const aiString materialName("Ground");
    scene->mMaterials[0]->AddProperty(&materialName, AI_MATKEY_NAME);

    const unsigned triangles = side * side * 2;
    aiMesh* mesh = new aiMesh;
    mesh->mName = "Ground";
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = triangles * 3;
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = triangles;
    mesh->mFaces = new aiFace[triangles];
    auto point = [side](unsigned x, unsigned z) {
        const float u = float(x) / side, v = float(z) / side;
        return aiVector3D(u * 100.0f, 3.0f * std::sin(u * 12.0f) * std::cos(v * 9.0f), v * 100.0f);
    };
    unsigned vertex = 0, face = 0;
    for (unsigned z = 0; z < side; ++z)
        for (unsigned x = 0; x < side; ++x)
        {
            const aiVector3D corners[2][3] = {{point(x, z), point(x, z + 1), point(x + 1, z)},
                                              {point(x + 1, z), point(x, z + 1), point(x + 1, z + 1)}};
            for (const auto& triangle : corners)
            {
                aiFace& out = mesh->mFaces[face++];
                out.mNumIndices = 3;
                out.mIndices = new unsigned[3];
                for (unsigned c = 0; c < 3; ++c)
                {
                    mesh->mVertices[vertex] = triangle[c];
                    mesh->mTextureCoords[0][vertex] = aiVector3D(triangle[c].x / 100.0f, triangle[c].z / 100.0f, 0);
                    out.mIndices[c] = vertex++;
                }
            }
        }
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1]{mesh};
    return scene;
}

FBXScenePtr declare(const std::string& name, const std::string& path)
{
    FBXSceneManager& models = FBXSceneManager::getSingleton();
    if (models.resourceExists(name, "Assets"))
        models.remove(name, "Assets");
    const Ogre::NameValuePairList parameters{{"Path", path}};
    return models.create(name, "Assets", false, nullptr, &parameters);
}

double timeInstantiation(const FBXScenePtr& model)
{
    const auto start = std::chrono::steady_clock::now();
    Ogre::SceneNode* root = model->instantiate("", -1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (root)
        engine.destroySceneNode(root);
    return root ? seconds : -1.0;
}
}

int main()
{
    TempFolder project{"model-import-bench"};
    EngineTestHost host{project.path()};
    if (!host.startWithResources())
    {
        std::fprintf(stderr, "ModelImportBench: the engine did not start: %s\n", host.error.c_str());
        return 1;
    }
    std::printf("%10s %12s %14s %12s %14s\n", "triangles", "first ms", "first tri/s", "cached ms", "cached tri/s");
    for (unsigned side : {71u, 224u})
    {
        const unsigned triangles = side * side * 2;
        const std::string name = "Bench/Ground" + std::to_string(side) + ".fbx";
        const std::string path = project.writeFile("Assets/" + name, TestModels::binaryFbx(*heightField(side)));
        const double first = timeInstantiation(declare(name, path));
        const double cached = timeInstantiation(declare(name, path));
        if (first < 0 || cached < 0)
        {
            std::fprintf(stderr, "ModelImportBench: %s did not import\n", name.c_str());
            return 1;
        }
        std::printf("%10u %12.1f %14.0f %12.1f %14.0f\n", triangles, first * 1000, triangles / first, cached * 1000,
                    triangles / cached);
        std::fflush(stdout);
    }
    host.shutdown();
    return 0;
}
