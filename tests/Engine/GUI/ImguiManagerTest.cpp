/*
 * Drives the ImGui manager against a real OGRE window and judges it by its state and by the pixels
 * in the back buffer. A drawing test creates the manager, opens an ImGui frame with newFrame,
 * issues ImGui calls and renders the window; the manager draws the frame when the overlay render
 * queue ends, after which isFrameDrawn turns true. Fonts are added between frames, since they
 * rebuild the atlas texture. The ImGui context, the engine's imguiEnabled flag and the manager
 * singleton are shared global state, which the base fixture resets after each test.
 */
#include "GuiTestWindow.h"

#include "Engine/GUI/ImguiManager.h"

#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>
#include <Overlay/OgreOverlaySystem.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

namespace
{
// Records every line that OGRE's log receives.
struct LogRecorder : Ogre::LogListener
{
    // Keeps the text alone, whatever its level. A recorder must be removed from the log before it
    // goes out of scope, because the log outlives it and would go on calling it.
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        lines.push_back(message);
    }
    bool contains(const std::string& text) const
    {
        // A partial match is enough, so the tests do not depend on the full wording of a log line.
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    std::vector<std::string> lines;
};

// The colour that ImGui's blending (source alpha, one minus source alpha) gives over an 8-bit destination.
int blend(float source, float alpha, int destination)
{
    // For example, 0.16 at alpha 0.94 over a destination of 64 gives (0.1504 + 0.0151) * 255,
    // which rounds to 42.
    return int(std::lround((source * alpha + destination / 255.0f * (1.0f - alpha)) * 255.0f));
}

// The ImGui window the drawing tests show; its rectangle in window pixels.
const int guiLeft = 40;
// The window covers 40 to 360 across and 40 to 240 down, which keeps it clear of the red square
// that starts at 420.
const int guiTop = 40;
const int guiWidth = 320;
const int guiHeight = 200;

void buildTestWindow(ImFont* textFont = nullptr)
{
    // Position and size apply to the next Begin, so they have to be set before it. The whole
    // function belongs between newFrame and the rendering of the window.
    ImGui::SetNextWindowPos(ImVec2(float(guiLeft), float(guiTop)));
    ImGui::SetNextWindowSize(ImVec2(float(guiWidth), float(guiHeight)));
    ImGui::Begin("Orvik ImGui through OGRE");
    ImGui::Text("Drawn by ImguiManager");
    if (textFont)
    {
        ImGui::PushFont(textFont);
        // The Cyrillic word needs a font that was loaded with those glyphs; addFont asks for that
        // range.
        ImGui::Text("Roboto Medium 15 px: Привет");
        ImGui::PopFont();
    }
    ImGui::Button("A button", ImVec2(160.0f, 40.0f));
    ImGui::End();
    // A pure red square outside the window shows the packed vertex colour's channel order.
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(420.0f, 40.0f), ImVec2(460.0f, 80.0f),
                                                  IM_COL32(255, 0, 0, 255));
}
}

// Adds nothing to the base fixture and just gives these tests a suite name of their own.
class ImguiManagerTest : public GuiTestWindow
{
};

TEST_F(ImguiManagerTest, getSingletonPtrCreatesOneManagerAndAnImGuiContext)
{
    // OGRE's base class merely reports the pointer, while the manager's own function of the same
    // name creates the object on first use. The test calls the base version first to prove that
    // nothing exists yet.
    EXPECT_EQ(Ogre::Singleton<Ogre::ImguiManager>::getSingletonPtr(), nullptr);
    Ogre::ImguiManager* manager = Ogre::ImguiManager::getSingletonPtr();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Ogre::ImguiManager::getSingletonPtr(), manager);
    // Creating again must keep the existing manager, or pointers that others hold would dangle.
    Ogre::ImguiManager::createSingleton();
    EXPECT_EQ(Ogre::ImguiManager::getSingletonPtr(), manager);
    EXPECT_NE(manager->getContext(), nullptr);
    // The scene manager arrives with init, which has not been called, whereas the context and the
    // buffer sizes exist from construction.
    EXPECT_EQ(manager->getSceneManager(), nullptr);
    EXPECT_FALSE(manager->isFrameDrawn());
    EXPECT_EQ(manager->getRenderable().getVertexBufferSize(), 5000);
    EXPECT_EQ(manager->getRenderable().getIndexBufferSize(), 10000);
}

TEST_F(ImguiManagerTest, aSecondManagerRaisesOgresSingletonException)
{
    Ogre::ImguiManager::createSingleton();
    try
    {
        // The OGRE singleton base throws in its constructor, so this object never comes into
        // being.
        Ogre::ImguiManager second;
        FAIL() << "a second manager was constructed";
    }
    catch (const Ogre::Exception& error)
    {
        EXPECT_EQ(error.getDescription(), "There can be only one singleton");
    }
    // The failed attempt must leave the first manager registered, because TearDown finds and
    // deletes it through this pointer.
    EXPECT_NE(Ogre::Singleton<Ogre::ImguiManager>::getSingletonPtr(), nullptr);
}

