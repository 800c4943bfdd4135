// The material panel's rows in the running editor: each row shows the file material's state, a change reaches
// the material, the scene and the preview, and the ".material" file gets only that material's block rewritten.
#include "Support/Editor/EditorSession.h"

#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/PromptDialog.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/ProgramSharedParameter.h"
#include "Editor/Inspector/PropVectorRows.h"
#include <cmath>
#include "Editor/Assets/AssetsWindow.h"
#include "Engine/OgreExtensions/Cubemap.h"
#include "Engine/OgreExtensions/CubemapReferences.h"
#include <OgreTextureUnitState.h>
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/BatchPage.h"
#include "Libraries/Forests/DetailLevel.h"
#include "Libraries/Forests/GrassLoader.h"
#include "Libraries/Forests/PagedGeometry.h"

#include <OgreEntity.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStaticGeometry.h>
#include <OgreSubEntity.h>
#include <OgreCamera.h>
#include <OgreTechnique.h>
#include <OgreResourceGroupManager.h>
#include <OgreManualObject.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

namespace
{
// Relative to the test's own folder. filePath() puts the folder's path directly in front, without
// adding a separator.
const char* const FILE_PATH = "Project/Assets/Materials/Pair.material";
// The material's name has no ".material" ending, unlike the file's, because the file holds two
// materials that are told apart by name.
const char* const RED = "Materials/Red";

// Comments and a second material around the edited one, which a save must keep byte for byte.
const std::string HEAD = "// Crates of the harbour level\n"
                         "material Materials/Green\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
                         "\t\t\tdiffuse 0 1 0 1\n\t\t}\n\t}\n}\n\n// the red one, unlit\n";
// Starts with a line break, so a blank line stands between the edited block and this comment, and
// a save has to keep that too.
const std::string TAIL = "\n// end of crates\n";
// The technique's name decides what "Rendering type" shows. Settings the block leaves out, such as
// depth writing, have OGRE's defaults, so a save mentions them once they have been changed. The
// manual colour makes the preview plain red.
const std::string RED_BLOCK = "material Materials/Red\n{\n\ttechnique Forward\n\t{\n\t\tpass\n\t\t{\n"
                              "\t\t\tlighting off\n\t\t\tcull_hardware anticlockwise\n\t\t\ttexture_unit\n\t\t\t{\n"
                              "\t\t\t\tcolour_op_ex source1 src_manual src_current 1 0 0\n\t\t\t}\n\t\t}\n\t}\n}\n";

// Reads in binary so that comparisons hold byte for byte. A file that is missing or cannot be
// opened gives an empty string, so a test that must tell missing from empty opens the file itself.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The row below the panel's top-level rows along the labels.
Property* findRow(MaterialEditor2& panel, std::initializer_list<const char*> path)
{
    // The top level is a list of Property while the levels below are children of a TreeNode, hence
    // a separate search for the first label. An empty path gives null.
    const std::vector<Property*>& top = panel.properties;
    TreeNode* row = nullptr;
    for (const char* label : path)
    {
        TreeNode* next = nullptr;
        if (!row)
        {
            // Testing next first keeps the earliest match, so of two rows with the same label the
            // upper one is returned.
            for (Property* candidate : top)
                next = !next && candidate->name == label ? candidate : next;
        }
        else
        {
            for (TreeNode* candidate : row->children)
                next = !next && candidate->name == label ? candidate : next;
        }
        // A missing label at any depth gives null instead of a failure, which lets tests check
        // that a row is gone.
        if (!next)
            return nullptr;
        row = next;
    }
    // The cast is unchecked: it relies on the rows below the panel being Property objects. Callers
    // that need a certain kind of row use dynamic_cast on the result.
    return static_cast<Property*>(row);
}

// Runs the whole editor on a project with the two-material file and keeps the file's red material
// open in the inspector. A change that rebuilds the panel replaces its rows, so the tests run some
// turns and look a row up again before using it.
class MaterialRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before the start, as the tests need the material to come from the script file
        // and not from memory.
        editor.folder.writeFile(FILE_PATH, HEAD + RED_BLOCK + TAIL);
        ASSERT_TRUE(editor.start());
        editor.turns(2);
        open();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, and then the inspector may not exist. The panel is
        // closed before the material pointer is dropped, and both happen before the editor stops.
        if (inspectorWindow)
            inspectorWindow->setEditor(nullptr);
        red.reset();
        editor.stop();
    }

    // The asset browser's way: the file's material for both, shown in the inspector.
    void open()
    {
        red = Ogre::MaterialManager::getSingleton().getByName(RED, "Assets");
        ASSERT_TRUE(red);
        red->load();
        // The same material is passed as the edited one and as its source, so a row's change goes
        // straight to what the file defines.
        panel = new MaterialEditor2();
        panel->init(red, red, true);
        inspectorWindow->setEditor(panel);
        editor.turns(1);
    }
    // Restarts the editor so that the materials are parsed from disk again; a change that was
    // never saved is lost. Rows, passes, texture units and the panel from before the call must not
    // be used afterwards.
    void reopen()
    {
        inspectorWindow->setEditor(nullptr);
        // The fixture's own pointer has to go before the stop. open() fetches the material of the
        // new session and makes a new panel.
        red.reset();
        editor.stop();
        ASSERT_TRUE(editor.start());
        editor.turns(2);
        open();
    }
    std::string filePath() const { return editor.folder.path() + FILE_PATH; }
    // Asks the material each time, because adding, moving or removing passes changes which one has
    // the index. The index must be below the number of passes.
    Ogre::Pass* pass(int i) const { return red->getTechnique(0)->getPass(i); }

    // Copies the preview from the graphics card into memory and returns its middle pixel, which
    // lies on the box. The panel must have drawn a preview, or previewImage is null.
    Ogre::ColourValue previewCentre() const
    {
        const unsigned size = MaterialEditor2::PREVIEW_SIZE;
        Ogre::PixelBox pixels(size, size, 1, Ogre::PF_BYTE_RGBA);
        std::vector<unsigned char> bytes(pixels.getConsecutiveSize());
        // The pixel box only points at the vector's bytes, so both must live until the colour has
        // been read.
        pixels.data = bytes.data();
        panel->previewImage->getBuffer()->blitToMemory(pixels);
        return pixels.getColourAt(size / 2, size / 2, 0);
    }

    EditorSession editor;
    Ogre::MaterialPtr red;
    MaterialEditor2* panel = nullptr; // the inspector's
};
}

TEST_F(MaterialRows, renderingTypeShowsAndNamesTheFirstTechnique)
{
    auto* type = dynamic_cast<PropComboBox*>(findRow(*panel, {"Rendering type"}));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->items, (std::vector<std::string>{"Forward", "Deferred"}));
    EXPECT_EQ(type->items[type->currentItem], "Forward");

    // The forward technique belongs to OGRE's scheme "Default", not to one called "Forward", so
    // the scheme is listed apart from the label. The file starts out as Forward, so the first case
    // is a real change and the second one changes it back.
    const struct
    {
        const char* item;
        const char* scheme;
        const char* shownAfter;
    } cases[] = {{"Deferred", "Deferred", "Deferred"}, {"Forward", "Default", "Forward"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        // The previous case had the panel rebuilt, so the row found earlier is gone.
        type = dynamic_cast<PropComboBox*>(findRow(*panel, {"Rendering type"}));
        ASSERT_NE(type, nullptr);
        // Calls what the combo box calls when the user picks an item. The material changes at
        // once, the rows at the next tree update.
        type->onChangeCallback(type, c.item);
        EXPECT_EQ(red->getTechnique(0)->getName(), c.item);
        EXPECT_EQ(red->getTechnique(0)->getSchemeName(), c.scheme);
        editor.turns(2);
        type = dynamic_cast<PropComboBox*>(findRow(*panel, {"Rendering type"}));
        ASSERT_NE(type, nullptr) << "rebuilt";
        EXPECT_EQ(type->items[type->currentItem], c.shownAfter);
    }

    // An unnamed first technique counts as deferred.
    red->getTechnique(0)->setName("");
    // The name was changed behind the panel's back, so the rows have to be rebuilt by request
    // before they can show it.
    panel->updateEditor();
    editor.turns(2);
    type = dynamic_cast<PropComboBox*>(findRow(*panel, {"Rendering type"}));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->items[type->currentItem], "Deferred");
}

TEST_F(MaterialRows, blendingIsShownFromTheFactorsAndSetByType)
{
    // Two pairs of factors share the label "Transparent alpha": plain alpha blending and the kind
    // with premultiplied colour. The label therefore does not tell which pair the pass had.
    const struct
    {
        Ogre::SceneBlendFactor source, destination;
        const char* shown;
    } shown[] = {
        {Ogre::SBF_SOURCE_ALPHA, Ogre::SBF_ONE_MINUS_SOURCE_ALPHA, "Transparent alpha"},
        {Ogre::SBF_ONE, Ogre::SBF_ONE_MINUS_SOURCE_ALPHA, "Transparent alpha"},
        {Ogre::SBF_SOURCE_COLOUR, Ogre::SBF_ONE_MINUS_SOURCE_COLOUR, "Transparent color"},
        {Ogre::SBF_ONE, Ogre::SBF_ONE, "Add"},
        {Ogre::SBF_DEST_COLOUR, Ogre::SBF_ZERO, "Modulate"},
        {Ogre::SBF_ONE, Ogre::SBF_ZERO, "Replace"},
    };
    for (const auto& c : shown)
    {
        SCOPED_TRACE(c.shown);
        // Sets the factors on the pass directly, so this loop checks the way from pass to row; the
        // second loop checks the way from row to pass.
        pass(0)->setSceneBlending(c.source, c.destination);
        panel->updateEditor();
        editor.turns(2);
        auto* row = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Blending mode"}));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->items[row->currentItem], c.shown);
    }

    // The number is the item's place in the combo box. Item 0 writes the source-alpha pair, so
    // choosing "Transparent alpha" on a premultiplied pass changes its source factor from one to
    // source alpha.
    const struct
    {
        int item;
        Ogre::SceneBlendFactor source, destination;
    } set[] = {
        {0, Ogre::SBF_SOURCE_ALPHA, Ogre::SBF_ONE_MINUS_SOURCE_ALPHA},
        {1, Ogre::SBF_SOURCE_COLOUR, Ogre::SBF_ONE_MINUS_SOURCE_COLOUR},
        {2, Ogre::SBF_ONE, Ogre::SBF_ONE},
        {3, Ogre::SBF_DEST_COLOUR, Ogre::SBF_ZERO},
        {4, Ogre::SBF_ONE, Ogre::SBF_ZERO},
    };
    for (const auto& c : set)
    {
        SCOPED_TRACE(c.item);
        auto* row = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Blending mode"}));
        ASSERT_NE(row, nullptr);
        row->onChangeIndexCallback(row, c.item);
        EXPECT_EQ(pass(0)->getSourceBlendFactor(), c.source);
        EXPECT_EQ(pass(0)->getDestBlendFactor(), c.destination);
        // Lets the rebuild finish, so that the next case finds a row of the current panel.
        editor.turns(2);
    }
}

