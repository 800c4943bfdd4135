/*
 * Gives scripts the enabled flag and the game object of any component, whatever its concrete type.
 * Each call starts from the managed twin, finds the native side through the API helpers and does
 * its work inside API::guarded.
 */
#include "Engine/Scripting/Api/API_Component.h"

#include "Engine/OgreExtensions/Component.h"
#include "Engine/Scripting/Api/ApiSupport.h"

std::vector<InternalCall> API_Component::calls()
{
    return {
        {"get_enabled", &get_enabled},
        {"set_enabled", &set_enabled},
        {"get_gameObject", &get_gameObject},
    };
}

MonoBoolean API_Component::get_enabled(MonoObject* self)
{
    return API::guarded("Component::get_enabled", MonoBoolean(0), [&] {
        Ogre::Component* component = API::componentOf(self);
        // A missing component and a disabled one both give 0, so a script cannot tell them apart
        // here.
        return MonoBoolean(component && component->getEnabled() ? 1 : 0);
    });
}

void API_Component::set_enabled(MonoObject* self, MonoBoolean value)
{
    API::guarded("Component::set_enabled", [&] {
        if (Ogre::Component* component = API::componentOf(self))
            component->setEnabled(value != 0);
    });
}

MonoObject* API_Component::get_gameObject(MonoObject* self)
{
    return API::guarded("Component::get_gameObject", static_cast<MonoObject*>(nullptr),
                        [&] { return API::gameObjectTwin(API::nodeOfComponent(self)); });
}
