// Imports six generated models (a grid of about 1 M triangles, 2,000 identical cubes of 12 triangles placed by
// their nodes, 2,000 cubes that differ in their vertices, a rig of 120 bones with a clip of 390 frames, about
// 94,000 animation keys, a single cube, and a cube skinned to one bone with a one-second clip) and prints, per
// model, the cold instantiation (reads the file, converts, writes the caches), the warm one (a fresh resource with
// the caches in place; the median of several, each a new resource, and their fastest), a second open of that same
// resource in the same process ("again"), Assimp reading the same file with no post-processing in the same run,
// their ratios, the peak resident memory of each step and the resident memory that the cold one adds and keeps.
//   ModelImportBench [--write FOLDER] [model name part]
// A name part keeps only the models whose name holds it (for a profile); --write also leaves each model file in
// FOLDER, so that a peer can import the very same files (bench/model-import-comparison).

#include "Engine/Import/FBXScene.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/TestModels.h"
#include "Engine/Services/Engine.h"
#include "Platform/ChildProcess.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneNode.h>
#include <OgreSkeletonManager.h>

#include <algorithm>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{
aiScene* emptyScene(unsigned meshes)
{
    auto* scene = new aiScene;
    scene->mRootNode = new aiNode("Root");
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial };
    const aiString materialName("Ground");
    scene->mMaterials[0]->AddProperty(&materialName, AI_MATKEY_NAME);
    scene->mNumMeshes = meshes;
    scene->mMeshes = new aiMesh*[meshes];
    return scene;
}

aiNode* meshNode(const std::string& name, unsigned mesh)
{
    aiNode* node = new aiNode(name);
    node->mNumMeshes = 1;
    node->mMeshes = new unsigned[1]{mesh};
    return node;
}