TEST_F(MaterialRows, passSwitchesChangeTheFileMaterial)
{
    // The row is a plain yes or no over three hardware culling modes: both winding orders count as
    // yes. Switching off and on again therefore ends at clockwise, not at the file's
    // anticlockwise.
    auto* culling = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Backface culling"}));
    ASSERT_NE(culling, nullptr);
    EXPECT_TRUE(culling->value) << "anticlockwise culls too";
    // Gives the software culling mode a value other than none, so that the later check shows that
    // switching culling on clears it.
    pass(0)->setManualCullingMode(Ogre::MANUAL_CULL_FRONT);
    culling->onChangeCallback(culling, false);
    EXPECT_EQ(pass(0)->getCullingMode(), Ogre::CULL_NONE);
    editor.turns(2);
    culling = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Backface culling"}));
    ASSERT_NE(culling, nullptr);
    EXPECT_FALSE(culling->value);
    culling->onChangeCallback(culling, true);
    EXPECT_EQ(pass(0)->getCullingMode(), Ogre::CULL_CLOCKWISE);
    EXPECT_EQ(pass(0)->getManualCullingMode(), Ogre::MANUAL_CULL_NONE);
    editor.turns(2);

    auto* iteration = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Iteration"}));
    ASSERT_NE(iteration, nullptr);
    EXPECT_EQ(iteration->items[iteration->currentItem], "Once");
    // Limits the pass to spot lights while iteration is off. Choosing item 1 must then both turn
    // iteration on and lift that limit, or point and directional lights would be left out.
    pass(0)->setIteratePerLight(false, true, Ogre::Light::LT_SPOTLIGHT);
    iteration->onChangeIndexCallback(iteration, 1);
    EXPECT_TRUE(pass(0)->getIteratePerLight());
    EXPECT_FALSE(pass(0)->getRunOnlyForOneLightType()) << "every light type";
    editor.turns(2);

    // fromFile is the state the file's pass starts with: depth writing and checking are on by
    // default, and the block turns lighting off.
    const struct
    {
        const char* label;
        bool (Ogre::Pass::*get)() const;
        bool fromFile;
    } switches[] = {{"Depth write", &Ogre::Pass::getDepthWriteEnabled, true},
                    {"Depth check", &Ogre::Pass::getDepthCheckEnabled, true},
                    {"Lighting", &Ogre::Pass::getLightingEnabled, false}};
    for (const auto& s : switches)
    {
        SCOPED_TRACE(s.label);
        // Each switch is flipped and then flipped back. For "Lighting", which starts at false, the
        // values are true and then false, so before each step the row must show the opposite of
        // the value about to be set.
        for (bool value : {!s.fromFile, s.fromFile})
        {
            auto* row = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", s.label}));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->value, !value) << "shows the pass's state";
            row->onChangeCallback(row, value);
            // Reads the pass through the member function pointer of the case, so one loop serves
            // three different getters.
            EXPECT_EQ((pass(0)->*s.get)(), value);
            editor.turns(2);
        }
    }
}

TEST_F(MaterialRows, passesAreAddedMovedAndRemoved)
{
    Property* passes = findRow(*panel, {"Passes"});
    ASSERT_NE(passes, nullptr);
    EXPECT_EQ(passes->popupButtonText, "+");
    // The "+" of this row acts at once, without a menu or prompt. Pressed twice, it takes the
    // technique from one pass to three.
    passes->onPopupButton(passes);
    editor.turns(2);
    // The first press had the rows rebuilt, so the second must go through the new "Passes" row and
    // not through the variable above.
    findRow(*panel, {"Passes"})->onPopupButton(findRow(*panel, {"Passes"}));
    editor.turns(2);
    ASSERT_EQ(red->getTechnique(0)->getNumPasses(), 3u);
    // Moving passes reorders the same objects, so these pointers identify them afterwards while
    // the row labels merely count positions.
    Ogre::Pass* const first = pass(0);
    Ogre::Pass* const second = pass(1);
    Ogre::Pass* const third = pass(2);
    ASSERT_NE(findRow(*panel, {"Passes", "Pass 2"}), nullptr);

    // "Move Down" on the last pass keeps the order but still rebuilds.
    Property* last = findRow(*panel, {"Passes", "Pass 2"});
    // The number given to onPopupItem leaves out the separator "-": 0 is "Move Up", 1 is "Move
    // Down" and 2 is "Remove", as the calls below use them.
    EXPECT_EQ(last->popupItems, (std::vector<std::string>{"Move Up", "Move Down", "-", "Remove"}));
    last->onPopupItem(last, 1);
    EXPECT_EQ(pass(2), third);
    // Right after the call the old rows are still there. The rebuild waits for the tree's update,
    // so a row is not deleted while its own callback is running.
    EXPECT_NE(findRow(*panel, {"Passes", "Pass 2"}), nullptr);
    editor.turns(2);
    EXPECT_NE(findRow(*panel, {"Passes", "Pass 2"}), last) << "rebuilt";

    // Moving the middle pass up turns the order first, second, third into second, first, third.
    Property* row1 = findRow(*panel, {"Passes", "Pass 1"});
    row1->onPopupItem(row1, 0);
    EXPECT_EQ(pass(0), second);
    EXPECT_EQ(pass(1), first);
    editor.turns(2);
    // The row carries its pass in userData, and the rebuilt "Pass 0" must carry the moved one. The
    // cast throws if the row holds data of another type.
    EXPECT_EQ(std::any_cast<const MaterialRowData&>(findRow(*panel, {"Passes", "Pass 0"})->userData).pass, second);

    // The removed pass's rows go before the next frame draws them.
    Property* row0 = findRow(*panel, {"Passes", "Pass 0"});
    // Removes the pass called second here, which now stands first, and leaves first, third. That
    // pointer must not be followed any more.
    row0->onPopupItem(row0, 2);
    ASSERT_EQ(red->getTechnique(0)->getNumPasses(), 2u);
    EXPECT_EQ(pass(0), first);
    editor.turns(2);
    EXPECT_EQ(findRow(*panel, {"Passes", "Pass 2"}), nullptr);
    EXPECT_EQ(std::any_cast<const MaterialRowData&>(findRow(*panel, {"Passes", "Pass 0"})->userData).pass, first);
}

TEST_F(MaterialRows, aSaveRewritesOnlyTheEditedBlockAndReadsBackAfterReopening)
{
    auto* depthWrite = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Depth write"}));
    ASSERT_NE(depthWrite, nullptr);
    // One changed switch is enough to have the whole block written by the serializer, so lines the
    // user never touched get its layout too.
    depthWrite->onChangeCallback(depthWrite, false);
    editor.turns(2);
    // The writer's own layout, additions' blocks included; the rest of the file as it was.
    const std::string written = "material Materials/Red\n{\n\tprogram_shared_parameters\n\t{\n\t}\n\n"
                                "\ttechnique Forward\n\t{\n\t\tpass\n\t\t{\n"
                                "\t\t\tlighting off\n\t\t\tdepth_write off\n\t\t\tcull_hardware anticlockwise\n\n"
                                "\t\t\tpreprocessor_defines\n\t\t\t{\n\t\t\t}\n\n"
                                "\t\t\ttexture_unit\n\t\t\t{\n"
                                "\t\t\t\tcolour_op_ex source1 src_manual src_current 1 0 0\n"
                                "\t\t\t\tcolour_op_multipass_fallback dest_colour zero\n"
                                "\t\t\t}\n\t\t}\n\n\t}\n\n}\n";
    // Comparing the complete text proves that what stands before and after the block was kept byte
    // for byte; a search for single lines would miss a lost comment or blank line.
    EXPECT_EQ(readFile(filePath()), HEAD + written + TAIL);

    reopen();
    // After the restart this value can only have come from the file.
    EXPECT_FALSE(pass(0)->getDepthWriteEnabled());
    auto* shown = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Depth write"}));
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->value);
    // The neighbour in the same file must still parse. A block that ended in the wrong place would
    // damage it as well.
    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().getByName("Materials/Green", "Assets"));
}

// Written out whole, the block would lose its parent and the variable its parent reads, and the script check would
// then leave the whole file out at the next start.
TEST_F(MaterialRows, aMaterialThatInheritsAndSetsVariablesIsNotSavedAndTheFileStaysWhole)
{
    // The parent reads $colour and the child sets it to "1 0 0 1", so the diffuse colour exists
    // only through both of them together. The parent is abstract and makes no material of its own.
    const std::string inheriting =
        "abstract material Materials/Base\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tdiffuse $colour\n\t\t}\n"
        "\t}\n}\nmaterial Materials/Red : Materials/Base\n{\n\tset $colour \"1 0 0 1\"\n}\n";
    // Replaces the file under the running editor. The restart that follows makes the editor read
    // the new text.
    editor.folder.writeFile(FILE_PATH, HEAD + inheriting + TAIL);
    reopen();
    // Checks that inheritance and variable were resolved before the edit; otherwise the refusal
    // below would prove little.
    EXPECT_EQ(pass(0)->getDiffuse(), Ogre::ColourValue(1, 0, 0, 1));
    auto* lighting = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Lighting"}));
    ASSERT_NE(lighting, nullptr);
    // The material in memory takes the change all the same. It is the save that is refused.
    lighting->onChangeCallback(lighting, !lighting->value);
    editor.turns(2);
    ASSERT_FALSE(consoleWindow->messages.empty());
    // The message names the parent and the variable, so the user learns which parts of the block
    // prevent the save and that the change lasts for this session.
    EXPECT_EQ(consoleWindow->messages.back().text,
              "The material Materials/Red was not saved: its block in " + filePath() +
                  " inherits from Materials/Base and uses the script variables $colour, which a save cannot keep; the "
                  "change stays in memory");
    EXPECT_EQ(readFile(filePath()), HEAD + inheriting + TAIL);

    reopen();
    EXPECT_EQ(pass(0)->getDiffuse(), Ogre::ColourValue(1, 0, 0, 1));
    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().getByName("Materials/Green", "Assets"));
}

