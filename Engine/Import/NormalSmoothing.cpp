#include "Engine/Import/NormalSmoothing.h"

#include "Engine/Core/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
const unsigned maxWorkers = 64;
// Below this many triangles a mesh is smoothed on the calling thread: handing it out costs more than it saves.
const uint32_t parallelTriangles = 20000;
// Unit normals of triangles further apart than 60 degrees keep a hard edge between them.
const float smoothingCosine = 0.5f;
const Ogre::Vector3 defaultNormal(0, 1, 0);

struct Accumulator
{
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    int count = 0;
};

// Triangles by control point, ascending in both, so a triangle only visits the triangles that can add to it.
struct ControlPointTriangles
{
    std::vector<uint32_t> groupOfCorner; // per corner: its control point's group
    std::vector<uint32_t> groupStart;    // per group, plus one end entry: first index into `triangles`
    std::vector<uint32_t> triangles;     // may repeat a triangle that uses the control point twice
};

// A counting sort by control point: linear, and within a control point the corners stay ascending.
ControlPointTriangles groupByControlPoint(const std::vector<int>& corners, size_t cornerCount)
{
    int highest = -1;
    for (size_t i = 0; i < cornerCount; ++i)
        highest = std::max(highest, corners[i]);
    std::vector<uint32_t> cornersBefore(static_cast<size_t>(highest) + 2, 0); // per control point, then the end
    for (size_t i = 0; i < cornerCount; ++i)
        ++cornersBefore[static_cast<size_t>(corners[i]) + 1];
    for (size_t p = 1; p < cornersBefore.size(); ++p)
        cornersBefore[p] += cornersBefore[p - 1];

    ControlPointTriangles result;
    result.groupOfCorner.resize(cornerCount);
    result.triangles.resize(cornerCount);
    std::vector<uint32_t> groupOfPoint(cornersBefore.size() - 1, 0);
    for (size_t p = 0; p + 1 < cornersBefore.size(); ++p)
        if (cornersBefore[p + 1] != cornersBefore[p])
        {
            groupOfPoint[p] = static_cast<uint32_t>(result.groupStart.size());
            result.groupStart.push_back(cornersBefore[p]);
        }
    result.groupStart.push_back(static_cast<uint32_t>(cornerCount));
    for (size_t i = 0; i < cornerCount; ++i)
    {
        const size_t point = static_cast<size_t>(corners[i]);
        result.groupOfCorner[i] = groupOfPoint[point];
        result.triangles[cornersBefore[point]++] = static_cast<uint32_t>(i / 3);
    }
    return result;
}

// A triangle has one entry per distinct control point: a repeated one shares the entry of its first corner, so it
// accumulates there twice.
int entrySlot(const std::vector<int>& corners, uint32_t t, int k)
{
    int c = corners[3 * t + k];
    return c == corners[3 * t] ? 0 : (c == corners[3 * t + 1] ? 1 : k);
}

bool isUsable(const Ogre::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && v.squaredLength() > 1e-12f;
}

struct Job
{
    const std::vector<int>* corners;
    const std::vector<Ogre::Vector3>* normals;
    const ControlPointTriangles* neighbours;
    std::vector<Accumulator>* table; // entry 3t + k; a corner repeating an earlier control point uses that entry
    uint32_t begin, end;             // triangle range, end exclusive
};

void smoothRange(const Job& job)
{
    const std::vector<int>& c = *job.corners;
    const std::vector<Ogre::Vector3>& n = *job.normals;
    std::vector<uint32_t> candidates;
    for (uint32_t a = job.begin; a < job.end; ++a)
    {
        int own[3] = {c[3 * a], c[3 * a + 1], c[3 * a + 2]};
        Accumulator* entry[3];
        for (int k = 0; k < 3; ++k)
            entry[k] = &(*job.table)[3 * a + entrySlot(c, a, k)];
        for (int k = 0; k < 3; ++k)
        {
            entry[k]->sum += n[a];
            entry[k]->count += 1;
        }
        if (!isUsable(n[a]))
            continue;

        candidates.clear();
        for (int k = 0; k < 3; ++k)
        {
            uint32_t group = job.neighbours->groupOfCorner[3 * a + k];
            candidates.insert(candidates.end(), job.neighbours->triangles.begin() + job.neighbours->groupStart[group],
                              job.neighbours->triangles.begin() + job.neighbours->groupStart[group + 1]);
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

        // Ascending triangle order, as a scan of the whole mesh would visit them, so the sums match it exactly.
        for (uint32_t i : candidates)
        {
            if (i == a || n[a].dotProduct(n[i]) < smoothingCosine)
                continue;
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    if (c[3 * i + j] == own[k])
                    {
                        entry[k]->sum += n[i];
                        entry[k]->count += 1;
                    }
        }
    }
}
}

Ogre::Vector3 faceNormal(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2)
{
    Ogre::Vector3 cross = (p1 - p0).crossProduct(p2 - p0);
    float length = cross.length();
    if (!std::isfinite(length) || length < 1e-20f)
        return Ogre::Vector3::ZERO;
    Ogre::Vector3 normal = cross / length;
    return isUsable(normal) ? normal : Ogre::Vector3::ZERO;
}

std::vector<Ogre::Vector3> smoothNormals(const std::vector<int>& corners, const std::vector<Ogre::Vector3>& faceNormals,
                                         unsigned workerCount)
{
    const uint32_t triangleCount = static_cast<uint32_t>(corners.size() / 3);
    const size_t cornerCount = size_t(triangleCount) * 3;

    // Only unit normals compare as angles; anything else counts as a triangle without direction.
    std::vector<Ogre::Vector3> normals(triangleCount, Ogre::Vector3::ZERO);
    for (uint32_t t = 0; t < triangleCount && t < faceNormals.size(); ++t)
        if (isUsable(faceNormals[t]))
            normals[t] = faceNormals[t].normalisedCopy();

    ControlPointTriangles neighbours = groupByControlPoint(corners, cornerCount);
    std::vector<Accumulator> table(cornerCount);

    unsigned workers =
        workerCount != 0 ? workerCount : (triangleCount < parallelTriangles ? 1u : WorkerPool::shared().size());
    workers = std::min(std::max(workers, 1u), maxWorkers);
    const uint32_t chunk = triangleCount / workers;
    WorkerPool::shared().forEach(workers,
                                 [&](size_t k)
                                 {
                                     const uint32_t begin = static_cast<uint32_t>(k) * chunk;
                                     const uint32_t end = k + 1 == workers ? triangleCount : begin + chunk;
                                     smoothRange(Job{&corners, &normals, &neighbours, &table, begin, end});
                                 });

    std::vector<Ogre::Vector3> result(cornerCount);
    for (uint32_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
        {
            const Accumulator& entry = table[3 * t + entrySlot(corners, t, k)];
            Ogre::Vector3 average = entry.sum / float(entry.count);
            if (isUsable(average))
                result[3 * t + k] = average.normalisedCopy();
            else
                result[3 * t + k] = isUsable(normals[t]) ? normals[t] : defaultNormal;
        }
    return result;
}
