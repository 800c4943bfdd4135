#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef unsigned char MonoBoolean;

// The calls of a camera's twin. Without a camera getters give 0 or null and out arguments stay as they were.
// The conversions between screen and world need the viewport the camera last rendered to; without one they give
// their input back unchanged.
class API_Camera
{
public:
    static std::vector<InternalCall> calls();

    static float get_nearClipDistance(MonoObject* self);
    static float get_farClipDistance(MonoObject* self);
    // Zero or less is refused with a console error; the camera keeps its distance.
    static void set_nearClipDistance(MonoObject* self, float value);
    static void set_farClipDistance(MonoObject* self, float value);
    static MonoObject* get_main();
    static void set_main(MonoObject* camera);
    // Matrices as 16 floats column by column.
    static void INTERNAL_getProjectionMatrixWithRSDepth(MonoObject* self, float* matrix);
    static void INTERNAL_getViewMatrix(MonoObject* self, MonoBoolean ownFrustumOnly, float* matrix);
    static void INTERNAL_getWorldSpaceCorners(MonoObject* self, API::Vector3* c0, API::Vector3* c1, API::Vector3* c2,
                                              API::Vector3* c3, API::Vector3* c4, API::Vector3* c5, API::Vector3* c6,
                                              API::Vector3* c7);
    static MonoBoolean INTERNAL_isObjectVisible(MonoObject* self, MonoObject* gameObject);
    // Screen x and y in pixels from the top left, z the distance along the ray.
    static void INTERNAL_screenToWorldPoint(MonoObject* self, API::Vector3* screen, API::Vector3* world);
    // Screen x and y in pixels from the bottom left, z the normalised depth.
    static void INTERNAL_worldToScreenPoint(MonoObject* self, API::Vector3* world, API::Vector3* screen);
};
