/*
 * Builds a fixed scene in the engine's scene manager and renders it on demand into a texture whose
 * pixels are then read on the CPU. The constructor picks the material and viewport set-up for the
 * chosen pipeline, and lights are added afterwards, each on its own node. A render call copies the
 * frame into a byte buffer, and the pixel, brightness and PNG functions read only that buffer, so
 * they need a render first and show the state of the last one. Projection uses the camera alone
 * and works without a frame.
 */
#include "Support/Engine/DeferredTestScene.h"

#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreImage.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgrePass.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

namespace
{
// Deferred: a copy of the engine's default material whose programs get the engine's automatic uniforms.
// Forward: a per-pixel-free fixed-function material that OGRE lights once per light, additively.
std::string prepareMaterial(DeferredTestScene::Pipeline pipeline)
{
    auto& materials = Ogre::MaterialManager::getSingleton();
    if (pipeline == DeferredTestScene::Pipeline::Deferred)
    {
        const std::string name = "TestScene/Deferred";
        // The material manager keeps the material after a scene is gone, so a later scene in the
        // same engine reuses it instead of creating the name twice.
        if (!materials.resourceExists(name, "Assets"))
        {
            Ogre::MaterialPtr material =
                materials.getByName("BaseWhite", "Assets")->clone(name, false, Ogre::BLANKSTRING);
            for (Ogre::Technique* technique : material->getTechniques())
                for (Ogre::Pass* pass : technique->getPasses())
                    engine.bindAutoParameters(pass);
            material->load();
        }
        return name;
    }
    const std::string name = "TestScene/Forward";
    if (!materials.resourceExists(name, "Assets"))
    {
        Ogre::MaterialPtr material = materials.create(name, "Assets");
        // The first pass draws ambient light only and the second only diffuse light, once per
        // light and added on top. With two lights a pixel gets ambient + first + second; ambient
        // in the second pass would be counted again for each light.
        Ogre::Pass* ambient = material->getTechnique(0)->getPass(0);
        ambient->setLightingEnabled(true);
        ambient->setDiffuse(Ogre::ColourValue::Black);
        ambient->setAmbient(Ogre::ColourValue::White);
        Ogre::Pass* lit = material->getTechnique(0)->createPass();
        lit->setLightingEnabled(true);
        lit->setAmbient(Ogre::ColourValue::Black);
        lit->setDiffuse(Ogre::ColourValue::White);
        // The second argument set to false lets lights of every type take part; OGRE's default
        // would restrict the pass to one type.
        lit->setIteratePerLight(true, false);
        lit->setSceneBlending(Ogre::SBT_ADD);
        material->load();
    }
    return name;
}
}

