#include "Editor/Inspector/HierarchyWindow.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/ImGuiWidgets.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/NodeOrder.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"
#include "Engine/Services/Engine.h"

#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <queue>
#include <unordered_map>
#include <unordered_set>

HierarchyWindow* hierarchyWindow = nullptr;

namespace
{
// The user data of selections the hierarchy makes itself, so that the shell does not mirror them back.
int hierarchyOrigin = 0;

const std::array<float, 4> prefabColor = {0.41f, 0.69f, 0.90f, 1.0f};
const std::array<float, 4> missingPrefabColor = {1.0f, 0.2f, 0.2f, 1.0f};
constexpr float inactiveAlpha = 0.5f;

// OGRE's lookup throws for a missing name; an alias that names no node any more is simply skipped.
Ogre::SceneNode* findSceneNode(const std::string& name)
{
    if (!engine.sceneManager || name.empty())
        return nullptr;
    return engine.sceneManager->getSceneNode(name, false); // one search of the names, not two
}

bool getsRow(const Ogre::SceneNode* node)
{
    return node && !node->getName().empty() && !Engine::isEditorObject(node) && node->numAttachedObjects() > 0;
}

const char* iconFile(Ogre::SceneNode* node)
{
    const std::string& type = node->getAttachedObject(0)->getMovableType();
    static const std::pair<const char*, const char*> icons[] = {
        {"Entity", "Icons/Hierarchy/entity.png"},
        {"Light", "Icons/Hierarchy/light.png"},
        {"Empty", "Icons/Hierarchy/empty.png"},
        {"Camera", "Icons/Hierarchy/camera.png"},
        {"UICanvas", "Icons/Hierarchy/canvas.png"},
        {"UIImage", "Icons/Hierarchy/image.png"},
        {"UIText", "Icons/Hierarchy/text.png"},
        {"UIButton", "Icons/Hierarchy/button.png"},
        {"ParticleSystem", "Icons/Hierarchy/particles.png"},
    };
    for (const auto& [movableType, file] : icons)
        if (type == movableType)
            return file;
    return nullptr;
}

std::array<float, 4> rowColor(const GameObject* object)
{
    std::array<float, 4> color = {1, 1, 1, 1};
    if (!object)
        return color;
    if (!object->prefabGuid.empty() || !object->prefabPath.empty())
    {
        std::string path = object->prefabGuid.empty() ? std::string() : ResourceMap::getPathByGuid(object->prefabGuid);
        if (path.empty())
            path = object->prefabPath;
        color = FileSystemHelpers::fileExists(assetsPath + path) ? prefabColor : missingPrefabColor;
    }
    if (!object->active)
        color[3] = inactiveAlpha;
    return color;
}

// Plain ASCII, the common case, reads the same in both code pages; the conversion is the cost of a rebuild.
bool plainAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0; });
}

std::string toUtf8(const std::string& text)
{
    return plainAscii(text) ? text : CodePageHelpers::acpToUtf8(text);
}

// A node's row alias: its unique name in UTF-8.
std::string aliasOf(const std::string& nodeName)
{
    return plainAscii(nodeName) ? nodeName : CodePageHelpers::acpToUtf8(nodeName);
}

// The name of a row's node.
std::string nodeNameOf(const std::string& alias)
{
    return plainAscii(alias) ? alias : CodePageHelpers::utf8ToAcp(alias);
}

// The node of a row's alias; a plain ASCII alias is the name itself and is not copied.
Ogre::SceneNode* nodeOfAlias(const std::string& alias)
{
    return findSceneNode(plainAscii(alias) ? alias : CodePageHelpers::utf8ToAcp(alias));
}

// How far below the root the node stands: -1 when it is not in the scene or stands below an editor object, whose
// subtree has no rows.
int depthBelow(const Ogre::Node* node, const Ogre::Node* root)
{
    int depth = 0;
    for (; node && node != root; node = node->getParent(), ++depth)
        if (Engine::isEditorObject(static_cast<const Ogre::SceneNode*>(node)))
            return -1;
    return node ? depth : -1;
}

