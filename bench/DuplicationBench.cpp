// Times duplicating and then destroying a hierarchy of game objects with an object and components on every node,
// for 1,000, 10,000 and 50,000 nodes, and prints milliseconds in total and per node for each size. The time per
// node should stay about the same across sizes.
//   DuplicationBench [--unregistered]
// With --unregistered the nodes carry only the components that no manager keeps a list of, which separates the
// cost of duplication itself from that of the managers' registries.

#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Services/Engine.h"
#include "Engine/GUI/Empty.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Support/Engine/EngineTestHost.h"

#include <OgreSceneManager.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const size_t FAN_OUT = 8; // children per node

// A tree of `count` nodes: an empty object, a rigid body, a box collider and a hinge joint on its parent on
// every node; every eighth node also carries a vehicle whose wheel is its first child, and an obstacle. Without
// `registered` the rigid bodies, vehicles and obstacles are left out.
GameObject* buildHierarchy(Ogre::SceneManager* manager, size_t count, bool registered)
{
    std::vector<GameObject*> nodes;
    nodes.reserve(count);
    for (size_t index = 0; index < count; ++index)
    {
        Ogre::SceneNode* parent = index == 0 ? manager->getRootSceneNode() : nodes[(index - 1) / FAN_OUT];
        const std::string name = "Bench_" + std::to_string(index);
        GameObject* node = asGameObject(parent->createChildSceneNode(name));
        node->attachObject(manager->createMovableObject(name, Empty::MOVABLE_TYPE_NAME));
        if (registered)
        {
            auto* body = new RigidBody(node);
            body->setMass(2.0f);
            node->addComponent(body);
        }
        auto* box = new BoxCollider(node);
        box->setSize(Ogre::Vector3(0.5f));
        node->addComponent(box);
        auto* joint = new HingeJoint(node);
        joint->setConnectedObjectName(parent->getName());
        node->addComponent(joint);
        if (registered && index % FAN_OUT == 0)
        {
            auto* vehicle = new Vehicle(node);
            WheelInfo wheel;
            wheel.connectedObjectName = "Bench_" + std::to_string(index * FAN_OUT + 1);
            vehicle->wheels.push_back(wheel);
            node->addComponent(vehicle);
            node->addComponent(new NavMeshObstacle(node));
        }
        nodes.push_back(node);
    }
    return nodes.front();
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}

int main(int argc, char** argv)
{
    const bool registered = !(argc == 2 && std::string(argv[1]) == "--unregistered");
    if (argc > 2 || (argc == 2 && registered))
    {
        std::fprintf(stderr, "usage: DuplicationBench [--unregistered]\n");
        return 2;
    }
    const boost::filesystem::path project =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("orvik-bench-%%%%%%%%");
    boost::filesystem::create_directories(project);
    int status = 0;
    {
        EngineTestHost host{project.string() + "/"};
        if (!host.start())
        {
            std::fprintf(stderr, "the engine did not start: %s\n", host.error.c_str());
            status = 1;
        }
        else
        {
            std::printf("%8s %12s %12s %14s %14s\n", "nodes", "duplicate", "destroy", "dup ms/node", "destroy ms/node");
            for (size_t count : {size_t(1000), size_t(10000), size_t(50000)})
            {
                GameObject* source = buildHierarchy(engine.sceneManager, count, registered);
                auto start = std::chrono::steady_clock::now();
                Ogre::SceneNode* copy = engine.duplicateSceneNode(source, nullptr);
                const double duplicated = millisecondsSince(start);
                if (!copy || engine.cloneNameMap.size() != count)
                {
                    std::fprintf(stderr, "the copy of %zu nodes is incomplete\n", count);
                    status = 1;
                    break;
                }
                start = std::chrono::steady_clock::now();
                engine.destroySceneNode(copy);
                const double destroyed = millisecondsSince(start);
                engine.destroySceneNode(source);
                std::printf("%8zu %12.1f %12.1f %14.4f %14.4f\n", count, duplicated, destroyed,
                            duplicated / double(count), destroyed / double(count));
                std::fflush(stdout);
            }
        }
    }
    boost::filesystem::remove_all(project);
    return status;
}
