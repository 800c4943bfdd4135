/*
 * Calls the engine's pass set-up steps one by one: switching to program variants for preprocessor
 * defines, adding shadow-map units and binding automatic uniforms. The passes come from material
 * scripts and GLSL sources that the fixture writes into a temporary project and has OGRE parse.
 * The steps work on the same pass, and their order counts: a define can change which uniforms the
 * program has, so the shadow-map test applies defines before it binds samplers.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// Both matrices feed the position, so both remain active uniforms that can be bound.
const char* const vertexShader = "#version 120\nuniform mat4 world;\nuniform mat4 view;\n"
                                 "void main() { gl_Position = view * world * gl_Vertex; }\n";
// Each branch uses one of the two uniforms. Which of them the compiled program still has therefore
// tells whether X was defined.
const char* const fragmentShader = "#version 120\nuniform sampler2D shadowMap2;\nuniform vec4 ambientColor;\n"
                                   "void main() {\n#ifdef X\n gl_FragColor = texture2D(shadowMap2, vec2(0.5));\n"
                                   "#else\n gl_FragColor = ambientColor;\n#endif\n}\n";

// A forward material with two units already and a deferred one, over GLSL programs read from the assets.
class EnginePassSetupTest : public ::testing::Test
{
protected:
    // The order matters: OGRE has to be running, and the script additions and all files in place,
    // before initialiseResourceGroup() parses the scripts. A failed assertion here keeps the test
    // body from running.
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        installMaterialScriptAdditions();
        write("setup.program", "vertex_program vp glsl\n{\n\tsource vp.glsl\n}\n"
                               "fragment_program fp glsl\n{\n\tsource fp.glsl\n}\n");
        write("vp.glsl", vertexShader);
        write("fp.glsl", fragmentShader);
        // Left without its closing brace, so that each material can close it. Both materials share
        // this text and differ in the scheme line alone.
        const std::string pass = "\t\tpass\n\t\t{\n\t\t\tvertex_program_ref vp\n\t\t\t{\n\t\t\t}\n"
                                 "\t\t\tfragment_program_ref fp\n\t\t\t{\n\t\t\t}\n"
                                 "\t\t\ttexture_unit\n\t\t\t{\n\t\t\t}\n\t\t\ttexture_unit\n\t\t\t{\n\t\t\t}\n";
        write("setup.material", "material Forward\n{\n\ttechnique\n\t{\n" + pass + "\t\t}\n\t}\n}\n"
                                "material Deferred\n{\n\ttechnique\n\t{\n\t\tscheme Deferred\n" + pass +
                                    "\t\t}\n\t}\n}\n");
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(project.path() + "Assets", "FileSystem", "Assets");
        groups.initialiseResourceGroup("Assets");
        forward = Ogre::MaterialManager::getSingleton().getByName("Forward", "Assets");
        ASSERT_TRUE(forward);
        // Loading brings in the programs, whose uniforms the tests look up afterwards.
        forward->load();
    }

    void TearDown() override { uninstallMaterialScriptAdditions(); }

    void write(const std::string& name, const std::string& text)
    {
        // The path is joined without a separator, so path() must end in one. The stream creates
        // the file but not the folder, so Assets has to exist by now.
        std::ofstream(project.path() + "Assets/" + name, std::ios::binary) << text;
    }

    Ogre::Pass* pass(const Ogre::MaterialPtr& material) { return material->getTechnique(0)->getPass(0); }

    // Declaration order matters: the host takes its path from the project, and destruction in
    // reverse lets go of the material before the host, and the host before the folder.
    TempFolder project{"pass-setup"};
    EngineTestHost host{project.path()};
    Ogre::MaterialPtr forward;
};
}

TEST_F(EnginePassSetupTest, enabledDefinesGiveSharedVariantsWithTheDefinesAndTheBaseSource)
{
    Ogre::Pass* first = pass(forward);
    // A disabled define stays in the list but takes no part in naming, so Y never shows up in the
    // variant names below.
    MaterialExtensions::setPreprocessorDefine(first, "Y", false);
    engine.applyPassDefines(first);
    EXPECT_EQ(first->getFragmentProgramName(), "fp") << "only disabled defines: the authored programs stay";

    MaterialExtensions::setPreprocessorDefine(first, "X", true);
    MaterialExtensions::setPreprocessorDefine(first, "Z", true);
    // Cloned before the defines are applied, so the copy still refers to fp and has to find its
    // own way to the variant.
    Ogre::MaterialPtr copy = MaterialExtensions::cloneMaterial(forward, "Forward copy");
    engine.applyPassDefines(first);
    // The enabled defines are appended to the base name: vp with X and Z gives vp_X_Z. This holds
    // for the vertex program too, although its source tests no define.
    EXPECT_EQ(first->getVertexProgramName(), "vp_X_Z");
    EXPECT_EQ(first->getFragmentProgramName(), "fp_X_Z");
    Ogre::HighLevelGpuProgramPtr variant = Ogre::HighLevelGpuProgramManager::getSingleton().getByName("fp_X_Z", "Assets");
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->getParameter("preprocessor_defines"), "X,Z");
    // OGRE's GLSL preprocessor has run over the base program's text with the variant's defines.
    EXPECT_NE(variant->getSource().find("gl_FragColor = texture2D(shadowMap2"), std::string::npos);
    EXPECT_EQ(variant->getSource().find("gl_FragColor = ambientColor"), std::string::npos) << variant->getSource();
    // The variant gets its text directly and not through a file name.
    EXPECT_TRUE(variant->getSourceFile().empty());
    EXPECT_TRUE(variant->isLoaded());
    EXPECT_TRUE(MaterialExtensions::isDefinesVariant("fp_X_Z"));
    EXPECT_TRUE(variant->getDefaultParameters()->_findNamedConstantDefinition("shadowMap2", false))
        << "X is defined in the compiled variant";

    Ogre::Pass* copied = pass(copy);
    ASSERT_EQ(MaterialExtensions::getPreprocessorDefines(copied).size(), 3u) << "cloning carries the define list";
    engine.applyPassDefines(copied);
    EXPECT_EQ(copied->getFragmentProgram(), first->getFragmentProgram()) << "the second clone shares the variant";

    // The pass now uses fp_X_Z, so a define enabled this late has no effect: no fp_X_Z_W is made.
    MaterialExtensions::setPreprocessorDefine(first, "W", true);
    engine.applyPassDefines(first);
    EXPECT_EQ(first->getFragmentProgramName(), "fp_X_Z") << "a variant is never given a variant";
}

TEST_F(EnginePassSetupTest, defineOrderNamesTheVariant)
{
    Ogre::Pass* first = pass(forward);
    // Y is set before X, and the name keeps that order. The same two defines set the other way
    // round would give a separate program, fp_X_Y.
    MaterialExtensions::setPreprocessorDefine(first, "Y", true);
    MaterialExtensions::setPreprocessorDefine(first, "X", true);
    engine.applyPassDefines(first);
    EXPECT_EQ(first->getFragmentProgramName(), "fp_Y_X");
}

TEST_F(EnginePassSetupTest, shadowMapUnitsAreAddedOnceAndOnlyDeclaredSamplersGetTheirIndex)
{
    Ogre::Pass* first = pass(forward);
    MaterialExtensions::setPreprocessorDefine(first, "X", true);
    // X selects the branch that samples shadowMap2; without it the program would have no shadow
    // sampler to check.
    engine.applyPassDefines(first);
    engine.bindShadowMaps(first);
    // The second call must find the units by then present, keeping the count at 2 authored + 5
    // shadow = 7.
    engine.bindShadowMaps(first);
    ASSERT_EQ(first->getNumTextureUnitStates(), 7u);
    const char* const names[] = {"shadowMap0", "shadowMap1", "shadowMap2", "shadowMap3", "shadowMapPoint"};
    for (unsigned short i = 0; i < 5; ++i)
    {
        EXPECT_EQ(first->getTextureUnitState(i + 2)->getName(), names[i]);
        EXPECT_EQ(first->getTextureUnitState(i + 2)->getContentType(), Ogre::TextureUnitState::CONTENT_SHADOW);
        // Not the engine's anisotropic default, which makes a software renderer take many taps per lookup.
        EXPECT_EQ(first->getTextureUnitState(i + 2)->getTextureFiltering(Ogre::FT_MIN), Ogre::FO_LINEAR);
        EXPECT_EQ(first->getTextureUnitState(i + 2)->getTextureFiltering(Ogre::FT_MIP), Ogre::FO_POINT);
    }
    Ogre::GpuProgramParametersSharedPtr parameters = first->getFragmentProgramParameters();
    // shadowMap2 is the third shadow unit after two authored ones, so its sampler is 2 + 2 = 4.
    EXPECT_EQ(*parameters->getIntPointer(parameters->getConstantDefinition("shadowMap2").physicalIndex), 4);
    // With false the lookup returns null for a missing name and doesn't throw. Binding has to skip
    // such samplers in the same way.
    EXPECT_FALSE(parameters->_findNamedConstantDefinition("shadowMap1", false));

    Ogre::MaterialPtr deferred = Ogre::MaterialManager::getSingleton().getByName("Deferred", "Assets");
    deferred->load();
    // A pass in the Deferred scheme gets no shadow units and keeps its two.
    engine.bindShadowMaps(pass(deferred));
    EXPECT_EQ(pass(deferred)->getNumTextureUnitStates(), 2u);
}

TEST_F(EnginePassSetupTest, automaticUniformsAreBoundOnlyWhereDeclared)
{
    Ogre::Pass* first = pass(forward);
    // No define is set, so the fragment program takes the branch with ambientColor, the one
    // uniform expected in its list.
    engine.bindAutoParameters(first);
    Ogre::GpuProgramParametersSharedPtr vertex = first->getVertexProgramParameters();
    const Ogre::GpuProgramParameters::AutoConstantEntry* world = vertex->findAutoConstantEntry("world");
    const Ogre::GpuProgramParameters::AutoConstantEntry* view = vertex->findAutoConstantEntry("view");
    ASSERT_TRUE(world && view);
    EXPECT_EQ(world->paramType, Ogre::GpuProgramParameters::ACT_WORLD_MATRIX);
    EXPECT_EQ(view->paramType, Ogre::GpuProgramParameters::ACT_VIEW_MATRIX);
    // The size check catches bindings beyond the two declared matrices.
    EXPECT_EQ(vertex->getAutoConstantList().size(), 2u);
    Ogre::GpuProgramParametersSharedPtr fragment = first->getFragmentProgramParameters();
    ASSERT_EQ(fragment->getAutoConstantList().size(), 1u);
    EXPECT_EQ(fragment->findAutoConstantEntry("ambientColor")->paramType,
              Ogre::GpuProgramParameters::ACT_AMBIENT_LIGHT_COLOUR);
    // Binding again must replace the entries; appending them would give 4.
    engine.bindAutoParameters(first);
    EXPECT_EQ(vertex->getAutoConstantList().size(), 2u);
}
