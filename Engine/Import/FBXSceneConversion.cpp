// The walk over the model's nodes that makes the scene nodes.
#include "Engine/Import/FBXScene.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>

#include <deque>

namespace
{
// OGRE hands back the scale before the orientation; here the orientation comes first, so mind the
// order of the arguments.
void decompose(const Ogre::Matrix4& transform, Ogre::Vector3& position, Ogre::Quaternion& orientation,
               Ogre::Vector3& scale)
{
    Ogre::Affine3(transform).decomposition(position, scale, orientation);
}
}

// Visits the nodes depth first from node 0, counting them in `currentNodeIndex`. With -1 each node
// is converted; with another index only the node whose count matches is, yet the walk still goes
// through the rest so that the count keeps its meaning.
void FBXScene::convert(int nodeIndex)
{
    const bool wholeModel = nodeIndex == -1;
    std::deque<std::pair<Ogre::SceneNode*, int>> queue{{nullptr, 0}};
    while (!queue.empty() && !fbxScene->nodes.empty())
    {
        const auto [parent, node] = queue.front();
        queue.pop_front();
        ++currentNodeIndex;
        Ogre::SceneNode* made = nullptr;
        if (wholeModel || nodeIndex == currentNodeIndex)
            made = convertNode(parent, node, wholeModel);
        const std::vector<int>& children = nodeChildren[node].children;
        // The queue serves as a stack. Children 1 and 2 are pushed as 2, then 1, so 1 comes out
        // first and its whole branch is finished before 2. When a single node is converted, no
        // parent is passed on.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            queue.emplace_front(made && wholeModel ? made : nullptr, *child);
    }
}

// Builds one scene node with its components, mesh and starting transform. Without a parent the
// node is created unattached, and placing it in the scene is left to the caller. Parents must be
// converted before their children, since the bone and mesh placement below works from the derived
// transform.
Ogre::SceneNode* FBXScene::convertNode(Ogre::SceneNode* parent, int node, bool wholeModel)
{
    const ModelNode& source = fbxScene->nodes[node];
    std::string name, alias;
    // Scene node names must be unique in the manager: if "Wheel" is taken, the name becomes
    // "Wheel_" and a generated part, while the alias stays "Wheel". An instance name applies only
    // to a single node, is used as it stands and sets no alias.
    if (instanceName.empty() || wholeModel)
    {
        const std::string base = source.name.empty() ? "NoName" : source.name;
        name = alias = base;
        while (sceneManager->hasSceneNode(name))
            name = base + "_" + engine.generateUniqueName(sceneManager, "");
    }
    else
        name = instanceName;

    GameObject* sceneNode =
        asGameObject(parent ? parent->createChildSceneNode(name) : sceneManager->createSceneNode(name));
    sceneNode->sourceModelPath = mName;
    sceneNode->sourceModelGuid = instanceGuid;
    if (!alias.empty())
        sceneNode->setAlias(alias);
    // The first node made becomes the root, and the bones and the animation list below refer to
    // it.
    if (!rootNode)
        rootNode = sceneNode;

    SkeletonBone* bone = nullptr;
    if (source.skeleton && wholeModel)
    {
        asGameObject(rootNode)->skinnedModelRoot = true;
        bone = new SkeletonBone(sceneNode);
        bone->boneIndex = currentNodeIndex;
        bone->setModelFileName(mName);
        bone->setRootNodeName(rootNode->getName());
        bone->boneName = std::to_string(nodeListIndexById[node]);
        // A bone that no cluster uses keeps its global transform in the model as its bind pose. A
        // bone with a cluster takes the cluster's link transform instead, the pose the mesh was
        // skinned in.
        Ogre::Matrix4 bind = fbxScene->globalTransform(node);
        auto cluster = clusterByBoneId.find(node);
        if (cluster != clusterByBoneId.end())
        {
            const ModelGeometry& geometry = fbxScene->geometries[fbxScene->nodes[cluster->second.mesh].geometry];
            bind = geometry.clusters[cluster->second.bone].transformLink;
            bone->isRoot = source.skeletonRoot;
        }
        decompose(bind, bone->bindPosition, bone->bindOrientation, bone->bindScale);
        bone->initialPosition = bone->bindPosition;
        bone->initialOrientation = bone->bindOrientation;
        bone->initialScale = bone->bindScale;
        sceneNode->addComponent(bone);
    }

    const bool animated = !fbxScene->animations.empty();
    // The whole model shares one list, placed on its root with the first take as clip 0. It must
    // exist before the keys are queued below, which read that clip.
    if (animated && wholeModel && sceneNode == rootNode)
    {
        const ModelAnimation& take = fbxScene->animations[0];
        auto* list = new AnimationList(sceneNode);
        list->addAnimation(take.name, mName, take.firstFrame, take.lastFrame, false, 1.0f);
        list->setFbxFileName(mName);
        sceneNode->addComponent(list);
        animationList = static_cast<AnimationList*>(sceneNode->getComponent(AnimationList::COMPONENT_TYPE));
    }
    if (animated && animationList)
    {
        sceneNode->nodeAnimationIndex = currentNodeIndex;
        sceneNode->nodeAnimationModelPath = mName;
        sceneNode->nodeAnimationModelGuid = instanceGuid;
    }

    const bool skinned = source.geometry >= 0 && !fbxScene->geometries[source.geometry].clusters.empty();
    if (source.geometry < 0)
        sceneNode->attachObject(sceneManager->createMovableObject(name, "Empty"));
    else
        buildMesh(node, sceneNode);

    // Once the animation caches are complete, the editor skips this for a whole model, so no keys
    // are queued then.
    if (wholeModel && animationList && samplesTake())
        importNodeAnimation(node, sceneNode, animationList, animationList->getAnimationAt(0));

    Ogre::Vector3 scale;
    // A bone is put at its bind pose in world space, whatever its parent's transform. A skinned
    // mesh goes to the world origin, because its bones carry the vertices. Other nodes take their
    // local transform from the model.
    if (bone)
    {
        sceneNode->_setDerivedPosition(bone->bindPosition);
        sceneNode->_setDerivedOrientation(bone->bindOrientation);
        scale = bone->bindScale;
    }
    else if (skinned)
    {
        sceneNode->_setDerivedPosition(Ogre::Vector3::ZERO);
        sceneNode->_setDerivedOrientation(Ogre::Quaternion::IDENTITY);
        scale = Ogre::Vector3::UNIT_SCALE;
    }
    else
    {
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
        decompose(source.localTransform, position, orientation, scale);
        sceneNode->setPosition(position);
        sceneNode->setOrientation(orientation);
    }
    sceneNode->setInheritScale(false);
    sceneNode->setScale(scale);
    sceneNode->setInheritScale(true);
    // Must follow the position, orientation and scale: `setKeyFrame` stores keys relative to this
    // state, so an earlier call would shift each animated pose.
    sceneNode->setInitialState();

    nodeMaterials.clear();
    materialsConsidered.clear();
    return sceneNode;
}
