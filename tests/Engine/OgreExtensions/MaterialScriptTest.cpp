/*
 * Drives the material script additions through OGRE's real script compiler: preprocessor defines,
 * shared program parameters and cubemap references are read from text, kept with the material and
 * written back as text. Tests either compile a string held in memory or write files and initialise
 * the asset group, then look the material up by name, inspect the stored data and compare what
 * MaterialScriptWriter gives. Compile errors are found by searching the captured log. Where a
 * written text is read back under the same name, the first material is removed before the compile,
 * so that the lookup can only find the new one.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/CubemapSerializer.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"
#include "Engine/OgreExtensions/MaterialScriptWriter.h"
#include "Engine/OgreExtensions/ScriptTextCheck.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreScriptCompiler.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace
{
// Collects each log line in one string, since the tests learn of compile errors from the log and
// not from a return value. A test that compiles more than once and wants only the newest lines
// must clear text itself.
class LogCapture : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        text += message + "\n";
    }
    std::string text;
};

// The real engine with the script additions installed, as resource set-up does before groups initialise.
class MaterialScriptTest : public ::testing::Test
{
protected:
    // OGRE's log and script compiler exist only once the host has started, so the start comes
    // first. The installs must be done before a script is compiled, because the extra words are
    // known only after them.
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        Ogre::LogManager::getSingleton().getDefaultLog()->addListener(&log);
        // With the cubemaps and their reference resolver, as the engine reads scripts.
        CubemapManager::install();
        installMaterialScriptAdditions();
    }

    // The listener is a member of the fixture and is destroyed before the host, so it must be off
    // the log first: a line logged while the engine shuts down would otherwise reach a dead
    // object.
    void TearDown() override
    {
        Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(&log);
        uninstallMaterialScriptAdditions();
    }

    // Files must be written before initialiseAssets, which is when they are compiled. Binary mode
    // keeps the line ends as given, which the byte comparisons rely on. The stream makes no
    // folder, so Assets must exist.
    void writeAsset(const std::string& name, const std::string& text)
    {
        std::ofstream file(project.path() + "Assets/" + name, std::ios::binary);
        file << text;
    }

    // Declares the assets folder and compiles its scripts, as the engine's resource set-up does.
    void initialiseAssets()
    {
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(project.path() + "Assets", "FileSystem", "Assets");
        groups.initialiseResourceGroup("Assets");
    }

    // Compiles text straight from memory, with no file and no text check before it. The stream
    // points into text without copying it, which holds because the parse is over on return.
    // Results go into the Assets group, where material looks.
    void compile(const std::string& text)
    {
        Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream("test.material", (void*)text.data(), text.size()));
        Ogre::ScriptCompilerManager::getSingleton().parseScript(stream, "Assets");
    }

    Ogre::MaterialPtr material(const std::string& name)
    {
        return Ogre::MaterialManager::getSingleton().getByName(name, "Assets");
    }

    Ogre::Pass* firstPass(const std::string& name)
    {
        Ogre::MaterialPtr found = material(name);
        return found ? found->getTechnique(0)->getPass(0) : nullptr;
    }

    TempFolder project{"material-script"};
    EngineTestHost host{project.path()};
    LogCapture log;
};

// The second program has a blank in its name, so that references to it have to be written in
// quotes.
const char* const programScript = "vertex_program vp glsl\n{\n\tsource vp.glsl\n}\n"
                                  "fragment_program \"fp with blank\" glsl\n{\n\tsource fp.glsl\n}\n";
// cTint exists only in the vertex program, cDiffuseColor and cGain only in the fragment program,
// so a test can tell which program a shared parameter reached.
const char* const vertexShader = "#version 120\nuniform mat4 worldViewProj;\nuniform vec4 cTint;\n"
                                 "varying vec4 tint;\n"
                                 "void main() { tint = cTint; gl_Position = worldViewProj * gl_Vertex; }\n";
const char* const fragmentShader = "#version 120\nuniform vec4 cDiffuseColor;\nuniform float cGain;\n"
                                   "varying vec4 tint;\n"
                                   "void main() { gl_FragColor = cDiffuseColor * cGain + tint * 0.0; }\n";

// The exact text the engine writes; reading it and writing it again must give it back byte for byte.
const char* const roundTripScript = R"(
material "My Material"
{
	program_shared_parameters
	{
		cDiffuseColor vec4 1.000000 0.500000 0.250000 1.000000
		cGain float 0.123457
		cFlag bool true
		cSteps int -3
		cRotation mat3 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 9.000000
		cTime auto time
		cEnvironment samplerCube 3
	}

	technique
	{
		pass "first pass"
		{

			preprocessor_defines
			{
				define HAS_DIFFUSE on
				define "WITH BLANK" off
				define "" on
			}

			texture_unit "sky box"
			{
				cubemap_ref Sky.cubemap
			}
		}

		pass
		{
			lighting off

			preprocessor_defines
			{
			}
		}

	}

}
)";
}

// The input is already in the writer's own form, with six decimals and an explicit on or off, so
// reading and writing must give the same bytes. The list keeps the script's order, and the define
// with the empty name counts as the third entry.
TEST_F(MaterialScriptTest, readsAndWritesTheAdditionsBackByteForByte)
{
    compile(roundTripScript);
    Ogre::MaterialPtr read = material("My Material");
    ASSERT_TRUE(read);
    EXPECT_EQ(MaterialScriptWriter::write(read), roundTripScript);

    const PreprocessorDefineList& defines = MaterialExtensions::getPreprocessorDefines(firstPass("My Material"));
    ASSERT_EQ(defines.size(), 3u);
    EXPECT_EQ(defines[1].name, "WITH BLANK");
    EXPECT_FALSE(defines[1].enabled);
    EXPECT_EQ(firstPass("My Material")->getTextureUnitState(0)->getNumFrames(), 0u)
        << "no cubemap of that name exists, so the unit shows nothing";
}

// Names are the user's: a written script reads back with the same names, and a name that no script can hold (a
// backslash before a quote or another backslash, or last, in a name that needs quotes) is left out, not changed.
TEST_F(MaterialScriptTest, everyNameReadsBackAsItWasWrittenOrIsLeftOut)
{
    // The table holds no expected results. canWrite predicts them, and the test checks that the
    // prediction matches what really comes back. Mind the escapes: the last name is a, blank, b
    // and one backslash, which in quotes would swallow the closing quote.
    const std::string names[] = {"plain",     "with blank",   "",           "{",           "}",       "$var",
                                 "a:b",       "quote\"in",    "\"",         "back\\slash", "end\\",   "two\\\\back",
                                 "line\nbreak", "cr\rlf",     "//comment",  "/*block",     "/",       "tab\tin",
                                 "\\n",       "\\\"",         "a b\\\\c",   "a b\\"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE("name [" + name + "]");
        const bool writable = MaterialScriptWriter::canWrite(name);
        Ogre::MaterialPtr written = Ogre::MaterialManager::getSingleton().create("Names", "Assets");
        Ogre::Pass* pass = written->getTechnique(0)->getPass(0);
        MaterialExtensions::setPreprocessorDefine(pass, name, true);
        MaterialExtensions::setProgramSharedParameter(written.get(), parseProgramSharedParameter(name, "float", {"1"}));
        MaterialExtensions::setTextureUnitCubemapName(pass->createTextureUnitState(), name);
        const std::string text = MaterialScriptWriter::write(written);
        // The script declares Names again, so the original has to go first; otherwise the lookup
        // could find it and prove nothing.
        Ogre::MaterialManager::getSingleton().remove(written);

        compile(text);
        Ogre::MaterialPtr read = material("Names");
        ASSERT_TRUE(read) << text;
        const Ogre::Pass* readPass = read->getTechnique(0)->getPass(0);
        const PreprocessorDefineList& defines = MaterialExtensions::getPreprocessorDefines(readPass);
        ASSERT_EQ(defines.size(), writable ? 1u : 0u) << text;
        if (writable)
        {
            EXPECT_EQ(defines[0].name, name) << text;
        }
        // A shared parameter's name leads its line, where only a plain word can stand: others are not written.
        EXPECT_EQ(MaterialExtensions::hasProgramSharedParameter(read.get(), name), MaterialScriptWriter::isBareWord(name))
            << text;
        ASSERT_EQ(readPass->getNumTextureUnitStates(), 1u) << text;
        EXPECT_EQ(MaterialExtensions::getTextureUnitCubemapName(readPass->getTextureUnitState(0)),
                  writable ? name : std::string())
            << text;
        Ogre::MaterialManager::getSingleton().remove(read);

        // The cubemap format is put through the same trip. An export that meets a name it cannot
        // hold returns false, and then there is nothing to read back.
        CubemapPtr cubemap = CubemapManager::getSingleton().create("Names.cubemap", "Assets");
        cubemap->setTextureFront(name);
        const std::string path = project.path() + "Assets/Names.cubemap";
        ASSERT_EQ(CubemapSerializer().exportCubemap(cubemap, path), writable);
        CubemapManager::getSingleton().remove(cubemap);
        if (!writable)
            continue;
        const std::string cubemapText = readWholeFile(path);
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream("Names.cubemap", (void*)cubemapText.data(), cubemapText.size()));
        // Unlike compile, this looks the text over before OGRE gets it, so the check must also let
        // each written name pass.
        compileCheckedScript(stream, "Assets");
        CubemapPtr readCubemap = CubemapManager::getSingleton().getByName("Names.cubemap", "Assets");
        ASSERT_TRUE(readCubemap) << cubemapText;
        EXPECT_EQ(readCubemap->getTextureFront(), name) << cubemapText;
        CubemapManager::getSingleton().remove(readCubemap);
    }
}

// The names OGRE's serializer writes itself (materials, passes): a material is queued only when they read back as
// they are, and a refused one leaves the text as it was.
TEST_F(MaterialScriptTest, aMaterialIsQueuedOnlyWhenItsOwnNamesReadBack)
{
    // Here the expected results are fixed in the table. A name with braces inside, such as a{b}c,
    // passes, while one with a quote, a line break or a leading // is refused.
    const struct
    {
        std::string name;
        bool queued;
    } cases[] = {
        {"plain", true},         {"with blank", true},  {"a{b}c", true},     {"$var", true},      {"a:b", true},
        {"tab\tin", true},       {"back\\slash", true}, {"quote\"in", false}, {"\"", false},      {"line\nbreak", false},
        {"cr\rlf", false},       {"//comment", false},  {"/", false},        {"a b\\", false},    {"two\\\\ back", false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE("name [" + entry.name + "]");
        Ogre::MaterialPtr written = Ogre::MaterialManager::getSingleton().create(entry.name, "Assets");
        written->getTechnique(0)->getPass(0)->setName("Pass " + entry.name);
        MaterialScriptWriter writer;
        EXPECT_EQ(writer.queue(written), entry.queued);
        Ogre::MaterialManager::getSingleton().remove(written);
        if (!entry.queued)
        {
            EXPECT_EQ(writer.getText(), "");
            continue;
        }
        compile(writer.getText());
        Ogre::MaterialPtr read = material(entry.name);
        ASSERT_TRUE(read) << writer.getText();
        EXPECT_EQ(read->getTechnique(0)->getPass(0)->getName(), "Pass " + entry.name) << writer.getText();
        Ogre::MaterialManager::getSingleton().remove(read);
    }
}

TEST_F(MaterialScriptTest, writesProgramReferencesAfterTheDefinesBlockAndSavesTheFile)
{
    writeAsset("shaders.program", programScript);
    writeAsset("vp.glsl", vertexShader);
    writeAsset("fp.glsl", fragmentShader);
    // HAS_DIFFUSE has no flag here. It is read as on, and the writer then spells that out.
    writeAsset("lit.material", "material Lit\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
                               "\t\t\tpreprocessor_defines\n\t\t\t{\n\t\t\t\tdefine HAS_DIFFUSE\n\t\t\t}\n"
                               "\t\t\tvertex_program_ref vp\n\t\t\t{\n\t\t\t}\n"
                               "\t\t\tfragment_program_ref \"fp with blank\"\n\t\t\t{\n\t\t\t}\n"
                               "\t\t\ttexture_unit\n\t\t\t{\n\t\t\t}\n\t\t}\n\t}\n}\n");
    initialiseAssets();
    Ogre::MaterialPtr lit = material("Lit");
    ASSERT_TRUE(lit);
    lit->load();

    const std::string written = MaterialScriptWriter::write(lit);
    // The match spans the end of the block and the line after it, so it also fixes that the
    // defines come before the program references.
    EXPECT_NE(written.find("\t\tpass\n\t\t{\n\n\t\t\tpreprocessor_defines\n\t\t\t{\n\t\t\t\tdefine HAS_DIFFUSE on\n"
                           "\t\t\t}\n\n\t\t\tvertex_program_ref vp\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("\n\t\t\tfragment_program_ref \"fp with blank\"\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("cubemap_ref"), std::string::npos);

    MaterialScriptWriter writer;
    // queue and save must give the file the same bytes as the static write gives as a string.
    writer.queue(lit);
    std::string error;
    ASSERT_TRUE(writer.save(project.path() + "Assets/lit.material", error)) << error;
    EXPECT_EQ(readWholeFile(project.path() + "Assets/lit.material"), written);
}

TEST_F(MaterialScriptTest, readsDefineFlagsAsOnlyTheWordOnEnables)
{
    // A is defined twice: the second line changes the flag, but A keeps its first place. undefine
    // and a define without a name add nothing, so eight lines leave five entries. Only a missing
    // flag or the word on enables; yes and true count as off.
    compile("material Flags\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tpreprocessor_defines\n\t\t\t{\n"
            "\t\t\t\tdefine A\n\t\t\t\tdefine B on\n\t\t\t\tdefine C off\n\t\t\t\tdefine D yes\n"
            "\t\t\t\tdefine E true\n\t\t\t\tdefine A off\n\t\t\t\tundefine F\n\t\t\t\tdefine\n"
            "\t\t\t}\n\t\t}\n\t}\n}\n");
    Ogre::Pass* pass = firstPass("Flags");
    ASSERT_TRUE(pass);
    const PreprocessorDefineList& defines = MaterialExtensions::getPreprocessorDefines(pass);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"A", false}, {"B", true}, {"C", false}, {"D", false}, {"E", false}};
    ASSERT_EQ(defines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(defines[i].name, expected[i].first);
        EXPECT_EQ(defines[i].enabled, expected[i].second) << defines[i].name;
    }
}

TEST_F(MaterialScriptTest, readsSharedParameterTypesAndValuesAsStored)
{
    // Eight records go in and six are stored: short has two of the three values of a vec3, and
    // untyped has no type. Other bad input falls back and keeps its record: TRUE is not the word
    // true and gives false, an unknown constant gives number 0, an unknown type gives int 0.
    compile("material Records\n{\n\tprogram_shared_parameters\n\t{\n"
            "\t\tgain float 0.1234567\n\t\tflag bool TRUE\n\t\tbasis mat3 1 2 3 4 5 6 7 8 9\n"
            "\t\tmatrix auto no_such_constant\n\t\todd colour 1 2 3\n\t\tcube samplerCube 4\n"
            "\t\tshort vec3 1 2\n\t\tuntyped\n\t}\n}\n");
    Ogre::MaterialPtr read = material("Records");
    ASSERT_TRUE(read);
    const ProgramSharedParameterList& records = MaterialExtensions::getProgramSharedParameters(read.get());
    ASSERT_EQ(records.size(), 6u) << "records with too few values or no type are skipped";
    EXPECT_EQ(records[0].type, ProgramSharedParameterType::Float);
    EXPECT_FLOAT_EQ(records[0].floatValue, 0.1234567f);
    EXPECT_EQ(records[1].type, ProgramSharedParameterType::Bool);
    EXPECT_FALSE(records[1].boolValue);
    // The nine values fill the matrix row by row, 1 2 3 first, so column 0 is 1, 4, 7 and row 1,
    // column 2 is 6.
    EXPECT_EQ(records[2].mat3Value.GetColumn(0), Ogre::Vector3(1, 4, 7));
    EXPECT_EQ(records[2].mat3Value[1][2], 6.0f);
    EXPECT_EQ(records[3].type, ProgramSharedParameterType::Auto);
    EXPECT_EQ(records[3].intValue, 0);
    EXPECT_EQ(records[4].type, ProgramSharedParameterType::Int);
    EXPECT_EQ(records[4].intValue, 0);
    EXPECT_EQ(records[5].intValue, 4);
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(read.get(), "absent").type,
              ProgramSharedParameterType::None);
    EXPECT_NE(log.text.find("\"short\" of type vec3 has too few values"), std::string::npos) << log.text;

    // Writing shows what was stored and not what was read: the unknown constant comes out as
    // world_matrix, odd as int 0, and the gain is rounded to six decimals, 0.123457.
    const std::string written = MaterialScriptWriter::write(read);
    EXPECT_NE(written.find("\n\t\tgain float 0.123457\n\t\tflag bool false\n\t\tbasis mat3 1.000000 2.000000 "
                           "3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 9.000000\n"
                           "\t\tmatrix auto world_matrix\n\t\todd int 0\n\t\tcube samplerCube 4\n\t}\n"),
              std::string::npos)
        << written;
}

TEST_F(MaterialScriptTest, brokenScriptsAreCompileErrorsNotCrashes)
{
    // One text holds all the faults, and AfterTheErrors stands last: it exists only if the
    // compiler went on past each of them. Misplaced survives as well, since a fault inside a
    // material costs the faulty part and not the material.
    compile("material \"\"\n{\n}\n"
            "vertex_program \"\" glsl\n{\n}\n"
            "preprocessor_defines\n{\n\tdefine X\n}\n"
            "material Misplaced\n{\n\tpreprocessor_defines\n\t{\n\t\tdefine X\n\t}\n"
            "\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tprogram_shared_parameters\n\t\t\t{\n\t\t\t\tc int 1\n"
            "\t\t\t}\n\t\t\tunknown_keyword 1\n\t\t}\n\t}\n}\n"
            "material AfterTheErrors\n{\n}\n");
    EXPECT_TRUE(material("Misplaced"));
    EXPECT_TRUE(material("AfterTheErrors"));
    EXPECT_NE(log.text.find("\"material\" needs a name that is not empty"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("\"vertex_program\" needs a name that is not empty"), std::string::npos);
    EXPECT_NE(log.text.find("\"preprocessor_defines\" belongs inside a pass"), std::string::npos);
    EXPECT_NE(log.text.find("\"program_shared_parameters\" belongs inside a material"), std::string::npos);
    EXPECT_NE(log.text.find("token \"unknown_keyword\" is not recognized"), std::string::npos);
}

// Found by the material script fuzz target: OGRE's own translator crashed on these lines.
TEST_F(MaterialScriptTest, aSeparateSceneBlendWithoutItsSecondFactorIsAnErrorNotACrash)
{
    // One value or three do not make a full setting, so those lines are skipped and the materials
    // stay. With two, the first word sets colour and the second alpha: alpha_blend gives the
    // source alpha factor checked below.
    compile("material OneFactor\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
            "\t\t\tseparate_scene_blend alpha_blend\n\t\t}\n\t}\n}\n"
            "material ThreeFactors\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
            "\t\t\tseparate_scene_blend one zero one\n\t\t}\n\t}\n}\n"
            "material TwoFactors\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
            "\t\t\tseparate_scene_blend add alpha_blend\n\t\t}\n\t}\n}\n");
    ASSERT_TRUE(material("OneFactor"));
    EXPECT_TRUE(material("ThreeFactors"));
    ASSERT_TRUE(material("TwoFactors"));
    EXPECT_EQ(material("TwoFactors")->getTechnique(0)->getPass(0)->getSourceBlendFactorAlpha(), Ogre::SBF_SOURCE_ALPHA);
    EXPECT_NE(log.text.find("\"separate_scene_blend\" needs 2 values; the line is skipped"), std::string::npos)
        << log.text;
}

// A "}" with a word right after it is one word to OGRE, so the blocks it seemed to close hang below properties and
// OGRE's variable lookup crashed on them. Compiled here past the text check, as a script it does not know would be.
TEST_F(MaterialScriptTest, aScriptWhoseBracesFormNoBlocksIsLeftOutWholeBeforeItsVariablesAreLookedUp)
{
    // Both texts have a closing brace with an x stuck to it. In the first it sits at the very end,
    // after a material that is complete in itself, which shows that the whole script is dropped
    // and not just the broken part.
    const char* const scripts[] = {
        "material Before\n{\n}\nmaterial Units\n{\n\tset $v \"1 2\"\n\tvertex_program_ref N2\n\t{\n"
        "\t\tlod_distances $v src_current modulate\n\t}\n}x",
        "material Before\n{\n\tset $v 2\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tpoint_size $v\n\t\t}x\n\t}\n}\n",
    };
    for (const char* script : scripts)
    {
        log.text.clear();
        compile(script);
        EXPECT_FALSE(material("Before")) << script;
        EXPECT_NE(log.text.find("this brace opens or closes no block; the script is left out"), std::string::npos)
            << log.text;
    }
}

TEST_F(MaterialScriptTest, registersTheEngineWordsInOrderAndCompilesCubemapScriptsBeforeMaterials)
{
    // The engine's words are numbered above OGRE's built-in ones in the order in which they are
    // registered, so the distances 8 and 11 fix that order.
    const Ogre::uint32 first = materialScriptWordId("cubemap");
    EXPECT_GT(first, static_cast<Ogre::uint32>(Ogre::ID_END_BUILTIN_IDS));
    EXPECT_EQ(materialScriptWordId("cubemap_ref"), first + 8);
    EXPECT_EQ(materialScriptWordId("program_shared_parameters"), first + 11);

    struct RecordingTranslator : public Ogre::ScriptTranslator
    {
        void translate(Ogre::ScriptCompiler*, const Ogre::AbstractNodePtr& node) override
        {
            names.push_back(static_cast<Ogre::ObjectAbstractNode*>(node.get())->name);
            // Asks at the moment of the call whether the material is already there, since
            // afterwards both exist and the order can no longer be seen.
            seenMaterial = Ogre::MaterialManager::getSingleton().resourceExists("UsesSky", "Assets");
        }
        std::vector<std::string> names;
        bool seenMaterial = true;
    } cubemaps;
    // cubemaps is a local variable, so the pointer is taken back with a null right after the
    // scripts are compiled.
    setCubemapScriptTranslator(&cubemaps);
    writeAsset("Sky.cubemap", "cubemap Sky.cubemap\n{\n\ttexture_front front.png\n}\n");
    writeAsset("a.material", "material UsesSky\n{\n}\n");
    initialiseAssets();
    setCubemapScriptTranslator(nullptr);
    ASSERT_EQ(cubemaps.names, std::vector<std::string>{"Sky.cubemap"});
    EXPECT_FALSE(cubemaps.seenMaterial) << log.text;
}

TEST_F(MaterialScriptTest, sharedParametersReachOnlyTheProgramsThatDeclareThem)
{
    writeAsset("shaders.program", programScript);
    writeAsset("vp.glsl", vertexShader);
    writeAsset("fp.glsl", fragmentShader);
    writeAsset("lit.material", "material Lit\n{\n\tprogram_shared_parameters\n\t{\n\t\tcGain float 0.5\n\t}\n"
                               "\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tvertex_program_ref vp\n\t\t\t{\n"
                               "\t\t\t\tparam_named_auto cTint time\n\t\t\t}\n"
                               "\t\t\tfragment_program_ref \"fp with blank\"\n\t\t\t{\n\t\t\t}\n\t\t}\n\t}\n}\n");
    initialiseAssets();
    Ogre::MaterialPtr lit = material("Lit");
    ASSERT_TRUE(lit);
    lit->load();
    Ogre::Pass* pass = firstPass("Lit");
    Ogre::GpuProgramParametersSharedPtr fragment = pass->getFragmentProgramParameters();
    Ogre::GpuProgramParametersSharedPtr vertex = pass->getVertexProgramParameters();
    // Float parameters lie in one buffer, and physicalIndex from the constant's definition is the
    // place where the values of cGain begin.
    EXPECT_FLOAT_EQ(*fragment->getFloatPointer(fragment->getConstantDefinition("cGain").physicalIndex), 0.5f)
        << "loading applies the records that the script stored";

    ProgramSharedParameter colour = parseProgramSharedParameter("cDiffuseColor", "vec4", {"1", "2", "3", "4"});
    // True means that a program of the pass declares the name; the name used two lines below is in
    // neither program and gives false. This call writes into the programs only and stores no
    // record in the material.
    EXPECT_TRUE(MaterialExtensions::applyProgramSharedParameter(pass, colour));
    const float* stored = fragment->getFloatPointer(fragment->getConstantDefinition("cDiffuseColor").physicalIndex);
    EXPECT_EQ(Ogre::Vector4(stored), Ogre::Vector4(1, 2, 3, 4));
    EXPECT_FALSE(MaterialExtensions::applyProgramSharedParameter(pass, parseProgramSharedParameter("none", "int", {"1"})));

    // The script bound cTint to the time. Setting a plain value has to remove that binding, or the
    // next update of the automatic constants would overwrite 5 6 7 8 with the time.
    ASSERT_TRUE(vertex->findAutoConstantEntry("cTint"));
    MaterialExtensions::setProgramSharedParameter(lit.get(), parseProgramSharedParameter("cTint", "vec4", {"5", "6", "7", "8"}));
    EXPECT_FALSE(vertex->findAutoConstantEntry("cTint")) << "a value replaces the automatic binding";
    EXPECT_EQ(Ogre::Vector4(vertex->getFloatPointer(vertex->getConstantDefinition("cTint").physicalIndex)),
              Ogre::Vector4(5, 6, 7, 8));

    // The last argument holds the value back: the record says 2 while the program still has 0.5,
    // until compileMaterial applies the records.
    MaterialExtensions::setProgramSharedParameter(lit.get(), parseProgramSharedParameter("cGain", "float", {"2"}), false);
    EXPECT_FLOAT_EQ(*fragment->getFloatPointer(fragment->getConstantDefinition("cGain").physicalIndex), 0.5f);
    MaterialExtensions::compileMaterial(lit.get());
    EXPECT_FLOAT_EQ(*fragment->getFloatPointer(fragment->getConstantDefinition("cGain").physicalIndex), 2.0f);

    Ogre::MaterialPtr copy = MaterialExtensions::cloneMaterial(lit, "Lit copy");
    // Two records, cGain and cTint. cDiffuseColor was applied to the pass directly and so was not
    // copied as a record.
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameters(copy.get()).size(), 2u);
    EXPECT_EQ(MaterialExtensions::getPreprocessorDefines(copy->getTechnique(0)->getPass(0)).size(), 0u);
    Ogre::MaterialManager::getSingleton().remove(copy);
    EXPECT_FALSE(MaterialExtensions::hasProgramSharedParameter(copy.get(), "cGain"))
        << "removing the material empties its side table";
}

namespace
{
// A script with a header comment, an import, a program declaration, a comment naming the material and a brace,
// two materials and a comment after them.
const char* const twoMaterialScript = "// Rock materials { kept }\n"
                                      "import * from \"base.material\"\n"
                                      "vertex_program vp glsl\n{\n\tsource vp.glsl\n}\n"
                                      "/* material Rock { */\n"
                                      "material Rock\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
                                      "\t\t\ttexture_unit\n\t\t\t{\n\t\t\t\ttexture old.png\n\t\t\t}\n"
                                      "\t\t}\n\t}\n}\n"
                                      "\n// between\n"
                                      "material \"Rock 2\" : Rock\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
                                      "\t\t\ttexture_unit\n\t\t\t{\n\t\t\t\ttexture old.png\n\t\t\t}\n"
                                      "\t\t}\n\t}\n}\n"
                                      "// end\n";
}

