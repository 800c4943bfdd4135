/*
 * Drives the asset package window through a running editor session, once for export and once for
 * import. Menus, checkboxes and the Import button are worked with real mouse events: the helpers
 * compute the ImGui id of a control, sweep the mouse until that id is hovered, then click. File
 * dialogs and message boxes are answered or recorded by installed callbacks, which have to be
 * removed again when a test is done with them. Results are read from the two trees, the console,
 * the project folder and the resource map.
 */
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/MenuDriver.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Project/AssetPackage.h"
#include "Editor/Project/AssetsExporterWindow.h"
#include "Editor/Project/ProgressDialog.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Platform/FileDialog.h"
#include "Platform/MessageBox.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

using Platform::FileDialog;

namespace
{
// Answers every file dialog with `path`; an empty path cancels.
struct FileAnswer
{
    // The installed callback holds a pointer to this object, so the object must stay where it was
    // built until its destructor removes the callback. Its scope is the time during which dialogs
    // are answered.
    explicit FileAnswer(const std::string& path)
    {
        FileDialog::setAnswerer([path, this](const FileDialog::Request& request) {
            asked.push_back(request);
            FileDialog::Result result;
            // An empty path is reported as a cancelled dialog.
            result.ok = !path.empty();
            result.path = path;
            return result;
        });
    }
    ~FileAnswer() { FileDialog::setAnswerer({}); }
    std::vector<FileDialog::Request> asked;
};

// The rows of a tree as "path[ticked, box shown]" lines, depth first.
std::string rows(const TreeNode* row)
{
    std::string text;
    // The given row itself is not listed, so passing the root yields its contents alone, and a row
    // without children yields an empty string.
    for (const TreeNode* child : row->children)
        text += child->getPath() + (child->checked ? " ticked" : " clear") + (child->showCheckbox ? "" : " nobox") +
                "\n" + rows(child);
    return text;
}

TreeNode* rowAt(TreeView* tree, const std::string& path)
{
    return tree->getNodeByPath(path, tree->root);
}

// ImGui names a child window after its parent, a slash and its own label, followed by an id.
// Matching the prefix avoids having to know that id; null means the region has not been created.
ImGuiWindow* childRegion(const char* window)
{
    const std::string prefix = std::string(window) + "/##AssetsExporterVS";
    for (ImGuiWindow* candidate : ImGui::GetCurrentContext()->Windows)
        if (std::string(candidate->Name).compare(0, prefix.size(), prefix) == 0)
            return candidate;
    return nullptr;
}

// Clicks the row's checkbox: its id is the label hashed under the tree levels of the open rows above it, and it is
// found by hovering down the column where a box of that depth stands.
bool clickCheckbox(EditorSession& editor, const char* window, TreeNode* row)
{
    ImGuiWindow* region = childRegion(window);
    if (!region)
        return false;
    // The ancestors are collected outermost first and without the root, because each ImGui id is
    // hashed with the id of the level around it as seed.
    std::vector<const TreeNode*> above;
    for (const TreeNode* at = row->parent; at && at != row->tree->root; at = at->parent)
        above.insert(above.begin(), at);
    // For Textures/Deep/Rock.png the region's id is hashed with the alias of Textures, then that
    // of Deep, then the label of the row's checkbox. A different order gives an id that is never
    // hovered.
    ImGuiID seed = region->ID;
    for (const TreeNode* level : above)
        seed = ImHashStr(level->alias.c_str(), 0, seed);
    const ImGuiID id = ImHashStr(("##" + row->alias + "_checkbox").c_str(), 0, seed);
    // Each open level shifts the box by one indent, so a row two folders deep is probed two
    // indents further right.
    const float x = region->Pos.x + region->WindowPadding.x + ImGui::GetStyle().IndentSpacing * float(above.size()) + 8;
    // ImGui works out the hovered id while drawing, so a turn must follow every mouse move. The
    // row has to be drawn to be found: its folders must be expanded, otherwise the sweep ends and
    // false is returned.
    for (float y = region->Pos.y + 2; y < region->Pos.y + region->Size.y; y += 5)
    {
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), int(x), int(y));
        editor.turns(1);
        if (ImGui::GetCurrentContext()->HoveredId == id)
        {
            editor.press(SDL_BUTTON_LEFT, int(x), int(y));
            editor.release(SDL_BUTTON_LEFT, int(x), int(y));
            editor.turns(1);
            return true;
        }
    }
    return false;
}

