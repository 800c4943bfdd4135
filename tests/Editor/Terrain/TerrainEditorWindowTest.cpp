/*
 * Drives the terrain editor's windows inside a running editor session and checks the outcome in
 * the terrain, the VegetationManager's lists and the shared tool settings. Buttons are reached as
 * a user would reach them: a label is hashed to its ImGui id, the pointer is moved down the window
 * until ImGui reports that id as hovered, and the mouse is pressed and released there. Settings
 * written directly, such as an editor index or a scroll position, show in the windows only after
 * the editor has run a turn. Some tests leave the pointer out and call the window's methods
 * directly.
 */
#include "TerrainFixture.h"

#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Support/Editor/RowDragSource.h"

#include <Terrain/OgreTerrain.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>

namespace
{
// The Terrain window in front, with the real pointer to find and click its buttons.
class TerrainEditorWindowTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        // The base set-up must come first: it starts the session that provides the window, the
        // layout and the terrain used below.
        TerrainTest::SetUp();
        terrainEditorWindow->visible = true;
        editor.window->layout->dock.selectWindow("Terrain");
        // The turns let the newly selected tab be laid out, so that its position and size are
        // valid when findItem scans it.
        editor.turns(3);
    }

    // Hovers down the window at the column `x` (pixels from its left edge) until the item of the id is under
    // the pointer; its window point, or (-1, -1).
    ImVec2 findItem(const char* windowName, ImGuiID id, float x)
    {
        ImGuiWindow* window = ImGui::FindWindowByName(windowName);
        if (!window)
            return ImVec2(-1, -1);
        // The scan covers just the visible rectangle in steps of 4 pixels, so an item scrolled out
        // of view is not found, and one lower than 4 pixels may be stepped over.
        for (float y = window->Pos.y + 4.0f; y < window->Pos.y + window->Size.y; y += 4.0f)
        {
            editor.hover(int(window->Pos.x + x), int(y));
            // HoveredId holds what the latest frame's items claimed, so an item that is covered by
            // another window does not match even when its rectangle is under the pointer.
            if (ImGui::GetCurrentContext()->HoveredId == id)
                return ImVec2(window->Pos.x + x, y);
        }
        return ImVec2(-1, -1);
    }

    // Computes the id ImGui gives a button submitted directly in the window: the label hashed with
    // the window's id as seed. A button inside a child window or a pushed id scope would hash
    // differently and not be found.
    ImGuiID buttonId(const char* label) const
    {
        ImGuiWindow* window = ImGui::FindWindowByName("Terrain");
        // The 0 for an absent window would equal HoveredId when nothing is hovered; findItem
        // avoids that match by returning before its scan when the same window is absent.
        return window ? ImHashStr(label, 0, window->ID) : 0;
    }

    // Fails without clicking when the button is not under the column `x`. After the release one
    // more turn runs, so that the window's reaction is in place when the caller checks it.
    bool clickButton(const char* label, float x = 14.0f)
    {
        const ImVec2 at = findItem("Terrain", buttonId(label), x);
        if (at.x < 0)
            return false;
        editor.press(SDL_BUTTON_LEFT, int(at.x), int(at.y));
        editor.release(SDL_BUTTON_LEFT, int(at.x), int(at.y));
        editor.turns(1);
        return true;
    }
};

// A tree of the given name with one row at `path`.
struct OneRowTree
{
    // Splits the path at its slashes: "Textures/rock.png" gives a folder "Textures" below the root
    // and the row "rock.png" inside it. A path without a slash puts the row directly below the
    // root.
    OneRowTree(const std::string& treeName, const std::string& path)
    {
        tree.name = treeName;
        TreeNode* parent = tree.root;
        std::string rest = path;
        for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1))
        {
            TreeNode* folder = new TreeNode(&tree);
            folder->name = folder->alias = rest.substr(0, slash);
            parent->addChild(folder);
            parent = folder;
        }
        row = new TreeNode(&tree);
        row->name = row->alias = rest;
        parent->addChild(row);
    }
    TreeView tree;
    TreeNode* row = nullptr;
};
}

