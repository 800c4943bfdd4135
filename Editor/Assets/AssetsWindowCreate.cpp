// The Create menu of the Assets window and the handlers that turn a newly named row into its asset.
#include "Editor/Assets/AssetFileWriter.h"
#include "Editor/Assets/AssetNames.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Platform/MessageBox.h"

#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <imgui.h>

#include <algorithm>

namespace
{
// The target folder of a new row, relative to the assets folder: empty or ending in "/".
std::string folderOf(const AssetsWindow& window, const TreeNode* row)
{
    // A new row already hangs under its target folder when it gets its name, so the parent's path
    // is the folder. A parent "Walls" gives "Walls/", and the root gives an empty string, so a
    // caller can append the file name in both cases.
    const std::string path = row && row->parent ? window.assetPathOf(row->parent) : std::string();
    return path.empty() ? path : path + "/";
}

// Only the space character is dropped, at any position; tabs and other characters stay for the
// name checks to judge. "My Script" becomes "MyScript".
std::string withoutBlanks(std::string name)
{
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}
}

void AssetsWindow::createMenu(bool asSubmenu, TreeNode* row)
{
    // The popup form belongs to the item drawn last, so the toolbar has to call this right after
    // its button. A left click on that item opens it.
    const bool open = asSubmenu ? ImGui::BeginMenu("Create", true)
                                : ImGui::BeginPopupContextItem("add_asset_popup", ImGuiPopupFlags_MouseButtonLeft);
    // ImGui wants EndMenu or EndPopup only after a Begin call that returned true, so both stay
    // inside this block.
    if (open)
    {
        // A row's menu is drawn while the tree walks its rows: the new row is added after the frame, to the row
        // found again by its alias (a row deleted by then adds nothing).
        const std::string alias = row ? row->alias : std::string();
        // The toolbar's popup is drawn outside the walk over the rows, so its action runs at once
        // with the pointer it was given.
        const auto choose = [this, asSubmenu, row, alias](std::function<void(AssetsWindow&, TreeNode*)> action) {
            if (!asSubmenu)
            {
                action(*this, row);
                return;
            }
            // The deferred action runs after this method has returned, so it holds copies of the
            // action and the alias and not the row pointer, which may be dangling by then.
            treeView->deferAction([this, action, alias](TreeView& tree) {
                // An empty alias means that no row was given: the action then gets null and
                // addNewAssetRow picks the target itself. An alias that no longer finds a row
                // drops the action.
                TreeNode* found = alias.empty() ? nullptr : tree.getNodeByAlias(alias, tree.root, true);
                if (alias.empty() || found)
                    action(*this, found);
            });
        };
        // The lambda keeps the bare pointer until the deferred call, so pass string literals,
        // which live as long as the program.
        const auto fileNode = [](const char* extension) {
            return [extension](AssetsWindow& window, TreeNode* target) { window.createFileNode(target, extension); };
        };
        const auto materialNode = [](int kind) {
            return [kind](AssetsWindow& window, TreeNode* target) { window.createMaterialNode(target, kind); };
        };
        if (ImGui::Selectable("Folder"))
            choose([](AssetsWindow& window, TreeNode* target) { window.createFolderNode(target); });
        ImGui::Separator();
        if (ImGui::Selectable("C# Script"))
            choose(fileNode("cs"));
        // The numbers are not in menu order: by the labels, 1 and 3 are the deferred pair, 0 and 2
        // the forward pair, and 2 and 3 the empty ones. They pass unchanged through
        // createMaterialNode to AssetFileWriter::createMaterial, so both sides must agree on them.
        if (ImGui::BeginMenu("Material"))
        {
            if (ImGui::Selectable("Standard Deferred"))
                choose(materialNode(1));
            if (ImGui::Selectable("Empty Deferred"))
                choose(materialNode(3));
            ImGui::Separator();
            if (ImGui::Selectable("Standard Forward"))
                choose(materialNode(0));
            if (ImGui::Selectable("Empty Forward"))
                choose(materialNode(2));
            ImGui::EndMenu();
        }
        if (ImGui::Selectable("Cubemap"))
            choose(fileNode("cubemap"));
        ImGui::Separator();
        if (ImGui::Selectable("Vertex Shader"))
            choose(fileNode("glslv"));
        if (ImGui::Selectable("Fragment Shader"))
            choose(fileNode("glslf"));
        if (asSubmenu)
            ImGui::EndMenu();
        else
            ImGui::EndPopup();
    }
    // Drawn whether or not the submenu is open, so the line under the "Create" entry does not come
    // and go.
    if (asSubmenu)
        ImGui::Separator();
}

