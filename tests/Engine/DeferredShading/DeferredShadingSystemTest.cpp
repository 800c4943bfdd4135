// The deferred shading system under the real engine: shadow settings from the project, cascade splits, the
// programs, materials and compositors it builds, viewports it turns deferred, and the material scheme handlers.
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DLight.h"
#include "Engine/DeferredShading/DeferredLightCompositionPass.h"
#include "Engine/DeferredShading/DeferredLightRenderOperation.h"
#include "Engine/DeferredShading/LightMaterialGenerator.h"
#include "Engine/DeferredShading/StableCSMShadowCameraSetup.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <Ogre.h>
#include <OgreCompositionPass.h>
#include <OgreCompositionTargetPass.h>
#include <OgreCompositionTechnique.h>
#include <OgreCompositorChain.h>
#include <OgreCompositorManager.h>
#include <OgreHardwarePixelBuffer.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Records the warnings and errors of OGRE's log.
struct LogRecorder : Ogre::LogListener
{
    // Registers for exactly as long as the object lives. OGRE's log keeps a plain pointer to its
    // listeners, so the destructor must unregister, and a recorder has to be created after the
    // host has started and go out of scope before the log manager does.
    LogRecorder() { Ogre::LogManager::getSingleton().getDefaultLog()->addListener(this); }
    ~LogRecorder() override { Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(this); }
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        // OGRE's message levels rise with severity, so this comparison keeps warnings and critical
        // messages and drops the normal and trivial chatter.
        if (level >= Ogre::LML_WARNING)
            lines.push_back(message);
    }
    // Both fragments must occur in the same message. A name in one line and the detail in another
    // do not count, which is how the tests check that a warning says what it is about.
    bool containsLineWith(const std::string& first, const std::string& second) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line)
                           { return line.find(first) != std::string::npos && line.find(second) != std::string::npos; });
    }
    std::vector<std::string> lines;
};

// These settings are static members, so values that one test sets would still be there for the
// next. The numbers here are also the start values that the first test expects when the project
// has no settings file.
void resetShadowSettings()
{
    DeferredShadingSystem::shadowsEnabled = true;
    DeferredShadingSystem::directionalShadowResolution = 1024;
    DeferredShadingSystem::spotShadowResolution = 1024;
    DeferredShadingSystem::pointShadowResolution = 512;
    DeferredShadingSystem::shadowCascadesCount = 4;
    DeferredShadingSystem::shadowSamplesCount = 4;
    DeferredShadingSystem::shadowCascadesBlending = true;
}

// Compares the splits of the shared camera setup with the expected boundaries. N cascades need N +
// 1 points, so five points mean four cascades. The size is asserted before the loop because the
// loop indexes both vectors. A failed ASSERT leaves this helper but not the test that called it.
void expectSplits(const std::vector<float>& expected)
{
    const StableCSMShadowCameraSetup* setup = DeferredShadingSystem::stableCsmShadowCameraSetup;
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->splitPoints.size(), expected.size());
    EXPECT_EQ(setup->cascadeCount, expected.size() - 1);
    // The expected values are rounded to two decimals, hence the tolerance of 0.01.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(setup->splitPoints[i], expected[i], 0.01f) << "split point " << i;
}

const std::vector<float> FOUR_CASCADE_SPLITS = {0.0f, 50.0f, 334.83f, 1236.31f, 5000.0f};

// Starts a real engine on an empty temporary project for each test and owns at most one shading
// system. A test picks how much to set up: the constructor alone for settings and splits,
// createResources on top of it for programs, materials and compositors, or createFullSystem when
// viewports or material schemes are involved.
class DeferredShadingSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before the engine starts, so nothing that runs during start-up sees values left by
        // an earlier test. If the host fails to start, the fatal assertion keeps the test body
        // from running, while TearDown still runs and finds a null system.
        resetShadowSettings();
        ASSERT_TRUE(host.start()) << host.error;
    }
    // The system has to go while the engine is still up, because its destructor takes compositor
    // chains and handlers out of OGRE. TearDown runs before the fixture's members, and with them
    // the host, are destroyed.
    void TearDown() override { destroySystem(); }

    // Needs a started host, since it passes on the engine's scene manager. The pointer is simply
    // overwritten, so a test that wants a second system calls destroySystem first.
    DeferredShadingSystem* createSystem()
    {
        system = new DeferredShadingSystem(engine.sceneManager);
        return system;
    }
    // The whole set-up that the engine's resource set-up runs.
    DeferredShadingSystem* createFullSystem()
    {
        createSystem();
        system->createResources();
        system->registerSchemeHandlers();
        return system;
    }
    void destroySystem()
    {
        // Deleting null does nothing and the pointer is cleared afterwards, so a test may destroy
        // the system itself and TearDown can still call this.
        delete system;
        system = nullptr;
    }
    // Must run before createSystem: the tests expect the values from the file directly after
    // construction.
    void writeSettings(const ProjectSettings& settings) { settings.save(project.filePath("Settings/Main.settings")); }

    // The order of these members matters. The host is built from the folder's path, so the folder
    // comes first, and because destruction runs backwards the folder outlives the host that uses
    // it.
    TempFolder project{"deferred-system"};
    EngineTestHost host{project.path()};
    DeferredShadingSystem* system = nullptr;
};

// ---- Shadow settings and cascade splits ----------------------------------------------------------------------

