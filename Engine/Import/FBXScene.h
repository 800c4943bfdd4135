#pragma once

#include <OgrePrerequisites.h>
#include <OgreQuaternion.h>
#include <OgreResource.h>
#include <OgreVector.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Ogre
{
class Bone;
class Entity;
class SceneManager;
class SceneNode;
}
class AnimationList;
struct AnimationData;
struct ModelGeometry;
class MappedFile;
class ModelSource;
struct FBXCache;

// One skin weight of a converted vertex.
struct ImportWeight
{
    double weight = 0.0;
    std::string boneName; // decimal text of the bone node's position in the model's node list
    int vertexNumber = 0; // the owning vertex's index in its sub-mesh
};

// One vertex of a converted skinned mesh (corners equal in all of this share one).
struct ImportVertex
{
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector2 uv = Ogre::Vector2::ZERO; // v already flipped (1 - v of the file)
    Ogre::Vector3 normal = Ogre::Vector3::ZERO;
    int controlPoint = 0;
    int vertexNumber = 0;
    std::vector<ImportWeight> weights;
};

struct MeshVertexGroups
{
    bool skinned = false;
    int nodeListIndex = -1;                              // of the node whose mesh this is
    std::map<int, std::vector<ImportVertex>> byMaterial; // material slot to its sub-mesh's vertices in order
};

// One key of one track of one clip; in memory only.
struct AnimationKey
{
    std::string animationName = "Default";
    std::string trackName;
    int length = 0; // frames
    int time = 0;   // frames from the clip's start
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 scale = Ogre::Vector3::UNIT_SCALE;
    bool skeletal = false;
};

// Children of one model node, in the file's child order (indices in the model's node list).
struct NodeChildren
{
    int childCount = 0;
    std::vector<int> children;
};

// The first skin that binds a bone: the node whose geometry holds it and the cluster's index there.
struct BoneCluster
{
    int mesh = -1;
    int bone = -1;
};

// One imported model, an OGRE resource of type "FBXScene". It is declared with its name relative to the folder it
// was found in and the parameter "Path", the file's full path, which is also the resource's origin. OGRE's load
// does nothing: the file is read on the first `importModel`, and the resource then keeps the model and what was
// converted from it, so that later instantiations neither read nor convert again.
class FBXScene : public Ogre::Resource
{
public:
    FBXScene(Ogre::ResourceManager* creator, const Ogre::String& name, Ogre::ResourceHandle handle,
             const Ogre::String& group, bool isManual = false, Ogre::ManualResourceLoader* loader = nullptr);
    ~FBXScene() override;

    // Full path of the model file (the "Path" parameter); empty for a resource created without one. A path
    // outside the manager's model folders is refused with an error line in OGRE's log and leaves the path empty.
    const std::string& getPath() const { return path; }
    void setPath(const std::string& fullPath);

    // Reads the model while `fbxScene` is null: in the editor from its source cache or else the file (writing the
    // cache then), from the packed archives (the entry named like the resource) in the packed runtime. A failure writes
    // "FBX error: " and the reason, naming the file, to OGRE's log and returns false; `fbxScene` then stays null, so
    // the next call tries again.
    bool importModel();
    // Fills `nodeListIndexById`, `clusterByBoneId` and `nodeChildren` from `fbxScene` while `tablesBuilt` is
    // false.
    void buildNodeTables();
    void setSceneManager(Ogre::SceneManager* manager) { sceneManager = manager; }
    void clearAnimations() { animationKeys.clear(); }

    // Turns the model into scene nodes of `sceneManager`, without parent: the whole model for `nodeIndex` -1
    // (nodes named after the model's), else the one node of that pre-order index, named `name`. Null when the
    // file cannot be read. A cache file that cannot be read is dropped and its data computed again.
    Ogre::SceneNode* instantiate(const std::string& name, int nodeIndex);

    // Holds the data cache, read from its file when that exists and was made from the model file as it is now. A
    // conversion reads it only for a mesh that the mesh cache does not hold.
    void loadCache();
    // Writes each cache (data, node and skeletal animation) that a conversion changed, once; archive errors pass to
    // the caller.
    void saveCache();
    std::string getDataCacheFileName() const;
    // The cache of the model as read: an import in the editor takes it instead of the file while its stamp
    // matches the file's size and time, and writes it after reading the file.
    std::string getSourceCacheFileName() const;
    // The cache of the built meshes (OGRE's own mesh format; skinned ones with their bone assignments) and of the
    // skeleton (OGRE's skeleton format), read and written with the data cache, from which a warm instantiation
    // takes them instead of building them.
    std::string getMeshCacheFileName() const;
    // Forgets everything converted and cached (and deletes the data and source cache files and the skeleton), so
    // that the next instantiation reads the file again.
    void clearCache();

