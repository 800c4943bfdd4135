/*
 * Compares each ImGui frame with a kept copy of the one before and reduces the differences to a
 * few rectangles to redraw. The update matches draw lists by their position in the frame, gathers
 * the old and new bounds of changed lists through addRectangle, and finally settles whether
 * rectangles or a whole redraw is the result. The copies are refreshed in the same pass, so each
 * call prepares the comparison for the next.
 */
#include "Engine/GUI/ImguiDamage.h"

#include "Engine/GUI/ImguiManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ogre
{
namespace
{
bool isEmpty(const Rect& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// The emptiness test matters for inverted rectangles: two negative sides would multiply to a
// positive area.
long area(const Rect& rect)
{
    return isEmpty(rect) ? 0 : rect.width() * rect.height();
}

// Empty inputs are left out rather than united, since (0, 0, 0, 0) would stretch (100, 100, 200,
// 200) to (0, 0, 200, 200).
Rect unite(const Rect& a, const Rect& b)
{
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}

Rect clipOf(const ImDrawCmd& command, int width, int height)
{
    return ImguiManager::clampClipRect(command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w,
                                       width, height);
}

// The pixels a command's triangles can touch: its vertices' bounds, widened to whole pixels, within its clip.
Rect coverageOf(const ImDrawList& list, const ImDrawCmd& command, int width, int height)
{
    // The bounds start inside out so that the first vertex sets all four. A command without
    // elements leaves right below left, which is tested after the loop.
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (unsigned int i = 0; i < command.ElemCount; ++i)
    {
        // Indices are relative to the command's vertex offset: with VtxOffset 100, an index of 7
        // means vertex 107 of the list.
        const ImVec2& at = list.VtxBuffer[int(command.VtxOffset + list.IdxBuffer[int(command.IdxOffset + i)])].pos;
        left = std::min(left, at.x);
        top = std::min(top, at.y);
        right = std::max(right, at.x);
        bottom = std::max(bottom, at.y);
    }
    const Rect clip = clipOf(command, width, height);
    if (right < left)
        return Rect(0, 0, 0, 0);
    // Rounds outwards and adds a pixel on each side: a span from 10.4 to 20.2 becomes 9 to 22.
    const Rect cover = ImguiManager::clampClipRect(std::floor(left) - 1.0f, std::floor(top) - 1.0f,
                                                   std::ceil(right) + 1.0f, std::ceil(bottom) + 1.0f, width, height);
    const Rect both(std::max(clip.left, cover.left), std::max(clip.top, cover.top), std::min(clip.right, cover.right),
                    std::min(clip.bottom, cover.bottom));
    // A clip and bounds that do not meet give an inverted rectangle, which is turned into the
    // plain empty one.
    return isEmpty(both) ? Rect(0, 0, 0, 0) : both;
}
}

bool ImguiDamage::Command::operator==(const Command& other) const
{
    // The texture version is compared too, so replaced content under an unchanged id still makes
    // the list count as changed.
    return clip.x == other.clip.x && clip.y == other.clip.y && clip.z == other.clip.z && clip.w == other.clip.w &&
           texture == other.texture && elemCount == other.elemCount && indexOffset == other.indexOffset &&
           vertexOffset == other.vertexOffset && textureVersion == other.textureVersion;
}

void ImguiDamage::addRectangle(std::vector<Rect>& rects, const Rect& rect)
{
    if (isEmpty(rect))
        return;
    Rect merged = rect;
    // A union that covers little more than its parts costs less to draw than the parts' passes.
    const long closeEnough = 4096;
    // A merge makes the rectangle larger, and it may now reach one that was already passed, so the
    // scan starts over after each. Every merge removes an entry, so the loop ends.
    bool changed = true;
    while (changed)
    {
        changed = false;
        for (size_t i = 0; i < rects.size(); ++i)
        {
            const Rect both = unite(rects[i], merged);
            // Overlapping rectangles always merge: each is cleared and drawn once, so they must stay disjoint.
            const bool overlap = rects[i].left < merged.right && merged.left < rects[i].right &&
                                 rects[i].top < merged.bottom && merged.top < rects[i].bottom;
            // Two 100 by 100 squares with a gap of 10 have a union of 21000 pixels, within 10000 +
            // 10000 + 4096, and merge. With a gap of 50 the union is 25000 and they stay apart.
            if (overlap || area(both) <= area(rects[i]) + area(merged) + closeEnough)
            {
                merged = both;
                rects.erase(rects.begin() + long(i));
                changed = true;
                break;
            }
        }
    }
    rects.push_back(merged);
    // The seventh rectangle folds all of them into one, which keeps the list disjoint.
    if (rects.size() > MOST_RECTANGLES)
    {
        Rect all = rects.front();
        for (const Rect& each : rects)
            all = unite(all, each);
        rects.assign(1, all);
    }
}

void ImguiDamage::update(const ImDrawData& data, int width, int height, const TextureQuery& texture)
{
    mRectangles.clear();
    // Even when the whole window must be redrawn the comparison below still runs, because it
    // brings the copies up to date for the next frame.
    mFull = !mValid || width != mWidth || height != mHeight;
    mValid = true;
    mWidth = width;
    mHeight = height;

    const size_t count = size_t(std::max(data.CmdListsCount, 0));
    std::vector<Rect> rects;
    // Runs to the longer of the two frames so that lists which have disappeared are visited as
    // well. Because lists are matched by position, windows that swap their order count as changed.
    for (size_t index = 0; index < std::max(count, mLists.size()); ++index)
    {
        if (index >= count)
        {
            // A list that is gone leaves its old area to be redrawn.
            addRectangle(rects, mLists[index].bounds);
            continue;
        }
        const ImDrawList& list = *data.CmdLists[index];
        std::vector<Command> commands;
        commands.reserve(size_t(list.CmdBuffer.Size));
        for (const ImDrawCmd& command : list.CmdBuffer)
        {
            const TextureState state = texture(command.TextureId);
            commands.push_back(Command{command.ClipRect, command.TextureId, command.ElemCount, command.IdxOffset,
                                       command.VtxOffset, state.version});
            // Done before the comparison, since a dynamic texture needs its area redrawn even if
            // the list itself is identical.
            if (command.ElemCount > 0 && state.dynamic)
                addRectangle(rects, coverageOf(list, command, width, height));
        }
        if (index >= mLists.size())
            mLists.emplace_back();
        ListCopy& copy = mLists[index];
        const size_t vertexBytes = size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert);
        const size_t indexBytes = size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx);
        // The sizes are compared first, so memcmp cannot read past the end of the copy.
        const bool same = copy.vertices.size() == size_t(list.VtxBuffer.Size) &&
                          copy.indices.size() == size_t(list.IdxBuffer.Size) && copy.commands == commands &&
                          (vertexBytes == 0 || std::memcmp(copy.vertices.data(), list.VtxBuffer.Data, vertexBytes) == 0) &&
                          (indexBytes == 0 || std::memcmp(copy.indices.data(), list.IdxBuffer.Data, indexBytes) == 0);
        if (same)
            continue;
        // A window's background and frame are clipped to the whole display; their triangles are what they cover.
        Rect bounds(0, 0, 0, 0);
        for (const ImDrawCmd& command : list.CmdBuffer)
            if (command.ElemCount > 0)
                bounds = unite(bounds, coverageOf(list, command, width, height));
        // What the list drew before goes, what it draws now comes.
        addRectangle(rects, copy.bounds);
        addRectangle(rects, bounds);
        copy.vertices.assign(list.VtxBuffer.Data, list.VtxBuffer.Data + list.VtxBuffer.Size);
        copy.indices.assign(list.IdxBuffer.Data, list.IdxBuffer.Data + list.IdxBuffer.Size);
        copy.commands.swap(commands);
        copy.bounds = bounds;
    }
    // Drops the copies of vanished lists, whose bounds were needed in the loop above.
    mLists.resize(count);

    // The rectangles are disjoint, so their areas add up without counting a pixel twice. An 800 by
    // 600 window has 480000 pixels and is redrawn whole once more than 240000 are damaged.
    long damaged = 0;
    for (const Rect& rect : rects)
        damaged += area(rect);
    // Past half the window one whole redraw costs less than the passes.
    if (!mFull && 2 * damaged > long(width) * long(height))
        mFull = true;
    // For a full redraw the rectangles stay empty, so callers must ask isFull before they read an
    // empty result as no change.
    if (!mFull)
        mRectangles.swap(rects);
}
}