TEST_F(DeferredShadingSystemTest, withoutProjectSettingsTheShadowSettingsKeepTheirStartValues)
{
    // Sets a technique other than none beforehand, so that the last check of this test shows the
    // constructor switching it off and not merely OGRE's default.
    engine.sceneManager->setShadowTechnique(Ogre::SHADOWTYPE_TEXTURE_MODULATIVE);
    createSystem();
    EXPECT_TRUE(DeferredShadingSystem::shadowsEnabled);
    EXPECT_EQ(DeferredShadingSystem::directionalShadowResolution, 1024);
    EXPECT_EQ(DeferredShadingSystem::spotShadowResolution, 1024);
    EXPECT_EQ(DeferredShadingSystem::pointShadowResolution, 512);
    EXPECT_EQ(DeferredShadingSystem::shadowCascadesCount, 4);
    EXPECT_EQ(DeferredShadingSystem::shadowSamplesCount, 4);
    EXPECT_TRUE(DeferredShadingSystem::shadowCascadesBlending);
    expectSplits(FOUR_CASCADE_SPLITS);
    EXPECT_FLOAT_EQ(DeferredShadingSystem::stableCsmShadowCameraSetup->splitOverlap, 1.0f);
    // Compares the pointers: the camera setup has to write into the very parameter block that the
    // system exposes.
    EXPECT_EQ(DeferredShadingSystem::stableCsmShadowCameraSetup->params, DeferredShadingSystem::cascadeShadowParams);
    EXPECT_NE(DeferredShadingSystem::defaultShadowCameraSetup, nullptr);
    // OGRE's own shadows stay off: the light pass draws them.
    EXPECT_EQ(engine.sceneManager->getShadowTechnique(), Ogre::SHADOWTYPE_NONE);
}

TEST_F(DeferredShadingSystemTest, theSevenShadowSettingsAreCopiedFromTheProjectSettings)
{
    // Every value differs from the start value set in SetUp, and the three resolutions differ from
    // one another, so a setting that is not copied or is mixed up with its neighbour shows.
    ProjectSettings settings;
    settings.shadowsEnabled = false;
    settings.directionalShadowResolution = 2048;
    settings.spotShadowResolution = 256;
    settings.pointShadowResolution = 128;
    settings.cascadesCount = 3;
    settings.samplesCount = 2;
    settings.cascadesBlending = false;
    writeSettings(settings);

    createSystem();
    EXPECT_FALSE(DeferredShadingSystem::shadowsEnabled);
    EXPECT_EQ(DeferredShadingSystem::directionalShadowResolution, 2048);
    EXPECT_EQ(DeferredShadingSystem::spotShadowResolution, 256);
    EXPECT_EQ(DeferredShadingSystem::pointShadowResolution, 128);
    EXPECT_EQ(DeferredShadingSystem::shadowCascadesCount, 3);
    EXPECT_EQ(DeferredShadingSystem::shadowSamplesCount, 2);
    EXPECT_FALSE(DeferredShadingSystem::shadowCascadesBlending);
    // With three cascades one point lies between 50 and 5000. The logarithmic middle is 500 and
    // the even one 2525, so 0.93 * 500 + 0.07 * 2525 = 641.75.
    expectSplits({0.0f, 50.0f, 641.75f, 5000.0f});
}

TEST_F(DeferredShadingSystemTest, aCascadeCountOutsideTwoToFourInTheSettingsIsClampedWithAWarning)
{
    struct Case
    {
        int inFile;
        int used;
    };
    // Pairs of the count in the file and the count in use. Values below 2 become 2 and values
    // above 4 become 4; the last two rows sit on the limits and must pass unchanged.
    const Case cases[] = {{1, 2}, {0, 2}, {-3, 2}, {5, 4}, {40, 4}, {2, 2}, {4, 4}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.inFile);
        ProjectSettings settings;
        settings.cascadesCount = test.inFile;
        writeSettings(settings);
        // A new recorder for each case, created before the system, catches the warning from the
        // constructor and holds no lines from the case before.
        LogRecorder log;
        ASSERT_NO_THROW(createSystem());
        EXPECT_EQ(DeferredShadingSystem::shadowCascadesCount, test.used);
        EXPECT_EQ(DeferredShadingSystem::stableCsmShadowCameraSetup->splitPoints.size(), size_t(test.used + 1));
        // Checks both directions at once: a clamped count must be logged with the number from the
        // file, such as "40 shadow cascades", and a count within the range must not be logged at
        // all.
        EXPECT_EQ(log.containsLineWith("DeferredShadingSystem", std::to_string(test.inFile) + " shadow cascades"),
                  test.inFile != test.used);
        // The next round rewrites the settings file and needs a new system to read it.
        destroySystem();
    }
}

TEST_F(DeferredShadingSystemTest, updateCascadeSplitsFollowsTheCascadeCount)
{
    createSystem();
    // Writing the static count does not move the splits by itself; updateCascadeSplits recomputes
    // them from it.
    DeferredShadingSystem::shadowCascadesCount = 2;
    system->updateCascadeSplits();
    // With two cascades nothing is left to divide: the first ends at 50 and the second takes the
    // rest.
    expectSplits({0.0f, 50.0f, 5000.0f});
    DeferredShadingSystem::shadowCascadesCount = 3;
    system->updateCascadeSplits();
    expectSplits({0.0f, 50.0f, 641.75f, 5000.0f});
    // Out of range: clamped, and every reader of the count sees the clamped value.
    DeferredShadingSystem::shadowCascadesCount = 9;
    ASSERT_NO_THROW(system->updateCascadeSplits());
    EXPECT_EQ(DeferredShadingSystem::shadowCascadesCount, 4);
    expectSplits(FOUR_CASCADE_SPLITS);
    EXPECT_FLOAT_EQ(DeferredShadingSystem::stableCsmShadowCameraSetup->splitOverlap, 1.0f);
}

// ---- Programs, materials and compositors ----------------------------------------------------------------------

Ogre::HighLevelGpuProgramPtr programNamed(const std::string& name)
{
    return Ogre::HighLevelGpuProgramManager::getSingleton().getByName(name, "Assets");
}

// Tells which texture unit a sampler is bound to. GLSL treats a sampler uniform as an integer that
// holds the unit number, so the answer lies among the integer constants of the program's default
// parameters.
int samplerUnit(const Ogre::HighLevelGpuProgramPtr& program, const std::string& sampler)
{
    Ogre::GpuProgramParametersSharedPtr parameters = program->getDefaultParameters();
    const Ogre::GpuConstantDefinition* definition = parameters->_findNamedConstantDefinition(sampler);
    // The lookup finds nothing when the program has no uniform of that name. Units start at 0, so
    // -1 cannot be mistaken for a real binding and the comparison in the test fails.
    if (!definition)
        return -1;
    return *parameters->getIntPointer(definition->physicalIndex);
}

