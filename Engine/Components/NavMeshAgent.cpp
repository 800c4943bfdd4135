/*
 * Finds paths with Detour and walks the node along them. setTargetPosition stores a path and the
 * index of the next corner; update uses up those corners frame by frame, pushes the node away from
 * agents that are too close, then turns it towards its heading. The navigation manager supplies
 * the mesh, the query and the list of agents, which the constructor and destructor keep current.
 * The mesh has to exist before a target is set, or the path stays empty and the agent does not
 * move.
 */
#include "Engine/Components/NavMeshAgent.h"

#include "Engine/Components/NavigationManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

const std::string NavMeshAgent::COMPONENT_TYPE = "NavMeshAgent";

namespace
{
// Each pass measures again from the position the previous one produced, while the other agents
// stay put.
constexpr int SEPARATION_PASSES = 4;

dtQueryFilter pathFilter()
{
    dtQueryFilter filter;
    for (int area = 0; area < DT_MAX_AREAS; ++area)
        filter.setAreaCost(area, 1.0f);
    // Costs multiply distance: 3 units across area 1 count as 30, so a detour of 20 units at cost
    // 1 is preferred.
    filter.setAreaCost(1, 10.0f);
    filter.setAreaCost(4, 2.0f);
    filter.setAreaCost(5, 1.5f);
    // A polygon needs at least one included flag, so one whose only flag is 0x10 is refused.
    filter.setIncludeFlags(0xFFEF);
    filter.setExcludeFlags(0);
    return filter;
}
}

NavMeshAgent::NavMeshAgent(Ogre::SceneNode* parent) : Ogre::Component(parent, navMeshAgentClass)
{
    if (engine.navigationManager)
        engine.navigationManager->registerAgent(this);
}

NavMeshAgent::~NavMeshAgent()
{
    if (engine.navigationManager)
        engine.navigationManager->unregisterAgent(this);
}

void NavMeshAgent::setTargetPosition(const Ogre::Vector3& value)
{
    targetPosition = value;
    path = findPath(parent ? parent->_getDerivedPosition() : Ogre::Vector3::ZERO, value);
    // An empty path gives 0 and a single point gives 1; both equal the count, so isMoving is
    // false.
    nextCorner = std::min(1, path.count()); // point 0 is where the agent stands
}

NavMeshPath NavMeshAgent::findPath(const Ogre::Vector3& start, const Ogre::Vector3& end)
{
    NavMeshPath result;
    const NavigationManager* navigation = engine.navigationManager;
    if (!navigation || !navigation->navMesh || !navigation->navMeshQuery)
        return result;
    dtNavMeshQuery& query = *navigation->navMeshQuery;
    const dtQueryFilter filter = pathFilter();
    // Half sizes of the search box: a point snaps to the mesh from up to 64 units away along each
    // axis.
    const float extents[3] = {64.0f, 64.0f, 64.0f};
    const float from[3] = {start.x, start.y, start.z};
    const float to[3] = {end.x, end.y, end.z};
    dtPolyRef startPoly = 0, endPoly = 0;
    float startPoint[3], endPoint[3];
    // Detour reports success with a zero polygon when the box holds none, so both are checked.
    if (dtStatusFailed(query.findNearestPoly(from, extents, &filter, &startPoly, startPoint)) || !startPoly ||
        dtStatusFailed(query.findNearestPoly(to, extents, &filter, &endPoly, endPoint)) || !endPoly)
        return result;
    std::vector<dtPolyRef> polygons(NavMeshPath::MAX_POINTS);
    int polygonCount = 0;
    if (dtStatusFailed(query.findPath(startPoly, endPoly, startPoint, endPoint, &filter, polygons.data(), &polygonCount,
                                      NavMeshPath::MAX_POINTS)) ||
        polygonCount == 0)
        return result;
    // A partial path (the end cannot be reached) ends at the polygon nearest to it: walk there, not to the end.
    float pathEnd[3] = {endPoint[0], endPoint[1], endPoint[2]};
    if (polygons[static_cast<std::size_t>(polygonCount - 1)] != endPoly &&
        dtStatusFailed(
            query.closestPointOnPoly(polygons[static_cast<std::size_t>(polygonCount - 1)], endPoint, pathEnd, nullptr)))
        return result;
    std::vector<float> points(NavMeshPath::MAX_POINTS * 3);
    int pointCount = 0;
    if (dtStatusFailed(query.findStraightPath(startPoint, pathEnd, polygons.data(), polygonCount, points.data(),
                                              nullptr, nullptr, &pointCount, NavMeshPath::MAX_POINTS, 0)))
        return result;
    for (int index = 0; index < pointCount; ++index)
        result.points.emplace_back(points[index * 3], points[index * 3 + 1], points[index * 3 + 2]);
    return result;
}

