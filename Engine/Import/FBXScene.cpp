#include "Engine/Import/FBXScene.h"

#include "Engine/Import/FBXSceneManager.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreStringInterface.h>

#include <filesystem>
#include <fstream>
#include <system_error>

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
    unload();
}

void FBXScene::setPath(const std::string& fullPath)
{
    path = fullPath;
    _notifyOrigin(fullPath);
}

void FBXScene::loadImpl()
{
    if (path.empty())
        return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path, std::ios::binary).good())
    {
        OGRE_EXCEPT(Ogre::Exception::ERR_FILE_NOT_FOUND, "model file '" + path + "' cannot be read",
                    "FBXScene::loadImpl");
    }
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
