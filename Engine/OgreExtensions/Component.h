#pragma once

#include <cstdint>
#include <string>

typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

namespace Ogre
{
class SceneNode;

// Base of every component of a game object. A component belongs to one node, has its own enabled flag,
// hears when its node's active state changes and answers the type name by which the node finds it.
class Component
{
public:
    // Creates the managed twin when a managed class is given (the script host is running).
    Component(SceneNode* parent, MonoClass* managedClass);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual std::string getComponentTypeName() { return COMPONENT_TYPE; }
    // Called once the scene that holds the component has been loaded.
    virtual void onSceneStart() {}
    virtual void onStateChanged(bool /*enabled*/) {}
    virtual void onNodeStateChanged(bool /*active*/) {}

    // Stores the flag and tells the component, also when the value did not change.
    void setEnabled(bool value);
    bool getEnabled() const { return enabled; }

    static const std::string COMPONENT_TYPE;

    SceneNode* parent;
    bool enabled = true;
    MonoObject* managedObject = nullptr;
    uint32_t managedHandle = 0;
    // Set by the node's destructor just before it deletes the component, so the component can skip work
    // on a node that is going away.
    bool nodeDestroying = false;
};
}