// True when the named constant is filled in by OGRE from the given source. A constant that is
// missing or set by hand has no entry, so the null check has to come first.
bool hasAuto(const Ogre::HighLevelGpuProgramPtr& program, const std::string& name,
             Ogre::GpuProgramParameters::AutoConstantType type)
{
    const Ogre::GpuProgramParameters::AutoConstantEntry* entry =
        program->getDefaultParameters()->findAutoConstantEntry(name);
    return entry && entry->paramType == type;
}

TEST_F(DeferredShadingSystemTest, everyProgramCompilesOnThisGLWithItsBindings)
{
    // Camera, viewport and scheme handlers play no part here, so the handlers are not registered.
    createSystem()->createResources();
    using Auto = Ogre::GpuProgramParameters;
    const char* names[] = {"DeferredShading/post/Ambient_vs",  "DeferredShading/post/Ambient_ps",
                           "DeferredShading/post/Standard_vs", "DeferredShading/post/Standard_ps",
                           "DeferredShading/Shadows/CasterVP", "DeferredShading/Shadows/CasterFP"};
    for (const char* name : names)
    {
        Ogre::HighLevelGpuProgramPtr program = programNamed(name);
        ASSERT_TRUE(program) << name;
        EXPECT_EQ(program->getLanguage(), "glsl") << name;
        // Creating a program does not compile it yet; loading does. Without this call the compile
        // error flag below would say nothing about the source.
        program->load();
        EXPECT_TRUE(program->isLoaded()) << name;
        EXPECT_FALSE(program->hasCompileError()) << name;
    }
    EXPECT_EQ(programNamed("DeferredShading/post/Ambient_vs")->getType(), Ogre::GPT_VERTEX_PROGRAM);
    EXPECT_EQ(programNamed("DeferredShading/post/Standard_ps")->getType(), Ogre::GPT_FRAGMENT_PROGRAM);

    // The sampler numbers do not follow the units. The ambient material puts G-buffer target n on
    // unit n, so Tex2 on unit 7 reads target 7, and Tex3 and Tex4 read targets 5 and 6. Changing
    // the order of the units in the material means changing these bindings too.
    Ogre::HighLevelGpuProgramPtr ambient = programNamed("DeferredShading/post/Ambient_ps");
    const std::pair<const char*, int> ambientUnits[] = {
        {"Tex0", 0}, {"Tex1", 1}, {"Tex2", 7}, {"Tex3", 5}, {"Tex4", 6}};
    for (const auto& unit : ambientUnits)
        EXPECT_EQ(samplerUnit(ambient, unit.first), unit.second) << unit.first;
    EXPECT_TRUE(hasAuto(ambient, "ambientColor", Auto::ACT_AMBIENT_LIGHT_COLOUR));
    EXPECT_TRUE(hasAuto(ambient, "proj", Auto::ACT_PROJECTION_MATRIX));
    EXPECT_TRUE(hasAuto(ambient, "farClipDistance", Auto::ACT_FAR_CLIP_DISTANCE));
    // OGRE supplies a sign here that tells whether the current target needs its picture turned
    // upside down, which differs between a window and a render texture under OpenGL.
    EXPECT_TRUE(hasAuto(programNamed("DeferredShading/post/Ambient_vs"), "flip", Auto::ACT_RENDER_TARGET_FLIPPING));
    EXPECT_TRUE(
        hasAuto(programNamed("DeferredShading/post/Standard_vs"), "worldViewProj", Auto::ACT_WORLDVIEWPROJ_MATRIX));
    Ogre::HighLevelGpuProgramPtr casterVertex = programNamed("DeferredShading/Shadows/CasterVP");
    EXPECT_TRUE(hasAuto(casterVertex, "texelOffsets", Auto::ACT_TEXEL_OFFSETS));
    EXPECT_TRUE(hasAuto(casterVertex, "cWorldViewProj", Auto::ACT_WORLDVIEWPROJ_MATRIX));
    EXPECT_TRUE(hasAuto(casterVertex, "cWorldView", Auto::ACT_WORLDVIEW_MATRIX));
    EXPECT_TRUE(hasAuto(programNamed("DeferredShading/Shadows/CasterFP"), "cFarDistance", Auto::ACT_FAR_CLIP_DISTANCE));
    EXPECT_EQ(samplerUnit(programNamed("DeferredShading/Shadows/CasterFP"), "diffuseTexture"), 0);
}

// Checks that units 0 to 7 of a pass read G-buffer targets 0 to 7 in that order. With named set,
// the unit names count from one, so unit 0 is called GBuffer1 and unit 7 GBuffer8.
void expectGBufferUnits(const Ogre::Pass* pass, bool named)
{
    // At least eight and not exactly eight, because the shadow variants carry a shadow map as a
    // ninth unit.
    ASSERT_GE(pass->getNumTextureUnitStates(), 8u);
    for (unsigned short target = 0; target < 8; ++target)
    {
        SCOPED_TRACE(target);
        const Ogre::TextureUnitState* unit = pass->getTextureUnitState(target);
        // The unit refers to a texture of another compositor by compositor name, texture name and
        // target index. OGRE resolves it when the compositor chain is set up, so all three must
        // match the definition in the G-buffer compositor.
        EXPECT_EQ(unit->getContentType(), Ogre::TextureUnitState::CONTENT_COMPOSITOR);
        EXPECT_EQ(unit->getReferencedCompositorName(), "DeferredShading/GBuffer");
        EXPECT_EQ(unit->getReferencedTextureName(), "mrt_output");
        EXPECT_EQ(unit->getReferencedMRTIndex(), target);
        EXPECT_EQ(unit->getTextureAddressingMode().u, Ogre::TAM_CLAMP);
        // Point filtering without mipmaps returns the texel itself. Blending neighbours would mix
        // the data of different surfaces at an edge.
        EXPECT_EQ(unit->getTextureFiltering(Ogre::FT_MIN), Ogre::FO_POINT);
        EXPECT_EQ(unit->getTextureFiltering(Ogre::FT_MIP), Ogre::FO_NONE);
        // OGRE names an unnamed unit by its index.
        EXPECT_EQ(unit->getName(), named ? "GBuffer" + std::to_string(target + 1) : std::to_string(target));
    }
}