TEST_F(MaterialRows, everyTechniqueIsKept)
{
    // This technique exists in memory alone and the panel shows the first one. Saving an edit of
    // the first must write the second as well, or the save would drop it.
    Ogre::Technique* second = red->createTechnique();
    second->setName("Fallback");
    second->createPass()->setLightingEnabled(false);
    auto* lighting = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Lighting"}));
    ASSERT_NE(lighting, nullptr);
    // The edit of the first technique is what triggers the save; creating the second did not write
    // anything by itself.
    lighting->onChangeCallback(lighting, true);
    editor.turns(2);
    ASSERT_EQ(red->getNumTechniques(), 2u);
    const std::string text = readFile(filePath());
    EXPECT_NE(text.find("\ttechnique Fallback\n"), std::string::npos) << text;
    // The block has grown by a whole technique, yet the text in front of it must not have moved or
    // changed.
    EXPECT_EQ(text.substr(0, HEAD.size()), HEAD);

    reopen();
    // Read back from disk, the techniques must also be in the same order, as the panel works on
    // the first.
    ASSERT_EQ(red->getNumTechniques(), 2u);
    EXPECT_EQ(red->getTechnique(1)->getName(), "Fallback");
    EXPECT_TRUE(pass(0)->getLightingEnabled());
}

TEST_F(MaterialRows, aFileThatCannotBeWrittenKeepsTheChangeInMemoryAndSaysSo)
{
    const std::string original = readFile(filePath());
    // The order matters: the file is made read-only and then deleted. Deleting still works then,
    // because on POSIX systems it needs write permission for the folder and not for the file.
    const struct
    {
        const char* name;
        const char* said;
    } cases[] = {{"read-only", " is read-only"}, {"deleted", " is missing"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool deleted = std::string(c.name) == "deleted";
        if (deleted)
            ASSERT_EQ(::remove(filePath().c_str()), 0);
        else
            ASSERT_EQ(::chmod(filePath().c_str(), 0444), 0);
        auto* lighting = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Lighting"}));
        ASSERT_NE(lighting, nullptr);
        // The opposite of what the row shows, so that each case makes a real change and causes an
        // attempt to save.
        const bool value = !lighting->value;
        lighting->onChangeCallback(lighting, value);
        // The scene goes on showing the change although the file could not take it. The failure
        // concerns the save alone.
        EXPECT_EQ(pass(0)->getLightingEnabled(), value) << "kept in memory";
        ASSERT_FALSE(consoleWindow->messages.empty());
        EXPECT_EQ(consoleWindow->messages.back().text,
                  "The material Materials/Red was not saved: " + filePath() + c.said);
        EXPECT_EQ(consoleWindow->messages.back().type, ConsoleWindow::Error);
        // A missing file is not created anew: a file made from this one material would lack the
        // others that used to stand beside it.
        if (deleted)
            EXPECT_FALSE(std::ifstream(filePath()).good()) << "not made again";
        else
            EXPECT_EQ(readFile(filePath()), original);
        editor.turns(2);
    }
}

TEST_F(MaterialRows, aChangeReachesTheEntitiesAndThePreview)
{
    std::vector<Ogre::Entity*> users;
    // Two entities, so that the test notices a change that reaches just one user of the material.
    for (const char* name : {"A", "B"})
    {
        Ogre::Entity* entity = engine.sceneManager->createEntity(name, Ogre::SceneManager::PT_CUBE);
        entity->setMaterialName(RED, "Assets");
        engine.sceneManager->getRootSceneNode()->createChildSceneNode(name)->attachObject(entity);
        // Each cube now draws its own instance, so an edit of the file's material is not visible
        // on it until the panel passes it on.
        engine.setupEntityMaterials(entity);
        users.push_back(entity);
    }
    // A sky box drawn with another material is not set up again, nor given this one.
    Ogre::MaterialPtr otherSky = Ogre::MaterialManager::getSingleton().getByName("BaseWhite");
    ASSERT_TRUE(otherSky);
    engine.sceneManager->setSkyBox(true, "BaseWhite", 900, true, Ogre::Quaternion::IDENTITY,
                                   otherSky->getGroup());
    // The node and the object on it are kept as identities: setting the sky box up again would
    // replace the object, even with the same material.
    Ogre::SceneNode* skyNode = engine.sceneManager->getSkyBoxNode();
    const Ogre::MovableObject* skyObject = skyNode->getAttachedObject(0);
    const Ogre::ColourValue before = previewCentre();
    EXPECT_GT(before.r, 0.9f);
    EXPECT_LT(before.g, 0.1f);

    // Added over the grey background, red turns pink.
    auto* blending = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Blending mode"}));
    ASSERT_NE(blending, nullptr);
    // Item 2 is "Add", with both factors one.
    blending->onChangeIndexCallback(blending, 2);
    editor.turns(2);
    const Ogre::ColourValue after = previewCentre();
    EXPECT_GT(after.r, 0.9f);
    // The preview's background is grey at 0.2. Adding red (1, 0, 0) gives (1.2, 0.2, 0.2), which
    // the image cuts to (1, 0.2, 0.2), so green rises from 0 to 0.2.
    EXPECT_NEAR(after.g, 0.2f, 0.03f);
    for (Ogre::Entity* entity : users)
    {
        SCOPED_TRACE(entity->getName());
        // Looks at the instance the entity draws and not at the file's material, which would have
        // the new factors in any case.
        const Ogre::Pass* used = entity->getSubEntity(0)->getMaterial()->getTechnique(0)->getPass(0);
        EXPECT_EQ(used->getSourceBlendFactor(), Ogre::SBF_ONE);
        EXPECT_EQ(used->getDestBlendFactor(), Ogre::SBF_ONE);
    }
    ASSERT_TRUE(engine.sceneManager->isSkyBoxEnabled());
    EXPECT_EQ(engine.sceneManager->getSkyBoxNode(), skyNode);
    ASSERT_EQ(skyNode->numAttachedObjects(), 1u);
    EXPECT_EQ(skyNode->getAttachedObject(0), skyObject) << "the sky box was not made again";
    auto* sky = dynamic_cast<const Ogre::ManualObject*>(skyObject);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->getSections().front()->getMaterial(), otherSky);
    EXPECT_EQ(engine.sceneManager->getSkyBoxGenParameters().skyBoxDistance, 900);
    // Turns the sky box off again, so the scene no longer draws BaseWhite on it when the fixture
    // stops the editor.
    engine.sceneManager->setSkyBox(false, "");
}

TEST_F(MaterialRows, aGrassLayerOfTheMaterialGetsItAgainAndAnotherLayerIsLeftAlone)
{
    VegetationManager* vegetation = engine.vegetationManager;
    ASSERT_NE(vegetation, nullptr);
    // The grass loader may already be there, and the paged geometry is set up just once.
    if (!vegetation->grassLoader)
        vegetation->initPagedGeometry();
    // Two default layers, reached below by their order of adding: index 0 gets the edited material
    // and index 1 the other one.
    vegetation->addGrassData(GrassData());
    vegetation->addGrassData(GrassData());
    ASSERT_NE(vegetation->grassLoader, nullptr) << "the scene has its grass";
    Forests::GrassLayer* redGrass = vegetation->getGrassLayer(0);
    Forests::GrassLayer* greenGrass = vegetation->getGrassLayer(1);
    redGrass->setMaterialName(RED);
    greenGrass->setMaterialName("Materials/Green");
    // What the grass pages do as they draw: the layers get their shaded copies.
    for (Forests::GrassLayer* layer : {redGrass, greenGrass})
        layer->updateShaders(100.0f, 0.0f);
    const Ogre::MaterialPtr greenBefore = greenGrass->getMaterial();
    const Ogre::MaterialPtr redBefore = redGrass->getMaterial();
    // The layer draws a copy with the grass shader's changes. An edit of the file's material
    // therefore has to lead to a new or updated copy.
    ASSERT_NE(redBefore, red) << "a shaded copy";

    auto* blending = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Blending mode"}));
    ASSERT_NE(blending, nullptr);
    blending->onChangeIndexCallback(blending, 2);
    editor.turns(2);
    // The shaded copies are made here, so the call is needed again after the edit; without it the
    // layer would not yet have its new copy.
    for (Forests::GrassLayer* layer : {redGrass, greenGrass})
        layer->updateShaders(100.0f, 0.0f);

    // The base must stay the file's material. If a shaded copy became the base, the next shading
    // would start from one already shaded.
    EXPECT_EQ(redGrass->getBaseMaterial(), red);
    ASSERT_TRUE(redGrass->getMaterial());
    const Ogre::Pass* drawn = redGrass->getMaterial()->getTechnique(0)->getPass(0);
    EXPECT_EQ(drawn->getSourceBlendFactor(), Ogre::SBF_ONE) << redGrass->getMaterial()->getName();
    EXPECT_EQ(drawn->getDestBlendFactor(), Ogre::SBF_ONE);
    EXPECT_NE(redGrass->getMaterial(), red) << "shaded again";
    // The same pointer as before: the other layer's copy was neither changed for another nor made
    // again.
    EXPECT_EQ(greenGrass->getMaterial(), greenBefore);
}

namespace
{
// Every built material bucket of the detail meshes' pages by its material's name.
std::map<std::string, Ogre::StaticGeometry::MaterialBucket*> detailBuckets()
{
    // The key is the material's name. If several pages or regions have a bucket for one material,
    // the last one visited stays in the map.
    std::map<std::string, Ogre::StaticGeometry::MaterialBucket*> buckets;
    for (const auto& level : engine.vegetationManager->detailGeometry->getDetailLevels())
        for (const auto& page : level->getPages())
        {
            // Pages of other kinds give null here, and a page not built yet has no batch or is not
            // loaded. Both are passed over, so an empty map can also mean that no page has been
            // built.
            auto* batch = dynamic_cast<Forests::BatchPage*>(page.second.get());
            if (!batch || !batch->getBatch() || !page.second->loaded)
                continue;
            for (const auto& region : batch->getBatch()->getRegions())
                for (Ogre::StaticGeometry::LODBucket* lod : region.second->getLODBuckets())
                    for (const auto& material : lod->getMaterialBuckets())
                        buckets[material.second->getMaterial()->getName()] = material.second;
        }
    return buckets;
}
}