    // Makes sure the model's skeleton "<model>_skeleton" exists with its bones, from the bone nodes under root.
    void buildSkeleton(Ogre::SceneNode* root, Ogre::SkeletonPtr& skeleton);
    // Replaces the entity of every skinned mesh node under root by one bound to the skeleton; `last` receives the
    // last entity made.
    void buildSkinnedMesh(Ogre::SceneNode* root, const Ogre::SkeletonPtr& skeleton, Ogre::Entity** last = nullptr);
    void buildBones(Ogre::SceneNode* root, const Ogre::SkeletonPtr& skeleton, Ogre::Bone* rootBone, bool& created);

    // Samples the node's take once into the node-animation cache and adds the clip's key records.
    void importNodeAnimation(int node, Ogre::SceneNode* sceneNode, AnimationList* list, const AnimationData& clip);
    // The same for every bone of the node's skins, into the skeletal-animation cache.
    void importSkeletalAnimation(int node, Ogre::SceneNode* sceneNode, AnimationList* list, const AnimationData& clip);

    // Runtime mode: the clip's key records for the model node `nodeIndex` (its position in the node list) shown by
    // `sceneNode`, reading the model again when it was released; an index the model lacks gives none.
    void loadNodeAnimation(Ogre::SceneNode* sceneNode, int nodeIndex, AnimationList* list, const AnimationData& clip);
    // The same for the bones of the skinned mesh of the model node `meshIndex`.
    void loadSkeletalAnimation(Ogre::SceneNode* sceneNode, int meshIndex, AnimationList* list,
                               const AnimationData& clip);
    // Turns the key records into OGRE animations, each created with its record's length when missing: skeletal
    // records on the bone of `skeleton` named by the track, node records on the node of that name among the list's
    // nodes (only `single` when given); records whose bone or node does not exist are skipped. A key is taken
    // against the bone's or node's initial state, which OGRE's animations start from, so that the pose is the
    // sampled one. The node clips get their animation states in the scene manager, and the skinned entities below
    // `node` the states of the skeleton's new clips. The records are used up.
    void applyAnimations(AnimationList* list, Ogre::SceneNode* node, const Ogre::SkeletonPtr& skeleton,
                         Ogre::SceneNode* single = nullptr);

    // Removes from OGRE's mesh manager every converted mesh that no entity of `sceneManager` shows any more
    // (compared by origin and node index, so a skinned clone keeps its entry) and forgets it.
    void releaseUnusedMeshes();

