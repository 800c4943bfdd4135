/*
 * Checks which parts of a window must be redrawn when one ImGui frame follows another. Each test
 * builds draw lists by hand and hands them to ImguiDamage::update with the window size and a
 * function that reports the state of a texture. The damage object remembers the previous frame, so
 * the order of the update calls is part of each test. The result is either a full redraw or a list
 * of rectangles, and the last test feeds the merging of those rectangles directly.
 */
#include "Engine/GUI/ImguiDamage.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <vector>

namespace
{
using Ogre::ImguiDamage;
using Ogre::Rect;

// The whole window is 480000 pixels, so a change counts as more than half of it above 240000.
const int width = 800;
const int height = 600;

// Draw lists built by hand, without an ImGui frame.
class Frame
{
public:
    // Marks the data as ready, as ImGui::Render would do for a real frame.
    Frame() { data.Valid = true; }
    // A list clipped to its window's rectangle, as ImGui's windows are.
    ImDrawList& list(const Rect& clip)
    {
        // The lists are held by pointer, so a reference returned earlier stays valid when the
        // vector grows.
        lists.push_back(std::make_unique<ImDrawList>(&shared));
        // A new list has no draw command yet. The reset adds the first one, which the clip
        // rectangle and the shapes then go into.
        lists.back()->_ResetForNewFrame();
        lists.back()->PushClipRect(ImVec2(float(clip.left), float(clip.top)), ImVec2(float(clip.right), float(clip.bottom)));
        return *lists.back();
    }
    const ImDrawData& drawData()
    {
        // The pointer array is rebuilt on each call, so lists added since the last call are
        // included. The result refers to members of this frame and must not outlive it.
        pointers.clear();
        for (auto& each : lists)
            pointers.push_back(each.get());
        data.CmdLists = pointers.data();
        data.CmdListsCount = int(pointers.size());
        return data;
    }

private:
    // The lists point at this shared data, so it is declared before them and destroyed after them.
    ImDrawListSharedData shared;
    std::vector<std::unique_ptr<ImDrawList>> lists;
    std::vector<ImDrawList*> pointers;
    ImDrawData data;
};

// A window: a list of its own, filled with a colour.
ImDrawList& window(Frame& frame, long left, long top, long right, long bottom, ImU32 colour)
{
    ImDrawList& list = frame.list(Rect(left, top, right, bottom));
    list.AddRectFilled(ImVec2(float(left), float(top)), ImVec2(float(right), float(bottom)), colour);
    return list;
}

ImTextureID texture(uintptr_t id)
{
    return reinterpret_cast<ImTextureID>(id);
}

ImguiDamage::TextureState fixedTextures(ImTextureID id)
{
    ImguiDamage::TextureState state;
    state.dynamic = id == texture(7); // a render texture
    state.version = id == texture(9) ? 2 : 1;
    return state;
}

long totalArea(const std::vector<Rect>& rects)
{
    // Overlapping rectangles would be counted twice, so the area limits in the tests also catch
    // overlaps.
    long sum = 0;
    for (const Rect& rect : rects)
        sum += rect.width() * rect.height();
    return sum;
}

bool covers(const std::vector<Rect>& rects, const Rect& inner)
{
    // One rectangle has to hold all of the inner one; several that cover it together do not count.
    for (const Rect& rect : rects)
        if (rect.left <= inner.left && rect.top <= inner.top && rect.right >= inner.right &&
            rect.bottom >= inner.bottom)
            return true;
    return false;
}
}

