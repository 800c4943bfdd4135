/*
 * Tests the light volumes of deferred shading, DLight for scene lights and AmbientLight for the
 * ambient quad, against a running OGRE engine. The fixture starts the engine, creates the
 * renderer's resources and makes a material generator; light tests then hang lights on scene nodes
 * and build volumes from them. Most of them change the light, call refreshFromLight and read back
 * geometry, permutation bits or the material. Camera tests call setupForCamera before they look at
 * the pass, because that call sets its culling, depth and far-corner state. The shadow switch is a
 * static, so the fixture saves and restores it.
 */
#include "Engine/DeferredShading/DLight.h"
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/AmbientLight.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/LightGeometry.h"
#include "Engine/DeferredShading/LightMaterialGenerator.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreVertexIndexData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Copies the whole of vertex buffer 0 back as floats, whatever its elements are, so callers index
// by stride: 3 floats per vertex for positions alone, 8 with normals and texture coordinates.
std::vector<float> vertexFloats(const Ogre::VertexData* data)
{
    Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(0);
    // The quad, for example, has 4 vertices of 12 bytes, so 48 bytes give 12 floats.
    std::vector<float> values(buffer->getSizeInBytes() / sizeof(float));
    buffer->readData(0, buffer->getSizeInBytes(), values.data());
    return values;
}

// Reads the indices as 16-bit values. The byte count comes from indexCount, so a buffer of 32-bit
// indices would not fail here but come back split into halves.
std::vector<Ogre::uint16> indices(const Ogre::IndexData* data)
{
    std::vector<Ogre::uint16> values(data->indexCount);
    data->indexBuffer->readData(0, values.size() * sizeof(Ogre::uint16), values.data());
    return values;
}

// Returns a copy whose vertexData and indexData are plain pointers, so the tests fetch a new one
// after each rebuild and never keep it longer than the volume.
Ogre::RenderOperation renderOperation(DLight& volume)
{
    Ogre::RenderOperation operation;
    volume.getRenderOperation(operation);
    return operation;
}

// The real engine with the renderer's resources; lights hang on scene nodes like the scene's lights.
class LightVolumes : public ::testing::Test
{
protected:
    // The order matters: the scene manager is there only once the host has started, and the
    // generator follows the renderer's resources. A failed start leaves SetUp at once; googletest
    // then skips the test body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        deferred = std::make_unique<DeferredShadingSystem>(engine.sceneManager);
        deferred->createResources();
        // Switched on explicitly so that shadow bit 0x20 depends on each light's own settings,
        // whatever value was there before.
        DeferredShadingSystem::shadowsEnabled = true;
        generator = std::make_unique<LightMaterialGenerator>();
    }
    // Releases everything while the engine is still up: the generator, then the cached light
    // materials, then the renderer. The tests keep their DLight objects as locals, so these are
    // gone before the generator they were given. After a failed start both pointers are null and
    // reset does nothing.
    void TearDown() override
    {
        DeferredShadingSystem::shadowsEnabled = savedShadowsEnabled;
        generator.reset();
        clearLightMaterialCaches();
        deferred.reset();
    }

    // Puts the light on its own node under the root and lets the node supply position and
    // direction. The name has to be unique in the scene manager, and it also becomes the ending of
    // the light's material name.
    EngineLight* makeLight(const std::string& name, Ogre::Light::LightTypes type,
                           const Ogre::Vector3& position = Ogre::Vector3::ZERO,
                           const Ogre::Vector3& direction = Ogre::Vector3::NEGATIVE_UNIT_Z)
    {
        EngineLight* light = asEngineLight(engine.sceneManager->createLight(name));
        light->setType(type);
        light->setCastShadows(false); // OGRE's lights cast shadows from construction
        Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode(position);
        // Turns the node so that its local -Z, OGRE's default axis for setDirection, points along
        // the wanted world direction.
        node->setDirection(direction, Ogre::Node::TS_WORLD);
        node->attachObject(light);
        return light;
    }

    // The near distance of 0.1 and the far distance of 1000 enter the containment and far-corner
    // checks, so changing them shifts those expected values. The node is not rotated, so the
    // camera looks along -Z.
    Ogre::Camera* makeCamera(const Ogre::Vector3& position)
    {
        // The counter yields Camera1, Camera2 and so on, because OGRE rejects a second camera of
        // the same name in one scene manager.
        Ogre::Camera* camera = engine.sceneManager->createCamera("Camera" + std::to_string(++cameras));
        camera->setNearClipDistance(0.1f);
        camera->setFarClipDistance(1000.0f);
        engine.sceneManager->getRootSceneNode()->createChildSceneNode(position)->attachObject(camera);
        return camera;
    }

    static std::string fragmentProgramOf(const Ogre::MaterialPtr& material)
    {
        return material->getTechnique(0)->getPass(0)->getFragmentProgramName();
    }

    // Reads one float of a named program constant; at counts floats from its start, so 2 is the z
    // of a vector. A name the program lacks gives NAN, which equals nothing and so fails the
    // expectation instead of following a null pointer.
    static float floatConstant(const Ogre::GpuProgramParametersSharedPtr& parameters, const char* name, size_t at = 0)
    {
        const Ogre::GpuConstantDefinition* definition = parameters->_findNamedConstantDefinition(name);
        return definition ? parameters->getFloatPointer(definition->physicalIndex)[at] : NAN;
    }

    // Members are built in this order and destroyed in reverse: the folder exists before the host
    // asks for its path and outlives the host.
    TempFolder project{"orvik-lightvolumes"};
    EngineTestHost host{project.path()};
    std::unique_ptr<DeferredShadingSystem> deferred;
    std::unique_ptr<LightMaterialGenerator> generator;
    // Initialised when the fixture is constructed, before SetUp turns shadows on, so it holds the
    // value from before the test.
    bool savedShadowsEnabled = DeferredShadingSystem::shadowsEnabled;
    int cameras = 0;
};

