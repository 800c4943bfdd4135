// The Assets window in the real editor: rows, icons and drag kinds, sorting, the filter, clicks on empty space,
// focusing a file, and rows dragged into the scene view and onto the inspector's Scripts group.
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/HierarchyDriver.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
// Long, but still below the 255 bytes that common Linux file systems allow for one name.
const std::string LONG_NAME = std::string(196, 'n') + ".txt"; // 200 characters

// Every file exists before the editor starts and holds just "x", because rows, icons and drag
// kinds go by the name. The helpers find rows by path in the tree and by ImGui id on the screen,
// so the tests can use the real mouse and keyboard path.
class AssetsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The names cover the awkward cases: extensions in upper case, a folder with a dot in its
        // name, blanks, letters outside ASCII, a Cache folder at the top and one deeper, and names
        // that only begin with Cache.
        for (const char* file : {"Textures/Logo.PNG", "Textures/b.png", "Textures/A.png", "Textures/Cache/a.png",
                                 "Materials.old/Old.material", "Scripts/Player.cs", "Sounds/hit.wav",
                                 "Sounds/music.ogg", "Models/with blanks.mesh", "Levels/Main.scene",
                                 "Shaders/Lit.glslv", "Shaders/Lit.glslf", "Sky.cubemap", "notes.txt", "data.bin",
                                 "äöü ß.txt", "Cache/model.cache", "Cachefile.txt", "CachedStuff/a.txt"})
            editor.folder.writeFile("Project/Assets/" + std::string(file), "x");
        editor.folder.writeFile("Project/Assets/" + LONG_NAME, "x");
        ASSERT_TRUE(editor.start());
        focusAssetsWindow();
        editor.turns(2);
    }
    void TearDown() override { editor.stop(); }

    // ImGui looks the window up by name and does nothing for an unknown one, so this can work only
    // after the editor has drawn its windows. The turn lets the new focus reach a frame.
    void focusAssetsWindow()
    {
        ImGui::SetWindowFocus("Assets");
        editor.turns(1);
    }
    TreeView& tree() { return *assetsWindow->getTreeView(); }
    // Gives null for a path without a row, which the tests also use to check that a row is absent.
    TreeNode* row(const std::string& path) { return tree().getNodeByPath(path, tree().root); }
    // Direct children only, in the order the tree holds them, so comparing the list checks sorting
    // and presence together.
    std::vector<std::string> names(TreeNode* parent)
    {
        std::vector<std::string> list;
        for (const TreeNode* child : parent->children)
            list.push_back(child->name);
        return list;
    }
    // The rows are drawn in a child window, which ImGui names after its parent, its own label and
    // a hash; hence the search for a part of the name. WasActive tells that the window was drawn
    // in the last frame, and the result is null if it was not.
    ImGuiWindow* rowsWindow()
    {
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if (window->WasActive && std::string(window->Name).find("/##AssetsVS_") != std::string::npos)
                return window;
        return nullptr;
    }
    // Hovers down the rows until ImGui reports the row under the pointer: its id is the chain of aliases.
    bool hoverRow(const TreeNode* target, int& x, int& y)
    {
        ImGuiWindow* window = rowsWindow();
        if (!window)
            return false;
        // Runs from the top folder down to the target, without the root. For Scripts/Player.cs it
        // holds the Scripts row, then the Player.cs row.
        std::vector<const TreeNode*> chain;
        for (const TreeNode* current = target; current && current != tree().root; current = current->parent)
            chain.insert(chain.begin(), current);
        // ImGui seeds the hash of each id with the id above it. Starting from the window, the
        // alias of Scripts is hashed first and that of Player.cs onto the result; another order
        // would give an id that no row has.
        ImGuiID id = window->ID;
        for (const TreeNode* link : chain)
            id = ImHashStr(link->alias.c_str(), 0, id);
        // x is set even when the search fails, y only when the row is found.
        x = int(window->Pos.x + window->Size.x * 0.4f);
        // The step has to stay smaller than a row's height, or a row could be jumped over. Only
        // the visible part of the window is swept, so a row scrolled out of view or inside a
        // closed folder gives false.
        for (float at = window->Pos.y + 2.0f; at < window->Pos.y + window->Size.y; at += 6.0f)
        {
            editor.hover(x, int(at));
            if (ImGui::GetCurrentContext()->HoveredId == id)
            {
                y = int(at);
                return true;
            }
        }
        return false;
    }
    // Sends characters as SDL's text event, which is separate from key presses. The event starts
    // zeroed and one byte is held back from the copy, so the text stays terminated; longer text is
    // cut to the event's buffer. The item being edited receives it during the turn.
    void typeText(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
        editor.turns(1);
    }
    // Hovers along the toolbar line until the item of `id` (hashed under the Assets window) is under the pointer.
    bool hoverToolbarItem(ImGuiID id, int& x, int& y)
    {
        ImGuiWindow* rows = rowsWindow();
        if (!rows)
            return false;
        // The toolbar lies right above the rows, so three lines are tried, 20, 14 and 8 pixels
        // above them, each in steps of 5 pixels. On success x and y are the point to click; on
        // failure x has run past the right edge.
        for (int line = int(rows->Pos.y) - 20; line < int(rows->Pos.y) - 4; line += 6)
            for (x = int(rows->Pos.x); x < int(rows->Pos.x + rows->Size.x); x += 5)
            {
                editor.hover(x, line);
                if (ImGui::GetCurrentContext()->HoveredId == id)
                {
                    y = line;
                    return true;
                }
            }
        return false;
    }

    EditorSession editor;
};
}

