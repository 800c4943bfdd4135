/*
 * Keeps a scene's terrain, its collision shapes, its grass layers and its placed detail meshes
 * together. Terrains come from files in the assets folder, get a static Bullet body each and are
 * remembered by pointer with their file name, so that they can be saved or replaced. Grass and
 * detail meshes go through paged geometry whose loaders ask this code for ground heights. `init`
 * has to run before a terrain is loaded and `initPagedGeometry` before grass or meshes are added;
 * `update` then drives the paging. Teardown follows who points at whom: pages before templates and
 * loaders, bodies before shapes.
 */
#include "Engine/Terrain/VegetationManager.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/DeferredShading/TerrainMaterialGeneratorD.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Import/FBXScene.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Terrain/TerrainFile.h"
#include "Libraries/Forests/BatchPage.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/GrassLoader.h"
#include "Libraries/Forests/GrassPage.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Libraries/Forests/TreeLoader2D.h"

#include <OgreEntity.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainGroup.h>
#include <Terrain/OgreTerrainLayerBlendMap.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
// The brush lists are edited by index from the Terrain window; an index outside the list changes nothing.
template <typename Record>
void replaceAt(std::vector<Record>& list, int n, const Record& record)
{
    // An index equal to the list's size is outside as well, so a replacement can never append a
    // record.
    if (n >= 0 && static_cast<std::size_t>(n) < list.size())
        list[static_cast<std::size_t>(n)] = record;
}

// The records behind the erased one move down by one, so an index kept from before the call names
// a different record afterwards.
template <typename Record>
void eraseAt(std::vector<Record>& list, int n)
{
    if (n >= 0 && static_cast<std::size_t>(n) < list.size())
        list.erase(list.begin() + n);
}

// `loadTerrain` looks a file up, indexes it and opens it under this one group, and the terrain
// group reads from it too. The names must agree, or a file that was checked would not be the one
// that is loaded.
const char* const TERRAIN_RESOURCE_GROUP = "Assets";
const char* const BASE_WHITE = "BaseWhite";
// The copy of a material is found again by its name alone, so this suffix ties a base material to
// its batched copy: "Oak" belongs to "Oak_Batched".
const char* const BATCHED_SUFFIX = "_Batched";

// The first technique of `source` copied over the first of `target`, plus what the engine keeps beside it. The
// technique stays the same object: static geometry holds on to it between frames.
void copyMaterialInto(const Ogre::MaterialPtr& source, const Ogre::MaterialPtr& target)
{
    // With no technique on one of the sides there is nothing to copy or to copy into, and the
    // target stays as it is.
    if (source->getNumTechniques() == 0 || target->getNumTechniques() == 0)
        return;
    Ogre::Technique* from = source->getTechnique(0);
    Ogre::Technique* to = target->getTechnique(0);
    // The assignment further down replaces the target's passes and, with them, their texture
    // units. The old pointers are therefore gathered first; after the assignment they serve only
    // as keys for what is to be forgotten and are not read through here.
    std::vector<const Ogre::TextureUnitState*> oldUnits;
    for (const Ogre::Pass* pass : to->getPasses())
        for (const Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
            oldUnits.push_back(unit);
    *to = *from;
    for (const Ogre::TextureUnitState* unit : oldUnits)
        MaterialExtensions::forgetTextureUnit(target.get(), unit);
    target->setReceiveShadows(source->getReceiveShadows());
    target->setTransparencyCastsShadows(source->getTransparencyCastsShadows());
    // OGRE's copying of passes leaves their user bindings, where the define lists live, behind.
    for (unsigned short p = 0; p < from->getNumPasses() && p < to->getNumPasses(); ++p)
    {
        // After the assignment the passes of both techniques match by index, so pass p of the
        // source describes pass p of the target. The loop bounds test both counts all the same.
        Ogre::Pass* fromPass = from->getPass(p);
        Ogre::Pass* toPass = to->getPass(p);
        for (const PreprocessorDefine& define : MaterialExtensions::getPreprocessorDefines(fromPass))
            MaterialExtensions::setPreprocessorDefine(toPass, define.name, define.enabled);
        // The cubemap name is kept beside the texture unit by the engine, so it is carried over
        // unit by unit like the defines.
        for (unsigned short u = 0; u < fromPass->getNumTextureUnitStates() && u < toPass->getNumTextureUnitStates(); ++u)
            MaterialExtensions::setTextureUnitCubemapName(
                toPass->getTextureUnitState(u),
                MaterialExtensions::getTextureUnitCubemapName(fromPass->getTextureUnitState(u)));
    }
    // Shared parameters hang on the material, not on a pass, so they are copied once, outside the
    // loop over the passes.
    for (const ProgramSharedParameter& parameter : MaterialExtensions::getProgramSharedParameters(source.get()))
        MaterialExtensions::setProgramSharedParameter(target.get(), parameter);
}
// A power of two plus one, as OGRE's terrain needs: 129 points make 128 cells, which over 3000
// world units puts the points 23.4375 units apart. A resize changes the group's size, and
// `replaceTerrainAt` brings this one back.
constexpr Ogre::uint16 TERRAIN_SIZE = 129;         // vertices along one side
constexpr Ogre::Real TERRAIN_WORLD_SIZE = 3000.0f; // world units along one side
// The page area bounds the grass: at the highest density the checks allow, 6.5, a page of 100 ×
// 100 holds 65,000 blades, just under the limit of 65,535.
constexpr float PAGE_SIZE = 100.0f;                // world units
constexpr std::uint8_t VEGETATION_RENDER_QUEUE = 60;
constexpr std::size_t PAGE_LOAD_BUDGET = 6; // pages per detail level and frame

// The loaders take a plain function for the ground height, which cannot carry an object along; it
// reaches the manager through this pointer. The manager built last is the one that answers.
VegetationManager* currentInstance = nullptr;

// Grass pages show and hide through the engine's enabled state, recursive, not inherited, with notification.
void enableGrassNode(Ogre::SceneNode* node, bool enabled)
{
    // A node that is not a GameObject has no enabled state, so it falls back to OGRE's own
    // visibility.
    if (auto* object = dynamic_cast<GameObject*>(node))
        object->setEnabled(enabled, true, false, true);
    else
        node->setVisible(enabled);
}

// Matches the callback signature of both loaders; the last argument, their user data, is not
// needed because the height comes from the current manager.
float heightForLoaders(float x, float z, void*)
{
    return VegetationManager::getTerrainHeight(x, z);
}
}