TEST_F(ImguiManagerTest, initBuildsTheFontTextureAndTheFixedFunctionMaterial)
{
    Ogre::ImguiManager* manager = createImgui();
    EXPECT_EQ(manager->getSceneManager(), sceneManager);

    const Ogre::TexturePtr& font = manager->getFontTexture();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getName(), "ImguiFontTex");
    EXPECT_EQ(font->getGroup(), "Assets");
    // White with the coverage as alpha, in two bytes a texel, without mipmaps (the unit samples points).
    EXPECT_EQ(font->getFormat(), Ogre::PF_BYTE_LA);
    EXPECT_EQ(font->getNumMipmaps(), 0u);
    EXPECT_EQ(font->getUsage() & Ogre::TU_AUTOMIPMAP, 0);
    // The texture holds the atlas: ImGui's own copies are gone, and the atlas still counts as built.
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Empty pixel pointers show that the memory was released, while IsBuilt shows that ImGui will
    // still accept the atlas for a new frame.
    EXPECT_EQ(atlas->TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas->TexPixelsRGBA32, nullptr);
    EXPECT_TRUE(atlas->IsBuilt());
    unsigned char* coverage = nullptr;
    int atlasWidth = 0;
    int atlasHeight = 0;
    // ImGui's pixels are gone, so this call builds them again from the same fonts, giving a
    // reference to compare with the texture.
    atlas->GetTexDataAsAlpha8(&coverage, &atlasWidth, &atlasHeight);
    ASSERT_EQ(int(font->getWidth()), atlasWidth);
    ASSERT_EQ(int(font->getHeight()), atlasHeight);
    std::vector<unsigned char> texels(size_t(atlasWidth) * size_t(atlasHeight) * 2);
    font->getBuffer()->blitToMemory(
        Ogre::PixelBox(Ogre::uint32(atlasWidth), Ogre::uint32(atlasHeight), 1, Ogre::PF_BYTE_LA, texels.data()));
    size_t wrong = 0;
    size_t covered = 0;
    for (size_t texel = 0; texel < size_t(atlasWidth) * size_t(atlasHeight); ++texel)
    {
        // A texel takes two bytes: texel 3 has its luminance at byte 6, which must be 255, and its
        // alpha at byte 7, which must equal the coverage.
        wrong += texels[2 * texel] != 255 || texels[2 * texel + 1] != coverage[texel];
        covered += coverage[texel] != 0;
    }
    EXPECT_EQ(wrong, 0u);
    // An atlas without any glyphs would also match itself, so a minimum of covered texels is
    // required.
    EXPECT_GT(covered, 1000u);
    // Without a font of its own the atlas holds ImGui's default font.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);

    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName("imgui/material", "OgreInternal");
    ASSERT_TRUE(material);
    EXPECT_EQ(manager->getRenderable().getMaterial(), material);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    // ImGui's shapes lie flat over the finished picture, so neither their winding nor the depth
    // buffer may hide them. With lighting off, colour comes from the vertices through the diffuse
    // tracking.
    EXPECT_EQ(pass->getCullingMode(), Ogre::CULL_NONE);
    EXPECT_EQ(pass->getDepthFunction(), Ogre::CMPF_ALWAYS_PASS);
    EXPECT_FALSE(pass->getLightingEnabled());
    EXPECT_EQ(pass->getVertexColourTracking(), Ogre::TVC_DIFFUSE);
    EXPECT_EQ(pass->getSourceBlendFactor(), Ogre::SBF_SOURCE_ALPHA);
    EXPECT_EQ(pass->getDestBlendFactor(), Ogre::SBF_ONE_MINUS_SOURCE_ALPHA);
    EXPECT_EQ(pass->getSourceBlendFactorAlpha(), Ogre::SBF_ONE_MINUS_SOURCE_ALPHA);
    EXPECT_EQ(pass->getDestBlendFactorAlpha(), Ogre::SBF_ZERO);
    EXPECT_FALSE(pass->hasVertexProgram());
    EXPECT_FALSE(pass->hasFragmentProgram());
    ASSERT_EQ(pass->getNumTextureUnitStates(), 1u);
    // The manager must hand out the very unit that the pass draws with, because a rebuilt atlas is
    // swapped in through it.
    EXPECT_EQ(pass->getTextureUnitState(0), manager->getTextureUnit());
    EXPECT_EQ(pass->getTextureUnitState(0)->_getTexturePtr(), font);
    // Filtering "none": point sampling, no mipmaps.
    EXPECT_EQ(pass->getTextureUnitState(0)->getTextureFiltering(Ogre::FT_MIN), Ogre::FO_POINT);
    EXPECT_EQ(pass->getTextureUnitState(0)->getTextureFiltering(Ogre::FT_MAG), Ogre::FO_POINT);
    EXPECT_EQ(pass->getTextureUnitState(0)->getTextureFiltering(Ogre::FT_MIP), Ogre::FO_NONE);
    EXPECT_TRUE(material->isLoaded());
}

