/*
 * Generates terrain materials on a running engine and checks the result on two levels: the
 * techniques, passes and texture units, and the text of the GLSL programs they name. Each test
 * sets the terrain or the scene up first, by layer count, fog, size or composite map, then obtains
 * the material and looks its programs up by names derived from the material's name. Searching the
 * source shows which features were written into a shader, while the compile checks show that the
 * driver accepts it.
 */
#include "Engine/DeferredShading/TerrainMaterialGeneratorD.h"

#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreHighLevelGpuProgramManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainGroup.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace
{
// Moves on by one character after each match, so overlapping matches count too. The part must not
// be empty.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The engine on a GL window with a new flat terrain in the project's assets.
class TerrainMaterialGeneratorDTest : public ::testing::Test
{
protected:
    // The paged geometry is set up before the terrain is loaded, and the terrain pointer is taken
    // only once the load has given the expected name.
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        std::filesystem::create_directories(project.path() + "Assets/Terrains");
        engine.vegetationManager->initPagedGeometry();
        ASSERT_EQ(engine.vegetationManager->loadTerrain(0, 0, project.path() + "Assets/Terrains/Material.terrain"),
                  "Terrains/Material.terrain");
        terrain = engine.vegetationManager->getTerrain();
        ASSERT_NE(terrain, nullptr);
    }

    // Brings the terrain to exactly this many layers. Layers are taken off from the last index
    // down, so the lower ones keep their places, and new ones get a world size of 100 and the same
    // diffuse and normal textures.
    void setLayers(int count)
    {
        while (terrain->getLayerCount() > count)
            terrain->removeLayer(static_cast<Ogre::uint8>(terrain->getLayerCount() - 1));
        const Ogre::StringVector names = {"Terrain/default_diffuse.jpg", "Terrain/default_normal.jpg"};
        while (terrain->getLayerCount() < count)
            terrain->addLayer(100.0f, &names);
    }

    // Gives an empty pointer when the group has no program of that name, so callers that want a
    // readable failure test it before use.
    Ogre::HighLevelGpuProgramPtr program(const std::string& name) const
    {
        return Ogre::HighLevelGpuProgramManager::getSingleton().getByName(name, "Assets");
    }

    // The host is built from the folder's path, so the folder has to be declared first; it is then
    // also destroyed after the host.
    TempFolder project{"orvik-terrain-material"};
    EngineTestHost host{project.path()};
    Ogre::Terrain* terrain = nullptr;
};
}

TEST_F(TerrainMaterialGeneratorDTest, theLayerCountSetsTheUVSetsMultipliersAndSamplersAndASeventhLayerIsNotDrawn)
{
    // Two layers share a UV set and four share a multiplier vector, both rounded up: six layers
    // need 3 and 2. The samplers are one normal map, the blend maps and two per drawn layer: 1 + 2
    // + 12 = 15 for six. A seventh would make 17, over the limit of 16 checked below, so its row
    // repeats the numbers for six.
    const struct
    {
        int layers;
        int drawn;
        std::size_t uvSets;
        std::size_t multipliers;
        std::size_t samplers;
    } cases[] = {{1, 1, 1, 1, 4}, {2, 2, 1, 1, 6}, {6, 6, 3, 2, 15}, {7, 6, 3, 2, 15}};
    // One blend texture stands beside a single layer too (the terrain keeps one); six layers pack their five
    // blend weights into two.
    for (const auto& step : cases)
    {
        SCOPED_TRACE(std::to_string(step.layers) + " layers");
        setLayers(step.layers);
        const Ogre::MaterialPtr material = terrain->getMaterial();
        ASSERT_TRUE(material);
        ASSERT_EQ(material->getNumTechniques(), 1u);
        const Ogre::Technique* technique = material->getTechnique(0);
        EXPECT_EQ(technique->getSchemeName(), "Deferred");
        ASSERT_EQ(technique->getNumPasses(), 1u);
        const std::string name = material->getName();
        EXPECT_EQ(technique->getPass(0)->getVertexProgramName(), name + "/sm2/vp/hlod");
        EXPECT_EQ(technique->getPass(0)->getFragmentProgramName(), name + "/sm2/fp/hlod");
        const Ogre::HighLevelGpuProgramPtr vertex = program(name + "/sm2/vp/hlod");
        const Ogre::HighLevelGpuProgramPtr fragment = program(name + "/sm2/fp/hlod");
        ASSERT_TRUE(vertex && fragment);
        EXPECT_EQ(vertex->getLanguage(), "glsl");
        EXPECT_FALSE(vertex->hasCompileError());
        EXPECT_FALSE(fragment->hasCompileError());
        EXPECT_TRUE(fragment->isLoaded());
        const std::string vp = vertex->getSource();
        const std::string fp = fragment->getSource();
        EXPECT_EQ(occurrences(vp, ".xy = uv.xy * uvMul_"), step.uvSets);
        EXPECT_EQ(occurrences(vp, "uniform vec4 uvMul_"), step.multipliers);
        EXPECT_EQ(occurrences(fp, "uniform sampler2D "), step.samplers);
        EXPECT_LE(step.samplers, 16u);
        EXPECT_EQ(technique->getPass(0)->getNumTextureUnitStates(), step.samplers);
        // The samplers are numbered from 0: with six layers drawn, difftex5 is declared and
        // difftex6 is not, even when the terrain has seven.
        EXPECT_NE(fp.find("uniform sampler2D difftex" + std::to_string(step.drawn - 1) + ";"), std::string::npos);
        EXPECT_EQ(fp.find("difftex" + std::to_string(step.drawn) + ";"), std::string::npos);
        if (step.layers == 1)
        {
            // The two statements must follow each other directly, which leaves no room for blend
            // code between them.
            EXPECT_NE(fp.find("\tblendedNormal = TSnormal;\n\tvec4 diffuseSpecTex0"), std::string::npos);
            EXPECT_EQ(fp.find("mix("), std::string::npos) << "the first layer is not blended";
        }
        EXPECT_EQ(vp.find("fogVal"), std::string::npos) << "no fog in the scene";
    }
}

