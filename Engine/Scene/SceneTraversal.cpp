/*
 * Makes live OGRE nodes from a scene's records and writes live nodes back as records. On loading,
 * each record that yields a node gets it with its object attached and its node fields copied, and
 * the node is noted in a list and under its stored name in a map. Both refer to the records rather
 * than copy them, so the scene must outlive them and its lists must not change meanwhile. On
 * saving, a walk over the tree in pre-order appends one record per saved node to the list of its
 * kind. A model, mesh or material that is missing on loading is remembered in the object's user
 * bindings, from where saving takes the stored reference again.
 */
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scene/RecordConversions.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Services/AssetTextures.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/GUI/Empty.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/ModelMeshInfo.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scene/LightmapFiles.h"
#include "Engine/Scene/ParticleSystemRecords.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/UIElementRecords.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreLight.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreParticleSystem.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>
#include <OgreSubEntity.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
// Engine additions to OGRE's objects that the object classes have no member for.
const char* const USE_CUSTOM_LIGHTMAP_KEY = "useCustomLightmapSize";
// Holds an int. The value is read back by its exact type, so whoever sets it has to store an int
// too; another type reads as if nothing were set.
const char* const CUSTOM_LIGHTMAP_KEY = "customLightmapSize";
// Set only when a load found at least one material missing; captureEntity takes its absence to
// mean that there is nothing to put back.
const char* const MISSING_MATERIALS_KEY = "missingMaterials";

// A sub-entity's stored material that was missing as the scene opened: saved back while the sub-entity still shows
// the material it had instead, so the material returns with its file.
struct MissingMaterial
{
    // The name as the record had it, not the path its guid led to, so that a save writes the same
    // text again.
    std::string material;
    std::string guid;
    // Name of the material the sub-entity had when the stored one was not found. Once the
    // sub-entity shows a material of another name, somebody has chosen a new one and the stored
    // one is no longer written.
    std::string shownInstead;
};
using MissingMaterials = std::map<int, MissingMaterial>;

const std::string SCENE_ROOT_NAME = "Ogre/SceneRoot";
// What a camera gets whose stored near clip distance OGRE refuses (0 or less); a new camera's.
const float DEFAULT_NEAR_CLIP = 0.1f; // world units

void logError(const std::string& text)
{
    // OGRE has a log manager for part of the program's life only; without one the message is
    // dropped.
    if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
        log->logError(text);
}

// For problems that loading gets past with a substitute: the caller reports and then carries on.
void reportProblem(const std::string& text)
{
    engine.report(Engine::ReportWarning, text);
}

