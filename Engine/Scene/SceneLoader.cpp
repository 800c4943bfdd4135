#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scene/RecordConversions.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Core/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Platform/MessageBox.h"

#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreNameGenerator.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <boost/archive/archive_exception.hpp>

#include <algorithm>

const char* const SCENE_CORRUPTED_TEXT =
    "The scene you are trying to open is corrupted or it was created with previous version of the editor.";
const char* const SCENE_OPEN_ERROR_CAPTION = "Error. Can't open";

namespace
{
const std::string SCENE_ROOT_NAME = "Ogre/SceneRoot";
const Ogre::Real SKY_BOX_DISTANCE = 1300; // world units

void logError(const std::string& text)
{
    if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
        log->logError(text);
}

bool isAncestorOrSelf(const Ogre::Node* candidate, const Ogre::Node* node)
{
    for (const Ogre::Node* walk = node; walk; walk = walk->getParent())
    {
        if (walk == candidate)
            return true;
    }
    return false;
}
}

std::string MakeUniqueNodeName(const std::string& name, Ogre::SceneManager* sceneManager)
{
    if (!sceneManager->hasSceneNode(name))
        return name;
    std::string candidate = name + "_" + engine.generateUniqueName(sceneManager, "");
    while (sceneManager->hasSceneNode(candidate))
        candidate = name + "_" + engine.generateUniqueName(sceneManager, "");
    return candidate;
}

void AttachNode(Ogre::SceneManager* sceneManager, std::string nodeName, std::string parentName,
                const Ogre::Vector3& position, const Ogre::Quaternion& orientation, const Ogre::Vector3& scale)
{
    Ogre::SceneNode* node = sceneManager->getSceneNode(nodeName);
    if (parentName == SCENE_ROOT_NAME)
    {
        if (!node->getParent())
            sceneManager->getRootSceneNode()->addChild(node);
    }
    else
    {
        Ogre::SceneNode* parent =
            parentName.empty() ? sceneManager->getRootSceneNode() : sceneManager->getSceneNode(parentName);
        if (Ogre::Node* old = node->getParent())
            old->removeChild(node);
        parent->addChild(node);
    }
    node->setPosition(position);
    node->setOrientation(orientation);
    node->setScale(scale);
    node->setInitialState();
}

void SceneSerializer::attachNodes(Ogre::SceneManager* sceneManager, const std::vector<NodeEntry>& nodes,
                                  const NodeNameMap& names, bool reportMissingParents)
{
    // Each node goes straight to its final parent: putting every node under the root first and moving it
    // later would search the root's child list once per node, which is quadratic in the scene size.
    Ogre::SceneNode* root = sceneManager->getRootSceneNode();
    for (const NodeEntry& entry : nodes)
    {
        const SSceneNode& record = entry.record;
        Ogre::SceneNode* parent = root;
        if (!record.parentName.empty() && record.parentName != SCENE_ROOT_NAME)
        {
            const auto found = names.find(record.parentName);
            if (found == names.end())
            {
                if (reportMissingParents)
                    logError("SceneSerializer: the parent \"" + record.parentName + "\" of \"" + record.name +
                         "\" is not in the scene; the node is placed under the scene root");
            }
            else if (isAncestorOrSelf(entry.node, found->second))
            {
                logError("SceneSerializer: \"" + record.name +
                         "\" would become its own ancestor; the node is placed under the scene root");
            }
            else
            {
                parent = found->second;
            }
        }
        if (Ogre::Node* old = entry.node->getParent())
            old->removeChild(entry.node);
        parent->addChild(entry.node);
        entry.node->setPosition(toOgre(record.position));
        entry.node->setOrientation(toOgre(record.rotation));
        entry.node->setScale(toOgre(record.scale));
        entry.node->setInitialState();
    }
}

void SceneSerializer::LoadScene(Ogre::SceneManager* sceneManager, std::string path)
{
    if (path.empty() || !FileSystemHelpers::fileExists(path))
        return;
    std::string error;
    try
    {
        SScene scene;
        readSceneFile(path, scene);
        BuildScene(sceneManager, scene, path);
        return;
    }
    catch (const Ogre::Exception& exception)
    {
        error = exception.getFullDescription();
    }
    catch (const boost::archive::archive_exception& exception)
    {
        error = exception.what();
    }
    logError("SceneSerializer: cannot open " + path + ": " + error);
    engine.clearScene(sceneManager);
    Platform::MessageBox::show(SCENE_OPEN_ERROR_CAPTION, SCENE_CORRUPTED_TEXT);
    Platform::MessageBox::show(SCENE_OPEN_ERROR_CAPTION, error);
}

