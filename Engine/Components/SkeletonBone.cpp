#include "Engine/Components/SkeletonBone.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Import/FBXSceneManager.h"

#include "Engine/OgreExtensions/GameObject.h"

#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>
#include <OgreSkeletonManager.h>

#include <deque>

const std::string SkeletonBone::COMPONENT_TYPE = "SkeletonBone";

SkeletonBone::SkeletonBone(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr) {}

void SkeletonBone::setModelFileName(const std::string& fileName)
{
    modelFileName = fileName;
    modelGuid.clear();
    FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
    if (!models)
        return;
    try
    {
        FBXScenePtr model = models->getByName(fileName, "Assets");
        if (!model)
            return;
        auto entry = resourceGuids.find(model.get());
        if (entry != resourceGuids.end())
            modelGuid = entry->second;
    }
    catch (const Ogre::Exception&)
    {
        // An unknown resource group: the model is not loaded.
    }
}

namespace
{
Ogre::Entity* skinnedEntityOf(Ogre::Node* node)
{
    auto* sceneNode = static_cast<Ogre::SceneNode*>(node);
    if (sceneNode->numAttachedObjects() == 0 || sceneNode->getAttachedObject(0)->getMovableType() != "Entity")
        return nullptr;
    auto* entity = static_cast<Ogre::Entity*>(sceneNode->getAttachedObject(0));
    return entity->hasSkeleton() ? entity : nullptr;
}

// The nodes below `root` (not the root), depth first in pre-order; with `recursive` false only its children.
// `visit` returns whether to go below the node it was given.
template <class Visit> void walkBelow(Ogre::SceneNode* root, bool recursive, Visit visit)
{
    std::deque<Ogre::Node*> work(root->getChildren().begin(), root->getChildren().end());
    while (!work.empty())
    {
        Ogre::Node* node = work.front();
        work.pop_front();
        if (visit(node) && recursive)
            work.insert(work.begin(), node->getChildren().begin(), node->getChildren().end());
    }
}

SkeletonBone* boneOf(Ogre::Node* node)
{
    GameObject* object = asGameObject(node);
    return object ? static_cast<SkeletonBone*>(object->getComponent(SkeletonBone::COMPONENT_TYPE)) : nullptr;
}

Ogre::SceneNode* modelRootOf(const SkeletonBone* bone, Ogre::SceneManager* sceneManager)
{
    // OGRE refuses to look up the empty name, which a bone without a model root has.
    if (bone->rootNodeName.empty() || !sceneManager->hasSceneNode(bone->rootNodeName))
        return nullptr;
    return sceneManager->getSceneNode(bone->rootNodeName);
}

// A skeleton that lacks the bone (a model changed since the scene was saved) is left alone rather than failing
// the whole scene.
Ogre::Bone* findBone(Ogre::Entity* entity, const std::string& name)
{
    Ogre::SkeletonInstance* skeleton = entity->getSkeleton();
    return skeleton->hasBone(name) ? skeleton->getBone(name) : nullptr;
}

// Takes one bone of the entity's skeleton out of animation control (`animated` false) or gives it back. A manual bone
// is neither reset nor, through its zero blend weight, moved by the entity's clips, and it does not inherit its
// parent bone's orientation, since bone nodes give it an orientation in the model root's frame.
void setBoneAnimated(Ogre::Entity* entity, Ogre::Bone* bone, bool animated)
{
    bone->setManuallyControlled(!animated);
    bone->setInheritOrientation(animated);
    Ogre::AnimationStateSet* states = entity->getAllAnimationStates();
    if (!states)
        return;
    const size_t boneCount = entity->getSkeleton()->getNumBones();
    for (const auto& entry : states->getAnimationStates())
    {
        Ogre::AnimationState* state = entry.second;
        if (!animated)
        {
            if (!state->hasBlendMask())
                state->createBlendMask(boneCount, 1.0f);
            state->setBlendMaskEntry(bone->getHandle(), 0.0f);
        }
        else if (state->hasBlendMask())
        {
            state->destroyBlendMask();
        }
    }
}

void applyManualControl(bool animated, Ogre::SceneNode* root, const std::string& boneName, bool recursive)
{
    walkBelow(root, recursive,
              [&](Ogre::Node* node)
              {
                  auto* sceneNode = static_cast<Ogre::SceneNode*>(node);
                  if (sceneNode->numAttachedObjects() > 0 &&
                      sceneNode->getAttachedObject(0)->getMovableType() == "Entity")
                  {
                      Ogre::Entity* entity = skinnedEntityOf(node);
                      if (!entity)
                          return false;
                      if (Ogre::Bone* bone = findBone(entity, boneName))
                          setBoneAnimated(entity, bone, animated);
                  }
                  return true;
              });
}

void applyBoneTransform(Ogre::SceneNode* root, const std::string& boneName, const Ogre::Vector3& position,
                        const Ogre::Quaternion& orientation, const Ogre::Vector3& scale)
{
    const Ogre::Quaternion rootInverse = root->_getDerivedOrientation().Inverse();
    walkBelow(root, true,
              [&](Ogre::Node* node)
              {
                  if (Ogre::Entity* entity = skinnedEntityOf(node))
                  {
                      if (Ogre::Bone* bone = findBone(entity, boneName))
                      {
                          // A bone below the node that was made manual, or of an entity that was rebuilt since, would
                          // otherwise be reset by the next clip and turned twice by its parent bone.
                          if (!bone->isManuallyControlled())
                              setBoneAnimated(entity, bone, false);
                          bone->setPosition(position);
                          bone->setOrientation(rootInverse * orientation);
                          bone->setScale(scale);
                      }
                  }
                  return true;
              });
}
}

void SkeletonBone::setManuallyControlled(Ogre::SceneNode* node, bool animated, bool recursive)
{
    SkeletonBone* bone = boneOf(node);
    if (!bone || !Ogre::SkeletonManager::getSingleton().getByName(bone->modelFileName + "_skeleton", "Assets"))
        return;
    if (Ogre::SceneNode* root = modelRootOf(bone, node->getCreator()))
        applyManualControl(animated, root, bone->boneName, recursive);
}

void SkeletonBone::updateBonesFromNodes(Ogre::SceneNode* start, bool relative, Ogre::SceneNode* relativeTo,
                                        bool recursive)
{
    std::deque<Ogre::SceneNode*> work{start};
    while (!work.empty())
    {
        Ogre::SceneNode* node = work.front();
        work.pop_front();
        SkeletonBone* bone = boneOf(node);
        Ogre::SceneNode* root = bone ? modelRootOf(bone, node->getCreator()) : nullptr;
        if (root)
        {
            Ogre::Vector3 position = node->getPosition();
            Ogre::Vector3 scale = node->getScale();
            if (relative)
            {
                // A node without a parent stands in the world: its transform against the world is its own.
                if (Ogre::Node* frame = relativeTo ? relativeTo : node->getParent())
                {
                    position = (frame->_getFullTransform().inverse() * node->_getFullTransform()).getTrans();
                    scale = node->_getDerivedScale() / frame->_getDerivedScale();
                }
            }
            applyBoneTransform(root, bone->boneName, position, node->_getDerivedOrientation(), scale);
        }
        if (!recursive)
            break;
        relativeTo = nullptr;
        std::vector<Ogre::SceneNode*> children;
        for (Ogre::Node* child : node->getChildren())
            children.push_back(static_cast<Ogre::SceneNode*>(child));
        work.insert(work.begin(), children.begin(), children.end());
    }
}
