#pragma once

#include <OgreEntity.h>
#include <OgreMovableObject.h>
#include <OgreRenderQueue.h>

#include <cstdint>
#include <vector>

typedef struct _MonoObject MonoObject;

// OGRE's entity with the managed twins that scripts reach it and its sub-entities through.
class EngineEntity : public Ogre::Entity
{
public:
    EngineEntity(const Ogre::String& name, const Ogre::MeshPtr& mesh);
    ~EngineEntity() override;

    // The twin of a sub-entity, or null when it has none.
    static MonoObject* getSubEntityTwin(const Ogre::SubEntity* subEntity);

    MonoObject* twin = nullptr;
    uint32_t twinHandle = 0;
    // The model node the entity was made for (see ModelMeshInfo); held here, as a user binding would cost an
    // allocation per entity of a model of many nodes.
    int modelNodeIndex = -1;
    bool hasModelNodeIndex = false;

    // `manager`'s new entity of `name` showing `mesh`, made without looking the mesh up by its name again.
    static Ogre::Entity* create(Ogre::SceneManager& manager, const Ogre::String& name, const Ogre::MeshPtr& mesh);

    // Every engine entity alive, in no particular order: walks that visit each entity every frame read this
    // list instead of the scene manager's map, whose nodes lie scattered over the heap.
    static const std::vector<EngineEntity*>& all();

    // The camera whose batches draw this entity (EntityBatches), or null: that camera's main render leaves the
    // entity out of its queue.
    const Ogre::Camera* batchedFor = nullptr;

    // The queue group and priority OGRE queues the sub-entities with.
    Ogre::uint8 queueGroupIn(const Ogre::RenderQueue& queue) const
    {
        return mRenderQueueIDSet ? mRenderQueueID : queue.getDefaultQueueGroup();
    }
    Ogre::ushort queuePriority() const
    {
        return mRenderQueuePrioritySet ? mRenderQueuePriority : Ogre::ushort(OGRE_RENDERABLE_DEFAULT_PRIORITY);
    }

    void _notifyCurrentCamera(Ogre::Camera* camera) override;
    void _updateRenderQueue(Ogre::RenderQueue* queue) override;

private:
    size_t listed = 0; // the place in `all()`
    const Ogre::Camera* seenBy = nullptr; // the camera of the current render
    // Whether the current render is the batches' camera's main one, which leaves this entity to its batch.
    bool drawnByBatch() const;
    void createSubEntityTwins();
    void releaseSubEntityTwins();
};

// Replaces OGRE's "Entity" factory so that every entity the scene creates is an `EngineEntity`.
class EngineEntityFactory : public Ogre::MovableObjectFactory
{
public:
    const Ogre::String& getType() const override;
    void destroyInstance(Ogre::MovableObject* object) override;

protected:
    Ogre::MovableObject* createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList* params) override;
};