// The height copy must outlive the shape, which reads it in place.
struct VegetationManager::TerrainCollider
{
    // Used only as a key: `removeCollider` compares the pointer to find the colliders of one
    // terrain.
    const Ogre::Terrain* terrain = nullptr;
    // The order of the fields matters, since members are destroyed in reverse: the body goes
    // first, then the motion state and the shape it points at, and these heights last.
    std::vector<float> heights;
    std::unique_ptr<btHeightfieldTerrainShape> shape;
    std::unique_ptr<btDefaultMotionState> motionState;
    std::unique_ptr<btRigidBody> body;
};

VegetationManager::VegetationManager()
{
    currentInstance = this;
}

// Takes things down from the users to what they use. The vegetation goes while its loaders still
// exist, then the pages and loaders, then the bodies, and the terrains at the end.
VegetationManager::~VegetationManager()
{
    clearVegetation();
    destroyPagedGeometry();
    removeColliders();
    delete terrainGroup; // removes its terrains
    terrainGroup = nullptr;
    delete terrainOptions;
    terrainOptions = nullptr;
    // A manager built after this one has already taken the pointer over and must keep it.
    if (currentInstance == this)
        currentInstance = nullptr;
}

// Builds the terrain group once. A second call returns early while the group exists, and without a
// scene manager nothing is made, so `loadTerrain` then returns an empty name.
void VegetationManager::init()
{
    Ogre::SceneManager* sceneManager = engine.sceneManager;
    if (!sceneManager)
    {
        Ogre::LogManager::getSingleton().logError("VegetationManager::init: the engine has no scene manager");
        return;
    }
    if (terrainGroup)
        return;

    // OGRE keeps the global options as a singleton that terrains consult, so they are created
    // before the group and, in the destructor, deleted after it.
    terrainOptions = new Ogre::TerrainGlobalOptions();
    terrainGroup = new Ogre::TerrainGroup(sceneManager, Ogre::Terrain::ALIGN_X_Z, TERRAIN_SIZE, TERRAIN_WORLD_SIZE);
    terrainGroup->setResourceGroup(TERRAIN_RESOURCE_GROUP);
    terrainGroup->setOrigin(Ogre::Vector3::ZERO);

    terrainOptions->setMaxPixelError(2.0f);
    terrainOptions->setCompositeMapDistance(3000.0f);
    terrainOptions->setDefaultMaterialGenerator(std::make_shared<Ogre::TerrainMaterialGeneratorD>());
    terrainOptions->setCastsDynamicShadows(true);
    terrainOptions->setUseVertexCompressionWhenAvailable(false);
    // The ambient light is read at this moment; a later change of the scene's light does not reach
    // the composite map through this line.
    terrainOptions->setCompositeMapAmbient(sceneManager->getAmbientLight());

    // These defaults serve every terrain the group defines, and `resizeTerrain` starts from a copy
    // of them. Batches have to be a power of two plus one as well: 65 and 33 points for a terrain
    // of 129.
    Ogre::Terrain::ImportData& import = terrainGroup->getDefaultImportSettings();
    import.terrainSize = TERRAIN_SIZE;
    import.maxBatchSize = 65;
    import.minBatchSize = 33;
    import.worldSize = TERRAIN_WORLD_SIZE;
    import.inputScale = 600.0f;
}

// Creates the paging for meshes and grass together and wires each loader to its geometry. It does
// nothing while either of them exists, so `destroyPagedGeometry` has to come first when they are
// to be made anew.
void VegetationManager::initPagedGeometry()
{
    Ogre::SceneManager* sceneManager = engine.sceneManager;
    if (!sceneManager || detailGeometry || grassGeometry)
        return;
    detailGeometry = new Forests::PagedGeometry(nullptr, sceneManager, "detail", PAGE_SIZE, VEGETATION_RENDER_QUEUE);
    detailGeometry->addDetailLevel<Forests::BatchPage>(static_cast<float>(detailDistance), 0.0f);
    // Set before the first grass page can exist, so that no page is shown or hidden in any other
    // way.
    Forests::GrassPage::setNodeEnabler(&enableGrassNode);
    grassGeometry = new Forests::PagedGeometry(nullptr, sceneManager, "grass", PAGE_SIZE, VEGETATION_RENDER_QUEUE);
    grassGeometry->addDetailLevel<Forests::GrassPage>(static_cast<float>(grassDistance), 0.0f);
    // A few pages per frame keep a fast camera from stalling a frame while it crosses page edges.
    detailGeometry->setPageLoadBudget(PAGE_LOAD_BUDGET);
    grassGeometry->setPageLoadBudget(PAGE_LOAD_BUDGET);
    // The paging objects own their root nodes and destroy them themselves; no one else may.
    for (Forests::PagedGeometry* geometry : {detailGeometry, grassGeometry})
        asGameObject(geometry->getSceneNode())->engineOwned = true;

    // The loader gets the same square that `clearVegetation` later empties; a tree placed outside
    // it is refused, which `addDetailMesh` reports.
    treeLoader = new Forests::TreeLoader2D(detailGeometry,
                                           Forests::TBounds(-TREE_BOUND, -TREE_BOUND, TREE_BOUND, TREE_BOUND));
    treeLoader->setHeightFunction(&heightForLoaders);
    grassLoader = new Forests::GrassLoader(grassGeometry);
    grassLoader->setHeightFunction(&heightForLoaders);
    grassGeometry->setPageLoader(grassLoader);
    detailGeometry->setPageLoader(treeLoader);
    // `setCamera` may have been called before there was any geometry; the camera it stored is
    // handed over now.
    if (camera)
        setCamera(camera);
}

void VegetationManager::update()
{
    for (Forests::PagedGeometry* geometry : {grassGeometry, detailGeometry})
    {
        // Paging follows the camera's position, so a geometry is skipped while it has no camera or
        // while its camera hangs on no scene node.
        if (geometry && geometry->getCamera() && geometry->getCamera()->getParentSceneNode())
            geometry->update();
    }
}

// The camera is stored even when no geometry exists yet, so that `initPagedGeometry` can pass it
// on later.
void VegetationManager::setCamera(Ogre::Camera* newCamera)
{
    camera = newCamera;
    if (detailGeometry)
        detailGeometry->setCamera(newCamera);
    if (grassGeometry)
        grassGeometry->setCamera(newCamera);
}

