#pragma once

#include <set>

#include "Engine/GUI/ImGUIRenderable.h"

#include <OgreCommon.h>
#include <OgreRenderQueueListener.h>
#include <OgreSingleton.h>
#include <OgreTexture.h>

#include <string>
#include <vector>

struct ImFont;
struct ImGuiContext;

namespace Ogre
{
class SceneManager;
class TextureUnitState;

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

    void preRenderQueues() override {}
    void postRenderQueues() override {}
    void renderQueueStarted(uint8, const String&, bool&) override {}
    // Draws the ImGui frame when queue 100 of the primary window ends (only while engine.imguiEnabled is set).
    void renderQueueEnded(uint8 queueGroupId, const String& invocation, bool& repeatThisInvocation) override;

    // Listens to the scene manager's render queue, sets the editor's ImGui style and builds font texture and material.
    virtual void init(SceneManager* sceneManager);
    // Starts an ImGui frame of the given length (seconds) over the window rectangle (pixels).
    virtual void newFrame(float frameTime, const Rect& windowRect);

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

    SceneManager* mSceneMgr = nullptr;
    String mSceneMgrName;
    TextureUnitState* mTexUnit = nullptr;
    ImGUIRenderable mRenderable;
    TexturePtr mFontTex;
    bool mFrameDrawn = false;
    ImGuiContext* mContext = nullptr;
    std::set<ResourceHandle> mOpaqueTextures;
};
}
