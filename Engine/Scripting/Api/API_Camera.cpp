/*
 * Gives scripts a camera's clip distances, matrices, frustum corners and point conversions, and
 * the choice of main camera. A twin is resolved through cameraOf, which answers null for anything
 * but a camera, and the native work runs inside API::guarded. Clip distances are checked before
 * OGRE stores them, because a bad one would fail only later, away from the script that set it. The
 * two point conversions depend on the camera's viewport and copy their input when there is none to
 * use.
 */
#include "Engine/Scripting/Api/API_Camera.h"

#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreViewport.h>

namespace
{
Ogre::Camera* cameraOf(MonoObject* self)
{
    // A Camera twin holds its EngineCamera; anything else behind object_ptr is no camera.
    if (!API::isOfClass(self, cameraClass))
        return nullptr;
    // The stored address is that of an EngineCamera, so it is first taken as that type, and the
    // return then converts it to the OGRE base class.
    return static_cast<EngineCamera*>(ManagedTwin::getAddress(self, attachedObjectPtrField));
}

// The pixel size of the viewport the camera last rendered to; false when it has none (or an empty one).
bool viewportSize(const Ogre::Camera& camera, float& width, float& height)
{
    const Ogre::Viewport* viewport = camera.getViewport();
    // On false, width and height are left as they were; testing for 0 here lets the callers divide
    // by them.
    if (!viewport || viewport->getActualWidth() <= 0 || viewport->getActualHeight() <= 0)
        return false;
    width = float(viewport->getActualWidth());
    height = float(viewport->getActualHeight());
    return true;
}
}

std::vector<InternalCall> API_Camera::calls()
{
    return {
        {"get_nearClipDistance", &get_nearClipDistance},
        {"get_farClipDistance", &get_farClipDistance},
        {"set_nearClipDistance", &set_nearClipDistance},
        {"set_farClipDistance", &set_farClipDistance},
        {"get_main", &get_main},
        {"set_main", &set_main},
        {"INTERNAL_getProjectionMatrixWithRSDepth", &INTERNAL_getProjectionMatrixWithRSDepth},
        {"INTERNAL_getViewMatrix", &INTERNAL_getViewMatrix},
        {"INTERNAL_getWorldSpaceCorners", &INTERNAL_getWorldSpaceCorners},
        {"INTERNAL_isObjectVisible", &INTERNAL_isObjectVisible},
        {"INTERNAL_screenToWorldPoint", &INTERNAL_screenToWorldPoint},
        {"INTERNAL_worldToScreenPoint", &INTERNAL_worldToScreenPoint},
    };
}

float API_Camera::get_nearClipDistance(MonoObject* self)
{
    return API::guarded("Camera::get_nearClipDistance", 0.0f, [&] {
        Ogre::Camera* camera = cameraOf(self);
        // OGRE's camera answers with its culling frustum's distance when it has one.
        return camera ? float(camera->getNearClipDistance()) : 0.0f;
    });
}

float API_Camera::get_farClipDistance(MonoObject* self)
{
    return API::guarded("Camera::get_farClipDistance", 0.0f, [&] {
        Ogre::Camera* camera = cameraOf(self);
        // An answer of 0 has two meanings: there is no camera, or the camera has no far plane.
        return camera ? float(camera->getFarClipDistance()) : 0.0f;
    });
}

void API_Camera::set_nearClipDistance(MonoObject* self, float value)
{
    API::guarded("Camera::set_nearClipDistance", [&] {
        Ogre::Camera* camera = cameraOf(self);
        if (!camera)
            return;
        // Checked here as OGRE does, and NaN and infinity with it (the frustum asserts on them at its next use), so
        // that a refused value is one plain console line.
        if (!(value > 0.0f))
        {
            // NaN fails every comparison, so it ends up here together with 0 and negative values;
            // positive infinity passes this test and is left to the finite check below.
            API::reportError("Camera::set_nearClipDistance", "Near clip distance must be greater than zero.");
            return;
        }
        if (API::refuseNonFinite("Camera::set_nearClipDistance", "near clip distance", value))
            return;
        camera->setNearClipDistance(value);
    });
}

void API_Camera::set_farClipDistance(MonoObject* self, float value)
{
    API::guarded("Camera::set_farClipDistance", [&] {
        Ogre::Camera* camera = cameraOf(self);
        if (!camera)
            return;
        // A negative, NaN or infinite distance passes OGRE's setter and ends the program at the frustum's next use,
        // in whatever camera renders it. 0 is OGRE's own "no far plane".
        if (API::refuseNonSize("Camera::set_farClipDistance", "far clip distance", value))
            return;
        camera->setFarClipDistance(value);
    });
}

MonoObject* API_Camera::get_main()
{
    return API::guarded("Camera::get_main", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        // The cast gives null both for no main camera and for one that is not an EngineCamera,
        // since a plain OGRE camera has no twin to answer.
        auto* camera = dynamic_cast<EngineCamera*>(engine.mainCamera);
        return camera ? camera->twin : nullptr;
    });
}