// What a node's row shows: its object's alias, else its name.
const std::string& shownName(const Ogre::SceneNode* node, const GameObject* object)
{
    return object ? object->getAlias() : node->getName();
}

// Every row of the window does the same on a drop, a rename and its popup: the row only says which row it is.
class HierarchyRow final : public TreeNode
{
public:
    HierarchyRow(TreeView* tree, HierarchyWindow* window) : TreeNode(tree), window(window)
    {
        draggable = true;
        dragFormat = "::SceneNode";
        onDrop = [window](TreeNode* target, TreeNode* dropped) { window->onRowDropped(target, dropped); };
        onEndEdit = [window](TreeNode* edited, std::string oldName)
        { return window->onRowNameEdited(edited, oldName); };
    }

    const std::vector<std::string>& popupEntries() const override
    {
        static const std::vector<std::string> entries = {"Rename", "Delete"};
        return entries;
    }
    void choosePopupEntry(int index) override { window->onPopupMenuItem(this, index); }
    const std::vector<std::string>& dropFormats() const override
    {
        static const std::vector<std::string> formats = {"::SceneNode"};
        return formats;
    }

private:
    HierarchyWindow* window;
};

// Keeps a world scale through a change of parent, component by component; a zero parent scale allows none.
Ogre::Vector3 scaleUnderNewParent(const Ogre::Vector3& local, const Ogre::Vector3& oldParent,
                                  const Ogre::Vector3& newParent)
{
    Ogre::Vector3 scale = local;
    for (int axis = 0; axis < 3; ++axis)
        if (newParent[axis] != 0)
            scale[axis] = local[axis] * oldParent[axis] / newParent[axis];
    return scale;
}
}

HierarchyWindow::HierarchyWindow() : treeView(new TreeView())
{
    treeView->name = "Hierarchy";
    treeView->indexByAlias = true;
    treeView->allowMove = true;
    treeView->windowDrop = true;
    treeView->allowReorder = true;
    treeView->selectCallback = &HierarchyWindow::onTreeSelectionChanged;
    treeView->onReorder = [this](TreeNode* row, int index) { onRowReordered(row, index); };
    treeView->root->setSupportedFormats({"*.", "::SceneNode"});
    treeView->root->setOnDropCallback([this](TreeNode* target, TreeNode* dropped) { onRowDropped(target, dropped); });
}

HierarchyWindow::~HierarchyWindow() = default;

void HierarchyWindow::init()
{
    addIcon = EditorIcons::load("Icons/Toolbar/add.png");
    closeIcon = EditorIcons::load("Icons/Hierarchy/close.png");
}

void HierarchyWindow::releaseIcons()
{
    treeView->clear();
    checkedRevision = ~uint64_t(0);
    addIcon.reset();
    closeIcon.reset();
}

TreeNode* HierarchyWindow::addRow(Ogre::SceneNode* node, TreeNode* parent)
{
    // Editor objects are left out by the caller, with their subtrees.
    const std::string& name = node->getName();
    if (name.empty() || node->numAttachedObjects() == 0)
        return nullptr;
    const bool ascii = plainAscii(name);
    const std::string converted = ascii ? std::string() : CodePageHelpers::acpToUtf8(name);
    const std::string& alias = ascii ? name : converted;
    // A row taken out for this rebuild that still has its node is linked again.
    TreeNode* kept = nullptr;
    if (const std::optional<TreeNode*> indexed = treeView->rowOfAlias(alias);
        indexed && *indexed && (*indexed)->unlinked)
        kept = *indexed;
    else if (const auto byAlias = keptRows.empty() ? keptRows.end() : keptRows.find(alias); byAlias != keptRows.end())
    {
        kept = byAlias->second;
        keptRows.erase(byAlias);
    }
    if (kept && kept->unlinked)
    {
        showNode(kept, node);
        parent->addChild(kept);
        return kept;
    }
    TreeNode* row = makeRow(node, alias);
    row->expanded = !reopened.empty() && reopened.count(row->alias) != 0;
    parent->addChild(row);
    return row;
}

