#include "Editor/Assets/AssetsWindow.h"

#include "Editor/Inspector/ImGuiWidgets.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Project/SolutionGenerator.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/ChildProcess.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_set>

AssetsWindow* assetsWindow = nullptr;
AssetsWindow* AssetsWindow::instance = nullptr;
const std::vector<std::string> imageExtensions = AssetsWindow::getImageExtensions();

const std::vector<std::string> AssetsWindow::folderDropKinds = {"*.", "::SceneNode"};

namespace
{
// The engine's cache lives in the assets folder but holds no assets; only the top-level folder of that name.
bool isEngineCache(const std::string& path)
{
    return path == "Cache" || path.compare(0, 6, "Cache/") == 0;
}

bool isFolderOnDisk(const std::string& path)
{
    try
    {
        return FileSystemHelpers::isDirectory(path);
    }
    catch (const std::exception&)
    {
        return false; // refused access: shown as a file
    }
}

// The sort key of a row: its name in lower case, byte by byte; std::string compares bytes as unsigned.
std::string sortKey(const TreeNode* row)
{
    std::string key = row->name;
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : path)
    {
        if (c == '/' || c == '\\')
        {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        }
        else
            name += c;
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}
}

AssetsWindow::AssetsWindow() : treeView(std::make_unique<TreeView>())
{
    instance = this;
    treeView->name = "Assets";
    treeView->windowDrop = true;
    // Rows stand for files: a row moved without its file would show what is not on disk, so rows move only
    // through the file operations.
    treeView->allowMove = false;
    treeView->multiSelect = true;
    treeView->allowReorder = false;
    treeView->setSelectCallback(&AssetsWindow::onAssetsSelected);
    treeView->onEndUpdate = [this]() { onTreeEndUpdate(); };
    treeView->root->setSupportedFormats(folderDropKinds);
    treeView->root->setOnDropCallback([this](TreeNode* target, TreeNode* dragged) { onNodeDropped(target, dragged); });
}

AssetsWindow::~AssetsWindow()
{
    treeView.reset();
    if (instance == this)
        instance = nullptr;
}

void AssetsWindow::init()
{
    addIcon = EditorIcons::load("Icons/Toolbar/add.png");
    addFolderIcon = EditorIcons::load("Icons/Toolbar/add_folder.png");
    clearIcon = EditorIcons::load("Icons/Hierarchy/close.png");
    // Nothing draws yet: the first fill is sorted at once rather than after a frame.
    addRows({});
    sortTree(treeView->root);
}

void AssetsWindow::releaseTextures()
{
    newNode = nullptr;
    nodesToDelete.clear();
    treeView->clear();
    addIcon.reset();
    addFolderIcon.reset();
    clearIcon.reset();
}

void AssetsWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Assets", &visible, ImGuiWindowFlags_NoCollapse))
    {
        updateToolbar();
        ImGui::BeginChild("##AssetsVS", ImVec2(0, 0), false, 0);
        treeView->update();
        ImGui::EndChild();
        treeView->updateDragDrop();

        if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
            mouseDragging = true;
        const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
        // The window's own hover test leaves out the tree's child region, whose empty space the tree handles.
        if (ImGui::IsWindowHovered() && released && !mouseDragging && !ImGui::IsAnyItemHovered())
            treeView->selectNodes({}, true, nullptr);
        if (released)
            mouseDragging = false;
    }
    ImGui::End();
}

void AssetsWindow::updateToolbar()
{
    // The add button's Create popup is filled by the create menu; the popup opens on a release over the button.
    ImGui::ImageButtonWithID(EditorIcons::textureId(addIcon), ImVec2(16, 16), 1);
    createMenu(false, nullptr);
    ImGui::SameLine();
    if (ImGui::ImageButtonWithID(EditorIcons::textureId(addFolderIcon), ImVec2(16, 16), 3))
        createFolderNode(nullptr);
    ImGui::SameLine();
    // The box leaves room for its clear button, which the narrow docked window would otherwise cut off.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(-(15 + 2 * style.FramePadding.x + style.ItemSpacing.x));
    ImGui::TreeFilterBox("##AssetsFilter", *treeView, EditorIcons::textureId(clearIcon));
    ImGui::Separator();
}