TEST_F(ImguiManagerTest, initSetsTheEditorStyle)
{
    createImgui();
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.WindowRounding, 0.0f);
    EXPECT_EQ(style.ColorButtonPosition, ImGuiDir_Left);
    EXPECT_EQ(style.IndentSpacing, 15.0f);
    EXPECT_EQ(style.FrameRounding, 4.0f);
    EXPECT_EQ(style.GrabRounding, 3.0f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].x, 0.16f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].z, 0.16f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_WindowBg].w, 0.94f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_Button].y, 0.42f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_Button].w, 0.47f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ResizeGrip].w, 0.0f);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_NavHighlight].x, 0.60f);
    EXPECT_TRUE(ImGui::GetIO().ConfigWindowsMoveFromTitleBarOnly);
    // A colour the table leaves alone keeps ImGui's dark default.
    ImGuiStyle dark;
    // Fills the local style and leaves the context's style, which is under test, alone.
    ImGui::StyleColorsDark(&dark);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_Text].x, dark.Colors[ImGuiCol_Text].x);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_PlotHistogram].x, dark.Colors[ImGuiCol_PlotHistogram].x);
}

TEST_F(ImguiManagerTest, newFrameSetsDeltaTimeAndDisplaySizeFromTheRectangle)
{
    Ogre::ImguiManager* manager = createImgui();
    // Both keys are set beforehand, so the checks below prove that newFrame clears them and not
    // merely that they started out false.
    ImGui::GetIO().KeyAlt = true;
    ImGui::GetIO().KeySuper = true;
    // The rectangle does not start at 0, which shows that the display size is a difference: 650 -
    // 10 = 640 and 500 - 20 = 480.
    manager->newFrame(0.25f, Ogre::Rect(10, 20, 650, 500));
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_FLOAT_EQ(io.DeltaTime, 0.25f);
    EXPECT_FLOAT_EQ(io.DisplaySize.x, 640.0f);
    EXPECT_FLOAT_EQ(io.DisplaySize.y, 480.0f);
    EXPECT_FALSE(io.KeyAlt);
    EXPECT_FALSE(io.KeySuper);
    // ImGui keeps this flag set from NewFrame until the frame is ended, so the caller may start
    // building windows at once.
    EXPECT_TRUE(manager->getContext()->WithinFrameScope);
    EXPECT_FALSE(manager->isFrameDrawn());

    // A frame that no window rendered is closed by the next newFrame; a zero frame time stays positive for ImGui.
    manager->newFrame(0.0f, Ogre::Rect(0, 0, 320, 200));
    // ImGui asserts on a frame time that is not positive, so 0 has to be replaced by a tiny value
    // that does not visibly advance any animation.
    EXPECT_GT(io.DeltaTime, 0.0f);
    EXPECT_LT(io.DeltaTime, 0.001f);
    EXPECT_FLOAT_EQ(io.DisplaySize.x, 320.0f);
    EXPECT_FLOAT_EQ(io.DisplaySize.y, 200.0f);
    // The count went up once for each newFrame, so closing the abandoned frame did not start
    // another one.
    EXPECT_EQ(ImGui::GetFrameCount(), 2);
}

