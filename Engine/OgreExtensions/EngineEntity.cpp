/*
 * Creates entities through OGRE's factory, ties each to managed twins and lets batches draw some
 * of them in OGRE's place. `create` passes its mesh to the factory through a thread-local pointer,
 * while other callers name a mesh in the parameters. Each entity enters a shared list when
 * constructed and leaves it when destroyed. During a render, `_notifyCurrentCamera` must run
 * before `_updateRenderQueue`, since the camera it records decides whether the entity queues
 * itself.
 */
#include "Engine/OgreExtensions/EngineEntity.h"

#include "Engine/OgreExtensions/EntityBatches.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <OgreAnimationState.h>
#include <OgreException.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>

namespace
{
// Sub-entities have no room of their own for the twin, so it rides in their user bindings.
const char* const SUB_ENTITY_TWIN_KEY = "ManagedTwin";

struct SubEntityTwin
{
    MonoObject* twin = nullptr;
    uint32_t handle = 0;
};

std::vector<EngineEntity*> entities;

// The mesh `EngineEntity::create` hands to the factory for the entity being made.
thread_local const Ogre::MeshPtr* handedMesh = nullptr;
}

// OGRE's creation call carries only a name and string parameters, so the mesh travels beside it in
// `handedMesh`, on the same thread and for this one call.
Ogre::Entity* EngineEntity::create(Ogre::SceneManager& manager, const Ogre::String& name, const Ogre::MeshPtr& mesh)
{
    if (!mesh)
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "no mesh for the entity '" + name + "'",
                    "EngineEntity::create");
    // Clears the pointer on return and on a throw alike; left set, it would point at a mesh
    // reference whose lifetime may be over, and the next creation would use it.
    struct Handing
    {
        explicit Handing(const Ogre::MeshPtr& mesh) { handedMesh = &mesh; }
        ~Handing() { handedMesh = nullptr; }
    } handing(mesh);
    return static_cast<Ogre::Entity*>(manager.createMovableObject(name, Ogre::EntityFactory::FACTORY_TYPE_NAME));
}

const std::vector<EngineEntity*>& EngineEntity::all()
{
    return entities;
}

EngineEntity::EngineEntity(const Ogre::String& name, const Ogre::MeshPtr& mesh) : Ogre::Entity(name, mesh)
{
    if (createManagedTwins && scriptDomain)
    {
        twin = ManagedTwin::create(entityClass, twinHandle);
        ManagedTwin::setAddress(twin, attachedObjectPtrField, this);
        // The base constructor has already built the sub-entities of a loaded mesh, so they can be
        // given twins here.
        createSubEntityTwins();
    }
    // `entities[listed] == this` holds for each listed entity; the destructor relies on it to find
    // its place without a search.
    listed = entities.size();
    entities.push_back(this);
}

EngineEntity::~EngineEntity()
{
    EntityBatches::forgetEntity(this);
    // The last entity fills the gap: with A, B, C listed, destroying A gives C the place 0, writes
    // C into slot 0 and drops the old last slot. For the last entity itself the two assignments
    // change nothing. Removal therefore reorders the list, and a walk over it must not destroy
    // entities as it goes.
    entities.back()->listed = listed;
    entities[listed] = entities.back();
    entities.pop_back();
    // OGRE 1.12 deletes an animation state without its blend mask, and bones driven by their nodes give the states
    // of a skinned entity one each. A state set shared with other entities stays theirs.
    Ogre::AnimationStateSet* states = getAllAnimationStates();
    if (states && !sharesSkeletonInstance())
    {
        for (const auto& entry : states->getAnimationStates())
        {
            if (entry.second->hasBlendMask())
                entry.second->destroyBlendMask();
        }
    }
    // Has to happen here, while the sub-entities and their bindings still exist: the base
    // destructor deletes them afterwards.
    releaseSubEntityTwins();
    ManagedTwin::release(twin, twinHandle, attachedObjectPtrField);
}

