// The Lighting window in the running editor, driven with the display's pointer.
#include "LightmapFixtures.h"
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/RowDragSource.h"
#include "WindowItems.h"

#include "Editor/AssetEditors/LightingWindow.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Project/ProgressDialog.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreFrameListener.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreRenderTexture.h>
#include <OgreRenderTargetListener.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTexture.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <memory>

namespace
{
// The lookup goes through the current ImGui context, so it needs a running EditorSession, and it
// gives null until a window named "Lighting" has been drawn. The tests therefore select the dock
// tab and run some turns before they use it.
ImGuiWindow* lightingImGuiWindow()
{
    return ImGui::FindWindowByName("Lighting");
}

// The buttons under the rows: "Clear baked data" at the left, "Bake lighting" after it.
bool clickLightingButton(EditorSession& editor, const char* label)
{
    ImGuiWindow* window = lightingImGuiWindow();
    if (!window)
        return false;
    // Any label other than "Bake lighting" takes the left button's position, 8 pixels inside the
    // window padding. The second button's x depends on the width of the first, so it is worked out
    // from that button's label.
    const float x = std::string(label) == "Bake lighting" ? secondButtonX(window, "Clear baked data")
                                                          : window->Pos.x + ImGui::GetStyle().WindowPadding.x + 8.0f;
    // An item's id is its label hashed with the window's id as the seed, and a length of 0 makes
    // ImGui hash up to the terminator. This holds for items placed directly in the window; one
    // drawn inside a PushID would have another id.
    return clickItem(editor, window, ImHashStr(label, 0, window->ID), x);
}

// Opens the combo of the second column and picks the entry.
bool chooseFromCombo(EditorSession& editor, const char* comboId, const char* entry)
{
    ImGuiWindow* window = lightingImGuiWindow();
    // Three quarters of the width is the middle of the second column while the two columns split
    // the window evenly.
    if (!window || !clickItem(editor, window, ImHashStr(comboId, 0, window->ID), window->Pos.x + window->Size.x * 0.75f))
        return false;
    // The popup's window exists only once a frame has drawn it, so a turn must pass between the
    // click and the read of the popup stack.
    editor.turns(1);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
        return false;
    ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    // The entry lives in the popup, so its id is seeded with the popup's window id and not with
    // that of the Lighting window.
    return clickItem(editor, popup, ImHashStr(entry, 0, popup->ID), popup->Pos.x + 12.0f);
}

// The id that ImGui gives a column set of the window.
ImGuiID columnsId(ImGuiWindow* window, const char* name)
{
    const int salt = 0x11223347;
    // The inner hash folds the integer into the window's id, as PushID would, and the outer one
    // hashes the name on top of that. Swapping the two steps gives an id that matches no column
    // set.
    return ImHashStr(name, 0, ImHashData(&salt, sizeof(salt), window->ID));
}

// Searches all the messages the console holds for a substring, so a text logged by an earlier step
// of the same test also counts as found.
bool consoleHas(const std::string& part)
{
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text.find(part) != std::string::npos)
            return true;
    return false;
}

// Every status text the bake's progress window draws, one per rendered frame.
class StatusRecorder : public Ogre::FrameListener
{
public:
    // The object registers itself for its whole lifetime and the destructor goes through
    // Ogre::Root again, so it must be destroyed before the editor is stopped.
    StatusRecorder() { Ogre::Root::getSingleton().addFrameListener(this); }
    ~StatusRecorder() override { Ogre::Root::getSingleton().removeFrameListener(this); }
    bool frameStarted(const Ogre::FrameEvent&) override
    {
        const ProgressDialog& dialog = *lightingWindow->progressDialog;
        // A text that stays for several frames is stored once, because it is compared with the
        // last entry only. Frames drawn while the dialog is hidden are skipped, so the list holds
        // the sequence of texts that were on show.
        if (dialog.visible && (statuses.empty() || statuses.back() != dialog.statusText))
            statuses.push_back(dialog.statusText);
        // OGRE takes false from a frame listener as a request to stop rendering.
        return true;
    }
    std::vector<std::string> statuses;
};

