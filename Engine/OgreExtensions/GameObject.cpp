/*
 * Extends OGRE's octree scene node with the engine's own state and keeps the managed twins, the
 * components and SceneShapeLog in step with it. Changes of parent, children or attached objects
 * are told to the log around a call to OGRE's own implementation, which does the actual work on
 * the tree. The enabled state runs from a node to its components, its attached objects and, when
 * asked, its children. A node owns its scripts and components and deletes them in its destructor.
 */
#include "Engine/OgreExtensions/GameObject.h"

#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreRenderWindow.h>
#include <OgreViewport.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <typeinfo>

GameObject::GameObject(Ogre::SceneManager* creator) : GameObject(creator, Ogre::BLANKSTRING) {}

namespace
{
// Atomic: the paging of terrain and vegetation may make nodes off the main thread.
std::atomic<uint64_t> lastSerialNumber{0};
}

GameObject::GameObject(Ogre::SceneManager* creator, const Ogre::String& name)
    : Ogre::OctreeNode(creator, name), alias(name), serialNumber(++lastSerialNumber)
{
    createTwins();
}

// The twins are made as a pair or not at all. A skipped node keeps null twins and zero handles,
// and a later rename does not change that, since only the constructor calls this.
void GameObject::createTwins()
{
    // The sky box node is OGRE's own; unnamed nodes are internal helpers that scripts never see.
    if (!createManagedTwins || getName().empty() || !scriptDomain || !gameObjectClass || getName() == "SkyBoxNode")
        return;
    gameObjectTwin = ManagedTwin::create(gameObjectClass, gameObjectHandle);
    ManagedTwin::setAddress(gameObjectTwin, gameObjectNativePtrField, this);
    transformTwin = ManagedTwin::create(transformClass, transformHandle);
    ManagedTwin::setAddress(transformTwin, transformNativePtrField, this);
}

GameObject::~GameObject()
{
    SceneShapeLog::destroyed(this);
    // Looser than the test in createTwins: a node that never got twins also comes here, with null
    // pointers and zero handles.
    if (scriptDomain && gameObjectClass)
    {
        ManagedTwin::release(gameObjectTwin, gameObjectHandle, gameObjectNativePtrField);
        ManagedTwin::release(transformTwin, transformHandle, transformNativePtrField);
    }
    // A script may have queued the node for destruction and something else destroyed it first: the queue
    // must not keep its address.
    if (engine.scriptRuntime)
    {
        std::vector<Ogre::SceneNode*>& queued = engine.scriptRuntime->pendingDestroyNodes;
        // Removes every entry equal to this node, however often it was queued.
        queued.erase(std::remove(queued.begin(), queued.end(), this), queued.end());
    }
    for (ScriptInstance* script : scriptInstances)
        delete script;
    scriptInstances.clear();
    for (Ogre::Component* component : components)
    {
        // Set before the delete so that the component's destructor can tell the end of the whole
        // node from a single removal through removeComponent, which leaves the flag alone.
        component->nodeDestroying = true;
        delete component;
    }
    components.clear();
}

void GameObject::setAlias(const std::string& value)
{
    alias = value.empty() ? getName() : value;
    SceneShapeLog::renamed(this);
}

// OGRE calls this with the new parent when a child is added and with null when it is taken out.
// Leaving is told while getParent still gives the old parent, joining once the new one is in
// place.
void GameObject::setParent(Ogre::Node* parent)
{
    const bool hadParent = getParent() != nullptr;
    if (hadParent)
        SceneShapeLog::leaving(this);
    Ogre::OctreeNode::setParent(parent);
    if (parent && !hadParent)
        SceneShapeLog::joined(this);
}

void GameObject::attachObject(Ogre::MovableObject* object)
{
    SceneShapeLog::changing(this);
    Ogre::OctreeNode::attachObject(object);
    SceneShapeLog::attached(this, object);
}

Ogre::MovableObject* GameObject::detachObject(unsigned short index)
{
    SceneShapeLog::changing(this);
    return Ogre::OctreeNode::detachObject(index);
}

void GameObject::detachObject(Ogre::MovableObject* object)
{
    SceneShapeLog::changing(this);
    Ogre::OctreeNode::detachObject(object);
}

Ogre::MovableObject* GameObject::detachObject(const Ogre::String& name)
{
    SceneShapeLog::changing(this);
    return Ogre::OctreeNode::detachObject(name);
}

void GameObject::detachAllObjects()
{
    SceneShapeLog::changing(this);
    Ogre::OctreeNode::detachAllObjects();
}

Ogre::Node* GameObject::removeChild(unsigned short index)
{
    // The bound is tested because getChild needs a valid index; a bad one is left for OGRE to
    // judge below.
    if (index < numChildren())
        if (auto* child = dynamic_cast<GameObject*>(getChild(index)))
            SceneShapeLog::leaving(child);
    return Ogre::OctreeNode::removeChild(index);
}