// side x side quads, two triangles each, every triangle with its own three corners (as models are stored).
std::unique_ptr<aiScene> grid(unsigned side)
{
    std::unique_ptr<aiScene> scene(emptyScene(1));
    aiNode* node = meshNode("Ground", 0);
    scene->mRootNode->addChildren(1, &node);
    const unsigned triangles = side * side * 2;
    aiMesh* mesh = scene->mMeshes[0] = new aiMesh;
    mesh->mName = "Ground";
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = triangles * 3;
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = triangles;
    mesh->mFaces = new aiFace[triangles];
    auto point = [side](unsigned x, unsigned z)
    {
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
    return scene;
}

// A cube of 12 triangles (24 corners) centred on `centre`.
aiMesh* cube(const std::string& name, const aiVector3D& centre, float size)
{
    std::unique_ptr<aiScene> model = TestModels::cubeScene(false, false);
    aiMesh* mesh = model->mMeshes[0];
    model->mMeshes[0] = nullptr;
    model->mNumMeshes = 0;
    mesh->mName = name;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        mesh->mVertices[v] = centre + mesh->mVertices[v] * size;
    return mesh;
}

// `count` cubes in rows of 50: the same cube placed by each node's transform (as a model repeats a prop), or with
// the offset in its own vertices, so that every mesh differs.
std::unique_ptr<aiScene> manyObjects(unsigned count, bool identical)
{
    std::unique_ptr<aiScene> scene(emptyScene(count));
    std::vector<aiNode*> nodes;
    for (unsigned i = 0; i < count; ++i)
    {
        const std::string name = "Object" + std::to_string(i);
        const aiVector3D centre(float(i % 50), 0.0f, float(i / 50));
        scene->mMeshes[i] = cube(name, identical ? aiVector3D() : centre, 0.5f);
        nodes.push_back(meshNode(name, i));
        if (identical)
            aiMatrix4x4::Translation(centre, nodes.back()->mTransformation);
    }
    scene->mRootNode->addChildren(count, nodes.data());
    return scene;
}

// A chain of `bones` bones, each one unit above its parent, and one mesh of a cube per bone skinned to it, with a
// clip of `frames` frames (at 30 a second) that sways every bone.
std::unique_ptr<aiScene> rig(unsigned bones, unsigned frames)
{
    const double seconds = frames / 30.0; // this Assimp's FBX writer takes key times as seconds
    std::unique_ptr<aiScene> scene(emptyScene(1));
    aiMesh* mesh = scene->mMeshes[0] = new aiMesh;
    mesh->mName = "Body";
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = bones * 24;
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    mesh->mNumFaces = bones * 12;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    mesh->mNumBones = bones;
    mesh->mBones = new aiBone*[bones];
    aiNode* body = meshNode("Body", 0);
    scene->mRootNode->addChildren(1, &body);
    aiNode* parent = scene->mRootNode;
    auto* animation = new aiAnimation;
    animation->mName = "Sway";
    animation->mTicksPerSecond = 1.0;
    animation->mDuration = seconds;
    animation->mNumChannels = bones;
    animation->mChannels = new aiNodeAnim*[bones];
    for (unsigned b = 0; b < bones; ++b)
    {
        const std::string name = "Bone" + std::to_string(b);
        aiMesh* piece = cube(name, aiVector3D(0.0f, float(b), 0.0f), 0.4f);
        for (unsigned v = 0; v < 24; ++v)
        {
            mesh->mVertices[b * 24 + v] = piece->mVertices[v];
            mesh->mNormals[b * 24 + v] = piece->mNormals[v];
        }
        for (unsigned f = 0; f < 12; ++f)
        {
            aiFace& face = mesh->mFaces[b * 12 + f];
            face.mNumIndices = 3;
            face.mIndices = new unsigned[3];
            for (unsigned c = 0; c < 3; ++c)
                face.mIndices[c] = piece->mFaces[f].mIndices[c] + b * 24;
        }
        delete piece;

        aiNode* bone = new aiNode(name);
        aiMatrix4x4::Translation(aiVector3D(0.0f, b == 0 ? 0.0f : 1.0f, 0.0f), bone->mTransformation);
        parent->addChildren(1, &bone);
        parent = bone;

        auto* skin = mesh->mBones[b] = new aiBone;
        skin->mName = name;
        aiMatrix4x4::Translation(aiVector3D(0.0f, -float(b), 0.0f), skin->mOffsetMatrix);
        skin->mNumWeights = 24;
        skin->mWeights = new aiVertexWeight[24];
        for (unsigned v = 0; v < 24; ++v)
            skin->mWeights[v] = aiVertexWeight(b * 24 + v, 1.0f);

        auto* channel = animation->mChannels[b] = new aiNodeAnim;
        channel->mNodeName = name;
        const aiVector3D rest(0.0f, b == 0 ? 0.0f : 1.0f, 0.0f);
        channel->mNumPositionKeys = 1;
        channel->mPositionKeys = new aiVectorKey[1]{aiVectorKey(0.0, rest)};
        channel->mNumRotationKeys = 2;
        channel->mRotationKeys = new aiQuatKey[2]{aiQuatKey(0.0, aiQuaternion()),
                                                  aiQuatKey(seconds, aiQuaternion(aiVector3D(0, 0, 1), 0.05f))};
        channel->mNumScalingKeys = 1;
        channel->mScalingKeys = new aiVectorKey[1]{aiVectorKey(0.0, aiVector3D(1.0f, 1.0f, 1.0f))};
    }
    scene->mNumAnimations = 1;
    scene->mAnimations = new aiAnimation* [1] { animation };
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

// A figure of /proc/self/status ("VmHWM:" the peak resident memory since the last reset, "VmRSS:" the resident
// memory now), in MB.
double statusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return -1.0;
}

double peakMegabytes()
{
    return statusMegabytes("VmHWM:");
}

// Starts a new peak at the memory resident now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double timed(const std::function<bool()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    const bool done = step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return done ? seconds : -1.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

// Seconds of the model's instantiation, -1 when it failed. The instance is destroyed after the clock stops: the
// user's action is placing the model, and a peer's figure does not free its instance either.
double instantiation(const FBXScenePtr& model)
{
    Ogre::SceneNode* root = nullptr;
    const double seconds = timed(
        [&]
        {
            root = model->instantiate("", -1);
            return root != nullptr;
        });
    if (root)
        engine.destroySceneNode(root);
    return seconds;
}
}

// The editor started again on a project whose caches are in place: the model's first instantiation in a new
// process, which pays what a process does once (cache files mapped, materials and the first buffers made).
int warmInNewProcess(const std::string& projectPath, const std::string& name, const std::string& path)
{
    EngineTestHost host{projectPath};
    if (!host.startWithResources())
        return 1;
    const double seconds = instantiation(declare(name, path));
    std::printf("first %.6f\n", seconds);
    host.shutdown();
    return seconds < 0 ? 1 : 0;
}

