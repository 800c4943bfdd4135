#pragma once

#include <memory>
#include <string>

class ModelSource;

// The model as read, kept beside the other model caches so that a later import reads nothing from the model file:
// nodes, geometries, materials and takes, with each mesh's name and material only (nothing reads the meshes'
// vertices once the geometries are built). A file of its own layout, "OrvikModelSource" and a version first.
namespace ModelSourceCache
{
// False when the file cannot be written; a partial file is then removed.
bool write(const std::string& path, const ModelSource& model);
// Null when the file is missing, of another version, or not whole. With `geometryInPlace` the geometries' large
// lists stay in the file, mapped, until `ModelSource::loadGeometry` (they are checked all the same).
std::unique_ptr<ModelSource> read(const std::string& path, bool geometryInPlace = false);
}
