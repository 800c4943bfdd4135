/*
 * Gives scripts a scene node's pose, scale and place in the hierarchy. The calls find their node
 * from the managed transform and do their work inside API::guarded, doing nothing or answering
 * null or 0 when there is no node. World position and rotation are read from the node's RigidBody
 * when it has one and written to both node and body, while the local pose and scale calls work on
 * the node alone. set_parent hands over to reparent, which refuses cycles and restores the world
 * pose after the move.
 */
#include "Engine/Scripting/Api/API_Transform.h"

#include "Engine/Components/RigidBody.h"
#include "Engine/Core/NodeOrder.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>


namespace
{
GameObject* selfNode(MonoObject* self)
{
    return API::nodeOfTransform(self);
}

// A null component passes through the cast as null and one of another class becomes null, so
// callers need only the one test before they use the body.
RigidBody* bodyOf(GameObject* node)
{
    return node ? dynamic_cast<RigidBody*>(node->getComponent(RigidBody::COMPONENT_TYPE)) : nullptr;
}
}

std::vector<InternalCall> API_Transform::calls()
{
    return {
        {"INTERNAL_get_position", &INTERNAL_get_position},
        {"INTERNAL_set_position", &INTERNAL_set_position},
        {"INTERNAL_get_rotation", &INTERNAL_get_rotation},
        {"INTERNAL_set_rotation", &INTERNAL_set_rotation},
        {"INTERNAL_get_local_position", &INTERNAL_get_local_position},
        {"INTERNAL_set_local_position", &INTERNAL_set_local_position},
        {"INTERNAL_get_local_rotation", &INTERNAL_get_local_rotation},
        {"INTERNAL_set_local_rotation", &INTERNAL_set_local_rotation},
        {"INTERNAL_get_scale", &INTERNAL_get_scale},
        {"INTERNAL_set_scale", &INTERNAL_set_scale},
        {"get_parent", &get_parent},
        {"set_parent", &set_parent},
        {"get_childCount", &get_childCount},
        {"INTERNAL_get_child", &INTERNAL_get_child},
        {"INTERNAL_find_child", &INTERNAL_find_child},
        {"get_gameObject", &get_gameObject},
    };
}

void API_Transform::INTERNAL_get_position(MonoObject* self, API::Vector3* value)
{
    API::guarded("Transform::INTERNAL_get_position", [&] {
        GameObject* node = selfNode(self);
        if (!node || !value)
            return;
        // With a body its position is the answer and the node's is not consulted, which is why the
        // setter has to write both.
        RigidBody* body = bodyOf(node);
        *value = API::fromOgre(body ? body->getPosition() : node->_getDerivedPosition());
    });
}

void API_Transform::INTERNAL_set_position(MonoObject* self, API::Vector3* value)
{
    static const char* const name = "Transform::INTERNAL_set_position";
    API::guarded(name, [&] {
        GameObject* node = selfNode(self);
        if (!node || !value || API::refuseNonFinite(name, *value))
            return;
        // OGRE converts the world position into one relative to the parent. The body is set to the
        // same point, since INTERNAL_get_position would otherwise go on answering the body's
        // former position.
        node->_setDerivedPosition(API::toOgre(*value));
        if (RigidBody* body = bodyOf(node))
            body->setPosition(API::toOgre(*value));
    });
}

void API_Transform::INTERNAL_get_rotation(MonoObject* self, API::Quaternion* value)
{
    API::guarded("Transform::INTERNAL_get_rotation", [&] {
        GameObject* node = selfNode(self);
        if (!node || !value)
            return;
        RigidBody* body = bodyOf(node);
        *value = API::fromOgre(body ? body->getRotation() : node->_getDerivedOrientation());
    });
}

void API_Transform::INTERNAL_set_rotation(MonoObject* self, API::Quaternion* value)
{
    static const char* const name = "Transform::INTERNAL_set_rotation";
    API::guarded(name, [&] {
        GameObject* node = selfNode(self);
        if (!node || !value || API::refuseNonRotation(name, *value))
            return;
        Ogre::Quaternion rotation = API::toOgre(*value);
        // Node and body both get the unit quaternion: w 0, x 3, y 0, z 4 has length 5 and becomes
        // 0, 0.6, 0, 0.8.
        rotation.normalise();
        node->_setDerivedOrientation(rotation);
        if (RigidBody* body = bodyOf(node))
            body->setRotation(rotation);
    });
}

