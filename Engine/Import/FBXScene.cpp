/*
 * Turns one model file into scene nodes and keeps the read model and its converted data, so that a
 * second instantiation starts from memory. `importModel` obtains the model from a packed archive,
 * the source cache or the file itself. `buildNodeTables` then indexes its nodes and skins, and
 * `instantiate` resets the per-run state, converts, and for a whole model adds a common root bone,
 * the skeleton and the skinned meshes before saving the caches. `releaseUnusedMeshes` and
 * `clearCache` give up the kept data, the first for meshes no longer shown, the second for
 * everything tied to the file as it was.
 */
#include "Engine/Import/FBXScene.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/ZipArchive.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/MappedFile.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelMeshInfo.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSkeletonManager.h>
#include <OgreStringInterface.h>

#include <iterator>
#include <malloc.h>
#include <set>

namespace
{
// The "Path" parameter of the resource's dictionary; resource declarations set it by name.
class PathCommand : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override { return static_cast<const FBXScene*>(target)->getPath(); }
    // Goes through `setPath`, so a path that arrives as text gets the same folder check as one set
    // from code.
    void doSet(void* target, const Ogre::String& value) override { static_cast<FBXScene*>(target)->setPath(value); }
};

// The parameter dictionary stores only a pointer to this object, so it has to live as long as the
// dictionary does. It holds no state, and the resource is passed in as `target`.
PathCommand pathCommand;

// Shown when some entity shows the mesh, or one made from it for the same model node (a skinned clone).
bool meshInUse(Ogre::SceneManager* sceneManager, const Ogre::MeshPtr& mesh, int nodeIndex)
{
    // Without a scene manager no mesh counts as shown, so `releaseUnusedMeshes` then releases all
    // of them.
    if (!sceneManager)
        return false;
    for (const auto& named : sceneManager->getMovableObjects("Entity"))
    {
        const auto* entity = static_cast<const Ogre::Entity*>(named.second);
        const Ogre::MeshPtr& shown = entity->getMesh();
        // A clone is a different object with a different name, so comparing pointers would miss
        // it. The origin ties it to the model and the node index to the node, since one model can
        // yield meshes for several nodes.
        if (shown == mesh ||
            (shown && shown->getOrigin() == mesh->getOrigin() && ModelMeshInfo::nodeIndex(entity) == nodeIndex))
            return true;
    }
    return false;
}

// Pre-order walk of the scene nodes under `node`, numbered from 0, to the first one with more than one child
// whose bone is a skeleton's root.
bool findSharedBoneParent(Ogre::SceneNode* node, int& number, Ogre::SceneNode*& found, int& foundNumber)
{
    // `number` is shared by the whole recursion and taken before descending, which makes the order
    // pre-order: the start node is 0, its first child 1, and that child's first child 2.
    const int own = number++;
    int roots = 0;
    for (Ogre::Node* child : node->getChildren())
    {
        auto* bone = static_cast<SkeletonBone*>(asGameObject(child)->getComponent(SkeletonBone::COMPONENT_TYPE));
        roots += bone && bone->isRoot ? 1 : 0;
    }
    // A single root bone needs no common parent, so the search goes on below such a node. The
    // first match in pre-order ends the whole walk.
    if (roots > 1)
    {
        found = node;
        foundNumber = own;
        return true;
    }
    for (Ogre::Node* child : node->getChildren())
        if (findSharedBoneParent(static_cast<Ogre::SceneNode*>(child), number, found, foundNumber))
            return true;
    return false;
}
}

// A non-null creator must be an `FBXSceneManager`, because the cast is unchecked. Without a
// creator the scene manager stays null until `setSceneManager` is called.
FBXScene::FBXScene(Ogre::ResourceManager* creator, const Ogre::String& name, Ogre::ResourceHandle handle,
                   const Ogre::String& group, bool isManual, Ogre::ManualResourceLoader* loader)
    : Ogre::Resource(creator, name, handle, group, isManual, loader),
      sceneManager(creator ? static_cast<FBXSceneManager*>(creator)->targetSceneManager : nullptr)
{
    // OGRE returns true only when the dictionary of that name is new, so the parameter is added
    // once and later instances share it.
    if (createParamDictionary("FBXScene"))
    {
        getParamDictionary()->addParameter(Ogre::ParameterDef("Path", "full path of the model file", Ogre::PT_STRING),
                                           &pathCommand);
    }
}