TEST_F(DeferredShadingSystemTest, createResourcesMakesTheSevenNamedMaterials)
{
    createSystem()->createResources();
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // Pairs each member with its registered name. The loop checks that the manager returns the
    // same object for that name, so a lookup by name and the member cannot drift apart.
    const std::pair<Ogre::MaterialPtr, const char*> members[] = {
        {system->ambientLightMaterial, "DeferredShading/AmbientLight"},
        {system->lightGeometryMaterial, "DeferredShading/LightMaterial/Geometry"},
        {system->lightGeometryShadowMaterial, "DeferredShading/LightMaterial/GeometryShadow"},
        {system->lightQuadMaterial, "DeferredShading/LightMaterial/Quad"},
        {system->lightQuadShadowMaterial, "DeferredShading/LightMaterial/QuadShadow"},
        {system->simpleQuadMaterial, "DeferredShading/Post/SimpleQuad"},
        {system->shadowCasterMaterial, "DeferredShading/Shadows/Caster"}};
    for (const auto& member : members)
    {
        ASSERT_TRUE(member.first) << member.second;
        EXPECT_EQ(member.first->getName(), member.second);
        EXPECT_EQ(member.first->getGroup(), "Assets");
        EXPECT_EQ(materials.getByName(member.second, "Assets"), member.first);
        // Asserted because the checks below take technique 0 and pass 0 without looking.
        ASSERT_EQ(member.first->getNumTechniques(), 1u) << member.second;
        EXPECT_EQ(member.first->getTechnique(0)->getNumPasses(), 1u) << member.second;
    }

    const Ogre::Pass* ambient = system->ambientLightMaterial->getTechnique(0)->getPass(0);
    EXPECT_FALSE(ambient->getLightingEnabled());
    // The ambient pass writes depth, while the light materials further down leave the depth buffer
    // as they find it.
    EXPECT_TRUE(ambient->getDepthWriteEnabled());
    EXPECT_TRUE(ambient->getDepthCheckEnabled());
    EXPECT_EQ(ambient->getVertexProgramName(), "DeferredShading/post/Ambient_vs");
    EXPECT_EQ(ambient->getFragmentProgramName(), "DeferredShading/post/Ambient_ps");
    EXPECT_EQ(ambient->getNumTextureUnitStates(), 8u);
    expectGBufferUnits(ambient, false);

    const Ogre::Technique* geometryTechnique = system->lightGeometryMaterial->getTechnique(0);
    EXPECT_EQ(geometryTechnique->getName(), "DeferredTechnique");
    const Ogre::Pass* geometry = geometryTechnique->getPass(0);
    EXPECT_EQ(geometry->getName(), "DeferredPass");
    // One plus one adds the light to what is already in the target: 0.2 on screen and 0.3 from a
    // light give 0.5. This is what lets several lights be drawn over one another in sequence.
    EXPECT_EQ(geometry->getSourceBlendFactor(), Ogre::SBF_ONE);
    EXPECT_EQ(geometry->getDestBlendFactor(), Ogre::SBF_ONE);
    EXPECT_FALSE(geometry->getLightingEnabled());
    EXPECT_FALSE(geometry->getDepthWriteEnabled());
    EXPECT_TRUE(geometry->getDepthCheckEnabled());
    // The template comes without programs. They belong to the material of a light volume, which
    // has a fragment program once it has been rendered, as the shadow texture tests below check.
    EXPECT_FALSE(geometry->hasVertexProgram());
    EXPECT_FALSE(geometry->hasFragmentProgram());
    EXPECT_EQ(geometry->getNumTextureUnitStates(), 8u);
    expectGBufferUnits(geometry, true);

    struct Copy
    {
        Ogre::MaterialPtr material;
        bool shadowMap;
        bool depthCheck;
    };
    // How the other three differ from the geometry material: the shadow variants gain a shadow map
    // unit, and the quad variants drop the depth check.
    const Copy copies[] = {{system->lightGeometryShadowMaterial, true, true},
                           {system->lightQuadMaterial, false, false},
                           {system->lightQuadShadowMaterial, true, false}};
    for (const Copy& copy : copies)
    {
        SCOPED_TRACE(copy.material->getName());
        const Ogre::Technique* technique = copy.material->getTechnique(0);
        EXPECT_EQ(technique->getName(), "DeferredTechnique");
        const Ogre::Pass* pass = technique->getPass(0);
        EXPECT_EQ(pass->getName(), "DeferredPass");
        EXPECT_EQ(pass->getDepthCheckEnabled(), copy.depthCheck);
        EXPECT_FALSE(pass->getDepthWriteEnabled());
        EXPECT_EQ(pass->getDestBlendFactor(), Ogre::SBF_ONE);
        expectGBufferUnits(pass, true);
        // Guards the access to unit 8 below: eight G-buffer units take 0 to 7, so the shadow map
        // is the ninth. Programs that bind samplers by unit number depend on it coming last.
        ASSERT_EQ(pass->getNumTextureUnitStates(), copy.shadowMap ? 9u : 8u);
        if (copy.shadowMap)
        {
            EXPECT_EQ(pass->getTextureUnitState(8)->getName(), "ShadowMap");
            EXPECT_EQ(pass->getTextureUnitState(8)->getContentType(), Ogre::TextureUnitState::CONTENT_SHADOW);
        }
    }

    const Ogre::Pass* simpleQuad = system->simpleQuadMaterial->getTechnique(0)->getPass(0);
    EXPECT_FALSE(simpleQuad->getDepthCheckEnabled());
    EXPECT_FALSE(simpleQuad->getDepthWriteEnabled());
    ASSERT_EQ(simpleQuad->getNumTextureUnitStates(), 1u);
    EXPECT_EQ(simpleQuad->getTextureUnitState(0)->getTextureName(), "white.bmp");
    EXPECT_EQ(simpleQuad->getTextureUnitState(0)->getTextureFiltering(Ogre::FT_MAG), Ogre::FO_POINT);

    const Ogre::Pass* caster = system->shadowCasterMaterial->getTechnique(0)->getPass(0);
    EXPECT_FALSE(caster->getLightingEnabled());
    // Depth check and depth write together make the nearest caster win, whatever order the casters
    // are drawn in.
    EXPECT_TRUE(caster->getDepthCheckEnabled());
    EXPECT_TRUE(caster->getDepthWriteEnabled());
    EXPECT_EQ(caster->getVertexProgramName(), "DeferredShading/Shadows/CasterVP");
    EXPECT_EQ(caster->getFragmentProgramName(), "DeferredShading/Shadows/CasterFP");
}

