/*
 * Fits orthographic shadow cameras to the depth slices of a directional light. The split distances
 * must be set first, computed or given outright; getShadowCamera then takes two neighbouring ones
 * as a slice, widens it by the overlap and hands it to fitCascadeCamera. That step builds the
 * light's axes, encloses the slice in a sphere, snaps the camera to the texel grid and passes it
 * to params, if there is one. Without splits, or for an index past the last slice, OGRE's default
 * placement is used.
 */
#include "Engine/DeferredShading/StableCSMShadowCameraSetup.h"

#include "Engine/DeferredShading/CascadeShadowParams.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreLight.h>
#include <OgreNode.h>
#include <OgreViewport.h>

#include <cmath>

// A camera without a scene node is placed directly.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

StableCSMShadowCameraSetup::StableCSMShadowCameraSetup(CascadeShadowParams* params) : params(params)
{
}

StableCSMShadowCameraSetup::~StableCSMShadowCameraSetup() = default;

// Writes count + 1 distances: 0, the first split at t = 0, and so on up to farDistance at t = 1.
// Four cascades with a first split of 10, a far distance of 1000 and lambda 0 give 0, 10, 340,
// 670, 1000; lambda 1 gives about 0, 10, 46.4, 215, 1000.
void StableCSMShadowCameraSetup::calculateSplitPoints(size_t count, float firstSplit, float farDistance,
                                                      float lambda)
{
    // A single cascade would make count - 1 zero, and t divides by it.
    if (count < 2)
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "Cannot specify less than 2 cascades",
                    "StableCSMShadowCameraSetup::calculateSplitPoints");
    splitPoints.resize(count + 1);
    cascadeCount = count;
    splitPoints[0] = 0.0f;
    // The logarithmic spacing needs a positive start.
    const float first = std::max(firstSplit, 0.001f);
    for (size_t i = 1; i <= count; ++i)
    {
        const float t = static_cast<float>(i - 1) / static_cast<float>(count - 1);
        const float linear = (farDistance - first) * t + first;
        const float logarithmic = first * std::pow(farDistance / first, t);
        splitPoints[i] = (logarithmic - linear) * lambda + linear;
    }
}

void StableCSMShadowCameraSetup::setSplitPoints(const std::vector<float>& points)
{
    if (points.size() < 3)
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "Cannot specify less than 2 splits",
                    "StableCSMShadowCameraSetup::setSplitPoints");
    cascadeCount = points.size() - 1;
    splitPoints = points;
}

void StableCSMShadowCameraSetup::getShadowCamera(const Ogre::SceneManager* sceneManager, const Ogre::Camera* camera,
                                                 const Ogre::Viewport* viewport, const Ogre::Light* light,
                                                 Ogre::Camera* shadowCamera, size_t iteration) const
{
    // Only directional lights have cascades; anything else is placed as OGRE places it.
    if (light->getType() != Ogre::Light::LT_DIRECTIONAL || iteration + 1 >= splitPoints.size())
    {
        Ogre::DefaultShadowCameraSetup::getShadowCamera(sceneManager, camera, viewport, light, shadowCamera,
                                                        iteration);
        return;
    }
    shadowCamera->setLodBias(0.25f);
    float nearDistance = splitPoints[iteration];
    float farDistance = splitPoints[iteration + 1];
    // The outer ends stay put: with splits 0, 10, 340 and an overlap of 1, cascade 0 covers 0 to
    // 11 and cascade 1, the last, 9 to 340.
    if (iteration > 0)
        nearDistance -= splitOverlap;
    if (iteration + 1 < cascadeCount)
        farDistance += splitOverlap;
    currentCascade = iteration;
    fitCascadeCamera(sceneManager, camera, viewport, light, shadowCamera, iteration, nearDistance, farDistance);
}

