// Mesh building: a node's geometry becomes an OGRE mesh with one sub-mesh per material.
#include "Engine/Import/FBXScene.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Services/Engine.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelMeshInfo.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Import/NormalSmoothing.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/RecordConversions.h"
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

namespace
{
std::string newGuid()
{
    return boost::uuids::to_string(boost::uuids::random_generator()());
}

template <class T>
Ogre::HardwareVertexBufferSharedPtr vertexBuffer(size_t floatsPerVertex, const std::vector<T>& values)
{
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        floatsPerVertex * sizeof(float), values.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    buffer->writeData(0, buffer->getSizeInBytes(), values.data(), true);
    return buffer;
}

// The cached entry fits when it holds a list of the right length for every group.
bool entryFits(const FBXDataNode& entry, const std::map<int, std::vector<ImportVertex>>& groups)
{
    if (entry.normals.size() != groups.size() || entry.lightmapUVs.size() != groups.size())
        return false;
    size_t s = 0;
    for (const auto& group : groups)
    {
        if (entry.normals[s].normals.size() != group.second.size() ||
            entry.lightmapUVs[s].uvs.size() != group.second.size())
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

std::vector<Ogre::Vector2> lightmapCoordinates(const std::vector<ImportVertex>& vertices)
{
    Atlas::MeshInput input;
    for (const ImportVertex& vertex : vertices)
    {
        input.positions.insert(input.positions.end(), {vertex.position.x, vertex.position.y, vertex.position.z});
        input.normals.insert(input.normals.end(), {vertex.normal.x, vertex.normal.y, vertex.normal.z});
        input.uvs.insert(input.uvs.end(), {vertex.uv.x, vertex.uv.y});
        input.indices.push_back(static_cast<uint32_t>(input.indices.size()));
    }
    const Atlas::Result atlas = Atlas::generate(input);
    std::vector<Ogre::Vector2> uvs(vertices.size(), Ogre::Vector2::ZERO);
    for (size_t i = 0; i < uvs.size() && 2 * i + 1 < atlas.uvs.size(); ++i)
        uvs[i] = Ogre::Vector2(atlas.uvs[2 * i], atlas.uvs[2 * i + 1]);
    return uvs;
}
}

void FBXScene::attachEntity(Ogre::SceneNode* sceneNode, const Ogre::MeshPtr& mesh, bool skinned)
{
    Ogre::Entity* entity = sceneManager->createEntity(sceneNode->getName() + (skinned ? "_tempEntity" : ""), mesh);
    entity->setQueryFlags(2);
    sceneNode->attachObject(entity);
}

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
        attachEntity(sceneNode, existing->second, deformed);
        return;
    }