TEST_F(DeferredShadingSystemTest, createResourcesMakesTheGBufferAndLightingCompositors)
{
    createSystem()->createResources();
    Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();

    Ogre::CompositorPtr gbuffer = compositors.getByName("DeferredShading/GBuffer", "Assets");
    ASSERT_TRUE(gbuffer);
    ASSERT_EQ(gbuffer->getNumTechniques(), 1u);
    Ogre::CompositionTechnique* gbufferTechnique = gbuffer->getTechnique(0);
    const Ogre::CompositionTechnique::TextureDefinition* output = gbufferTechnique->getTextureDefinition("mrt_output");
    ASSERT_NE(output, nullptr);
    // A size of zero with a factor of one means the full size of the viewport, so the texture
    // follows the viewport and not a fixed resolution.
    EXPECT_EQ(output->width, 0u);
    EXPECT_EQ(output->height, 0u);
    EXPECT_FLOAT_EQ(output->widthFactor, 1.0f);
    EXPECT_FLOAT_EQ(output->heightFactor, 1.0f);
    // Eight formats make this one output with eight targets, the ones that the material units
    // address as indices 0 to 7.
    EXPECT_EQ(output->formatList, Ogre::PixelFormatList(8, Ogre::PF_FLOAT16_RGBA));
    // Chain scope makes the texture visible to other compositors in the same chain. The lighting
    // compositor's materials read it by name, which a texture local to the G-buffer compositor
    // would not allow.
    EXPECT_EQ(output->scope, Ogre::CompositionTechnique::TS_CHAIN);
    EXPECT_FALSE(output->hwGammaWrite);
    EXPECT_FALSE(output->pooled);
    ASSERT_EQ(gbufferTechnique->getTargetPasses().size(), 1u);
    const Ogre::CompositionTargetPass* target = gbufferTechnique->getTargetPasses()[0];
    EXPECT_EQ(target->getOutputName(), "mrt_output");
    EXPECT_EQ(target->getInputMode(), Ogre::CompositionTargetPass::IM_NONE);
    EXPECT_FALSE(target->getShadowsEnabled());
    // While this target is drawn OGRE looks for techniques of the Deferred scheme, and a material
    // without one goes to the scheme handlers that registerSchemeHandlers installs.
    EXPECT_EQ(target->getMaterialScheme(), "Deferred");
    ASSERT_EQ(target->getPasses().size(), 2u);
    const Ogre::CompositionPass* clear = target->getPasses()[0];
    EXPECT_EQ(clear->getType(), Ogre::CompositionPass::PT_CLEAR);
    // Alpha is zero as well, so a pixel that no object covers holds zeros in all the targets.
    EXPECT_EQ(clear->getClearColour(), Ogre::ColourValue(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(clear->getClearBuffers(), Ogre::uint32(Ogre::FBT_COLOUR | Ogre::FBT_DEPTH));
    const Ogre::CompositionPass* scene = target->getPasses()[1];
    EXPECT_EQ(scene->getType(), Ogre::CompositionPass::PT_RENDERSCENE);
    EXPECT_EQ(scene->getFirstRenderQueue(), 10);
    EXPECT_EQ(scene->getLastRenderQueue(), 79);

    Ogre::CompositorPtr lit = compositors.getByName("DeferredShading/ShowLit", "Assets");
    ASSERT_TRUE(lit);
    ASSERT_EQ(lit->getNumTechniques(), 1u);
    const Ogre::CompositionTargetPass* lighting = lit->getTechnique(0)->getOutputTargetPass();
    EXPECT_EQ(lighting->getInputMode(), Ogre::CompositionTargetPass::IM_NONE);
    EXPECT_FALSE(lighting->getShadowsEnabled());
    // The order is part of the result: clear, early queues, lights, then the remaining queues on
    // top of the lit picture.
    const auto& passes = lighting->getPasses();
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[0]->getType(), Ogre::CompositionPass::PT_CLEAR);
    EXPECT_EQ(passes[0]->getClearColour(), Ogre::ColourValue(0.4f, 0.4f, 0.4f, 1.0f));
    struct ScenePass
    {
        size_t index;
        int first;
        int last;
    };
    // Queues 1 to 9 are drawn before the lights and 10 to 90 after them. Queues 10 to 79 therefore
    // pass through both the G-buffer and the second forward pass. An object with a deferred
    // technique alone is not drawn twice, because the handler answers the Default scheme with a
    // technique that has no passes.
    for (const ScenePass& forward : {ScenePass{1, 1, 9}, ScenePass{3, 10, 90}})
    {
        SCOPED_TRACE(forward.index);
        EXPECT_EQ(passes[forward.index]->getType(), Ogre::CompositionPass::PT_RENDERSCENE);
        EXPECT_EQ(passes[forward.index]->getMaterialScheme(), "Default");
        EXPECT_EQ(passes[forward.index]->getFirstRenderQueue(), forward.first);
        EXPECT_EQ(passes[forward.index]->getLastRenderQueue(), forward.last);
    }
    // The custom type is the name under which the light pass is registered with the compositor
    // manager; the two strings must agree.
    EXPECT_EQ(passes[2]->getType(), Ogre::CompositionPass::PT_RENDERCUSTOM);
    EXPECT_EQ(passes[2]->getCustomType(), "DeferredLight");
}

// ---- Viewports ----------------------------------------------------------------------------------------------

// A render texture with one viewport of an engine camera, whose pixels the test reads.
struct ViewTarget
{
    // OGRE wants texture and camera names to be unique, so give each view in a test its own name.
    // Both objects belong to OGRE's managers and are not released here.
    ViewTarget(const std::string& name, const Ogre::ColourValue& clearColour)
    {
        texture = Ogre::TextureManager::getSingleton().createManual(name, "Assets", Ogre::TEX_TYPE_2D, 32, 32, 0,
                                                                    Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
        target = texture->getBuffer()->getRenderTarget();
        // With automatic updates off, the target is drawn when centre asks for it and not as part
        // of the engine's frame.
        target->setAutoUpdated(false);
        // The clear colour is a member of the engine's own camera class, so the scene manager has
        // to hand out that class; with a plain OGRE camera the cast would give null.
        camera = dynamic_cast<EngineCamera*>(engine.sceneManager->createCamera(name + "/Camera"));
        camera->clearColor = clearColour;
        viewport = target->addViewport(camera);
        viewport->setOverlaysEnabled(false);
    }

    // Renders a new frame and returns the colour of its middle pixel. Some tests ignore the colour
    // and call this for the rendering, which is when compositor chains are compiled and light
    // volumes are made.
    Ogre::ColourValue centre()
    {
        target->update();
        std::vector<Ogre::uint8> pixels(32 * 32 * 4);
        texture->getBuffer()->blitToMemory(Ogre::PixelBox(32, 32, 1, Ogre::PF_BYTE_RGBA, pixels.data()));
        // Row 16, column 16 of a 32 pixel wide image with four bytes per pixel: (16 * 32 + 16) * 4
        // = 2112. The byte format fixes the order red, green, blue, alpha.
        const Ogre::uint8* pixel = &pixels[(16 * 32 + 16) * 4];
        return Ogre::ColourValue(pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f, pixel[3] / 255.0f);
    }

    Ogre::TexturePtr texture;
    Ogre::RenderTarget* target = nullptr;
    EngineCamera* camera = nullptr;
    Ogre::Viewport* viewport = nullptr;
};

// Eight bits per channel round a colour by up to about 0.002, well within the tolerance. Alpha is
// left out of the comparison.
void expectColour(const Ogre::ColourValue& actual, const Ogre::ColourValue& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 0.01f) << actual;
    EXPECT_NEAR(actual.g, expected.g, 0.01f) << actual;
    EXPECT_NEAR(actual.b, expected.b, 0.01f) << actual;
}

// Asking OGRE for a chain creates one where there is none, so a test that wants to know whether a
// chain exists must call hasCompositorChain before this.
std::vector<std::string> chainNames(Ogre::Viewport* viewport)
{
    std::vector<std::string> names;
    for (Ogre::CompositorInstance* instance :
         Ogre::CompositorManager::getSingleton().getCompositorChain(viewport)->getCompositorInstances())
        names.push_back(instance->getCompositor()->getName());
    return names;
}

TEST_F(DeferredShadingSystemTest, addViewportAttachesBothCompositorsAndRemoveAllViewportsDetachesEveryOne)
{
    createFullSystem();
    Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
    ViewTarget first("Test/First", Ogre::ColourValue(0.4f, 0.4f, 0.4f));
    ViewTarget second("Test/Second", Ogre::ColourValue(0.4f, 0.4f, 0.4f));

    system->addViewport(first.viewport);
    ASSERT_TRUE(compositors.hasCompositorChain(first.viewport));
    EXPECT_EQ(chainNames(first.viewport),
              (std::vector<std::string>{"DeferredShading/GBuffer", "DeferredShading/ShowLit"}));
    const auto& chain = compositors.getCompositorChain(first.viewport)->getCompositorInstances();
    EXPECT_TRUE(chain[0]->getEnabled());
    EXPECT_TRUE(chain[1]->getEnabled());
    // The system's own list must hold the same instances in the same order, since it is what the
    // system knows of a viewport's compositors.
    EXPECT_EQ(system->viewports[first.viewport], chain);

    // Twice: a second pair, in the chain and in the list.
    system->addViewport(first.viewport);
    EXPECT_EQ(chainNames(first.viewport),
              (std::vector<std::string>{"DeferredShading/GBuffer", "DeferredShading/ShowLit", "DeferredShading/GBuffer",
                                        "DeferredShading/ShowLit"}));
    EXPECT_EQ(system->viewports[first.viewport].size(), 4u);

    system->addViewport(second.viewport);
    // The light operations are made when a chain is compiled, which happens on rendering. Three
    // lighting instances are attached by now, two to the first viewport and one to the second, yet
    // two operations result.
    first.centre();
    second.centre();
    // One light operation per compiled lighting instance; OGRE compiles only the last one of a chain, whose
    // output is the viewport.
    EXPECT_EQ(system->lightPass->operations.size(), 2u);

    // A compositor that someone else added goes as well.
    Ogre::CompositorPtr other = compositors.create("Test/Other", "Assets");
    // Passes the picture of the compositors before it through unchanged, which is enough for a
    // valid member of the chain.
    other->createTechnique()->getOutputTargetPass()->setInputMode(Ogre::CompositionTargetPass::IM_PREVIOUS);
    ASSERT_NE(compositors.addCompositor(second.viewport, "Test/Other"), nullptr);

    system->removeAllViewports();
    EXPECT_FALSE(compositors.hasCompositorChain(first.viewport));
    EXPECT_FALSE(compositors.hasCompositorChain(second.viewport));
    EXPECT_TRUE(system->viewports.empty());
    // The operations belong to the compositor instances, so they must disappear from the light
    // pass together with them; otherwise the pass would keep pointers to deleted objects.
    EXPECT_TRUE(system->lightPass->operations.empty());
}

TEST_F(DeferredShadingSystemTest, anEmptySceneShowsEachViewportCamerasClearColourAndFollowsItsChanges)
{
    createFullSystem();
    const Ogre::ColourValue red(0.8f, 0.1f, 0.1f), blue(0.1f, 0.2f, 0.9f), green(0.2f, 0.7f, 0.3f);
    ViewTarget first("Test/Red", red);
    ViewTarget second("Test/Blue", blue);
    system->addViewport(first.viewport);
    system->addViewport(second.viewport);
    // The lighting instances share one compositor technique; each viewport still clears to its own camera.
    expectColour(first.centre(), red);
    expectColour(second.centre(), blue);

    // The colour changes on the camera after the chains were built, and updateClearColor carries
    // it over to them. The second viewport is checked again to show that it keeps its own colour.
    first.camera->clearColor = green;
    system->updateClearColor();
    expectColour(first.centre(), green);
    expectColour(second.centre(), blue);
}

TEST_F(DeferredShadingSystemTest, aProgramThatFailsToCompileIsLoggedByNameAndTheFrameStillRenders)
{
    createFullSystem();
    LogRecorder log;
    Ogre::HighLevelGpuProgramPtr ambient = programNamed("DeferredShading/post/Ambient_ps");
    ambient->load();
    // Loading a loaded resource does nothing, so it has to be unloaded for the new source to be
    // compiled.
    ambient->unload();
    ambient->setSource("#version 150\nout vec4 fragColour;\nvoid main() { fragColour = vec4(notDeclared); }\n");
    ambient->load();
    EXPECT_TRUE(ambient->hasCompileError());
    // The compiler's message names the undeclared identifier, and the program's name must stand in
    // the same log entry, so that a reader can tell which program failed.
    EXPECT_TRUE(log.containsLineWith("DeferredShading/post/Ambient_ps", "notDeclared")) << log.lines.size();

    const Ogre::ColourValue clear(0.3f, 0.6f, 0.2f);
    ViewTarget view("Test/Broken", clear);
    system->addViewport(view.viewport);
    Ogre::ColourValue shown;
    // The variable is declared outside because the macro puts its statement in a scope of its own.
    ASSERT_NO_THROW(shown = view.centre());
    expectColour(shown, clear);
    ASSERT_NO_THROW(host.renderFrame());
}

// ---- Material schemes ---------------------------------------------------------------------------------------

Ogre::Technique* techniqueIn(const Ogre::MaterialPtr& material, const std::string& scheme)
{
    // The active scheme is global to the material manager. If no technique belongs to it, OGRE
    // asks the registered scheme handlers during getBestTechnique. The default is put back so that
    // later rendering is not affected.
    Ogre::MaterialManager::getSingleton().setActiveScheme(scheme);
    Ogre::Technique* technique = material->getBestTechnique();
    Ogre::MaterialManager::getSingleton().setActiveScheme(Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
    return technique;
}

Ogre::MaterialPtr materialWith(const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& techniques)
{
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, "Assets");
    // A new OGRE material starts with a default technique, which would shift the indices the test
    // cases count on.
    material->removeAllTechniques();
    for (const auto& entry : techniques)
    {
        Ogre::Technique* technique = material->createTechnique();
        technique->setName(entry.first);
        technique->setSchemeName(entry.second);
        // One pass each sets these techniques apart from the empty ones that the handlers add.
        technique->createPass()->setLightingEnabled(false);
    }
    // Loading compiles the material and sorts its techniques by scheme, which getBestTechnique
    // relies on.
    material->load();
    return material;
}

TEST_F(DeferredShadingSystemTest, theSchemeHandlersGiveEveryMaterialAnAnswerForDefaultAndDeferred)
{
    createFullSystem();
    struct Case
    {
        const char* label;
        std::vector<std::pair<std::string, std::string>> techniques; // name, scheme
        int defaultAnswer;  // index of the material's technique, or -1 for a new empty one
        int deferredAnswer; // likewise
    };
    // The last two rows cover the fallback by name: a technique called Deferred answers for that
    // scheme although it is registered under another one, and likewise for Default. A new empty
    // technique is made when neither scheme nor name fits.
    const Case cases[] = {
        {"forward only", {{"Forward", "Default"}}, 0, -1},
        {"deferred only", {{"", "Deferred"}}, -1, 0},
        {"deferred and forward", {{"", "Deferred"}, {"Forward", "Default"}}, 1, 0},
        {"named Deferred in another scheme", {{"Deferred", "Other"}, {"Forward", "Default"}}, 1, 0},
        {"named Default in another scheme", {{"Default", "Other"}}, 0, -1},
    };
    int index = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        Ogre::MaterialPtr material = materialWith("Test/Schemes" + std::to_string(index++), test.techniques);
        // Counted before the first question, since asking is what may add techniques.
        const size_t before = material->getNumTechniques();
        for (const auto& scheme :
             {std::make_pair("Default", test.defaultAnswer), std::make_pair("Deferred", test.deferredAnswer)})
        {
            SCOPED_TRACE(scheme.first);
            Ogre::Technique* answer = techniqueIn(material, scheme.first);
            ASSERT_NE(answer, nullptr);
            if (scheme.second >= 0)
            {
                EXPECT_EQ(answer, material->getTechnique(scheme.second));
                continue;
            }
            EXPECT_EQ(answer->getName(), scheme.first);
            EXPECT_EQ(answer->getSchemeName(), scheme.first);
            // Without passes nothing is drawn, so the object is left out of that scheme instead of
            // being drawn with an unsuitable technique.
            EXPECT_EQ(answer->getNumPasses(), 0u);
            // Asked again, the same technique answers; the material gains no second one.
            EXPECT_EQ(techniqueIn(material, scheme.first), answer);
        }
        // One new technique per unanswered scheme: the row "forward only" starts with one
        // technique and gains one for Deferred, making two, while "deferred and forward" stays at
        // two.
        const size_t added = (test.defaultAnswer < 0 ? 1 : 0) + (test.deferredAnswer < 0 ? 1 : 0);
        EXPECT_EQ(material->getNumTechniques(), before + added);
    }
}