TEST_F(AssetsWindowTest, rowsHaveTheirIconsDragKindsAndDropKindsAndOnlyTheTopCacheFolderIsHidden)
{
    const struct
    {
        const char* path;
        const char* icon;
        // The part of the name after the last dot, in lower case: Logo.PNG gives "png". The rule
        // does not ask whether the row is a folder, so Materials.old gives "old" and Textures an
        // empty string.
        const char* dragKind;
        bool folder;
    } rows[] = {
        {"Textures", "Icons/Assets/folder.png", "", true},
        {"Textures/Logo.PNG", "Icons/Assets/texture.png", "png", false},
        {"Textures/Cache", "Icons/Assets/folder.png", "", true},
        {"Textures/Cache/a.png", "Icons/Assets/texture.png", "png", false},
        {"Materials.old", "Icons/Assets/folder.png", "old", true},
        {"Materials.old/Old.material", "Icons/Assets/material.png", "material", false},
        {"Scripts/Player.cs", "Icons/Assets/cs.png", "cs", false},
        {"Sounds/hit.wav", "Icons/Assets/sound.png", "wav", false},
        {"Sounds/music.ogg", "Icons/Assets/sound.png", "ogg", false},
        {"Models/with blanks.mesh", "Icons/Assets/mesh.png", "mesh", false},
        {"Levels/Main.scene", "Icons/Assets/scene.png", "scene", false},
        {"Shaders/Lit.glslv", "Icons/Assets/vertex.png", "glslv", false},
        {"Shaders/Lit.glslf", "Icons/Assets/fragment.png", "glslf", false},
        {"Sky.cubemap", "Icons/Assets/cubemap.png", "cubemap", false},
        {"notes.txt", "Icons/Assets/text.png", "txt", false},
        {"data.bin", "Icons/Assets/file.png", "bin", false},
        {"äöü ß.txt", "Icons/Assets/text.png", "txt", false},
        {"Cachefile.txt", "Icons/Assets/text.png", "txt", false},
        {"CachedStuff", "Icons/Assets/folder.png", "", true},
    };
    for (const auto& expected : rows)
    {
        SCOPED_TRACE(expected.path);
        TreeNode* found = row(expected.path);
        ASSERT_NE(found, nullptr);
        // Fatal, because the next line reads the icon's name.
        ASSERT_TRUE(found->icon) << "every icon is installed";
        EXPECT_EQ(found->icon->getName(), expected.icon);
        EXPECT_EQ(found->dragFormat, expected.dragKind);
        EXPECT_TRUE(found->draggable);
        EXPECT_EQ(found->alias.size(), 36u) << "a UUID";
        // Only folders take drops; a file's list of accepted kinds is empty. The root counts as a
        // folder, as checked after the loop.
        EXPECT_EQ(found->supportedFormats,
                  expected.folder ? (std::vector<std::string>{"*.", "::SceneNode"}) : std::vector<std::string>{});
        // The way back: the path made from the row must be the one it was looked up by.
        EXPECT_EQ(assetsWindow->assetPathOf(found), expected.path);
    }
    // Textures/Cache, Cachefile.txt and CachedStuff have rows above, so only the whole name Cache
    // directly below Assets is left out, together with its contents.
    EXPECT_EQ(row("Cache"), nullptr) << "the engine's cache";
    ASSERT_NE(row(LONG_NAME), nullptr);
    EXPECT_EQ(tree().root->supportedFormats, (std::vector<std::string>{"*.", "::SceneNode"}));
    // The fixture has no files of these kinds, so the icons are asked for by extension alone.
    EXPECT_EQ(AssetsWindow::getIconByExtension("dds")->getName(), "Icons/Assets/texture.png");
    // (The engine loads the fonts of the assets folder at start, so the fixture has none.)
    EXPECT_EQ(AssetsWindow::getIconByExtension("ttf")->getName(), "Icons/Assets/font.png");
    EXPECT_EQ(AssetsWindow::getIconByExtension("otf")->getName(), "Icons/Assets/font.png");
    EXPECT_EQ(AssetsWindow::getIconByExtension("fbx")->getName(), "Icons/Assets/mesh.png");
    EXPECT_EQ(AssetsWindow::getIconByExtension("prefab")->getName(), "Icons/Assets/prefab.png");
    // Compares the pointers, not the names: both extensions must share one texture object.
    EXPECT_EQ(AssetsWindow::getIconByExtension("png"), AssetsWindow::getIconByExtension("jpg")) << "loaded once";
    EXPECT_EQ(imageExtensions, (std::vector<std::string>{"jpg", "png", "jpeg", "bmp", "psd", "tga", "gif", "pic",
                                                         "ppm", "pgm", "hdr", "dds"}));
    EXPECT_EQ(AssetsWindow::getImageExtensions(), imageExtensions);

    // The paths of every row, depth first; the root adds none.
    std::vector<std::string> paths;
    // The row itself comes first, then what is below it. Paths are added to the list passed in,
    // which is why it is cleared before the next call.
    assetsWindow->getNodePaths(row("Shaders"), paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"Shaders", "Shaders/Lit.glslf", "Shaders/Lit.glslv"}));
    paths.clear();
    assetsWindow->getNodePaths(tree().root, paths);
    // The 20 files of the fixture without the one in the hidden Cache make 19, and 9 folders have
    // rows, Textures/Cache among them.
    EXPECT_EQ(paths.size(), 28u);
}