TreeNode* HierarchyWindow::makeRow(Ogre::SceneNode* node, const std::string& alias)
{
    TreeNode* row = new HierarchyRow(treeView.get(), this);
    row->alias = alias;
    const GameObject* object = asGameObject(node);
    row->name = toUtf8(shownName(node, object));
    row->icon = rowIcon(node);
    row->color = rowColor(object);
    return row;
}

void HierarchyWindow::showNode(TreeNode* row, Ogre::SceneNode* node)
{
    // The name only when it differs: converting it is most of the cost.
    const GameObject* object = asGameObject(node);
    if (const std::string& shown = shownName(node, object); row->name != shown)
        row->name = toUtf8(shown);
    row->icon = rowIcon(node);
    row->color = rowColor(object);
}

Ogre::TexturePtr HierarchyWindow::rowIcon(Ogre::SceneNode* node)
{
    // Objects of one kind mostly share their type's text: the last one's icon is taken without comparing.
    const std::string& type = node->getAttachedObject(0)->getMovableType();
    if (&type == lastIconType)
        return lastIcon;
    const char* file = iconFile(node);
    Ogre::TexturePtr icon;
    if (file)
    {
        // Each icon once per rebuild rather than once per row.
        auto cached =
            std::find_if(rowIcons.begin(), rowIcons.end(), [file](const auto& icon) { return icon.first == file; });
        if (cached == rowIcons.end())
            cached = rowIcons.insert(rowIcons.end(), {file, EditorIcons::load(file)});
        icon = cached->second;
    }
    lastIconType = &type;
    lastIcon = icon;
    return icon;
}

void HierarchyWindow::forgetIcons()
{
    rowIcons.clear();
    lastIconType = nullptr;
    lastIcon.reset();
}

void HierarchyWindow::addSubtree(Ogre::SceneNode* node)
{
    // Depth first as the scene graph orders its children; editor objects are skipped with their subtrees. The
    // parent row is carried along rather than looked up, so a rebuild costs the same for every row.
    std::vector<std::pair<Ogre::SceneNode*, TreeNode*>> pending;
    for (auto child = node->getChildren().rbegin(); child != node->getChildren().rend(); ++child)
        pending.emplace_back(static_cast<Ogre::SceneNode*>(*child), treeView->root);
    while (!pending.empty())
    {
        const auto [current, parentRow] = pending.back();
        pending.pop_back();
        if (Engine::isEditorObject(current))
            continue;
        TreeNode* row = addRow(current, parentRow);
        for (auto child = current->getChildren().rbegin(); child != current->getChildren().rend(); ++child)
            pending.emplace_back(static_cast<Ogre::SceneNode*>(*child), row ? row : treeView->root);
    }
}

void HierarchyWindow::refresh()
{
    // The rows of nodes that are still there are linked again where the scene now has them, keeping their open
    // state: making tens of thousands of rows anew is most of a rebuild. The alias index finds them, taken out as
    // they are. A row being renamed is made anew, as are rows of new nodes; an alias names one row, node names
    // being unique, and of rows that share one only the first in order is kept.
    TreeView& tree = *treeView;
    tree.indexedRows(); // the index made current while the rows are still in the tree
    std::vector<TreeNode*> taken = tree.takeRows();
    for (TreeNode*& row : taken)
    {
        if (!row->editing)
        {
            if (const std::optional<TreeNode*> indexed = tree.rowOfAlias(row->alias); indexed && *indexed == row)
                continue;
            // One the index leaves to the search is kept by its alias here.
            if (keptRows.emplace(row->alias, row).second)
                continue;
        }
        if (row->expanded)
            reopened.insert(row->alias);
        delete row;
        row = nullptr;
    }
    if (engine.sceneManager)
        addSubtree(engine.sceneManager->getRootSceneNode());
    // Taken rows not linked again lost their nodes.
    for (TreeNode* row : taken)
        if (row && row->unlinked)
            delete row;
    keptRows.clear();
    reopened.clear();
    forgetIcons();
    tree.setFilter(tree.filter);
}

