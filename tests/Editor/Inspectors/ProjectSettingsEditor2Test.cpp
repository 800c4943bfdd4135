// The project settings panel in the real editor: opened from the File menu, a scene row dropped on the startup
// scene, the shadow rows applied to the running renderer, tags added and removed, every edit in the settings file
// at once and after a restart, a save that fails, and a stored number that no combo item names.
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/MenuDriver.h"
#include "Support/Editor/RowDragSource.h"

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/ProjectSettingsEditor2.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/StableCSMShadowCameraSetup.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <sys/fsuid.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace
{
// Returns null when the inspector shows another kind of editor, so callers assert the result
// before using it. The pointer belongs to the running session and has to be fetched again after a
// restart.
ProjectSettingsEditor2* openPanel(EditorSession& editor)
{
    std::string missing;
    EXPECT_TRUE(clickMenu(editor, {"File", "Project Settings"}, &missing)) << missing;
    editor.turns(2);
    return dynamic_cast<ProjectSettingsEditor2*>(inspectorWindow->currentEditor);
}

// Null means either that the path has no row or that the row is of another kind.
template <class Row> Row* row(ProjectSettingsEditor2& panel, const std::string& path)
{
    return dynamic_cast<Row*>(panel.treeView->getNodeByPath(path, panel.treeView->root));
}

// Picks an item as the combo does when it is chosen from its list.
void pick(ProjectSettingsEditor2& panel, const std::string& path, const std::string& item)
{
    auto* combo = row<PropComboBox>(panel, path);
    ASSERT_NE(nullptr, combo) << path;
    // The combo takes the item first and the handler runs second, so the handler finds the combo
    // already showing the choice.
    combo->setCurrentItem(item);
    combo->onChangeCallback(combo, item);
}

// Keeps the order of the rows, so comparing the result with a list checks their order as well as
// their names.
std::vector<std::string> childNames(const TreeNode* node)
{
    std::vector<std::string> names;
    for (const TreeNode* child : node->children)
        names.push_back(child->name);
    return names;
}

// Loads into a fresh object each time, so the checks see what is on disk and not what the panel
// holds in memory.
ProjectSettings fileSettings(const std::string& project)
{
    ProjectSettings settings;
    settings.load(project + "Settings/Main.settings");
    return settings;
}

EngineLight* light(const std::string& name)
{
    return asEngineLight(engine.sceneManager->getLight(name));
}

bool consoleHas(const std::string& start, ConsoleWindow::LogMessageType type)
{
    // Only the start of the text and the type have to match, so whatever follows the prefix, such
    // as a reason, is left open. A message shorter than the prefix does not match.
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.type == type && message.text.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

// The y of the first row: the second item that the pointer hovers going down the inspector at x, below the tab.
int firstRowY(EditorSession& editor, int x)
{
    ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
    if (!window)
        return -1;
    ImGuiID tab = 0;
    for (float y = window->Pos.y + 2; y < window->Pos.y + 160; y += 3)
    {
        editor.hover(x, int(y));
        // ImGui moves the hovered id here when a new frame begins, so this value comes from a
        // whole frame.
        const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredIdPreviousFrame;
        // The first id met is taken for the tab and the first different one for the row. The
        // result lies 3 pixels further down, inside the row instead of on its edge: a hit at 60
        // gives 63.
        if (hovered != 0 && tab == 0)
            tab = hovered;
        else if (hovered != 0 && hovered != tab)
            return int(y) + 3;
    }
    return -1;
}
}

// Makes every kind of edit in one run, checking each in the file and, where it applies, in the
// renderer's globals. The session is then restarted on the same project and the rows must show
// what was stored. The steps depend on each other: the values picked early are the ones expected
// after the restart.
TEST(ProjectSettingsPanel, itsEditsReachTheSettingsFileAtOnceAndSurviveARestart)
{
    EditorSession editor;
    // Both assets are written before the start, so they are there when the editor opens the
    // project.
    editor.folder.writeFile("Project/Assets/Scenes/Level1.scene", "");
    editor.folder.writeFile("Project/Assets/Stone.material", "");
    ASSERT_TRUE(editor.start());
    // The lit scene supplies the light "Sun", whose shadow maps are watched below.
    editor.buildLitScene();
    editor.turns(1);
    ProjectSettingsEditor2* panel = openPanel(editor);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(editor.project + "Settings/Main.settings", panel->settingsFilePath);
    EXPECT_EQ("PropertyEditor", panel->name);
    EXPECT_EQ(childNames(panel->treeView->root),
              (std::vector<std::string>{"Startup scene", "Shadows", "Tags", "Layers"}));
    EXPECT_EQ(childNames(row<Property>(*panel, "Shadows")),
              (std::vector<std::string>{"Enable shadows", "Directional resolution", "Spot resolution",
                                        "Point resolution", "Cascades count", "Samples count", "Cascades blending"}));
    // No settings file exists yet, so 1024 is the default. The combo holds an index, which is
    // turned into text through its items.
    EXPECT_EQ("1024", row<PropComboBox>(*panel, "Shadows/Directional resolution")
                          ->items[size_t(row<PropComboBox>(*panel, "Shadows/Directional resolution")->currentItem)]);
    editor.saveWindow(screenshotFolder() + "ProjectSettings.png");

    // A scene row dropped on the startup scene; a material row is refused.
    TreeView assets;
    // A tree built by hand in the shape of the asset tree: names joined from the root give the
    // asset path, "Scenes/Level1.scene" for the scene row. The drag format marks one row as a
    // scene and the other as a material.
    assets.name = "Assets";
    TreeNode* scenes = new TreeNode(&assets);
    scenes->name = scenes->alias = "Scenes";
    assets.root->addChild(scenes);
    TreeNode* scene = new TreeNode(&assets);
    scene->name = scene->alias = "Level1.scene";
    scene->dragFormat = "scene";
    scenes->addChild(scene);
    TreeNode* material = new TreeNode(&assets);
    material->name = material->alias = "Stone.material";
    material->dragFormat = "material";
    assets.root->addChild(material);
    const std::string sceneGuid = ResourceMap::getGuidByPath("Scenes/Level1.scene");
    // Without this check, the later comparison of ids could pass on two empty strings.
    ASSERT_FALSE(sceneGuid.empty());
    {
        ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
        ASSERT_NE(nullptr, inspector);
        const int x = int(inspector->Pos.x) + 60;
        const int y = firstRowY(editor, x);
        ASSERT_GE(y, 0);
        RowDragSource source(40.0f, 500.0f);
        editor.turns(1);
        // The refused drop goes first, while there is no settings file: if the panel saved
        // anything for it, the file would appear.
        source.row = material;
        dragRowTo(editor, source, x, y);
        editor.turns(1);
        EXPECT_EQ("", row<PropString>(*panel, "Startup scene")->value);
        EXPECT_FALSE(fs::exists(editor.project + "Settings/Main.settings")) << "nothing changed, nothing saved";
        source.row = scene;
        dragRowTo(editor, source, x, y);
        source.row = nullptr;
        editor.turns(1);
    }
    EXPECT_EQ("Scenes/Level1.scene", row<PropString>(*panel, "Startup scene")->value);
    EXPECT_EQ("Scenes/Level1.scene", fileSettings(editor.project).startupScene);
    EXPECT_EQ(sceneGuid, fileSettings(editor.project).startupSceneGuid);

    // A new resolution is saved, set in the renderer and every light's maps are made again at that size.
    ASSERT_NE(nullptr, light("Sun"));
    light("Sun")->setCastShadows(true);
    editor.turns(1);
    ASSERT_TRUE(light("Sun")->shadowTextures[0]) << "the sun has drawn its shadow maps";
    pick(*panel, "Shadows/Directional resolution", "512");
    EXPECT_EQ(512, fileSettings(editor.project).directionalShadowResolution);
    EXPECT_EQ(512, DeferredShadingSystem::directionalShadowResolution);
    // The maps are released inside the handler, so this has to be checked before the next turn.
    // Drawing makes them again, and the width is read only after that.
    EXPECT_FALSE(light("Sun")->shadowTextures[0]);
    editor.turns(2);
    ASSERT_TRUE(light("Sun")->shadowTextures[0]);
    EXPECT_EQ(512u, light("Sun")->shadowTextures[0]->getWidth());

    // Each entry pairs a row with its field in the settings and its global in the renderer, so one
    // loop checks both destinations of an edit.
    const struct
    {
        const char* row;
        const char* item;
        int ProjectSettings::*field;
        int* global;
    } numbers[] = {
        {"Shadows/Spot resolution", "256", &ProjectSettings::spotShadowResolution,
         &DeferredShadingSystem::spotShadowResolution},
        {"Shadows/Point resolution", "2048", &ProjectSettings::pointShadowResolution,
         &DeferredShadingSystem::pointShadowResolution},
        {"Shadows/Cascades count", "2", &ProjectSettings::cascadesCount, &DeferredShadingSystem::shadowCascadesCount},
        {"Shadows/Samples count", "6", &ProjectSettings::samplesCount, &DeferredShadingSystem::shadowSamplesCount},
    };
    for (const auto& number : numbers)
    {
        SCOPED_TRACE(number.row);
        // The previous pass may have released the maps. These turns draw them again; otherwise an
        // empty texture at the end of this pass would prove nothing.
        editor.turns(2);
        ASSERT_TRUE(light("Sun")->shadowTextures[0]);
        pick(*panel, number.row, number.item);
        EXPECT_EQ(std::atoi(number.item), fileSettings(editor.project).*number.field);
        EXPECT_EQ(std::atoi(number.item), *number.global);
        // The samples are read where the shadow is filtered: no map is made again for them.
        EXPECT_EQ(number.global == &DeferredShadingSystem::shadowSamplesCount, bool(light("Sun")->shadowTextures[0]));
    }
    // Splits are the borders of the cascades, one more than their number: the 2 picked above gives
    // 3.
    EXPECT_EQ(3u, DeferredShadingSystem::stableCsmShadowCameraSetup->splitPoints.size()) << "two cascades' splits";
    light("Sun")->setCastShadows(false);

    auto* blending = row<PropBool>(*panel, "Shadows/Cascades blending");
    blending->onChangeCallback(blending, false);
    EXPECT_FALSE(fileSettings(editor.project).cascadesBlending);
    EXPECT_FALSE(DeferredShadingSystem::shadowCascadesBlending);
    auto* shadows = row<PropBool>(*panel, "Shadows/Enable shadows");
    // Unlike the rows before it, this switch changes only the file; the flag of the running
    // renderer stays true.
    shadows->onChangeCallback(shadows, false);
    EXPECT_FALSE(fileSettings(editor.project).shadowsEnabled);
    EXPECT_TRUE(DeferredShadingSystem::shadowsEnabled) << "the running renderer keeps its shadows";
    editor.turns(1);

    // "+" adds an empty tag, saved with the next edit; "Remove" takes one out and saves.
    for (const char* name : {"Player", "Enemy"})
    {
        auto* tags = row<Property>(*panel, "Tags");
        tags->onPopupButton(tags);
        editor.turns(1);
        // The new row appears during the turn, so the group and its child count are looked up
        // again instead of reusing the earlier pointer.
        tags = row<Property>(*panel, "Tags");
        // Tag rows are named by index and the new one is last: one child gives "Tags/0", two give
        // "Tags/1". Had no row been added to an empty group, the subtraction would wrap to a huge
        // index and the null check would stop the test.
        auto* added = row<PropString>(*panel, "Tags/" + std::to_string(tags->children.size() - 1));
        ASSERT_NE(nullptr, added);
        added->onChangeCallback(added, name);
    }
    auto* tags = row<Property>(*panel, "Tags");
    tags->onPopupButton(tags);
    editor.turns(1);
    tags = row<Property>(*panel, "Tags");
    EXPECT_EQ(childNames(tags), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ("", row<PropString>(*panel, "Tags/2")->value);
    // The panel shows three tags but the file has two, because adding a row does not save by
    // itself.
    EXPECT_EQ((std::vector<std::string>{"Player", "Enemy"}), fileSettings(editor.project).tags);
    TreeNode* first = row<PropString>(*panel, "Tags/0");
    // Item 0 of the row's popup is "Remove". The call only requests the removal: the count is
    // still 3 right after it, so the row outlives its own callback, and it drops in the next turn.
    first->onPopupItem(first, 0);
    EXPECT_EQ(3u, row<Property>(*panel, "Tags")->children.size()) << "removed after the frame";
    editor.turns(1);
    EXPECT_EQ(childNames(row<Property>(*panel, "Tags")), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ("Enemy", row<PropString>(*panel, "Tags/0")->value);
    EXPECT_EQ("", row<PropString>(*panel, "Tags/1")->value);
    // Removing index 0 from {"Player", "Enemy", ""} moves the others down and renumbers their
    // rows. This save writes the whole list, so the empty tag that was only in the panel now
    // reaches the file.
    EXPECT_EQ((std::vector<std::string>{"Enemy", ""}), fileSettings(editor.project).tags);
    // Layers take the same path as tags: the button adds an empty row, the turn shows it, and the
    // edit of its text saves.
    auto* layers = row<Property>(*panel, "Layers");
    layers->onPopupButton(layers);
    editor.turns(1);
    auto* water = row<PropString>(*panel, "Layers/0");
    ASSERT_NE(nullptr, water);
    water->onChangeCallback(water, "Water");
    editor.turns(1);
    editor.saveWindow(screenshotFolder() + "ProjectSettingsEdited.png");

    editor.stop();
    // Starting again on the same project folder makes the panel read its values back from disk, so
    // a value kept only in memory would be lost here.
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    panel = openPanel(editor);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("Scenes/Level1.scene", row<PropString>(*panel, "Startup scene")->value);
    const struct
    {
        const char* row;
        const char* shown;
    } shown[] = {{"Shadows/Directional resolution", "512"}, {"Shadows/Spot resolution", "256"},
                 {"Shadows/Point resolution", "2048"},      {"Shadows/Cascades count", "2"},
                 {"Shadows/Samples count", "6"}};
    for (const auto& expected : shown)
    {
        auto* combo = row<PropComboBox>(*panel, expected.row);
        ASSERT_NE(nullptr, combo);
        // An index of -1 means that no item names the stored number. It has to be ruled out before
        // the cast, which would turn it into a huge position in the list.
        ASSERT_GE(combo->currentItem, 0) << expected.row;
        EXPECT_EQ(expected.shown, combo->items[size_t(combo->currentItem)]) << expected.row;
    }
    EXPECT_FALSE(row<PropBool>(*panel, "Shadows/Cascades blending")->value);
    EXPECT_FALSE(row<PropBool>(*panel, "Shadows/Enable shadows")->value);
    EXPECT_EQ("Enemy", row<PropString>(*panel, "Tags/0")->value);
    EXPECT_EQ("Water", row<PropString>(*panel, "Layers/0")->value);
    editor.stop();
}

// Starts from a stored file, blocks writing, makes two edits, then allows writing and makes a
// third. A failed save may cost nothing but the write itself: the panel keeps the edits, the old
// file stays whole, and the next successful save carries them all.
TEST(ProjectSettingsPanel, aSaveThatFailsIsAConsoleErrorAndTheEditStaysInThePanel)
{
    EditorSession editor;
    ProjectSettings stored;
    // Written by another tool: a shadow map size the window does not offer takes its default as the file is read.
    stored.directionalShadowResolution = 4096;
    // Unlike the map size, this number is kept as it is read, although no item of the combo offers
    // it.
    stored.samplesCount = 8;
    stored.tags = {"Player"};
    stored.save(editor.project + "Settings/Main.settings");
    // The raw text is kept, so the later comparison would also notice a file that was cut short or
    // only partly rewritten.
    const std::string before = editor.folder.readFile("Project/Settings/Main.settings");
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    ProjectSettingsEditor2* panel = openPanel(editor);
    ASSERT_NE(nullptr, panel);

    // Any other number that no item names is shown as it is, and stays until an item is picked.
    auto* samples = row<PropComboBox>(*panel, "Shadows/Samples count");
    ASSERT_NE(nullptr, samples);
    EXPECT_EQ(-1, samples->currentItem);
    EXPECT_EQ("8", samples->outsidePreview);
    auto* directional = row<PropComboBox>(*panel, "Shadows/Directional resolution");
    ASSERT_NE(nullptr, directional);
    // The stored 4096 has become 1024, which is an item, so this combo has a real index where the
    // samples combo has -1.
    ASSERT_GE(directional->currentItem, 0);
    EXPECT_EQ("1024", directional->items[size_t(directional->currentItem)]);
    editor.turns(1);
    editor.saveWindow(screenshotFolder() + "ProjectSettingsUnlistedNumber.png");

    // Another user may enter the project but not write into its settings folder.
    for (const std::string& path : {editor.folder.path(), editor.project})
        fs::permissions(path, fs::perms::others_exec, fs::perm_options::add);
    // No option is given, so the mask replaces whatever the folder had. The result is 0755: the
    // owner may write, while everyone else may only list and enter.
    fs::permissions(editor.project + "Settings", fs::perms::owner_all | fs::perms::group_read |
                                                     fs::perms::group_exec | fs::perms::others_read |
                                                     fs::perms::others_exec);
    // Emptied first, so an error found below can only come from the edits that follow.
    consoleWindow->clear();
    {
        // Root writes anywhere: this thread's file accesses are checked as another user's meanwhile.
        struct AsNobody
        {
            // On Linux these calls change the file checks of the calling thread alone, so the
            // editor's other threads keep their rights. The destructor restores id 0 even when an
            // assertion returns early, which means the test has to run as root.
            AsNobody() { setfsuid(65534), setfsgid(65534); }
            ~AsNobody() { setfsuid(0), setfsgid(0); }
        } asNobody;
        // The call reports no errors and returns the previous id instead. Setting the same id
        // again therefore returns 65534 only if the constructor's call took effect.
        ASSERT_EQ(65534, setfsuid(65534)) << "the thread's file-system user could not be changed";
        auto* tag = row<PropString>(*panel, "Tags/0");
        // The row takes the text before its handler runs, as after typing, so the row and the
        // settings can both be checked after the failed save.
        tag->setValue("Hero");
        tag->onChangeCallback(tag, "Hero");
        pick(*panel, "Shadows/Spot resolution", "128");
    }
    EXPECT_TRUE(consoleHas("ProjectSettingsEditor2: cannot save \"" + editor.project + "Settings/Main.settings\"",
                           ConsoleWindow::Error));
    EXPECT_EQ(before, editor.folder.readFile("Project/Settings/Main.settings"));
    EXPECT_EQ("Hero", row<PropString>(*panel, "Tags/0")->value);
    // The row's text and the settings object are separate copies, and both must hold the edit. The
    // settings object is what the next save writes.
    EXPECT_EQ((std::vector<std::string>{"Hero"}), panel->settings.tags);
    EXPECT_EQ(128, panel->settings.spotShadowResolution);
    EXPECT_EQ(1024, panel->settings.directionalShadowResolution);
    EXPECT_EQ(8, panel->settings.samplesCount);
    editor.turns(1);
    // The turn could have replaced the panel, so the pointer is confirmed before it is used again.
    ASSERT_EQ(inspectorWindow->currentEditor, panel) << "the panel is still shown";

    // The next save that can write keeps everything the panel held.
    pick(*panel, "Shadows/Samples count", "2");
    // A save writes all the settings and not just the edited field. This one pick therefore also
    // brings "Hero" and 128 to disk, along with the corrected 1024 in place of the stored 4096.
    const ProjectSettings saved = fileSettings(editor.project);
    EXPECT_EQ((std::vector<std::string>{"Hero"}), saved.tags);
    EXPECT_EQ(128, saved.spotShadowResolution);
    EXPECT_EQ(1024, saved.directionalShadowResolution);
    EXPECT_EQ(2, saved.samplesCount);

    // For the eye: the item sits between "Open Project..." and "Build".
    std::string missing;
    // Only finding the menu path is checked here; the order of the items is left to the saved
    // picture.
    EXPECT_TRUE(openMenu(editor, {"File", "Project Settings"}, &missing)) << missing;
    editor.saveWindow(screenshotFolder() + "FileMenuProjectSettings.png");
    editor.stop();
}
