#include "Engine/Services/Engine.h"

#include "Engine/Services/RegionLightmaps.h"
#include "Engine/Services/StaticBatcher.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/SubEntityData.h"

#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <cctype>
#include <vector>

namespace
{
const char* const LIGHTMAP_UNIT = "Lightmap";
const char* const BASE_WHITE = "BaseWhite";

bool declares(const Ogre::GpuProgramParametersSharedPtr& parameters, const char* name)
{
    return parameters && parameters->_findNamedConstantDefinition(name, false);
}

bool isBaseWhite(const Ogre::MaterialPtr& material)
{
    return material && material->getName() == BASE_WHITE;
}

// The lightmap unit and its two uniforms. Without a lightmap only instance materials lose their unit: an
// authored material's own unit of that name is left alone.
void setUpLightmap(Ogre::Pass* pass, const Ogre::TexturePtr& lightmap, bool isInstance)
{
    Ogre::TextureUnitState* unit = pass->getTextureUnitState(LIGHTMAP_UNIT);
    if (lightmap)
    {
        if (!pass->hasFragmentProgram())
            return;
        if (!unit)
        {
            unit = pass->createTextureUnitState();
            unit->setName(LIGHTMAP_UNIT);
        }
        Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
        if (!declares(parameters, "useLightMap"))
            return;
        parameters->setNamedConstant("useLightMap", 1);
        if (!declares(parameters, "lightMap"))
            return;
        // Setting the same texture again would mark the pass for re-sorting every frame.
        if (unit->_getTexturePtr() != lightmap)
            unit->setTexture(lightmap);
        parameters->setNamedConstant("lightMap", static_cast<int>(pass->getTextureUnitStateIndex(unit)));
        return;
    }
    if (!isInstance || !unit)
        return;
    pass->removeTextureUnitState(pass->getTextureUnitStateIndex(unit));
    if (pass->hasFragmentProgram())
    {
        Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
        if (declares(parameters, "useLightMap"))
            parameters->setNamedConstant("useLightMap", 0);
    }
}

void setUpPasses(const Ogre::MaterialPtr& material, const Ogre::TexturePtr& lightmap, bool isInstance)
{
    for (Ogre::Technique* technique : material->getTechniques())
    {
        for (Ogre::Pass* pass : technique->getPasses())
        {
            setUpLightmap(pass, lightmap, isInstance);
            engine.bindShadowMaps(pass);
            engine.bindAutoParameters(pass);
        }
    }
}

// An existing material of the name (of the assets first, then of any group), else a clone of the base;
// either way with the first technique only.
Ogre::MaterialPtr instanceMaterialFor(const Ogre::MaterialPtr& base, const std::string& name)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    Ogre::MaterialPtr instance = materials.getByName(name, "Assets");
    if (!instance)
        instance = materials.getByName(name, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    if (!instance)
        instance = MaterialExtensions::cloneMaterial(base, name);
    while (instance->getNumTechniques() >= 2)
        instance->removeTechnique(1);
    engine.applyMaterialDefines(instance);
    return instance;
}

std::string entityInstanceName(const Ogre::MaterialPtr& base, const Ogre::SceneNode* node, size_t index)
{
    return base->getName() + "_" + node->getName() + "_Instance_" + std::to_string(index);
}

// Whether the material is an instance material made from `original`, possibly for another node: the
// material of a copied entity, or of a node renamed since.
bool isInstanceOf(const Ogre::MaterialPtr& material, const Ogre::MaterialPtr& original)
{
    const std::string& name = material->getName();
    const std::string prefix = original->getName() + "_";
    const std::string marker = "_Instance_";
    const size_t at = name.rfind(marker);
    if (name.compare(0, prefix.size(), prefix) != 0 || at == std::string::npos || at < prefix.size() ||
        at + marker.size() == name.size())
        return false;
    for (size_t i = at + marker.size(); i < name.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// What an entity's material set-up read and left, so that a frame in which none of it changed can skip the
// set-up: with ten thousand entities the set-up of all of them every frame was milliseconds of string building
// and lookups that changed nothing. A pass, program or texture unit added, replaced or removed, and a reload of
// a program, show in `passes`; a reload of the material in its state count.
struct SubEntityStamp
{
    const Ogre::SubEntity* subEntity; // a rebuilt entity has new ones, whose members start empty
    const Ogre::Material* material;
    size_t stateCount;
    size_t passes;
    const Ogre::Material* original;
    const Ogre::Texture* lightmap;
};

struct EntityStamp
{
    const Ogre::SceneNode* node = nullptr;
    std::string nodeName;
    bool lightmapStatic = false;
    bool engineOwned = false;
    std::vector<SubEntityStamp> subEntities;
    // The sub-entities' members as they stood when the stamp last matched: while no sub-entity's member was set
    // since, the recorded originals and lightmaps stand, and the frame need not read them from every sub-entity.
    mutable unsigned long long dataWrites = 0;
};

size_t passesSignature(const Ogre::Material* material)
{
    size_t signature = material->getNumTechniques();
    auto mix = [&signature](size_t value) { signature = (signature ^ value) * 1099511628211ull; };
    for (const Ogre::Technique* technique : material->getTechniques())
    {
        mix(reinterpret_cast<size_t>(technique));
        for (const Ogre::Pass* pass : technique->getPasses())
        {
            mix(reinterpret_cast<size_t>(pass));
            mix(pass->getNumTextureUnitStates());
            if (pass->hasVertexProgram())
            {
                mix(reinterpret_cast<size_t>(pass->getVertexProgramParameters().get()));
                mix(pass->getVertexProgram()->getStateCount());
            }
            if (pass->hasFragmentProgram())
            {
                mix(reinterpret_cast<size_t>(pass->getFragmentProgramParameters().get()));
                mix(pass->getFragmentProgram()->getStateCount());
            }
        }
    }
    return signature;
}

SubEntityStamp stampOf(const Ogre::SubEntity* subEntity, const Ogre::Material* original, const Ogre::Texture* lightmap)
{
    const Ogre::MaterialPtr& material = subEntity->getMaterial();
    return {subEntity, material.get(), material ? material->getStateCount() : 0,
            material ? passesSignature(material.get()) : 0, original, lightmap};
}

SubEntityStamp stampOf(const Ogre::SubEntity* subEntity, bool lightmapStatic)
{
    const Ogre::MaterialPtr original = SubEntityData::getOriginalMaterial(subEntity);
    const Ogre::TexturePtr lightmap = lightmapStatic ? SubEntityData::getLightmapTexture(subEntity) : nullptr;
    return stampOf(subEntity, original.get(), lightmap.get());
}

bool operator==(const SubEntityStamp& a, const SubEntityStamp& b)
{
    return a.subEntity == b.subEntity && a.material == b.material && a.stateCount == b.stateCount &&
           a.passes == b.passes && a.original == b.original && a.lightmap == b.lightmap;
}

// The stamp lives in the entity's own bindings, so that it goes with the entity and a new entity made at a
// freed one's address starts without one.
const Ogre::String MATERIAL_STAMP_KEY = "mMaterialStamp";

const EntityStamp* stampOf(Ogre::Entity* entity)
{
    return Ogre::any_cast<EntityStamp>(&entity->getUserObjectBindings().getUserAny(MATERIAL_STAMP_KEY));
}

// Whether the entity stands as its last set-up left it.
bool unchanged(Ogre::Entity* entity, const Ogre::SceneNode* node)
{
    const EntityStamp* stamp = stampOf(entity);
    if (!stamp)
        return false;
    const GameObject* gameObject = asGameObject(node);
    const bool lightmapStatic = gameObject && gameObject->lightmapStatic;
    if (stamp->node != node || stamp->lightmapStatic != lightmapStatic ||
        stamp->engineOwned != (gameObject && gameObject->engineOwned) || stamp->nodeName != node->getName() ||
        stamp->subEntities.size() != entity->getNumSubEntities())
        return false;
    const unsigned long long writes = SubEntityData::writes();
    const bool membersKept = stamp->dataWrites == writes;
    for (size_t i = 0; i < stamp->subEntities.size(); ++i)
    {
        const SubEntityStamp& recorded = stamp->subEntities[i];
        const Ogre::SubEntity* subEntity = entity->getSubEntity(i);
        const SubEntityStamp now = membersKept ? stampOf(subEntity, recorded.original, recorded.lightmap)
                                               : stampOf(subEntity, lightmapStatic);
        if (!(recorded == now))
            return false;
    }
    stamp->dataWrites = writes;
    return true;
}

void record(Ogre::Entity* entity, const Ogre::SceneNode* node)
{
    EntityStamp stamp;
    const GameObject* gameObject = asGameObject(node);
    stamp.node = node;
    stamp.nodeName = node->getName();
    stamp.lightmapStatic = gameObject && gameObject->lightmapStatic;
    stamp.engineOwned = gameObject && gameObject->engineOwned;
    stamp.dataWrites = SubEntityData::writes();
    for (size_t i = 0; i < entity->getNumSubEntities(); ++i)
        stamp.subEntities.push_back(stampOf(entity->getSubEntity(i), stamp.lightmapStatic));
    entity->getUserObjectBindings().setUserAny(MATERIAL_STAMP_KEY, Ogre::Any(std::move(stamp)));
}

void giveInstanceMaterial(Ogre::SubEntity* subEntity, const Ogre::MaterialPtr& base, const Ogre::SceneNode* node,
                          size_t index)
{
    subEntity->setMaterial(instanceMaterialFor(base, entityInstanceName(base, node, index)));
}
}

void Engine::setupEntityMaterials(Ogre::Entity* entity)
{
    Ogre::SceneNode* node = entity ? entity->getParentSceneNode() : nullptr;
    if (!node || isEditorObject(node))
        return;
    const GameObject* gameObject = asGameObject(node);
    const bool lightmapStatic = gameObject && gameObject->lightmapStatic;

    for (size_t i = 0; i < entity->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* subEntity = entity->getSubEntity(i);
        const Ogre::MaterialPtr current = subEntity->getMaterial();
        if (current && current->getName().find("GrassVS_anim") != std::string::npos)
            continue;
        const Ogre::TexturePtr lightmap = lightmapStatic ? SubEntityData::getLightmapTexture(subEntity) : nullptr;
        Ogre::MaterialPtr original = SubEntityData::getOriginalMaterial(subEntity);

        if (current && !isBaseWhite(current))
        {
            if (!original)
            {
                SubEntityData::setOriginalMaterial(subEntity, current);
                giveInstanceMaterial(subEntity, current, node, i);
            }
            else if (current->getName() != entityInstanceName(original, node, i))
            {
                if (isInstanceOf(current, original))
                {
                    giveInstanceMaterial(subEntity, original, node, i);
                }
                else
                {
                    // A material set over the instance one is shared with other objects: the lightmap and
                    // units of this object go into a clone of it, which then stands in for the original.
                    SubEntityData::setOriginalMaterial(subEntity, current);
                    giveInstanceMaterial(subEntity, current, node, i);
                }
            }
        }
        else if (original)
        {
            giveInstanceMaterial(subEntity, original, node, i);
        }
        else if (!current)
        {
            continue;
        }
        else if (lightmap)
        {
            // The engine's fallback material is shared by everything that lacks one; a lightmap needs a copy.
            SubEntityData::setOriginalMaterial(subEntity, current);
            giveInstanceMaterial(subEntity, current, node, i);
        }

        original = SubEntityData::getOriginalMaterial(subEntity);
        setUpPasses(subEntity->getMaterial(), lightmap, static_cast<bool>(original));
    }
}

Ogre::MaterialPtr Engine::makeDrawnCopy(const Ogre::MaterialPtr& material, const std::string& name)
{
    // A copy made before holds the material as it was then.
    removeDrawnCopy(name);
    Ogre::MaterialPtr copy = instanceMaterialFor(material, name);
    setUpPasses(copy, Ogre::TexturePtr(), true);
    return copy;
}

void Engine::removeDrawnCopy(const std::string& name)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    Ogre::MaterialPtr copy = materials.getByName(name, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    if (!copy)
        return;
    MaterialExtensions::forgetMaterial(name);
    materials.remove(copy);
}

void Engine::setupRegionMaterials(StaticBatcher::Region* region)
{
    for (const auto& lod : region->getLodBuckets())
    {
        size_t materialIndex = 0;
        for (const auto& material : lod->getMaterialBuckets())
        {
            size_t geometryIndex = 0;
            for (const auto& bucket : material.second->getGeometryBuckets())
            {
                // The level of detail is part of the name: each level has buckets of its own with their own atlas.
                std::string suffix = "_StaticGeometry_Instance_" + std::to_string(region->getId()) + "_" +
                                     std::to_string(materialIndex) + "_" + std::to_string(geometryIndex);
                if (lod->getLod() > 0)
                    suffix += "_Lod" + std::to_string(lod->getLod());
                const Ogre::MaterialPtr current = bucket->mInstanceMaterial;
                if (current && !isBaseWhite(current))
                {
                    if (!bucket->mOriginalMaterial)
                    {
                        bucket->mOriginalMaterial = current;
                        bucket->mInstanceMaterial = instanceMaterialFor(current, current->getName() + suffix);
                    }
                }
                else if (bucket->mOriginalMaterial)
                {
                    bucket->mInstanceMaterial =
                        instanceMaterialFor(bucket->mOriginalMaterial, bucket->mOriginalMaterial->getName() + suffix);
                }
                if (bucket->mInstanceMaterial)
                    setUpPasses(bucket->mInstanceMaterial, bucket->mLightmapTexture,
                                static_cast<bool>(bucket->mOriginalMaterial));
                ++geometryIndex;
            }
            ++materialIndex;
        }
    }
}

void Engine::updateMaterials()
{
    if (!sceneManager)
        return;
    const std::vector<EngineEntity*>& entities = EngineEntity::all();
    for (size_t i = 0; i < entities.size(); ++i)
    {
        EngineEntity* entity = entities[i];
        if (entity->_getManager() != sceneManager)
            continue;
        const Ogre::SceneNode* node = entity->getParentSceneNode();
        if (!node || unchanged(entity, node))
            continue;
        setupEntityMaterials(entity);
        record(entity, node);
    }
    if (staticGeometry)
    {
        for (const auto& region : staticGeometry->getRegions())
            setupRegionMaterials(region.second.get());
    }
    // OGRE keeps the sky box's material inside its own manual object.
    Ogre::SceneNode* skyNode = sceneManager->getSkyBoxNode();
    if (!skyNode || skyNode->numAttachedObjects() == 0)
        return;
    auto* sky = dynamic_cast<Ogre::ManualObject*>(skyNode->getAttachedObject(0));
    if (!sky)
        return;
    Ogre::MaterialPtr bound;
    for (const Ogre::ManualObject::ManualObjectSection* section : sky->getSections())
    {
        const Ogre::MaterialPtr& material = section->getMaterial();
        if (!material || material == bound)
            continue;
        bound = material;
        for (Ogre::Technique* technique : material->getTechniques())
        {
            for (Ogre::Pass* pass : technique->getPasses())
                bindAutoParameters(pass);
        }
    }
}

void Engine::updateRegionLightmaps(std::string folder, bool buildAtlases, bool destroyBatchedEntities)
{
    if (!staticGeometry || !sceneManager)
        return;
    staticGeometry->reset();
    staticGeometry->setRegionLightmapSize(regionLightmapSize);

    std::vector<Ogre::SceneNode*> nodes;
    collectChildNodes(sceneManager->getRootSceneNode(), nodes);
    for (Ogre::SceneNode* node : nodes)
    {
        const GameObject* gameObject = asGameObject(node);
        if (!gameObject || !gameObject->batchingStatic || !gameObject->active || node->numAttachedObjects() == 0)
            continue;
        Ogre::MovableObject* object = node->getAttachedObject(0);
        if (object->getMovableType() != "Entity")
            continue;
        auto* entity = static_cast<Ogre::Entity*>(object);
        staticGeometry->addEntity(entity, node->_getDerivedPosition(), node->_getDerivedOrientation(),
                                  node->_getDerivedScale());
        if (destroyBatchedEntities)
        {
            node->detachObject(entity);
            sceneManager->destroyEntity(entity);
        }
    }
    staticGeometry->build();

    if (buildAtlases)
        RegionLightmaps::buildAtlases(*staticGeometry, folder);
    else
        RegionLightmaps::loadAtlases(*staticGeometry, folder);
}
