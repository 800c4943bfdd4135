#include "Engine/Services/Engine.h"

#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Services/ComponentCopies.h"
#include "Engine/Services/ObjectCopies.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
void copyNodeSettings(const GameObject& from, GameObject& to)
{
    to.skinnedMeshIndex = from.skinnedMeshIndex;
    to.nodeAnimationIndex = from.nodeAnimationIndex;
    to.skinnedMeshModelPath = from.skinnedMeshModelPath;
    to.nodeAnimationModelPath = from.nodeAnimationModelPath;
    to.skinnedModelRoot = from.skinnedModelRoot;
    to.enabledSelf = from.enabledSelf;
    to.prefabGuid = from.prefabGuid;
    to.prefabPath = from.prefabPath;
    to.lightmapStatic = from.lightmapStatic;
    to.navigationStatic = from.navigationStatic;
    // Saved with the scene like the settings above; a copy that lost them would save differently from its
    // source.
    to.batchingStatic = from.batchingStatic;
    to.tag = from.tag;
    to.layer = from.layer;
    to.skinnedMeshModelGuid = from.skinnedMeshModelGuid;
    to.nodeAnimationModelGuid = from.nodeAnimationModelGuid;
    to.sourceModelPath = from.sourceModelPath;
    to.sourceModelGuid = from.sourceModelGuid;
}
}

Ogre::SceneNode* Engine::duplicateSceneNode(Ogre::SceneNode* node, Ogre::SceneNode* parent)
{
    cloneNameMap.clear();
    GameObject* source = asGameObject(node);
    if (!source)
        return nullptr;
    // A user-interface canvas is never duplicated.
    if (source->numAttachedObjects() > 0 && source->getAttachedObject(0)->getMovableType() == "UICanvas")
        return nullptr;
    // The scene's root has no parent to hold its copy.
    if (!parent && !source->getParentSceneNode())
        return nullptr;

    GameObject* copy = asGameObject(cloneSceneNodeTree(source, parent));
    copy->setEnabled(source->active, true, false, true);
    copy->enabledSelf = source->enabledSelf;
    remapClonedReferences(copy);
    updateNodeIndices();
    return copy;
}

Ogre::SceneNode* Engine::cloneSceneNodeTree(Ogre::SceneNode* node, Ogre::SceneNode* parent)
{
    Ogre::SceneManager* manager = node->getCreator();
    GameObject* result = nullptr;
    // A stack: the last pair is taken next and a node's children are pushed in reverse, so the copies are made
    // in pre-order.
    std::vector<std::pair<GameObject*, Ogre::SceneNode*>> work{{asGameObject(node), parent}};
    std::vector<GameObject*> children;
    std::unordered_set<const Ogre::Node*> copies;
    while (!work.empty())
    {
        auto [source, copyParent] = work.back();
        work.pop_back();

        // Copies are never copied again: with a parent inside the copied subtree they would show up among
        // the sources' children and the copy would never end.
        children.clear();
        for (Ogre::Node* child : source->getChildren())
        {
            GameObject* childObject = asGameObject(child);
            if (childObject && !isEditorObject(childObject) && copies.count(childObject) == 0)
                children.push_back(childObject);
        }

        const std::string name = generateUniqueName(manager, "Clone_");
        cloneNameMap[source->getName()] = name;
        Ogre::SceneNode* holder = copyParent ? copyParent : source->getParentSceneNode();
        GameObject* copy =
            asGameObject(holder->createChildSceneNode(name, source->getPosition(), source->getOrientation()));
        copies.insert(copy);
        copy->setAlias(source->getAlias());
        copy->setScale(source->getScale());
        if (!result)
            result = copy;
        copyNodeSettings(*source, *copy);

        if (source->numAttachedObjects() > 0)
            copyAttachedObject(source->getAttachedObject(0), copy);
        for (ScriptInstance* script : source->scriptInstances)
            copyScriptInstance(script, copy);
        for (Ogre::Component* component : source->components)
            copyComponent(component, copy);

        for (auto child = children.rbegin(); child != children.rend(); ++child)
            work.emplace_back(*child, copy);
    }
    return result;
}

void Engine::copyAttachedObject(Ogre::MovableObject* source, Ogre::SceneNode* target)
{
    ObjectCopies::copyAttachedObject(source, target);
}

void Engine::copyComponent(Ogre::Component* source, Ogre::SceneNode* target)
{
    ComponentCopies::copyComponent(source, asGameObject(target));
}

void Engine::copyScriptInstance(ScriptInstance* source, Ogre::SceneNode* target)
{
    GameObject* owner = asGameObject(target);
    if (!source || !owner)
        return;
    auto* copy = new ScriptInstance(owner);
    copy->scriptClass = source->scriptClass;
    // A script whose class is not compiled is copied with its name and saved values, as loading keeps it.
    copy->className = source->className;
    copy->enabled = source->enabled;
    copy->savedFields = source->savedFields;
    copy->createInstance();
    // All saved values are copied, also those the class no longer has; the object gets those it has. Without a
    // managed object (no class, or no script host) the saved values alone are kept.
    if (scriptRuntime)
        scriptRuntime->writeSavedFields(copy);
    owner->scriptInstances.push_back(copy);
}

void Engine::remapClonedReferences(Ogre::SceneNode* copy)
{
    auto remap = [this](const std::string& name)
    {
        const auto found = cloneNameMap.find(name);
        return found != cloneNameMap.end() && !found->second.empty() ? found->second : name;
    };
    std::vector<Ogre::Node*> work{copy};
    while (!work.empty())
    {
        GameObject* node = asGameObject(work.back());
        work.pop_back();
        if (!node)
            continue;
        for (Ogre::Component* component : node->components)
        {
            const std::string type = component->getComponentTypeName();
            if (type == SkeletonBone::COMPONENT_TYPE)
            {
                auto* bone = static_cast<SkeletonBone*>(component);
                bone->rootNodeName = remap(bone->rootNodeName);
            }
            else if (type == HingeJoint::COMPONENT_TYPE)
            {
                auto* joint = static_cast<HingeJoint*>(component);
                joint->setConnectedObjectName(remap(joint->getConnectedObjectName()));
            }
            else if (type == FixedJoint::COMPONENT_TYPE)
            {
                auto* joint = static_cast<FixedJoint*>(component);
                joint->setConnectedObjectName(remap(joint->getConnectedObjectName()));
            }
            else if (type == CharacterJoint::COMPONENT_TYPE)
            {
                auto* joint = static_cast<CharacterJoint*>(component);
                joint->setConnectedObjectName(remap(joint->getConnectedObjectName()));
            }
            else if (type == Vehicle::COMPONENT_TYPE)
            {
                for (WheelInfo& wheel : static_cast<Vehicle*>(component)->wheels)
                    wheel.connectedObjectName = remap(wheel.connectedObjectName);
            }
        }
        const auto& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            work.push_back(*child);
    }
}
