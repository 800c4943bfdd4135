/*
 * Turns a model's bytes into the engine's own lists of nodes, meshes, materials, animations and
 * welded geometries, and answers transform and material slot queries on them. Reading from a file
 * ends in reading from memory, where Assimp parses the bytes and the helpers copy its scene out.
 * Nodes come first, since bones and animation channels are matched to them by name; geometries are
 * built from the copied meshes once the scene is freed, and skeletons are marked last because they
 * follow the geometries' clusters. Large lists may still stand in outside bytes, to be copied in
 * on demand.
 */
#include "Engine/Import/ModelSource.h"

#include "Engine/Import/BufferedModelStream.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace
{
// Larger files are refused rather than read whole into memory; packed archive entries have the same limit.
constexpr std::uintmax_t maxModelFileSize = std::uintmax_t(1) << 30;

// Assimp's default when a file gives no tick rate.
constexpr double defaultTicksPerSecond = 25.0;

Ogre::Vector3 toOgre(const aiVector3D& v)
{
    return Ogre::Vector3(v.x, v.y, v.z);
}

Ogre::Quaternion toOgre(const aiQuaternion& q)
{
    return Ogre::Quaternion(q.w, q.x, q.y, q.z);
}

Ogre::Matrix4 toOgre(const aiMatrix4x4& m)
{
    // Both are row-major with the translation in the last column.
    return Ogre::Matrix4(m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3,
                         m.d4);
}

// Pre-order, so that a node's index is the position of the walk that model node indices count.
void addNode(ModelSource& model, const aiNode* source, int parent)
{
    // The index is taken before the node is added, so it is the node's own position. A root with
    // children A and C, where A has a child B, gives root 0, A 1, B 2 and C 3.
    const int index = static_cast<int>(model.nodes.size());
    model.nodes.emplace_back();
    // This reference holds only until the recursion below grows the list, so nothing may use
    // `node` after the child loop has begun.
    ModelNode& node = model.nodes.back();
    node.name = source->mName.C_Str();
    node.parent = parent;
    node.localTransform = toOgre(source->mTransformation);
    for (unsigned i = 0; i < source->mNumMeshes; ++i)
        node.meshes.push_back(static_cast<int>(source->mMeshes[i]));
    if (parent >= 0)
        model.nodes[parent].children.push_back(index);
    for (unsigned i = 0; i < source->mNumChildren; ++i)
        addNode(model, source->mChildren[i], index);
}

ModelMesh convertMesh(const ModelSource& model, const aiMesh& source)
{
    ModelMesh mesh;
    mesh.name = source.mName.C_Str();
    mesh.materialIndex = static_cast<int>(source.mMaterialIndex);
    const unsigned count = source.mNumVertices;
    mesh.positions.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        mesh.positions.push_back(toOgre(source.mVertices[i]));
    if (source.mNormals)
        for (unsigned i = 0; i < count; ++i)
            mesh.normals.push_back(toOgre(source.mNormals[i]));
    // Stops at the first set the file lacks, so the sets kept are numbered without gaps. The third
    // texture coordinate is dropped.
    for (unsigned set = 0; set < AI_MAX_NUMBER_OF_TEXTURECOORDS && source.mTextureCoords[set]; ++set)
    {
        std::vector<Ogre::Vector2> uvs;
        uvs.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            uvs.emplace_back(source.mTextureCoords[set][i].x, source.mTextureCoords[set][i].y);
        mesh.uvSets.push_back(std::move(uvs));
    }
    for (unsigned f = 0; f < source.mNumFaces; ++f)
    {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices != 3)
            continue; // the triangle filter left a point or line behind
        mesh.indices.insert(mesh.indices.end(), face.mIndices, face.mIndices + 3);
    }
    for (unsigned b = 0; b < source.mNumBones; ++b)
    {
        const aiBone& from = *source.mBones[b];
        ModelBone bone;
        bone.name = from.mName.C_Str();
        bone.node = model.findNode(bone.name);
        bone.offset = toOgre(from.mOffsetMatrix);
        // Weights of vertices the mesh does not have are dropped, because the geometry build uses
        // the vertex number as an index without a check of its own.
        for (unsigned w = 0; w < from.mNumWeights; ++w)
            if (from.mWeights[w].mVertexId < count)
                bone.weights.push_back({from.mWeights[w].mVertexId, from.mWeights[w].mWeight});
        mesh.bones.push_back(std::move(bone));
    }
    return mesh;
}

