#include "Engine/Core/Engine.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Support/Engine/DeferredTestScene.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreEntity.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

namespace
{
const char* const VERTEX = R"(#version 120
attribute vec4 vertex;
uniform mat4 worldViewProj;
void main()
{
    gl_Position = worldViewProj * vertex;
}
)";

// Shows the uniforms it receives as a colour: red the light type code / 2, green the enabled flag, blue the
// shadow flag.
const char* const FRAGMENT = R"(#version 120
uniform int lightType;
uniform int lightEnabled;
uniform int castShadows;
void main()
{
    gl_FragColor = vec4(float(lightType) / 2.0, float(lightEnabled), float(castShadows), 1.0);
}
)";

class ForwardLightUniformsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        scene = std::make_unique<DeferredTestScene>(160, 120, DeferredTestScene::Pipeline::Deferred);

        auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
        Ogre::HighLevelGpuProgramPtr vertex =
            programs.createProgram("Test/ForwardVS", "Assets", "glsl", Ogre::GPT_VERTEX_PROGRAM);
        vertex->setSource(VERTEX);
        Ogre::HighLevelGpuProgramPtr fragment =
            programs.createProgram("Test/ForwardFS", "Assets", "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
        fragment->setSource(FRAGMENT);

        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Test/Forward", "Assets");
        Ogre::Technique* technique = material->getTechnique(0);
        technique->setName("Forward");
        Ogre::Pass* pass = technique->getPass(0);
        pass->setLightingEnabled(false);
        pass->setIteratePerLight(true, false);
        pass->setVertexProgram("Test/ForwardVS");
        pass->setFragmentProgram("Test/ForwardFS");
        engine.bindAutoParameters(pass);
        material->load();

        // A forward box floating over the centre box, drawn by the lighting compositor after the lights.
        Ogre::Entity* box = engine.sceneManager->createEntity("ForwardBox", Ogre::SceneManager::PT_CUBE);
        box->setMaterialName("Test/Forward", "Assets");
        engine.sceneManager->getRootSceneNode()->createChildSceneNode("ForwardBoxNode", Ogre::Vector3(0, 300, 0))
            ->attachObject(box);
    }

    Ogre::ColourValue boxColour() const
    {
        const Ogre::Vector2 at = scene->project(Ogre::Vector3(0, 300, 0));
        return scene->pixel(static_cast<int>(at.x), static_cast<int>(at.y));
    }

    TempFolder project{"orvik-forward"};
    EngineTestHost host{project.path()};
    std::unique_ptr<DeferredTestScene> scene;
};

TEST_F(ForwardLightUniformsTest, aForwardPassReceivesTheTypeAndStateOfTheLightThatLightsIt)
{
    scene->addPointLight(Ogre::Vector3(0, 500, 0), 2000.0f, false);
    scene->render();
    const Ogre::ColourValue colour = boxColour();
    EXPECT_NEAR(colour.r, 1.0f, 0.02f) << "a point light has the type code 2";
    EXPECT_NEAR(colour.g, 1.0f, 0.02f) << "the light is usable";
    EXPECT_NEAR(colour.b, 0.0f, 0.02f) << "the light casts no shadows";
}

TEST_F(ForwardLightUniformsTest, aDisabledLightNodeMakesTheLightUnusable)
{
    Ogre::Light* light = scene->addSpotLight(Ogre::Vector3(0, 800, 0), Ogre::Vector3(0, -1, 0), false);
    scene->render();
    EXPECT_NEAR(boxColour().r, 0.5f, 0.02f) << "a spot light has the type code 1";
    EXPECT_NEAR(boxColour().g, 1.0f, 0.02f);

    asGameObject(light->getParentSceneNode())->active = false;
    scene->render();
    EXPECT_NEAR(boxColour().g, 0.0f, 0.02f) << "a light in a disabled part of the hierarchy is not usable";
}
}
