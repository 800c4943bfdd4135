// One bad script in the assets folder, read as the project opens: it is named in the console and left out (or
// the bad line is), and the project's other scripts are read as ever.
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include "Engine/OgreExtensions/MaterialScriptTranslators.h"

#include <OgreMaterialManager.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <typeinfo>
#include <vector>

namespace
{
// One row of the table that the parameterised test runs over. The row's files are written into the
// project, and its lines are compared with the console as whole strings, so a change in a
// message's wording or in a line number has to be made here too.
struct BadScript
{
    const char* name;
    // File name under Assets, then the text of the file. The test counts console lines by the
    // first key alone, so a row with a second file would have that file's lines go uncounted; each
    // row here has one.
    std::map<std::string, std::string> files;
    // Console lines that must be there, whole.
    std::vector<std::string> lines;
    // Materials that must exist nevertheless (besides "Good", of a script of its own).
    std::vector<std::string> materials = {};
};

// GoogleTest prints the parameter of a failed test through this operator; without it the output
// would be a dump of the struct's raw bytes. It has to stay in the namespace of BadScript to be
// found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const BadScript& bad)
{
    return out << bad.name;
}

// Two blocks are opened and one is closed, so the one opened first is left over. The variable is
// never set either, yet one fault is expected: the unclosed block is what gets reported.
const char* const unclosed = "n{s{e $r}";

// Lighting is on here, whereas the engine's own BaseWhite has it off, so a test can tell which of
// the two stands. Kept follows in the same file to show that a refused material does not take the
// rest of the file with it.
const char* const whiteScript = "material BaseWhite\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting on\n"
                                "\t\t}\n\t}\n}\nmaterial Kept\n{\n}\n";
// Both ends of the open range are tried (0 and 1), then a number above it, a NaN and a word. The
// good inner_height 0.25 comes right after the refused nan, which shows that a refusal costs one
// line and not the property.
const char* const ringScript = "particle_system Ring\n{\n\temitter Ring\n\t{\n"
                               "\t\tinner_width 0\n\t\tinner_width 2\n\t\tinner_height nan\n\t\tinner_height 0.25\n"
                               "\t}\n\temitter HollowEllipsoid\n\t{\n\t\tinner_depth 1\n\t\tinner_width abc\n\t}\n}\n";
// The value 1e39 is a valid number in the text but larger than a float can hold (about 3.4e38), so
// it counts as not finite. The last line, velocity_min -3, has to pass: a negative velocity is
// allowed, unlike a negative size or time to live.
const char* const sizesScript = "particle_system Sizes\n{\n\tparticle_width -1\n\tparticle_height -1\n"
                                "\tparticle_width 2\n\temitter Point\n\t{\n\t\ttime_to_live -1\n"
                                "\t\ttime_to_live_min -0.5\n\t\tvelocity 1e39\n\t\tvelocity_max nan\n"
                                "\t\tdirection 0 inf 0\n\t\tvelocity_min -3\n\t}\n}\n";
const char* const nestedScript = "particle_system Nested\n{\n\temitter Point\n\t{\n\t\taffector LinearForce\n"
                                 "\t\t{\n\t\t}\n\t\temitter Point\n\t\t{\n\t\t}\n\t}\n\taffector Scaler\n\t{\n"
                                 "\t\taffector Scaler\n\t\t{\n\t\t}\n\t}\n}\n";

const BadScript badScripts[] = {
    {"unclosedMaterial", {{"broken.material", unclosed}},
     {"The script broken.material is left out: the block opened at line 1 is not closed."}},
    {"unclosedProgram", {{"broken.program", unclosed}},
     {"The script broken.program is left out: the block opened at line 1 is not closed."}},
    {"unclosedCubemap", {{"broken.cubemap", unclosed}},
     {"The script broken.cubemap is left out: the block opened at line 1 is not closed."}},
    {"unclosedCompositor", {{"broken.compositor", unclosed}},
     {"The script broken.compositor is left out: the block opened at line 1 is not closed."}},
    {"unclosedParticle", {{"broken.particle", unclosed}},
     {"The script broken.particle is left out: the block opened at line 1 is not closed."}},
    {"closesTwice", {{"twice.material", "material A\n{\n}\n}\n"}},
     {"The script twice.material is left out: the \"}\" at line 4 closes no block."}},
    {"variableOutsideABlock", {{"loose.material", "material A\n{\n}\n$r\n"}},
     {"The script loose.material is left out: the variable \"$r\" at line 4 stands outside a block."}},
    {"variableInABlockHeader",
     {{"header.material", "material P\n{\n\ttechnique\n\t{\n\t\tpass $v 2d inf\n\t\t{\n\t\t}\n\t}\n}\n"}},
     {"The script header.material is left out: the variable \"$v\" at line 5 stands in the header of a block."}},
    {"variableNeverSet",
     {{"unset.material", "material U\n{\n\tvertex_program_ref N2\n\t{\n\t\tlod_distances $v 1\n\t}\n}\n"}},
     {"The script unset.material is left out: the variable \"$v\" at line 5 is never set."}},
    {"tooFewTextureUnitValues",
     {{"units.material", "material Units\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\ttexture_unit\n\t\t\t{\n"
                         "\t\t\t\twave_xform scroll_x sine 0 1 0 1\n\t\t\t\twave_xform scroll_x\n"
                         "\t\t\t\tscroll 1\n\t\t\t\tscale 1\n\t\t\t\tscroll_anim 1\n\t\t\t\ttexture \"\"\n"
                         "\t\t\t\tanim_texture a.png 2147483647 1\n\t\t\t\tanim_texture b.png 1024 1\n"
                         "\t\t\t}\n\t\t\tpoint_size_attenuation on 1\n\t\t}\n\t}\n}\n"}},
     {"The script units.material, line 10: \"wave_xform\" needs 6 values; the line is skipped",
      "The script units.material, line 11: \"scroll\" needs 2 values; the line is skipped",
      "The script units.material, line 12: \"scale\" needs 2 values; the line is skipped",
      "The script units.material, line 13: \"scroll_anim\" needs 2 values; the line is skipped",
      "The script units.material, line 14: \"texture\" needs file names that are not empty; the line is skipped",
      "The script units.material, line 15: \"anim_texture\" may have at most 1024 frames; the line is skipped",
      "The script units.material, line 18: \"point_size_attenuation\" needs 4 values; the line is skipped"},
     {"Units"}},
    {"sameMaterialInOneFile", {{"same.material", "material Same\n{\n}\nmaterial Same\n{\n}\n"}},
     {"The script same.material, line 4: the material \"Same\" is declared twice in same.material, at lines 1 and "
      "4; the one at line 1 is used"},
     {"Same"}},
    {"programTwiceInOneFile",
     {{"shaders.program", "vertex_program vp glsl\n{\n\tsource vp.glsl\n}\nfragment_program vp glsl\n{\n"
                          "\tsource fp.glsl\n}\n"}},
     {"The script shaders.program, line 5: the program \"vp\" is declared twice in shaders.program, at lines 1 "
      "and 5; the one at line 1 is used"}},
    {"aVariableWithoutAName", {{"set.material", "material Set\n{\n\tset foo bar\n}\n"}},
     {"The script set.material cannot be read and is left out: expected variable name at line 3"}},
    {"theEnginesDefaultMaterialName", {{"white.material", whiteScript}},
     {"The script white.material, line 1: the material \"BaseWhite\" of white.material is declared already in the "
      "engine; the one in the engine is used"},
     {"Kept"}},
    // Values that OGRE's particle plug-in asserts on: the line goes, the plug-in's default stays.
    {"particleInnerSizes", {{"ring.particle", ringScript}},
     {"The script ring.particle, line 5: \"inner_width\" needs a number between 0 and 1 (both excluded); the line is "
      "skipped",
      "The script ring.particle, line 6: \"inner_width\" needs a number between 0 and 1 (both excluded); the line is "
      "skipped",
      "The script ring.particle, line 7: \"inner_height\" needs finite numbers; the line is skipped",
      "The script ring.particle, line 12: \"inner_depth\" needs a number between 0 and 1 (both excluded); the line is "
      "skipped",
      "The script ring.particle, line 13: \"inner_width\" needs a number between 0 and 1 (both excluded); the line "
      "is skipped"}},
    {"particleSizesTimesAndNumbers", {{"sizes.particle", sizesScript}},
     {"The script sizes.particle, line 3: \"particle_width\" cannot be negative; the line is skipped",
      "The script sizes.particle, line 4: \"particle_height\" cannot be negative; the line is skipped",
      "The script sizes.particle, line 8: \"time_to_live\" cannot be negative; the line is skipped",
      "The script sizes.particle, line 9: \"time_to_live_min\" cannot be negative; the line is skipped",
      "The script sizes.particle, line 10: \"velocity\" needs finite numbers; the line is skipped",
      "The script sizes.particle, line 11: \"velocity_max\" needs finite numbers; the line is skipped",
      "The script sizes.particle, line 12: \"direction\" needs finite numbers; the line is skipped"}},
    // OGRE's translator casts the enclosing block to a particle system and throws std::bad_cast.
    {"particleBlocksInTheWrongPlace", {{"nested.particle", nestedScript}},
     {"The script nested.particle, line 5: an \"affector\" block belongs directly inside a \"particle_system\" "
      "block; the block is skipped",
      "The script nested.particle, line 8: an \"emitter\" block belongs directly inside a \"particle_system\" "
      "block; the block is skipped",
      "The script nested.particle, line 14: an \"affector\" block belongs directly inside a \"particle_system\" "
      "block; the block is skipped"}},
};

// Shared fixture: collects what the engine reports and opens a temporary project that holds the
// given scripts. A test calls start() once, then looks at the console lines and at OGRE's
// managers.
class ScriptStartUpTest : public ::testing::TestWithParam<BadScript>
{
protected:
    // The sink is set before any test calls start(), because the messages under test are reported
    // while the project opens.
    void SetUp() override
    {
        engine.reportSink = [this](int, const std::string& text) { console.push_back(text); };
    }
    // The sink captures this fixture, and members are destroyed in reverse order, console before
    // host. Clearing it here keeps anything reported during the host's shutdown from being pushed
    // into a vector that is gone.
    void TearDown() override { engine.reportSink = nullptr; }

