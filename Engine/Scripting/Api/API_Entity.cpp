/*
 * Gives scripts the number of an entity's sub-entities and the twin of each one by index. Both
 * calls find the native entity through entityOf and check it before use.
 */
#include "Engine/Scripting/Api/API_Entity.h"

#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/Scripting/Api/ApiSupport.h"

namespace
{
Ogre::Entity* entityOf(MonoObject* self)
{
    // The cast gives null for a movable object of another kind as well as for none, so callers
    // need just one test.
    return dynamic_cast<Ogre::Entity*>(API::movableOf(self));
}
}

std::vector<InternalCall> API_Entity::calls()
{
    return {
        {"get_subEntitiesCount", &get_subEntitiesCount},
        {"INTERNAL_getSubEntity", &INTERNAL_getSubEntity},
    };
}

int API_Entity::get_subEntitiesCount(MonoObject* self)
{
    return API::guarded("Entity::get_subEntitiesCount", 0, [&] {
        Ogre::Entity* entity = entityOf(self);
        return entity ? int(entity->getNumSubEntities()) : 0;
    });
}

MonoObject* API_Entity::INTERNAL_getSubEntity(MonoObject* self, int index)
{
    return API::guarded("Entity::INTERNAL_getSubEntity", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        Ogre::Entity* entity = entityOf(self);
        // With 3 sub-entities the indices 0 to 2 pass, while -1 and 3 give null.
        if (!entity || index < 0 || size_t(index) >= entity->getNumSubEntities())
            return nullptr;
        return EngineEntity::getSubEntityTwin(entity->getSubEntity(size_t(index)));
    });
}
