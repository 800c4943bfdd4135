// The Assets window's Create menu in the real editor: its items driven through ImGui frames, where new rows go,
// what naming them writes byte for byte, and the names and cases that leave no row and no file.
#include "Support/Editor/EditorSession.h"

#include "Editor/Assets/AssetFileWriter.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/Services/Engine.h"

#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgreTechnique.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Binary mode keeps line ends as they are on disk, which the byte counts and the search for '\r'
// rely on. A file that cannot be opened reads as an empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Runs an editor on a small project and reaches the Create menu in two ways: through simulated
// pointer and keys, or by calling the window's create methods directly. Either way the new row
// waits in assetsWindow->newNode until it is named, and the tests then look at the tree, the disk,
// the Ogre managers, the console and the message boxes.
class AssetsWindowCreateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The files have to exist before the editor starts. Each holds its own path as its
        // contents, so a later test can tell that Shaders/Lit.glslv was not overwritten.
        for (const char* file : {"Textures/stone.png", "Shaders/Lit.glslv", "notes.txt"})
            editor.folder.writeFile("Project/Assets/" + std::string(file), file);
        editor.folder.writeFile("Project/Assets/Scripts/Enemy.cs",
                                "using OrvikEngine;\npublic class Enemy : MonoBehaviour { public int lives = 2; }\n");
        // A failed assertion in SetUp keeps the test body from running, so the tests can use the
        // window and console pointers without checking them.
        ASSERT_TRUE(editor.start());
        ImGui::SetWindowFocus("Assets");
        editor.turns(2);
    }
    void TearDown() override { editor.stop(); }

    TreeView& tree() { return *assetsWindow->getTreeView(); }
    // Takes a path relative to the assets folder, such as "Textures/stone.png", in the form the
    // scan gives.
    TreeNode* row(const std::string& path) { return tree().getNodeByPath(path, tree().root); }
    std::string asset(const std::string& path) const { return editor.project + "Assets/" + path; }

    ImGuiWindow* rowsWindow()
    {
        // ImGui names a child window after its parent, its own name and an id, so the rows are
        // found by the middle part. WasActive skips windows left over from earlier frames.
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if (window->WasActive && std::string(window->Name).find("/##AssetsVS_") != std::string::npos)
                return window;
        return nullptr;
    }
    ImGuiWindow* topPopup()
    {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // Walks from the innermost popup outwards, so an open submenu wins over the menu that
        // opened it. An entry can have no window yet, hence the null check.
        for (int index = g.OpenPopupStack.Size - 1; index >= 0; --index)
            if (ImGuiWindow* window = g.OpenPopupStack[index].Window)
                if (window->WasActive)
                    return window;
        return nullptr;
    }
    // Hovers over the area until ImGui reports the item of `id` under the pointer.
    bool hoverItem(ImGuiID id, float left, float top, float right, float bottom, int& x, int& y, bool upwards = false)
    {
        // Probes a grid in steps of 5 pixels, starting 2 pixels inside the edge. For top 100 and
        // bottom 120 the rows tried are 102, 107, 112 and 117, or 118, 113, 108 and 103 when going
        // upwards. x and y are written only when the item is found.
        for (float at = upwards ? bottom - 2 : top + 2; upwards ? at > top : at < bottom; at += upwards ? -5 : 5)
            for (float across = left + 4; across < right; across += 5)
            {
                editor.hover(int(across), int(at));
                if (ImGui::GetCurrentContext()->HoveredId == id)
                {
                    x = int(across);
                    y = int(at);
                    return true;
                }
            }
        return false;
    }
    void click(int x, int y)
    {
        editor.press(SDL_BUTTON_LEFT, x, y);
        editor.release(SDL_BUTTON_LEFT, x, y);
        editor.turns(1);
    }
    // The toolbar's add button, then each label of the popup and its submenus; the last one is clicked.
    bool chooseFromAddButton(const std::vector<std::string>& labels, bool clickLast = true)
    {
        ImGuiWindow* assets = ImGui::FindWindowByName("Assets");
        ImGuiWindow* rows = rowsWindow();
        if (!assets || !rows)
            return false;
        const int buttonId = 1;
        // Rebuilds the id ImGui gives the button: the integer 1 hashed with the window's id as
        // seed, then "#image" hashed on top of that. If the toolbar pushes other ids around the
        // button, this has to change with it.
        const ImGuiID button = ImHashStr("#image", 0, ImHashData(&buttonId, sizeof(buttonId), assets->ID));
        int x = 0, y = 0;
        // The button is looked for in a strip just above the rows. With the rows starting at y
        // 100, the heights tried are 80, 85, 90 and 95, each at eight positions across.
        if (!hoverItem(button, rows->Pos.x, rows->Pos.y - 22, rows->Pos.x + 40, rows->Pos.y - 2, x, y))
            return false;
        click(x, y);
        // One more turn before the popup is looked up, because topPopup() accepts only a window
        // that was active in the frame before.
        editor.turns(1);
        return chooseInPopup(labels, clickLast);
    }
    // The row's context menu (right button), then the labels as above.
    bool chooseFromRowMenu(TreeNode* target, const std::vector<std::string>& labels)
    {
        ImGuiWindow* rows = rowsWindow();
        if (!rows)
            return false;
        ImGuiID id = rows->ID;
        std::vector<const TreeNode*> chain;
        // The walk goes from the row up to the root, so inserting at the front leaves the chain
        // outermost first. The root itself is left out, as it adds nothing to the ids.
        for (const TreeNode* link = target; link && link != tree().root; link = link->parent)
            chain.insert(chain.begin(), link);
        // Each alias is hashed with the result so far as seed. For Textures/stone.png that is the
        // window's id, then the alias of the Textures row, then that of stone.png; another order
        // would give an id no row has.
        for (const TreeNode* link : chain)
            id = ImHashStr(link->alias.c_str(), 0, id);
        int x = 0, y = 0;
        // A strip 5 pixels wide allows a single column of probes, 4 pixels right of the 40% mark,
        // over the full height of the rows. The row must be visible there, so its parent folders
        // have to be expanded.
        if (!hoverItem(id, rows->Pos.x + rows->Size.x * 0.4f, rows->Pos.y, rows->Pos.x + rows->Size.x * 0.4f + 5,
                       rows->Pos.y + rows->Size.y, x, y))
            return false;
        editor.press(SDL_BUTTON_RIGHT, x, y);
        editor.release(SDL_BUTTON_RIGHT, x, y);
        editor.turns(2);
        return chooseInPopup(labels, true);
    }
    // Hovers each label in the top popup (a submenu opens on hover) and clicks the last one unless told not to.
    bool chooseInPopup(const std::vector<std::string>& labels, bool clickLast)
    {
        int x = 0, y = 0;
        for (size_t index = 0; index < labels.size(); ++index)
        {
            // Looked up again for each label, since hovering the previous one may have opened a
            // submenu that is now the top popup.
            ImGuiWindow* popup = topPopup();
            if (!popup)
            {
                ADD_FAILURE() << "no popup open for " << labels[index];
                return false;
            }
            // An open submenu ("Material") keeps ImGui from hovering the items below it: those are found from below.
            const std::string& label = labels[index];
            // Searching from below applies only to the last label. In {"Create", "Cubemap"},
            // "Create" is still searched from the top and "Cubemap" from the bottom.
            const bool upwards = index + 1 == labels.size() &&
                                 (label == "Cubemap" || label == "Vertex Shader" || label == "Fragment Shader");
            // The label is hashed directly with the popup's id, which holds as long as the menu
            // pushes no other id around its items.
            const ImGuiID id = ImHashStr(label.c_str(), 0, popup->ID);
            // Items are found straight down the popup's left edge: a pointer moving right, towards an open submenu,
            // keeps ImGui from hovering the items it passes.
            if (!hoverItem(id, popup->Pos.x + 6, popup->Pos.y, popup->Pos.x + 11, popup->Pos.y + popup->Size.y, x, y,
                           upwards))
            {
                ADD_FAILURE() << label << " is not found in " << popup->Name;
                editor.saveWindow(screenshotFolder() + "assets-create-missing-item.png");
                return false;
            }
            // A label that is not the last is only hovered, and the turns give its submenu time to
            // open. With clickLast off, the last label stays hovered and the menu stays open.
            if (index + 1 < labels.size())
                editor.turns(2);
            else if (clickLast)
                click(x, y);
        }
        editor.turns(1);
        return true;
    }
    void typeText(const std::string& text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event starts zeroed and the copy leaves the last byte alone, so the text stays
        // terminated. SDL's buffer has 32 bytes, so a name over 31 bytes would be cut; the longest
        // typed here, "Player Controller", has 17.
        std::strncpy(event.text.text, text.c_str(), sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
        editor.turns(1);
    }
    void pressEnter()
    {
        // The key is held for a turn so that a frame sees it down before it is released. The turns
        // after it let the rename finish before a test looks at the result.
        editor.key(SDL_SCANCODE_RETURN, true);
        editor.turns(1);
        editor.key(SDL_SCANCODE_RETURN, false);
        editor.turns(3);
    }
    // Ends the waiting row's rename with the name, as typing it and pressing Enter does, and lets the handler run.
    void name(const std::string& text)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; it guards the
        // lines below against a null row.
        ASSERT_NE(assetsWindow->newNode, nullptr);
        assetsWindow->newNode->editName = text;
        assetsWindow->newNode->setEditMode(false, false);
        editor.turns(3);
    }
    // Counts the paths the window collects from the root down, so a row left behind in a nested
    // folder shows up as well.
    size_t rowCount()
    {
        std::vector<std::string> paths;
        assetsWindow->getNodePaths(tree().root, paths);
        return paths.size();
    }

    // A member of the fixture, and GoogleTest builds a new fixture for each test, so no test sees
    // the rows or files of another.
    EditorSession editor;
};
}

