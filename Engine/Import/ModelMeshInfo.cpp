/*
 * Remembers which model node a mesh or entity came from. Meshes are recorded in a process-wide
 * table by name; entities carry their own index, and one without it answers with its mesh's, or -1
 * when that is unknown too.
 */
#include "Engine/Import/ModelMeshInfo.h"

#include "Engine/OgreExtensions/EngineEntity.h"

#include <OgreAny.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreUserObjectBindings.h>

#include <map>

namespace
{
std::map<std::string, int>& table()
{
    static std::map<std::string, int> nodeIndices;
    return nodeIndices;
}

const char* const ENTITY_NODE_KEY = "ModelNodeIndex";
}

void ModelMeshInfo::set(const Ogre::Mesh* mesh, int nodeIndex)
{
    // A second mesh of the same name overwrites the first one's index.
    table()[mesh->getName()] = nodeIndex;
}

void ModelMeshInfo::forget(const Ogre::Mesh* mesh)
{
    table().erase(mesh->getName());
}

int ModelMeshInfo::nodeIndex(const Ogre::Mesh* mesh)
{
    if (!mesh)
        return -1;
    auto found = table().find(mesh->getName());
    return found == table().end() ? -1 : found->second;
}

void ModelMeshInfo::set(Ogre::Entity* entity, int nodeIndex)
{
    if (auto* own = dynamic_cast<EngineEntity*>(entity))
    {
        own->modelNodeIndex = nodeIndex;
        own->hasModelNodeIndex = true;
        return;
    }
    entity->getUserObjectBindings().setUserAny(ENTITY_NODE_KEY, Ogre::Any(nodeIndex));
}

int ModelMeshInfo::nodeIndex(const Ogre::Entity* entity)
{
    if (!entity)
        return -1;
    // The flag separates an index that was set, even to -1, from none at all.
    if (const auto* engineEntity = dynamic_cast<const EngineEntity*>(entity))
        return engineEntity->hasModelNodeIndex ? engineEntity->modelNodeIndex : nodeIndex(entity->getMesh().get());
    const Ogre::Any& own = entity->getUserObjectBindings().getUserAny(ENTITY_NODE_KEY);
    // A missing key gives an empty Any, for which the cast returns null.
    if (const int* index = Ogre::any_cast<int>(&own))
        return *index;
    return nodeIndex(entity->getMesh().get());
}