TEST_F(TerrainEditorWindowTest, withoutATerrainOnlyCreateTerrainIsOfferedAndEditTerrainShowsTheToolsFromTheNextFrame)
{
    // The fixture has already loaded a terrain, so it has to go before the empty state can be
    // seen.
    engine.vegetationManager->removeTerrain();
    editor.turns(2);
    EXPECT_GT(findItem("Terrain", buttonId("Create terrain"), 14.0f).x, 0.0f);
    // findItem gives -1 for an item it cannot find, so a negative x means the button is not
    // offered.
    EXPECT_LT(findItem("Terrain", buttonId("Edit terrain"), 14.0f).x, 0.0f);
    editor.saveWindow(screenshotFolder() + "TerrainWindowNoTerrain.png");

    ASSERT_EQ(engine.vegetationManager->loadTerrain(0, 0, terrainFile), "Terrains/Brush.terrain");
    editor.turns(2);
    EXPECT_LT(findItem("Terrain", buttonId("Create terrain"), 14.0f).x, 0.0f);
    // The tool is chosen before edit mode starts, so the first panel drawn is the paint tool's.
    terrainTool = Paint;
    ASSERT_TRUE(clickButton("Edit terrain"));
    EXPECT_TRUE(terrainEditMode);
    editor.saveWindow(screenshotFolder() + "TerrainWindowEditMode.png");
    // The docked window's tile is small: the list and its button lie below, scrolled into view.
    ImGui::SetScrollY(ImGui::FindWindowByName("Terrain"), 1000.0f);
    // ImGui applies a requested scroll when the window next begins, and limits it to the window's
    // scroll range, so 1000 simply means the bottom.
    editor.turns(1);
    EXPECT_GT(findItem("Terrain", buttonId("Add texture"), 14.0f).x, 0.0f) << "the paint tool's panel";
    ASSERT_TRUE(clickButton("Add texture"));
    ASSERT_EQ(engine.vegetationManager->textureData.size(), 1u);
    EXPECT_EQ(engine.vegetationManager->textureData[0].worldSize, 100.0f);
    EXPECT_EQ(engine.vegetationManager->textureData[0].diffuseTexture, "") << "drawn with the default texture";
    EXPECT_EQ(terrain()->getLayerTextureName(0, 0), "Terrain/default_diffuse.jpg");
    EXPECT_EQ(terrain()->getLayerCount(), 1) << "the first entry takes the new terrain's bare layer";
    editor.saveWindow(screenshotFolder() + "TerrainWindowPaint.png");

    // "Edit terrain" sits at the top and was scrolled out of the scanned rectangle; the second
    // click on it switches edit mode off again.
    ImGui::SetScrollY(ImGui::FindWindowByName("Terrain"), 0.0f);
    editor.turns(1);
    ASSERT_TRUE(clickButton("Edit terrain"));
    EXPECT_FALSE(terrainEditMode);
}

TEST_F(TerrainEditorWindowTest, theTextureEditorTakesImagesOnlyFromTheAssetsTreeWhateverTheExtensionsCase)
{
    terrainEditorWindow->addTextureLayer();
    // Pointing the index at entry 0 is what opens the texture editor, and the entry must exist by
    // then.
    terrainEditorWindow->textureEditorIndex = 0;
    editor.turns(2);
    ImGuiWindow* textureEditor = ImGui::FindWindowByName("Edit terrain texture");
    ASSERT_NE(textureEditor, nullptr);
    const ImVec2 diffuse(textureEditor->ContentRegionRect.Min.x + 30.0f, textureEditor->ContentRegionRect.Min.y + 30.0f);
    RowDragSource source(40.0f, 500.0f);
    const struct
    {
        const char* tree;
        const char* path;
        const char* expected;
    } cases[] = {
        {"Hierarchy", "Textures/rock.png", ""},
        {"Assets", "Models/tree.fbx", ""},
        {"Assets", "Textures/ROCK.JPG", "Textures/ROCK.JPG"},
    };
    // The accepted drop comes last because its path stays in the entry, where it would upset the
    // expectations of the refused ones.
    for (const auto& step : cases)
    {
        SCOPED_TRACE(std::string(step.tree) + " " + step.path);
        OneRowTree tree(step.tree, step.path);
        source.row = tree.row;
        dragRowTo(editor, source, int(diffuse.x), int(diffuse.y));
        // The row belongs to this step's tree, which is destroyed at the end of the loop body, so
        // the source must let go of it first.
        source.row = nullptr;
        editor.turns(1);
        EXPECT_EQ(engine.vegetationManager->textureData[0].diffuseTexture, step.expected);
    }
    EXPECT_EQ(terrain()->getLayerTextureName(0, 0), "Textures/ROCK.JPG");
}

