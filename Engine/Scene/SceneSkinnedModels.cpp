// Skinned models in scene files: a scene stores the model's nodes and their bone components only, so the skeleton
// and the skinned meshes are built again from the model once every node and component of a scene exists.
#include "Engine/Scene/SceneSerializer.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Import/FBXScene.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonManager.h>

#include <deque>
#include <vector>

namespace
{
bool anyBoneBelow(Ogre::SceneNode* root)
{
    std::vector<Ogre::Node*> work{root};
    while (!work.empty())
    {
        Ogre::Node* node = work.back();
        work.pop_back();
        if (asGameObject(node)->getComponent(SkeletonBone::COMPONENT_TYPE))
            return true;
        work.insert(work.end(), node->getChildren().begin(), node->getChildren().end());
    }
    return false;
}

void buildSkinnedModel(Ogre::SceneNode* root, const std::string& modelGuid, const std::string& modelPath)
{
    const std::string model = resolveAssetReference(modelGuid, modelPath);
    FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
    FBXScenePtr scene = (models && !model.empty()) ? models->getByName(model, "Assets") : FBXScenePtr();
    if (!scene)
        return;
    Ogre::SkeletonPtr skeleton;
    scene->buildSkeleton(root, skeleton);
    skeleton = Ogre::SkeletonManager::getSingleton().getByName(scene->getName() + "_skeleton", "Assets");
    scene->buildSkinnedMesh(root, skeleton);
}
}

void SceneSerializer::RestoreSkinnedMeshes(Ogre::SceneNode* node)
{
    GameObject* object = asGameObject(node);
    if (auto* list = static_cast<AnimationList*>(object->getComponent(AnimationList::COMPONENT_TYPE)))
    {
        if (!object->skinnedMeshBuilt)
            buildSkinnedModel(node, list->fbxGuid, list->fbxFileName);
        return;
    }
    auto* bone = static_cast<SkeletonBone*>(object->getComponent(SkeletonBone::COMPONENT_TYPE));
    if (!bone || bone->rootNodeName.empty() || !node->getCreator()->hasSceneNode(bone->rootNodeName))
        return;
    Ogre::SceneNode* root = node->getCreator()->getSceneNode(bone->rootNodeName);
    GameObject* rootObject = asGameObject(root);
    // Several bone nodes of one model meet the same root: the first one builds, the others find it built.
    if (rootObject->getComponent(AnimationList::COMPONENT_TYPE) || !rootObject->skinnedModelRoot ||
        rootObject->skinnedMeshBuilt)
        return;
    buildSkinnedModel(root, bone->modelGuid, bone->modelFileName);
}

void SceneSerializer::MapAnimationNodes(AnimationList* list, Ogre::SceneNode* node)
{
    std::deque<Ogre::Node*> work{node};
    while (!work.empty())
    {
        Ogre::Node* current = work.front();
        work.pop_front();
        list->nodes[current->getName()] = static_cast<Ogre::SceneNode*>(current);
        work.insert(work.begin(), current->getChildren().begin(), current->getChildren().end());
    }
}

void SceneSerializer::finishSkinnedModels(const std::vector<NodeEntry>& nodes)
{
    for (const NodeEntry& entry : nodes)
    {
        if (auto* list =
                static_cast<AnimationList*>(asGameObject(entry.node)->getComponent(AnimationList::COMPONENT_TYPE)))
            MapAnimationNodes(list, entry.node);
    }
    for (const NodeEntry& entry : nodes)
        RestoreSkinnedMeshes(entry.node);
    // Bone nodes drive their bones in the editor only: in the game the bones stay with their clips. The pass walks
    // the subtree of every node, which only bones need; most scenes have none.
    if (engine.runMode != Engine::EditorMode || nodes.empty() ||
        !anyBoneBelow(nodes.front().node->getCreator()->getRootSceneNode()))
        return;
    for (const NodeEntry& entry : nodes)
    {
        SkeletonBone::setManuallyControlled(entry.node, false, true);
        SkeletonBone::updateBonesFromNodes(entry.node, false, nullptr, true);
    }
}