TEST(ImguiDamage, comparesEachFrameWithTheOneBefore)
{
    const auto build = [](Frame& frame, float boxLeft, ImU32 boxColour, bool withImage)
    {
        window(frame, 0, 0, 200, 600, IM_COL32(40, 40, 40, 255));
        window(frame, long(boxLeft), 100, long(boxLeft) + 100, 200, boxColour);
        if (withImage)
        {
            // The scene view's window, which shows a render texture.
            ImDrawList& view = window(frame, 450, 350, 600, 480, IM_COL32(50, 50, 50, 255));
            view.PushTextureID(texture(7));
            view.AddImage(texture(7), ImVec2(500, 400), ImVec2(540, 430));
            view.PopTextureID();
        }
    };
    // The rows are consecutive frames for one damage object, and each is compared with the row
    // above it. Moving the box from 300 to 600 therefore damages both places, 2 * 10000 pixels.
    // The image is 40 by 30, and the limit of 42 * 32 leaves room for a rim of one pixel on each
    // side.
    const struct
    {
        const char* name;
        float boxLeft;
        ImU32 colour;
        bool image;
        int frameWidth;
        bool full;
        std::vector<Rect> covered; // each inside one rectangle
        long mostArea;
    } frames[] = {
        {"first frame", 300, IM_COL32(255, 0, 0, 255), false, width, true, {}, 0},
        {"same frame", 300, IM_COL32(255, 0, 0, 255), false, width, false, {}, 0},
        {"box recoloured", 300, IM_COL32(0, 255, 0, 255), false, width, false, {Rect(300, 100, 400, 200)}, 100 * 100},
        {"box moved far", 600, IM_COL32(0, 255, 0, 255), false, width, false,
         {Rect(300, 100, 400, 200), Rect(600, 100, 700, 200)}, 2 * 100 * 100},
        {"render texture shown", 600, IM_COL32(0, 255, 0, 255), true, width, false, {Rect(450, 350, 600, 480)},
         150 * 130},
        // A render texture may have changed with nothing else: its picture is redrawn.
        {"render texture again", 600, IM_COL32(0, 255, 0, 255), true, width, false, {Rect(500, 400, 540, 430)},
         42 * 32},
        {"window resized", 600, IM_COL32(0, 255, 0, 255), true, 700, true, {}, 0},
    };
    ImguiDamage damage;
    for (const auto& each : frames)
    {
        // The frame dies at the end of each pass, so whatever the next comparison needs must be
        // held by damage itself.
        Frame frame;
        build(frame, each.boxLeft, each.colour, each.image);
        damage.update(frame.drawData(), each.frameWidth, height, fixedTextures);
        EXPECT_EQ(each.full, damage.isFull()) << each.name;
        // A full redraw makes the rectangles irrelevant, so they are not checked.
        if (each.full)
            continue;
        for (const Rect& rect : each.covered)
            EXPECT_TRUE(covers(damage.getRectangles(), rect)) << each.name << ": " << rect.left << "," << rect.top;
        EXPECT_LE(totalArea(damage.getRectangles()), each.mostArea) << each.name;
        if (each.covered.empty())
        {
            EXPECT_TRUE(damage.getRectangles().empty()) << each.name;
        }
    }
}