ModelMaterial convertMaterial(const aiScene& scene, const aiMaterial& source)
{
    ModelMaterial material;
    material.name = source.GetName().C_Str();
    for (unsigned i = 0; i < source.GetTextureCount(aiTextureType_DIFFUSE); ++i)
    {
        aiString path;
        if (source.GetTexture(aiTextureType_DIFFUSE, i, &path) != AI_SUCCESS)
            continue;
        // An embedded texture is named "*" and its number; the file name it was embedded from is what counts.
        const aiTexture* embedded = scene.GetEmbeddedTexture(path.C_Str());
        if (embedded && embedded->mFilename.length > 0)
            material.diffuseTextures.push_back(embedded->mFilename.C_Str());
        else
            material.diffuseTextures.push_back(path.C_Str());
    }
    return material;
}

// Control points by position: an open-addressing table of control point numbers + 1 (0 when free), at most half
// full for up to `most` points. Positions are equal when their bits are, +0 and -0 being one position.
class PointTable
{
public:
    // `most` must be no less than the number of distinct positions that will be added. The
    // capacity is a power of two so that a mask can stand in for a modulo: 100 points need 200
    // slots and get 256.
    explicit PointTable(size_t most)
    {
        size_t capacity = 16;
        while (capacity < 2 * most)
            capacity *= 2;
        slots.assign(capacity, 0);
    }

    // The control point at the position, added to `points` when it is new.
    int find(const Ogre::Vector3& position, std::vector<Ogre::Vector3>& points)
    {
        const Key key = keyOf(position);
        // Linear probing: a taken slot with another position moves the search on by one, wrapping
        // at the end. It ends because the table keeps free slots, and reaching one means the
        // position is new.
        for (size_t at = hash(key) & (slots.size() - 1);; at = (at + 1) & (slots.size() - 1))
        {
            if (slots[at] == 0)
            {
                points.push_back(position);
                // The size after adding is the new number plus one: the first point is number 0
                // and is stored as 1.
                slots[at] = static_cast<uint32_t>(points.size());
                return static_cast<int>(points.size() - 1);
            }
            // Slots hold no positions, only numbers into `points`, so each call must pass the same
            // list with its earlier entries unchanged.
            if (keyOf(points[slots[at] - 1]) == key)
                return static_cast<int>(slots[at] - 1);
        }
    }

private:
    using Key = std::array<uint32_t, 3>;
    static Key keyOf(const Ogre::Vector3& position)
    {
        // Adding +0 turns -0 into +0 and leaves other numbers alone, so both zeros get the same
        // bits.
        const float values[3] = {position.x + 0.0f, position.y + 0.0f, position.z + 0.0f};
        Key key;
        std::memcpy(key.data(), values, sizeof values);
        return key;
    }
    static size_t hash(const Key& key)
    {
        // The shift folds high bits into the low ones, which are the bits that the mask in `find`
        // keeps. Overflow of the unsigned product simply wraps.
        uint64_t value = 0;
        for (uint32_t word : key)
            value = (value ^ word) * 0x9E3779B97F4A7C15ull, value ^= value >> 29;
        return static_cast<size_t>(value);
    }
    std::vector<uint32_t> slots;
};