// An empty name asks for the first block of that keyword. vp is not found as a material, because
// the keyword must match too. The material Rock inside the comment must be passed over: its brace
// follows on the same line, so the expected header would not match there.
TEST_F(MaterialScriptTest, findsTopLevelBlocksPastCommentsQuotesAndOtherBlocks)
{
    const std::string text = twoMaterialScript;
    const struct
    {
        const char* keyword;
        const char* name;
        bool found;
        const char* header;
    } cases[] = {
        {"material", "", true, "material Rock\n{"},
        {"material", "Rock", true, "material Rock\n{"},
        {"material", "Rock 2", true, "material \"Rock 2\" : Rock\n{"},
        {"material", "vp", false, ""},
        {"vertex_program", "", true, "vertex_program vp glsl\n{"},
        {"cubemap", "", false, ""},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(std::string(item.keyword) + " " + item.name);
        MaterialScriptWriter::ScriptBlock block;
        ASSERT_EQ(item.found, MaterialScriptWriter::findBlock(text, item.keyword, item.name, block));
        if (!item.found)
            continue;
        // begin is the first letter of the keyword, and end is one past the closing brace.
        EXPECT_EQ(0u, text.compare(block.begin, std::strlen(item.header), item.header));
        EXPECT_EQ('}', text[block.end - 1]);
        // nameBegin to nameEnd covers the name as it stands in the text, so for Rock 2 the quotes
        // are included. For the others it equals block.name, also when the search gave no name and
        // found Rock.
        EXPECT_EQ(text.substr(block.nameBegin, block.nameEnd - block.nameBegin),
                  std::string(item.name).find(' ') != std::string::npos ? "\"" + std::string(item.name) + "\""
                                                                        : block.name);
    }
    MaterialScriptWriter::ScriptBlock block;
    EXPECT_FALSE(MaterialScriptWriter::findBlock("material Open\n{\n\ttechnique\n", "material", "", block));
}

