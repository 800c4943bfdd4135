#include "Engine/OgreExtensions/EngineCamera.h"

#include "Engine/Scripting/ScriptGlobals.h"

EngineCamera::EngineCamera(const Ogre::String& name, Ogre::SceneManager* creator) : Ogre::Camera(name, creator)
{
    if (!createManagedTwins || !scriptDomain)
        return;
    twin = ManagedTwin::create(cameraClass, twinHandle);
    ManagedTwin::setAddress(twin, attachedObjectPtrField, this);
}

EngineCamera::~EngineCamera()
{
    ManagedTwin::release(twin, twinHandle, attachedObjectPtrField);
}

void EngineCamera::setOrthographicSize(float size)
{
    orthographicSize = size;
    if (getViewport())
        setOrthoWindowHeight(size * 1000.0f);
}
