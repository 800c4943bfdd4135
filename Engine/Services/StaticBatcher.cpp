/*
 * Merges the sub-meshes of many entities into a few large vertex and index buffers, grouped by
 * cubic region of space, level of detail, material and vertex format, so that they draw in fewer
 * batches. addEntity only queues sub-meshes with their world transform and bounds; build sorts
 * them into regions, which pass them down through level, material and geometry buckets and then
 * create the buffers. Queued sub-meshes belong to the batcher and the regions keep plain pointers
 * to them, so regions must be destroyed before the queue is cleared. Each built region is a
 * movable object on its own scene node and queues the geometry buckets of its current level.
 */
#include "Engine/Services/StaticBatcher.h"

#include "Engine/Services/RegionLightmaps.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SubEntityData.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreHardwareBufferManager.h>
#include <OgreLodStrategy.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreRenderQueue.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreTechnique.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Region indexes run from 0 to 1023 on each axis; adding 512 moves the world origin to the middle,
// so that negative coordinates also give indexes that are not negative.
constexpr int REGION_HALF_RANGE = 512;
constexpr int REGION_MAX_INDEX = 1023;
const Ogre::String REGION_TYPE = "StaticBatcherRegion";

// A sub-mesh either owns its vertices or draws from the buffer shared by the whole mesh, which may
// also hold vertices of other sub-meshes.
Ogre::VertexData* vertexDataOf(const Ogre::MeshPtr& mesh, const Ogre::SubMesh* subMesh)
{
    return subMesh->useSharedVertices ? mesh->sharedVertexData : subMesh->vertexData;
}

// Level 0 is the sub-mesh's own index data; a mesh with fewer levels than the region shows its last one.
Ogre::IndexData* indexDataOf(const Ogre::SubMesh* subMesh, unsigned short lod)
{
    if (lod == 0 || subMesh->mLodFaceList.empty())
        return subMesh->indexData;
    // The list starts at level 1, hence the minus one. With two reduced levels, level 1 reads
    // entry 0, level 2 entry 1, and level 5 is limited to entry 1.
    return subMesh->mLodFaceList[std::min<size_t>(lod, subMesh->mLodFaceList.size()) - 1];
}

// Copies an index range out of its hardware buffer and widens 16-bit indices to 32 bits, so that
// the rest of the code handles one type. The values stay as stored, relative to the vertex data's
// vertexStart.
std::vector<uint32_t> readIndices(const Ogre::IndexData* indexData)
{
    std::vector<uint32_t> indices(indexData->indexCount);
    if (indices.empty())
        return indices;
    const Ogre::HardwareIndexBufferSharedPtr& buffer = indexData->indexBuffer;
    const size_t indexSize = buffer->getIndexSize();
    std::vector<unsigned char> bytes(indexData->indexCount * indexSize);
    buffer->readData(indexData->indexStart * indexSize, bytes.size(), bytes.data());
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (indexSize == 2)
        {
            uint16_t value;
            std::memcpy(&value, &bytes[i * 2], 2);
            indices[i] = value;
        }
        else
        {
            std::memcpy(&indices[i], &bytes[i * 4], 4);
        }
    }
    return indices;
}

// Every buffer of a vertex data read once into memory, by binding index.
struct VertexSource
{
    explicit VertexSource(const Ogre::VertexData* data) : data(data)
    {
        for (const auto& binding : data->vertexBufferBinding->getBindings())
        {
            std::vector<unsigned char>& bytes = buffers[binding.first];
            bytes.resize(binding.second->getSizeInBytes());
            binding.second->readData(0, bytes.size(), bytes.data());
        }
    }

    // Finds one element of one vertex. With vertexStart 10, vertex 3, a vertex size of 32 and an
    // element offset of 12, the byte position is 13 * 32 + 12 = 428. The pointer is into this
    // object's copy and is valid only as long as the object lives.
    const unsigned char* element(const Ogre::VertexElement& element, uint32_t vertex) const
    {
        const auto& buffer = data->vertexBufferBinding->getBuffer(element.getSource());
        const std::vector<unsigned char>& bytes = buffers.at(element.getSource());
        return bytes.data() + (data->vertexStart + vertex) * buffer->getVertexSize() + element.getOffset();
    }