// Covers geometry that is already merged into batches. The batches keep pointers to a material and
// its technique, so an edit has to reach them without the pages being built again.
TEST_F(MaterialRows, aDetailMeshSetOfTheMaterialShowsTheChangeAndAnotherSetIsLeftAlone)
{
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation->detailGeometry)
        vegetation->initPagedGeometry();
    // The pages are built around a camera, so the vegetation must know the one that draws the
    // scene view.
    vegetation->setCamera(editorCamera);
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    // With no rotation an OGRE camera looks along negative z, so from z = 60 it faces the
    // placements, which stand at z = 0.
    cameraNode->setPosition(0.0f, 0.0f, 60.0f);
    cameraNode->setOrientation(Ogre::Quaternion::IDENTITY);
    // A small cube on each material taken as a placed model's templates, as the vegetation does with a model it
    // has instanced; then placements of each, left and right of the view's centre.
    const struct
    {
        const char* model;
        const char* material;
        float x;
    } sets[] = {{"Props/RedRock.prefab", RED, -12.0f}, {"Props/GreenRock.prefab", "Materials/Green", 12.0f}};
    for (const auto& set : sets)
    {
        Ogre::Entity* entity = engine.sceneManager->createEntity(set.model, Ogre::SceneManager::PT_CUBE);
        entity->setMaterialName(set.material, "Assets");
        // A temporary node that stands in for a placed model. It is destroyed once its templates
        // have been taken.
        Ogre::SceneNode* model = engine.sceneManager->getRootSceneNode()->createChildSceneNode();
        model->attachObject(entity);
        std::vector<Ogre::Entity*> templates;
        vegetation->collectDetailEntities(set.model, model, templates);
        // The templates are used after this call, so they have to be entities apart from the one
        // on this node.
        engine.destroySceneNode(model);
        ASSERT_EQ(templates.size(), 1u);
        // Batched geometry draws a copy of the material, named with the suffix "_Batched". An edit
        // must be passed on to that copy as well.
        EXPECT_EQ(templates[0]->getSubEntity(0)->getMaterial()->getName(), std::string(set.material) + "_Batched");
        for (float y : {-6.0f, 6.0f})
            vegetation->addDetailMesh(set.model, Ogre::Vector3(set.x, y, 0.0f), 0.1f, 0.0f);
    }
    // Gives the vegetation some turns to build its pages; before that there are no buckets to look
    // at.
    editor.turns(3);
    const auto before = detailBuckets();
    ASSERT_EQ(before.size(), 2u) << "one batch per material";
    ASSERT_TRUE(before.count("Materials/Red_Batched"));
    ASSERT_TRUE(before.count("Materials/Green_Batched"));
    const Ogre::MaterialPtr greenBatched = before.at("Materials/Green_Batched")->getMaterial();
    // Finds the pixel that shows the point (x, 0, 0). The projected x and y run from -1 to 1, and
    // y is turned over because rows count from the top: in a view of 800 by 600, a projected (0,
    // 0.5) becomes column 400 and row 150. The point must lie inside the view, or the index leaves
    // the array.
    const auto pixel = [this](float x) {
        const Ogre::Vector3 clip = editorCamera->getProjectionMatrix() *
                                   (editorCamera->getViewMatrix() * Ogre::Vector3(x, 0.0f, 0.0f));
        int width = 0, height = 0;
        // Sets width and height, so it has to come before the pixel's position is worked out.
        const std::vector<float> pixels = editor.readSceneView(width, height);
        const int px = int((clip.x * 0.5f + 0.5f) * width), py = int((0.5f - clip.y * 0.5f) * height);
        // Four floats for each pixel, row after row, of which the first three are the colour.
        const float* p = &pixels[static_cast<std::size_t>((py * width + px) * 4)];
        return Ogre::ColourValue(p[0], p[1], p[2]);
    };
    // Both colours are read before the edit, the green one so that its batch can later be shown to
    // be unchanged.
    const Ogre::ColourValue redBefore = pixel(-12.0f), greenBefore = pixel(12.0f);
    EXPECT_GT(redBefore.r, 0.9f);
    EXPECT_LT(redBefore.g, 0.1f);

    auto* blending = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Blending mode"}));
    ASSERT_NE(blending, nullptr);
    blending->onChangeIndexCallback(blending, 2);
    editor.turns(2);

    const auto after = detailBuckets();
    ASSERT_EQ(after.size(), 2u);
    // The pages were not built again: the same buckets draw the changed copy.
    EXPECT_EQ(after.at("Materials/Red_Batched"), before.at("Materials/Red_Batched"));
    EXPECT_EQ(after.at("Materials/Green_Batched"), before.at("Materials/Green_Batched"));
    // The bucket is the same object as before, but its material must now have the new blending
    // factors.
    const Ogre::Pass* drawn = after.at("Materials/Red_Batched")->getMaterial()->getTechnique(0)->getPass(0);
    EXPECT_EQ(drawn->getSourceBlendFactor(), Ogre::SBF_ONE);
    EXPECT_EQ(drawn->getDestBlendFactor(), Ogre::SBF_ONE);
    // A bucket chooses its technique while it is queued for drawing. After the copy's techniques
    // were replaced, a bucket that kept its earlier choice would point at one that no longer
    // exists.
    EXPECT_EQ(after.at("Materials/Red_Batched")->getCurrentTechnique(),
              after.at("Materials/Red_Batched")->getMaterial()->getTechnique(0))
        << "the frame drew the copy's new technique";
    EXPECT_EQ(after.at("Materials/Green_Batched")->getMaterial(), greenBatched);
    // Green still overwrites what is behind it, with a destination factor of zero; under "Add" it
    // would be one.
    EXPECT_EQ(greenBatched->getTechnique(0)->getPass(0)->getDestBlendFactor(), Ogre::SBF_ZERO);
    for (const auto& set : sets)
        EXPECT_EQ(vegetation->detailEntities.at(set.model).front()->getSubEntity(0)->getMaterial()->getName(),
                  std::string(set.material) + "_Batched")
            << "the templates keep their batched copies";
    // Added over the grey background, the red batch turns pink; the other batch draws as before.
    const Ogre::ColourValue redAfter = pixel(-12.0f), greenAfter = pixel(12.0f);
    EXPECT_GT(redAfter.r, 0.9f);
    // The red batch covered the background completely before, with green below 0.1. With additive
    // blending the scene's grey is added to it.
    EXPECT_GT(redAfter.g, 0.2f) << "the background shows through";
    EXPECT_EQ(greenAfter, greenBefore);
    editor.saveSceneView(screenshotFolder() + "MaterialDetailMeshes.png");

    // A program and a define: the batched copy draws the engine's variant, the file's material keeps its program.
    Property* vertex = findRow(*panel, {"Passes", "Pass 0", "Shaders", "Vertex shader"});
    ASSERT_NE(vertex, nullptr);
    // Item 1 is the built-in diffuse program. Its rebuild needs a turn before the row with the
    // defines can be looked up.
    vertex->onPopupItem(vertex, 1);
    editor.turns(1);
    Property* defines = findRow(*panel, {"Passes", "Pass 0", "Preprocessor defines"});
    ASSERT_NE(defines, nullptr);
    // Item 0 adds HAS_DIFFUSE, as the name of the variant below shows.
    defines->onPopupItem(defines, 0);
    editor.turns(2);
    // The file's material must go on naming the plain program, because a variant's name is made by
    // the engine and would be of no use in the saved script.
    EXPECT_EQ(pass(0)->getVertexProgramName(), "Shaders/Diffuse.glslv");
    const auto last = detailBuckets();
    ASSERT_TRUE(last.count("Materials/Red_Batched"));
    EXPECT_EQ(last.at("Materials/Red_Batched"), before.at("Materials/Red_Batched"));
    // A variant is named after its program, an underscore and the enabled defines. The batched
    // copy must use it, or the define would have no effect on the batches.
    EXPECT_EQ(last.at("Materials/Red_Batched")->getMaterial()->getTechnique(0)->getPass(0)->getVertexProgramName(),
              "Shaders/Diffuse.glslv_HAS_DIFFUSE");
    EXPECT_EQ(last.at("Materials/Green_Batched")->getMaterial(), greenBatched);
}

TEST_F(MaterialRows, shaderRowsShowTheBuiltInPairsAndChooseOneProgramKindAtATime)
{
    // Four known vertex programs are shown under a readable label, and a pass without one gives an
    // empty text. Other programs keep their own name, which another test covers.
    const struct
    {
        const char* vertex;
        const char* shown;
    } labels[] = {
        {"Shaders/DeferredPBR.glslv", "Standard (Deferred)"},
        {"Shaders/Diffuse.glslv", "Standard Diffuse (Forward)"},
        {"Shaders/BumpedSpecular.glslv", "Standard Bumped Specular (Forward)"},
        {"Shaders/Skybox.glslv", "Standard Skybox (Forward)"},
        {"", ""},
    };
    for (const auto& c : labels)
    {
        SCOPED_TRACE(c.vertex);
        // The false leaves the program's parameters as they are. The change bypasses the panel, so
        // the row shows it after a requested rebuild.
        pass(0)->setVertexProgram(c.vertex, false);
        panel->updateEditor();
        editor.turns(2);
        auto* row = dynamic_cast<PropString*>(findRow(*panel, {"Passes", "Pass 0", "Shaders", "Vertex shader"}));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->value, c.shown);
        EXPECT_TRUE(row->readOnly);
    }

    // "Standard Skybox (Forward)" (item 3) for the vertex program leaves the fragment program as it was.
    pass(0)->setFragmentProgram("Shaders/Diffuse.glslf", false);
    Property* vertex = findRow(*panel, {"Passes", "Pass 0", "Shaders", "Vertex shader"});
    // Guards the numbers used below: another item in the menu would move what 3 and 4 stand for.
    ASSERT_EQ(vertex->popupItems.size(), 7u);
    vertex->onPopupItem(vertex, 3);
    EXPECT_EQ(pass(0)->getVertexProgramName(), "Shaders/Skybox.glslv");
    const Ogre::GpuProgramPtr skyProgram = pass(0)->getVertexProgram();
    ASSERT_TRUE(skyProgram);
    // Choosing a program does not compile it. Loading does, so an error in the shader's text would
    // show here.
    skyProgram->load();
    EXPECT_TRUE(skyProgram->isLoaded()) << "the written sky box program compiles";
    EXPECT_FALSE(skyProgram->hasCompileError());
    EXPECT_EQ(skyProgram->getType(), Ogre::GPT_VERTEX_PROGRAM);
    // The label names a vertex and fragment pair, but the row sets its own kind alone. Choosing
    // both halves takes two rows.
    EXPECT_EQ(pass(0)->getFragmentProgramName(), "Shaders/Diffuse.glslf");
    editor.turns(2);
    EXPECT_EQ(dynamic_cast<PropString*>(findRow(*panel, {"Passes", "Pass 0", "Shaders", "Vertex shader"}))->value,
              "Standard Skybox (Forward)");

    Property* fragment = findRow(*panel, {"Passes", "Pass 0", "Shaders", "Fragment shader"});
    // Item 4 is "Clear". It takes off the fragment program and must leave the vertex program in
    // place.
    fragment->onPopupItem(fragment, 4);
    EXPECT_FALSE(pass(0)->hasFragmentProgram()) << "\"Clear\" takes the program off";
    EXPECT_TRUE(pass(0)->hasVertexProgram());
    editor.turns(2);

    // The engine's fallback material ignores vertex shader choices.
    Ogre::MaterialPtr baseWhite = Ogre::MaterialManager::getSingleton().getByName("BaseWhite");
    ASSERT_TRUE(baseWhite);
    // A second panel, used without the inspector, since BaseWhite is the engine's own and is not
    // opened by the fixture.
    MaterialEditor2 fallback;
    fallback.init(baseWhite, baseWhite, false);
    Property* fallbackVertex = findRow(fallback, {"Passes", "Pass 0", "Shaders", "Vertex shader"});
    ASSERT_NE(fallbackVertex, nullptr);
    // Compared with the state before the call, so the check does not depend on whether BaseWhite
    // has a vertex program in the running engine.
    const bool had = baseWhite->getTechnique(0)->getPass(0)->hasVertexProgram();
    fallbackVertex->onPopupItem(fallbackVertex, 1);
    EXPECT_EQ(baseWhite->getTechnique(0)->getPass(0)->hasVertexProgram(), had);
    editor.turns(1);
}