TEST_F(AssetsWindowCreateTest, theAddButtonsItemsNameNewRowsThatWriteTheTemplatesByteForByte)
{
    // Each item from the toolbar's popup, named by typing and Enter, under the selected folder.
    const struct
    {
        std::vector<std::string> labels;
        // The row to select before the menu opens, "" for no selection, which puts the new row at
        // the top.
        const char* folder;
        const char* typed;
        // The expected path below the assets folder. The script drops the blank from what was
        // typed: "Player Controller" becomes PlayerController.cs.
        const char* file;
        const char* icon;
    } cases[] = {
        {{"C# Script"}, "Scripts", "Player Controller", "Scripts/PlayerController.cs", "Icons/Assets/cs.png"},
        {{"Vertex Shader"}, "", "water", "water.glslv", "Icons/Assets/vertex.png"},
        {{"Fragment Shader"}, "Shaders", "water", "Shaders/water.glslf", "Icons/Assets/fragment.png"},
        {{"Cubemap"}, "", "Sky", "Sky.cubemap", "Icons/Assets/cubemap.png"},
        {{"Material", "Standard Deferred"}, "Textures", "Rock", "Textures/Rock.material", "Icons/Assets/material.png"},
        {{"Folder"}, "", "Levels", "Levels", "Icons/Assets/folder.png"},
    };
    // Searches the whole project folder, so the test does not depend on where the assembly is put.
    // An empty path means there is none.
    const auto gameAssembly = [this] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(editor.project))
            if (entry.path().filename() == "MainAssembly.dll")
                return entry.path();
        return std::filesystem::path();
    };
    ASSERT_FALSE(gameAssembly().empty()) << "the start compiled the project's scripts";
    // Taken before any row is created, so that a later write time proves a new compilation and not
    // just the one from the start.
    const auto compiledBefore = std::filesystem::last_write_time(gameAssembly());
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.file);
        const std::string folder = item.folder;
        // Rows are selected by alias. An empty list clears the selection left by the previous
        // item, which would otherwise decide the new row's parent.
        tree().selectNodes(folder.empty() ? std::vector<std::string>{} : std::vector<std::string>{row(folder)->alias},
                           false, nullptr);
        ASSERT_TRUE(chooseFromAddButton(item.labels));
        // Kept to compare with the row found by path after the naming: it must be the same node,
        // renamed in place, not a second one.
        TreeNode* waiting = assetsWindow->newNode;
        ASSERT_NE(waiting, nullptr);
        EXPECT_TRUE(waiting->editing) << "in rename mode at once";
        EXPECT_EQ(waiting->parent, folder.empty() ? tree().root : row(folder));
        EXPECT_EQ(waiting->icon->getName(), item.icon);
        // ImGui does not draw what follows "##" in a label, so the waiting row has an id of its
        // own but shows no name yet.
        EXPECT_EQ(waiting->alias.compare(0, 2, "##"), 0);
        if (folder == "Scripts")
            editor.saveWindow(screenshotFolder() + "assets-create-naming.png");
        typeText(item.typed);
        pressEnter();
        EXPECT_EQ(assetsWindow->newNode, nullptr);
        EXPECT_TRUE(std::filesystem::exists(asset(item.file)));
        TreeNode* finished = row(item.file);
        ASSERT_NE(finished, nullptr) << "the row shows the file's name";
        EXPECT_EQ(finished, waiting);
    }

    const std::string script = fileBytes(asset("Scripts/PlayerController.cs"));
    EXPECT_EQ(script, AssetFileWriter::scriptText("PlayerController"));
    // Fixed numbers next to scriptText(), because a comparison with that function alone would
    // follow any change to the template. The 208 bytes are 107 up to the class name, 16 for
    // PlayerController and 85 after it.
    EXPECT_EQ(script.size(), 208u);
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 17);
    EXPECT_EQ(script.find('\r'), std::string::npos);
    EXPECT_EQ(script.substr(0, 107), "using OrvikEngine;\nusing System;\nusing System.Collections;\n"
                                     "using System.Collections.Generic;\n\npublic class ");
    EXPECT_NE(script.find("\npublic class PlayerController : MonoBehaviour\n{\n\tvoid Start()\n\t{\n\t\t\n\t}\n\t\n"
                          "\tvoid Update(float deltaTime)\n\t{\n\t\t\n\t}\n}\n"),
              std::string::npos);
    // The scripts were compiled again with the new class, without errors.
    for (const auto& message : consoleWindow->messages)
        EXPECT_NE(message.type, ConsoleWindow::Error) << message.text;
    ASSERT_FALSE(gameAssembly().empty());
    EXPECT_GT(std::filesystem::last_write_time(gameAssembly()), compiledBefore)
        << "the new script compiles against the engine assembly";
    // .NET metadata stores class names as UTF-8, so the new class can be found as plain text in
    // the assembly's bytes.
    EXPECT_NE(fileBytes(gameAssembly().string()).find("PlayerController"), std::string::npos);

    EXPECT_EQ(fileBytes(asset("water.glslv")), "void main()\n{\n\n}");
    EXPECT_EQ(fileBytes(asset("Shaders/water.glslf")), "void main()\n{\n\n}");
    auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    // The programs are registered under their path relative to the assets folder, extension
    // included, and must hold the same text as the file.
    for (const char* name : {"water.glslv", "Shaders/water.glslf"})
    {
        SCOPED_TRACE(name);
        Ogre::HighLevelGpuProgramPtr program = programs.getByName(name, "Assets");
        ASSERT_TRUE(program);
        EXPECT_EQ(program->getLanguage(), "glsl");
        EXPECT_EQ(program->getSource(), "void main()\n{\n\n}");
    }
    EXPECT_EQ(fileBytes(asset("Sky.cubemap")), "cubemap Sky.cubemap\n{\n\ttexture_front \"\"\n\ttexture_back \"\"\n"
                                                "\ttexture_left \"\"\n\ttexture_right \"\"\n\ttexture_up \"\"\n"
                                                "\ttexture_down \"\"\n\tuv_type separateUV\n}\n");
    // The cubemap's own name is part of the count: its first line takes 20 of the 146 bytes, and a
    // longer name would raise the total.
    EXPECT_EQ(fileBytes(asset("Sky.cubemap")).size(), 146u);
    EXPECT_TRUE(CubemapManager::getSingleton().resourceExists("Sky.cubemap", "Assets"));
    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists("Textures/Rock.material", "Assets"));
    EXPECT_TRUE(std::filesystem::is_directory(asset("Levels")));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(editor.messageBoxes.empty()) << editor.messageBoxes.front();
}

