#pragma once

#include "Engine/Scene/NodeRecords.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct SScene;
class AnimationList;

namespace Ogre
{
class Light;
class SceneManager;
class SceneNode;
}

// One node created while a scene or prefab is built, with the record it came from.
struct NodeEntry
{
    Ogre::SceneNode* node = nullptr;
    // Points into the scene being built, which outlives the entries; copies made a large scene's build copy
    // every record on creation and again while sorting.
    const SSceneNode* record = nullptr;
};

// Stored node name (before renaming) to the node created for it; alive for one build. The keys are the records' own
// names, which outlive the build. A large scene's build needs few lookups when the records kept their names (see
// `namesAreNodeNames`), so the names are only listed as they come; the first lookup indexes them in one
// open-addressed array (no allocation per name; a lookup reads one slot and the record's name).
class NodeNameMap
{
public:
    void reserve(std::size_t count);
    // A name given twice keeps the later node, as the records were read. `nodeIsNamedSo`: the node's own name is
    // `name`.
    void assign(std::string_view name, Ogre::SceneNode* node, bool nodeIsNamedSo = false);
    // Null when no node has been assigned the name.
    Ogre::SceneNode* find(std::string_view name) const;
    // Every name so far was given to the node that carries it. The scene manager's node names are distinct, so then
    // each name is in the map once, and a name found is its node's own.
    bool namesAreNodeNames() const { return ownNames; }

private:
    struct Entry
    {
        std::string_view name;
        Ogre::SceneNode* node;
    };
    struct Slot
    {
        std::size_t hash = 0;
        std::string_view name;
        Ogre::SceneNode* node = nullptr; // null: a free slot
    };
    std::size_t slotOf(std::string_view name, std::size_t hash) const;
    void rehash(std::size_t slotCount) const;
    void index() const;

    std::vector<Entry> entries; // in the order given
    bool ownNames = true;
    // The index of the first `indexed` entries, made when a lookup needs it.
    mutable std::vector<Slot> slots; // a power of two long, at most half used
    mutable std::size_t indexed = 0;
};

// Loads and saves ".scene" files: records to the live scene and back. Holds no state; create one per call.
class SceneSerializer
{
public:
    // Replaces the scene with the file's. A file that cannot be read clears the scene, shows the corruption message
    // and what is wrong with the file in plain words, and reports it (Engine::report); a part of the scene that is
    // missing (a model, a texture, a terrain file) is reported and kept for the next save instead. A path that
    // names no file changes nothing. True when the file's scene was built.
    bool LoadScene(Ogre::SceneManager* sceneManager, std::string path);
    // Builds the live scene from a loaded record; `path` may be empty (nothing is remembered then).
    void BuildScene(Ogre::SceneManager* sceneManager, const SScene& scene, const std::string& path);
    // Captures the whole scene, then replaces the file; a failed capture or write keeps the previous file and
    // throws boost::archive::archive_exception or Ogre::Exception.
    void SaveScene(Ogre::SceneManager* sceneManager, std::string path);
    // Instances the prefab file's subtree under the root with unique node names and returns its top node.
    // Null for an empty path, a missing file or a prefab without objects; a file that cannot be read gives a
    // "NotSupported" placeholder node. `preview` leaves out cameras, scripts and components.
    Ogre::SceneNode* LoadPrefab(Ogre::SceneManager* sceneManager, std::string path, bool preview);
    // Writes the node and its subtree as a ".prefab" file and links the node to it; the node stays where it was.
    // A failed write throws boost::archive::archive_exception and leaves the node, its links and the file as
    // they were.
    void SavePrefab(Ogre::SceneNode* node, std::string path);
    // Empties the prefab links of every node below `node` (not of `node` itself).
    void ClearPrefabLinks(Ogre::SceneNode* node);

