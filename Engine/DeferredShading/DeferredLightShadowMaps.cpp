// The per-light shadow maps that the deferred light pass redraws: creation of a light's shadow camera and
// textures, camera placement per map and the manual target updates.
#include "Engine/DeferredShading/DeferredLightRenderOperation.h"

#include "Engine/DeferredShading/CascadeShadowParams.h"
#include "Engine/DeferredShading/DLight.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/ShadowPassFilter.h"
#include "Engine/DeferredShading/StableCSMShadowCameraSetup.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreRenderTexture.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreShadowCameraSetup.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <algorithm>

namespace
{
// An OGRE viewport draws materials with their technique for its scheme and asks the
// MaterialManager listeners, of which DeferredLightRenderOperation is one, when a material has
// none.
const Ogre::String shadowScheme = "DeferredShading/Shadows";

// Compares pointers over all lights of the scene, skipping those for which asEngineLight gives
// null and the one in `except`. createShadowCamera relies on a false result before it destroys a
// camera: without this check another light could keep a pointer to a destroyed one.
bool ownedByAnotherLight(Ogre::SceneManager* scene, const Ogre::Camera* camera, const EngineLight* except)
{
    for (const auto& entry : scene->getMovableObjects(Ogre::LightFactory::FACTORY_TYPE_NAME))
    {
        const EngineLight* light = asEngineLight(static_cast<Ogre::Light*>(entry.second));
        if (light && light != except && light->shadowCamera == camera)
            return true;
    }
    return false;
}

// OGRE's shadow set-ups place a shadow camera through its scene node, so each one gets a node of its own
// outside the scene graph (the editor's hierarchy never shows it); the camera itself stays at the node's origin.
Ogre::Camera* attachToOwnNode(Ogre::SceneManager* scene, Ogre::Camera* camera)
{
    scene->createSceneNode()->attachObject(camera);
    return camera;
}

// Moves the parent node, not the camera, so the camera must already be attached. A node made by
// attachToOwnNode has no parent, hence the values given here are world space values.
void place(Ogre::Camera* camera, const Ogre::Vector3& position, const Ogre::Quaternion& orientation)
{
    camera->getParentNode()->setPosition(position);
    camera->getParentNode()->setOrientation(orientation);
}

// Returns a new camera on its own node under a name that is free in the scene, because
// createCamera throws on a duplicate. With three lights on nodes all called "Lamp", the cameras
// become ShadowCamera_Lamp, ShadowCamera_Lamp_1 and ShadowCamera_Lamp_2.
Ogre::Camera* createShadowCamera(Ogre::SceneManager* scene, EngineLight* light, const Ogre::String& nodeName)
{
    const Ogre::String baseName = "ShadowCamera_" + nodeName;
    Ogre::String name = baseName;
    if (scene->hasCamera(name))
    {
        Ogre::Camera* existing = scene->getCamera(name);
        // A leftover of a light that is gone is replaced; another light's camera is never taken from it.
        if (!ownedByAnotherLight(scene, existing, light))
            EngineLight::destroyShadowCamera(scene, existing);
        else
        {
            // The first test is made on the base name, which is known to be taken, so at least one
            // suffix is tried; the loop ends on the first free name.
            for (int suffix = 1; scene->hasCamera(name); ++suffix)
                name = baseName + "_" + std::to_string(suffix);
        }
    }
    return attachToOwnNode(scene, scene->createCamera(name));
}

// Makes one square, single-channel half-float target without mipmaps, gamma conversion or
// multisampling, since stored depths must be read back exactly as the caster wrote them. The light
// program samples level 0 and its red channel to match.
Ogre::TexturePtr createShadowTexture(const Ogre::String& name, Ogre::TextureType type, int size)
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    // createManual throws when the name is already registered in the group, so an earlier texture
    // is unregistered first.
    if (textures.resourceExists(name, "General"))
        textures.remove(name, "General");
    // A resolution of 0 or below becomes a 1 by 1 texture instead of wrapping to a huge unsigned
    // size.
    const Ogre::uint edge = static_cast<Ogre::uint>(std::max(size, 1));
    return textures.createManual(name, "General", type, edge, edge, 1, 0, Ogre::PF_FLOAT16_R, Ogre::TU_RENDERTARGET,
                                 nullptr, false, 0);
}