bool EngineEntity::drawnByBatch() const
{
    // Testing `batchedFor` first keeps two null cameras from counting as a match. In OGRE's shadow
    // texture stage the answer is false even for the same camera, so the entity still queues
    // itself as a caster.
    return batchedFor && seenBy == batchedFor && mManager &&
           mManager->_getCurrentRenderStage() == Ogre::SceneManager::IRS_NONE;
}

void EngineEntity::_notifyCurrentCamera(Ogre::Camera* camera)
{
    // Stored before the test below, which reads it.
    seenBy = camera;
    // A batched entity has a single level of detail and nothing attached: OGRE's choice of levels would spend a
    // distance computation on each only to pick the one there is.
    if (drawnByBatch())
        Ogre::MovableObject::_notifyCurrentCamera(camera);
    else
        Ogre::Entity::_notifyCurrentCamera(camera);
}

void EngineEntity::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    if (!drawnByBatch())
        Ogre::Entity::_updateRenderQueue(queue);
}

void EngineEntity::createSubEntityTwins()
{
    for (Ogre::SubEntity* subEntity : getSubEntities())
    {
        SubEntityTwin entry;
        entry.twin = ManagedTwin::create(subEntityClass, entry.handle);
        ManagedTwin::setAddress(entry.twin, subEntityPtrField, subEntity);
        subEntity->getUserObjectBindings().setUserAny(SUB_ENTITY_TWIN_KEY, Ogre::Any(entry));
    }
}

void EngineEntity::releaseSubEntityTwins()
{
    for (Ogre::SubEntity* subEntity : getSubEntities())
    {
        Ogre::UserObjectBindings& bindings = subEntity->getUserObjectBindings();
        const Ogre::Any& stored = bindings.getUserAny(SUB_ENTITY_TWIN_KEY);
        // Sub-entities built while twins were switched off have no entry.
        if (!stored.has_value())
            continue;
        SubEntityTwin entry = Ogre::any_cast<SubEntityTwin>(stored);
        ManagedTwin::release(entry.twin, entry.handle, subEntityPtrField);
        bindings.eraseUserAny(SUB_ENTITY_TWIN_KEY);
    }
}

MonoObject* EngineEntity::getSubEntityTwin(const Ogre::SubEntity* subEntity)
{
    const Ogre::Any& stored = subEntity->getUserObjectBindings().getUserAny(SUB_ENTITY_TWIN_KEY);
    return stored.has_value() ? Ogre::any_cast<SubEntityTwin>(stored).twin : nullptr;
}

const Ogre::String& EngineEntityFactory::getType() const
{
    return Ogre::EntityFactory::FACTORY_TYPE_NAME;
}

Ogre::MovableObject* EngineEntityFactory::createInstanceImpl(const Ogre::String& name,
                                                            const Ogre::NameValuePairList* params)
{
    Ogre::MeshPtr mesh;
    if (handedMesh)
    {
        mesh = *handedMesh;
        // Cleared before the load, so that an entity created while the mesh loads would take its
        // mesh from its own parameters.
        handedMesh = nullptr;
        mesh->load();
    }
    else if (params)
    {
        Ogre::String group = Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME;
        auto found = params->find("resourceGroup");
        if (found != params->end())
            group = found->second;
        found = params->find("mesh");
        if (found != params->end())
            mesh = Ogre::MeshManager::getSingleton().load(found->second, group);
    }
    // Reached with no mesh when there are no parameters or they lack a "mesh" entry; a missing
    // "resourceGroup" only leaves the group to OGRE's detection.
    if (!mesh)
    {
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "'mesh' parameter required when constructing an Entity.",
                    "EngineEntityFactory::createInstance");
    }
    return OGRE_NEW EngineEntity(name, mesh);
}

void EngineEntityFactory::destroyInstance(Ogre::MovableObject* object)
{
    OGRE_DELETE object;
}