// This box belongs to the window itself rather than to the scrolling region, so its id is seeded
// with the window's id, and the sweep covers just the top 120 pixels.
bool clickSelectAll(EditorSession& editor, const char* title)
{
    ImGuiWindow* window = ImGui::FindWindowByName(title);
    if (!window)
        return false;
    const ImGuiID id = ImHashStr("##selectAll", 0, window->ID);
    for (float y = window->Pos.y + 2; y < window->Pos.y + 120; y += 4)
    {
        const int x = int(window->Pos.x + window->WindowPadding.x + 8);
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, int(y));
        editor.turns(1);
        if (ImGui::GetCurrentContext()->HoveredId == id)
        {
            editor.press(SDL_BUTTON_LEFT, x, int(y));
            editor.release(SDL_BUTTON_LEFT, x, int(y));
            editor.turns(1);
            return true;
        }
    }
    return false;
}

// libzip reads the buffers when the archive is closed, not when they are added, and the final 0
// leaves their ownership here. The entries must therefore stay unchanged until zip_close returns.
// ZIP_TRUNCATE drops whatever an existing file held.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(nullptr, archive);
    for (const auto& entry : entries)
        ASSERT_GE(zip_file_add(archive, entry.first.c_str(),
                               zip_source_buffer(archive, entry.second.data(), entry.second.size(), 0),
                               ZIP_FL_ENC_UTF_8),
                  0);
    ASSERT_EQ(0, zip_close(archive));
}

// Each line starts with the numeric message type. In "2 Assets successfully exported!" the 2 is
// that type, not the number of files.
std::vector<std::string> consoleLines()
{
    std::vector<std::string> lines;
    for (const ConsoleMessage& message : consoleWindow->messages)
        lines.push_back(std::to_string(message.type) + " " + message.text);
    return lines;
}
}

