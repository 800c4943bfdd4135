/*
 * Copies the live scene into plain record structs and hands the filled SScene to the file writer.
 * SaveScene sets the order: scene-wide settings first, then node indices and the node records,
 * then the terrain pages, and the scene file last. The capture functions read the OGRE scene, the
 * global `engine` and its managers, and fill the record they are given, so the file is still
 * untouched while they run. Parts that could not be loaded earlier, such as a sky box material or
 * a terrain, are written back from what the engine remembered about them. The node functions
 * append to lists and therefore expect a fresh record.
 */
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scene/RecordConversions.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioListener.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/DensityMap.h"
#include "Libraries/Forests/GrassLayer.h"

#include <OgreManualObject.h>
#include <OgreMaterial.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <Terrain/OgreTerrain.h>

#include <mono/metadata/class.h>

#include <algorithm>

namespace
{
// OGRE keeps the sky box's material only inside the manual object it builds.
Ogre::MaterialPtr skyBoxMaterial(Ogre::SceneManager* sceneManager)
{
    Ogre::SceneNode* skyNode = sceneManager->getSkyBoxNode();
    // A null result sends CaptureSceneSettings to its fallback, so a disabled sky box, a missing
    // node and a node without objects are handled alike.
    if (!sceneManager->isSkyBoxEnabled() || !skyNode || skyNode->numAttachedObjects() == 0)
        return Ogre::MaterialPtr();
    // The attached object is known only by its base class, hence the checked cast. The section
    // test has to come before front(), which is undefined on an empty list.
    auto* sky = dynamic_cast<Ogre::ManualObject*>(skyNode->getAttachedObject(0));
    if (!sky || sky->getSections().empty())
        return Ogre::MaterialPtr();
    // The first section's material stands for the whole sky box, since the scene record has room
    // for a single material name.
    return sky->getSections().front()->getMaterial();
}

// The inverse of loading the vegetation: terrains, their layers, the kinds, the density maps read back through the
// same cell mapping, the placements and the paging distances.
void captureVegetation(const VegetationManager& vegetation, SScene& scene)
{
    for (const auto& terrain : vegetation.terrainFiles)
    {
        STerrain record;
        record.path = terrain.second;
        // The GUID is looked up from the path at the time of saving; it is not kept beside the
        // path in `terrainFiles`.
        record.guid = ResourceMap::getGuidByPath(terrain.second);
        scene.terrains.push_back(record);
    }
    // Terrains that could not be loaded are already in record form. They are appended after the
    // loaded ones so that saving a scene with a missing terrain file does not drop the reference
    // to it.
    scene.terrains.insert(scene.terrains.end(), vegetation.missingTerrains.begin(), vegetation.missingTerrains.end());
    scene.terrainTextures = vegetation.textureData;
    scene.detailMeshTypes = vegetation.detailMeshData;

    // May be null when no terrain is loaded. That choice decides below whether the density comes
    // from the live grass layers or from the values kept since loading.
    const Ogre::Terrain* terrain = vegetation.getTerrain();
    // One record holds a 129 × 129 byte map, 16641 bytes, inside itself. Reserving first avoids
    // moving those blocks about as the list grows.
    scene.grassLayers.reserve(vegetation.grassData.size());
    for (std::size_t index = 0; index < vegetation.grassData.size(); ++index)
    {
        const GrassData& grass = vegetation.grassData[index];
        // The record is created in the list and filled there through a reference, which spares a
        // copy of the large map. The reference is good until the next element is added, so it must
        // not be kept past this round of the loop.
        scene.grassLayers.emplace_back();
        SGrassDataBrush& record = scene.grassLayers.back();
        record.material = grass.material;
        record.materialGuid = grass.materialGuid;
        record.minSize = SVector2{grass.minWidth, grass.minHeight};
        record.maxSize = SVector2{grass.maxWidth, grass.maxHeight};
        record.animationEnabled = grass.animate;
        record.swayDistribution = grass.swayDistribution;
        record.swayLength = grass.swayLength;
        record.swaySpeed = grass.swaySpeed;
        record.density = grass.density;
        // Without a terrain there is no live density to sample, so the bytes kept from loading are
        // used. The kept list can be shorter than the list of layers; a layer beyond its end falls
        // through to the next check and is saved with a zero map.
        if (!terrain && index < vegetation.missingTerrainDensityMaps.size())
        {
            const std::vector<std::uint8_t>& kept = vegetation.missingTerrainDensityMaps[index];
            // The copy fills the two-dimensional array as one run from cell [0][0], row after row.
            // Its length is that of `kept`, which must therefore not exceed 129 × 129 = 16641
            // bytes; a shorter one leaves the remaining cells zero.
            std::copy(kept.begin(), kept.end(), &record.densityMap[0][0]);
            // The full grids are in a list of their own with its own length. A layer that has no
            // entry there keeps a grid size of 0, which means no grid, and the samples copied
            // above still describe it.
            if (index < vegetation.missingTerrainDensityGrids.size())
            {
                record.densityGridSize = vegetation.missingTerrainDensityGrids[index].first;
                record.densityGrid = vegetation.missingTerrainDensityGrids[index].second;
            }
            continue;
        }
        const Forests::GrassLayer* layer = vegetation.getGrassLayer(static_cast<int>(index));
        // A layer with nothing to sample is still saved: its material, sizes and sway values are
        // already in the record, and the density map stays zero with no grid.
        if (!terrain || !layer || !layer->getDensityMap())
            continue;
        const Forests::DensityMap& map = *layer->getDensityMap();
        // The samples cover at most 129 cells along an edge. A terrain of size 513 gives 129, so
        // just one corner of it is sampled; a terrain of size 65 gives 65, and the cells from
        // index 65 on stay zero.
        const unsigned size = std::min<unsigned>(terrain->getSize(), SGrassDataBrush::DENSITY_MAP_SIZE);
        // The bounds span the whole terrain even when fewer cells are sampled, so that one step of
        // row or column is one terrain cell. The row goes in as the first coordinate and the
        // column as the second; swapping them here without changing the loading side would
        // transpose the map.
        const Forests::TBounds bounds(0.0f, 0.0f, static_cast<float>(terrain->getSize()),
                                      static_cast<float>(terrain->getSize()));
        for (unsigned row = 0; row < size; ++row)
        {
            for (unsigned column = 0; column < size; ++column)
                record.densityMap[row][column] =
                    map.getDensityByteAt(static_cast<float>(row), static_cast<float>(column), bounds);
        }
        // The record stores a single edge length, so a map can be kept whole only if it is square.
        // A map of 513 × 513 gives a size of 513 and 263169 bytes; for a map that is not square
        // the size stays 0 and the samples above are what remains.
        if (map.getWidth() == map.getHeight())
        {
            record.densityGridSize = map.getWidth();
            record.densityGrid.assign(map.cells().begin(), map.cells().end());
        }
    }

    for (const VegetationManager::DetailMeshInstance& instance : vegetation.getDetailMeshInstances())
    {
        SDetailMeshData record;
        // An instance without a mesh kind is still recorded with its placement, but with an empty
        // path and GUID.
        if (instance.data)
        {
            record.path = instance.data->modelPath;
            record.guid = instance.data->modelGuid;
        }
        record.position = SVector3{instance.position.x, instance.position.y, instance.position.z};
        record.yaw = instance.yaw;
        record.scale = instance.scale;
        scene.detailMeshes.push_back(record);
    }
    scene.detailMeshesDrawDistance = vegetation.detailDistance;
    scene.grassDrawDistance = vegetation.grassDistance;
}

// What the three joint kinds store alike.
template <class Record> void captureJointBase(const Joint& joint, Record& item)
{
    // Works for any record type that has these five members, so the joint records need no common
    // base. The connected object is stored by node name, because a pointer would mean nothing in a
    // file. Axes and limits differ between the kinds and are left to the caller.
    item.enabled = joint.enabled;
    item.connectedObjectName = joint.connectedObjectName;
    item.anchor = toRecord(joint.anchor);
    item.connectedAnchor = toRecord(joint.connectedAnchor);
    item.linkedBodiesCollision = joint.linkedBodiesCollision;
}
}