void API_Transform::INTERNAL_get_local_position(MonoObject* self, API::Vector3* value)
{
    API::guarded("Transform::INTERNAL_get_local_position", [&] {
        if (GameObject* node = selfNode(self); node && value)
            *value = API::fromOgre(node->getPosition());
    });
}

void API_Transform::INTERNAL_set_local_position(MonoObject* self, API::Vector3* value)
{
    static const char* const name = "Transform::INTERNAL_set_local_position";
    API::guarded(name, [&] {
        // Unlike the world setter this writes the node alone, relative to its parent, and makes no
        // call on a RigidBody.
        if (GameObject* node = selfNode(self); node && value && !API::refuseNonFinite(name, *value))
            node->setPosition(API::toOgre(*value));
    });
}

void API_Transform::INTERNAL_get_local_rotation(MonoObject* self, API::Quaternion* value)
{
    API::guarded("Transform::INTERNAL_get_local_rotation", [&] {
        if (GameObject* node = selfNode(self); node && value)
            *value = API::fromOgre(node->getOrientation());
    });
}

void API_Transform::INTERNAL_set_local_rotation(MonoObject* self, API::Quaternion* value)
{
    static const char* const name = "Transform::INTERNAL_set_local_rotation";
    API::guarded(name, [&] {
        GameObject* node = selfNode(self);
        if (!node || !value || API::refuseNonRotation(name, *value))
            return;
        Ogre::Quaternion rotation = API::toOgre(*value);
        rotation.normalise();
        node->setOrientation(rotation);
    });
}

void API_Transform::INTERNAL_get_scale(MonoObject* self, API::Vector3* value)
{
    API::guarded("Transform::INTERNAL_get_scale", [&] {
        // The derived scale has the parents' scales multiplied in, while INTERNAL_set_scale writes
        // the node's own.
        if (GameObject* node = selfNode(self); node && value)
            *value = API::fromOgre(node->_getDerivedScale());
    });
}

void API_Transform::INTERNAL_set_scale(MonoObject* self, API::Vector3* value)
{
    static const char* const name = "Transform::INTERNAL_set_scale";
    API::guarded(name, [&] {
        if (GameObject* node = selfNode(self); node && value && !API::refuseNonFinite(name, *value))
            node->setScale(API::toOgre(*value));
    });
}

MonoObject* API_Transform::get_parent(MonoObject* self)
{
    return API::guarded("Transform::get_parent", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        GameObject* node = selfNode(self);
        Ogre::SceneNode* parent = node ? node->getParentSceneNode() : nullptr;
        // The scene's root node is answered as null, matching set_parent, where null means the
        // root. Without a scene manager there is no root to compare with and the parent is
        // answered as it is.
        if (!parent || (engine.sceneManager && parent == engine.sceneManager->getRootSceneNode()))
            return nullptr;
        return API::transformTwin(parent);
    });
}

