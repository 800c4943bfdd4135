/*
 * Manages the shadow resources a light holds and supplies the factory that makes such lights. A
 * light's destructor gives its textures back and then destroys its shadow camera, provided the
 * scene manager still has it. Refreshing all shadows works purely by setting each light's counter,
 * so the redraws themselves happen in later light passes.
 */
#include "Engine/OgreExtensions/EngineLight.h"

#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>

int shadowRefreshInterval = 60;

EngineLight::EngineLight(const Ogre::String& name) : Ogre::Light(name)
{
}

EngineLight::~EngineLight()
{
    releaseShadowTextures();
    // Compared by address only: a camera the scene manager already destroyed must not be touched.
    if (shadowCamera && mManager)
    {
        for (const auto& entry : mManager->getCameras())
        {
            if (entry.second == shadowCamera)
            {
                destroyShadowCamera(mManager, shadowCamera);
                break;
            }
        }
    }
    shadowCamera = nullptr;
}

void EngineLight::destroyShadowCamera(Ogre::SceneManager* sceneManager, Ogre::Camera* camera)
{
    // The node is fetched before detaching, which cuts the camera's link to it, and the camera is
    // detached before the node's attachments are counted. Only a parentless, empty node other than
    // the root is destroyed.
    Ogre::SceneNode* node = camera->getParentSceneNode();
    if (node)
        node->detachObject(camera);
    sceneManager->destroyCamera(camera);
    if (node && !node->getParent() && node != sceneManager->getRootSceneNode() && node->numAttachedObjects() == 0 &&
        node->numChildren() == 0)
        sceneManager->destroySceneNode(node);
}

void EngineLight::releaseShadowTextures()
{
    Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr();
    // The manager can be gone at shutdown; the references are then left to the array's own
    // destruction.
    if (!textures)
        return;
    for (Ogre::TexturePtr& texture : shadowTextures)
    {
        if (!texture)
            continue;
        // A slot whose texture the manager no longer knows keeps its reference.
        if (textures->resourceExists(texture->getName(), "General"))
        {
            // The manager drops its reference first, by a name read through ours; the texture
            // itself goes when the last holder lets go.
            textures->remove(texture->getName(), "General");
            texture.reset();
        }
    }
}

EngineLight* asEngineLight(Ogre::Light* light)
{
    return dynamic_cast<EngineLight*>(light);
}

const Ogre::String& EngineLightFactory::getType() const
{
    return Ogre::LightFactory::FACTORY_TYPE_NAME;
}

Ogre::MovableObject* EngineLightFactory::createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*)
{
    return OGRE_NEW EngineLight(name);
}

void EngineLightFactory::destroyInstance(Ogre::MovableObject* object)
{
    OGRE_DELETE object;
}

void refreshAllLightShadows()
{
    Ogre::SceneManager* scene = engine.getSceneManager();
    if (!scene)
        return;
    for (const auto& entry : scene->getMovableObjects(Ogre::LightFactory::FACTORY_TYPE_NAME))
    {
        // A full counter marks the maps as overdue: at an interval of 60 it becomes 60, where 0
        // would mean just redrawn.
        if (EngineLight* light = asEngineLight(static_cast<Ogre::Light*>(entry.second)))
            light->shadowRefreshCounter = shadowRefreshInterval;
    }
}
