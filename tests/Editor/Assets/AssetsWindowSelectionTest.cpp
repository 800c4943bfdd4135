// Selecting rows of the Assets window in the real editor: what each kind of asset shows in the Preview window and
// the inspector, what keeps the previous preview, and that the hierarchy's and the scene's selections end.
#include "Support/Editor/EditorSession.h"

#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/CubemapEditor2.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
// The header is text and the pixels follow as raw bytes, three to a pixel, each with the value
// 120, so the picture is one even grey. For 8 by 8 the header reads "P6", "8 8", "255" on three
// lines and 192 bytes follow.
std::string ppm(int width, int height)
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.append(size_t(width * height * 3), char(120));
    return bytes;
}

// The name goes into the script as it is given and need not match the file it is written to; SetUp
// uses that to put a material called Bare into Materials/Bare.material.
std::string unlitMaterial(const std::string& name)
{
    return "material " + name + "\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting off\n\t\t}\n\t}\n}\n";
}

// The inspector panel a case expects. None means that currentEditor is null, not merely that it is
// of some other type.
enum class Panel
{
    None,
    Material,
    Cubemap
};

// Builds a project with one asset of each kind before the editor starts, then adds a prefab and a
// late model to the running editor. The tests select rows through the tree view and read the
// outcome from the editor's global windows.
class AssetSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string assets = "Project/Assets/";
        // This material is named by its path below Assets, the next one just "Bare", so both ways
        // of naming lead to a panel in the first test.
        editor.folder.writeFile(assets + "Materials/Red.material", unlitMaterial("Materials/Red.material"));
        editor.folder.writeFile(assets + "Materials/Bare.material", unlitMaterial("Bare"));
        for (const char* face : {"front", "back", "left", "right", "up", "down"})
            editor.folder.writeFile(assets + "Sky/" + face + ".ppm", ppm(8, 8));
        editor.folder.writeFile(assets + "Sky.cubemap",
                                "cubemap Sky.cubemap\n{\n\ttexture_front Sky/front.ppm\n\ttexture_back Sky/back.ppm\n"
                                "\ttexture_left Sky/left.ppm\n\ttexture_right Sky/right.ppm\n\ttexture_up Sky/up.ppm\n"
                                "\ttexture_down Sky/down.ppm\n\tuv_type separateUV\n}\n");
        // copy_file does not create missing folders, so Models has to exist first.
        std::filesystem::create_directories(editor.folder.path() + assets + "Models");
        std::filesystem::copy_file(std::string(ORVIK_BUILD_DIR) + "BuiltinResources/Primitives/Teapot.fbx",
                                   editor.folder.path() + assets + "Models/Teapot.fbx");
        // The decoder goes by the bytes, the editor by the extension, whatever its letter case.
        editor.folder.writeFile(assets + "Textures/Photo.JPG", ppm(64, 32));
        // Has an image's extension without an image's bytes, for the test of a failed decoding.
        editor.folder.writeFile(assets + "Textures/broken.png", "not an image");
        editor.folder.writeFile(assets + "notes.txt", "some notes\n");
        editor.folder.writeFile(assets + "other.txt", "other\n");
        editor.folder.writeFile(assets + "Scripts/Player.cs", "class Player {}\n");
        editor.folder.writeFile(assets + "Levels/Main.scene", "x");
        // The font is read from the system's folder, so the Font case depends on DejaVu Sans being
        // installed there.
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        editor.folder.writeFile(assets + "Fonts/DejaVuSans.ttf",
                                std::string(std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>()));
        // A fatal failure here leaves SetUp and skips the test's body, while TearDown still runs.
        ASSERT_TRUE(editor.start());
        editor.turns(2);

        // Made once the editor runs: a prefab, and a model the engine has not imported.
        Ogre::SceneNode* crate = SceneObjectCreator::createEmpty(engine.sceneManager);
        asGameObject(crate)->setAlias("Crate");
        std::filesystem::create_directories(editor.project + "Assets/Prefabs");
        SceneSerializer().SavePrefab(crate, editor.project + "Assets/Prefabs/Crate.prefab");
        std::filesystem::copy_file(editor.project + "Assets/Models/Teapot.fbx", editor.project + "Assets/Models/Late.fbx");
        // Files written since the start get their rows here; the empty list means that none is
        // skipped.
        assetsWindow->addNewFiles({});
        editor.turns(2);
        selected = crate;
    }
    void TearDown() override { editor.stop(); }

    TreeView& tree() { return *assetsWindow->getTreeView(); }
    // The tree's selection holds aliases, not paths. A path without a row fails the test with that
    // path in the message and yields an empty string, so nothing dereferences a null row.
    std::string aliasOf(const std::string& path)
    {
        TreeNode* row = tree().getNodeByPath(path, tree().root);
        EXPECT_NE(row, nullptr) << path;
        return row ? row->alias : std::string();
    }

    EditorSession editor;
    Ogre::SceneNode* selected = nullptr;
};
}

