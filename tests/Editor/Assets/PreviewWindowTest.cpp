// The Preview window in the real editor, floating at 400 by 322 pixels: a material on its sphere, a model on the
// grid, a cubemap as the sky, textures fitted into the image area, a font's glyphs, a text file, and the camera
// driven with the mouse (orbit, pan, zoom, flying) and the "Scale" slider.
#include "Support/Editor/EditorSession.h"

#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/Services/Engine.h"
#include "Engine/Services/MaterialTemplates.h"

#include <OgreCamera.h>
#include <OgreCompositorManager.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreRenderTexture.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>
#include <OgreSubEntity.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>
#include <Overlay/OgreFontManager.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
const float WINDOW_X = 300, WINDOW_Y = 200, WINDOW_WIDTH = 400, WINDOW_HEIGHT = 322;

// A binary PPM of one colour.
std::string ppm(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i)
        bytes += {char(r), char(g), char(b)};
    return bytes;
}

std::string unlitMaterial(const std::string& name, const char* colour)
{
    return "material " + name + "\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tlighting off\n\t\t\ttexture_unit\n\t\t\t{\n"
           "\t\t\t\tcolour_op_ex source1 src_manual src_current " + colour + "\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

class PreviewWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.folder.writeFile("Project/Assets/Materials/Red.material", unlitMaterial("Materials/Red.material", "1 0 0"));
        editor.folder.writeFile("Project/Assets/Textures/square.ppm", ppm(1024, 1024, 200, 30, 30));
        editor.folder.writeFile("Project/Assets/Textures/wide.ppm", ppm(512, 256, 30, 200, 30));
        editor.folder.writeFile("Project/Assets/Textures/tall.ppm", ppm(256, 512, 30, 30, 200));
        editor.folder.writeFile("Project/Assets/notes.txt", "first line\r\nsecond line");
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        editor.folder.writeFile("Project/Assets/Fonts/DejaVuSans.ttf",
                                std::string(std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>()));
        for (const char* face : {"front", "back", "left", "right", "up", "down"})
            editor.folder.writeFile(std::string("Project/Assets/Sky/") + face + ".ppm", ppm(64, 64, 40, 90, 220));
        editor.folder.writeFile("Project/Assets/Sky.cubemap",
                                "cubemap Sky.cubemap\n{\n\ttexture_front Sky/front.ppm\n\ttexture_back Sky/back.ppm\n"
                                "\ttexture_left Sky/left.ppm\n\ttexture_right Sky/right.ppm\n\ttexture_up Sky/up.ppm\n"
                                "\ttexture_down Sky/down.ppm\n\tuv_type separateUV\n}\n");
        ASSERT_TRUE(editor.start());
        // Floating, at a size of its own, over everything else; once the first frame has read the saved layout.
        editor.turns(2);
        editor.window->layout->dock.undockWindow("Preview");
        editor.turns(1);
        ImGui::SetWindowPos("Preview", ImVec2(WINDOW_X, WINDOW_Y));
        ImGui::SetWindowSize("Preview", ImVec2(WINDOW_WIDTH, WINDOW_HEIGHT));
        ImGui::SetWindowFocus("Preview");
        editor.turns(3);
        }
    void TearDown() override { editor.stop(); }

    PreviewWindow& preview() { return *previewWindow; }
    Ogre::Vector3 cameraPosition() { return preview().cameraNode->_getDerivedPosition(); }
    int imageX(float fraction) { return int(WINDOW_X + WINDOW_WIDTH * fraction); }
    int imageY(float fraction) { return int(WINDOW_Y + PreviewWindow::HEADER_HEIGHT + 300 * fraction); }

    // The rectangle (window pixels) of what the Preview window drew with the texture; empty when nothing.
    PreviewWindow::ImageRect drawnRect(const Ogre::TexturePtr& texture)
    {
        ImGuiWindow* window = ImGui::FindWindowByName("Preview");
        PreviewWindow::ImageRect rect;
        if (!window)
            return rect;
        const ImDrawList& list = *window->DrawList;
        for (const ImDrawCmd& command : list.CmdBuffer)
        {
            if (command.TextureId != EditorIcons::textureId(texture) || command.ElemCount == 0)
                continue;
            ImVec2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
            for (unsigned i = 0; i < command.ElemCount; ++i)
            {
                const ImVec2 p = list.VtxBuffer[int(command.VtxOffset + list.IdxBuffer[int(command.IdxOffset + i)])].pos;
                low = ImVec2(std::min(low.x, p.x), std::min(low.y, p.y));
                high = ImVec2(std::max(high.x, p.x), std::max(high.y, p.y));
            }
            rect = {low.x - window->Pos.x, low.y - window->Pos.y, high.x - low.x, high.y - low.y};
        }
        return rect;
    }

    // "PreviewRTT" as RGBA floats at a point given as fractions of its size.
    Ogre::ColourValue renderedAt(float fx, float fy)
    {
        const Ogre::TexturePtr& texture = preview().renderTexture;
        const unsigned width = texture->getWidth(), height = texture->getHeight();
        Ogre::PixelBox pixels(width, height, 1, Ogre::PF_FLOAT32_RGBA);
        std::vector<float> data(width * height * 4);
        pixels.data = reinterpret_cast<unsigned char*>(data.data());
        texture->getBuffer()->blitToMemory(pixels);
        return pixels.getColourAt(size_t(fx * (width - 1)), size_t(fy * (height - 1)), 0);
    }

    // A drag with any button from one point of the screen to another, in steps, with the real pointer.
    void drag(Uint8 button, int fromX, int fromY, int toX, int toY, bool letGo = true)
    {
        editor.hover(fromX, fromY);
        editor.press(button, fromX, fromY);
        for (int step = 1; step <= 6; ++step)
        {
            const int x = fromX + (toX - fromX) * step / 6, y = fromY + (toY - fromY) * step / 6;
            SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
            editor.motion(x, y);
        }
        editor.turns(1);
        if (letGo)
        {
            editor.release(button, toX, toY);
            editor.turns(1);
        }
    }

    FBXScenePtr model(const char* name) { return FBXSceneManager::getSingleton().getByName(name, "Assets"); }

    EditorSession editor;
};
}