bool API_Transform::reparent(Ogre::SceneNode* node, Ogre::SceneNode* newParent, const char* callName)
{
    if (!node)
        return false;
    // The root comes from the node's own scene manager, which need not be the engine's current
    // one.
    if (!newParent)
        newParent = node->getCreator()->getRootSceneNode();
    // Climbs from the new parent to the top; meeting the node on the way means the move would
    // close a loop. With A above B above C, moving A below C climbs C, B, A and is refused, while
    // moving C below A climbs A and what is above it and passes. Starting at the new parent itself
    // also catches a node given as its own parent.
    for (Ogre::Node* above = newParent; above; above = above->getParent())
    {
        if (above == node)
        {
            API::reportError(callName, "'" + newParent->getName() + "' is '" + node->getName() +
                                           "' or below it; the object is not moved");
            return false;
        }
    }
    // The world pose and the old parent's scale must be read before the detach, while the node
    // still derives them from its old place.
    const Ogre::Vector3 position = node->_getDerivedPosition();
    const Ogre::Quaternion orientation = node->_getDerivedOrientation();
    Ogre::Node* oldParent = node->getParent();
    const Ogre::Vector3 oldParentScale = oldParent ? oldParent->_getDerivedScale() : Ogre::Vector3::UNIT_SCALE;
    const Ogre::Vector3 newParentScale = newParent->_getDerivedScale();
    Ogre::Vector3 scale = node->getScale();
    // OGRE multiplies scales axis by axis, so each axis is solved alone to keep the world scale. A
    // node scaled 3 under a parent scaled 2 has 6 in the world; below a parent scaled 4 it gets 3
    // * 2 / 4 = 1.5, which is 6 again.
    for (int axis = 0; axis < 3; ++axis)
    {
        // A parent squashed flat on an axis cannot give the scale back: the node keeps its own there.
        if (newParentScale[axis] != 0.0f)
            scale[axis] = scale[axis] * oldParentScale[axis] / newParentScale[axis];
    }
    // OGRE's own removal would move the old parent's last child into the gap.
    NodeOrder::detach(node);
    // The node must hang below its new parent before the derived setters run, because OGRE works
    // out the local pose from the parent the node has at that moment.
    newParent->addChild(node);
    node->_setDerivedPosition(position);
    node->setScale(scale);
    node->_setDerivedOrientation(orientation);
    // The engine's node indices are renewed only when the node belongs to the engine's current
    // scene; moves under another scene manager leave them alone.
    if (node->getCreator() == engine.sceneManager)
        engine.updateNodeIndices();
    return true;
}

void API_Transform::set_parent(MonoObject* self, MonoObject* parent)
{
    static const char* const name = "Transform::set_parent";
    API::guarded(name, [&] {
        GameObject* node = selfNode(self);
        GameObject* newParent = API::nodeOfTransform(parent);
        if (!node)
            return;
        // A transform whose object was destroyed is no place to go; only null means the scene root.
        if (parent && !newParent)
        {
            API::reportError(name, "the new parent's object no longer exists; the object is not moved");
            return;
        }
        // The result can be dropped because reparent reports a refusal itself. Naming the present
        // parent again is not skipped: the node is detached and comes back as the last child.
        reparent(node, newParent, name);
    });
}

int API_Transform::get_childCount(MonoObject* self)
{
    return API::guarded("Transform::get_childCount", 0, [&] {
        GameObject* node = selfNode(self);
        // Counts the node's direct children of whatever kind, so it is the upper bound for
        // INTERNAL_get_child, though INTERNAL_find_child passes over those that are not game
        // objects.
        return node ? int(node->numChildren()) : 0;
    });
}

MonoObject* API_Transform::INTERNAL_get_child(MonoObject* self, int index)
{
    return API::guarded("Transform::INTERNAL_get_child", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        GameObject* node = selfNode(self);
        // An index outside the children gives null and no error: with three children 0 to 2 are
        // valid, and both 3 and -1 end here.
        if (!node || index < 0 || size_t(index) >= node->numChildren())
            return nullptr;
        return API::transformTwin(static_cast<Ogre::SceneNode*>(node->getChildren()[size_t(index)]));
    });
}

MonoObject* API_Transform::INTERNAL_find_child(MonoObject* self, MonoString* name)
{
    return API::guarded("Transform::INTERNAL_find_child", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        GameObject* node = selfNode(self);
        if (!node)
            return nullptr;
        const std::string alias = API::toEngineText(name);
        // Only direct children are searched and the whole alias must match, case included. When
        // several share an alias the first in child order wins. The name was converted to the
        // engine's text encoding first, since the comparison is byte by byte.
        for (Ogre::Node* child : node->getChildren())
        {
            GameObject* object = asGameObject(child);
            if (object && object->alias == alias)
                return object->transformTwin;
        }
        return nullptr;
    });
}

MonoObject* API_Transform::get_gameObject(MonoObject* self)
{
    return API::guarded("Transform::get_gameObject", static_cast<MonoObject*>(nullptr),
                        [&] { return API::gameObjectTwin(selfNode(self)); });
}
