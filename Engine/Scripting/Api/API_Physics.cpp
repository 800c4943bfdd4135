#include "Engine/Scripting/Api/API_Physics.h"

#include "Engine/Components/Collider.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/PhysicsSupport.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <btBulletDynamicsCommon.h>
#include <mono/metadata/object.h>

#include <algorithm>

namespace
{
btDiscreteDynamicsWorld* world()
{
    return engine.physicsManager ? engine.physicsManager->getWorld() : nullptr;
}

// The registered component whose Bullet body the object is; null for anything else (terrain, a ghost).
RigidBody* componentOf(const btCollisionObject* object)
{
    const btRigidBody* hitBody = btRigidBody::upcast(object);
    if (!hitBody || !engine.physicsManager)
        return nullptr;
    for (RigidBody* component : engine.physicsManager->rigidBodies)
        if (component->body == hitBody)
            return component;
    return nullptr;
}

// The twin of the first collider of the body's object: the overlap's array holds colliders.
MonoObject* colliderTwin(const RigidBody* component)
{
    GameObject* node = component ? asGameObject(component->parent) : nullptr;
    if (!node)
        return nullptr;
    for (Ogre::Component* candidate : node->components)
        if (dynamic_cast<Collider*>(candidate))
            return candidate->managedObject;
    return nullptr;
}

// Every distinct object that the query sphere touches, in the order of first report. (A sweep from the centre to
// the same centre, the obvious way to ask Bullet, reports nothing: a cast without motion finds no time of impact.)
struct TempCallback : btCollisionWorld::ContactResultCallback
{
    explicit TempCallback(const btCollisionObject* query) : query(query)
    {
        m_collisionFilterGroup = 1;
        m_collisionFilterMask = -1;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                             const btCollisionObjectWrapper* second, int, int) override
    {
        // Contacts just outside the surface come within Bullet's contact margin; they do not touch.
        if (point.getDistance() > 0.0f)
            return 0.0f;
        const btCollisionObject* object =
            first->getCollisionObject() == query ? second->getCollisionObject() : first->getCollisionObject();
        if (std::find(objects.begin(), objects.end(), object) == objects.end())
            objects.push_back(object);
        return 0.0f;
    }

    const btCollisionObject* query;
    std::vector<const btCollisionObject*> objects;
};
}

std::vector<InternalCall> API_Physics::calls()
{
    return {
        {"INTERNAL_raycast", &raycast},
        {"INTERNAL_overlapSphere", &overlapSphere},
    };
}

void API_Physics::raycast(API::Vector3* start, API::Vector3* end, API::RayHit* hit)
{
    API::guarded("Physics::INTERNAL_raycast", [&] {
        if (!start || !end || !hit)
            return;
        MonoObject* twin = nullptr;
        API::Vector3 point{0, 0, 0};
        API::Vector3 normal{0, 0, 0};
        bool found = false;
        if (btDiscreteDynamicsWorld* physics = world())
        {
            const btVector3 from = toBullet(API::toOgre(*start));
            const btVector3 to = toBullet(API::toOgre(*end));
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            callback.m_closestHitFraction = 1.0f;
            callback.m_collisionFilterGroup = 1;
            callback.m_collisionFilterMask = -1;
            callback.m_flags = 0;
            physics->rayTest(from, to, callback);
            if (callback.m_collisionObject)
            {
                found = true;
                if (RigidBody* component = componentOf(callback.m_collisionObject))
                    twin = component->managedObject;
                point = API::fromOgre(toOgre(callback.m_hitPointWorld));
                normal = API::fromOgre(toOgre(callback.m_hitNormalWorld));
            }
        }
        hit->hit = found ? 1 : 0;
        // The result may live in a managed object: the reference goes in through the collector's barrier.
        mono_gc_wbarrier_generic_store(&hit->rigidbody, twin);
        hit->point = point;
        hit->normal = normal;
    });
}

MonoArray* API_Physics::overlapSphere(API::Vector3* centre, float radius)
{
    return API::guarded("Physics::INTERNAL_overlapSphere", static_cast<MonoArray*>(nullptr), [&]() -> MonoArray* {
        ScriptRuntime* runtime = engine.scriptRuntime;
        if (!centre || !runtime || !runtime->domain || !runtime->colliderClass)
            return nullptr;
        btSphereShape sphere(radius);
        btCollisionObject probe;
        probe.setCollisionShape(&sphere);
        btTransform at;
        at.setIdentity();
        at.setOrigin(toBullet(API::toOgre(*centre)));
        probe.setWorldTransform(at);
        TempCallback callback(&probe);
        if (btDiscreteDynamicsWorld* physics = world(); physics && radius > 0.0f)
            physics->contactTest(&probe, callback);
        MonoArray* result = mono_array_new(runtime->domain, runtime->colliderClass, callback.objects.size());
        for (size_t i = 0; i < callback.objects.size(); ++i)
            mono_array_setref(result, i, colliderTwin(componentOf(callback.objects[i])));
        return result;
    });
}