DeferredTestScene::DeferredTestScene(int width, int height, Pipeline pipeline)
    : width(width), height(height), pipeline(pipeline), materialName(prepareMaterial(pipeline))
{
    Ogre::SceneManager* scene = engine.sceneManager;
    // The 3000 unit plane is cut into 30 by 30 quads of 100 units, because fixed-function lighting
    // is computed at vertices and a coarse plane would miss a light's falloff. The last vector
    // only orients the texture and must not be parallel to the normal, hence Z against Y.
    Ogre::MeshManager::getSingleton().createPlane("TestScene/Ground", "Assets", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0),
                                                  3000, 3000, 30, 30, true, 1, 1, 1, Ogre::Vector3::UNIT_Z);
    Ogre::Entity* ground = scene->createEntity("TestScene/Ground", "TestScene/Ground", "Assets");
    ground->setMaterialName(materialName, "Assets");
    ground->setCastShadows(false);
    scene->getRootSceneNode()->createChildSceneNode("Ground")->attachObject(ground);
    // OGRE's prefab cube is 100 units on a side, so a centre at height 50 rests it on the ground
    // at height 0.
    centreBox = addBox("CentreBox", Ogre::Vector3(0, 50, 0));
    addBox("LeftBox", Ogre::Vector3(-600, 50, 300));
    addBox("RightBox", Ogre::Vector3(600, 50, -300));

    camera = scene->createCamera("TestScene/Camera");
    camera->setNearClipDistance(1.0f);
    // Reaches past the whole ground: its far corners at (±1500, 0, -1500) are about 3360 units
    // from the camera's place below.
    camera->setFarClipDistance(5000.0f);
    // Has to match the texture's shape, or the boxes come out stretched.
    camera->setAspectRatio(static_cast<float>(width) / static_cast<float>(height));
    Ogre::SceneNode* cameraNode = scene->getRootSceneNode()->createChildSceneNode("TestCamera");
    cameraNode->setPosition(0, 1100, 1300);
    cameraNode->lookAt(Ogre::Vector3(0, 0, 100), Ogre::Node::TS_WORLD);
    cameraNode->attachObject(camera);

    texture = Ogre::TextureManager::getSingleton().createManual("TestScene/Frame", "General", Ogre::TEX_TYPE_2D,
                                                                 width, height, 0, Ogre::PF_BYTE_RGBA,
                                                                 Ogre::TU_RENDERTARGET);
    Ogre::RenderTexture* target = texture->getBuffer()->getRenderTarget();
    // Keeps OGRE's own frame loop from drawing this target; it is drawn only when render() updates
    // it.
    target->setAutoUpdated(false);
    viewport = target->addViewport(camera);
    viewport->setBackgroundColour(Ogre::ColourValue(0.4f, 0.4f, 0.4f, 1.0f));
    viewport->setOverlaysEnabled(false);
    // The forward branch switches shadows off for the engine's whole scene manager, so a light's
    // castShadows flag has no effect there.
    if (pipeline == Pipeline::Deferred)
        engine.deferredShadingSystem->addViewport(viewport);
    else
        scene->setShadowTechnique(Ogre::SHADOWTYPE_NONE);
}

// The name serves both entity and node, and OGRE rejects duplicates of either, so it must be new
// to the scene manager.
Ogre::SceneNode* DeferredTestScene::addBox(const std::string& name, const Ogre::Vector3& position)
{
    Ogre::Entity* box = engine.sceneManager->createEntity(name, Ogre::SceneManager::PT_CUBE);
    box->setMaterialName(materialName, "Assets");
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode(name);
    node->setPosition(position);
    node->attachObject(box);
    return node;
}

// The light hangs on a node of its own, and callers place and turn that node, not the light.
Ogre::Light* DeferredTestScene::addLight(const std::string& name, int type)
{
    Ogre::Light* light = engine.sceneManager->createLight(name);
    light->setType(static_cast<Ogre::Light::LightTypes>(type));
    light->setDiffuseColour(Ogre::ColourValue::White);
    light->setSpecularColour(Ogre::ColourValue::White);
    engine.sceneManager->getRootSceneNode()->createChildSceneNode(name + "Node")->attachObject(light);
    return light;
}

Ogre::Light* DeferredTestScene::addPointLight(const Ogre::Vector3& position, float range, bool castShadows)
{
    // One counter serves the three kinds of light, so numbers run on across them: a point light
    // and then a spot light become PointLight0 and SpotLight1.
    Ogre::Light* light = addLight("PointLight" + std::to_string(lightCount++), Ogre::Light::LT_POINT);
    light->getParentSceneNode()->setPosition(position);
    // Constant 1 with linear and quadratic 0 makes OGRE's attenuation 1 / (1 + 0 + 0) = 1 at any
    // distance, so the range is the only limit.
    light->setAttenuation(range, 1.0f, 0.0f, 0.0f);
    light->setCastShadows(castShadows);
    return light;
}

