#pragma once

// The scene shape the scene file benches load: half empties, half lights, two components each; half of the nodes
// top-level, half children of the node before them. Godot's side of SceneFilesBench builds the same.

#include "Engine/Scene/SScene.h"

#include <string>

namespace BenchScenes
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

inline SScene lightsAndEmpties(size_t count)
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
}