// Can be called before every redraw: the first call adds viewport 0 and configures it, later calls
// return the same viewport. Settings changed below therefore reach only targets that have no
// viewport yet.
Ogre::Viewport* shadowViewport(Ogre::RenderTarget* target, Ogre::Camera* shadowCamera)
{
    // Keeps OGRE's per-frame update of render targets away from the map; it is drawn only when
    // updateByHand is called.
    target->setAutoUpdated(false);
    if (target->getNumViewports() > 0)
    {
        Ogre::Viewport* viewport = target->getViewport(0);
        // The viewport lives with the texture, so it may still point at an earlier camera if the
        // light's shadow camera was created anew.
        if (viewport->getCamera() != shadowCamera)
            viewport->setCamera(shadowCamera);
        return viewport;
    }
    Ogre::Viewport* viewport = target->addViewport(shadowCamera, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
    // White stores 1.0, the farthest depth, so texels that no caster covers leave nearer receivers
    // lit.
    viewport->setBackgroundColour(Ogre::ColourValue::White);
    viewport->setOverlaysEnabled(false);
    // A sky drawn here would overwrite that far depth with its own colour.
    viewport->setSkiesEnabled(false);
    viewport->setShadowsEnabled(false);
    viewport->setAutoUpdated(false);
    viewport->setMaterialScheme(shadowScheme);
    return viewport;
}

// Renders one map at once, inside the call, so the caller may move the shared shadow camera as
// soon as it returns. The filter is a local and stays alive until the update has ended. A null
// operation draws without listener callbacks.
void updateByHand(Ogre::RenderTarget* target, Ogre::Viewport* viewport, DeferredLightRenderOperation* operation)
{
    ShadowPassFilter filter(engine.getSceneManager());
    // Must come before _beginUpdate, which fires preRenderTargetUpdate; _endUpdate fires the
    // matching post event, where the operation puts the sky box back.
    if (operation)
        target->addListener(operation);
    target->_beginUpdate();
    target->_updateViewport(viewport, false);
    target->_endUpdate();
    // Clears every listener of the target, not just the operation, so that none outlives this
    // update. A listener registered elsewhere on a shadow target would be lost here too.
    target->removeAllListeners();
}
}

Ogre::Quaternion pointShadowFaceOrientation(int face)
{
    // Yaw about the camera's own up axis, pitch about its own right axis, in this order.
    const Ogre::Quaternion yawBack(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Y);
    // The light program looks the cube up with the direction's x negated, which pairs with this
    // table: a surface on the light's +X side is looked up along -X, which is face 1, and face 1
    // was drawn looking along +X. Change both sides together.
    switch (face)
    {
    case 0:
        return Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y);
    case 1:
        return Ogre::Quaternion(Ogre::Degree(-90.0f), Ogre::Vector3::UNIT_Y);
    case 2:
        // The right-hand factor acts first: the yaw turns the view from -Z to +Z, then the pitch
        // of -90 degrees lifts +Z to +Y. Swapping the factors would aim the face the other way.
        return Ogre::Quaternion(Ogre::Degree(-90.0f), Ogre::Vector3::UNIT_X) * yawBack;
    case 3:
        return Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_X) * yawBack;
    case 4:
        return yawBack;
    default:
        return Ogre::Quaternion::IDENTITY;
    }
}