    // Files must be on disk before the host starts, since the scripts are read as the project
    // opens. The function returns void because ASSERT_TRUE can be used in no other kind of
    // function.
    void start(const std::map<std::string, std::string>& files)
    {
        // The control: a correct script beside the bad ones, in every test, to show that a refused
        // file does not stop the others.
        project.writeFile("Assets/good.material", "material Good\n{\n}\n");
        for (const auto& file : files)
            project.writeFile("Assets/" + file.first, file.second);
        ASSERT_TRUE(host.startWithResources()) << host.error;
    }

    // Joins the collected lines for failure messages, so that a mismatch shows what was reported
    // instead of the expected line.
    std::string consoleText() const
    {
        std::string text;
        for (const std::string& line : console)
            text += line + "\n";
        return text;
    }

    // Looks in the Assets group, where the project's scripts are loaded. A name that is not there
    // gives a null pointer, hence false; the explicit conversion is needed because the pointer
    // does not turn into a bool by itself in a return statement.
    bool hasMaterial(const std::string& name) const
    {
        return bool(Ogre::MaterialManager::getSingleton().getByName(name, "Assets"));
    }

    // The order of these members matters: host takes the path of project when it is constructed,
    // and it is destroyed before the folder is removed.
    TempFolder project{"script-start-up"};
    EngineTestHost host{project.path()};
    std::vector<std::string> console;
};
}