TEST_F(PreviewWindowTest, theRenderTextureFollowsTheImageAreaAndTheSceneIsItsOwn)
{
    EXPECT_EQ(preview().viewWidth, WINDOW_WIDTH);
    EXPECT_EQ(preview().viewHeight, WINDOW_HEIGHT - 22);
    ASSERT_TRUE(preview().renderTexture);
    EXPECT_EQ(preview().renderTexture->getName(), "PreviewRTT");
    EXPECT_EQ(preview().renderTexture->getGroup(), "OgreInternal");
    EXPECT_EQ(preview().renderTexture->getFormat(), Ogre::PF_FLOAT16_RGBA);
    EXPECT_EQ(preview().renderTexture->getWidth(), 400u);
    EXPECT_EQ(preview().renderTexture->getHeight(), 300u);
    EXPECT_NE(preview().getSceneManager(), engine.sceneManager);
    EXPECT_EQ(preview().getSceneManager()->getShadowTechnique(), Ogre::SHADOWTYPE_NONE);
    EXPECT_EQ(preview().camera->getName(), "PreviewCamera");
    EXPECT_FLOAT_EQ(preview().camera->getNearClipDistance(), 0.5f);
    EXPECT_FLOAT_EQ(preview().camera->getFarClipDistance(), 5500.0f);
    EXPECT_NEAR(preview().camera->getFOVy().valueDegrees(), 60.0f, 1e-3f);
    EXPECT_TRUE(cameraPosition().positionEquals(Ogre::Vector3(0, 10, 30), 1e-3f));
    EXPECT_TRUE(preview().camera->getDerivedDirection().directionEquals(-Ogre::Vector3(0, 10, 30).normalisedCopy(),
                                                                         Ogre::Degree(0.1f)));

    // One pixel taller: made again once, at the new size.
    ImGui::SetWindowSize("Preview", ImVec2(WINDOW_WIDTH, WINDOW_HEIGHT + 1));
    editor.turns(1);
    const Ogre::Texture* remade = preview().renderTexture.get();
    EXPECT_EQ(remade->getHeight(), 301u);
    editor.turns(3);
    EXPECT_EQ(preview().renderTexture.get(), remade) << "not made again while the size stays";

    // With nothing to show, or closed, the window's picture is not rendered; with a model shown, it is.
    Ogre::RenderTarget* target = preview().renderTexture->getBuffer()->getRenderTarget();
    EXPECT_FALSE(target->isActive());
    preview().previewMesh(model("Primitives/Cube.fbx"));
    editor.turns(1);
    EXPECT_TRUE(target->isActive());
    preview().visible = false;
    editor.turns(2);
    EXPECT_FALSE(target->isActive());
    preview().visible = true;
    editor.turns(1);
    EXPECT_TRUE(target->isActive());
}

