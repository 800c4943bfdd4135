#pragma once

#include <set>

#include "Engine/GUI/ImGUIRenderable.h"
#include "Engine/GUI/ImguiDamage.h"

#include <OgreCommon.h>
#include <OgreRenderQueueListener.h>
#include <OgreSingleton.h>
#include <OgreTexture.h>

#include <map>
#include <string>
#include <vector>

struct ImFont;
struct ImGuiContext;

namespace Ogre
{
class SceneManager;
class TextureUnitState;
class Viewport;

// Owns the one ImGui context of the editor window and draws its frame through OGRE: when render queue 100 ends on
// the primary render window, once per ImGui frame, every draw command goes through one renderable and one
// fixed-function material ("imgui/material"). An ImGui texture id is the OGRE resource handle of a texture; a null
// id is the font atlas "ImguiFontTex". Must be deleted before its scene manager and OGRE's root.
class ImguiManager : public RenderQueueListener, public Singleton<ImguiManager>
{
public:
    // Constructs the manager; a second one raises OGRE's "There can be only one singleton" exception.
    // Use createSingleton, which also creates the ImGui context.
    ImguiManager();
    ~ImguiManager() override;

    // Creates the manager and its ImGui context when none exists.
    static void createSingleton();
    // The manager, created when needed; never null.
    static ImguiManager* getSingletonPtr();
    static ImguiManager& getSingleton();

    // Clears the redrawn part of the partially redrawn viewport (see setPartialRedraw).
    void preRenderQueues() override;
    void postRenderQueues() override {}
    void renderQueueStarted(uint8, const String&, bool&) override {}
    // Draws the ImGui frame when queue 100 of the primary window ends (only while engine.imguiEnabled is set).
    void renderQueueEnded(uint8 queueGroupId, const String& invocation, bool& repeatThisInvocation) override;

    // Listens to the scene manager's render queue, sets the editor's ImGui style and builds font texture and material.
    virtual void init(SceneManager* sceneManager);
    // Starts an ImGui frame of the given length (seconds) over the window rectangle (pixels).
    virtual void newFrame(float frameTime, const Rect& windowRect);

    // Ends the ImGui frame (ImGui::Render) before the window renders, and finds what changed since the last
    // frame when partial redraw is on. The window's render then draws that frame; without a call it ends the
    // frame itself and draws it whole.
    void prepareFrame();
    // Redraws only what changed in `viewport` (the primary window's), which then clears no more itself: the
    // manager clears the changed rectangles to its background colour. Null draws every frame whole again.
    void setPartialRedraw(Viewport* viewport);
    Viewport* getPartialRedrawViewport() const { return mPartialViewport; }
    // What the prepared frame redraws: all of it, or these rectangles (window pixels from the top left; none
    // when nothing changed).
    bool isFrameFull() const { return !mPartialViewport || mDamage.isFull(); }
    const std::vector<Rect>& getRedrawnRectangles() const { return mDamage.getRectangles(); }
    // The picture outside the changed part was lost (a buffer swap, an exposed window): the next frame is whole.
    void invalidatePicture() { mDamage.invalidate(); }
    // A render texture whose changes its owner reports through markTextureChanged, so that it is redrawn only
    // then; other render textures and dynamic textures are redrawn in every frame.
    void setTextureTracked(ResourceHandle texture, bool tracked);
    void markTextureChanged(ResourceHandle texture);

    // Adds a TrueType font (size in pixels) and rebuilds the atlas texture. The font comes from OGRE's font manager;
    // a font file of the editor's folder (group "Editor") that the font manager does not know is read from that
    // group, else from the system fonts, else ImGui's default font stands in (each fallback logs one line).
    // Raises an OGRE exception for an unknown font of another group or a font that is not TrueType.
    ImFont* addFont(const String& name, const String& group, int size);
    // (Re)builds "ImguiFontTex" from the atlas.
    void createFontTexture();
    // Creates "imgui/material" in group "OgreInternal".
    void createMaterial();

    // Draws the texture of that resource handle without blending: a picture whose alpha channel carries no
    // coverage (the scene view's render texture) must not let the window behind show through.
    void setTextureOpaque(ResourceHandle texture, bool opaque);
    bool isTextureOpaque(ResourceHandle texture) const { return mOpaqueTextures.count(texture) > 0; }

    // Truncates an ImGui clip rectangle (x, y, z, w = left, top, right, bottom) and clamps it to the viewport.
    static Rect clampClipRect(float left, float top, float right, float bottom, int viewportWidth, int viewportHeight);

    SceneManager* getSceneManager() const { return mSceneMgr; }
    const TexturePtr& getFontTexture() const { return mFontTex; }
    TextureUnitState* getTextureUnit() const { return mTexUnit; }
    ImGUIRenderable& getRenderable() { return mRenderable; }
    ImGuiContext* getContext() const { return mContext; }
    bool isFrameDrawn() const { return mFrameDrawn; }

    // Folders searched for a missing editor font's file name, then whole files tried in order (system fonts).
    std::vector<std::string> fontSearchFolders;
    std::vector<std::string> fallbackFontFiles;

private:
    bool readFontFile(const String& name, const String& group, std::vector<char>& bytes, String& source);
    ImguiDamage::TextureState textureState(ImTextureID id) const;
    bool isPreparedFrame() const;

    SceneManager* mSceneMgr = nullptr;
    String mSceneMgrName;
    TextureUnitState* mTexUnit = nullptr;
    ImGUIRenderable mRenderable;
    TexturePtr mFontTex;
    bool mFrameDrawn = false;
    ImGuiContext* mContext = nullptr;
    std::set<ResourceHandle> mOpaqueTextures;
    // The content version of each tracked render texture.
    std::map<ResourceHandle, unsigned long> mTrackedTextures;
    Viewport* mPartialViewport = nullptr;
    ImguiDamage mDamage;
    // ImGui's frame count when prepareFrame ended the frame, and whether its rectangles were cleared.
    int mPreparedFrame = -1;
    bool mPreparedCleared = false;
};
}
