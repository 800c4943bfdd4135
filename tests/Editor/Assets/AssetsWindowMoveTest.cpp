// Renaming, moving and deleting assets in the running editor: files, engine resources, references in materials
// and cubemaps, database entries, the trash, prefab drops and the failed-move box.
#include "Support/Editor/EditorSession.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Platform/MessageBox.h"

#include <OgreEntity.h>
#include <OgreFontManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgreSubEntity.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Reads two digits at a time and stops at the terminator or before a lone last digit, so "89504e"
// becomes the three bytes 0x89, 0x50, 0x4e and "895" only the first of them. A pair that starts
// with no hex digit makes std::stoi throw.
std::string fromHex(const char* hex)
{
    std::string bytes;
    // The second test runs only when the first found a character, so the loop never reads past the
    // terminator.
    for (size_t at = 0; hex[at] && hex[at + 1]; at += 2)
        bytes += char(std::stoi(std::string(hex + at, 2), nullptr, 16));
    return bytes;
}

// A red 2 x 2 and a green 4 x 4 PNG.
const std::string RED_PNG = fromHex("89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c63f8cfc00044"
                                    "0c100a001fee03fd8b5f14d40000000049454e44ae426082");
// The widths differ, so a test can tell from a loaded texture which bytes it was made from: 2 is
// the red image, 4 the green one.
const std::string GREEN_PNG = fromHex("89504e470d0a1a0a0000000d4948445200000004000000040802000000269309290000000f49444154789c6360f8cf80"
                                      "40c471009ea30ff165b764080000000049454e44ae426082");

// This material names moss.png, so renaming rock.png has to leave it byte for byte as it is. It
// goes at the end of Rocks.material, and the first test relies on that place when it compares
// offsets.
const char* const OTHER_MATERIAL = "// the other one\n"
                                   "material RockDetail\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
                                   "\t\t\ttexture_unit\n\t\t\t{\n\t\t\t\ttexture Textures/moss.png\n\t\t\t}\n"
                                   "\t\t}\n\t}\n}\n";

// The material keyword is at the very start of the text and the brace follows on the next line, so
// tests can check a name with find() == 0. The single texture unit is the one textureOf() reads.
std::string unitMaterial(const std::string& name, const std::string& texture)
{
    return "material " + name + "\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\ttexture_unit\n\t\t\t{\n\t\t\t\ttexture " +
           texture + "\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

// Only the up face gets the given texture and the other five name moss.png, so a rewritten script
// must differ in exactly one line.
std::string cubemapScript(const std::string& name, const std::string& face)
{
    std::string text = "cubemap " + name + "\n{\n";
    // The sides are C strings, so strcmp compares their text where == would compare addresses.
    for (const char* side : {"front", "back", "left", "right", "up", "down"})
        text += std::string("\ttexture_") + side + " " + (std::strcmp(side, "up") == 0 ? face : "Textures/moss.png") + "\n";
    return text + "\tuv_type separateUV\n}\n";
}

// A folder in which nothing can be renamed or made: without write access, and immutable, since root ignores modes.
class LockedFolder
{
public:
    explicit LockedFolder(const std::string& path) : path(path)
    {
        // The mode has to change before the flag is set, because an immutable folder refuses a
        // chmod even from root.
        chmod(path.c_str(), 0555);
        setImmutable(true);
    }
    // Runs on each way out of the scope, including the early return of a failed ASSERT or of
    // GTEST_SKIP. An immutable folder left behind could not be emptied or removed afterwards.
    ~LockedFolder() { unlock(); }
    // May be called early, as the retry test does from inside the message box; the destructor then
    // finds locked false and does nothing more.
    void unlock()
    {
        // The reverse of the constructor's order: the flag must be gone before the mode can be
        // changed back.
        if (locked)
            setImmutable(false), chmod(path.c_str(), 0755);
        locked = false;
    }
    // An ordinary user is stopped by the mode alone, root only by the flag. As root on a file
    // system that did not take the flag this is false, and the tests skip what depends on a
    // refusal. The answer describes the lock as it was taken and does not change after unlock().
    bool refuses() const { return immutable || geteuid() != 0; }

private:
    // Failures are not reported: without the privilege or the file system's support, immutable
    // just stays false and refuses() accounts for it. Opening for reading is enough for these
    // ioctls and works on a folder with mode 0555.
    void setImmutable(bool on)
    {
        const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        {
            // The flags read before are kept and only one bit changes. With FS_IMMUTABLE_FL being
            // 0x10, flags of 0x80000 become 0x80010 when locking and 0x80000 again when unlocking.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0 && on)
                immutable = true;
        }
        if (descriptor >= 0)
            close(descriptor);
    }
    std::string path;
    bool immutable = false;
    bool locked = true;
};

// Each test gets its own project, written to disk before the editor starts, so that the start
// itself loads the files and gives them their resources and GUIDs. The tests then act through the
// helpers below and compare four places that must agree: the disk, the rows of the tree, the Ogre
// managers and ResourceMap.
class AssetsWindowMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trash is looked up under XDG_DATA_HOME, so deleted files land in the test's own
        // folder, under data/Trash, and not in the trash of whoever runs the tests.
        setenv("XDG_DATA_HOME", (editor.folder.path() + "data").c_str(), 1);
        write("Textures/rock.png", RED_PNG);
        write("Textures/moss.png", GREEN_PNG);
        // This material lies beside the texture it names, so moving the Textures folder changes
        // its own name and its reference at the same time.
        write("Textures/m.material", unitMaterial("Textures/m.material", "Textures/rock.png"));
        // Two materials and a comment in one file: a rewrite of the first must keep everything
        // around it.
        write("Materials/Rocks.material", "// Rock materials\n" + unitMaterial("Materials/Rocks.material", "Textures/rock.png") +
                                              OTHER_MATERIAL);
        write("Materials/Ground.material", unitMaterial("Materials/Ground.material", "Textures/rock.png"));
        // The material is called Bare, not by its path as the other materials in this set-up whose
        // name matches their file; a rename treats it differently.
        write("Materials/Bare.material", unitMaterial("Bare", "Textures/moss.png"));
        write("Sky.cubemap", cubemapScript("Sky.cubemap", "Textures/rock.png"));
        write("Scripts/Player.cs", "using OrvikEngine;\npublic class Player : MonoBehaviour\n{\n}\n");
        write("notes.txt", "notes");
        write("Shaders/Lit.glslv", "void main()\n{\n\tgl_Position = ftransform();\n}\n");
        write("Shaders/Lit.glslf", "void main()\n{\n\tgl_FragColor = vec4(1.0);\n}\n");
        // No material refers to this shader. Its name shows whether cleaning up after Lit.glslv
        // touches the declaration of another program.
        write("Shaders/Other_one.glslv", "void main()\n{\n\tgl_Position = ftransform();\n}\n");
        write("Materials/Lit.material", "material Materials/Lit.material\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n"
                                        "\t\t\tvertex_program_ref Shaders/Lit.glslv\n\t\t\t{\n\t\t\t}\n"
                                        "\t\t\tfragment_program_ref Shaders/Lit.glslf\n\t\t\t{\n\t\t\t}\n"
                                        "\t\t}\n\t}\n}\n");
        // Empty folders that serve as targets of the drops; no file is written into them here.
        boost::filesystem::create_directories(editor.project + "Assets/Prefabs");
        boost::filesystem::create_directories(editor.project + "Assets/Art");
        // Takes the place of the real box, which would wait for a click. Each question is recorded
        // as "title: text" and answered with Cancel unless the test has set answer. The lambda
        // captures this, so it must be taken out before the fixture goes.
        Platform::MessageBox::setAsker([this](const std::string& title, const std::string& text) {
            questions.push_back(title + ": " + text);
            return answer ? answer() : Platform::MessageBox::Answer::Cancel;
        });
        // A fatal failure here makes gtest skip the test body but still run TearDown().
        ASSERT_TRUE(editor.start());
        // ImGui finds the window by its name in the running context, so this can only come after
        // start(). The turns let the focus take effect before a test sends keys.
        ImGui::SetWindowFocus("Assets");
        editor.turns(3);
    }
    // The editor stops first, while the asker and the data folder it may still use are in place.
    // Then the asker is cleared, since it points to this fixture.
    void TearDown() override
    {
        editor.stop();
        Platform::MessageBox::setAsker({});
        unsetenv("XDG_DATA_HOME");
    }

    // Paths given to these helpers are relative to the Assets folder. They are joined by plain
    // concatenation, so editor.project has to end with a slash.
    void write(const std::string& path, const std::string& bytes) { editor.folder.writeFile("Project/Assets/" + path, bytes); }
    std::string read(const std::string& path) { return editor.folder.readFile("Project/Assets/" + path); }
    bool exists(const std::string& path) { return boost::filesystem::exists(editor.project + "Assets/" + path); }
    // Goes through the global assetsWindow, so it can be used only between start() and stop().
    TreeView& tree() { return *assetsWindow->getTreeView(); }
    // Gives null when no row has the path, which the tests use to show that a row is gone. The
    // lookup is done anew on each call, so callers need not keep a row across a rescan.
    TreeNode* row(const std::string& path) { return tree().getNodeByPath(path, tree().root); }
    // Looks at the material in memory, not at its file, and gives "(none)" when no material has
    // that name. A material that is found must have a texture unit in its first pass, so this does
    // not suit Materials/Lit.material.
    std::string textureOf(const std::string& material)
    {
        Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(material, "Assets");
        return found ? found->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getTextureName() : "(none)";
    }
    // Renames the row as the in-place field does when it ends.
    bool rename(const std::string& path, const std::string& name)
    {
        // An absent row gives false just as a refusal does, so tests that expect a refusal also
        // check that the row is there.
        TreeNode* renamed = row(path);
        if (!renamed)
            return false;
        const std::string oldName = renamed->name;
        // onNodeRenamed() expects a row that already bears the new name and gets the old one
        // beside it. When it refuses, the old name is put back here, as otherwise the row would
        // show a name the file does not have.
        renamed->name = name;
        const bool result = assetsWindow->onNodeRenamed(renamed, oldName);
        if (!result)
            renamed->name = oldName;
        editor.turns(2);
        return result;
    }
    // Needs at least one path, and a row for each of them and for the folder, since the results of
    // row() are used unchecked. An empty folder stands for the root of the tree.
    void drop(const std::vector<std::string>& paths, const std::string& folder)
    {
        std::vector<std::string> aliases;
        for (const std::string& path : paths)
            aliases.push_back(row(path)->alias);
        // The whole group is passed through the selection; the call below names only the first row
        // as the dragged one.
        tree().selection = aliases;
        assetsWindow->onNodeDropped(folder.empty() ? tree().root : row(folder), row(paths.front()));
        editor.turns(2);
    }
    // Each message is followed by a line break, so a comparison with the whole text must end in
    // one too.
    std::string consoleText()
    {
        std::string text;
        for (const ConsoleMessage& message : consoleWindow->messages)
            text += message.text + "\n";
        return text;
    }
    // Counts finished compilations whether they succeeded or not. Tests compare it with a count
    // taken earlier, so the compilation at the start of the editor does not matter.
    int compiles()
    {
        int count = 0;
        // Each comparison adds 0 or 1, and the two texts exclude each other, so a toast counts at
        // most once.
        for (const Toast& toast : ToastNotifications::getToasts())
            count += toast.text == "Compiling finished" || toast.text == "Compiling failed";
        return count;
    }

    EditorSession editor;
    // What the asker was asked, in order. Boxes that only tell something are in
    // editor.messageBoxes instead, so a test can check the two kinds apart.
    std::vector<std::string> questions;
    // Left empty, each question is answered with Cancel. A test sets it to answer otherwise or to
    // change something while the box is up.
    std::function<Platform::MessageBox::Answer()> answer;
};
}

