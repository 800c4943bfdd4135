// One bad script in the assets folder, read as the project opens: it is named in the console and left out (or
// the bad line is), and the project's other scripts are read as ever.
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
struct BadScript
{
    const char* name;
    std::map<std::string, std::string> files;
    // Console lines that must be there, whole.
    std::vector<std::string> lines;
    // Materials that must exist nevertheless (besides "Good", of a script of its own).
    std::vector<std::string> materials;
};

std::ostream& operator<<(std::ostream& out, const BadScript& bad)
{
    return out << bad.name;
}

const char* const unclosed = "n{s{e $r}";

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
};

class ScriptStartUpTest : public ::testing::TestWithParam<BadScript>
{
protected:
    void SetUp() override
    {
        engine.reportSink = [this](int, const std::string& text) { console.push_back(text); };
    }
    void TearDown() override { engine.reportSink = nullptr; }

    void start(const std::map<std::string, std::string>& files)
    {
        project.writeFile("Assets/good.material", "material Good\n{\n}\n");
        for (const auto& file : files)
            project.writeFile("Assets/" + file.first, file.second);
        ASSERT_TRUE(host.startWithResources()) << host.error;
    }

    std::string consoleText() const
    {
        std::string text;
        for (const std::string& line : console)
            text += line + "\n";
        return text;
    }

    bool hasMaterial(const std::string& name) const
    {
        return bool(Ogre::MaterialManager::getSingleton().getByName(name, "Assets"));
    }

    TempFolder project{"script-start-up"};
    EngineTestHost host{project.path()};
    std::vector<std::string> console;
};
}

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
    for (const std::string& line : console)
        naming += line.find(bad.files.begin()->first) != std::string::npos ? 1 : 0;
    EXPECT_EQ(naming, bad.lines.size()) << consoleText();
}

INSTANTIATE_TEST_SUITE_P(, ScriptStartUpTest, ::testing::ValuesIn(badScripts),
                         [](const ::testing::TestParamInfo<BadScript>& info) { return info.param.name; });

class ScriptStartUpPairTest : public ScriptStartUpTest
{
};

TEST_F(ScriptStartUpPairTest, aMaterialNameTakenByAnotherScriptNamesBothFilesAndTheOneUsed)
{
    start({{"first.material", "material Same\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting off\n\t\t}\n"
                              "\t}\n}\n"},
           {"second.material", "material Same\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting on\n\t\t}\n"
                               "\t}\n}\n"}});
    Ogre::MaterialPtr same = Ogre::MaterialManager::getSingleton().getByName("Same", "Assets");
    ASSERT_TRUE(same);
    const std::string used = same->getOrigin();
    const std::string other = used == "first.material" ? "second.material" : "first.material";
    const std::string line = "The script " + other + ", line 1: the material \"Same\" of " + other +
                             " is declared already in " + used + "; the one in " + used + " is used";
    EXPECT_NE(std::find(console.begin(), console.end(), line), console.end()) << line << "\n" << consoleText();
    EXPECT_EQ(same->getTechnique(0)->getPass(0)->getLightingEnabled(), used == "second.material");
}

TEST_F(ScriptStartUpPairTest, aCubemapInsideACubemapIsAnErrorAndTheOuterKeepsItsFaces)
{
    start({{"sky.cubemap", "cubemap Outer\n{\n\ttexture_front front.png\n\tcubemap Inner\n\t{\n"
                           "\t\ttexture_up up.png\n\t}\n\ttexture_back back.png\n}\n"}});
    CubemapPtr outer = CubemapManager::getSingleton().getByName("Outer", "Assets");
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->getTextureFront(), "front.png");
    EXPECT_EQ(outer->getTextureBack(), "back.png");
    EXPECT_EQ(outer->getTextureUp(), "");
    EXPECT_FALSE(CubemapManager::getSingleton().getByName("Inner", "Assets"));
    const std::string line =
        "The script sky.cubemap, line 4: a cubemap block cannot stand inside the cubemap \"Outer\"; the inner block "
        "is skipped";
    EXPECT_NE(std::find(console.begin(), console.end(), line), console.end()) << consoleText();
}
