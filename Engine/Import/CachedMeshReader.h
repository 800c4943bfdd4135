#pragma once

#include <OgrePrerequisites.h>

#include <string_view>

// Reads a mesh in OGRE's mesh format into `mesh` (a manual mesh without sub-meshes) as OGRE's mesh serialiser does,
// leaving it with buffers of the render system's buffer manager, shadowed as the mesh asks, but with each buffer
// written once, straight from `bytes` (which are only read). OGRE's exceptions pass to the caller, with the mesh
// left without geometry.
void readCachedMesh(std::string_view bytes, Ogre::Mesh* mesh);
