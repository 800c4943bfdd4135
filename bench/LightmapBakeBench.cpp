// Prints what the lightmap baker costs:
// 1. shadow rays per second against 100,000 random small triangles in the unit cube (edges up to about 0.04, ray
//    origins uniform in the cube, directions uniform on the sphere), on every processor and on one; the first
//    "Mrays/s" figure is the all-core shadow-ray rate; closest-hit rates follow for comparison, and plain Embree's
//    closest-hit queries (no filter, default scene) on the same triangles and rays, with the baker's shadow rays'
//    ratio to them;
// 2. the bake of one 1024 x 1024 lightmap of a 100,000-triangle mesh under four shadowed lights in the running
//    editor, with the scene snapshot and its hierarchy timed apart.
//   LightmapBakeBench
// Needs an X server (DISPLAY), like the editor's tests.

#include "Editor/AssetEditors/LightmapBaker.h"
#include "Editor/AssetEditors/LightmapFixtures.h" // from the tests
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/Services/Engine.h"
#include "Support/Editor/EditorSession.h"

#include <embree3/rtcore.h>

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Parallel arrays: origins[k] and directions[k] together describe ray k, so both must keep the
// same length. The casting loops take their bound from origins alone.
struct Rays
{
    std::vector<Ogre::Vector3> origins, directions;
};

// The seed fixes the random stream, so runs of one build cast the same rays and their figures can
// be compared.
Rays randomRays(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Three independent normal values, normalised, give a direction spread evenly over the sphere.
    // Three uniform values would crowd the directions towards the corners of a cube.
    std::normal_distribution<float> normal;
    Rays rays;
    for (size_t k = 0; k < count; ++k)
    {
        rays.origins.emplace_back(unit(random), unit(random), unit(random));
        rays.directions.push_back(Ogre::Vector3(normal(random), normal(random), normal(random)).normalisedCopy());
    }
    return rays;
}

