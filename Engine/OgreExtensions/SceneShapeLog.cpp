#include "Engine/OgreExtensions/SceneShapeLog.h"

#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <unordered_set>

namespace SceneShapeLog
{
namespace
{
// Past this many fresh nodes (a scene being loaded or pasted) the numbering walks the scene anyway.
constexpr size_t freshLimit = 64;
// Past this many places of change (a drop of thousands of nodes) the numbering walks the scene anyway: logging
// them would cost more than the walk saves.
constexpr size_t startLimit = 4096;
// Past this many changes of the user's nodes since the hierarchy last looked, it rebuilds its rows instead.
constexpr size_t userChangeLimit = 65536;

struct Log
{
    // Atomic because nodes of other scenes, which may live on other threads, compare their creator with it.
    std::atomic<Ogre::SceneManager*> scene{nullptr};
    bool numbered = false; // `lastCounter` holds for `scene`
    bool hadWidgets = false;
    bool wholeWalk = true; // a change since then that only a walk of the whole scene numbers right
    int lastCounter = -1;
    std::vector<GameObject*> fresh;
    // Once the changes are not all at the end of the walk: nodes from which on the walk may have changed (every
    // node before one of them keeps its numbers), instead of `fresh`.
    bool fromStarts = false;
    std::unordered_set<GameObject*> starts;
    // The node whose leaving was just logged: OGRE's taking out tells it a second time, once it is no longer
    // among its parent's children.
    const GameObject* justLeft = nullptr;
    uint64_t userRevision = 0;
    // The user's nodes changed after `userChangesFrom`, while `recordingUserChanges`, each listed once: a node
    // carries the round that listed it and its slot (`GameObject::shapeLogRound`), which goes null when it is
    // destroyed, its name then kept. Names are taken only when asked for, as a selection makes thousands of nodes.
    std::vector<GameObject*> changedNodes;
    size_t emptiedSlots = 0;
    std::vector<std::string> destroyedNames;
    uint64_t round = 1; // never 0, which no node was listed in
    uint64_t userChangesFrom = 0;
    bool recordingUserChanges = true;