Ogre::Node* GameObject::removeChild(Ogre::Node* child)
{
    // A null child or a child of another parent is not logged, as nothing leaves this node then.
    if (auto* object = dynamic_cast<GameObject*>(child); object && object->getParent() == this)
        SceneShapeLog::leaving(object);
    return Ogre::OctreeNode::removeChild(child);
}

Ogre::Node* GameObject::removeChild(const Ogre::String& name)
{
    for (Ogre::Node* child : getChildren())
        if (child->getName() == name)
        {
            if (auto* object = dynamic_cast<GameObject*>(child))
                SceneShapeLog::leaving(object);
            break;
        }
    return Ogre::OctreeNode::removeChild(name);
}

// The same component must not be added twice, since the destructor deletes each entry of the list.
void GameObject::addComponent(Ogre::Component* component)
{
    components.push_back(component);
}

Ogre::Component* GameObject::getComponent(const std::string& typeName) const
{
    for (Ogre::Component* component : components)
    {
        if (component->getComponentTypeName() == typeName)
            return component;
    }
    return nullptr;
}

void GameObject::removeComponent(Ogre::Component* component)
{
    // Taken out of the list before the delete, so that the component's destructor never finds a
    // dying entry there.
    auto found = std::find(components.begin(), components.end(), component);
    if (found != components.end())
        components.erase(found);
    delete component;
}

void GameObject::notifyComponents()
{
    // A component must not add or remove components of this node from its callback, as that would
    // invalidate the loop.
    for (Ogre::Component* component : components)
        component->onNodeStateChanged(active);
}

// enabledSelf holds the node's own wish, active the result after the ancestors are counted in.
// Example: a child switched off by itself has enabledSelf false; disabling and re-enabling its
// parent recursively reaches it with inherited true, so enabledSelf stays false and the child
// stays inactive.
void GameObject::setEnabled(bool enable, bool recursive, bool inherited, bool notify)
{
    if (!inherited)
        enabledSelf = enable;

    const GameObject* parentObject = asGameObject(getParent());
    bool newActive;
    if (!enable)
        newActive = false;
    else if (!parentObject)
        newActive = true;
    else if (!inherited)
        newActive = parentObject->active;
    else
        newActive = enabledSelf && parentObject->active;

    const bool changed = newActive != active;
    // Must be stored before the cascade below, because each child reads its parent's active.
    active = newActive;
    if (changed)
        SceneShapeLog::renamed(this);
    if (notify && changed)
        notifyComponents();

    // Done even when active did not change, so that objects attached since the last call get the
    // right visibility.
    for (Ogre::MovableObject* object : getAttachedObjects())
    {
        // The camera goes first: setCameraActive compares its visibility with the wanted state and
        // would see no change after setVisible.
        if (object->getMovableType() == "Camera")
            setCameraActive(static_cast<Ogre::Camera*>(object), active);
        object->setVisible(active);
    }

    if (!recursive)
        return;
    for (Ogre::Node* child : getChildren())
    {
        // The children get the requested value, not the resulting one; under an inactive parent
        // they still come out inactive through the parent's flag.
        if (GameObject* childObject = asGameObject(child))
            childObject->setEnabled(enable, true, true, notify);
    }
}

void GameObject::setCameraActive(Ogre::Camera* camera, bool makeActive)
{
    if (camera->getVisible() == makeActive || camera != engine.mainCamera)
        return;
    Ogre::RenderWindow* window = engine.renderWindow;
    if (!window || window->getNumViewports() == 0)
        return;
    Ogre::Viewport* viewport = window->getViewport(0);
    if (makeActive)
    {
        viewport->setCamera(camera);
        return;
    }
    // A viewport without a camera draws nothing new, so it is cleared to black once; otherwise the
    // last picture could stay on screen.
    viewport->setCamera(nullptr);
    viewport->clear(Ogre::FBT_COLOUR | Ogre::FBT_DEPTH, Ogre::ColourValue::Black, 1.0f, 0);
}

GameObject* asGameObject(Ogre::Node* node)
{
    if (!node)
        return nullptr;
    // Nothing derives from GameObject, so the exact type settles it without walking the class tree; this runs for
    // every node in every pass over a scene.
    if (typeid(*node) == typeid(GameObject))
        return static_cast<GameObject*>(node);
    // A node of another type yields null here; the assert stops debug builds, while with NDEBUG
    // the null reaches the caller.
    GameObject* object = dynamic_cast<GameObject*>(node);
    assert(object && "every scene node of the engine's scene manager is a game object");
    return object;
}

const GameObject* asGameObject(const Ogre::Node* node)
{
    return asGameObject(const_cast<Ogre::Node*>(node));
}
