#include "Engine/Scripting/Api/API_AttachedObject.h"

#include "Engine/Scripting/Api/ApiSupport.h"

#include <OgreMovableObject.h>

std::vector<InternalCall> API_AttachedObject::calls()
{
    return {{"get_gameObject", &get_gameObject}};
}

MonoObject* API_AttachedObject::get_gameObject(MonoObject* self)
{
    return API::guarded("AttachedObject::get_gameObject", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        Ogre::MovableObject* object = API::movableOf(self);
        // OGRE's own lookup already walks up from a tag point to its entity's scene node.
        return object ? API::gameObjectTwin(object->getParentSceneNode()) : nullptr;
    });
}
