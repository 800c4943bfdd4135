/*
 * Checks how a light's permutation bits turn into a defines string, a fragment and a vertex
 * program, and a per-light copy of a template material. The string and mask tests start no engine;
 * the LightMaterials fixture starts one and creates the renderer's resources before a generator is
 * asked for programs. Generators share process-wide caches, so the fixture empties them after each
 * test. The cascade blending flag is a static too and is read while the defines are built, so a
 * test sets it before it generates a program. The last two tests cover a missing vertex program
 * and a process that ends with filled caches.
 */
#include "Engine/DeferredShading/LightMaterialGenerator.h"
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreException.h>
#include <OgreHighLevelGpuProgram.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
// Ends each expected string, whatever the permutation. It starts with a comma because it is
// appended directly, either to the permutation's own defines or to ",CASCADE_BLENDING=1".
const std::string TAIL =
    ",MANUAL_SRGB,SRGB_FAST_APPROXIMATION,HAS_METALROUGHNESSMAP,HAS_OCCLUSIONMAP,HAS_EMISSIVEMAP,USE_IBL";

// Pairs an input with its expected results, so that the string test and the compile test run over
// the same cases.
struct PermutationCase
{
    MaterialGenerator::Perm permutation;
    // The number in the name is the permutation in decimal: 0x2C gives 44_ps.
    const char* programName;
    const char* definesBeforeBlending; // the defines string up to where ",CASCADE_BLENDING=1" goes
};

// Bits 0x01, 0x02 and 0x04 select LIGHT_TYPE 1, 2 and 3; without them the type is 0. Bit 0x08 adds
// IS_ATTENUATED, 0x10 IS_SPECULAR and 0x20 IS_SHADOW_CASTER. For example, 0x3A is 0x20 + 0x10 +
// 0x08 + 0x02: type 2 with all three flags. Whole strings are compared, so order counts, and the
// specular define comes before the attenuated one although its bit is higher.
const PermutationCase PERMUTATIONS[] = {
    {0x00, "DeferredShading/LightMaterial/0_ps", "LIGHT_TYPE=0"},
    {0x01, "DeferredShading/LightMaterial/1_ps", "LIGHT_TYPE=1"},
    {0x02, "DeferredShading/LightMaterial/2_ps", "LIGHT_TYPE=2"},
    {0x04, "DeferredShading/LightMaterial/4_ps", "LIGHT_TYPE=3"},
    {0x09, "DeferredShading/LightMaterial/9_ps", "LIGHT_TYPE=1,IS_ATTENUATED=1"},
    {0x11, "DeferredShading/LightMaterial/17_ps", "LIGHT_TYPE=1,IS_SPECULAR=1"},
    {0x21, "DeferredShading/LightMaterial/33_ps", "LIGHT_TYPE=1,IS_SHADOW_CASTER=1"},
    {0x2C, "DeferredShading/LightMaterial/44_ps", "LIGHT_TYPE=3,IS_ATTENUATED=1,IS_SHADOW_CASTER=1"},
    {0x3A, "DeferredShading/LightMaterial/58_ps", "LIGHT_TYPE=2,IS_SPECULAR=1,IS_ATTENUATED=1,IS_SHADOW_CASTER=1"},
    {0x3C, "DeferredShading/LightMaterial/60_ps", "LIGHT_TYPE=3,IS_SPECULAR=1,IS_ATTENUATED=1,IS_SHADOW_CASTER=1"},
    // The point bit wins over the others when a permutation has several kinds.
    {0x07, "DeferredShading/LightMaterial/7_ps", "LIGHT_TYPE=1"},
};

class BlendingSetting : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so the changed flag does not reach later tests.
    void TearDown() override { DeferredShadingSystem::shadowCascadesBlending = saved; }
    // Read while the fixture is constructed, before the test body changes the static.
    bool saved = DeferredShadingSystem::shadowCascadesBlending;
};

TEST_F(BlendingSetting, theDefinesFollowThePermutationAndTheBlendingOfTheMoment)
{
    // One generator must give both strings for a permutation, which holds only if the flag is read
    // on each call and not kept from construction.
    LightMaterialGeneratorGLSL generator("DeferredShading/LightMaterial/");
    for (const PermutationCase& entry : PERMUTATIONS)
    {
        DeferredShadingSystem::shadowCascadesBlending = true;
        EXPECT_EQ(generator.getPPDefines(entry.permutation),
                  std::string(entry.definesBeforeBlending) + ",CASCADE_BLENDING=1" + TAIL)
            << "permutation " << entry.permutation;
        DeferredShadingSystem::shadowCascadesBlending = false;
        EXPECT_EQ(generator.getPPDefines(entry.permutation), std::string(entry.definesBeforeBlending) + TAIL)
            << "permutation " << entry.permutation;
    }
}

