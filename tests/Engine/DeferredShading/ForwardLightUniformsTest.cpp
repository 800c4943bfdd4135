#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/EngineLight.h"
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
        buildForwardBox(FRAGMENT, false);
    }

    // A forward box floating over the centre box, drawn by the lighting compositor after the lights, once per
    // light; with `additive` the iterations add up.
    void buildForwardBox(const char* fragmentSource, bool additive)
    {
        const std::string suffix = std::to_string(materials++);
        auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
        Ogre::HighLevelGpuProgramPtr vertex =
            programs.createProgram("Test/ForwardVS" + suffix, "Assets", "glsl", Ogre::GPT_VERTEX_PROGRAM);
        vertex->setSource(VERTEX);
        Ogre::HighLevelGpuProgramPtr fragment =
            programs.createProgram("Test/ForwardFS" + suffix, "Assets", "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
        fragment->setSource(fragmentSource);

        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Test/Forward" + suffix, "Assets");
        Ogre::Technique* technique = material->getTechnique(0);
        technique->setName("Forward");
        Ogre::Pass* pass = technique->getPass(0);
        pass->setLightingEnabled(false);
        pass->setIteratePerLight(true, false);
        if (additive)
        {
            // A first pass clears the box to black, so the iterations add up from nothing.
            Ogre::HighLevelGpuProgramPtr black =
                programs.createProgram("Test/BlackFS" + suffix, "Assets", "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
            black->setSource("#version 120\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }\n");
            pass->setIteratePerLight(false);
            pass->setVertexProgram(vertex->getName());
            pass->setFragmentProgram(black->getName());
            engine.bindAutoParameters(pass);
            pass = technique->createPass();
            pass->setLightingEnabled(false);
            pass->setIteratePerLight(true, false);
            pass->setSceneBlending(Ogre::SBT_ADD);
        }
        pass->setVertexProgram(vertex->getName());
        pass->setFragmentProgram(fragment->getName());
        engine.bindAutoParameters(pass);
        material->load();

        if (engine.sceneManager->hasEntity("ForwardBox"))
        {
            engine.sceneManager->getEntity("ForwardBox")->setMaterial(material);
            return;
        }
        Ogre::Entity* box = engine.sceneManager->createEntity("ForwardBox", Ogre::SceneManager::PT_CUBE);
        box->setMaterial(material);
        box->setCastShadows(false);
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
    int materials = 0;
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

// Each iteration shows its light's bias: red for a spot light, green for a shadowed point light.
const char* const PER_LIGHT_FRAGMENT = R"(#version 120
uniform int lightType;
uniform int castShadows;
uniform float shadowBias;
void main()
{
    float spot = lightType == 1 ? shadowBias : 0.0;
    float point = lightType == 2 ? shadowBias * float(castShadows) : 0.0;
    gl_FragColor = vec4(spot, point, 0.0, 1.0);
}
)";

// Two shadowed lights light the box in two iterations, which add up: each gets its own light's values.
TEST_F(ForwardLightUniformsTest, eachLightIterationReceivesItsOwnLightsValues)
{
    // The point light's filter reads its cube map 64 times a pixel, which software GL takes a minute over at the
    // usual size: the values reach the iterations at any size, and a small map reads in seconds.
    const int pointResolution = DeferredShadingSystem::pointShadowResolution;
    DeferredShadingSystem::pointShadowResolution = 64;
    buildForwardBox(PER_LIGHT_FRAGMENT, true);
    Ogre::Light* spot = scene->addSpotLight(Ogre::Vector3(0, 900, 0), Ogre::Vector3(0, -1, 0), true);
    Ogre::Light* point = scene->addPointLight(Ogre::Vector3(0, 700, 0), 3000.0f, true);
    asEngineLight(spot)->shadowBias = 0.25f;
    asEngineLight(point)->shadowBias = 0.5f;
    // The second frame draws with the shadow maps that the first one made.
    scene->render();
    scene->render();
    EXPECT_NEAR(boxColour().r, 0.25f, 0.02f) << "the spot light's iteration has the spot light's type and bias";
    EXPECT_NEAR(boxColour().g, 0.5f, 0.02f) << "the point light's iteration has its type, bias and shadow flag";
    DeferredShadingSystem::pointShadowResolution = pointResolution;
}
}
