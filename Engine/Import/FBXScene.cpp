#include "Engine/Import/FBXScene.h"

#include "Engine/Core/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/ZipArchive.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelSource.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreStringInterface.h>


namespace
{
// The "Path" parameter of the resource's dictionary; resource declarations set it by name.
class PathCommand : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        return static_cast<const FBXScene*>(target)->getPath();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        static_cast<FBXScene*>(target)->setPath(value);
    }
};

PathCommand pathCommand;

bool meshInUse(Ogre::SceneManager* sceneManager, const std::string& meshName)
{
    if (!sceneManager)
        return false;
    for (const auto& named : sceneManager->getMovableObjects("Entity"))
    {
        const Ogre::Entity* entity = static_cast<const Ogre::Entity*>(named.second);
        if (entity->getMesh() && entity->getMesh()->getName() == meshName)
            return true;
    }
    return false;
}
}

FBXScene::FBXScene(Ogre::ResourceManager* creator, const Ogre::String& name, Ogre::ResourceHandle handle,
                   const Ogre::String& group, bool isManual, Ogre::ManualResourceLoader* loader)
    : Ogre::Resource(creator, name, handle, group, isManual, loader),
      sceneManager(creator ? static_cast<FBXSceneManager*>(creator)->targetSceneManager : nullptr)
{
    if (createParamDictionary("FBXScene"))
    {
        getParamDictionary()->addParameter(
            Ogre::ParameterDef("Path", "full path of the model file", Ogre::PT_STRING), &pathCommand);
    }
}

FBXScene::~FBXScene()
{
    fbxScene.reset();
    meshesByNode.clear();
    unload();
}

void FBXScene::setPath(const std::string& fullPath)
{
    const FBXSceneManager* manager = static_cast<const FBXSceneManager*>(mCreator);
    if (!fullPath.empty() && manager && !manager->isInModelFolders(fullPath))
    {
        Ogre::LogManager::getSingleton().logError("FBXScene: the model file '" + fullPath + "' of '" + mName +
                                                  "' lies outside the project's folders and is not used");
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
    if (engine.runMode == Engine::RuntimeMode && !engine.useUnpackedResources)
    {
        source = mName;
        int32_t size = 0;
        std::unique_ptr<char[]> bytes;
        for (zip_t* archive : {engine.assetsArchive, engine.builtinArchive})
        {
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
    else
        fbxScene = ModelSource::fromFile(path, error);

    if (!fbxScene)
    {
        Ogre::LogManager::getSingleton().logError("FBX error: '" + (source.empty() ? mName : source) + "': " +
                                                  error);
        return false;
    }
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
        for (int mesh : nodes[i].meshes)
        {
            const std::vector<ModelBone>& bones = fbxScene->meshes[mesh].bones;
            for (int b = 0; b < static_cast<int>(bones.size()); ++b)
            {
                // The first skin found for a bone stays.
                if (bones[b].node >= 0)
                    clusterByBoneId.emplace(bones[b].node, BoneCluster{mesh, b});
            }
        }
    }
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        nodeChildren[i] = NodeChildren{static_cast<int>(nodes[i].children.size()), nodes[i].children};
    tablesBuilt = true;
}

void FBXScene::releaseUnusedMeshes()
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    std::vector<std::string> kept;
    for (const std::string& meshName : meshNames)
    {
        Ogre::MeshPtr mesh =
            meshes.getByName(meshName, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
        if (!mesh)
            continue; // already gone from the mesh manager
        if (meshInUse(sceneManager, meshName))
            kept.push_back(meshName);
        else
            meshes.remove(mesh);
    }
    meshNames.swap(kept);
}