// Returns the manager to its state between two scenes. The terrain group and its options stay, so
// `loadTerrain` works again without `init`, whereas vegetation needs `initPagedGeometry` once
// more.
void VegetationManager::cleanup()
{
    // The distances go back first, because the next `initPagedGeometry` builds its detail levels
    // from them.
    detailDistance = DEFAULT_DETAIL_DISTANCE;
    grassDistance = DEFAULT_GRASS_DISTANCE;
    clearVegetation();
    destroyPagedGeometry();
    removeColliders();
    if (terrainGroup)
        terrainGroup->removeAllTerrains();
    // The keys are pointers to the terrains just removed; left in place, the next `saveTerrains`
    // would read through them.
    terrainFiles.clear();
    missingTerrains.clear();
    missingTerrainDensityMaps.clear();
    missingTerrainDensityGrids.clear();
}

// Leaves all four pointers null, which is what `initPagedGeometry` and the other methods test.
// Calling it twice does no harm, as deleting a null pointer does nothing.
void VegetationManager::destroyPagedGeometry()
{
    // The pages go before the loaders that filled them.
    delete grassGeometry;
    grassGeometry = nullptr;
    delete detailGeometry;
    detailGeometry = nullptr;
    delete grassLoader;
    grassLoader = nullptr;
    delete treeLoader;
    treeLoader = nullptr;
}

// Empties the vegetation and the texture records but keeps the paging objects, so new grass and
// meshes can be added straight away. It copes with missing geometry, loaders or scene manager,
// since the destructor and `cleanup` call it in whatever state the manager is in.
void VegetationManager::clearVegetation()
{
    detailMeshData.clear();
    textureData.clear();
    // Pages hold copies of the templates' meshes; drop them before the templates go.
    if (detailGeometry)
        detailGeometry->reloadGeometry();
    if (grassGeometry)
        grassGeometry->reloadGeometry();
    Ogre::SceneManager* sceneManager = engine.sceneManager;
    for (auto& model : detailEntities)
    {
        if (sceneManager)
        {
            // The templates are clones that hang on no node, so no node's destruction takes them
            // along; they have to be destroyed one by one here.
            for (Ogre::Entity* entity : model.second)
                sceneManager->destroyEntity(entity);
        }
        model.second.clear();
    }
    detailEntities.clear();
    // The trees go before `treeInstances`, because each tree carries a raw pointer to its record
    // as user data.
    if (treeLoader)
        treeLoader->deleteTrees(Forests::TBounds(-TREE_BOUND, -TREE_BOUND, TREE_BOUND, TREE_BOUND));
    treeInstances.clear();
    if (grassLoader)
    {
        // Deleting a layer shortens the loader's own list, so the first layer is taken again and
        // again instead of walking the list with an iterator that the deletion would invalidate.
        while (!grassLoader->getLayers().empty())
            grassLoader->deleteLayer(grassLoader->getLayers().front().get());
    }
    // Record n describes layer n, so the records are emptied together with the layers.
    grassData.clear();
}

// Loads the terrain file at `path` into the slot (x, y), or makes a flat terrain when no such file
// exists. It returns the file's name relative to the assets folder, and an empty string when there
// is no terrain group or the file is refused.
std::string VegetationManager::loadTerrain(int x, int y, std::string path)
{
    if (!terrainGroup)
        return std::string();
    path = FileSystemHelpers::backslashesToSlashes(path);
    std::string name = path;
    // Cuts the assets folder off the front: with assets at "D:/Game/Assets/", the path
    // "D:/Game/Assets/maps/hill.terrain" becomes "maps/hill.terrain". The position found must be 0
    // in the test below, so a path that does not begin with the folder, a relative one included,
    // is refused.
    const std::string& assets = engine.getAssetsPath();
    const std::size_t at = assets.empty() ? std::string::npos : name.find(assets);
    if (at != std::string::npos)
        name.erase(at, assets.size());
    // Every caller (the create dialog, a dropped asset, a scene record, a script) gets the same confinement: the
    // file is written back at once, so a path outside the project would overwrite whatever lies there.
    if (at != 0 || resolveAssetPath(name).empty())
    {
        engine.report(Engine::ReportError,
                      "The terrain file " + path + " is not inside the project's assets folder; it is not loaded");
        return std::string();
    }

    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    if (!groups.resourceExists(TERRAIN_RESOURCE_GROUP, name) && engine.useUnpackedResources &&
        at != std::string::npos && FileSystemHelpers::fileExists(path))
    {
        // A file written after the assets were indexed: OGRE opens resources through its index only.
        groups.removeResourceLocation(assets, TERRAIN_RESOURCE_GROUP);
        // Adding the location again makes OGRE list the folder anew, with its subfolders and open
        // for writing.
        groups.addResourceLocation(assets, "FileSystem", TERRAIN_RESOURCE_GROUP, true, false);
    }
    // Asked after the index may have been renewed. The answer decides three things below: whether
    // the file is checked, how the terrain is defined and whether a first file is written.
    const bool exists = groups.resourceExists(TERRAIN_RESOURCE_GROUP, name);
    if (exists)
    {
        // OGRE reads a terrain file unchecked: a damaged one would hang the editor or end it.
        std::string problem;
        try
        {
            // The file's layers are compared with what the material generator declares; without a
            // generator only the structure of the file is checked.
            const Ogre::TerrainMaterialGeneratorPtr generator = terrainOptions->getDefaultMaterialGenerator();
            problem = TerrainFile::check(groups.openResource(name, TERRAIN_RESOURCE_GROUP)->getAsString(),
                                         generator ? &generator->getLayerDeclaration() : nullptr);
        }
        catch (const Ogre::Exception& error)
        {
            // A file that cannot be opened is treated like a damaged one: it is reported and left
            // alone, rather than replaced by a flat terrain.
            problem = error.getDescription();
        }
        if (!problem.empty())
        {
            engine.report(Engine::ReportError, "The terrain file " + name + " cannot be read (" + problem +
                                                   "); it is left as it is and not loaded");
            return std::string();
        }
    }
    // Comes after all the checks, so a refused file leaves the terrain that stands in this slot
    // untouched.
    replaceTerrainAt(x, y);
    if (exists)
        terrainGroup->defineTerrain(x, y, name);
    else
        terrainGroup->defineTerrain(x, y, 0.0f);
    // Loads synchronously, so that the terrain can be fetched from the group on the next line.
    terrainGroup->loadAllTerrains(true);
    Ogre::Terrain* terrain = terrainGroup->getTerrain(x, y);
    if (!terrain)
        return name;
    // The terrain destroys its node itself; the user edits it through the terrain tools, never as an object.
    asGameObject(terrain->_getRootSceneNode())->engineOwned = true;
    // Level 0 is the finest. It has to be complete before `addCollider` copies the heights.
    terrain->load(0, true);
    // The entry is what makes `saveTerrains` and `replaceTerrainAt` write this terrain; the name
    // is relative, and `resolveAssetPath` turns it into a path when saving.
    terrainFiles[terrain] = name;
    // A new terrain gets its file at once; a terrain read from its file is written only when it changes.
    if (!exists && engine.runMode == Engine::EditorMode && engine.useUnpackedResources)
        saveTerrain(*terrain, name);
    addCollider(terrain);
    terrainGroup->freeTemporaryResources();
    return name;
}