TEST_F(MaterialRows, definesAreAddedOnceAndCustomNamesMustBeScriptWords)
{
    // Asks the pass again at each use, because the list changes throughout the test.
    const auto defines = [this]() { return MaterialExtensions::getPreprocessorDefines(pass(0)); };
    Property* group = findRow(*panel, {"Passes", "Pass 0", "Preprocessor defines"});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->popupButtonText, "+");
    // Item 1 of the menu is HAS_NORMAL. Adding it creates the define switched on.
    group->onPopupItem(group, 1);
    editor.turns(2);
    group = findRow(*panel, {"Passes", "Pass 0", "Preprocessor defines"});
    auto* normal = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Preprocessor defines", "HAS_NORMAL"}));
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(normal->value);
    // Clearing the box keeps the entry and turns it off, so the define stays in the list and in
    // the saved file.
    normal->onChangeCallback(normal, false);
    editor.turns(2);
    ASSERT_EQ(defines().size(), 1u);
    EXPECT_FALSE(defines()[0].enabled);
    group = findRow(*panel, {"Passes", "Pass 0", "Preprocessor defines"});
    // Adding a define that is already there must switch the existing entry on. A second entry of
    // the same name would leave it unclear which one counts.
    group->onPopupItem(group, 1);
    editor.turns(2);
    ASSERT_EQ(defines().size(), 1u) << "one entry";
    EXPECT_TRUE(defines()[0].enabled) << "enabled again";

    // The first answer is the prompt's own suggestion. A space, a brace and a quote would each
    // break the define's line in the script when it is read back, and an empty answer adds
    // nothing.
    const struct
    {
        const char* typed;
        bool added;
    } prompts[] = {{"New_PPD", true}, {"", false}, {"TWO WORDS", false}, {"A{B", false}, {"Q\"", false}};
    for (const auto& c : prompts)
    {
        SCOPED_TRACE(c.typed);
        group = findRow(*panel, {"Passes", "Pass 0", "Preprocessor defines"});
        // Item 8 opens the prompt for a name of the user's own, where the lower numbers used here
        // add fixed ones.
        group->onPopupItem(group, 8);
        ASSERT_TRUE(panel->promptDialog);
        EXPECT_EQ(panel->promptDialog->title, "Add preprocessor define");
        EXPECT_EQ(panel->promptDialog->text, "New_PPD");
        // Both counts are taken after the prompt opened and before its answer, so they measure the
        // answer alone.
        const size_t before = defines().size();
        const size_t lines = consoleWindow->messages.size();
        // Answers in the dialog's place with the typed text.
        panel->promptDialog->callback(c.typed, true);
        EXPECT_EQ(defines().size(), before + (c.added ? 1 : 0));
        if (c.added)
        {
            EXPECT_EQ(defines().back().name, c.typed);
        }
        else if (*c.typed)
        {
            EXPECT_GT(consoleWindow->messages.size(), lines) << "refused with a console line";
        }
        editor.turns(2);
        // The dialog calls this code itself, so it is deleted during a later turn and not within
        // its own callback.
        EXPECT_FALSE(panel->promptDialog) << "deleted after its answer";
    }
    // A switched-off or refused name is judged by the file as well: the accepted defines are in it
    // and the refused one is not.
    const std::string text = readFile(filePath());
    EXPECT_NE(text.find("HAS_NORMAL"), std::string::npos);
    EXPECT_NE(text.find("New_PPD"), std::string::npos);
    EXPECT_EQ(text.find("TWO WORDS"), std::string::npos);
}

TEST_F(MaterialRows, clearingADefineRevertsEveryPassOfTheOldVariant)
{
    // A second material with the same program and defines ends up with the same compiled variant,
    // which makes the variant shared between the two.
    Ogre::MaterialPtr other = MaterialExtensions::cloneMaterial(red, "Materials/RedCopy");
    for (Ogre::Pass* p : {pass(0), other->getTechnique(0)->getPass(0)})
    {
        p->setVertexProgram("Shaders/Diffuse.glslv", false);
        MaterialExtensions::setPreprocessorDefine(p, "HAS_DIFFUSE", true);
        MaterialExtensions::setPreprocessorDefine(p, "CUTOUT", true);
        // Stores nothing by itself: it moves the pass from the plain program to the variant that
        // belongs to the defines just set.
        engine.applyPassDefines(p);
    }
    // The defines follow in the order in which they were set, so HAS_DIFFUSE comes before CUTOUT.
    const std::string variant = "Shaders/Diffuse.glslv_HAS_DIFFUSE_CUTOUT";
    ASSERT_EQ(pass(0)->getVertexProgramName(), variant);
    ASSERT_EQ(other->getTechnique(0)->getPass(0)->getVertexProgramName(), variant);
    // The suffix alone, without the program's name or the underscore that joins the two.
    EXPECT_EQ(MaterialEditor2::getDefinesSuffix(pass(0)), "HAS_DIFFUSE_CUTOUT");
    panel->updateEditor();
    editor.turns(2);

    // Each OGRE resource gets a handle of its own when it is created. The rebuilt variant has the
    // old name again, so the handle is what tells the two apart.
    const Ogre::ResourceHandle oldVariant = other->getTechnique(0)->getPass(0)->getVertexProgram()->getHandle();
    auto* cutout = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Preprocessor defines", "CUTOUT"}));
    ASSERT_NE(cutout, nullptr);
    // Changes this pass alone, but the old variant is removed, and every pass that used it has to
    // be given a program again.
    cutout->onChangeCallback(cutout, false);
    EXPECT_EQ(pass(0)->getVertexProgramName(), "Shaders/Diffuse.glslv_HAS_DIFFUSE");
    // The other material keeps its defines: it gets a variant compiled anew under the old name.
    EXPECT_EQ(other->getTechnique(0)->getPass(0)->getVertexProgramName(), variant);
    EXPECT_NE(other->getTechnique(0)->getPass(0)->getVertexProgram()->getHandle(), oldVariant) << "the old one went";
    EXPECT_EQ(MaterialEditor2::getDefinesSuffix(pass(0)), "HAS_DIFFUSE");
    editor.turns(2);

    // Not a variant: nothing changes.
    EXPECT_TRUE(MaterialEditor2::revertProgramVariant("Shaders/Diffuse.glslv", "Shaders/Diffuse.glslv").empty());
    // The plain program must still exist: taking it for a variant of itself would have removed
    // what both materials are built on.
    EXPECT_TRUE(Ogre::HighLevelGpuProgramManager::getSingleton().getResourceByName("Shaders/Diffuse.glslv", "Assets"));
    // The clone belongs to this test, so it is taken out of the manager here; the local pointer
    // goes when the test ends.
    Ogre::MaterialManager::getSingleton().remove(other);
}

namespace
{
// A 2 by 2 pure green PNG.
const std::string GREEN_PNG("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
                            "\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x0f\x49\x44\x41\x54\x78\x9c\x63"
                            "\x60\xf8\xcf\x00\x42\x10\x0a\x00\x1b\xf2\x03\xfd\x6d\x54\xb8\xc7\x00\x00\x00\x00\x49\x45"
                            "\x4e\x44\xae\x42\x60\x82",
                            69);

// Adds an image and a cubemap to the project of MaterialRows, so that texture units can be given
// files dragged from the Assets window.
class MaterialTextureRows : public MaterialRows
{
protected:
    void SetUp() override
    {
        // The ending is in capitals on purpose of the drop test: an image has to be recognised
        // whatever the case of its extension.
        editor.folder.writeFile("Project/Assets/Textures/Grass.PNG", GREEN_PNG);
        editor.folder.writeFile("Project/Assets/Sky.cubemap", "cubemap Sky.cubemap\n{\n}\n");
        // Comes last, because it starts the editor, and the files above must be there by then.
        MaterialRows::SetUp();
    }
    // The Assets window's row of a file, as a drag from there hands it over.
    TreeNode* assetRow(std::initializer_list<const char*> path) const
    {
        // The walk starts below the tree's root, so the first name is a file or folder at the top
        // of the assets. An unknown name gives null, an empty path the root itself.
        TreeNode* row = assetsWindow->getTreeView()->root;
        for (const char* name : path)
        {
            TreeNode* next = nullptr;
            // Keeps the first child of that name, as findRow does for the panel's rows.
            for (TreeNode* child : row->children)
                next = !next && child->name == name ? child : next;
            if (!next)
                return nullptr;
            row = next;
        }
        return row;
    }
};
}