// 0x24 is the directional bit 0x04 plus the shadow bit 0x20. A spot light with falloff, 0x0A, and
// a specular point light, 0x11, both give 0 under it and so share a template, while the fragment
// mask 0x3F keeps all six bits and tells them apart.
TEST(LightMaterialGeneratorFields, theMasksMakeTheTemplateDependOnDirectionalAndShadowOnly)
{
    LightMaterialGenerator generator;
    EXPECT_EQ(generator.vertexProgramMask, 0x04u);
    EXPECT_EQ(generator.fragmentProgramMask, 0x3Fu);
    EXPECT_EQ(generator.templateMaterialMask, 0x24u);
    EXPECT_EQ(generator.materialBaseName, "DeferredShading/LightMaterial/");
    // Ends the test if impl has another type, because the static_cast below relies on this one.
    ASSERT_NE(dynamic_cast<LightMaterialGeneratorGLSL*>(generator.impl), nullptr);
    EXPECT_EQ(static_cast<LightMaterialGeneratorGLSL*>(generator.impl)->baseName, "DeferredShading/LightMaterial/");
}

// The real engine with the renderer's programs and light templates, and the light caches emptied afterwards.
class LightMaterials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed start returns from SetUp before engine.sceneManager is used. GoogleTest then
        // skips the test body but still calls TearDown, where resetting the empty pointer does
        // nothing.
        ASSERT_TRUE(host.start()) << host.error;
        deferred = std::make_unique<DeferredShadingSystem>(engine.sceneManager);
        deferred->createResources();
        // The expected strings contain ",CASCADE_BLENDING=1", so the flag is set here whatever an
        // earlier test left in it.
        DeferredShadingSystem::shadowCascadesBlending = true;
    }
    void TearDown() override
    {
        // The caches outlive the fixture. They are emptied while the engine is still there, since
        // host is destroyed only after TearDown.
        clearLightMaterialCaches();
        deferred.reset();
    }

    // Gives null both for an empty pointer and for a program that is not a high-level one.
    static Ogre::HighLevelGpuProgram* highLevel(const Ogre::GpuProgramPtr& program)
    {
        return dynamic_cast<Ogre::HighLevelGpuProgram*>(program.get());
    }
    // Reads the default value of an integer uniform, which for a sampler is its texture unit. A
    // name the program does not have gives -1, so it can't be mistaken for unit 0.
    static int intConstant(const Ogre::GpuProgramParametersSharedPtr& parameters, const char* name)
    {
        const Ogre::GpuConstantDefinition* definition = parameters->_findNamedConstantDefinition(name);
        return definition ? *parameters->getIntPointer(definition->physicalIndex) : -1;
    }

    // Members are destroyed in reverse order: the shading system, then the host, then the folder
    // whose path the host was given.
    TempFolder project{"orvik-lightmaterials"};
    EngineTestHost host{project.path()};
    std::unique_ptr<DeferredShadingSystem> deferred;
};

TEST_F(LightMaterials, everyPermutationCompilesUnderItsNameWithItsDefines)
{
    LightMaterialGenerator generator;
    for (const PermutationCase& entry : PERMUTATIONS)
    {
        SCOPED_TRACE(entry.programName);
        Ogre::GpuProgramPtr program = generator.impl->generateFragmentShader(entry.permutation);
        ASSERT_TRUE(program);
        EXPECT_EQ(program->getName(), entry.programName);
        EXPECT_EQ(program->getGroup(), "Assets");
        EXPECT_EQ(program->getType(), Ogre::GPT_FRAGMENT_PROGRAM);
        EXPECT_EQ(program->getLanguage(), "glsl");
        EXPECT_EQ(program->getParameter("preprocessor_defines"),
                  std::string(entry.definesBeforeBlending) + ",CASCADE_BLENDING=1" + TAIL);
        ASSERT_NE(highLevel(program), nullptr);
        // OGRE logs a failed compile and marks the program instead of throwing from load(), so the
        // flags are checked afterwards.
        program->load();
        EXPECT_FALSE(program->hasCompileError());
        EXPECT_TRUE(program->isLoaded());
        // Declared by every light program, so the shading model was compiled and the auto constants bound.
        Ogre::GpuProgramParametersSharedPtr parameters = program->getDefaultParameters();
        EXPECT_NE(parameters->_findNamedConstantDefinition("lightDiffuseColor"), nullptr);
        EXPECT_NE(parameters->findAutoConstantEntry("lightDiffuseColor"), nullptr);
    }
}