// Gives the terrain a static body in the physics world, built from a copy of its present heights.
// Later edits of the terrain do not reach the copy. Without physics or a world the terrain simply
// has no collider.
void VegetationManager::addCollider(Ogre::Terrain* terrain)
{
    PhysicsManager* physics = engine.physicsManager;
    if (!physics || !physics->getWorld())
        return;
    auto collider = std::make_unique<TerrainCollider>();
    collider->terrain = terrain;
    const int size = terrain->getSize();
    const float* source = terrain->getHeightData();
    // Sized once, before the shape is made: the shape keeps a pointer into this vector, so growing
    // it later would leave the shape reading freed memory.
    collider->heights.resize(static_cast<std::size_t>(size) * size);
    // Bullet's rows run the other way along z than the terrain's.
    for (int row = 0; row < size; ++row)
        std::copy(source + static_cast<std::size_t>(size - 1 - row) * size,
                  source + static_cast<std::size_t>(size - row) * size,
                  collider->heights.begin() + static_cast<std::ptrdiff_t>(row) * size);
    // The same two heights go into the shape and into the body's position below; they have to
    // agree, or the surface would sit above or below the visible ground.
    const float minHeight = terrain->getMinHeight();
    const float maxHeight = terrain->getMaxHeight();
    // The 1 names y as the up axis, and the last argument flips the diagonal of the cells. With
    // float data the heights are used as they are.
    collider->shape = std::make_unique<btHeightfieldTerrainShape>(size, size, collider->heights.data(), 1.0f, minHeight,
                                                                  maxHeight, 1, PHY_FLOAT, true);
    // The shape places its points one unit apart, so scaling stretches it to the terrain: 3000
    // units over 128 cells give 23.4375. The heights already are world units and keep the factor
    // 1.
    const float spacing = terrain->getWorldSize() / static_cast<float>(size - 1);
    collider->shape->setLocalScaling(btVector3(spacing, 1.0f, spacing));
    collider->shape->setUseDiamondSubdivision(true);
    // Bullet centres a height field on its height range.
    const Ogre::Vector3 position = terrain->getPosition();
    // For heights from 10 to 50 the origin lies at 10 + 40 × 0.5 = 30 above the terrain's
    // position, which puts the lowest point back at 10.
    btTransform transform;
    transform.setIdentity();
    transform.setOrigin(
        btVector3(position.x, position.y + minHeight + (maxHeight - minHeight) * 0.5f, position.z));
    collider->motionState = std::make_unique<btDefaultMotionState>(transform);
    // A mass of 0 makes the body immovable for Bullet, so it needs no inertia.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, collider->motionState.get(), collider->shape.get(),
                                                  btVector3(0.0f, 0.0f, 0.0f));
    collider->body = std::make_unique<btRigidBody>(info);
    collider->body->setCollisionFlags(collider->body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    physics->getWorld()->addRigidBody(collider->body.get());
    // The world holds only a raw pointer to the body; this list owns it. The move leaves the
    // collider at its address, so the pointers between its members stay valid.
    colliders.push_back(std::move(collider));
}

void VegetationManager::removeColliders()
{
    PhysicsManager* physics = engine.physicsManager;
    btDiscreteDynamicsWorld* world = physics ? physics->builtWorld() : nullptr;
    // Bullet's linear search returns the size of the array when it finds nothing, so an index
    // below the number of objects means that this world does hold the body.
    for (const auto& collider : colliders)
    {
        // A world made anew since then does not hold the body.
        if (world && world->getCollisionObjectArray().findLinearSearch(collider->body.get()) <
                         world->getNumCollisionObjects())
            world->removeRigidBody(collider->body.get());
    }
    // The bodies are destroyed only now, after the world has let go of them.
    colliders.clear();
}

// Does for one terrain what `removeColliders` does for all. The pointer is only compared, not read
// through, yet it has to be passed before its address can be given to another terrain.
void VegetationManager::removeCollider(const Ogre::Terrain* terrain)
{
    PhysicsManager* physics = engine.physicsManager;
    btDiscreteDynamicsWorld* world = physics ? physics->builtWorld() : nullptr;
    for (auto at = colliders.begin(); at != colliders.end();)
    {
        if ((*at)->terrain != terrain)
        {
            ++at;
            continue;
        }
        if (world && world->getCollisionObjectArray().findLinearSearch((*at)->body.get()) <
                         world->getNumCollisionObjects())
            world->removeRigidBody((*at)->body.get());
        // `erase` returns the element after the removed one, so the loop advances here and not in
        // its header.
        at = colliders.erase(at);
    }
}