// Calling order matters here: the file is replaced in the last step, so an exception from any step
// before it leaves the previous scene file in place.
void SceneSerializer::SaveScene(Ogre::SceneManager* sceneManager, std::string path)
{
    // Everything is captured before the file is touched, and written beside it: a capture or write that fails
    // leaves the previous scene as it was.
    SScene scene;
    CaptureSceneSettings(sceneManager, scene);
    // Has to come before captureObjects, because the node records carry the child-order index by
    // which assembleNodes sorts the nodes when the scene is loaded again.
    engine.updateNodeIndices();
    // The root node serves as the starting point and gets no record of its own.
    captureObjects(sceneManager->getRootSceneNode(), scene);
    if (engine.vegetationManager)
        engine.vegetationManager->saveTerrains();
    // The last step, when `scene` is complete; anything added to the record after this call would
    // not reach the file.
    writeSceneFile(path, scene);
}

// Fills the scene-wide part of the record and no nodes. Where a manager does not exist, its part
// of the record keeps the defaults, for example a walkable slope of 45 degrees without a
// navigation manager.
void SceneSerializer::CaptureSceneSettings(Ogre::SceneManager* sceneManager, SScene& scene)
{
    const Ogre::ColourValue& ambient = sceneManager->getAmbientLight();
    scene.ambientColor = SColor{ambient.r, ambient.g, ambient.b, ambient.a};
    if (Ogre::MaterialPtr material = skyBoxMaterial(sceneManager))
    {
        scene.skyboxMaterial = material->getName();
        // The GUID table is keyed by the address of the material object. A material without an
        // entry is saved by name alone, with the GUID left empty.
        const auto guid = resourceGuids.find(material.get());
        if (guid != resourceGuids.end())
            scene.skyboxMaterialGuid = guid->second;
    }
    else if (sceneManager == engine.sceneManager)
    {
        // Reached when no sky box material was found. The remembered name belongs to the engine's
        // main scene, so it is written back for that scene manager and for no other; another scene
        // without a sky box keeps both fields empty.
        scene.skyboxMaterial = engine.missingSkyBoxMaterial;
        scene.skyboxMaterialGuid = engine.missingSkyBoxMaterialGuid;
    }
    scene.lightmapSettings.defaultLightmapSize = engine.defaultLightmapSize;
    scene.lightmapSettings.regionLightmapSize = engine.regionLightmapSize;
    scene.lightmapSettings.blurRadius = engine.lightmapBlurRadius;
    if (const NavigationManager* navigation = engine.navigationManager)
    {
        // A reference into the scene record, so the assignments below go straight to what is
        // saved.
        SNavMeshSettings& settings = scene.navMeshSettings;
        settings.walkableSlopeAngle = navigation->walkableSlopeAngle;
        settings.walkableHeight = navigation->walkableHeight;
        settings.walkableClimb = navigation->walkableClimb;
        settings.walkableRadius = navigation->walkableRadius;
        settings.maxEdgeLength = navigation->maxEdgeLength;
        settings.maxSimplificationError = navigation->maxSimplificationError;
        settings.minRegionArea = navigation->minRegionArea;
        settings.mergeRegionArea = navigation->mergeRegionArea;
        settings.cellSize = navigation->cellSize;
        settings.cellHeight = navigation->cellHeight;
    }
    if (const VegetationManager* vegetation = engine.vegetationManager)
        captureVegetation(*vegetation, scene);
}

