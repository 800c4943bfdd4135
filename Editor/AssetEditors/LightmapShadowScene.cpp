#include "Editor/AssetEditors/LightmapShadowScene.h"

#include "Editor/SceneTools/RayPicker.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <embree3/rtcore.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{
bool insideEditorObject(const Ogre::SceneNode* node)
{
    for (const Ogre::SceneNode* at = node; at; at = at->getParentSceneNode())
        if (Engine::isEditorObject(at))
            return true;
    return false;
}

struct Triangle
{
    float v0[3];
    float e1[3]; // v1 - v0
    float e2[3]; // v2 - v0
};

// The ray picker's front-face test (Moeller and Trumbore): the distance of the hit, or a negative value. A positive
// determinant is a front face, its normal against the ray.
float frontFaceHit(const Triangle& tri, const float* o, const float* d, float maxDistance)
{
    const float p[3] = {d[1] * tri.e2[2] - d[2] * tri.e2[1], d[2] * tri.e2[0] - d[0] * tri.e2[2],
                        d[0] * tri.e2[1] - d[1] * tri.e2[0]};
    const float det = tri.e1[0] * p[0] + tri.e1[1] * p[1] + tri.e1[2] * p[2];
    if (!(det > std::numeric_limits<float>::epsilon()))
        return -1.0f;
    const float s[3] = {o[0] - tri.v0[0], o[1] - tri.v0[1], o[2] - tri.v0[2]};
    const float u = s[0] * p[0] + s[1] * p[1] + s[2] * p[2];
    if (u < 0.0f || u > det)
        return -1.0f;
    const float q[3] = {s[1] * tri.e1[2] - s[2] * tri.e1[1], s[2] * tri.e1[0] - s[0] * tri.e1[2],
                        s[0] * tri.e1[1] - s[1] * tri.e1[0]};
    const float v = d[0] * q[0] + d[1] * q[1] + d[2] * q[2];
    if (v < 0.0f || u + v > det)
        return -1.0f;
    const float t = (tri.e2[0] * q[0] + tri.e2[1] * q[1] + tri.e2[2] * q[2]) / det;
    return (t >= 0.0f && t < maxDistance) ? t : -1.0f;
}

// One device for the process: Embree's devices are heavy (their own thread pool) and safe to share.
RTCDevice embreeDevice()
{
    static RTCDevice device = [] {
        RTCDevice created = rtcNewDevice(nullptr);
        if (!created)
            throw std::runtime_error("Embree could not start: error " + std::to_string(int(rtcGetDeviceError(nullptr))));
        return created;
    }();
    return device;
}

// What the filter needs of the query beside Embree's own ray: the exact ray and the maximum distance.
struct QueryContext
{
    RTCIntersectContext embree; // first, so that Embree's context pointer is this query's
    const float* origin;
    const float* direction;
    float maxDistance;
};
}

// Embree's scene and our copy of its triangles, which the filter confirms candidates against.
struct LightmapShadowScene::Built
{
    std::vector<Triangle> triangles;
    RTCScene scene = nullptr;

    ~Built()
    {
        if (scene)
            rtcReleaseScene(scene);
    }

    // Embree's own triangle test only proposes; the hit stands when the ray picker's test agrees.
    static void confirm(const RTCFilterFunctionNArguments* args)
    {
        const auto* self = static_cast<const Built*>(args->geometryUserPtr);
        const auto* query = reinterpret_cast<const QueryContext*>(args->context);
        for (unsigned int i = 0; i < args->N; ++i)
        {
            if (args->valid[i] == 0)
                continue;
            const unsigned int primitive = RTCHitN_primID(args->hit, args->N, i);
            if (frontFaceHit(self->triangles[primitive], query->origin, query->direction, query->maxDistance) < 0.0f)
                args->valid[i] = 0;
        }
    }
};

LightmapShadowScene LightmapShadowScene::capture(Ogre::SceneManager* sceneManager)
{
    std::vector<Ogre::Vector3> corners;
    std::vector<Ogre::Vector3> vertices;
    std::vector<uint32_t> indices;
    for (const auto& entry : sceneManager->getMovableObjects("Entity"))
    {
        auto* entity = static_cast<Ogre::Entity*>(entry.second);
        Ogre::SceneNode* node = entity->getParentSceneNode();
        if (!node || !(entity->getQueryFlags() & 2u) || !entity->isInScene() || insideEditorObject(node))
            continue;
        const GameObject* gameObject = dynamic_cast<const GameObject*>(node);
        if (!gameObject || !gameObject->lightmapStatic)
            continue;
        RayPicker::getMeshInformation(entity->getMesh().get(), vertices, indices, node->_getDerivedPosition(),
                                      node->_getDerivedOrientation(), node->_getDerivedScale());
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            for (size_t k = 0; k < 3; ++k)
                corners.push_back(vertices[indices[i + k]]);
    }
    LightmapShadowScene scene;
    scene.build(std::move(corners));
    return scene;
}