// Gives the terrain in slot (0, 0) another number of points along a side while it keeps its world
// size, file name, layers and resampled heights. Returns false when there is no terrain, the size
// is not offered or the new terrain does not come up, and true for an unchanged size.
bool VegetationManager::resizeTerrain(int points)
{
    Ogre::Terrain* old = getTerrain();
    // Accepts 65, 129, 257, 513, 1025 and 2049, the powers of two plus one. For 129 the test is
    // 128 & 127 = 0; for 130 it is 129 & 128 = 128, which is refused.
    const bool offered = points >= 65 && points <= 2049 && ((points - 1) & (points - 2)) == 0;
    if (!old || !offered)
        return false;
    if (points == old->getSize())
        return true;
    // OGRE's own size change leaves the terrain without its derived maps (saving it crashes, a new layer throws),
    // so the terrain is made again from what it holds.
    const auto size = static_cast<Ogre::uint16>(points);
    std::vector<float> heights(static_cast<std::size_t>(size) * size);
    // Both boxes only wrap the float arrays, treating each height as a pixel with one float
    // channel, so OGRE's image scaling can do the resampling without a further copy.
    const Ogre::PixelBox from(old->getSize(), old->getSize(), 1, Ogre::PF_FLOAT32_R, old->getHeightData());
    const Ogre::PixelBox to(size, size, 1, Ogre::PF_FLOAT32_R, heights.data());
    Ogre::Image::scale(from, to, Ogre::Image::FILTER_BILINEAR);

    // A copy, so that the changes below do not reach the defaults that later terrains are made
    // from. The heights stay owned by the vector, hence OGRE is told not to delete them.
    Ogre::Terrain::ImportData import = terrainGroup->getDefaultImportSettings();
    import.terrainSize = size;
    import.worldSize = old->getWorldSize();
    import.inputFloat = heights.data();
    // The heights are taken as they are, not scaled as a new terrain's input is.
    import.inputScale = 1.0f;
    import.inputBias = 0.0f;
    import.deleteInputData = false;
    import.inputImage = nullptr;
    import.layerList.clear();
    // One entry per layer from the second on, because the first layer covers everything and has no
    // blend map: `blends[0]` belongs to layer 1.
    std::vector<std::vector<float>> blends;
    for (Ogre::uint8 layer = 0; layer < old->getLayerCount(); ++layer)
    {
        Ogre::Terrain::LayerInstance instance;
        instance.worldSize = old->getLayerWorldSize(layer);
        for (std::size_t sampler = 0; sampler < old->getLayerDeclaration().samplers.size(); ++sampler)
            instance.textureNames.push_back(old->getLayerTextureName(layer, static_cast<Ogre::uint8>(sampler)));
        import.layerList.push_back(instance);
        if (layer == 0)
            continue;
        // Blend maps do not depend on the number of points: they are taken over as they are.
        const float* blend = old->getLayerBlendMap(layer)->getBlendPointer();
        // The map is square, so its side is multiplied by itself. The values are copied because
        // they die with the old terrain.
        blends.emplace_back(blend, blend + static_cast<std::size_t>(old->getLayerBlendMapSize()) *
                                               old->getLayerBlendMapSize());
    }
    const Ogre::uint16 blendSize = old->getLayerBlendMapSize();
    // From here on nothing may be read from `old` once it is removed; the file name and the blend
    // map size are therefore taken now.
    const std::string name = terrainFiles[old];
    terrainFiles.erase(old);
    removeCollider(old);
    // The slot has to be free, and the group empty of this terrain, before the group's size
    // changes and the slot is defined again.
    terrainGroup->removeTerrain(0, 0);
    // The group gives its own sizes to what it defines; with no terrain loaded, changing them changes nothing else.
    terrainGroup->setTerrainSize(size);
    terrainGroup->setTerrainWorldSize(import.worldSize);
    // `import` points at the height vector, which lives until the end of this method; the
    // synchronous load that follows has used it by then.
    terrainGroup->defineTerrain(0, 0, &import);
    terrainGroup->loadAllTerrains(true);
    Ogre::Terrain* terrain = getTerrain();
    if (!terrain)
        return false;
    asGameObject(terrain->_getRootSceneNode())->engineOwned = true;
    terrain->load(0, true);
    // The saved values fit only a map of the same side length. With another size the new terrain
    // keeps the blend maps it was made with.
    if (terrain->getLayerBlendMapSize() == blendSize)
    {
        for (std::size_t index = 0; index < blends.size(); ++index)
        {
            // Entry `index` goes to layer `index + 1`, the reverse of how the list was filled.
            Ogre::TerrainLayerBlendMap* map = terrain->getLayerBlendMap(static_cast<Ogre::uint8>(index + 1));
            std::copy(blends[index].begin(), blends[index].end(), map->getBlendPointer());
            // Writing through the pointer tells OGRE nothing, so the map is marked changed and
            // then brought up to date.
            map->dirty();
            map->update();
        }
    }
    terrainFiles[terrain] = name;
    // So that the next save writes it.
    terrain->dirty();
    addCollider(terrain);
    terrainGroup->freeTemporaryResources();
    // The density maps have one cell per terrain cell, so a new number of points calls for new
    // maps.
    rebuildGrassDensityMaps();
    return true;
}

// Writes what needs writing: terrains that changed, and those whose file has gone. A name that no
// longer resolves also goes to `saveTerrain`, so that the problem is reported there instead of
// passing unnoticed.
void VegetationManager::saveTerrains()
{
    for (const auto& terrain : terrainFiles)
    {
        const std::string path = resolveAssetPath(terrain.second);
        if (terrain.first->isModified() || path.empty() || !FileSystemHelpers::fileExists(path))
            saveTerrain(*terrain.first, terrain.second);
    }
}

// Resolves the name afresh at each save and refuses one that leads out of the assets folder.
// Failures are reported, not returned, so a caller cannot tell from the call whether the file was
// written.
void VegetationManager::saveTerrain(Ogre::Terrain& terrain, const std::string& name)
{
    const std::string path = resolveAssetPath(name);
    if (path.empty())
    {
        engine.report(Engine::ReportError,
                      "The terrain file " + name + " is not inside the project's assets folder; it is not saved");
        return;
    }
    const std::string problem = TerrainFile::save(terrain, path);
    if (!problem.empty())
        engine.report(Engine::ReportError, "The terrain file " + name + " cannot be saved: " + problem);
}

// Clears the slot for a new terrain. Unsaved changes are written first, but only in editor mode
// with unpacked resources; otherwise they are dropped with the terrain.
void VegetationManager::replaceTerrainAt(int x, int y)
{
    Ogre::Terrain* old = terrainGroup->getTerrain(x, y);
    if (old)
    {
        // The replaced terrain keeps what was done to it, and its collider goes with it.
        const auto file = terrainFiles.find(old);
        if (file != terrainFiles.end())
        {
            if (old->isModified() && engine.runMode == Engine::EditorMode && engine.useUnpackedResources)
                saveTerrain(*old, file->second);
            // Erased before the terrain is destroyed, and before the test below that asks whether
            // any terrain is left.
            terrainFiles.erase(file);
        }
        removeCollider(old);
        terrainGroup->removeTerrain(x, y);
    }
    // With no terrain left, the next one defined gets the engine's own size again, not that of a resized one.
    if (terrainFiles.empty())
    {
        // For example, after a resize to 513 points the group would make the next terrain with 513
        // as well.
        terrainGroup->setTerrainSize(TERRAIN_SIZE);
        terrainGroup->setTerrainWorldSize(TERRAIN_WORLD_SIZE);
    }
}

// Drops the terrains and all vegetation, but unlike `cleanup` it keeps the paging objects and both
// distances, so grass and meshes can be added again at once.
void VegetationManager::removeTerrain()
{
    removeColliders();
    if (terrainGroup)
        terrainGroup->removeAllTerrains();
    terrainFiles.clear();
    missingTerrains.clear();
    missingTerrainDensityMaps.clear();
    missingTerrainDensityGrids.clear();
    clearVegetation();
}

// Grass, resizing and the density maps work with the slot (0, 0) alone; terrains loaded elsewhere
// in the group are not returned here.
Ogre::Terrain* VegetationManager::getTerrain() const
{
    return terrainGroup ? terrainGroup->getTerrain(0, 0) : nullptr;
}