TEST_F(ImguiManagerTest, aWindowWithAButtonIsDrawnIntoTheRenderWindow)
{
    Ogre::ImguiManager* manager = createImgui();
    // ImGui locks its font atlas while a frame is open, so the font has to be added before the
    // first newFrame.
    ImFont* roboto = manager->addFont("Fonts/Roboto-Medium.ttf", "Editor", 15);
    // ImGui focuses a new window over its first frames; the third shows the settled look.
    std::vector<uint8_t> pixels;
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
        buildTestWindow(roboto);
        renderWindowOnce();
        EXPECT_TRUE(manager->isFrameDrawn());
        // Reading after each frame leaves the picture of the last one in pixels for the checks
        // below.
        pixels = readPixels();
    }
    const std::string screenshot = "EngineGUI_ImguiWindow.png";
    savePng(pixels, screenshot);
    std::cout << "screenshot: " << screenshot << " (in the test's working folder)\n";

    // Outside the ImGui window the viewport's clear colour is untouched.
    EXPECT_TRUE(isBackground(pixels, 10, 10));
    EXPECT_TRUE(isBackground(pixels, width - 10, height - 10));
    // The point (365, 140) is 5 pixels to the right of the window at half its height.
    EXPECT_TRUE(isBackground(pixels, guiLeft + guiWidth + 5, guiTop + guiHeight / 2));
    // The strip below the window starts 2 pixels under its edge, at y = 242, and has to be empty
    // over the full width.
    EXPECT_EQ(countNonBackground(pixels, 0, guiTop + guiHeight + 2, width, height), 0);
    // Inside it nothing is the clear colour.
    EXPECT_EQ(countNonBackground(pixels, guiLeft + 1, guiTop + 1, guiLeft + guiWidth - 1, guiTop + guiHeight - 1),
              (guiWidth - 2) * (guiHeight - 2));

    // The body is the style's window colour blended over the clear colour.
    const uint8_t* body = pixelAt(pixels, guiLeft + 20, guiTop + guiHeight - 20);
    int bodyColour[3];
    for (int c = 0; c < 3; ++c)
    {
        // Over a background of about (64, 128, 191) this gives roughly (42, 46, 50). The result is
        // kept because the button is blended over the body and not over the background.
        bodyColour[c] = blend(0.16f, 0.94f, backgroundByte(c));
        EXPECT_NEAR(body[c], bodyColour[c], 2) << "channel " << c;
    }
    // The title bar is opaque grey (TitleBgActive 0.14 or TitleBg 0.15).
    const uint8_t* title = pixelAt(pixels, guiLeft + guiWidth - 10, guiTop + 5);
    EXPECT_EQ(title[0], title[1]);
    EXPECT_EQ(title[1], title[2]);
    // 0.14 * 255 is about 36 and 0.15 * 255 about 38, so a tolerance of 3 round 37 accepts the
    // focused and the unfocused title colour.
    EXPECT_NEAR(title[0], 37, 3);
    // The button's left part (no label there) is the button colour over the body.
    const uint8_t* button = pixelAt(pixels, guiLeft + 14, guiTop + 80);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(button[c], blend(0.42f, 0.47f, bodyColour[c]), 3) << "channel " << c;
    // The title and the labels are white glyphs from the font atlas.
    int white = 0;
    // Glyph edges are blended with what lies below, so a pixel counts as white from 201 upwards in
    // all three channels.
    for (int y = guiTop; y < guiTop + guiHeight; ++y)
        for (int x = guiLeft; x < guiLeft + guiWidth; ++x)
        {
            const uint8_t* p = pixelAt(pixels, x, y);
            white += (p[0] > 200 && p[1] > 200 && p[2] > 200) ? 1 : 0;
        }
    EXPECT_GT(white, 50);
    // The packed vertex colour keeps its channel order: red stays red.
    const uint8_t* red = pixelAt(pixels, 440, 60);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
}

TEST_F(ImguiManagerTest, nothingIsDrawnWhileImguiIsDisabled)
{
    Ogre::ImguiManager* manager = createImgui();
    manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
    buildTestWindow();
    // The flag is cleared after the frame has been built, so rendering alone has to respect it.
    engine.imguiEnabled = false;
    renderWindowOnce();
    EXPECT_FALSE(manager->isFrameDrawn());
    EXPECT_EQ(countNonBackground(readPixels(), 0, 0, width, height), 0);

    engine.imguiEnabled = true;
    // No newFrame comes in between: the frame that was held back is still pending and is drawn
    // now.
    renderWindowOnce();
    EXPECT_TRUE(manager->isFrameDrawn());
    // The window has 320 * 200 = 64000 pixels and the red square adds 40 * 40 = 1600, so the count
    // passes this limit only when both are drawn.
    EXPECT_GT(countNonBackground(readPixels(), 0, 0, width, height), guiWidth * guiHeight);
}

TEST_F(ImguiManagerTest, anImGuiFrameIsDrawnOnceEvenWhenQueue100EndsAgain)
{
    Ogre::ImguiManager* manager = createImgui();
    manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
    buildTestWindow();
    renderWindowOnce();
    EXPECT_TRUE(manager->isFrameDrawn());
    EXPECT_GT(countNonBackground(readPixels(), 0, 0, width, height), 0);
    // The same frame is not drawn a second time, and as the viewport clears itself on each update,
    // just the background is left.
    renderWindowOnce();
    EXPECT_EQ(countNonBackground(readPixels(), 0, 0, width, height), 0);
    // The next ImGui frame is drawn again.
    manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
    // Opening a frame resets the flag, which is what allows the next drawing.
    EXPECT_FALSE(manager->isFrameDrawn());
    buildTestWindow();
    renderWindowOnce();
    EXPECT_GT(countNonBackground(readPixels(), 0, 0, width, height), 0);
}