bool HierarchyWindow::followChanges(const std::vector<std::string>& names)
{
    TreeView& tree = *treeView;
    // Following a change costs some times what comparing a row does: past a share of the rows, comparing them all
    // is cheaper (a drop of thousands of rows, which the tree has moved already).
    constexpr size_t rowsPerChange = 16;
    if (!engine.sceneManager || (names.size() > 64 && names.size() * rowsPerChange > tree.indexedRows()))
        return false;
    Ogre::SceneNode* sceneRoot = engine.sceneManager->getRootSceneNode();
    // The rows whose children to make again, shallowest first: a parent settles before its children, so a row
    // moved down the tree is never linked below a row that still hangs below it.
    using Queued = std::pair<int, TreeNode*>;
    std::priority_queue<Queued, std::vector<Queued>, std::greater<Queued>> pending;
    std::unordered_set<TreeNode*> queued;
    const auto queue = [&](TreeNode* row, int depth)
    {
        if (queued.insert(row).second)
            pending.emplace(depth, row);
    };
    // The row and node of each change, checked before any row is touched. Many changed nodes share a parent: what
    // is found for a parent is kept.
    std::vector<std::pair<TreeNode*, Ogre::SceneNode*>> shown;
    std::unordered_map<const TreeNode*, int> parentRowDepths;
    std::unordered_map<const Ogre::Node*, std::pair<TreeNode*, int>> rowsAbove; // by parent node
    for (const std::string& name : names)
    {
        const std::optional<TreeNode*> row = tree.rowOfAlias(aliasOf(name));
        if (!row || (*row && (*row)->unlinked))
            return false;
        Ogre::SceneNode* node = findSceneNode(name);
        const int depth = node ? depthBelow(node, sceneRoot) : -1;
        const bool hasRow = depth >= 0 && getsRow(node);
        // Rows below a node that lost its row or left the scene would need a search for where they stood.
        if (node && !hasRow && node->numChildren() > 0 && !Engine::isEditorObject(node))
            return false;
        if (*row)
        {
            TreeNode* parent = (*row)->parent;
            auto known = parentRowDepths.find(parent);
            if (known == parentRowDepths.end())
            {
                const Ogre::SceneNode* parentNode =
                    parent == tree.root ? sceneRoot : findSceneNode(nodeNameOf(parent->alias));
                known = parentRowDepths.emplace(parent, parentNode ? depthBelow(parentNode, sceneRoot) : -1).first;
            }
            if (known->second >= 0)
                queue(parent, known->second);
            if (hasRow)
                shown.emplace_back(*row, node);
        }
        if (depth < 0)
            continue;
        // The closest node above with a row takes the node's row, or the top level when none has one.
        auto above = rowsAbove.find(node->getParent());
        if (above == rowsAbove.end())
        {
            std::pair<TreeNode*, int> found{tree.root, 0};
            int steps = 0;
            for (Ogre::Node* up = node->getParent(); up != sceneRoot; up = up->getParent())
            {
                ++steps;
                const std::optional<TreeNode*> upRow = tree.rowOfAlias(aliasOf(up->getName()));
                if (!upRow)
                    return false;
                if (*upRow && !(*upRow)->unlinked && getsRow(static_cast<Ogre::SceneNode*>(up)))
                {
                    found = {*upRow, depth - steps};
                    break;
                }
            }
            above = rowsAbove.emplace(node->getParent(), found).first;
        }
        queue(above->second.first, above->second.second);
    }

    std::vector<TreeNode*> takenOut;
    bool whole = true;
    while (!pending.empty() && whole)
    {
        const auto [depth, row] = pending.top();
        pending.pop();
        Ogre::SceneNode* node = row == tree.root ? sceneRoot : findSceneNode(nodeNameOf(row->alias));
        // A row that lost its node, its place or its link goes with its parent's rows.
        if (!node || (row != tree.root && (row->unlinked || !getsRow(node) || depthBelow(node, sceneRoot) < 0)))
            continue;
        // The rows the scene gives below this one: its node's children in order, looking through nodes without a row.
        std::vector<TreeNode*> rows;
        std::vector<Ogre::Node*> walk(node->getChildren().rbegin(), node->getChildren().rend());
        while (!walk.empty() && whole)
        {
            auto* child = static_cast<Ogre::SceneNode*>(walk.back());
            walk.pop_back();
            if (Engine::isEditorObject(child))
                continue;
            if (!getsRow(child))
            {
                walk.insert(walk.end(), child->getChildren().rbegin(), child->getChildren().rend());
                continue;
            }
            const std::string alias = aliasOf(child->getName());
            const std::optional<TreeNode*> found = tree.rowOfAlias(alias);
            TreeNode* childRow = found ? *found : nullptr;
            if (!found || childRow == row || (childRow && row->isChildOf(childRow)))
                whole = false;
            else if (!childRow)
            {
                childRow = makeRow(child, alias);
                queue(childRow, depth + 1);
            }
            rows.push_back(childRow);
        }
        if (!whole)
        {
            for (TreeNode* child : rows)
                if (child && !child->parent)
                    delete child;
            break;
        }
        for (TreeNode* child : row->children)
            child->unlinked = true;
        std::vector<TreeNode*> former;
        former.swap(row->children);
        for (TreeNode* child : rows)
        {
            if (child->parent && child->parent != row && !child->unlinked)
                child->parent->removeChild(child);
            row->addChild(child);
        }
        for (TreeNode* child : former)
            if (child->unlinked)
                takenOut.push_back(child);
    }

    if (whole)
        for (const auto& [row, node] : shown)
            showNode(row, node);
    forgetIcons();
    // Rows taken out and not linked again lost their nodes; each once, as a row can be taken out twice.
    std::unordered_set<TreeNode*> doomed;
    std::vector<TreeNode*> gone;
    for (TreeNode* row : takenOut)
        if (row->unlinked && doomed.insert(row).second)
            gone.push_back(row);
    tree.destroyTakenRows(gone);
    if (!whole)
    {
        refresh();
        return true;
    }
    if (!tree.filter.empty())
        tree.setFilter(tree.filter);
    return true;
}