// Appends one record per script instance in the node's own order. Scripts already in `record`
// stay, so a second call on the same record would store them twice.
void SceneSerializer::CaptureNodeScripts(Ogre::SceneNode* node, SSceneNode& record)
{
    for (ScriptInstance* script : asGameObject(node)->scriptInstances)
    {
        // Values of fields the class lost or retyped go; a script whose class is not compiled keeps them all.
        if (engine.scriptRuntime)
            engine.scriptRuntime->dropStaleSavedFields(script);
        SMonoScript stored;
        // For a compiled script the name comes from the Mono class, as UTF-8 and without its
        // namespace, and is converted to the ANSI code page. Without a class the name held by the
        // instance is used, which lets a script that does not compile survive a save.
        stored.className = script->scriptClass
                               ? CodePageHelpers::utf8ToAcp(mono_class_get_name(script->scriptClass))
                               : script->className;
        stored.enabled = script->enabled;
        for (const auto& entry : script->savedFields)
        {
            // The value members are copied whatever the field's type is, and `typeName` is saved
            // beside them to tell which one counts. No branch per type is needed here.
            const ScriptFieldInfo& field = entry.second;
            SMonoFieldInfo info;
            info.name = field.name;
            info.typeName = field.typeName;
            info.stringValue = field.value.stringValue;
            info.boolValue = field.value.boolValue;
            info.intValue = field.value.intValue;
            info.floatValue = field.value.floatValue;
            // A reference to an object is saved as the node's name. LoadNodeScripts later passes
            // such names through the map of created nodes, as a node may be renamed on loading.
            info.objectValue = field.value.objectName;
            info.vector2Value = toRecord(field.value.vector2Value);
            info.vector3Value = toRecord(field.value.vector3Value);
            info.vector4Value = toRecord(field.value.vector4Value);
            stored.fields.push_back(info);
        }
        record.scripts.push_back(stored);
    }
}