    const Ogre::VertexData* data;
    std::map<unsigned short, std::vector<unsigned char>> buffers;
};

Ogre::Vector3 readVector3(const unsigned char* at)
{
    float values[3];
    std::memcpy(values, at, sizeof(values));
    return Ogre::Vector3(values[0], values[1], values[2]);
}

void writeVector3(unsigned char* at, const Ogre::Vector3& value)
{
    const float values[3] = {value.x, value.y, value.z};
    std::memcpy(at, values, sizeof(values));
}

bool isFloatVector(Ogre::VertexElementType type)
{
    return type == Ogre::VET_FLOAT3 || type == Ogre::VET_FLOAT4;
}

// Returns the distinct vertex indices in ascending order. GeometryBucket::build relies on the
// sorting for its binary search, and a vertex's place in this list becomes its place in the merged
// buffer.
std::vector<uint32_t> usedVerticesOf(const Ogre::IndexData* indexData)
{
    std::vector<uint32_t> used = readIndices(indexData);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    return used;
}

// The vertex format and index type that decide which geometries can share one set of buffers.
std::string formatKeyOf(const Ogre::VertexData* vertexData, Ogre::HardwareIndexBuffer::IndexType indexType)
{
    // Buffer number and offset are left out of the key on purpose: build interleaves the elements
    // anew, so sources that differ only in how they spread their data can share a bucket. The
    // order of the elements does count, as build matches them by position.
    std::string key = indexType == Ogre::HardwareIndexBuffer::IT_16BIT ? "16" : "32";
    for (const Ogre::VertexElement& element : vertexData->vertexDeclaration->getElements())
    {
        key += "|" + std::to_string(element.getSemantic()) + "," + std::to_string(element.getType()) + "," +
               std::to_string(element.getIndex());
    }
    return key;
}
}

// --- GeometryBucket ---

StaticBatcher::GeometryBucket::GeometryBucket(MaterialBucket* parent, const std::string& formatKey,
                                              Ogre::HardwareIndexBuffer::IndexType indexType)
    : parent(parent), formatKey(formatKey), indexType(indexType)
{
}

StaticBatcher::GeometryBucket::~GeometryBucket() = default;

// Takes the geometry if its vertices still fit and returns false, with the bucket unchanged, if
// they do not. Only vertices that the indices use are counted.
bool StaticBatcher::GeometryBucket::assign(QueuedGeometry* geometry)
{
    std::vector<uint32_t> used = usedVerticesOf(geometry->indexData);
    // A 16-bit bucket holds up to 65536 vertices, numbered 0 to 65535. With 60000 already in it, a
    // geometry of 6000 is refused, since 66000 is over the limit.
    const size_t maxVertices = indexType == Ogre::HardwareIndexBuffer::IT_16BIT ? 0x10000 : 0xFFFFFFFF;
    if (vertexCount + used.size() > maxVertices)
        return false;
    vertexCount += used.size();
    queuedGeometries.push_back(geometry);
    usedVertices.push_back(std::move(used));
    return true;
}

