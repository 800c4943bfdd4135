#include "Editor/AssetEditors/LightmapShadowScene.h"

#include "Editor/SceneTools/RayPicker.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr uint32_t LEAF_SIZE = 4; // triangles a leaf may hold before splitting pays
constexpr int BIN_COUNT = 16;     // candidate split planes per axis
constexpr int MAX_HEURISTIC_DEPTH = 48;
constexpr int STACK_SIZE = 96; // above MAX_HEURISTIC_DEPTH plus the halvings of 2^32 triangles

struct Bounds
{
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max()};

    void grow(const float* point)
    {
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], point[k]);
            hi[k] = std::max(hi[k], point[k]);
        }
    }
    void grow(const Bounds& other)
    {
        grow(other.lo);
        grow(other.hi);
    }
    float area() const
    {
        const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
        return (x < 0.0f) ? 0.0f : 2.0f * (x * y + y * z + z * x);
    }
};

bool insideEditorObject(const Ogre::SceneNode* node)
{
    for (const Ogre::SceneNode* at = node; at; at = at->getParentSceneNode())
        if (Engine::isEditorObject(at))
            return true;
    return false;
}
}

// What one build works on: the triangles' bounds and centroids, and their order, which the build partitions.
struct LightmapShadowScene::BuildInput
{
    std::vector<Bounds> bounds;
    std::vector<float> centroids; // three per triangle
    std::vector<uint32_t> order;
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
    const size_t count = corners.size() / 3;
    std::vector<Triangle> input(count);
    BuildInput build;
    build.bounds.resize(count);
    build.centroids.resize(count * 3);
    std::vector<Bounds>& bounds = build.bounds;
    std::vector<float>& centroids = build.centroids;
    for (size_t t = 0; t < count; ++t)
    {
        const Ogre::Vector3& a = corners[t * 3];
        const Ogre::Vector3& b = corners[t * 3 + 1];
        const Ogre::Vector3& c = corners[t * 3 + 2];
        Triangle& triangle = input[t];
        for (int k = 0; k < 3; ++k)
        {
            triangle.v0[k] = a[k];
            triangle.e1[k] = b[k] - a[k];
            triangle.e2[k] = c[k] - a[k];
        }
        bounds[t].grow(a.ptr());
        bounds[t].grow(b.ptr());
        bounds[t].grow(c.ptr());
        for (int k = 0; k < 3; ++k)
            centroids[t * 3 + k] = (bounds[t].lo[k] + bounds[t].hi[k]) * 0.5f;
    }
    std::vector<uint32_t>& order = build.order;
    order.resize(count);
    for (size_t t = 0; t < count; ++t)
        order[t] = static_cast<uint32_t>(t);

    nodes.clear();
    triangles.clear();
    if (count == 0)
        return;
    nodes.reserve(count / 2 + 1);
    buildNode(build, 0, static_cast<uint32_t>(count), 0);
    // Leaves index the triangles in hierarchy order, so a leaf's triangles lie side by side in memory.
    triangles.resize(count);
    for (size_t t = 0; t < count; ++t)
        triangles[t] = input[order[t]];
}

uint32_t LightmapShadowScene::buildNode(BuildInput& build, uint32_t first, uint32_t count, int depth)
{
    const std::vector<Bounds>& triangleBounds = build.bounds;
    const std::vector<float>& centroids = build.centroids;
    std::vector<uint32_t>& order = build.order;
    const uint32_t index = static_cast<uint32_t>(nodes.size());
    nodes.emplace_back();
    Bounds box, centres;
    for (uint32_t k = first; k < first + count; ++k)
    {
        box.grow(triangleBounds[order[k]]);
        centres.grow(&centroids[order[k] * 3]);
    }
    auto makeLeaf = [&] {
        Node& node = nodes[index];
        std::copy(box.lo, box.lo + 3, node.boundsMin);
        std::copy(box.hi, box.hi + 3, node.boundsMax);
        node.firstOrRight = first;
        node.count = count;
        return index;
    };
    if (count <= LEAF_SIZE)
        return makeLeaf();

    // Binned surface-area heuristic over all three axes.
    int bestAxis = -1;
    int bestSplit = 0;
    float bestCost = box.area() * static_cast<float>(count); // what a leaf would cost
    // Past a depth that balanced input never reaches, halving keeps the traversal stack bounded.
    for (int axis = 0; axis < 3 && depth < MAX_HEURISTIC_DEPTH; ++axis)
    {
        const float extent = centres.hi[axis] - centres.lo[axis];
        if (!(extent > 0.0f))
            continue;
        Bounds binBounds[BIN_COUNT];
        uint32_t binCounts[BIN_COUNT] = {};
        const float scale = BIN_COUNT / extent;
        for (uint32_t k = first; k < first + count; ++k)
        {
            const int bin = std::min(BIN_COUNT - 1, int((centroids[order[k] * 3 + axis] - centres.lo[axis]) * scale));
            ++binCounts[bin];
            binBounds[bin].grow(triangleBounds[order[k]]);
        }
        float rightArea[BIN_COUNT];
        uint32_t rightCount[BIN_COUNT];
        Bounds right;
        uint32_t n = 0;
        for (int bin = BIN_COUNT - 1; bin > 0; --bin)
        {
            right.grow(binBounds[bin]);
            n += binCounts[bin];
            rightArea[bin] = right.area();
            rightCount[bin] = n;
        }
        Bounds left;
        n = 0;
        for (int split = 1; split < BIN_COUNT; ++split)
        {
            left.grow(binBounds[split - 1]);
            n += binCounts[split - 1];
            if (n == 0 || rightCount[split] == 0)
                continue;
            const float cost = left.area() * float(n) + rightArea[split] * float(rightCount[split]);
            if (cost < bestCost)
            {
                bestCost = cost;
                bestAxis = axis;
                bestSplit = split;
            }
        }
    }

    uint32_t middle;
    if (bestAxis >= 0)
    {
        const float scale = BIN_COUNT / (centres.hi[bestAxis] - centres.lo[bestAxis]);
        const float low = centres.lo[bestAxis];
        auto* split = std::partition(order.data() + first, order.data() + first + count, [&](uint32_t t) {
            return std::min(BIN_COUNT - 1, int((centroids[t * 3 + bestAxis] - low) * scale)) < bestSplit;
        });
        middle = static_cast<uint32_t>(split - order.data());
    }
    else
    {
        // No split beats a leaf; a large one is still halved so that traversal stays logarithmic.
        if (count <= 4 * LEAF_SIZE && depth < MAX_HEURISTIC_DEPTH)
            return makeLeaf();
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
                axis = k;
        middle = first + count / 2;
        std::nth_element(order.data() + first, order.data() + middle, order.data() + first + count,
                         [&](uint32_t a, uint32_t b) { return centroids[a * 3 + axis] < centroids[b * 3 + axis]; });
    }
    buildNode(build, first, middle - first, depth + 1);
    const uint32_t right = buildNode(build, middle, first + count - middle, depth + 1);
    Node& node = nodes[index];
    std::copy(box.lo, box.lo + 3, node.boundsMin);
    std::copy(box.hi, box.hi + 3, node.boundsMax);
    node.firstOrRight = right;
    node.count = 0;
    return index;
}

