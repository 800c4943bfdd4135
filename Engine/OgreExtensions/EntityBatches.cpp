/*
 * Draws still entities through merged world-space buffers for one camera. Before that camera's
 * visible objects are gathered, update compares the entities with their records, moves them in and
 * out of groups and rebuilds the groups that changed; after the gathering, the pieces of the
 * visible chunks go into the render queue. An entity's batchedFor names the camera for which a
 * batch stands in, so it must change together with group membership and chunks. Records, groups
 * and entities refer to one another by raw pointer, so a dying entity has to pass through
 * forgetEntity first.
 */
#include "Engine/OgreExtensions/EntityBatches.h"

#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreHardwareBufferManager.h>
#include <OgreLight.h>
#include <OgreRoot.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreTechnique.h>
#include <OgreViewport.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace
{
// The live batches, so that forgetEntity can reach them without an entity knowing who batches it.
// Being local to the function, the list exists from its first use, whatever the order of static
// initialisation.
std::vector<EntityBatches*>& instances()
{
    static std::vector<EntityBatches*> all;
    return all;
}

// Members a chunk merges at most, and the cell the members are sorted by before they are cut into chunks: a view
// of part of a large scene then draws only the chunks it sees.
const size_t CHUNK_MEMBERS = 1024;
// A lone entity gains nothing from a copy of its buffers: a scene of entities with materials of their own builds
// no batch at all.
const size_t LEAST_MEMBERS = 2;
const float CELL = 64.0f;

// Compares bytes, with no tolerance: the smallest shift counts as a move. A zero that changes its
// sign does too, which costs a rebuild but shows nothing wrong, and a NaN equals itself here.
bool samePlace(const Ogre::Affine3& a, const Ogre::Affine3& b)
{
    return std::memcmp(&a, &b, sizeof(Ogre::Affine3)) == 0;
}

// Lists can be joined by putting their indices end to end. In a strip or fan the last vertices of
// one member would form a primitive with the first of the next.
bool isList(Ogre::RenderOperation::OperationType type)
{
    return type == Ogre::RenderOperation::OT_TRIANGLE_LIST || type == Ogre::RenderOperation::OT_LINE_LIST ||
           type == Ogre::RenderOperation::OT_POINT_LIST;
}

// The elements a merge moves into world space must be three floats, or four (a tangent's fourth is its handedness).
bool movable(const Ogre::VertexElement& element)
{
    switch (element.getSemantic())
    {
    case Ogre::VES_POSITION:
    case Ogre::VES_NORMAL:
        return element.getType() == Ogre::VET_FLOAT3;
    case Ogre::VES_TANGENT:
    case Ogre::VES_BINORMAL:
        return element.getType() == Ogre::VET_FLOAT3 || element.getType() == Ogre::VET_FLOAT4;
    case Ogre::VES_BLEND_WEIGHTS:
    case Ogre::VES_BLEND_INDICES:
        return false;
    // Texture coordinates, colours and the like do not depend on where the node stands, so build
    // copies their bytes unchanged, whatever their type.
    default:
        return true;
    }
}

// The result can be null, which both join and build check for.
const Ogre::VertexData* subMeshVertices(const Ogre::Mesh& mesh, const Ogre::SubMesh& subMesh)
{
    return subMesh.useSharedVertices ? mesh.sharedVertexData : subMesh.vertexData;
}
}

// One sub-mesh of a chunk's members, merged in world space.
class EntityBatches::Piece : public Ogre::Renderable
{
public:
    Piece(const Ogre::MaterialPtr& material, EngineEntity* lit, const Ogre::Vector3& centre)
        : material(material), lit(lit), centre(centre)
    {
    }
    // The piece owns the vertex and index data that build allocates for it; a render operation
    // does not free what it points to.
    ~Piece() override
    {
        delete operation.vertexData;
        delete operation.indexData;
    }

