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
}

void addFresh(GameObject* node)
{
    if (isFresh(node))
        return;
    if (log().fresh.size() == freshLimit)
        needWholeWalk();
    else
        log().fresh.push_back(node);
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
    if (!log().wholeWalk)
        addFresh(node);
}

void leaving(GameObject* node)
{
    if (!watched(node))
        return;
    countUserChange(node);
    Log& state = log();
    // A node without a parent is in no walk; a fresh one is numbered when the scene is.
    if (state.wholeWalk || !node->getParent() || isFresh(node))
        return;
    if (leavesNoTrace(node) || giveBackNumbers(node))
        addFresh(node);
    else
        needWholeWalk();
}

void changing(GameObject* node)
{
    if (!watched(node))
        return;
    countUserChange(node);
    Log& state = log();
    // An editor object's objects take no numbers.
    if (state.wholeWalk || !node->getParent() || isFresh(node) || Engine::isEditorObject(node))
        return;
    if (giveBackNumbers(node))
        addFresh(node);
    else
        needWholeWalk();
}

void attached(GameObject* node, const Ogre::MovableObject* object)
{
    if (watched(node) && Engine::isUIWidget(object))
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

Numbering pending(Ogre::SceneManager* scene)
{
    const Log& state = log();
    if (!scene || watchedScene() != scene || !state.numbered || state.wholeWalk || state.hadWidgets)
        return Numbering{};
    Ogre::SceneNode* root = scene->getRootSceneNode();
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
    needWholeWalk();
    ++state.userRevision;
    forgetUserChanges();
    state.recordingUserChanges = false;
}
}
