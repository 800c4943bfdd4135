#include "Engine/Scripting/ScriptRuntime.h"

#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>

namespace
{
// Methods that the engine itself sends, which a user-interface event cannot name.
const char* const engineMethods[] = {".ctor", "BeginFrame", "EndFrame", "Start", "OnGUI", "Update", "FixedUpdate"};

bool isEngineMethod(const char* name)
{
    return std::any_of(std::begin(engineMethods), std::end(engineMethods),
                       [name](const char* engineMethod) { return std::strcmp(name, engineMethod) == 0; });
}
}

ScriptRuntime::DestroyRecord::DestroyRecord(ScriptRuntime& host_) : host(host_)
{
    ++host.destroyRecords;
}

ScriptRuntime::DestroyRecord::~DestroyRecord()
{
    if (--host.destroyRecords == 0)
    {
        host.freedNodes.clear();
        host.destroyedNodes.clear();
    }
}

uint64_t ScriptRuntime::serialOf(const Ogre::Node* node)
{
    const GameObject* object = asGameObject(node);
    return object ? object->serialNumber : 0;
}

bool ScriptRuntime::isQueuedForDestroy(const Ogre::Node* node) const
{
    return std::find(pendingDestroyNodes.begin(), pendingDestroyNodes.end(), node) != pendingDestroyNodes.end();
}

void ScriptRuntime::flushPendingDestroys()
{
    // Kept for the length of this flush at least, so that a node queued twice or below a node destroyed before
    // it is known to be gone.
    DestroyRecord record(*this);
    // Destroying a node releases its scripts, whose OnDestroy may queue more nodes: those go in the same flush.
    while (!pendingDestroyNodes.empty())
    {
        // Every queued node lives now (a node removes itself from the queue when it goes); one may go with the
        // subtree of another before its own turn, so they are known by serial number from here.
        std::vector<std::pair<Ogre::SceneNode*, uint64_t>> queued;
        for (Ogre::SceneNode* node : pendingDestroyNodes)
            queued.emplace_back(node, serialOf(node));
        pendingDestroyNodes.clear();
        for (const auto& [node, serial] : queued)
        {
            if (!node || wasDestroyed(serial))
                continue;
            std::vector<Ogre::SceneNode*> subtree;
            if (node != node->getCreator()->getRootSceneNode())
                subtree.push_back(node);
            Engine::collectNodesToDestroy(node, subtree);
            for (Ogre::SceneNode* gone : subtree)
                freedNodes.insert(serialOf(gone));
            engine.destroySceneNode(node);
            destroyedNodes.push_back(node);
        }
    }
}

void ScriptRuntime::callMethodInAllScripts(const std::string& methodName, void** arguments,
                                           const std::string& signature)
{
    if (engine.currentScenePath.empty() || !sceneManager)
        return;
    DestroyRecord record(*this);
    visitScripts(sceneManager->getRootSceneNode(), methodName, arguments, signature);
}

void ScriptRuntime::visitScripts(Ogre::Node* node, const std::string& methodName, void** arguments,
                                 const std::string& signature)
{
    const uint64_t serial = serialOf(node);
    if (GameObject* gameObject = asGameObject(node))
    {
        // By index: a script call may add scripts to the node.
        for (size_t i = 0; i < gameObject->scriptInstances.size(); ++i)
        {
            ScriptInstance* script = gameObject->scriptInstances[i];
            // The active flag is read before every script: a script may deactivate its own node.
            if (!gameObject->active || !script->enabled || !script->managedObject)
                continue;
            if (methodName == "Start")
            {
                if (script->started)
                    continue;
                script->started = true;
            }
            callMethod(script->managedObject, methodName, arguments, signature);
            const bool ownNodeQueued = isQueuedForDestroy(node);
            flushPendingDestroys();
            // The script destroyed its own node or an ancestor of it.
            if (ownNodeQueued || wasDestroyed(serial))
                return;
        }
    }
    std::vector<std::pair<Ogre::Node*, uint64_t>> children;
    children.reserve(node->numChildren());
    for (Ogre::Node* child : node->getChildren())
        children.emplace_back(child, serialOf(child));
    for (const auto& [child, childSerial] : children)
    {
        if (wasDestroyed(childSerial))
            continue;
        visitScripts(child, methodName, arguments, signature);
        // A script below destroyed this node or one of its ancestors: the rest of this subtree is gone.
        if (wasDestroyed(serial))
            return;
    }
}

void ScriptRuntime::callMethodInNode(Ogre::SceneNode* node, const std::string& methodName,
                                     const std::string& className, void** arguments, const std::string& signature)
{
    if (engine.currentScenePath.empty() || !node)
        return;
    GameObject* gameObject = asGameObject(node);
    if (!gameObject || !gameObject->active)
        return;
    DestroyRecord record(*this);
    const uint64_t serial = gameObject->serialNumber;
    if (!className.empty())
    {
        for (ScriptInstance* script : gameObject->scriptInstances)
        {
            MonoClass* scriptClass = script->managedObject ? mono_object_get_class(script->managedObject) : nullptr;
            if (!scriptClass || className != mono_class_get_name(scriptClass))
                continue;
            if (script->enabled)
            {
                callMethod(script->managedObject, methodName, arguments, signature);
                flushPendingDestroys();
            }
            return;
        }
        return;
    }
    for (size_t i = 0; i < gameObject->scriptInstances.size(); ++i)
    {
        ScriptInstance* script = gameObject->scriptInstances[i];
        if (!script->enabled || !script->managedObject)
            continue;
        callMethod(script->managedObject, methodName, arguments, signature);
        const bool ownNodeQueued = isQueuedForDestroy(node);
        flushPendingDestroys();
        if (ownNodeQueued || wasDestroyed(serial))
            return;
    }
}

void ScriptRuntime::callMethodInNodes(std::vector<Ogre::SceneNode*>& nodes, const std::string& methodName,
                                      void** arguments, const std::string& signature)
{
    DestroyRecord record(*this);
    std::vector<uint64_t> serials;
    serials.reserve(nodes.size());
    for (Ogre::SceneNode* node : nodes)
        serials.push_back(serialOf(node));
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!wasDestroyed(serials[i]))
            callMethodInNode(nodes[i], methodName, std::string(), arguments, signature);
    size_t kept = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!wasDestroyed(serials[i]))
            nodes[kept++] = nodes[i];
    nodes.resize(kept);
}

std::vector<std::pair<std::string, std::string>> ScriptRuntime::getScriptMethods(Ogre::SceneNode* node) const
{
    std::vector<std::pair<std::string, std::string>> methods;
    GameObject* gameObject = node ? asGameObject(node) : nullptr;
    if (!gameObject)
        return methods;
    for (ScriptInstance* script : gameObject->scriptInstances)
    {
        if (!script->managedObject)
            continue;
        MonoClass* scriptClass = mono_object_get_class(script->managedObject);
        const std::string className = mono_class_get_name(scriptClass);
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(scriptClass, &iterator))
        {
            const char* name = mono_method_get_name(method);
            if (!isEngineMethod(name))
                methods.emplace_back(className, name);
        }
    }
    return methods;
}