TEST_F(TerrainEditorWindowTest, theGrassEditorShowsTheSwayInputsOnlyWhileAnimationIsOn)
{
    GrassData grass;
    grass.animate = false;
    engine.vegetationManager->addGrassData(grass);
    terrainEditorWindow->grassEditorIndex = 0;
    editor.turns(2);
    ImGuiWindow* grassEditor = ImGui::FindWindowByName("Edit grass data");
    ASSERT_NE(grassEditor, nullptr);
    // An id depends only on the label and the window, so the distribution input's id can be
    // computed before that input is ever drawn. The text after "##" is not displayed but still
    // counts in the hash.
    const ImGuiID density = ImHashStr("##grass_sway_density", 0, grassEditor->ID);
    const ImGuiID distribution = ImHashStr("##grass_sway_distribution", 0, grassEditor->ID);
    const ImGuiID checkbox = ImHashStr("Enable animation", 0, grassEditor->ID);
    // The density input is present with animation off; the distribution input is the one that
    // ticking the checkbox brings in.
    EXPECT_GT(findItem("Edit grass data", density, 20.0f).x, 0.0f);
    EXPECT_LT(findItem("Edit grass data", distribution, 20.0f).x, 0.0f);
    const ImVec2 tick = findItem("Edit grass data", checkbox, 12.0f);
    ASSERT_GT(tick.x, 0.0f);
    editor.press(SDL_BUTTON_LEFT, int(tick.x), int(tick.y));
    editor.release(SDL_BUTTON_LEFT, int(tick.x), int(tick.y));
    editor.turns(1);
    EXPECT_TRUE(engine.vegetationManager->grassData[0].animate);
    EXPECT_GT(findItem("Edit grass data", distribution, 20.0f).x, 0.0f);
    editor.saveWindow(screenshotFolder() + "TerrainGrassEditor.png");
}

TEST_F(TerrainEditorWindowTest, removingALayerKeepsTheUsersLayerSelectedAndAnEmptiedListClosesItsEditor)
{
    for (int i = 0; i < 6; ++i)
        terrainEditorWindow->addTextureLayer();
    // Removal goes through the entry's context menu; the window applies it after its frame.
    const struct
    {
        int selected;
        int removed;
        int expected;
    } cases[] = {{5, 3, 4}, {0, 0, 0}, {2, 2, 1}};
    // The steps build on each other, going from 6 layers to 5, 4 and 3. Removing layer 3 moves the
    // selected layer 5 down to index 4. Removing the selected layer 2 selects the one before it,
    // index 1, while removing the selected layer 0 keeps index 0, as there is none before it.
    for (const auto& step : cases)
    {
        SCOPED_TRACE(std::to_string(step.removed) + " of " + std::to_string(step.selected));
        selectedTextureLayer = step.selected;
        const int before = terrain()->getLayerCount();
        terrainEditorWindow->removeTextureLayer(step.removed);
        EXPECT_EQ(selectedTextureLayer, step.expected);
        EXPECT_EQ(terrain()->getLayerCount(), before - 1);
        // The entry list and the terrain's layers must shrink together, since an entry's index is
        // also its layer's index.
        EXPECT_EQ(engine.vegetationManager->textureData.size(), static_cast<std::size_t>(before - 1));
    }
    terrainEditorWindow->textureEditorIndex = 1;
    terrainEditorWindow->grassEditorIndex = 0;
    engine.vegetationManager->removeTerrain();
    // The indices are reset while the windows run their turns, so they are checked only
    // afterwards.
    editor.turns(2);
    EXPECT_EQ(terrainEditorWindow->textureEditorIndex, -1);
    EXPECT_EQ(terrainEditorWindow->grassEditorIndex, -1);
}

TEST_F(TerrainEditorWindowTest, aTerrainSizeOf256MakesTheTerrain257PointsWideAndTheGrassMapsFollow)
{
    GrassData grass;
    engine.vegetationManager->addGrassData(grass);
    // A uniform fill makes the result easy to check after resizing: all 256 * 256 = 65536 cells
    // must still hold 77.
    engine.vegetationManager->getGrassLayer(0)->getDensityMap()->fill(77);
    terrainEditorWindow->setTerrainSize(256);
    EXPECT_EQ(terrain()->getSize(), 257);
    // The map is fetched again after the resize instead of being held across it.
    const Forests::DensityMap& map = *engine.vegetationManager->getGrassLayer(0)->getDensityMap();
    EXPECT_EQ(map.getWidth(), 256u);
    EXPECT_EQ(std::count(map.cells().begin(), map.cells().end(), 77), 256 * 256) << "the painted grass is kept";
    terrainTool = Settings;
    terrainEditMode = true;
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "TerrainWindowSettings.png");
}

// Needs no editor session, as the function is static and works from the width alone. The fifth
// button appears somewhere between widths 388 and 400, and a width of 10 still gives 1, never 0.
TEST(TerrainEditorWindowRows, aListRegionHoldsAsManyButtonsAsFitItsWidthAndAtLeastOne)
{
    const struct
    {
        float width;
        int buttons;
    } cases[] = {{400.0f, 5}, {388.0f, 4}, {94.0f, 1}, {10.0f, 1}, {760.0f, 10}};
    for (const auto& step : cases)
        EXPECT_EQ(TerrainEditorWindow::buttonsPerRow(step.width), step.buttons) << step.width;
}