FBXScene::~FBXScene()
{
    // Dropping these pointers does not take the meshes out of OGRE's mesh manager, which holds its
    // own references. `unload` has to be called here because the base class destructor could no
    // longer reach this class's `unloadImpl`.
    fbxScene.reset();
    meshesByNode.clear();
    meshesByBytes.clear();
    unload();
}

void FBXScene::setPath(const std::string& fullPath)
{
    const FBXSceneManager* manager = static_cast<const FBXSceneManager*>(mCreator);
    // An empty path passes and simply clears the old one, and without a creator there are no
    // folders to check against.
    if (!fullPath.empty() && manager && !manager->isInModelFolders(fullPath))
    {
        Ogre::LogManager::getSingleton().logError("FBXScene: the model file '" + fullPath + "' of '" + mName +
                                                  "' lies outside the project's folders and is not used");
        // A refused path also discards the earlier one, so the resource cannot go on importing a
        // file it was told to leave.
        path.clear();
        _notifyOrigin("");
        return;
    }
    path = fullPath;
    _notifyOrigin(fullPath);
}

bool FBXScene::importModel()
{
    if (fbxScene)
        return true;
    std::string error;
    std::string source = path;
    // The packed runtime finds the model by resource name and ignores `path`. With unpacked
    // resources the runtime reads files just as the editor does.
    if (engine.runMode == Engine::RuntimeMode && !engine.useUnpackedResources)
    {
        source = mName;
        int32_t size = 0;
        std::unique_ptr<char[]> bytes;
        for (zip_t* archive : {engine.assetsArchive, engine.builtinArchive})
        {
            // The project's archive is asked first, so its entry wins over a built-in one of the
            // same name. The search stops at the first archive that has the entry, even if reading
            // it fails.
            if (archive && ZipArchive::hasEntry(archive, mName))
            {
                bytes = ZipArchive::readEntry(archive, mName, size);
                break;
            }
        }
        if (!bytes)
            error = "no packed archive has a readable entry of that name";
        else
            fbxScene = ModelSource::fromMemory(bytes.get(), static_cast<size_t>(size),
                                               FileSystemHelpers::getExtension(mName), error);
    }
    else if (path.empty())
        error = "the model has no file";
    else if (!(fbxScene = readSourceCache()))
    {
        fbxScene = ModelSource::fromFile(path, error);
        if (fbxScene)
        {
            // Conversion reads the geometries; the meshes' own vertex lists would only hold memory, and a model
            // read from the source cache has none either.
            for (ModelMesh& mesh : fbxScene->meshes)
                mesh = ModelMesh{mesh.name, mesh.materialIndex, {}, {}, {}, {}, {}};
            // Written after the vertex lists are emptied, so the cache holds the same reduced
            // model that stays in memory.
            writeSourceCache();
        }
    }

    if (!fbxScene)
    {
        Ogre::LogManager::getSingleton().logError("FBX error: '" + (source.empty() ? mName : source) + "': " + error);
        return false;
    }
    // The tables hold positions in the node list of the model they were built from, so a newly
    // read model needs them built again.
    tablesBuilt = false;
    return true;
}

void FBXScene::buildNodeTables()
{
    if (tablesBuilt || !fbxScene)
        return;
    nodeListIndexById.clear();
    clusterByBoneId.clear();
    nodeChildren.clear();
    const std::vector<ModelNode>& nodes = fbxScene->nodes;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
    {
        nodeListIndexById[i] = i;
        if (nodes[i].geometry < 0)
            continue;
        // If clusters of nodes 2 and 5 both bind bone 9, `emplace` keeps the entry of node 2, as
        // nodes are visited in list order. A cluster without a bone node has a negative index and
        // is skipped.
        const std::vector<ModelCluster>& clusters = fbxScene->geometries[nodes[i].geometry].clusters;
        for (int c = 0; c < static_cast<int>(clusters.size()); ++c)
        {
            // The first skin found for a bone stays.
            if (clusters[c].boneNode >= 0)
                clusterByBoneId.emplace(clusters[c].boneNode, BoneCluster{i, c});
        }
    }
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        nodeChildren[i] = NodeChildren{static_cast<int>(nodes[i].children.size()), nodes[i].children};
    tablesBuilt = true;
}