    // Builds the skeleton and skinned meshes of the model whose root or bone node this is, once per model root.
    // A model that is not loaded leaves the node as it is.
    void RestoreSkinnedMeshes(Ogre::SceneNode* node);
    // Gives the list every node of the subtree at `node` (itself included) by name.
    void MapAnimationNodes(AnimationList* list, Ogre::SceneNode* node);
    // The steps after the components of a build: node maps of the animation lists, skinned meshes, and the bone
    // nodes' transforms onto their bones.
    void finishSkinnedModels(const std::vector<NodeEntry>& nodes);
    // Runtime mode: builds the rigid bodies (of the whole scene, or of the prefab instance below `prefabRoot`), then
    // runs the scene's start for every component of the created nodes, the rigid bodies' first, so that joints and
    // vehicles find their bodies.
    void startComponents(const std::vector<NodeEntry>& nodes, Ogre::SceneNode* prefabRoot);
    // Adds the navigation obstacles of the created nodes to the tile cache.
    void startObstacles(const std::vector<NodeEntry>& nodes);

    // Creates one unattached node with its object per record of the nine lists and fills the node list and map.
    void createObjects(const SScene& scene, Ogre::SceneManager* sceneManager, std::vector<NodeEntry>& nodes,
                       NodeNameMap& names, bool skipCameras);
    // Appends one record per saved node below `root` (the root itself excluded), depth first.
    void captureObjects(Ogre::SceneNode* root, SScene& scene);

    // Sorts the created nodes by their records' child-order index, gives them their index and enabled flag, puts
    // them under their parents (`attachNodes`) and, when asked, gives them their scripts and then components.
    void assembleNodes(Ogre::SceneManager* sceneManager, std::vector<NodeEntry>& nodes, const NodeNameMap& names,
                       bool reportMissingParents, bool withScriptsAndComponents);
    // Puts each created node under the node created for its parent's entry, in the order of `nodes`; a parent
    // that no entry names (or "Ogre/SceneRoot", or none) makes it a top-level node, logged when
    // `reportMissingParents` (a prefab's top node has such a parent by design). Sets the transforms.
    void attachNodes(Ogre::SceneManager* sceneManager, const std::vector<NodeEntry>& nodes, const NodeNameMap& names,
                     bool reportMissingParents = true);

    void CaptureSceneSettings(Ogre::SceneManager* sceneManager, SScene& scene);
    // The scene-wide settings: ambient light, sky box, lightmap, navigation, terrains and vegetation, draw distances.
    void ApplySceneSettings(Ogre::SceneManager* sceneManager, const SScene& scene);
    void CaptureNodeScripts(Ogre::SceneNode* node, SSceneNode& record);
    void CaptureNodeComponents(Ogre::SceneNode* node, SSceneNode& record);
    void LoadNodeComponents(Ogre::SceneNode* node, const SSceneNode& record, const NodeNameMap& names);
    // Attaches the node's scripts with their saved field values, node references renamed through `names`; a
    // script whose class is not compiled is kept.
    void LoadNodeScripts(Ogre::SceneNode* node, const SSceneNode& record, const NodeNameMap& names);
};

// The name itself while no node has it, else the name, "_" and generated names until one is free.
std::string MakeUniqueNodeName(const std::string& name, Ogre::SceneManager* sceneManager);

// Puts the node under the named parent (none or "Ogre/SceneRoot": the root) and sets its local transform as its
// initial state. OGRE's exception for an unknown node passes to the caller.
void AttachNode(Ogre::SceneManager* sceneManager, std::string nodeName, std::string parentName,
                const Ogre::Vector3& position, const Ogre::Quaternion& orientation, const Ogre::Vector3& scale);

// An asset reference of a record: the GUID's current path, else the stored path, confined to the assets folder
// (a path that leaves it gives "" and a log error).
std::string resolveAssetReference(const std::string& guid, const std::string& storedPath);
// A stored node name: the name of the node created for it, else the text unchanged ("[None]" included).
std::string resolveNodeReference(const std::string& storedName, const NodeNameMap& names);

// The record type code of the light's OGRE type (point 0, spot 1, directional 2).
int lightTypeCode(const Ogre::Light* light);

// The messages of a scene that cannot be opened, in the order they are shown.
extern const char* const SCENE_OPEN_ERROR_CAPTION;
