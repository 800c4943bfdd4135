/*
 * Empties a scene manager for the next scene and destroys single node subtrees. clearScene drives
 * the whole run: it resets materials, settings and services, has destroySceneNode take the node
 * tree apart, then sweeps meshes and, after them, skeletons that nothing uses any more. Those
 * resources sit in managers shared by all scene managers, so use is judged across all of them
 * although the nodes of just one go. The original material recorded on a sub-entity is the shared
 * state that makes restoring materials repeatable.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/SubEntityData.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Terrain/VegetationManager.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreNameGenerator.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSkeletonInstance.h>
#include <OgreSkeletonManager.h>
#include <OgreStaticGeometry.h>
#include <OgreSubEntity.h>
#include <OgreTagPoint.h>
#include <OgreViewport.h>

#include <array>
#include <set>

namespace
{
// The editor's own subtrees: node destruction neither destroys nor enters them.
const std::array<const char*, 6> KEPT_SUBTREE_NAMES = {
    "Gizmo", "EditorGrid", "EditorGrid_2", "EditorCamera", "SelectionRoot_gizmo", "SelectionBox_node_gizmo"};

// The whole name must match: "EditorGrid_2" is kept because it is listed itself, not because it
// begins like "EditorGrid".
bool isKeptSubtree(const Ogre::Node* node)
{
    for (const char* name : KEPT_SUBTREE_NAMES)
    {
        if (node->getName() == name)
            return true;
    }
    return false;
}

// Walks depth first and appends a parent before its children, without the starting node itself: a
// node with children B (holding C) and D yields B, C, D. destroySceneNode relies on that order.
void collectDescendants(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& nodes, bool skipKeptSubtrees)
{
    for (Ogre::Node* child : node->getChildren())
    {
        // Skipping before both the append and the recursion keeps the whole subtree out of the
        // list, not just its top node.
        if (skipKeptSubtrees && isKeptSubtree(child))
            continue;
        Ogre::SceneNode* childNode = static_cast<Ogre::SceneNode*>(child);
        nodes.push_back(childNode);
        collectDescendants(childNode, nodes, skipKeptSubtrees);
    }
}

// Climbs from bone to bone until an object sits on a scene node: a sword on the hand of an entity
// that hangs on node N gives N, however many entities lie between. The result is null for a null
// or detached object and for a tag point without a parent entity, so callers must check it.
Ogre::SceneNode* owningSceneNode(Ogre::MovableObject* object)
{
    // An entity on a bone hangs on a tag point of its parent entity; the scene node is that entity's.
    while (object && object->isParentTagPoint())
    {
        Ogre::TagPoint* tagPoint = static_cast<Ogre::TagPoint*>(object->getParentNode());
        object = tagPoint ? tagPoint->getParentEntity() : nullptr;
    }
    return object ? object->getParentSceneNode() : nullptr;
}

// Every entity of every scene manager: a preview scene keeps using its meshes and skeletons while the
// editor's scene is cleared.
std::vector<Ogre::Entity*> allEntities()
{
    std::vector<Ogre::Entity*> entities;
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (!root)
        return entities;
    for (const auto& named : root->getSceneManagers())
    {
        Ogre::SceneManager* manager = named.second;
        for (const auto& object : manager->getMovableObjects("Entity"))
            entities.push_back(static_cast<Ogre::Entity*>(object.second));
    }
    return entities;
}

// A snapshot, so that removing resources while walking it is safe.
std::vector<Ogre::ResourcePtr> resourcesOf(Ogre::ResourceManager& manager)
{
    // Each pointer in the copy shares ownership, so a resource removed from its manager during a
    // walk lives until the vector is gone.
    std::vector<Ogre::ResourcePtr> resources;
    auto iterator = manager.getResourceIterator();
    while (iterator.hasMoreElements())
        resources.push_back(iterator.getNext());
    return resources;
}

// Entities of the scene manager in except are left out; the default null counts all of them.
// clearScene needs both answers: what other scenes show, and what anyone shows. Names go into a
// set, so a mesh shared by ten entities appears once.
std::set<std::string> meshesInUse(const std::vector<Ogre::Entity*>& entities, Ogre::SceneManager* except = nullptr)
{
    std::set<std::string> names;
    for (Ogre::Entity* entity : entities)
    {
        if (entity->_getManager() != except && entity->getMesh())
            names.insert(entity->getMesh()->getName());
    }
    return names;
}

// Removes the clip animations of the list on this node from the scene manager and from every skeleton.
void removeClipAnimations(Ogre::SceneNode* node, AnimationList* list)
{
    Ogre::SceneManager* manager = node->getCreator();
    for (const AnimationData& clip : list->animations)
    {
        // The node's name is part of the animation name, so the same clip listed on two nodes has
        // two animations and removing one leaves the other alone.
        const std::string name = clipAnimationName(clip.fbxFileName, node->getName(), clip.name);
        for (const auto& object : manager->getMovableObjects("Entity"))
        {
            Ogre::Entity* entity = static_cast<Ogre::Entity*>(object.second);
            if (!entity->hasAnimationState(name))
                continue;
            const std::string animationName = entity->getAnimationState(name)->getAnimationName();
            if (entity->hasSkeleton() && entity->getSkeleton()->hasAnimation(animationName))
            {
                entity->getSkeleton()->removeAnimation(animationName);
                // The entity must not keep a state whose animation is gone.
                entity->refreshAvailableAnimationState();
            }
        }
        if (manager->hasAnimationState(name))
        {
            // Taken as a copy, so the name stays good whatever destroyAnimation does to the state
            // it was read from.
            const std::string animationName = manager->getAnimationState(name)->getAnimationName();
            if (manager->hasAnimation(animationName))
                manager->destroyAnimation(animationName);
        }
    }
}
}

// Swaps each instance material of the entity for the original recorded on its sub-entity, and
// removes the instance from the material manager. The record is emptied afterwards, so a second
// call finds no original and changes nothing; clearScene depends on this, as its entities come
// through here again in destroySceneNode. Entities without an owning scene node and the editor's
// objects are left as they are.
void Engine::restoreEntityMaterials(Ogre::Entity* entity)
{
    Ogre::SceneNode* node = owningSceneNode(entity);
    if (!node || isEditorObject(node))
        return;
    for (size_t i = 0; i < entity->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* subEntity = entity->getSubEntity(i);
        const Ogre::MaterialPtr current = subEntity->getMaterial();
        if (!current)
            continue;
        // BaseWhite is OGRE's shared default material: treated as an instance, it would be
        // unloaded and removed for all its other users. A sub-entity skipped here keeps its
        // recorded original.
        if (current->getName().find("GrassVS_anim") != std::string::npos || current->getName() == "BaseWhite")
            continue;
        const Ogre::MaterialPtr original = SubEntityData::getOriginalMaterial(subEntity);
        if (!original)
            continue;
        try
        {
            Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
            if (materials.getByHandle(current->getHandle()))
            {
                // The local pointer current still holds the material after remove, so it exists
                // until the sub-entity has been given the original below.
                materials.unload(current->getHandle());
                materials.remove(current->getHandle());
            }
        }
        catch (const Ogre::Exception&)
        {
            // The clone may be gone already; the original goes back all the same.
        }
        subEntity->setMaterial(original);
        SubEntityData::setOriginalMaterial(subEntity, Ogre::MaterialPtr());
    }
}

// Covers the engine's own scene manager. Entities of another one get their originals back in
// destroySceneNode, as their nodes go.
void Engine::restoreOriginalMaterials()
{
    if (!sceneManager)
        return;
    for (const auto& object : sceneManager->getMovableObjects("Entity"))
        restoreEntityMaterials(static_cast<Ogre::Entity*>(object.second));
}

// Appends the descendants, the editor's own subtrees included, but not the node itself;
// collectNodesToDestroy differs in leaving those subtrees out.
void Engine::collectChildNodes(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& nodes)
{
    collectDescendants(node, nodes, false);
}

void Engine::collectNodesToDestroy(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& nodes)
{
    collectDescendants(node, nodes, true);
}

// Destroys the node, what lies beneath it and the attached objects; pointers to any of these are
// dangling afterwards. Given the root, it destroys what is below but neither the root nor the kept
// subtrees. Null is ignored.
void Engine::destroySceneNode(Ogre::SceneNode* node)
{
    if (!node)
        return;
    Ogre::SceneManager* manager = node->getCreator();
    std::vector<Ogre::SceneNode*> nodes;
    if (node != manager->getRootSceneNode())
        nodes.push_back(node);
    collectNodesToDestroy(node, nodes);
    if (node == manager->getRootSceneNode())
    {
        // The root outlives the clearing, so its children would leave it one by one, each searched for among
        // the rest: they leave at once, and the editor's own subtrees come back.
        std::vector<Ogre::Node*> kept;
        // Gathered before the root lets go of its children, since its list is empty afterwards.
        // With children EditorGrid, Tree and Rock, all three leave, EditorGrid is added back, and
        // Tree and Rock reach the loop below without a parent.
        for (Ogre::Node* child : node->getChildren())
            if (isKeptSubtree(child))
                kept.push_back(child);
        node->removeAllChildren();
        for (Ogre::Node* child : kept)
            node->addChild(child);
    }

    // Parents come before their children, so a child has lost its parent by the time its turn comes.
    for (Ogre::SceneNode* current : nodes)
    {
        // The clip animations go while the node and its entities still exist: their names are
        // built from the node's name, and the entities are searched for states of those names.
        if (GameObject* gameObject = asGameObject(current))
        {
            if (auto* list = dynamic_cast<AnimationList*>(gameObject->getComponent(AnimationList::COMPONENT_TYPE)))
                removeClipAnimations(current, list);
        }
        if (current->getParent())
            current->getParent()->removeChild(current);

        // Detaching or destroying an object changes the node's own list, so the loop walks a copy.
        const std::vector<Ogre::MovableObject*> objects(current->getAttachedObjects().begin(),
                                                        current->getAttachedObjects().end());
        for (Ogre::MovableObject* object : objects)
        {
            // Must come before the entity is destroyed or detached: without an owning scene node
            // restoreEntityMaterials returns at once and the instance materials would stay
            // registered.
            if (object->getMovableType() == "Entity")
                restoreEntityMaterials(static_cast<Ogre::Entity*>(object));
            // Objects made outside a scene manager (the editor's lines) belong to their maker.
            if (!object->_getManager())
            {
                current->detachObject(object);
                continue;
            }
            object->_getManager()->destroyMovableObject(object);
        }
        manager->destroySceneNode(current);
    }
}

// Draws names until no scene node of this manager has the candidate; other managers are not asked.
// The check is needed because clearScene sets the counter back to 1 while some nodes survive.
// nameGenerator must exist.
std::string Engine::generateUniqueName(Ogre::SceneManager* manager, const std::string& prefix)
{
    std::string candidate = prefix + nameGenerator->generate();
    while (manager->hasSceneNode(candidate))
        candidate = prefix + nameGenerator->generate();
    return candidate;
}

// The order of the steps carries the result. Materials are restored while entities still hang on
// their nodes, used meshes are counted once the nodes are gone, and skeletons are swept after the
// meshes that name them. A null manager leaves everything untouched.
void Engine::clearScene(Ogre::SceneManager* manager)
{
    if (!manager)
        return;
    // OGRE destroys an object only once its name is filed.
    if (EngineSceneManager* engineManager = asEngineSceneManager(manager))
        engineManager->fileWaitingNames();
    // Emptied before the lights are destroyed along with their nodes below.
    if (deferredShadingSystem)
        deferredShadingSystem->clearLightCache();
    restoreOriginalMaterials();
    if (staticGeometry)
        staticGeometry->reset();
    manager->setAmbientLight(Ogre::ColourValue(0.15f, 0.15f, 0.15f, 1.0f));
    manager->setSkyBox(false, "", 5000, true, Ogre::Quaternion::IDENTITY,
                       Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    // The missing sky box is remembered for the main scene, so clearing a preview scene must not
    // forget it.
    if (manager == sceneManager)
    {
        missingSkyBoxMaterial.clear();
        missingSkyBoxMaterialGuid.clear();
    }
    if (navigationManager)
        navigationManager->resetSettings();
    defaultLightmapSize = 256;
    regionLightmapSize = 1024;
    lightmapBlurRadius = 0.5f;
    if (nameGenerator)
        nameGenerator->setNext(1);
    if (uiManager)
        uiManager->clear();
    // Script instances go first, so that none of them outlives the nodes destroyed below.
    if (scriptRuntime)
        scriptRuntime->destroyAllScriptInstances();
    if (vegetationManager)
        vegetationManager->cleanup();

    destroySceneNode(manager->getRootSceneNode());

    // Taken after the nodes are destroyed, so it holds the survivors: entities in the kept
    // subtrees and those of other scene managers. The mesh and skeleton sweeps both work from this
    // list.
    const std::vector<Ogre::Entity*> entities = allEntities();
    if (FBXSceneManager* models = FBXSceneManager::getSingletonPtr())
    {
        // A model checks only its own scene's entities; one whose meshes another scene shows is left to the
        // mesh sweep below, which checks every scene.
        const std::set<std::string> usedElsewhere = meshesInUse(entities, manager);
        for (const Ogre::ResourcePtr& resource : resourcesOf(*models))
        {
            FBXScene* model = static_cast<FBXScene*>(resource.get());
            // One shown mesh is enough to hold back the whole model: if a preview shows the wheel
            // of a model made of body and wheel, neither is released here, and the sweep below
            // removes the body if no entity uses it.
            bool shownElsewhere = false;
            for (const std::string& meshName : model->meshNames)
                shownElsewhere = shownElsewhere || usedElsewhere.count(meshName) > 0;
            if (!shownElsewhere)
                model->releaseUnusedMeshes();
        }
    }

    // Counted without an exception this time, so meshes of the editor's own entities in the
    // cleared scene are spared too.
    const std::set<std::string> usedMeshes = meshesInUse(entities);
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    std::vector<Ogre::ResourceHandle> unusedMeshes;
    for (const Ogre::ResourcePtr& resource : resourcesOf(meshes))
    {
        const Ogre::Mesh* mesh = static_cast<const Ogre::Mesh*>(resource.get());
        if (!mesh->getName().empty() && !isGizmoMesh(mesh) && usedMeshes.count(mesh->getName()) == 0)
            unusedMeshes.push_back(mesh->getHandle());
    }
    for (Ogre::ResourceHandle handle : unusedMeshes)
    {
        // remove merely takes the mesh out of the manager; unloading first frees its data even if
        // a pointer to it is still held somewhere.
        meshes.unload(handle);
        meshes.remove(handle);
    }

    if (physicsManager)
        physicsManager->reset();
    manager->destroyAllAnimations();

    // Skeletons that a kept mesh or a remaining entity refers to stay.
    std::set<std::string> usedSkeletons;
    // Read after the mesh sweep, because a mesh that is still registered keeps its skeleton: once
    // robot.mesh is removed, robot.skeleton can go as well, unless a remaining entity uses it.
    for (const Ogre::ResourcePtr& resource : resourcesOf(meshes))
    {
        const Ogre::Mesh* mesh = static_cast<const Ogre::Mesh*>(resource.get());
        if (!mesh->getSkeletonName().empty())
            usedSkeletons.insert(mesh->getSkeletonName());
    }
    for (Ogre::Entity* entity : entities)
    {
        if (entity->hasSkeleton())
            usedSkeletons.insert(entity->getSkeleton()->getName());
    }
    Ogre::SkeletonManager& skeletons = Ogre::SkeletonManager::getSingleton();
    std::vector<Ogre::ResourceHandle> unusedSkeletons;
    for (const Ogre::ResourcePtr& skeleton : resourcesOf(skeletons))
    {
        if (usedSkeletons.count(skeleton->getName()) == 0)
            unusedSkeletons.push_back(skeleton->getHandle());
    }
    for (Ogre::ResourceHandle handle : unusedSkeletons)
        skeletons.remove(handle);

    if (navigationManager)
        navigationManager->clearNavMesh();
    currentScenePath.clear();

    // At run time the camera may have gone with its node, so the viewport and both main camera
    // pointers let go of it, and black replaces the last picture. In the editor, the kept
    // EditorCamera subtree survives the clearing.
    if (runMode == RuntimeMode)
    {
        if (renderWindow && renderWindow->getNumViewports() > 0)
        {
            Ogre::Viewport* viewport = renderWindow->getViewport(0);
            viewport->setCamera(nullptr);
            viewport->clear(Ogre::FBT_COLOUR | Ogre::FBT_DEPTH, Ogre::ColourValue::Black, 1.0f, 0);
        }
        mainCamera = nullptr;
        gMainCamera = nullptr;
        if (vegetationManager)
            vegetationManager->setCamera(nullptr);
    }
}