// The one test that renames through the field and the keyboard; the others call the rename()
// helper. It then follows the one change through the disk, ResourceMap, the materials and the
// cubemap.
TEST_F(AssetsWindowMoveTest, renamingATextureInPlaceRewritesTheMaterialsAndTheCubemapThatUseItAndKeepsItsGuid)
{
    // The GUID must be read before the rename, since afterwards the old path no longer leads to
    // it.
    const std::string guid = ResourceMap::getGuidByPath("Textures/rock.png");
    ASSERT_FALSE(guid.empty());
    ASSERT_EQ("Textures/rock.png", textureOf("Materials/Ground.material"));
    const std::string rocksBefore = read("Materials/Rocks.material");

    // The rename as a person does it: the row's field, the new text typed, Enter.
    TreeNode* texture = row("Textures/rock.png");
    // A row inside a closed folder is not drawn, and its field could then take no text.
    tree().expandAncestors(texture);
    editor.turns(2);
    texture->setEditMode(true, false);
    // Emptied so that the typed text is the whole new name and is not added to what the field
    // held.
    texture->editName.clear();
    editor.turns(2);
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event was zeroed and one byte is left out of the copy, so the text is terminated
    // whatever its length.
    std::strncpy(event.text.text, "stone.png", sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
    editor.turns(2);
    // Taken before Enter, while the field is still open with the new text in it.
    editor.saveWindow(screenshotFolder() + "AssetsWindowRename.png");
    editor.turns(1);
    // Press and release are separated by turns so that the interface sees the key down in one
    // frame and up in a later one.
    editor.key(SDL_SCANCODE_RETURN, true);
    editor.turns(2);
    editor.key(SDL_SCANCODE_RETURN, false);
    editor.turns(2);

    EXPECT_EQ("stone.png", texture->name);
    EXPECT_FALSE(exists("Textures/rock.png"));
    EXPECT_EQ(RED_PNG, read("Textures/stone.png"));
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("Textures/stone.png"));
    EXPECT_TRUE(ResourceMap::getGuidByPath("Textures/rock.png").empty());
    // The three cases differ: a file with a single material, a file with two, and a material in
    // the texture's own folder. Each must be right both in memory and on disk.
    for (const char* material : {"Materials/Ground.material", "Materials/Rocks.material", "Textures/m.material"})
    {
        SCOPED_TRACE(material);
        EXPECT_EQ("Textures/stone.png", textureOf(material));
        const std::string text = read(material);
        EXPECT_NE(std::string::npos, text.find("texture Textures/stone.png")) << text;
        EXPECT_EQ(std::string::npos, text.find("rock.png"));
    }
    // The other material of the file and the comments stay as they were.
    const std::string rocks = read("Materials/Rocks.material");
    EXPECT_EQ(0u, rocks.find("// Rock materials\nmaterial Materials/Rocks.material\n{"));
    // find() gives the first occurrence, so equality with size minus length means that the second
    // material is unchanged, still last and not preceded by a copy of itself.
    EXPECT_EQ(rocks.size() - std::strlen(OTHER_MATERIAL), rocks.find(OTHER_MATERIAL)) << rocks;
    EXPECT_EQ("Textures/moss.png", textureOf("RockDetail"));
    const std::string sky = read("Sky.cubemap");
    // The line break is part of the search, so nothing may be left over after the new name.
    EXPECT_NE(std::string::npos, sky.find("texture_up Textures/stone.png\n")) << sky;
    EXPECT_EQ(std::string::npos, sky.find("rock.png"));
    EXPECT_EQ("Textures/stone.png", CubemapManager::getSingleton().getByName("Sky.cubemap", "Assets")->getTextureUp());
    EXPECT_TRUE(editor.messageBoxes.empty());
}