// The node's meshes, which the reader split per material, as one geometry with welded control points.
ModelGeometry buildGeometry(const ModelSource& model, const ModelNode& node)
{
    ModelGeometry geometry;
    // From a bone's node to its place in `geometry.clusters`; a place rather than a pointer,
    // because that list grows and moves.
    std::map<int, size_t> clusterOfBone;
    bool anyUVs = false;
    size_t vertexCount = 0, cornerCount = 0;
    // The vertices before welding bound the number of control points, which is what the point
    // table must be sized for.
    for (int meshIndex : node.meshes)
    {
        anyUVs = anyUVs || !model.meshes[meshIndex].uvSets.empty();
        vertexCount += model.meshes[meshIndex].positions.size();
        cornerCount += model.meshes[meshIndex].indices.size();
    }
    PointTable pointOf(vertexCount);
    geometry.corners.reserve(cornerCount);
    geometry.triangleMaterials.reserve(cornerCount / 3);
    if (anyUVs)
        geometry.cornerUVs.reserve(cornerCount);
    for (int meshIndex : node.meshes)
    {
        const ModelMesh& mesh = model.meshes[meshIndex];
        // Meshes of one material share a slot. When none is found, the distance to the end is the
        // slot about to be added, so it must be read before the list grows: materials 4, 7, 4 give
        // slots 0, 1, 0.
        auto slot = std::find(geometry.materials.begin(), geometry.materials.end(), mesh.materialIndex);
        const int material = static_cast<int>(slot - geometry.materials.begin());
        if (slot == geometry.materials.end())
            geometry.materials.push_back(mesh.materialIndex);

        std::vector<int> pointOfVertex(mesh.positions.size());
        for (size_t v = 0; v < mesh.positions.size(); ++v)
        {
            pointOfVertex[v] = pointOf.find(mesh.positions[v], geometry.controlPoints);
        }
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        {
            for (size_t c = 0; c < 3; ++c)
            {
                const uint32_t vertex = mesh.indices[i + c];
                geometry.corners.push_back(pointOfVertex[vertex]);
                if (anyUVs)
                    geometry.cornerUVs.push_back(mesh.uvSets.empty() ? Ogre::Vector2::ZERO : mesh.uvSets[0][vertex]);
            }
            geometry.triangleMaterials.push_back(material);
        }
        for (const ModelBone& bone : mesh.bones)
        {
            if (bone.node < 0)
                continue;
            auto known = clusterOfBone.find(bone.node);
            // Meshes of the node that share a bone share its cluster, and the first of them
            // settles the bind transform.
            if (known == clusterOfBone.end())
            {
                // `node` must be an element of `model.nodes`, since its index is worked out from
                // its address.
                ModelCluster cluster;
                cluster.boneNode = bone.node;
                // The offset takes the mesh's space at bind time to the bone's; its inverse after the mesh's
                // own transform is the bone's global transform then.
                cluster.transformLink =
                    model.globalTransform(static_cast<int>(&node - model.nodes.data())) * bone.offset.inverse();
                known = clusterOfBone.emplace(bone.node, geometry.clusters.size()).first;
                geometry.clusters.push_back(std::move(cluster));
            }
            ModelCluster& cluster = geometry.clusters[known->second];
            for (const ModelBoneWeight& weight : bone.weights)
            {
                const int point = pointOfVertex[weight.vertex];
                // Welded corners repeat their point's weight; the point keeps the first.
                if (std::find(cluster.controlPoints.begin(), cluster.controlPoints.end(), point) !=
                    cluster.controlPoints.end())
                    continue;
                cluster.controlPoints.push_back(point);
                cluster.weights.push_back(weight.weight);
            }
        }
    }
    return geometry;
}

// Bones are the nodes that skins name, and every ancestor of one up to the node under which the skinned mesh
// hangs too.
void markSkeletons(ModelSource& model)
{
    for (size_t n = 0; n < model.nodes.size(); ++n)
    {
        const ModelNode& owner = model.nodes[n];
        if (owner.geometry < 0)
            continue;
        for (const ModelCluster& cluster : model.geometries[owner.geometry].clusters)
        {
            // Climbs from the bone towards the root. Node 0 ends the walk unmarked, and a bone
            // node of -1 marks nothing. With armature 1 under the root, hip 2, spine 3 and the
            // mesh beside the armature, a skin on the spine marks 3, 2 and 1; with the mesh hung
            // under 1 it marks only 3 and 2.
            for (int at = cluster.boneNode; at > 0; at = model.nodes[at].parent)
            {
                bool holdsMesh = false;
                for (int up = static_cast<int>(n); up >= 0; up = model.nodes[up].parent)
                    holdsMesh = holdsMesh || up == at;
                // Another node with geometry also ends the climb, though the bone itself may carry
                // geometry and still be marked.
                if (holdsMesh || (at != cluster.boneNode && model.nodes[at].geometry >= 0))
                    break;
                model.nodes[at].skeleton = true;
            }
        }
    }
    // Roots are told apart only after all skins are done, because a later cluster can still mark a
    // node's parent.
    for (ModelNode& node : model.nodes)
        node.skeletonRoot = node.skeleton && (node.parent < 0 || !model.nodes[node.parent].skeleton);
}