// Places the mesh as a fixture and marks its node for the bake. Without a parent the node stays
// where placeFixture put it; with one it is moved below that parent, which lets the tests build
// nested cases.
Ogre::SceneNode* bakedNode(const std::string& name, const Ogre::MeshPtr& mesh, Ogre::SceneNode* parent = nullptr)
{
    Ogre::SceneNode* node = placeFixture(name, mesh);
    if (parent)
    {
        // OGRE refuses to add a node that already has a parent, so it has to be detached first.
        node->getParentSceneNode()->removeChild(node);
        parent->addChild(node);
    }
    asGameObject(node)->batchingStatic = true;
    return node;
}

// Maps each file name to the file's full bytes, so two bakes can be compared by content. The map
// sorts by name, which makes the order of the directory listing irrelevant. A missing folder gives
// an empty map, just as an empty folder does.
std::map<std::string, std::string> folderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (!boost::filesystem::exists(folder))
        return files;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = readFileBytes(entry.path().string());
    return files;
}
}

// Checks the layout through ImGui's stored column sets, then changes both sizes through the
// combos, and last bakes two entities to show that the chosen default reaches the image files.
TEST(LightingWindow, showsItsFiveRowsAndTheSizeListsSetTheEngine)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4);
    editor.window->layout->dock.selectWindow("Lighting");
    editor.turns(2);
    ImGuiWindow* window = lightingImGuiWindow();
    ASSERT_NE(window, nullptr);
    for (const char* id : {"lightingWindowColumns1", "lightingWindowColumns2", "lightingWindowColumns3",
                           "lightingWindowColumns4", "lightingWindowColumns5"})
    {
        bool found = false;
        // The ids are compared instead of positions in the storage, so the order in which the rows
        // are drawn does not matter here.
        for (const ImGuiOldColumns& columns : window->ColumnsStorage)
            found |= columns.ID == columnsId(window, id) && columns.Count == 2;
        EXPECT_TRUE(found) << id;
    }
    // Together with the loop above, which finds the five ids, this shows that the window has no
    // further column set.
    EXPECT_EQ(window->ColumnsStorage.size(), 5);
    EXPECT_EQ(lightingWindow->defaultSizes, (std::vector<int>{64, 128, 256, 512, 1024, 2048}));
    EXPECT_EQ(lightingWindow->regionSizes, (std::vector<int>{512, 1024, 2048, 4096}));
    EXPECT_EQ(lightingWindow->progressDialog->title, "Baking lightmaps");
    // What the shell handed over from the new scene.
    EXPECT_EQ(lightingWindow->defaultLightmapSize, 256);
    EXPECT_EQ(lightingWindow->regionLightmapSize, 1024);

    ASSERT_TRUE(chooseFromCombo(editor, "##default_lightmap_size", "1024"));
    editor.turns(1);
    EXPECT_EQ(engine.defaultLightmapSize, 1024);
    EXPECT_EQ(lightingWindow->defaultLightmapSize, 1024);
    ASSERT_TRUE(chooseFromCombo(editor, "##region_lightmap_size", "2048"));
    editor.turns(1);
    EXPECT_EQ(engine.regionLightmapSize, 2048);

    // The default size bakes the plain entity; the one with a size of its own keeps it.
    openScenePath = editor.project + "Assets/Room.scene";
    Ogre::SceneNode* plate = bakedNode("Plate", makeFixtureMesh("Test/Plate", {fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0, 1)}));
    Ogre::SceneNode* table = bakedNode("Table", makeFixtureMesh("Test/Table", {fixtureQuad(0, 1, 0, 1, 1, 0, 1, 0, 1)}));
    Ogre::UserObjectBindings& bindings = table->getAttachedObject(0)->getUserObjectBindings();
    // An Ogre::Any keeps the exact type it was given, here a bool and an int, and a cast to
    // another type fails. The values sit on the entity, not on its node.
    bindings.setUserAny("useCustomLightmapSize", Ogre::Any(true));
    bindings.setUserAny("customLightmapSize", Ogre::Any(128));
    (void)plate;
    // The bake runs to its end inside this call, so the files can be read straight after it. The
    // folder follows from the scene path: Assets/Room.scene gives Assets/Room/Lightmaps/.
    lightingWindow->bakeLighting();
    const std::string folder = editor.project + "Assets/Room/Lightmaps/";
    int width = 0, height = 0, depth = 0, type = 0;
    // A lightmap is named after its node and the index of the sub-entity, so the only sub-entity
    // of "Plate" gives Plate_0.png.
    ASSERT_TRUE(readPngHeader(folder + "Plate_0.png", width, height, depth, type));
    EXPECT_EQ(width, 1024);
    ASSERT_TRUE(readPngHeader(folder + "Table_0.png", width, height, depth, type));
    EXPECT_EQ(width, 128);
    editor.saveWindow(screenshotFolder() + "LightingWindow.png");
    editor.stop();
}