// Runs once for each row of badScripts. It checks three things: the good materials exist, each
// expected line is there word for word, and the bad file is named in no further line.
TEST_P(ScriptStartUpTest, theProjectOpensWithTheBadScriptNamedInTheConsole)
{
    const BadScript& bad = GetParam();
    start(bad.files);
    EXPECT_TRUE(hasMaterial("Good"));
    for (const std::string& name : bad.materials)
        EXPECT_TRUE(hasMaterial(name)) << name;
    for (const std::string& line : bad.lines)
        EXPECT_NE(std::find(console.begin(), console.end(), line), console.end()) << line << "\n" << consoleText();
    // One line per fault: the file is named once for each of the lines expected.
    std::size_t naming = 0;
    // Counts lines, not occurrences. The message for same.material names the file twice and still
    // adds 1, so one expected line matches a count of 1; units.material must come to 7.
    for (const std::string& line : console)
        naming += line.find(bad.files.begin()->first) != std::string::npos ? 1 : 0;
    // This catches what the search above cannot: a fault reported twice, or a second message that
    // follows from the first.
    EXPECT_EQ(naming, bad.lines.size()) << consoleText();
}

// With the empty prefix the suite keeps its plain name, and the lambda makes the row's name the
// end of the test's name. GoogleTest accepts only letters, digits and underscores there and
// refuses duplicates, which binds the names in the table.
INSTANTIATE_TEST_SUITE_P(, ScriptStartUpTest, ::testing::ValuesIn(badScripts),
                         [](const ::testing::TestParamInfo<BadScript>& info) { return info.param.name; });