void AssetsWindow::createFolderNode(TreeNode* row)
{
    // The empty extension marks a folder all the way: it becomes the row's drag kind, and
    // finishNewRow tells folders from files by it.
    addNewAssetRow(row, "", [this](TreeNode* named, std::string oldName) { return onNewFolderNamed(named, oldName); });
}

void AssetsWindow::createMaterialNode(TreeNode* row, int kind)
{
    // The handler runs when the user ends the edit, long after this call, so the kind travels in
    // the lambda by value.
    addNewAssetRow(row, "material", [this, kind](TreeNode* named, std::string oldName) {
        return onNewMaterialNamed(named, oldName, kind);
    });
}

void AssetsWindow::createFileNode(TreeNode* row, const std::string& extension)
{
    using Handler = bool (AssetsWindow::*)(TreeNode*, const std::string&);
    // The extension selects the handler that writes the file. An extension outside these four
    // gives null, and no row is added.
    const Handler handler = extension == "cs"        ? &AssetsWindow::onNewScriptNamed
                            : extension == "glslv"   ? &AssetsWindow::onNewVertexShaderNamed
                            : extension == "glslf"   ? &AssetsWindow::onNewFragmentShaderNamed
                            : extension == "cubemap" ? &AssetsWindow::onNewCubemapNamed
                                                     : nullptr;
    if (!handler)
        return;
    addNewAssetRow(row, extension, [this, handler](TreeNode* named, std::string oldName) {
        return (this->*handler)(named, oldName);
    });
}

// The target is the given row, else the single selected row, else the root. It then moves up to
// the parent when it is not a folder or is itself the row that waits for a name.
TreeNode* AssetsWindow::addNewAssetRow(TreeNode* row, const std::string& extension,
                                       std::function<bool(TreeNode*, std::string)> onNamed)
{
    // Several selected rows give no single place for the new one, so nothing is created.
    if (treeView->selection.size() > 1)
        return nullptr;
    TreeNode* target = row;
    if (!target && treeView->selection.size() == 1)
        target = treeView->getNodeByAlias(treeView->selection.front(), treeView->root, true);
    if (!target)
        target = treeView->root;
    // A collapsed target would hide the new row and its name box.
    target->expanded = true;
    // A file row's menu creates beside the file; the waiting row's own menu beside it, as it is about to go.
    bool folder = false;
    try
    {
        // When the folder test throws, `folder` stays false and the target is treated like a file:
        // the new row goes beside it.
        folder = FileSystemHelpers::isDirectory(assetsPath + assetPathOf(target));
    }
    catch (const std::exception&)
    {
    }
    // This must come before the waiting row is deleted below, as the target may be that very row.
    // With "Walls/brick.png" as the target the new row goes under "Walls".
    if (target != treeView->root && (target == newNode || !folder))
        target = target->parent ? target->parent : treeView->root;
    // Only one row waits for its name: an older one that was never named goes.
    if (newNode)
    {
        // The discard flag is about the row deleted here; left set, it would carry over to the row
        // made next.
        treeView->deleteNode(newNode);
        newNode = nullptr;
        discardNewNode = false;
    }

    auto* created = new TreeNode(treeView.get());
    // The row has no name yet, so its alias comes from a generated identifier; selection and
    // deferred actions find rows by alias.
    created->alias = "##" + generateUuidString();
    created->icon = getIconByExtension(extension);
    created->draggable = true;
    created->dragFormat = extension;
    created->editable = true;
    created->setOnDoubleClickCallback([this](TreeNode* clicked) { openAsset(clicked); });
    created->setCustomPopupMenuCallback([this](TreeNode* clicked) { createMenu(true, clicked); });
    created->customPopupMenuPosition = 0;
    if (extension.empty())
        created->setSupportedFormats(folderDropKinds);
    // Until a name is accepted, ending the edit creates the asset. finishNewRow then puts the
    // ordinary handlers in place, so that a later edit renames the file instead.
    created->setOnEndEditCallback(std::move(onNamed));
    target->addChild(created);
    // syncRowsDeferred spares the row recorded here; it has no file yet and would otherwise be
    // deleted as gone.
    newNode = created;
    created->setEditMode(true, false);
    return created;
}