// Two folders go in one drop, and what refers to their files does so in two ways: materials and
// cubemaps by path, which must be rewritten, and the scene object by GUID, which must stay the
// same and lead to the new path.
TEST_F(AssetsWindowMoveTest, movingFoldersKeepsEveryGuidAndEveryReferenceInMaterialsPrefabsAndScenes)
{
    // A prefab with an instance in the scene, and a scene file: both are known by GUID.
    Ogre::SceneNode* box = SceneObjectCreator::createEmpty(engine.getSceneManager());
    SceneSerializer().SavePrefab(box, editor.project + "Assets/Prefabs/Box.prefab");
    SceneSerializer().SaveScene(engine.getSceneManager(), editor.project + "Assets/Prefabs/Level.scene");
    // The two files were written behind the window's back; the rescan gives them rows and GUIDs,
    // without which the drop could not be checked.
    assetsWindow->reloadFiles();
    editor.turns(2);
    std::vector<std::string> paths;
    assetsWindow->getNodePaths(tree().root, paths);
    // The state before the move, keyed by the old path. A file whose path has no entry is recorded
    // with an empty GUID and must then still have none at its new place.
    std::map<std::string, std::string> guids;
    for (const std::string& path : paths)
        if (!boost::filesystem::is_directory(editor.project + "Assets/" + path))
            guids[path] = ResourceMap::getGuidByPath(path);
    // operator[] would insert an empty string for an absent path, so this catches both a file that
    // got no row and one that got no GUID.
    ASSERT_FALSE(guids["Prefabs/Box.prefab"].empty());

    drop({"Textures", "Prefabs"}, "Art");

    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(exists("Textures"));
    EXPECT_FALSE(exists("Prefabs"));
    for (const auto& [path, guid] : guids)
    {
        // rfind with position 0 asks whether the path starts with the prefix. "Textures/rock.png"
        // is therefore expected at "Art/Textures/rock.png", while "Materials/Ground.material" is
        // expected where it was. The slash keeps a folder whose name merely begins alike from
        // matching.
        const bool moved = path.rfind("Textures/", 0) == 0 || path.rfind("Prefabs/", 0) == 0;
        SCOPED_TRACE(path);
        EXPECT_TRUE(exists(moved ? "Art/" + path : path));
        EXPECT_EQ(guid, ResourceMap::getGuidByPath(moved ? "Art/" + path : path));
        EXPECT_NE(nullptr, row(moved ? "Art/" + path : path)) << "the row follows the file";
    }
    // The object in the scene was not touched by the move: its stored GUID is simply looked up and
    // now gives the new path.
    EXPECT_EQ("Art/Prefabs/Box.prefab", ResourceMap::getPathByGuid(asGameObject(box)->prefabGuid));
    EXPECT_EQ("Art/Textures/rock.png", textureOf("Materials/Ground.material"));
    EXPECT_NE(std::string::npos, read("Materials/Ground.material").find("texture Art/Textures/rock.png"));
    EXPECT_NE(std::string::npos, read("Sky.cubemap").find("texture_up Art/Textures/rock.png\n"));
    // The material inside the moved folder is the one of its new path, and names the moved texture.
    EXPECT_EQ("Art/Textures/rock.png", textureOf("Art/Textures/m.material"));
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().getByName("Textures/m.material", "Assets"));
    EXPECT_EQ(0u, read("Art/Textures/m.material").find("material Art/Textures/m.material\n"));
}

// The folder holds both a material and the texture it names, so the order in which its files are
// carried over decides what the material ends up naming. The second half checks that order on its
// own.
TEST_F(AssetsWindowMoveTest, renamingAFolderCarriesItsFilesResourcesInTypeOrder)
{
    const std::string guid = ResourceMap::getGuidByPath("Textures/m.material");
    ASSERT_TRUE(rename("Textures", "Tex"));
    EXPECT_TRUE(exists("Tex/rock.png"));
    EXPECT_FALSE(exists("Textures"));
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("Tex/m.material"));
    // The textures moved before the material was written: it names them at their new place.
    EXPECT_EQ("Tex/rock.png", textureOf("Tex/m.material"));
    EXPECT_EQ(0u, read("Tex/m.material").find("material Tex/m.material\n{"));
    EXPECT_NE(std::string::npos, read("Tex/m.material").find("texture Tex/rock.png"));
    EXPECT_EQ("Tex/rock.png", textureOf("Materials/Ground.material"));
    EXPECT_TRUE(editor.messageBoxes.empty());

    // Sub-folders first, then images, cubemaps, other kinds, materials, models and scenes; a strict weak order.
    std::vector<std::string> files = {"Tex/Level.scene", "Tex/model.fbx", "Tex/m.material", "Tex/Lit.glslv",
                                      "Tex/Sky.cubemap", "Tex/b.dds",    "Tex/a.png",      "Tex/Sub"};
    // The sort is stable, so files the comparison holds equal keep their given order: b.dds stays
    // before a.png, which shows that names do not count among images.
    std::stable_sort(files.begin(), files.end(), &AssetsWindow::compareFilesByType);
    EXPECT_EQ((std::vector<std::string>{"Tex/Sub", "Tex/b.dds", "Tex/a.png", "Tex/Sky.cubemap", "Tex/Lit.glslv",
                                        "Tex/m.material", "Tex/model.fbx", "Tex/Level.scene"}),
              files);
    // No file may come before itself, and no two files may each come before the other. The
    // standard sorts have undefined behaviour with a comparison that breaks this.
    for (const std::string& a : files)
    {
        EXPECT_FALSE(AssetsWindow::compareFilesByType(a, a)) << a;
        for (const std::string& b : files)
            EXPECT_FALSE(AssetsWindow::compareFilesByType(a, b) && AssetsWindow::compareFilesByType(b, a)) << a << b;
    }
}