// Leading sign and digits; anything else reads as 0, as the stored text was always written by us.
int parseIndex(const std::string& text)
{
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9')
        return text[0] - '0'; // what nearly every record holds
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would turn a good number into 0.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // No digits leave end at the start of the text; the range tests matter where long is wider
    // than int. "12abc" gives 12, "abc" gives 0 and "3000000000" gives 0 instead of a wrapped
    // number.
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

// Asked by both applyNodeFields and captureNodeFields, so that reading and writing agree on the
// kinds with model links. For the other kinds the link fields keep their defaults in both
// directions.
bool carriesModelLinks(SceneObjectType type)
{
    return type == SceneObjectType::Entity || type == SceneObjectType::Light || type == SceneObjectType::Empty ||
           type == SceneObjectType::Camera;
}

// Copies the part that all kinds of record share. Parent, position, rotation, scale, child order
// and the enabled state are not set here, although captureNodeFields saves them.
void applyNodeFields(GameObject* node, const SSceneNode& record)
{
    node->setAlias(record.alias);
    // The path may come from the guid and so differ from the stored one, as after a move of the
    // asset. The guid itself is taken over as stored, also when it led to no path.
    node->prefabPath = resolveAssetReference(record.prefabGuid, record.prefabPath);
    node->prefabGuid = record.prefabGuid;
    if (carriesModelLinks(record.objectType))
    {
        // A negative index means the record names none, and the node keeps the value it already
        // has. The animation index below is copied whatever its value.
        if (record.skinnedMeshIndex >= 0)
            node->skinnedMeshIndex = record.skinnedMeshIndex;
        node->nodeAnimationIndex = record.nodeAnimationIndex;
        node->skinnedMeshModelPath = resolveAssetReference(record.skinnedMeshModelGuid, record.skinnedMeshModel);
        node->skinnedMeshModelGuid = record.skinnedMeshModelGuid;
        node->nodeAnimationModelPath = resolveAssetReference(record.nodeAnimationModelGuid, record.nodeAnimationModel);
        node->nodeAnimationModelGuid = record.nodeAnimationModelGuid;
        node->sourceModelPath = resolveAssetReference(record.sourceModelGuid, record.sourceModel);
        node->sourceModelGuid = record.sourceModelGuid;
    }
    // Tag and layer are numbers on the node but text in the record; text that is no number gives
    // 0.
    node->tag = parseIndex(record.tag);
    node->layer = parseIndex(record.layer);
    node->lightmapStatic = record.lightmapStatic;
    node->navigationStatic = record.navigationStatic;
    node->batchingStatic = record.batchingStatic;
    node->skinnedModelRoot = record.modelRoot;
}

// Parent name and transform are handed in, not read from the node: the real parent may be a node
// without a record, in which case captureObjects has worked out both against the nearest saved
// ancestor.
void captureNodeFields(const GameObject* node, const std::string& parentName, SceneObjectType type,
                       const Ogre::Vector3& position, const Ogre::Quaternion& orientation, const Ogre::Vector3& scale,
                       SSceneNode& record)
{
    record.orderIndex = node->childOrderIndex;
    // The node's name, not its alias: the records of its children name their parent by this text.
    record.name = node->getName();
    record.alias = node->alias;
    record.prefabPath = node->prefabPath;
    record.prefabGuid = node->prefabGuid;
    if (carriesModelLinks(type))
    {
        record.skinnedMeshIndex = node->skinnedMeshIndex;
        record.nodeAnimationIndex = node->nodeAnimationIndex;
        record.skinnedMeshModel = node->skinnedMeshModelPath;
        record.skinnedMeshModelGuid = node->skinnedMeshModelGuid;
        record.nodeAnimationModel = node->nodeAnimationModelPath;
        record.nodeAnimationModelGuid = node->nodeAnimationModelGuid;
        record.sourceModel = node->sourceModelPath;
        record.sourceModelGuid = node->sourceModelGuid;
    }
    record.tag = std::to_string(node->tag);
    record.layer = std::to_string(node->layer);
    record.lightmapStatic = node->lightmapStatic;
    record.navigationStatic = node->navigationStatic;
    record.batchingStatic = node->batchingStatic;
    record.enabled = node->enabledSelf;
    record.reservedFlag = true;
    record.modelRoot = node->skinnedModelRoot;
    record.parentName = parentName;
    record.objectType = type;
    record.position = toRecord(position);
    record.rotation = toRecord(orientation);
    record.scale = toRecord(scale);
}

// Gives a pointer into the bindings, null when the key has no value or one of another type. The
// pointer holds only until the value under the key is replaced.
template <class T> const T* findAny(const Ogre::UserObjectBindings& bindings, const char* key)
{
    return Ogre::any_cast<T>(&bindings.getUserAny(key));
}

// Reverse of lightTypeCode. Exact comparison works because small whole numbers have an exact float
// form; 1.5 or any other code clears known, and the point type returned then is just a filler that
// createLight ignores.
Ogre::Light::LightTypes ogreLightType(float code, bool& known)
{
    known = true;
    if (code == 0.0f)
        return Ogre::Light::LT_POINT;
    if (code == 1.0f)
        return Ogre::Light::LT_SPOTLIGHT;
    if (code == 2.0f)
        return Ogre::Light::LT_DIRECTIONAL;
    known = false;
    return Ogre::Light::LT_POINT;
}

// Declared ahead because createLight uses it before its definition.
Ogre::MovableObject* createMovable(Ogre::SceneManager* sceneManager, EngineSceneManager* engineManager,
                                   const std::string& name, const Ogre::String& typeName);

Ogre::MovableObject* createLight(const SLight& record, Ogre::SceneManager* sceneManager,
                                 EngineSceneManager* engineManager, const std::string& name)
{
    auto* light = static_cast<Ogre::Light*>(
        createMovable(sceneManager, engineManager, name, Ogre::LightFactory::FACTORY_TYPE_NAME));
    bool known = false;
    const Ogre::Light::LightTypes type = ogreLightType(record.parameters.x, known);
    // An unknown code leaves the type the new light came with. The stored vector still goes into
    // custom parameter 1 below, so captureLight writes the same code back.
    if (known)
        light->setType(type);
    // Only the range comes from the record. The constant, linear and quadratic factors are fixed
    // here and captureLight does not save them, so other factors set on a light do not survive a
    // save and load.
    light->setAttenuation(record.radius, 1.0f, 0.045f, 0.0075f);
    light->setPowerScale(record.intensity);
    // Null for a light that is not the engine's own; its shadow bias and mode are then passed
    // over, and captureLight writes fixed values for them.
    EngineLight* engineLight = asEngineLight(light);
    if (engineLight)
        engineLight->shadowBias = record.shadowBias;
    light->setDiffuseColour(toOgre(record.diffuseColor));
    light->setSpecularColour(toOgre(record.specularColor));
    light->setCastShadows(record.castShadows);
    const SVector4& p = record.parameters;
    // Slot 1 is where captureLight looks, so the index has to be the same in both. The x part is
    // the type code: code that changes a light's type has to update this parameter as well, or the
    // old type is saved.
    light->setCustomParameter(1, Ogre::Vector4(p.x, p.y, p.z, p.w));
    if (engineLight)
        engineLight->lightMode = record.mode;
    light->setSpotlightInnerAngle(Ogre::Degree(record.innerAngle));
    light->setSpotlightOuterAngle(Ogre::Degree(record.outerAngle));
    light->setSpotlightFalloff(record.falloff);
    return light;
}

void captureLight(Ogre::Light* light, SLight& record)
{
    record.radius = light->getAttenuationRange();
    record.intensity = light->getPowerScale();
    const EngineLight* engineLight = asEngineLight(light);
    // 0.0005 and mode 0 stand in for a light without the engine's fields.
    record.shadowBias = engineLight ? engineLight->shadowBias : 0.0005f;
    record.mode = engineLight ? engineLight->lightMode : 0;
    // Records hold angles in degrees, matching the Ogre::Degree conversions in createLight.
    record.innerAngle = light->getSpotlightInnerAngle().valueDegrees();
    record.outerAngle = light->getSpotlightOuterAngle().valueDegrees();
    record.falloff = light->getSpotlightFalloff();
    record.diffuseColor = toRecord(light->getDiffuseColour());
    record.specularColor = toRecord(light->getSpecularColour());
    record.castShadows = light->getCastShadows();
    try
    {
        const Ogre::Vector4& p = light->getCustomParameter(1);
        record.parameters = SVector4{p.x, p.y, p.z, p.w};
    }
    catch (const Ogre::ItemIdentityException&)
    {
        // A light made by code that never set the parameter: saving must not fail on it.
        record.parameters = SVector4{static_cast<float>(lightTypeCode(light)), 0.0f, 0.0f, 0.0f};
    }
}

Ogre::MovableObject* createCamera(const SCamera& record, Ogre::SceneManager* sceneManager, const std::string& name)
{
    Ogre::Camera* camera = sceneManager->createCamera(name);
    float nearClip = record.nearClip;
    // Written as a negated comparison so that NaN fails it too, since every comparison with NaN is
    // false; infinity needs the second test. 0, -1 and NaN all become 0.1, while 0.3 stays.
    if (!(nearClip > 0.0f) || !std::isfinite(nearClip))
    {
        reportProblem("The camera \"" + record.name + "\" has the near clip distance " +
                      Ogre::StringConverter::toString(nearClip) + ", which must be greater than 0; it is set to " +
                      Ogre::StringConverter::toString(DEFAULT_NEAR_CLIP));
        nearClip = DEFAULT_NEAR_CLIP;
    }
    camera->setNearClipDistance(nearClip);
    camera->setFarClipDistance(record.farClip);
    camera->setFOVy(Ogre::Degree(record.fieldOfView));
    setMainCamera(camera, record.mainCamera);
    // Null for a plain OGRE camera, which has neither the clear colour nor the orthographic size;
    // both are then left out here and get defaults in captureCamera.
    auto* engineCamera = dynamic_cast<EngineCamera*>(camera);
    if (engineCamera)
        engineCamera->clearColor = toOgre(record.clearColor);
    camera->setProjectionType(record.orthographic ? Ogre::PT_ORTHOGRAPHIC : Ogre::PT_PERSPECTIVE);
    if (engineCamera)
        engineCamera->setOrthographicSize(record.orthographicSize);
    return camera;
}

void captureCamera(Ogre::Camera* camera, SCamera& record)
{
    record.nearClip = camera->getNearClipDistance();
    record.farClip = camera->getFarClipDistance();
    record.fieldOfView = camera->getFOVy().valueDegrees();
    record.mainCamera = isMainCamera(camera);
    const auto* engineCamera = dynamic_cast<const EngineCamera*>(camera);
    record.clearColor = engineCamera ? toRecord(engineCamera->clearColor) : SColor{};
    record.orthographic = camera->getProjectionType() == Ogre::PT_ORTHOGRAPHIC;
    record.orthographicSize = engineCamera ? engineCamera->getOrthographicSize() : 1.0f;
}

// Asks the mesh manager first because meshes built in memory, such as OGRE's own shapes, have no
// file to find. The second question is about files in the resource groups. Neither loads anything.
bool meshAvailable(const std::string& meshName)
{
    if (Ogre::MeshManager::getSingleton().getByName(meshName, Ogre::RGN_AUTODETECT))
        return true;
    return Ogre::ResourceGroupManager::getSingleton().resourceExistsInAnyGroup(meshName);
}

// Clearing a scene releases every mesh no entity uses, OGRE's built-in shapes included; OGRE makes them only at
// start-up, so they are made again here when all three are gone.
void restorePrefabMeshes()
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    for (const char* name : {"Prefab_Plane", "Prefab_Cube", "Prefab_Sphere"})
    {
        // One shape still there is enough to stop: _initialise makes all three, and OGRE throws
        // when a manual mesh is made under a name that exists.
        if (meshes.getByName(name, Ogre::RGN_AUTODETECT))
            return;
    }
    try
    {
        // A failure is logged and goes no further. createEntityNode then finds the mesh
        // unavailable and puts a placeholder in its place.
        meshes._initialise();
    }
    catch (const Ogre::Exception& exception)
    {
        logError("SceneSerializer: cannot make OGRE's built-in meshes again: " + exception.getDescription());
    }
}