// One camera per light serves all its maps, so each branch places it, draws a map and only then
// moves on to the next. Camera and textures stay on the EngineLight between calls, and a texture
// is created only while its slot is empty; a changed resolution setting takes effect once the slot
// has been cleared.
void DeferredLightRenderOperation::renderShadowMaps(DeferredLightRenderOperation* operation, DLight* volume,
                                                    Ogre::Camera* camera, Ogre::Pass* pass)
{
    Ogre::Light* light = volume->getLight();
    EngineLight* engineLight = asEngineLight(light);
    Ogre::SceneManager* scene = engine.getSceneManager();
    if (!engineLight || !scene)
        return;
    const Ogre::String nodeName = light->getParentNode() ? light->getParentNode()->getName() : light->getName();
    // Without an operation the viewport comes from the viewing camera itself; the shadow camera
    // set-ups receive it as the view to fit.
    Ogre::Viewport* viewingViewport = operation ? operation->viewport : camera->getViewport();

    {
        NoManagedTwins noTwins;
        if (!engineLight->shadowCamera)
            engineLight->shadowCamera = createShadowCamera(scene, engineLight, nodeName);
        Ogre::Camera* shadowCamera = engineLight->shadowCamera;
        // An existing camera can arrive here without a node, and the code below needs one to place
        // it.
        if (!shadowCamera->getParentSceneNode())
            attachToOwnNode(scene, shadowCamera);
        shadowCamera->getParentSceneNode()->setFixedYawAxis(false);
        // These values are set anew on each call because the branches and set-ups below may change
        // them. For a point light, 90 degrees at aspect 1 makes the six faces meet without gap or
        // overlap; its far distance is replaced in the face loop.
        shadowCamera->setFOVy(Ogre::Degree(90.0f));
        shadowCamera->setAspectRatio(1.0f);
        shadowCamera->setNearClipDistance(camera->getNearClipDistance());
        shadowCamera->setFarClipDistance(camera->getFarClipDistance());
    }
    Ogre::Camera* shadowCamera = engineLight->shadowCamera;

    switch (light->getType())
    {
    case Ogre::Light::LT_DIRECTIONAL:
    {
        // Keeps the count within the light program's four cascade samplers: a setting of 0 draws
        // one map, a setting of 7 draws four.
        const int cascades = std::min(std::max(DeferredShadingSystem::shadowCascadesCount, 1), 4);
        for (int i = 0; i < cascades; ++i)
        {
            Ogre::TexturePtr& texture = engineLight->shadowTextures[i];
            if (!texture)
                texture = createShadowTexture("ShadowTexture_" + nodeName + "_" + std::to_string(i), Ogre::TEX_TYPE_2D,
                                              DeferredShadingSystem::directionalShadowResolution);
            shadowCamera->setAspectRatio(static_cast<float>(texture->getWidth()) / texture->getHeight());
            Ogre::RenderTarget* target = texture->getBuffer(0, 0)->getRenderTarget();
            Ogre::Viewport* viewport = shadowViewport(target, shadowCamera);
            // Levels of detail are picked from the viewing camera, so a caster has the same shape
            // in the map as on screen; a different level would shadow itself.
            shadowCamera->setLodCamera(camera);
            // The texel snap measures the cascade's own viewport.
            shadowCamera->_notifyViewport(viewport);
            // These parameters are static and shared by the lights, so they are pointed at this
            // light's pass before its set-up call.
            if (DeferredShadingSystem::cascadeShadowParams)
                DeferredShadingSystem::cascadeShadowParams->targetPass = pass;
            if (DeferredShadingSystem::stableCsmShadowCameraSetup)
                DeferredShadingSystem::stableCsmShadowCameraSetup->getShadowCamera(scene, camera, viewingViewport,
                                                                                   light, shadowCamera, i);
            updateByHand(target, viewport, operation);
        }
        return;
    }
    case Ogre::Light::LT_SPOTLIGHT:
    {
        Ogre::TexturePtr& texture = engineLight->shadowTextures[0];
        if (!texture)
            texture = createShadowTexture("ShadowTexture_" + nodeName, Ogre::TEX_TYPE_2D,
                                          DeferredShadingSystem::spotShadowResolution);
        shadowCamera->setAspectRatio(static_cast<float>(texture->getWidth()) / texture->getHeight());
        Ogre::RenderTarget* target = texture->getBuffer(0, 0)->getRenderTarget();
        Ogre::Viewport* viewport = shadowViewport(target, shadowCamera);
        shadowCamera->setLodCamera(camera);
        // The shortest turn from a camera's own -Z to the light's direction; a light shining
        // straight down gives -90 degrees about X. This is the starting pose, and it stays in
        // force when no default set-up exists.
        place(shadowCamera, light->getDerivedPosition(),
              Ogre::Vector3::NEGATIVE_UNIT_Z.getRotationTo(light->getDerivedDirection()));
        if (DeferredShadingSystem::defaultShadowCameraSetup)
            DeferredShadingSystem::defaultShadowCameraSetup->getShadowCamera(scene, camera, viewingViewport, light,
                                                                             shadowCamera, 0);
        updateByHand(target, viewport, operation);
        return;
    }
    case Ogre::Light::LT_POINT:
    {
        // The caster measures distance from the camera and the light program from the light's
        // world position, so the camera has to stand exactly at the light.
        const Ogre::Vector3 position =
            light->getParentNode() ? light->getParentNode()->_getDerivedPosition() : light->getDerivedPosition();
        Ogre::TexturePtr& texture = engineLight->shadowTextures[0];
        if (!texture)
            texture = createShadowTexture("ShadowTexture_" + nodeName, Ogre::TEX_TYPE_CUBE_MAP,
                                          DeferredShadingSystem::pointShadowResolution);
        // A light that was directional before leaves an orthographic camera behind.
        shadowCamera->setProjectionType(Ogre::PT_PERSPECTIVE);
        for (int face = 0; face < 6; ++face)
        {
            place(shadowCamera, position, pointShadowFaceOrientation(face));
            // The caster divides distance by this far clip and the light program by the light's
            // range, so the two must be equal: with a range of 20, a surface 5 units away is
            // stored as 0.25.
            shadowCamera->setFarClipDistance(light->getAttenuationRange());
            // Each cube face is a render target of its own, with its own viewport, while all six
            // share the camera.
            Ogre::RenderTarget* target = texture->getBuffer(face, 0)->getRenderTarget();
            Ogre::Viewport* viewport = shadowViewport(target, shadowCamera);
            shadowCamera->setLodCamera(camera);
            updateByHand(target, viewport, operation);
        }
        return;
    }
    default:
        return;
    }
}