Ogre::Light* DeferredTestScene::addSpotLight(const Ogre::Vector3& position, const Ogre::Vector3& direction,
                                             bool castShadows)
{
    Ogre::Light* light = addLight("SpotLight" + std::to_string(lightCount++), Ogre::Light::LT_SPOTLIGHT);
    light->getParentSceneNode()->setPosition(position);
    light->getParentSceneNode()->setDirection(direction, Ogre::Node::TS_WORLD);
    // OGRE takes these as full cone angles: the light ends 22.5 degrees from its axis, about 414
    // units to the side at a distance of 1000.
    light->setSpotlightRange(Ogre::Degree(30), Ogre::Degree(45));
    light->setAttenuation(4000.0f, 1.0f, 0.0f, 0.0f);
    light->setCastShadows(castShadows);
    return light;
}

Ogre::Light* DeferredTestScene::addDirectionalLight(const Ogre::Vector3& direction, bool castShadows)
{
    Ogre::Light* light = addLight("SunLight" + std::to_string(lightCount++), Ogre::Light::LT_DIRECTIONAL);
    light->getParentSceneNode()->setDirection(direction.normalisedCopy(), Ogre::Node::TS_WORLD);
    light->setCastShadows(castShadows);
    return light;
}

void DeferredTestScene::render()
{
    Ogre::RenderTexture* target = texture->getBuffer()->getRenderTarget();
    // Frame listeners (the engine's per-frame work) run as in the editor, around the target's update.
    engine.root->_fireFrameStarted();
    target->update();
    engine.root->_fireFrameEnded();
    // Sized anew for each frame at four bytes a pixel; the cast comes first so that the product is
    // computed in size_t, not int.
    pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    Ogre::PixelBox box(width, height, 1, Ogre::PF_BYTE_RGBA, pixels.data());
    target->copyContentsToMemory(box, box);
}

Ogre::ColourValue DeferredTestScene::pixel(int x, int y) const
{
    // There is no range check here: x must lie in 0 to width - 1 and y in 0 to height - 1. In a
    // frame 640 wide, (2, 1) starts at byte (640 + 2) * 4 = 2568.
    const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

float DeferredTestScene::brightness(int x, int y, int halfSize) const
{
    float sum = 0.0f;
    int count = 0;
    for (int dy = -halfSize; dy <= halfSize; ++dy)
    {
        for (int dx = -halfSize; dx <= halfSize; ++dx)
        {
            // Clamping repeats border pixels instead of dropping them, so the count stays (2 *
            // halfSize + 1) squared. With x = 0 and half size 2, the offsets -2, -1 and 0 all read
            // column 0.
            const int px = std::min(std::max(x + dx, 0), width - 1);
            const int py = std::min(std::max(y + dy, 0), height - 1);
            const Ogre::ColourValue c = pixel(px, py);
            sum += (c.r + c.g + c.b) / 3.0f;
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

Ogre::Vector2 DeferredTestScene::project(const Ogre::Vector3& world) const
{
    // OGRE's matrix times Vector3 already divides by w, so this lies in -1 to 1 for points in
    // view. Y is flipped because rows count from the top: in an 800 by 600 frame, (0.5, 0.5)
    // becomes (600, 150). The result means something only for points in front of the camera.
    const Ogre::Vector3 clip = camera->getProjectionMatrix() * (camera->getViewMatrix() * world);
    return Ogre::Vector2((clip.x * 0.5f + 0.5f) * static_cast<float>(width),
                         (0.5f - clip.y * 0.5f) * static_cast<float>(height));
}

void DeferredTestScene::savePng(const std::string& path) const
{
    // The lighting leaves alpha at 0; the picture is meant to be seen, so it is saved opaque.
    std::vector<unsigned char> opaque(pixels);
    // Bytes 3, 7, 11 and so on are the alphas. Only the copy changes, so pixel() still returns the
    // rendered alpha.
    for (std::size_t index = 3; index < opaque.size(); index += 4)
        opaque[index] = 255;
    Ogre::Image image;
    image.loadDynamicImage(opaque.data(), width, height, 1, Ogre::PF_BYTE_RGBA);
    image.save(path);
}
