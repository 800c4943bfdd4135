/*
 * Starts the engine over real folders on disk and checks what then stands in OGRE's "Assets"
 * group. The fixture fills one folder as a project and another as the built-in resources, and
 * points the engine at the second. A test may add files or change a flag, then starts the host and
 * asks OGRE's singletons for resources by name. Files and settings have to be in place before the
 * start, which is what reads them. Names are relative to whichever of the two folders holds the
 * file.
 */
#include "Engine/Services/Engine.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreFontManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>

#include <boost/filesystem.hpp>

#include <zip.h>

#include <gtest/gtest.h>

namespace
{
// copy_file throws when its source is absent, so on a machine without this font the set-up fails
// before the engine starts.
const char* const SYSTEM_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A packed resource archive that holds one text file.
void writeArchiveWithANote(const std::string& path)
{
    // libzip reads the buffer only when the archive is closed and, with the last argument 0, does
    // not free it, so the text has to stay valid until zip_close; static storage gives that.
    // sizeof counts the ending zero: of 5 bytes, 4 are stored.
    static const char note[] = "note";
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr) << path;
    zip_source_t* source = zip_source_buffer(archive, note, sizeof note - 1, 0);
    // The result is the index of the entry, 0 for the first, or -1 on failure. A failed ASSERT
    // leaves just this helper; the calling test goes on.
    ASSERT_GE(zip_file_add(archive, "note.txt", source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

// A project with a model, a font and a material of its own, and a copy of the built-in resources with a model
// and a font of theirs.
class ResourceSetUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The macro is joined without a separator, so it has to end with a slash. The extra files
        // go into the copy, and the build's own folder stays unchanged.
        boost::filesystem::copy(std::string(ORVIK_BUILD_DIR) + "BuiltinResources", builtin.filePath("Builtin"),
                                boost::filesystem::copy_options::recursive);
        builtin.writeFile("Builtin/Models/Crate.fbx", "model");
        boost::filesystem::copy_file(SYSTEM_FONT, builtin.filePath("Builtin/BuiltinFont.ttf"));
        project.writeFile("Assets/A/b.FBX", "model");
        project.writeFile("Assets/Materials/Rock.material",
                          "material Rock\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t}\n\t}\n}\n");
        boost::filesystem::create_directories(project.filePath("Assets/Fonts"));
        boost::filesystem::copy_file(SYSTEM_FONT, project.filePath("Assets/Fonts/Body.ttf"));
        engine.setBuiltinResourcesPath(builtin.filePath("Builtin/"));
    }

    // The host needs project.path(), so the folder is declared before it. Destruction runs
    // backwards: the host goes while both folders still exist.
    TempFolder project{"orvik-resources"};
    TempFolder builtin{"orvik-builtin"};
    EngineTestHost host{project.path()};
};

TEST_F(ResourceSetUp, declaresTheProjectsAndTheBuiltInModelsUnderTheirRelativeNames)
{
    ASSERT_TRUE(host.startWithResources()) << host.error;
    ASSERT_NE(engine.fbxSceneManager, nullptr);
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    EXPECT_TRUE(groups.resourceExists("Assets", "A/b.FBX")) << "the extension is compared in lower case";
    EXPECT_TRUE(groups.resourceExists("Assets", "Models/Crate.fbx"));
    Ogre::ResourcePtr model = engine.fbxSceneManager->getResourceByName("A/b.FBX", "Assets");
    ASSERT_TRUE(model);
    // The resource name is relative, while the Path parameter is the full path: assetsPath
    // followed by the name.
    EXPECT_EQ(model->getParameter("Path"), engine.assetsPath + "A/b.FBX");
}

TEST_F(ResourceSetUp, loadsTheProjectsFontsButNotTheBuiltInOnes)
{
    ASSERT_TRUE(host.startWithResources()) << host.error;
    Ogre::FontPtr font = Ogre::FontManager::getSingleton().getByName("Fonts/Body.ttf", "Assets");
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->isLoaded());
    EXPECT_EQ(font->getType(), Ogre::FT_TRUETYPE);
    EXPECT_EQ(font->getSource(), "Fonts/Body.ttf");
    EXPECT_EQ(font->getParameter("size"), "18");
    EXPECT_EQ(font->getParameter("resolution"), "192");
    // The built-in font lies at the top of its folder, so this is the name it would have if it
    // were declared.
    EXPECT_FALSE(Ogre::FontManager::getSingleton().getByName("BuiltinFont.ttf", "Assets"));
}