// "<scene folder><scene name>/Lightmaps/" below the assets folder; empty while the scene has no file or is the
// editor's temporary one, whose lightmaps are not its own.
std::string sceneLightmapFolder()
{
    const std::string& scenePath = engine.currentScenePath;
    if (scenePath.empty() || FileSystemHelpers::getFileNameWithoutExtension(scenePath) == "scene_temp")
        return "";
    // With the assets path "/game/Assets/" and the scene "/game/Assets/Levels/Town.scene",
    // relative is "Levels/Town.scene" and the result "Levels/Town/Lightmaps/".
    const std::string relative = FileSystemHelpers::removeSubstring(scenePath, engine.getAssetsPath());
    return FileSystemHelpers::getFilePath(relative) + FileSystemHelpers::getFileNameWithoutExtension(relative) +
           "/Lightmaps/";
}

// A baked lightmap is optional: without its file the sub-entity simply has none.
void loadLightmap(Ogre::SubEntity* subEntity, const std::string& file)
{
    // The file name is relative to the assets folder: the test needs the full path, the texture
    // loader takes the relative one.
    if (FileSystemHelpers::fileExists(engine.getAssetsPath() + file))
        SubEntityData::setLightmapTexture(subEntity, loadAssetTexture(file, Ogre::PF_A1R5G5B5));
}

// The assets' material of the name comes first. OGRE's fallback material is named "BaseWhite" too, but has no
// technique for the deferred pipeline: an object showing it comes out in fixed-function light, blown out.
Ogre::MaterialPtr findEntityMaterial(const std::string& name)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (Ogre::MaterialPtr material = materials.getByName(name, "Assets"))
        return material;
    // Any other group comes second. A null result is what applyEntitySettings counts as a missing
    // material.
    return materials.getByName(name, Ogre::RGN_AUTODETECT);
}