TEST_F(PreviewWindowTest, aMaterialShowsOnTheSphereAfterAModelWithoutTheGridOrTheSlider)
{
    preview().previewMesh(model("Primitives/Teapot.fbx"));
    editor.turns(2);
    EXPECT_EQ(preview().state, PreviewWindow::Model);
    EXPECT_TRUE(preview().getSceneManager()->hasSceneNode("EditorGrid"));
    EXPECT_TRUE(preview().getSceneManager()->hasSceneNode("EditorGrid_2"));
    ASSERT_NE(preview().previewNode, nullptr);
    EXPECT_NE(drawnRect(preview().renderTexture).width, 0.0f);
    // The model covers the middle of the picture: hidden, the grid shows there instead.
    const Ogre::ColourValue shown = renderedAt(0.5f, 0.5f);
    preview().previewNode->setVisible(false);
    editor.turns(2);
    const Ogre::ColourValue hidden = renderedAt(0.5f, 0.5f);
    preview().previewNode->setVisible(true);
    editor.turns(2);
    EXPECT_GT(std::fabs(shown.r - hidden.r) + std::fabs(shown.g - hidden.g) + std::fabs(shown.b - hidden.b), 0.1f);
    editor.saveWindow(screenshotFolder() + "preview-model.png");

    const Ogre::MaterialPtr red = Ogre::MaterialManager::getSingleton().getByName("Materials/Red.material", "Assets");
    ASSERT_TRUE(red);
    preview().previewMaterial(red);
    editor.turns(2);
    EXPECT_EQ(preview().state, PreviewWindow::Material);
    EXPECT_FALSE(preview().getSceneManager()->hasSceneNode("EditorGrid"));
    EXPECT_EQ(preview().previewNode, nullptr) << "no Scale slider";
    EXPECT_TRUE(preview().getSceneManager()->hasLight("DirLight0"));
    const Ogre::ColourValue centre = renderedAt(0.5f, 0.5f);
    EXPECT_GT(centre.r, 0.9f);
    EXPECT_LT(centre.g + centre.b, 0.1f);
    const Ogre::ColourValue corner = renderedAt(0.02f, 0.02f);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.05f) << "the black background around the sphere";
    editor.saveWindow(screenshotFolder() + "preview-material.png");

    // The cubemap is the sky all round.
    CubemapPtr sky = CubemapManager::getSingleton().getByName("Sky.cubemap", "Assets");
    ASSERT_TRUE(sky);
    preview().previewCubemap(sky);
    editor.turns(2);
    EXPECT_EQ(preview().state, PreviewWindow::CubemapSky);
    EXPECT_TRUE(preview().getSceneManager()->isSkyBoxEnabled());
    const Ogre::ColourValue blue = renderedAt(0.5f, 0.5f);
    EXPECT_GT(blue.b, 0.5f);
    EXPECT_LT(blue.r, 0.3f);
    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists("Preview/CubemapMaterial", "Editor"));
    preview().clearPreview();
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists("Preview/CubemapMaterial", "Editor"));
    EXPECT_FALSE(preview().getSceneManager()->isSkyBoxEnabled());
}