    const Ogre::MaterialPtr& getMaterial() const override { return material; }
    // Copies pointers, not buffers: what the caller receives is good only while this piece lives.
    void getRenderOperation(Ogre::RenderOperation& op) override { op = operation; }
    // The vertices were moved into world space when the chunk was built, so a node's transform
    // here would apply twice.
    void getWorldTransforms(Ogre::Matrix4* transform) const override { *transform = Ogre::Matrix4::IDENTITY; }
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* viewer) const override
    {
        // Measured to the centre of the chunk's bounds, so the pieces of one chunk share one
        // depth.
        return viewer->getDerivedPosition().squaredDistance(centre);
    }
    // Batched only when every member's list is the same: directional lights, or none that the passes read.
    const Ogre::LightList& getLights() const override { return lit->queryLights(); }
    bool getCastsShadows() const override { return false; }

    Ogre::MaterialPtr material;
    EngineEntity* lit; // a member, which the batch outlives
    Ogre::Vector3 centre;
    Ogre::RenderOperation operation;
};

// Must cover the same fields as the equality below. A field missing here would put differing
// entities into one group; one missing there would let a changed entity stay in its old group.
// Meshes and materials are ordered by address, so the order of the groups means nothing.
bool EntityBatches::Key::operator<(const Key& other) const
{
    return std::tie(mesh, meshState, materials, visibilityFlags, lightMask, queueGroup, queuePriority) <
           std::tie(other.mesh, other.meshState, other.materials, other.visibilityFlags, other.lightMask,
                    other.queueGroup, other.queuePriority);
}

bool EntityBatches::Key::operator==(const Key& other) const
{
    return mesh == other.mesh && meshState == other.meshState && materials == other.materials &&
           visibilityFlags == other.visibilityFlags && lightMask == other.lightMask && queueGroup == other.queueGroup &&
           queuePriority == other.queuePriority;
}

EntityBatches::EntityBatches(Ogre::SceneManager* scene, Ogre::Camera* camera) : scene(scene), camera(camera)
{
    // From here on the scene calls the two visibility hooks. The scene must outlive this object,
    // whose destructor still calls it.
    scene->addListener(this);
    instances().push_back(this);
}