// Static so that the loaders' callback can use it. The height is 0 when there is no manager or no
// terrain group.
float VegetationManager::getTerrainHeight(float x, float z)
{
    if (!currentInstance || !currentInstance->terrainGroup)
        return 0.0f;
    return currentInstance->terrainGroup->getHeightAtWorldPosition(x, 0.0f, z);
}

void VegetationManager::addTextureData(const STextureData& record)
{
    textureData.push_back(record);
}

void VegetationManager::setTextureData(int n, const STextureData& record)
{
    replaceAt(textureData, n, record);
}

void VegetationManager::removeTextureData(int n)
{
    eraseAt(textureData, n);
}

void VegetationManager::addDetailMeshData(const SDetailMeshDataBrush& record)
{
    detailMeshData.push_back(record);
}

void VegetationManager::setDetailMeshData(int n, const SDetailMeshDataBrush& record)
{
    replaceAt(detailMeshData, n, record);
}

void VegetationManager::removeDetailMeshData(int n)
{
    eraseAt(detailMeshData, n);
}

namespace
{
// Centres the square on the origin, which is also the origin of the terrain group. A world size of
// 3000 gives ±1500 too.
Forests::TBounds grassBounds(float worldSize)
{
    // The integer division of the world size keeps the bounds of 3001 at ±1500, as saved scenes expect.
    const float half = static_cast<float>(static_cast<int>(worldSize) / 2);
    return Forests::TBounds(-half, -half, half, half);
}

// Passes on everything in the record except the material, which the callers look up first because
// its name may not lead to a material. The density map is left alone.
void applyGrassSettings(Forests::GrassLayer& layer, const GrassData& record, float worldSize)
{
    layer.setMapBounds(grassBounds(worldSize));
    layer.setAnimationEnabled(record.animate);
    layer.setDensity(record.density);
    layer.setMinimumSize(record.minWidth, record.minHeight);
    layer.setMaximumSize(record.maxWidth, record.maxHeight);
    layer.setSwayDistribution(record.swayDistribution);
    layer.setSwayLength(record.swayLength);
    layer.setSwaySpeed(record.swaySpeed);
}

Ogre::MaterialPtr grassMaterial(const std::string& name)
{
    // An empty name gives a null pointer without asking OGRE, so callers have one test for "none
    // given" and "not found".
    return name.empty() ? Ogre::MaterialPtr() : Ogre::MaterialManager::getSingleton().getByName(name, "Assets");
}
}

void VegetationManager::setGrassData(int n, const GrassData& record)
{
    Forests::GrassLayer* layer = getGrassLayer(n);
    // `getGrassLayer` has already turned away a negative index, so the cast cannot wrap around.
    if (!layer || static_cast<std::size_t>(n) >= grassData.size())
        return;
    const Ogre::Terrain* terrain = getTerrain();
    grassData[static_cast<std::size_t>(n)] = record;
    // The record is stored in any case, but the layer takes the new settings only when the named
    // material exists.
    if (Ogre::MaterialPtr material = grassMaterial(record.material))
    {
        material->load();
        layer->setMaterialName(record.material);
        applyGrassSettings(*layer, record, terrain ? terrain->getWorldSize() : TERRAIN_WORLD_SIZE);
    }
    // Pages that are already built hold blades made with the earlier settings; they have to be
    // built again to show the new ones.
    reloadGrass();
}

// Record and layer are removed at the same index, so the later ones move down together and index n
// still names a matching pair.
void VegetationManager::removeGrassData(int n)
{
    Forests::GrassLayer* layer = getGrassLayer(n);
    if (!layer || static_cast<std::size_t>(n) >= grassData.size())
        return;
    grassData.erase(grassData.begin() + n);
    grassLoader->deleteLayer(layer);
    reloadGrass();
}

// Gives every grass layer a density map with one cell per terrain cell and carries the painted
// values over. Needed after the terrain's number of points changes; without a loader or a terrain
// nothing happens.
void VegetationManager::rebuildGrassDensityMaps()
{
    const Ogre::Terrain* terrain = getTerrain();
    if (!grassLoader || !terrain)
        return;
    const unsigned cells = static_cast<unsigned>(terrain->getSize()) - 1;
    // The maps are addressed in cell units here, not in world units, so the bounds run from 0 to
    // the number of cells.
    const Forests::TBounds grid(0.0f, 0.0f, static_cast<float>(cells), static_cast<float>(cells));
    int index = 0;
    for (const auto& layer : grassLoader->getLayers())
    {
        layer->setMapBounds(grassBounds(terrain->getWorldSize()));
        auto map = std::make_unique<Forests::DensityMap>("TerrainDensityMap_" + std::to_string(index++), cells, cells);
        // What was painted is resampled onto the new grid (nearest cell), so a size change keeps the grass.
        if (const Forests::DensityMap* old = layer->getDensityMap())
        {
            const Forests::TBounds oldGrid(0.0f, 0.0f, static_cast<float>(old->getWidth()),
                                           static_cast<float>(old->getHeight()));
            for (unsigned row = 0; row < cells; ++row)
            {
                for (unsigned column = 0; column < cells; ++column)
                {
                    // The half aims at the centre of a cell. Going from 128 to 256 cells, columns
                    // 0 and 1 give 0.25 and 0.75, both inside old cell 0, and column 2 gives 1.25
                    // in cell 1, so each old cell fills two new ones in each direction.
                    const float x = (column + 0.5f) * old->getWidth() / cells;
                    const float z = (row + 0.5f) * old->getHeight() / cells;
                    map->setDensityAt(column + 0.5f, row + 0.5f, grid, old->getDensityByteAt(x, z, oldGrid));
                }
            }
        }
        // Only now may the new map move in: the layer owns the old one, which the loop above was
        // still reading.
        layer->setDensityMap(std::move(map));
    }
    reloadGrass();
}

// Fits the layers to the terrain's world size alone. Density maps and built pages stay as they
// are.
void VegetationManager::updateGrassBounds()
{
    const Ogre::Terrain* terrain = getTerrain();
    if (!grassLoader || !terrain)
        return;
    for (const auto& layer : grassLoader->getLayers())
        layer->setMapBounds(grassBounds(terrain->getWorldSize()));
}