// Builds a scene of nodes that should and should not be baked, checks the collected list first,
// then bakes through the button, bakes again to compare the bytes, and finally clears. The later
// steps rely on the files and textures of the earlier ones.
TEST(LightingWindow, bakeLightingBakesEveryLightmapStaticEntityWithProgressAndPacksTheAtlases)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4);
    engine.defaultLightmapSize = 64;
    editor.buildLitScene(); // the boxes and the floor have no lightmap set and are not lightmap-static
    placeDirectionalLight("Moon", {0.3f, -1, 0.2f}, 0.6f, true);
    // Five baked nodes: one with three sub-entities, one below a lightmap-static light, one below an entity that
    // is not pickable; the one inside an editor object is not.
    bakedNode("Chest", makeFixtureMesh("Test/Chest", {fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0, 1),
                                                      fixtureQuad(0, 1, 0, 1, 1, 0, 1, 0, 1),
                                                      fixtureBox({0, 2, 0}, 0.5f)}));
    Ogre::SceneNode* ground = bakedNode("Ground", makeFixtureMesh("Test/Ground", {fixtureQuad(-6, 6, -6, 6, 0.01f, 0, 1, 0, 1)}));
    (void)ground;
    Ogre::SceneNode* lampNode = engine.sceneManager->getSceneNode("Lamp");
    asGameObject(lampNode)->lightmapStatic = true;
    bakedNode("Shade", makeFixtureMesh("Test/Shade", {fixtureBox({0, 0, 0}, 0.2f)}), lampNode);
    Ogre::SceneNode* rock = bakedNode("Rock", makeFixtureMesh("Test/Rock", {fixtureBox({0, 0, 0}, 0.3f)}));
    // These flags take the rock itself out of the bake although bakedNode marked it. Its child
    // "Pebble" is still expected, so a node that is left out must not end the walk below it.
    rock->getAttachedObject(0)->setQueryFlags(8);
    bakedNode("Pebble", makeFixtureMesh("Test/Pebble", {fixtureBox({3, 0.1f, 3}, 0.1f)}), rock);
    // This is a plain child of the root node and only its name sets it apart. "Hidden" carries the
    // same mark as the other nodes, so its place below this helper is what keeps it out.
    Ogre::SceneNode* helper = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Stand_gizmo");
    bakedNode("Hidden", makeFixtureMesh("Test/Hidden", {fixtureBox({0, 0, 0}, 0.1f)}), helper);
    bakedNode("Bench", makeFixtureMesh("Test/Bench", {fixtureBox({-3, 0.3f, 2}, 0.3f)}));
    // Shown through a material that draws the lightmap as it is, so the screenshot shows the moon's shadows.
    for (const char* name : {"Chest", "Ground", "Bench"})
        static_cast<Ogre::Entity*>(engine.sceneManager->getSceneNode(name)->getAttachedObject(0))
            ->setMaterial(lightmapPreviewMaterial());
    std::vector<Ogre::SceneNode*> nodes;
    LightingWindow::collectLightmapNodes(engine.sceneManager->getRootSceneNode(), nodes);
    std::vector<std::string> names;
    for (Ogre::SceneNode* node : nodes)
        names.push_back(node->getName());
    // The order is compared too, and it is that of a walk down the tree: "Shade" comes first
    // because the lamp was there before the other nodes, and "Pebble" stands where its parent
    // "Rock" was added, between "Ground" and "Bench".
    EXPECT_EQ(names, (std::vector<std::string>{"Shade", "Chest", "Ground", "Pebble", "Bench"}));

    FileSystemHelpers::createDirectory(editor.project + "Assets/Levels/Castle/Lightmaps/", true);
    // A leftover with a name that this bake does not write: it can disappear only if the bake
    // replaces the folder's contents and does not merely write over them.
    FileSystemHelpers::writeTextFile(editor.project + "Assets/Levels/Castle/Lightmaps/Old0.png", "stale");
    openScenePath = editor.project + "Assets/Levels/Castle.scene";
    editor.window->layout->dock.selectWindow("Lighting");
    editor.turns(2);
    auto recorder = std::make_unique<StatusRecorder>();
    ASSERT_TRUE(clickLightingButton(editor, "Bake lighting"));
    editor.turns(2);
    const std::vector<std::string> statuses = recorder->statuses;
    // Removed before the second bake below, with its list already copied, so the statuses are
    // those of the first bake alone.
    recorder.reset();

    const std::string folder = editor.project + "Assets/Levels/Castle/Lightmaps/";
    const std::map<std::string, std::string> files = folderFiles(folder);
    EXPECT_EQ(files.count("Old0.png"), 0u);
    for (const char* name : {"Chest_0.png", "Chest_1.png", "Chest_2.png", "Ground_0.png", "Shade_0.png", "Pebble_0.png", "Bench_0.png"})
        EXPECT_EQ(files.count(name), 1u) << name;
    EXPECT_EQ(files.count("Hidden_0.png"), 0u);
    size_t atlases = 0;
    // rfind with position 0 tests for a prefix, and the resulting bool adds 0 or 1 to the count.
    for (const auto& file : files)
        atlases += file.first.rfind("RegionLightmap_", 0) == 0;
    EXPECT_GE(atlases, 1u);
    // Progress counts nodes, not images: the chest's three sub-entities are one step, so one node
    // of five is 20 percent. The stored text holds two percent signs in a row. No "5/5" is
    // expected, since the last recorded frame is the one before the fifth node is done.
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Baking lightmaps... 0%% (0/5)", "Baking lightmaps... 20%% (1/5)",
                                        "Baking lightmaps... 40%% (2/5)", "Baking lightmaps... 60%% (3/5)",
                                        "Baking lightmaps... 80%% (4/5)"}));
    // The dialog still holds this text, yet the recorder did not list it, so no frame started with
    // it while the dialog was visible.
    EXPECT_EQ(lightingWindow->progressDialog->statusText, "Packing atlases...");
    EXPECT_FALSE(lightingWindow->progressDialog->visible);
    EXPECT_TRUE(consoleHas("Lightmaps baking done."));
    // The pointer is kept for the check after "Clear baked data", so the entity has to outlive
    // both bakes and the clearing.
    Ogre::Entity* crate = static_cast<Ogre::Entity*>(engine.sceneManager->getSceneNode("Chest")->getAttachedObject(0));
    EXPECT_TRUE(SubEntityData::getLightmapTexture(crate->getSubEntity(0)));
    editor.turns(3);
    editor.saveSceneView(screenshotFolder() + "LightingWindowBakedScene.png");

    // The same bake again gives the same files.
    ASSERT_TRUE(clickLightingButton(editor, "Bake lighting"));
    editor.turns(2);
    const std::map<std::string, std::string> again = folderFiles(folder);
    EXPECT_EQ(again.size(), files.size());
    // Equal sizes and a match for each earlier file make the two sets the same. The count is
    // tested first because at() throws on a missing name. Anything in the bake that varies from
    // run to run, such as an unseeded random number, would fail here.
    for (const auto& file : files)
        EXPECT_TRUE(again.count(file.first) && again.at(file.first) == file.second) << file.first << " differs";

    ASSERT_TRUE(clickLightingButton(editor, "Clear baked data"));
    editor.turns(2);
    EXPECT_FALSE(FileSystemHelpers::fileExists(folder));
    // Clearing has to take the texture off the sub-entity as well as remove the folder; otherwise
    // the scene would go on showing a lightmap that has no file.
    EXPECT_FALSE(SubEntityData::getLightmapTexture(crate->getSubEntity(0)));
    editor.stop();
}