TEST(AssetPackageWindow, theAssetsMenuSitsBetweenAddComponentAndViewAndExportsTheTickedFiles)
{
    EditorSession editor;
    // The files are written before the session starts. LICENSE has no extension and Models.v2 is a
    // folder with a dot, so telling files from folders by the dot would give a wrong tree.
    editor.folder.writeFile("Project/Assets/Textures/Wall.png", "wall");
    editor.folder.writeFile("Project/Assets/Textures/Deep/Rock.png", "rock");
    editor.folder.writeFile("Project/Assets/Docs/LICENSE", "licence");
    editor.folder.writeFile("Project/Assets/Models.v2/crate.txt", "crate");
    ASSERT_TRUE(editor.start());
    editor.turns(2);

    // Along the bar: "Add Component", then "Assets", then "View".
    ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    ASSERT_NE(nullptr, bar);
    std::vector<std::string> order;
    const ImGuiID seed = ImHashStr("##menubar", 0, bar->ID);
    for (float x = bar->Pos.x + 2; x < bar->Pos.x + 700 && order.size() < 3; x += 6)
    {
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), int(x), int(bar->Pos.y + bar->Size.y * 0.5f));
        editor.turns(1);
        // A label is several steps wide, so it is recorded only when it differs from the last one.
        for (const char* label : {"Add Component", "Assets", "View"})
            if (ImGui::GetCurrentContext()->HoveredId == ImHashStr(label, 0, seed) &&
                (order.empty() || order.back() != label))
                order.push_back(label);
    }
    EXPECT_EQ(std::vector<std::string>({"Add Component", "Assets", "View"}), order);

    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"Assets", "Export Package"}, &missing)) << missing;
    editor.turns(2);
    ASSERT_TRUE(assetsExporterWindow->visible);
    EXPECT_EQ(1, assetsExporterWindow->mode);
    EXPECT_TRUE(assetsExporterWindow->packageTree->checkCascade);
    EXPECT_EQ("Docs ticked\nDocs/LICENSE ticked\nModels.v2 ticked\nModels.v2/crate.txt ticked\nTextures ticked\n"
              "Textures/Deep ticked\nTextures/Deep/Rock.png ticked\nTextures/Wall.png ticked\n",
              rows(assetsExporterWindow->packageTree->root));
    ImGuiWindow* window = ImGui::FindWindowByName("Export Assets");
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(300.0f, window->Size.x);
    EXPECT_EQ(500.0f, window->Size.y);

    // The select-all box clears every row; ticking a file deep in a cleared folder ticks the folders above it.
    ASSERT_TRUE(clickSelectAll(editor, "Export Assets"));
    EXPECT_EQ(std::string::npos, rows(assetsExporterWindow->packageTree->root).find("ticked"));
    TreeView* tree = assetsExporterWindow->packageTree;
    // The folders must be open and drawn before clickCheckbox can reach a row inside them.
    rowAt(tree, "Textures")->expanded = true;
    rowAt(tree, "Textures/Deep")->expanded = true;
    editor.turns(2);
    ASSERT_TRUE(clickCheckbox(editor, "Export Assets", rowAt(tree, "Textures/Deep/Rock.png")));
    EXPECT_TRUE(rowAt(tree, "Textures/Deep")->checked);
    EXPECT_TRUE(rowAt(tree, "Textures")->checked);
    EXPECT_FALSE(rowAt(tree, "Textures/Wall.png")->checked);
    // Clearing a folder clears everything below it.
    ASSERT_TRUE(clickCheckbox(editor, "Export Assets", rowAt(tree, "Textures")));
    EXPECT_FALSE(rowAt(tree, "Textures/Deep/Rock.png")->checked);
    ASSERT_TRUE(clickCheckbox(editor, "Export Assets", rowAt(tree, "Textures/Deep/Rock.png")));
    // Setting the fields directly bypasses the cascade that a click sets off, so both the folder
    // and its file are set by hand.
    rowAt(tree, "Docs")->checked = rowAt(tree, "Docs/LICENSE")->checked = true;
    editor.saveWindow(screenshotFolder() + "AssetPackageExportTree.png");

    std::vector<std::string> files;
    // Ticked folders are left out of the list: Docs is ticked too, yet only Docs/LICENSE appears.
    assetsExporterWindow->collectCheckedFiles(files, tree->root);
    EXPECT_EQ(std::vector<std::string>({"Docs/LICENSE", "Textures/Deep/Rock.png"}), files);

    // Export, then the dialog asks for the file: the work runs after the frame and closes the window.
    FileAnswer answer(editor.folder.path() + "Out.package");
    // Clearing first leaves the export's own message as the single line to compare.
    consoleWindow->clear();
    assetsExporterWindow->exportPackage();
    ASSERT_EQ(1u, answer.asked.size());
    EXPECT_EQ("Orvik Engine Assets Package (*.package)|*.package", answer.asked[0].filter);
    EXPECT_TRUE(assetsExporterWindow->progressDialog->visible);
    editor.turns(2);
    EXPECT_FALSE(assetsExporterWindow->visible);
    EXPECT_FALSE(assetsExporterWindow->progressDialog->visible);
    EXPECT_EQ(std::vector<std::string>({"2 Assets successfully exported!"}), consoleLines());
    // The text is compared raw, with the percent sign doubled as in a printf format. It is the
    // last status set, for 1 of 2 files: 1 / 2 = 50.
    EXPECT_EQ("Compressing files... 50%% (1/2)", assetsExporterWindow->progressDialog->statusText);
    EXPECT_EQ("Exporting package", assetsExporterWindow->progressDialog->title);
    EXPECT_TRUE(AssetPackage::list(editor.folder.path() + "Out.package").opened);
    editor.stop();
}