TEST_F(PreviewWindowTest, texturesFitInsideTheAreaWithTheirAspectRatioAndTheirSizeBelow)
{
    const struct
    {
        const char* path;
        PreviewWindow::ImageRect expected;
        const char* sizeLabel;
    } textures[] = {
        {"Textures/square.ppm", {50, 22, 300, 300}, "1024x1024"},
        {"Textures/wide.ppm", {0, 22, 400, 200}, "512x256"},
        {"Textures/tall.ppm", {125, 22, 150, 300}, "256x512"},
    };
    for (const auto& texture : textures)
    {
        SCOPED_TRACE(texture.path);
        Ogre::TexturePtr image = Ogre::TextureManager::getSingleton().load(texture.path, "Assets");
        preview().previewTexture(image);
        editor.turns(2);
        EXPECT_EQ(preview().state, PreviewWindow::Texture);
        const PreviewWindow::ImageRect rect = drawnRect(image);
        EXPECT_FLOAT_EQ(rect.x, texture.expected.x);
        EXPECT_FLOAT_EQ(rect.y, texture.expected.y);
        EXPECT_FLOAT_EQ(rect.width, texture.expected.width);
        EXPECT_FLOAT_EQ(rect.height, texture.expected.height);
        EXPECT_EQ(preview().sizeLabel, texture.sizeLabel);
        EXPECT_EQ(preview().textureLabel, texture.path);
        if (texture.expected.width == 300)
            editor.saveWindow(screenshotFolder() + "preview-texture.png");
    }

    // Nothing to fit, whichever side is empty: no image and no division by zero.
    const struct
    {
        float textureWidth, textureHeight, areaWidth, areaHeight;
    } empty[] = {{0, 0, 400, 300}, {0, 256, 400, 300}, {1024, 1024, 0, 0}, {1024, 1024, 400, 0}};
    for (const auto& sizes : empty)
    {
        const PreviewWindow::ImageRect rect =
            PreviewWindow::fitTexture(sizes.textureWidth, sizes.textureHeight, sizes.areaWidth, sizes.areaHeight);
        EXPECT_EQ(rect.width, 0.0f);
        EXPECT_EQ(rect.height, 0.0f);
    }
    // The aspect ratio is kept as it is, not rounded to a whole factor.
    const PreviewWindow::ImageRect odd = PreviewWindow::fitTexture(300, 200, 400, 300);
    EXPECT_FLOAT_EQ(odd.width / odd.height, 1.5f);
}

TEST_F(PreviewWindowTest, aFontShowsItsGlyphTextureWithItsNameAndAnUnloadedFontChangesNothing)
{
    Ogre::FontPtr font = Ogre::FontManager::getSingleton().getByName("Fonts/DejaVuSans.ttf", "Assets");
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->isLoaded());
    preview().previewFont(font);
    editor.turns(2);
    EXPECT_EQ(preview().state, PreviewWindow::Font);
    ASSERT_TRUE(preview().shownTexture);
    const PreviewWindow::ImageRect rect = drawnRect(preview().shownTexture);
    EXPECT_GT(rect.width, 0.0f);
    EXPECT_EQ(preview().textureLabel, "Fonts/DejaVuSans.ttf");
    EXPECT_EQ(preview().sizeLabel, std::to_string(preview().shownTexture->getWidth()) + "x" +
                                       std::to_string(preview().shownTexture->getHeight()));

    Ogre::FontPtr unloaded = Ogre::FontManager::getSingleton().create("Fonts/Unloaded.ttf", "Assets");
    const Ogre::TexturePtr before = preview().shownTexture;
    preview().previewFont(unloaded);
    EXPECT_EQ(preview().state, PreviewWindow::Font);
    EXPECT_EQ(preview().shownTexture, before);
    Ogre::FontManager::getSingleton().remove(unloaded);
}

TEST_F(PreviewWindowTest, aTextFileShowsItsPathAndItsLines)
{
    preview().previewText("notes.txt");
    editor.turns(2);
    EXPECT_EQ(preview().state, PreviewWindow::Text);
    EXPECT_EQ(preview().textContent, "first line\nsecond line\n");
    EXPECT_EQ(preview().textPath, "notes.txt");
    bool textRegion = false;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        textRegion |= window->WasActive && std::string(window->Name).rfind("Preview/##PreviewTextVS", 0) == 0;
    EXPECT_TRUE(textRegion) << "the text is shown in its own region";
    EXPECT_EQ(drawnRect(preview().renderTexture).width, 0.0f) << "instead of the 3D view";
    editor.saveWindow(screenshotFolder() + "preview-text.png");

    // A file that cannot be read shows the empty scene.
    preview().previewText("missing.txt");
    editor.turns(1);
    EXPECT_EQ(preview().state, PreviewWindow::Text);
    EXPECT_TRUE(preview().textContent.empty());
    EXPECT_NE(drawnRect(preview().renderTexture).width, 0.0f);
}