// nodeName is the live node's name, which can carry a generated suffix that record.name lacks; the
// lightmap file names are built from it.
void applyEntitySettings(const SEntity& record, Ogre::Entity* entity, const std::string& nodeName)
{
    entity->setCastShadows(record.castShadows);
    entity->getUserObjectBindings().setUserAny(USE_CUSTOM_LIGHTMAP_KEY, Ogre::Any(record.useCustomLightmapSize));
    // A size no item names is kept as it was written, but one the GL driver cannot make a texture of is not.
    int customSize = record.customLightmapSize;
    // 300 passes, although no menu offers it; 0 or a size above the limit becomes 256, and the
    // next save then writes 256.
    if (customSize < 1 || customSize > SLightmapSettings::MAX_REGION_SIZE)
    {
        reportProblem("The custom lightmap size " + std::to_string(customSize) + " of the object \"" + nodeName +
                      "\" is refused: it lies within 1 to " + std::to_string(SLightmapSettings::MAX_REGION_SIZE) +
                      "; 256 is used");
        customSize = 256;
    }
    // Stored even when the custom size is switched off, so the number is still there when it is
    // switched on again.
    entity->getUserObjectBindings().setUserAny(CUSTOM_LIGHTMAP_KEY, Ogre::Any(customSize));
    const std::string lightmapFolder = sceneLightmapFolder();
    MissingMaterials missing;
    for (const SSubEntity& sub : record.subEntities)
    {
        // An entity with 3 sub-entities takes the indexes 0 to 2. A record for index 3, as from a
        // model that has since lost a part, is passed over before getSubEntity sees it.
        if (sub.index < 0 || static_cast<size_t>(sub.index) >= entity->getNumSubEntities())
            continue;
        Ogre::SubEntity* subEntity = entity->getSubEntity(sub.index);
        // Materials are looked up by their asset path, so the path found for the guid serves as
        // the name. The stored name is used when the guid leads nowhere.
        std::string material = ResourceMap::getPathByGuid(sub.materialGuid);
        if (material.empty())
            material = sub.material;
        if (const Ogre::MaterialPtr found = findEntityMaterial(material))
        {
            subEntity->setMaterial(found);
        }
        else
        {
            reportProblem("The material \"" + material + "\" of the object \"" + record.name +
                          "\" is missing; the object shows its model's material and keeps it as it was saved");
            // No material has been set on this sub-entity here, so the name read from it is that
            // of the material it came with. captureEntity compares with exactly this name.
            missing[sub.index] = MissingMaterial{sub.material, sub.materialGuid, subEntity->getMaterialName()};
        }
        if (!lightmapFolder.empty())
        {
            const std::string file = lightmapFolder + LightmapFiles::fileName(nodeName, sub.index);
            const std::string earlier = LightmapFiles::earlierFileName(nodeName, sub.index);
            // The present naming of the file wins. The earlier one is tried only if there is no
            // file under the present name and an earlier name exists at all; loadLightmap accepts
            // that neither file is there.
            if (FileSystemHelpers::fileExists(engine.getAssetsPath() + file) || earlier.empty())
                loadLightmap(subEntity, file);
            else
                loadLightmap(subEntity, lightmapFolder + earlier);
        }
    }
    if (!missing.empty())
        entity->getUserObjectBindings().setUserAny(MISSING_MATERIALS_KEY, Ogre::Any(missing));
}

// An entity node is a fresh instantiation of the model node that the record names; a record from before models
// (no model flag) shows its mesh by name. A model or mesh that is gone leaves an empty object in its place, so
// the node keeps its name, links, components and children; the empty keeps the record, which a save writes back
// unchanged, so the entity returns with its model.
Ogre::SceneNode* createEntityNode(const SEntity& record, Ogre::SceneManager* sceneManager, const std::string& name)
{
    // Stays null until a model or mesh has really given a node. That one test further down covers
    // each way of failing, so the function returns a node in every case where nothing throws.
    Ogre::SceneNode* node = nullptr;
    Ogre::Entity* entity = nullptr;
    if (record.fromModel)
    {
        const std::string model = resolveAssetReference(record.modelGuid, record.modelPath);
        FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
        FBXScenePtr scene = (models && !model.empty()) ? models->getByName(model, "Assets") : FBXScenePtr();
        if (scene)
        {
            // The model scene is shared and remembers one scene manager. It is switched to this
            // one for the instantiation and back afterwards, so that later users of the model find
            // the manager they had set.
            Ogre::SceneManager* previous = scene->sceneManager;
            scene->setSceneManager(sceneManager);
            node = scene->instantiate(name, record.meshIndex);
            scene->setSceneManager(previous);
        }
        if (!node)
            reportProblem("The object \"" + record.name + "\" needs the model \"" + record.modelPath +
                          "\", which is missing or unreadable; it shows nothing and is kept as it was saved");
    }
    else
    {
        // True only for names that begin with "Prefab_", as rfind from position 0 looks nowhere
        // else. The shapes have to be back before meshAvailable asks for them, or the object would
        // become a placeholder.
        if (record.meshName.rfind("Prefab_", 0) == 0)
            restorePrefabMeshes();
        if (!record.meshName.empty() && meshAvailable(record.meshName))
        {
            node = sceneManager->createSceneNode(name);
            Ogre::Entity* created = sceneManager->createEntity(name, record.meshName);
            // As the editor's and the model instancer's entities: the navigation build and picking look for these.
            created->setQueryFlags(2);
            node->attachObject(created);
        }
        else
        {
            reportProblem("The object \"" + record.name + "\" needs the mesh \"" + record.meshName +
                          "\", which is missing; it shows nothing and is kept as it was saved");
        }
    }
    if (!node)
    {
        node = sceneManager->createSceneNode(name);
        Ogre::MovableObject* placeholder = sceneManager->createMovableObject(name, Empty::MOVABLE_TYPE_NAME);
        // Any holds its own copy of the record, so the placeholder does not depend on the loaded
        // scene staying in memory. placeholderEntity reads it by the type SEntity, which therefore
        // has to be the type stored.
        placeholder->getUserObjectBindings().setUserAny(Empty::PLACEHOLDER_RECORD_KEY, Ogre::Any(record));
        node->attachObject(placeholder);
    }
    // A model node may have nothing attached, or something other than an entity in the first
    // place. A placeholder fails the test as well: its entity settings stay in the record it
    // keeps.
    if (node->numAttachedObjects() > 0 && node->getAttachedObject(0)->getMovableType() == "Entity")
        entity = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
    if (entity)
        applyEntitySettings(record, entity, name);
    return node;
}