TEST_F(AssetsWindowTest, foldersComeFirstThenFilesEachCaseInsensitivelyAndAddingAgainAddsNoRows)
{
    // The long name comes before notes.txt because "n" sorts before "o", and notes.txt before
    // Sky.cubemap because case is ignored; by plain character codes the capital S would come
    // first. The umlaut comes last.
    EXPECT_EQ(names(tree().root),
              (std::vector<std::string>{"CachedStuff", "Levels", "Materials.old", "Models", "Scripts",
                                        "Shaders", "Sounds", "Textures", "Cachefile.txt", "data.bin", LONG_NAME,
                                        "notes.txt", "Sky.cubemap", "äöü ß.txt"}));
    // A comparison that minds the case would put Logo.PNG before b.png.
    EXPECT_EQ(names(row("Textures")), (std::vector<std::string>{"Cache", "A.png", "b.png", "Logo.PNG"}));

    std::vector<std::string> before;
    assetsWindow->getNodePaths(tree().root, before);
    // The result lists what was found, not just what is new, so an unchanged folder gives as many
    // entries as there are rows.
    const std::vector<std::string> found = assetsWindow->addNewFiles({});
    EXPECT_EQ(found.size(), before.size());
    editor.turns(1);
    std::vector<std::string> after;
    assetsWindow->getNodePaths(tree().root, after);
    EXPECT_EQ(after, before) << "a second call adds no rows";

    // A new file gets its row and its place; a skipped one none; a deleted one loses its row on a rescan.
    editor.folder.writeFile("Project/Assets/Textures/a2.png", "x");
    editor.folder.writeFile("Project/Assets/Textures/skipped.png", "x");
    // The skip list holds paths relative to Assets and counts for this call only; the rescan below
    // gives the same file its row.
    assetsWindow->addNewFiles({"Textures/skipped.png"});
    editor.turns(1);
    EXPECT_EQ(names(row("Textures")), (std::vector<std::string>{"Cache", "A.png", "a2.png", "b.png", "Logo.PNG"}));
    std::remove((editor.project + "Assets/Textures/b.png").c_str());
    assetsWindow->reloadFiles();
    editor.turns(1);
    EXPECT_EQ(row("Textures/b.png"), nullptr);
    EXPECT_NE(row("Textures/skipped.png"), nullptr) << "the rescan skips nothing";
}