TEST_F(PreviewWindowTest, dragsOrbitPanAndTheWheelZoomsButAMaterialOnlyOrbitsAndZooms)
{
    const Ogre::MaterialPtr red = Ogre::MaterialManager::getSingleton().getByName("Materials/Red.material", "Assets");
    preview().previewMaterial(red);
    editor.turns(1);

    // A left drag of 60 pixels to the right yaws the rotation centre by -0.3 × 0.03 × 60 radians.
    drag(SDL_BUTTON_LEFT, imageX(0.4f), imageY(0.5f), imageX(0.4f) + 60, imageY(0.5f));
    EXPECT_FALSE(preview().orbiting) << "ended with the release";
    EXPECT_NEAR(preview().rotationCenterNode->getOrientation().getYaw().valueRadians(), -0.54f, 0.01f);
    EXPECT_NEAR(cameraPosition().length(), std::sqrt(1000.0f), 1e-3f) << "an orbit keeps the distance";

    // The middle button pans nothing here; the wheel zooms 5 units along the centre's forward axis.
    drag(SDL_BUTTON_MIDDLE, imageX(0.5f), imageY(0.5f), imageX(0.5f), imageY(0.5f) + 50);
    EXPECT_TRUE(preview().rotationCenterNode->getPosition().positionEquals(Ogre::Vector3::ZERO));
    const Ogre::Vector3 before = cameraPosition();
    const Ogre::Vector3 forward = preview().rotationCenterNode->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
    editor.hover(imageX(0.5f), imageY(0.5f));
    editor.wheel(1);
    editor.turns(1);
    EXPECT_TRUE(cameraPosition().positionEquals(before + forward * 5, 1e-3f)) << cameraPosition();

    // A model pans: a middle drag of 50 pixels down lifts the centre by 0.2 × 50 along its up axis.
    preview().previewMesh(model("Primitives/Cube.fbx"));
    editor.turns(1);
    EXPECT_TRUE(cameraPosition().positionEquals(Ogre::Vector3(0, 10, 30), 1e-3f)) << "every preview starts afresh";
    drag(SDL_BUTTON_MIDDLE, imageX(0.5f), imageY(0.3f), imageX(0.5f), imageY(0.3f) + 50);
    EXPECT_FALSE(preview().panning);
    EXPECT_TRUE(preview().rotationCenterNode->getPosition().positionEquals(Ogre::Vector3(0, 10, 0), 1e-3f))
        << preview().rotationCenterNode->getPosition();

    // While a right drag orbits, W flies the camera forward by the editor camera's speed each frame.
    const Ogre::Vector3 start = preview().cameraNode->getPosition();
    drag(SDL_BUTTON_RIGHT, imageX(0.5f), imageY(0.3f), imageX(0.5f) + 1, imageY(0.3f), false);
    ASSERT_TRUE(preview().orbiting);
    editor.key(SDL_SCANCODE_W, true);
    editor.turns(2);
    editor.key(SDL_SCANCODE_W, false);
    editor.release(SDL_BUTTON_RIGHT, imageX(0.5f) + 1, imageY(0.3f));
    editor.turns(1);
    const Ogre::Vector3 flown = preview().cameraNode->getPosition() - start;
    EXPECT_GE(flown.length(), cameraNormalSpeed - 1e-3f);
    EXPECT_LT(flown.dotProduct(Ogre::Vector3(0, 10, 30)), 0.0f) << "towards what it looks at: " << flown;
}