void StableCSMShadowCameraSetup::fitCascadeCamera(const Ogre::SceneManager*, const Ogre::Camera* camera,
                                                  const Ogre::Viewport* viewport, const Ogre::Light* light,
                                                  Ogre::Camera* shadowCamera, size_t cascade, float nearDistance,
                                                  float farDistance) const
{
    // Custom matrices left on the camera would override the window, clip range and pose set below.
    shadowCamera->setCustomViewMatrix(false);
    shadowCamera->setCustomProjectionMatrix(false);
    shadowCamera->setProjectionType(Ogre::PT_ORTHOGRAPHIC);
    shadowCamera->setFOVy(Ogre::Degree(90.0f));

    const float nearClip = light->getShadowNearClipDistance() > 0.0f ? light->getShadowNearClipDistance()
                                                                      : camera->getNearClipDistance();
    const float farClip = light->getShadowFarClipDistance() > 0.0f ? light->getShadowFarClipDistance()
                                                                    : camera->getFarClipDistance();
    shadowCamera->setNearClipDistance(nearClip);
    shadowCamera->setFarClipDistance(farClip);

    Ogre::Vector3 z = -light->getDerivedDirection();
    z.normalise();
    Ogre::Vector3 up = Ogre::Vector3::UNIT_Y;
    // With an exactly vertical light, z cross up would be zero and yield no x axis.
    if (std::fabs(up.dotProduct(z)) >= 1.0f)
        up = Ogre::Vector3::UNIT_Z;
    Ogre::Vector3 x = z.crossProduct(up);
    x.normalise();
    Ogre::Vector3 y = z.crossProduct(x);
    y.normalise();
    Ogre::Quaternion orientation;
    orientation.FromAxes(x, y, z);

    // Bounding sphere of the slice, in the viewing camera's space.
    const float fovY = camera->getFOVy().valueRadians();
    const float tanV = std::tan(fovY * 0.5f);
    const float tanH = std::tan(camera->getAspectRatio() * fovY * 0.5f);
    const float k = tanV * tanV + tanH * tanH + 1.0f;
    // The point on the view axis equally far from near and far corners, which reduces to k * (near
    // + far) / 2. For a slice from 0 to 10 with both tangents 0.5, k is 1.5, and centre distance
    // and radius both come to 7.5.
    float centreDistance = (farDistance * farDistance * k - nearDistance * nearDistance * k) /
                           (2.0f * (farDistance - nearDistance));
    // In a wide or thin slice that point falls behind the far plane; a sphere centred on the far
    // plane then already holds the near corners.
    if (centreDistance > farDistance)
        centreDistance = farDistance;
    const float radius = std::sqrt((tanV * farDistance) * (tanV * farDistance) +
                                   (tanH * farDistance) * (tanH * farDistance) +
                                   (farDistance - centreDistance) * (farDistance - centreDistance));

    const Ogre::Vector3 centre =
        camera->getDerivedPosition() + camera->getDerivedOrientation() * Ogre::Vector3(0.0f, 0.0f, -centreDistance);
    // Backs off towards the light by half the clip range, so that casters in front of the slice
    // are within range too.
    Ogre::Vector3 position =
        centre + z * 0.5f * (shadowCamera->getFarClipDistance() - shadowCamera->getNearClipDistance());
    // Snapping can shift the camera by almost a texel; the extra 1 percent covers that from a map
    // width of 202 pixels upwards.
    shadowCamera->setOrthoWindowWidth(2.0f * radius * 1.01f);

    // Whole texels in the light's frame keep the texel grid fixed in the world.
    const Ogre::Viewport* target = shadowCamera->getViewport() ? shadowCamera->getViewport() : viewport;
    const int pixels = target ? target->getActualWidth() : 0;
    if (pixels > 0)
    {
        const float texel = shadowCamera->getOrthoWindowWidth() / static_cast<float>(pixels);
        // With a window of 204.8 units over 2048 pixels a texel is 0.1, so a local x of 12.34
        // becomes 12.3. Local z stays as it is, since depth does not move the grid.
        Ogre::Vector3 local = orientation.Inverse() * position;
        local.x -= std::fmod(local.x, texel);
        local.y -= std::fmod(local.y, texel);
        position = orientation * local;
    }

    // The light pass's shadow cameras hang at the origin of a node of their own, which OGRE's set-ups move.
    if (Ogre::Node* node = shadowCamera->getParentNode())
    {
        node->setPosition(position);
        node->setOrientation(orientation);
    }
    else
    {
        shadowCamera->setPosition(position);
        shadowCamera->setOrientation(orientation);
    }
    if (params)
        params->update(shadowCamera, cascade, light);
}
