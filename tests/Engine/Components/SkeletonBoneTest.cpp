#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreAnimation.h>
#include <OgreAnimationState.h>
#include <OgreBone.h>
#include <OgreEntity.h>
#include <OgreKeyFrame.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSkeletonInstance.h>
#include <OgreSkeletonManager.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// A model as the import leaves it: a root node "Rig" with an "Animation" list, two skinned entities below it, and a
// bone node per bone, Hip and below it Knee, each with its SkeletonBone. The cape's skeleton has no knee.

namespace
{
const char* const MODEL = "Models/rig.fbx";
const float CLIP_LENGTH = 11.0f; // frames 0 to 10

Ogre::MeshPtr skinnedPlane(const std::string& name, const std::string& skeletonName)
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createPlane(
        name, "Assets", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), 1, 1, 1, 1, true, 1, 1, 1, Ogre::Vector3::UNIT_Z);
    mesh->setSkeletonName(skeletonName);
    return mesh;
}

class SkeletonBoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        manager = engine.sceneManager;
        Ogre::SkeletonPtr rig =
            Ogre::SkeletonManager::getSingleton().create(std::string(MODEL) + "_skeleton", "Assets", true);
        Ogre::Bone* hip = rig->createBone("Hip");
        Ogre::Bone* knee = rig->createBone("Knee");
        hip->addChild(knee);
        knee->setPosition(0, -1, 0);
        rig->setBindingPose();
        Ogre::SkeletonPtr cape = Ogre::SkeletonManager::getSingleton().create("CapeSkeleton", "Assets", true);
        cape->createBone("Hip");
        cape->setBindingPose();

        root = manager->getRootSceneNode()->createChildSceneNode("Rig");
        root->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
        body = manager->createEntity("Body", skinnedPlane("RigMesh.mesh", rig->getName()));
        capeEntity = manager->createEntity("Cape", skinnedPlane("CapeMesh.mesh", "CapeSkeleton"));
        root->createChildSceneNode("BodyNode")->attachObject(body);
        root->createChildSceneNode("CapeNode")->attachObject(capeEntity);
        hipNode = boneNode(root, "HipNode", "Hip");
        kneeNode = boneNode(hipNode, "KneeNode", "Knee");
        kneeNode->setPosition(0, -1, 0);
        hipNode->setInitialState();
        kneeNode->setInitialState();
    }

    void TearDown() override
    {
        engine.runMode = Engine::EditorMode;
        setAnimationClipLoader({});
        engine.animationEndedCallback = nullptr;
    }

    Ogre::SceneNode* boneNode(Ogre::SceneNode* parent, const std::string& name, const std::string& boneName)
    {
        Ogre::SceneNode* node = parent->createChildSceneNode(name);
        auto* bone = new SkeletonBone(node);
        bone->boneName = boneName;
        bone->modelFileName = MODEL;
        bone->rootNodeName = "Rig";
        asGameObject(node)->addComponent(bone);
        return node;
    }

    Ogre::Bone* bone(Ogre::Entity* entity, const std::string& name) { return entity->getSkeleton()->getBone(name); }

    // The bone as a bone node leaves it: its node's local position, and its node's world orientation taken into
    // the model root's frame.
    void expectBoneFollows(Ogre::Entity* entity, const std::string& name, Ogre::SceneNode* node)
    {
        SCOPED_TRACE(entity->getName() + " " + name);
        Ogre::Bone* target = bone(entity, name);
        EXPECT_TRUE(target->isManuallyControlled());
        EXPECT_FALSE(target->getInheritOrientation());
        EXPECT_TRUE(target->getPosition().positionEquals(node->getPosition(), 1e-4f))
            << target->getPosition() << " against " << node->getPosition();
        const Ogre::Quaternion expected = root->_getDerivedOrientation().Inverse() * node->_getDerivedOrientation();
        EXPECT_TRUE(target->_getDerivedOrientation().equals(expected, Ogre::Degree(0.01f)))
            << target->_getDerivedOrientation() << " against " << expected;
    }

    TempFolder project{"skeleton-bone"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* manager = nullptr;
    Ogre::SceneNode* root = nullptr;
    Ogre::SceneNode* hipNode = nullptr;
    Ogre::SceneNode* kneeNode = nullptr;
    Ogre::Entity* body = nullptr;
    Ogre::Entity* capeEntity = nullptr;
};
}

