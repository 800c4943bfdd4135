// Times one step of the physics world (1/60 s, one substep) holding 1,000 and 10,000 rigid bodies built the way the
// runtime mode's loader builds them: unit boxes in stacked layers over a static ground box, dropped a little apart
// so that they fall, land and pile up while the steps are timed. Prints the build time and the mean, median and
// slowest step in milliseconds for each count. Then times making a mesh collider convex (its inspector toggle) on
// entities of 10,000 and 40,000 vertices.
//   PhysicsBench [steps]   (default 300 steps, 5 simulated seconds)

#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/Engine/SpiralBall.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>

#include <btBulletDynamicsCommon.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

GameObject* boxNode(const std::string& name, const Ogre::Vector3& position, const Ogre::Vector3& halfExtents,
                    float mass, bool isStatic)
{
    auto* node = asGameObject(engine.sceneManager->getRootSceneNode()->createChildSceneNode(name, position));
    auto* collider = new BoxCollider(node);
    collider->setSize(halfExtents);
    node->addComponent(collider);
    auto* body = new RigidBody(node);
    body->setMass(mass);
    body->isStatic = isStatic;
    node->addComponent(body);
    return node;
}

void run(int count, int steps)
{
    const int layers = 10;
    const int side = static_cast<int>(std::ceil(std::sqrt(count / static_cast<double>(layers))));
    const float spacing = 1.5f; // metres between box centres within a layer
    const float extent = side * spacing;

    const Clock::time_point buildStart = Clock::now();
    boxNode("Ground", Ogre::Vector3(0, -0.5f, 0), Ogre::Vector3(extent, 0.5f, extent), 0.0f, true);
    for (int index = 0; index < count; ++index)
    {
        const int layer = index / (side * side);
        const int row = index / side % side;
        const int column = index % side;
        // Every other layer is shifted by half a box, so the boxes land on edges and tumble.
        const float shift = layer % 2 ? 0.5f : 0.0f;
        const Ogre::Vector3 position((column - side / 2) * spacing + shift, 1.0f + layer * 1.2f,
                                     (row - side / 2) * spacing + shift);
        boxNode("Box_" + std::to_string(index), position, Ogre::Vector3(0.5f), 1.0f, false);
    }
    engine.physicsManager->initAllRigidBodies();
    const double buildMs = millisecondsSince(buildStart);

    btDiscreteDynamicsWorld* world = engine.physicsManager->dynamicsWorld;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(steps));
    for (int step = 0; step < steps; ++step)
    {
        const Clock::time_point start = Clock::now();
        world->stepSimulation(1.0f / 60.0f, 0);
        times.push_back(millisecondsSince(start));
    }
    double total = 0.0;
    for (double time : times)
        total += time;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%6d bodies: build %8.1f ms, step mean %8.3f ms, median %8.3f ms, slowest %8.3f ms (%d steps, "
                "%d collision objects)\n",
                count, buildMs, total / steps, sorted[sorted.size() / 2], sorted.back(), steps,
                world->getNumCollisionObjects());
    std::fflush(stdout);

    const Clock::time_point clearStart = Clock::now();
    engine.clearScene(engine.sceneManager);
    std::printf("%6d bodies: scene cleared in %.1f ms\n", count, millisecondsSince(clearStart));
}

// Times making a mesh collider convex, as its inspector toggle does, on a ball of `count` vertices.
void convexCollider(int count)
{
    const std::string name = "Ball_" + std::to_string(count);
    Ogre::MeshPtr mesh = spiralBall(*engine.sceneManager, name, count, 0.0f);
    auto* node = asGameObject(engine.sceneManager->getRootSceneNode()->createChildSceneNode(name));
    node->attachObject(engine.sceneManager->createEntity(name, mesh));
    auto* collider = new MeshCollider(node);
    node->addComponent(collider);

    const Clock::time_point start = Clock::now();
    collider->setConvex(true);
    std::printf("%6d vertices: convex mesh collider built in %.1f ms\n", count, millisecondsSince(start));
    std::fflush(stdout);
    engine.clearScene(engine.sceneManager);
}
}

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const std::string project =
        (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("physics-bench-%%%%%%/")).string();
    int result = 0;
    {
        EngineTestHost host(project);
        if (!host.start())
        {
            std::fprintf(stderr, "PhysicsBench: the engine does not start: %s\n", host.error.c_str());
            result = 1;
        }
        else
        {
            engine.runMode = Engine::RuntimeMode;
            for (int count : {1000, 10000})
                run(count, steps);
            for (int count : {10000, 40000})
                convexCollider(count);
            engine.runMode = Engine::EditorMode;
        }
    }
    boost::filesystem::remove_all(project);
    return result;
}