// Takes the name in the ANSI code page and with its extension, which the user did not type:
// "brick" becomes "brick.material" in the row.
void AssetsWindow::finishNewRow(TreeNode* row, const std::string& fileName)
{
    row->name = CodePageHelpers::acpToUtf8(fileName);
    // From here on it is a row like those read from disk.
    row->editable = false;
    giveRowHandlers(row, row->dragFormat.empty());
    // Without this the next addNewAssetRow would delete the finished row as one that was never
    // named.
    if (row == newNode)
        newNode = nullptr;
    sortTreeDeferred();
}

// The row is only flagged here, because the handler that refuses it is still working on it. An
// empty message discards the row silently, as for an empty name or a file that exists already.
void AssetsWindow::refuseNewRow(const std::string& message)
{
    discardNewNode = true;
    if (!message.empty())
        Platform::MessageBox::show("Error", message);
}

bool AssetsWindow::onNewFolderNamed(TreeNode* row, const std::string&)
{
    const std::string name = CodePageHelpers::utf8ToAcp(row->name);
    if (name.empty())
    {
        refuseNewRow("");
        return true;
    }
    const std::string path = folderOf(*this, row) + name;
    const std::string fault = AssetNames::checkRelativePath(path, true);
    if (!fault.empty())
    {
        refuseNewRow(fault);
        return true;
    }
    if (FileSystemHelpers::pathExists(assetsPath + path))
    {
        refuseNewRow("");
        return true;
    }
    // An exception is swallowed because the folder test below decides: a thrown and a quiet
    // failure both end in the same message.
    try
    {
        FileSystemHelpers::createDirectory(assetsPath + path, false);
    }
    catch (const std::exception&)
    {
    }
    if (!FileSystemHelpers::isDirectory(assetsPath + path))
    {
        refuseNewRow("Incorrect folder name!");
        return true;
    }
    finishNewRow(row, name);
    reloadRequested = true;
    return true;
}

namespace
{
// The part every file kind shares: the name, its check and whether the file is there already. Empty when the
// row is to go (the reason, if any, in `fault`).
std::string checkedFileName(const AssetsWindow& window, TreeNode* row, const std::string& fileName,
                            std::string& fault)
{
    // An empty result has two meanings. With a text in `fault` the path broke a rule and the
    // caller shows it; with an empty `fault` the file exists already and the row goes without a
    // message, since refuseNewRow stays silent on an empty text.
    const std::string relative = folderOf(window, row) + fileName;
    fault = AssetNames::checkRelativePath(relative, false);
    if (!fault.empty() || FileSystemHelpers::fileExists(assetsPath + relative))
        return std::string();
    return relative;
}
}

// The checks go from cheap to costly: class name, path, then a search of the assets folder for the
// same class. The file is written only after all three.
bool AssetsWindow::onNewScriptNamed(TreeNode* row, const std::string&)
{
    const std::string name = CodePageHelpers::utf8ToAcp(row->name);
    // "My Script" gives the class "MyScript" and the file "MyScript.cs". createScript below gets
    // the name as typed, yet the test after it looks for the file without blanks, so both sides
    // must drop them alike.
    const std::string className = withoutBlanks(name);
    if (className.empty())
    {
        refuseNewRow("");
        return true;
    }
    const std::string classFault = AssetNames::checkScriptClassName(CodePageHelpers::acpToUtf8(className));
    if (!classFault.empty())
    {
        if (consoleWindow)
            consoleWindow->log("The script \"" + row->name + "\" cannot be created: " + classFault,
                               ConsoleWindow::Error);
        refuseNewRow("Incorrect file name!");
        return true;
    }
    std::string fault;
    const std::string relative = checkedFileName(*this, row, className + ".cs", fault);
    if (relative.empty())
    {
        refuseNewRow(fault);
        return true;
    }
    // The compile takes every script of the assets folder: two classes of one name stop it.
    const std::string clash = AssetNames::scriptOfClass(assetsPath, className);
    if (!clash.empty())
    {
        if (consoleWindow)
            consoleWindow->log("The script \"" + row->name + "\" cannot be created: the class \"" +
                                   CodePageHelpers::acpToUtf8(className) + "\" is already the script \"" +
                                   CodePageHelpers::acpToUtf8(clash) + "\"",
                               ConsoleWindow::Error);
        refuseNewRow("Incorrect file name!");
        return true;
    }
    AssetFileWriter::createScript(name, folderOf(*this, row));
    if (!FileSystemHelpers::fileExists(assetsPath + relative))
    {
        refuseNewRow("Incorrect file name!");
        return true;
    }
    finishNewRow(row, className + ".cs");
    // Compiled last, when the file is on disk and its row is an ordinary one.
    if (mainWindow)
        mainWindow->compileScripts();
    return true;
}