TEST_F(SkeletonBoneTest, bonesBelowTheSyncedNodeAreMadeManualBeforeTheyFollowTheirNodes)
{
    // A clip of the entity's own, so that there is an animation state to mask.
    Ogre::Animation* idle = body->getMesh()->getSkeleton()->createAnimation("Idle", 1.0f);
    idle->createNodeTrack(0, body->getMesh()->getSkeleton()->getBone("Hip"));
    body->refreshAvailableAnimationState();
    kneeNode->setOrientation(Ogre::Quaternion(Ogre::Degree(40), Ogre::Vector3::UNIT_X));
    hipNode->setOrientation(Ogre::Quaternion(Ogre::Degree(-30), Ogre::Vector3::UNIT_Z));
    hipNode->setPosition(0.5f, 2.0f, 0.0f);

    // What the editor does after a transform edit of the hip.
    SkeletonBone::setManuallyControlled(hipNode, false, true);
    SkeletonBone::updateBonesFromNodes(hipNode, false, nullptr, true);

    expectBoneFollows(body, "Hip", hipNode);
    expectBoneFollows(body, "Knee", kneeNode);
    expectBoneFollows(capeEntity, "Hip", hipNode);
    Ogre::AnimationState* state = body->getAnimationState("Idle");
    ASSERT_TRUE(state->hasBlendMask());
    EXPECT_FLOAT_EQ(state->getBlendMaskEntry(bone(body, "Hip")->getHandle()), 0.0f);
    EXPECT_FLOAT_EQ(state->getBlendMaskEntry(bone(body, "Knee")->getHandle()), 0.0f);
}

TEST_F(SkeletonBoneTest, aBoneThatNoSkeletonHasIsSkippedAndTheOthersStillFollow)
{
    Ogre::SceneNode* tail = boneNode(hipNode, "TailNode", "Tail");
    tail->setPosition(0, 0, -1);
    hipNode->setPosition(1, 1, 1);
    EXPECT_NO_THROW(SkeletonBone::setManuallyControlled(tail, false, true));
    EXPECT_NO_THROW(SkeletonBone::updateBonesFromNodes(hipNode, false, nullptr, true));
    expectBoneFollows(body, "Hip", hipNode);
    expectBoneFollows(body, "Knee", kneeNode); // the cape lacks it
    expectBoneFollows(capeEntity, "Hip", hipNode);
    EXPECT_FALSE(capeEntity->getSkeleton()->hasBone("Knee"));

    // The same during playback, where an exception would end the frame.
    engine.runMode = Engine::RuntimeMode;
    EXPECT_NO_THROW(engine.updateAnimations(manager->getRootSceneNode(), 0.1f));
}

TEST_F(SkeletonBoneTest, aBoneNodeWithoutAParentIsTakenAgainstTheWorld)
{
    // The hip node taken out of the scene, as while a drag moves it to a new parent.
    root->removeChild(hipNode);
    ASSERT_EQ(hipNode->getParent(), nullptr);
    hipNode->setPosition(0.5f, 2.0f, -1.0f);
    hipNode->setScale(2.0f, 2.0f, 2.0f);
    SkeletonBone::setManuallyControlled(hipNode, false, true);
    SkeletonBone::updateBonesFromNodes(hipNode, true, nullptr, true);
    EXPECT_TRUE(bone(body, "Hip")->getPosition().positionEquals(Ogre::Vector3(0.5f, 2.0f, -1.0f), 1e-4f))
        << bone(body, "Hip")->getPosition();
    EXPECT_TRUE(bone(body, "Hip")->getScale().positionEquals(Ogre::Vector3(2.0f), 1e-4f));
    expectBoneFollows(body, "Knee", kneeNode);
    root->addChild(hipNode);
}

