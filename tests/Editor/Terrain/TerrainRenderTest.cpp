/*
 * Renders the terrain, its painted textures and its vegetation, and checks the pictures through
 * sampled pixels and the vegetation through its page lists. The fixture adds one-colour textures
 * and a sun to the base terrain scene; tests then change layers, camera or light, run some turns
 * so the change reaches the image, and read the result back. Colours are compared by ratio or with
 * a tolerance, as the exact values depend on the lighting.
 */
#include "TerrainFixture.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/GeometryPage.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/PagedGeometry.h"
#include "Libraries/Forests/TreeLoader2D.h"

#include <OgreCamera.h>
#include <OgreImage.h>
#include <OgreLight.h>
#include <OgreSceneManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <Terrain/OgreTerrain.h>

#include <filesystem>

namespace
{
// A one-colour texture file in the project's "Textures/" folder, known to the "Assets" group.
void writeTexture(const std::string& project, const std::string& name, const Ogre::ColourValue& colour)
{
    // Filling the whole image with one colour makes the sampled result independent of how the
    // texture is tiled over the terrain.
    Ogre::Image image(Ogre::PF_BYTE_RGBA, 16, 16);
    for (Ogre::uint32 y = 0; y < 16; ++y)
    {
        for (Ogre::uint32 x = 0; x < 16; ++x)
            image.setColourAt(colour, x, y, 0);
    }
    image.save(project + "Assets/Textures/" + name);
}

// One pixel of the scene view as floats, with the alpha dropped.
struct Rgb
{
    float r, g, b;
};

// Adds what the pictures need to the terrain scene: a red and a blue texture for telling two
// layers apart, and one directional light.
class TerrainRender : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        std::filesystem::create_directories(editor.project + "Assets/Textures");
        writeTexture(editor.project, "red.png", Ogre::ColourValue(0.9f, 0.1f, 0.1f, 0.0f));
        writeTexture(editor.project, "blue.png", Ogre::ColourValue(0.1f, 0.1f, 0.9f, 0.0f));
        // Ogre lists a location's files when it is added, so the textures have to be written
        // first. The location is recursive, which makes them known as "Textures/red.png" and
        // "Textures/blue.png".
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(editor.project + "Assets", "FileSystem",
                                                                       "Assets", true, false);
        // A sun from the side and above, so that the pictures show shapes.
        Ogre::Light* sun = engine.sceneManager->createLight("Sun");
        sun->setType(Ogre::Light::LT_DIRECTIONAL);
        // Without shadows, a sampled pixel depends on the ground's own texture and light, not on
        // something standing nearby.
        sun->setCastShadows(false);
        Ogre::SceneNode* sunNode = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Sun");
        sunNode->setDirection(Ogre::Vector3(0.4f, -1.0f, -0.3f).normalisedCopy(), Ogre::Node::TS_WORLD);
        sunNode->attachObject(sun);
    }

    // Whether any page of the geometry farther than its far range from the camera is shown.
    static bool showsPagesOutOfRange(const Forests::PagedGeometry& geometry, const Ogre::Vector3& camera)
    {
        // Pages are keyed by grid cell, so the centre is half a cell past the index: with a page
        // size of 50, page (2, -1) has its centre at (125, -25). The distance is measured in the
        // ground plane, leaving the camera's height out.
        const float size = geometry.getPageSize();
        for (const auto& level : geometry.getDetailLevels())
        {
            for (const auto& page : level->getPages())
            {
                const Ogre::Vector2 centre((page.first.first + 0.5f) * size, (page.first.second + 0.5f) * size);
                // Hidden pages may stay loaded, so only visible ones count; a centre exactly at
                // the far range is already out of range.
                if (page.second->visible && centre.distance(Ogre::Vector2(camera.x, camera.z)) >= level->getFarRange())
                    return true;
            }
        }
        return false;
    }

    // Takes a position as fractions of the image, from its top left corner. Both must stay below
    // 1, since 1 would address a column or row past the last.
    Rgb pixelAt(float fx, float fy)
    {
        int width = 0, height = 0;
        const std::vector<float> pixels = editor.readSceneView(width, height);
        const int x = int(fx * width), y = int(fy * height);
        // There are four floats to a pixel, row by row: in an 800 by 600 image, (0.5, 0.5) is
        // pixel (400, 300) and starts at float (300 * 800 + 400) * 4 = 961600.
        const float* p = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
        return Rgb{p[0], p[1], p[2]};
    }
};
}

