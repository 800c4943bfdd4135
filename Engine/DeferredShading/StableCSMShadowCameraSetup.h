#pragma once

#include <OgreShadowCameraSetup.h>

#include <vector>

class CascadeShadowParams;

// Places a directional light's orthographic shadow camera for one cascade: the camera encloses the bounding
// sphere of the cascade's depth slice, so its window does not change as the viewer turns, and its position is
// snapped to whole shadow texels, so the texel grid does not slide as the viewer moves.
class StableCSMShadowCameraSetup : public Ogre::DefaultShadowCameraSetup
{
public:
    explicit StableCSMShadowCameraSetup(CascadeShadowParams* params);
    ~StableCSMShadowCameraSetup() override;

    // `iteration` is the cascade index; cascade 0 must come first in every redraw.
    void getShadowCamera(const Ogre::SceneManager* sceneManager, const Ogre::Camera* camera,
                         const Ogre::Viewport* viewport, const Ogre::Light* light, Ogre::Camera* shadowCamera,
                         size_t iteration) const override;

    // Split distances blended between linear (lambda 0) and logarithmic (lambda 1) spacing; at least 2 cascades.
    void calculateSplitPoints(size_t cascadeCount, float firstSplit, float farDistance, float lambda);
    // At least three distances (two cascades).
    void setSplitPoints(const std::vector<float>& points);

    void fitCascadeCamera(const Ogre::SceneManager* sceneManager, const Ogre::Camera* camera,
                          const Ogre::Viewport* viewport, const Ogre::Light* light, Ogre::Camera* shadowCamera,
                          size_t cascade, float nearDistance, float farDistance) const;

    size_t cascadeCount = 0;
    // Cascade c covers splitPoints[c] to splitPoints[c + 1], distances from the viewing camera.
    std::vector<float> splitPoints;
    float splitOverlap = 1.0f; // world units added on the inner sides of each cascade
    mutable size_t currentCascade = 0;
    CascadeShadowParams* params = nullptr; // not owned
};