TEST_F(AssetsWindowTest, theFilterShowsSearchWhileEmptyAndItsClearButtonEmptiesIt)
{
    // The Assets window takes the hierarchy's room for the pictures; some folders are open.
    hierarchyWindow->visible = false;
    for (const char* folder : {"Textures", "Shaders", "Sounds", "Levels"})
        row(folder)->expanded = true;
    editor.turns(3);
    // Besides being checked, this window's id is the seed for the ids of the toolbar items below.
    ImGuiWindow* assets = ImGui::FindWindowByName("Assets");
    ASSERT_NE(assets, nullptr);
    editor.saveWindow(screenshotFolder() + "assets-window.png");

    // Typed into the box: only the matching rows and their folders stay.
    int x = 0, y = 0;
    // Between frames only the window's own id is on its id stack, so GetID gives the same value as
    // for an item drawn directly in the window.
    ASSERT_TRUE(hoverToolbarItem(assets->GetID("##AssetsFilter"), x, y));
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    // The box has to take the keyboard before the text arrives, so the click gets a turn of its
    // own.
    editor.turns(1);
    typeText("lit");
    // Return ends the editing, so that other items can be hovered again.
    editor.key(SDL_SCANCODE_RETURN, true);
    // A whole turn with the key down lets a frame see it pressed before the release arrives.
    editor.turns(1);
    editor.key(SDL_SCANCODE_RETURN, false);
    editor.turns(2);
    EXPECT_EQ(tree().filter, "lit");
    // The lower-case "lit" matches Lit.glslv. Shaders does not contain it and passes on account of
    // its rows.
    EXPECT_TRUE(tree().passesFilter(row("Shaders/Lit.glslv")));
    EXPECT_TRUE(tree().passesFilter(row("Shaders")));
    EXPECT_FALSE(tree().passesFilter(row("notes.txt")));
    editor.saveWindow(screenshotFolder() + "assets-window-filter.png");

    // The clear button (id 2 under the window) shows only while there is text.
    const int clearId = 2;
    // Rebuilds the id as ImGui does for a button under a pushed number: the bytes of the int are
    // hashed onto the window's id, then the label onto that result.
    const ImGuiID clear = ImHashStr("#image", 0, ImHashData(&clearId, sizeof(clearId), assets->ID));
    ASSERT_TRUE(hoverToolbarItem(clear, x, y));
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(2);
    EXPECT_EQ(tree().filter, "");
    // The sweep covers the toolbar's whole width, so finding nothing means that the button is not
    // drawn. It also overwrites x and y.
    EXPECT_FALSE(hoverToolbarItem(clear, x, y)) << "no clear button for an empty filter";
}

