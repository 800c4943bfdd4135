// The four starting materials: what their written files hold when read back by OGRE's script compiler, the
// names and kinds they refuse, and a standard forward material lighting a box.
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/Services/Engine.h"
#include "Engine/Services/MaterialTemplates.h"
#include "Support/Engine/DeferredTestScene.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/Engine/LogCapture.h"
#include "Support/TempFolder.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Each test gets a fresh project folder and a running engine with its resources loaded. Tests
// create a material through MaterialTemplates, and readBack then replaces the one in memory with
// what the file says, so the checks see what was saved and not what was built.
class MaterialTemplatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Materials folder has to exist before a test saves into it: the test with
        // NoSuchFolder shows that creating a material does not make a missing folder.
        std::filesystem::create_directories(project.filePath("Assets/Materials"));
        ASSERT_TRUE(host.startWithResources()) << host.error;
    }

    // The material as its file defines it: the one in memory is dropped and the file compiled alone.
    Ogre::MaterialPtr readBack(const std::string& name)
    {
        // Removing the material first matters: otherwise the lookup at the end could return the
        // one createMaterial built, and a faulty file would go unnoticed. The stream carries the
        // material's name because the script compiler records the stream name as the origin, which
        // the Rock check reads. It points into the local text without owning it, so the text must
        // live until parsing ends. The result is null when the file does not define the material,
        // and callers assert on that.
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        materials.remove(name, "Assets");
        const std::string text = readWholeFile(engine.assetsPath + name);
        // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_FALSE(text.empty()) << name << " was written";
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(name, const_cast<char*>(text.data()), text.size()));
        materials.parseScript(stream, "Assets");
        return materials.getByName(name, "Assets");
    }

    // Flattens name and state into one string, so a single vector comparison checks names, states
    // and order together: a disabled CUTOUT becomes "CUTOUT off".
    static std::vector<std::string> defines(const Ogre::Pass* pass)
    {
        std::vector<std::string> list;
        for (const PreprocessorDefine& define : MaterialExtensions::getPreprocessorDefines(pass))
            list.push_back(define.name + (define.enabled ? " on" : " off"));
        return list;
    }
    // The order is kept because a unit's position is the number that sampler parameters refer to.
    static std::vector<std::string> units(const Ogre::Pass* pass)
    {
        std::vector<std::string> list;
        for (const Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
            list.push_back(unit->getName());
        return list;
    }
    // Joins name, type word and formatted values, for example "cMetalness float 0.500000", so a
    // wrong type fails the comparison as surely as a wrong value.
    static std::vector<std::string> sharedParameters(const Ogre::MaterialPtr& material)
    {
        std::vector<std::string> list;
        for (const ProgramSharedParameter& parameter : MaterialExtensions::getProgramSharedParameters(material.get()))
            list.push_back(parameter.name + " " + programSharedParameterTypeWord(parameter.type) + " " +
                           formatProgramSharedParameterValues(parameter));
        return list;
    }

    // The folder is declared before the host, whose initialiser takes its path, and it outlives
    // the host on destruction.
    TempFolder project{"orvik-material-templates"};
    EngineTestHost host{project.path()};
};
}