    size_t userChanges() const { return changedNodes.size() - emptiedSlots + destroyedNames.size(); }
};

Log& log()
{
    static Log instance;
    return instance;
}

Ogre::SceneManager* watchedScene()
{
    return log().scene.load(std::memory_order_relaxed);
}

bool watched(const GameObject* node)
{
    return node->getCreator() == watchedScene();
}

bool isFresh(const Ogre::Node* node)
{
    const std::vector<GameObject*>& fresh = log().fresh;
    return std::find(fresh.begin(), fresh.end(), node) != fresh.end();
}

void forgetUserChanges()
{
    Log& state = log();
    state.changedNodes.clear();
    state.emptiedSlots = 0;
    state.destroyedNames.clear();
    ++state.round; // every node's mark is stale now
    state.userChangesFrom = state.userRevision;
    state.recordingUserChanges = true;
}

bool listed(const GameObject* node)
{
    return node->shapeLogRound == log().round;
}

void countUserChange(GameObject* node)
{
    if (Engine::isEditorObject(node))
        return;
    Log& state = log();
    ++state.userRevision;
    if (!state.recordingUserChanges || listed(node))
        return;
    if (state.userChanges() == userChangeLimit)
    {
        forgetUserChanges();
        state.recordingUserChanges = false;
        return;
    }
    node->shapeLogRound = state.round;
    node->shapeLogSlot = state.changedNodes.size();
    state.changedNodes.push_back(node);
}

void needWholeWalk()
{
    log().wholeWalk = true;
    log().fresh.clear();
    log().fromStarts = false;
    log().starts.clear();
}

// Whether `node` is the first node of the walk, or above it.
bool firstInWalk(const Ogre::Node* node)
{
    for (; node->getParent(); node = node->getParent())
        if (node->getParent()->getChildren().front() != node)
            return false;
    return true;
}

void addStart(GameObject* node)
{
    Log& state = log();
    // From the first node on is the whole walk: nothing more to log.
    if (state.starts.size() == startLimit || firstInWalk(node))
        needWholeWalk();
    else
        state.starts.insert(node);
}

void useStarts()
{
    Log& state = log();
    state.fromStarts = true;
    state.starts.insert(state.fresh.begin(), state.fresh.end());
    state.fresh.clear();
}

void addFresh(GameObject* node)
{
    if (isFresh(node))
        return;
    if (log().fresh.size() == freshLimit)
    {
        useStarts();
        addStart(node);
    }
    else
        log().fresh.push_back(node);
}

// Logs where taking `node` out of its parent changes the walk: from its place among the siblings on, so from the
// game object before it, else from the parent.
void addLeavingStart(GameObject* node)
{
    Log& state = log();
    const bool toldBefore = state.justLeft == node;
    state.justLeft = nullptr;
    Ogre::Node* parent = node->getParent();
    const Ogre::Node::ChildNodeMap& siblings = parent->getChildren();
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    if (at == siblings.end() && toldBefore)
        return;
    GameObject* start = nullptr;
    if (at != siblings.end())
    {
        state.justLeft = node;
        for (auto before = at; before != siblings.begin() && !start;)
            start = dynamic_cast<GameObject*>(*--before);
    }
    // A parent that is no game object (or no longer one, being destroyed) may go without a word: not kept.
    if (!start)
        start = dynamic_cast<GameObject*>(parent);
    if (start)
        addStart(start);
    else
        needWholeWalk();
}

bool inScene(const Ogre::Node* node, const Ogre::Node* root)
{
    for (; node; node = node->getParent())
        if (node == root)
            return true;
    return false;
}

// The numbers a node takes in the walk.
int numbersOf(const GameObject* node)
{
    return Engine::isEditorObject(node) ? 0 : int(node->numAttachedObjects());
}

// Whether the node decides numbers of the walk: it takes some, or has nodes below it that may.
bool takesPart(const GameObject* node)
{
    return numbersOf(node) > 0 || node->numChildren() > 0;
}

Ogre::Node* lastBelow(Ogre::Node* node)
{
    while (node->numChildren() > 0)
        node = node->getChildren().back();
    return node;
}

// The node before `node` in the walk (pre-order): the last node below the previous sibling, else the parent.
Ogre::Node* previous(Ogre::Node* node)
{
    Ogre::Node* parent = node->getParent();
    const Ogre::Node::ChildNodeMap& siblings = parent->getChildren();
    auto at = std::find(siblings.rbegin(), siblings.rend(), node);
    ++at;
    return at == siblings.rend() ? parent : lastBelow(*at);
}

// Whether taking out a node, still among its parent's children, changes no number: it takes none, has nothing
// below it, and OGRE's taking out, which moves the last sibling into its place, reorders no sibling that takes part.
bool leavesNoTrace(const GameObject* node)
{
    if (numbersOf(node) > 0 || node->numChildren() > 0)
        return false;
    const Ogre::Node::ChildNodeMap& siblings = node->getParent()->getChildren();
    for (auto sibling = siblings.rbegin(); sibling != siblings.rend() && *sibling != node; ++sibling)
        if (takesPart(asGameObject(*sibling)))
            return false;
    return true;
}

// Gives back the numbers of a node that stands in the walk before fresh nodes only, so that it can be numbered
// again wherever it goes; false when it stands before others.
bool giveBackNumbers(GameObject* node)
{
    Log& state = log();
    Ogre::SceneNode* root = watchedScene()->getRootSceneNode();
    if (!state.numbered || !inScene(node, root))
        return false;
    Ogre::Node* current = lastBelow(root);
    for (size_t passed = 0; current != node; current = previous(current), ++passed)
        if (current == root || passed == freshLimit || !isFresh(current))
            return false;
    const int numbers = numbersOf(node);
    if (numbers > 0 && node->childOrderIndex != state.lastCounter)
        return false;
    state.lastCounter -= numbers;
    return true;
}
}

void joined(GameObject* node)
{
    if (!watched(node))
        return;
    countUserChange(node);
    Log& state = log();
    state.justLeft = nullptr;
    if (state.wholeWalk)
        return;
    if (state.fromStarts)
        addStart(node);
    else
        addFresh(node);
}

void leaving(GameObject* node)
{
    if (!watched(node))
        return;
    countUserChange(node);
    Log& state = log();
    // A node outside the scene (without a parent, or below one taken out or being destroyed) is in no walk; a
    // fresh one is numbered when the scene is.
    if (state.wholeWalk || !node->getParent() || !inScene(node, watchedScene()->getRootSceneNode()))
        return;
    if (state.fromStarts)
        addLeavingStart(node);
    else if (isFresh(node))
        return;
    else if (leavesNoTrace(node) || giveBackNumbers(node))
        addFresh(node);
    else
    {
        useStarts();
        addLeavingStart(node);
    }
}

void changing(GameObject* node)
{
    if (!watched(node))
        return;
    countUserChange(node);
    Log& state = log();
    state.justLeft = nullptr;
    // An editor object's objects take no numbers.
    if (state.wholeWalk || !node->getParent() || Engine::isEditorObject(node))
        return;
    if (state.fromStarts)
        addStart(node);
    else if (isFresh(node))
        return;
    else if (giveBackNumbers(node))
        addFresh(node);
    else
    {
        useStarts();
        addStart(node);
    }
}

void attached(GameObject* node, const Ogre::MovableObject* object)
{
    if (!Engine::isUIWidget(object))
        return;
    node->widgetAttached = true;
    if (watched(node))
        log().hadWidgets = true;
}

void renaming(GameObject* node)
{
    // What showed the old name must learn that it is gone.
    Log& state = log();
    if (watched(node) && !Engine::isEditorObject(node) && state.recordingUserChanges)
        state.destroyedNames.push_back(node->getName());
}

void renamed(GameObject* node)
{
    if (watched(node))
        countUserChange(node);
}

void destroyed(GameObject* node)
{
    if (!watched(node))
        return;
    leaving(node);
    Log& state = log();
    // The list must never hold a destroyed node.
    if (state.recordingUserChanges && listed(node))
    {
        state.changedNodes[node->shapeLogSlot] = nullptr;
        ++state.emptiedSlots;
        node->shapeLogRound = 0;
        state.destroyedNames.push_back(node->getName());
    }
    std::vector<GameObject*>& fresh = state.fresh;
    fresh.erase(std::remove(fresh.begin(), fresh.end(), node), fresh.end());
    // Its leaving logged a start before it.
    state.starts.erase(node);
    if (state.justLeft == node)
        state.justLeft = nullptr;
}

uint64_t userRevision(Ogre::SceneManager* scene)
{
    Log& state = log();
    if (watchedScene() != scene)
    {
        state.scene.store(scene, std::memory_order_relaxed);
        state.numbered = false;
        state.hadWidgets = false;
        needWholeWalk();
        ++state.userRevision;
        forgetUserChanges();
        state.recordingUserChanges = false;
    }
    return state.userRevision;
}

std::optional<std::vector<std::string>> takeUserChanges(Ogre::SceneManager* scene, uint64_t revision, size_t limit)
{
    Log& state = log();
    std::optional<std::vector<std::string>> changes;
    if (scene && watchedScene() == scene && state.recordingUserChanges && revision == state.userChangesFrom &&
        state.userChanges() <= limit)
    {
        // Each name once: a name can have gone with one node and come with another.
        changes.emplace();
        changes->reserve(state.userChanges());
        std::unordered_set<std::string_view> seen;
        seen.reserve(state.userChanges());
        for (const GameObject* node : state.changedNodes)
            if (node && seen.insert(node->getName()).second)
                changes->push_back(node->getName());
        for (const std::string& name : state.destroyedNames)
            if (seen.insert(name).second)
                changes->push_back(name);
    }
    forgetUserChanges();
    return changes;
}

namespace
{
// The last number given in the walk of `node`'s subtree, it included, if any.
std::optional<int> lastNumberIn(const Ogre::Node* node)
{
    const GameObject* object = asGameObject(node);
    if (!object)
        return std::nullopt;
    const Ogre::Node::ChildNodeMap& children = node->getChildren();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (const std::optional<int> number = lastNumberIn(*child))
            return number;
    if (numbersOf(object) > 0)
        return object->childOrderIndex;
    return std::nullopt;
}

// The walk from the first of the starts on, with the last number before it, which the nodes before it kept.
Numbering fromFirstStart(Ogre::SceneNode* root)
{
    const Log& state = log();
    // Every start in the scene and the nodes above it; a node below one that is no game object is left to the
    // walk, which numbers nothing there.
    std::unordered_set<const Ogre::Node*> onTheWay;
    onTheWay.reserve(state.starts.size() * 2);
    for (const GameObject* start : state.starts)
    {
        if (!inScene(start, root))
            continue;
        for (const Ogre::Node* node = start; node && onTheWay.insert(node).second; node = node->getParent())
            if (!asGameObject(node))
                return Numbering{};
    }
    if (onTheWay.empty() || state.starts.count(asGameObject(static_cast<Ogre::Node*>(root))))
        return Numbering{};
    // Down from the root, each time into the first child on the way to a start, until a start is met: the walk
    // meets it first.
    Ogre::Node* node = root;
    std::vector<std::pair<Ogre::Node*, size_t>> path; // each node passed and the place of the child taken
    while (node == root || !state.starts.count(asGameObject(node)))
    {
        const Ogre::Node::ChildNodeMap& children = node->getChildren();
        size_t place = 0;
        while (place < children.size() && !onTheWay.count(children[place]))
            ++place;
        if (place == children.size())
            return Numbering{}; // cannot happen: the way leads to a start
        path.emplace_back(node, place);
        node = children[place];
    }
    Numbering numbering;
    numbering.wholeWalk = false;
    numbering.from = asGameObject(node);
    // The last number before it: in the subtrees before it, nearest first, or the nodes above it.
    for (auto step = path.rbegin(); step != path.rend(); ++step)
    {
        const auto& [parent, place] = *step;
        for (size_t before = place; before-- > 0;)
            if (const std::optional<int> number = lastNumberIn(parent->getChildren()[before]))
            {
                numbering.lastCounter = *number;
                return numbering;
            }
        const GameObject* above = asGameObject(parent);
        if (parent != root && numbersOf(above) > 0)
        {
            numbering.lastCounter = above->childOrderIndex;
            return numbering;
        }
    }
    return numbering;
}
}

Numbering pending(Ogre::SceneManager* scene)
{
    const Log& state = log();
    if (!scene || watchedScene() != scene || !state.numbered || state.wholeWalk || state.hadWidgets)
        return Numbering{};
    Ogre::SceneNode* root = scene->getRootSceneNode();
    if (state.fromStarts)
        return fromFirstStart(root);
    size_t taking = 0;
    for (const GameObject* node : state.fresh)
        taking += inScene(node, root) && takesPart(node);
    // Back from the end of the walk until every fresh node that takes part is passed: all passed must be fresh.
    Numbering numbering;
    numbering.lastCounter = state.lastCounter;
    for (Ogre::Node* current = lastBelow(root); taking > 0; current = previous(current))
    {
        GameObject* object = asGameObject(current);
        if (current == root || !object || !isFresh(object))
            return Numbering{};
        numbering.tail.push_back(object);
        taking -= takesPart(object);
    }
    std::reverse(numbering.tail.begin(), numbering.tail.end());
    // A node below one that is no game object takes no number in the walk: left to the walk.
    for (const GameObject* node : numbering.tail)
        for (const Ogre::Node* above = node->getParent(); above != root; above = above->getParent())
            if (!asGameObject(above))
                return Numbering{};
    numbering.wholeWalk = false;
    return numbering;
}

void numbered(Ogre::SceneManager* scene, int counter, bool metWidget)
{
    Log& state = log();
    if (watchedScene() != scene)
    {
        state.scene.store(scene, std::memory_order_relaxed);
        state.hadWidgets = false;
        ++state.userRevision;
        forgetUserChanges();
        state.recordingUserChanges = false;
    }
    state.numbered = true;
    state.hadWidgets = state.hadWidgets || metWidget;
    state.wholeWalk = false;
    state.fresh.clear();
    state.fromStarts = false;
    state.starts.clear();
    state.justLeft = nullptr;
    state.lastCounter = counter;
}

void forget(Ogre::SceneManager* scene)
{
    Log& state = log();
    if (!scene || watchedScene() != scene)
        return;
    // The revision and the round only move on: readers and nodes keep marks of earlier ones.
    state.scene.store(nullptr, std::memory_order_relaxed);
    state.numbered = false;
    state.hadWidgets = false;
    state.lastCounter = -1;
    state.justLeft = nullptr;
    needWholeWalk();
    ++state.userRevision;
    forgetUserChanges();
    state.recordingUserChanges = false;
}
}
