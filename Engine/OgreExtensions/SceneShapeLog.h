#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class GameObject;

namespace Ogre
{
class MovableObject;
class SceneManager;
}

// What changed in one scene, the watched one, since its nodes were last numbered (`Engine::updateNodeIndices`):
// the game objects that joined a parent or changed their attached objects since then ("fresh" nodes), or that
// some change needs a walk of the whole scene. A node that stood at the end of the walk may change, leave and
// come back cheaply: its numbers are given back first. So when the fresh nodes that take numbers all stand at the
// end of the walk, only they are numbered, on from the last number. Other changes are logged as the places from
// which on the walk may differ: only the walk from the first of them on is numbered again. It also tells the
// hierarchy whether anything it shows may have changed. Game objects report their own changes; those of other
// scenes are ignored. A scene that had a user-interface widget is always walked whole: the walk also gives widgets
// their draw order, and a widget's material can come later. Main thread only, like the scene.
namespace SceneShapeLog
{
// Node changes, reported by the game objects.
void joined(GameObject* node);   // gained a parent, having had none
void leaving(GameObject* node);  // about to lose its parent
void changing(GameObject* node); // about to gain or lose an attached object
void attached(GameObject* node, const Ogre::MovableObject* object);
void renaming(GameObject* node); // about to get another unique name
void renamed(GameObject* node);  // a new alias or name, or a new enabled state
void destroyed(GameObject* node);

// Changes of what the hierarchy shows (structure, names, enabled states) of the user's nodes in `scene`. Starts
// watching `scene` when another one was watched; the count then moves on too.
uint64_t userRevision(Ogre::SceneManager* scene);
// The names of the user's nodes (as they are named now, or were when destroyed) that changed after `revision` of
// `scene`, each once, for one reader that follows the scene: the log then forgets them. Nothing when it cannot
// tell (another scene, a revision it has forgotten, more changes than it keeps, as while a scene loads) or when
// more than `limit` changes were logged.
std::optional<std::vector<std::string>> takeUserChanges(Ogre::SceneManager* scene, uint64_t revision, size_t limit);

// For the numbering.
struct Numbering
{
    bool wholeWalk = true;         // the changes need a walk of the whole scene
    std::vector<GameObject*> tail; // otherwise the nodes at the end of the walk to number, in walk order,
    GameObject* from = nullptr;    // or the first node whose numbers may have changed: the walk from it on
    int lastCounter = -1;          // the counter before them
};
// What the changes since the last numbering of `scene` need.
Numbering pending(Ogre::SceneManager* scene);
// The numbering of `scene` is done, ending with `counter`, having met a user-interface widget or not; the log
// starts empty.
void numbered(Ogre::SceneManager* scene, int counter, bool metWidget);
// `scene` is about to be destroyed: if it is the watched one, nothing of its log may pass to a scene made later at
// its address.
void forget(Ogre::SceneManager* scene);
}