TEST_F(MaterialTemplatesTest, eachKindsFileReadsBackAsItsTechniquePassesDefinesProgramsParametersAndUnits)
{
    // Opened before the first material is made, so errors logged while any of the four files is
    // written or compiled are still there for the check at the end.
    LogCapture log;
    {
        SCOPED_TRACE("kind 1, standard deferred");
        ASSERT_TRUE(MaterialTemplates::createMaterial("Rock", "Materials/", 1));
        Ogre::MaterialPtr rock = readBack("Materials/Rock.material");
        ASSERT_TRUE(rock);
        ASSERT_EQ(rock->getNumTechniques(), 1u);
        const Ogre::Technique* technique = rock->getTechnique(0);
        EXPECT_EQ(technique->getName(), "Deferred");
        EXPECT_EQ(technique->getSchemeName(), "Deferred");
        ASSERT_EQ(technique->getNumPasses(), 1u);
        const Ogre::Pass* pass = technique->getPass(0);
        EXPECT_EQ(pass->getName(), "main");
        EXPECT_FALSE(pass->getLightingEnabled());
        EXPECT_EQ(defines(pass), (std::vector<std::string>{"HAS_DIFFUSE on", "HAS_NORMAL off", "HAS_METALLIC off",
                                                           "HAS_OCCLUSION off", "HAS_EMISSION off", "USE_IBL off"}));
        EXPECT_EQ(pass->getVertexProgramName(), "Shaders/DeferredPBR.glslv");
        EXPECT_EQ(pass->getFragmentProgramName(), "Shaders/DeferredPBR.glslf");
        // The sampler numbers must agree with the unit order checked next: sNormalMap 1 is
        // normalMap, the second unit, and sEmissionMap 5 is emissionMap, the sixth. Moving a unit
        // in the template without its number would bind the wrong texture.
        EXPECT_EQ(sharedParameters(rock),
                  (std::vector<std::string>{"cDiffuseColor vec3 1.000000 1.000000 1.000000",
                                            "cSpecularity float 1.000000", "cOcclusionFactor float 1.000000",
                                            "cIBLFactor float 1.000000", "cEmissionFactor float 0.000000",
                                            "cMetalness float 0.500000", "cReflectance float 0.250000", "sDiffuseMap int 0", "sNormalMap int 1",
                                            "sMetallicMap int 2", "sOcclusionMap int 3", "sEnvMap int 4",
                                            "sEmissionMap int 5"}));
        EXPECT_EQ(units(pass), (std::vector<std::string>{"diffuseMap", "normalMap", "metallicMap", "occlusionMap",
                                                         "envMap", "emissionMap"}));
        EXPECT_EQ(rock->getOrigin(), "Materials/Rock.material") << "linked to its file";
    }
    {
        SCOPED_TRACE("kind 0, standard forward");
        ASSERT_TRUE(MaterialTemplates::createMaterial("Lit", "", 0));
        Ogre::MaterialPtr lit = readBack("Lit.material");
        ASSERT_TRUE(lit);
        ASSERT_EQ(lit->getNumTechniques(), 1u);
        const Ogre::Technique* technique = lit->getTechnique(0);
        EXPECT_EQ(technique->getName(), "Forward");
        EXPECT_EQ(technique->getSchemeName(), Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
        // The forward kind splits its work: a first pass that runs once, and a second that repeats
        // for each light and adds to what is already drawn.
        ASSERT_EQ(technique->getNumPasses(), 2u);
        const Ogre::Pass* diffuse = technique->getPass(0);
        EXPECT_EQ(diffuse->getName(), "diffuse");
        EXPECT_FALSE(diffuse->getLightingEnabled());
        EXPECT_FALSE(diffuse->getIteratePerLight());
        EXPECT_EQ(diffuse->getVertexProgramName(), "Shaders/Diffuse.glslv");
        EXPECT_EQ(diffuse->getFragmentProgramName(), "Shaders/Diffuse.glslf");
        EXPECT_EQ(defines(diffuse), (std::vector<std::string>{"CUTOUT off", "HAS_DIFFUSE on"}));
        EXPECT_EQ(units(diffuse), std::vector<std::string>{"diffuseMap"});
        const Ogre::Pass* lighting = technique->getPass(1);
        EXPECT_EQ(lighting->getName(), "lighting");
        EXPECT_FALSE(lighting->getLightingEnabled());
        EXPECT_TRUE(lighting->getIteratePerLight());
        EXPECT_FALSE(lighting->getRunOnlyForOneLightType()) << "lights of every type";
        // One plus one blending makes each light's result add to the frame. With the default
        // replace blending, the last light drawn would overwrite the others and the diffuse pass.
        EXPECT_EQ(lighting->getSourceBlendFactor(), Ogre::SBF_ONE);
        EXPECT_EQ(lighting->getDestBlendFactor(), Ogre::SBF_ONE);
        EXPECT_EQ(defines(lighting), (std::vector<std::string>{"CUTOUT off", "RECEIVE_SHADOWS on", "HAS_DIFFUSE on",
                                                               "HAS_NORMAL off"}));
        EXPECT_EQ(lighting->getVertexProgramName(), "Shaders/BumpedSpecular.glslv");
        EXPECT_EQ(lighting->getFragmentProgramName(), "Shaders/BumpedSpecular.glslf");
        EXPECT_EQ(units(lighting), (std::vector<std::string>{"diffuseMap", "normalMap"}));
        // Here the samplers are typed sampler2D, where the deferred kind uses int. Unit 0 is
        // diffuseMap in both passes and unit 1 is normalMap in the lighting pass, so one shared
        // set of numbers serves both.
        EXPECT_EQ(sharedParameters(lit),
                  (std::vector<std::string>{"diffuseColor vec4 1.000000 1.000000 1.000000 1.000000",
                                            "diffuseMap sampler2D 0", "normalMap sampler2D 1",
                                            "shininess float 20.000000", "cutoutValue float 0.350000"}));
    }
    // The two empty kinds differ in technique name, scheme and the lighting flag, so one loop
    // checks both. The forward one leaves lighting on and the deferred one turns it off; neither
    // has programs, defines, units or shared parameters.
    const struct
    {
        const char* name;
        int kind;
        const char* techniqueName;
        const char* scheme;
        bool lighting;
    } empties[] = {{"EmptyForward", 2, "Forward", "Default", true}, {"EmptyDeferred", 3, "Deferred", "Deferred", false}};
    for (const auto& empty : empties)
    {
        SCOPED_TRACE(empty.name);
        ASSERT_TRUE(MaterialTemplates::createMaterial(empty.name, "Materials/", empty.kind));
        Ogre::MaterialPtr material = readBack(std::string("Materials/") + empty.name + ".material");
        ASSERT_TRUE(material);
        ASSERT_EQ(material->getNumTechniques(), 1u);
        EXPECT_EQ(material->getTechnique(0)->getName(), empty.techniqueName);
        EXPECT_EQ(material->getTechnique(0)->getSchemeName(), empty.scheme);
        ASSERT_EQ(material->getTechnique(0)->getNumPasses(), 1u);
        const Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        EXPECT_EQ(pass->getName(), "main");
        EXPECT_EQ(pass->getLightingEnabled(), empty.lighting);
        EXPECT_FALSE(pass->hasVertexProgram());
        EXPECT_TRUE(defines(pass).empty());
        EXPECT_EQ(pass->getNumTextureUnitStates(), 0u);
        EXPECT_TRUE(sharedParameters(material).empty());
    }
    // The message after the check is evaluated only on failure, so front() is never called on an
    // empty list.
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
}

// Three ways to fall short of a saved material. A taken name and an unknown kind return null and
// leave files and materials as they were, while a failed write still returns the material. A
// caller therefore has to look at the origin, not just the pointer, to know whether a file exists.
TEST_F(MaterialTemplatesTest, aTakenNameOrAnUnknownKindWritesNothingAndAnUnwritableFileLeavesTheMaterialUnlinked)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    ASSERT_TRUE(MaterialTemplates::createMaterial("Rock", "Materials/", 1));
    const std::string path = engine.assetsPath + "Materials/Rock.material";
    // The second call asks for kind 2, whose technique is named Forward, so an overwrite would
    // show both in the file text and in the technique name checked below.
    const std::string first = readWholeFile(path);
    EXPECT_FALSE(MaterialTemplates::createMaterial("Rock", "Materials/", 2)) << "the name is registered";
    EXPECT_EQ(readWholeFile(path), first);
    EXPECT_EQ(materials.getByName("Materials/Rock.material", "Assets")->getTechnique(0)->getName(), "Deferred");

    // The values just outside the valid range of 0 to 3.
    for (const int kind : {-1, 4})
    {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(MaterialTemplates::createMaterial("Odd", "Materials/", kind));
        EXPECT_FALSE(materials.resourceExists("Materials/Odd.material", "Assets")) << "no empty material is left";
        EXPECT_FALSE(std::filesystem::exists(engine.assetsPath + "Materials/Odd.material"));
    }

    // A folder that is not there: the material is built but has no file and no origin for the caller to find.
    Ogre::MaterialPtr lost = MaterialTemplates::createMaterial("Lost", "NoSuchFolder/", 3);
    ASSERT_TRUE(lost);
    EXPECT_TRUE(materials.resourceExists("NoSuchFolder/Lost.material", "Assets"));
    EXPECT_FALSE(std::filesystem::exists(engine.assetsPath + "NoSuchFolder/Lost.material"));
    // The empty origin is what tells this material from a saved one, whose origin is its file
    // name.
    EXPECT_EQ(lost->getOrigin(), "");
}

