/*
 * Gives a camera its managed twin when scripting is up, clears it again on destruction, and stores
 * the main-camera mark in OGRE's user bindings, so the mark works on any OGRE camera, not just the
 * engine's.
 */
#include "Engine/OgreExtensions/EngineCamera.h"

#include "Engine/Scripting/ScriptGlobals.h"

namespace
{
const char* const MAIN_CAMERA_KEY = "mainCamera";
}

EngineCamera::EngineCamera(const Ogre::String& name, Ogre::SceneManager* creator) : Ogre::Camera(name, creator)
{
    // Without scripting `twin` stays null and `twinHandle` 0, the values the destructor then hands
    // on.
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

bool isMainCamera(const Ogre::Camera* camera)
{
    const Ogre::Any& flag =
        static_cast<const Ogre::MovableObject*>(camera)->getUserObjectBindings().getUserAny(MAIN_CAMERA_KEY);
    // The type test comes before the cast, which throws on another type; a camera without the flag
    // gives false.
    return flag.has_value() && flag.type() == typeid(bool) && Ogre::any_cast<bool>(flag);
}

void setMainCamera(Ogre::Camera* camera, bool main)
{
    static_cast<Ogre::MovableObject*>(camera)->getUserObjectBindings().setUserAny(MAIN_CAMERA_KEY, Ogre::Any(main));
}