// A point light gets a sphere with the range as radius, a spotlight a cone with its apex at the
// origin opening along +Y, and a directional light a strip of four vertices. The type sets one low
// permutation bit: 0x01, 0x02 or 0x04.
TEST_F(LightVolumes, eachLightTypeGetsItsVolume)
{
    struct Case
    {
        Ogre::Light::LightTypes type;
        float range;
        float outerDegrees;
        size_t vertices;
        size_t indices; // 0: not indexed
        Ogre::RenderOperation::OperationType operation;
        Ogre::Vector3 boxMin;
        Ogre::Vector3 boxMax;
        float radius;
        Ogre::uint32 permutation;
    };
    // The outer angle of 40 degrees is the full opening of the cone, so its half, 20 degrees,
    // gives the base radius at the range of 10.
    const float coneRadius = std::tan(Ogre::Degree(20).valueRadians()) * 10.0f; // about 3.64
    // The counts follow from the tessellation. A sphere of 10 rings and 10 segments has 11 * 11 =
    // 121 vertices and 6 * 10 * 11 = 660 indices. A cone of 20 segments has its apex plus 20 rim
    // vertices, and 20 side plus 18 base triangles make 38 * 3 = 114 indices.
    const Case cases[] = {
        {Ogre::Light::LT_POINT, 30, 40, 121, 660, Ogre::RenderOperation::OT_TRIANGLE_LIST, Ogre::Vector3(-30),
         Ogre::Vector3(30), 30, 0x01},
        {Ogre::Light::LT_SPOTLIGHT, 10, 40, 21, 114, Ogre::RenderOperation::OT_TRIANGLE_LIST,
         Ogre::Vector3(-coneRadius, 0, -coneRadius), Ogre::Vector3(coneRadius, 10, coneRadius), coneRadius, 0x02},
        {Ogre::Light::LT_DIRECTIONAL, 10, 40, 4, 0, Ogre::RenderOperation::OT_TRIANGLE_STRIP, Ogre::Vector3(-10000),
         Ogre::Vector3(10000), 15000, 0x04},
    };
    int made = 0;
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.type);
        EngineLight* light = makeLight("Light" + std::to_string(++made), entry.type);
        // Constant 1 with linear and quadratic 0 counts as no attenuation, which keeps bit 0x08
        // out of the expected permutations.
        light->setAttenuation(entry.range, 1.0f, 0.0f, 0.0f);
        light->setSpotlightOuterAngle(Ogre::Degree(entry.outerDegrees));
        DLight volume(generator.get(), light);

        Ogre::RenderOperation operation = renderOperation(volume);
        EXPECT_EQ(operation.operationType, entry.operation);
        ASSERT_NE(operation.vertexData, nullptr);
        EXPECT_EQ(operation.vertexData->vertexCount, entry.vertices);
        EXPECT_EQ(operation.useIndexes, entry.indices != 0);
        // Without indices the pointer itself has to be null; a cleared useIndexes flag is not
        // enough.
        if (entry.indices)
            EXPECT_EQ(operation.indexData->indexCount, entry.indices);
        else
            EXPECT_EQ(operation.indexData, nullptr);
        EXPECT_TRUE(volume.getBoundingBox().getMinimum().positionEquals(entry.boxMin, 1e-4f));
        EXPECT_TRUE(volume.getBoundingBox().getMaximum().positionEquals(entry.boxMax, 1e-4f));
        EXPECT_NEAR(volume.getBoundingRadius(), entry.radius, 1e-4f);
        EXPECT_EQ(volume.getPermutation(), entry.permutation);
        EXPECT_EQ(volume.getQueryFlags(), 8u) << "light volumes never cast shadows";
    }
    // Holds the computed radius against a literal, because the spotlight's expected box and radius
    // rest on it.
    EXPECT_NEAR(coneRadius, 3.64f, 0.005f);
}

