#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scene/RecordConversions.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/GUI/UIText.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"
#include "Engine/Scene/RecordArchive.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Terrain/VegetationChecks.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/DensityMap.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Platform/MessageBox.h"

#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreNameGenerator.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <Terrain/OgreTerrain.h>

#include <boost/archive/archive_exception.hpp>

#include <algorithm>
#include <cmath>

const char* const SCENE_OPEN_ERROR_CAPTION = "Error. Can't open";

namespace
{
const std::string SCENE_ROOT_NAME = "Ogre/SceneRoot";
const Ogre::Real SKY_BOX_DISTANCE = 1300; // world units
// A newer editor raises a record's version by one per change; a stored version further ahead than this is not
// from a newer editor but damage.
const unsigned int NEWER_VERSION_RANGE = 100;

void logError(const std::string& text)
{
    if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
        log->logError(text);
}

void reportProblem(const std::string& text)
{
    engine.report(Engine::ReportWarning, text);
}

// A lightmap size of the scene's settings when the Lighting window offers it (a power of two within the range),
// else the default, said once.
int offeredLightmapSize(int size, int smallest, int largest, int fallback, const char* kind)
{
    if (size >= smallest && size <= largest && (size & (size - 1)) == 0)
        return size;
    reportProblem("The scene's " + std::string(kind) + " lightmap size " + std::to_string(size) +
                  " is refused: the Lighting window offers the powers of two from " + std::to_string(smallest) +
                  " to " + std::to_string(largest) + "; " + std::to_string(fallback) + " is used");
    return fallback;
}

// What is wrong with a scene file that cannot be read, in the user's words.
std::string describeReadFailure(const RecordReadError& error)
{
    using boost::archive::archive_exception;
    const std::string at = std::to_string(error.position);
    if (error.fileSize == 0)
        return "The file is empty.";
    switch (error.code)
    {
    case archive_exception::invalid_signature:
        return "The file is not a scene file.";
    case archive_exception::unsupported_version:
    case archive_exception::unsupported_class_version:
        // Only a sound file can be from a newer editor; a number far ahead of ours is damage.
        if ((error.headerSound || error.code == archive_exception::unsupported_version) &&
            error.storedVersion > error.newestVersion &&
            error.storedVersion - error.newestVersion <= NEWER_VERSION_RANGE)
            return "The file was made by a newer version of the editor, which this version cannot read.";
        return "The file is damaged at byte " + at + ".";
    case archive_exception::input_stream_error:
        if (error.position >= error.fileSize)
            return "The file is damaged: it ends after " + at + " bytes, before the scene is complete.";
        return "The file is damaged at byte " + at + ".";
    default:
        return "The file is damaged at byte " + at + ".";
    }
}

// A part of a record's transform that OGRE cannot take (it asserts on NaN, and a value that is not finite spreads
// to every child) becomes the identity's, with a warning naming the object.
bool isFinite(const SVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void setFiniteTransform(Ogre::SceneNode* node, const SSceneNode& record)
{
    const SQuaternion& q = record.rotation;
    const bool rotationFinite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    const char* const parts[3] = {isFinite(record.position) ? nullptr : "position",
                                  rotationFinite ? nullptr : "rotation", isFinite(record.scale) ? nullptr : "scale"};
    for (const char* part : parts)
    {
        if (part)
            reportProblem("The object \"" + record.name + "\" has a " + part +
                          " that is not a finite number; it is reset to the default");
    }
    node->setPosition(parts[0] ? Ogre::Vector3::ZERO : toOgre(record.position));
    node->setOrientation(parts[1] ? Ogre::Quaternion::IDENTITY : toOgre(record.rotation));
    node->setScale(parts[2] ? Ogre::Vector3::UNIT_SCALE : toOgre(record.scale));
}

// A texture of a terrain layer: the stored one while its file exists, else the built-in default.
std::string terrainTextureName(const std::string& path, const char* fallback)
{
    if (path.empty() || path == "None" || !FileSystemHelpers::fileExists(engine.getAssetsPath() + path))
        return fallback;
    return path;
}

// Terrains, their texture layers, detail-mesh kinds, grass kinds with their density maps, placed detail meshes and
// the paging distances, in the order the editor saved them.
void applyVegetation(VegetationManager& vegetation, const SScene& scene)
{
    for (const STerrain& record : scene.terrains)
    {
        const std::string path = resolveAssetReference(record.guid, record.path);
        if (path.empty())
        {
            if (!record.path.empty())
                logError("SceneSerializer: the terrain '" + record.path + "' is not inside the assets folder; skipped");
            continue;
        }
        // Without its file OGRE would refuse the whole scene (the file is still in its index) or make a flat
        // terrain in its place; the page is kept as it was read instead.
        if (engine.useUnpackedResources && !FileSystemHelpers::fileExists(engine.getAssetsPath() + path))
        {
            reportProblem("The terrain file " + path +
                          " is missing; the scene shows no terrain there and keeps it as it was saved");
            vegetation.missingTerrains.push_back(record);
            continue;
        }
        // A damaged file is left as it is, and so is the scene's record of it.
        if (vegetation.loadTerrain(record.slotX, record.slotY, engine.getAssetsPath() + path).empty())
            vegetation.missingTerrains.push_back(record);
    }

    Ogre::Terrain* terrain = vegetation.getTerrain();
    for (std::size_t index = 0; index < scene.terrainTextures.size(); ++index)
    {
        const STextureData& stored = scene.terrainTextures[index];
        STextureData layer = stored;
        VegetationChecks::checkTextureLayer(layer, "the terrain texture " + std::to_string(index), reportProblem);
        layer.diffuseTexture = resolveAssetReference(stored.diffuseTextureGuid, stored.diffuseTexture);
        layer.normalTexture = resolveAssetReference(stored.normalTextureGuid, stored.normalTexture);
        vegetation.addTextureData(layer);
        if (!terrain || index > 255)
            continue;
        const Ogre::StringVector names = {terrainTextureName(layer.diffuseTexture, "Terrain/default_diffuse.jpg"),
                                          terrainTextureName(layer.normalTexture, "Terrain/default_normal.jpg")};
        const auto layerIndex = static_cast<Ogre::uint8>(index);
        // A layer the terrain file lacks is added, so the terrain and the scene's layer list stay in step.
        if (layerIndex < terrain->getLayerCount())
            terrain->replaceLayer(layerIndex, true, layer.worldSize, &names);
        else
            terrain->addLayer(layer.worldSize, &names);
        terrain->load(0, true);
    }

    for (std::size_t index = 0; index < scene.detailMeshTypes.size(); ++index)
    {
        const SDetailMeshDataBrush& stored = scene.detailMeshTypes[index];
        SDetailMeshDataBrush kind = stored;
        VegetationChecks::checkDetailKind(kind, "the detail mesh kind " + std::to_string(index), reportProblem);
        kind.path = resolveAssetReference(stored.guid, stored.path);
        vegetation.addDetailMeshData(kind);
    }

    for (std::size_t index = 0; index < scene.grassLayers.size(); ++index)
    {
        const SGrassDataBrush& stored = scene.grassLayers[index];
        GrassData grass;
        grass.material = resolveAssetReference(stored.materialGuid, stored.material);
        grass.materialGuid = stored.materialGuid;
        grass.minWidth = stored.minSize.x;
        grass.minHeight = stored.minSize.y;
        grass.maxWidth = stored.maxSize.x;
        grass.maxHeight = stored.maxSize.y;
        grass.animate = stored.animationEnabled;
        grass.swayDistribution = stored.swayDistribution;
        grass.swayLength = stored.swayLength;
        grass.swaySpeed = stored.swaySpeed;
        grass.density = stored.density;
        VegetationChecks::checkGrass(grass, "the grass kind " + std::to_string(index), reportProblem);
        vegetation.addGrassData(grass);
        if (!terrain && !vegetation.missingTerrains.empty())
        {
            const std::uint8_t* cells = &stored.densityMap[0][0];
            vegetation.missingTerrainDensityMaps.emplace_back(cells, cells + sizeof(stored.densityMap));
            vegetation.missingTerrainDensityGrids.emplace_back(stored.densityGridSize, stored.densityGrid);
        }
        Forests::GrassLayer* layer = vegetation.getGrassLayer(static_cast<int>(index));
        if (!terrain || !layer || !layer->getDensityMap())
            continue;
        Forests::DensityMap& map = *layer->getDensityMap();
        // The whole grid when the file has it for a terrain of this size; a terrain file resized since falls back
        // to the samples below.
        if (stored.densityGridSize == map.getWidth() && map.getWidth() == map.getHeight() &&
            map.setCells(stored.densityGrid))
            continue;
        if (stored.densityGridSize != 0)
            reportProblem("The density grid of the grass kind " + std::to_string(index) +
                          " does not fit the terrain; its first 129 × 129 samples are used");
        const unsigned size = std::min<unsigned>(terrain->getSize(), SGrassDataBrush::DENSITY_MAP_SIZE);
        const Forests::TBounds bounds(0.0f, 0.0f, static_cast<float>(terrain->getSize()),
                                      static_cast<float>(terrain->getSize()));
        for (unsigned row = 0; row < size; ++row)
        {
            for (unsigned column = 0; column < size; ++column)
                map.setDensityAt(static_cast<float>(row), static_cast<float>(column), bounds,
                                 stored.densityMap[row][column]);
        }
    }
    vegetation.reloadGrass();

    for (const SDetailMeshData& stored : scene.detailMeshes)
    {
        const std::string path = resolveAssetReference(stored.guid, stored.path);
        SDetailMeshData instance = stored;
        VegetationChecks::checkDetailInstance(instance, "a detail mesh " + stored.path, reportProblem);
        if (!path.empty())
            vegetation.addDetailMesh(path, toOgre(instance.position), instance.scale, instance.yaw);
    }

    vegetation.setDetailDistance(scene.detailMeshesDrawDistance);
    vegetation.setGrassDistance(scene.grassDrawDistance);
}

// Whether `Engine::updateNodeIndices` would number a node below `node`: a game object that is not the editor's and
// carries an object. Its walk passes by nodes that are not game objects, and through the editor's.
bool numbersAnyNodeBelow(const Ogre::Node* node)
{
    for (const Ogre::Node* child : node->getChildren())
    {
        const GameObject* object = asGameObject(child);
        if (!object)
            continue;
        if ((!Engine::isEditorObject(object) && object->numAttachedObjects() > 0) || numbersAnyNodeBelow(object))
            return true;
    }
    return false;
}

// What a build may leave out because the scene's records and the nodes built from them show that it would change
// nothing. One pass over the nodes finds it all: each pass over a large scene's nodes and records costs about the
// same, in cache misses, whatever it does.
struct NeededPasses
{
    bool skinnedModels = false; // an animation list or a skeleton bone
    bool obstacles = false;     // a navigation obstacle
    bool widgets = false;       // a button, text or image, whose draw order the node numbering sets
    // Enabling from the top: needed unless the root is active, every record enabled, every created node still
    // active with only created nodes below it, and all their objects visible.
    bool enabling = false;
    // Numbering the scene depth first: needed unless it would give every created node the order index of its
    // record, which the node already has: the nodes, sorted by that index, are numbered 0, 1, 2 ... without gaps,
    // each carries one object, each one's parent is the root or a node on the path to the one before (so the order
    // is the walk's, since children were added in it), and the scene has no other node that the numbering counts.
    // The root's children from before the build must count no node (`numbersAnyNodeBelow`, checked apart); a
    // skinned model's finishing may add nodes, so it needs the numbering too.
    bool numbering = false;
};

constexpr std::size_t PREFETCH_DISTANCE = 8; // nodes

// A large scene's nodes and records are far apart in memory: a pass that asks for the ones ahead early hides most
// of the wait for each.
void prefetchAhead(const std::vector<NodeEntry>& nodes, std::size_t index)
{
    if (index + PREFETCH_DISTANCE >= nodes.size())
        return;
    const NodeEntry& ahead = nodes[index + PREFETCH_DISTANCE];
    __builtin_prefetch(ahead.node);
    __builtin_prefetch(ahead.record);
    __builtin_prefetch(&ahead.record->animationLists);
    __builtin_prefetch(&ahead.record->enabled);
    __builtin_prefetch(&ahead.record->navMeshObstacles);
}

// `rootChildrenBefore` is the root's child count before the build.
NeededPasses neededPasses(const SScene& scene, const Ogre::SceneNode* root, std::size_t rootChildrenBefore,
                          const std::vector<NodeEntry>& nodes)
{
    NeededPasses needed;
    needed.widgets = !scene.uiButtons.empty() || !scene.uiTexts.empty() || !scene.uiImages.empty();
    const GameObject* rootObject = asGameObject(root);
    needed.enabling = rootObject && !rootObject->active;
    std::vector<const Ogre::Node*> path;
    std::size_t children = root->numChildren() - rootChildrenBefore;
    for (std::size_t index = 0; index < nodes.size(); ++index)
    {
        prefetchAhead(nodes, index);
        // The node's own fields are in by now; its object is asked for a few nodes ahead.
        if (index + PREFETCH_DISTANCE / 2 < nodes.size())
        {
            const auto& objects = nodes[index + PREFETCH_DISTANCE / 2].node->getAttachedObjects();
            if (!objects.empty())
                __builtin_prefetch(objects.front());
        }
        const SSceneNode& record = *nodes[index].record;
        const Ogre::SceneNode* node = nodes[index].node;
        needed.skinnedModels = needed.skinnedModels || !record.animationLists.empty() || !record.skeletonBones.empty();
        needed.obstacles = needed.obstacles || !record.navMeshObstacles.empty();

        const GameObject* object = asGameObject(node);
        needed.enabling = needed.enabling || !record.enabled || !object || !object->active;
        for (const Ogre::MovableObject* attached : node->getAttachedObjects())
            needed.enabling = needed.enabling || !attached->getVisible();
        children += node->numChildren();

        if (needed.numbering)
            continue;
        if (record.orderIndex != static_cast<int>(index) || node->numAttachedObjects() != 1 ||
            Engine::isEditorObject(node))
        {
            needed.numbering = true;
            continue;
        }
        const Ogre::Node* parent = node->getParent();
        if (parent == root)
        {
            path.clear();
        }
        else
        {
            while (!path.empty() && path.back() != parent)
                path.pop_back();
            needed.numbering = path.empty();
        }
        path.push_back(node);
    }
    // Every child in the scene below the root's earlier children is one of the created nodes.
    const bool onlyCreatedNodes = children == nodes.size();
    needed.enabling = needed.enabling || !onlyCreatedNodes;
    needed.numbering = needed.numbering || !onlyCreatedNodes || needed.skinnedModels || needed.widgets;
    return needed;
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
    // In the order a scene is saved in (depth first), a node's parent is on the path from the top to the node before
    // it. While every name is its node's own, the node of that name on the path is the one the map would give.
    const bool pathFindsParents = names.namesAreNodeNames();
    std::vector<Ogre::SceneNode*> path;
    for (std::size_t index = 0; index < nodes.size(); ++index)
    {
        prefetchAhead(nodes, index);
        const NodeEntry& entry = nodes[index];
        const SSceneNode& record = *entry.record;
        Ogre::SceneNode* parent = root;
        if (record.parentName.empty() || record.parentName == SCENE_ROOT_NAME)
        {
            path.clear();
        }
        else
        {
            while (!path.empty() && path.back()->getName() != record.parentName)
                path.pop_back();
            Ogre::SceneNode* found = path.empty() ? nullptr : path.back();
            if (!found)
            {
                found = names.find(record.parentName);
                if (found && pathFindsParents)
                    path.push_back(found);
            }
            if (!found)
            {
                if (reportMissingParents)
                    reportProblem("The parent \"" + record.parentName + "\" of the object \"" + record.name +
                                  "\" is not in the scene; the object is placed at the top of the scene");
            }
            else if (isAncestorOrSelf(entry.node, found))
            {
                reportProblem("The object \"" + record.name +
                              "\" would become its own ancestor; it is placed at the top of the scene");
            }
            else
            {
                parent = found;
            }
        }
        if (Ogre::Node* old = entry.node->getParent())
            old->removeChild(entry.node);
        parent->addChild(entry.node);
        setFiniteTransform(entry.node, record);
        entry.node->setInitialState();
        if (pathFindsParents)
            path.push_back(entry.node);
    }
}

void SceneSerializer::assembleNodes(Ogre::SceneManager* sceneManager, std::vector<NodeEntry>& nodes,
                                    const NodeNameMap& names, bool reportMissingParents,
                                    bool withScriptsAndComponents)
{
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const NodeEntry& a, const NodeEntry& b)
                     { return a.record->orderIndex < b.record->orderIndex; });
    for (NodeEntry& entry : nodes)
    {
        GameObject* object = asGameObject(entry.node);
        object->childOrderIndex = entry.record->orderIndex;
        object->enabledSelf = entry.record->enabled;
    }
    attachNodes(sceneManager, nodes, names, reportMissingParents);
    if (!withScriptsAndComponents)
        return;
    for (std::size_t index = 0; index < nodes.size(); ++index)
    {
        prefetchAhead(nodes, index);
        LoadNodeScripts(nodes[index].node, *nodes[index].record, names);
        LoadNodeComponents(nodes[index].node, *nodes[index].record, names);
    }
}