TEST_F(AssetsWindowTest, aReleaseOnEmptySpaceClearsTheSelectionButTheEndOfADragThereDoesNot)
{
    TreeNode* notes = row("notes.txt");
    ASSERT_NE(notes, nullptr);
    ImGuiWindow* assets = ImGui::FindWindowByName("Assets");
    ImGuiWindow* rows = rowsWindow();
    ASSERT_TRUE(assets && rows);
    // Right of the filter box on the toolbar line: the window's own empty space.
    const int x = int(assets->Pos.x + assets->Size.x - 6);
    const int y = int(rows->Pos.y - 8);

    editor.hover(x, y);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // The clicks mean something only if the pointer is over the Assets window itself, not its
    // child with the rows, and over no item. If the layout changes, the test stops here and names
    // the window it hit.
    ASSERT_TRUE(g.HoveredWindow && std::string(g.HoveredWindow->Name) == "Assets")
        << (g.HoveredWindow ? g.HoveredWindow->Name : "no window") << " at " << x << ", " << y;
    ASSERT_EQ(g.HoveredId, 0u);
    tree().selectNodes({notes->alias}, false, nullptr);
    // The drag starts and ends on the same empty strip, 40 pixels to the left and still 6 above
    // the rows, so only the movement sets it apart from the click below. The lambda's checks run
    // while the button is down.
    dragInWindow(editor, x, y, x - 40, y + 2, [&] {
        EXPECT_TRUE(assetsWindow->mouseDragging);
        EXPECT_EQ(tree().selection, std::vector<std::string>{notes->alias}) << "while held";
    });
    editor.turns(1);
    EXPECT_EQ(tree().selection, std::vector<std::string>{notes->alias}) << "the end of a drag keeps the selection";

    // The same point without any movement: now the release counts as a click and clears the
    // selection.
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(1);
    EXPECT_TRUE(tree().selection.empty());
}

TEST_F(AssetsWindowTest, focusingAFileSelectsItQuietlyAndScrollsItIntoView)
{
    // The numbers run from 1000 to 1299, all of four digits, so sorting by name is also sorting by
    // number and file1299 is the last of the 300, far below the visible part.
    for (int i = 0; i < 300; ++i)
        editor.folder.writeFile("Project/Assets/Many/file" + std::to_string(1000 + i) + ".txt", "x");
    assetsWindow->addNewFiles({});
    editor.turns(2);
    // Static so that the lambda can count without a capture, which it needs in order to convert to
    // a plain function pointer. A static keeps its value when the test is repeated in one process,
    // hence the reset.
    static int notified = 0;
    notified = 0;
    // Takes the place of the window's own handler until the last line of the test puts that back.
    tree().setSelectCallback([](std::vector<std::string>, void*) { ++notified; });

    const std::vector<std::string> before = tree().selection;
    // A path without a row changes neither the selection nor the scroll request.
    assetsWindow->focusOnFile("Many/no-such-file.txt");
    EXPECT_EQ(tree().selection, before);
    EXPECT_EQ(tree().scrollToNode, nullptr);

    assetsWindow->focusOnFile("Many/file1299.txt");
    TreeNode* last = row("Many/file1299.txt");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(tree().selection, std::vector<std::string>{last->alias});
    EXPECT_TRUE(row("Many")->expanded) << "its folder opens";
    editor.turns(3);
    // scrollToNode is a request for one scroll: drawing the rows resets it, so it does not hold
    // the list in place afterwards.
    EXPECT_EQ(tree().scrollToNode, nullptr) << "the request was served";
    int x = 0, y = 0;
    // hoverRow sweeps only what is visible, so finding the row proves that the list has scrolled.
    EXPECT_TRUE(hoverRow(last, x, y)) << "the row is in view";
    EXPECT_EQ(notified, 0) << "the selection handler is not called";
    tree().setSelectCallback(&AssetsWindow::onAssetsSelected);
}

