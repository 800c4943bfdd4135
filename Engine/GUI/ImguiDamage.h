#pragma once

#include <OgreCommon.h>

#include <imgui.h>

#include <functional>
#include <vector>

namespace Ogre
{
// Finds where an ImGui frame can look different from the one before it: the rectangles of the draw lists whose
// vertices, indices or commands changed (where they were and where they are now), and of the commands showing a
// texture whose content may change between frames. Outside them a redraw gives the same pixels.
class ImguiDamage
{
public:
    // What the comparison needs to know of a command's texture (ImGui's texture id).
    struct TextureState
    {
        // The content can change with the id kept (render textures, textures filled by code): always redrawn.
        bool dynamic = false;
        // Changes whenever the content is replaced (a reload, a new font atlas).
        unsigned long version = 0;
    };
    using TextureQuery = std::function<TextureState(ImTextureID)>;

    // More rectangles than this are drawn as their bounding rectangle.
    static const size_t MOST_RECTANGLES = 6;

    // Compares the frame with the last one given; the result holds until the next call.
    void update(const ImDrawData& data, int width, int height, const TextureQuery& texture);
    // The next frame is drawn whole (the picture outside the rectangles is not known to be kept).
    void invalidate() { mValid = false; }

    // The whole window differs (first frame, new size, after invalidate, or most of it changed).
    bool isFull() const { return mFull; }
    // Disjoint rectangles in window pixels (left, top, right, bottom); empty when nothing changed.
    const std::vector<Rect>& getRectangles() const { return mRectangles; }

    // Adds `rect` to disjoint `rects`, merged with those it overlaps or lies close to, so that they stay disjoint;
    // past MOST_RECTANGLES they become their one bounding rectangle.
    static void addRectangle(std::vector<Rect>& rects, const Rect& rect);

private:
    struct Command
    {
        ImVec4 clip;
        ImTextureID texture;
        unsigned int elemCount;
        unsigned int indexOffset;
        unsigned int vertexOffset;
        unsigned long textureVersion;
        bool operator==(const Command& other) const;
    };
    struct ListCopy
    {
        std::vector<ImDrawVert> vertices;
        std::vector<ImDrawIdx> indices;
        std::vector<Command> commands;
        Rect bounds{0, 0, 0, 0};
    };

    std::vector<ListCopy> mLists;
    std::vector<Rect> mRectangles;
    int mWidth = 0;
    int mHeight = 0;
    bool mValid = false;
    bool mFull = true;
};
}
