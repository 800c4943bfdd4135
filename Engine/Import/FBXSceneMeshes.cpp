// Mesh building: a node's geometry becomes an OGRE mesh with one sub-mesh per material.
#include "Engine/Import/FBXScene.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Core/WorkerPool.h"
#include "Engine/Import/CachedMeshReader.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelMeshInfo.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Import/NormalSmoothing.h"
#include "Engine/Import/QuietOgreLog.h"
#include "Engine/Import/VertexWelding.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/RecordConversions.h"
#include "Engine/Services/Engine.h"
#include "Libraries/Atlas/Atlas.h"

#include <OgreDataStream.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <OgreSceneManager.h>
#include <OgreSubMesh.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cstring>

namespace
{
// Turns a model node's geometry into an OGRE mesh and attaches an entity of it to the scene node.
// buildMesh tries the cheapest source first: the mesh already made for the node, then the mesh
// cache through attachCachedMesh, and last a full build. The full build takes normals and lightmap
// UVs from the data cache or computes them into it, welds corners into vertices and leaves vertex
// records for skinning. Unskinned meshes are also serialised by keepBuiltMesh, and nodes whose
// bytes are equal share one mesh through sharedMeshFor and noteSharedMesh.
std::string newGuid()
{
    return boost::uuids::to_string(boost::uuids::random_generator()());
}

// T must be exactly floatsPerVertex floats without padding, such as Vector3 with 3 or Vector2 with
// 2, because the vector's memory is written to the buffer as it stands.
template <class T>
Ogre::HardwareVertexBufferSharedPtr vertexBuffer(size_t floatsPerVertex, const std::vector<T>& values)
{
    // The last argument asks for a shadow copy in main memory. The buffer itself is write-only,
    // and building tangents, taking bounds and exporting the mesh read the vertices back.
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        floatsPerVertex * sizeof(float), values.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    buffer->writeData(0, buffer->getSizeInBytes(), values.data(), true);
    return buffer;
}

// The cached entry fits when it holds a list of the right length for every slot.
bool entryFits(const FBXDataNode& entry, const std::map<int, std::vector<uint32_t>>& slotCorners)
{
    if (entry.normals.size() != slotCorners.size() || entry.lightmapUVs.size() != slotCorners.size())
        return false;
    // The cached lists carry no slot number. They are matched by position with the map's ascending
    // slots, the order in which buildMesh fills them: slots 0 and 3 use lists 0 and 1.
    size_t s = 0;
    for (const auto& slot : slotCorners)
    {
        if (entry.normals[s].normals.size() != slot.second.size() ||
            entry.lightmapUVs[s].uvs.size() != slot.second.size())
            return false;
        ++s;
    }
    return true;
}

std::vector<Ogre::Vector2> cachedCoordinates(const FBXLightmapUVCache& cache)
{
    std::vector<Ogre::Vector2> uvs;
    for (const SVector2& uv : cache.uvs)
        uvs.emplace_back(uv.x, uv.y);
    return uvs;
}

// One lightmap UV per corner of a triangle list; the atlas reads positions only.
std::vector<Ogre::Vector2> lightmapCoordinates(const std::vector<Ogre::Vector3>& positions)
{
    Atlas::MeshInput input;
    input.positions.reserve(positions.size() * 3);
    input.indices.reserve(positions.size());
    for (const Ogre::Vector3& position : positions)
    {
        input.positions.insert(input.positions.end(), {position.x, position.y, position.z});
        // Every corner goes in as a vertex of its own, numbered 0, 1, 2 and so on, so corners at
        // one position can get different coordinates where the atlas cuts the surface.
        input.indices.push_back(static_cast<uint32_t>(input.indices.size()));
    }
    Atlas::Options options;
    options.parallelFor = [](size_t count, const std::function<void(size_t)>& task)
    { WorkerPool::shared().forEach(count, task); };
    const Atlas::Result atlas = Atlas::generate(input, options);
    // Corners for which the atlas returns no coordinates keep (0, 0). The result holds two floats
    // per corner, so corner 5 reads entries 10 and 11.
    std::vector<Ogre::Vector2> uvs(positions.size(), Ogre::Vector2::ZERO);
    for (size_t i = 0; i < uvs.size() && 2 * i + 1 < atlas.uvs.size(); ++i)
        uvs[i] = Ogre::Vector2(atlas.uvs[2 * i], atlas.uvs[2 * i + 1]);
    return uvs;
}

// Runs body(begin, end) over [0, count): on the worker pool in ranges for a large mesh, else at once here.
void forRanges(size_t count, const std::function<void(size_t, size_t)>& body)
{
    // Rounds up: 150,000 elements make 3 ranges, the last from 131,072 to 150,000. Up to 65,536
    // run on the calling thread, and a count of 0 calls the body once with an empty range. Ranges
    // may run at the same time, so a body may write only to elements of its own range.
    const size_t rangeSize = 65536;
    const size_t ranges = (count + rangeSize - 1) / rangeSize;
    if (ranges < 2)
    {
        body(0, count);
        return;
    }
    WorkerPool::shared().forEach(ranges, [&](size_t range)
                                 { body(range * rangeSize, std::min(count, (range + 1) * rangeSize)); });
}

// Compares memory, not values: 0.0 and -0.0 count as different, while a NaN equals an identical
// NaN and so can still be welded. T must have no padding bytes, whose content is undefined.
template <class T> bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T> std::vector<T> gather(const std::vector<T>& values, const std::vector<uint32_t>& at)
{
    std::vector<T> result;
    result.reserve(at.size());
    for (uint32_t i : at)
        result.push_back(values[i]);
    return result;
}

// Narrows the vertex numbers to the buffer's index type. The byte count is taken from the buffer,
// so Index must match its index width and the vector must hold as many numbers as the buffer has
// indices.
template <class Index> void writeIndices(Ogre::HardwareIndexBuffer& buffer, const std::vector<uint32_t>& vertices)
{
    std::vector<Index> numbers(vertices.begin(), vertices.end());
    buffer.writeData(0, buffer.getSizeInBytes(), numbers.data(), true);
}
}