// A suite of its own for the tests that need several files or look closer than the table does. It
// reuses start() and the console, but its tests are made with TEST_F and have no parameter, so
// GetParam() must not be called in them.
class ScriptStartUpPairTest : public ScriptStartUpTest
{
};

// Which of the two files is read first is not assumed. The test asks the surviving material for
// its origin and derives the expected message from that.
TEST_F(ScriptStartUpPairTest, aMaterialNameTakenByAnotherScriptNamesBothFilesAndTheOneUsed)
{
    start({{"first.material", "material Same\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting off\n\t\t}\n"
                              "\t}\n}\n"},
           {"second.material", "material Same\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting on\n\t\t}\n"
                               "\t}\n}\n"}});
    Ogre::MaterialPtr same = Ogre::MaterialManager::getSingleton().getByName("Same", "Assets");
    ASSERT_TRUE(same);
    // If this is first.material, the message has to blame second.material and name first.material
    // as the one in use, and the other way round.
    const std::string used = same->getOrigin();
    const std::string other = used == "first.material" ? "second.material" : "first.material";
    const std::string line = "The script " + other + ", line 1: the material \"Same\" of " + other +
                             " is declared already in " + used + "; the one in " + used + " is used";
    EXPECT_NE(std::find(console.begin(), console.end(), line), console.end()) << line << "\n" << consoleText();
    // The content has to match the origin: first.material turns lighting off and second.material
    // turns it on. A material whose origin is one file and whose pass comes from the other would
    // fail here.
    EXPECT_EQ(same->getTechnique(0)->getPass(0)->getLightingEnabled(), used == "second.material");
}

