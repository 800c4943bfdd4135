/*
 * Ties a component to its managed twin, created in the constructor when a class is given and
 * released in the destructor.
 */
#include "Engine/OgreExtensions/Component.h"

#include "Engine/Scripting/ScriptGlobals.h"

namespace Ogre
{
const std::string Component::COMPONENT_TYPE = "Component";

Component::Component(SceneNode* parentNode, MonoClass* managedClass) : parent(parentNode)
{
    if (!managedClass)
        return;
    managedObject = ManagedTwin::create(managedClass, managedHandle);
    ManagedTwin::setAddress(managedObject, componentThisPtrField, this);
    ManagedTwin::setAddress(managedObject, componentNativePtrField, parent);
}

Component::~Component()
{
    // A script that still holds the twin must not reach the deleted component.
    ManagedTwin::release(managedObject, managedHandle, componentThisPtrField, componentNativePtrField);
}

void Component::setEnabled(bool value)
{
    // Stored before the call, so an override of onStateChanged that asks getEnabled gets the new
    // value.
    enabled = value;
    onStateChanged(value);
}
}