TEST_F(ImguiManagerTest, aRenderTextureNeverReceivesImGui)
{
    Ogre::ImguiManager* manager = createImgui();
    Ogre::TexturePtr target = Ogre::TextureManager::getSingleton().createManual(
        "SceneViewTarget", "Assets", Ogre::TEX_TYPE_2D, 256, 256, 0, Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
    Ogre::RenderTexture* texture = target->getBuffer()->getRenderTarget();
    // The texture is then rendered by the explicit update below and not along with other targets.
    texture->setAutoUpdated(false);
    Ogre::Viewport* sceneView = texture->addViewport(camera);
    sceneView->setBackgroundColour(Ogre::ColourValue(0.0f, 1.0f, 0.0f, 1.0f));
    sceneView->setOverlaysEnabled(false);

    // The frame and its window are sized to the texture, so if ImGui were drawn into it, hardly
    // any pixel would stay green.
    manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, 256, 256));
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(256.0f, 256.0f));
    ImGui::Begin("Covers the whole texture");
    ImGui::End();
    texture->update(false);
    EXPECT_FALSE(manager->isFrameDrawn());

    std::vector<uint8_t> pixels(256 * 256 * 4);
    Ogre::PixelBox box(256, 256, 1, Ogre::PF_BYTE_RGBA, pixels.data());
    texture->copyContentsToMemory(Ogre::Box(0, 0, 256, 256), box, Ogre::RenderTarget::FB_AUTO);
    int green = 0;
    // The clear colour (0, 1, 0) is stored as the bytes 0, 255, 0. All 65536 pixels must still
    // hold exactly that.
    for (size_t i = 0; i < pixels.size(); i += 4)
        green += (pixels[i] == 0 && pixels[i + 1] == 255 && pixels[i + 2] == 0) ? 1 : 0;
    EXPECT_EQ(green, 256 * 256);

    // The primary window still gets the frame afterwards.
    renderWindowOnce();
    EXPECT_TRUE(manager->isFrameDrawn());
    // This viewport uses the fixture's camera, so it is removed here, before TearDown destroys the
    // scene manager that owns the camera.
    texture->removeAllViewports();
    Ogre::TextureManager::getSingleton().remove(target);
}

TEST_F(ImguiManagerTest, theShadowInvocationAndOtherQueuesDrawNothing)
{
    Ogre::ImguiManager* manager = createImgui();
    renderWindowOnce(); // makes the window's viewport the render system's current one
    manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
    buildTestWindow();
    bool repeat = false;
    // The listener is called by hand so that one condition at a time can be wrong: first the right
    // queue with the shadow invocation, then the queue just before the overlay one.
    manager->renderQueueEnded(Ogre::RENDER_QUEUE_OVERLAY, "SHADOWS", repeat);
    EXPECT_FALSE(manager->isFrameDrawn());
    manager->renderQueueEnded(Ogre::RENDER_QUEUE_OVERLAY - 1, "", repeat);
    EXPECT_FALSE(manager->isFrameDrawn());
    // Setting this flag would tell OGRE to render the queue again, so the manager has to leave it
    // as it was.
    EXPECT_FALSE(repeat);
}

TEST_F(ImguiManagerTest, aFrameWithoutDrawListsDrawsNothing)
{
    Ogre::ImguiManager* manager = createImgui();
    manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
    renderWindowOnce();
    // An empty frame still counts as drawn, so a caller waiting for this flag is not held up by an
    // interface that shows nothing.
    EXPECT_TRUE(manager->isFrameDrawn());
    EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 0);
    EXPECT_EQ(countNonBackground(readPixels(), 0, 0, width, height), 0);
}

TEST_F(ImguiManagerTest, clipRectanglesAreClampedToTheViewport)
{
    // Corners outside the viewport are pulled to its edges: -10 becomes 0, and 5000 becomes 1280
    // across and 720 down. The second check shows that fractions are cut off and not rounded, so
    // 30.9 becomes 30.
    EXPECT_EQ(Ogre::ImguiManager::clampClipRect(-10.0f, -10.0f, 5000.0f, 5000.0f, 1280, 720),
              Ogre::Rect(0, 0, 1280, 720));
    EXPECT_EQ(Ogre::ImguiManager::clampClipRect(10.7f, 20.2f, 30.9f, 40.5f, 1280, 720), Ogre::Rect(10, 20, 30, 40));
}

