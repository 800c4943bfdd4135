/*
 * Scatters grass blades over a page and keeps the materials of grown pages current. For each layer
 * with a material, loadPage draws random spots, keeps those the density map accepts, and packs the
 * blades into one mesh whose entity is tagged with its layer and handed to addEntity. Once per
 * frame, frameUpdate lets the layers refresh their shaders and then uses that tag to give a
 * changed material to the entities already standing on GrassPage pages.
 */
#include "Libraries/Forests/GrassLoader.h"

#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/GrassPage.h"
#include "Libraries/Forests/PagedGeometry.h"

#include <OgreEntity.h>
#include <OgreLogManager.h>
#include <OgreManualObject.h>
#include <OgreMesh.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreSceneManager.h>

#include <algorithm>
#include <random>

namespace Forests
{
GrassLoader::GrassLoader(PagedGeometry* owner) : geometry(owner) {}

GrassLoader::~GrassLoader() = default;

// The returned pointer stays valid while other layers come and go, because the vector moves the
// owning pointers and not the layers. It ends with deleteLayer or the loader.
GrassLayer* GrassLoader::addLayer()
{
    layers.push_back(std::make_unique<GrassLayer>());
    return layers.back().get();
}

// An unknown pointer matches nothing and erases an empty range. Later layers move down one index,
// which is part of the random seed, so their grass is laid out differently on pages loaded
// afterwards.
void GrassLoader::deleteLayer(GrassLayer* layer)
{
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [layer](const std::unique_ptr<GrassLayer>& item) { return item.get() == layer; }),
                 layers.end());
}

// Read only while loadPage builds blades, so pages already grown keep their heights. The user data
// is passed through untouched and must stay valid for as long as pages can load.
void GrassLoader::setHeightFunction(HeightFunction function, void* userData)
{
    heightFunction = function;
    heightUserData = userData;
}