std::string FBXScene::modelGuid() const
{
    auto entry = resourceGuids.find(this);
    return entry == resourceGuids.end() ? "" : entry->second;
}

// Once the model is read the result is never null, because an empty node stands in when the
// conversion makes no root. `sceneManager` must be set before the call.
Ogre::SceneNode* FBXScene::instantiate(const std::string& name, int nodeIndex)
{
    if (!importModel())
        return nullptr;
    instanceName = name;
    rootNode = nullptr;
    // The clip list of an earlier instantiation belongs to nodes that may be gone since.
    animationList = nullptr;
    currentNodeIndex = -1;
    boneCounter = 0;
    materialFilesChecked.clear();
    skinnedCopiesRead.clear();
    lastSharingKey = {};
    instanceGuid = modelGuid();
    buildNodeTables();
    readMeshCache();
    wholeModel = nodeIndex == -1;
    takeImportsMissed = false;
    // Must follow `readMeshCache`, which supplies the stamp. An equal stamp means the animation
    // cache files are unchanged since they held the whole take, so sampling can be skipped. An
    // empty stamp proves nothing and is excluded.
    if (!animationCachesComplete && !builtAnimationStamp.empty() && builtAnimationStamp == animationCachesStamp())
        animationCachesComplete = true;
    // Once per resource: the materials a conversion creates make their folder again if it went since.
    if (!path.empty() && materialsFolderMadeFor != path)
    {
        FileSystemHelpers::createDirectory(FileSystemHelpers::getFilePath(path) + "Materials", false);
        materialsFolderMadeFor = path;
    }

    convert(nodeIndex);

    if (nodeIndex == -1 && rootNode)
    {
        if (engine.runMode == Engine::EditorMode && animationList && !takeImportsMissed)
            animationCachesComplete = true;
        // Has to precede `buildSkeleton`, which makes its bones from the bone components under the
        // root and so must find the common one there.
        addCommonRootBone();
        Ogre::SkeletonPtr skeleton;
        buildSkeleton(rootNode, skeleton);
        animationKeys.clear();
        if (engine.runMode == Engine::EditorMode)
        {
            Ogre::ResourcePtr existing =
                Ogre::SkeletonManager::getSingleton().getResourceByName(mName + "_skeleton", "Assets");
            buildSkinnedMesh(rootNode, std::static_pointer_cast<Ogre::Skeleton>(existing));
        }
        // A conversion frees more than it keeps; without handing that back the process would hold its peak.
        const bool converted = cacheChanged || builtMeshesChanged;
        // Comes after the skeleton and skinned meshes are made, so that their data is saved too.
        // `converted` was taken beforehand, so the trim does not depend on what saving does to the
        // flags.
        saveCache();
        if (converted)
            malloc_trim(0);
    }
    else if (!rootNode)
    {
        // Reached for a whole model as well as for a single node. The placeholder still carries
        // the model's name and GUID, so it stays linked to its source.
        GameObject* node = asGameObject(sceneManager->createSceneNode(instanceName));
        node->sourceModelPath = mName;
        node->sourceModelGuid = modelGuid();
        node->attachObject(sceneManager->createMovableObject(instanceName, "Empty"));
        rootNode = node;
    }
    return rootNode;
}

void FBXScene::addCommonRootBone()
{
    int number = 0, foundNumber = 0;
    Ogre::SceneNode* found = nullptr;
    // Without a node that has several root bones the hierarchy is left alone. If the start node 0
    // has children 1 and 2, and node 2 holds two root bones, the new bone goes on node 2 with
    // index 2 and name "2".
    if (!findSharedBoneParent(rootNode, number, found, foundNumber))
        return;
    auto* common = new SkeletonBone(found);
    common->boneIndex = foundNumber;
    common->setModelFileName(mName);
    common->setRootNodeName(rootNode->getName());
    common->boneName = std::to_string(foundNumber);
    common->isRoot = true;
    // The former roots now lie below the common bone, so they give up the flag and leave one root
    // for this group.
    for (Ogre::Node* child : found->getChildren())
        if (auto* bone = static_cast<SkeletonBone*>(asGameObject(child)->getComponent(SkeletonBone::COMPONENT_TYPE)))
            bone->isRoot = false;
    asGameObject(found)->addComponent(common);
}