// Appends to the record's sub-entity list, so it needs a record whose list is still empty. Name,
// parent and transform are not its business; captureNodeFields fills those.
void captureEntity(Ogre::Entity* entity, SEntity& record)
{
    const Ogre::MeshPtr& mesh = entity->getMesh();
    record.meshName = mesh->getName();
    record.modelPath = mesh->getOrigin();
    record.meshIndex = ModelMeshInfo::nodeIndex(entity);
    record.fromModel = ModelMeshInfo::isFromModel(mesh.get());
    // The guids are kept by resource address. Without an entry the record's guid stays empty, and
    // the next load goes by modelPath alone.
    const auto modelGuid = resourceGuids.find(mesh.get());
    if (modelGuid != resourceGuids.end())
        record.modelGuid = modelGuid->second;
    record.castShadows = entity->getCastShadows();
    const Ogre::UserObjectBindings& bindings = entity->getUserObjectBindings();
    const bool* useCustom = findAny<bool>(bindings, USE_CUSTOM_LIGHTMAP_KEY);
    const int* customSize = findAny<int>(bindings, CUSTOM_LIGHTMAP_KEY);
    // An entity that was not made by applyEntitySettings may lack both values; it is saved with
    // the custom size off and 256 as the number.
    record.useCustomLightmapSize = useCustom && *useCustom;
    record.customLightmapSize = customSize ? *customSize : 256;
    const MissingMaterials* missing = findAny<MissingMaterials>(bindings, MISSING_MATERIALS_KEY);
    for (size_t index = 0; index < entity->getNumSubEntities(); ++index)
    {
        Ogre::SubEntity* subEntity = entity->getSubEntity(index);
        // The per-instance clone is the renderer's; the file names the material the user chose.
        Ogre::MaterialPtr material = SubEntityData::getOriginalMaterial(subEntity);
        // No original is known for a sub-entity that has no per-instance clone, so the material it
        // shows is the one to save.
        if (!material)
            material = subEntity->getMaterial();
        SSubEntity sub;
        sub.index = static_cast<int>(index);
        if (material)
        {
            sub.material = material->getName();
            const auto guid = resourceGuids.find(material.get());
            if (guid != resourceGuids.end())
                sub.materialGuid = guid->second;
        }
        // Say the record named "wood", which was missing, and the sub-entity shows "grey" instead.
        // Still "grey" at saving, it is written as "wood" with its old guid; changed to "brick" by
        // the user, it is written as "brick".
        if (missing && missing->count(sub.index) && sub.material == missing->at(sub.index).shownInstead)
        {
            // Still the model's own material: the one the user chose is what the file keeps.
            sub.material = missing->at(sub.index).material;
            sub.materialGuid = missing->at(sub.index).guid;
        }
        record.subEntities.push_back(sub);
    }
}

// The entity record an empty stands in for; null for an ordinary empty.
const SEntity* placeholderEntity(const Ogre::MovableObject* empty)
{
    // The pointer form of any_cast gives null for an absent or different value, where the
    // reference form would throw. The result points into the empty's bindings and lives no longer
    // than they do.
    return Ogre::any_cast<SEntity>(&empty->getUserObjectBindings().getUserAny(Empty::PLACEHOLDER_RECORD_KEY));
}

// A node named as the record says, or after it with a generated suffix when a node has that name already.
Ogre::SceneNode* createNamedNode(Ogre::SceneManager* sceneManager, EngineSceneManager* engineManager,
                                 const std::string& name)
{
    if (engineManager)
    {
        // The quick way: one attempt under the wanted name, and null if it is taken. Only then is
        // the costlier search for a free name needed.
        if (Ogre::SceneNode* node = engineManager->createSceneNodeIfNameFree(name))
            return node;
        // The search for a free name asks OGRE, which knows only filed names.
        engineManager->fileWaitingNames();
    }
    // Also the way for a scene manager that is not the engine's, where engineManager is null.
    return sceneManager->createSceneNode(MakeUniqueNodeName(name, sceneManager));
}

// The node comes first, so that its name (the record's or a unique one) names its object too; a node whose object
// cannot be made is destroyed again, also when making it throws.
template <class MakeObject>
Ogre::SceneNode* createNode(Ogre::SceneManager* sceneManager, EngineSceneManager* engineManager,
                            const SSceneNode& record, MakeObject makeObject)
{
    Ogre::SceneNode* node = createNamedNode(sceneManager, engineManager, record.name);
    Ogre::MovableObject* object = nullptr;
    try
    {
        // Gets the node's real name, which differs from record.name when a suffix was needed, so
        // that node and object always match.
        object = makeObject(node->getName());
    }
    catch (...)
    {
        // Nothing is attached yet, so destroying the node is all the undoing there is. Without it
        // an empty node would stay in the scene and hold the name.
        sceneManager->destroySceneNode(node);
        throw;
    }
    if (!object)
    {
        sceneManager->destroySceneNode(node);
        return nullptr;
    }
    node->attachObject(object);
    applyNodeFields(asGameObject(node), record);
    return node;
}