bool HierarchyWindow::rowsMatchScene()
{
    if (!engine.sceneManager)
        return treeView->root->children.empty();
    // Walks the scene as `refresh` would and checks the rows on the way: a node's row must come next among the
    // children of the closest ancestor that has a row (the top level when none has).
    struct Level
    {
        TreeNode* row;
        size_t next;     // the next child of `row` to meet
        bool sharesRoot; // a node without a row: its children count on as the root's
    };
    size_t rootNext = 0;
    std::vector<Level> levels{{treeView->root, 0, true}};
    const auto nextOf = [&rootNext](Level& level) -> size_t& { return level.sharesRoot ? rootNext : level.next; };
    const auto complete = [](const Level& level)
    { return level.sharesRoot || level.next == level.row->children.size(); };
    std::vector<std::pair<Ogre::SceneNode*, size_t>> pending; // node, index of its parent's level
    const auto pushChildren = [&pending](Ogre::SceneNode* node, size_t level)
    {
        for (auto child = node->getChildren().rbegin(); child != node->getChildren().rend(); ++child)
            pending.emplace_back(static_cast<Ogre::SceneNode*>(*child), level);
    };
    pushChildren(engine.sceneManager->getRootSceneNode(), 0);
    while (!pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        for (; levels.size() > depth + 1; levels.pop_back())
            if (!complete(levels.back()))
                return false;
        Level& level = levels.back();
        size_t& next = nextOf(level);
        TreeNode* expected = next < level.row->children.size() ? level.row->children[next] : nullptr;
        // A node that is the next row's is a user's node with a row while it has an object: the common case needs
        // no further test.
        if (!expected || expected->alias != node->getName() || node->numAttachedObjects() == 0)
        {
            if (Engine::isEditorObject(node))
                continue;
            if (getsRow(node))
                return false;
            levels.push_back({treeView->root, 0, true});
            pushChildren(node, levels.size() - 1);
            continue;
        }
        ++next;
        TreeNode* row = expected;
        if (!row->editing)
        {
            // Names and the inactive alpha change without a change of structure.
            const GameObject* object = asGameObject(node);
            const std::string& alias = object ? object->getAlias() : node->getName();
            if (row->name != alias)
                row->name = CodePageHelpers::acpToUtf8(alias);
            if (object)
                row->color[3] = object->active ? 1.0f : inactiveAlpha;
        }
        levels.push_back({row, 0, false});
        pushChildren(node, levels.size() - 1);
    }
    for (; !levels.empty(); levels.pop_back())
        if (!complete(levels.back()))
            return false;
    return rootNext == treeView->root->children.size();
}