TEST_F(DeferredShadingSystemTest, destroyingTheSystemRemovesItsHandlersAndTheLightPass)
{
    createFullSystem();
    Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
    EXPECT_TRUE(compositors.hasCustomCompositionPass("DeferredLight"));
    EXPECT_EQ(compositors.getCustomCompositionPass("DeferredLight"), system->lightPass);
    ViewTarget view("Test/Shutdown", Ogre::ColourValue::Black);
    system->addViewport(view.viewport);
    // Rendering first means the system is destroyed with a compiled chain and a live light
    // operation, not just with an attached viewport.
    view.centre();

    destroySystem();
    EXPECT_FALSE(compositors.hasCustomCompositionPass("DeferredLight"));
    EXPECT_FALSE(compositors.hasCompositorChain(view.viewport));
    // Without the handlers, OGRE falls back to the first technique and the material gains none.
    Ogre::MaterialPtr material = materialWith("Test/AfterShutdown", {{"Forward", "Default"}});
    EXPECT_EQ(techniqueIn(material, "Deferred"), material->getTechnique(0));
    EXPECT_EQ(material->getNumTechniques(), 1u);
}

// ---- Light cache and regenerated light programs ---------------------------------------------------------------

// A viewport with a point light in front of its camera, rendered once so that the light pass made its volume.
struct LitView
{
    // The camera stays at the origin and looks along negative z, so the light at -5 is in view,
    // between the clip distances of 0.1 and 100. With a range of 20 the camera is inside the
    // light's reach.
    explicit LitView(DeferredShadingSystem* system) : view("Test/Lit", Ogre::ColourValue::Black)
    {
        view.camera->setNearClipDistance(0.1f);
        view.camera->setFarClipDistance(100.0f);
        light = engine.sceneManager->createLight("Test/PointLight");
        light->setType(Ogre::Light::LT_POINT);
        // Without shadows the light needs no shadow map, which keeps these tests to the light
        // volume and its program.
        light->setCastShadows(false);
        // Range 20 with a constant factor of 1 and no linear or quadratic part: the strength does
        // not fall off with distance.
        light->setAttenuation(20.0f, 1.0f, 0.0f, 0.0f);
        engine.sceneManager->getRootSceneNode()
            ->createChildSceneNode(Ogre::Vector3(0.0f, 0.0f, -5.0f))
            ->attachObject(light);
        system->addViewport(view.viewport);
        // The volume is made while rendering, so the maps that the tests look into would still be
        // empty without this frame.
        view.centre();
    }