TEST(AssetPackageWindow, importListsThePackageWithExistingFilesBoxlessAndScriptsApartAndUnticked)
{
    EditorSession editor;
    // The package brings the same path with the content "theirs", so the content tells later
    // whether the import overwrote the file.
    editor.folder.writeFile("Project/Assets/Textures/Wall.png", "mine");
    const std::string guid = "0b7cfa3e-5bd4-4c41-9d55-5d1f2c7d1a01";
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // The package claims a GUID that this project gave its own file already.
    const std::string wallGuid = ResourceMap::getGuidByPath("Textures/Wall.png");
    // A GUID in text form is 32 hexadecimal digits and 4 hyphens. An empty result would make the
    // conflict below meaningless.
    ASSERT_EQ(36u, wallGuid.size());
    ResourceMapTemp map;
    // Grass brings a GUID that is free here, Stone one that already belongs to Wall, so the two
    // outcomes can be told apart after the import.
    map.entries = {{"Textures/Grass.png", guid}, {"Textures/Stone.png", wallGuid}};
    const std::string package = editor.folder.path() + "Pack.package";
    const std::string mapFile = editor.folder.path() + "map.bin";
    // The map is saved to disk and read back as raw bytes because writeZip takes entry contents
    // from memory. The stream is opened in binary mode so that no byte is translated.
    map.save(mapFile);
    std::string mapBytes;
    {
        std::ifstream in(mapFile, std::ios::binary);
        mapBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    writeZip(package, {{"AssetPackage_ResourceMap.bin", mapBytes},
                       {"Textures/Wall.png", "theirs"},
                       {"Textures/Grass.png", "grass"},
                       {"Textures/Stone.png", "stone"},
                       {"Docs/LICENSE", "licence"},
                       {"Scripts/Mover.cs", "class Mover {}"},
                       {"../evil.txt", "x"},
                       // A folder name longer than the file system allows.
                       {std::string(300, 'L') + "/deep.txt", "x"}});

    // A package that cannot be read says so in a box and the window stays closed.
    std::vector<std::string> boxes;
    Platform::MessageBox::setRecorder(
        [&](const std::string& title, const std::string& text) { boxes.push_back(title + ": " + text); });
    editor.folder.writeFile("Empty.package", "");
    {
        // The inner block removes this answerer before the one for the real package is installed.
        FileAnswer answer(editor.folder.path() + "Empty.package");
        assetsExporterWindow->show(0);
    }
    EXPECT_EQ(std::vector<std::string>({"Error: Filed to open package: Not a zip archive"}), boxes);
    EXPECT_FALSE(assetsExporterWindow->visible);
    // The recorder refers to the local vector, so it must not stay installed beyond that vector's
    // life.
    Platform::MessageBox::setRecorder({});

    FileAnswer answer(package);
    ASSERT_TRUE(clickMenu(editor, {"Assets", "Import Package"}));
    editor.turns(2);
    ASSERT_TRUE(assetsExporterWindow->visible);
    EXPECT_EQ(0, assetsExporterWindow->mode);
    // Textures and Wall.png already exist in the project, so they have no box though they count as
    // ticked; Docs is new and has one. The rows follow the order of the entries in the package.
    // The resource map and the two entries with unusable names are not listed.
    EXPECT_EQ("Textures ticked nobox\nTextures/Wall.png ticked nobox\nTextures/Grass.png ticked\n"
              "Textures/Stone.png ticked\nDocs ticked\nDocs/LICENSE ticked\n",
              rows(assetsExporterWindow->packageTree->root));
    // Scripts start clear, and nothing below ticks them, which is why Mover.cs must be absent
    // after the import.
    EXPECT_EQ("Scripts clear\nScripts/Mover.cs clear\n", rows(assetsExporterWindow->scriptTree->root));
    for (const char* path : {"Textures", "Docs", "Scripts"})
    {
        TreeView* tree = std::string(path) == "Scripts" ? assetsExporterWindow->scriptTree
                                                        : assetsExporterWindow->packageTree;
        rowAt(tree, path)->expanded = true;
    }
    editor.turns(3);
    editor.saveWindow(screenshotFolder() + "AssetPackageImportTree.png");

    // The package's two images are not images: the rescan after the import says so once each, in a box.
    boxes.clear();
    Platform::MessageBox::setRecorder(
        [&](const std::string& title, const std::string& text) { boxes.push_back(title + ": " + text); });
    consoleWindow->clear();
    ImGuiWindow* window = ImGui::FindWindowByName("Import Assets");
    ASSERT_NE(nullptr, window);
    // "Import" stands right of "Cancel" on the last line.
    const ImGuiID importId = ImHashStr("Import", 0, window->ID);
    // Both loops test the flag, so the sweep stops at the first hit and the button is pressed
    // once.
    bool clicked = false;
    for (float x = window->Pos.x + 4; x < window->Pos.x + window->Size.x && !clicked; x += 6)
        for (float y = window->Pos.y + window->Size.y - 40; y < window->Pos.y + window->Size.y && !clicked; y += 6)
        {
            SDL_WarpMouseInWindow(editor.window->getSdlWindow(), int(x), int(y));
            editor.turns(1);
            if (ImGui::GetCurrentContext()->HoveredId == importId)
            {
                editor.press(SDL_BUTTON_LEFT, int(x), int(y));
                editor.release(SDL_BUTTON_LEFT, int(x), int(y));
                clicked = true;
            }
        }
    ASSERT_TRUE(clicked);
    // The import runs during these turns, so its files and messages can be checked only
    // afterwards.
    editor.turns(3);
    EXPECT_FALSE(assetsExporterWindow->visible);
    EXPECT_EQ("mine", editor.folder.readFile("Project/Assets/Textures/Wall.png"));
    EXPECT_EQ("grass", editor.folder.readFile("Project/Assets/Textures/Grass.png"));
    EXPECT_EQ("licence", editor.folder.readFile("Project/Assets/Docs/LICENSE"));
    EXPECT_FALSE(std::filesystem::exists(editor.project + "Assets/Scripts/Mover.cs"));
    EXPECT_FALSE(std::filesystem::exists(editor.folder.path() + "evil.txt"));
    // No file here used this GUID, so the one from the package's map is kept, and references to it
    // from other imported assets would still resolve.
    EXPECT_EQ(guid, ResourceMap::getGuidByPath("Textures/Grass.png"));
    // The project keeps its own GUID; the rescan gave the imported file a new one.
    EXPECT_EQ("Textures/Wall.png", ResourceMap::getPathByGuid(wallGuid));
    const std::string stoneGuid = ResourceMap::getGuidByPath("Textures/Stone.png");
    EXPECT_EQ(36u, stoneGuid.size());
    EXPECT_NE(wallGuid, stoneGuid);
    EXPECT_NE(nullptr, rowAt(assetsWindow->getTreeView(), "Textures/Grass.png"));
    // The leading 3 in the error lines and the 1 in the summary are message types again.
    const std::vector<std::string> lines = consoleLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                            "3 Error extracting package: the entry \"../evil.txt\": its name has a \"..\" component"));
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                            "3 Error extracting package: the entry \"" + std::string(300, 'L') +
                                "/deep.txt\": its name has a component longer than 255 bytes"));
    // The two problems are the two entries with unusable names. Neither stops the import, since
    // the other files were written, and Stone's GUID conflict is not counted. The summary comes
    // last, after the errors it refers to.
    EXPECT_EQ("1 Assets imported with 2 problem(s), see above", lines.back());
    EXPECT_EQ("Importing package", assetsExporterWindow->progressDialog->title);
    ASSERT_EQ(2u, boxes.size());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // box's title is "Error".
    for (const std::string& box : boxes)
        EXPECT_EQ(0u, box.rfind("Error: ", 0)) << box;
    Platform::MessageBox::setRecorder({});
    editor.stop();
}