// Merges the assigned geometries into one vertex and one index buffer. It must run after the last
// assign, because the number of geometries decides the lightmap grid and with it the offset of
// each cell.
void StaticBatcher::GeometryBucket::build()
{
    const Region* region = parent->getParent()->getParent();
    const int atlasSize = region->getBatcher()->getRegionLightmapSize();
    const RegionLightmaps::Layout layout =
        RegionLightmaps::layout(atlasSize, std::max<size_t>(1, queuedGeometries.size()));
    // Kept in the geometry, as RegionLightmaps::buildAtlases later pastes the lightmap at this
    // same offset.
    for (size_t k = 0; k < queuedGeometries.size(); ++k)
        queuedGeometries[k]->lightmapOffset = layout.cellOffset(k);

    // One interleaved buffer in the source's element order, whatever buffers the source spread them over.
    vertexData.reset(new Ogre::VertexData());
    vertexData->vertexStart = 0;
    vertexData->vertexCount = vertexCount;
    Ogre::VertexDeclaration* declaration = vertexData->vertexDeclaration;
    // Any geometry can supply the declaration, since the format key makes them agree on the
    // elements and their order.
    const Ogre::VertexData* first = queuedGeometries.front()->vertexData;
    size_t offset = 0;
    for (const Ogre::VertexElement& element : first->vertexDeclaration->getElements())
    {
        declaration->addElement(0, offset, element.getType(), element.getSemantic(), element.getIndex());
        offset += element.getSize();
    }
    const size_t vertexSize = declaration->getVertexSize(0);
    // Decided by the final vertex count and not by the bucket's source type: 32-bit sources with
    // 65536 vertices or fewer in total get a 16-bit index buffer.
    const bool wideIndices = vertexCount > 0x10000;
    std::vector<unsigned char> vertices(vertexSize * vertexCount);
    std::vector<uint32_t> indices;

    size_t base = 0;
    for (size_t k = 0; k < queuedGeometries.size(); ++k)
    {
        const QueuedGeometry& geometry = *queuedGeometries[k];
        const QueuedSubMesh& source = *geometry.source;
        const std::vector<uint32_t>& used = usedVertices[k];
        // Reads the source's whole buffers back into memory for this geometry, which makes
        // building costly when many sub-meshes share one large buffer.
        VertexSource input(geometry.vertexData);
        const std::vector<Ogre::VertexElement> sourceElements(
            geometry.vertexData->vertexDeclaration->getElements().begin(),
            geometry.vertexData->vertexDeclaration->getElements().end());
        // Vertices are stored relative to the region's centre, and the region's node adds the
        // centre back. An unrotated object at x = 130 with scale 2 in a region centred at 100
        // stores its vertex x = 5 as 10 + 30 = 40, which is drawn at 140.
        const Ogre::Vector3 toRegion = source.position - region->getCentre();
        for (size_t v = 0; v < used.size(); ++v)
        {
            unsigned char* out = vertices.data() + (base + v) * vertexSize;
            for (size_t e = 0; e < sourceElements.size(); ++e)
            {
                const Ogre::VertexElement& element = sourceElements[e];
                const unsigned char* in = input.element(element, used[v]);
                unsigned char* target = out + declaration->getElement(static_cast<unsigned short>(e))->getOffset();
                // Copies the whole element first; the branches below then overwrite only its first
                // two or three floats. Colours, other coordinates and the fourth component of a
                // tangent therefore arrive unchanged.
                std::memcpy(target, in, element.getSize());
                const Ogre::VertexElementSemantic semantic = element.getSemantic();
                if (semantic == Ogre::VES_POSITION && isFloatVector(element.getType()))
                {
                    writeVector3(target, source.orientation * (source.scale * readVector3(in)) + toRegion);
                }
                else if (semantic == Ogre::VES_NORMAL && isFloatVector(element.getType()))
                {
                    // The inverse transpose, so that normals stay normal under non-uniform scale.
                    writeVector3(target, (source.orientation * (readVector3(in) / source.scale)).normalisedCopy());
                }
                else if ((semantic == Ogre::VES_TANGENT || semantic == Ogre::VES_BINORMAL) &&
                         isFloatVector(element.getType()))
                {
                    // Tangents and binormals lie along the surface and stretch with it, so they
                    // are multiplied by the scale where normals are divided by it.
                    writeVector3(target, (source.orientation * (readVector3(in) * source.scale)).normalisedCopy());
                }
                else if (semantic == Ogre::VES_TEXTURE_COORDINATES && element.getIndex() == 1 &&
                         Ogre::VertexElement::getBaseType(element.getType()) == Ogre::VET_FLOAT1 &&
                         Ogre::VertexElement::getTypeCount(element.getType()) >= 2)
                {
                    // The second coordinate set holds the lightmap coordinates; it is moved from
                    // the object's own 0 to 1 range into its cell of the atlas. This happens for
                    // objects without a lightmap too, which then sample their black cell.
                    float uv[2];
                    std::memcpy(uv, in, sizeof(uv));
                    const Ogre::Vector2 mapped =
                        RegionLightmaps::remap(Ogre::Vector2(uv[0], uv[1]), layout, geometry.lightmapOffset);
                    uv[0] = mapped.x;
                    uv[1] = mapped.y;
                    std::memcpy(target, uv, sizeof(uv));
                }
            }
        }
        for (uint32_t index : readIndices(geometry.indexData))
        {
            // Translates an old vertex number into the merged buffer. With used vertices 3, 7 and
            // 9 and a base of 100, index 7 is at position 1 and becomes 101. The search always
            // finds a match, because `used` was made from these same indices.
            const auto at = std::lower_bound(used.begin(), used.end(), index);
            indices.push_back(static_cast<uint32_t>(base + (at - used.begin())));
        }
        base += used.size();
    }

    Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
    Ogre::HardwareVertexBufferSharedPtr vertexBuffer =
        buffers.createVertexBuffer(vertexSize, vertexCount, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    vertexBuffer->writeData(0, vertices.size(), vertices.data(), true);
    vertexData->vertexBufferBinding->setBinding(0, vertexBuffer);

    const auto bucketIndexType =
        wideIndices ? Ogre::HardwareIndexBuffer::IT_32BIT : Ogre::HardwareIndexBuffer::IT_16BIT;
    indexData.reset(new Ogre::IndexData());
    indexData->indexStart = 0;
    indexData->indexCount = indices.size();
    if (indices.empty())
        return;
    indexData->indexBuffer =
        buffers.createIndexBuffer(bucketIndexType, indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    if (wideIndices)
    {
        indexData->indexBuffer->writeData(0, indices.size() * 4, indices.data(), true);
    }
    else
    {
        // The values were collected as 32-bit; narrowing loses nothing here, as the vertex count
        // is at most 65536.
        std::vector<uint16_t> narrow(indices.begin(), indices.end());
        indexData->indexBuffer->writeData(0, narrow.size() * 2, narrow.data(), true);
    }
}

const Ogre::MaterialPtr& StaticBatcher::GeometryBucket::getMaterial() const
{
    // An instance material, when set, replaces the shared one for this bucket alone; clearing it
    // brings the original back.
    return mInstanceMaterial ? mInstanceMaterial : mOriginalMaterial;
}

Ogre::Technique* StaticBatcher::GeometryBucket::getTechnique() const
{
    const Ogre::MaterialPtr& material = getMaterial();
    return material ? material->getBestTechnique(0, this) : nullptr;
}

// Hands out the bucket's own buffers, so they must outlive the frame that draws them; build must
// have run before.
void StaticBatcher::GeometryBucket::getRenderOperation(Ogre::RenderOperation& operation)
{
    operation.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    operation.srcRenderable = this;
    operation.useIndexes = true;
    operation.vertexData = vertexData.get();
    operation.indexData = indexData.get();
}

void StaticBatcher::GeometryBucket::getWorldTransforms(Ogre::Matrix4* transform) const
{
    *transform = parent->getParent()->getParent()->_getParentNodeFullTransform();
}

Ogre::Real StaticBatcher::GeometryBucket::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    // Measured to the region's node, so buckets of one region share the same depth and are not
    // sorted against each other by their real position. A region that is not attached reports 0.
    const Ogre::SceneNode* node = parent->getParent()->getParent()->getParentSceneNode();
    return node ? node->getSquaredViewDepth(camera) : 0;
}

const Ogre::LightList& StaticBatcher::GeometryBucket::getLights() const
{
    return parent->getParent()->getParent()->queryLights();
}

bool StaticBatcher::GeometryBucket::getCastsShadows() const
{
    return parent->getParent()->getParent()->getCastShadows();
}

// --- MaterialBucket ---

StaticBatcher::MaterialBucket::MaterialBucket(LodBucket* parent, const std::string& materialName)
    : parent(parent), materialName(materialName)
{
}

// Puts the geometry into the newest bucket of its format, or opens another one when there is none
// yet or it is full. A full bucket stays in the list but gets nothing more, and the order of
// creation gives the index used in atlas names.
void StaticBatcher::MaterialBucket::assign(QueuedGeometry* geometry)
{
    const std::string key = formatKeyOf(geometry->vertexData, geometry->indexData->indexBuffer->getType());
    auto current = currentBuckets.find(key);
    if (current != currentBuckets.end() && current->second->assign(geometry))
        return;
    geometryBuckets.push_back(std::make_unique<GeometryBucket>(this, key, geometry->indexData->indexBuffer->getType()));
    currentBuckets[key] = geometryBuckets.back().get();
    if (!geometryBuckets.back()->assign(geometry))
        Ogre::LogManager::getSingleton().logWarning(
            "StaticBatcher: a sub-mesh has more vertices than one bucket holds");
}

void StaticBatcher::MaterialBucket::build()
{
    // The material is looked up by name only now, so it may be created after the entities were
    // added, but it must exist when the batcher is built.
    material = Ogre::MaterialManager::getSingleton().getByName(
        materialName, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    if (!material)
    {
        OGRE_EXCEPT(Ogre::Exception::ERR_ITEM_NOT_FOUND, "Material '" + materialName + "' not found.",
                    "StaticBatcher::MaterialBucket::build");
    }
    // Loading compiles the material, so that getTechnique can choose among the techniques the
    // hardware supports.
    material->load();
    for (const auto& bucket : geometryBuckets)
    {
        bucket->mOriginalMaterial = material;
        bucket->build();
    }
}

// --- LodBucket ---

StaticBatcher::LodBucket::LodBucket(Region* parent, unsigned short lod) : parent(parent), lod(lod) {}

void StaticBatcher::LodBucket::assign(const QueuedSubMesh* subMesh, unsigned short meshLod)
{
    auto geometry = std::make_unique<QueuedGeometry>();
    geometry->source = subMesh;
    geometry->vertexData = vertexDataOf(subMesh->mesh, subMesh->subMesh);
    geometry->indexData = indexDataOf(subMesh->subMesh, meshLod);
    geometry->lightmapTexture = subMesh->lightmapTexture;
    // Nothing to draw at this level: returning before the material bucket is created avoids
    // leaving an empty one that would still shift the indexes in atlas names.
    if (!geometry->vertexData || !geometry->indexData || !geometry->indexData->indexBuffer ||
        geometry->indexData->indexCount == 0)
        return;
    std::unique_ptr<MaterialBucket>& bucket = materialBuckets[subMesh->materialName];
    if (!bucket)
        bucket = std::make_unique<MaterialBucket>(this, subMesh->materialName);
    // The buckets keep plain pointers; this level owns the geometry, and moving the unique pointer
    // into the list does not change the address handed out.
    bucket->assign(geometry.get());
    geometries.push_back(std::move(geometry));
}

void StaticBatcher::LodBucket::build()
{
    for (const auto& bucket : materialBuckets)
        bucket.second->build();
}

// --- Region ---

StaticBatcher::Region::Region(StaticBatcher* batcher, uint32_t id, const Ogre::Vector3& centre)
    : Ogre::MovableObject(batcher->getName() + ":" + std::to_string(id)), batcher(batcher), id(id), centre(centre)
{
}

StaticBatcher::Region::~Region()
{
    // The node may be gone already when the scene was destroyed around the region.
    if (Ogre::SceneNode* node = getParentSceneNode())
    {
        node->detachObject(this);
        batcher->getSceneManager()->destroySceneNode(node);
    }
}

void StaticBatcher::Region::assign(const QueuedSubMesh* subMesh)
{
    subMeshes.push_back(subMesh);
    Ogre::AxisAlignedBox local = subMesh->worldBounds;
    // The region's node stands at the centre, so bounds must be local to it. Only a finite box has
    // corners that can be shifted.
    if (local.isFinite())
        local.setExtents(local.getMinimum() - centre, local.getMaximum() - centre);
    bounds.merge(local);
    const Ogre::Mesh* mesh = subMesh->mesh.get();
    // The region takes its strategy and switching values from the mesh with the most levels, and
    // on a tie from the first one added. Meshes with 1, 4 and 3 levels give the region 4, with the
    // second mesh's values.
    if (!lodStrategy || mesh->getNumLodLevels() > lodUsages.size())
    {
        lodStrategy = mesh->getLodStrategy();
        lodUsages.clear();
        for (unsigned short i = 0; i < mesh->getNumLodLevels(); ++i)
            lodUsages.push_back(mesh->getLodLevel(i));
    }
}

void StaticBatcher::Region::build()
{
    const unsigned short lodCount = static_cast<unsigned short>(std::max<size_t>(1, lodUsages.size()));
    for (unsigned short lod = 0; lod < lodCount; ++lod)
    {
        lodBuckets.push_back(std::make_unique<LodBucket>(this, lod));
        // Each sub-mesh goes into every level, so that a mesh with few levels does not vanish when
        // the region switches to a coarser one.
        for (const QueuedSubMesh* subMesh : subMeshes)
            lodBuckets.back()->assign(subMesh, lod);
    }
    // Buffers are made only once all sub-meshes are assigned, as the vertex counts and lightmap
    // grids are not final before that.
    for (const auto& bucket : lodBuckets)
        bucket->build();
    boundingRadius = bounds.isFinite() ? std::max(bounds.getMinimum().length(), bounds.getMaximum().length()) : 0;
    Ogre::SceneNode* node = batcher->getSceneManager()->getRootSceneNode()->createChildSceneNode(getName(), centre);
    // The batches draw what the user's objects hold; the region's node is no object of theirs.
    if (auto* object = dynamic_cast<GameObject*>(node))
        object->engineOwned = true;
    node->attachObject(this);
}

const Ogre::String& StaticBatcher::Region::getMovableType() const
{
    return REGION_TYPE;
}

void StaticBatcher::Region::_notifyCurrentCamera(Ogre::Camera* camera)
{
    Ogre::MovableObject::_notifyCurrentCamera(camera);
    // With fewer than two levels there is nothing to choose, so the strategy is not asked.
    if (lodBuckets.size() < 2 || !lodStrategy)
    {
        currentLod = 0;
        return;
    }
    // The level is chosen for the region as a whole, so its objects switch together rather than
    // each at its own distance.
    const Ogre::Real value = lodStrategy->getValue(this, camera->getLodCamera());
    currentLod = std::min<unsigned short>(lodStrategy->getIndex(value, lodUsages),
                                          static_cast<unsigned short>(lodBuckets.size() - 1));
}

void StaticBatcher::Region::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    if (lodBuckets.empty())
        return;
    for (const auto& material : lodBuckets[currentLod]->getMaterialBuckets())
    {
        // Only the buckets of the current level are queued; queuing more would draw the same
        // objects several times over.
        for (const auto& geometry : material.second->getGeometryBuckets())
            queue->addRenderable(geometry.get(), mRenderQueueID, mRenderQueuePriority);
    }
}

// Visits the buckets of all levels, not just the one being shown, and passes the level's number
// along with each.
void StaticBatcher::Region::visitRenderables(Ogre::Renderable::Visitor* visitor, bool)
{
    for (const auto& lod : lodBuckets)
    {
        for (const auto& material : lod->getMaterialBuckets())
        {
            for (const auto& geometry : material.second->getGeometryBuckets())
                visitor->visit(geometry.get(), lod->getLod(), false);
        }
    }
}

// --- StaticBatcher ---

StaticBatcher::StaticBatcher(Ogre::SceneManager* manager, const std::string& name) : sceneManager(manager), name(name)
{
}

// Regions use the batcher's scene manager when they are destroyed, so they have to go while the
// batcher's members still exist.
StaticBatcher::~StaticBatcher()
{
    reset();
}

// Queues the entity's sub-meshes under the given transform, which replaces that of the entity's
// own node. Nothing is drawn until build is called. Sub-meshes are queued one by one, so parts of
// a large entity can end up in different regions.
void StaticBatcher::addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                              const Ogre::Vector3& scale)
{
    const Ogre::MeshPtr& mesh = entity->getMesh();
    Ogre::Matrix4 transform;
    // The same scale, rotation, translation order that GeometryBucket::build applies to positions;
    // if the two differed, bounds and vertices would not match.
    transform.makeTransform(position, scale, orientation);
    for (size_t i = 0; i < entity->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* subEntity = entity->getSubEntity(i);
        Ogre::SubMesh* subMesh = subEntity->getSubMesh();
        const Ogre::VertexData* vertexData = vertexDataOf(mesh, subMesh);
        if (subMesh->operationType != Ogre::RenderOperation::OT_TRIANGLE_LIST || !vertexData || !subMesh->indexData)
        {
            Ogre::LogManager::getSingleton().logWarning(
                "StaticBatcher: only triangle lists are batched; a sub-mesh of '" + mesh->getName() + "' is left out");
            continue;
        }
        auto queued = std::make_unique<QueuedSubMesh>();
        queued->mesh = mesh;
        queued->subMesh = subMesh;
        queued->materialName = subEntity->getMaterialName();
        queued->position = position;
        queued->orientation = orientation;
        queued->scale = scale;
        queued->lightmapTexture = SubEntityData::getLightmapTexture(subEntity);

        // The bounds of the vertices the sub-mesh really uses decide its region, as a shared buffer may hold more.
        const Ogre::VertexElement* positionElement =
            vertexData->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
        if (positionElement && subMesh->indexData->indexCount > 0)
        {
            VertexSource input(vertexData);
            for (uint32_t vertex : usedVerticesOf(subMesh->indexData))
                queued->worldBounds.merge(transform * readVector3(input.element(*positionElement, vertex)));
        }
        else
        {
            // Without positions or indices there is nothing to measure, so the object's position
            // alone decides the region.
            queued->worldBounds.merge(position);
        }
        queuedSubMeshes.push_back(std::move(queued));
    }
}