// Each case starts from the same state: a text preview, a plain property editor, a selected scene
// node and a selected hierarchy row. Whatever the new selection should replace but leaves behind
// then shows up as a failure.
TEST_F(AssetSelection, eachKindShowsItsPreviewAndPanelAndEndsTheOtherSelections)
{
    // Not a state to compare with, but a mark that sends the checks to the starting text preview
    // instead.
    const int Kept = -1; // the previous preview, a text file, stays
    const struct
    {
        std::vector<const char*> rows;
        int state;
        Panel panel;
    } cases[] = {
        {{"Materials/Red.material"}, PreviewWindow::Material, Panel::Material},
        {{"Materials/Bare.material"}, PreviewWindow::Material, Panel::Material}, // named by its file name only
        {{"Sky.cubemap"}, PreviewWindow::CubemapSky, Panel::Cubemap},
        {{"Models/Teapot.fbx"}, PreviewWindow::Model, Panel::None},
        {{"Models/Late.fbx"}, Kept, Panel::None}, // not imported
        {{"Prefabs/Crate.prefab"}, PreviewWindow::Prefab, Panel::None},
        {{"Textures/Photo.JPG"}, PreviewWindow::Texture, Panel::None},
        {{"Fonts/DejaVuSans.ttf"}, PreviewWindow::Font, Panel::None},
        {{"notes.txt"}, PreviewWindow::Text, Panel::None},
        {{"Textures"}, PreviewWindow::None, Panel::None},
        {{"Scripts/Player.cs"}, Kept, Panel::None},
        {{"Levels/Main.scene"}, Kept, Panel::None},
        {{"notes.txt", "Sky.cubemap"}, PreviewWindow::None, Panel::None},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.rows.front() + std::string(test.rows.size() > 1 ? " and more" : ""));
        // No case selects other.txt, so a textPath that still names it proves that the preview was
        // kept.
        previewWindow->previewText("other.txt");
        // A plain PropertyEditor fails both casts below and is not null either, so every case has
        // to change the panel to pass.
        inspectorWindow->setEditor(new PropertyEditor());
        selectionManager->selectObject(selected, false, true);
        hierarchyWindow->treeView->selectNodes({selected->getName()}, false, nullptr);
        editor.turns(1);
        // Without a selection to begin with, the check further down that it has ended would prove
        // nothing.
        ASSERT_FALSE(selectionManager->getSelectedObjects().empty());

        // Collected in the order of the case's rows, which is also the order the tree's selection
        // must have at the end.
        std::vector<std::string> aliases;
        for (const char* row : test.rows)
            aliases.push_back(aliasOf(row));
        tree().selectNodes(aliases, true, nullptr);
        editor.turns(2);

        if (test.state == Kept)
        {
            EXPECT_EQ(previewWindow->state, PreviewWindow::Text);
            EXPECT_EQ(previewWindow->textPath, "other.txt");
        }
        else
            EXPECT_EQ(previewWindow->state, test.state);
        PropertyEditor* shown = inspectorWindow->currentEditor;
        switch (test.panel)
        {
        case Panel::Material:
        {
            auto* panel = dynamic_cast<MaterialEditor2*>(shown);
            ASSERT_NE(panel, nullptr);
            // The name is read through this pointer, so an empty one must stop the test here.
            ASSERT_TRUE(panel->getMaterial());
            // The std::string on one side makes this a comparison of characters; two char pointers
            // would compare addresses. Bare.material must give "Bare", the name in its script, not
            // its path.
            EXPECT_EQ(panel->getMaterial()->getName(), test.rows.front() == std::string("Materials/Bare.material")
                                                           ? "Bare"
                                                           : "Materials/Red.material");
            break;
        }
        case Panel::Cubemap:
            EXPECT_NE(dynamic_cast<CubemapEditor2*>(shown), nullptr);
            break;
        case Panel::None:
            EXPECT_EQ(shown, nullptr);
            break;
        }
        EXPECT_TRUE(selectionManager->getSelectedObjects().empty()) << "the scene's selection ends";
        EXPECT_TRUE(hierarchyWindow->treeView->selection.empty()) << "and the hierarchy's";
        EXPECT_EQ(tree().selection, aliases) << "the rows stay selected";
    }
    // Five cases ran after the font and the last one left the preview empty, yet the label still
    // names the font: none of them wrote to it.
    EXPECT_EQ(previewWindow->textureLabel, "Fonts/DejaVuSans.ttf");
}

// The selection is made once and not touched again, so the second preview can only come from
// rebuilding the panel.
TEST_F(AssetSelection, aMaterialPanelPreviewsItsMaterialAgainWhenRebuilt)
{
    tree().selectNodes({aliasOf("Materials/Red.material")}, true, nullptr);
    editor.turns(1);
    auto* panel = dynamic_cast<MaterialEditor2*>(inspectorWindow->currentEditor);
    ASSERT_NE(panel, nullptr);
    // Selecting the row has already asked for the material's preview; unless it is cleared, the
    // final check could pass without any rebuild.
    previewWindow->clearPreview();
    panel->updateEditor();
    editor.turns(2);
    EXPECT_EQ(previewWindow->state, PreviewWindow::Material) << "the change callback previews it again";
}

TEST_F(AssetSelection, anImageThatCannotBeDecodedKeepsTheSelectionClearsThePreviewAndSaysSo)
{
    // Starting from a text preview makes the final None a proof of clearing, not just an untouched
    // beginning.
    previewWindow->previewText("other.txt");
    // Emptied so that the last message belongs to this selection.
    consoleWindow->clear();
    const std::string broken = aliasOf("Textures/broken.png");
    tree().selectNodes({broken}, true, nullptr);
    editor.turns(2);
    EXPECT_EQ(tree().selection, std::vector<std::string>{broken});
    EXPECT_EQ(previewWindow->state, PreviewWindow::None);
    EXPECT_FALSE(previewWindow->shownTexture);
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_EQ(consoleWindow->messages.back().type, ConsoleWindow::Error);
    // rfind with position 0 can match only at the very beginning, so a result of 0 means "starts
    // with". The reason after the colon is left open.
    EXPECT_EQ(consoleWindow->messages.back().text.rfind("The image Textures/broken.png cannot be shown: ", 0), 0u)
        << consoleWindow->messages.back().text;
    EXPECT_EQ(inspectorWindow->currentEditor, nullptr);
}