    ViewTarget view;
    Ogre::Light* light = nullptr;
};

TEST_F(DeferredShadingSystemTest, clearLightCacheDeletesTheVolumesOfEveryLightPassAndTheyComeBack)
{
    createFullSystem();
    LitView lit(system);
    ASSERT_EQ(system->lightPass->operations.size(), 1u);
    // The operation itself outlives clearLightCache; just its volumes are deleted. The pointer
    // therefore stays good for the checks after the next frame, whereas a pointer to a volume
    // would not.
    DeferredLightRenderOperation* operation = system->lightPass->operations[0];
    ASSERT_EQ(operation->lights.count(lit.light), 1u);

    system->clearLightCache();
    EXPECT_TRUE(operation->lights.empty());
    lit.view.centre();
    EXPECT_EQ(operation->lights.count(lit.light), 1u);
}

TEST_F(DeferredShadingSystemTest, resetShadowTexturesMakesTheLightProgramsBeGeneratedAgain)
{
    createFullSystem();
    LitView lit(system);
    DeferredLightRenderOperation* operation = system->lightPass->operations.at(0);
    DLight* volume = operation->lights.at(lit.light);
    Ogre::Pass* pass = volume->getMaterial()->getTechnique(0)->getPass(0);
    ASSERT_TRUE(pass->hasFragmentProgram());
    // Copied before the reset, because the pass loses its program and with it the name.
    const std::string programName = pass->getFragmentProgramName();
    ASSERT_FALSE(LightFragmentProgramCache.entries.empty());

    system->resetShadowTextures();
    // The program must be dropped in three places: the pass, the generator's cache and OGRE's
    // program manager. One left in the manager would still hold the name that the next generation
    // uses.
    EXPECT_FALSE(pass->hasFragmentProgram());
    EXPECT_TRUE(LightFragmentProgramCache.entries.empty());
    EXPECT_FALSE(Ogre::HighLevelGpuProgramManager::getSingleton().resourceExists(programName, "Assets"));

    lit.view.centre();
    EXPECT_TRUE(pass->hasFragmentProgram());
    // The same light yields the same program name again, which OGRE accepts because the old
    // resource was removed first; creating a second resource under a name in use is an error.
    EXPECT_EQ(pass->getFragmentProgramName(), programName);
    EXPECT_TRUE(Ogre::HighLevelGpuProgramManager::getSingleton().resourceExists(programName, "Assets"));
}