TEST_F(AssetsWindowCreateTest, aSecondCreateOfATakenNameWritesNothingAndACubemapWithBlanksReadsBackWithoutErrors)
{
    ASSERT_TRUE(AssetFileWriter::createFragmentShader("twice", ""));
    // Changes the file behind the writer's back, so that a second create which overwrote it would
    // show.
    std::ofstream(asset("twice.glslf")) << "edited";
    EXPECT_FALSE(AssetFileWriter::createFragmentShader("twice", ""));
    EXPECT_EQ(fileBytes(asset("twice.glslf")), "edited");
    // The same base name is free again with another extension and folder. The folder is passed
    // with its closing slash, and both become part of the resource name.
    ASSERT_TRUE(AssetFileWriter::createVertexShader("twice", "Shaders/"));
    EXPECT_TRUE(Ogre::HighLevelGpuProgramManager::getSingleton().resourceExists("Shaders/twice.glslv", "Assets"));

    ASSERT_TRUE(AssetFileWriter::createCubemap("Night Sky", ""));
    const std::string written = fileBytes(asset("Night Sky.cubemap"));
    // With the file gone, the registered resource is the one thing left that can refuse the second
    // create.
    std::filesystem::remove(asset("Night Sky.cubemap"));
    EXPECT_FALSE(AssetFileWriter::createCubemap("Night Sky", "")) << "registered already";
    EXPECT_FALSE(std::filesystem::exists(asset("Night Sky.cubemap"))) << "and nothing is written";
    // The blank makes the writer put the name in quotes, unlike Sky.cubemap above. The 30 bytes
    // are 27 for the keyword and quoted name, one line end, and the brace with its own.
    EXPECT_EQ(written.substr(0, 30), "cubemap \"Night Sky.cubemap\"\n{\n");
    // Read back by the script compiler as a file found later is: same name, empty faces, no error.
    CubemapManager& cubemaps = CubemapManager::getSingleton();
    // Takes out the cubemap made by createCubemap, so that the one found below can only come from
    // the parsed text. Clearing the console likewise leaves only the messages of the parse.
    cubemaps.remove("Night Sky.cubemap", "Assets");
    consoleWindow->clear();
    Ogre::DataStreamPtr stream(
        new Ogre::MemoryDataStream("Night Sky.cubemap", const_cast<char*>(written.data()), written.size()));
    cubemaps.parseScript(stream, "Assets");
    CubemapPtr read = cubemaps.getByName("Night Sky.cubemap", "Assets");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getTextureFront(), "");
    // The file says "uv_type separateUV", which reads back as 0.
    EXPECT_EQ(read->getUvType(), 0);
    for (const auto& message : consoleWindow->messages)
        EXPECT_NE(message.type, ConsoleWindow::Error) << message.text;
}