void NavMeshAgent::update()
{
    const GameObject* node = asGameObject(parent);
    // An agent with no corners left returns here, so it is not pushed aside by others either.
    if (!enabled || !parent || (node && !node->active) || !isMoving())
        return;
    const Ogre::Vector3 start = parent->_getDerivedPosition();
    // Walk the frame's step along the corners: a corner within reach is passed and the rest of the step goes on
    // towards the next, so the agent follows every corner and stops on the last.
    float step = 2.0f * speed * engine.deltaTime * engine.timeScale;
    Ogre::Vector3 next = start;
    Ogre::Vector3 dir = Ogre::Vector3::ZERO;
    while (isMoving())
    {
        const Ogre::Vector3 corner = path.points[static_cast<std::size_t>(nextCorner)];
        const Ogre::Vector3 toCorner = corner - next;
        const float distance = toCorner.length();
        // A corner at the current point has no direction; the previous heading is kept and a
        // division by zero avoided.
        if (distance > 1e-6f)
            dir = toCorner / distance;
        if (distance > step)
        {
            next += dir * step;
            break;
        }
        next = corner;
        step -= distance;
        ++nextCorner;
    }

    // Keep apart from the other agents nearby.
    const std::vector<NavMeshAgent*> others = engine.navigationManager->agents.items();
    // The place in registration order serves below to break ties between agents on the same spot.
    const auto self = std::find(others.begin(), others.end(), this);
    const std::ptrdiff_t i = self - others.begin();
    for (int pass = 0; pass < SEPARATION_PASSES; ++pass)
    {
        Ogre::Vector3 push = Ogre::Vector3::ZERO;
        int n = 0;
        for (std::size_t j = 0; j < others.size(); ++j)
        {
            NavMeshAgent* other = others[j];
            if (other == this || !other->parent)
                continue;
            const float r = other->radius + radius;
            const Ogre::Vector3 at = other->parent->_getDerivedPosition();
            // This test includes height, so an agent on another floor is ignored; the overlap
            // below is measured in the horizontal plane.
            if (at.distance(start) > r)
                continue;
            const float dx = next.x - at.x, dz = next.z - at.z;
            const float d2 = dx * dx + dz * dz;
            if (d2 > r * r)
                continue;
            const float d = std::sqrt(d2);
            // Too close for a usable direction: step sideways to the heading, the side depending
            // on which agent registered first.
            if (d < 0.0001f)
                push += (i > static_cast<std::ptrdiff_t>(j) ? Ogre::Vector3(-dir.z, 0, dir.x)
                                                            : Ogre::Vector3(dir.z, 0, -dir.x)) *
                        0.01f;
            else
            {
                // Dividing by d makes the offset a unit direction. With r 1.2 and d 0.8 the push
                // is 0.4 * 0.5 * 0.7 = 0.14.
                const float w = (1.0f / d) * ((r - d) * 0.5f) * 0.7f;
                push += Ogre::Vector3(dx * w, 0, dz * w);
            }
            ++n;
        }
        // The mean of the pushes, so a crowd does not throw the agent further than one neighbour
        // would.
        if (n > 0)
            next += push * (1.0f / static_cast<float>(n));
    }
    parent->_setDerivedPosition(next);

    if (dir.isZeroLength())
        return;
    // World up crossed with the heading. Together with yAxis it forms a right-handed frame whose
    // local +Z points along the path.
    Ogre::Vector3 xAxis(dir.z, 0.0f, -dir.x);
    if (xAxis.isZeroLength())
        return; // straight up or down: no heading to turn to
    xAxis.normalise();
    const Ogre::Vector3 yAxis = dir.crossProduct(xAxis);
    const Ogre::Quaternion target(xAxis, yAxis, dir);
    // Rotation speed 1 gives 0.02 of the remaining turn: 1.8 degrees of 90 in the first frame.
    // From 50 upwards the turn is immediate.
    const float t = static_cast<float>(static_cast<double>(rotationSpeed) * 2.0 * 0.01);
    const Ogre::Quaternion turned =
        Ogre::Quaternion::Slerp(std::min(t, 1.0f), parent->_getDerivedOrientation(), target, true);
    if (!turned.isNaN())
        parent->_setDerivedOrientation(turned);
}
