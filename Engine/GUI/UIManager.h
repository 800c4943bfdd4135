#pragma once

#include <OgreRenderOperation.h>
#include <OgreRenderQueueListener.h>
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

// One item of the runtime user interface, made by a widget and owned by UIManager once appended.
struct UIDrawItem
{
    // A copy; its vertex data belongs to the widget that made the item and is not deleted with it. Triangle list, no
    // indices; source 0 holds position (normalised device coordinates, z 0) and uv, source 1 a packed colour.
    Ogre::RenderOperation renderOperation;
    Ogre::TexturePtr texture;
    float scissor[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom; window pixels, y downward
    int32_t z = 0; // child-order index of the widget's scene node; higher z is drawn later, on top
    const void* owner = nullptr; // the widget whose vertex data the item draws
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

    // Deletes every queued item, releasing its texture, and empties the queue.
    void clear();
    // Deletes the queued items of one widget: their vertex data dies with it.
    void removeItemsOf(const void* owner);
    // In runtime mode with a scene open, at the end of queue 80: draws the items by ascending z and deletes them.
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

    // Widgets append their items here directly; drawn and deleted when render queue 80 ends (runtime mode).
    std::vector<std::unique_ptr<UIDrawItem>> items;
    // Items drawn since construction, for tests and benchmarks.
    size_t drawnItemCount = 0;

private:
    Ogre::SceneManager* mSceneManager = nullptr;
    Ogre::String mSceneManagerName;
    std::unique_ptr<UIDrawRenderable> mRenderable;
};