TEST_F(AssetsWindowCreateTest, refusedNamesLeaveNoRowAndNoFileAndSayWhy)
{
    const std::string enemy = fileBytes(asset("Scripts/Enemy.cs"));
    enum Kind
    {
        Folder,
        Script,
        Vertex,
        Cubemap,
        Material
    };
    // There are two ways to refuse. An empty name, or one already taken in the same folder, drops
    // the row silently; a bad name, a class that exists in another folder or a failed write also
    // shows a message box.
    const struct
    {
        Kind kind;
        const char* folder;
        // Given to the row as it stands. "3D Mover" loses its blank before the check, so the file
        // that must be missing is 3DMover.cs.
        const char* typed;
        const char* message; // the box, "" for none
        const char* console; // part of an error line, "" for none
        const char* absent;  // what must not be on disk
    } cases[] = {
        {Folder, "", "", "", "", ""},
        {Folder, "", "Textures", "", "", ""},
        {Folder, "", "a?b", "Error: Incorrect folder name!", "", "a?b"},
        {Folder, "", "..", "Error: Incorrect folder name!", "", ""},
        {Folder, "Textures", "trailing.", "Error: Incorrect folder name!", "", "Textures/trailing."},
        {Script, "Scripts", "", "", "", ""},
        {Script, "Scripts", "3D Mover", "Error: Incorrect file name!", "cannot start with a digit", "Scripts/3DMover.cs"},
        {Script, "Scripts", "class", "Error: Incorrect file name!", "keyword", "Scripts/class.cs"},
        {Script, "Scripts", "Player-Controller", "Error: Incorrect file name!", "\"-\"", "Scripts/Player-Controller.cs"},
        {Script, "Scripts", "Enemy", "", "", ""},
        {Script, "Textures", "Enemy", "Error: Incorrect file name!", "the class \"Enemy\" is already the script \"Scripts/Enemy.cs\"",
         "Textures/Enemy.cs"},
        {Script, "", "MonoBehaviour", "Error: Incorrect file name!", "a name every script uses", "MonoBehaviour.cs"},
        {Script, "Scripts", "OrvikEngine", "Error: Incorrect file name!", "a name every script uses",
         "Scripts/OrvikEngine.cs"},
        {Script, "Textures", "System", "Error: Incorrect file name!", "a name every script uses", "Textures/System.cs"},
        {Vertex, "Shaders", "a:b", "Error: Incorrect file name!", "", "Shaders/a:b.glslv"},
        {Vertex, "Shaders", "Lit", "", "", ""},
        {Cubemap, "", "x*", "Error: Incorrect file name!", "", "x*.cubemap"},
        {Material, "", "Rock/Wall", "Error: Incorrect file name!", "", "Rock"},
        {Material, "", "a?b", "Error: Incorrect file name!", "", "a?b.material"},
        // The folder goes while the row waits: the writers cannot write, and nothing stays registered.
        {Script, "Gone", "Late", "Error: Incorrect file name!", "", "Gone"},
        {Vertex, "Gone", "late", "Error: Incorrect file name!", "", "Gone"},
        {Cubemap, "Gone", "late", "Error: Incorrect file name!", "", "Gone"},
        {Material, "Gone", "late", "Error: Incorrect file name!", "", "Gone"},
    };
    // The folder needs its row before the rows are counted: the last four cases create inside it,
    // and the count must be the same after each case.
    std::filesystem::create_directories(asset("Gone"));
    assetsWindow->addNewFiles({});
    editor.turns(2);
    const size_t rowsBefore = rowCount();
    for (const auto& item : cases)
    {
        SCOPED_TRACE(std::string(item.folder) + " / " + item.typed);
        editor.messageBoxes.clear();
        consoleWindow->clear();
        // Null stands for the assets folder itself, as nothing is selected in this test.
        TreeNode* target = *item.folder ? row(item.folder) : nullptr;
        // The previous such case deleted the folder from disk while its row stayed in the tree, so
        // it is made again for the next one.
        if (std::string(item.folder) == "Gone")
            std::filesystem::create_directories(asset("Gone"));
        switch (item.kind)
        {
        case Folder: assetsWindow->createFolderNode(target); break;
        case Material: assetsWindow->createMaterialNode(target, 1); break;
        case Script: assetsWindow->createFileNode(target, "cs"); break;
        case Vertex: assetsWindow->createFileNode(target, "glslv"); break;
        case Cubemap: assetsWindow->createFileNode(target, "cubemap"); break;
        }
        if (std::string(item.folder) == "Gone")
        {
            // Makes sure the row really waits inside the folder before the folder is deleted, or
            // the failed write would not be what gets tested.
            ASSERT_NE(assetsWindow->newNode, nullptr);
            ASSERT_EQ(assetsWindow->newNode->parent, target);
            std::filesystem::remove_all(asset("Gone"));
        }
        name(item.typed);
        EXPECT_EQ(assetsWindow->newNode, nullptr);
        EXPECT_EQ(rowCount(), rowsBefore) << "the row is gone";
        if (*item.message)
            EXPECT_EQ(editor.messageBoxes, std::vector<std::string>{item.message});
        else
            EXPECT_TRUE(editor.messageBoxes.empty()) << editor.messageBoxes.front();
        // Starts out true when no console text is expected; otherwise one error line has to
        // contain the text. For "class" that text is "keyword".
        bool said = !*item.console;
        for (const auto& message : consoleWindow->messages)
            said = said || (message.type == ConsoleWindow::Error && message.text.find(item.console) != std::string::npos);
        EXPECT_TRUE(said) << "the console says why";
        // Left empty where the path exists anyway, as for "..", or where nothing can be named. For
        // "Rock/Wall" it is "Rock", so a folder made on the way to the file would be noticed.
        if (*item.absent)
        {
            EXPECT_FALSE(std::filesystem::exists(asset(item.absent)));
        }
    }
    EXPECT_EQ(fileBytes(asset("Scripts/Enemy.cs")), enemy) << "an existing script keeps its contents";
    // The contents are still the path SetUp wrote, so creating a second Lit left the shader alone.
    EXPECT_EQ(fileBytes(asset("Shaders/Lit.glslv")), "Shaders/Lit.glslv");
    // A refused material, shader or cubemap must not stay behind in its manager either, where it
    // would block the name without a file to show for it.
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists("a?b.material", "Assets"));
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists("Rock/Wall.material", "Assets"));
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists("Gone/late.material", "Assets"));
    EXPECT_FALSE(Ogre::HighLevelGpuProgramManager::getSingleton().resourceExists("Gone/late.glslv", "Assets"));
    EXPECT_FALSE(CubemapManager::getSingleton().resourceExists("Gone/late.cubemap", "Assets"));
}