void LightmapShadowScene::build(std::vector<Ogre::Vector3> corners)
{
    built.reset();
    const size_t count = corners.size() / 3;
    if (count == 0)
        return;
    auto next = std::make_shared<Built>();
    next->triangles.resize(count);
    for (size_t t = 0; t < count; ++t)
    {
        const Ogre::Vector3& a = corners[t * 3];
        const Ogre::Vector3& b = corners[t * 3 + 1];
        const Ogre::Vector3& c = corners[t * 3 + 2];
        Triangle& triangle = next->triangles[t];
        for (int k = 0; k < 3; ++k)
        {
            triangle.v0[k] = a[k];
            triangle.e1[k] = b[k] - a[k];
            triangle.e2[k] = c[k] - a[k];
        }
    }

    RTCDevice device = embreeDevice();
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                 RTC_FORMAT_FLOAT3, 3 * sizeof(float), count * 3));
    auto* indices = static_cast<uint32_t*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), count));
    if (!vertices || !indices)
    {
        rtcReleaseGeometry(geometry);
        throw std::runtime_error("Embree could not hold " + std::to_string(count) + " triangles");
    }
    for (size_t k = 0; k < count * 3; ++k)
    {
        vertices[k * 3] = corners[k].x;
        vertices[k * 3 + 1] = corners[k].y;
        vertices[k * 3 + 2] = corners[k].z;
        indices[k] = static_cast<uint32_t>(k);
    }
    rtcSetGeometryUserData(geometry, next.get());
    rtcSetGeometryIntersectFilterFunction(geometry, &Built::confirm);
    rtcSetGeometryOccludedFilterFunction(geometry, &Built::confirm);
    rtcCommitGeometry(geometry);

    next->scene = rtcNewScene(device);
    // Robust traversal: a ray through a box's face or edge must not skip the triangles behind it.
    rtcSetSceneFlags(next->scene, RTC_SCENE_FLAG_ROBUST);
    rtcSetSceneBuildQuality(next->scene, RTC_BUILD_QUALITY_HIGH);
    rtcAttachGeometry(next->scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(next->scene);
    built = std::move(next);
}

size_t LightmapShadowScene::triangleCount() const
{
    return built ? built->triangles.size() : 0;
}

namespace
{
// Embree's own test may put a hit a rounding step off ours, so its ray starts a little behind the origin and ends
// a little past the maximum (Embree takes no negative start), and the filter holds the exact range.
void prepareRay(RTCRay& ray, const float* o, const float* d, float maxDistance)
{
    const float margin = 1e-4f * maxDistance;
    ray.org_x = o[0] - margin * d[0];
    ray.org_y = o[1] - margin * d[1];
    ray.org_z = o[2] - margin * d[2];
    ray.dir_x = d[0];
    ray.dir_y = d[1];
    ray.dir_z = d[2];
    ray.tnear = 0.0f;
    ray.tfar = maxDistance + 2.0f * margin;
    ray.time = 0.0f;
    ray.mask = 0xFFFFFFFFu;
    ray.id = 0;
    ray.flags = 0;
}
}

bool LightmapShadowScene::occluded(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                   float maxDistance) const
{
    if (!built || !(maxDistance > 0.0f))
        return false;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    QueryContext query{{}, o, d, maxDistance};
    rtcInitIntersectContext(&query.embree);
    RTCRay ray;
    prepareRay(ray, o, d, maxDistance);
    rtcOccluded1(built->scene, &query.embree, &ray);
    // Embree marks an occluded ray with a far distance of minus infinity.
    return ray.tfar < 0.0f && std::isinf(ray.tfar);
}

float LightmapShadowScene::nearest(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                   float maxDistance) const
{
    if (!built || !(maxDistance > 0.0f))
        return -1.0f;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    QueryContext query{{}, o, d, maxDistance};
    rtcInitIntersectContext(&query.embree);
    RTCRayHit rayHit;
    prepareRay(rayHit.ray, o, d, maxDistance);
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(built->scene, &query.embree, &rayHit);
    if (rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return -1.0f;
    // Our distance, not Embree's, so that it matches the occlusion test to the last bit.
    return frontFaceHit(built->triangles[rayHit.hit.primID], o, d, maxDistance);
}