    // The mesh cache was made with the data cache as it is, so a mesh it holds needs nothing of the data cache.
    const int listIndex = nodeListIndexById[node];
    if (!deformed && attachCachedMesh(node, sceneNode, listIndex))
        return;
    // The cache entry of this node; a new one is filled as it is computed.
    loadCache();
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
            auto boneIndex = nodeListIndexById.find(cluster.boneNode);
            const std::string boneName = std::to_string(boneIndex == nodeListIndexById.end() ? 0 : boneIndex->second);
            for (size_t i = 0; i < cluster.controlPoints.size(); ++i)
            {
                if (cluster.controlPoints[i] >= pointCount)
                    continue;
                weightTable[cluster.controlPoints[i]].push_back({cluster.weights[i], boneName, 0});
                entry->blendWeights.push_back({cluster.weights[i], boneName, cluster.controlPoints[i]});
            }
        }
    }
    else
    {
        for (const FBXBlendWeightsCache& weight : entry->blendWeights)
            weightTable[weight.controlPointIndex].push_back({weight.weight, weight.boneName, 0});
    }

    const Ogre::Matrix4 global = fbxScene->globalTransform(node);
    auto pointPosition = [&](int point)
    { return deformed ? global * geometry.controlPoints[point] : geometry.controlPoints[point]; };

    // Corner records, grouped by material slot.
    MeshVertexGroups groups;
    const size_t triangles = geometry.corners.size() / 3;
    std::map<int, size_t> cornersOfSlot;
    for (size_t t = 0; t < triangles; ++t)
        cornersOfSlot[t < geometry.triangleMaterials.size() ? geometry.triangleMaterials[t] : 0] += 3;
    for (size_t t = 0; t < triangles; ++t)
    {
        const int slot = t < geometry.triangleMaterials.size() ? geometry.triangleMaterials[t] : 0;
        auto found = groups.byMaterial.find(slot);
        if (found == groups.byMaterial.end())
        {
            // Makes the slot's material file on its first triangle.
            materialFileOf(node, slot);
            found = groups.byMaterial.emplace(slot, std::vector<ImportVertex>()).first;
            found->second.reserve(cornersOfSlot[slot]);
        }
        std::vector<ImportVertex>& group = found->second;
        for (size_t c = 0; c < 3; ++c)
        {
            const int point = geometry.corners[t * 3 + c];
            if (point < 0)
                continue;
            ImportVertex vertex;
            vertex.position = pointPosition(point);
            const Ogre::Vector2 uv = geometry.cornerUVs.empty() ? Ogre::Vector2::ZERO : geometry.cornerUVs[t * 3 + c];
            vertex.uv = Ogre::Vector2(uv.x, 1.0f - uv.y);
            vertex.controlPoint = point;
            auto weights = weightTable.find(point);
            if (weights != weightTable.end())
                vertex.weights = weights->second;
            group.push_back(std::move(vertex));
        }
    }

    // A cache entry from an earlier version of the model file that no longer fits is computed again.
    if (!compute && !entryFits(*entry, groups.byMaterial))
    {
        compute = true;
        entry->normals.clear();
        entry->lightmapUVs.clear();
    }
    if (compute)
    {
        std::vector<Ogre::Vector3> faceNormals(triangles);
        for (size_t t = 0; t < triangles; ++t)
            faceNormals[t] =
                faceNormal(pointPosition(geometry.corners[t * 3]), pointPosition(geometry.corners[t * 3 + 1]),
                           pointPosition(geometry.corners[t * 3 + 2]));
        const std::vector<Ogre::Vector3> normals = smoothNormals(geometry.corners, faceNormals);
        std::map<int, size_t> next;
        for (size_t t = 0; t < triangles; ++t)
        {
            const int slot = t < geometry.triangleMaterials.size() ? geometry.triangleMaterials[t] : 0;
            for (size_t c = 0; c < 3; ++c)
                groups.byMaterial[slot][next[slot]++].normal = normals[t * 3 + c];
        }
    }
    else
    {
        size_t s = 0;
        for (auto& group : groups.byMaterial)
        {
            for (size_t v = 0; v < group.second.size(); ++v)
                group.second[v].normal = toOgre(entry->normals[s].normals[v]);
            ++s;
        }
    }

    if (deformed && animationList)
        importSkeletalAnimation(node, sceneNode, animationList, animationList->getAnimationAt(0));

    bool anyWeight = false;
    for (auto& group : groups.byMaterial)
        for (size_t v = 0; v < group.second.size(); ++v)
        {
            group.second[v].vertexNumber = static_cast<int>(v);
            for (ImportWeight& weight : group.second[v].weights)
                weight.vertexNumber = static_cast<int>(v);
            anyWeight = anyWeight || !group.second[v].weights.empty();
        }
    groups.skinned = deformed || anyWeight;
    if (deformed)
        linkSkinnedMesh();
    const bool skinned = groups.skinned;

    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    Ogre::MeshPtr mesh = meshes.createManual(uniqueMeshName(sceneNode) + (skinned ? "_tempMesh" : ""), "Assets");
    ModelMeshInfo::set(mesh.get(), currentNodeIndex);
    mesh->_notifyOrigin(mName);
    if (!modelGuid().empty())
        resourceGuids[mesh.get()] = modelGuid();

    size_t s = 0;
    for (const auto& [slot, vertices] : groups.byMaterial)
    {
        Ogre::SubMesh* subMesh = mesh->createSubMesh();
        subMesh->useSharedVertices = false;
        Ogre::VertexData* data = subMesh->vertexData = new Ogre::VertexData();
        const size_t count = vertices.size();
        data->vertexCount = count;
        Ogre::VertexDeclaration* declaration = data->vertexDeclaration;
        declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        declaration->addElement(1, 0, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
        declaration->addElement(2, 0, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
        declaration->addElement(3, 0, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 1);

        std::vector<Ogre::Vector3> positions(count), normals(count);
        std::vector<Ogre::Vector2> uvs(count);
        for (size_t v = 0; v < count; ++v)
        {
            positions[v] = vertices[v].position;
            normals[v] = vertices[v].normal;
            uvs[v] = vertices[v].uv;
        }
        const std::vector<Ogre::Vector2> lightmap =
            compute ? lightmapCoordinates(vertices) : cachedCoordinates(entry->lightmapUVs[s]);
        data->vertexBufferBinding->setBinding(0, vertexBuffer(3, positions));
        data->vertexBufferBinding->setBinding(1, vertexBuffer(3, normals));
        data->vertexBufferBinding->setBinding(2, vertexBuffer(2, uvs));
        data->vertexBufferBinding->setBinding(3, vertexBuffer(2, lightmap));

        // Sixteen bits address at most 65,536 vertices; larger groups take 32-bit indices.
        const bool wide = count > 65535;
        Ogre::HardwareIndexBufferSharedPtr indices = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            wide ? Ogre::HardwareIndexBuffer::IT_32BIT : Ogre::HardwareIndexBuffer::IT_16BIT, count,
            Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
        if (wide)
        {
            std::vector<uint32_t> numbers(count);
            for (size_t v = 0; v < count; ++v)
                numbers[v] = static_cast<uint32_t>(v);
            indices->writeData(0, indices->getSizeInBytes(), numbers.data(), true);
        }
        else
        {
            std::vector<uint16_t> numbers(count);
            for (size_t v = 0; v < count; ++v)
                numbers[v] = static_cast<uint16_t>(v);
            indices->writeData(0, indices->getSizeInBytes(), numbers.data(), true);
        }
        subMesh->indexData->indexBuffer = indices;
        subMesh->indexData->indexStart = 0;
        subMesh->indexData->indexCount = count;
        subMesh->setMaterialName(subMeshMaterialName(node, slot), "Assets");

        if (compute)
        {
            entry->normals.emplace_back();
            for (const Ogre::Vector3& normal : normals)
                entry->normals.back().normals.push_back(toRecord(normal));
            entry->lightmapUVs.emplace_back();
            for (const Ogre::Vector2& uv : lightmap)
                entry->lightmapUVs.back().uvs.push_back(SVector2{uv.x, uv.y});
        }
        ++s;
    }
    if (compute)
        cacheChanged = true;
    // Only skinning reads the corner records again, to assign the weights once the skeleton exists.
    const bool noGroups = groups.byMaterial.empty();
    const std::string groupsKey = mName + "_" + std::to_string(currentNodeIndex);
    if (skinned)
        vertexGroupsByMesh[groupsKey] = std::move(groups);
    else
        vertexGroupsByMesh.erase(groupsKey);

    if (noGroups)
    {
        ModelMeshInfo::forget(mesh.get());
        resourceGuids.erase(mesh.get());
        meshes.unload(mesh->getHandle());
        meshes.remove(mesh);
        sceneNode->attachObject(sceneManager->createMovableObject(sceneNode->getName(), "Empty"));
        return;
    }
    meshesByNode[currentNodeIndex] = mesh;
    meshNames.push_back(mesh->getName());
    mesh->load();
    unsigned short source = 0, index = 0;
    if (!mesh->suggestTangentVectorBuildParams(Ogre::VES_TANGENT, source, index))
        mesh->buildTangentVectors(Ogre::VES_TANGENT, source, index, false, false, false);
    mesh->_updateBoundsFromVertexBuffers(false);
    if (!skinned)
        keepBuiltMesh(listIndex, mesh);
    attachEntity(sceneNode, mesh, skinned);
}

std::string FBXScene::uniqueMeshName(Ogre::SceneNode* sceneNode) const
{
    std::string meshName = sceneNode->getName() + newGuid();
    while (Ogre::MeshManager::getSingleton().resourceExists(meshName, "Assets"))
        meshName = sceneNode->getName() + engine.generateUniqueName(sceneManager, "");
    return meshName;
}

bool FBXScene::attachCachedMesh(int node, Ogre::SceneNode* sceneNode, int listIndex)
{
    auto cached = builtMeshes.find(listIndex);
    if (cached == builtMeshes.end())
        return false;
    const ModelGeometry& geometry = fbxScene->geometries[fbxScene->nodes[node].geometry];
    // The material files are made as a build makes them: per slot, on its first triangle.
    std::vector<int> slots;
    for (size_t t = 0; t < geometry.corners.size() / 3; ++t)
    {
        const int slot = t < geometry.triangleMaterials.size() ? geometry.triangleMaterials[t] : 0;
        if (std::find(slots.begin(), slots.end(), slot) == slots.end())
        {
            slots.push_back(slot);
            materialFileOf(node, slot);
        }
    }
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    Ogre::MeshPtr mesh = meshes.createManual(uniqueMeshName(sceneNode), "Assets");
    try
    {
        Ogre::DataStreamPtr stream = std::make_shared<Ogre::MemoryDataStream>(const_cast<char*>(cached->second.data()),
                                                                              cached->second.size(), false, true);
        Ogre::MeshSerializer().importMesh(stream, mesh.get());
    }
    catch (const Ogre::Exception&)
    {
        meshes.remove(mesh);
        builtMeshes.erase(cached);
        return false;
    }
    ModelMeshInfo::set(mesh.get(), currentNodeIndex);
    mesh->_notifyOrigin(mName);
    if (!modelGuid().empty())
        resourceGuids[mesh.get()] = modelGuid();
    meshesByNode[currentNodeIndex] = mesh;
    meshNames.push_back(mesh->getName());
    vertexGroupsByMesh.erase(mName + "_" + std::to_string(currentNodeIndex));
    mesh->load();
    attachEntity(sceneNode, mesh, false);
    return true;
}

void FBXScene::keepBuiltMesh(int listIndex, const Ogre::MeshPtr& mesh)
{
    // Room for the buffers and generously for the chunk headers, names and bounds around them.
    size_t room = 64 * 1024;
    for (const Ogre::SubMesh* subMesh : mesh->getSubMeshes())
    {
        room += 4096 + subMesh->indexData->indexBuffer->getSizeInBytes();
        for (const auto& binding : subMesh->vertexData->vertexBufferBinding->getBindings())
            room += 256 + binding.second->getSizeInBytes();
    }
    std::string bytes(room, '\0');
    Ogre::DataStreamPtr stream = std::make_shared<Ogre::MemoryDataStream>(&bytes[0], room, false, false);
    Ogre::MeshSerializer().exportMesh(mesh.get(), stream);
    const size_t used = stream->tell();
    if (used == 0 || used >= room)
        return;
    bytes.resize(used);
    builtMeshes[listIndex] = std::move(bytes);
    builtMeshesChanged = true;
}