TEST_F(AssetsWindowCreateTest, whereNewRowsGoWhatTheyAcceptAndWhichOneWaits)
{
    // Two rows selected: no item and not the new-folder button does anything.
    tree().selectNodes({row("Textures")->alias, row("notes.txt")->alias}, false, nullptr);
    assetsWindow->createFolderNode(nullptr);
    assetsWindow->createMaterialNode(nullptr, 1);
    EXPECT_EQ(assetsWindow->newNode, nullptr);
    // The item can still be clicked with two rows selected; the click just leads to no new row.
    ASSERT_TRUE(chooseFromAddButton({"Cubemap"}));
    EXPECT_EQ(assetsWindow->newNode, nullptr);

    // Nothing selected: under the assets folder.
    tree().selectNodes({}, false, nullptr);
    assetsWindow->createFolderNode(nullptr);
    ASSERT_NE(assetsWindow->newNode, nullptr);
    EXPECT_EQ(assetsWindow->newNode->parent, tree().root);
    EXPECT_EQ(assetsWindow->newNode->supportedFormats, (std::vector<std::string>{"*.", "::SceneNode"}))
        << "a new folder accepts drops while it waits";
    EXPECT_TRUE(assetsWindow->newNode->dragFormat.empty());

    // A second Create while the first row waits: the waiting one goes, the new one waits.
    TreeNode* texture = row("Textures/stone.png");
    // Each pass replaces the row of the pass before without naming it, so only the last kind, 3,
    // is left to be named below.
    for (const int kind : {0, 1, 2, 3})
    {
        SCOPED_TRACE(kind);
        assetsWindow->createMaterialNode(texture, kind);
        TreeNode* material = assetsWindow->newNode;
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->parent, row("Textures")) << "a file row's menu creates beside the file";
        EXPECT_EQ(material->icon->getName(), "Icons/Assets/material.png");
        EXPECT_EQ(material->dragFormat, "material");
        EXPECT_TRUE(material->supportedFormats.empty());
        // The two are stone.png and the waiting row. The four at the top are Scripts, Shaders,
        // Textures and notes.txt.
        EXPECT_EQ(row("Textures")->children.size(), 2u) << "one waiting row only";
        EXPECT_EQ(tree().root->children.size(), 4u) << "the folder row that waited at the top went";
    }
    editor.turns(2);
    // Finishes the row left by the loop. The technique's name is checked at the end of the test.
    name("Moss");

    // Create > Cubemap from the texture row's own menu: beside the texture. The row's fixed items (rename, delete)
    // come with the file operations; one separator stands in for them so that the menu opens.
    texture->popupItems = {"-"};
    // The rows of a closed folder are not drawn, and the helper has to hover the texture's row to
    // open its menu.
    row("Textures")->expanded = true;
    editor.turns(2);
    ASSERT_TRUE(chooseFromRowMenu(texture, {"Create", "Cubemap"}));
    ASSERT_NE(assetsWindow->newNode, nullptr);
    EXPECT_EQ(assetsWindow->newNode->parent, row("Textures"));
    EXPECT_EQ(assetsWindow->newNode->dragFormat, "cubemap");
    name("Dusk");
    EXPECT_TRUE(std::filesystem::exists(asset("Textures/Dusk.cubemap")));

    // Create from the waiting row's own menu: the new row goes beside it, and it goes.
    assetsWindow->createFolderNode(row("Textures"));
    TreeNode* waiting = assetsWindow->newNode;
    ASSERT_NE(waiting, nullptr);
    // The waiting row is itself the target, so its parent has to be worked out before it is taken
    // out. The pointer is not used after this call.
    assetsWindow->createFileNode(waiting, "glslf");
    ASSERT_NE(assetsWindow->newNode, nullptr);
    EXPECT_EQ(assetsWindow->newNode->parent, row("Textures"));
    // For files, the drag format is the extension without its dot, as with "material" and
    // "cubemap" above.
    EXPECT_EQ(assetsWindow->newNode->dragFormat, "glslf");
    EXPECT_EQ(row("Textures")->children.size(), 4u) << "stone.png, Moss.material, Dusk.cubemap and the new row";
    editor.turns(2);
    EXPECT_TRUE(std::filesystem::exists(asset("Textures/Moss.material")));
    EXPECT_EQ(Ogre::MaterialManager::getSingleton()
                  .getByName("Textures/Moss.material", "Assets")
                  ->getTechnique(0)
                  ->getName(),
              "Deferred") << "the last kind chosen";
}

// Makes a picture of the open menu for a person to look at; the one thing checked is that the path
// to the submenu item works. The item is hovered and not clicked, so no material row is created.
TEST_F(AssetsWindowCreateTest, theCreateMenuAsSeen)
{
    ASSERT_TRUE(chooseFromAddButton({"Material", "Standard Forward"}, false));
    editor.saveWindow(screenshotFolder() + "assets-create-menu.png");
    // Escape closes the menu that the screenshot needed open, before TearDown stops the editor.
    editor.key(SDL_SCANCODE_ESCAPE, true);
    editor.key(SDL_SCANCODE_ESCAPE, false);
    editor.turns(2);
}
