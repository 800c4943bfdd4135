/*
 * Implements a tree row's ownership of its subtree, its part in drag and drop, its popup and its
 * in-place rename. A row tells its tree when it is first linked, gets a new alias, starts or ends
 * a rename or is destroyed, so that the tree can keep its alias index and row references true.
 * `update` draws the widgets behind the label and, during a rename, the text field, whose keys and
 * clicks end it through `setEditMode`. The end-edit callback runs later as a deferred action,
 * which can still take the new name back.
 */
#include "Editor/Inspector/TreeNode.h"

#include "Editor/Inspector/TreeView.h"
#include "Engine/Core/CodePageHelpers.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <random>
#include <utility>

std::string generateUuidString()
{
    // Seeded once per thread from the system's entropy: Boost's default generator asks the system for every UUID,
    // which a tree of many rows cannot afford. Rows need unique names, not secrets.
    thread_local std::mt19937 engine = []
    {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy()};
        return std::mt19937(seed);
    }();
    // The generator draws from `engine` by reference; both are thread-local and `engine` is
    // declared first, so it outlives the generator.
    thread_local boost::uuids::basic_random_generator<std::mt19937> generator{engine};
    return boost::uuids::to_string(generator());
}

TreeNode::TreeNode(TreeView* tree) : tree(tree) {}

const std::string& TreeNode::getUuid() const
{
    if (uuid.empty())
        uuid = generateUuidString();
    return uuid;
}

void TreeNode::choosePopupEntry(int index)
{
    if (onPopupItem)
        onPopupItem(this, index);
}

void TreeNode::acceptDrop(TreeNode* dropped)
{
    if (onDrop)
        onDrop(this, dropped);
}

void TreeNode::pressPopupButton()
{
    if (onPopupButton)
        onPopupButton(this);
}

TreeNode::~TreeNode()
{
    // The tree hears of it first, while the row's hash is still there to find its index entry by.
    // Children are deleted without being unlinked, so nothing changes `children` during the loop;
    // each then reports itself in the same way.
    if (tree)
        tree->rowDestroyed(this);
    userData.reset();
    for (TreeNode* child : children)
        delete child;
}

void TreeNode::addChild(TreeNode* child)
{
    // A row linked for the first time is new to the alias index; a moved one keeps its entry.
    const bool firstLink = !child->parent;
    children.push_back(child);
    child->parent = this;
    child->unlinked = false;
    if (firstLink && child->tree)
        child->tree->rowLinked(child);
    // With parent and child of different trees, `rowLinked` has counted the change only in the
    // child's tree; this tree's index must go stale too.
    if (firstLink && tree && tree != child->tree)
        ++tree->rowChanges;
}

void TreeNode::removeChild(TreeNode* child)
{
    const auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end())
    {
        children.erase(found);
        // The `parent` pointer stays, so this flag is how an index lookup tells that the row has
        // left the tree.
        child->unlinked = true;
    }
}

bool TreeNode::isChildOf(const TreeNode* other) const
{
    for (const TreeNode* above = parent; above; above = above->parent)
        if (above == other)
            return true;
    return false;
}

std::string TreeNode::getPath() const
{
    return tree ? tree->getNodePath(this) : std::string();
}

void TreeNode::setNameWithNewAlias(const std::string& newName)
{
    name = newName;
    alias = generateUuidString();
    // The index still holds the row under its old alias; the raised count makes the next lookup
    // rebuild it.
    if (tree)
        ++tree->rowChanges;
}

void TreeNode::collectVisibleRows(std::vector<TreeNode*>& out) const
{
    for (TreeNode* child : children)
    {
        out.push_back(child);
        if (child->expanded)
            child->collectVisibleRows(out);
    }
}

void TreeNode::setPopupMenu(std::vector<std::string> items, std::function<void(TreeNode*, int)> callback)
{
    popupItems = std::move(items);
    onPopupItem = std::move(callback);
}

void TreeNode::setOnDropCallback(std::function<void(TreeNode*, TreeNode*)> callback)
{
    onDrop = std::move(callback);
}

void TreeNode::setSupportedFormats(std::vector<std::string> formats)
{
    supportedFormats = std::move(formats);
}

void TreeNode::setOnEndEditCallback(std::function<bool(TreeNode*, std::string)> callback)
{
    onEndEdit = std::move(callback);
}

void TreeNode::setOnDoubleClickCallback(std::function<void(TreeNode*)> callback)
{
    onDoubleClick = std::move(callback);
}

void TreeNode::setCustomPopupMenuCallback(std::function<void(TreeNode*)> callback)
{
    customPopupMenu = std::move(callback);
}

void TreeNode::setPopupButtonText(std::string text)
{
    popupButtonText = std::move(text);
}

void TreeNode::setPopupButtonCallback(std::function<void(TreeNode*)> callback)
{
    onPopupButton = std::move(callback);
}

