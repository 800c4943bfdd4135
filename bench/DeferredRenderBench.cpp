// Times one 1280x800 frame of the test scene with a number of point lights, through the deferred pipeline or
// OGRE's plain forward lighting, and prints the median milliseconds per frame. The lights are white, specular
// and without falloff; with "editor" they are made as the editor makes them instead: no specular colour and a
// falloff that reaches nothing at the range. With "horizon" the camera looks up 15 degrees, so that the frame also
// shows the background beyond the ground.
//   DeferredRenderBench deferred|forward LIGHTS [editor] [horizon]
// The script bench/deferred-rendering runs every combination side by side.

#include "Engine/Services/Engine.h"
#include "Support/Engine/DeferredTestScene.h"
#include "Support/Engine/EngineTestHost.h"

#include <OgreCamera.h>
#include <OgreLight.h>
#include <OgreSceneNode.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    bool editorLights = false;
    bool horizon = false;
    bool known = argc >= 3 && (std::string(argv[1]) == "deferred" || std::string(argv[1]) == "forward");
    for (int index = 3; index < argc; ++index)
    {
        const std::string option = argv[index];
        editorLights = editorLights || option == "editor";
        horizon = horizon || option == "horizon";
        known = known && (option == "editor" || option == "horizon");
    }
    if (!known)
    {
        std::fprintf(stderr, "usage: DeferredRenderBench deferred|forward LIGHTS [editor] [horizon]\n");
        return 2;
    }
    const bool deferred = std::string(argv[1]) == "deferred";
    const int lights = std::max(1, std::atoi(argv[2]));

    const boost::filesystem::path project =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("orvik-bench-%%%%%%%%");
    boost::filesystem::create_directories(project);
    int status = 0;
    {
        EngineTestHost host{project.string() + "/"};
        if (!host.startWithResources())
        {
            std::fprintf(stderr, "the engine did not start: %s\n", host.error.c_str());
            status = 1;
        }
        else
        {
            DeferredTestScene scene(1280, 800,
                                    deferred ? DeferredTestScene::Pipeline::Deferred : DeferredTestScene::Pipeline::Forward);
            // Lights on a ring above the ground, each reaching its neighbours.
            for (int index = 0; index < lights; ++index)
            {
                const float angle = 6.2831853f * static_cast<float>(index) / static_cast<float>(lights);
                Ogre::Light* light = scene.addPointLight(
                    Ogre::Vector3(700.0f * std::cos(angle), 150.0f, 700.0f * std::sin(angle)), 900.0f);
                if (editorLights)
                {
                    light->setSpecularColour(Ogre::ColourValue::Black);
                    light->setAttenuation(900.0f, 1.0f, 4.5f / 900.0f, 75.0f / (900.0f * 900.0f));
                }
            }
            if (horizon)
                scene.camera->getParentSceneNode()->pitch(Ogre::Degree(15.0f));
            for (int warmUp = 0; warmUp < 5; ++warmUp)
                scene.render();
            std::vector<double> milliseconds;
            for (int frame = 0; frame < 20; ++frame)
            {
                const auto start = std::chrono::steady_clock::now();
                scene.render();
                milliseconds.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            std::sort(milliseconds.begin(), milliseconds.end());
            std::printf("%s %d %.2f%s%s\n", deferred ? "deferred" : "forward", lights,
                        milliseconds[milliseconds.size() / 2], editorLights ? " editor" : "", horizon ? " horizon" : "");
        }
    }
    boost::filesystem::remove_all(project);
    return status;
}
