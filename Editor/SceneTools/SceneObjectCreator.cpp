#include "Editor/SceneTools/SceneObjectCreator.h"

#include <OgreBillboardSet.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>

namespace SceneObjectCreator
{
namespace
{
const char* const EDITOR_GROUP = "Editor";

Ogre::Pass* unlitPass(const Ogre::MaterialPtr& material)
{
    // The default scheme: the scene view's lighting compositor draws it in the forward queues around the lights.
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(false);
    pass->setFog(true, Ogre::FOG_NONE);
    return pass;
}
}

Ogre::MaterialPtr createColorMaterial(const std::string& name, const Ogre::ColourValue& colour)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (Ogre::MaterialPtr existing = materials.getByName(name, EDITOR_GROUP))
        return existing;
    Ogre::MaterialPtr material = materials.create(name, EDITOR_GROUP);
    Ogre::Pass* pass = unlitPass(material);
    // Unlit fixed function ignores the material colours, so a texture stage supplies it.
    Ogre::TextureUnitState* unit = pass->createTextureUnitState();
    unit->setColourOperationEx(Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, colour);
    unit->setAlphaOperation(Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, colour.a);
    if (colour.a < 1.0f)
    {
        pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
        pass->setDepthWriteEnabled(false);
    }
    material->load();
    return material;
}

Ogre::MaterialPtr createGizmoMaterial(const std::string& name, const std::string& textureName)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (Ogre::MaterialPtr existing = materials.getByName(name, EDITOR_GROUP))
        return existing;
    Ogre::MaterialPtr material = materials.create(name, EDITOR_GROUP);
    Ogre::Pass* pass = unlitPass(material);
    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    pass->setDepthWriteEnabled(false);
    if (Ogre::TextureManager::getSingleton().getByName(textureName, EDITOR_GROUP))
        pass->createTextureUnitState()->setTextureName(textureName);
    material->load();
    return material;
}

Ogre::SceneNode* createGizmoBillboard(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node,
                                      const std::string& gizmoName, const std::string& materialName)
{
    Ogre::BillboardSet* set = sceneManager->createBillboardSet(gizmoName, 1);
    set->setMaterialName(materialName, EDITOR_GROUP);
    set->setDefaultDimensions(1.0f, 1.0f);
    set->setCastShadows(false);
    set->createBillboard(Ogre::Vector3::ZERO);
    Ogre::SceneNode* child = node->createChildSceneNode(gizmoName);
    child->attachObject(set);
    return child;
}
}