// The clock counts the processor time of the calling thread only, so a worker has to read it
// itself, at both ends of its work. Time spent waiting for a processor is not counted.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Rays per second over `threads` threads, each casting its own share of the rays `rounds` times; `perCpuSecond`
// gets the rays per second of processor time the threads were given, which a loaded machine does not shrink.
double raysPerSecond(const LightmapShadowScene& scene, const Rays& rays, int threads, bool anyHit, int rounds,
                     double* perCpuSecond = nullptr)
{
    std::atomic<long> hits{0};
    std::atomic<long> cpuMicroseconds{0};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        // Thread t takes rays t, t + threads, t + 2 * threads and so on: with 4 threads and 10
        // rays, thread 1 casts rays 1, 5 and 9. No ray is cast twice in a round, and a thread
        // count that does not divide the ray count needs no special case. t is captured by value
        // because the loop goes on changing it.
        workers.emplace_back([&, t] {
            long found = 0;
            const double cpuStart = threadCpuSeconds();
            for (int round = 0; round < rounds; ++round)
                for (size_t k = t; k < rays.origins.size(); k += threads)
                    found += anyHit ? scene.occluded(rays.origins[k], rays.directions[k], 10.0f)
                                    : scene.nearest(rays.origins[k], rays.directions[k], 10.0f) >= 0.0f;
            // Each worker adds its local count once, at the end, so that the threads do not
            // contend for the atomic while they are being timed.
            hits += found;
            cpuMicroseconds += long((threadCpuSeconds() - cpuStart) * 1e6);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Read after the joins, so the wall time runs until the slowest worker is done and includes
    // starting the threads. The two atomics are also complete only from here on.
    const double seconds = secondsSince(start);
    if (hits.load() == 0)
        std::printf("  (no ray hit anything)\n");
    // The processor time is summed over the workers: 3,000,000 rays that took 4 threads 0.5 s of
    // wall time and 1.5 s of processor time give 6 M rays per second, but 2 M per processor
    // second.
    if (perCpuSecond)
        *perCpuSecond = double(rays.origins.size()) * rounds / (double(cpuMicroseconds.load()) / 1e6);
    return double(rays.origins.size()) * rounds / seconds;
}

// Plain Embree on the same triangles: a default scene, no filter, closest hits only.
double plainEmbreeNearest(const std::vector<Ogre::Vector3>& corners, const Rays& rays, int threads, int rounds)
{
    RTCDevice device = rtcNewDevice(nullptr);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const size_t count = corners.size() / 3;
    // Embree allocates both buffers and the geometry owns them, so they are filled in place and
    // never freed here.
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                 RTC_FORMAT_FLOAT3, 3 * sizeof(float), count * 3));
    auto* indices = static_cast<uint32_t*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), count));
    // Triangles share no vertices: corners holds three entries per triangle, so index k simply
    // names vertex k, and triangle 2 uses vertices 6, 7 and 8.
    for (size_t k = 0; k < count * 3; ++k)
    {
        vertices[k * 3] = corners[k].x;
        vertices[k * 3 + 1] = corners[k].y;
        vertices[k * 3 + 2] = corners[k].z;
        indices[k] = static_cast<uint32_t>(k);
    }
    // The geometry has to be committed after its buffers are filled and before the scene is
    // committed, which is when Embree builds its hierarchy.
    rtcCommitGeometry(geometry);
    RTCScene scene = rtcNewScene(device);
    rtcAttachGeometry(scene, geometry);
    // The scene holds its own reference once the geometry is attached, so this drops only the
    // local one.
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    // Casts all rays `rounds` times over `share` threads, split in the same interleaved way as
    // raysPerSecond so that the two rates are comparable, and returns the number of hits.
    const auto cast = [&](int share)
    {
        std::vector<std::thread> workers;
        std::atomic<long> hits{0};
        for (int t = 0; t < share; ++t)
        {
            workers.emplace_back([&, t] {
                long found = 0;
                RTCIntersectContext context;
                rtcInitIntersectContext(&context);
                for (int round = 0; round < rounds; ++round)
                    for (size_t k = t; k < rays.origins.size(); k += share)
                    {
                        // Set up afresh for each ray, because rtcIntersect1 writes the hit and the
                        // shortened tfar back into it.
                        RTCRayHit hit{};
                        hit.ray.org_x = rays.origins[k].x;
                        hit.ray.org_y = rays.origins[k].y;
                        hit.ray.org_z = rays.origins[k].z;
                        hit.ray.dir_x = rays.directions[k].x;
                        hit.ray.dir_y = rays.directions[k].y;
                        hit.ray.dir_z = rays.directions[k].z;
                        hit.ray.tnear = 0.0f;
                        // The same reach as the baker's rays get. The unit cube's diagonal is
                        // about 1.73, so 10 passes through all the triangles from any origin.
                        hit.ray.tfar = 10.0f;
                        hit.ray.mask = 0xFFFFFFFFu;
                        // Embree leaves this value alone on a miss. The zero from the initialiser
                        // would not do, since 0 is a valid geometry ID and a miss would count as a
                        // hit.
                        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                        rtcIntersect1(scene, &context, &hit);
                        found += hit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
                    }
                hits += found;
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        return hits.load();
    };
    cast(threads); // warm-up
    const Clock::time_point start = Clock::now();
    // The measured cast is the condition itself, so it has to stay between the clock's start and
    // the rate below.
    if (cast(threads) == 0)
        std::printf("  (no plain ray hit anything)\n");
    const double rate = double(rays.origins.size()) * rounds / secondsSince(start);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    return rate;
}

// Returns the line with its newline, so callers print it without adding one. If /proc/loadavg
// cannot be read, the result is just the newline.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string line;
    std::getline(file, line);
    return line + "\n";
}

void rayBench()
{
    // Seeded apart from the rays, which use 2, so that the triangles and the rays do not come from
    // the same random sequence.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), edge(-0.02f, 0.02f);
    std::vector<Ogre::Vector3> corners;
    for (int t = 0; t < 100000; ++t)
    {
        const Ogre::Vector3 centre(unit(random), unit(random), unit(random));
        for (int k = 0; k < 3; ++k)
            corners.push_back(centre + Ogre::Vector3(edge(random), edge(random), edge(random)));
    }
    LightmapShadowScene scene;
    const Clock::time_point built = Clock::now();
    scene.build(corners);
    std::printf("hierarchy over 100000 triangles: %.1f ms\n", secondsSince(built) * 1000.0);

    // hardware_concurrency may return 0 when the count is unknown; at least one thread is needed,
    // or no ray would be cast.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const Rays rays = randomRays(1000000, 2);
    raysPerSecond(scene, rays, cores, true, 1); // warm-up
    double allShadowCpu = 0.0, oneShadowCpu = 0.0;
    const double allShadow = raysPerSecond(scene, rays, cores, true, 3, &allShadowCpu);
    // One round instead of three keeps the single-threaded run short. The rate is divided by its
    // own ray count, so it still compares with the all-core one.
    const double oneShadow = raysPerSecond(scene, rays, 1, true, 1, &oneShadowCpu);
    std::printf("shadow rays, %d threads: %.2f Mrays/s\n", cores, allShadow / 1e6);
    std::printf("shadow rays, 1 thread: %.2f Mrays/s\n", oneShadow / 1e6);
    std::printf("shadow rays, speed-up: %.2f on %d processors\n", allShadow / oneShadow, cores);
    std::printf("shadow rays per second of processor time: %.2f M with %d threads, %.2f M with 1\n",
                allShadowCpu / 1e6, cores, oneShadowCpu / 1e6);
    std::printf("load average while measuring: %s", loadAverage().c_str());
    const double allNearest = raysPerSecond(scene, rays, cores, false, 3);
    const double oneNearest = raysPerSecond(scene, rays, 1, false, 1);
    std::printf("closest-hit rays, %d threads: %.2f Mrays/s\n", cores, allNearest / 1e6);
    std::printf("closest-hit rays, 1 thread: %.2f Mrays/s\n", oneNearest / 1e6);
    const double plain = plainEmbreeNearest(corners, rays, cores, 3);
    // Measured again right after plain Embree, so that both sides of the ratio see a similar
    // machine load. The earlier figure may have been taken under a different one.
    const double shadowAgain = raysPerSecond(scene, rays, cores, true, 3);
    std::printf("plain Embree closest-hit rays, %d threads: %.2f Mrays/s\n", cores, plain / 1e6);
    std::printf("baker's shadow rays / plain Embree closest-hit: %.2f (target 0.8; shadow rays measured again "
                "beside it: %.2f Mrays/s)\n",
                shadowAgain / plain, shadowAgain / 1e6);
    std::printf("load average after: %s", loadAverage().c_str());
}

// A 224 by 224 grid of quads (100,352 triangles) over 20 by 20 units with bumps that shade each other, its
// lightmap coordinates following the grid.
FixtureSubMesh bumpyGround()
{
    const int cells = 224;
    FixtureSubMesh ground;
    auto height = [](float x, float z) { return 0.6f * std::sin(x * 1.3f) * std::cos(z * 1.1f); };
    // Both loops include the last index: 224 cells need 225 vertices a side, and u and v reach
    // exactly 1 at the far edge, where x and z are 10.
    for (int j = 0; j <= cells; ++j)
    {
        for (int i = 0; i <= cells; ++i)
        {
            const float u = float(i) / cells, v = float(j) / cells;
            const float x = u * 20.0f - 10.0f, z = v * 20.0f - 10.0f;
            const float e = 0.01f;
            // Central differences of the height give the slope, and the upward normal leans
            // against it. At x = z = 0 the heights 0.01 to either side are about -0.0078 and
            // 0.0078, so the vector (-0.0156, 0.02, 0) normalises to about (-0.61, 0.79, 0).
            const Ogre::Vector3 normal =
                Ogre::Vector3(height(x - e, z) - height(x + e, z), 2 * e, height(x, z - e) - height(x, z + e))
                    .normalisedCopy();
            ground.vertices.push_back({{x, height(x, z), z}, normal, {u, v}});
        }
    }
    for (int j = 0; j < cells; ++j)
    {
        for (int i = 0; i < cells; ++i)
        {
            // A row holds cells + 1 = 225 vertices, so b is the vertex one row further in z. The
            // first cell has a = 0 and b = 225 and yields the triangles 0, 225, 226 and 0, 226, 1.
            const uint32_t a = j * (cells + 1) + i, b = a + cells + 1;
            // Counter-clockwise seen from above, as the fixture quads are.
            for (uint32_t index : {a, b, b + 1, a, b + 1, a + 1})
                ground.indices.push_back(index);
        }
    }
    ground.wideIndices = true;
    return ground;
}

void bakeBench()
{
    EditorSession editor;
    if (!editor.start())
    {
        // The ray figures are already printed by now, so only the bake's are left out.
        std::printf("the editor did not start; no bake figures\n");
        return;
    }
    editor.turns(2);
    engine.lightmapBlurRadius = 0.5f;
    Ogre::SceneNode* node = placeFixture("Ground", makeFixtureMesh("Bench/Ground", {bumpyGround()}));
    placeDirectionalLight("Sun", {0.4f, -1.0f, 0.3f}, 0.6f, true);
    placeDirectionalLight("Sky", {-0.7f, -1.0f, -0.2f}, 0.3f, true);
    for (const auto& lamp : {std::make_pair("Lamp1", Ogre::Vector3(-4, 2, 3)), std::make_pair("Lamp2", Ogre::Vector3(5, 1.5f, -5))})
    {
        Ogre::Light* light = engine.sceneManager->createLight(lamp.first);
        light->setType(Ogre::Light::LT_POINT);
        light->setAttenuation(12.0f, 1.0f, 0.0f, 0.0f);
        light->setCastShadows(true);
        asEngineLight(light)->lightMode = EngineLight::Mixed;
        // The light takes its position from the node it is attached to; the lamp's name serves for
        // both.
        engine.sceneManager->getRootSceneNode()->createChildSceneNode(lamp.first, lamp.second)->attachObject(light);
    }
    // The unchecked cast relies on the fixture's entity being the first object attached to its
    // node.
    auto* entity = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
    const std::string folder = editor.folder.path() + "/";

    const Clock::time_point captured = Clock::now();
    // Taken once all the geometry and lights are placed, and handed to the bake below, which keeps
    // the two costs apart.
    const std::shared_ptr<const LightmapBakeScene> scene = LightmapBakeScene::capture(engine.sceneManager);
    const double captureSeconds = secondsSince(captured);
    const Clock::time_point baked = Clock::now();
    // The caller owns the returned bakers. Deleting them falls inside the timed span.
    for (LightmapBaker* baker : bakeEntityLightmaps(entity, folder, 1024, scene))
        delete baker;
    const double bakeSeconds = secondsSince(baked);
    std::printf("bake of a 1024 x 1024 lightmap, %zu triangles, %zu lights with shadows, %d workers:\n",
                scene->shadows.triangleCount(), scene->lights.size(), lightmapWorkerCount());
    std::printf("  snapshot and hierarchy: %.1f ms\n", captureSeconds * 1000.0);
    std::printf("  bake (rasterise, light, fill, blur, save): %.1f ms\n", bakeSeconds * 1000.0);
    std::printf("  total: %.1f ms\n", (captureSeconds + bakeSeconds) * 1000.0);
    editor.stop();
}
}

int main()
{
    // Runs before an editor session exists, so the editor does not compete for the processors
    // while the rays are timed.
    rayBench();
    bakeBench();
    return 0;
}