// Bakes once with a scene path directly in Assets, then empties the path and calls both the bake
// and the clearing, which must then leave the disk alone.
TEST(LightingWindow, aSceneAtTheTopBakesBesideItAndAnUnsavedSceneDeletesNothing)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    engine.defaultLightmapSize = 64;
    bakedNode("Crate", makeFixtureMesh("Test/Crate", {fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0, 1)}));
    openScenePath = editor.project + "Assets/Castle.scene";
    lightingWindow->bakeLighting();
    EXPECT_TRUE(FileSystemHelpers::fileExists(editor.project + "Assets/Castle/Lightmaps/Crate_0.png"));

    // A user's own "Lightmaps" folder at the top of the assets is no scene's.
    const std::string own = editor.project + "Assets/Lightmaps/";
    FileSystemHelpers::createDirectory(own, true);
    FileSystemHelpers::writeTextFile(own + "Mine.png", "mine");
    // With no scene name to put between "Assets/" and "Lightmaps/", a folder built from the path
    // could turn out to be the user's own one, which is why it is set up there.
    openScenePath.clear();
    lightingWindow->bakeLighting();
    lightingWindow->clearBakedData();
    EXPECT_TRUE(FileSystemHelpers::fileExists(own + "Mine.png"));
    EXPECT_TRUE(consoleHas("Save the scene inside the assets folder first"));
    // The refused calls must also spare the result of the earlier bake, although its node is still
    // in the scene.
    EXPECT_TRUE(FileSystemHelpers::fileExists(editor.project + "Assets/Castle/Lightmaps/Crate_0.png"));
    editor.stop();
}