// Sorts the queued sub-meshes into regions and builds them. The queue is kept, so entities can be
// added and build called again; the regions are then made from scratch, and lightmap atlases have
// to be built or loaded anew because the old buckets are gone.
void StaticBatcher::build()
{
    destroyRegions();
    for (const auto& subMesh : queuedSubMeshes)
    {
        // The centre of the bounds picks one region for the whole sub-mesh. Its triangles are not
        // split, so they may reach beyond the region's cube.
        const uint32_t id = regionIdAt(subMesh->worldBounds.getCenter());
        std::unique_ptr<Region>& region = regions[id];
        if (!region)
            region = std::make_unique<Region>(this, id, regionCentre(id));
        region->assign(subMesh.get());
    }
    for (const auto& region : regions)
        region.second->build();
}

void StaticBatcher::reset()
{
    // Regions first, since they hold plain pointers into the queue cleared next.
    destroyRegions();
    queuedSubMeshes.clear();
}

void StaticBatcher::destroyRegions()
{
    regions.clear();
}

uint32_t StaticBatcher::regionIdAt(const Ogre::Vector3& point)
{
    uint32_t indexes[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // Clamped before the conversion, so that far points land in the outermost region instead of overflowing.
        const double index = std::floor(static_cast<double>(point[axis]) / REGION_SIZE) + REGION_HALF_RANGE;
        indexes[axis] = static_cast<uint32_t>(std::clamp(index, 0.0, static_cast<double>(REGION_MAX_INDEX)));
    }
    // Packs ten bits per axis into one number, x lowest. Indexes up to 1023 stay below 1024, so
    // the axes cannot mix, and the largest id is 1073741823, which fits in 32 bits.
    return indexes[0] + 1024 * indexes[1] + 1048576 * indexes[2];
}

Ogre::Vector3 StaticBatcher::regionCentre(uint32_t id)
{
    // Reverses regionIdAt; the added half moves from the cube's corner to its middle. Index 512
    // gives 0.5 and index 511 gives -0.5 region sizes from the origin.
    const int x = static_cast<int>(id % 1024);
    const int y = static_cast<int>((id / 1024) % 1024);
    const int z = static_cast<int>(id / 1048576);
    return Ogre::Vector3(x - REGION_HALF_RANGE + 0.5f, y - REGION_HALF_RANGE + 0.5f, z - REGION_HALF_RANGE + 0.5f) *
           REGION_SIZE;
}