// OGRE's own creation outside the engine's scene manager.
Ogre::MovableObject* createMovable(Ogre::SceneManager* sceneManager, EngineSceneManager* engineManager,
                                   const std::string& name, const Ogre::String& typeName)
{
    return engineManager ? engineManager->createMovableObjectOnce(name, typeName)
                         : sceneManager->createMovableObject(name, typeName);
}

// Files the node under the name in the record, since the links between records use that name, and
// tells the map whether the node really got it. A null node, from an object that could not be
// made, is left out of both lists.
void remember(Ogre::SceneNode* node, const SSceneNode& record, std::vector<NodeEntry>& nodes, NodeNameMap& names)
{
    if (!node)
        return;
    names.assign(record.name, node, node->getName() == record.name);
    // Keeps the address of the record inside the scene's list; adding to that list afterwards
    // could move the record away.
    nodes.push_back(NodeEntry{node, &record});
}

// Where a node sits relative to the nearest saved ancestor; nodes that give no record pass their transform on.
struct Placement
{
    // Goes into the parentName of the records made below this point.
    std::string parentName;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 scale = Ogre::Vector3::UNIT_SCALE;
    // True while the transform is the neutral one, so that captureObjects can take a node's own
    // values without any arithmetic.
    bool identity = true;
};

struct WorkItem
{
    Ogre::SceneNode* node;
    // Belongs to the placement list in captureObjects, which keeps it alive until the walk is
    // over.
    const Placement* placement;
};
}

// Gives the code that ogreLightType reads: 1 for a spotlight, 2 for a directional light. Anything
// else counts as 0 and is loaded as a point light.
int lightTypeCode(const Ogre::Light* light)
{
    switch (light->getType())
    {
    case Ogre::Light::LT_SPOTLIGHT:
        return 1;
    case Ogre::Light::LT_DIRECTIONAL:
        return 2;
    default:
        return 0;
    }
}

// The guid decides if it leads to a path; the stored path is the fallback. If the guid maps to
// "Models/New/car.fbx" and the record says "Models/car.fbx", the first is used.
std::string resolveAssetReference(const std::string& guid, const std::string& storedPath)
{
    if (guid.empty() && storedPath.empty())
        return std::string(); // most links of most records
    std::string path = guid.empty() ? std::string() : ResourceMap::getPathByGuid(guid);
    if (path.empty())
        path = storedPath;
    // Paths from both sources go through here, so callers work with the confined path, never with
    // the raw text of the file. An empty result means no asset to them.
    return confineAssetPath(path);
}

// Turns a name from the file into the name its node has now. If the record "Lamp" had to become
// "Lamp_1", a link to "Lamp" gives "Lamp_1"; a name that no record has comes back unchanged.
std::string resolveNodeReference(const std::string& storedName, const NodeNameMap& names)
{
    // A name found would give its node's name, which is the same text.
    if (names.namesAreNodeNames())
        return storedName;
    const Ogre::SceneNode* found = names.find(storedName);
    return found ? found->getName() : storedName;
}

// Makes room for the entries only; index() sizes the hash table when the first lookup needs it.
void NodeNameMap::reserve(std::size_t count)
{
    entries.reserve(count);
}

// Gives the slot that holds the name, or the free slot where it belongs. The table size must be a
// power of two for the mask to work, and one slot must be free or the loop would not end; index()
// sees to both. In 16 slots the hash 35 starts at 35 & 15 = 3 and goes on to 4 if another name is
// there; after 15 comes 0.
std::size_t NodeNameMap::slotOf(std::string_view name, std::size_t hash) const
{
    const std::size_t mask = slots.size() - 1;
    std::size_t index = hash & mask;
    // A null node marks a free slot, which is why assign() takes no null nodes. Comparing the
    // hashes first saves most of the text comparisons.
    while (slots[index].node && (slots[index].hash != hash || slots[index].name != name))
        index = (index + 1) & mask;
    return index;
}

void NodeNameMap::rehash(std::size_t slotCount) const
{
    std::vector<Slot> old(slotCount);
    // The new, empty table has to be in place before the loop, because slotOf works on slots and
    // its size.
    old.swap(slots);
    for (const Slot& slot : old)
    {
        // The kept hash is used again, so no name is hashed twice. The names in the old table all
        // differ, so the order of moving them does not matter.
        if (slot.node)
            slots[slotOf(slot.name, slot.hash)] = slot;
    }
}

// Only appends, so filling the map costs no hashing; find() does that work if a lookup ever comes.
// The name is a view, and the text behind it has to outlive the map.
void NodeNameMap::assign(std::string_view name, Ogre::SceneNode* node, bool nodeIsNamedSo)
{
    if (!node)
        return;
    entries.push_back(Entry{name, node});
    // A single renamed node makes this false for good, and from then on resolveNodeReference has
    // to look names up.
    ownNames = ownNames && nodeIsNamedSo;
}

void NodeNameMap::index() const
{
    std::size_t wanted = std::max<std::size_t>(16, slots.size());
    // Keeps at least half of the slots free, which keeps the searches short and lets them end. 8
    // entries fit into 16 slots; 9 need 18 and so get 32.
    while (wanted < 2 * entries.size())
        wanted *= 2;
    // The table only grows. What it already holds is moved over first; the loop below then adds
    // just the entries that came after the last call.
    if (wanted > slots.size())
        rehash(wanted);
    // In the order given, so that a later entry of a name replaces the earlier.
    for (; indexed < entries.size(); ++indexed)
    {
        const Entry& entry = entries[indexed];
        const std::size_t hash = std::hash<std::string_view>()(entry.name);
        // For a name already in the table slotOf gives its present slot, so this overwrites it and
        // does not add a second one.
        slots[slotOf(entry.name, hash)] = Slot{hash, entry.name, entry.node};
    }
}

