#include "Engine/Import/NormalSmoothing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

Ogre::Vector3 faceNormal(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2)
{
    return (p1 - p0).crossProduct(p2 - p0).normalisedCopy();
}

std::vector<Ogre::Vector3> smoothNormals(const std::vector<int>& corners, const std::vector<Ogre::Vector3>& faceNormals,
                                         unsigned workerCount)
{
    const size_t triangles = std::min(corners.size() / 3, faceNormals.size());
    std::multimap<int, size_t> trianglesOfPoint;
    for (size_t t = 0; t < triangles; ++t)
        for (size_t c = 0; c < 3; ++c)
            trianglesOfPoint.emplace(corners[t * 3 + c], t);
    const float threshold = std::cos(Ogre::Degree(60.0f).valueRadians());

    std::vector<Ogre::Vector3> result(triangles * 3, Ogre::Vector3::ZERO);
    auto work = [&](size_t first, size_t end) {
        for (size_t t = first; t < end; ++t)
        {
            for (size_t c = 0; c < 3; ++c)
            {
                Ogre::Vector3 sum = faceNormals[t];
                auto range = trianglesOfPoint.equal_range(corners[t * 3 + c]);
                for (auto at = range.first; at != range.second; ++at)
                    if (at->second != t && faceNormals[t].absDotProduct(faceNormals[at->second]) >= threshold)
                        sum += faceNormals[at->second];
                result[t * 3 + c] = sum.normalisedCopy();
            }
        }
    };
    unsigned workers = workerCount ? workerCount : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, 64u);
    const size_t chunk = triangles / workers;
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < workers; ++k)
        threads.emplace_back(work, k * chunk, k + 1 == workers ? triangles : (k + 1) * chunk);
    for (std::thread& thread : threads)
        thread.join();
    return result;
}
