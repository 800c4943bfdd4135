#pragma once

#include <string>

namespace Ogre
{
class Entity;
class Mesh;
}

// What the engine adds to a mesh converted from a model: the model node it was made for. OGRE's meshes have no
// room for it, so it lives in a table keyed by the mesh's name; a mesh not in the table is no model's.
class ModelMeshInfo
{
public:
    static void set(const Ogre::Mesh* mesh, int nodeIndex);
    static void forget(const Ogre::Mesh* mesh);
    // The model node index of the mesh; -1 for a mesh not converted from a model.
    static int nodeIndex(const Ogre::Mesh* mesh);
    static bool isFromModel(const Ogre::Mesh* mesh) { return nodeIndex(mesh) >= 0; }

    // Nodes of identical geometry share one mesh, which names the first of them; each entity names its own node.
    static void set(Ogre::Entity* entity, int nodeIndex);
    // The node the entity was made for, else its mesh's; -1 for neither.
    static int nodeIndex(const Ogre::Entity* entity);
};