// Every frame drawn while the bake runs finds the earlier lightmaps as they were, and renders no 3D scene; the
// finished bake replaces the lightmaps whole and leaves nothing of its own beside them.
class EarlierLightmapsWatcher : public Ogre::FrameListener, public Ogre::RenderTargetListener
{
public:
    explicit EarlierLightmapsWatcher(std::string file) : file(std::move(file))
    {
        Ogre::Root::getSingleton().addFrameListener(this);
        // The destructor looks the render target up again through the same global, so
        // sceneViewTexture must stay the same texture while the watcher lives.
        sceneViewTexture->getBuffer()->getRenderTarget()->addListener(this);
    }
    ~EarlierLightmapsWatcher() override
    {
        Ogre::Root::getSingleton().removeFrameListener(this);
        sceneViewTexture->getBuffer()->getRenderTarget()->removeListener(this);
    }
    bool frameStarted(const Ogre::FrameEvent&) override
    {
        if (lightingWindow->progressDialog->visible)
        {
            ++frames;
            // The whole content is compared, so a file that was replaced or cut short during the
            // bake does not count as intact.
            intact += FileSystemHelpers::readTextFile(file) == "earlier\n" ? 1 : 0;
        }
        return true;
    }
    // OGRE calls this before it draws into the target, so each update of the scene view while the
    // dialog is visible adds one.
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent&) override
    {
        if (lightingWindow->progressDialog->visible)
            ++sceneRenders;
    }
    std::string file;
    int frames = 0;
    int intact = 0;
    int sceneRenders = 0;
};