void SceneSerializer::BuildScene(Ogre::SceneManager* sceneManager, const SScene& scene, const std::string& path)
{
    if (engine.deferredShadingSystem)
        engine.deferredShadingSystem->clearLightCache();
    engine.clearScene(sceneManager);
    if (engine.nameGenerator)
        engine.nameGenerator->setNext(1);
    if (!path.empty())
    {
        engine.currentScenePath = path;
        if (engine.navigationManager)
            engine.navigationManager->setScenePath(path);
    }

    std::vector<NodeEntry> nodes;
    NodeNameMap names;
    createObjects(scene, sceneManager, nodes, names, false);
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const NodeEntry& a, const NodeEntry& b) { return a.record.orderIndex < b.record.orderIndex; });

    for (NodeEntry& entry : nodes)
    {
        GameObject* object = asGameObject(entry.node);
        object->childOrderIndex = entry.record.orderIndex;
        object->enabledSelf = entry.record.enabled;
    }
    attachNodes(sceneManager, nodes, names);
    for (NodeEntry& entry : nodes)
    {
        LoadNodeScripts(entry.node, entry.record, names);
        LoadNodeComponents(entry.node, entry.record, names);
    }

    Ogre::SceneNode* root = sceneManager->getRootSceneNode();
    for (NodeEntry& entry : nodes)
    {
        if (entry.node->getParent() == root)
            asGameObject(entry.node)->setEnabled(entry.record.enabled, true, false, true);
    }

    engine.updateNodeIndices();
    for (NodeEntry& entry : nodes)
    {
        for (Ogre::Component* component : asGameObject(entry.node)->components)
        {
            if (component->getComponentTypeName() == NavMeshObstacle::COMPONENT_TYPE)
                component->onSceneStart();
        }
    }
    ApplySceneSettings(sceneManager, scene);
    engine.updateMaterials();
    if (FBXSceneManager* models = FBXSceneManager::getSingletonPtr())
        for (const auto& model : models->getResourceIterator())
            static_cast<FBXScene*>(model.second.get())->saveCache();
}

void SceneSerializer::ApplySceneSettings(Ogre::SceneManager* sceneManager, const SScene& scene)
{
    const SColor& ambient = scene.ambientColor;
    sceneManager->setAmbientLight(Ogre::ColourValue(ambient.r, ambient.g, ambient.b, ambient.a));
    if (!scene.skyboxMaterial.empty())
    {
        std::string material = ResourceMap::getPathByGuid(scene.skyboxMaterialGuid);
        if (material.empty())
            material = scene.skyboxMaterial;
        // A sky material that went missing leaves the scene without a sky box rather than unreadable.
        if (Ogre::MaterialManager::getSingleton().resourceExists(material, "Assets"))
            sceneManager->setSkyBox(true, material, SKY_BOX_DISTANCE, true, Ogre::Quaternion::IDENTITY, "Assets");
        else
            logError("SceneSerializer: the sky box material " + material + " is missing");
    }
    engine.defaultLightmapSize = scene.lightmapSettings.defaultLightmapSize;
    engine.regionLightmapSize = scene.lightmapSettings.regionLightmapSize;
    engine.lightmapBlurRadius = scene.lightmapSettings.blurRadius;
    if (NavigationManager* navigation = engine.navigationManager)
    {
        const SNavMeshSettings& settings = scene.navMeshSettings;
        navigation->walkableSlopeAngle = settings.walkableSlopeAngle;
        navigation->walkableHeight = settings.walkableHeight;
        navigation->walkableClimb = settings.walkableClimb;
        navigation->walkableRadius = settings.walkableRadius;
        navigation->maxEdgeLength = settings.maxEdgeLength;
        navigation->maxSimplificationError = settings.maxSimplificationError;
        navigation->minRegionArea = settings.minRegionArea;
        navigation->mergeRegionArea = settings.mergeRegionArea;
        navigation->cellSize = settings.cellSize;
        navigation->cellHeight = settings.cellHeight;
    }
    if (engine.vegetationManager)
    {
        engine.vegetationManager->detailDistance = scene.detailMeshesDrawDistance;
        engine.vegetationManager->grassDistance = scene.grassDrawDistance;
    }
    if (!scene.terrains.empty() || !scene.detailMeshes.empty() || !scene.grassLayers.empty())
        logError("SceneSerializer: terrains and vegetation of the scene are not loaded by this engine");
}