TEST_F(ImguiManagerTest, vertexAndIndexBuffersAreRecreatedWheneverAFramesCountChanges)
{
    Ogre::ImguiManager* manager = createImgui();
    Ogre::ImGUIRenderable& renderable = manager->getRenderable();
    // Lists with room only: the upload copies their bytes whatever they are.
    const auto list = [](int vertices, int indices)
    {
        auto made = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        made->VtxBuffer.resize(vertices);
        // The indices are zeroed, while the vertices keep whatever the memory held. Nothing draws
        // these lists; just their counts and bytes matter.
        made->IdxBuffer.resize(indices, 0);
        return made;
    };
    const std::unique_ptr<ImDrawList> whole = list(1000, 300);
    const ImDrawList* one[] = {whole.get()};

    renderable.uploadLists(one, 1);
    // The binding object stays the same when its buffer is replaced, so it can be asked again
    // after later uploads.
    const Ogre::VertexBufferBinding* binding = renderable.renderOperation().vertexData->vertexBufferBinding;
    Ogre::HardwareVertexBufferSharedPtr first = binding->getBuffer(0);
    Ogre::HardwareIndexBufferSharedPtr firstIndices = renderable.renderOperation().indexData->indexBuffer;
    EXPECT_EQ(first->getNumVertices(), 1000u);
    // An ImGui vertex is 20 bytes: 8 for the position, 8 for the texture coordinates and 4 for the
    // colour.
    EXPECT_EQ(first->getVertexSize(), 20u);
    EXPECT_EQ(firstIndices->getNumIndexes(), 300u);
    EXPECT_EQ(firstIndices->getType(), Ogre::HardwareIndexBuffer::IT_16BIT);

    // Equal counts must reuse both buffers, which spares an allocation in frames of unchanged
    // size.
    renderable.uploadLists(one, 1);
    EXPECT_EQ(binding->getBuffer(0), first);
    EXPECT_EQ(renderable.renderOperation().indexData->indexBuffer, firstIndices);

    // Two lists of a frame share one buffer each, sized to their sum.
    const std::unique_ptr<ImDrawList> left = list(600, 150);
    const std::unique_ptr<ImDrawList> right = list(399, 147);
    const ImDrawList* two[] = {left.get(), right.get()};
    // 600 + 399 = 999 vertices and 150 + 147 = 297 indices. The total is just one vertex smaller
    // than before, so the old buffer would have had room, and yet a new one is expected.
    renderable.uploadLists(two, 2);
    Ogre::HardwareVertexBufferSharedPtr second = binding->getBuffer(0);
    // first still holds the old buffer, so its address cannot have been reused and a different
    // pointer proves a new object.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getNumVertices(), 999u);
    EXPECT_EQ(renderable.renderOperation().indexData->indexBuffer->getNumIndexes(), 297u);
    EXPECT_EQ(renderable.getVertexBufferSize(), 999);
    EXPECT_EQ(renderable.getIndexBufferSize(), 297);
    EXPECT_EQ(renderable.renderOperation().vertexData->vertexCount, 999u);
    // The second list's commands draw from its own first vertex to the end of the buffer.
    renderable.selectRange(600, 150, 147);
    EXPECT_EQ(renderable.renderOperation().vertexData->vertexStart, 600u);
    EXPECT_EQ(renderable.renderOperation().vertexData->vertexCount, 399u);
    EXPECT_EQ(renderable.renderOperation().indexData->indexStart, 150u);
    EXPECT_EQ(renderable.renderOperation().indexData->indexCount, 147u);

    // The layout is that of an ImGui vertex: position, uv, packed colour.
    const Ogre::VertexDeclaration* declaration = renderable.renderOperation().vertexData->vertexDeclaration;
    EXPECT_EQ(declaration->getVertexSize(0), 20u);
    EXPECT_EQ(declaration->findElementBySemantic(Ogre::VES_TEXTURE_COORDINATES)->getOffset(), 8u);
    EXPECT_EQ(declaration->findElementBySemantic(Ogre::VES_DIFFUSE)->getOffset(), 16u);
    // Identity view and projection keep the scene camera's matrices away from the interface, and
    // the last check keeps a camera in wireframe mode from turning it into lines.
    EXPECT_TRUE(renderable.getUseIdentityProjection());
    EXPECT_TRUE(renderable.getUseIdentityView());
    EXPECT_FALSE(renderable.getPolygonModeOverrideable());
}