// Puts an earlier lightmap in the folder, watches it during a bake, and then checks what the
// finished bake left inside the folder and outside it.
TEST(LightingWindow, theEarlierLightmapsStayWholeUntilTheBakeHasFinishedItsFramesDrawNoSceneAndANodeNameStaysInside)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    engine.defaultLightmapSize = 64;
    bakedNode("Crate", makeFixtureMesh("Test/Crate", {fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0, 1)}));
    // Used unchanged as a file name, this would climb from Lightmaps through Castle, Levels and
    // Assets to the project folder, four steps for the four "../", and the image would land there
    // as Escape_0.png.
    bakedNode("../../../../Escape", makeFixtureMesh("Test/Escape", {fixtureQuad(0, 1, 0, 1, 0, 0, 1, 0, 1)}));
    openScenePath = editor.project + "Assets/Levels/Castle.scene";
    const std::string folder = editor.project + "Assets/Levels/Castle/Lightmaps/";
    FileSystemHelpers::createDirectory(folder, true);
    FileSystemHelpers::writeTextFile(folder + "Crate0.png", "earlier\n");
    {
        EarlierLightmapsWatcher watcher(folder + "Crate0.png");
        lightingWindow->bakeLighting();
        // Without at least one frame the next check would compare 0 with 0 and pass without having
        // seen anything.
        EXPECT_GT(watcher.frames, 0);
        EXPECT_EQ(watcher.intact, watcher.frames) << "the earlier lightmap was there in every frame of the bake";
        EXPECT_EQ(watcher.sceneRenders, 0) << "progress frames show the scene view's last picture";
    }
    const std::map<std::string, std::string> files = folderFiles(folder);
    EXPECT_EQ(files.count("Crate0.png"), 0u) << "the earlier bake's files went with it";
    EXPECT_EQ(files.count("Crate_0.png"), 1u);
    // Each slash of the node name is written as %2F, which leaves one plain file name inside the
    // folder; the dots alone then lead nowhere.
    EXPECT_EQ(files.count("..%2F..%2F..%2F..%2FEscape_0.png"), 1u);
    for (const char* outside : {"Escape0.png", "Escape_0.png"})
        for (const std::string& above : {editor.project, editor.project + "Assets/", std::string("/tmp/")})
            EXPECT_FALSE(FileSystemHelpers::fileExists(above + outside)) << above + outside;
    // Neither a working folder of the bake nor a set-aside copy of the earlier lightmaps may
    // remain next to the final folder.
    EXPECT_FALSE(FileSystemHelpers::fileExists(editor.project + "Assets/Levels/Castle/.Lightmaps-baking/"));
    EXPECT_FALSE(FileSystemHelpers::fileExists(editor.project + "Assets/Levels/Castle/.Lightmaps-previous/"));
    editor.stop();
}

