#pragma once

#include <OgreCamera.h>

#include <cstdint>

typedef struct _MonoObject MonoObject;

// OGRE's camera with the engine's additions: its managed twin, the colour the lighting clears to and
// the orthographic size that the inspector and scripts edit.
class EngineCamera : public Ogre::Camera
{
public:
    EngineCamera(const Ogre::String& name, Ogre::SceneManager* creator);
    ~EngineCamera() override;

    // Also sets OGRE's orthographic window height (1000 world units per unit of size) once the camera
    // has a viewport.
    void setOrthographicSize(float size);
    float getOrthographicSize() const { return orthographicSize; }

    Ogre::ColourValue clearColor = Ogre::ColourValue(0.4f, 0.4f, 0.4f, 1.0f);
    MonoObject* twin = nullptr;
    uint32_t twinHandle = 0;

private:
    float orthographicSize = 1.0f;
};

// The camera the game shows first: a flag every camera may carry, kept with the camera in scene files.
bool isMainCamera(const Ogre::Camera* camera);
void setMainCamera(Ogre::Camera* camera, bool main);