// Covers an unchanged name, names that are not allowed, names already taken, a refusal by the
// system and a file that is gone. After each refusal the row, the file and the references must be
// as before, and busy must be false again, since a rescan does nothing while it is set.
TEST_F(AssetsWindowMoveTest, renamesThatCannotBeDoneChangeNothingAndSayWhy)
{
    const struct
    {
        const char* path;
        const char* name;
        const char* box; // empty: no box
    } cases[] = {
        {"Textures/rock.png", "rock.png", ""},
        {"Textures/rock.png", "a/b.png", "Error: Incorrect file name!"},
        {"Textures/rock.png", "a:b.png", "Error: Incorrect file name!"},
        {"Textures/rock.png", "rock.png.", "Error: Incorrect file name!"},
        {"Textures", "..", "Error: Incorrect folder name!"},
        // Another file of that name is not overwritten.
        {"Textures/rock.png", "moss.png", "Error: File exists"},
        {"Textures", "Materials", "Error: File exists"},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(std::string(item.path) + " -> " + item.name);
        // Cleared for each case, so that the comparison below sees the boxes of this rename alone.
        editor.messageBoxes.clear();
        EXPECT_FALSE(rename(item.path, item.name));
        EXPECT_NE(nullptr, row(item.path)) << "the row keeps its name";
        // The first character tells whether a box is expected: an empty text stands for an empty
        // list, not for a list with one empty message.
        EXPECT_EQ(item.box[0] ? std::vector<std::string>{item.box} : std::vector<std::string>{}, editor.messageBoxes);
    }
    // The bytes show that neither file was replaced when rock.png was to be named moss.png.
    EXPECT_EQ(RED_PNG, read("Textures/rock.png"));
    EXPECT_EQ(GREEN_PNG, read("Textures/moss.png"));
    EXPECT_EQ("Textures/rock.png", textureOf("Materials/Ground.material"));
    EXPECT_FALSE(assetsWindow->busy);

    // A folder the system will not rename: its text, and the row keeps its name.
    write("Art/Sub/deep.txt", "deep");
    assetsWindow->reloadFiles();
    editor.turns(2);
    {
        // Renaming Art/Sub changes an entry of Art, so it is Art that must be locked. The inner
        // scope releases it before the test goes on.
        LockedFolder lock(editor.project + "Assets/Art");
        if (lock.refuses())
        {
            editor.messageBoxes.clear();
            EXPECT_FALSE(rename("Art/Sub", "Sub2"));
            // Root passes the mode check and meets the immutable flag, which gives EPERM; an
            // ordinary user is stopped by the mode, which gives EACCES. Hence the two texts.
            EXPECT_EQ(std::vector<std::string>{geteuid() == 0 ? "Error: Operation not permitted" : "Error: Permission denied"},
                      editor.messageBoxes);
            EXPECT_NE(nullptr, row("Art/Sub/deep.txt"));
            EXPECT_FALSE(assetsWindow->busy);
        }
    }
    EXPECT_EQ("deep", read("Art/Sub/deep.txt"));

    // A text file gone from the disk: done, the database is left alone.
    const std::string guid = ResourceMap::getGuidByPath("notes.txt");
    boost::filesystem::remove(editor.project + "Assets/notes.txt");
    // Calls the move itself, without a row or the field, so the result is that of moveAsset()
    // alone.
    EXPECT_TRUE(assetsWindow->moveAsset("notes.txt", "notes2.txt", false));
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("notes.txt"));
    EXPECT_TRUE(ResourceMap::getGuidByPath("notes2.txt").empty());
}

// A material cannot simply get another name here: a copy takes over the new path, the old one
// leaves the manager, and objects that drew with the old one must be switched to the copy. The
// entity below stands for such an object.
TEST_F(AssetsWindowMoveTest, aMaterialNamedByItsBareFileNameBecomesACopyNamedByItsNewPath)
{
    // The database knows a material named by its bare name by that name.
    const std::string guid = ResourceMap::getGuidByPath("Bare");
    ASSERT_FALSE(guid.empty());
    Ogre::MaterialPtr bare = Ogre::MaterialManager::getSingleton().getByName("Bare", "Assets");
    ASSERT_TRUE(bare);
    Ogre::Entity* entity = engine.getSceneManager()->createEntity(Ogre::SceneManager::PT_CUBE);
    engine.getSceneManager()->getRootSceneNode()->createChildSceneNode()->attachObject(entity);
    entity->setMaterial(bare);
    editor.turns(2);
    // The entity was given the shared material, but after the turns it holds an instance made from
    // it. The rename therefore has to reach objects through their instances and not only by
    // comparing materials.
    ASSERT_NE(bare, entity->getSubEntity(0)->getMaterial()) << "the object draws with an instance of its own";
    ASSERT_TRUE(rename("Materials/Bare.material", "Stone.material"));
    Ogre::MaterialPtr stone = Ogre::MaterialManager::getSingleton().getByName("Materials/Stone.material", "Assets");
    ASSERT_TRUE(stone);
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().getByName("Bare", "Assets"));
    EXPECT_EQ("Materials/Stone.material", stone->getOrigin());
    EXPECT_EQ(0u, read("Materials/Stone.material").find("material Materials/Stone.material\n{"));
    EXPECT_NE(std::string::npos, read("Materials/Stone.material").find("texture Textures/moss.png"));
    EXPECT_FALSE(exists("Materials/Bare.material"));
    // The entry was filed under "Bare", and its GUID must now be found under the path of the new
    // file.
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("Materials/Stone.material"));
    // An instance's name starts with its material's name and an underscore, so this prefix shows
    // that the object got an instance of the renamed material.
    EXPECT_EQ(0u, entity->getSubEntity(0)->getMaterialName().find("Materials/Stone.material_"))
        << entity->getSubEntity(0)->getMaterialName();
    // Goes through every material left in the manager, since a helper material kept from the
    // copying would show up nowhere else.
    for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
        EXPECT_EQ(std::string::npos, entry.second->getName().find("_temp_")) << entry.second->getName();
}

// Three rows are to be deleted but only two things move, because Player.cs lies inside Scripts.
// The second half checks that a refused move to the trash leaves the file's row and texture in
// place.
TEST_F(AssetsWindowMoveTest, deleteMovesTheChosenRowsToTheTrashOnceAndRecompilesForScripts)
{
    const int compilesBefore = compiles();
    // The folder, a file inside it and a third row, from the menu of a row that is not selected.
    tree().selection = {row("Scripts")->alias, row("Scripts/Player.cs")->alias};
    // The menu is opened on a row outside the selection, and that row joins the selected ones.
    // Entry 1 of the menu deletes.
    assetsWindow->onNodeMenu(row("notes.txt"), 1);
    editor.turns(3);

    const std::string trash = editor.folder.path() + "data/Trash/";
    EXPECT_TRUE(boost::filesystem::exists(trash + "files/Scripts/Player.cs"));
    EXPECT_TRUE(boost::filesystem::exists(trash + "files/notes.txt"));
    EXPECT_FALSE(boost::filesystem::exists(trash + "files/Player.cs")) << "the inner file goes with its folder";
    // The trash keeps one info file for each thing thrown away, so two of them mean that the inner
    // script was not handled on its own. The empty braces stand for the end iterator.
    EXPECT_EQ(2, std::distance(boost::filesystem::directory_iterator(trash + "info"), {}));
    const std::string info = "[Trash Info]\nPath=" + editor.project + "Assets/notes.txt\nDeletionDate=";
    // Only the part up to "DeletionDate=" is compared, as the time after it differs on each run.
    EXPECT_EQ(info, editor.folder.readFile("data/Trash/info/notes.txt.trashinfo").substr(0, info.size()));
    EXPECT_EQ(nullptr, row("Scripts"));
    EXPECT_EQ(nullptr, row("notes.txt"));
    EXPECT_TRUE(tree().selection.empty());
    EXPECT_EQ(compilesBefore + 1, compiles()) << "the folder held a script";

    // A texture in a folder where nothing may be removed: the row and the texture stay.
    write("Locked/kept.png", RED_PNG);
    assetsWindow->reloadFiles();
    editor.turns(2);
    ASSERT_TRUE(Ogre::TextureManager::getSingleton().getByName("Locked/kept.png", "Assets"));
    // Locked only after the rescan has loaded the texture, so that there is a row and a resource
    // to lose.
    LockedFolder lock(editor.project + "Assets/Locked");
    if (!lock.refuses())
        GTEST_SKIP() << "this machine lets the test's user remove anything";
    // The console text is compared as a whole below, so earlier messages must be gone.
    consoleWindow->clear();
    assetsWindow->deleteAssets({row("Locked/kept.png")->alias});
    editor.turns(3);
    EXPECT_NE(nullptr, row("Locked/kept.png"));
    EXPECT_TRUE(Ogre::TextureManager::getSingleton().getByName("Locked/kept.png", "Assets"));
    EXPECT_EQ("Locked/kept.png cannot be moved to the trash: Operation not permitted; nothing was deleted\n",
              consoleText());
    // The count has not moved since the first deletion: a delete that failed, and of a texture,
    // starts no compilation.
    EXPECT_EQ(compilesBefore + 1, compiles());
}

