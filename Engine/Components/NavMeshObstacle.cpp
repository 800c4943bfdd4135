/*
 * Keeps one box per component in the navigation manager's Detour tile cache, in step with the
 * node's derived transform and the component's enabled state. Scene start and the two state
 * callbacks add or remove the box at once, while `update` compares the transform, size and offset
 * with the values last seen and swaps the box when they differ. `obstacleRef` decides what each
 * call does: adding does nothing while it is set and removing does nothing while it is 0, so
 * repeated calls have no further effect. A refused add or removal is picked up again by a later
 * `update`.
 */
#include "Engine/Components/NavMeshObstacle.h"

#include "Engine/Components/NavigationManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <DetourTileCache.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

const std::string NavMeshObstacle::COMPONENT_TYPE = "NavMeshObstacle";

namespace
{
// NaN is never equal, so a NaN transform keeps counting as a change, as it should: it is never put in the cache.
bool same(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool same(const Ogre::Quaternion& a, const Ogre::Quaternion& b)
{
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}
}

NavMeshObstacle::NavMeshObstacle(Ogre::SceneNode* parent) : Ogre::Component(parent, navMeshObstacleClass)
{
    if (engine.navigationManager)
        engine.navigationManager->registerObstacle(this);
}

NavMeshObstacle::~NavMeshObstacle()
{
    if (!engine.navigationManager)
        return;
    removeObstacle();
    engine.navigationManager->unregisterObstacle(this);
}

bool NavMeshObstacle::isLive() const
{
    // A node that is no GameObject has no active flag and counts as active.
    const GameObject* node = asGameObject(parent);
    return enabled && (!node || node->active);
}

void NavMeshObstacle::onSceneStart()
{
    if (isLive())
        addObstacle();
}

void NavMeshObstacle::onStateChanged(bool value)
{
    // Enabling on an inactive node adds nothing; `onNodeStateChanged` adds the box once the node
    // is activated.
    if (value && isLive())
        addObstacle();
    else if (!value)
        removeObstacle();
}

void NavMeshObstacle::onNodeStateChanged(bool active)
{
    // Tests the argument and not `node->active`, so the result does not depend on whether the
    // node's flag was changed before this call.
    if (active && enabled)
        addObstacle();
    else if (!active)
        removeObstacle();
}

void NavMeshObstacle::worldBox(Ogre::Vector3& min, Ogre::Vector3& max) const
{
    const Ogre::Vector3 position = parent ? parent->_getDerivedPosition() : Ogre::Vector3::ZERO;
    const Ogre::Quaternion orientation = parent ? parent->_getDerivedOrientation() : Ogre::Quaternion::IDENTITY;
    const Ogre::Vector3 scale = parent ? parent->_getDerivedScale() : Ogre::Vector3::UNIT_SCALE;
    // The box starts inside out, so the first corner sets both ends.
    min = Ogre::Vector3(INFINITY, INFINITY, INFINITY);
    max = -min;
    // The bits of `corner` pick the signs: 5 is binary 101, which gives +x, -y, +z. All eight are
    // needed because a turned box can reach its extremes at any of them; a unit box turned 45
    // degrees about y reaches about 1.41 in x.
    for (int corner = 0; corner < 8; ++corner)
    {
        const Ogre::Vector3 local(offset.x + (corner & 1 ? size.x : -size.x),
                                  offset.y + (corner & 2 ? size.y : -size.y),
                                  offset.z + (corner & 4 ? size.z : -size.z));
        const Ogre::Vector3 world = orientation * (local * scale) + position;
        min.makeFloor(world);
        max.makeCeil(world);
    }
}

void NavMeshObstacle::addObstacle()
{
    NavigationManager* navigation = engine.navigationManager;
    if (obstacleRef != 0 || !navigation || !navigation->tileCache)
        return;
    Ogre::Vector3 min, max;
    worldBox(min, max);
    // One infinite term makes the sum infinite, and opposite infinities make it NaN, so a single
    // test covers all six values.
    if (!min.isNaN() && !max.isNaN() && std::isfinite(min.x + min.y + min.z + max.x + max.y + max.z))
    {
        const float bmin[3] = {min.x, min.y, min.z};
        const float bmax[3] = {max.x, max.y, max.z};
        dtObstacleRef reference = 0;
        if (dtStatusSucceed(navigation->tileCache->addBoxObstacle(bmin, bmax, &reference)))
            obstacleRef = reference;
    }
    if (obstacleRef != 0 && engine.runMode == Engine::EditorMode)
        navigation->debugMeshDirty = true;
}

void NavMeshObstacle::removeObstacle()
{
    NavigationManager* navigation = engine.navigationManager;
    if (obstacleRef == 0)
        return;
    // A removal the cache refuses for now (its request queue is full) is tried again by the next update.
    if (navigation && navigation->tileCache && dtStatusFailed(navigation->tileCache->removeObstacle(obstacleRef)))
    {
        // While the reference still resolves, the box is still in the cache and `obstacleRef` must
        // be kept for another try; a reference that no longer resolves is simply forgotten.
        if (navigation->tileCache->getObstacleByRef(obstacleRef))
            return;
    }
    obstacleRef = 0;
    if (navigation && engine.runMode == Engine::EditorMode)
        navigation->debugMeshDirty = true;
}

void NavMeshObstacle::refreshObstacle()
{
    // The removal has to come first, since `addObstacle` returns at once while `obstacleRef` is
    // set.
    removeObstacle();
    refreshPending = obstacleRef != 0; // the old box could not go yet
    if (!refreshPending)
        addObstacle();
    if (engine.navigationManager && engine.runMode == Engine::EditorMode)
        engine.navigationManager->debugMeshDirty = true;
}

void NavMeshObstacle::update()
{
    if (!isLive() || !parent)
        return;
    const Ogre::Vector3 position = parent->_getDerivedPosition();
    const Ogre::Quaternion orientation = parent->_getDerivedOrientation();
    const Ogre::Vector3 scale = parent->_getDerivedScale();
    const bool changed = !same(size, lastSize) || !same(offset, lastOffset) || !same(position, lastPosition) ||
                         !same(orientation, lastOrientation) || !same(scale, lastScale);
    if (changed || refreshPending)
    {
        // Stored even if the old box cannot go yet: `refreshPending` carries the retry, and
        // `worldBox` reads the current transform then.
        lastSize = size, lastOffset = offset;
        lastPosition = position, lastOrientation = orientation, lastScale = scale;
        refreshObstacle();
    }
    else if (obstacleRef == 0)
        addObstacle();
}