void SceneSerializer::startComponents(const std::vector<NodeEntry>& nodes, Ogre::SceneNode* prefabRoot)
{
    if (engine.physicsManager)
    {
        if (prefabRoot)
            engine.physicsManager->initRigidBodies(prefabRoot);
        else
            engine.physicsManager->initAllRigidBodies();
    }
    // Rigid bodies first: the joints and vehicles that start after them find their bodies in the world.
    for (const bool rigidBodies : {true, false})
    {
        for (const NodeEntry& entry : nodes)
        {
            for (Ogre::Component* component : asGameObject(entry.node)->components)
            {
                if ((component->getComponentTypeName() == RigidBody::COMPONENT_TYPE) == rigidBodies)
                    component->onSceneStart();
            }
        }
    }
}

void SceneSerializer::startObstacles(const std::vector<NodeEntry>& nodes)
{
    for (const NodeEntry& entry : nodes)
    {
        for (Ogre::Component* component : asGameObject(entry.node)->components)
        {
            if (component->getComponentTypeName() == NavMeshObstacle::COMPONENT_TYPE)
                component->onSceneStart();
        }
    }
}

bool SceneSerializer::LoadScene(Ogre::SceneManager* sceneManager, std::string path)
{
    if (path.empty() || !FileSystemHelpers::fileExists(path))
        return false;
    std::string reason;
    try
    {
        SScene scene;
        readSceneFile(path, scene);
        BuildScene(sceneManager, scene, path);
        return true;
    }
    catch (const RecordReadError& error)
    {
        reason = describeReadFailure(error);
    }
    catch (const boost::archive::archive_exception&)
    {
        reason = "The file cannot be read.";
    }
    catch (const Ogre::Exception& exception)
    {
        reason = "The scene cannot be built from it: " + exception.getDescription();
    }
    engine.report(Engine::ReportError, "The scene " + path + " cannot be opened. " + reason);
    engine.clearScene(sceneManager);
    // One box with the real reason: a general guess beside it could contradict it.
    Platform::MessageBox::show(SCENE_OPEN_ERROR_CAPTION, reason);
    return false;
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

    Ogre::SceneNode* root = sceneManager->getRootSceneNode();
    const std::size_t rootChildrenBefore = root->numChildren();
    const bool othersNumbered = numbersAnyNodeBelow(root);
    std::vector<NodeEntry> nodes;
    NodeNameMap names;
    createObjects(scene, sceneManager, nodes, names, false);
    assembleNodes(sceneManager, nodes, names, true, true);
    const NeededPasses needed = neededPasses(scene, root, rootChildrenBefore, nodes);

    if (needed.enabling)
    {
        for (NodeEntry& entry : nodes)
        {
            if (entry.node->getParent() == root)
                asGameObject(entry.node)->setEnabled(entry.record->enabled, true, false, true);
        }
    }
    // Skinned models may add nodes and objects, which the numbering must then count.
    if (needed.skinnedModels)
        finishSkinnedModels(nodes);

    if (needed.numbering || othersNumbered)
        engine.updateNodeIndices();
    else
        // The nodes carry the numbering's own indices: the next object created is numbered on from the last.
        SceneShapeLog::numbered(sceneManager, static_cast<int>(nodes.size()) - 1, false);
    // Texts were laid out while their nodes were still being placed; in a game they must fit the real viewport.
    if (engine.runMode == Engine::RuntimeMode)
        for (NodeEntry& entry : nodes)
            for (Ogre::MovableObject* object : entry.node->getAttachedObjects())
                if (object->getMovableType() == UIText::MOVABLE_TYPE_NAME)
                    static_cast<UIText*>(object)->rebuild();
    if (engine.navigationManager)
        engine.navigationManager->loadNavMesh();
    if (engine.runMode == Engine::EditorMode && needed.obstacles)
        startObstacles(nodes);
    if (engine.vegetationManager)
        engine.vegetationManager->initPagedGeometry();
    ApplySceneSettings(sceneManager, scene);
    if (engine.scriptRuntime && engine.scriptRuntime->isLoaded())
        engine.scriptRuntime->applyNodeScriptFields(sceneManager->getRootSceneNode());
    engine.updateMaterials();
    if (engine.runMode == Engine::RuntimeMode)
        startComponents(nodes, nullptr);
    // After the saved field values: a script's Start sees what the scene stored.
    if (engine.runMode == Engine::RuntimeMode && engine.scriptRuntime)
        engine.scriptRuntime->callMethodInAllScripts("Start", nullptr, "");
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
        {
            sceneManager->setSkyBox(true, material, SKY_BOX_DISTANCE, true, Ogre::Quaternion::IDENTITY, "Assets");
        }
        else
        {
            reportProblem("The sky box material " + material +
                          " is missing; the scene shows no sky box until it returns");
            if (sceneManager == engine.sceneManager)
            {
                engine.missingSkyBoxMaterial = scene.skyboxMaterial;
                engine.missingSkyBoxMaterialGuid = scene.skyboxMaterialGuid;
            }
        }
    }
    const SLightmapSettings& lightmaps = scene.lightmapSettings;
    engine.defaultLightmapSize =
        offeredLightmapSize(lightmaps.defaultLightmapSize, SLightmapSettings::MIN_DEFAULT_SIZE,
                            SLightmapSettings::MAX_DEFAULT_SIZE, SLightmapSettings().defaultLightmapSize, "default");
    engine.regionLightmapSize =
        offeredLightmapSize(lightmaps.regionLightmapSize, SLightmapSettings::MIN_REGION_SIZE,
                            SLightmapSettings::MAX_REGION_SIZE, SLightmapSettings().regionLightmapSize, "region");
    engine.lightmapBlurRadius = lightmaps.blurRadius;
    if (!std::isfinite(lightmaps.blurRadius) || lightmaps.blurRadius < 0.0f)
    {
        engine.lightmapBlurRadius = SLightmapSettings().blurRadius;
        reportProblem("The scene's lightmap blur radius " + std::to_string(lightmaps.blurRadius) +
                      " is refused: it is a number of texels from 0 up; " +
                      std::to_string(engine.lightmapBlurRadius) + " is used");
    }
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
        // A damaged or hand-made record may hold anything; a build must never see it.
        for (const std::string& line : navigation->replaceUnusableSettings())
            reportProblem(line);
    }
    if (engine.vegetationManager)
        applyVegetation(*engine.vegetationManager, scene);
}