// The median of `runs` new processes' first warm instantiation, in seconds; -1 when one failed.
double firstWarm(const std::string& projectPath, const std::string& name, const std::string& path, int runs)
{
    std::vector<double> firsts;
    for (int run = 0; run < runs; ++run)
    {
        double seconds = -1.0;
        const Platform::ChildProcess::Result result = Platform::ChildProcess::run(
            "/proc/self/exe", {"--warm-in", projectPath, name, path},
            [&](const std::string& line)
            {
                if (line.rfind("first ", 0) == 0)
                    seconds = std::stod(line.substr(6));
            },
            "", std::chrono::minutes(2));
        if (result.exitCode != 0 || seconds < 0)
            return -1.0;
        firsts.push_back(seconds);
    }
    return median(firsts);
}

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--warm-in") == 0)
        return warmInNewProcess(argv[2], argv[3], argv[4]);
    std::string writeFolder, only;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc)
            writeFolder = argv[++i];
        else
            only = argv[i];
    }
    TempFolder project{"model-import-bench"};
    EngineTestHost host{project.path()};
    if (!host.startWithResources())
    {
        std::fprintf(stderr, "ModelImportBench: the engine did not start: %s\n", host.error.c_str());
        return 1;
    }
    struct Model
    {
        const char* name;
        std::function<std::unique_ptr<aiScene>()> make;
        bool animated;
    };
    const Model models[] = {{"Grid1M.fbx", [] { return grid(708); }, false},
                            {"Objects2000.fbx", [] { return manyObjects(2000, true); }, false},
                            {"Distinct2000.fbx", [] { return manyObjects(2000, false); }, false},
                            {"Rig120.fbx", [] { return rig(120, 390); }, true},
                            {"Cube.fbx", [] { return TestModels::cubeScene(false, false); }, false},
                            {"SkinnedWalk.fbx", [] { return TestModels::walkingScene(); }, true}};
    // ORVIK_BENCH_WARM_RUNS and ORVIK_BENCH_PROCESS_RUNS raise the warm runs, for a profile of them.
    auto runs = [](const char* variable, int otherwise)
    {
        const char* asked = std::getenv(variable);
        return asked && std::atoi(asked) > 0 ? std::atoi(asked) : otherwise;
    };
    const int warmRuns = runs("ORVIK_BENCH_WARM_RUNS", 15), processRuns = runs("ORVIK_BENCH_PROCESS_RUNS", 7);
    std::printf("%-16s %9s %9s %9s %9s %9s %9s %10s %10s %11s %10s %10s %10s %10s\n", "model", "cold s", "new ms",
                "warm ms", "warm min", "again ms", "assimp s", "cold/asmp", "cold/warm", "file MB", "cold MB",
                "kept MB", "warm MB", "assimp MB");
    for (const Model& model : models)
    {
        if (!only.empty() && !std::strstr(model.name, only.c_str()))
            continue;
        const std::string name = std::string("Bench/") + model.name;
        // This Assimp's binary FBX writer drops the takes, so the rig goes as ASCII FBX.
        const std::string bytes =
            model.animated ? TestModels::exportScene(*model.make(), "fbxa") : TestModels::binaryFbx(*model.make());
        const std::string path = project.writeFile("Assets/" + name, bytes);
        if (!writeFolder.empty())
            std::ofstream(writeFolder + "/" + model.name, std::ios::binary) << bytes;
        const double fileMegabytes = double(std::ifstream(path, std::ios::ate | std::ios::binary).tellg()) / 1e6;

        resetPeak();
        const double assimp = timed(
            [&]
            {
                Assimp::Importer importer;
                return importer.ReadFile(path, 0) != nullptr;
            });
        const double assimpPeak = peakMegabytes();

        resetPeak();
        const double before = statusMegabytes("VmRSS:");
        FBXScenePtr cold = declare(name, path);
        const double coldSeconds = instantiation(cold);
        const double coldPeak = peakMegabytes();
        // What the model resource keeps once its instance is gone.
        const double kept = statusMegabytes("VmRSS:") - before;
        cold.reset();

        const double newProcess = firstWarm(project.path(), name, path, processRuns);
        resetPeak();
        std::vector<double> warms, agains;
        double warmPeak = 0.0;
        for (int run = 0; run < warmRuns; ++run)
        {
            FBXScenePtr warm = declare(name, path);
            warms.push_back(instantiation(warm));
            if (run == 0)
                warmPeak = peakMegabytes();
            // The model imported already: what its resource kept serves the new instance.
            agains.push_back(instantiation(warm));
            // The next run starts as a new editor would, without this one's meshes and skeleton.
            warm->releaseUnusedMeshes();
            if (Ogre::ResourcePtr skeleton =
                    Ogre::SkeletonManager::getSingleton().getResourceByName(name + "_skeleton", "Assets"))
                Ogre::SkeletonManager::getSingleton().remove(skeleton);
        }
        const double warmSeconds = median(warms), againSeconds = median(agains);
        const double fastestWarm = *std::min_element(warms.begin(), warms.end());

        if (assimp < 0 || coldSeconds < 0 || newProcess < 0 || *std::min_element(warms.begin(), warms.end()) < 0 ||
            *std::min_element(agains.begin(), agains.end()) < 0)
        {
            std::fprintf(stderr, "ModelImportBench: %s did not import\n", name.c_str());
            return 1;
        }
        std::printf("%-16s %9.3f %9.2f %9.2f %9.2f %9.2f %9.3f %10.2f %10.1f %11.2f %10.0f %10.0f %10.0f %10.0f\n",
                    model.name, coldSeconds, newProcess * 1e3, warmSeconds * 1e3, fastestWarm * 1e3, againSeconds * 1e3, assimp,
                    coldSeconds / assimp, coldSeconds / warmSeconds, fileMegabytes, coldPeak, kept, warmPeak,
                    assimpPeak);
        std::fflush(stdout);
        FBXSceneManager::getSingleton().remove(name, "Assets");
    }
    host.shutdown();
    return 0;
}