// Rounds to the nearest frame: 1.02 seconds is 30.6 frames and gives 31. Truncating would lose a
// frame whenever a key time comes out a hair short of a whole frame.
int toFrame(double seconds)
{
    return static_cast<int>(std::lround(seconds * ModelSource::FRAMES_PER_SECOND));
}

void findTakeSpan(ModelAnimation& animation)
{
    double first = 0.0, last = animation.duration;
    bool any = false;
    auto see = [&](double time)
    {
        // The first key replaces the starting 0, so a take may begin late, while its end is no
        // earlier than the duration: keys from 1 to 2 seconds in a take of 3 give frames 30 to 90.
        first = any ? std::min(first, time) : time;
        last = any ? std::max(last, time) : std::max(animation.duration, time);
        any = true;
    };
    for (const ModelNodeTrack& track : animation.tracks)
    {
        for (const ModelVectorKey& key : track.positions)
            see(key.time);
        for (const ModelRotationKey& key : track.rotations)
            see(key.time);
        for (const ModelVectorKey& key : track.scales)
            see(key.time);
    }
    animation.firstFrame = toFrame(first);
    animation.lastFrame = std::max(animation.firstFrame, toFrame(last));
}

ModelAnimation convertAnimation(const ModelSource& model, const aiAnimation& source)
{
    // Key times and duration come in ticks: 48 ticks at 24 a second make 2 seconds. A rate of zero
    // or less would give infinite or negative times, so the default takes its place.
    const double ticksPerSecond = source.mTicksPerSecond > 0.0 ? source.mTicksPerSecond : defaultTicksPerSecond;
    ModelAnimation animation;
    animation.name = source.mName.C_Str();
    animation.duration = source.mDuration / ticksPerSecond;
    for (unsigned c = 0; c < source.mNumChannels; ++c)
    {
        const aiNodeAnim& channel = *source.mChannels[c];
        ModelNodeTrack track;
        track.nodeName = channel.mNodeName.C_Str();
        track.node = model.findNode(track.nodeName);
        for (unsigned k = 0; k < channel.mNumPositionKeys; ++k)
            track.positions.push_back(
                {channel.mPositionKeys[k].mTime / ticksPerSecond, toOgre(channel.mPositionKeys[k].mValue)});
        for (unsigned k = 0; k < channel.mNumRotationKeys; ++k)
            track.rotations.push_back(
                {channel.mRotationKeys[k].mTime / ticksPerSecond, toOgre(channel.mRotationKeys[k].mValue)});
        for (unsigned k = 0; k < channel.mNumScalingKeys; ++k)
            track.scales.push_back(
                {channel.mScalingKeys[k].mTime / ticksPerSecond, toOgre(channel.mScalingKeys[k].mValue)});
        animation.tracks.push_back(std::move(track));
    }
    return animation;
}

// Index of the last key at or before `seconds` and the blend towards the next one (0 to 1).
template <class Key> std::pair<size_t, float> locate(const std::vector<Key>& keys, double seconds)
{
    // The keys must be sorted by time. With keys at 0, 1 and 3 and `seconds` at 2, the search
    // stops at the key at 3, so the index is 1 and the blend (2 - 1) / 2 = 0.5.
    auto after = std::upper_bound(keys.begin(), keys.end(), seconds,
                                  [](double time, const Key& key) { return time < key.time; });
    // Before the first key. An empty list ends up here too, with an index it does not have, which
    // is why `sample` deals with empty lists first.
    if (after == keys.begin())
        return {0, 0.0f};
    if (after == keys.end())
        return {keys.size() - 1, 0.0f};
    const size_t at = static_cast<size_t>(after - keys.begin()) - 1;
    const double span = keys[at + 1].time - keys[at].time;
    return {at, span > 0.0 ? static_cast<float>((seconds - keys[at].time) / span) : 0.0f};
}