TEST_F(AssetsWindowTest, rowsDragIntoTheSceneViewAndOntoTheScriptsGroup)
{
    // A prefab saved from a node of the scene, then its row dragged from the Assets window into the scene view.
    Ogre::SceneNode* crate = SceneObjectCreator::createEmpty(engine.sceneManager);
    asGameObject(crate)->setAlias("Crate");
    SceneSerializer().SavePrefab(crate, editor.project + "Assets/Crate.prefab");
    assetsWindow->addNewFiles({});
    editor.turns(2);
    TreeNode* prefab = row("Crate.prefab");
    ASSERT_NE(prefab, nullptr);
    int x = 0, y = 0;
    // x and y become the point where the drag picks the row up.
    ASSERT_TRUE(hoverRow(prefab, x, y));
    const std::size_t nodesBefore = engine.sceneManager->getRootSceneNode()->numChildren();
    dragInWindow(editor, x, y, editor.sceneCentreX(), editor.sceneCentreY());
    editor.turns(3);
    EXPECT_EQ(engine.sceneManager->getRootSceneNode()->numChildren(), nodesBefore + 1) << "the prefab was dropped";

    // A script row dropped on the inspector's Scripts group of the selected node.
    editor.folder.writeFile("Project/Assets/Scripts/Player.cs",
                            "using OrvikEngine;\npublic class Player : MonoBehaviour { public int lives = 3; }\n");
    // The script written just above replaces the fixture's "x", which is no C# class, so the class
    // must be compiled after that and before the drop can attach it.
    editor.window->compileScripts();
    // The inspector shows the groups of the selected node, so the crate has to be selected before
    // anything can be dropped on its Scripts group.
    selectionManager->selectObject(crate, false, true);
    editor.turns(3);
    focusAssetsWindow();
    TreeNode* script = row("Scripts/Player.cs");
    ASSERT_NE(script, nullptr);
    // Rows inside a closed folder are not drawn and could not be hovered; the turn below draws
    // them.
    row("Scripts")->expanded = true;
    editor.turns(1);
    ASSERT_TRUE(hoverRow(script, x, y));
    ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
    ASSERT_NE(inspector, nullptr);
    bool attached = false;
    // The Scripts group lies somewhere in the inspector: try points down its middle until the script attaches.
    for (int at = int(inspector->Pos.y) + 30; at < int(inspector->Pos.y + inspector->Size.y) && !attached; at += 12)
    {
        // Each attempt picks the row up at the same x and y and drops it 12 pixels further down.
        // The loop ends with the first drop that attaches, so later points cannot attach the
        // script again.
        dragInWindow(editor, x, y, int(inspector->Pos.x + inspector->Size.x * 0.3f), at);
        editor.turns(2);
        attached = !asGameObject(crate)->scriptInstances.empty();
    }
    // Fatal, because front() below needs at least one instance.
    ASSERT_TRUE(attached) << "the script row dropped on the Scripts group attaches the script";
    EXPECT_EQ(asGameObject(crate)->scriptInstances.front()->className, "Player");
}