TEST_F(TerrainRender, theDeferredMaterialShowsTheBaseLayerAndThePaintedLayerWhereItWasPainted)
{
    // A new terrain starts without layers, so this adds a base layer and one to paint over it.
    while (terrain()->getLayerCount() < 2)
        terrainEditorWindow->addTextureLayer();
    terrain()->setLayerTextureName(0, 0, "Textures/red.png");
    terrain()->setLayerTextureName(1, 0, "Textures/blue.png");
    editor.turns(3);
    const Rgb before = pixelAt(0.5f, 0.5f);
    // Red must exceed twice the blue, a test of hue that holds whether the light makes the pixel
    // bright or dim.
    EXPECT_GT(before.r, before.b * 2.0f) << "the base layer: " << before.r << ", " << before.g << ", " << before.b;

    terrainEditMode = true;
    terrainTool = Paint;
    selectedTextureLayer = 1;
    brushSize = 4.0f;
    brushStrength = 20.0f;
    stroke(0.5f, 0.5f, 4);
    terrainEditMode = false;
    // With edit mode off and the brush hidden, the marker cannot colour the pixels sampled next.
    terrainEditorWindow->hideBrush();
    editor.turns(3);
    const Rgb painted = pixelAt(0.5f, 0.5f);
    EXPECT_GT(painted.b, painted.r * 2.0f) << "painted: " << painted.r << ", " << painted.g << ", " << painted.b;
    // The brush reaches 60 units each way; the image's edge lies about 160 units from the centre.
    const Rgb outside = pixelAt(0.5f, 0.08f);
    // The sample at 0.08 lies 0.42 of the image height from the centre, about 134 units on the
    // ground, well beyond the brush's 60.
    EXPECT_GT(outside.r, outside.b * 2.0f) << "outside: " << outside.r << ", " << outside.g << ", " << outside.b;
    editor.saveSceneView(screenshotFolder() + "TerrainPainted.png");
}