TreeNode* AssetsWindow::addRow(TreeNode* parent, const std::string& name, bool folder)
{
    auto* row = new TreeNode(treeView.get());
    row->name = CodePageHelpers::acpToUtf8(name);
    row->alias = generateUuidString();
    const std::string extension = FileSystemHelpers::getExtension(name);
    row->icon = getIconByExtension(folder ? std::string() : extension);
    row->draggable = true;
    row->dragFormat = extension;
    row->setOnDoubleClickCallback([this](TreeNode* clicked) { openAsset(clicked); });
    row->setCustomPopupMenuCallback([this](TreeNode* clicked) { createMenu(true, clicked); });
    row->customPopupMenuPosition = 0;
    giveRowHandlers(row, folder);
    parent->addChild(row);
    return row;
}

void AssetsWindow::giveRowHandlers(TreeNode* row, bool folder)
{
    row->setOnEndEditCallback([this](TreeNode* renamed, std::string oldName) { return onNodeRenamed(renamed, oldName); });
    row->setPopupMenu({"Rename", "Delete", "Show in File Manager"},
                      [this](TreeNode* clicked, int index) { onNodeMenu(clicked, index); });
    if (folder)
    {
        row->setSupportedFormats(folderDropKinds);
        row->setOnDropCallback([this](TreeNode* target, TreeNode* dragged) { onNodeDropped(target, dragged); });
    }
}

std::vector<std::string> AssetsWindow::addNewFiles(const std::vector<std::string>& skip)
{
    std::vector<std::string> found = addRows(skip);
    sortTreeDeferred();
    return found;
}

std::vector<std::string> AssetsWindow::addRows(const std::vector<std::string>& skip)
{
    std::vector<std::string> found;
    std::unordered_set<std::string> folders;
    const auto relative = [](const std::string& path) {
        std::string text = FileSystemHelpers::removeSubstring(path, assetsPath);
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        return text;
    };
    if (isFolderOnDisk(assetsPath))
        FileSystemHelpers::listFiles(
            assetsPath, true,
            [&](const std::string& folder) {
                const std::string path = relative(folder);
                if (path.empty() || isEngineCache(path))
                    return;
                found.push_back(path);
                folders.insert(path);
            },
            [&](const std::string& folder, const std::string& name) {
                const std::string path = relative(folder + name);
                // What a killed save left behind is no asset.
                if (isEngineCache(path) || FileSystemHelpers::isTemporaryFile(name))
                    return;
                found.push_back(path);
            });

    std::vector<std::string> wanted = found;
    for (const std::string& path : skip)
    {
        const auto at = std::find(wanted.begin(), wanted.end(), path);
        if (at != wanted.end())
            wanted.erase(at);
    }
    // Rows by path of the current parent, so that a folder's many files cost one lookup each.
    std::map<std::string, TreeNode*> rowsByPath;
    const auto rowOf = [&](const std::string& path) -> TreeNode* {
        const auto known = rowsByPath.find(path);
        if (known != rowsByPath.end())
            return known->second;
        TreeNode* row = treeView->getNodeByPath(CodePageHelpers::acpToUtf8(path), treeView->root);
        rowsByPath[path] = row;
        return row;
    };
    for (const std::string& path : wanted)
    {
        if (rowOf(path))
            continue;
        TreeNode* current = treeView->root;
        std::string walked;
        const std::vector<std::string> names = splitPath(path);
        for (std::size_t index = 0; index < names.size(); ++index)
        {
            walked += (walked.empty() ? "" : "/") + names[index];
            TreeNode* row = rowOf(walked);
            if (!row)
            {
                const bool folder = folders.count(walked) > 0 || (index + 1 < names.size());
                row = addRow(current, names[index], folder);
                rowsByPath[walked] = row;
            }
            current = row;
        }
    }
    return found;
}

void AssetsWindow::sortTree(TreeNode* row)
{
    if (!row)
        return;
    struct Keyed
    {
        std::string key;
        TreeNode* row;
    };
    std::vector<Keyed> folders, files;
    for (TreeNode* child : row->children)
    {
        const bool folder = isFolderOnDisk(assetsPath + assetPathOf(child));
        (folder ? folders : files).push_back({sortKey(child), child});
    }
    const auto byKey = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
    std::stable_sort(folders.begin(), folders.end(), byKey);
    std::stable_sort(files.begin(), files.end(), byKey);
    row->children.clear();
    for (const Keyed& child : folders)
        row->children.push_back(child.row);
    for (const Keyed& child : files)
        row->children.push_back(child.row);
    for (TreeNode* child : row->children)
        sortTree(child);
}

void AssetsWindow::sortTreeDeferred()
{
    // The tree is not re-ordered while it draws; a window destroyed by then is skipped.
    treeView->deferAction([this](TreeView& tree) { sortTree(tree.root); });
}

