#include "Engine/Terrain/VegetationManager.h"

#include "Engine/Core/Engine.h"

#include <OgreLogManager.h>
#include <OgreSceneManager.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainGroup.h>

namespace
{
const char* const TERRAIN_RESOURCE_GROUP = "Assets";
constexpr Ogre::uint16 TERRAIN_SIZE = 129;        // vertices along one side
constexpr Ogre::Real TERRAIN_WORLD_SIZE = 3000.0f; // world units along one side
}

VegetationManager::VegetationManager() = default;

VegetationManager::~VegetationManager()
{
    clearVegetation();
    delete terrainGroup; // removes its terrains
    terrainGroup = nullptr;
    delete terrainOptions;
    terrainOptions = nullptr;
}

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

    terrainOptions = new Ogre::TerrainGlobalOptions();
    terrainGroup = new Ogre::TerrainGroup(sceneManager, Ogre::Terrain::ALIGN_X_Z, TERRAIN_SIZE, TERRAIN_WORLD_SIZE);
    terrainGroup->setResourceGroup(TERRAIN_RESOURCE_GROUP);
    terrainGroup->setOrigin(Ogre::Vector3::ZERO);

    terrainOptions->setMaxPixelError(2.0f);
    terrainOptions->setCompositeMapDistance(3000.0f);
    // The deferred terrain material generator comes later; until then the options keep OGRE's own
    // default generator (TerrainMaterialGeneratorA), which they create when a terrain first asks for it.
    terrainOptions->setCastsDynamicShadows(true);
    terrainOptions->setUseVertexCompressionWhenAvailable(false);
    terrainOptions->setCompositeMapAmbient(sceneManager->getAmbientLight());

    Ogre::Terrain::ImportData& import = terrainGroup->getDefaultImportSettings();
    import.terrainSize = TERRAIN_SIZE;
    import.maxBatchSize = 65;
    import.minBatchSize = 33;
    import.worldSize = TERRAIN_WORLD_SIZE;
    import.inputScale = 600.0f;
}

void VegetationManager::update()
{
    // Nothing pages until the paging objects exist (they come with Libraries/Forests).
    if (!grassGeometry && !detailGeometry)
        return;
}

void VegetationManager::setCamera(Ogre::Camera* newCamera)
{
    camera = newCamera;
}

void VegetationManager::cleanup()
{
    detailDistance = DEFAULT_DETAIL_DISTANCE;
    grassDistance = DEFAULT_GRASS_DISTANCE;
    clearVegetation();
    if (terrainGroup)
        terrainGroup->removeAllTerrains();
    terrainFiles.clear();
}

void VegetationManager::clearVegetation()
{
    Ogre::SceneManager* sceneManager = engine.sceneManager;
    for (auto& model : detailEntities)
    {
        if (sceneManager)
        {
            for (Ogre::Entity* entity : model.second)
                sceneManager->destroyEntity(entity);
        }
        model.second.clear();
    }
    detailEntities.clear();
}