// The node's number comes from currentNodeIndex and not from a parameter, so that member must
// already stand at the node being built.
void FBXScene::attachEntity(Ogre::SceneNode* sceneNode, const Ogre::MeshPtr& mesh, bool skinned)
{
    Ogre::Entity* entity =
        EngineEntity::create(*sceneManager, sceneNode->getName() + (skinned ? "_tempEntity" : ""), mesh);
    entity->setQueryFlags(2);
    ModelMeshInfo::set(entity, currentNodeIndex);
    sceneNode->attachObject(entity);
}

// Three numberings meet here and must not be mixed: `node` indexes the model's nodes,
// currentNodeIndex keys meshesByNode, the vertex groups and the skinned-mesh link, and listIndex
// keys the data cache and the built mesh bytes.
void FBXScene::buildMesh(int node, Ogre::SceneNode* sceneNode)
{
    GameObject* object = asGameObject(sceneNode);
    const ModelGeometry& geometry = fbxScene->geometries[fbxScene->nodes[node].geometry];
    const bool deformed = !geometry.clusters.empty();
    auto linkSkinnedMesh = [&]
    {
        object->skinnedMeshIndex = currentNodeIndex;
        object->skinnedMeshModelPath = mName;
        object->skinnedMeshModelGuid = modelGuid();
    };

    auto existing = meshesByNode.find(currentNodeIndex);
    if (existing != meshesByNode.end() && existing->second)
    {
        if (deformed)
            linkSkinnedMesh();
        // Its bones were sampled with the conversion that built it, if that one had the take's clip list.
        if (deformed && animationList && samplesTake())
            takeImportsMissed = true;
        attachEntity(sceneNode, existing->second, deformed);
        return;
    }

    // The mesh cache was made with the data cache as it is, so a mesh it holds needs nothing of the data cache. Only
    // the whole model's instantiation in the editor binds skinned meshes to the skeleton.
    const int listIndex = nodeListIndexById[node];
    const bool bindsSkins = wholeModel && engine.runMode == Engine::EditorMode;
    // When this returns false nothing has been attached or recorded for the node's mesh, so the
    // full build below starts from nothing; an entry that could not be read has been dropped by
    // then.
    if ((!deformed || bindsSkins) && attachCachedMesh(node, sceneNode, listIndex, deformed))
        return;
    // `geometry` was bound before this call and is used after it, so loading has to fill that
    // element in place without moving the list it lies in.
    fbxScene->loadGeometry(fbxScene->nodes[node].geometry);
    // The cache entry of this node; a new one is filled as it is computed.
    loadCache();
    // The pointer is used until the last slot is built, so no entry may be added to or removed
    // from dataNodes in the meantime.
    FBXDataNode* entry = nullptr;
    for (FBXDataNode& candidate : dataCache->dataNodes)
        if (candidate.nodeIndex == listIndex)
        {
            entry = &candidate;
            break;
        }
    bool compute = !entry;
    if (compute)
    {
        dataCache->dataNodes.emplace_back();
        entry = &dataCache->dataNodes.back();
        entry->nodeIndex = listIndex;
    }

    // Skin weights by control point.
    const int pointCount = static_cast<int>(geometry.controlPoints.size());
    std::map<int, std::vector<ImportWeight>> weightTable;
    if (compute)
    {
        for (const ModelCluster& cluster : geometry.clusters)
        {
            // Bones are named by their list index as text: a bone at index 7 becomes "7". A bone
            // that is not in the list becomes "0"; looking it up with find keeps it from being
            // added to the map.
            auto boneIndex = nodeListIndexById.find(cluster.boneNode);
            const std::string boneName = std::to_string(boneIndex == nodeListIndexById.end() ? 0 : boneIndex->second);
            for (size_t i = 0; i < cluster.controlPoints.size(); ++i)
            {
                // A weight for a control point past the end of the list is dropped here and so
                // does not reach the cache either.
                if (cluster.controlPoints[i] >= pointCount)
                    continue;
                weightTable[cluster.controlPoints[i]].push_back({cluster.weights[i], boneName, 0});
                entry->blendWeights.push_back({cluster.weights[i], boneName, cluster.controlPoints[i]});
            }
        }
    }
    else
    {
        // Read in the order in which they were stored, so a control point's weights come out in
        // the same order as when they were first computed.
        for (const FBXBlendWeightsCache& weight : entry->blendWeights)
            weightTable[weight.controlPointIndex].push_back({weight.weight, weight.boneName, 0});
    }

    // Points of a deformed mesh are moved by the node's global transform; those of other meshes
    // stay in the node's own coordinates. Face normals and positions both go through
    // pointPosition, which keeps them in the same space.
    const Ogre::Matrix4 global = fbxScene->globalTransform(node);
    auto pointPosition = [&](int point)
    { return deformed ? global * geometry.controlPoints[point] : geometry.controlPoints[point]; };

    // The corners of each material slot in polygon order, as positions in `geometry.corners`.
    const size_t triangles = geometry.corners.size() / 3;
    // Triangles beyond the end of the material list fall into slot 0, so a geometry without such a
    // list becomes one sub-mesh.
    auto slotOf = [&](size_t t) { return t < geometry.triangleMaterials.size() ? geometry.triangleMaterials[t] : 0; };
    // Counted first so that each slot's list is reserved once: with 6 triangles in slot 0 and 4 in
    // slot 1, the lists get room for 18 and 12 corners.
    std::map<int, size_t> cornersOfSlot;
    for (size_t t = 0; t < triangles; ++t)
        cornersOfSlot[slotOf(t)] += 3;
    // The ordered map fixes the order of the sub-meshes and of the cached lists: ascending slot
    // number, whichever slot the first triangle uses.
    std::map<int, std::vector<uint32_t>> slotCorners;
    for (size_t t = 0; t < triangles; ++t)
    {
        const int slot = slotOf(t);
        auto found = slotCorners.find(slot);
        if (found == slotCorners.end())
        {
            // Makes the slot's material file on its first triangle.
            materialFileOf(node, slot);
            found = slotCorners.emplace(slot, std::vector<uint32_t>()).first;
            found->second.reserve(cornersOfSlot[slot]);
        }
        for (size_t c = 0; c < 3; ++c)
            if (geometry.corners[t * 3 + c] >= 0)
                found->second.push_back(static_cast<uint32_t>(t * 3 + c));
    }
    bool anyWeight = false;
    if (!weightTable.empty())
        for (size_t c = 0; c < triangles * 3 && !anyWeight; ++c)
            anyWeight = weightTable.count(geometry.corners[c]) != 0;
    // Clusters alone make the mesh skinned, even if no corner has a weight. Without clusters the
    // weight table can only have come from a cache entry, and then one weighted corner is enough.
    const bool skinned = deformed || anyWeight;

    // A cache entry from an earlier version of the model file that no longer fits is computed again.
    if (!compute && !entryFits(*entry, slotCorners))
    {
        // The lists are emptied because the slot loop appends one per slot; leftovers would shift
        // the positions by which slots find their lists.
        compute = true;
        entry->normals.clear();
        entry->lightmapUVs.clear();
    }
    std::vector<Ogre::Vector3> smoothed; // per corner of `geometry.corners`
    if (compute)
    {
        // The normals are made from the triangles themselves and then smoothed per corner. This
        // runs over the whole geometry before it is split into slots, so smoothing can reach
        // across material borders.
        std::vector<Ogre::Vector3> faceNormals(triangles);
        forRanges(triangles,
                  [&](size_t begin, size_t end)
                  {
                      for (size_t t = begin; t < end; ++t)
                          faceNormals[t] = faceNormal(pointPosition(geometry.corners[t * 3]),
                                                      pointPosition(geometry.corners[t * 3 + 1]),
                                                      pointPosition(geometry.corners[t * 3 + 2]));
                  });
        smoothed = smoothNormals(geometry.corners, faceNormals);
    }

    if (deformed && animationList && samplesTake())
        importSkeletalAnimation(node, sceneNode, animationList, animationList->getAnimationAt(0));

    MeshVertexGroups groups;
    groups.skinned = skinned;
    groups.nodeListIndex = listIndex;
    if (deformed)
        linkSkinnedMesh();

    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    // The suffix marks a skinned mesh built here as temporary. One read from the cache gets its
    // lasting name in attachCachedMesh instead.
    Ogre::MeshPtr mesh = meshes.createManual(uniqueMeshName(sceneNode) + (skinned ? "_tempMesh" : ""), "Assets");
    ModelMeshInfo::set(mesh.get(), currentNodeIndex);
    mesh->_notifyOrigin(mName);
    if (!modelGuid().empty())
        resourceGuids[mesh.get()] = modelGuid();

    size_t s = 0;
    for (const auto& [slot, corners] : slotCorners)
    {
        // Every corner's attributes in polygon order, as the data cache keeps them.
        const size_t count = corners.size();
        std::vector<Ogre::Vector3> positions(count), normals(count);
        std::vector<Ogre::Vector2> uvs(count);
        forRanges(count,
                  [&](size_t begin, size_t end)
                  {
                      for (size_t i = begin; i < end; ++i)
                      {
                          const uint32_t corner = corners[i];
                          positions[i] = pointPosition(geometry.corners[corner]);
                          // V is turned over, so 0.25 becomes 0.75. A geometry without UVs ends up
                          // with (0, 1) on every corner, not (0, 0).
                          const Ogre::Vector2 uv =
                              geometry.cornerUVs.empty() ? Ogre::Vector2::ZERO : geometry.cornerUVs[corner];
                          uvs[i] = Ogre::Vector2(uv.x, 1.0f - uv.y);
                          // `smoothed` is indexed by the corner's place in the whole geometry, the
                          // cached list by its place within the slot.
                          normals[i] = compute ? smoothed[corner] : toOgre(entry->normals[s].normals[i]);
                      }
                  });
        // Each slot is unwrapped by itself, so lightmap areas of different sub-meshes can overlap.
        // The unwrapping comes before welding, because its seams decide which corners may share a
        // vertex and the cache keeps values per corner.
        const std::vector<Ogre::Vector2> lightmap =
            compute ? lightmapCoordinates(positions) : cachedCoordinates(entry->lightmapUVs[s]);
        if (compute)
        {
            std::vector<SVector3>& cachedNormals = entry->normals.emplace_back().normals;
            std::vector<SVector2>& cachedUVs = entry->lightmapUVs.emplace_back().uvs;
            // Sized before the ranges start, so that they write to separate existing elements and
            // the list does not move under them.
            cachedNormals.resize(count);
            cachedUVs.resize(count);
            forRanges(count,
                      [&](size_t begin, size_t end)
                      {
                          for (size_t i = begin; i < end; ++i)
                          {
                              cachedNormals[i] = toRecord(normals[i]);
                              cachedUVs[i] = SVector2{lightmap[i].x, lightmap[i].y};
                          }
                      });
        }

        // Corners equal in everything the vertex holds share it. A corner's position follows from its control
        // point, and a skinned corner's weights too, so only corners of one control point can share.
        auto pointOf = [&](uint32_t i) { return geometry.corners[corners[i]]; };
        const VertexWelding::Result welded = VertexWelding::weld(count, geometry.controlPoints.size(), pointOf,
                                                                 [&](uint32_t a, uint32_t b) {
                                                                     return sameBits(normals[a], normals[b]) &&
                                                                            sameBits(uvs[a], uvs[b]) &&
                                                                            sameBits(lightmap[a], lightmap[b]);
                                                                 });
        // Welding saves vertices, not indices. Two triangles over control points 0 1 2 and 0 2 3
        // with equal attributes have six corners and keep six indices, but need only four
        // vertices.
        const size_t vertexCount = welded.firstCorner.size();

        Ogre::SubMesh* subMesh = mesh->createSubMesh();
        // The sub-mesh has vertices of its own, so its indices start at 0. It takes ownership of
        // the VertexData and frees it.
        subMesh->useSharedVertices = false;
        Ogre::VertexData* data = subMesh->vertexData = new Ogre::VertexData();
        data->vertexCount = vertexCount;
        Ogre::VertexDeclaration* declaration = data->vertexDeclaration;
        // One buffer per attribute, each starting at offset 0. The source numbers 0 to 3 must
        // agree with the bindings below; texture coordinate set 1 holds the lightmap UVs.
        declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        declaration->addElement(1, 0, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
        declaration->addElement(2, 0, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
        declaration->addElement(3, 0, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 1);
        data->vertexBufferBinding->setBinding(0, vertexBuffer(3, gather(positions, welded.firstCorner)));
        data->vertexBufferBinding->setBinding(1, vertexBuffer(3, gather(normals, welded.firstCorner)));
        data->vertexBufferBinding->setBinding(2, vertexBuffer(2, gather(uvs, welded.firstCorner)));
        data->vertexBufferBinding->setBinding(3, vertexBuffer(2, gather(lightmap, welded.firstCorner)));

        // Sixteen bits address at most 65,536 vertices; larger sub-meshes take 32-bit indices.
        const bool wide = vertexCount > 65535;
        Ogre::HardwareIndexBufferSharedPtr indices = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            wide ? Ogre::HardwareIndexBuffer::IT_32BIT : Ogre::HardwareIndexBuffer::IT_16BIT, count,
            Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
        if (wide)
            writeIndices<uint32_t>(*indices, welded.vertexOfCorner);
        else
            writeIndices<uint16_t>(*indices, welded.vertexOfCorner);
        subMesh->indexData->indexBuffer = indices;
        subMesh->indexData->indexStart = 0;
        subMesh->indexData->indexCount = count;
        subMesh->setMaterialName(subMeshMaterialName(node, slot), "Assets");

        if (skinned)
        {
            // The vertex records that skinning reads to assign the weights once the skeleton exists.
            std::vector<ImportVertex>& records = groups.byMaterial[slot];
            records.reserve(vertexCount);
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                // Any corner of a welded vertex would do for the record, because they agree in
                // normal, UVs and control point; the first one stands for them.
                const uint32_t first = welded.firstCorner[v];
                ImportVertex vertex;
                vertex.position = positions[first];
                vertex.uv = uvs[first];
                vertex.normal = normals[first];
                vertex.controlPoint = pointOf(first);
                vertex.vertexNumber = static_cast<int>(v);
                auto weights = weightTable.find(vertex.controlPoint);
                if (weights != weightTable.end())
                    vertex.weights = weights->second;
                // The table holds weights with vertex number 0, since one control point can become
                // several vertices. This copy gets the number of its own vertex, counted within
                // the sub-mesh.
                for (ImportWeight& weight : vertex.weights)
                    weight.vertexNumber = static_cast<int>(v);
                records.push_back(std::move(vertex));
            }
        }
        ++s;
    }
    if (compute)
        cacheChanged = true;
    const bool noGroups = slotCorners.empty();
    // attachCachedMesh builds the same key, and the two must stay alike so that either path
    // replaces or removes what the other left for this node.
    const std::string groupsKey = mName + "_" + std::to_string(currentNodeIndex);
    if (skinned)
        vertexGroupsByMesh[groupsKey] = std::move(groups);
    else
        vertexGroupsByMesh.erase(groupsKey);

    if (noGroups)
    {
        // A geometry that gives no sub-mesh leaves no mesh behind. What was noted under the mesh's
        // address goes first, as a later mesh could be allocated at the same address and inherit
        // it.
        ModelMeshInfo::forget(mesh.get());
        resourceGuids.erase(mesh.get());
        meshes.unload(mesh->getHandle());
        meshes.remove(mesh);
        sceneNode->attachObject(sceneManager->createMovableObject(sceneNode->getName(), "Empty"));
        return;
    }
    mesh->load();
    unsigned short source = 0, index = 0;
    // True means that tangents exist already. Both split options are off, so building tangents
    // adds no vertices, and the vertex numbers in the skinning records stay right.
    if (!mesh->suggestTangentVectorBuildParams(Ogre::VES_TANGENT, source, index))
        mesh->buildTangentVectors(Ogre::VES_TANGENT, source, index, false, false, false);
    mesh->_updateBoundsFromVertexBuffers(false);
    if (!skinned)
    {
        // Tangents and bounds are in place by now, so they are part of the kept bytes. Keeping
        // comes before the search for a twin, since sharedMeshFor compares those bytes; if none
        // were kept, it finds nothing and noteSharedMesh does nothing.
        keepBuiltMesh(listIndex, mesh);
        if (Ogre::MeshPtr shared = sharedMeshFor(listIndex))
        {
            // An equal mesh exists, so this one is dropped again. Its name is not added to
            // meshNames, where the other mesh was listed when it was made.
            ModelMeshInfo::forget(mesh.get());
            resourceGuids.erase(mesh.get());
            meshes.remove(mesh);
            mesh = shared;
        }
        else
        {
            noteSharedMesh(listIndex, mesh);
            meshNames.push_back(mesh->getName());
        }
    }
    else
        meshNames.push_back(mesh->getName());
    meshesByNode[currentNodeIndex] = mesh;
    attachEntity(sceneNode, mesh, skinned);
}

std::string FBXScene::uniqueMeshName(Ogre::SceneNode* sceneNode) const
{
    // Mesh names must be unique within the resource group, or createManual raises an exception.
    // The loop is for the unlikely case that the name with its random identifier is taken.
    std::string meshName = sceneNode->getName() + newGuid();
    while (Ogre::MeshManager::getSingleton().resourceExists(meshName, "Assets"))
        meshName = sceneNode->getName() + engine.generateUniqueName(sceneManager, "");
    return meshName;
}

// Returns false when no bytes are held for the node or they cannot be read, and the caller then
// has to build. On success it leaves the state of a full build: the mesh under its node, its name
// listed, the groups entry set or erased and an entity attached. Unskinned nodes first look for a
// mesh to share, before anything is read.
bool FBXScene::attachCachedMesh(int node, Ogre::SceneNode* sceneNode, int listIndex, bool deformed)
{
    auto cached = builtMeshes.find(listIndex);
    if (cached == builtMeshes.end())
        return false;
    // The material files are made as a build makes them: per slot, on its first triangle.
    for (int slot : fbxScene->slotsInOrder(fbxScene->nodes[node].geometry))
        materialFileOf(node, slot);
    const std::string groupsKey = mName + "_" + std::to_string(currentNodeIndex);
    if (!deformed)
        if (Ogre::MeshPtr shared = sharedMeshFor(listIndex))
        {
            // A shared mesh was listed and given its identifier when it was made, so only this
            // node's own entries are set.
            meshesByNode[currentNodeIndex] = shared;
            vertexGroupsByMesh.erase(groupsKey);
            attachEntity(sceneNode, shared, false);
            return true;
        }
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    // A cached skinned mesh holds its bone assignments already, so it is read as the skinned copy itself, under the
    // copy's names, and binding it to the skeleton needs no clone.
    std::string meshName, skinnedEntityName;
    if (deformed)
    {
        // The mesh name is derived from the entity name, so the entity name is settled first. The
        // pair is kept in skinnedCopiesRead once the mesh has been read.
        skinnedEntityName = sceneNode->getName() + newGuid();
        while (sceneManager->hasSceneNode(skinnedEntityName))
            skinnedEntityName = sceneNode->getName() + "_" + engine.generateUniqueName(sceneManager, "");
        meshName = skinnedEntityName + "_SkinnedMesh";
        while (meshes.resourceExists(meshName, "Assets"))
            meshName = skinnedEntityName + "_SkinnedMesh" + engine.generateUniqueName(sceneManager, "");
    }
    else
        meshName = uniqueMeshName(sceneNode);
    Ogre::MeshPtr mesh = meshes.createManual(meshName, "Assets");
    try
    {
        readCachedMesh(cached->second, mesh.get());
    }
    catch (const Ogre::Exception&)
    {
        // The half-read mesh is removed, and both maps lose the entry, so that the build that
        // follows finds no bytes. Nothing has been noted under the mesh's address yet, so there is
        // nothing else to undo.
        meshes.remove(mesh);
        builtMeshBytes.erase(listIndex);
        builtMeshes.erase(cached);
        return false;
    }
    if (deformed)
        skinnedCopiesRead[mesh.get()] = skinnedEntityName;
    ModelMeshInfo::set(mesh.get(), currentNodeIndex);
    mesh->_notifyOrigin(mName);
    if (!instanceGuid.empty())
        resourceGuids[mesh.get()] = instanceGuid;
    if (deformed)
    {
        GameObject* object = asGameObject(sceneNode);
        object->skinnedMeshIndex = currentNodeIndex;
        object->skinnedMeshModelPath = mName;
        object->skinnedMeshModelGuid = instanceGuid;
        if (animationList && samplesTake())
            importSkeletalAnimation(node, sceneNode, animationList, animationList->getAnimationAt(0));
    }
    meshesByNode[currentNodeIndex] = mesh;
    meshNames.push_back(mesh->getName());
    if (!deformed)
        noteSharedMesh(listIndex, mesh);
    // The cached skinned mesh holds its bone assignments already: no vertex records to assign.
    if (deformed)
        vertexGroupsByMesh[groupsKey] = MeshVertexGroups{true, listIndex, {}};
    else
        vertexGroupsByMesh.erase(groupsKey);
    mesh->load();
    attachEntity(sceneNode, mesh, deformed);
    return true;
}

// Exports the mesh into a buffer sized beforehand and keeps a copy of the part used. The bytes
// hold the mesh as it is at this moment, so it must be finished.
void FBXScene::keepBuiltMesh(int listIndex, const Ogre::MeshPtr& mesh)
{
    // Room for the buffers and bone assignments, and generously for the chunk headers, names and bounds around them.
    size_t room = 4096;
    for (const Ogre::SubMesh* subMesh : mesh->getSubMeshes())
    {
        // For example, 1,000 vertices in four buffers of 12, 12, 8 and 8 bytes and 3,000 16-bit
        // indices, without tangents, give 4096 + 4096 + 6000 + 4 * 256 + 40,000 = 55,216 bytes.
        room += 4096 + subMesh->indexData->indexBuffer->getSizeInBytes() + 16 * subMesh->getBoneAssignments().size();
        for (const auto& binding : subMesh->vertexData->vertexBufferBinding->getBindings())
            room += 256 + binding.second->getSizeInBytes();
    }
    std::unique_ptr<char[]> bytes(new char[room]);
    // The stream writes into `bytes` but does not own it: the third argument keeps it from freeing
    // the memory, the fourth makes it writable.
    Ogre::DataStreamPtr stream = std::make_shared<Ogre::MemoryDataStream>(bytes.get(), room, false, false);
    {
        QuietOgreLog quiet;
        Ogre::MeshSerializer().exportMesh(mesh.get(), stream);
    }
    const size_t used = stream->tell();
    // A memory stream cuts off what does not fit, so a full buffer may hold an incomplete mesh.
    // Nothing is kept then; the mesh itself stays in use, without being cached or shared.
    if (used == 0 || used >= room)
        return;
    std::string& kept = builtMeshBytes[listIndex];
    kept.assign(bytes.get(), used);
    // The remembered key is recognised by address and size. New bytes can have the same of both
    // with other content, so it is forgotten whenever bytes are replaced.
    lastSharingKey = {};
    builtMeshes[listIndex] = kept;
    builtMeshesChanged = true;
}

namespace
{
// A key for built mesh bytes that reads a bounded part of them: hashing a large mesh whole would cost more than
// the sharing saves. Bytes of one key are compared whole.
size_t sharingKey(std::string_view bytes)
{
    const size_t edge = 4096, stride = 1 << 20, piece = 64;
    // std::hash promises equal results only within one run of the program, so the key must not be
    // stored in a file.
    size_t key = std::hash<size_t>()(bytes.size());
    // Multiplying before mixing in the next part makes the key depend on the order of the parts.
    auto mix = [&](std::string_view part) { key = key * 1099511628211ull ^ std::hash<std::string_view>()(part); };
    mix(bytes.substr(0, edge));
    if (bytes.size() > edge)
        mix(bytes.substr(bytes.size() - std::min(edge, bytes.size() - edge)));
    // Up to 8,192 bytes are read whole: for 5,000 the tail is min(4096, 904) = 904, directly after
    // the first 4,096. At 3 MiB both edges and pieces at 1,052,672 and 2,101,248 are read, 8,320
    // bytes in all.
    for (size_t at = edge + stride; at + piece < bytes.size(); at += stride)
        mix(bytes.substr(at, piece));
    return key;
}
}

Ogre::MeshPtr FBXScene::sharedMeshFor(int listIndex) const
{
    // Null means that the node has no kept bytes or that no mesh still in the mesh manager was
    // made from equal ones. The caller then makes a mesh itself and passes it to noteSharedMesh.
    auto bytes = builtMeshes.find(listIndex);
    if (bytes == builtMeshes.end())
        return nullptr;
    const size_t key = sharingKey(bytes->second);
    // A mesh built next for these bytes is noted under the same key, which need not be computed again.
    lastSharingKey = {bytes->second.data(), bytes->second.size(), key};
    auto candidates = meshesByBytes.find(key);
    if (candidates == meshesByBytes.end())
        return nullptr;
    for (const auto& [builtFor, mesh] : candidates->second)
    {
        // The candidate's bytes are looked up afresh, because they may have been replaced or
        // dropped since its mesh was noted. Comparing them whole also sorts out different meshes
        // that happen to have one key.
        auto built = builtMeshes.find(builtFor);
        // A mesh that a scene clearing took out of the mesh manager is shared no more.
        if (built != builtMeshes.end() && built->second == bytes->second &&
            Ogre::MeshManager::getSingleton().getByHandle(mesh->getHandle()) == mesh)
            return mesh;
    }
    return nullptr;
}

void FBXScene::noteSharedMesh(int listIndex, const Ogre::MeshPtr& mesh)
{
    auto bytes = builtMeshes.find(listIndex);
    if (bytes == builtMeshes.end())
        return;
    const bool known = lastSharingKey.bytes == bytes->second.data() && lastSharingKey.size == bytes->second.size();
    // The entry holds a shared pointer, so the mesh stays in memory even after the mesh manager
    // lets it go, and its address is not reused while sharedMeshFor compares it. A second mesh for
    // the same list index under this key replaces the first.
    meshesByBytes[known ? lastSharingKey.key : sharingKey(bytes->second)][listIndex] = mesh;
    // Good for one use: bytes that later land at the same address with the same size must not be
    // given this key.
    lastSharingKey = {};
}