    int currentNodeIndex = -1; // pre-order index of the node being converted; -1 before a conversion
    int boneCounter = 0;
    bool cacheChanged = false; // a conversion computed data the model cache lacked
    bool tablesBuilt = false;
    std::string instanceName;
    Ogre::SceneNode* rootNode = nullptr;
    // Where instantiation creates nodes and whose entities `releaseUnusedMeshes` walks; at construction the
    // manager's target scene manager (the engine's).
    Ogre::SceneManager* sceneManager = nullptr;
    std::unique_ptr<ModelSource> fbxScene;     // the read model; null until the first successful import
    std::map<int, Ogre::MeshPtr> meshesByNode; // by model node index
    // Vertex records of skinned meshes until their skinned copies are made; by model name, "_" and node index.
    std::map<std::string, MeshVertexGroups> vertexGroupsByMesh;
    std::vector<AnimationKey> animationKeys;
    // A node's id to its position in the node list. The model source gives nodes no ids of their own, so a node's
    // id is its position and the map is the identity; callers keep going through it.
    std::map<int, int> nodeListIndexById;
    std::map<int, NodeChildren> nodeChildren; // by node list position
    AnimationList* animationList = nullptr;
    std::unique_ptr<FBXCache> dataCache;
    std::unique_ptr<FBXCache> animationCache;
    std::unique_ptr<FBXCache> skeletalAnimationCache;
    std::map<int, BoneCluster> clusterByBoneId; // by the bone node's id
    // Names of the meshes `meshesByNode` holds, for the scene clearing's check across scenes.
    std::vector<std::string> meshNames;

protected:
    void loadImpl() override {}
    void unloadImpl() override {}
    size_t calculateSize() const override { return 0; }

private:
    void convert(int nodeIndex);
    Ogre::SceneNode* convertNode(Ogre::SceneNode* parent, int node, bool wholeModel);
    void addCommonRootBone();
    void buildMesh(int node, Ogre::SceneNode* sceneNode);
    void attachEntity(Ogre::SceneNode* sceneNode, const Ogre::MeshPtr& mesh, bool skinned);
    // The material file of the node's slot, creating the material in the editor; empty without a material.
    std::string materialFileOf(int node, int slot);
    std::string subMeshMaterialName(int node, int slot);
    void createMaterial(const std::string& file, const std::string& folder, int material);
    void importTake(int node, FBXCache& cache, bool& changed, bool skeletal, bool global);
    // The model read (again, when it was released) with its tables, and the node index one of its nodes.
    bool readyToLoad(int nodeIndex);
    void addKeyRecords(const FBXCache& cache, int node, const std::string& track, AnimationList* list,
                       const AnimationData& clip, Ogre::SceneNode* sceneNode, bool skeletal);
    // Reads a cache file into `cache` when it exists and matches the model file; drops it otherwise.
    void readCache(const std::string& file, FBXCache& cache);
    void writeCache(const std::string& file, const FBXCache& cache);
    std::unique_ptr<ModelSource> readSourceCache() const;
    void writeSourceCache() const;
    std::string meshCacheStamp() const;
    void readMeshCache();
    void writeMeshCache();
    // Attaches the node's mesh from the mesh cache; false when the cache has none that reads. A skinned mesh comes
    // with its bone assignments, and without the skeleton, which the whole model's instantiation binds it to.
    bool attachCachedMesh(int node, Ogre::SceneNode* sceneNode, int listIndex, bool deformed);
    void keepBuiltMesh(int listIndex, const Ogre::MeshPtr& mesh);
    // The mesh shown already for a node whose built bytes (geometry and materials) equal those of `listIndex`;
    // null for none. Nodes of identical geometry share one mesh and so its buffers.
    Ogre::MeshPtr sharedMeshFor(int listIndex) const;
    void noteSharedMesh(int listIndex, const Ogre::MeshPtr& mesh);
    // Fills the new skeleton from the mesh cache; false when the cache has none that reads.
    bool loadCachedSkeleton(const Ogre::SkeletonPtr& skeleton);
    void keepBuiltSkeleton(const Ogre::SkeletonPtr& skeleton);
    std::string uniqueMeshName(Ogre::SceneNode* sceneNode) const;
    // False when the editor converts the whole model and the animation caches hold the whole take already: the key
    // records such a conversion builds are dropped unused, so it neither reads the caches nor builds them.
    bool samplesTake() const;
    // The animation cache files' sizes and times, which the mesh cache keeps from when they held the whole take.
    std::string animationCachesStamp() const;
    std::string modelGuid() const;
    void noteMeshNames();

    std::string path;
    // Serialised meshes by node list position: views of the mapped mesh cache, or of `builtMeshBytes` for those
    // built since.
    std::map<int, std::string_view> builtMeshes;
    std::map<int, std::string> builtMeshBytes;
    std::shared_ptr<const MappedFile> meshCacheMapping;
    // Meshes built from bytes of `builtMeshes`, by a key of the bytes, then the node list position they were built
    // for.
    std::unordered_map<size_t, std::map<int, Ogre::MeshPtr>> meshesByBytes;
    // The sharing key `sharedMeshFor` computed last, for the bytes at `bytes` of `size`.
    struct SharingKey
    {
        const char* bytes = nullptr;
        size_t size = 0;
        size_t key = 0;
    };
    mutable SharingKey lastSharingKey;
    std::string builtSkeleton; // the serialised skeleton; empty for none
    bool wholeModel = false;   // the instantiation under way makes the whole model
    bool builtMeshesChanged = false;
    bool builtMeshesRead = false;
    bool animationCacheChanged = false;
    bool skeletalAnimationCacheChanged = false;
    bool animationCachesComplete = false; // every node and skin bone of the take is sampled into the caches
    bool takeImportsMissed = false;       // the conversion under way left some skin's bones unsampled
    std::string builtAnimationStamp;      // `animationCachesStamp` as the mesh cache has it; empty for none
    std::map<int, std::pair<int, std::string>> nodeMaterials; // slot to {material index, file} of the node
    std::vector<std::string> materialsConsidered;             // material files this node looked at creating
    std::map<int, std::string> materialFilesChecked;          // material index to its file, this instantiation
    std::string instanceGuid;                                 // `modelGuid` as the instantiation began
    std::string materialsFolderMadeFor;                       // the model path whose "Materials" folder was made
    // Skinned meshes read from the mesh cache as their skinned copies, to the name of the entity to show each.
    std::map<const Ogre::Mesh*, std::string> skinnedCopiesRead;
};

typedef std::shared_ptr<FBXScene> FBXScenePtr;