// Calls the shape builders directly with sizes small enough to write out whole buffers: a quad, a
// cone of 4 segments and a sphere of 2 rings and 2 segments.
TEST_F(LightVolumes, theShapesHaveTheirVerticesAndTriangles)
{
    Ogre::VertexData quad;
    createQuad(&quad);
    // The strip runs top left, bottom left, top right, bottom right, all at z = -1.
    EXPECT_EQ(vertexFloats(&quad), (std::vector<float>{-1, 1, -1, -1, -1, -1, 1, 1, -1, 1, -1, -1}));

    Ogre::VertexData coneVertices;
    Ogre::IndexData coneIndices;
    createCone(&coneVertices, &coneIndices, 2.0f, 5.0f, 4);
    ASSERT_EQ(coneVertices.vertexCount, 5u);
    const std::vector<float> cone = vertexFloats(&coneVertices);
    // The apex comes first, then the rim at height 5 with radius 2, starting on +X and going round
    // by way of +Z.
    const float expectedCone[] = {0, 0, 0, 2, 5, 0, 0, 5, 2, -2, 5, 0, 0, 5, -2};
    for (size_t i = 0; i < 15; ++i)
        EXPECT_NEAR(cone[i], expectedCone[i], 1e-5f) << "float " << i;
    // Four side triangles fan out from apex 0, the last wrapping back to rim vertex 1, and two
    // more close the base. The base runs 1, 3, 2 and not 1, 2, 3, so that it faces away from the
    // apex. All six are then counter-clockwise seen from outside, which the culling modes rely on.
    EXPECT_EQ(indices(&coneIndices), (std::vector<Ogre::uint16>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3}));

    Ogre::VertexData sphereVertices;
    Ogre::IndexData sphereIndices;
    createSphere(&sphereVertices, &sphereIndices, 3.0f, 2, 2, false, false);
    ASSERT_EQ(sphereVertices.vertexCount, 9u);
    // A ring holds segments + 1 = 3 vertices, with the seam stored twice. Each vertex v from 0 to
    // 5 gives the triangles (v+3, v, v+2) and (v+3, v+1, v): v = 0 gives 3, 0, 2 and 3, 1, 0, and
    // v = 5 gives 8, 5, 7 and 8, 6, 5.
    EXPECT_EQ(indices(&sphereIndices),
              (std::vector<Ogre::uint16>{3, 0, 2, 3, 1, 0, 4, 1, 3, 4, 2, 1, 5, 2, 4, 5, 3, 2,
                                         6, 3, 5, 6, 4, 3, 7, 4, 6, 7, 5, 4, 8, 5, 7, 8, 6, 5}));
    // Positions alone take 3 floats, so vertex 3 starts at float 9 and the last one, vertex 8, at
    // float 24.
    const std::vector<float> sphere = vertexFloats(&sphereVertices);
    // Top pole, then the equator's first vertex on +Z, then the bottom pole.
    EXPECT_NEAR(sphere[1], 3.0f, 1e-5f);
    EXPECT_NEAR(sphere[9 + 2], 3.0f, 1e-5f);
    EXPECT_NEAR(sphere[24 + 1], -3.0f, 1e-5f);
}

