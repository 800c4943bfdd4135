#pragma once

#include <OgreMatrix4.h>

#include <cstddef>

namespace Ogre
{
class Camera;
class Light;
class Pass;
}

// Hands a directional light's material the cascade 0 shadow matrix and, for each further cascade, the
// scale and bias that map cascade 0 shadow coordinates into it; stores both on the light for the forward
// renderer. Cascade 0 must be placed first in every redraw: the others are expressed relative to it.
class CascadeShadowParams
{
public:
    // Does nothing while `targetPass` is null.
    void update(const Ogre::Camera* shadowCamera, size_t cascade, const Ogre::Light* light);

    // Light material's first pass; set by the shadow-map code before each cascade is placed. Not owned.
    Ogre::Pass* targetPass = nullptr;
    Ogre::Matrix4 cascade0ViewMatrix = Ogre::Matrix4::ZERO;
    float cascade0WindowWidth = 0.0f; // world units
    float cascade0DepthRange = 0.0f;  // far minus near clip distance, world units
};