// Packed, resources come from the opened archives only, whatever the engine's unpacked flag says: with none
// opened, the model files and fonts lying in the folders are not taken.
TEST_F(ResourceSetUp, packedResourcesIgnoreTheFoldersWhateverTheEnginesFlag)
{
    // Each archive holds note.txt alone, so a model or font found below could have come only from
    // a folder.
    writeArchiveWithANote(builtin.filePath("Builtin.resources"));
    writeArchiveWithANote(project.filePath("Assets.resources"));
    engine.useUnpackedResources = true;
    // false asks for packed resources against the flag just set, and the argument has to win.
    ASSERT_TRUE(host.startWithResources(false)) << host.error;
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    EXPECT_FALSE(groups.resourceExists("Assets", "A/b.FBX"));
    EXPECT_FALSE(groups.resourceExists("Assets", "Models/Crate.fbx"));
    EXPECT_FALSE(Ogre::FontManager::getSingleton().resourceExists("Fonts/Body.ttf", "Assets"));
}

TEST_F(ResourceSetUp, theProjectsMaterialsAreParsedAndTheDefaultMaterialIsDeferred)
{
    ASSERT_TRUE(host.startWithResources()) << host.error;
    auto& materials = Ogre::MaterialManager::getSingleton();
    EXPECT_TRUE(materials.getByName("Rock", "Assets"));

    Ogre::MaterialPtr baseWhite = materials.getByName("BaseWhite", "Assets");
    ASSERT_TRUE(baseWhite);
    // The counts are asserted before index 0 is used, so a material without techniques or passes
    // ends the test here.
    ASSERT_EQ(baseWhite->getNumTechniques(), 1u);
    Ogre::Technique* technique = baseWhite->getTechnique(0);
    EXPECT_EQ(technique->getSchemeName(), "Deferred");
    ASSERT_EQ(technique->getNumPasses(), 1u);
    Ogre::Pass* pass = technique->getPass(0);
    EXPECT_FALSE(pass->getLightingEnabled());
    EXPECT_EQ(pass->getVertexProgramName(), "Shaders/DeferredPBR.glslv");
    EXPECT_EQ(pass->getFragmentProgramName(), "Shaders/DeferredPBR.glslf");
    EXPECT_TRUE(materials.getByName("BaseWhite", Ogre::ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME))
        << "the group is outside OGRE's global pool, so OGRE's own BaseWhite stays";

    auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    EXPECT_TRUE(programs.getByName("UICanvas_vertex", "Assets"));
    EXPECT_TRUE(programs.getByName("UICanvas_fragment", "Assets"));
    EXPECT_EQ(uiCanvasVertexProgram->getName(), "UICanvas_vertex");
}

TEST_F(ResourceSetUp, completesTheAssetDatabaseAndCreatesTheManagersThatNeedResources)
{
    ASSERT_TRUE(host.startWithResources()) << host.error;
    EXPECT_TRUE(boost::filesystem::exists(project.filePath("Library/ResourceMap.bin")));
    EXPECT_NE(engine.vegetationManager, nullptr);
    EXPECT_NE(Ogre::Singleton<Ogre::ImguiManager>::getSingletonPtr(), nullptr);
    host.renderFrame();
}

TEST(ResourceSetUpFailures, aProjectWithoutBuiltInResourcesIsAClearErrorAndFramesStillRender)
{
    TempFolder project{"orvik-no-builtin"};
    EngineTestHost host{project.path()};
    engine.setBuiltinResourcesPath(project.filePath("NoSuchFolder/"));
    // The start has to succeed all the same: the absent folder is a log line, and BaseWhite is
    // created without a vertex program.
    ASSERT_TRUE(host.startWithResources()) << host.error;
    const std::string log = readWholeFile(project.filePath("Editor.log"));
    EXPECT_NE(log.find("Engine: the built-in resources folder " + project.filePath("NoSuchFolder/") + " is missing"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Engine: the default material has no programs"), std::string::npos) << log;
    Ogre::MaterialPtr baseWhite = Ogre::MaterialManager::getSingleton().getByName("BaseWhite", "Assets");
    ASSERT_TRUE(baseWhite);
    EXPECT_FALSE(baseWhite->getTechnique(0)->getPass(0)->hasVertexProgram());
    host.renderFrame();
    host.renderFrame();
}
}