// Draws from 0 up to but not including 1. Each call advances the generator, so the order of the
// calls decides which value goes where.
float VegetationManager::randomUnit()
{
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

void VegetationManager::addDetailMeshAt(int n, const Ogre::Vector3& position)
{
    if (n < 0 || static_cast<std::size_t>(n) >= detailMeshData.size())
        return;
    // A draw of 0.25 with scales from 0.5 to 1.5 gives 0.5 + 1 × 0.25 = 0.75. Equal limits always
    // give that scale, though the number is drawn all the same.
    const SDetailMeshDataBrush& kind = detailMeshData[static_cast<std::size_t>(n)];
    // The scale is drawn first, then the yaw.
    const float scale = kind.minScale + (kind.maxScale - kind.minScale) * randomUnit();
    // Covers a full turn in degrees, the unit `addDetailMesh` expects; a draw of 0.25 is 90.
    const float yaw = randomUnit() * 360.0f;
    addDetailMesh(kind.path, position, scale, yaw);
}

// Adds a record and its layer at the end of both lists, which keeps their indexes in step, and
// gives the layer a new density map. An unknown material does not stop this: the layer keeps the
// material it was created with.
void VegetationManager::addGrassData(const GrassData& record)
{
    if (!grassLoader)
        return;
    // Without a terrain the layer covers the terrain the group would make, so its map has the right size.
    const Ogre::Terrain* terrain = getTerrain();
    const float worldSize = terrain ? terrain->getWorldSize() : TERRAIN_WORLD_SIZE;
    // Counts points; the map made at the end has one cell fewer per side, so a terrain of 129
    // points gets 128 × 128 cells.
    const unsigned size = terrain ? terrain->getSize() : TERRAIN_SIZE;

    grassData.push_back(record);
    const int index = static_cast<int>(grassData.size()) - 1;
    Forests::GrassLayer* layer = grassLoader->addLayer();
    applyGrassSettings(*layer, record, worldSize);

    // The path the resource map has for the guid comes first; the path in the record is used when
    // there is no guid or the map does not know it.
    std::string material = record.materialGuid.empty() ? std::string() : ResourceMap::getPathByGuid(record.materialGuid);
    if (material.empty())
        material = record.material;
    if (Ogre::MaterialPtr found = grassMaterial(material))
    {
        found->load();
        layer->setMaterialName(material);
    }
    // Each layer owns its map, so removing a kind can never make two layers share one by name.
    layer->setDensityMap(
        std::make_unique<Forests::DensityMap>("TerrainDensityMap_" + std::to_string(index), size - 1, size - 1));
}

// Returns null for an index outside the list or without a loader, so callers test the pointer
// instead of the index. The layer stays owned by the loader and ends with `deleteLayer`.
Forests::GrassLayer* VegetationManager::getGrassLayer(int index) const
{
    if (!grassLoader || index < 0 || static_cast<std::size_t>(index) >= grassLoader->getLayers().size())
        return nullptr;
    return grassLoader->getLayers()[static_cast<std::size_t>(index)].get();
}

void VegetationManager::reloadGrass()
{
    if (grassGeometry)
        grassGeometry->reloadGeometry();
}

// Places one model. The first placement instantiates it and clones its entities as templates, and
// later ones reuse those. Each template becomes a tree of its own, and all trees of the placement
// share one record. Yaw is in degrees. Models other than "fbx" and "prefab" are passed over
// without a message.
void VegetationManager::addDetailMesh(std::string modelPath, const Ogre::Vector3& position, float scale, float yaw)
{
    if (!treeLoader)
        return;
    const std::string extension = FileSystemHelpers::getExtension(modelPath);
    if (extension != "fbx" && extension != "prefab")
        return;
    // The trees receive the bare pointer, while ownership moves into `treeInstances` at the end;
    // moving a unique_ptr leaves the record at its address, so their pointers stay good.
    auto data = std::make_unique<TreeInstanceData>();
    data->modelPath = modelPath;
    data->modelGuid = ResourceMap::getGuidByPath(modelPath);
    std::vector<Ogre::Entity*> templates;
    // An entry may be there and empty, for a model that failed or holds no entity. It counts as
    // known, so the model is not built again and its placement is kept undrawn.
    const auto known = detailEntities.find(modelPath);
    if (known != detailEntities.end())
    {
        templates = known->second;
    }
    else if (Ogre::SceneNode* root = instantiateDetailMesh(modelPath))
    {
        // The clones serve every later placement of the model; the instance itself is not part of the scene.
        collectDetailEntities(modelPath, root, templates);
        engine.destroySceneNode(root);
        // Makes sure of an entry even when the model had no entity to clone; otherwise each
        // placement would instantiate it anew.
        detailEntities[modelPath];
    }
    else
    {
        // Said once; the empty entry keeps later placements of the model from trying again.
        detailEntities[modelPath];
        engine.report(Engine::ReportWarning, "The detail mesh " + modelPath +
                                                 " cannot be loaded; its placements are kept and not drawn");
    }
    bool added = false;
    if (!templates.empty())
    {
        // The call stands before the `||`, so it runs for every entity; the other way round, the
        // first success would skip the remaining ones.
        for (Ogre::Entity* entity : templates)
            added = treeLoader->addTree(entity, position, Ogre::Degree(yaw), scale, data.get()) || added;
    }
    else
    {
        // A model that is gone or unreadable: the placement is kept, undrawn, so that saving does not lose it.
        added = treeLoader->addTree(nullptr, position, Ogre::Degree(yaw), scale, data.get());
    }
    // When no tree was taken, nothing points at the record and it is freed on return.
    if (added)
        treeInstances.push_back(std::move(data));
    else
        Ogre::LogManager::getSingleton().logError("VegetationManager: the detail mesh " + modelPath + " at (" +
                                                  std::to_string(position.x) + ", " + std::to_string(position.z) +
                                                  ") lies outside the vegetation area and is left out");
}

// Builds one instance of a model or prefab to clone from and returns its root node, or null on
// failure. The caller destroys the node when it has taken its clones.
Ogre::SceneNode* VegetationManager::instantiateDetailMesh(const std::string& modelPath)
{
    // A model or prefab that fails to build must not take the scene's vegetation down with it.
    try
    {
        if (FileSystemHelpers::getExtension(modelPath) == "prefab")
        {
            SceneSerializer serializer;
            Ogre::SceneNode* root =
                serializer.LoadPrefab(engine.sceneManager, engine.getAssetsPath() + modelPath, false);
            // A loaded prefab may come attached to a parent; it is taken off, since it only serves
            // as a source of clones.
            if (root && root->getParent())
                root->getParent()->removeChild(root);
            return root;
        }
        FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
        // A missing model manager and an unknown model both end in a null pointer, which the
        // caller reports as one and the same failure.
        FBXScenePtr model = models ? models->getByName(modelPath, "Assets") : FBXScenePtr();
        return model ? model->instantiate("", -1) : nullptr;
    }
    catch (const Ogre::Exception& error)
    {
        Ogre::LogManager::getSingleton().logError("VegetationManager: the detail mesh " + modelPath +
                                                  " cannot be built: " + error.getDescription());
        return nullptr;
    }
}

// Walks the node tree from the top and clones the entity of each node. The clones belong to the
// scene manager and hang on no node, so they survive the destruction of the instance and last
// until `clearVegetation`.
void VegetationManager::collectDetailEntities(const std::string& modelPath, Ogre::SceneNode* node,
                                              std::vector<Ogre::Entity*>& list)
{
    // Only the first object attached to a node is considered. Its type name is compared before the
    // static_cast below relies on it.
    if (node->numAttachedObjects() > 0 && node->getAttachedObject(0)->getMovableType() == "Entity")
    {
        auto* entity = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
        Ogre::Entity* clone = entity->clone(entity->getName() + "_tree_Instance");
        for (unsigned index = 0; index < clone->getNumSubEntities(); ++index)
        {
            Ogre::SubEntity* subEntity = clone->getSubEntity(index);
            const Ogre::MaterialPtr base = subEntity->getMaterial();
            // Sub-entities that share a material share its batched copy as well, because the copy
            // is looked up by name before one is made.
            const Ogre::MaterialPtr batched = batchedMaterialFor(base);
            if (batched != base)
                SubEntityData::setOriginalMaterial(subEntity, base);
            subEntity->setMaterial(batched);
        }
        // Stored twice on purpose: the map serves later placements of the model, the list serves
        // the placement in progress.
        detailEntities[modelPath].push_back(clone);
        list.push_back(clone);
    }
    for (Ogre::Node* child : node->getChildren())
        collectDetailEntities(modelPath, static_cast<Ogre::SceneNode*>(child), list);
}

// Finds the copy of a material that batched meshes use, and makes it on first need unless `make`
// is false, in which case a missing copy yields null. A null material and OGRE's plain white one
// are returned as they are and never copied.
Ogre::MaterialPtr VegetationManager::batchedMaterialFor(const Ogre::MaterialPtr& base, bool make)
{
    if (!base || base->getName() == BASE_WHITE)
        return base;
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    const std::string name = base->getName() + BATCHED_SUFFIX;
    Ogre::MaterialPtr batched = materials.getByName(name, base->getGroup());
    if (batched || !make)
        return batched;
    batched = MaterialExtensions::cloneMaterial(base, name);
    // Removing technique 1 moves the next one into its place, so the same index is removed until
    // only technique 0 is left.
    while (batched->getNumTechniques() >= 2)
        batched->removeTechnique(1);
    engine.applyMaterialDefines(batched);
    return batched;
}

// Carries a change of a base material over to its batched copy. Returns true only when a copy
// exists and a template uses it; it never creates one.
bool VegetationManager::refreshBatchedMaterial(const Ogre::MaterialPtr& base)
{
    Ogre::MaterialPtr batched = batchedMaterialFor(base, false);
    // The two are equal for the plain white material, which stands for itself, so there is no copy
    // to refresh.
    if (!batched || batched == base)
        return false;
    const auto usedByATemplate = [this, &batched]
    {
        for (const auto& model : detailEntities)
            for (const Ogre::Entity* entity : model.second)
                for (size_t i = 0; i < entity->getNumSubEntities(); ++i)
                    if (entity->getSubEntity(i)->getMaterial() == batched)
                        return true;
        return false;
    };
    // A copy may outlive the templates that used it, because `clearVegetation` destroys entities
    // and not materials. Such a copy is left as it is.
    if (!usedByATemplate())
        return false;
    // Static geometry binds its material objects as the pages are built: the copy must stay the same object.
    copyMaterialInto(base, batched);
    // The engine's defines go in before compiling, so that the compiled programs already reflect
    // them.
    engine.applyMaterialDefines(batched);
    MaterialExtensions::compileMaterial(batched.get());
    batched->load();
    return true;
}

// Lists the placements, not the trees: a model of three entities gives three trees with one record
// and hence one entry. Placements of models that could not be loaded are trees without an entity
// and are told apart by their records in the same way.
std::vector<VegetationManager::DetailMeshInstance> VegetationManager::getDetailMeshInstances() const
{
    std::vector<DetailMeshInstance> result;
    if (!treeLoader)
        return result;
    // A model of several entities adds several trees per placement; the placement is saved once.
    std::set<const void*> seen;
    for (const Forests::TreeRef& tree : treeLoader->getTrees())
    {
        // `insert` reports false in `second` when the record was seen before, which marks a
        // further tree of the same placement.
        if (!seen.insert(tree.userData).second)
            continue;
        DetailMeshInstance instance;
        // Points at the record owned by `treeInstances`, so the result must not be used after the
        // vegetation is cleared.
        instance.data = static_cast<const TreeInstanceData*>(tree.userData);
        instance.position = tree.position;
        instance.yaw = tree.yaw.valueDegrees();
        instance.scale = tree.scale;
        result.push_back(instance);
    }
    return result;
}

void VegetationManager::setDetailDistance(int distance)
{
    setDistance(detailGeometry, false, distance);
}

void VegetationManager::setGrassDistance(int distance)
{
    setDistance(grassGeometry, true, distance);
}

// Common part of both setters: `grass` chooses the stored distance and the kind of page. Above 0
// the geometry gets one detail level with that range; at 0 or below it is left with none.
void VegetationManager::setDistance(Forests::PagedGeometry* geometry, bool grass, int distance)
{
    distance = std::min(distance, MAX_DISTANCE);
    // Only a positive distance is remembered, so switching off with 0 keeps the last one for the
    // next `initPagedGeometry`. It is stored before the test for a geometry, which lets a distance
    // be set before the paging exists.
    if (distance > 0)
        (grass ? grassDistance : detailDistance) = distance;
    if (!geometry)
        return;
    if (distance <= 0)
    {
        geometry->keepAllPagesLoaded();
        geometry->removeDetailLevels();
    }
    else
    {
        // The old level goes first; otherwise the new one would be added beside it instead of
        // replacing it.
        geometry->removeDetailLevels();
        if (grass)
            geometry->addDetailLevel<Forests::GrassPage>(static_cast<float>(distance), 0.0f);
        else
            geometry->addDetailLevel<Forests::BatchPage>(static_cast<float>(distance), 0.0f);
        geometry->keepAllPagesLoaded();
    }
    // Pages built under the earlier levels are dropped, so that what is shown follows the new
    // distance.
    geometry->reloadGeometry();
}
