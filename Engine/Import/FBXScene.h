#pragma once

#include <OgreResource.h>

#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class SceneManager;
}

// One imported model, an OGRE resource of type "FBXScene". It is declared with its name
// relative to the folder it was found in and the parameter "Path", the file's full path, which is also the
// resource's origin. Importing through Assimp (the stand-in for the FBX SDK) comes later; for now a load only
// checks that the file can be read.
class FBXScene : public Ogre::Resource
{
public:
    FBXScene(Ogre::ResourceManager* creator, const Ogre::String& name, Ogre::ResourceHandle handle,
             const Ogre::String& group, bool isManual = false, Ogre::ManualResourceLoader* loader = nullptr);
    ~FBXScene() override;

    // Full path of the model file (the "Path" parameter); empty for a resource created without one.
    const std::string& getPath() const { return path; }
    void setPath(const std::string& fullPath);

    // Removes from OGRE's mesh manager every mesh of this model that no entity of `sceneManager` uses any more
    // and forgets it; meshes still shown stay listed. Reports nothing.
    void releaseUnusedMeshes();

    // Names of the meshes this model put into OGRE's mesh manager, in the order they were made.
    std::vector<std::string> meshNames;
    // Where instantiation creates nodes and whose entities `releaseUnusedMeshes` walks; at construction the
    // manager's target scene manager (the engine's).
    Ogre::SceneManager* sceneManager = nullptr;

protected:
    // A declared model without a path loads as nothing (its later instantiation fails); with a path, the file
    // must be readable, else OGRE's FileNotFoundException.
    void loadImpl() override;
    void unloadImpl() override {}
    size_t calculateSize() const override { return 0; }

private:
    std::string path;
};

typedef std::shared_ptr<FBXScene> FBXScenePtr;