bool TreeNode::acceptsDrop(const std::string& format, const TreeView* sourceTree) const
{
    return acceptsDrop(format, sourceTree, sourceTree ? sourceTree->name : std::string());
}

bool TreeNode::acceptsDrop(const std::string& format, const TreeView* sourceTree,
                           const std::string& sourceTreeName) const
{
    const std::vector<std::string>& supportedFormats = dropFormats();
    if (supportedFormats.empty())
        return false;
    // With {"::Asset", "Mesh"}, a row of the tree named "Assets" is accepted whatever its format,
    // and a row of another tree only if its format is "Mesh".
    if (supportedFormats.front() == "*." && sourceTree && sourceTree == tree)
        return true;
    if (supportedFormats.front() == "::Asset" && sourceTreeName == "Assets")
        return true;
    return std::find(supportedFormats.begin(), supportedFormats.end(), format) != supportedFormats.end();
}

void TreeNode::setEditMode(bool startEditing, bool cancel)
{
    if (!editable)
        return;
    if (startEditing)
    {
        // A second start (a click into the field counts as a slow second click) must not take the rename
        // layout for the row's own.
        if (editing)
            return;
        editing = true;
        if (tree)
            tree->rowEditing(this, true);
        // The row's own layout is saved for the end of the rename, which puts it back. Typing goes
        // to `editName`, so a cancel leaves `name` as it was.
        savedFlags = treeNodeFlags;
        savedFullRow = fullRow;
        editName = name;
        treeNodeFlags = ImGuiTreeNodeFlags_AllowItemOverlap;
        fullRow = false;
        return;
    }

    editing = false;
    if (tree)
        tree->rowEditing(this, false);
    treeNodeFlags = savedFlags;
    fullRow = savedFullRow;
    // The new name is in place before the callback runs. Renaming "Box" to "Crate" sets `name` to
    // "Crate" now; the deferred callback gets "Box" as the old name, and a false result puts "Box"
    // back. Without a callback or a tree the new name simply stands.
    const std::string oldName = name;
    if (!cancel && editName != name)
        name = editName;
    if (!onEndEdit || !tree)
        return;
    // The row may be gone when the action runs (a rebuild, a deletion): it is found again by its alias.
    const std::string rowAlias = alias;
    tree->deferAction(
        [rowAlias, oldName](TreeView& owner)
        {
            TreeNode* row = owner.getNodeByAlias(rowAlias, owner.root, true);
            if (!row || !row->onEndEdit)
                return;
            if (!row->onEndEdit(row, CodePageHelpers::utf8ToAcp(oldName)))
                row->name = oldName;
        });
}

void TreeNode::update(bool opened)
{
    (void)opened;
    const std::vector<std::string>& popupItems = popupEntries();
    if (!popupItems.empty())
    {
        const std::string popupId = alias + "_popup";
        if (showPopupButton)
        {
            ImGui::SameLine();
            if (ImGui::Button(popupButtonText.c_str(), ImVec2(0, 19)))
            {
                ImGui::OpenPopup(popupId.c_str());
                pressPopupButton();
            }
        }
        // Without a button the context popup hangs on the last item drawn, so nothing may be drawn
        // between the row's item and this call.
        const bool open = showPopupButton ? ImGui::BeginPopup(popupId.c_str())
                                          : ImGui::BeginPopupContextItem(popupId.c_str(), popupMouseButton);
        if (open)
        {
            if (customPopupMenuPosition == 0 && customPopupMenu)
                customPopupMenu(this);
            // Separators take no index: in {"Add", "-", "Delete"}, "Delete" is reported as 1.
            int index = 0;
            for (const std::string& item : popupItems)
            {
                if (item == "-")
                {
                    ImGui::Separator();
                    continue;
                }
                ImGui::PushID(index);
                if (ImGui::Selectable(item.c_str(), index == selectedPopupItem))
                    choosePopupEntry(index);
                ImGui::PopID();
                ++index;
            }
            if (customPopupMenuPosition == 1 && customPopupMenu)
                customPopupMenu(this);
            ImGui::EndPopup();
        }
    }
    else if (showPopupButton)
    {
        ImGui::SameLine();
        if (ImGui::Button(popupButtonText.c_str(), ImVec2(0, 19)))
            pressPopupButton();
    }

    if (!editing)
        return;
    ImGui::SameLine();
    // Focus goes to the next widget, so this must stay right before the text field.
    ImGui::SetKeyboardFocusHere();
    const std::string fieldId = "##" + alias + "_edit";
    ImGui::InputText(fieldId.c_str(), &editName);
    // Read at once, as it refers to the last item drawn. A click outside the field ends the rename
    // and keeps the text, as Enter does; Escape is tested first and discards it.
    const bool fieldHovered = ImGui::IsItemHovered();
    if (ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        setEditMode(false, true);
    else if (ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Enter)))
        setEditMode(false, false);
    else if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !fieldHovered)
        setEditMode(false, false);
}