TEST_F(LightMaterials, samplersAreTheGBufferUnitsThenTheShadowMaps)
{
    LightMaterialGenerator generator;
    Ogre::GpuProgramParametersSharedPtr point = generator.impl->generateFragmentShader(0x01)->getDefaultParameters();
    EXPECT_EQ(intConstant(point, "Tex0"), 0);
    EXPECT_EQ(intConstant(point, "Tex1"), 1);
    EXPECT_EQ(intConstant(point, "u_MetallicRoughnessSampler"), 2);
    EXPECT_EQ(intConstant(point, "u_ViewPos"), 6);
    EXPECT_EQ(point->_findNamedConstantDefinition("ShadowTex"), nullptr);

    // 0x22 is a spot light with shadows, which has one map; the directional 0x24 below has four,
    // on units 8 to 11.
    Ogre::GpuProgramParametersSharedPtr spot = generator.impl->generateFragmentShader(0x22)->getDefaultParameters();
    EXPECT_EQ(intConstant(spot, "ShadowTex"), 8);

    Ogre::GpuProgramParametersSharedPtr sun = generator.impl->generateFragmentShader(0x24)->getDefaultParameters();
    EXPECT_EQ(intConstant(sun, "ShadowTex0"), 8);
    EXPECT_EQ(intConstant(sun, "ShadowTex1"), 9);
    EXPECT_EQ(intConstant(sun, "ShadowTex2"), 10);
    EXPECT_EQ(intConstant(sun, "ShadowTex3"), 11);
}

TEST_F(LightMaterials, directionalLightsUseTheQuadProgramAndTheOthersTheVolumeProgram)
{
    LightMaterialGenerator generator;
    EXPECT_EQ(generator.impl->generateVertexShader(0x04)->getName(), "DeferredShading/post/Ambient_vs");
    EXPECT_EQ(generator.impl->generateVertexShader(0x00)->getName(), "DeferredShading/post/Standard_vs");
}

TEST_F(LightMaterials, twoGeneratorsShareTheProgramsAndALightsTemplateCopy)
{
    LightMaterialGenerator first;
    LightMaterialGenerator second;
    // Equal pointers, not just equal names: the second generator must find the first one's program
    // in the shared cache.
    EXPECT_EQ(first.impl->generateFragmentShader(0x19), second.impl->generateFragmentShader(0x19));
    EXPECT_EQ(first.impl->generateVertexShader(0x04), second.impl->generateVertexShader(0x04));

    Ogre::MaterialPtr copy = first.impl->generateTemplateMaterial(0x00, "Lamp");
    EXPECT_EQ(copy->getName(), "DeferredShading/LightMaterial/Geometry_Lamp");
    EXPECT_EQ(copy, second.impl->generateTemplateMaterial(0x00, "Lamp"));
    // The light's name is part of the copy's identity, so two lights with the same permutation can
    // hold different programs.
    EXPECT_NE(copy, first.impl->generateTemplateMaterial(0x00, "Other lamp"));
}

TEST_F(LightMaterials, theTemplateFollowsTheDirectionalAndShadowBits)
{
    LightMaterialGenerator generator;
    const std::pair<MaterialGenerator::Perm, const char*> templates[] = {
        {0x00, "DeferredShading/LightMaterial/Geometry_Sun"},
        {0x20, "DeferredShading/LightMaterial/GeometryShadow_Sun"},
        {0x04, "DeferredShading/LightMaterial/Quad_Sun"},
        {0x24, "DeferredShading/LightMaterial/QuadShadow_Sun"},
    };
    for (const auto& entry : templates)
    {
        Ogre::MaterialPtr copy = generator.impl->generateTemplateMaterial(entry.first, "Sun");
        EXPECT_EQ(copy->getName(), entry.second);
        EXPECT_EQ(copy->getGroup(), "Assets");
        EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists(entry.second, "Assets"));
    }
    // A copy, not the template itself: the template keeps no light's programs.
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton()
                     .getByName("DeferredShading/LightMaterial/QuadShadow", "Assets")
                     ->getTechnique(0)
                     ->getPass(0)
                     ->hasFragmentProgram());
}

TEST_F(LightMaterials, aDirectionalShadowCasterGetsTheQuadProgramsAndShadowTemplate)
{
    LightMaterialGenerator generator;
    Ogre::MaterialPtr material = generator.materialFor(0x24, "Sun");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->getName(), "DeferredShading/LightMaterial/QuadShadow_Sun");
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    EXPECT_EQ(pass->getVertexProgramName(), "DeferredShading/post/Ambient_vs");
    EXPECT_EQ(pass->getFragmentProgramName(), "DeferredShading/LightMaterial/36_ps");
}