TEST_F(ImguiManagerTest, anEditorFontMissingFromItsFolderComesFromTheSystemFonts)
{
    LogRecorder log;
    logManager->getDefaultLog()->addListener(&log);
    Ogre::ImguiManager* manager = createImgui();
    // Holding the first texture keeps its address taken, so the pointer comparison further down is
    // meaningful.
    Ogre::TexturePtr before = manager->getFontTexture();

    ImFont* large = manager->addFont("Fonts/Roboto-Medium.ttf", "Editor", 15);
    // The same file at another size has to become a font of its own and must not be answered with
    // the first one.
    ImFont* small = manager->addFont("Fonts/Roboto-Medium.ttf", "Editor", 13);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(large, small);
    EXPECT_FLOAT_EQ(large->FontSize, 15.0f);
    EXPECT_FLOAT_EQ(small->FontSize, 13.0f);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 3); // ImGui's default, then the two
    EXPECT_EQ(large->ConfigData->GlyphRanges, ImGui::GetIO().Fonts->GetGlyphRangesCyrillic());
    // The log entry naming the function and the file is what tells a user that a substitute font
    // was taken.
    EXPECT_TRUE(log.contains("ImguiManager::addFont"));
    EXPECT_TRUE(log.contains("Roboto-Medium.ttf"));

    // Each font rebuilt the atlas texture under the same name, removing the old one first.
    EXPECT_NE(manager->getFontTexture(), before);
    EXPECT_EQ(manager->getFontTexture()->getName(), "ImguiFontTex");
    EXPECT_EQ(Ogre::TextureManager::getSingleton().getByName("ImguiFontTex", "Assets"), manager->getFontTexture());
    // No earlier atlas texture is held any more (each held its atlas's pixels), and the new one draws.
    EXPECT_EQ(manager->getTextureUnit()->_getTexturePtr(), manager->getFontTexture());
    const std::weak_ptr<Ogre::Texture> first = before;
    // The test's own reference has to go first. If the weak pointer has not expired after that,
    // something else still holds the old texture.
    before.reset();
    EXPECT_TRUE(first.expired()) << first.use_count() << " references to the first atlas texture remain";
    manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
    buildTestWindow(large);
    renderWindowOnce();
    EXPECT_TRUE(manager->isFrameDrawn());
    // The recorder is a local object and the log lives until TearDown, so it must be unhooked
    // here.
    logManager->getDefaultLog()->removeListener(&log);
}

TEST_F(ImguiManagerTest, anEditorFontFromItsFolderIsReadFromTheEditorGroup)
{
    // The folder is added recursively, so a name with a subfolder such as dejavu/DejaVuSans.ttf is
    // found in the group.
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation("/usr/share/fonts/truetype", "FileSystem", "Editor",
                                                                   true);
    LogRecorder log;
    logManager->getDefaultLog()->addListener(&log);
    Ogre::ImguiManager* manager = createImgui();
    ImFont* font = manager->addFont("dejavu/DejaVuSans.ttf", "Editor", 16);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->FontSize, 16.0f);
    // The entry written when a substitute is used must be missing, which proves that the font came
    // from the group.
    EXPECT_FALSE(log.contains("ImguiManager::addFont"));
    logManager->getDefaultLog()->removeListener(&log);
}

TEST_F(ImguiManagerTest, withoutAnySystemFontImGuisDefaultFontStandsIn)
{
    LogRecorder log;
    logManager->getDefaultLog()->addListener(&log);
    Ogre::ImguiManager* manager = createImgui();
    // Both lists are replaced before addFont so that the system search fails on any machine,
    // whatever fonts are installed there.
    manager->fontSearchFolders = {"/nonexistent/"};
    manager->fallbackFontFiles = {"/nonexistent/Font.ttf"};
    ImFont* font = manager->addFont("Fonts/Roboto-Medium.ttf", "Editor", 15);
    ASSERT_NE(font, nullptr);
    // The built-in font also takes the requested size, so the layout keeps to 15 pixels.
    EXPECT_FLOAT_EQ(font->FontSize, 15.0f);
    EXPECT_NE(std::string(font->ConfigData->Name).find("ProggyClean"), std::string::npos);
    EXPECT_TRUE(log.contains("using ImGui's default font"));
    logManager->getDefaultLog()->removeListener(&log);
}

// Adds OGRE's overlay system to the window fixture, because it creates the font manager that these
// tests look fonts up in. It needs a living OGRE root, so it is created after the base SetUp. It
// is deleted in the hook that TearDown calls once the ImGui manager is gone and while the scene
// manager and the root still exist.
class ImguiManagerFontTest : public GuiTestWindow
{
protected:
    void SetUp() override
    {
        GuiTestWindow::SetUp();
        overlaySystem = new Ogre::OverlaySystem();
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation("/usr/share/fonts/truetype/dejavu", "FileSystem",
                                                                       "Assets");
    }
    void beforeSceneManagerDestroyed() override
    {
        delete overlaySystem;
        overlaySystem = nullptr;
    }
    Ogre::OverlaySystem* overlaySystem = nullptr;
};

TEST_F(ImguiManagerFontTest, aTrueTypeFontOfOgresFontManagerIsAdded)
{
    Ogre::FontPtr font = Ogre::FontManager::getSingleton().create("ScriptFont", "Assets");
    font->setType(Ogre::FT_TRUETYPE);
    font->setSource("DejaVuSans.ttf");
    Ogre::ImguiManager* manager = createImgui();
    // Here the name is that of a font resource and not of a file; the file comes from the source
    // set on that resource.
    ImFont* added = manager->addFont("ScriptFont", "Assets", 18);
    ASSERT_NE(added, nullptr);
    EXPECT_FLOAT_EQ(added->FontSize, 18.0f);
    // ImGui's default font and the added one.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 2);
    // The new font draws: a frame with it renders.
    manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
    ImGui::PushFont(added);
    ImGui::Begin("Script font");
    ImGui::Text("Text in DejaVu Sans");
    ImGui::End();
    ImGui::PopFont();
    renderWindowOnce();
    EXPECT_TRUE(manager->isFrameDrawn());
}

