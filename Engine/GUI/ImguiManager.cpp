/*
 * Turns ImGui's draw lists into OGRE draws on the primary window, either whole or just where the
 * picture changed. After init, a frame runs through newFrame, the widget code, optionally
 * prepareFrame, and then the window's render, in which OGRE calls preRenderQueues to clear and
 * renderQueueEnded to draw. ImGui's frame counters, mPreparedCleared and mFrameDrawn carry the
 * state between these steps and decide whether a frame is drawn in part, whole or not again. Fonts
 * come from OGRE, the editor's group or system files and are packed into one atlas texture, which
 * commands without a texture id use.
 */
#include "Engine/GUI/ImguiManager.h"

#include "Engine/Services/Engine.h"

#include <OgreHardwarePixelBuffer.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderQueue.h>
#include <OgreRenderQueueInvocation.h>
#include <OgreRenderSystem.h>
#include <OgreRenderTarget.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>
#include <OgreViewport.h>
#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>

#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Ogre
{
template <> ImguiManager* Singleton<ImguiManager>::msSingleton = nullptr;

namespace
{
// ImGui's own blending, or none for an opaque picture.
void setBlending(Pass* pass, bool blend)
{
    // Colour is mixed by source alpha, while the target's old alpha is dropped: a source alpha of
    // 0.25 writes 0.25 * (1 - 0.25) = 0.1875. The opaque case replaces colour and alpha with the
    // source.
    if (blend)
        pass->setSeparateSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA,
                                       SBF_ZERO);
    else
        pass->setSceneBlending(SBF_ONE, SBF_ZERO);
}

const char* const fontTextureName = "ImguiFontTex";
const char* const materialName = "imgui/material";
// The one group for which readFontFile falls back to files; an unknown font of another group
// raises an exception.
const char* const editorGroup = "Editor";

void logLine(const String& line)
{
    // Without a log manager the line is dropped, so callers need no check of their own.
    if (LogManager* log = LogManager::getSingletonPtr())
        log->logMessage(line);
}

bool readFile(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // assign replaces whatever an earlier candidate left in the buffer.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // An empty file counts as a failure, so the caller's search goes on to the next candidate.
    return !bytes.empty();
}

bool groupExists(const String& group)
{
    // Asked before resourceExists, which raises an exception for a group that does not exist.
    const StringVector groups = ResourceGroupManager::getSingleton().getResourceGroups();
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The primary window's scissor box in GL's bottom-up rows.
Rect windowScissor(const Rect& rect, long height)
{
    // In a window 600 high, a rectangle from top 10 to bottom 110 becomes 490 to 590. The result's
    // top is thus its lowest GL row, the corner that glScissor expects, and its height stays 100.
    return Rect(rect.left, height - rect.bottom, rect.right, height - rect.top);
}

// Clears the rectangles of the bound window to `colour` and the far depth, as the viewport's own clear would, and
// leaves every GL state it touched as it was, so that OGRE's cache of them stays true.
void clearRectangles(const std::vector<Rect>& rects, long height, const ColourValue& colour)
{
    GLfloat oldColour[4];
    GLboolean oldColourMask[4];
    GLboolean oldDepthMask = GL_TRUE;
    GLdouble oldDepth = 1.0;
    GLint oldBox[4];
    // Everything changed below is read first. These calls bypass OGRE, which would otherwise go on
    // skipping state changes on the strength of values that no longer hold.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColour);
    glGetBooleanv(GL_COLOR_WRITEMASK, oldColourMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &oldDepth);
    glGetIntegerv(GL_SCISSOR_BOX, oldBox);
    const GLboolean oldScissor = glIsEnabled(GL_SCISSOR_TEST);
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    // glClear obeys the write masks, so a mask left closed by the last pass would keep old colours
    // or depths in the rectangles.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    // glClear ignores the GL viewport but obeys the scissor box, which is what confines it to one
    // rectangle at a time.
    glEnable(GL_SCISSOR_TEST);
    for (const Rect& rect : rects)
    {
        const Rect box = windowScissor(rect, height);
        glScissor(GLint(box.left), GLint(box.top), GLsizei(box.width()), GLsizei(box.height()));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The box is put back even when the test was off, since it is a state of its own.
    glScissor(oldBox[0], oldBox[1], oldBox[2], oldBox[3]);
    if (!oldScissor)
        glDisable(GL_SCISSOR_TEST);
    glClearDepth(oldDepth);
    glDepthMask(oldDepthMask);
    glColorMask(oldColourMask[0], oldColourMask[1], oldColourMask[2], oldColourMask[3]);
    glClearColor(oldColour[0], oldColour[1], oldColour[2], oldColour[3]);
}

void setGrey(ImGuiStyle& style, ImGuiCol colour, float value, float alpha)
{
    style.Colors[colour] = ImVec4(value, value, value, alpha);
}
}

// Leaves mContext null; createSingleton or init creates the context. The search folders end in a
// slash because readFontFile appends the bare file name to them.
ImguiManager::ImguiManager()
    : fontSearchFolders{"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/", "/usr/share/fonts/truetype/dejavu/"},
      fallbackFontFiles{"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}
{
}

ImguiManager::~ImguiManager()
{
    if (mContext)
        ImGui::DestroyContext(mContext);
    mContext = nullptr;
    // The scene manager may have been destroyed before the manager; only a live one is touched.
    Root* root = Root::getSingletonPtr();
    // The order of the tests matters: getSceneManager raises for an unknown name, so
    // hasSceneManager goes first. The pointer comparison then rules out another scene manager that
    // was created later under the same name.
    if (mSceneMgr && root && root->hasSceneManager(mSceneMgrName) && root->getSceneManager(mSceneMgrName) == mSceneMgr)
        mSceneMgr->removeRenderQueueListener(this);
    mSceneMgr = nullptr;
    mTexUnit = nullptr;
    mFontTex.reset();
}

void ImguiManager::createSingleton()
{
    if (msSingleton)
        return;
    // Our headers and the linked ImGui must agree on version and structure layout.
    IMGUI_CHECKVERSION();
    // The Singleton base stores the new object in msSingleton, so the local pointer is needed just
    // to attach the context.
    ImguiManager* manager = new ImguiManager();
    manager->mContext = ImGui::CreateContext();
}

ImguiManager* ImguiManager::getSingletonPtr()
{
    // A call after the manager was deleted creates a fresh one, on which init has not run yet.
    createSingleton();
    return msSingleton;
}

ImguiManager& ImguiManager::getSingleton()
{
    return *getSingletonPtr();
}

void ImguiManager::init(SceneManager* sceneManager)
{
    // With a null scene manager no listener is added and renderQueueEnded draws nothing, but
    // style, font texture and material are still set up.
    mSceneMgr = sceneManager;
    if (mSceneMgr)
    {
        // Kept because the destructor must look the scene manager up by name before it may touch
        // the pointer.
        mSceneMgrName = mSceneMgr->getName();
        mSceneMgr->addRenderQueueListener(this);
        // OGRE announces only queue groups that exist; the overlay queue must be announced even when empty.
        mSceneMgr->getRenderQueue()->getQueueGroup(RENDER_QUEUE_OVERLAY);
    }

    // Covers a manager that was constructed directly rather than through createSingleton.
    if (!mContext)
        mContext = ImGui::CreateContext();
    ImGui::SetCurrentContext(mContext);
    ImGuiIO& io = ImGui::GetIO();
    // ImGui 1.86 has no docking flag; the docking layout is Libraries/Docking's.
    io.ConfigWindowsMoveFromTitleBarOnly = true;

    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.ColorButtonPosition = ImGuiDir_Left;
    style.IndentSpacing = 15.0f;
    style.FrameRounding = 4.0f;
    style.GrabRounding = 3.0f;
    // The last two arguments are grey level and alpha, so windows are a dark 0.16 grey and let 6 %
    // of what lies behind show through.
    setGrey(style, ImGuiCol_WindowBg, 0.16f, 0.94f);
    setGrey(style, ImGuiCol_ChildBg, 0.14f, 0.00f);
    setGrey(style, ImGuiCol_PopupBg, 0.10f, 0.94f);
    setGrey(style, ImGuiCol_Border, 0.22f, 1.00f);
    setGrey(style, ImGuiCol_BorderShadow, 0.11f, 0.00f);
    setGrey(style, ImGuiCol_FrameBg, 0.10f, 0.54f);
    setGrey(style, ImGuiCol_FrameBgHovered, 0.32f, 0.40f);
    setGrey(style, ImGuiCol_FrameBgActive, 0.27f, 0.67f);
    setGrey(style, ImGuiCol_TitleBg, 0.15f, 1.00f);
    setGrey(style, ImGuiCol_TitleBgActive, 0.14f, 1.00f);
    setGrey(style, ImGuiCol_TitleBgCollapsed, 0.12f, 1.00f);
    setGrey(style, ImGuiCol_ScrollbarBg, 0.08f, 0.23f);
    setGrey(style, ImGuiCol_CheckMark, 0.60f, 1.00f);
    setGrey(style, ImGuiCol_SliderGrab, 0.33f, 1.00f);
    setGrey(style, ImGuiCol_SliderGrabActive, 0.45f, 1.00f);
    setGrey(style, ImGuiCol_Button, 0.42f, 0.47f);
    setGrey(style, ImGuiCol_ButtonHovered, 0.40f, 1.00f);
    setGrey(style, ImGuiCol_ButtonActive, 0.49f, 1.00f);
    setGrey(style, ImGuiCol_Header, 0.36f, 0.31f);
    setGrey(style, ImGuiCol_HeaderHovered, 0.44f, 0.80f);
    setGrey(style, ImGuiCol_HeaderActive, 0.64f, 1.00f);
    setGrey(style, ImGuiCol_Separator, 0.30f, 0.50f);
    setGrey(style, ImGuiCol_SeparatorHovered, 0.46f, 0.78f);
    setGrey(style, ImGuiCol_SeparatorActive, 0.45f, 1.00f);
    // Alpha 0 in all three states makes the resize grip invisible.
    setGrey(style, ImGuiCol_ResizeGrip, 0.00f, 0.00f);
    setGrey(style, ImGuiCol_ResizeGripHovered, 0.00f, 0.00f);
    setGrey(style, ImGuiCol_ResizeGripActive, 0.00f, 0.00f);
    setGrey(style, ImGuiCol_Tab, 0.26f, 0.86f);
    setGrey(style, ImGuiCol_TabHovered, 0.40f, 0.80f);
    setGrey(style, ImGuiCol_TabActive, 0.35f, 1.00f);
    setGrey(style, ImGuiCol_TabUnfocused, 0.19f, 0.94f);
    setGrey(style, ImGuiCol_TabUnfocusedActive, 0.31f, 0.94f);
    // DockingPreview (0.84, 0.70) has no slot in ImGui 1.86.
    setGrey(style, ImGuiCol_TextSelectedBg, 0.72f, 0.35f);
    setGrey(style, ImGuiCol_NavHighlight, 0.60f, 1.00f);

    // The texture comes first, since createMaterial binds mFontTex to its texture unit.
    createFontTexture();
    createMaterial();
}

void ImguiManager::newFrame(float frameTime, const Rect& windowRect)
{
    // Allows renderQueueEnded to draw once more; it sets the flag again when it takes the frame.
    mFrameDrawn = false;
    ImGui::SetCurrentContext(mContext);
    // A frame that no primary viewport rendered is closed here, so ImGui's begin/end pairing holds.
    if (mContext->WithinFrameScope)
        ImGui::EndFrame();

    ImGuiIO& io = ImGui::GetIO();
    // ImGui refuses a zero frame time after its first frame; OGRE's timer can report one.
    io.DeltaTime = frameTime > 0.0f ? frameTime : 1.0e-6f;
    io.KeyAlt = false;
    io.KeySuper = false;
    // Only the size of the window rectangle counts, not its position: 100..900 by 50..650 gives
    // 800 by 600.
    io.DisplaySize = ImVec2(float(windowRect.right - windowRect.left), float(windowRect.bottom - windowRect.top));
    ImGui::NewFrame();
}

Rect ImguiManager::clampClipRect(float left, float top, float right, float bottom, int viewportWidth,
                                 int viewportHeight)
{
    // The cast cuts towards zero before the clamp: with a limit of 800, -3.7 becomes 0, 120.9
    // becomes 120 and 950 becomes 800.
    const auto clampTo = [](float value, int limit) { return long(Math::Clamp<int>(int(value), 0, limit)); };
    return Rect(clampTo(left, viewportWidth), clampTo(top, viewportHeight), clampTo(right, viewportWidth),
                clampTo(bottom, viewportHeight));
}

bool ImguiManager::isPreparedFrame() const
{
    // Preparation lapses by itself: prepared at count 7, the frame stops matching once NewFrame
    // raises the count to 8. The initial -1 matches no frame, and the rendered count shows that
    // ImGui::Render has run for this one.
    return mContext && mPreparedFrame == mContext->FrameCount && mContext->FrameCountRendered == mContext->FrameCount;
}

void ImguiManager::prepareFrame()
{
    if (!mContext)
        return;
    ImGui::SetCurrentContext(mContext);
    // Nothing to end before the first newFrame.
    if (!mContext->WithinFrameScope && mContext->FrameCountEnded != mContext->FrameCount)
        return;
    ImGui::Render();
    mPreparedFrame = mContext->FrameCount;
    // The rectangles found below are not cleared yet; preRenderQueues sets the flag when it does
    // so.
    mPreparedCleared = false;
    if (!mPartialViewport)
        return;
    // Must follow Render, which fills the draw data. The callback supplies texture versions, so a
    // picture whose content changed is noticed even when its draw commands stayed the same.
    mDamage.update(*ImGui::GetDrawData(), mPartialViewport->getActualWidth(), mPartialViewport->getActualHeight(),
                   [this](ImTextureID id) { return textureState(id); });
}

ImguiDamage::TextureState ImguiManager::textureState(ImTextureID id) const
{
    ImguiDamage::TextureState state;
    if (!id)
    {
        // A rebuilt atlas is a new texture.
        state.version = mFontTex ? mFontTex->getHandle() : 0;
        return state;
    }
    const ResourceHandle handle = ResourceHandle(reinterpret_cast<uintptr_t>(id));
    const auto tracked = mTrackedTextures.find(handle);
    // Looked up before the usage flags, so a tracked render texture is judged by its reported
    // version and not treated as dynamic.
    if (tracked != mTrackedTextures.end())
    {
        state.version = tracked->second;
        return state;
    }
    TexturePtr texture = static_pointer_cast<Texture>(TextureManager::getSingleton().getByHandle(handle));
    // Rendering into a texture does not move its state count, so render targets are reported as
    // dynamic. So is a handle that no longer resolves to a texture.
    state.dynamic = !texture || (texture->getUsage() & (TU_RENDERTARGET | TU_DYNAMIC)) != 0;
    state.version = texture ? texture->getStateCount() : 0;
    return state;
}

void ImguiManager::setPartialRedraw(Viewport* viewport)
{
    // Setting the same viewport again must not invalidate the picture, or a caller doing so in
    // each frame would lose partial redraw.
    if (mPartialViewport == viewport)
        return;
    // The viewport given up gets its own clearing back, so it must still exist at this point.
    if (mPartialViewport)
        mPartialViewport->setClearEveryFrame(true, FBT_COLOUR | FBT_DEPTH);
    mPartialViewport = viewport;
    // The viewport's own clear would wipe the unchanged pixels that partial redraw relies on.
    if (mPartialViewport)
        mPartialViewport->setClearEveryFrame(false);
    mDamage.invalidate();
}

void ImguiManager::setTextureTracked(ResourceHandle texture, bool tracked)
{
    // emplace leaves an existing entry alone, so tracking a texture twice keeps its version.
    if (tracked)
        mTrackedTextures.emplace(texture, 0);
    else
        mTrackedTextures.erase(texture);
}

void ImguiManager::markTextureChanged(ResourceHandle texture)
{
    const auto tracked = mTrackedTextures.find(texture);
    // A change to an untracked texture is ignored.
    if (tracked != mTrackedTextures.end())
        ++tracked->second;
}

void ImguiManager::preRenderQueues()
{
    RenderSystem* renderSystem = mPartialViewport ? Root::getSingleton().getRenderSystem() : nullptr;
    // The listener hears of each viewport this scene manager renders, so render textures and other
    // windows are left alone here.
    if (!renderSystem || renderSystem->_getViewport() != mPartialViewport)
        return;
    const long width = mPartialViewport->getActualWidth();
    const long height = mPartialViewport->getActualHeight();
    if (engine.imguiEnabled && isPreparedFrame() && !mFrameDrawn && !mPreparedCleared && !mDamage.isFull())
    {
        // Tells renderQueueEnded that it may draw in part. It is set even when there are no
        // rectangles: then nothing is cleared and nothing is drawn, and the old picture stands.
        mPreparedCleared = true;
        clearRectangles(mDamage.getRectangles(), height, mPartialViewport->getBackgroundColour());
        return;
    }
    // A frame that was not prepared, or a second render of one, is drawn whole and shown by a swap.
    if (!engine.imguiEnabled || !isPreparedFrame() || mFrameDrawn)
        mDamage.invalidate();
    // The viewport no longer clears itself, so a whole redraw needs this clear of the full window,
    // also when ImGui is disabled.
    clearRectangles({Rect(0, 0, width, height)}, height, mPartialViewport->getBackgroundColour());
}

void ImguiManager::renderQueueEnded(uint8 queueGroupId, const String& invocation, bool&)
{
    if (!engine.imguiEnabled || queueGroupId != RENDER_QUEUE_OVERLAY)
        return;
    // Shadow passes run through the render queues too, and must not use up the frame's one draw.
    if (invocation == RenderQueueInvocation::RENDER_QUEUE_INVOCATION_SHADOWS)
        return;
    RenderSystem* renderSystem = Root::getSingleton().getRenderSystem();
    Viewport* viewport = renderSystem ? renderSystem->_getViewport() : nullptr;
    // Rendering into a texture ends the overlay queue as well; the ImGui frame is kept for the
    // primary window.
    if (!viewport || !viewport->getTarget() || !viewport->getTarget()->isPrimary())
        return;
    if (mFrameDrawn || !mContext || !mSceneMgr)
        return;
    // Nothing to draw before the first newFrame.
    if (!mContext->WithinFrameScope && mContext->FrameCountEnded != mContext->FrameCount)
        return;
    // Set before the draw data is looked at, so an empty frame counts as drawn too.
    mFrameDrawn = true;
    ImGui::SetCurrentContext(mContext);

    const ImGuiIO& io = ImGui::GetIO();
    const Real left = renderSystem->getHorizontalTexelOffset();
    const Real top = renderSystem->getVerticalTexelOffset();
    const Real right = left + io.DisplaySize.x;
    const Real bottom = top + io.DisplaySize.y;
    // Maps ImGui's pixels, with y pointing down, to clip space. For 800 by 600 and no texel
    // offset, x becomes 2x/800 - 1 and y becomes 1 - 2y/600, so (0, 0) lands at (-1, 1) and (800,
    // 600) at (1, -1).
    mRenderable.setWorldTransform(Matrix4(2.0f / (right - left), 0.0f, 0.0f, (left + right) / (left - right), 0.0f,
                                          -2.0f / (bottom - top), 0.0f, (top + bottom) / (bottom - top), 0.0f, 0.0f,
                                          -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));

    // Only a prepared frame whose changed rectangles were cleared is drawn in part.
    const bool partial = viewport == mPartialViewport && isPreparedFrame() && mPreparedCleared && !mDamage.isFull();
    // Without prepareFrame the frame is ended here. The partial flag was worked out before this
    // and is false in that case.
    if (!isPreparedFrame())
        ImGui::Render();
    const ImDrawData* drawData = ImGui::GetDrawData();
    if (!drawData || drawData->CmdListsCount == 0 || (partial && mDamage.getRectangles().empty()))
    {
        renderSystem->setScissorTest(false, Rect(0, 0, 800, 600));
        return;
    }
    const int viewportWidth = viewport->getActualWidth();
    const int viewportHeight = viewport->getActualHeight();
    // A whole redraw is treated as one region, so both cases share the loop below. The vector must
    // outlive the reference to it.
    const std::vector<Rect> whole{Rect(0, 0, viewportWidth, viewportHeight)};
    const std::vector<Rect>& regions = partial ? mDamage.getRectangles() : whole;
    Pass* pass = mRenderable.getMaterial()->getTechnique(0)->getPass(0);
    TextureUnitState* unit = pass->getTextureUnitState(0);
    TextureManager& textures = TextureManager::getSingleton();

    // All lists are uploaded once, before the loop; each draw then just selects its range of them.
    mRenderable.uploadLists(drawData->CmdLists, drawData->CmdListsCount);
    // The pass's texture and blending change only where consecutive commands differ.
    bool first = true;
    ResourceHandle boundTexture = 0;
    bool boundBlend = true;
    // ImGui's indices count from the start of their own list. If the first list has 100 vertices
    // and 150 indices, the second list's index 0 means vertex 100, and its indices start at 150.
    unsigned int firstVertex = 0;
    unsigned int firstIndex = 0;
    for (int list = 0; list < drawData->CmdListsCount; ++list)
    {
        const ImDrawList* drawList = drawData->CmdLists[list];
        unsigned int startIndex = 0;
        for (const ImDrawCmd& command : drawList->CmdBuffer)
        {
            // A command without indices draws nothing and moves no offset, so it can be passed
            // over.
            if (command.ElemCount == 0)
                continue;
            const Rect clip = clampClipRect(command.ClipRect.x, command.ClipRect.y, command.ClipRect.z,
                                            command.ClipRect.w, viewportWidth, viewportHeight);
            for (const Rect& region : regions)
            {
                // The overlap of clip and region: a clip from 100 to 300 and a region from 250 to
                // 400 give 250 to 300. A region from 350 to 400 gives left 350 and right 300,
                // which the next test skips as empty.
                const Rect scissor(std::max(clip.left, region.left), std::max(clip.top, region.top),
                                   std::min(clip.right, region.right), std::min(clip.bottom, region.bottom));
                if (partial && (scissor.right <= scissor.left || scissor.bottom <= scissor.top))
                    continue;
                // A command is drawn once for each region it touches, with the same indices; the
                // scissor box keeps each draw inside its region.
                mRenderable.selectRange(firstVertex, firstIndex + startIndex, command.ElemCount);
                const ResourceHandle handle = ResourceHandle(reinterpret_cast<uintptr_t>(command.TextureId));
                // The first draw must bind regardless: handle 0, the font atlas, equals the
                // starting value of boundTexture, while the pass may still hold the last frame's
                // texture.
                if (first || handle != boundTexture)
                {
                    if (command.TextureId)
                    {
                        TexturePtr texture = static_pointer_cast<Texture>(textures.getByHandle(handle));
                        if (texture)
                        {
                            unit->setTexture(texture);
                            unit->setTextureFiltering(TFO_TRILINEAR);
                        }
                    }
                    else
                    {
                        unit->setTexture(mFontTex);
                        unit->setTextureFiltering(TFO_NONE);
                    }
                    boundTexture = handle;
                }
                // The font atlas is blended in any case, because its alpha is the glyph coverage.
                const bool blend = !command.TextureId || !isTextureOpaque(handle);
                if (first || blend != boundBlend)
                    setBlending(pass, blend);
                boundBlend = blend;
                first = false;
                renderSystem->setScissorTest(true, partial ? scissor : clip);
                // The pass is used as it stands: no shadow pass is derived from it, and no lights
                // are iterated.
                mSceneMgr->_injectRenderWithPass(pass, &mRenderable, false, false, nullptr);
            }
            // Advances after all regions, since they share this command's indices.
            startIndex += command.ElemCount;
        }
        firstVertex += unsigned(drawList->VtxBuffer.Size);
        firstIndex += unsigned(drawList->IdxBuffer.Size);
    }
    // Left on, the last command's box would cut off whatever is rendered next.
    renderSystem->setScissorTest(false, Rect(0, 0, 800, 600));
}

bool ImguiManager::readFontFile(const String& name, const String& group, std::vector<char>& bytes, String& source)
{
    FontManager* fonts = FontManager::getSingletonPtr();
    FontPtr font = fonts ? fonts->getByName(name, group) : FontPtr();
    if (font)
    {
        if (font->getType() != FT_TRUETYPE)
            OGRE_EXCEPT(Exception::ERR_RT_ASSERTION_FAILED, "font must be of FT_TRUETYPE",
                        "Ogre::ImguiManager::addFont");
        DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(font->getSource(), font->getGroup());
        bytes.resize(stream->size());
        // The second resize trims the buffer to the bytes actually read, should the stream deliver
        // fewer than its stated size.
        bytes.resize(stream->read(bytes.data(), bytes.size()));
        source = font->getSource();
        return true;
    }
    if (group != editorGroup)
        OGRE_EXCEPT(Exception::ERR_RT_ASSERTION_FAILED, "font does not exist", "Ogre::ImguiManager::addFont");

    // The editor's own fonts are files of its folder, which come from Debian's font packages.
    ResourceGroupManager& groups = ResourceGroupManager::getSingleton();
    if (groupExists(group) && groups.resourceExists(group, name))
    {
        DataStreamPtr stream = groups.openResource(name, group);
        bytes.resize(stream->size());
        bytes.resize(stream->read(bytes.data(), bytes.size()));
        source = name;
        // An empty resource returns false without trying the system fonts, and addFont then takes
        // ImGui's default font.
        return !bytes.empty();
    }
    // "fonts/Some.ttf" becomes "Some.ttf". Without a separator find_last_of gives npos, and npos +
    // 1 wraps to 0, which keeps the whole name.
    const std::string fileName = name.substr(name.find_last_of("/\\") + 1);
    for (const std::string& folder : fontSearchFolders)
        if (readFile(folder + fileName, bytes))
        {
            source = folder + fileName;
            logLine("ImguiManager::addFont: '" + name + "' is not in group '" + group + "'; using " + source);
            return true;
        }
    // These files stand in for the wanted font whatever its name, so they come after the search by
    // file name.
    for (const std::string& file : fallbackFontFiles)
        if (readFile(file, bytes))
        {
            source = file;
            logLine("ImguiManager::addFont: '" + name + "' is not in group '" + group + "'; using " + source);
            return true;
        }
    logLine("ImguiManager::addFont: '" + name + "' is not in group '" + group +
            "' and no system font was found; using ImGui's default font");
    return false;
}

// Call it between ImGui frames: NewFrame locks the atlas until the frame ends, and ImGui asserts
// that it is unlocked when a font is added.
ImFont* ImguiManager::addFont(const String& name, const String& group, int size)
{
    ImGui::SetCurrentContext(mContext);
    std::vector<char> bytes;
    String source;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImFont* font = nullptr;
    if (readFontFile(name, group, bytes, source))
    {
        // The atlas owns the data and frees it with ImGui's allocator.
        void* data = IM_ALLOC(bytes.size());
        std::memcpy(data, bytes.data(), bytes.size());
        font =
            atlas->AddFontFromMemoryTTF(data, int(bytes.size()), float(size), nullptr, atlas->GetGlyphRangesCyrillic());
    }
    else
    {
        ImFontConfig config;
        // Without an explicit size ImGui would use its default of 13 pixels.
        config.SizePixels = float(size);
        font = atlas->AddFontDefault(&config);
    }
    createFontTexture();
    return font;
}

void ImguiManager::createFontTexture()
{
    ImGui::SetCurrentContext(mContext);
    TextureManager& textures = TextureManager::getSingleton();
    // The name must be free before createManual, which raises for a duplicate. The second branch
    // removes a texture that this manager does not hold, such as one left by an earlier manager.
    if (mFontTex)
        textures.remove(mFontTex);
    else if (textures.resourceExists(fontTextureName, "Assets"))
        textures.remove(fontTextureName, "Assets");
    mFontTex.reset();

    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    unsigned char* coverage = nullptr;
    int width = 0;
    int height = 0;
    // Builds the atlas if needed and returns a pointer into memory that the atlas owns. The build
    // also settles the flag for coloured glyphs, so that flag is read afterwards.
    atlas->GetTexDataAsAlpha8(&coverage, &width, &height);
    // The atlas is white with the coverage as alpha: luminance and alpha keep that picture at half the bytes of
    // RGBA (an alpha-only texture would turn the text black under OGRE's texture combiner). An atlas with coloured
    // glyphs keeps its colours. Point sampling reads no mipmaps, so none are made.
    const bool coloured = atlas->TexPixelsUseColors;
    const PixelFormat format = coloured ? PF_BYTE_RGBA : PF_BYTE_LA;
    unsigned char* colours = nullptr;
    if (coloured)
        atlas->GetTexDataAsRGBA32(&colours, &width, &height);
    mFontTex = textures.createManual(fontTextureName, "Assets", TEX_TYPE_2D, uint(width), uint(height), 0, format,
                                     TU_STATIC_WRITE_ONLY);
    const HardwarePixelBufferSharedPtr& buffer = mFontTex->getBuffer();
    const PixelBox& lock = buffer->lock(Box(0, 0, uint32(width), uint32(height)), HardwareBuffer::HBL_DISCARD);
    const size_t pixelBytes = PixelUtil::getNumElemBytes(format);
    for (int row = 0; row < height; ++row)
    {
        // rowPitch counts pixels and may exceed the width. With a pitch of 512 and 2 bytes per
        // pixel, row 3 starts at byte 3072.
        unsigned char* target = lock.data + size_t(row) * lock.rowPitch * pixelBytes;
        if (coloured)
        {
            std::memcpy(target, colours + size_t(row) * size_t(width) * 4, size_t(width) * 4);
            continue;
        }
        const unsigned char* source = coverage + size_t(row) * size_t(width);
        for (int column = 0; column < width; ++column)
        {
            // Luminance is full white and alpha the coverage, so a half-covered pixel of 128 is
            // stored as 255, 128.
            target[2 * column] = 255;
            target[2 * column + 1] = source[column];
        }
    }
    buffer->unlock();
    // The texture holds the atlas now; ImGui rebuilds its pixels when a font is added.
    atlas->ClearTexData();
    // The unit lets the old atlas go at once rather than at the next drawn frame.
    if (mTexUnit)
        mTexUnit->setTexture(mFontTex);
}

void ImguiManager::setTextureOpaque(ResourceHandle texture, bool opaque)
{
    if (opaque)
        mOpaqueTextures.insert(texture);
    else
        mOpaqueTextures.erase(texture);
}

void ImguiManager::createMaterial()
{
    MaterialManager& materials = MaterialManager::getSingleton();
    // Lets init run again: creating a material under a name already taken would raise an
    // exception.
    if (materials.resourceExists(materialName, RGN_INTERNAL))
        materials.remove(materialName, RGN_INTERNAL);
    MaterialPtr material = materials.create(materialName, RGN_INTERNAL);
    mRenderable.setMaterial(material);

    Pass* pass = material->getTechnique(0)->getPass(0);
    // ImGui's triangles have no dependable winding, so culling could drop some of them.
    pass->setCullingMode(CULL_NONE);
    // The order of the commands alone decides what lies on top; depths left by the scene must not
    // hide the interface.
    pass->setDepthFunction(CMPF_ALWAYS_PASS);
    pass->setLightingEnabled(false);
    pass->setVertexColourTracking(TVC_DIFFUSE);
    setBlending(pass, true);
    pass->setSeparateSceneBlendingOperation(SBO_ADD, SBO_ADD);

    // Replaces the pointer to the removed material's unit. Later font rebuilds update the texture
    // through it.
    mTexUnit = pass->createTextureUnitState();
    mTexUnit->setTexture(mFontTex);
    mTexUnit->setTextureFiltering(TFO_NONE);
    material->load();
}
}