TEST_F(MaterialTextureRows, aUnitIsAddedGivenATextureOrACubemapByADropAndFiltered)
{
    Property* units = findRow(*panel, {"Passes", "Pass 0", "Texture units"});
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->popupButtonText, "+");
    EXPECT_TRUE(units->popupItems.empty());
    // Opens a prompt, where the "+" of "Passes" adds at once: a texture unit needs a name and a
    // pass does not.
    units->onPopupButton(units);
    ASSERT_TRUE(panel->promptDialog);
    EXPECT_EQ(panel->promptDialog->title, "Add texture unit");
    EXPECT_EQ(panel->promptDialog->text, "NewTextureUnit");
    // A borrowed pointer: the panel owns the prompt and deletes it after the answer, so it must
    // not be used after the turns below.
    PromptDialog* first = panel->promptDialog.get();
    units->onPopupButton(units);
    EXPECT_EQ(panel->promptDialog.get(), first) << "a second \"+\" waits for the open prompt";
    first->callback("NewTextureUnit", true);
    editor.turns(2);
    // The file's pass already has one unit without a name, so the new one is the second and has
    // index 1.
    ASSERT_EQ(pass(0)->getNumTextureUnitStates(), 2u);

    Property* unit = findRow(*panel, {"Passes", "Pass 0", "Texture units", "NewTextureUnit"});
    ASSERT_NE(unit, nullptr);
    std::vector<std::string> children;
    for (TreeNode* child : unit->children)
        children.push_back(child->name);
    EXPECT_EQ(children,
              (std::vector<std::string>{"File", "Max anisotropy", "Min filter", "Mag filter", "Mip filter"}));
    // "File" is the first child, as the list above has just shown, and is a button that takes
    // drops.
    auto* file = dynamic_cast<PropButton*>(unit->children[0]);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text, "");

    // A cubemap, then an image with an upper-case extension, which drops the cubemap.
    TreeNode* sky = assetRow({"Sky.cubemap"});
    TreeNode* grass = assetRow({"Textures", "Grass.PNG"});
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(grass, nullptr);
    // The row judges the drag by its format and by the tree it comes from, so the Assets window's
    // own tree is passed along.
    EXPECT_TRUE(file->acceptsDrop(sky->dragFormat, assetsWindow->getTreeView()));
    EXPECT_TRUE(file->acceptsDrop(grass->dragFormat, assetsWindow->getTreeView()));
    file->onDrop(file, sky);
    // This unit belongs to the pass and not to the panel, so the pointer stays good while rows are
    // rebuilt, until the editor is restarted.
    Ogre::TextureUnitState* added = pass(0)->getTextureUnitState(1);
    ASSERT_TRUE(CubemapReferences::getCubemap(added));
    EXPECT_EQ(CubemapReferences::getCubemap(added)->getName(), "Sky.cubemap");
    editor.turns(2);
    // The cubemap's drop had the rows rebuilt, so the old "File" row cannot take the second drop.
    file = dynamic_cast<PropButton*>(findRow(*panel, {"Passes", "Pass 0", "Texture units", "NewTextureUnit", "File"}));
    ASSERT_NE(file, nullptr);
    file->onDrop(file, grass);
    // A unit shows either a cubemap or an image. If the cubemap's reference stayed, it would
    // compete with the new texture's name.
    EXPECT_FALSE(CubemapReferences::getCubemap(added));
    EXPECT_EQ(added->getTextureName(), "Textures/Grass.PNG");
    editor.turns(2);
    // The first unit puts out red (1, 0, 0), and the second multiplies it by the green image (0,
    // 1, 0). Each channel has a zero factor, so the box turns black.
    EXPECT_LT(previewCentre().r, 0.1f) << "red times the green image";

    // A filter of the second unit only; anisotropy without a rebuild.
    auto* minFilter =
        dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Texture units", "NewTextureUnit", "Min filter"}));
    ASSERT_NE(minFilter, nullptr);
    EXPECT_EQ(minFilter->items, (std::vector<std::string>{"Anisotropic", "Linear", "Point", "None"}));
    // Item 2 is "Point". The minifying, magnifying and mip filters are separate settings, so the
    // row must change its own and leave the rest.
    minFilter->onChangeIndexCallback(minFilter, 2);
    EXPECT_EQ(added->getTextureFiltering(Ogre::FT_MIN), Ogre::FO_POINT);
    EXPECT_NE(pass(0)->getTextureUnitState(0)->getTextureFiltering(Ogre::FT_MIN), Ogre::FO_POINT);
    editor.turns(2);
    auto* mip =
        dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Texture units", "NewTextureUnit", "Mip filter"}));
    // Item 0 is "Anisotropic", chosen here for the mip filter of the same unit.
    mip->onChangeIndexCallback(mip, 0);
    EXPECT_EQ(added->getTextureFiltering(Ogre::FT_MIP), Ogre::FO_ANISOTROPIC);
    editor.turns(2);
    auto* anisotropy =
        dynamic_cast<PropInt*>(findRow(*panel, {"Passes", "Pass 0", "Texture units", "NewTextureUnit", "Max anisotropy"}));
    ASSERT_NE(anisotropy, nullptr);
    // A number may be dragged, and a rebuild would replace the row under the mouse. The test
    // therefore expects the very same row after two turns.
    anisotropy->onChangeCallback(anisotropy, 8);
    EXPECT_EQ(added->getTextureAnisotropy(), 8u);
    editor.turns(2);
    EXPECT_EQ(findRow(*panel, {"Passes", "Pass 0", "Texture units", "NewTextureUnit", "Max anisotropy"}), anisotropy)
        << "no rebuild";

    // Each part of the change has to be in the file: the unit's name, its texture and its
    // anisotropy, while the other material's text stays untouched.
    const std::string text = readFile(filePath());
    EXPECT_EQ(text.substr(0, HEAD.size()), HEAD);
    EXPECT_NE(text.find("texture_unit NewTextureUnit\n"), std::string::npos) << text;
    EXPECT_NE(text.find("texture Textures/Grass.PNG"), std::string::npos) << text;
    EXPECT_NE(text.find("max_anisotropy 8"), std::string::npos) << text;

    reopen();
    // Looks the unit up through the new session's pass, as the one used above went with the
    // restart.
    ASSERT_EQ(pass(0)->getNumTextureUnitStates(), 2u);
    EXPECT_EQ(pass(0)->getTextureUnitState(1)->getName(), "NewTextureUnit");
    EXPECT_EQ(pass(0)->getTextureUnitState(1)->getTextureName(), "Textures/Grass.PNG");
    EXPECT_EQ(pass(0)->getTextureUnitState(1)->getTextureFiltering(Ogre::FT_MIN), Ogre::FO_POINT);
    EXPECT_EQ(pass(0)->getTextureUnitState(1)->getTextureAnisotropy(), 8u);
}

TEST_F(MaterialTextureRows, unitsAreRenamedAndRemovedAndNamesMustBeScriptWords)
{
    TreeNode* unit = nullptr;
    // The cases build on each other, since "after" is the name left by the whole series so far:
    // the name with a quote is refused and leaves "a}b", and the empty one leaves "Base".
    const struct
    {
        const char* typed;
        const char* after;
    } renames[] = {// A name the script can quote is taken; one with a quote cannot be written back.
                   {"two words", "two words"}, {"a}b", "a}b"}, {"q\"x", "a}b"}, {"Base", "Base"}, {"", "Base"}};
    for (const auto& c : renames)
    {
        SCOPED_TRACE(c.typed);
        // Taken by position and not by label, because the label is what each case changes.
        unit = findRow(*panel, {"Passes", "Pass 0", "Texture units"})->children.at(0);
        Property* units = findRow(*panel, {"Passes", "Pass 0", "Texture units"});
        // Opens the prompt for a new unit first, so that "Rename" finds one open. A second "+"
        // leaves an open prompt alone, but "Rename" is about another unit and puts its own in its
        // place.
        units->onPopupButton(units);
        PromptDialog* adding = panel->promptDialog.get();
        ASSERT_NE(adding, nullptr);
        unit->onPopupItem(unit, 0);
        ASSERT_NE(panel->promptDialog.get(), adding) << "\"Rename\" replaces the open prompt";
        EXPECT_EQ(panel->promptDialog->title, "Rename texture unit");
        panel->promptDialog->callback(c.typed, true);
        EXPECT_EQ(pass(0)->getTextureUnitState(0)->getName(), c.after);
        // The replaced prompt must not have added its unit: the answer goes to the renaming alone.
        EXPECT_EQ(pass(0)->getNumTextureUnitStates(), 1u);
        editor.turns(2);
    }
    EXPECT_NE(readFile(filePath()).find("texture_unit Base\n"), std::string::npos);
    EXPECT_EQ(readFile(filePath()).find("texture_alias"), std::string::npos)
        << "the unit's first name does not stay behind as its alias\n" << readFile(filePath());
    // An alias of its own stays what it was.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    pass(0)->getTextureUnitState(0)->setTextureNameAlias("Diffuse");
#pragma GCC diagnostic pop
    unit = findRow(*panel, {"Passes", "Pass 0", "Texture units", "Base"});
    // Renames a unit whose alias differs from its name. Such an alias was set on purpose and has
    // to survive, whereas one that merely repeats the old name is dropped.
    unit->onPopupItem(unit, 0);
    panel->promptDialog->callback("Main", true);
    editor.turns(2);
    // The search covers the name and the line after it, so the alias must stand inside the block
    // of the renamed unit.
    EXPECT_NE(readFile(filePath()).find("texture_unit Main\n\t\t\t{\n\t\t\t\ttexture_alias Diffuse\n"),
              std::string::npos)
        << readFile(filePath());
    unit = findRow(*panel, {"Passes", "Pass 0", "Texture units", "Main"});
    ASSERT_NE(unit, nullptr);
    // Item 1 removes the unit. The group's row stays, without children, so that a new unit can
    // still be added.
    unit->onPopupItem(unit, 1);
    EXPECT_EQ(pass(0)->getNumTextureUnitStates(), 0u);
    editor.turns(2);
    EXPECT_TRUE(findRow(*panel, {"Passes", "Pass 0", "Texture units"})->children.empty());
}