bool LightmapShadowScene::occluded(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                   float maxDistance) const
{
    return trace<true>(origin, direction, maxDistance) >= 0.0f;
}

float LightmapShadowScene::nearest(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                   float maxDistance) const
{
    return trace<false>(origin, direction, maxDistance);
}

template <bool AnyHit>
float LightmapShadowScene::trace(const Ogre::Vector3& origin, const Ogre::Vector3& direction,
                                 float maxDistance) const
{
    if (nodes.empty() || !(maxDistance > 0.0f))
        return -1.0f;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float inv[3] = {1.0f / d[0], 1.0f / d[1], 1.0f / d[2]};
    float best = maxDistance;
    bool hit = false;

    // The entry distance of a node's box, or infinity when the ray misses it before `best`.
    auto enter = [&](const Node& node) {
        float near = 0.0f;
        float far = best;
        for (int k = 0; k < 3; ++k)
        {
            float t1 = (node.boundsMin[k] - o[k]) * inv[k];
            float t2 = (node.boundsMax[k] - o[k]) * inv[k];
            if (t1 > t2)
                std::swap(t1, t2);
            // A NaN (a ray along a box face) leaves the bound as it was.
            near = t1 > near ? t1 : near;
            far = t2 < far ? t2 : far;
        }
        return near <= far ? near : std::numeric_limits<float>::infinity();
    };

    uint32_t stack[STACK_SIZE];
    int depth = 0;
    uint32_t at = 0;
    if (enter(nodes[0]) == std::numeric_limits<float>::infinity())
        return -1.0f;
    for (;;)
    {
        const Node& node = nodes[at];
        if (node.count > 0)
        {
            for (uint32_t k = node.firstOrRight; k < node.firstOrRight + node.count; ++k)
            {
                const Triangle& tri = triangles[k];
                // Möller and Trumbore; a positive determinant is a front face (its normal against the ray).
                const float p[3] = {d[1] * tri.e2[2] - d[2] * tri.e2[1], d[2] * tri.e2[0] - d[0] * tri.e2[2],
                                    d[0] * tri.e2[1] - d[1] * tri.e2[0]};
                const float det = tri.e1[0] * p[0] + tri.e1[1] * p[1] + tri.e1[2] * p[2];
                if (!(det > std::numeric_limits<float>::epsilon()))
                    continue;
                const float s[3] = {o[0] - tri.v0[0], o[1] - tri.v0[1], o[2] - tri.v0[2]};
                const float u = s[0] * p[0] + s[1] * p[1] + s[2] * p[2];
                if (u < 0.0f || u > det)
                    continue;
                const float q[3] = {s[1] * tri.e1[2] - s[2] * tri.e1[1], s[2] * tri.e1[0] - s[0] * tri.e1[2],
                                    s[0] * tri.e1[1] - s[1] * tri.e1[0]};
                const float v = d[0] * q[0] + d[1] * q[1] + d[2] * q[2];
                if (v < 0.0f || u + v > det)
                    continue;
                const float t = (tri.e2[0] * q[0] + tri.e2[1] * q[1] + tri.e2[2] * q[2]) / det;
                if (t >= 0.0f && t < best)
                {
                    best = t;
                    hit = true;
                    if (AnyHit)
                        return t;
                }
            }
        }
        else
        {
            uint32_t nearChild = at + 1;
            uint32_t farChild = node.firstOrRight;
            float nearT = enter(nodes[nearChild]);
            float farT = enter(nodes[farChild]);
            if (farT < nearT)
            {
                std::swap(nearChild, farChild);
                std::swap(nearT, farT);
            }
            if (nearT != std::numeric_limits<float>::infinity())
            {
                if (farT != std::numeric_limits<float>::infinity() && depth < STACK_SIZE)
                    stack[depth++] = farChild;
                at = nearChild;
                continue;
            }
        }
        // Pop, passing over boxes that a closer hit has since ruled out.
        for (;;)
        {
            if (depth == 0)
                return hit ? best : -1.0f;
            at = stack[--depth];
            if (AnyHit || enter(nodes[at]) != std::numeric_limits<float>::infinity())
                break;
        }
    }
}