TEST_F(TerrainRender, grassAndDetailMeshesShowNearAndAreGonePastTheirDrawDistance)
{
    VegetationManager& vegetation = *engine.vegetationManager;
    terrainEditorWindow->addTextureLayer();
    // A grass material of the project, drawn as the engine draws a forward material asset.
    Ogre::MaterialPtr grassMaterial = Ogre::MaterialManager::getSingleton().create("Materials/grass.material", "Assets");
    grassMaterial->getTechnique(0)->getPass(0)->createTextureUnitState("Terrain/default_diffuse.jpg");
    grassMaterial->getTechnique(0)->getPass(0)->setCullingMode(Ogre::CULL_NONE);
    GrassData grass;
    grass.material = "Materials/grass.material";
    grass.minWidth = grass.minHeight = 3.0f;
    grass.maxWidth = grass.maxHeight = 5.0f;
    grass.density = 0.05f;
    vegetation.addGrassData(grass);
    // The density map is filled to its maximum, so any page near the camera has grass to grow.
    vegetation.getGrassLayer(0)->getDensityMap()->fill(255);
    SDetailMeshDataBrush kind;
    kind.path = "Primitives/Cube.fbx";
    kind.minScale = 4.0f;
    kind.maxScale = 6.0f;
    vegetation.addDetailMeshData(kind);
    // Forty cubes in a band around the origin: x runs from -150 to 162 in steps of 8, and z cycles
    // through five rows from -40 to 40.
    for (int i = 0; i < 40; ++i)
        vegetation.addDetailMeshAt(0, Ogre::Vector3(-150.0f + 8.0f * i, 0.0f, (i % 5) * 20.0f - 40.0f));
    // The two distances differ and are both far shorter than the terrain, so each geometry has
    // pages that must not be shown.
    vegetation.setGrassDistance(300);
    vegetation.setDetailDistance(400);

    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(0.0f, 40.0f, 120.0f);
    cameraNode->lookAt(Ogre::Vector3(0.0f, 0.0f, 0.0f), Ogre::Node::TS_WORLD);
    editor.turns(4);
    ASSERT_FALSE(vegetation.detailGeometry->getDetailLevels().front()->getPages().empty());
    std::size_t grassPages = 0;
    // The comparison adds 1 for a page with instances and 0 for an empty one; a page can be loaded
    // without any grass in it.
    for (const auto& page : vegetation.grassGeometry->getDetailLevels().front()->getPages())
        grassPages += page.second->getInstanceCount() > 0;
    EXPECT_GT(grassPages, 0u) << "grass grows near the camera";
    editor.saveSceneView(screenshotFolder() + "TerrainVegetationNear.png");

    EXPECT_FALSE(showsPagesOutOfRange(*vegetation.grassGeometry, cameraNode->getPosition()));
    EXPECT_FALSE(showsPagesOutOfRange(*vegetation.detailGeometry, cameraNode->getPosition()));

    // Far beyond both distances from the detail meshes: their pages are hidden at once, the grass pages near the
    // camera load.
    cameraNode->setPosition(0.0f, 40.0f, 1400.0f);
    // At z = 1400 the camera is still above the terrain, which ends at 1500, but 1360 units from
    // the nearest row of cubes, against a detail distance of 400.
    editor.turns(4);
    EXPECT_FALSE(showsPagesOutOfRange(*vegetation.grassGeometry, cameraNode->getPosition()));
    EXPECT_FALSE(showsPagesOutOfRange(*vegetation.detailGeometry, cameraNode->getPosition()));
    // Pages around the new camera position may be visible, but no cube was placed there, so a
    // visible page has to be empty.
    for (const auto& page : vegetation.detailGeometry->getDetailLevels().front()->getPages())
        EXPECT_TRUE(!page.second->visible || page.second->getInstanceCount() == 0);
    editor.saveSceneView(screenshotFolder() + "TerrainVegetationFar.png");
}

// A terrain without texture layers is not black: it draws lit, in an even grey, as an untextured mesh does.
TEST_F(TerrainRender, aNewTerrainWithoutLayersDrawsLitInGrey)
{
    ASSERT_EQ(0, terrain()->getLayerCount());
    editor.turns(3);
    editor.saveSceneView(screenshotFolder() + "TerrainWithoutLayers.png");
    // Three heights in the picture are sampled, so a single lit patch is not enough. The red limit
    // rules out black, and the narrow tolerance between channels rules out a tint.
    for (const float y : {0.3f, 0.5f, 0.7f})
    {
        const Rgb lit = pixelAt(0.5f, y);
        SCOPED_TRACE(std::to_string(lit.r) + ", " + std::to_string(lit.g) + ", " + std::to_string(lit.b));
        EXPECT_GT(lit.r, 0.2f);
        EXPECT_NEAR(lit.r, lit.g, 0.02f);
        EXPECT_NEAR(lit.r, lit.b, 0.02f);
    }
    // The grey is the sun's light on it, not a flat colour.
    const Rgb sunlit = pixelAt(0.5f, 0.5f);
    engine.sceneManager->getLight("Sun")->setVisible(false);
    editor.turns(3);
    // Other light may remain, so the pixel need only lose more than a fifth: a sunlit value of 0.5
    // has to fall below 0.4.
    EXPECT_LT(pixelAt(0.5f, 0.5f).r, sunlit.r * 0.8f);
}