// Sorts the node's components into one list per kind. The order within a kind is kept, the order
// between kinds is not. The first matching branch wins, so a class derived from another one tested
// here must be tested before its base. A component that matches no branch is left out of the
// record, so a new component kind needs a branch here as well as its loading code.
void SceneSerializer::CaptureNodeComponents(Ogre::SceneNode* node, SSceneNode& record)
{
    for (Ogre::Component* component : asGameObject(node)->components)
    {
        if (auto* source = dynamic_cast<AudioSource*>(component))
        {
            SAudioSource item;
            item.enabled = source->enabled;
            item.fileName = source->fileName;
            item.playOnStart = source->playOnStart;
            item.loop = source->loop;
            // Asset references are saved as both path and GUID: resolveAssetReference prefers the
            // GUID's current path and falls back to the stored one, so a moved file can still be
            // found.
            item.fileGuid = source->fileGuid;
            item.volume = source->volume;
            item.minDistance = source->minDistance;
            item.maxDistance = source->maxDistance;
            item.is2D = source->is2D;
            record.audioSources.push_back(item);
        }
        else if (auto* listener = dynamic_cast<AudioListener*>(component))
        {
            SAudioListener item;
            item.enabled = listener->enabled;
            item.volume = listener->volume;
            record.audioListeners.push_back(item);
        }
        else if (auto* body = dynamic_cast<RigidBody*>(component))
        {
            // Just the settings of the body are saved; its current velocity is not part of the
            // record.
            SRigidBody item;
            item.enabled = body->enabled;
            item.mass = body->mass;
            item.freezePositionX = body->freezePositionX;
            item.freezePositionY = body->freezePositionY;
            item.freezePositionZ = body->freezePositionZ;
            item.freezeRotationX = body->freezeRotationX;
            item.freezeRotationY = body->freezeRotationY;
            item.freezeRotationZ = body->freezeRotationZ;
            item.isKinematic = body->isKinematic;
            item.isStatic = body->isStatic;
            item.useOwnGravity = body->useOwnGravity;
            // Saved even when `useOwnGravity` is off, so the value is not lost while the switch is
            // off.
            item.gravity = toRecord(body->gravity);
            item.friction = body->friction;
            item.bounciness = body->bounciness;
            item.linearDamping = body->linearDamping;
            item.angularDamping = body->angularDamping;
            record.rigidBodies.push_back(item);
        }
        else if (auto* mesh = dynamic_cast<MeshCollider*>(component))
        {
            // Holds the switches alone; the collision shape itself is not stored with the
            // component.
            SMeshCollider item;
            item.enabled = mesh->enabled;
            item.convex = mesh->convex;
            item.isTrigger = mesh->isTrigger;
            record.meshColliders.push_back(item);
        }
        else if (auto* capsule = dynamic_cast<CapsuleCollider*>(component))
        {
            SCapsuleCollider item;
            item.enabled = capsule->enabled;
            item.radius = capsule->radius;
            item.height = capsule->height;
            item.offset = toRecord(capsule->offset);
            item.rotation = toRecord(capsule->rotation);
            item.isTrigger = capsule->isTrigger;
            record.capsuleColliders.push_back(item);
        }
        else if (auto* box = dynamic_cast<BoxCollider*>(component))
        {
            SBoxCollider item;
            item.enabled = box->enabled;
            item.size = toRecord(box->size);
            item.offset = toRecord(box->offset);
            item.rotation = toRecord(box->rotation);
            item.isTrigger = box->isTrigger;
            record.boxColliders.push_back(item);
        }
        else if (auto* sphere = dynamic_cast<SphereCollider*>(component))
        {
            SSphereCollider item;
            item.enabled = sphere->enabled;
            item.radius = sphere->radius;
            item.offset = toRecord(sphere->offset);
            item.isTrigger = sphere->isTrigger;
            record.sphereColliders.push_back(item);
        }
        else if (auto* bone = dynamic_cast<SkeletonBone*>(component))
        {
            SSkeletonBone item;
            item.enabled = bone->enabled;
            item.boneIndex = bone->boneIndex;
            item.boneName = bone->boneName;
            item.positionA = toRecord(bone->bindPosition);
            item.positionB = toRecord(bone->initialPosition);
            item.rotationA = toRecord(bone->bindOrientation);
            item.rotationB = toRecord(bone->initialOrientation);
            item.scaleA = toRecord(bone->initialScale);
            item.scaleB = toRecord(bone->bindScale);
            item.modelPath = bone->modelFileName;
            item.rootNodeName = bone->rootNodeName;
            item.boneFlag = bone->isRoot;
            item.modelGuid = bone->modelGuid;
            record.skeletonBones.push_back(item);
        }
        else if (auto* hinge = dynamic_cast<HingeJoint*>(component))
        {
            SHingeJoint item;
            // Fills the part shared by the joint kinds; the lines after it add what a hinge has
            // beyond that.
            captureJointBase(*hinge, item);
            item.axis = toRecord(hinge->axis);
            item.lowerLimit = hinge->limitMin;
            item.upperLimit = hinge->limitMax;
            record.hingeJoints.push_back(item);
        }
        else if (auto* fixed = dynamic_cast<FixedJoint*>(component))
        {
            SFixedJoint item;
            captureJointBase(*fixed, item);
            record.fixedJoints.push_back(item);
        }
        else if (auto* character = dynamic_cast<CharacterJoint*>(component))
        {
            SCharacterJoint item;
            captureJointBase(*character, item);
            item.limitMin = toRecord(character->limitMin);
            item.limitMax = toRecord(character->limitMax);
            item.auxVector1 = toRecord(character->spareVector1);
            item.auxVector2 = toRecord(character->spareVector2);
            record.characterJoints.push_back(item);
        }
        else if (auto* list = dynamic_cast<AnimationList*>(component))
        {
            SAnimationList item;
            item.enabled = list->enabled;
            item.modelPath = list->fbxFileName;
            item.modelGuid = list->fbxGuid;
            item.defaultAnimation = list->defaultAnimation;
            item.playAtStart = list->playAtStart;
            // Clips are nested in the list's own record, in their order. Each carries its own file
            // and GUID, so a clip may come from another model file than the list's.
            for (const AnimationData& clip : list->animations)
            {
                SAnimationData stored;
                stored.name = clip.name;
                stored.fileName = clip.fbxFileName;
                stored.fileGuid = clip.fbxGuid;
                stored.startFrame = clip.startFrame;
                stored.endFrame = clip.endFrame;
                stored.loop = clip.loop;
                stored.speed = clip.speed;
                item.animations.push_back(stored);
            }
            record.animationLists.push_back(item);
        }
        else if (auto* agent = dynamic_cast<NavMeshAgent*>(component))
        {
            SNavMeshAgent item;
            item.enabled = agent->enabled;
            item.radius = agent->radius;
            item.height = agent->height;
            item.speed = agent->speed;
            item.acceleration = agent->acceleration;
            item.rotationSpeed = agent->rotationSpeed;
            record.navMeshAgents.push_back(item);
        }
        else if (component->getComponentTypeName() == NavMeshObstacle::COMPONENT_TYPE)
        {
            // The type name has just been compared, and this unchecked cast relies on it: the name
            // must belong to NavMeshObstacle alone.
            auto* obstacle = static_cast<NavMeshObstacle*>(component);
            SNavMeshObstacle item;
            item.enabled = obstacle->enabled;
            item.size = toRecord(obstacle->size);
            item.offset = toRecord(obstacle->offset);
            record.navMeshObstacles.push_back(item);
        }
        else if (component->getComponentTypeName() == Vehicle::COMPONENT_TYPE)
        {
            // The same pattern as for the obstacle: the cast is valid because the type name
            // matched.
            auto* vehicle = static_cast<Vehicle*>(component);
            SVehicle item;
            item.enabled = vehicle->enabled;
            for (const WheelInfo& wheel : vehicle->wheels)
            {
                SWheelInfo stored;
                // A wheel refers to its object by node name, as the joints do, so the name has to
                // be resolved against the created nodes when loading.
                stored.connectedObjectName = wheel.connectedObjectName;
                stored.radius = wheel.radius;
                stored.width = wheel.width;
                stored.suspensionStiffness = wheel.suspensionStiffness;
                stored.suspensionDamping = wheel.suspensionDamping;
                stored.suspensionCompression = wheel.suspensionCompression;
                stored.suspensionRestLength = wheel.suspensionRestLength;
                stored.friction = wheel.friction;
                stored.rollInfluence = wheel.rollInfluence;
                stored.direction = toRecord(wheel.direction);
                stored.axle = toRecord(wheel.axle);
                stored.connectionPoint = toRecord(wheel.connectionPoint);
                stored.isFrontWheel = wheel.isFrontWheel;
                item.wheels.push_back(stored);
            }
            // Vehicle-wide values, stored once beside the list of wheels; a vehicle without wheels
            // is saved too, with an empty list.
            item.axis = toRecord(vehicle->axis);
            item.invertForward = vehicle->invertForward;
            record.vehicles.push_back(item);
        }
    }
}