// With both flags on, position, normal and texture coordinates are interleaved in one buffer: 12 +
// 12 + 8 = 32 bytes, or 8 floats per vertex.
TEST_F(LightVolumes, aSphereCanCarryNormalsAndTextureCoordinates)
{
    Ogre::VertexData vertices;
    Ogre::IndexData triangles;
    createSphere(&vertices, &triangles, 3.0f, 2, 2, true, true);
    EXPECT_EQ(vertices.vertexDeclaration->getVertexSize(0), 32u);
    ASSERT_NE(vertices.vertexDeclaration->findElementBySemantic(Ogre::VES_NORMAL), nullptr);
    EXPECT_EQ(vertices.vertexDeclaration->findElementBySemantic(Ogre::VES_NORMAL)->getOffset(), 12u);
    EXPECT_EQ(vertices.vertexDeclaration->findElementBySemantic(Ogre::VES_TEXTURE_COORDINATES)->getOffset(), 24u);
    const std::vector<float> data = vertexFloats(&vertices);
    const float* middle = &data[4 * 8]; // ring 1, segment 1: the equator's point on -Z
    // Within the vertex, float 2 is the position's z, 5 the normal's z, and 6 and 7 the texture
    // coordinates. The position scales with the radius of 3 while the normal keeps length 1.
    EXPECT_NEAR(middle[2], -3.0f, 1e-5f);
    EXPECT_NEAR(middle[5], -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(middle[6], 0.5f);
    EXPECT_FLOAT_EQ(middle[7], 0.5f);
}

// A rebuild is seen through the bounding box: 5 means the marker volume is still in place, 31
// means it was built anew from the light's range.
TEST_F(LightVolumes, onlyRangeAttenuationAndSpotValuesRebuildTheVolume)
{
    EngineLight* light = makeLight("Lamp", Ogre::Light::LT_POINT);
    light->setAttenuation(30, 1, 0, 0);
    DLight volume(generator.get(), light);
    const auto builtRadius = [&volume] { return volume.getBoundingBox().getMaximum().x; };

    // A marker radius that only a rebuild from the light replaces.
    volume.rebuildGeometry(5);
    light->setDiffuseColour(0.2f, 0.3f, 0.4f);
    light->setPowerScale(3);
    volume.refreshFromLight();
    EXPECT_FLOAT_EQ(builtRadius(), 5) << "a colour change keeps the volume";

    // Each entry alters one value and repeats those set before it, so a single input differs from
    // the last refresh: the linear step keeps 31 and 0.5 and only adds 0.1. The spot values
    // trigger a rebuild for a point light too.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"range", [light] { light->setAttenuation(31, 1, 0, 0); }},
        {"constant", [light] { light->setAttenuation(31, 0.5f, 0, 0); }},
        {"linear", [light] { light->setAttenuation(31, 0.5f, 0.1f, 0); }},
        {"quadratic", [light] { light->setAttenuation(31, 0.5f, 0.1f, 0.01f); }},
        {"falloff", [light] { light->setSpotlightFalloff(2); }},
        {"inner angle", [light] { light->setSpotlightInnerAngle(Ogre::Degree(10)); }},
        {"outer angle", [light] { light->setSpotlightOuterAngle(Ogre::Degree(50)); }},
    };
    for (const auto& change : changes)
    {
        // Puts the marker back, since the previous refresh replaced it with the real radius.
        volume.rebuildGeometry(5);
        change.second();
        volume.refreshFromLight();
        EXPECT_FLOAT_EQ(builtRadius(), 31) << change.first;
    }
    // 0x08 is the attenuation bit, set by now because the factors are 0.5, 0.1 and 0.01.
    EXPECT_EQ(volume.getPermutation(), 0x01u | 0x08u);

    light->setAttenuation(31, 1, 0, 0);
    volume.refreshFromLight();
    EXPECT_EQ(volume.getPermutation(), 0x01u) << "the default attenuation is no attenuation";
}