void HierarchyWindow::followScene()
{
    // The scene's shape log counts every change of the user's nodes that the rows show: without one, the rows
    // still match and the walk is saved.
    const uint64_t revision = SceneShapeLog::userRevision(engine.sceneManager);
    if (revision == checkedRevision)
        return;
    // A gizmo drag parks the dragged nodes below its own root until the release; keep their rows meanwhile.
    if (Ogre::SceneNode* gizmoRoot = findSceneNode("SelectionRoot_gizmo"))
        for (Ogre::Node* child : gizmoRoot->getChildren())
            if (!Engine::isEditorObject(static_cast<Ogre::SceneNode*>(child)))
                return;
    // A node's change is logged a few times over (made, given its object, named, placed): past several logged
    // changes per row the rows are compared rather than followed.
    const std::optional<std::vector<std::string>> changes = SceneShapeLog::takeUserChanges(
        engine.sceneManager, checkedRevision, std::max<size_t>(1024, treeView->indexedRows() / 2));
    checkedRevision = revision;
    if (changes && followChanges(*changes))
        return;
    ++wholeSceneChecks;
    if (!rowsMatchScene())
        refresh();
}

void HierarchyWindow::update()
{
    if (!visible)
        return;
    followScene();
    if (ImGui::Begin("Hierarchy", &visible, ImGuiWindowFlags_NoCollapse))
    {
        updateToolbar();
        ImGui::BeginChild("##HierarchyVS", ImVec2(0, 0), false, 0);
        treeView->update();
        ImGui::EndChild();
        treeView->updateDragDrop();

        if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
            dragging = true;
        const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows) && released && !dragging &&
            !ImGui::IsAnyItemHovered() && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows))
            treeView->selectNodes({}, true, nullptr);
        if (released)
            dragging = false;
    }
    ImGui::End();
}

void HierarchyWindow::updateToolbar()
{
    if (ImGui::ImageButtonWithID(EditorIcons::textureId(addIcon), ImVec2(16, 16), 1))
        ImGui::OpenPopup("add_object_popup");
    if (ImGui::BeginPopupContextItem("add_object_popup", ImGuiPopupFlags_MouseButtonLeft))
    {
        if (mainWindow)
            mainWindow->createObjectMenu();
        ImGui::EndPopup();
    }

    ImGui::SameLine();
    ImGui::TreeFilterBox("##HierarchyFilter", *treeView, EditorIcons::textureId(closeIcon));
    ImGui::Separator();
}

void HierarchyWindow::notifySelectionChanged()
{
    if (selectionManager && selectionManager->onSelectionChanged)
        selectionManager->onSelectionChanged(selectionManager->selection, nullptr);
}