// Dropped three times: the first drop makes the prefab, the second meets the existing file and
// must not touch it, the third has a name that no file may have.
TEST_F(AssetsWindowMoveTest, aHierarchyObjectDroppedOnAFolderBecomesAPrefabOnce)
{
    Ogre::SceneNode* player = SceneObjectCreator::createEmpty(engine.getSceneManager());
    TreeView hierarchy;
    hierarchy.name = "Hierarchy";
    auto* dragged = new TreeNode(&hierarchy);
    dragged->name = "Player";
    // The alias leads to the object in the scene, while the display name gives the file name:
    // "Player" becomes Prefabs/Player.prefab.
    dragged->alias = player->getName();
    hierarchy.root->addChild(dragged);

    assetsWindow->onNodeDropped(row("Prefabs"), dragged);
    editor.turns(2);
    ASSERT_TRUE(exists("Prefabs/Player.prefab"));
    const std::string guid = ResourceMap::getGuidByPath("Prefabs/Player.prefab");
    EXPECT_FALSE(guid.empty());
    // The dropped object itself becomes an instance of the new prefab and is tied to it by GUID,
    // not by path.
    EXPECT_EQ(guid, asGameObject(player)->prefabGuid);
    EXPECT_NE(nullptr, row("Prefabs/Player.prefab"));
    ResourceMap::load();
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("Prefabs/Player.prefab")) << "the entry is saved";
    EXPECT_TRUE(editor.messageBoxes.empty());

    // Kept to compare with after the second drop; mere existence would not show that the file was
    // written again.
    const std::string bytes = read("Prefabs/Player.prefab");
    assetsWindow->onNodeDropped(row("Prefabs"), dragged);
    editor.turns(2);
    EXPECT_EQ(std::vector<std::string>{"Error: Prefab already exists at this location. Use \"Apply to prefab\" "
                                       "functionality instead."},
              editor.messageBoxes);
    EXPECT_EQ(bytes, read("Prefabs/Player.prefab"));

    // A display name that cannot name a file writes nothing.
    editor.messageBoxes.clear();
    dragged->name = "Player?";
    assetsWindow->onNodeDropped(row("Prefabs"), dragged);
    EXPECT_EQ(std::vector<std::string>{"Error: Incorrect file name!"}, editor.messageBoxes);
    EXPECT_FALSE(exists("Prefabs/Player?.prefab"));
}

// The first three drops are dropped silently: no question, no box and no change on disk. The last
// one does move something, but only once although two rows are selected.
TEST_F(AssetsWindowMoveTest, dropsThatWouldMoveNothingSayNothing)
{
    write("Art/Sub/deep.txt", "deep");
    assetsWindow->reloadFiles();
    editor.turns(2);
    drop({"Textures"}, "");            // onto its own parent
    drop({"Art"}, "Art/Sub");          // into itself
    drop({"Textures/rock.png"}, "Textures"); // onto its own folder
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(editor.messageBoxes.empty());
    EXPECT_EQ(RED_PNG, read("Textures/rock.png"));
    EXPECT_EQ("deep", read("Art/Sub/deep.txt"));
    EXPECT_NE(nullptr, row("Textures/rock.png"));

    // A folder dropped with a row inside it moves once, with the folder.
    drop({"Textures", "Textures/rock.png"}, "Art");
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(RED_PNG, read("Art/Textures/rock.png"));
    // The inner row would have landed here if it had been moved on its own as well as with its
    // folder.
    EXPECT_FALSE(exists("Art/rock.png"));
    EXPECT_NE(nullptr, row("Art/Textures/rock.png"));
    EXPECT_EQ(nullptr, row("Textures"));
}

// One file of each drop is held back by the lock and one is free to move. The first drop is
// answered with Cancel, the second with Yes after the lock has been released from within the
// question.
TEST_F(AssetsWindowMoveTest, aFailedMoveAsksToRetryAndRetriesOnlyWhatFailed)
{
    // Taking a file out of a folder changes that folder, so locking Textures is enough to hold
    // rock.png while notes.txt stays free.
    LockedFolder lock(editor.project + "Assets/Textures");
    if (!lock.refuses())
        GTEST_SKIP() << "this machine lets the test's user move anything";
    // Cancel: the file and its row stay where they were.
    drop({"Textures/rock.png", "notes.txt"}, "Art");
    EXPECT_EQ(std::vector<std::string>{"Error: Error moving asset(s). It might be blocked by another process"}, questions);
    EXPECT_EQ(RED_PNG, read("Textures/rock.png"));
    EXPECT_NE(nullptr, row("Textures/rock.png"));
    EXPECT_EQ("notes", read("Art/notes.txt")) << "the row that could move did";
    EXPECT_NE(nullptr, row("Art/notes.txt"));
    EXPECT_EQ(nullptr, row("notes.txt"));

    // Retry once the folder lets go: only the failed file is tried again.
    questions.clear();
    // The lambda refers to the local lock, so it may be called only while this test body runs.
    // Unlocking inside the answer makes the first attempt fail and the retry succeed.
    answer = [&]() {
        lock.unlock();
        return Platform::MessageBox::Answer::Yes;
    };
    drop({"Textures/rock.png", "Art/notes.txt"}, "Prefabs");
    // A single question shows that the retry left out notes.txt: it had already moved, and trying
    // it again from its old place could not have succeeded.
    EXPECT_EQ(1u, questions.size());
    EXPECT_EQ(RED_PNG, read("Prefabs/rock.png"));
    EXPECT_EQ("notes", read("Prefabs/notes.txt"));
    EXPECT_NE(nullptr, row("Prefabs/rock.png"));
    EXPECT_EQ(nullptr, row("Textures/rock.png"));
    EXPECT_EQ("Prefabs/rock.png", textureOf("Materials/Ground.material"));
    EXPECT_FALSE(assetsWindow->busy);
}