TEST_F(DeferredShadingSystemTest, resetShadowTexturesAlsoResetsLightMaterialsWhoseVolumesAreGone)
{
    createFullSystem();
    LitView lit(system);
    // The shared pointer keeps the material reachable after its volume has been deleted.
    Ogre::MaterialPtr material = system->lightPass->operations.at(0)->lights.at(lit.light)->getMaterial();
    // The order makes the case: once the volumes are gone, the reset can no longer reach this
    // material through a light and has to find it another way.
    system->clearLightCache();
    system->resetShadowTextures();
    // The generator hands the same copy to the light's next volume; it must not keep the dropped program.
    EXPECT_FALSE(material->getTechnique(0)->getPass(0)->hasFragmentProgram());
}

TEST_F(DeferredShadingSystemTest, resetShadowTexturesWithoutLightVolumesOnlyEmptiesTheProgramCache)
{
    createFullSystem();
    // Uses the generator directly, so there is a program in the cache without a light or a
    // viewport.
    LightMaterialGeneratorGLSL generator("DeferredShading/LightMaterial/");
    Ogre::GpuProgramPtr program = generator.generateFragmentShader(LightIsPoint);
    ASSERT_TRUE(program);
    // Exactly one entry also shows that the cache, which is shared by the whole program, was empty
    // when this test began.
    ASSERT_EQ(LightFragmentProgramCache.entries.size(), 1u);
    ASSERT_NO_THROW(system->resetShadowTextures());
    EXPECT_TRUE(LightFragmentProgramCache.entries.empty());
    // The local pointer keeps the program object alive, so its name can still be read after the
    // manager has let go of it.
    EXPECT_FALSE(Ogre::HighLevelGpuProgramManager::getSingleton().resourceExists(program->getName(), "Assets"));
}
}