void FBXScene::clearCache()
{
    for (const std::string& file : {getDataCacheFileName(), getSourceCacheFileName(), getMeshCacheFileName()})
        if (FileSystemHelpers::fileExists(file))
            FileSystemHelpers::deleteFile(file);
    dataCache.reset();
    animationCache.reset();
    skeletalAnimationCache.reset();
    animationKeys.clear();
    vertexGroupsByMesh.clear();
    nodeListIndexById.clear();
    clusterByBoneId.clear();
    nodeChildren.clear();
    meshesByNode.clear();
    meshesByBytes.clear();
    meshNames.clear();
    skinnedCopiesRead.clear();
    animationList = nullptr;
    cacheChanged = false;
    animationCacheChanged = false;
    skeletalAnimationCacheChanged = false;
    animationCachesComplete = false;
    builtAnimationStamp.clear();
    // The views go before the strings and the mapping they point into, so none is left referring
    // to freed memory.
    builtMeshes.clear();
    builtMeshBytes.clear();
    meshCacheMapping.reset();
    // The key is remembered by address and size. New bytes could land at the same address with the
    // same length and would then be given the old key.
    lastSharingKey = {};
    builtSkeleton.clear();
    builtMeshesChanged = false;
    builtMeshesRead = false;
    tablesBuilt = false;
    // The skeleton was built from the file as it was; the next instantiation builds it from the file as it is.
    if (Ogre::SkeletonManager::getSingletonPtr())
    {
        Ogre::ResourcePtr skeleton =
            Ogre::SkeletonManager::getSingleton().getResourceByName(mName + "_skeleton", "Assets");
        // This ends the manager's hold on the skeleton. Entities that still point to it keep the
        // object alive until they are gone.
        if (skeleton)
            Ogre::SkeletonManager::getSingleton().remove(skeleton);
    }
    fbxScene.reset();
}

void FBXScene::releaseUnusedMeshes()
{
    // A mesh that nodes of identical geometry share stays while any of them shows it.
    std::set<const Ogre::Mesh*> used;
    for (const auto& entry : meshesByNode)
        if (entry.second && meshInUse(sceneManager, entry.second, entry.first))
            used.insert(entry.second.get());
    std::vector<int> released;
    std::set<const Ogre::Mesh*> removed;
    for (const auto& entry : meshesByNode)
    {
        if (!entry.second || used.count(entry.second.get()))
            continue;
        // A mesh shared by nodes 3 and 7 comes up twice here but is removed from the manager once,
        // while both node indices are noted for erasing.
        if (removed.insert(entry.second.get()).second)
        {
            ModelMeshInfo::forget(entry.second.get());
            Ogre::MeshManager::getSingleton().remove(entry.second);
        }
        // Erasing from `meshesByNode` inside the loop over it would invalidate the iterator, so
        // the indices are collected first.
        released.push_back(entry.first);
    }
    for (int node : released)
        meshesByNode.erase(node);
    // A removed mesh left here could be handed to another node of equal geometry although the mesh
    // manager has dropped it. These entries also keep the mesh alive until now, so the raw
    // pointers in `removed` still identify it.
    for (auto& [hash, candidates] : meshesByBytes)
        for (auto candidate = candidates.begin(); candidate != candidates.end();)
            candidate = removed.count(candidate->second.get()) ? candidates.erase(candidate) : std::next(candidate);
    noteMeshNames();
}

void FBXScene::noteMeshNames()
{
    // The list is rebuilt from scratch with one name per distinct mesh: three nodes of which two
    // share a mesh give two names.
    meshNames.clear();
    std::set<const Ogre::Mesh*> named;
    for (const auto& entry : meshesByNode)
        if (entry.second && named.insert(entry.second.get()).second)
            meshNames.push_back(entry.second->getName());
}