void GrassLoader::loadPage(PageInfo& page)
{
    Ogre::SceneManager* sceneManager = geometry->getSceneManager();
    for (std::size_t layerIndex = 0; layerIndex < layers.size(); ++layerIndex)
    {
        const GrassLayer& layer = *layers[layerIndex];
        if (!layer.getMaterial())
            continue;
        const double wanted = static_cast<double>(layer.getDensity()) * page.bounds.width() * page.bounds.height();
        if (wanted <= 0.0)
            continue;
        // A layer over the limit is left out of the page, not thinned: density 1 on a 100 × 100
        // page wants 10000 blades and passes, density 10 wants 100000 and grows none.
        if (wanted > MAX_GRASS_PER_PAGE)
        {
            Ogre::LogManager::getSingleton().logMessage(
                "grass count overflow: you tried to use more than " + std::to_string(MAX_GRASS_PER_PAGE) +
                " (thats the maximum) grass meshes for one page");
            continue;
        }

        // The same page always grows the same grass.
        std::mt19937 random(static_cast<unsigned>(page.xIndex * 73856093) ^ static_cast<unsigned>(page.zIndex * 19349663) ^
                            static_cast<unsigned>(layerIndex * 83492791));
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        Ogre::ManualObject builder("");
        builder.begin(layer.getMaterial()->getName(), Ogre::RenderOperation::OT_TRIANGLE_LIST,
                      layer.getMaterial()->getGroup());
        unsigned blades = 0;
        // This is the number of attempts, not of blades, and the fraction is cut off: 0.5 wanted
        // gives none.
        const std::size_t count = static_cast<std::size_t>(wanted);
        for (std::size_t attempt = 0; attempt < count; ++attempt)
        {
            const float x = page.bounds.left + unit(random) * page.bounds.width();
            const float z = page.bounds.top + unit(random) * page.bounds.height();
            // All five random numbers are drawn before the density test, so a rejected spot uses
            // up as many as an accepted one and editing the map does not move the other blades.
            const float chance = unit(random);
            const float size = unit(random);
            const float angle = unit(random) * Ogre::Math::TWO_PI;
            const DensityMap* map = layer.getDensityMap();
            // A density of 0.25 keeps about a quarter of the attempts; a layer without a map grows
            // nothing.
            if (!map || chance >= map->getDensityAt(x, z, layer.getMapBounds()))
                continue;
            // One random number drives both sizes, so wider blades are also taller: a range of 1
            // to 3 with size 0.5 gives 2.
            const float width = layer.getMinWidth() + size * (layer.getMaxWidth() - layer.getMinWidth());
            const float height = layer.getMinHeight() + size * (layer.getMaxHeight() - layer.getMinHeight());
            const float dx = std::cos(angle) * width * 0.5f;
            const float dz = std::sin(angle) * width * 0.5f;
            // The mesh is relative to the page centre in x and z because its entity is placed
            // there; the height function below still gets world positions.
            const float x1 = x - dx - page.centrePoint.x, z1 = z - dz - page.centrePoint.z;
            const float x2 = x + dx - page.centrePoint.x, z2 = z + dz - page.centrePoint.z;
            // Each end is sampled separately, so the foot follows sloping ground.
            const float y1 = heightFunction ? heightFunction(x - dx, z - dz, heightUserData) : 0.0f;
            const float y2 = heightFunction ? heightFunction(x + dx, z + dz, heightUserData) : 0.0f;
            // Horizontal and at right angles to the blade: ends 2 apart along x give (0, 0, -2),
            // normalised to (0, 0, -1).
            Ogre::Vector3 normal(z2 - z1, 0.0f, -(x2 - x1));
            // A blade whose ends meet keeps the zero normal.
            if (normal.squaredLength() > 0.0f)
                normal.normalise();
            // Top pair first, then the foot pair. The top gets v = 0, which the layer's vertex
            // program tests to decide what sways.
            const Ogre::Vector3 corners[4] = {{x1, y1 + height, z1}, {x2, y2 + height, z2}, {x1, y1, z1}, {x2, y2, z2}};
            const Ogre::Vector2 uvs[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
            for (int corner = 0; corner < 4; ++corner)
            {
                builder.position(corners[corner]);
                builder.normal(normal);
                builder.colour(Ogre::ColourValue::White);
                builder.textureCoord(uvs[corner]);
            }
            // Counts accepted blades only, to match the vertices written: blade 2 starts at 8 and
            // uses 8, 10, 9 and 9, 10, 11.
            const unsigned first = blades * 4;
            builder.triangle(first, first + 2, first + 1);
            builder.triangle(first + 1, first + 2, first + 3);
            ++blades;
        }
        builder.end();
        // OGRE refuses to convert a builder without geometry into a mesh.
        if (blades == 0)
            continue;
        const std::string meshName =
            "GrassPage_" + geometry->getName() + "_" + std::to_string(meshCounter++) + "_" + std::to_string(layerIndex);
        Ogre::MeshPtr mesh = builder.convertToMesh(meshName, "Assets");
        mesh->getSubMesh(0)->setMaterialName(layer.getMaterial()->getName(), "Assets");
        // The call fills in source and index, and returns true when the mesh already has tangents.
        unsigned short source = 0, index = 0;
        if (!mesh->suggestTangentVectorBuildParams(Ogre::VES_TANGENT, source, index))
            mesh->buildTangentVectors(Ogre::VES_TANGENT, source, index, false, false, false);
        Ogre::Entity* entity = sceneManager->createEntity(mesh);
        // Which layer built the entity, so that a material change of one layer reaches only its own grass.
        entity->getUserObjectBindings().setUserAny("GrassLayer", Ogre::Any(static_cast<const GrassLayer*>(&layer)));
        entity->setRenderQueueGroup(geometry->getRenderQueueGroup());
        addEntity(entity, page.centrePoint, Ogre::Quaternion::IDENTITY, Ogre::Vector3::UNIT_SCALE);
    }
}

void GrassLoader::frameUpdate(float elapsed)
{
    // Fading follows the first detail level for all layers.
    const float farRange =
        geometry->getDetailLevels().empty() ? 0.0f : geometry->getDetailLevels().front()->getFarRange();
    for (const auto& layer : layers)
    {
        layer->updateShaders(farRange, elapsed);
        if (!layer->pageMaterialChanged)
            continue;
        // Pages loaded later need no flag, since loadPage reads the layer's current material.
        layer->pageMaterialChanged = false;
        for (const auto& level : geometry->getDetailLevels())
        {
            for (const auto& entry : level->getPages())
            {
                const auto* page = dynamic_cast<const GrassPage*>(entry.second.get());
                if (!page)
                    continue;
                for (Ogre::SceneNode* node : page->getNodes())
                {
                    for (Ogre::MovableObject* object : node->getAttachedObjects())
                    {
                        auto* entity = static_cast<Ogre::Entity*>(object);
                        const Ogre::Any& owner = entity->getUserObjectBindings().getUserAny("GrassLayer");
                        // The tag is compared as an address and not followed, which also tells
                        // apart two layers that share a material.
                        if (!owner.has_value() || Ogre::any_cast<const GrassLayer*>(owner) != layer.get())
                            continue;
                        // One builder section per mesh means a single sub-entity.
                        entity->getSubEntity(0)->setMaterial(layer->getMaterial());
                    }
                }
            }
        }
    }
}
}