// Range, factors and angles stay the same, so the type alone has to trigger the rebuild. Otherwise
// a spotlight would go on being drawn with the 121-vertex sphere.
TEST_F(LightVolumes, aChangedTypeRebuildsTheVolumeEvenWithTheSameValues)
{
    EngineLight* light = makeLight("Lamp", Ogre::Light::LT_POINT);
    light->setAttenuation(10, 1, 0, 0);
    DLight volume(generator.get(), light);
    ASSERT_EQ(renderOperation(volume).vertexData->vertexCount, 121u);

    light->setType(Ogre::Light::LT_SPOTLIGHT);
    volume.refreshFromLight();
    EXPECT_EQ(volume.getPermutation(), 0x02u);
    EXPECT_EQ(renderOperation(volume).vertexData->vertexCount, 21u);

    light->setType(Ogre::Light::LT_DIRECTIONAL);
    volume.refreshFromLight();
    EXPECT_EQ(volume.getPermutation(), 0x04u);
    EXPECT_EQ(renderOperation(volume).vertexData->vertexCount, 4u);
    // This radius is a fixed size for directional lights and does not follow the range of 10.
    EXPECT_FLOAT_EQ(volume.getBoundingRadius(), 15000);
}

// Bit 0x10 looks at red, green and blue only, so black with alpha 1 leaves it off. One light goes
// through the list in order, and the closing black entry shows that the bit is cleared again after
// a colour.
TEST_F(LightVolumes, anyRedGreenOrBlueSpecularMakesTheLightSpecular)
{
    EngineLight* light = makeLight("Lamp", Ogre::Light::LT_POINT);
    DLight volume(generator.get(), light);
    const std::pair<Ogre::ColourValue, bool> colours[] = {
        {Ogre::ColourValue(0, 0, 0, 0), false},   {Ogre::ColourValue(0, 0, 0, 1), false},
        {Ogre::ColourValue(0.1f, 0, 0, 0), true}, {Ogre::ColourValue(0, 0.1f, 0, 0), true},
        {Ogre::ColourValue(0, 0, 0.1f, 0), true}, {Ogre::ColourValue(0, 0, 0, 0), false},
    };
    for (const auto& entry : colours)
    {
        light->setSpecularColour(entry.first);
        volume.refreshFromLight();
        EXPECT_EQ((volume.getPermutation() & 0x10u) != 0, entry.second) << entry.first;
    }
}

// Shadow bit 0x20 needs the light's flag, a mode other than Baked and the global setting, and each
// case takes one of them away. The release belongs to the change from casting to not casting;
// later refreshes without shadows leave the slots alone.
TEST_F(LightVolumes, aLightThatStopsCastingShadowsGivesItsTexturesBackOnce)
{
    struct Case
    {
        const char* how;
        std::function<void(EngineLight*)> switchOff;
        std::function<void(EngineLight*)> switchOn;
    };
    // Each switchOn has to undo its switchOff, because the end of the loop expects bit 0x20 back.
    const Case cases[] = {
        {"cast-shadows flag", [](EngineLight* light) { light->setCastShadows(false); },
         [](EngineLight* light) { light->setCastShadows(true); }},
        {"baked mode", [](EngineLight* light) { light->lightMode = EngineLight::Baked; },
         [](EngineLight* light) { light->lightMode = EngineLight::Mixed; }},
        {"shadows setting", [](EngineLight*) { DeferredShadingSystem::shadowsEnabled = false; },
         [](EngineLight*) { DeferredShadingSystem::shadowsEnabled = true; }},
    };
    int made = 0;
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.how);
        const std::string name = "Caster" + std::to_string(++made);
        EngineLight* light = makeLight(name, Ogre::Light::LT_SPOTLIGHT);
        light->setCastShadows(true);
        DLight volume(generator.get(), light);
        EXPECT_EQ(volume.getPermutation() & 0x20u, 0x20u);
        EXPECT_TRUE(volume.getCastShadows());

        // Both the light's slot and the texture manager refer to the texture, so a full release
        // has to clear the slot and remove the manager's entry.
        light->shadowTextures[0] = Ogre::TextureManager::getSingleton().create(name + "Map", "General");
        entry.switchOff(light);
        volume.refreshFromLight();
        EXPECT_EQ(volume.getPermutation() & 0x20u, 0u);
        EXPECT_FALSE(light->shadowTextures[0]);
        EXPECT_FALSE(Ogre::TextureManager::getSingleton().resourceExists(name + "Map", "General"));

        light->shadowTextures[0] = Ogre::TextureManager::getSingleton().create(name + "Map2", "General");
        volume.refreshFromLight();
        EXPECT_TRUE(light->shadowTextures[0]) << "released once, not at every refresh";
        // Casting again must keep the texture that is already in the slot.
        entry.switchOn(light);
        volume.refreshFromLight();
        EXPECT_EQ(volume.getPermutation() & 0x20u, 0x20u);
        EXPECT_TRUE(light->shadowTextures[0]);
    }
}