namespace
{
// Shared by both shader kinds, which differ in extension and writer. A free function cannot reach
// the private refuseNewRow and finishNewRow, so they come in as callbacks.
bool createShaderRow(AssetsWindow& window, TreeNode* row, const char* extension,
                     Ogre::HighLevelGpuProgramPtr (*writer)(const std::string&, const std::string&),
                     const std::function<void(const std::string&)>& refuse,
                     const std::function<void(const std::string&)>& finish)
{
    const std::string name = CodePageHelpers::utf8ToAcp(row->name);
    if (name.empty())
    {
        refuse("");
        return true;
    }
    std::string fault;
    // The extension comes with its dot, so "glow" becomes "glow.glslv".
    const std::string relative = checkedFileName(window, row, name + extension, fault);
    if (relative.empty())
    {
        refuse(fault);
        return true;
    }
    // The file on disk decides whether the creation worked, not the returned program; the pointer
    // is kept for the clean-up.
    Ogre::HighLevelGpuProgramPtr program = writer(name, folderOf(window, row));
    if (!FileSystemHelpers::fileExists(assetsPath + relative))
    {
        // A program without its file would stand in the way of a corrected name.
        if (program)
            Ogre::HighLevelGpuProgramManager::getSingleton().remove(program);
        refuse("Incorrect file name!");
        return true;
    }
    finish(name + extension);
    return true;
}
}

bool AssetsWindow::onNewVertexShaderNamed(TreeNode* row, const std::string&)
{
    return createShaderRow(
        *this, row, ".glslv", &AssetFileWriter::createVertexShader,
        [this](const std::string& message) { refuseNewRow(message); },
        [this, row](const std::string& fileName) { finishNewRow(row, fileName); });
}

bool AssetsWindow::onNewFragmentShaderNamed(TreeNode* row, const std::string&)
{
    return createShaderRow(
        *this, row, ".glslf", &AssetFileWriter::createFragmentShader,
        [this](const std::string& message) { refuseNewRow(message); },
        [this, row](const std::string& fileName) { finishNewRow(row, fileName); });
}

bool AssetsWindow::onNewCubemapNamed(TreeNode* row, const std::string&)
{
    const std::string name = CodePageHelpers::utf8ToAcp(row->name);
    if (name.empty())
    {
        refuseNewRow("");
        return true;
    }
    std::string fault;
    const std::string relative = checkedFileName(*this, row, name + ".cubemap", fault);
    if (relative.empty())
    {
        refuseNewRow(fault);
        return true;
    }
    CubemapPtr cubemap = AssetFileWriter::createCubemap(name, folderOf(*this, row));
    if (!FileSystemHelpers::fileExists(assetsPath + relative))
    {
        // As for shaders: a cubemap left registered without its file would keep the name taken for
        // the next try.
        if (cubemap)
            CubemapManager::getSingleton().remove(cubemap);
        refuseNewRow("Incorrect file name!");
        return true;
    }
    finishNewRow(row, name + ".cubemap");
    return true;
}

// The same course as for the other files; `kind` is the number bound in createMaterialNode and is
// passed on to the writer untouched.
bool AssetsWindow::onNewMaterialNamed(TreeNode* row, const std::string&, int kind)
{
    const std::string name = CodePageHelpers::utf8ToAcp(row->name);
    if (name.empty())
    {
        refuseNewRow("");
        return true;
    }
    std::string fault;
    const std::string relative = checkedFileName(*this, row, name + ".material", fault);
    if (relative.empty())
    {
        refuseNewRow(fault);
        return true;
    }
    Ogre::MaterialPtr material = AssetFileWriter::createMaterial(name, folderOf(*this, row), kind);
    if (!FileSystemHelpers::fileExists(assetsPath + relative))
    {
        // The material is taken back when its file was not written, so that its name is free
        // again.
        if (material)
            Ogre::MaterialManager::getSingleton().remove(material);
        refuseNewRow("Incorrect file name!");
        return true;
    }
    finishNewRow(row, name + ".material");
    return true;
}
