// A model's source cache: the model as read, which an import maps and reads in place. Both reads run on every
// input, and a model read in place loads each of its geometries and lists its slots, as a build does.
#include "FuzzTarget.h"

#include "Engine/Import/ModelSource.h"
#include "Engine/Import/ModelSourceCache.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace
{
// Both the seed writer and the fuzz read go through this one path, since the cache is read by file
// name and not from memory. The process id keeps fuzzers running side by side from overwriting
// each other's file.
std::string cacheFile()
{
    static const std::string path = "/tmp/orvik-fuzz-model-source-" + std::to_string(::getpid()) + ".cache";
    return path;
}

std::string bytesOf(const ModelSource& model)
{
    // A model that cannot be written gives an empty seed instead of ending the run.
    if (!ModelSourceCache::write(cacheFile(), model))
        return "";
    std::ifstream file(cacheFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}

std::vector<std::string> fuzzSeeds()
{
    ModelSource model;
    model.nodes.resize(2);
    model.nodes[0].name = "Root";
    // The link is stored in both directions: the root lists child 1, and node 1 names parent 0.
    model.nodes[0].children = {1};
    model.nodes[1].name = "Body";
    model.nodes[1].parent = 0;
    model.nodes[1].geometry = 0;
    model.nodes[1].skeleton = true;
    model.materials = {ModelMaterial{"Stone", {"stone.png"}}, ModelMaterial{"Moss", {}}};
    ModelGeometry& geometry = model.geometries.emplace_back();
    geometry.controlPoints = {Ogre::Vector3(0, 0, 0), Ogre::Vector3(1, 0, 0), Ogre::Vector3(0, 1, 0)};
    // Six corners make two triangles over the same three points, the second wound the other way.
    // The lists below must fit this: six UVs, one per corner, and two material entries, one per
    // triangle.
    geometry.corners = {0, 1, 2, 2, 1, 0};
    geometry.cornerUVs.assign(6, Ogre::Vector2(0.5f, 0.5f));
    geometry.triangleMaterials = {1, 0};
    geometry.materials = {0, 1};
    geometry.clusters.push_back(ModelCluster{1, {0, 2}, {1.0, 0.5}, Ogre::Matrix4::IDENTITY});
    ModelAnimation& take = model.animations.emplace_back();
    take.name = "Take";
    take.tracks.push_back(ModelNodeTrack{"Body", 1, {ModelVectorKey{0.0, Ogre::Vector3(1, 2, 3)}}, {}, {}});
    return {bytesOf(model), bytesOf(ModelSource())};
}

bool fuzzRead(const std::string& bytes)
{
    {
        // The inner block closes the stream, which flushes it; without that the reads below could
        // see a short file.
        std::ofstream file(cacheFile(), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Only the success of this read is kept; the model itself is freed at once.
    const bool whole = ModelSourceCache::read(cacheFile()) != nullptr;
    std::unique_ptr<ModelSource> inPlace = ModelSourceCache::read(cacheFile(), true);
    if (inPlace)
        for (int geometry = 0; geometry < static_cast<int>(inPlace->geometries.size()); ++geometry)
        {
            inPlace->slotsInOrder(geometry);
            inPlace->loadGeometry(geometry);
        }
    // Removed before the comparison, so a disagreement leaves no file behind. On Linux, pages
    // still mapped from it stay valid after the name is gone.
    std::remove(cacheFile().c_str());
    if (whole != (inPlace != nullptr))
        throw std::logic_error("the two reads of the source cache disagree");
    return whole;
}