// A small script takes the place of the file manager and writes down what it was called with, so
// the test can see the arguments without opening windows.
TEST_F(AssetsWindowMoveTest, showInFileManagerOpensTheFolderOfEachRow)
{
    const std::string log = editor.folder.path() + "opened.txt";
    // The script logs the number of its arguments and the first one, so a line beginning with "1|"
    // proves that the folder came as one argument. It appends, because two processes write to the
    // same file.
    editor.folder.writeFile("opener.sh", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log + "'\n");
    chmod((editor.folder.path() + "opener.sh").c_str(), 0755);
    assetsWindow->fileManagerOpener = editor.folder.path() + "opener.sh";
    tree().selection = {row("Textures/rock.png")->alias, row("Scripts")->alias};
    // Entry 2 of the menu shows the selected rows in the file manager.
    assetsWindow->onNodeMenu(row("Scripts"), 2);
    std::string opened;
    // The openers run on their own, so the log is polled: 500 attempts of 10 ms make the 5 s named
    // in the message below. Two line breaks are awaited, which means two complete lines and not a
    // half-written one.
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        if (boost::filesystem::exists(log) && (opened = editor.folder.readFile("opened.txt")).size() > 0 &&
            std::count(opened.begin(), opened.end(), '\n') == 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(2, std::count(opened.begin(), opened.end(), '\n')) << "waited 5 s for two windows; got: " << opened;
    // A row is shown in the folder that contains it: the texture in Textures, and the Scripts
    // folder in Assets rather than inside itself. The order of the two lines is left open, since
    // the processes may finish in either order.
    EXPECT_NE(std::string::npos, opened.find("1|" + editor.project + "Assets/Textures/\n"));
    EXPECT_NE(std::string::npos, opened.find("1|" + editor.project + "Assets/\n"));

    consoleWindow->clear();
    // With a program that does not exist the failure must be told in the console. The text is
    // compared only up to the quote, since what follows depends on the opener.
    assetsWindow->fileManagerOpener = editor.folder.path() + "missing-opener";
    assetsWindow->showInFileManager({row("notes.txt")->alias});
    EXPECT_NE(std::string::npos, consoleText().find("The folder " + editor.project + "Assets/ cannot be shown: '"));
}

// All files are new at once and depend on each other: the material needs its texture loaded first,
// and the project file needs the script. The faulty shader must be reported without stopping the
// rest.
TEST_F(AssetsWindowMoveTest, theRescanLoadsNewFilesInTypeOrderWithGuidsAndTheirShadersErrors)
{
    write("New/a.png", RED_PNG);
    // The name inside the file does not match its path, so the test can see the rescan rewrite it.
    write("New/m.material", unitMaterial("Whatever", "New/a.png"));
    write("New/empty.glslv", "");
    write("New/broken.glslf", "void main()\n{\n\tgl_FragColor = undefinedThing;\n}\n");
    write("New/Mover.cs", "using OrvikEngine;\npublic class Mover : MonoBehaviour\n{\n}\n");
    consoleWindow->clear();
    assetsWindow->reloadFiles();
    editor.turns(2);

    for (const char* path : {"New", "New/a.png", "New/m.material", "New/empty.glslv", "New/Mover.cs"})
        EXPECT_NE(nullptr, row(path)) << path;
    for (const char* path : {"New/a.png", "New/m.material", "New/empty.glslv", "New/Mover.cs"})
        EXPECT_FALSE(ResourceMap::getGuidByPath(path).empty()) << path;
    // The material was named after its path and found its texture loaded.
    EXPECT_EQ(0u, read("New/m.material").find("material New/m.material\n{"));
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName("New/m.material", "Assets");
    ASSERT_TRUE(material);
    EXPECT_EQ("New/m.material", material->getOrigin());
    EXPECT_EQ("New/a.png", textureOf("New/m.material"));
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName("New/a.png", "Assets");
    ASSERT_TRUE(texture);
    // A width of 2 shows that the image was really read from the file and is not some substitute.
    EXPECT_EQ(2u, texture->getWidth());
    // The empty shader became the default one and compiled; the broken one says why, under its name.
    Ogre::HighLevelGpuProgramPtr empty =
        Ogre::HighLevelGpuProgramManager::getSingleton().getByName("New/empty.glslv", "Assets");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isLoaded());
    EXPECT_FALSE(empty->hasCompileError());
    // The file had no text, so whatever source the program now has was supplied by the editor.
    EXPECT_EQ(0u, empty->getSource().find("attribute vec4 vertex;\nmat4 worldViewProj;\n"));
    // The driver may warn about the default source's plain global, but only when it compiles it afresh: a compile
    // taken from Mesa's shader cache prints nothing. So the empty shader may have warnings, never an error.
    bool brokenError = false, emptyError = false;
    for (const ConsoleMessage& message : consoleWindow->messages)
    {
        // Once set, each flag stays set, so one matching message anywhere is enough. Both the path
        // at the start of the message and its type must fit; a mere warning does not count.
        brokenError = brokenError || (message.text.rfind("New/broken.glslf: ", 0) == 0 && message.type == ConsoleWindow::Error);
        emptyError = emptyError || (message.text.rfind("New/empty.glslv: ", 0) == 0 && message.type == ConsoleWindow::Error);
    }
    EXPECT_TRUE(brokenError) << consoleText();
    EXPECT_FALSE(emptyError) << consoleText();
    // The C# project lists the script the rescan found.
    bool listed = false;
    // The .csproj is searched for by its extension, so the test does not depend on how the project
    // file is called.
    for (const auto& entry : boost::filesystem::directory_iterator(editor.project + "Project"))
        if (entry.path().extension() == ".csproj")
            listed = listed || editor.folder.readFile("Project/Project/" + entry.path().filename().string()).find("Mover.cs") != std::string::npos;
    EXPECT_TRUE(listed);
    // The rescan leaves the names of what it loaded here for the hot reload, which uses them to
    // avoid loading the same files twice.
    EXPECT_TRUE(assetsWindow->rescanLoaded.count("New/a.png"));
}

// The texture comes back with another size, together with a file that is no image. The materials
// that lost the old texture must pick up the new one, and the bad file must cost one message and
// nothing else.
TEST_F(AssetsWindowMoveTest, aDeletedAndReAddedTextureReachesEveryUnitAndACorruptImageStopsNothing)
{
    const std::string guid = ResourceMap::getGuidByPath("Textures/rock.png");
    // Removed directly on disk, as another program would do it; only the rescan tells the editor.
    boost::filesystem::remove(editor.project + "Assets/Textures/rock.png");
    assetsWindow->reloadFiles();
    editor.turns(2);
    EXPECT_EQ(nullptr, row("Textures/rock.png"));
    EXPECT_FALSE(Ogre::TextureManager::getSingleton().getByName("Textures/rock.png", "Assets"));
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("Textures/rock.png")) << "the entry stays until the next start";

    write("Textures/rock.png", GREEN_PNG);
    write("Textures/bad.png", "not an image at all");
    write("Textures/zzz.png", RED_PNG);
    assetsWindow->reloadFiles();
    editor.turns(2);
    // Exactly one box: the bad image is reported once, and the two good ones without any message.
    ASSERT_EQ(1u, editor.messageBoxes.size()) << consoleText();
    EXPECT_EQ(0u, editor.messageBoxes[0].find("Error: ")) << editor.messageBoxes[0];
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName("Textures/rock.png", "Assets");
    ASSERT_TRUE(texture);
    EXPECT_EQ(4u, texture->getWidth());
    for (const char* name : {"Materials/Ground.material", "Materials/Rocks.material", "Textures/m.material"})
    {
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(name, "Assets");
        ASSERT_TRUE(material) << name;
        // Compares the texture objects and not their names, since a unit could still hold the old
        // texture under the same name.
        EXPECT_EQ(texture, material->getTechnique(0)->getPass(0)->getTextureUnitState(0)->_getTexturePtr()) << name;
    }
    // Loaded although another new image in the same rescan failed, and the failed one has left no
    // texture behind, only its row.
    EXPECT_TRUE(Ogre::TextureManager::getSingleton().getByName("Textures/zzz.png", "Assets"));
    EXPECT_FALSE(Ogre::TextureManager::getSingleton().getByName("Textures/bad.png", "Assets"));
    EXPECT_NE(nullptr, row("Textures/bad.png"));

    // While a rename is under way nothing is rescanned.
    assetsWindow->busy = true;
    write("later.txt", "later");
    assetsWindow->reloadFiles();
    editor.turns(1);
    EXPECT_EQ(nullptr, row("later.txt"));
    assetsWindow->busy = false;
    assetsWindow->reloadFiles();
    editor.turns(1);
    EXPECT_NE(nullptr, row("later.txt"));
}