TEST_F(PreviewWindowTest, theScaleSliderScalesTheModelEndsTheOrbitAndCarriesOver)
{
    preview().previewMesh(model("Primitives/Cube.fbx"));
    editor.turns(2);
    ASSERT_NE(preview().previewNode, nullptr);
    ImGuiWindow* window = ImGui::FindWindowByName("Preview");
    ASSERT_NE(window, nullptr);
    const ImGuiID slider = window->GetID("##preview_fbx_scale");
    const auto findSlider = [&](int& x, int& y) {
        for (y = int(WINDOW_Y + WINDOW_HEIGHT - 30); y < int(WINDOW_Y + WINDOW_HEIGHT); y += 3)
            for (x = int(WINDOW_X + 60); x < int(WINDOW_X + WINDOW_WIDTH); x += 20)
            {
                editor.hover(x, y);
                if (ImGui::GetCurrentContext()->HoveredId == slider)
                    return true;
            }
        return false;
    };
    int x = 0, y = 0;
    ASSERT_TRUE(findSlider(x, y)) << "the slider is drawn below the image";

    // Ctrl and a click on the slider let the scale be typed. (The display's keyboard state knows nothing of a
    // pushed Ctrl, so ImGui is told directly.)
    ImGui::GetIO().KeyCtrl = true;
    editor.hover(x, y);
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    ImGui::GetIO().KeyCtrl = false;
    EXPECT_FLOAT_EQ(preview().previewScale, 1.0f) << "the click alone changes nothing";
    // An orbit under way when the value changes ends. (ImGui keeps the slider from a pointer whose other button
    // is held, so the orbit is set as a held right drag leaves it.)
    preview().orbiting = true;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strncpy(text.text.text, "0.5", sizeof(text.text.text) - 1);
    SDL_PushEvent(&text);
    editor.turns(1);
    editor.key(SDL_SCANCODE_RETURN, true);
    editor.key(SDL_SCANCODE_RETURN, false);
    editor.turns(1);
    EXPECT_FLOAT_EQ(preview().previewScale, 0.5f);
    EXPECT_TRUE(preview().previewNode->getScale().positionEquals(Ogre::Vector3(0.5f)));
    EXPECT_FALSE(preview().orbiting);

    preview().previewMesh(model("Primitives/Teapot.fbx"));
    editor.turns(1);
    EXPECT_TRUE(preview().previewNode->getScale().positionEquals(Ogre::Vector3(0.5f))) << "the next model too";
}

// The deferred renderer's buffers (eight full-size targets per viewport) are made only for a picture that is shown,
// at its size, and kept while it stays: the preview gets them with its first rendered preview, and neither its
// start nor its resizing makes the scene view's again.
TEST_F(PreviewWindowTest, deferredBuffersComeWithTheFirstRenderedPreviewAndResizingKeepsTheSceneViews)
{
    DeferredShadingSystem& deferred = *engine.deferredShadingSystem;
    Ogre::Viewport* sceneView = sceneViewTexture->getBuffer()->getRenderTarget()->getViewport(0);
    ASSERT_EQ(1u, deferred.viewports.size()) << "nothing is previewed yet";
    ASSERT_EQ(1u, deferred.viewports.count(sceneView));
    const std::vector<Ogre::CompositorInstance*> sceneViewCompositors = deferred.viewports[sceneView];

    ImGui::SetWindowSize("Preview", ImVec2(WINDOW_WIDTH + 10, WINDOW_HEIGHT));
    editor.turns(2);
    EXPECT_EQ(1u, deferred.viewports.size());
    preview().previewMesh(model("Primitives/Cube.fbx"));
    editor.turns(2);
    ASSERT_EQ(2u, deferred.viewports.size());
    EXPECT_EQ(1u, deferred.viewports.count(preview().getViewport()));
    EXPECT_NE(renderedAt(0.5f, 0.5f), renderedAt(0.02f, 0.02f)) << "the cube is not drawn";

    ImGui::SetWindowSize("Preview", ImVec2(WINDOW_WIDTH, WINDOW_HEIGHT));
    editor.turns(2);
    ASSERT_EQ(2u, deferred.viewports.size());
    EXPECT_EQ(1u, deferred.viewports.count(preview().getViewport())) << "the resized preview lost its buffers";
    EXPECT_EQ(sceneViewCompositors, deferred.viewports[sceneView]) << "the scene view's buffers were made again";
}