void HierarchyWindow::onTreeSelectionChanged(std::vector<std::string> aliases, void* userData)
{
    std::vector<Ogre::SceneNode*> nodes;
    for (const std::string& alias : aliases)
        if (Ogre::SceneNode* node = nodeOfAlias(alias))
            nodes.push_back(node);
    if (!userData && selectionManager)
    {
        if (nodes.empty())
            selectionManager->clearSelection();
        selectionManager->selectObjects(nodes, &hierarchyOrigin, true, true);
    }
    if (assetsWindow)
        assetsWindow->clearSelection();
}

void HierarchyWindow::onRowDropped(TreeNode* target, TreeNode* dropped)
{
    if (!target || !dropped || dropped->tree != treeView.get())
        return;
    const std::vector<std::string>& saved = treeView->savedSelection;
    const bool wasSelected = std::find(saved.begin(), saved.end(), dropped->alias) != saved.end();
    if (!wasSelected)
        reparentNodes(target, {dropped->alias});
    // The drag keeps the saved selection in the tree's own order: the same rows, which the tree then moves and
    // finds faster in the order it has just looked them up in.
    else if (treeView->selection.size() == saved.size())
        reparentNodes(target, treeView->selection);
    else
        reparentNodes(target, saved);
}

void HierarchyWindow::reparentNodes(TreeNode* target, const std::vector<std::string>& aliases)
{
    if (!engine.sceneManager || !target)
        return;
    Ogre::SceneNode* targetNode = target == treeView->root ? engine.sceneManager->getRootSceneNode()
                                                           : findSceneNode(CodePageHelpers::utf8ToAcp(target->alias));
    if (!targetNode)
        return;
    bool moved = false;
    // The nodes left behind keep their order: each old parent's children are put back in order once at the end,
    // rather than the later siblings taken out and added again for every node that leaves (a drop of thousands).
    std::vector<std::pair<Ogre::Node*, std::vector<Ogre::Node*>>> leftParents;
    std::unordered_set<const Ogre::Node*> leftParentsSeen;
    for (const std::string& alias : treeView->inRowOrder(aliases))
    {
        Ogre::SceneNode* node = nodeOfAlias(alias);
        if (!node || node == targetNode || node->getParent() == targetNode)
            continue;
        bool underItself = false;
        for (const Ogre::Node* above = targetNode->getParent(); above && !underItself; above = above->getParent())
            underItself = above == node;
        if (underItself)
            continue;

        Ogre::Node* oldParent = node->getParent();
        const Ogre::Vector3 position = node->_getDerivedPosition();
        const Ogre::Quaternion orientation = node->_getDerivedOrientation();
        const Ogre::Vector3 scale =
            scaleUnderNewParent(node->getScale(), oldParent ? oldParent->_getDerivedScale() : Ogre::Vector3::UNIT_SCALE,
                                targetNode->_getDerivedScale());
        if (oldParent)
        {
            if (leftParentsSeen.insert(oldParent).second)
                leftParents.emplace_back(oldParent, std::vector<Ogre::Node*>(oldParent->getChildren().begin(),
                                                                             oldParent->getChildren().end()));
            oldParent->removeChild(node);
        }
        targetNode->addChild(node);
        // A parent flattened to 0 on an axis has no local place for the node's world one: the node keeps its own.
        const Ogre::Vector3 targetScale = targetNode->_getDerivedScale();
        if (targetScale.x != 0 && targetScale.y != 0 && targetScale.z != 0)
        {
            node->_setDerivedPosition(position);
            node->setScale(scale);
            node->_setDerivedOrientation(orientation);
        }
        moved = true;
    }
    for (const auto& [parent, before] : leftParents)
    {
        std::vector<Ogre::Node*> staying;
        for (Ogre::Node* child : before)
            if (child->getParent() == parent)
                staying.push_back(child);
        const Ogre::Node::ChildNodeMap& now = parent->getChildren();
        if (std::equal(staying.begin(), staying.end(), now.begin(), now.end()))
            continue;
        parent->removeAllChildren();
        for (Ogre::Node* child : staying)
            parent->addChild(child);
    }
    if (!moved)
        return;
    markSceneModified();
    treeView->deferAction(
        [this](TreeView& tree)
        {
            engine.updateNodeIndices();
            // The inspector shows the new transforms a turn later: with thousands of nodes dropped, the turn of the
            // drop has its moves and the renumbering already, and the panel for them all would double it.
            tree.deferAction(
                [this](TreeView&)
                {
                    if (selectionManager && !selectionManager->getSelectedObjects().empty())
                        notifySelectionChanged();
                });
        });
}