TEST_F(TerrainMaterialGeneratorDTest, linearFogGivesTheLinearFormAndEveryFogModeCompiles)
{
    setLayers(2);
    engine.sceneManager->setFog(Ogre::FOG_LINEAR, Ogre::ColourValue::White, 0.0f, 100.0f, 1000.0f);
    terrain->dirty();
    // The generator is called directly, so the new fog mode reaches the source whether or not the
    // terrain considers its material outdated.
    Ogre::MaterialPtr material = engine.vegetationManager->terrainOptions->getDefaultMaterialGenerator()->generate(terrain);
    const std::string name = material->getName();
    // OGRE packs the fog parameters as density, start, end and 1 / (end - start). With fog from
    // 100 to 1000, a depth of 550 gives (550 - 100) / 900 = 0.5.
    EXPECT_NE(program(name + "/sm2/vp/hlod")->getSource().find(
                  "fogVal = clamp((gl_Position.z - fogParams.y) * fogParams.w, 0.0, 1.0);"),
              std::string::npos);
    EXPECT_NE(program(name + "/sm2/fp/hlod")->getSource().find("mix(diffuse, fogColour, fogVal)"), std::string::npos);
    EXPECT_FALSE(program(name + "/sm2/vp/hlod")->hasCompileError());
    EXPECT_FALSE(program(name + "/sm2/fp/hlod")->hasCompileError());

    engine.sceneManager->setFog(Ogre::FOG_EXP2, Ogre::ColourValue::White, 0.01f);
    material = engine.vegetationManager->terrainOptions->getDefaultMaterialGenerator()->generate(terrain);
    // The program is looked up again under the earlier name, so this relies on the second material
    // keeping the name of the first.
    EXPECT_NE(program(name + "/sm2/vp/hlod")->getSource().find("exp(gl_Position.z * fogParams.x)"), std::string::npos);
    EXPECT_FALSE(program(name + "/sm2/vp/hlod")->hasCompileError());
}

// OGRE's own size change drops the terrain's normal map: the material keeps that unit empty instead of throwing.
TEST_F(TerrainMaterialGeneratorDTest, aTerrainWithoutItsNormalMapGetsAMaterialWithThatUnitEmpty)
{
    setLayers(2);
    terrain->setSize(257);
    ASSERT_FALSE(terrain->getTerrainNormalMap());
    Ogre::MaterialPtr material;
    ASSERT_NO_THROW(material = engine.vegetationManager->terrainOptions->getDefaultMaterialGenerator()->generate(terrain));
    const Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    // The empty unit still holds index 0, so the units after it are not shifted against their
    // samplers.
    EXPECT_TRUE(pass->getTextureUnitState(0)->getTextureName().empty());
    EXPECT_EQ(pass->getNumTextureUnitStates(), 1u + 1u + 4u) << "normal map, one blend map, two layers' two units";
}

TEST_F(TerrainMaterialGeneratorDTest, withTheCompositeMapOnTheLowDetailTechniqueSamplesItAndCompiles)
{
    // The cast itself checks nothing; the test relies on the active profile being the SM2 one.
    auto* profile = static_cast<Ogre::TerrainMaterialGeneratorD::SM2Profile*>(
        engine.vegetationManager->terrainOptions->getDefaultMaterialGenerator()->getActiveProfile());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->getName(), "SM2");
    EXPECT_EQ(profile->getMaxLayers(terrain), 6) << "16 samplers";
    // Adds a second technique for distant terrain, used from LOD index 1 on, which reads its
    // colour from the composite map. With the flag off there is one technique, as the layer test
    // expects.
    profile->setCompositeMapEnabled(true);
    const Ogre::MaterialPtr material = terrain->getMaterial();
    ASSERT_EQ(material->getNumTechniques(), 2u);
    EXPECT_EQ(material->getTechnique(1)->getSchemeName(), "Deferred");
    EXPECT_EQ(material->getTechnique(1)->getLodIndex(), 1);
    const Ogre::HighLevelGpuProgramPtr low = program(material->getName() + "/sm2/fp/llod");
    ASSERT_TRUE(low);
    EXPECT_NE(low->getSource().find("texture2D(compositeMap, uv)"), std::string::npos);
    EXPECT_TRUE(low->isLoaded());
    EXPECT_FALSE(low->hasCompileError());
    profile->setCompositeMapEnabled(false);
}
