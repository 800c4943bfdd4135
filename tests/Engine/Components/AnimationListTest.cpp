#include "Engine/Components/AnimationList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> names(const AnimationList& list)
{
    std::vector<std::string> found;
    for (const AnimationData& clip : list.animations)
        found.push_back(clip.name);
    return found;
}

void expectDefaultClip(const AnimationData& clip, const std::string& name)
{
    EXPECT_EQ(clip.name, name);
    EXPECT_EQ(clip.fbxFileName, "");
    EXPECT_EQ(clip.fbxGuid, "");
    EXPECT_EQ(clip.startFrame, 0);
    EXPECT_EQ(clip.endFrame, 100);
    EXPECT_FLOAT_EQ(clip.speed, 1.0f);
    EXPECT_FALSE(clip.loop);
}
}

TEST(AnimationList, aNewListAnswersDefaultClipsAndANamedNoneForItsDefault)
{
    AnimationList list(nullptr);
    EXPECT_EQ(list.getComponentTypeName(), "Animation");
    EXPECT_EQ(list.defaultAnimation, 0);
    EXPECT_FALSE(list.playAtStart);
    EXPECT_EQ(std::vector<int>(list.crossfadeModes, list.crossfadeModes + 3), (std::vector<int>{2, 2, 2}));
    expectDefaultClip(list.getDefaultAnimation(), "[None]");
    expectDefaultClip(list.getAnimationAt(0), "");
    expectDefaultClip(list.getAnimation("Walk"), "");
    EXPECT_FALSE(list.hasAnimation(""));
}

TEST(AnimationList, clipsAreFoundByExactNameAndIndexAndTheFirstOfTwoNamesakesWins)
{
    AnimationList list(nullptr);
    // The negative index has to be set before the first clip is added, since it is the adding that
    // turns it into 0.
    list.defaultAnimation = -3;
    list.addAnimation("Walk", "Models/hero.fbx", 10, 40, true, 1.5f);
    EXPECT_EQ(list.defaultAnimation, 0) << "a negative default becomes the first clip";
    list.addAnimation("Run", "Models/hero.fbx", 41, 60, false, 2.0f);
    list.addAnimation("Walk", "Models/other.fbx", 0, 5, false, 1.0f);

    const AnimationData& walk = list.getDefaultAnimation();
    EXPECT_EQ(walk.name, "Walk");
    EXPECT_EQ(walk.fbxFileName, "Models/hero.fbx");
    EXPECT_EQ(walk.fbxGuid, "") << "the model is not loaded";
    EXPECT_EQ(walk.startFrame, 10);
    EXPECT_EQ(walk.endFrame, 40);
    EXPECT_FLOAT_EQ(walk.speed, 1.5f);
    EXPECT_TRUE(walk.loop);
    EXPECT_EQ(list.getAnimation("Walk").fbxFileName, "Models/hero.fbx");
    EXPECT_EQ(list.getAnimationAt(2).fbxFileName, "Models/other.fbx");
    EXPECT_TRUE(list.hasAnimation("Run"));
    EXPECT_FALSE(list.hasAnimation("run")) << "names are case-sensitive";
    // With three clips the valid indices are 0 to 2, so -1 and 3 are the nearest misses on either
    // side.
    expectDefaultClip(list.getAnimationAt(-1), "");
    expectDefaultClip(list.getAnimationAt(3), "");

    // A listed clip is the list's own; the stand-in for a missing one is not.
    list.getAnimationAt(1).speed = 3.0f;
    EXPECT_FLOAT_EQ(list.animations[1].speed, 3.0f);
    list.getAnimation("Jump").speed = 9.0f;
    EXPECT_FLOAT_EQ(list.getAnimation("Jump").speed, 1.0f);
    list.defaultAnimation = 7;
    expectDefaultClip(list.getDefaultAnimation(), "[None]");
}

TEST(AnimationList, removingAClipAtOrBeforeTheDefaultMakesTheFirstClipTheDefault)
{
    struct Case
    {
        int defaultIndex;
        int removed;
        std::vector<std::string> left;
        int defaultAfter;
    };
    // Each case starts from A, B, C. In the first, C is the default and A goes: the default
    // becomes 0, which is B, and does not follow C to its new index 1. In the second, the removed
    // clip lies after the default, so index 1 stays.
    const std::vector<Case> cases = {
        {2, 0, {"B", "C"}, 0},
        {1, 2, {"A", "B"}, 1},
        {1, 1, {"A", "C"}, 0},
        {0, 0, {"B", "C"}, 0},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE("default " + std::to_string(entry.defaultIndex) + ", removed " + std::to_string(entry.removed));
        AnimationList list(nullptr);
        for (const char* name : {"A", "B", "C"})
            list.addAnimation(name, "Models/hero.fbx", 0, 10, false, 1.0f);
        list.defaultAnimation = entry.defaultIndex;
        list.removeAnimation(entry.removed);
        EXPECT_EQ(names(list), entry.left);
        EXPECT_EQ(list.defaultAnimation, entry.defaultAfter);
    }
}