void API_Camera::set_main(MonoObject* camera)
{
    // An object that is no camera becomes null here, and that null is still handed to
    // setMainCamera, not dropped.
    API::guarded("Camera::set_main", [&] { engine.setMainCamera(cameraOf(camera)); });
}

void API_Camera::INTERNAL_getProjectionMatrixWithRSDepth(MonoObject* self, float* matrix)
{
    API::guarded("Camera::INTERNAL_getProjectionMatrixWithRSDepth", [&] {
        // The buffer must hold sixteen floats; a bare pointer carries no length to check. This
        // matrix has the depth range of the active render system, unlike the one
        // INTERNAL_worldToScreenPoint uses.
        if (Ogre::Camera* camera = cameraOf(self); camera && matrix)
            API::toColumns<Ogre::Matrix4, 4>(camera->getProjectionMatrixWithRSDepth(), matrix);
    });
}

void API_Camera::INTERNAL_getViewMatrix(MonoObject* self, MonoBoolean ownFrustumOnly, float* matrix)
{
    API::guarded("Camera::INTERNAL_getViewMatrix", [&] {
        // With ownFrustumOnly set, OGRE ignores a separate culling frustum and answers the
        // camera's own view. The result is made a Matrix4 because toColumns is instantiated for
        // that type.
        if (Ogre::Camera* camera = cameraOf(self); camera && matrix)
            API::toColumns<Ogre::Matrix4, 4>(Ogre::Matrix4(camera->getViewMatrix(ownFrustumOnly != 0)), matrix);
    });
}

void API_Camera::INTERNAL_getWorldSpaceCorners(MonoObject* self, API::Vector3* c0, API::Vector3* c1, API::Vector3* c2,
                                               API::Vector3* c3, API::Vector3* c4, API::Vector3* c5, API::Vector3* c6,
                                               API::Vector3* c7)
{
    API::guarded("Camera::INTERNAL_getWorldSpaceCorners", [&] {
        Ogre::Camera* camera = cameraOf(self);
        if (!camera)
            return;
        const auto& corners = camera->getWorldSpaceCorners();
        // Gathers the separate out pointers in OGRE's corner order, the four near ones first, so
        // that the loop can match them by index and skip any that are null.
        API::Vector3* out[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
        for (int i = 0; i < 8; ++i)
            if (out[i])
                *out[i] = API::fromOgre(corners[i]);
    });
}

MonoBoolean API_Camera::INTERNAL_isObjectVisible(MonoObject*, MonoObject*)
{
    return 0;
}

void API_Camera::INTERNAL_screenToWorldPoint(MonoObject* self, API::Vector3* screen, API::Vector3* world)
{
    API::guarded("Camera::INTERNAL_screenToWorldPoint", [&] {
        Ogre::Camera* camera = cameraOf(self);
        if (!camera || !screen || !world)
            return;
        float width = 0, height = 0;
        if (!viewportSize(*camera, width, height))
        {
            *world = *screen;
            return;
        }
        // OGRE wants viewport coordinates from 0 to 1, so pixels are divided by the size: on 800
        // by 600, (400, 300) becomes (0.5, 0.5), the centre. The direction is normalised so that z
        // counts world units along the ray from its origin; a z of 10 gives a point 10 units out.
        const Ogre::Ray ray = camera->getCameraToViewportRay(screen->x / width, screen->y / height);
        *world = API::fromOgre(ray.getOrigin() + ray.getDirection().normalisedCopy() * screen->z);
    });
}

void API_Camera::INTERNAL_worldToScreenPoint(MonoObject* self, API::Vector3* world, API::Vector3* screen)
{
    API::guarded("Camera::INTERNAL_worldToScreenPoint", [&] {
        Ogre::Camera* camera = cameraOf(self);
        if (!camera || !world || !screen)
            return;
        float width = 0, height = 0;
        if (!viewportSize(*camera, width, height))
        {
            *screen = *world;
            return;
        }
        const Ogre::Vector3 eye = camera->getViewMatrix() * API::toOgre(*world);
        // Uses a Vector4 to keep w for the test below; OGRE's product of a Matrix4 and a Vector3
        // divides by w itself.
        const Ogre::Vector4 clip = camera->getProjectionMatrix() * Ogre::Vector4(eye.x, eye.y, eye.z, 1.0f);
        // A perspective camera gives w of 0 for a point level with the eye, which has no place on
        // screen. Otherwise the division yields -1 to 1 across the view, which is then scaled to
        // pixels: 0.5 on a width of 800 becomes 0.75 * 800 = 600.
        if (clip.w == 0.0f)
        {
            *screen = *world;
            return;
        }
        *screen = API::Vector3{(clip.x / clip.w * 0.5f + 0.5f) * width, (clip.y / clip.w * 0.5f + 0.5f) * height,
                               clip.z / clip.w};
    });
}