namespace
{
// Declares a matrix, a vector and an array, and each of them affects the position. That matters,
// as a GLSL compiler may drop a uniform that has no effect on the result.
const char* const PARAMETER_VERTEX = "#version 120\nattribute vec4 vertex;\nuniform mat4 wm;\nuniform vec4 tint;\n"
                                     "uniform vec2 offsets[4];\nvoid main()\n{\n"
                                     "    vec2 o = offsets[0] + offsets[1] + offsets[2] + offsets[3];\n"
                                     "    gl_Position = wm * vertex + vec4(o, 0.0, 0.0) * tint.x;\n}\n";
// Declares tint a second time, next to the vertex program, so that the panel has to merge the two.
// useLightMap is set by the engine and must get no row, while the sampler and gain are the user's.
const char* const PARAMETER_FRAGMENT = "#version 120\nuniform vec4 tint;\nuniform int useLightMap;\n"
                                       "uniform sampler2D diffuseMap;\nuniform float gain;\nvoid main()\n{\n"
                                       "    vec4 c = tint * texture2D(diffuseMap, vec2(0.5)) * gain;\n"
                                       "    if (useLightMap > 0)\n        c *= 0.5;\n    gl_FragColor = c;\n}\n";
// The script binds wm to the world matrix, so the panel has one automatic parameter to show. The
// three named units are the choices for the sampler.
const char* const PARAMETER_MATERIAL =
    "material Materials/Params\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
    "\t\t\tvertex_program_ref Shaders/Params.glslv\n\t\t\t{\n\t\t\t\tparam_named_auto wm world_matrix\n\t\t\t}\n"
    "\t\t\tfragment_program_ref Shaders/Params.glslf\n\t\t\t{\n\t\t\t}\n"
    "\t\t\ttexture_unit A\n\t\t\t{\n\t\t\t}\n\t\t\ttexture_unit B\n\t\t\t{\n\t\t\t}\n"
    "\t\t\ttexture_unit C\n\t\t\t{\n\t\t\t}\n\t\t}\n\t}\n}\n";

// Shows a second material, with shaders of its own, in the inspector in place of the red one. The
// base class still opens the red material first, so both are loaded and either can be checked.
class MaterialParameterRows : public MaterialRows
{
protected:
    void SetUp() override
    {
        editor.folder.writeFile("Project/Assets/Shaders/Params.glslv", PARAMETER_VERTEX);
        editor.folder.writeFile("Project/Assets/Shaders/Params.glslf", PARAMETER_FRAGMENT);
        editor.folder.writeFile("Project/Assets/Materials/Params.material", PARAMETER_MATERIAL);
        // The missing expression is a syntax error, so this program exists as a resource but its
        // compilation fails.
        editor.folder.writeFile("Project/Assets/Shaders/Broken.glslv", "#version 120\nvoid main() { gl_Position = ; }\n");
        MaterialRows::SetUp();
        // Closes the base class's panel before the pointer to it is overwritten.
        inspectorWindow->setEditor(nullptr);
        params = Ogre::MaterialManager::getSingleton().getByName("Materials/Params", "Assets");
        ASSERT_TRUE(params);
        params->load();
        panel = new MaterialEditor2();
        panel->init(params, params, true);
        inspectorWindow->setEditor(panel);
        editor.turns(1);
    }
    void TearDown() override
    {
        // Dropped before the base class stops the editor, for the same reason as the red material
        // there.
        params.reset();
        MaterialRows::TearDown();
    }
    // The labels in the order in which they are shown. The "Parameters" row must exist, because it
    // is used without a check.
    std::vector<std::string> parameterRows() const
    {
        std::vector<std::string> names;
        for (TreeNode* row : findRow(*panel, {"Passes", "Pass 0", "Parameters"})->children)
            names.push_back(row->name);
        return names;
    }
    std::string paramsFile() const { return editor.folder.path() + "Project/Assets/Materials/Params.material"; }
    Ogre::MaterialPtr params;
};
}

// The label must depend on the pass's program and not on whether a GL shader exists for it.
// Otherwise a program that is not compiled yet, or failed to, would look like none at all.
TEST_F(MaterialParameterRows, aShaderRowShowsItsProgramWhetherOrNotItIsCreatedInGl)
{
    enum State
    {
        Created,    // loaded: its GL shader exists
        NotCreated, // a resource of "Assets" without a GL shader yet
        Failed,     // its compilation failed, so it has none either
        None,       // the pass has no program of that kind
    };
    // The states are spread over built-in programs with a readable label and the project's own,
    // which are shown by name, and over both kinds of program.
    const struct
    {
        const char* program;
        bool vertex;
        State state;
        const char* shown;
    } cases[] = {
        {"Shaders/Diffuse.glslv", true, Created, "Standard Diffuse (Forward)"},
        {"Shaders/BumpedSpecular.glslv", true, NotCreated, "Standard Bumped Specular (Forward)"},
        {"Shaders/Skybox.glslf", false, NotCreated, "Standard Skybox (Forward)"},
        {"Shaders/Params.glslv", true, Created, "Shaders/Params.glslv"},
        {"Shaders/Params.glslf", false, NotCreated, "Shaders/Params.glslf"},
        {"Shaders/Broken.glslv", true, Failed, "Shaders/Broken.glslv"},
        {"", true, None, ""},
        {"", false, None, ""},
    };
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    Ogre::Pass* edited = params->getTechnique(0)->getPass(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.program);
        // A null program takes the kind off the pass. The other two branches set it by name and
        // keep the parameters.
        if (c.state == None)
            edited->setGpuProgram(c.vertex ? Ogre::GPT_VERTEX_PROGRAM : Ogre::GPT_FRAGMENT_PROGRAM,
                                  Ogre::GpuProgramPtr(), false);
        else if (c.vertex)
            edited->setVertexProgram(c.program, false);
        else
            edited->setFragmentProgram(c.program, false);
        // Stays null when the case has no program, and the later check of its state is then left
        // out.
        Ogre::HighLevelGpuProgramPtr program;
        if (c.state != None)
        {
            program = programs.getByName(c.program, "Assets");
            ASSERT_TRUE(program) << "a program resource";
            // Unloads it explicitly, because an earlier case or material may already have compiled
            // the program.
            if (c.state == NotCreated)
                program->unload();
            else
                program->load();
            // A failed compilation still counts as loaded for OGRE.
            if (c.state != Failed)
            {
                ASSERT_EQ(program->isLoaded(), c.state == Created);
            }
            ASSERT_EQ(program->hasCompileError(), c.state == Failed);
        }
        // Asked directly before the row is looked at, so the check after it can tell whether
        // finding the label loaded the program.
        EXPECT_EQ(MaterialEditor2::programLabel(edited, c.vertex), c.shown);
        if (program && c.state == NotCreated)
        {
            EXPECT_FALSE(program->isLoaded()) << "showing a program does not create it";
        }

        panel->updateEditor();
        editor.turns(1);
        auto* row = dynamic_cast<PropString*>(
            findRow(*panel, {"Passes", "Pass 0", "Shaders", c.vertex ? "Vertex shader" : "Fragment shader"}));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->value, c.shown);
    }
}

TEST_F(MaterialParameterRows, eachGroupRowDrawsItsInstalledIcon)
{
    // The path to a group row and the image it has to draw. Rows with a value are not listed.
    const struct
    {
        std::initializer_list<const char*> row;
        const char* icon;
    } groups[] = {{{"Passes"}, "Icons/Inspector/passes.png"},
                  {{"Passes", "Pass 0"}, "Icons/Inspector/pass.png"},
                  {{"Passes", "Pass 0", "Shaders"}, "Icons/Inspector/shaders.png"},
                  {{"Passes", "Pass 0", "Preprocessor defines"}, "Icons/Inspector/preprocessor_defines.png"},
                  {{"Passes", "Pass 0", "Parameters"}, "Icons/Inspector/shader_params.png"}};
    for (const auto& group : groups)
    {
        SCOPED_TRACE(group.icon);
        Property* row = findRow(*panel, group.row);
        ASSERT_NE(row, nullptr);
        // Checked apart from the row's icon, so that a file that was not installed is told from a
        // row that was given no icon.
        EXPECT_TRUE(Ogre::ResourceGroupManager::getSingleton().resourceExists("Editor", group.icon))
            << "installed with the editor's other icons";
        ASSERT_TRUE(row->icon);
        EXPECT_EQ(row->icon->getName(), group.icon);
        EXPECT_EQ(row->icon->getGroup(), "Editor");
        // A texture that could not be read may still exist by name, so the size shows that there
        // is an image in it.
        EXPECT_GT(row->icon->getWidth(), 0u);
    }
}

TEST_F(MaterialParameterRows, uniformsShowOnceEachEngineBoundOnesNoneAndEditsAreStoredInTheirTypes)
{
    // The vertex program's uniforms come first and the fragment program's follow. The array has a
    // row for each element, tint appears once although both programs declare it, and useLightMap
    // is left out.
    EXPECT_EQ(parameterRows(), (std::vector<std::string>{"offsets[0]", "offsets[1]", "offsets[2]", "offsets[3]",
                                                         "tint", "wm", "diffuseMap", "gain"}));
    auto* sampler = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Parameters", "diffuseMap"}));
    ASSERT_NE(sampler, nullptr);
    // A sampler chooses among the pass's texture units, listed by name in the order of their
    // indices. It offers no "Manual" or "Auto".
    EXPECT_EQ(sampler->items, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(sampler->popupItems.empty());
    auto* wm = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Parameters", "wm"}));
    ASSERT_NE(wm, nullptr);
    EXPECT_EQ(wm->items.at(wm->currentItem), "world_matrix");
    EXPECT_EQ(wm->popupItems, (std::vector<std::string>{"Manual", "Auto"}));
    // Item 1 is "Auto", which the script's binding selects. The unbound tint has item 0, "Manual".
    EXPECT_EQ(wm->selectedPopupItem, 1);
    ASSERT_NE(dynamic_cast<PropVector4*>(findRow(*panel, {"Passes", "Pass 0", "Parameters", "tint"})), nullptr);
    EXPECT_EQ(findRow(*panel, {"Passes", "Pass 0", "Parameters", "tint"})->selectedPopupItem, 0);

    // A sampler row stores the unit's index as a 2D sampler and rebuilds.
    sampler->onChangeIndexCallback(sampler, 2);
    // Item 2 is unit C, stored as the whole number 2 and not by name, so the value follows the
    // position of the unit in the pass.
    ProgramSharedParameter stored = MaterialExtensions::getProgramSharedParameter(params.get(), "diffuseMap");
    EXPECT_EQ(stored.type, ProgramSharedParameterType::Sampler2D);
    EXPECT_EQ(stored.intValue, 2);
    editor.turns(2);

    // A float saves at once and keeps its row; NaN is not written.
    auto* gain = dynamic_cast<PropFloat*>(findRow(*panel, {"Passes", "Pass 0", "Parameters", "gain"}));
    ASSERT_NE(gain, nullptr);
    gain->onChangeCallback(gain, 0.75f);
    // The file is read without a turn in between, so this shows that the callback itself saves.
    EXPECT_NE(readFile(paramsFile()).find("gain float 0.75"), std::string::npos) << readFile(paramsFile());
    // NaN is ignored, both in the file and in memory: the parameter keeps the 0.75 set before.
    gain->onChangeCallback(gain, std::nanf(""));
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(params.get(), "gain").floatValue, 0.75f);
    editor.turns(2);
    EXPECT_EQ(findRow(*panel, {"Passes", "Pass 0", "Parameters", "gain"}), gain) << "no rebuild";

    // "Manual" on the matrix binding: a zero matrix, then a value row.
    wm = dynamic_cast<PropComboBox*>(findRow(*panel, {"Passes", "Pass 0", "Parameters", "wm"}));
    // Item 0 is "Manual". The kind of row changes from a choice of bindings to sixteen numbers,
    // which takes a rebuild, so the new row is looked up after the turns.
    wm->onPopupItem(wm, 0);
    stored = MaterialExtensions::getProgramSharedParameter(params.get(), "wm");
    EXPECT_EQ(stored.type, ProgramSharedParameterType::Mat4);
    EXPECT_EQ(stored.mat4Value, Ogre::Matrix4::ZERO);
    editor.turns(2);
    EXPECT_NE(dynamic_cast<PropMatrix4*>(findRow(*panel, {"Passes", "Pass 0", "Parameters", "wm"})), nullptr)
        << "a value row after the rebuild";

    // "Auto" on a whole-number parameter does nothing.
    ProgramSharedParameter whole;
    whole.name = "gain";
    whole.type = ProgramSharedParameterType::Int;
    MaterialExtensions::setProgramSharedParameter(params.get(), whole, false);
    Property* gainRow = findRow(*panel, {"Passes", "Pass 0", "Parameters", "gain"});
    // The row still comes from the earlier build. Item 1 must leave the stored value and its type
    // as they are.
    gainRow->onPopupItem(gainRow, 1);
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(params.get(), "gain").type, ProgramSharedParameterType::Int);
    editor.turns(2);

    params.reset(); // nothing of OGRE may outlive the editor's stop
    reopen();
    // reopen() restores the red material and its panel, so this one has to be fetched from the new
    // session here.
    params = Ogre::MaterialManager::getSingleton().getByName("Materials/Params", "Assets");
    ASSERT_TRUE(params);
    stored = MaterialExtensions::getProgramSharedParameter(params.get(), "diffuseMap");
    // The type must come back from the script along with the number, as the whole number 2 alone
    // would not say that it selects a texture unit.
    EXPECT_EQ(stored.type, ProgramSharedParameterType::Sampler2D);
    EXPECT_EQ(stored.intValue, 2);
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(params.get(), "wm").type, ProgramSharedParameterType::Mat4);
}