TEST(ImguiDamage, aListThatWentATextureReloadAndMostOfTheWindowChangingAreSeen)
{
    ImguiDamage damage;
    {
        Frame frame;
        window(frame, 0, 0, 100, 100, IM_COL32(1, 2, 3, 255));
        ImDrawList& icons = frame.list(Rect(250, 250, 400, 400));
        icons.AddImage(texture(9), ImVec2(300, 300), ImVec2(316, 316));
        damage.update(frame.drawData(), width, height, fixedTextures);
        // This frame has different list objects with equal contents, so the comparison must go by
        // content and not by address.
        Frame same;
        window(same, 0, 0, 100, 100, IM_COL32(1, 2, 3, 255));
        same.list(Rect(250, 250, 400, 400)).AddImage(texture(9), ImVec2(300, 300), ImVec2(316, 316));
        damage.update(same.drawData(), width, height, fixedTextures);
        EXPECT_TRUE(damage.getRectangles().empty());
    }
    // The icon's texture reloaded: same id, new version.
    {
        Frame frame;
        window(frame, 0, 0, 100, 100, IM_COL32(1, 2, 3, 255));
        frame.list(Rect(250, 250, 400, 400)).AddImage(texture(9), ImVec2(300, 300), ImVec2(316, 316));
        // The lists match the last frame exactly. Just the reported version of texture 9 differs,
        // 3 instead of 2, so the icon is damaged and the plain window beside it is not.
        damage.update(frame.drawData(), width, height,
                      [](ImTextureID id)
                      {
                          ImguiDamage::TextureState state = fixedTextures(id);
                          state.version += id == texture(9) ? 1 : 0;
                          return state;
                      });
        EXPECT_FALSE(damage.isFull());
        EXPECT_TRUE(covers(damage.getRectangles(), Rect(300, 300, 316, 316)));
        EXPECT_FALSE(covers(damage.getRectangles(), Rect(0, 0, 100, 100)));
    }
    // The second list went: where it drew is redrawn.
    {
        Frame frame;
        window(frame, 0, 0, 100, 100, IM_COL32(1, 2, 3, 255));
        damage.update(frame.drawData(), width, height, fixedTextures);
        EXPECT_FALSE(damage.isFull());
        // The first list is unchanged, so the single rectangle belongs to the list that is gone.
        EXPECT_EQ(1u, damage.getRectangles().size());
    }
    // A change over more than half the window draws it whole.
    {
        Frame frame;
        // 700 * 500 is 350000 pixels, above the 240000 that make up half the window.
        window(frame, 0, 0, 700, 500, IM_COL32(1, 2, 3, 255));
        damage.update(frame.drawData(), width, height, fixedTextures);
        EXPECT_TRUE(damage.isFull());
    }
    // After invalidate, the same frame is drawn whole.
    damage.invalidate();
    // The contents equal the last frame, which would otherwise count as unchanged.
    Frame frame;
    window(frame, 0, 0, 700, 500, IM_COL32(1, 2, 3, 255));
    damage.update(frame.drawData(), width, height, fixedTextures);
    EXPECT_TRUE(damage.isFull());
}

TEST(ImguiDamage, rectanglesStayDisjointAndFew)
{
    const struct
    {
        const char* name;
        // The order matters. In the third case the first two rectangles stay apart until the last
        // one, from 90 to 310, overlaps both. Overlapping ones become their common bounds, so two
        // squares of 100 by 100 may grow to 150 by 150, and a gap of 2 pixels is closed as well. A
        // seventh separate rectangle collapses the whole list into one.
        std::vector<Rect> added;
        std::vector<Rect> expected;
    } cases[] = {
        {"far apart stay apart", {Rect(0, 0, 10, 10), Rect(500, 500, 510, 510)},
         {Rect(0, 0, 10, 10), Rect(500, 500, 510, 510)}},
        {"overlapping merge", {Rect(0, 0, 100, 100), Rect(50, 50, 150, 150)}, {Rect(0, 0, 150, 150)}},
        {"a merge that reaches a third takes it too",
         {Rect(0, 0, 100, 100), Rect(300, 0, 400, 100), Rect(90, 0, 310, 100)}, {Rect(0, 0, 400, 100)}},
        {"close neighbours merge", {Rect(0, 0, 100, 100), Rect(102, 0, 200, 100)}, {Rect(0, 0, 200, 100)}},
        {"empty ones are dropped", {Rect(10, 10, 10, 50), Rect(0, 0, 5, 5)}, {Rect(0, 0, 5, 5)}},
        {"more than six become their bounds",
         {Rect(0, 0, 50, 50), Rect(200, 0, 250, 50), Rect(400, 0, 450, 50), Rect(600, 0, 650, 50),
          Rect(0, 300, 50, 350), Rect(200, 300, 250, 350), Rect(600, 540, 650, 590)},
         {Rect(0, 0, 650, 590)}},
    };
    for (const auto& c : cases)
    {
        std::vector<Rect> rects;
        for (const Rect& rect : c.added)
            ImguiDamage::addRectangle(rects, rect);
        // The comparison includes the order, so rectangles that stay apart must keep the order in
        // which they were added.
        EXPECT_EQ(c.expected, rects) << c.name;
    }
}