namespace
{
// The model's clips, built as a model import would: "Walk" moves the hip along x and bends the knee, "Wave" moves
// the hip along z. OGRE's length of 11 frames puts the last frame at 10.
void buildClip(AnimationList& list, const AnimationData& clip, const std::string& name)
{
    Ogre::SceneManager* manager = list.parent->getCreator();
    if (manager->hasAnimation(name))
        return;
    Ogre::Animation* animation = manager->createAnimation(name, CLIP_LENGTH);
    Ogre::NodeAnimationTrack* hip = animation->createNodeTrack(0, manager->getSceneNode("HipNode"));
    hip->createNodeKeyFrame(0.0f);
    const Ogre::Vector3 along = clip.name == "Walk" ? Ogre::Vector3::UNIT_X : Ogre::Vector3::UNIT_Z;
    hip->createNodeKeyFrame(CLIP_LENGTH)->setTranslate(along * CLIP_LENGTH);
    if (clip.name == "Walk")
    {
        Ogre::NodeAnimationTrack* knee = animation->createNodeTrack(1, manager->getSceneNode("KneeNode"));
        knee->createNodeKeyFrame(0.0f);
        knee->createNodeKeyFrame(CLIP_LENGTH)->setRotation(Ogre::Quaternion(Ogre::Degree(88), Ogre::Vector3::UNIT_X));
    }
    manager->createAnimationState(name);
}
}

TEST_F(SkeletonBoneTest, duringPlaybackTheBonesFollowTheirNodesThroughClipsCrossfadesAndClipEnds)
{
    engine.runMode = Engine::RuntimeMode;
    std::vector<std::pair<AnimationList*, std::string>> ended;
    engine.animationEndedCallback = [&](AnimationList& list, const std::string& clip)
    { ended.emplace_back(&list, clip); };
    setAnimationClipLoader(buildClip);
    auto* list = new AnimationList(root);
    list->addAnimation("Walk", MODEL, 0, 10, false, 1.0f);
    list->addAnimation("Wave", MODEL, 0, 10, true, 1.0f);
    asGameObject(root)->addComponent(list);
    Ogre::SceneNode* scene = manager->getRootSceneNode();

    engine.playAnimation(root, "Walk", true, 0.0f, 2, 2, 2);
    engine.updateAnimations(scene, 0.2f); // three frames
    EXPECT_TRUE(hipNode->getPosition().positionEquals(Ogre::Vector3(3, 0, 0), 1e-4f))
        << "the bones take this frame's pose: " << hipNode->getPosition();
    expectBoneFollows(body, "Hip", hipNode);
    expectBoneFollows(body, "Knee", kneeNode);
    expectBoneFollows(capeEntity, "Hip", hipNode);
    EXPECT_FALSE(kneeNode->getOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Degree(1)));

    engine.updateAnimations(scene, 1.0f); // past the last frame
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], std::make_pair(list, std::string("Walk")));
    EXPECT_TRUE(hipNode->getPosition().positionEquals(Ogre::Vector3(10, 0, 0), 1e-4f)) << hipNode->getPosition();
    expectBoneFollows(body, "Hip", hipNode);

    // Halfway through a crossfade both clips move the hip, and the bones still follow.
    engine.playAnimation(root, "Wave", true, 4.0f, 2, 2, 2);
    engine.updateAnimations(scene, 2.0f / 15.0f);
    EXPECT_FLOAT_EQ(list->crossfadeTimeLeft, 2.0f);
    EXPECT_GT(hipNode->getPosition().x, 1.0f);
    EXPECT_GT(hipNode->getPosition().z, 0.5f);
    expectBoneFollows(body, "Hip", hipNode);
    expectBoneFollows(body, "Knee", kneeNode);
    EXPECT_EQ(ended.size(), 1u);

    // The engine's own frames advance the clips in runtime mode. OGRE times frames in whole milliseconds, so a
    // quick frame may count as none.
    Ogre::AnimationState* wave = manager->getAnimationState(clipAnimationName(MODEL, "Rig", "Wave"));
    const float before = wave->getTimePosition();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wave->getTimePosition() == before && std::chrono::steady_clock::now() < end)
        host.renderFrame();
    EXPECT_NE(wave->getTimePosition(), before) << "10 s of frames did not advance the clip";
    expectBoneFollows(body, "Hip", hipNode);
}
