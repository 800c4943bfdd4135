#include "Engine/Import/ModelMeshInfo.h"

#include <OgreMesh.h>

#include <map>

namespace
{
std::map<std::string, int>& table()
{
    static std::map<std::string, int> nodeIndices;
    return nodeIndices;
}
}

void ModelMeshInfo::set(const Ogre::Mesh* mesh, int nodeIndex)
{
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