// Renders the same pixel twice, without and with a light, so the gain can come only from the
// light. The programs are inspected after rendering, when they have been put to use.
TEST_F(MaterialTemplatesTest, aStandardForwardMaterialCompilesWithoutErrorsAndLightsABoxInTheDefaultScheme)
{
    LogCapture log;
    DeferredTestScene scene(160, 120, DeferredTestScene::Pipeline::Forward);
    // Without this, ambient light could brighten the first picture and blur the comparison.
    engine.sceneManager->setAmbientLight(Ogre::ColourValue::Black);
    Ogre::MaterialPtr material = MaterialTemplates::createMaterial("Lit", "", 0);
    ASSERT_TRUE(material);
    // The centre box takes it as the editor gives an entity its material: define variants and bound uniforms.
    auto* box = static_cast<Ogre::Entity*>(scene.centreBox->getAttachedObject(0));
    box->setMaterial(material);
    engine.setupEntityMaterials(box);
    // The pixel where a point on the box's top face lands; both brightness readings use it.
    const Ogre::Vector2 top = scene.project(Ogre::Vector3(0, 100, 0));

    scene.render();
    const float dark = scene.brightness(int(top.x), int(top.y));
    EXPECT_LT(dark, 0.15f) << "no light, no ambient light: the box is dark";

    // Straight above the measured point, 300 units higher, so the light strikes the top face head
    // on.
    scene.addPointLight(Ogre::Vector3(0, 400, 0), 2000.0f);
    scene.render();
    // The picture is saved before the brightness check, so it is there to look at when that check
    // fails.
    std::filesystem::create_directories(ORVIK_BUILD_DIR "tests/Screenshots");
    scene.savePng(ORVIK_BUILD_DIR "tests/Screenshots/material-standard-forward-lit.png");
    // Relative to the dark reading: a reading of 0.1 without the light demands more than 0.5 with
    // it.
    EXPECT_GT(scene.brightness(int(top.x), int(top.y)), dark + 0.4f)
        << "the lighting pass adds the light above to the top face";
    // Goes through the material the box really shows, which set-up may have replaced with a
    // variant, and not through the one createMaterial returned.
    for (Ogre::Technique* technique : box->getSubEntity(0)->getMaterial()->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
        {
            SCOPED_TRACE(pass->getName());
            // Fatal, because the loop below dereferences both programs.
            ASSERT_TRUE(pass->hasVertexProgram() && pass->hasFragmentProgram());
            for (const Ogre::GpuProgramPtr& program : {pass->getVertexProgram(), pass->getFragmentProgram()})
            {
                EXPECT_TRUE(program->isLoaded()) << program->getName();
                EXPECT_FALSE(program->hasCompileError()) << program->getName();
            }
        }
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
}