// The steps build on one another with a single light. The number in the fragment program's name is
// the permutation in decimal: 33 = 32 + 1 is a point light with shadows, 26 = 16 + 8 + 2 a
// specular, attenuated spotlight.
TEST_F(LightVolumes, theMaterialFollowsEveryChangeOfTheLightsFeatures)
{
    EngineLight* light = makeLight("Lamp", Ogre::Light::LT_POINT);
    DLight volume(generator.get(), light);
    struct Step
    {
        const char* change;
        std::function<void()> apply;
        const char* material;
        const char* vertexProgram;
        const char* fragmentProgram;
    };
    // Shape and shadows go into the material's name, while specular and attenuation change only
    // the program. From "no shadows" to "attenuated" the name therefore stays the same and the
    // refresh has to bring in the new program under it.
    const Step steps[] = {
        {"created", [] {}, "DeferredShading/LightMaterial/Geometry_Lamp", "DeferredShading/post/Standard_vs",
         "DeferredShading/LightMaterial/1_ps"},
        {"casts shadows", [light] { light->setCastShadows(true); }, "DeferredShading/LightMaterial/GeometryShadow_Lamp",
         "DeferredShading/post/Standard_vs", "DeferredShading/LightMaterial/33_ps"},
        {"spot", [light] { light->setType(Ogre::Light::LT_SPOTLIGHT); },
         "DeferredShading/LightMaterial/GeometryShadow_Lamp", "DeferredShading/post/Standard_vs",
         "DeferredShading/LightMaterial/34_ps"},
        {"no shadows", [light] { light->setCastShadows(false); }, "DeferredShading/LightMaterial/Geometry_Lamp",
         "DeferredShading/post/Standard_vs", "DeferredShading/LightMaterial/2_ps"},
        {"specular", [light] { light->setSpecularColour(Ogre::ColourValue::White); },
         "DeferredShading/LightMaterial/Geometry_Lamp", "DeferredShading/post/Standard_vs",
         "DeferredShading/LightMaterial/18_ps"},
        {"attenuated", [light] { light->setAttenuation(20, 1, 0.1f, 0); },
         "DeferredShading/LightMaterial/Geometry_Lamp", "DeferredShading/post/Standard_vs",
         "DeferredShading/LightMaterial/26_ps"},
        {"directional", [light] { light->setType(Ogre::Light::LT_DIRECTIONAL); },
         "DeferredShading/LightMaterial/Quad_Lamp", "DeferredShading/post/Ambient_vs",
         "DeferredShading/LightMaterial/28_ps"},
        {"back to point", [light] { light->setType(Ogre::Light::LT_POINT); },
         "DeferredShading/LightMaterial/Geometry_Lamp", "DeferredShading/post/Standard_vs",
         "DeferredShading/LightMaterial/25_ps"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.apply();
        volume.refreshFromLight();
        // Fetched again at each step, because a refresh can move the volume to a material of
        // another name.
        const Ogre::MaterialPtr& material = volume.getMaterial();
        ASSERT_TRUE(material);
        EXPECT_EQ(material->getName(), step.material);
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        EXPECT_EQ(pass->getVertexProgramName(), step.vertexProgram);
        EXPECT_EQ(pass->getFragmentProgramName(), step.fragmentProgram);
    }
}

// The limit is 10.2, so a camera at 10.05 counts as inside although it is beyond the range of 10,
// and one at 10.25 is outside.
TEST_F(LightVolumes, aCameraNearAPointVolumeDrawsItsBackFaces)
{
    EngineLight* light = makeLight("Lamp", Ogre::Light::LT_POINT);
    light->setAttenuation(10, 1, 0, 0);
    DLight volume(generator.get(), light);

    Ogre::Camera* near = makeCamera(Ogre::Vector3(10.05f, 0, 0)); // 10 + 0.1 + 0.1 >= 10.05
    EXPECT_TRUE(volume.cameraInVolume(near));
    volume.setupForCamera(near);
    Ogre::Pass* pass = volume.getMaterial()->getBestTechnique()->getPass(0);
    // From inside, the front faces lie behind the camera or are cut by the near plane, so the back
    // faces are drawn. With greater-or-equal depth they light the pixels where the scene is in
    // front of them.
    EXPECT_EQ(pass->getCullingMode(), Ogre::CULL_ANTICLOCKWISE);
    EXPECT_EQ(pass->getDepthFunction(), Ogre::CMPF_GREATER_EQUAL);
    EXPECT_TRUE(pass->getDepthCheckEnabled());

    Ogre::Camera* far = makeCamera(Ogre::Vector3(0, 0, 10.25f));
    EXPECT_FALSE(volume.cameraInVolume(far));
    volume.setupForCamera(far);
    // The pass keeps what the last camera left, so culling and depth function both have to be set
    // back for a camera outside.
    EXPECT_EQ(pass->getCullingMode(), Ogre::CULL_CLOCKWISE);
    EXPECT_EQ(pass->getDepthFunction(), Ogre::CMPF_LESS_EQUAL);
    EXPECT_TRUE(pass->getDepthCheckEnabled());

    const Ogre::Vector3 corner = viewSpaceFarCorner(far);
    Ogre::GpuProgramParametersSharedPtr fragment = pass->getFragmentProgramParameters();
    EXPECT_FLOAT_EQ(floatConstant(fragment, "farCorner", 0), corner.x);
    EXPECT_FLOAT_EQ(floatConstant(fragment, "farCorner", 2), corner.z);
    // View space looks along -Z, so the far distance of 1000 shows up as z = -1000.
    EXPECT_NEAR(corner.z, -1000.0f, 1e-2f);
}

// The cone reaches 20 degrees to either side of +Z. A camera at (0.5, 0, 5) is about 5.7 degrees
// off the axis and inside; one at (5, 0, 1) is about 79 degrees off and outside.
TEST_F(LightVolumes, aSpotVolumeContainsOnlyCamerasInsideItsConeAndRange)
{
    EngineLight* light = makeLight("Spot", Ogre::Light::LT_SPOTLIGHT, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Z);
    light->setAttenuation(10, 1, 0, 0);
    light->setSpotlightOuterAngle(Ogre::Degree(40));
    DLight volume(generator.get(), light);
    // This array hides the fixture's counter of the same name; makeCamera goes on using the
    // counter.
    const std::pair<Ogre::Vector3, bool> cameras[] = {
        {Ogre::Vector3(0, 0, 5), true},      {Ogre::Vector3(0.5f, 0, 5), true},
        {Ogre::Vector3(0, 0, 9.9f), true},   // the shifted apex adds as much as it moves back
        {Ogre::Vector3(0, 0, 10.1f), false}, // beyond the range
        {Ogre::Vector3(0, 0, -3), false},    // behind the apex
        {Ogre::Vector3(5, 0, 1), false},     // beside the cone
    };
    for (const auto& entry : cameras)
        EXPECT_EQ(volume.cameraInVolume(makeCamera(entry.first)), entry.second) << entry.first;
}

// The quad stands for light that reaches the whole screen, so no camera position is inside it, and
// with the depth check off no scene geometry can hide it.
TEST_F(LightVolumes, aDirectionalQuadNeverTestsDepthAndNeverContainsTheCamera)
{
    EngineLight* light = makeLight("Sun", Ogre::Light::LT_DIRECTIONAL);
    light->setCastShadows(true);
    light->shadowBias = 0.002f;
    DLight volume(generator.get(), light);
    Ogre::Camera* camera = makeCamera(Ogre::Vector3::ZERO);
    EXPECT_FALSE(volume.cameraInVolume(camera));
    volume.setupForCamera(camera);
    Ogre::Pass* pass = volume.getMaterial()->getBestTechnique()->getPass(0);
    EXPECT_FALSE(pass->getDepthCheckEnabled());
    EXPECT_EQ(pass->getCullingMode(), Ogre::CULL_CLOCKWISE);
    // The light casts shadows here so that its program has this constant; without it floatConstant
    // would return NAN and the check would fail.
    EXPECT_FLOAT_EQ(floatConstant(pass->getFragmentProgramParameters(), "shadowBias"), 0.002f);
}

// The cone is modelled along +Y, so the transform has to turn +Y onto the light's direction, here
// +Z: (0, 1, 0) becomes (1, 2, 3) + (0, 0, 1) = (1, 2, 4). A sphere needs no turn, so the point
// volume only moves it to (1, 3, 3).
TEST_F(LightVolumes, aSpotVolumeTurnsItsConeAlongTheLight)
{
    EngineLight* spot = makeLight("Spot", Ogre::Light::LT_SPOTLIGHT, Ogre::Vector3(1, 2, 3), Ogre::Vector3::UNIT_Z);
    DLight spotVolume(generator.get(), spot);
    Ogre::Matrix4 transform;
    spotVolume.getWorldTransforms(&transform);
    EXPECT_TRUE((transform * Ogre::Vector3(0, 1, 0)).positionEquals(Ogre::Vector3(1, 2, 4), 1e-5f));

    EngineLight* point = makeLight("Point", Ogre::Light::LT_POINT, Ogre::Vector3(1, 2, 3), Ogre::Vector3::UNIT_Z);
    DLight pointVolume(generator.get(), point);
    pointVolume.getWorldTransforms(&transform);
    EXPECT_TRUE((transform * Ogre::Vector3(0, 1, 0)).positionEquals(Ogre::Vector3(1, 3, 3), 1e-5f));
}

// The ambient material comes from the resources made in SetUp. Its far corner is read from the
// vertex program, while the point volume's test finds it in the fragment program.
TEST_F(LightVolumes, theAmbientQuadBindsItsGBufferUnitsAndFarCorner)
{
    AmbientLight ambient;
    const Ogre::MaterialPtr& material = ambient.getAmbientMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->getName(), "DeferredShading/AmbientLight");
    EXPECT_TRUE(material->isLoaded());
    EXPECT_EQ(ambient.getRenderQueueGroup(), 20);
    EXPECT_FLOAT_EQ(ambient.getBoundingRadius(), 15000);
    Ogre::RenderOperation operation;
    ambient.getRenderOperation(operation);
    EXPECT_EQ(operation.operationType, Ogre::RenderOperation::OT_TRIANGLE_STRIP);
    EXPECT_FALSE(operation.useIndexes);
    EXPECT_EQ(operation.vertexData->vertexCount, 4u);

    Ogre::Camera* camera = makeCamera(Ogre::Vector3::ZERO);
    ambient.setupForCamera(camera);
    Ogre::GpuProgramParametersSharedPtr vertex = material->getBestTechnique()->getPass(0)->getVertexProgramParameters();
    EXPECT_FLOAT_EQ(floatConstant(vertex, "farCorner", 2), viewSpaceFarCorner(camera).z);
}

// Stays outside the fixture on purpose of its setup: the host runs, but createResources is not
// called, so the constructor finds no ambient material.
TEST(AmbientLightWithoutResources, aMissingAmbientMaterialIsReportedNotACrash)
{
    TempFolder project{"orvik-lightvolumes"};
    EngineTestHost host{project.path()};
    ASSERT_TRUE(host.start()) << host.error;
    EXPECT_THROW(AmbientLight ambient, Ogre::ItemIdentityException);
}
}
