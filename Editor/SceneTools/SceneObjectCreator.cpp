#include "Editor/SceneTools/SceneObjectCreator.h"

#include "Editor/SceneTools/RayPicker.h"

#include "Engine/Components/AudioListener.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/Import/FBXScene.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreParticleSystem.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSceneQuery.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>

namespace SceneObjectCreator
{
namespace
{
const char* const EDITOR_GROUP = "Editor";

const Ogre::String EDITOR_CAMERA = "EditorCamera";

// A top-level node named by the kind's prefix, in front of the camera, carrying the object made for its name.
template <class Make>
Ogre::SceneNode* createObjectNode(Ogre::SceneManager* sceneManager, const std::string& prefix, Make make)
{
    const std::string name = engine.generateUniqueName(sceneManager, prefix);
    Ogre::SceneNode* node = sceneManager->getRootSceneNode()->createChildSceneNode(name);
    node->attachObject(make(name));
    node->setPosition(getPointInFrontOfCamera(sceneManager, NEW_OBJECT_DISTANCE));
    return node;
}

// A user-interface element under the canvas's node, or at the top level without a canvas.
Ogre::SceneNode* createUIElementNode(Ogre::SceneManager* sceneManager, const std::string& prefix,
                                     const std::string& movableType)
{
    Ogre::SceneNode* canvas = findCanvasNode(sceneManager);
    Ogre::SceneNode* parent = canvas ? canvas : sceneManager->getRootSceneNode();
    const std::string name = engine.generateUniqueName(sceneManager, prefix);
    Ogre::SceneNode* node = parent->createChildSceneNode(name);
    node->attachObject(sceneManager->createMovableObject(name, movableType));
    engine.updateNodeIndices();
    return node;
}

// The editor's icon over a light, camera or particle system, which a click in the scene view selects it by.
void addIcon(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node, const std::string& materialName)
{
    createGizmoBillboard(sceneManager, node, node->getName() + "_gizmo", materialName);
}

// Buffers that the ray picker and the lightmapper can read back, tangents for normal maps, edge lists for
// stencil shadows.
void prepareMeshForEditing(const Ogre::MeshPtr& mesh)
{
    mesh->setVertexBufferPolicy(Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY, true);
    mesh->setIndexBufferPolicy(Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    try
    {
        unsigned short source = 0, destination = 0;
        if (!mesh->suggestTangentVectorBuildParams(Ogre::VES_TANGENT, source, destination))
            mesh->buildTangentVectors(Ogre::VES_TANGENT, source, destination, false, false, false);
    }
    catch (const Ogre::Exception&)
    {
        // A mesh without texture coordinates has no tangents to build; it still shows.
    }
    mesh->setAutoBuildEdgeLists(true);
}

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
    Ogre::SceneNode* child = nullptr;
    {
        // An editor helper, which scripts never see: without managed twins, which were most of its cost (a scene
        // of many lights opens with a billboard for each).
        NoManagedTwins guard;
        child = node->createChildSceneNode(gizmoName);
    }
    child->setScale(0.015f, 0.015f, 0.015f);
    Ogre::BillboardSet* set = sceneManager->createBillboardSet(gizmoName, 1);
    set->setCastShadows(false);
    set->setMaterialName(materialName, EDITOR_GROUP);
    // Pickable by the scene view's click, drawn after the scene.
    set->setQueryFlags(2);
    set->setRenderQueueGroup(61);
    set->createBillboard(Ogre::Vector3::ZERO, Ogre::ColourValue::White);
    child->attachObject(set);
    child->_updateBounds();
    return child;
}

Ogre::Vector3 getPointInFrontOfCamera(Ogre::SceneManager* sceneManager, float distance)
{
    if (!sceneManager->hasCamera(EDITOR_CAMERA))
        return Ogre::Vector3::ZERO;
    // The view's own ray through its centre, which starts on the near plane.
    const Ogre::Ray ray = sceneManager->getCamera(EDITOR_CAMERA)->getCameraToViewportRay(0.5f, 0.5f);
    return ray.getPoint(distance);
}

Ogre::SceneNode* createEmpty(Ogre::SceneManager* sceneManager)
{
    Ogre::SceneNode* node =
        createObjectNode(sceneManager, "Empty_",
                         [&](const std::string& name) { return sceneManager->createMovableObject(name, "Empty"); });
    engine.updateNodeIndices();
    return node;
}

Ogre::SceneNode* createCamera(Ogre::SceneManager* sceneManager)
{
    // Only the scene's first game camera is the one the game starts with, and it hears for the player.
    bool mainExists = false;
    for (const auto& entry : sceneManager->getCameras())
        mainExists = mainExists || isMainCamera(entry.second);
    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* node = createObjectNode(sceneManager, "Camera_",
                                             [&](const std::string& name)
                                             {
                                                 camera = sceneManager->createCamera(name);
                                                 camera->setFOVy(Ogre::Degree(60.0f));
                                                 camera->setNearClipDistance(5.0f);
                                                 camera->setFarClipDistance(1000.0f);
                                                 return camera;
                                             });
    addIcon(sceneManager, node, "CameraBillboard");
    if (!mainExists)
    {
        setMainCamera(camera, true);
        asGameObject(node)->addComponent(new AudioListener(node));
    }
    engine.updateNodeIndices();
    return node;
}

Ogre::SceneNode* createLight(Ogre::SceneManager* sceneManager, int ogreLightType)
{
    Ogre::SceneNode* node =
        createObjectNode(sceneManager, "Light_",
                         [&](const std::string& name)
                         {
                             Ogre::Light* light = sceneManager->createLight(name);
                             light->setType(Ogre::Light::LightTypes(ogreLightType));
                             light->setDiffuseColour(Ogre::ColourValue::White);
                             light->setSpecularColour(Ogre::ColourValue::White);
                             // A scene file keeps only the range; these are the factors every loaded light gets.
                             light->setAttenuation(70.0f, 1.0f, 0.045f, 0.0075f);
                             // Scene saving reads the type code back from here: 0 point, 1 spot, 2 directional.
                             const float code = ogreLightType == Ogre::Light::LT_SPOTLIGHT     ? 1.0f
                                                : ogreLightType == Ogre::Light::LT_DIRECTIONAL ? 2.0f
                                                                                               : 0.0f;
                             light->setCustomParameter(1, Ogre::Vector4(code, 0.0f, 0.0f, 0.0f));
                             // Spot shadow maps cover a wide cone at low depth precision and need the largest bias.
                             if (auto* engineLight = dynamic_cast<EngineLight*>(light))
                                 engineLight->shadowBias = ogreLightType == Ogre::Light::LT_SPOTLIGHT     ? 0.0027f
                                                           : ogreLightType == Ogre::Light::LT_DIRECTIONAL ? 0.0f
                                                                                                          : 0.0004f;
                             return light;
                         });
    // Aimed down and ahead by its node, whose orientation is what a scene file and an undo step keep of it.
    node->setDirection(Ogre::Vector3(0.0f, -1.0f, -1.0f), Ogre::Node::TS_PARENT);
    addIcon(sceneManager, node, "LightBillboard");
    engine.updateNodeIndices();
    return node;
}

Ogre::SceneNode* createParticleSystem(Ogre::SceneManager* sceneManager)
{
    Ogre::SceneNode* node = createObjectNode(sceneManager, "ParticleSystem_",
                                             [&](const std::string& name)
                                             {
                                                 Ogre::ParticleSystem* system =
                                                     sceneManager->createParticleSystem(name, 10000, "Assets");
                                                 system->setDefaultDimensions(1.0f, 1.0f);
                                                 return system;
                                             });
    addIcon(sceneManager, node, "ParticleSystemBillboard");
    engine.updateNodeIndices();
    return node;
}

Ogre::SceneNode* findCanvasNode(Ogre::SceneManager* sceneManager)
{
    auto found = canvasRegistry.find(sceneManager);
    if (found == canvasRegistry.end() || !found->second || !found->second->isAttached())
        return nullptr;
    return found->second->getParentSceneNode();
}

Ogre::SceneNode* createUICanvas(Ogre::SceneManager* sceneManager)
{
    if (Ogre::SceneNode* existing = findCanvasNode(sceneManager))
    {
        engine.updateNodeIndices();
        return existing;
    }
    const std::string name = engine.generateUniqueName(sceneManager, "UI_Canvas_");
    Ogre::SceneNode* node = sceneManager->getRootSceneNode()->createChildSceneNode(name);
    Ogre::SceneManager* previous = canvasSceneManager;
    canvasSceneManager = sceneManager;
    Ogre::MovableObject* canvas = sceneManager->createMovableObject(name, UICanvas::MOVABLE_TYPE_NAME);
    canvasSceneManager = previous;
    node->attachObject(canvas);
    engine.updateNodeIndices();
    return node;
}

Ogre::SceneNode* createUIImage(Ogre::SceneManager* sceneManager)
{
    return createUIElementNode(sceneManager, "UI_Image_", UIImage::MOVABLE_TYPE_NAME);
}

Ogre::SceneNode* createUIText(Ogre::SceneManager* sceneManager)
{
    return createUIElementNode(sceneManager, "UI_Text_", UIText::MOVABLE_TYPE_NAME);
}

Ogre::SceneNode* createUIButton(Ogre::SceneManager* sceneManager)
{
    return createUIElementNode(sceneManager, "UI_Button_", UIButton::MOVABLE_TYPE_NAME);
}

Ogre::SceneNode* createModel(Ogre::SceneManager* sceneManager, const std::string& modelFile, float distance)
{
    return createModel(sceneManager, modelFile, getPointInFrontOfCamera(sceneManager, distance));
}

Ogre::SceneNode* createModel(Ogre::SceneManager* sceneManager, const std::string& modelFile,
                             const Ogre::Vector3& position)
{
    if (!engine.fbxSceneManager)
        return nullptr;
    FBXScenePtr model;
    try
    {
        model = engine.fbxSceneManager->getByName(modelFile, "Assets");
        if (!model)
            return nullptr;
        model->load();
    }
    catch (const Ogre::Exception&)
    {
        return nullptr;
    }
    Ogre::SceneNode* root = model->instantiate("", -1);
    if (!root)
        return nullptr;
    sceneManager->getRootSceneNode()->addChild(root);
    asGameObject(root)->setAlias(
        FileSystemHelpers::getFileNameWithoutExtension(FileSystemHelpers::getFileName(modelFile)));
    root->setPosition(position);
    engine.updateNodeIndices();
    return root;
}

Ogre::SceneNode* createMeshEntity(Ogre::SceneManager* sceneManager, const std::string& meshFile,
                                  const Ogre::Vector3& position)
{
    const std::string alias = FileSystemHelpers::getFileNameWithoutExtension(FileSystemHelpers::getFileName(meshFile));
    const std::string name = engine.generateUniqueName(sceneManager, "");
    Ogre::Entity* entity = nullptr;
    try
    {
        entity = sceneManager->createEntity(name, meshFile, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    }
    catch (const Ogre::Exception&)
    {
        return nullptr;
    }
    prepareMeshForEditing(entity->getMesh());
    entity->setQueryFlags(2);
    Ogre::SceneNode* node = sceneManager->getRootSceneNode()->createChildSceneNode(name);
    node->attachObject(entity);
    asGameObject(node)->setAlias(alias);
    node->setPosition(position);
    // The scene file orders nodes by these indices; a node left at 0 would load before its elders.
    engine.updateNodeIndices();
    return node;
}

Ogre::Vector3 getPointUnderMouse(Ogre::SceneManager* sceneManager, float x, float y, float imageWidth,
                                 float imageHeight)
{
    const float FALLBACK_DISTANCE = 30.0f; // scene units along the ray
    if (!sceneManager->hasCamera(EDITOR_CAMERA) || imageWidth <= 0.0f || imageHeight <= 0.0f)
        return Ogre::Vector3::ZERO;
    const Ogre::Ray ray =
        sceneManager->getCamera(EDITOR_CAMERA)->getCameraToViewportRay(x / imageWidth, y / imageHeight);
    // Only the user's pickable entities, at the triangle the ray meets first.
    RayPicker picker(sceneManager, sceneManager->getCamera(EDITOR_CAMERA));
    picker.setTypeMask(Ogre::SceneManager::ENTITY_TYPE_MASK);
    picker.setQueryMask(2);
    float distance = -1.0f;
    Ogre::Vector3 point = ray.getPoint(FALLBACK_DISTANCE);
    if (picker.raycast(ray, distance))
        point = ray.getPoint(distance);
    return point;
}
}