TEST_F(ImguiManagerFontTest, unknownAndNonTrueTypeFontsRaiseOgreExceptions)
{
    Ogre::FontPtr image = Ogre::FontManager::getSingleton().create("ImageFont", "Assets");
    image->setType(Ogre::FT_IMAGE);
    // The source is a valid TrueType file, so the declared type alone can cause the refusal.
    image->setSource("DejaVuSans.ttf");
    Ogre::ImguiManager* manager = createImgui();
    const int fontsBefore = ImGui::GetIO().Fonts->Fonts.Size;
    try
    {
        manager->addFont("NoSuchFont", "Assets", 18);
        FAIL() << "an unknown font was added";
    }
    catch (const Ogre::Exception& error)
    {
        // The exact exception type is checked as well, since callers may catch it separately from
        // other OGRE exceptions.
        EXPECT_NE(dynamic_cast<const Ogre::RuntimeAssertionException*>(&error), nullptr);
        EXPECT_EQ(error.getDescription(), "font does not exist");
        EXPECT_EQ(error.getSource(), "Ogre::ImguiManager::addFont");
    }
    try
    {
        manager->addFont("ImageFont", "Assets", 18);
        FAIL() << "an image font was added";
    }
    catch (const Ogre::Exception& error)
    {
        EXPECT_EQ(error.getDescription(), "font must be of FT_TRUETYPE");
    }
    // Both refusals must come before the atlas is touched, so the number of fonts is unchanged.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, fontsBefore);
}

// Frames redrawn in part give the pixels of frames drawn whole: what a moved translucent window left is cleared
// to the background again, what did not change is left alone.
TEST_F(ImguiManagerTest, framesRedrawnInPartGiveThePixelsOfWholeFrames)
{
    Ogre::ImguiManager* manager = createImgui();
    // From here on the manager clears just the damaged parts, so the viewport must stop clearing
    // itself, or the untouched parts would be lost.
    manager->setPartialRedraw(viewport);
    EXPECT_FALSE(viewport->getClearEveryFrame()) << "the manager clears the partly redrawn viewport itself";
    const auto drawFrame = [&](int x, int y)
    {
        manager->newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, width, height));
        ImGui::SetNextWindowPos(ImVec2(float(x), float(y)));
        ImGui::SetNextWindowSize(ImVec2(200.0f, 120.0f));
        ImGui::Begin("Moves");
        ImGui::Text("Translucent body");
        ImGui::End();
        // Runs after the last ImGui call, when the contents of the frame are final, and before the
        // window is rendered.
        manager->prepareFrame();
        // The update does not swap buffers, so the back buffer still holds the previous picture
        // that a partial redraw builds on.
        renderWindowOnce();
        return readPixels();
    };
    // A new window changes its look over its first frames, so these let it settle; otherwise the
    // unchanged step would report changes.
    for (int frame = 0; frame < 3; ++frame)
        drawFrame(40, 40);
    const struct
    {
        const char* name;
        int x, y;
        bool changes;
    } steps[] = {{"unchanged", 40, 40, false},
                 {"moved right and down", 90, 70, true},
                 {"unchanged again", 90, 70, false},
                 {"moved back", 40, 40, true}};
    for (const auto& step : steps)
    {
        const std::vector<uint8_t> partly = drawFrame(step.x, step.y);
        EXPECT_FALSE(manager->isFrameFull()) << step.name;
        EXPECT_EQ(step.changes, !manager->getRedrawnRectangles().empty()) << step.name;
        // Forgetting the picture forces the same frame to be drawn whole, which gives the
        // reference for the partial one. It also means that the next step starts from a complete
        // picture.
        manager->invalidatePicture();
        const std::vector<uint8_t> whole = drawFrame(step.x, step.y);
        EXPECT_TRUE(manager->isFrameFull()) << step.name;
        EXPECT_TRUE(partly == whole) << step.name << ": the frame redrawn in part differs from the whole one";
    }
    // The window's old place shows the background again, its new one the window.
    EXPECT_TRUE(isBackground(readPixels(), 270, 175));
    EXPECT_FALSE(isBackground(readPixels(), 60, 100));

    // Passing null ends the partial mode and must give the viewport its own clearing back.
    manager->setPartialRedraw(nullptr);
    EXPECT_TRUE(viewport->getClearEveryFrame());
}