// A program's name is its file's path, so the rename must reach the manager, the pass in memory,
// the material file, the cached declaration and the GUID. The fragment shader and the other
// declaration act as controls that must stay.
TEST_F(AssetsWindowMoveTest, aRenamedShaderIsNamedByEveryPassThatUsedItAndOnlyItsOwnDeclarationGoes)
{
    // The path from gpuProgramCacheFile() is relative to the Assets folder. Both are worked out
    // before the rename and must exist then, or the check that one of them goes would prove
    // nothing.
    const std::string ownDeclaration = editor.project + "Assets/" + Engine::gpuProgramCacheFile("Shaders/Lit.glslv");
    const std::string otherDeclaration = editor.project + "Assets/" + Engine::gpuProgramCacheFile("Shaders/Other_one.glslv");
    ASSERT_TRUE(boost::filesystem::exists(ownDeclaration));
    ASSERT_TRUE(boost::filesystem::exists(otherDeclaration));
    // Loaded so that its pass is in use with the old program when the rename comes.
    Ogre::MaterialManager::getSingleton().load("Materials/Lit.material", "Assets");
    const std::string guid = ResourceMap::getGuidByPath("Shaders/Lit.glslv");

    ASSERT_TRUE(rename("Shaders/Lit.glslv", "Lit2.glslv"));
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    EXPECT_FALSE(programs.getByName("Shaders/Lit.glslv", "Assets"));
    Ogre::HighLevelGpuProgramPtr renamed = programs.getByName("Shaders/Lit2.glslv", "Assets");
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(renamed->isLoaded());
    // The text comes from the written shader file, so the new program has the renamed file's
    // source and not a default one.
    EXPECT_NE(std::string::npos, renamed->getSource().find("ftransform"));
    Ogre::MaterialPtr lit = Ogre::MaterialManager::getSingleton().getByName("Materials/Lit.material", "Assets");
    EXPECT_EQ("Shaders/Lit2.glslv", lit->getTechnique(0)->getPass(0)->getVertexProgramName());
    EXPECT_EQ("Shaders/Lit.glslf", lit->getTechnique(0)->getPass(0)->getFragmentProgramName());
    const std::string text = read("Materials/Lit.material");
    EXPECT_NE(std::string::npos, text.find("vertex_program_ref Shaders/Lit2.glslv")) << text;
    EXPECT_FALSE(boost::filesystem::exists(ownDeclaration));
    EXPECT_TRUE(boost::filesystem::exists(otherDeclaration));
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("Shaders/Lit2.glslv"));
}

// A new file reaches the editor twice, through the watcher's list and through the rescan that the
// hot reload starts. It must be loaded once, while a file that merely changed must still be loaded
// again.
TEST_F(AssetsWindowMoveTest, theHotReloadDoesNotLoadAgainWhatItsRescanJustLoaded)
{
    write("Textures/new.png", RED_PNG);
    {
        // As the watcher reports a new file.
        std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
        editor.window->changedFiles.push_back("Textures/new.png");
        editor.window->createdFiles.insert("Textures/new.png");
    }
    editor.window->reloadChangedAssets();
    Ogre::TexturePtr loaded = Ogre::TextureManager::getSingleton().getByName("Textures/new.png", "Assets");
    ASSERT_TRUE(loaded);
    editor.turns(3);
    // The pointer held in loaded keeps the first texture alive, so a second one could not get the
    // same address and pass for it.
    EXPECT_EQ(loaded, Ogre::TextureManager::getSingleton().getByName("Textures/new.png", "Assets"))
        << "a second load would have made a new texture after the frame";
    EXPECT_NE(nullptr, row("Textures/new.png"));
    EXPECT_TRUE(assetsWindow->rescanLoaded.empty()) << "the hot reload took the list";

    // A changed texture is still reloaded, and every unit that used it gets the new one.
    write("Textures/rock.png", GREEN_PNG);
    {
        std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
        // Listed as changed but not as created, so this takes the path of an existing texture. Its
        // width goes from 2 to 4, which shows that the new bytes were read.
        editor.window->changedFiles.push_back("Textures/rock.png");
    }
    editor.window->reloadChangedAssets();
    editor.turns(3);
    Ogre::TexturePtr rock = Ogre::TextureManager::getSingleton().getByName("Textures/rock.png", "Assets");
    ASSERT_TRUE(rock);
    EXPECT_EQ(4u, rock->getWidth());
    Ogre::MaterialPtr ground = Ogre::MaterialManager::getSingleton().getByName("Materials/Ground.material", "Assets");
    EXPECT_EQ(rock, ground->getTechnique(0)->getPass(0)->getTextureUnitState(0)->_getTexturePtr());
}

// With Library locked the database cannot be saved, but it goes on working in memory. The test
// makes three changes during the lock and checks after it that one later change writes them all.
TEST_F(AssetsWindowMoveTest, aLibraryThatCannotBeWrittenWhileTheEditorRunsIsToldAndEveryChangeStillHappens)
{
    const std::string rockGuid = ResourceMap::getGuidByPath("Textures/rock.png");
    ASSERT_FALSE(rockGuid.empty());
    LockedFolder lock(editor.project + "Library");
    if (!lock.refuses())
        GTEST_SKIP() << "this file system lets the owner write into a read-only folder";
    consoleWindow->clear();

    // A new file, found when the window gets the focus back.
    write("Textures/new.png", GREEN_PNG);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    // The event has to name the editor's own window, since focus events are told apart by their
    // window.
    focus.window.windowID = SDL_GetWindowID(editor.window->getSdlWindow());
    SDL_PushEvent(&focus);
    editor.turns(3);
    EXPECT_NE(nullptr, row("Textures/new.png"));
    const std::string newGuid = ResourceMap::getGuidByPath("Textures/new.png");
    EXPECT_FALSE(newGuid.empty());

    EXPECT_TRUE(rename("Textures/rock.png", "stone.png"));
    EXPECT_EQ(RED_PNG, read("Textures/stone.png"));
    drop({"Materials/Ground.material"}, "Art");
    EXPECT_TRUE(exists("Art/Ground.material"));
    EXPECT_NE(nullptr, row("Art/Ground.material"));

    const std::string text = consoleText();
    EXPECT_NE(std::string::npos, text.find("The asset database " + editor.project + "Library/ResourceMap.bin cannot "
                                           "be saved: "))
        << text;
    EXPECT_NE(std::string::npos, text.find("; the asset database is kept in memory and saved at the next change"));
    EXPECT_EQ(std::string::npos, text.find("The editor goes on")) << "each failure is met where it happens\n" << text;
    EXPECT_EQ(rockGuid, ResourceMap::getGuidByPath("Textures/stone.png"));

    // Once the folder can be written again, the next change saves what was kept in memory.
    lock.unlock();
    EXPECT_TRUE(rename("notes.txt", "notes2.txt"));
    // The entries are emptied first, so that what is found afterwards can only have come from the
    // saved file.
    ResourceMap::entries().clear();
    ResourceMap::load();
    EXPECT_EQ(rockGuid, ResourceMap::getGuidByPath("Textures/stone.png"));
    EXPECT_EQ(newGuid, ResourceMap::getGuidByPath("Textures/new.png"));
    EXPECT_FALSE(ResourceMap::getGuidByPath("Art/Ground.material").empty());
}