Ogre::SceneNode* NodeNameMap::find(std::string_view name) const
{
    // Lookups put pending entries into the table first, so this const function can change the map.
    // Two threads must not call it together while entries are waiting.
    if (indexed < entries.size())
        index();
    // True only if nothing was ever assigned. slotOf cannot work on an empty table, where its mask
    // would come from size 0.
    if (slots.empty())
        return nullptr;
    // For an unknown name this is a free slot, whose node is null.
    return slots[slotOf(name, std::hash<std::string_view>()(name))].node;
}

// The order of the kinds decides who keeps a name used twice: an entity "Lamp" gets it, and a
// light "Lamp" made later gets a suffix. The nodes are not linked to their parents or put in their
// places here; the caller has the list and the name map for that.
void SceneSerializer::createObjects(const SScene& scene, Ogre::SceneManager* sceneManager,
                                    std::vector<NodeEntry>& nodes, NodeNameMap& names, bool skipCameras)
{
    const std::size_t records = scene.entities.size() + scene.lights.size() + scene.empties.size() +
                                scene.cameras.size() + scene.uiCanvases.size() + scene.uiButtons.size() +
                                scene.uiTexts.size() + scene.uiImages.size() + scene.particleSystems.size();
    // The list may already hold nodes, so room is added to what is there. The count is an upper
    // limit, as skipped cameras and nameless entities are included.
    nodes.reserve(nodes.size() + records);
    names.reserve(records);
    for (const SEntity& record : scene.entities)
    {
        if (record.name.empty())
            continue;
        // Entities do not go through createNode, because a model makes its node itself. The free
        // name is therefore looked for beforehand.
        const std::string name = MakeUniqueNodeName(record.name, sceneManager);
        Ogre::SceneNode* node = createEntityNode(record, sceneManager, name);
        applyNodeFields(asGameObject(node), record);
        remember(node, record, nodes, names);
    }
    // Null when the scene manager is not the engine's; createNamedNode and createMovable then fall
    // back on OGRE's own functions.
    EngineSceneManager* engineManager = asEngineSceneManager(sceneManager);
    {
        // Most of a large scene: their names go into OGRE's maps together, after the last of them.
        EngineSceneManager::NameBatch batch(engineManager);
        for (const SLight& record : scene.lights)
        {
            auto make = [&](const std::string& name)
            { return createLight(record, sceneManager, engineManager, name); };
            // createNode may give null for an object that could not be made; remember() passes
            // over it and the loop goes on with the next record.
            remember(createNode(sceneManager, engineManager, record, make), record, nodes, names);
        }
        for (const SEmpty& record : scene.empties)
        {
            auto make = [&](const std::string& name)
            { return createMovable(sceneManager, engineManager, name, Empty::MOVABLE_TYPE_NAME); };
            remember(createNode(sceneManager, engineManager, record, make), record, nodes, names);
        }
    }
    // Names of skipped cameras do not get into the map, so a link to one keeps its stored text in
    // resolveNodeReference.
    if (!skipCameras)
    {
        for (const SCamera& record : scene.cameras)
        {
            auto make = [&](const std::string& name) { return createCamera(record, sceneManager, name); };
            remember(createNode(sceneManager, engineManager, record, make), record, nodes, names);
        }
    }
    // One way for the four kinds of UI record, each passed as its SSceneNode part. It is a
    // reference to the record in the scene's list, not a copy, so the address that remember()
    // keeps stays good after the call.
    auto createUI = [&](const SSceneNode& record)
    {
        auto make = [&](const std::string& name) { return createUIElement(record, sceneManager, name); };
        remember(createNode(sceneManager, engineManager, record, make), record, nodes, names);
    };
    for (const SUICanvas& record : scene.uiCanvases)
        createUI(record);
    for (const SUIButton& record : scene.uiButtons)
        createUI(record);
    for (const SUIText& record : scene.uiTexts)
        createUI(record);
    for (const SUIImage& record : scene.uiImages)
        createUI(record);
    for (const SParticleSystem& record : scene.particleSystems)
    {
        auto make = [&](const std::string& name) { return createParticleSystem(record, sceneManager, name); };
        remember(createNode(sceneManager, engineManager, record, make), record, nodes, names);
    }
}