EntityBatches::~EntityBatches()
{
    // Comes first so that no entity keeps a batchedFor that points at this camera once its batch
    // is gone.
    clear();
    scene->removeListener(this);
    auto& all = instances();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Switching off drops the records as well as the groups, so after switching on again the entities
// have to stand still anew before they are batched.
void EntityBatches::setEnabled(bool on)
{
    if (on == enabled)
        return;
    enabled = on;
    if (!on)
        clear();
}

size_t EntityBatches::batchedEntities() const
{
    size_t count = 0;
    // A group with a single member has no chunks, and its entity draws itself.
    for (const auto& group : groups)
        if (!group.second->chunks.empty())
            count += group.second->members.size();
    return count;
}

// Counts pieces without regard to culling. With 2500 members and three sub-meshes that have
// geometry, a group makes three chunks of three pieces, so nine draws.
size_t EntityBatches::batchDraws() const
{
    size_t count = 0;
    for (const auto& group : groups)
        for (const Chunk& chunk : group.second->chunks)
            count += chunk.pieces.size();
    return count;
}

void EntityBatches::forgetEntity(EngineEntity* entity)
{
    for (EntityBatches* batches : instances())
        batches->forget(entity);
}

void EntityBatches::forget(EngineEntity* entity)
{
    auto found = records.find(entity);
    if (found == records.end())
        return;
    // Has to precede the erase: leave reads the group and slot from this record. It adds no
    // record, since the member it moves already has one, so the iterator stays good.
    if (found->second.group)
        leave(entity, found->second);
    records.erase(found);
}

void EntityBatches::clear()
{
    // Only entities in a group can have batchedFor set, so the others need no reset.
    for (auto& entry : records)
        if (entry.second.group)
            entry.first->batchedFor = nullptr;
    // Records and groups go together, because a record left behind would point into a freed group.
    records.clear();
    groups.clear();
    anyDirty = false;
}

void EntityBatches::preFindVisibleObjects(Ogre::SceneManager*, Ogre::SceneManager::IlluminationRenderStage stage,
                                          Ogre::Viewport* viewport)
{
    // Shadow map renders run in another stage, and other cameras fail the last test; for those the
    // entities draw themselves.
    if (!enabled || stage != Ogre::SceneManager::IRS_NONE || !viewport || viewport->getCamera() != camera)
        return;
    // The deferred passes render the camera several times a frame: one look a frame, unless something left since.
    const unsigned long frame = Ogre::Root::getSingleton().getNextFrameNumber();
    if (frame == updatedFrame && !anyDirty)
        return;
    updatedFrame = frame;
    update();
}

void EntityBatches::postFindVisibleObjects(Ogre::SceneManager*, Ogre::SceneManager::IlluminationRenderStage stage,
                                           Ogre::Viewport* viewport)
{
    if (!enabled || stage != Ogre::SceneManager::IRS_NONE || !viewport || viewport->getCamera() != camera)
        return;
    // An entity may have left since the update before the gathering. Its geometry stays in the old
    // chunks until its group is rebuilt, so that must happen before pieces are queued.
    if (anyDirty)
        update();
    Ogre::RenderQueue* queue = scene->getRenderQueue();
    // Visibility flags are part of the key, so one test against the mask answers for the whole
    // group.
    const uint32_t mask = scene->_getCombinedVisibilityMask();
    for (const auto& entry : groups)
    {
        const Group& group = *entry.second;
        if (!(group.key.visibilityFlags & mask))
            continue;
        for (const Chunk& chunk : group.chunks)
        {
            // A chunk is culled as a whole: if part of its box is in view, its members are all
            // drawn.
            if (!camera->isVisible(chunk.bounds))
                continue;
            // The queue receives raw pointers, so the chunks must not be rebuilt until it has been
            // drawn.
            for (const auto& piece : chunk.pieces)
                queue->addRenderable(piece.get(), group.key.queueGroup, group.key.queuePriority);
        }
    }
}

// Tells whether the entity can be merged as it is now, filling the key on the way. After a false
// result the key may be half written and must not be used; the caller passes the same key for one
// entity after another, so each field is set afresh.
bool EntityBatches::eligible(EngineEntity* entity, Ogre::SceneNode* node, bool knownNode, Key& key)
{
    // An entity on a bone stands where the bone is, not where the node it reports is.
    if (!node || entity->isParentTagPoint() || !entity->getVisible() || !entity->isInScene() || entity->getListener() ||
        entity->getRenderingDistance() > 0 || entity->getRenderingMinPixelSize() > 0 || entity->hasSkeleton() ||
        !entity->getAttachedObjects().empty() || entity->getNumManualLodLevels() > 0)
        return false;
    const Ogre::MeshPtr& mesh = entity->getMesh();
    // A node looked at before is a user's: editor objects get no record.
    if (!mesh || !mesh->isLoaded() || mesh->getNumLodLevels() > 1 || mesh->hasVertexAnimation() ||
        (!knownNode && Engine::isEditorObject(node)))
        return false;
    // A mirrored node has its faces culled the other way round, which merged geometry would not know.
    const Ogre::Affine3& place = node->_getFullTransform();
    // Written as a negated comparison so that a NaN fails too. A scale of (2, 2, 2) gives 8 and
    // passes, (1, 1, -1) gives -1 and fails, and a node flattened to zero on one axis gives 0 and
    // fails.
    if (!(place.linear().Determinant() > 0))
        return false;
    key.mesh = mesh.get();
    key.meshState = mesh->getStateCount();
    key.materials.clear();
    for (Ogre::SubEntity* sub : entity->getSubEntities())
    {
        const Ogre::MaterialPtr& material = sub->getMaterial();
        // The key has one queue group and one priority for the whole entity, so a sub-entity with
        // its own cannot be expressed.
        if (!sub->isVisible() || !material || sub->isRenderQueueGroupSet() || sub->isRenderQueuePrioritySet() ||
            !isList(sub->getSubMesh()->operationType))
            return false;
        // Neighbouring entities often share a material, so the last verdict is kept. It depends on
        // the scene's lights as well, which is why update forgets it at its start.
        if (material.get() != lastMaterial)
        {
            lastMaterial = material.get();
            // Transparent objects need sorting by depth one by one, and a material with several
            // levels of detail changes with distance, which differs between members.
            bool merges =
                material->isLoaded() && !material->isTransparent() && material->getUserLodValues().size() <= 1;
            // Forward passes that light per object read a light list of the nearest lights, which differs
            // between the members unless every light is directional.
            if (merges && nonDirectionalLights)
                for (const Ogre::Technique* technique : material->getTechniques())
                    if (technique->getSchemeName() != "Deferred")
                        for (const Ogre::Pass* pass : technique->getPasses())
                            merges = merges && !pass->getLightingEnabled();
            lastMaterialMerges = merges;
        }
        if (!lastMaterialMerges)
            return false;
        // Kept in sub-entity order: materials A, B and materials B, A make two different groups,
        // and build picks a piece's material by the index of its sub-mesh.
        key.materials.push_back(material.get());
    }
    key.visibilityFlags = entity->getVisibilityFlags();
    key.lightMask = entity->getLightMask();
    key.queueGroup = entity->queueGroupIn(*scene->getRenderQueue());
    key.queuePriority = entity->queuePriority();
    // With no sub-entities there is nothing to merge.
    return !key.materials.empty();
}

// Works in three steps whose order matters: the lights first, because eligible reads the result;
// then the entities, which join and leave groups; then the groups, so that one with many changes
// is rebuilt once.
void EntityBatches::update()
{
    nonDirectionalLights = false;
    for (const auto& named : scene->getMovableObjects("Light"))
    {
        const auto* light = static_cast<const Ogre::Light*>(named.second);
        // Once a visible point or spot light appears, entities whose forward passes use lighting
        // stop being eligible and leave their groups in this same update.
        if (light->getVisible() && light->getType() != Ogre::Light::LT_DIRECTIONAL)
            nonDirectionalLights = true;
    }
    // The material may have been edited since the last update, or freed and its address taken by
    // another.
    lastMaterial = nullptr;
    Key key;
    for (EngineEntity* entity : EngineEntity::all())
    {
        // The list of entities spans scene managers, while a batch belongs to one.
        if (entity->_getManager() != scene)
            continue;
        Ogre::SceneNode* node = entity->getParentSceneNode();
        auto found = records.find(entity);
        const bool fits = eligible(entity, node, found != records.end() && found->second.node == node, key);
        if (found == records.end())
        {
            if (!fits)
                continue;
            found = records.emplace(entity, Record()).first;
        }
        Record& record = found->second;
        if (record.group)
        {
            // Eligibility is tested first because the node may be null and the key incomplete
            // without it. Comparing with the group's key catches a changed material, mask, queue
            // or reloaded mesh. An entity that differs leaves, then goes on below as if newly
            // seen.
            if (fits && node == record.node && samePlace(node->_getFullTransform(), record.place) &&
                key == record.group->key)
                continue;
            leave(entity, record);
        }
        if (!fits)
        {
            // Forgets the count too, so an entity that was hidden and shown again starts from
            // zero.
            records.erase(found);
            continue;
        }
        const Ogre::Affine3& place = node->_getFullTransform();
        if (node != record.node || !samePlace(place, record.place))
        {
            record.node = node;
            record.place = place;
            record.still = 0;
        }
        // With the default of 4, a newly seen or moved entity counts 1, 2, 3, 4 in four updates
        // and joins in the fifth. With 0 it joins at once.
        if (record.still < stillRenders)
            ++record.still;
        else
            join(entity, record, key);
    }
    for (auto entry = groups.begin(); entry != groups.end();)
    {
        Group& group = *entry->second;
        // An unmergeable group stays, empty, so that its entities do not try again.
        if (group.members.empty() && group.mergeable)
        {
            // No record points to a group without members, since leave clears that pointer, so the
            // group can be freed here.
            entry = groups.erase(entry);
            continue;
        }
        if (group.dirty)
            build(group);
        ++entry;
    }
    anyDirty = false;
}

// Puts the entity into the group for its key, creating the group from the first entity that brings
// that key. The merging itself waits for build, later in the same update.
void EntityBatches::join(EngineEntity* entity, Record& record, const Key& key)
{
    std::unique_ptr<Group>& slot = groups[key];
    if (!slot)
    {
        slot = std::make_unique<Group>();
        slot->key = key;
        slot->mesh = entity->getMesh();
        for (const Ogre::SubEntity* sub : entity->getSubEntities())
            slot->materials.push_back(sub->getMaterial());
        // The vertex layouts are the mesh's: looked at once a group.
        for (const Ogre::SubMesh* subMesh : slot->mesh->getSubMeshes())
        {
            const Ogre::VertexData* data = subMeshVertices(*slot->mesh, *subMesh);
            if (!data)
                continue;
            // One element that cannot be moved rules out the whole group, as the members share
            // this layout.
            for (const Ogre::VertexElement& element : data->vertexDeclaration->getElements())
                slot->mergeable = slot->mergeable && movable(element);
        }
    }
    Group& group = *slot;
    // The entity keeps its record and its full count, so it comes back here at each update for as
    // long as it stays still and eligible, at the cost of a lookup.
    if (!group.mergeable)
        return;
    // The group is held by pointer in the map, so its address stays good while other groups come
    // and go.
    record.group = &group;
    record.slot = group.members.size();
    group.members.push_back(entity);
    group.dirty = anyDirty = true;
}

// Removes a member without shifting the rest: the last one takes its slot. If B leaves A, B, C, D,
// then D moves to slot 1, its record is corrected to 1, and A, D, C remain. When the leaver is
// itself the last, it is written onto itself and then popped.
void EntityBatches::leave(EngineEntity* entity, Record& record)
{
    Group& group = *record.group;
    EngineEntity* last = group.members.back();
    group.members[record.slot] = last;
    records[last].slot = record.slot;
    group.members.pop_back();
    group.dirty = anyDirty = true;
    record.group = nullptr;
    record.still = 0;
    // Lets the entity queue itself again at the next gathering, even though the old chunks are not
    // rebuilt yet.
    entity->batchedFor = nullptr;
}

// Rebuilds a group from nothing: marks the members, sorts them by cell, reads the mesh's buffers
// back, then writes a piece for each sub-mesh with geometry in each chunk. It ends early, without
// chunks, when there are too few members or an index is out of range.
void EntityBatches::build(Group& group)
{
    group.dirty = false;
    group.chunks.clear();
    const bool batched = group.members.size() >= LEAST_MEMBERS;
    // Also gives an entity back its own draw when the others have left and it remains alone.
    for (EngineEntity* entity : group.members)
        entity->batchedFor = batched ? camera : nullptr;
    if (!batched)
        return;
    ++buildCount;
    const Ogre::Mesh& mesh = *group.mesh;

    // Members in cells, so that a chunk is a neighbourhood.
    struct Member
    {
        EngineEntity* entity;
        long cell[3];
    };
    std::vector<Member> members;
    members.reserve(group.members.size());
    for (EngineEntity* entity : group.members)
    {
        const Ogre::Vector3 at = entity->getParentSceneNode()->_getDerivedPosition();
        // Floor, not a plain cast, which would round towards zero and make the cells around the
        // origin twice as wide. A position of x 130, y -1, z 10 falls into cell 2, 0, -1, since
        // height comes last.
        members.push_back(
            {entity, {long(std::floor(at.x / CELL)), long(std::floor(at.z / CELL)), long(std::floor(at.y / CELL))}});
    }
    // Sorts by x, then z, then height; members of the same cell keep their order in the group.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b)
                     { return std::lexicographical_compare(a.cell, a.cell + 3, b.cell, b.cell + 3); });

    // Each sub-mesh's source read once: its vertex bytes a buffer binding, and its indices.
    struct Source
    {
        const Ogre::VertexData* data = nullptr;
        std::map<unsigned short, std::vector<unsigned char>> bytes; // by binding
        std::vector<uint32_t> indices;
    };
    std::vector<Source> sources(mesh.getNumSubMeshes());
    bool indicesFit = true;
    for (size_t s = 0; s < sources.size(); ++s)
    {
        const Ogre::SubMesh& subMesh = *mesh.getSubMesh(s);
        Source& source = sources[s];
        source.data = subMeshVertices(mesh, subMesh);
        // Such a sub-mesh keeps an empty source and gets no piece.
        if (!source.data || source.data->vertexCount == 0)
            continue;
        for (const auto& binding : source.data->vertexBufferBinding->getBindings())
        {
            const Ogre::HardwareVertexBufferSharedPtr& buffer = binding.second;
            std::vector<unsigned char>& bytes = source.bytes[binding.first];
            bytes.resize(buffer->getVertexSize() * source.data->vertexCount);
            // Reading begins at the sub-mesh's first vertex, so the copy starts at vertex 0 and
            // the indices can be checked against the vertex count. With a stride of 32 and a start
            // of 10, the read begins at byte 320.
            buffer->readData(buffer->getVertexSize() * source.data->vertexStart, bytes.size(), bytes.data());
        }
        const Ogre::IndexData* indexData = subMesh.indexData;
        // A sub-mesh without indices gets the numbers 0, 1, 2 and so on, so that the merge has to
        // handle indexed draws only.
        if (indexData && indexData->indexBuffer && indexData->indexCount > 0)
        {
            const Ogre::HardwareIndexBufferSharedPtr& buffer = indexData->indexBuffer;
            source.indices.resize(indexData->indexCount);
            if (buffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT)
                buffer->readData(indexData->indexStart * 4, indexData->indexCount * 4, source.indices.data());
            else
            {
                // Widened to 32 bits here, so that the rest works on one type; the width of the
                // merged buffer is chosen anew below.
                std::vector<uint16_t> shorts(indexData->indexCount);
                buffer->readData(indexData->indexStart * 2, indexData->indexCount * 2, shorts.data());
                std::copy(shorts.begin(), shorts.end(), source.indices.begin());
            }
        }
        else
            for (uint32_t i = 0; i < source.data->vertexCount; ++i)
                source.indices.push_back(i);
        for (uint32_t index : source.indices)
            indicesFit = indicesFit && index < source.data->vertexCount;
    }
    // An index past its vertices would reach into the next member's, or past the buffer: such a mesh draws alone.
    if (!indicesFit)
    {
        for (EngineEntity* entity : group.members)
        {
            // Takes back what join and the start of this method set. Calling leave instead would
            // change the member list under this loop and mark the group dirty again.
            Record& record = records[entity];
            record.group = nullptr;
            record.still = 0;
            entity->batchedFor = nullptr;
        }
        group.members.clear();
        // Keeps the empty group in the map, where join turns its entities away without the buffers
        // being read again.
        group.mergeable = false;
        return;
    }

    Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
    // Cuts the sorted members into runs: 2500 of them give chunks of 1024, 1024 and 452.
    for (size_t first = 0; first < members.size(); first += CHUNK_MEMBERS)
    {
        const size_t count = std::min(CHUNK_MEMBERS, members.size() - first);
        Chunk chunk;
        for (size_t m = first; m < first + count; ++m)
            chunk.bounds.merge(members[m].entity->getWorldBoundingBox(true));
        // An empty or infinite box has no centre; the point is used just for the depth of the
        // pieces.
        const Ogre::Vector3 centre = chunk.bounds.isFinite() ? chunk.bounds.getCenter() : Ogre::Vector3::ZERO;
        for (size_t s = 0; s < sources.size(); ++s)
        {
            const Source& source = sources[s];
            if (!source.data || source.data->vertexCount == 0 || source.indices.empty())
                continue;
            const size_t vertexCount = source.data->vertexCount;
            // The chunk's first member supplies the light list; another would serve as well, since
            // eligible admits only entities whose lists agree or are not read.
            auto piece = std::make_unique<Piece>(group.materials[s], members[first].entity, centre);
            Ogre::RenderOperation& operation = piece->operation;
            operation.operationType = mesh.getSubMesh(s)->operationType;
            operation.useIndexes = true;
            operation.vertexData = new Ogre::VertexData();
            operation.vertexData->vertexStart = 0;
            operation.vertexData->vertexCount = vertexCount * count;
            // Sources and offsets are kept as they are, so a member's vertices can be copied as
            // one block.
            for (const Ogre::VertexElement& element : source.data->vertexDeclaration->getElements())
                operation.vertexData->vertexDeclaration->addElement(element.getSource(), element.getOffset(),
                                                                    element.getType(), element.getSemantic(),
                                                                    element.getIndex());
            for (const auto& bytes : source.bytes)
            {
                const unsigned short binding = bytes.first;
                const size_t stride = source.data->vertexBufferBinding->getBuffer(binding)->getVertexSize();
                std::vector<unsigned char> merged(stride * vertexCount * count);
                const Ogre::VertexDeclaration::VertexElementList elements =
                    source.data->vertexDeclaration->findElementsBySource(binding);
                for (size_t m = 0; m < count; ++m)
                {
                    const Ogre::Affine3& place = members[first + m].entity->getParentSceneNode()->_getFullTransform();
                    const Ogre::Matrix3 linear = place.linear();
                    // The inverse's transpose up to its positive determinant, which the normalising drops: a
                    // tiny scale's inverse would fall below Matrix3's tolerance.
                    const Ogre::Vector3 a = linear.GetColumn(0), b = linear.GetColumn(1), c = linear.GetColumn(2);
                    Ogre::Matrix3 normals;
                    // For a scale of (1, 2, 1) the cross products give a diagonal of 2, 1, 2,
                    // which is the inverse's transpose 1, 0.5, 1 times the determinant 2. Normals
                    // thus tilt away from the stretched axis.
                    normals.FromAxes(b.crossProduct(c), c.crossProduct(a), a.crossProduct(b));
                    // Members lie end to end: with a stride of 32 and 24 vertices, member 2 starts
                    // at byte 1536.
                    unsigned char* to = merged.data() + stride * vertexCount * m;
                    // Copies the whole block first, so that what does not move is already in
                    // place; the loop below then overwrites the moved elements.
                    std::memcpy(to, bytes.second.data(), stride * vertexCount);
                    for (const Ogre::VertexElement& element : elements)
                    {
                        const Ogre::VertexElementSemantic semantic = element.getSemantic();
                        if (semantic != Ogre::VES_POSITION && semantic != Ogre::VES_NORMAL &&
                            semantic != Ogre::VES_TANGENT && semantic != Ogre::VES_BINORMAL)
                            continue;
                        for (size_t v = 0; v < vertexCount; ++v)
                        {
                            // The cast relies on movable, which let the group through only if
                            // these elements start with three floats. A tangent's fourth float is
                            // not touched.
                            float* value = reinterpret_cast<float*>(to + stride * v + element.getOffset());
                            Ogre::Vector3 vector(value[0], value[1], value[2]);
                            // A position takes the translation too. Tangents and binormals lie
                            // along the surface and follow the linear part, while normals need
                            // their own matrix to stay upright on an unevenly scaled surface.
                            if (semantic == Ogre::VES_POSITION)
                                vector = place * vector;
                            else if (semantic == Ogre::VES_NORMAL)
                                vector = (normals * vector).normalisedCopy();
                            else
                                vector = (linear * vector).normalisedCopy();
                            value[0] = vector.x;
                            value[1] = vector.y;
                            value[2] = vector.z;
                        }
                    }
                }
                Ogre::HardwareVertexBufferSharedPtr buffer = buffers.createVertexBuffer(
                    stride, vertexCount * count, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
                buffer->writeData(0, merged.size(), merged.data(), true);
                // Bound under the source's number, which the copied elements refer to.
                operation.vertexData->vertexBufferBinding->setBinding(binding, buffer);
            }
            const size_t totalVertices = vertexCount * count;
            // Up to 65535 vertices the highest index is 65534 and fits 16 bits. A sub-mesh of 24
            // vertices in a full chunk has 24576 and stays narrow; one of 64 has 65536 and goes
            // wide.
            const bool wide = totalVertices > 0xFFFF;
            operation.indexData = new Ogre::IndexData();
            operation.indexData->indexStart = 0;
            operation.indexData->indexCount = source.indices.size() * count;
            operation.indexData->indexBuffer = buffers.createIndexBuffer(
                wide ? Ogre::HardwareIndexBuffer::IT_32BIT : Ogre::HardwareIndexBuffer::IT_16BIT,
                operation.indexData->indexCount, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
            if (wide)
            {
                std::vector<uint32_t> merged;
                merged.reserve(operation.indexData->indexCount);
                // Each member's indices are shifted past the vertices of those before it: with 24
                // vertices a member, index 5 of member 2 becomes 53.
                for (size_t m = 0; m < count; ++m)
                    for (uint32_t index : source.indices)
                        merged.push_back(uint32_t(index + vertexCount * m));
                operation.indexData->indexBuffer->writeData(0, merged.size() * 4, merged.data(), true);
            }
            else
            {
                // The cast below loses nothing, as the vertex total was checked against the 16-bit
                // limit.
                std::vector<uint16_t> merged;
                merged.reserve(operation.indexData->indexCount);
                for (size_t m = 0; m < count; ++m)
                    for (uint32_t index : source.indices)
                        merged.push_back(uint16_t(index + vertexCount * m));
                operation.indexData->indexBuffer->writeData(0, merged.size() * 2, merged.data(), true);
            }
            chunk.pieces.push_back(std::move(piece));
        }
        // The pieces live on the heap, so moving the chunk, or the list growing, leaves their
        // addresses unchanged.
        group.chunks.push_back(std::move(chunk));
    }
}