TEST_F(PreviewWindowTest, aStandardShaderMaterialDrawsInBothPreviewsAsTheSceneViewDrawsIt)
{
    // The Create menu's standard forward material ("Standard Diffuse (Forward)") with a red diffuse map.
    Ogre::MaterialPtr lit = MaterialTemplates::createMaterial("Lit", "Materials/", MaterialTemplates::StandardForward);
    ASSERT_TRUE(lit);
    Ogre::Pass* pass = lit->getTechnique(0)->getPass(0);
    ASSERT_EQ(pass->getVertexProgramName(), "Shaders/Diffuse.glslv");
    ASSERT_GT(pass->getNumTextureUnitStates(), 0u);
    pass->getTextureUnitState(0)->setTextureName("Textures/square.ppm");
    lit->load();

    const auto reddish = [](const Ogre::ColourValue& colour) {
        return colour.r > 0.2f && colour.r > 2.0f * colour.g && colour.r > 2.0f * colour.b;
    };
    // The material panel's picture of it on a box.
    MaterialEditor2 panel;
    panel.init(lit, lit, true);
    ASSERT_TRUE(panel.previewImage);
    const unsigned size = MaterialEditor2::PREVIEW_SIZE;
    Ogre::PixelBox pixels(size, size, 1, Ogre::PF_BYTE_RGBA);
    std::vector<unsigned char> bytes(pixels.getConsecutiveSize());
    pixels.data = bytes.data();
    panel.previewImage->getBuffer()->blitToMemory(pixels);
    const Ogre::ColourValue box = pixels.getColourAt(size / 2, size / 2, 0);
    EXPECT_TRUE(reddish(box)) << box;
    const Ogre::ColourValue panelCorner = pixels.getColourAt(1, 1, 0);
    EXPECT_NEAR(panelCorner.r, 0.2f, 0.02f) << "the panel's grey background around the box";

    // The Preview window's sphere.
    preview().previewMaterial(lit);
    editor.turns(2);
    const Ogre::ColourValue sphere = renderedAt(0.5f, 0.5f);
    EXPECT_TRUE(reddish(sphere)) << sphere;
    const Ogre::ColourValue corner = renderedAt(0.02f, 0.02f);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.05f) << "the black background around the sphere";
    editor.saveWindow(screenshotFolder() + "preview-standard-material.png");

    // The copies the previews draw with go with them; the material itself is left as its file has it.
    preview().clearPreview();
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().getByName(
        "Preview/Material", Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME));
    EXPECT_EQ(pass->getVertexProgramName(), "Shaders/Diffuse.glslv") << "no define variant on the asset";
}

TEST_F(PreviewWindowTest, aLongTextFileIsReadOnceAndShowsItsHeadWithWhatIsLeftOut)
{
    // 2 MB of lines, with a two-byte character across the place where the head ends.
    std::string text = "first line\r\n";
    while (text.size() < PreviewWindow::TEXT_HEAD_BYTES - 1)
        text += "x";
    text += "\xc3\xa9"; // "é" from the last byte of the head on
    while (text.size() < 2u << 20)
        text += "more text\n";
    editor.folder.writeFile("Project/Assets/long.txt", text);
    preview().previewText("long.txt");
    editor.turns(2);
    const std::string& shown = preview().textContent;
    EXPECT_EQ(0u, shown.find("first line\nxxx"));
    EXPECT_EQ(PreviewWindow::TEXT_HEAD_BYTES - 1 - 1 + 1, long(shown.size())) << "the head, CR dropped, ends in '\\n'";
    EXPECT_EQ(std::string::npos, shown.find('\xc3')) << "no half character";
    const long omitted = long(text.size()) - (PreviewWindow::TEXT_HEAD_BYTES - 1);
    EXPECT_EQ("... " + std::to_string((omitted + 1023) / 1024) + " KB more of the file are not shown",
              preview().textOmitted);
    // Scrolled to its end, the long line above the view draws nothing (ImGui would abort past 65,536 vertices).
    ImGuiWindow* region = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->WasActive && std::string(window->Name).rfind("Preview/##PreviewTextVS", 0) == 0)
            region = window;
    ASSERT_NE(region, nullptr);
    ImGui::SetScrollY(region, region->ScrollMax.y);
    editor.turns(2);
    EXPECT_GT(region->Scroll.y, 1000.0f);
    EXPECT_LT(region->DrawList->VtxBuffer.Size, 20000);

    // The file is read for the selection, not for every frame.
    editor.folder.writeFile("Project/Assets/long.txt", "changed");
    editor.turns(3);
    EXPECT_EQ(0u, preview().textContent.find("first line\nxxx"));

    // A short file shows whole, without the line.
    preview().previewText("notes.txt");
    EXPECT_EQ(preview().textContent, "first line\nsecond line\n");
    EXPECT_TRUE(preview().textOmitted.empty());
}