// Appends to the scene's lists and does not clear them. The root itself gets no record; nodes
// directly below it name it as their parent.
void SceneSerializer::captureObjects(Ogre::SceneNode* root, SScene& scene)
{
    // Placements are held by pointer so that work items can point at them while the list grows.
    std::vector<std::unique_ptr<Placement>> placements;
    // The starting placement is neutral: the root's own transform is not folded into its children.
    placements.push_back(std::make_unique<Placement>());
    placements.back()->parentName = root->getName();

    std::vector<WorkItem> work; // a stack: the last element is the next node in pre-order
    auto pushChildren = [&work](Ogre::SceneNode* node, const Placement* placement)
    {
        const Ogre::Node::ChildNodeMap& children = node->getChildren();
        // Pushed from last to first, so that the first child is taken next. With the children A
        // and B, A and everything below it come before B.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            work.push_back(WorkItem{static_cast<Ogre::SceneNode*>(*child), placement});
    };
    pushChildren(root, placements.back().get());

    while (!work.empty())
    {
        // A copy, because pop_back and the later pushes would leave a reference into the stack
        // dangling.
        const WorkItem item = work.back();
        work.pop_back();
        Ogre::SceneNode* node = item.node;
        // Leaves out the whole subtree, since the children of a skipped node are never pushed.
        if (Engine::isEditorObject(node))
            continue;
        GameObject* object = asGameObject(node);
        const Placement& placement = *item.placement;

        // The node's transform relative to the saved ancestor its record will name.
        Ogre::Vector3 position = node->getPosition();
        Ogre::Quaternion orientation = node->getOrientation();
        Ogre::Vector3 scale = node->getScale();
        if (!placement.identity)
        {
            // The usual chain of parent and child: scale, turn, then shift. Below an unsaved node
            // at x = 10 with scale 2 and no rotation, a child at x = 1 is saved at 10 + 2 * 1 =
            // 12.
            position = placement.orientation * (placement.scale * position) + placement.position;
            orientation = placement.orientation * orientation;
            scale = placement.scale * scale;
        }

        // The first attached object alone decides the kind of record. A node with none matches no
        // branch below, the cast of a null pointer included, and so gets no record.
        Ogre::MovableObject* first = node->numAttachedObjects() > 0 ? node->getAttachedObject(0) : nullptr;
        const std::string type = first ? first->getMovableType() : std::string();
        SSceneNode* record = nullptr;
        auto fill = [&](SSceneNode& target, SceneObjectType kind)
        {
            captureNodeFields(object, placement.parentName, kind, position, orientation, scale, target);
            // The list may move its records when it grows, so this pointer is good for the current
            // node only; scripts and components are added through it before the next node is
            // taken.
            record = &target;
        };
        if (type == "Entity")
        {
            scene.entities.emplace_back();
            fill(scene.entities.back(), SceneObjectType::Entity);
            captureEntity(static_cast<Ogre::Entity*>(first), scene.entities.back());
        }
        else if (type == "Light")
        {
            scene.lights.emplace_back();
            fill(scene.lights.back(), SceneObjectType::Light);
            captureLight(static_cast<Ogre::Light*>(first), scene.lights.back());
        }
        else if (const SEntity* kept = type == Empty::MOVABLE_TYPE_NAME ? placeholderEntity(first) : nullptr)
        {
            // The entity part as it was read; the node part (name, place, components) as the node is now.
            scene.entities.push_back(*kept);
            // Clears the node part alone and leaves the entity fields. Without it, whatever fill()
            // and the capture calls do not overwrite would carry over from the record as it was
            // loaded.
            static_cast<SSceneNode&>(scene.entities.back()) = SSceneNode();
            fill(scene.entities.back(), SceneObjectType::Entity);
        }
        else if (type == Empty::MOVABLE_TYPE_NAME)
        {
            scene.empties.emplace_back();
            fill(scene.empties.back(), SceneObjectType::Empty);
        }
        else if (auto* camera = dynamic_cast<Ogre::Camera*>(first))
        {
            scene.cameras.emplace_back();
            fill(scene.cameras.back(), SceneObjectType::Camera);
            captureCamera(camera, scene.cameras.back());
        }
        else if (type == "UICanvas")
        {
            scene.uiCanvases.emplace_back();
            fill(scene.uiCanvases.back(), SceneObjectType::Canvas);
            captureUIElement(first, scene.uiCanvases.back());
        }
        else if (type == "UIButton")
        {
            scene.uiButtons.emplace_back();
            fill(scene.uiButtons.back(), SceneObjectType::Button);
            captureUIElement(first, scene.uiButtons.back());
        }
        else if (type == "UIText")
        {
            scene.uiTexts.emplace_back();
            fill(scene.uiTexts.back(), SceneObjectType::Text);
            captureUIElement(first, scene.uiTexts.back());
        }
        else if (type == "UIImage")
        {
            scene.uiImages.emplace_back();
            fill(scene.uiImages.back(), SceneObjectType::Image);
            captureUIElement(first, scene.uiImages.back());
        }
        else if (type == "ParticleSystem")
        {
            // Captured into a local first, as the function returns a whole record; the node fields
            // then go on top, and only the finished record enters the list.
            SParticleSystem captured = captureParticleSystem(static_cast<Ogre::ParticleSystem*>(first));
            captureNodeFields(object, placement.parentName, SceneObjectType::ParticleSystem, position, orientation,
                              scale, captured);
            scene.particleSystems.push_back(std::move(captured));
            // Taken after the push, which may have moved the list.
            record = &scene.particleSystems.back();
        }

        if (record)
        {
            CaptureNodeScripts(node, *record);
            CaptureNodeComponents(node, *record);
            // Children of a saved node are measured against it, and its record already holds its
            // transform; so the new placement carries its name and stays neutral.
            auto own = std::make_unique<Placement>();
            own->parentName = node->getName();
            placements.push_back(std::move(own));
        }
        else
        {
            // No record: its children are saved under the nearest saved ancestor, with this node's transform
            // folded into theirs so they keep their place in the world.
            auto passOn = std::make_unique<Placement>();
            // The name of the saved ancestor is handed down while the transforms add up: two
            // nested unsaved nodes, shifted by 1 and 2 along x, give their children a shift of 3.
            passOn->parentName = placement.parentName;
            passOn->position = position;
            passOn->orientation = orientation;
            passOn->scale = scale;
            passOn->identity = false;
            placements.push_back(std::move(passOn));
        }
        // The last placement is the one just added by either branch. It lives on the heap, so the
        // pointer holds while the list grows.
        pushChildren(node, placements.back().get());
    }
}