Ogre::Vector3 sample(const std::vector<ModelVectorKey>& keys, double seconds, const Ogre::Vector3& fallback)
{
    if (keys.empty())
        return fallback;
    const auto [at, blend] = locate(keys, seconds);
    // Needed for more than speed: at or after the last key there is no next key to read, and the
    // blend is 0 there.
    if (blend == 0.0f)
        return keys[at].value;
    return keys[at].value + (keys[at + 1].value - keys[at].value) * blend;
}

Ogre::Quaternion sample(const std::vector<ModelRotationKey>& keys, double seconds, const Ogre::Quaternion& fallback)
{
    if (keys.empty())
        return fallback;
    const auto [at, blend] = locate(keys, seconds);
    if (blend == 0.0f)
        return keys[at].value;
    // The last argument asks for the shorter arc, since q and -q are the same rotation and
    // neighbouring keys may differ in sign.
    return Ogre::Quaternion::Slerp(blend, keys[at].value, keys[at + 1].value, true);
}
}

std::unique_ptr<ModelSource> ModelSource::fromMemory(const void* bytes, size_t size, const std::string& extensionHint,
                                                     std::string& error)
{
    if (!bytes || size == 0)
    {
        error = "the model is empty";
        return nullptr;
    }
    // The reader sees the bytes through a stream of its own, by a name that carries the extension it picks the
    // reader by.
    const std::string name = "model." + (extensionHint.empty() ? std::string("bin") : extensionHint);
    Assimp::Importer importer;
    importer.SetIOHandler(new BufferedModelSystem(name, static_cast<const char*>(bytes), size));
    // Pivots would come back as extra helper nodes, which would shift every model node index.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    // Sorting by primitive type leaves out these kinds. Degenerate triangles go the same way,
    // because the degenerate step turns them into lines or points.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Only what the engine keeps and does not redo: corners are welded by position when the geometry is built,
    // and OGRE computes the tangents of the built mesh.
    const unsigned steps =
        aiProcess_Triangulate | aiProcess_FindDegenerates | aiProcess_SortByPType | aiProcess_ValidateDataStructure;
    const aiScene* scene = importer.ReadFile(name, steps);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
    {
        error = importer.GetErrorString();
        if (error.empty())
            error = "the model is incomplete";
        return nullptr;
    }

    auto model = std::make_unique<ModelSource>();
    addNode(*model, scene->mRootNode, -1);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        model->meshes.push_back(convertMesh(*model, *scene->mMeshes[i]));
    for (unsigned i = 0; i < scene->mNumMaterials; ++i)
        model->materials.push_back(convertMaterial(*scene, *scene->mMaterials[i]));
    for (unsigned i = 0; i < scene->mNumAnimations; ++i)
    {
        model->animations.push_back(convertAnimation(*model, *scene->mAnimations[i]));
        findTakeSpan(model->animations.back());
    }
    // Everything is copied out: the reader's scene goes before the geometries take their room.
    importer.FreeScene();
    // Each node with triangles gets a geometry of its own even when nodes share a mesh, because
    // bind transforms and material slots depend on the node.
    for (ModelNode& node : model->nodes)
    {
        if (node.meshes.empty())
            continue;
        ModelGeometry geometry = buildGeometry(*model, node);
        if (geometry.corners.empty())
            continue;
        node.geometry = static_cast<int>(model->geometries.size());
        model->geometries.push_back(std::move(geometry));
    }
    markSkeletons(*model);
    return model;
}