namespace
{
// Counts all materials known to OGRE, in every group. An equal count before and after an edit
// shows that no copy was added and left behind.
size_t materialCount()
{
    size_t count = 0;
    for (auto it = Ogre::MaterialManager::getSingleton().getResourceIterator(); it.hasMoreElements(); it.moveNext())
        ++count;
    return count;
}
}

// Dragging changes a value many times in a row. Making new copies at each step would be slow and
// would break pointers held elsewhere, so the values are written into the copies that exist.
TEST_F(MaterialParameterRows, aDraggedValueReachesEveryCopyInPlace)
{
    // Everything that draws a copy of the material: two entities, a grass layer and a detail-mesh set.
    std::vector<Ogre::SubEntity*> users;
    for (const char* name : {"A", "B"})
    {
        Ogre::Entity* entity = engine.sceneManager->createEntity(name, Ogre::SceneManager::PT_CUBE);
        entity->setMaterialName("Materials/Params", "Assets");
        engine.sceneManager->getRootSceneNode()->createChildSceneNode(name)->attachObject(entity);
        // Gives each cube an instance of its own, so the two entities have two different copies.
        engine.setupEntityMaterials(entity);
        users.push_back(entity->getSubEntity(0));
    }
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation->grassLoader)
        vegetation->initPagedGeometry();
    vegetation->addGrassData(GrassData());
    Forests::GrassLayer* grass = vegetation->getGrassLayer(0);
    grass->setMaterialName("Materials/Params");
    // Makes the layer's shaded copy now, so that it is among those the edit has to reach.
    grass->updateShaders(100.0f, 0.0f);
    Ogre::Entity* rock = engine.sceneManager->createEntity("Rock", Ogre::SceneManager::PT_CUBE);
    rock->setMaterialName("Materials/Params", "Assets");
    Ogre::SceneNode* model = engine.sceneManager->getRootSceneNode()->createChildSceneNode();
    model->attachObject(rock);
    std::vector<Ogre::Entity*> templates;
    vegetation->collectDetailEntities("Props/Rock.prefab", model, templates);
    engine.destroySceneNode(model);
    editor.turns(1);

    // The order is used further down: 0 and 1 are the entities' copies, 2 the grass layer's and 3
    // the detail mesh's. Holding them also keeps a replaced copy alive, so a new one could not
    // take its address.
    std::vector<Ogre::MaterialPtr> copies;
    for (Ogre::SubEntity* user : users)
        copies.push_back(user->getMaterial());
    copies.push_back(grass->getMaterial());
    copies.push_back(templates.at(0)->getSubEntity(0)->getMaterial());
    for (const Ogre::MaterialPtr& copy : copies)
        ASSERT_NE(copy, params) << copy->getName() << " is a copy";
    // Taken once every user has its copy, so that later growth can only come from the edits.
    const size_t materials = materialCount();

    // A drag: one change per frame.
    auto* gain = dynamic_cast<PropFloat*>(findRow(*panel, {"Passes", "Pass 0", "Parameters", "gain"}));
    ASSERT_NE(gain, nullptr);
    // The same row serves all three steps, since a changed number does not rebuild the panel.
    for (float value : {0.25f, 0.5f, 0.75f})
    {
        gain->onChangeCallback(gain, value);
        editor.turns(1);
    }
    // Unit B has index 1, and the checks below read that unit in each copy.
    auto* anisotropy = dynamic_cast<PropInt*>(findRow(*panel, {"Passes", "Pass 0", "Texture units", "B", "Max anisotropy"}));
    ASSERT_NE(anisotropy, nullptr);
    anisotropy->onChangeCallback(anisotropy, 4);
    editor.turns(1);

    // Reads the value the shader will get, and not the stored setting: the constant's definition
    // gives its place in the float buffer. A program without the constant gives -1, which none of
    // the dragged values equals.
    const auto gainOf = [](const Ogre::MaterialPtr& material) {
        const Ogre::GpuProgramParametersSharedPtr values =
            material->getTechnique(0)->getPass(0)->getFragmentProgramParameters();
        const Ogre::GpuConstantDefinition* definition = values->_findNamedConstantDefinition("gain");
        return definition ? *values->getFloatPointer(definition->physicalIndex) : -1.0f;
    };
    EXPECT_EQ(gainOf(params), 0.75f);
    for (const Ogre::MaterialPtr& copy : copies)
    {
        SCOPED_TRACE(copy->getName());
        EXPECT_EQ(gainOf(copy), 0.75f);
        EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(copy.get(), "gain").floatValue, 0.75f)
            << "kept for the copy's next compilation";
        const Ogre::Pass* pass = copy->getTechnique(0)->getPass(0);
        EXPECT_EQ(pass->getTextureUnitState(1)->getTextureAnisotropy(), 4u);
        EXPECT_NE(pass->getTextureUnitState(0)->getTextureAnisotropy(), 4u) << "only the edited unit";
    }
    // The comparison is by pointer, so a copy with the right values but made anew would fail here.
    for (size_t i = 0; i < users.size(); ++i)
        EXPECT_EQ(users[i]->getMaterial(), copies[i]) << "the same copy, changed in place";
    EXPECT_EQ(grass->getMaterial(), copies[2]);
    EXPECT_EQ(templates[0]->getSubEntity(0)->getMaterial(), copies[3]);
    EXPECT_EQ(materialCount(), materials) << "no copy made anew";
    // The drag ends at 0.75, so the file must hold the last of the three values.
    const std::string text = readFile(paramsFile());
    EXPECT_NE(text.find("gain float 0.75"), std::string::npos) << text;
    EXPECT_NE(text.find("max_anisotropy 4"), std::string::npos) << text;
}

TEST_F(MaterialParameterRows, aProgramThatCannotBeReadIsReportedAndTheOtherRowsAreBuilt)
{
    // Set directly on the pass, so that the panel made below meets the failing program while it
    // builds its rows.
    params->getTechnique(0)->getPass(0)->setVertexProgram("Shaders/Broken.glslv", false);
    // Remembers where the console stood, so that a line from an earlier step is not taken for this
    // report.
    const size_t lines = consoleWindow->messages.size();
    MaterialEditor2 broken;
    broken.init(params, params, false);
    bool said = false;
    for (size_t i = lines; i < consoleWindow->messages.size(); ++i)
        said = said || consoleWindow->messages[i].text == "Shader is missing: Shaders/Broken.glslv";
    EXPECT_TRUE(said);
    // The sampler comes from the fragment program and the unit from the pass. Both rows exist only
    // if building went on after the vertex program had failed.
    EXPECT_NE(findRow(broken, {"Passes", "Pass 0", "Parameters", "diffuseMap"}), nullptr) << "the fragment rows";
    EXPECT_NE(findRow(broken, {"Passes", "Pass 0", "Texture units", "C"}), nullptr);
    editor.turns(1);
}

TEST_F(MaterialTextureRows, theOpenPanelDrawsItsRowsInTheInspector)
{
    // Fills the panel with a texture, a define and both programs, so that the picture has rows in
    // each of the groups.
    pass(0)->getTextureUnitState(0)->setTextureName("Textures/Grass.PNG");
    MaterialExtensions::setPreprocessorDefine(pass(0), "HAS_DIFFUSE", true);
    pass(0)->setFragmentProgram("Shaders/Diffuse.glslf", false);
    pass(0)->setVertexProgram("Shaders/Diffuse.glslv", false);
    panel->updateEditor();
    editor.turns(2);
    // A list of rows still to be opened, starting at the top level. Each one taken off is expanded
    // and its children are added, until the whole tree is open.
    std::vector<TreeNode*> open(panel->properties.begin(), panel->properties.end());
    while (!open.empty())
    {
        TreeNode* row = open.back();
        open.pop_back();
        row->expanded = true;
        open.insert(open.end(), row->children.begin(), row->children.end());
    }
    // Rows opened here are drawn in later turns, so the window is saved after a few of them.
    editor.turns(3);
    const std::string picture = screenshotFolder() + "MaterialEditor.png";
    editor.saveWindow(picture);
    EXPECT_TRUE(std::ifstream(picture).good()) << picture;
    // A change rebuilds the rows with what was open still open.
    Property* before = findRow(*panel, {"Passes", "Pass 0"});
    auto* depthCheck = dynamic_cast<PropBool*>(findRow(*panel, {"Passes", "Pass 0", "Depth check"}));
    depthCheck->onChangeCallback(depthCheck, false);
    editor.turns(2);
    Property* after = findRow(*panel, {"Passes", "Pass 0"});
    ASSERT_NE(after, nullptr);
    // The row is a new object, so its open state must have been carried over from the old one.
    // Otherwise every edit would fold the panel up.
    EXPECT_NE(after, before) << "rebuilt";
    EXPECT_TRUE(after->expanded);
    EXPECT_TRUE(findRow(*panel, {"Passes", "Pass 0", "Texture units"})->expanded);
}