void HierarchyWindow::onRowReordered(TreeNode* row, int index)
{
    Ogre::SceneNode* node = row ? findSceneNode(CodePageHelpers::utf8ToAcp(row->alias)) : nullptr;
    Ogre::Node* parent = node ? node->getParent() : nullptr;
    if (parent && row->parent)
    {
        // The row's index counts rows only; the node goes right after the node of the row before it, so that
        // editor objects and nodes without a row keep their places.
        const std::vector<TreeNode*>& siblings = row->parent->children;
        size_t position = 0;
        Ogre::SceneNode* before = index > 0 && size_t(index) <= siblings.size()
                                      ? findSceneNode(CodePageHelpers::utf8ToAcp(siblings[size_t(index) - 1]->alias))
                                      : nullptr;
        Ogre::SceneNode* after = size_t(index) + 1 < siblings.size()
                                     ? findSceneNode(CodePageHelpers::utf8ToAcp(siblings[size_t(index) + 1]->alias))
                                     : nullptr;
        NodeOrder::detach(node);
        if (before && before->getParent() == parent)
            position = NodeOrder::positionAmongSiblings(before) + 1;
        else if (after && after->getParent() == parent)
            position = NodeOrder::positionAmongSiblings(after);
        else
            position = index > 0 ? parent->numChildren() : 0;
        NodeOrder::insertChildAt(parent, node, position);
        markSceneModified();
    }
    treeView->deferAction([](TreeView&) { engine.updateNodeIndices(); });
}

void HierarchyWindow::onPopupMenuItem(TreeNode* row, int item)
{
    if (item == 0)
    {
        if (treeView->selection.size() <= 1)
            row->setEditMode(true, false);
        return;
    }
    if (item != 1)
        return;
    std::vector<std::string> aliases = treeView->selection;
    if (aliases.empty())
        aliases.push_back(row->alias);
    treeView->deferAction([this, aliases](TreeView&) { deleteNodes(aliases); });
    treeView->selection.clear();
}

void HierarchyWindow::deleteNodes(const std::vector<std::string>& aliases)
{
    // The selection lets go first: it must never name a destroyed node.
    if (selectionManager)
        selectionManager->clearSelection();
    // The rows all at once: the filter is applied again once, not once per row.
    std::vector<TreeNode*> rows;
    for (const std::string& alias : aliases)
        if (TreeNode* row = treeView->getNodeByAlias(alias, treeView->root, true); row && row != treeView->root)
            rows.push_back(row);
    treeView->deleteNodes(rows);
    bool deleted = false;
    for (const std::string& alias : aliases)
        if (Ogre::SceneNode* node = nodeOfAlias(alias))
        {
            engine.destroySceneNode(node);
            deleted = true;
        }
    notifySelectionChanged();
    if (!engine.sceneManager)
        return;
    engine.updateNodeIndices();
    refreshAllLightShadows();
    if (deleted)
        markSceneModified();
}

bool HierarchyWindow::onRowNameEdited(TreeNode* row, const std::string& oldName)
{
    (void)oldName;
    if (row->name.empty())
        return false;
    Ogre::SceneNode* node = findSceneNode(CodePageHelpers::utf8ToAcp(row->alias));
    GameObject* object = node ? asGameObject(node) : nullptr;
    if (!object)
        return true;
    const std::string alias = CodePageHelpers::utf8ToAcp(row->name);
    if (object->getAlias() != alias)
    {
        object->setAlias(alias);
        markSceneModified();
    }
    notifySelectionChanged();
    return true;
}