TEST_F(LightMaterials, aChangedPermutationOnTheSameCopyGetsItsOwnPrograms)
{
    // Point and spot lights, plain or specular, all share the copy "Geometry_<light>".
    LightMaterialGenerator generator;
    // The pass pointer is kept through the whole test: the calls below must change the programs on
    // this same pass.
    Ogre::Pass* pass = generator.materialFor(0x01, "Lamp")->getTechnique(0)->getPass(0);
    EXPECT_EQ(pass->getFragmentProgramName(), "DeferredShading/LightMaterial/1_ps");
    EXPECT_EQ(generator.materialFor(0x11, "Lamp")->getTechnique(0)->getPass(0), pass);
    EXPECT_EQ(pass->getFragmentProgramName(), "DeferredShading/LightMaterial/17_ps");
    EXPECT_EQ(pass->getVertexProgramName(), "DeferredShading/post/Standard_vs");
    generator.materialFor(0x0A, "Lamp");
    EXPECT_EQ(pass->getFragmentProgramName(), "DeferredShading/LightMaterial/10_ps");
    // Going back to an earlier permutation must set its program again, although both the copy and
    // the program exist already.
    generator.materialFor(0x01, "Lamp");
    EXPECT_EQ(pass->getFragmentProgramName(), "DeferredShading/LightMaterial/1_ps");
}

TEST_F(LightMaterials, afterAShadowResetNewProgramsFollowTheBlendingSetting)
{
    LightMaterialGenerator generator;
    Ogre::MaterialPtr material = generator.materialFor(0x24, "Sun");
    // Holding this pointer keeps the old program alive after the reset, so the new one can't get
    // the same address and the comparison below means something.
    Ogre::GpuProgramPtr before = material->getTechnique(0)->getPass(0)->getFragmentProgram();
    ASSERT_NE(before->getParameter("preprocessor_defines").find(",CASCADE_BLENDING=1"), std::string::npos);

    DeferredShadingSystem::shadowCascadesBlending = false;
    deferred->resetShadowTextures();
    EXPECT_TRUE(LightFragmentProgramCache.entries.empty());
    // The old program must leave the manager as well as the cache, because the new one takes the
    // same name, 36_ps, with different defines.
    EXPECT_FALSE(Ogre::HighLevelGpuProgramManager::getSingleton().resourceExists("DeferredShading/LightMaterial/36_ps",
                                                                                 "Assets"));

    // The result is not needed: the next line reads through the earlier material pointer, so it
    // sees the new program only if the existing copy was updated.
    generator.materialFor(0x24, "Sun");
    Ogre::GpuProgramPtr after = material->getTechnique(0)->getPass(0)->getFragmentProgram();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->getName(), "DeferredShading/LightMaterial/36_ps");
    EXPECT_EQ(after->getParameter("preprocessor_defines").find(",CASCADE_BLENDING=1"), std::string::npos);
    DeferredShadingSystem::shadowCascadesBlending = true;
}

TEST(LightMaterialsWithoutResources, aMissingVertexProgramIsAnInternalError)
{
    TempFolder project{"orvik-lightmaterials"};
    EngineTestHost host{project.path()};
    // The engine runs, but createResources() is not called, so the quad vertex program does not
    // exist.
    ASSERT_TRUE(host.start()) << host.error;
    LightMaterialGenerator generator;
    try
    {
        generator.impl->generateVertexShader(0x04);
        FAIL() << "no exception";
    }
    catch (const Ogre::InternalErrorException& failure)
    {
        EXPECT_EQ(failure.getDescription(), "vertex shader is NULL");
        EXPECT_EQ(failure.getSource(), "LightMaterialGeneratorGLSL::generateVertexShader");
    }
    // The failed lookup must not leave an entry behind in the cache.
    EXPECT_TRUE(LightVertexProgramCache.entries.empty());
}

TEST(LightMaterialCachesAtExit, aProcessThatEndsWithCachedLightMaterialsExitsCleanly)
{
    // std::exit does not destroy local objects, so the child process that EXPECT_EXIT starts never
    // runs this folder's destructor. The inner block there ends before std::exit(0), which
    // destroys the generator, the shading system and the host first. Exit code 2 tells a failed
    // start from a crash during static destruction.
    TempFolder project{"orvik-lightmaterials"};
    // Static destruction runs after OGRE is gone; the caches must not destroy their resources then.
    EXPECT_EXIT(
        {
            {
                EngineTestHost host{project.path()};
                if (!host.start())
                    std::exit(2);
                DeferredShadingSystem deferred(engine.sceneManager);
                deferred.createResources();
                LightMaterialGenerator generator;
                generator.materialFor(0x24, "Sun")->load();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
}