TEST_F(MaterialScriptTest, savingAMaterialReplacesOnlyItsBlockAndKeepsEveryTechnique)
{
    writeAsset("base.material", "");
    writeAsset("rocks.material", twoMaterialScript);
    initialiseAssets();
    Ogre::MaterialPtr rock = material("Rock");
    ASSERT_TRUE(rock);
    // A second technique of the file's own and the stand-in the scheme handler adds at run time.
    rock->createTechnique()->createPass()->setLightingEnabled(false);
    Ogre::Technique* standIn = rock->createTechnique();
    standIn->setName("Deferred");
    standIn->setSchemeName("Deferred");
    rock->getTechnique(0)->getPass(0)->getTextureUnitState(0)->setTextureName("new.png");

    std::string error;
    ASSERT_TRUE(MaterialScriptWriter::saveMaterialInto(rock, project.path() + "Assets/rocks.material", "", error))
        << error;
    const std::string text = project.readFile("Assets/rocks.material");
    const std::string original = twoMaterialScript;
    // The line break after the name matters: the comment before the block also holds material
    // Rock, but with a brace behind it.
    const size_t rockBegin = original.find("material Rock\n");
    const size_t rockEnd = original.find("}\n\n// between") + 1;
    EXPECT_EQ(original.substr(0, rockBegin), text.substr(0, rockBegin));
    // The new block may have another length, so the text behind it is compared by counting back
    // from the end: the tail is original.size() - rockEnd bytes long.
    EXPECT_EQ(original.substr(rockEnd), text.substr(text.size() - (original.size() - rockEnd)));
    const std::string block = text.substr(rockBegin, text.size() - (original.size() - rockEnd) - rockBegin);
    EXPECT_EQ(0u, block.find("material Rock\n{"));
    EXPECT_NE(std::string::npos, block.find("texture new.png"));
    EXPECT_NE(std::string::npos, block.find("lighting off")) << "the second technique is kept";
    EXPECT_EQ(std::string::npos, block.find("Deferred")) << "the run-time stand-in is not";
    // No helper name with _temp_ in it may remain after a save, neither in the file nor among the
    // materials of the manager.
    EXPECT_EQ(std::string::npos, text.find("_temp_"));
    for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
        EXPECT_EQ(std::string::npos, entry.second->getName().find("_temp_")) << entry.second->getName();

    // A second save gives the same bytes: no blank line gathers at the block.
    ASSERT_TRUE(MaterialScriptWriter::saveMaterialInto(rock, project.path() + "Assets/rocks.material", "", error));
    EXPECT_EQ(text, project.readFile("Assets/rocks.material"));
    // Saved under a new name in place of the old block; a file without the block gets it appended.
    const std::string renamedText = MaterialScriptWriter::spliceMaterial(text, "Rock 2", "material Other\n{\n}\n");
    EXPECT_EQ(std::string::npos, renamedText.find("\"Rock 2\""));
    EXPECT_NE(std::string::npos, renamedText.find("// between\nmaterial Other\n{\n}\n// end\n"));
    // When there is no block to replace, the text is appended after one blank line. The missing
    // line end of the old text is added, and the extra line breaks around the new block are
    // trimmed.
    EXPECT_EQ("// only a comment\n\nmaterial Other\n{\n}\n",
              MaterialScriptWriter::spliceMaterial("// only a comment", "Missing", "\nmaterial Other\n{\n}\n\n"));
}