namespace
{
// Scripts that name their material and cubemap otherwise than their files, and a font file the engine refuses.
class AssetsWindowOwnNamesTest : public AssetsWindowMoveTest
{
protected:
    // The files have to be written before the base set-up, because that starts the editor and the
    // start is what loads them.
    void SetUp() override
    {
        write("Materials/Stone.material", unitMaterial("MyStone", "Textures/rock.png"));
        write("Named.cubemap", cubemapScript("MySky", "Textures/rock.png"));
        write("Fonts/broken.ttf", "not a font");
        AssetsWindowMoveTest::SetUp();
    }
};
}

// Here a resource can be found only by its origin, the file it came from, because its name says
// nothing about its path. The file and the origin must move together while the name stays, and
// later changes must still find the file through the new origin.
TEST_F(AssetsWindowOwnNamesTest, aResourceFoundByItsFileMovesWithItAndKeepsItsOwnName)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    ASSERT_TRUE(materials.getByName("MyStone", "Assets"));
    ASSERT_EQ("Materials/Stone.material", materials.getByName("MyStone", "Assets")->getOrigin());

    // A rename, a drop into a folder and a rename of that folder: the file moves each time, the name stays.
    ASSERT_TRUE(rename("Materials/Stone.material", "Granite.material"));
    EXPECT_FALSE(exists("Materials/Stone.material"));
    EXPECT_EQ(0u, read("Materials/Granite.material").find("material MyStone\n"));
    EXPECT_EQ("Materials/Granite.material", materials.getByName("MyStone", "Assets")->getOrigin());
    // Each step starts from the place the step before left the file in, so an origin that was not
    // updated would make the next one fail.
    drop({"Materials/Granite.material"}, "Art");
    EXPECT_TRUE(exists("Art/Granite.material"));
    EXPECT_NE(nullptr, row("Art/Granite.material"));
    EXPECT_EQ("Art/Granite.material", materials.getByName("MyStone", "Assets")->getOrigin());
    ASSERT_TRUE(rename("Art", "Gallery"));
    EXPECT_EQ("Gallery/Granite.material", materials.getByName("MyStone", "Assets")->getOrigin());

    // A later texture rename reaches the moved file, and a rescan leaves the material's own name alone.
    ASSERT_TRUE(rename("Textures/rock.png", "stone.png"));
    EXPECT_EQ("Textures/stone.png", textureOf("MyStone"));
    assetsWindow->reloadFiles();
    editor.turns(2);
    // Read after both the texture rename and the rescan, so it shows that neither replaced the
    // name with the path: the first line still says MyStone, and only the texture line has
    // changed.
    const std::string granite = read("Gallery/Granite.material");
    EXPECT_EQ(0u, granite.find("material MyStone\n")) << granite;
    EXPECT_NE(std::string::npos, granite.find("texture Textures/stone.png")) << granite;
    EXPECT_TRUE(materials.getByName("MyStone", "Assets"));

    // The cubemap likewise.
    ASSERT_TRUE(CubemapManager::getSingleton().getByName("MySky", "Assets"));
    ASSERT_TRUE(rename("Named.cubemap", "Dusk.cubemap"));
    EXPECT_FALSE(exists("Named.cubemap"));
    EXPECT_EQ(0u, read("Dusk.cubemap").find("cubemap MySky\n"));
    EXPECT_EQ("Dusk.cubemap", CubemapManager::getSingleton().getByName("MySky", "Assets")->getOrigin());

    // A font file that loaded as no font, and a shader file without a program: plain files that move.
    ASSERT_FALSE(Ogre::FontManager::getSingleton().getByName("Fonts/broken.ttf", "Assets"));
    EXPECT_TRUE(rename("Fonts/broken.ttf", "still.ttf"));
    EXPECT_EQ("not a font", read("Fonts/still.ttf"));
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    // Takes the program away but leaves the file, so the rename finds a shader file with no
    // resource to carry along.
    programs.remove("Shaders/Other_one.glslv", "Assets");
    EXPECT_TRUE(rename("Shaders/Other_one.glslv", "Other_two.glslv"));
    EXPECT_TRUE(exists("Shaders/Other_two.glslv"));
    EXPECT_FALSE(exists("Shaders/Other_one.glslv"));
    EXPECT_TRUE(editor.messageBoxes.empty());

    // A program that another declaration names reads the file: the rename is refused and says why.
    programs.remove("Shaders/Lit.glslv", "Assets");
    Ogre::HighLevelGpuProgramPtr declared =
        programs.createProgram("MyVertex", "Assets", "glsl", Ogre::GPT_VERTEX_PROGRAM);
    declared->setSourceFile("Shaders/Lit.glslv");
    EXPECT_FALSE(rename("Shaders/Lit.glslv", "Unlit.glslv"));
    EXPECT_TRUE(exists("Shaders/Lit.glslv"));
    EXPECT_NE(nullptr, row("Shaders/Lit.glslv")) << "the row shows what is on disk";
    EXPECT_EQ(std::vector<std::string>{"Error: Shaders/Lit.glslv is the source of the shader program MyVertex; it "
                                       "keeps its name until that declaration names another file"},
              editor.messageBoxes);
}

// The path of the open scene is kept in openScenePath and engine.currentScenePath. Both must
// follow a rename of the file and of a folder above it, as the next save writes to the path kept
// there.
TEST_F(AssetsWindowMoveTest, theOpenSceneFollowsItsFileWhenItIsRenamedOrItsFolderMoves)
{
    boost::filesystem::create_directories(editor.project + "Assets/Levels");
    SceneSerializer().SaveScene(engine.getSceneManager(), editor.project + "Assets/Levels/Level.scene");
    assetsWindow->reloadFiles();
    editor.turns(2);
    editor.window->openScene(editor.project + "Assets/Levels/Level.scene");
    editor.turns(2);
    const std::string guid = ResourceMap::getGuidByPath("Levels/Level.scene");
    ASSERT_FALSE(guid.empty());

    ASSERT_TRUE(rename("Levels/Level.scene", "Main.scene"));
    EXPECT_EQ(editor.project + "Assets/Levels/Main.scene", openScenePath);
    ASSERT_TRUE(rename("Levels", "Stages"));
    EXPECT_EQ(editor.project + "Assets/Stages/Main.scene", openScenePath);
    EXPECT_EQ(openScenePath, engine.currentScenePath);

    // A change to the scene, made so that the save below has something new to write.
    SceneObjectCreator::createEmpty(engine.getSceneManager());
    editor.window->saveScene();
    editor.turns(2);
    EXPECT_FALSE(exists("Levels/Level.scene")) << "no file appears under the old name";
    EXPECT_FALSE(exists("Stages/Level.scene"));
    EXPECT_TRUE(exists("Stages/Main.scene"));
    // Checked in both directions, from path to GUID and back, since saving must not give the moved
    // file a new identity.
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("Stages/Main.scene"));
    EXPECT_EQ("Stages/Main.scene", ResourceMap::getPathByGuid(guid));
    // The next start opens it from where it is now.
    editor.stop();
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    EXPECT_EQ(editor.project + "Assets/Stages/Main.scene", openScenePath);
}
