// Saves and loads scenes of 1,000, 10,000 and 100,000 nodes (half empties, half lights, two components each; half
// of the nodes top-level, half children of them) and prints nodes per second for the load, the save and the
// clearing of the loaded scene. Nodes per second should stay about the same across sizes.
//   SceneFilesBench [nodes]   (one size only, for a profile)

#include "Engine/Services/Engine.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneManager.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
template <class T> void fillNode(T& record, SceneObjectType type, size_t index)
{
    record.objectType = type;
    record.orderIndex = static_cast<int>(index);
    record.name = "Bench_" + std::to_string(index);
    record.alias = record.name;
    record.parentName = index % 2 == 0 ? "Ogre/SceneRoot" : "Bench_" + std::to_string(index - 1);
    record.position = SVector3{static_cast<float>(index % 100), 0.0f, static_cast<float>(index / 100)};
    record.rotation = SQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    record.scale = SVector3{1.0f, 1.0f, 1.0f};
}

SScene benchScene(size_t count)
{
    SScene scene;
    for (size_t index = 0; index < count; ++index)
    {
        if (index % 4 < 2)
        {
            SEmpty empty;
            fillNode(empty, SceneObjectType::Empty, index);
            empty.boxColliders.emplace_back();
            empty.rigidBodies.emplace_back();
            scene.empties.push_back(empty);
        }
        else
        {
            SLight light;
            fillNode(light, SceneObjectType::Light, index);
            light.radius = 10.0f;
            light.parameters = SVector4{0.0f, 0.0f, 0.0f, 0.0f};
            light.sphereColliders.emplace_back();
            light.audioListeners.emplace_back();
            scene.lights.push_back(light);
        }
    }
    return scene;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

int main(int argc, char** argv)
{
    TempFolder project{"scene-files-bench"};
    EngineTestHost host{project.path()};
    if (!host.startWithResources())
    {
        std::fprintf(stderr, "SceneFilesBench: the engine did not start: %s\n", host.error.c_str());
        return 1;
    }
    Ogre::SceneManager* manager = engine.getSceneManager();
    std::printf("%10s %14s %14s %14s %14s\n", "nodes", "load nodes/s", "read nodes/s", "save nodes/s",
                "clear nodes/s");
    std::vector<size_t> counts{1000, 10000, 100000};
    if (argc > 1)
        counts = {static_cast<size_t>(std::stoul(argv[1]))};
    for (size_t count : counts)
    {
        const std::string source = project.filePath("Assets/Bench" + std::to_string(count) + ".scene");
        writeSceneFile(source, benchScene(count));

        auto start = std::chrono::steady_clock::now();
        {
            SScene records;
            readSceneFile(source, records);
        }
        const double read = secondsSince(start);

        start = std::chrono::steady_clock::now();
        SceneSerializer().LoadScene(manager, source);
        const double load = secondsSince(start);

        start = std::chrono::steady_clock::now();
        SceneSerializer().SaveScene(manager, project.filePath("Assets/Saved.scene"));
        const double save = secondsSince(start);

        start = std::chrono::steady_clock::now();
        engine.clearScene(manager);
        const double clear = secondsSince(start);

        std::printf("%10zu %14.0f %14.0f %14.0f %14.0f\n", count, count / load, count / read, count / save,
                    count / clear);
        std::fflush(stdout);
    }
    host.shutdown();
    return 0;
}