namespace
{
// A file whose material Red a save must write so that it reads back as it is, or refuse.
struct ReadBackCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique.
    const char* name;
    const char* file;
    const char* error; // the start of the refusal; empty when the save goes through
};

// An inherited or variable value reaches the material already worked out, so a written block could
// hold only the result and would lose the link to Base or $colour. Such saves are refused. In the
// last two cases Red itself uses neither, so a child of Red, or a neighbour that inherits, is no
// hindrance.
const ReadBackCase readBackCases[] = {
    {"inheritanceAndVariables",
     "abstract material Base\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tdiffuse $colour\n\t\t}\n\t}\n}\n"
     "material Red : Base\n{\n\tset $colour \"1 0 0 1\"\n}\n",
     "its block in FILE inherits from Base and uses the script variables $colour, which a save cannot keep"},
    {"inheritanceAlone",
     "abstract material Base\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting off\n\t\t}\n\t}\n}\n"
     "material Red : Base\n{\n}\n",
     "its block in FILE inherits from Base, which a save cannot keep"},
    {"aVariableOfItsOwn",
     "material Red\n{\n\tset $c \"0 1 0 1\"\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tdiffuse $c\n\t\t}\n\t}\n}\n",
     "its block in FILE uses the script variables $c, which a save cannot keep"},
    // OGRE's serializer writes the four factors as three words, which read back as none.
    {"aLineTheSerializerWritesOtherwise",
     "material Red\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tseparate_scene_blend one zero one one\n\t\t}\n"
     "\t}\n}\n",
     "it would not read back the same: line 12 of its block reads back as \"\t\t\tdepth_write off\" where "
     "\"\t\t\tseparate_scene_blend one zero add\" was written"},
    // The block a child inherits from is written whole; the child still reads it.
    {"theParentOfAnother",
     "material Red\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting off\n\t\t}\n\t}\n}\n"
     "material Pink : Red\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tdiffuse 1 0.5 0.5 1\n\t\t}\n\t}\n}\n",
     ""},
    {"aPlainMaterialBesideAnInheritingOne",
     "abstract material Base\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tdiffuse $colour\n\t\t}\n\t}\n}\n"
     "material Blue : Base\n{\n\tset $colour \"0 0 1 1\"\n}\n"
     "material Red\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tdiffuse 1 0 0 1\n\t\t}\n\t}\n}\n",
     ""},
};