// The inner block stands between two faces of the outer one. The face before it shows that nothing
// was lost, and the face after it that reading went on in the outer cubemap once the inner block
// was skipped.
TEST_F(ScriptStartUpPairTest, aCubemapInsideACubemapIsAnErrorAndTheOuterKeepsItsFaces)
{
    start({{"sky.cubemap", "cubemap Outer\n{\n\ttexture_front front.png\n\tcubemap Inner\n\t{\n"
                           "\t\ttexture_up up.png\n\t}\n\ttexture_back back.png\n}\n"}});
    CubemapPtr outer = CubemapManager::getSingleton().getByName("Outer", "Assets");
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->getTextureFront(), "front.png");
    EXPECT_EQ(outer->getTextureBack(), "back.png");
    // texture_up is written in the inner block alone, so this catches a skipped block whose lines
    // still end up in the outer cubemap.
    EXPECT_EQ(outer->getTextureUp(), "");
    EXPECT_FALSE(CubemapManager::getSingleton().getByName("Inner", "Assets"));
    const std::string line =
        "The script sky.cubemap, line 4: a cubemap block cannot stand inside the cubemap \"Outer\"; the inner block "
        "is skipped";
    EXPECT_NE(std::find(console.begin(), console.end(), line), console.end()) << consoleText();
}

// The table checks the messages for these three scripts; this test checks what the templates hold
// afterwards, and that they can be rendered.
TEST_F(ScriptStartUpPairTest, particleTemplatesKeepTheirGoodLinesAndThePluginsDefaultsForTheRefusedOnes)
{
    start({{"ring.particle", ringScript}, {"sizes.particle", sizesScript}, {"nested.particle", nestedScript}});
    Ogre::ParticleSystemManager& particles = Ogre::ParticleSystemManager::getSingleton();
    Ogre::ParticleSystem* ring = particles.getTemplate("Ring");
    ASSERT_NE(ring, nullptr) << consoleText();
    ASSERT_EQ(ring->getNumEmitters(), 2);
    // Both lines for this value, 0 and 2, were refused, so the plug-in's 0.5 is still there. The
    // height below took 0.25, the line after the refused nan.
    EXPECT_EQ(ring->getEmitter(0)->getParameter("inner_width"), "0.5");
    EXPECT_EQ(ring->getEmitter(0)->getParameter("inner_height"), "0.25");
    EXPECT_EQ(ring->getEmitter(1)->getParameter("inner_depth"), "0.5");

    Ogre::ParticleSystem* sizes = particles.getTemplate("Sizes");
    ASSERT_NE(sizes, nullptr);
    // The width took the good third try (-1 refused, then 2). The height had no second try and
    // keeps OGRE's 100.
    EXPECT_EQ(sizes->getDefaultWidth(), 2.0f);
    EXPECT_EQ(sizes->getDefaultHeight(), 100.0f);
    ASSERT_EQ(sizes->getNumEmitters(), 1);
    const Ogre::ParticleEmitter* point = sizes->getEmitter(0);
    // The minimum comes from the accepted -3. In OGRE a plain velocity sets minimum and maximum
    // together, so the maximum of 1 shows that neither velocity 1e39 nor velocity_max nan got
    // through.
    EXPECT_EQ(point->getMinParticleVelocity(), -3.0f);
    EXPECT_EQ(point->getMaxParticleVelocity(), 1.0f);
    EXPECT_EQ(point->getMinTimeToLive(), 5.0f);
    // Normalising a vector such as 0 inf 0 gives a NaN component. The default X axis shows that
    // the line never reached the emitter.
    EXPECT_TRUE(point->getDirection().isNaN() == false && point->getDirection() == Ogre::Vector3::UNIT_X);

    Ogre::ParticleSystem* nested = particles.getTemplate("Nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getNumEmitters(), 1);
    EXPECT_EQ(nested->getNumAffectors(), 1);

    // A system made from each template renders: nothing the plug-in asserts on reached it.
    for (const char* name : {"Ring", "Sizes", "Nested"})
        engine.sceneManager->getRootSceneNode()->attachObject(
            engine.sceneManager->createParticleSystem(std::string("Live") + name, name));
    for (int frame = 0; frame < 3; ++frame)
        host.renderFrame();
}

// What OGRE throws out of a script compile that is not one of its own exceptions must not end the start either,
// and what the script made before the throw goes with it.
TEST_F(ScriptStartUpPairTest, aScriptCompileThatThrowsAnyExceptionIsLeftOutWhole)
{
    // The project is opened with the good script alone, because the loader below needs OGRE's
    // managers to be running.
    start({});
    // Stands in for a loader that fails halfway: it registers a template first and throws
    // afterwards, so there is something to clear away.
    struct ThrowingLoader : public Ogre::ScriptLoader
    {
        Ogre::StringVector patterns{"*.particle"};
        const Ogre::StringVector& getScriptPatterns() const override { return patterns; }
        void parseScript(Ogre::DataStreamPtr& stream, const Ogre::String& group) override
        {
            // The stream's name becomes the template's origin, which ties the half-made template
            // to half.particle.
            Ogre::ParticleSystemManager::getSingleton().createTemplate("HalfMade", group)->_notifyOrigin(
                stream->getName());
            // std::bad_cast does not derive from Ogre::Exception, so a handler for OGRE's
            // exceptions alone would let it through.
            throw std::bad_cast();
        }
        Ogre::Real getLoadingOrder() const override { return 1.0f; }
    } loader;
    // This text is well formed, so the refusal has to come from the throw and not from the check
    // of the text. It must outlive the stream, which reads from it without a copy.
    const std::string text = "particle_system HalfMade\n{\n}\n";
    // The two flags mean that the stream does not free the memory and that it is read-only; the
    // second is why casting away const does no harm.
    Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream("half.particle", const_cast<char*>(text.data()),
                                                          text.size(), false, true));
    // False tells the caller that the script was left out. The exception must not leave the call.
    EXPECT_FALSE(compileCheckedScript(stream, "Assets", &loader));
    EXPECT_EQ(Ogre::ParticleSystemManager::getSingleton().getTemplate("HalfMade"), nullptr);
    // The end of the line is the exception's own what() text, and "std::bad_cast" is how libstdc++
    // words it.
    const std::string line = "The script half.particle cannot be read and is left out: std::bad_cast";
    EXPECT_NE(std::find(console.begin(), console.end(), line), console.end()) << consoleText();
}

