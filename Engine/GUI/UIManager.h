#pragma once

#include <OgreHardwareVertexBuffer.h>
#include <OgreRenderOperation.h>
#include <OgreRenderQueueListener.h>
#include <OgreColourValue.h>
#include <OgreTexture.h>
#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ogre
{
class SceneManager;
class Viewport;
}
class UIDrawRenderable;
class UIElement;

// One vertex of the runtime user interface: normalised device coordinates (z 0), uv and a colour packed in the
// render system's own byte order.
struct UIVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float u = 0.0f, v = 0.0f;
    Ogre::RGBA colour = 0;
};

// A widget's runtime geometry: axis-aligned quads, six vertices each, whose uv vary linearly along their edges. The
// revision changes with every change of the vertices, so that the draw queue copies only what changed.
struct UIGeometry
{
    std::vector<UIVertex> vertices;
    uint64_t revision = 0;
    // Marks the vertices changed.
    void touch();
};

// One item of the runtime user interface, queued by a widget for the next time render queue 80 ends.
struct UIDrawItem
{
    const UIGeometry* geometry = nullptr; // the owner's; drawn as it stands when the queue is drawn
    Ogre::TexturePtr texture;
    float scissor[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom; window pixels, y downward
    int32_t z = 0; // child-order index of the widget's scene node; higher z is drawn later, on top
    const void* owner = nullptr; // the widget whose geometry the item draws
    uint32_t sequence = 0;       // queueing order, which keeps items of equal z in the order they came
};

// Draws the runtime user interface and answers the screen size. One per engine, created after its scene manager.
class UIManager : public Ogre::RenderQueueListener
{
public:
    // Listens to the render queue of the engine's scene manager and makes sure its queue group 80 exists.
    UIManager();
    // Stops listening (when that scene manager still exists) and deletes the queued items.
    ~UIManager() override;
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // Empties the queue, releasing the items' textures.
    void clear();
    // Drops the queued items of one widget: its geometry dies with it.
    void removeItemsOf(const void* owner);
    // In runtime mode with a scene open, at the end of queue 80: draws the items by ascending z, empties the queue,
    // then lets the widgets queue what they queue at the end of queue 80.
    void renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& repeat) override;

    // The viewport the user interface is laid out for: the one being rendered, else the render window's first.
    static Ogre::Viewport* getCurrentViewport();
    // The given viewport's actual size, else the current viewport's, else the render window's, in pixels; (1, 1)
    // without any.
    static Ogre::Vector2 getScreenSize(Ogre::Viewport* viewport = nullptr);
    // The render window's size, which sizes the editor's ImGui frame whatever viewport was rendered last.
    static Ogre::Vector2 getWindowSize();
    // Screen pixels per reference pixel: viewport height / canvas reference height; 1 in "Adjust with screen size"
    // and without a viewport; a reference height below 1 counts as the viewport's.
    static float getScreenScale(Ogre::Viewport* viewport = nullptr);
    // Converts a scissor rectangle to the viewport's pixels, clamped so that none of it goes negative or outside.
    static void clampScissor(const float scissor[4], int viewportWidth, int viewportHeight, size_t out[4]);

    void renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& skip) override;

    // Runtime widgets hear of queue 80 through the manager, which calls them in the order they were added.
    void addWidget(UIElement* widget);
    void removeWidget(UIElement* widget);
    // Appends an item for the widget's geometry, unless it has no vertices or no texture.
    void queue(const UIElement* owner, const UIGeometry& geometry, const Ogre::TexturePtr& texture,
               const float scissor[4], int32_t z);

    // Changes whenever the viewport's size or the scene canvas's layout inputs change, so that widgets know when
    // their cached layout went stale.
    uint64_t layoutStamp() const { return mLayoutStamp; }

    // Drawn when render queue 80 ends (runtime mode).
    std::vector<UIDrawItem> items;
    // Items and draw calls since construction, for tests and benchmarks.
    size_t drawnItemCount = 0;
    size_t drawCallCount = 0;
    size_t uploadCount = 0; // frames whose batch was written to the vertex buffer
    // Batched: consecutive items of one texture are one draw, their quads clipped to their scissor rectangles on
    // the CPU. Unbatched: one draw per item under its scissor rectangle (the reference picture in tests).
    bool batching = true;

private:
    struct BatchedItem
    {
        const UIGeometry* geometry = nullptr;
        uint64_t revision = 0;
        size_t offset = 0;
        size_t count = 0;
        float scissor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    struct Run
    {
        size_t offset = 0;
        size_t count = 0;
        const Ogre::TexturePtr* texture = nullptr; // an item's, alive until the queue is emptied
        size_t scissor[4] = {0, 0, 0, 0};
    };

    // Copies what changed since the last frame into the batch and uploads it; fills the runs.
    void buildBatch(int width, int height);
    void updateLayoutStamp(Ogre::Viewport* viewport);
    void drawItems();
    // Calls every widget in creation order; widgets may leave during the walk.
    template <class Call> void walkWidgets(Call call);

    Ogre::SceneManager* mSceneManager = nullptr;
    Ogre::String mSceneManagerName;
    std::unique_ptr<UIDrawRenderable> mRenderable;
    std::vector<UIElement*> mWidgets; // null where a widget left during a walk
    bool mWalkingWidgets = false;
    bool mWidgetsLeft = false;
    uint32_t mSequence = 0;
    std::vector<UIVertex> mBatch; // the CPU copy of the vertex buffer
    std::vector<BatchedItem> mBatched;
    std::vector<Run> mRuns;
    bool mBatchedClipped = true;
    int mBatchedWidth = 0;
    int mBatchedHeight = 0;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
    Ogre::VertexData* mVertexData = nullptr;
    uint64_t mLayoutStamp = 1;
    float mLayoutInputs[9] = {};
    const void* mLayoutCanvas = nullptr;
};
