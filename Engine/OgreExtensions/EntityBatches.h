#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMaterial.h>
#include <OgreMatrix4.h>
#include <OgreMesh.h>
#include <OgreRenderable.h>
#include <OgreSceneManager.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class EngineEntity;

// Draws, for one camera, the still entities that share a mesh and its materials as a few merged buffers instead of
// one draw each: a software rasteriser spends most of a frame of thousands of small objects on per-draw work, and
// OGRE on queueing and setting up each. The entities themselves stay as they are for everything else (queries,
// picking, outlines, shadow cameras, other cameras); they only leave this camera's render queue while a batch
// draws them. Before each render of the camera the batches are brought up to date: an entity that moved, hid,
// changed a material or was destroyed has left its batch (which is rebuilt without it) and draws itself, so the
// picture shows it where it is at once; it joins a batch again once it has stood still for a few renders.
// Only what draws the same merged is batched: opaque, single level of detail, no skeleton or vertex animation, no
// mirrored transform, and no per-object light list unless every light is directional. Main thread only.
class EntityBatches : public Ogre::SceneManager::Listener
{
public:
    EntityBatches(Ogre::SceneManager* scene, Ogre::Camera* camera);
    ~EntityBatches() override;
    EntityBatches(const EntityBatches&) = delete;
    EntityBatches& operator=(const EntityBatches&) = delete;

    // Off gives every entity back its own draw.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled; }
    // Renders an entity must stand still before it joins a batch.
    void setStillRenders(unsigned renders) { stillRenders = renders; }

    // Entities drawn by a batch now, the draws the batches make for a render that sees them all, and how many
    // times a batch was built: for those who watch them.
    size_t batchedEntities() const;
    size_t batchDraws() const;
    unsigned builds() const { return buildCount; }

    void preFindVisibleObjects(Ogre::SceneManager* source, Ogre::SceneManager::IlluminationRenderStage stage,
                               Ogre::Viewport* viewport) override;
    void postFindVisibleObjects(Ogre::SceneManager* source, Ogre::SceneManager::IlluminationRenderStage stage,
                                Ogre::Viewport* viewport) override;

    // An entity's destructor: it leaves any batch before it is gone.
    static void forgetEntity(EngineEntity* entity);

private:
    struct Key
    {
        const Ogre::Mesh* mesh = nullptr;
        size_t meshState = 0;                         // a reload brings other buffers
        std::vector<const Ogre::Material*> materials; // each sub-entity's
        uint32_t visibilityFlags = 0;
        uint32_t lightMask = 0;
        uint8_t queueGroup = 0;
        uint16_t queuePriority = 0;
        bool operator<(const Key& other) const;
        bool operator==(const Key& other) const;
    };
    class Piece;
    struct Chunk
    {
        Ogre::AxisAlignedBox bounds;
        std::vector<std::unique_ptr<Piece>> pieces; // one a sub-mesh
    };
    struct Group
    {
        Key key;
        // Held so that the key's addresses stay theirs while the group lives.
        Ogre::MeshPtr mesh;
        std::vector<Ogre::MaterialPtr> materials;
        std::vector<EngineEntity*> members;
        std::vector<Chunk> chunks;
        bool dirty = false;
        bool mergeable = true;
    };
    struct Record
    {
        Ogre::SceneNode* node = nullptr; // compared only, never followed
        Ogre::Affine3 place = Ogre::Affine3::IDENTITY;
        unsigned still = 0;
        Group* group = nullptr;
        size_t slot = 0; // in the group's members
    };

    void update();
    bool eligible(EngineEntity* entity, Ogre::SceneNode* node, bool knownNode, Key& key);
    void join(EngineEntity* entity, Record& record, const Key& key);
    void leave(EngineEntity* entity, Record& record);
    void forget(EngineEntity* entity);
    void build(Group& group);
    void clear();

    Ogre::SceneManager* scene;
    Ogre::Camera* camera;
    bool enabled = true;
    unsigned stillRenders = 4;
    unsigned long updatedFrame = ~0ul;
    bool anyDirty = false;
    bool nonDirectionalLights = false;
    std::unordered_map<EngineEntity*, Record> records;
    std::map<Key, std::unique_ptr<Group>> groups;
    // Of the last material looked at: whether it may merge.
    const Ogre::Material* lastMaterial = nullptr;
    bool lastMaterialMerges = false;
    unsigned buildCount = 0;
};
