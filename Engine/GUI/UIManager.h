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

// One item of the runtime user interface, made by a widget and owned by UIManager once appended.
struct UIDrawItem
{
    // A copy; its vertex data belongs to the widget that made the item and is not deleted with it. Triangle list, no
    // indices; source 0 holds position (normalised device coordinates, z 0) and uv, source 1 a packed colour.
    Ogre::RenderOperation renderOperation;
    Ogre::TexturePtr texture;
    float scissor[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom; window pixels, y downward
    int32_t z = 0; // child-order index of the widget's scene node; higher z is drawn later, on top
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
    // The given viewport's actual size, else the engine's render window's size, in pixels; (1, 1) without either.
    static Ogre::Vector2 getScreenSize(Ogre::Viewport* viewport = nullptr);

    // Widgets append their items here directly; drawn and deleted when render queue 80 ends (runtime mode).
    std::vector<std::unique_ptr<UIDrawItem>> items;

private:
    Ogre::SceneManager* mSceneManager = nullptr;
    Ogre::String mSceneManagerName;
};