TEST_F(AssetsWindowTest, openingAScriptRunsTheOpenerWithItsPathAndASceneOpensAfterTheFrame)
{
    // A stand-in for the desktop's opener that writes down the arguments it got, one per line.
    const std::string opener = editor.folder.path() + "opener.sh";
    const std::string written = editor.folder.path() + "opened.txt";
    // The quoted "$@" keeps each argument whole and printf repeats its format for each one, so the
    // number of lines is the number of arguments.
    editor.folder.writeFile("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + written + "'\n");
    // The opener is started as a program of its own, which needs the execute permission.
    ASSERT_EQ(std::system(("chmod +x '" + opener + "'").c_str()), 0);
    editor.folder.writeFile("Project/Assets/Scripts/Odd; name $(x).CS", "class Odd {}");
    assetsWindow->addNewFiles({});
    editor.turns(1);

    assetsWindow->scriptOpener = opener;
    // The written file is read right after this call without a turn between, so the call must
    // return only once the opener has finished.
    assetsWindow->openAsset(row("Scripts/Odd; name $(x).CS"));
    std::ifstream result(written);
    std::string line, lines;
    while (std::getline(result, line))
        lines += line + "\n";
    // Had a shell split the name at its blanks, there would be three lines instead of one, and
    // $(x) would have been replaced.
    EXPECT_EQ(lines, editor.project + "Assets/Scripts/Odd; name $(x).CS\n")
        << "one argument, whatever the name holds, and any letter case of the extension";
    EXPECT_TRUE(std::ifstream(editor.project + "Project/Project.csproj").good()) << "the solution is written first";

    // A missing or failing opener is told in the console.
    consoleWindow->clear();
    // Two ways to fail: a program that does not exist, and "false", which starts but ends with
    // exit code 1.
    assetsWindow->scriptOpener = editor.folder.path() + "no-such-opener";
    assetsWindow->openAsset(row("Scripts/Player.cs"));
    assetsWindow->scriptOpener = "false";
    assetsWindow->openAsset(row("Scripts/Player.cs"));
    // One message for each failure; the indexes below rely on both being there.
    ASSERT_EQ(consoleWindow->messages.size(), 2u);
    EXPECT_EQ(consoleWindow->messages[0].type, ConsoleWindow::Error);
    EXPECT_NE(consoleWindow->messages[0].text.find("The script Scripts/Player.cs cannot be opened: "),
              std::string::npos)
        << consoleWindow->messages[0].text;
    EXPECT_NE(consoleWindow->messages[1].text.find("exit code 1"), std::string::npos) << consoleWindow->messages[1].text;

    // Other assets are left alone; a scene opens once the frame is over.
    consoleWindow->clear();
    // The opener is still "false", so trying to open the text file would have left an error in the
    // console.
    assetsWindow->openAsset(row("notes.txt"));
    EXPECT_TRUE(consoleWindow->messages.empty());
    const std::string scene = editor.project + "Assets/Levels/Main.scene";
    // Replaces the fixture's "x" with a real scene, so that there is something to open.
    ASSERT_TRUE(editor.window->writeSceneFile(scene));
    assetsWindow->openAsset(row("Levels/Main.scene"));
    // openAsset only leaves a request; the path changes during the turns that follow.
    EXPECT_NE(openScenePath, scene) << "not while the frame is drawn";
    editor.turns(2);
    EXPECT_EQ(openScenePath, scene);
}

TEST_F(AssetsWindowTest, theNewFolderButtonAddsAFolderRowToNameAndTheTypedNameMakesTheFolder)
{
    ImGuiWindow* assets = ImGui::FindWindowByName("Assets");
    ASSERT_NE(assets, nullptr);
    // The number pushed for this button; its id is built in the same way as that of the filter's
    // clear button.
    const int buttonId = 3;
    const ImGuiID button = ImHashStr("#image", 0, ImHashData(&buttonId, sizeof(buttonId), assets->ID));
    int x = 0, y = 0;
    ASSERT_TRUE(hoverToolbarItem(button, x, y));
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(2);
    // The row exists before the folder does: newNode points to it for as long as it waits for its
    // name.
    TreeNode* waiting = assetsWindow->newNode;
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->parent, tree().root) << "nothing is selected";
    EXPECT_TRUE(waiting->editing);
    EXPECT_EQ(waiting->icon->getName(), "Icons/Assets/folder.png");
    // No click comes first: the new row already has the keyboard and takes the text. The blank
    // checks that the name is used whole.
    typeText("Levels 2");
    editor.key(SDL_SCANCODE_RETURN, true);
    editor.turns(1);
    editor.key(SDL_SCANCODE_RETURN, false);
    editor.turns(3);
    EXPECT_TRUE(std::filesystem::is_directory(editor.project + "Assets/Levels 2"));
    // The same row object stays in the tree under its new name and is not replaced by a second one
    // when the folder appears.
    EXPECT_EQ(row("Levels 2"), waiting);
    // With the name given nothing is waiting any more, so the pointer is cleared.
    EXPECT_EQ(assetsWindow->newNode, nullptr);
}