class MaterialReadBackSave : public MaterialScriptTest, public ::testing::WithParamInterface<ReadBackCase>
{
};
}

TEST_P(MaterialReadBackSave, aSaveReadsBackAsTheMaterialIsOrIsRefusedNamingWhatItCannotKeep)
{
    const ReadBackCase& c = GetParam();
    writeAsset("red.material", c.file);
    initialiseAssets();
    Ogre::MaterialPtr red = material("Red");
    ASSERT_TRUE(red) << log.text;
    // Gives the save something new to write. After a success it must be in the file; after a
    // refusal it must still be in memory while the file is unchanged.
    red->getTechnique(0)->getPass(0)->setDepthWriteEnabled(false);
    const std::string path = project.path() + "Assets/red.material";
    std::string error;
    const bool saved = MaterialScriptWriter::saveMaterialReadingBack(red, path, error);
    std::string expected = c.error;
    const size_t file = expected.find("FILE");
    // The messages name the file by its full path, which is known only at run time; 4 is the
    // length of the word FILE.
    if (file != std::string::npos)
        expected.replace(file, 4, path);
    // No material made for the reading back may be left in the manager, whether the save went
    // through or not.
    for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
        EXPECT_EQ(std::string::npos, entry.second->getName().find("_read_back_")) << entry.second->getName();
    const std::string text = project.readFile("Assets/red.material");
    if (expected.empty())
    {
        ASSERT_TRUE(saved) << error;
        EXPECT_NE(text.find("depth_write off"), std::string::npos) << text;
        EXPECT_TRUE(findScriptTextFault(text).what.empty()) << text;
        return;
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
    EXPECT_EQ(text, c.file) << "a refused save leaves the file as it was";
    EXPECT_FALSE(red->getTechnique(0)->getPass(0)->getDepthWriteEnabled()) << "the change stays in memory";
}

// The empty first argument leaves out the prefix, so each test is told apart by the name of its
// case, such as inheritanceAlone.
INSTANTIATE_TEST_SUITE_P(, MaterialReadBackSave, ::testing::ValuesIn(readBackCases),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) { return info.param.name; });