// Drags rows from small trees made here onto the sky box button, then uses the button to find the
// material in the Assets window, and last clears it. The accepted drop has to come before the last
// two steps.
TEST(LightingWindow, aDroppedMaterialBecomesTheSkyBoxAndClearRemovesIt)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(4);
    Ogre::MaterialManager::getSingleton().create("Skies/Dawn.material", "Assets");
    editor.window->layout->dock.selectWindow("Lighting");
    editor.turns(2);
    ImGuiWindow* window = lightingImGuiWindow();
    ASSERT_NE(window, nullptr);
    // Held by pointer so that it can be destroyed at a chosen moment, ahead of editor.stop().
    auto dragSource = std::make_unique<RowDragSource>(40.0f, 300.0f);
    RowDragSource& source = *dragSource;
    editor.turns(1);

    // The sky box button: the first row's second column.
    const float buttonX = window->Pos.x + window->Size.x * 0.5f + 30.0f;
    // ImGui hashes the whole string, including the part before "##", so the button's id changes
    // with the name it shows: it is "None##skybox_material" now and "Dawn##skybox_material" after
    // the accepted drop.
    const ImGuiID buttonId = ImHashStr("None##skybox_material", 0, window->ID);
    const int buttonY = hoverItem(editor, window, buttonId, buttonX);
    ASSERT_GE(buttonY, 0);

    // The refused drops come first, while no sky box is set, so the checks after each drop can
    // expect "None" and a disabled sky box. Placed after the accepted one, they would find its
    // material still set.
    const struct
    {
        const char* path;
        const char* tree;
        bool taken;
    } drops[] = {
        {"Skies/Missing.material", "Assets", false}, // not loaded in "Assets"
        {"Skies/Dawn.material", "Hierarchy", false},
        {"Skies/Dawn.material", "Assets", true},
    };
    // The trees are collected outside the loop, so a row stays alive after its drop and in the
    // turns that follow.
    std::vector<std::unique_ptr<TreeView>> trees;
    for (const auto& drop : drops)
    {
        SCOPED_TRACE(drop.path);
        trees.emplace_back(new TreeView());
        TreeView& tree = *trees.back();
        tree.name = drop.tree;
        TreeNode* folder = new TreeNode(&tree);
        folder->name = folder->alias = "Skies";
        tree.root->addChild(folder);
        TreeNode* row = new TreeNode(&tree);
        // Skips the six characters of "Skies/", so "Skies/Dawn.material" gives a row named
        // "Dawn.material" below the folder node.
        row->name = row->alias = std::string(drop.path).substr(6);
        folder->addChild(row);
        // The drop depends on the path that the row reports, so the hand-made tree is checked
        // before the drag starts.
        ASSERT_EQ(row->getPath(), drop.path);
        source.row = row;
        dragRowTo(editor, source, int(buttonX), int(buttonY));
        // Taken away before the next turn, so that the source has no row to offer while the window
        // handles the result.
        source.row = nullptr;
        editor.turns(1);
        EXPECT_EQ(lightingWindow->skyboxMaterial, drop.taken ? drop.path : "None");
        EXPECT_EQ(engine.sceneManager->isSkyBoxEnabled(), drop.taken);
    }
    // The distance changes along with the sky box: 1300 while the dropped material is set, and
    // 5000 again after "Clear".
    EXPECT_FLOAT_EQ(engine.sceneManager->getSkyBoxGenParameters().skyBoxDistance, 1300.0f);
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "LightingWindowSkyBox.png");

    // The button brings the sky box material into view in the Assets window, selected there.
    boost::filesystem::create_directories(editor.project + "Assets/Skies");
    // The material was created in memory alone. The file gives the Assets window something to
    // list, and its content does not matter here.
    ASSERT_TRUE(FileSystemHelpers::writeTextFile(editor.project + "Assets/Skies/Dawn.material", ""));
    assetsWindow->addNewFiles({});
    editor.turns(2);
    ASSERT_TRUE(clickItem(editor, window, ImHashStr("Dawn##skybox_material", 0, window->ID), buttonX));
    editor.turns(1);
    TreeView& assets = *assetsWindow->getTreeView();
    const TreeNode* dawn = assets.getNodeByPath("Skies/Dawn.material", assets.root);
    ASSERT_NE(dawn, nullptr);
    // The selection holds aliases, and comparing the whole vector also shows that nothing else is
    // selected.
    EXPECT_EQ(assets.selection, std::vector<std::string>{dawn->alias});

    // "Clear" ends the row, inside the narrow docked panel.
    const float clearX = window->Pos.x + window->Size.x - ImGui::GetStyle().WindowPadding.x - 12.0f;
    ASSERT_TRUE(clickItem(editor, window, ImHashStr("Clear##skybox_material_clear", 0, window->ID), clearX));
    editor.turns(1);
    EXPECT_EQ(lightingWindow->skyboxMaterial, "None");
    EXPECT_FALSE(engine.sceneManager->isSkyBoxEnabled());
    EXPECT_FLOAT_EQ(engine.sceneManager->getSkyBoxGenParameters().skyBoxDistance, 5000.0f);
    dragSource.reset(); // its hook belongs to the editor's ImGui context
    // The trees go after the drag source that pointed at their rows, and before the editor ends.
    trees.clear();
    editor.stop();
}