// A particle template that names the engine's default material finds it made as the project opens, and a project
// material of that name is left out: either way the engine's own default stands.
TEST_F(ScriptStartUpPairTest, theEnginesDefaultMaterialStandsWhateverTheProjectsScriptsCallBaseWhite)
{
    // The two scripts pull in different directions: one tries to replace BaseWhite, the other
    // needs it while the project is still opening.
    start({{"white.material", whiteScript},
           {"smoke.particle", "particle_system Smoke\n{\n\tmaterial BaseWhite\n\temitter Point\n\t{\n\t}\n}\n"}});
    Ogre::MaterialPtr white = Ogre::MaterialManager::getSingleton().getByName("BaseWhite", "Assets");
    ASSERT_TRUE(white) << consoleText();
    EXPECT_EQ(white->getOrigin(), "");
    ASSERT_EQ(white->getNumTechniques(), 1);
    EXPECT_EQ(white->getTechnique(0)->getSchemeName(), "Deferred");
    ASSERT_EQ(white->getTechnique(0)->getNumPasses(), 1);
    // The project's version turns lighting on, so lighting that is off shows that the engine's
    // pass is in place and was not overwritten.
    EXPECT_FALSE(white->getTechnique(0)->getPass(0)->getLightingEnabled());
    Ogre::ParticleSystem* smoke = Ogre::ParticleSystemManager::getSingleton().getTemplate("Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->getMaterialName(), "BaseWhite");
    // The template stores just the material's name; making a live system and rendering a frame
    // puts that name to use.
    Ogre::ParticleSystem* live = engine.sceneManager->createParticleSystem("LiveSmoke", "Smoke");
    engine.sceneManager->getRootSceneNode()->attachObject(live);
    host.renderFrame();
}
