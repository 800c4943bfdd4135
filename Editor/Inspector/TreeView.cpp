/*
 * Holds the rows of one tree and finds them by alias, name and path, keeps the selection and the
 * filter, and packs a dragged row into a payload. Alias lookups go through a hash index that is
 * valid while `indexedChanges` equals `rowChanges`; what it cannot decide falls back to a
 * pre-order walk. Rows report their first link and their destruction, which update a current index
 * or leave a stale one for the next rebuild. Deferred actions and payloads keep ids and aliases
 * instead of pointers, and look them up again when used.
 */
#include "Editor/Inspector/TreeView.h"

#include "Editor/Inspector/TreeNode.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <utility>

TreeNode* TreeView::lastClickedNode = nullptr;

namespace
{
// Every live tree by `TreeView::id`: how deferred actions and payloads find their tree, or learn it is gone.
std::unordered_map<std::string, TreeView*>& liveTrees()
{
    static std::unordered_map<std::string, TreeView*> trees;
    return trees;
}

bool inSubtree(const TreeNode* row, const TreeNode* subtreeTop)
{
    return row && (row == subtreeTop || row->isChildOf(subtreeTop));
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Rows' places among their siblings, by row: open addressing in one array that grows by doubling, as the places of
// thousands of rows are asked for in one drop.
class RowPlaces
{
public:
    static constexpr size_t none = ~size_t(0);

    void add(const TreeNode* row, size_t place)
    {
        // At least half the slots stay free, so a probe in `find` or `insert` meets an empty one
        // and ends. The first row makes 64 slots and the 33rd makes 128, since (32 + 1) * 2 is
        // above 64.
        if ((count + 1) * 2 > slots.size())
            grow();
        insert(row, place);
    }
    size_t find(const TreeNode* row) const
    {
        if (slots.empty())
            return none;
        for (size_t at = slotOf(row); slots[at].first; at = (at + 1) & (slots.size() - 1))
            if (slots[at].first == row)
                return slots[at].second;
        return none;
    }

private:
    size_t slotOf(const TreeNode* row) const
    {
        // The size is a power of two, so the mask keeps the result within the array. Dividing by
        // the alignment drops the low address bits, which are zero for each row.
        return (reinterpret_cast<uintptr_t>(row) / alignof(TreeNode) * 0x9E3779B97F4A7C15ull >> 20) &
               (slots.size() - 1);
    }
    void insert(const TreeNode* row, size_t place)
    {
        size_t at = slotOf(row);
        while (slots[at].first && slots[at].first != row)
            at = (at + 1) & (slots.size() - 1);
        if (!slots[at].first)
            ++count;
        slots[at] = {row, place};
    }
    void grow()
    {
        std::vector<std::pair<const TreeNode*, size_t>> old(std::max<size_t>(64, slots.size() * 2));
        old.swap(slots);
        count = 0;
        for (const auto& [row, place] : old)
            if (row)
                insert(row, place);
    }
    std::vector<std::pair<const TreeNode*, size_t>> slots;
    size_t count = 0;
};

bool isInspectorRow(const TreeNode* row)
{
    return row->className == "Property" || row->className == "PropEditorHost";
}

// A hierarchy alias's place in the selection order: existing nodes by child-order index, greatest first, then
// aliases whose node is gone, all equivalent.
std::pair<int, int> hierarchyOrderKey(const std::string& alias)
{
    const Ogre::SceneNode* node = engine.sceneManager && !alias.empty() ? engine.sceneManager->getSceneNode(alias, false)
                                                                         : nullptr;
    if (!node)
        return {1, 0};
    // Pairs compare by their first number, then by the second: child indices 1 and 4 give {0, -1}
    // and {0, -4}, so 4 comes first, and a missing node's {1, 0} comes after both.
    const GameObject* object = asGameObject(node);
    return {0, object ? -object->childOrderIndex : 0};
}
}

TreeView::TreeView() : root(new TreeNode(this)), id(root->getUuid())
{
    root->alias = generateUuidString();
    liveTrees()[id] = this;
}

TreeView::~TreeView()
{
    // The id goes first, so deferred actions that still wait find no tree and do nothing.
    // `forgetRows` clears the shared `lastClickedNode` if it points into this tree. The rows are
    // deleted here in the body because each calls `rowDestroyed`, which needs the tree's members
    // still alive.
    liveTrees().erase(id);
    forgetRows(root);
    delete root;
}

TreeView* TreeView::findTree(const std::string& treeId)
{
    const auto found = liveTrees().find(treeId);
    return found == liveTrees().end() ? nullptr : found->second;
}

void TreeView::deferAction(std::function<void(TreeView& tree)> action) const
{
    // Captures the id, not `this`: the tree may be destroyed before the action runs, and then
    // nothing is called. Without a main window the action waits in the tree's own list.
    std::function<void()> guarded = [treeId = id, action = std::move(action)]()
    {
        if (TreeView* tree = findTree(treeId))
            action(*tree);
    };
    if (mainWindow)
        mainWindow->addDeferredAction(std::move(guarded));
    else
        deferredActions.push_back(std::move(guarded));
}

void TreeView::clear()
{
    lastClickedNode = nullptr;
    renameCandidate = dropSource = dropTarget = selectionAnchor = dragSource = scrollToNode = reorderLineNode = nullptr;
    // A row's destructor does not touch its parent's list, so the loop can run over
    // `root->children` while deleting; the list of dead pointers is emptied afterwards. The
    // selection and the filter text stay.
    for (TreeNode* child : root->children)
        delete child;
    root->children.clear();
    filteredNodes.clear();
    filteredSet.clear();
}

// Flattens the tree into a pre-order list whose rows the caller now owns. Each row loses its
// children, so deleting one destroys no other, but it keeps its `parent`. The alias index is not
// told: `unlinked` is what stops `indexedRow` from returning these rows while their entries
// remain.
std::vector<TreeNode*> TreeView::takeRows()
{
    std::vector<TreeNode*> rows;
    // Children are pushed in reverse because the last one pushed is taken first: of A and B, B
    // goes in first and A comes out first. The walks below rely on the same trick for pre-order.
    std::vector<TreeNode*> pending(root->children.rbegin(), root->children.rend());
    while (!pending.empty())
    {
        TreeNode* row = pending.back();
        pending.pop_back();
        rows.push_back(row);
        pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
        row->children.clear();
        row->unlinked = true;
    }
    root->children.clear();
    lastClickedNode = nullptr;
    renameCandidate = dropSource = dropTarget = selectionAnchor = dragSource = scrollToNode = reorderLineNode = nullptr;
    filteredNodes.clear();
    filteredSet.clear();
    return rows;
}

void TreeView::forgetRows(const TreeNode* row)
{
    for (TreeNode** reference : {&renameCandidate, &dropSource, &dropTarget, &selectionAnchor, &dragSource,
                                 &scrollToNode, &reorderLineNode, &lastClickedNode})
        if (inSubtree(*reference, row))
            *reference = nullptr;
}

void TreeView::deleteNode(TreeNode* row)
{
    if (row)
        deleteNodes({row});
}

void TreeView::deleteNodes(const std::vector<TreeNode*>& rows)
{
    // The root lives as long as the tree: deleting it empties the tree instead of leaving it without one.
    if (std::find(rows.begin(), rows.end(), root) != rows.end())
    {
        clear();
        return;
    }
    // Deleting a row destroys its subtree, so a row listed below another listed one must be left
    // out, or it would be deleted twice. With B below A, {B, A, B} leaves only A. The tops are
    // settled before the first deletion, since the test climbs `parent` pointers.
    const std::unordered_set<const TreeNode*> doomed(rows.begin(), rows.end());
    const auto belowAnother = [&doomed](const TreeNode* row)
    {
        for (const TreeNode* above = row->parent; above; above = above->parent)
            if (doomed.count(above))
                return true;
        return false;
    };
    std::vector<TreeNode*> tops;
    std::unordered_set<const TreeNode*> seen;
    for (TreeNode* row : rows)
        if (row && seen.insert(row).second && !belowAnother(row))
            tops.push_back(row);
    for (TreeNode* row : tops)
    {
        if (row->parent)
            row->parent->removeChild(row);
        forgetRows(row);
        delete row;
    }
    // The filter lists may still hold deleted rows, so they are built anew from the same text.
    setFilter(filter);
}

void TreeView::destroyTakenRows(const std::vector<TreeNode*>& rows)
{
    for (TreeNode* row : rows)
    {
        forgetRows(row);
        delete row;
    }
}

void TreeView::rowLinked(TreeNode* row)
{
    // Tested before the count goes up. An index that was current takes the one new row and stays
    // current; a stale one stays stale and is rebuilt as a whole at the next lookup. Lookups
    // between additions therefore need no walk of the whole tree.
    const bool current = indexedChanges == rowChanges;
    ++rowChanges;
    if (!current)
        return;
    if (!rowIndex.add(AliasIndex::hashOf(row->alias), row))
        sharedAliases.insert(row->alias);
    indexedChanges = rowChanges;
}

void TreeView::rowEditing(TreeNode* row, bool editing)
{
    editingRows.erase(std::remove(editingRows.begin(), editingRows.end(), row), editingRows.end());
    if (editing)
        editingRows.push_back(row);
}

void TreeView::rowDestroyed(TreeNode* row)
{
    if (row == activeRow)
        activeRow = nullptr;
    if (!editingRows.empty())
        rowEditing(row, false);
    const bool current = indexedChanges == rowChanges;
    ++rowChanges;
    if (!current)
        return;
    // An alias that other rows share stays one for the search.
    rowIndex.remove(row);
    indexedChanges = rowChanges;
}

size_t TreeView::AliasIndex::hashOf(std::string_view alias)
{
    return std::hash<std::string_view>()(alias);
}

TreeNode* TreeView::AliasIndex::find(size_t hash) const
{
    if (slots.empty())
        return nullptr;
    // At least half the slots are free, so the loop ends at an empty one if the hash is absent.
    // Only hashes are compared; `rowOfAlias` checks the alias itself.
    for (size_t at = home(hash); slots[at].row; at = next(at))
        if (slots[at].hash == hash)
            return slots[at].row;
    return nullptr;
}

bool TreeView::AliasIndex::add(size_t hash, TreeNode* row)
{
    if ((count + 1) * 2 > slots.size())
        grow();
    size_t at = home(hash);
    // One entry per hash: the first row keeps the slot. False tells the caller that another row
    // has it, whether through a shared alias or through two aliases of equal hash, and the caller
    // then lists the alias for the search.
    for (; slots[at].row; at = next(at))
        if (slots[at].hash == hash)
            return slots[at].row == row;
    slots[at] = {hash, row};
    row->aliasHash = hash;
    ++count;
    return true;
}

void TreeView::AliasIndex::remove(TreeNode* row)
{
    if (slots.empty())
        return;
    // The stored hash is used, not the alias, which may have changed since the row was added. For
    // a row without an entry the probe ends at a free slot and nothing is removed.
    size_t at = home(row->aliasHash);
    while (slots[at].row != row)
    {
        if (!slots[at].row)
            return;
        at = next(at);
    }
    // Later entries of the run move back into the gap, so that every search still meets its entry before a free
    // slot.
    for (size_t from = next(at); slots[from].row; from = next(from))
    {
        // Say slot 5 was freed. An entry in 6 whose home is 6 stays; one in 7 whose home is 5
        // moves to 5, and 7 becomes the gap. Across the end of the array, with the gap at 62, an
        // entry in 1 moves if its home is 61 but stays if it is 63 or 0.
        const size_t wanted = home(slots[from].hash);
        // Moves when the gap lies cyclically between the entry's home slot and where it stands.
        if ((from > at && (wanted <= at || wanted > from)) || (from < at && wanted <= at && wanted > from))
        {
            slots[at] = slots[from];
            at = from;
        }
    }
    slots[at] = {0, nullptr};
    --count;
}

void TreeView::AliasIndex::clear()
{
    std::fill(slots.begin(), slots.end(), Slot{0, nullptr});
    count = 0;
}

void TreeView::AliasIndex::grow()
{
    std::vector<Slot> old(std::max<size_t>(64, slots.size() * 2), Slot{0, nullptr});
    old.swap(slots);
    for (const Slot& slot : old)
        if (slot.row)
        {
            size_t at = home(slot.hash);
            while (slots[at].row)
                at = next(at);
            slots[at] = slot;
        }
}

void TreeView::refreshIndex() const
{
    if (indexedChanges == rowChanges)
        return;
    rowIndex.clear();
    sharedAliases.clear();
    // The walk is in pre-order, so of rows sharing an alias the first gets the index entry, and
    // the alias is listed as shared.
    std::vector<TreeNode*> pending{root};
    while (!pending.empty())
    {
        TreeNode* row = pending.back();
        pending.pop_back();
        if (!rowIndex.add(AliasIndex::hashOf(row->alias), row))
            sharedAliases.insert(row->alias);
        pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
    }
    indexedChanges = rowChanges;
}

// Three answers: a row, null when the index knows of none, and no value when only a search can
// decide.
std::optional<TreeNode*> TreeView::rowOfAlias(const std::string& alias) const
{
    refreshIndex();
    if (!sharedAliases.empty() && sharedAliases.count(alias))
        return std::nullopt;
    TreeNode* row = rowIndex.find(AliasIndex::hashOf(alias));
    if (!row)
        return nullptr;
    // Another alias of the same hash, or the row's alias changed since: the search tells.
    if (row->alias != alias)
        return std::nullopt;
    return row;
}

size_t TreeView::indexedRows() const
{
    refreshIndex();
    return rowIndex.size();
}

std::optional<TreeNode*> TreeView::indexedRow(const std::string& alias) const
{
    const std::optional<TreeNode*> row = rowOfAlias(alias);
    if (!row || !*row)
        return row;
    // A row taken out of the tree is left to the search.
    for (const TreeNode* current = *row; current != root; current = current->parent)
        if (!current || current->unlinked)
            return std::nullopt;
    return row;
}

TreeNode* TreeView::findNode(const std::string& key, bool byAlias, TreeNode* start, bool recursive) const
{
    if (!start)
        return nullptr;
    // A null row from the index is a final answer; only an empty optional goes on to the search.
    if (byAlias && recursive && start == root && indexByAlias)
        if (const std::optional<TreeNode*> row = indexedRow(key))
            return *row;
    const auto matches = [&](const TreeNode* row) { return (byAlias ? row->alias : row->name) == key; };
    // This form looks at the direct children only and leaves out `start`; the recursive search
    // below tests `start` too.
    if (!recursive)
    {
        for (TreeNode* child : start->children)
            if (matches(child))
                return child;
        return nullptr;
    }
    // Pre-order with an explicit stack: deep trees must not exhaust the call stack.
    std::vector<TreeNode*> pending{start};
    while (!pending.empty())
    {
        TreeNode* row = pending.back();
        pending.pop_back();
        if (matches(row))
            return row;
        pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
    }
    return nullptr;
}

std::unordered_map<std::string, TreeNode*> TreeView::findRowsByAlias(const std::vector<std::string>& aliases) const
{
    std::unordered_map<std::string, TreeNode*> found;
    if (indexByAlias)
    {
        for (const std::string& alias : aliases)
            if (TreeNode* row = getNodeByAlias(alias, root, true))
                found.emplace(alias, row);
        return found;
    }
    std::unordered_set<std::string> wanted(aliases.begin(), aliases.end());
    std::vector<TreeNode*> pending{root};
    while (!pending.empty() && !wanted.empty())
    {
        TreeNode* row = pending.back();
        pending.pop_back();
        // `erase` returns 1 only the first time, so the first row in pre-order wins, and the walk
        // stops once each wanted alias was met. Aliases without a row are absent from the result.
        if (wanted.erase(row->alias))
            found.emplace(row->alias, row);
        pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
    }
    return found;
}

TreeNode* TreeView::getNodeByName(const std::string& key, TreeNode* start, bool recursive) const
{
    return findNode(key, false, start, recursive);
}

TreeNode* TreeView::getNodeByAlias(const std::string& key, TreeNode* start, bool recursive) const
{
    return findNode(key, true, start, recursive);
}

TreeNode* TreeView::getNodeByPath(const std::string& path, TreeNode* start) const
{
    if (!start)
        return nullptr;
    // Starts with one empty name, and each separator adds another: "A/B" gives {A, B}, and an
    // empty path gives one empty name. `start` itself is not part of the path.
    std::vector<std::string> names(1);
    for (char c : path)
        if (c == '/' || c == '\\')
            names.emplace_back();
        else
            names.back() += c;

    TreeNode* current = start;
    for (const std::string& step : names)
    {
        const std::vector<TreeNode*>* candidates = &current->children;
        // A host row's path goes on in the inspector it shows, so the next step is looked up among
        // that tree's top-level rows, not among the host's own children.
        if (current->className == "PropEditorHost")
            if (const TreeView* hosted = current->getHostedTree())
                candidates = &hosted->root->children;
        const auto found = std::find_if(candidates->begin(), candidates->end(),
                                        [&](const TreeNode* row) { return row->name == step; });
        if (found == candidates->end())
            return nullptr;
        current = *found;
    }
    return current;
}

std::string TreeView::getNodePath(const TreeNode* row) const
{
    std::vector<const std::string*> names;
    for (const TreeNode* current = row; current;)
    {
        // The step up from a top-level inspector row goes to its host row in the outer tree, so a
        // "Color" row shown by the host row "Material" gives "Material/Color". A row with nothing
        // above it, such as the root, adds no name.
        const TreeNode* above = current->parent;
        if (above && above == current->tree->root && isInspectorRow(current))
            if (const TreeNode* host = current->getHostRow())
                above = host;
        if (!above)
            break;
        names.push_back(&current->name);
        current = above;
    }
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += (name == names.rbegin() ? "" : "/") + **name;
    return path;
}

void TreeView::selectNodes(std::vector<std::string> aliases, bool notify, void* userData)
{
    // Set before the callback, which may read it; aliases without a row stay in it.
    selection = aliases;
    const auto showRow = [this](TreeNode* row)
    {
        if (row == root || !row->parent)
            return;
        if (row->parent != root)
            row->parent->expanded = true;
        expandAncestors(row->parent);
    };
    if (indexByAlias)
    {
        // Straight from the index: collecting the rows in a map first cost as much again.
        for (const std::string& alias : selection)
            if (TreeNode* row = getNodeByAlias(alias, root, true))
                showRow(row);
    }
    else
        for (const auto& [alias, row] : findRowsByAlias(selection))
            showRow(row);
    if (notify && selectCallback)
        selectCallback(std::move(aliases), userData);
}

void TreeView::setSelectCallback(SelectCallback callback)
{
    selectCallback = callback;
}

void TreeView::setFilter(std::string text)
{
    filter = std::move(text);
    filteredNodes.clear();
    filteredSet.clear();
    // Every row passes an empty filter: no list of them is kept.
    if (filter.empty())
        return;
    const std::string wanted = lowerCase(filter);
    std::vector<TreeNode*> pending(root->children.rbegin(), root->children.rend());
    while (!pending.empty())
    {
        TreeNode* row = pending.back();
        pending.pop_back();
        if (lowerCase(row->name).find(wanted) != std::string::npos)
        {
            // Ancestors first (the parent, then upwards), so a shown row never lacks the rows above it.
            for (TreeNode* above = row->parent; above && above != root; above = above->parent)
                if (filteredSet.insert(above).second)
                    filteredNodes.push_back(above);
            if (filteredSet.insert(row).second)
                filteredNodes.push_back(row);
        }
        pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
    }
}

bool TreeView::passesFilter(const TreeNode* row) const
{
    return filter.empty() || filteredSet.count(row) != 0;
}

std::map<std::string, bool> TreeView::getExpandedStates() const
{
    std::map<std::string, bool> states;
    std::vector<const TreeNode*> pending(root->children.rbegin(), root->children.rend());
    while (!pending.empty())
    {
        const TreeNode* row = pending.back();
        pending.pop_back();
        states[row->alias] = row->expanded;
        pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
    }
    return states;
}

void TreeView::setExpandedStates(const std::map<std::string, bool>& states)
{
    // One walk over the rows rather than one search per saved state: a rebuild of a large tree with its groups
    // open stays linear. As with `getNodeByAlias`, only the first row in pre-order takes an alias's state.
    std::unordered_set<std::string> applied;
    std::vector<TreeNode*> pending{root};
    while (!pending.empty())
    {
        TreeNode* row = pending.back();
        pending.pop_back();
        const auto state = states.find(row->alias);
        if (state != states.end() && applied.insert(row->alias).second)
            row->expanded = state->second;
        pending.insert(pending.end(), row->children.rbegin(), row->children.rend());
    }
}

void TreeView::expandAncestors(TreeNode* row)
{
    if (!row)
        return;
    for (TreeNode* above = row->parent; above && above != root; above = above->parent)
        above->expanded = true;
}

bool TreeView::selectionLess(const std::string& a, const std::string& b) const
{
    if (name == "Hierarchy")
        return hierarchyOrderKey(a) < hierarchyOrderKey(b);
    // Assets sort by alias in descending order. For other trees no alias comes before another, so
    // the stable sort leaves the selection as it was.
    if (name == "Assets")
        return a > b;
    return false;
}

void TreeView::sortSelection()
{
    if (name == "Hierarchy")
    {
        // One lookup per alias rather than one per comparison.
        std::vector<std::pair<std::pair<int, int>, std::string>> keyed;
        keyed.reserve(selection.size());
        // `std::move` is only a cast here: the key is computed from the alias before
        // `emplace_back` takes the string away.
        for (std::string& alias : selection)
            keyed.emplace_back(hierarchyOrderKey(alias), std::move(alias));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            selection[i] = std::move(keyed[i].second);
        return;
    }
    std::stable_sort(selection.begin(), selection.end(),
                     [this](const std::string& a, const std::string& b) { return selectionLess(a, b); });
}

std::vector<std::string> TreeView::inRowOrder(const std::vector<std::string>& aliases) const
{
    if (indexByAlias)
        if (std::optional<std::vector<std::string>> ordered = inRowOrderByIndex(aliases))
            return std::move(*ordered);
    // Without a usable index one walk orders them: {C, X, A, C} over the rows A, B, C gives {A, C,
    // C, X}. Repeated aliases stay together, and those without a row follow in the given order.
    // The walk stops once all are placed.
    std::vector<std::string> ordered;
    std::vector<bool> placed(aliases.size(), false);
    std::unordered_map<std::string, std::vector<size_t>> wanted;
    for (size_t i = 0; i < aliases.size(); ++i)
        wanted[aliases[i]].push_back(i);
    std::vector<const TreeNode*> pending{root};
    while (!pending.empty() && ordered.size() < aliases.size())
    {
        const TreeNode* row = pending.back();
        pending.pop_back();
        auto found = row != root ? wanted.find(row->alias) : wanted.end();
        if (found != wanted.end())
        {
            for (size_t i : found->second)
                if (!placed[i])
                {
                    placed[i] = true;
                    ordered.push_back(aliases[i]);
                }
            wanted.erase(found);
        }
        for (auto child = row->children.rbegin(); child != row->children.rend(); ++child)
            pending.push_back(*child);
    }
    for (size_t i = 0; i < aliases.size(); ++i)
        if (!placed[i])
            ordered.push_back(aliases[i]);
    return ordered;
}

std::optional<std::vector<std::string>> TreeView::inRowOrderByIndex(const std::vector<std::string>& aliases) const
{
    const std::optional<std::vector<size_t>> order = rowOrderByIndex(aliases);
    if (!order)
        return std::nullopt;
    std::vector<std::string> ordered;
    ordered.reserve(aliases.size());
    for (size_t given : *order)
        ordered.push_back(aliases[given]);
    return ordered;
}

std::optional<std::vector<size_t>> TreeView::rowOrderByIndex(const std::vector<std::string>& aliases,
                                                             std::vector<TreeNode*>* rows) const
{
    // Each row's place is its path of sibling positions from the top: sorting those orders the rows as a walk of
    // the whole tree would, while only the parents of the rows are looked through. The paths share one array.
    RowPlaces positions;
    const auto positionOf = [&positions](const TreeNode* row)
    {
        // The first question about a row records the places of its siblings too, so a parent with
        // thousands of the wanted rows is gone through once.
        size_t place = positions.find(row);
        if (place == RowPlaces::none)
        {
            const std::vector<TreeNode*>& siblings = row->parent->children;
            for (size_t i = 0; i < siblings.size(); ++i)
                positions.add(siblings[i], i);
            place = positions.find(row);
        }
        return place;
    };
    // The second child of the first top-level row has the path {0, 1}, its parent {0} and the next
    // top-level row {1}. Compared number by number, with a path before its own extensions, they
    // sort as {0}, {0, 1}, {1}: a parent before its children, as in the walk.
    std::vector<size_t> paths;
    std::vector<std::pair<size_t, size_t>> spans; // of each alias in `paths`; empty without a row: those follow
    spans.reserve(aliases.size());
    if (rows)
        rows->assign(aliases.size(), nullptr);
    // The rows found last time stand while no row came or went and each still has its alias; a move changes
    // only the places, which are read again below.
    bool known = orderedRowsChanges == rowChanges && orderedRows.size() == aliases.size();
    for (size_t i = 0; known && i < aliases.size(); ++i)
        known = orderedRows[i]->alias == aliases[i];
    if (!known)
    {
        orderedRows.clear();
        // Marks the list as invalid, so that a return halfway through the loop cannot leave a
        // part-filled one for a later call to use.
        orderedRowsChanges = ~uint64_t(0);
    }
    for (size_t i = 0; i < aliases.size(); ++i)
    {
        // A row just looked up was checked by `indexedRow`, so the loop below starts at the root
        // and ends at once. A kept row has its way up to the root checked again, since
        // `removeChild` does not raise `rowChanges`.
        std::optional<TreeNode*> row = known ? std::optional<TreeNode*>(orderedRows[i]) : indexedRow(aliases[i]);
        // A row taken out of the tree since is left to the walk, as `indexedRow` leaves it.
        for (const TreeNode* at = known ? *row : root; at != root; at = at->parent)
            if (!at || at->unlinked)
            {
                row = std::nullopt;
                break;
            }
        // A shared alias or a row out of the tree: only the walk can tell.
        if (!row)
            return std::nullopt;
        const size_t begin = paths.size();
        if (*row && *row != root)
        {
            for (const TreeNode* at = *row; at != root; at = at->parent)
                paths.push_back(positionOf(at));
            std::reverse(paths.begin() + long(begin), paths.end());
            if (rows)
                (*rows)[i] = *row;
        }
        spans.emplace_back(begin, paths.size());
        if (!known)
            orderedRows.push_back(*row);
    }
    // Only rows that all exist are kept: a kept one is compared by its alias next time.
    if (!known && std::find(orderedRows.begin(), orderedRows.end(), nullptr) == orderedRows.end())
        orderedRowsChanges = rowChanges;
    std::vector<size_t> order(aliases.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     {
                         const auto [aBegin, aEnd] = spans[a];
                         const auto [bBegin, bEnd] = spans[b];
                         // An empty path means no row, or the root: such aliases sort last and,
                         // being equal to each other, keep the given order.
                         if (aBegin == aEnd || bBegin == bEnd)
                             return aBegin != aEnd && bBegin == bEnd;
                         return std::lexicographical_compare(paths.begin() + long(aBegin), paths.begin() + long(aEnd),
                                                             paths.begin() + long(bBegin), paths.begin() + long(bEnd));
                     });
    return order;
}

TreeNode* TreeView::DragPayload::findRow() const
{
    // Looked up at the moment of use, so a tree or row deleted during the drag gives null.
    TreeView* tree = findTree(treeId);
    return tree ? tree->getNodeByAlias(alias, tree->root, true) : nullptr;
}

void TreeView::setDragPayload(const TreeNode* row)
{
    // Each field is closed by a zero character, in the order in which `readDragPayload` fills a
    // `DragPayload`, so both functions must change together. ImGui copies the bytes, so the local
    // string may go. A top-level row has an empty parent alias.
    std::string data;
    const auto add = [&data](const std::string& field)
    {
        data += field;
        data += '\0';
    };
    add(row->tree ? row->tree->id : std::string());
    add(row->tree ? row->tree->name : std::string());
    add(row->alias);
    add(row->name);
    add(row->dragFormat);
    add(row->parent && row->tree && row->parent != row->tree->root ? row->parent->alias : std::string());
    add(row->getPath());
    ImGui::SetDragDropPayload("DND_TreeView", data.data(), data.size());
}

std::optional<TreeView::DragPayload> TreeView::readDragPayload(const ImGuiPayload* payload)
{
    if (!payload || !payload->IsDataType("DND_TreeView") || !payload->Data || payload->DataSize <= 0)
        return std::nullopt;
    const char* bytes = static_cast<const char*>(payload->Data);
    const std::string data(bytes, bytes + payload->DataSize);
    std::vector<std::string> fields;
    size_t begin = 0;
    // Each round takes one field and moves `begin` behind its zero: "ab" and an empty field occupy
    // four bytes and leave `begin` at 4.
    for (size_t end; (end = data.find('\0', begin)) != std::string::npos; begin = end + 1)
        fields.push_back(data.substr(begin, end - begin));
    // Another number of fields, or bytes left after the last zero, reject the whole payload.
    if (fields.size() != 7 || begin != data.size())
        return std::nullopt;
    return DragPayload{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
}