std::unique_ptr<ModelSource> ModelSource::fromFile(const std::string& path, std::string& error)
{
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(path, failure);
    if (failure)
    {
        error = "cannot read the file: " + failure.message();
        return nullptr;
    }
    if (size > maxModelFileSize)
    {
        error = "the file is larger than 1 GiB";
        return nullptr;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    std::ifstream file(path, std::ios::binary);
    if (!file || !file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    {
        error = "cannot read the file";
        return nullptr;
    }
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    return fromMemory(bytes.data(), bytes.size(), extension, error);
}

namespace
{
// Copies bytes rather than casting the pointer, because the list may stand unaligned for T. Bytes
// too few for a whole value at the end are left out: 10 bytes of 4-byte values give 2.
template <class T> void copyList(std::string_view bytes, std::vector<T>& values)
{
    values.resize(bytes.size() / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
}
}

void ModelSource::loadGeometry(int geometry)
{
    if (geometry < 0 || static_cast<size_t>(geometry) >= deferredGeometries.size())
        return;
    DeferredGeometry& lists = deferredGeometries[geometry];
    if (!lists.deferred)
        return;
    ModelGeometry& loaded = geometries[geometry];
    copyList(lists.controlPoints, loaded.controlPoints);
    copyList(lists.corners, loaded.corners);
    copyList(lists.cornerUVs, loaded.cornerUVs);
    copyList(lists.triangleMaterials, loaded.triangleMaterials);
    // Clears the flag and the views after the copies, so that a second call does nothing and slot
    // queries turn to the loaded lists.
    lists = DeferredGeometry();
}

std::vector<int> ModelSource::slotsInOrder(int geometry) const
{
    const bool deferred =
        static_cast<size_t>(geometry) < deferredGeometries.size() && deferredGeometries[geometry].deferred;
    const ModelGeometry& loaded = geometries[geometry];
    // Triangles are counted by corners, not by slots, and a triangle without a slot entry counts
    // as slot 0: three triangles with the single entry 1 give 1, 0.
    const size_t triangles =
        (deferred ? deferredGeometries[geometry].corners.size() / sizeof(int) : loaded.corners.size()) / 3;
    const std::string_view deferredSlots = deferred ? deferredGeometries[geometry].triangleMaterials : "";
    const size_t slotCount = deferred ? deferredSlots.size() / sizeof(int) : loaded.triangleMaterials.size();
    std::vector<int> slots;
    for (size_t t = 0; t < triangles; ++t)
    {
        int slot = 0;
        if (t < slotCount && deferred)
            std::memcpy(&slot, deferredSlots.data() + t * sizeof(int), sizeof slot);
        else if (t < slotCount)
            slot = loaded.triangleMaterials[t];
        if (std::find(slots.begin(), slots.end(), slot) == slots.end())
            slots.push_back(slot);
    }
    return slots;
}

int ModelSource::findNode(const std::string& name) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name)
            return static_cast<int>(i);
    return -1;
}

Ogre::Matrix4 ModelSource::globalTransform(int node) const
{
    // Walks up and multiplies each parent on the left, so node 2 under 1 under 0 gives T0 * T1 *
    // T2. An index outside the list gives the identity.
    Ogre::Matrix4 transform = Ogre::Matrix4::IDENTITY;
    for (int at = node; at >= 0 && at < static_cast<int>(nodes.size()); at = nodes[at].parent)
        transform = nodes[at].localTransform * transform;
    return transform;
}

Ogre::Matrix4 ModelSource::localTransformAt(int node, const ModelAnimation* animation, double seconds) const
{
    // `at` throws when the node index is out of range, unlike `globalTransform`.
    const Ogre::Matrix4& rest = nodes.at(node).localTransform;
    if (!animation)
        return rest;
    const auto track = std::find_if(animation->tracks.begin(), animation->tracks.end(),
                                    [node](const ModelNodeTrack& t) { return t.node == node; });
    if (track == animation->tracks.end())
        return rest;
    Ogre::Vector3 position, scale;
    Ogre::Quaternion orientation;
    // The rest pose is split so that each part without keys can fall back to its own value. The
    // result is rebuilt from translation, scale and rotation alone.
    Ogre::Affine3(rest).decomposition(position, scale, orientation);
    Ogre::Matrix4 transform;
    transform.makeTransform(sample(track->positions, seconds, position), sample(track->scales, seconds, scale),
                            sample(track->rotations, seconds, orientation));
    return transform;
}