void AssetsWindow::onTreeEndUpdate()
{
    if (reloadRequested)
    {
        reloadRequested = false;
        busy = false;
        reloadFiles();
    }
    if (discardNewNode)
    {
        discardNewNode = false;
        if (newNode)
            treeView->deleteNode(newNode);
        newNode = nullptr;
    }
    if (!nodesToDelete.empty())
    {
        std::vector<TreeNode*> rows;
        rows.swap(nodesToDelete);
        for (TreeNode* row : rows)
        {
            if (row == newNode)
                newNode = nullptr;
            treeView->deleteNode(row);
        }
    }
}

Ogre::TexturePtr AssetsWindow::getIconByExtension(const std::string& extension)
{
    static const std::map<std::string, const char*> icons = [] {
        std::map<std::string, const char*> table = {
            {"", "Icons/Assets/folder.png"},      {"mesh", "Icons/Assets/mesh.png"},
            {"fbx", "Icons/Assets/mesh.png"},     {"material", "Icons/Assets/material.png"},
            {"scene", "Icons/Assets/scene.png"},  {"glslv", "Icons/Assets/vertex.png"},
            {"glslf", "Icons/Assets/fragment.png"}, {"cubemap", "Icons/Assets/cubemap.png"},
            {"cs", "Icons/Assets/cs.png"},        {"ogg", "Icons/Assets/sound.png"},
            {"wav", "Icons/Assets/sound.png"},    {"ttf", "Icons/Assets/font.png"},
            {"otf", "Icons/Assets/font.png"},     {"prefab", "Icons/Assets/prefab.png"},
            {"txt", "Icons/Assets/text.png"}};
        for (const std::string& image : getImageExtensions())
            table[image] = "Icons/Assets/texture.png";
        return table;
    }();
    const auto found = icons.find(extension);
    return EditorIcons::load(found == icons.end() ? "Icons/Assets/file.png" : found->second);
}

std::vector<std::string> AssetsWindow::getImageExtensions()
{
    return {"jpg", "png", "jpeg", "bmp", "psd", "tga", "gif", "pic", "ppm", "pgm", "hdr", "dds"};
}

void AssetsWindow::focusOnFile(const std::string& path)
{
    TreeNode* row = treeView->getNodeByPath(CodePageHelpers::acpToUtf8(path), treeView->root);
    if (!row || row == treeView->root)
        return;
    treeView->selectNodes({row->alias}, false, nullptr);
    treeView->scrollToNode = row;
}

std::string AssetsWindow::assetPathOf(const TreeNode* row) const
{
    return CodePageHelpers::utf8ToAcp(treeView->getNodePath(row));
}

void AssetsWindow::getNodePaths(TreeNode* row, std::vector<std::string>& paths)
{
    if (!row)
        return;
    const std::string path = assetPathOf(row);
    if (!path.empty())
        paths.push_back(path);
    for (TreeNode* child : row->children)
        getNodePaths(child, paths);
}

void AssetsWindow::openAsset(TreeNode* row)
{
    if (!row)
        return;
    const std::string path = assetPathOf(row);
    const std::string extension = FileSystemHelpers::getExtension(path);
    if (extension == "scene")
    {
        if (mainWindow)
            mainWindow->requestOpenScene(assetsPath + path);
        return;
    }
    if (extension != "cs")
        return;
    updateSolution({});
    // The script's path is one argument of its own: no shell ever reads it.
    std::string output;
    const Platform::ChildProcess::Result result = Platform::ChildProcess::run(
        scriptOpener, {assetsPath + path}, [&output](const std::string& line) { output += (output.empty() ? "" : " ") + line; },
        std::string(), std::chrono::milliseconds(10000));
    std::string failure;
    if (!result.started || result.timedOut)
        failure = result.error;
    else if (result.exitCode != 0)
        failure = "'" + scriptOpener + "' ended with exit code " + std::to_string(result.exitCode) +
                  (output.empty() ? std::string() : ": " + output);
    if (!failure.empty() && consoleWindow)
        consoleWindow->log("The script " + path + " cannot be opened: " + failure, ConsoleWindow::Error);
}

void AssetsWindow::updateSolution(std::vector<std::string> paths)
{
    if (paths.empty())
        getNodePaths(treeView->root, paths);
    SolutionGenerator generator;
    if (!generator.generate(projectPath + "Project/", projectName, SolutionGenerator::sourceIncludes(paths)) &&
        consoleWindow)
        consoleWindow->log("The C# solution is not written: the project name \"" + projectName +
                               "\" cannot be a file name",
                           ConsoleWindow::Error);
}

void AssetsWindow::clearSelection()
{
    treeView->selectNodes({}, false, nullptr);
}
