/*
 * Checks runtime and editor widgets by driving a real window: tests build widgets, push mouse
 * events or render frames, then compare callbacks, draw counters and pixels read back.
 * RuntimeWidgets fills the global engine object with an input manager, a UI manager and a canvas,
 * and EditorWidgets reuses that setup in editor mode. Widgets hung on nodes through add() belong
 * to the fixture, which deletes them before the managers they report to. An image queues its quad
 * at the end of a frame, so tests that look at images render twice before judging the picture.
 * Numbers in the layout tests rest on 50 reference pixels per world unit.
 */
#include "GuiTestWindow.h"

#include "Engine/Core/InputManager.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"

#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>
#include <Overlay/OgreOverlaySystem.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Records the managed handlers a widget would call.
template <class Widget> class Probe : public Widget
{
public:
    using Widget::Widget;
    // Handler names in the order they arrived. Tests compare the whole list, so an extra or a
    // missing call fails as clearly as a wrong one.
    std::vector<std::string> calls;

protected:
    // Replaces the base call entirely, so a Probe needs no managed code behind it. The name is
    // copied into a std::string, and the record does not depend on how long the caller keeps the
    // pointer.
    void invokeManagedHandler(const char* method) override { calls.push_back(method); }
};

// Reads a widget's runtime geometry.
class TestAccess : public UIElement
{
public:
    // The protected member is named through TestAccess, which the language permits in a derived
    // class. As geometry is declared in a base class, the resulting member pointer has that base's
    // type and can be applied to a widget that is no TestAccess at all. No cast is needed.
    static uint64_t revisionOf(const UIElement& widget) { return (widget.*(&TestAccess::geometry)).revision; }
};

// Fills a texture with one colour, for drawing and reading back.
Ogre::TexturePtr solidTexture(const std::string& name, const Ogre::ColourValue& colour)
{
    // Names have to differ within one test, because the texture manager refuses a second resource
    // of the same name in a group. The name matters beyond that: setNormalStateImage and setImage
    // are given these names rather than the pointer, so the texture must exist before they are
    // called.
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().createManual(
        name, "Assets", Ogre::TEX_TYPE_2D, 8, 8, 0, Ogre::PF_BYTE_RGBA);
    Ogre::Image image;
    image.create(Ogre::PF_BYTE_RGBA, 8, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            image.setColourAt(colour, x, y, 0);
    texture->loadImage(image);
    return texture;
}

std::string outputFolder()
{
    // A set variable gets a slash appended, so "/tmp/out" yields "/tmp/out/" and callers can add
    // the file name directly. Without the variable the pictures land in the working directory. The
    // folder is not created here.
    const char* folder = std::getenv("ORVIK_TEST_OUTPUT");
    return folder ? std::string(folder) + "/" : std::string("./");
}
}

// The engine's runtime pieces over a real GL window: run mode, input, the draw queue and the scene's canvas.
class RuntimeWidgets : public GuiTestWindow
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp leaves that function but not this one. Without the
        // check the code below would go on to use a scene manager that may not exist.
        GuiTestWindow::SetUp();
        if (HasFatalFailure())
            return;
        // The mode comes from a virtual call, which reaches EditorWidgets because SetUp runs after
        // construction. It is set before any widget exists, since widgets behave differently by
        // mode: in the editor they register no mouse callbacks and queue no items.
        engine.runMode = runMode();
        engine.currentScenePath = "Scenes/Test.scene";
        engine.inputManager = new InputManager();
        engine.uiManager = new UIManager();
        canvasNode = sceneManager->getRootSceneNode()->createChildSceneNode("CanvasNode");
        canvas = new UICanvas("Canvas");
        canvasNode->attachObject(canvas);
        // Ties the canvas to its scene manager. UIManager::getScreenScale receives a viewport and
        // no canvas, yet its answer follows this canvas's scale mode. The entry is erased in
        // teardown before the canvas is deleted, so the map keeps no dangling pointer.
        canvasRegistry[sceneManager] = canvas;
    }

    void beforeSceneManagerDestroyed() override
    {
        // Widgets go first, while both managers are alive: a dying widget removes its queued items
        // from the UI manager and empties its slots in the input manager. The canvas and the
        // managers follow. Deleting the overlay system is harmless in tests that loaded no font,
        // as the pointer is then null.
        for (UIElement* widget : widgets)
            delete widget;
        widgets.clear();
        canvasRegistry.erase(sceneManager);
        delete canvas;
        delete engine.uiManager;
        engine.uiManager = nullptr;
        delete engine.inputManager;
        engine.inputManager = nullptr;
        delete overlaySystem;
        // The engine object outlives the fixture, so mode and scene path are put back and the next
        // test does not inherit a running scene.
        engine.runMode = Engine::EditorMode;
        engine.currentScenePath.clear();
    }

    virtual int runMode() const { return Engine::RuntimeMode; }

    // Attaches a widget to a new node below the parent (the canvas node by default) at the position.
    template <class Widget> Widget* add(Widget* widget, const Ogre::Vector3& position, Ogre::SceneNode* parent = nullptr)
    {
        // The position is relative to the parent node. The widgets list takes ownership, so a test
        // that deletes a widget itself must first take it out of the list, or teardown would
        // delete it a second time. The list also keeps the order of adding, which some tests use
        // to find a widget by index.
        Ogre::SceneNode* node = (parent ? parent : canvasNode)->createChildSceneNode(position);
        node->attachObject(widget);
        widgets.push_back(widget);
        return widget;
    }

    // A render target of the given size with the test camera, as the scene view's texture is.
    Ogre::Viewport* offscreenViewport(int w, int h)
    {
        // The size is part of the name, for example "Target1600x1000", so one test can ask for a
        // given size once; a second request would clash with the existing texture.
        Ogre::TexturePtr target = Ogre::TextureManager::getSingleton().createManual(
            "Target" + std::to_string(w) + "x" + std::to_string(h), "Assets", Ogre::TEX_TYPE_2D, w, h, 0,
            Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
        Ogre::Viewport* result = target->getBuffer()->getRenderTarget()->addViewport(camera);
        result->setOverlaysEnabled(false);
        return result;
    }

    // Loads DejaVu Sans as a project font through the engine's own font loading.
    Ogre::Font* loadDejaVu()
    {
        // The font manager comes into being with the overlay system. Creating a second one while
        // the singleton exists would fail, hence the check.
        if (!Ogre::FontManager::getSingletonPtr())
            overlaySystem = new Ogre::OverlaySystem();
        // The percent signs are replaced by random hexadecimal digits, so test processes running
        // side by side do not share a folder.
        const boost::filesystem::path folder =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("orvik-fonts-%%%%%%");
        boost::filesystem::create_directories(folder);
        // Throws when the system lacks the font, which fails the test at this point rather than
        // later with an empty layout.
        boost::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "DejaVuSans.ttf");
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(folder.string(), "FileSystem", "Assets");
        engine.assetsPath = folder.string() + "/";
        engine.loadFonts(true);
        Ogre::FontPtr font = Ogre::FontManager::getSingleton().getByName("DejaVuSans.ttf", "Assets");
        // The raw pointer stays valid after the shared pointer goes, because the font manager
        // holds its own reference. It is null when the engine's loading did not register the font,
        // so callers assert on it before use.
        return font.get();
    }

    Ogre::SceneNode* canvasNode = nullptr;
    UICanvas* canvas = nullptr;
    std::vector<UIElement*> widgets;
    Ogre::OverlaySystem* overlaySystem = nullptr;
};

// The same window, canvas and managers in editor mode. Here widgets are drawn as sections of scene
// objects, and the tests read their vertex buffers instead of the UI manager's queue.
class EditorWidgets : public RuntimeWidgets
{
protected:
    int runMode() const override { return Engine::EditorMode; }
};

// ---- Draw queue and screen scale -----------------------------------------------------------------------------------

TEST_F(RuntimeWidgets, theScreenScaleFollowsTheCanvasAndTheViewport)
{
    // Scale is viewport height over reference height: 1000 / 800 = 1.25. In the adjusting mode a
    // reference pixel stays one screen pixel, so the same viewport gives 1.
    Ogre::Viewport* tall = offscreenViewport(1600, 1000);
    EXPECT_FLOAT_EQ(UIManager::getScreenScale(tall), 1.25f);
    canvas->scaleMode = UICanvas::AdjustWithScreenSize;
    EXPECT_FLOAT_EQ(UIManager::getScreenScale(tall), 1.0f);
    canvas->scaleMode = UICanvas::ScaleWithScreenSize;
    canvas->setReferenceScreenSize(0, 0); // below 1: the viewport's own height
    EXPECT_FLOAT_EQ(UIManager::getScreenScale(tall), 1.0f);
    EXPECT_EQ(UIManager::getScreenSize(tall), Ogre::Vector2(1600.0f, 1000.0f));
}

TEST(UIManagerWithoutViewport, answersOneByOneAndScaleOne)
{
    // With neither a window nor a scene manager there is no viewport to ask. The size falls back
    // to 1 × 1 rather than 0 × 0, which keeps a division by it defined.
    engine.renderWindow = nullptr;
    engine.sceneManager = nullptr;
    EXPECT_EQ(UIManager::getScreenSize(), Ogre::Vector2(1.0f, 1.0f));
    EXPECT_EQ(UIManager::getScreenScale(), 1.0f);
}

TEST(UIManagerScissor, rectanglesAreClampedToTheViewportBeforeBecomingUnsigned)
{
    // Edges are left, top, right, bottom. The input may be fractional or negative, while the
    // output is unsigned, and converting a negative float to an unsigned type is undefined in C++;
    // clamping therefore has to come first.
    struct Case
    {
        float in[4];
        size_t out[4];
    };
    const Case cases[] = {
        {{10.5f, 20.9f, 100.0f, 200.0f}, {10, 20, 100, 200}},
        {{-50.0f, -10.0f, 30.0f, 40.0f}, {0, 0, 30, 40}},        // off the top-left edge
        {{600.0f, 380.0f, 900.0f, 700.0f}, {600, 380, 640, 400}}, // off the bottom-right edge
        {{-90.0f, -90.0f, -10.0f, -10.0f}, {0, 0, 0, 0}},         // wholly outside: empty, not huge
    };
    for (const Case& c : cases)
    {
        size_t out[4];
        // For a 640 × 400 viewport, fractions are cut off, so 10.5 becomes 10 and 20.9 becomes 20.
        // The rectangle reaching to (900, 700) ends at (640, 400), and one lying wholly to the
        // upper left collapses to zero width and height.
        UIManager::clampScissor(c.in, 640, 400, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.out[i]) << "edge " << i << " of (" << c.in[0] << ", " << c.in[1] << ")";
    }
}

TEST_F(RuntimeWidgets, itemsAreDrawnInZOrderWhenQueue80Ends)
{
    // Two overlapping images, red z 3 and green z 1, queued in either order: green must be below.
    UIImage* green = add(new UIImage("Green"), Ogre::Vector3::ZERO);
    UIImage* red = add(new UIImage("Red"), Ogre::Vector3::ZERO);
    green->imageTexture = solidTexture("GreenTexture", Ogre::ColourValue::Green);
    red->imageTexture = solidTexture("RedTexture", Ogre::ColourValue::Red);
    // The images queue at the end of the first frame; their items are drawn in the second. (This test's scene
    // manager makes plain nodes, whose z is 0: the items get theirs here.)
    renderWindowOnce();
    ASSERT_EQ(engine.uiManager->items.size(), 2u);
    for (auto& item : engine.uiManager->items)
        item.z = item.owner == red ? 3 : 1;
    // Reversing the queue after setting z means the order of queuing cannot produce the expected
    // picture in both arrangements; the sort by z has to do it.
    std::swap(engine.uiManager->items[0], engine.uiManager->items[1]);
    const size_t before = engine.uiManager->drawnItemCount;
    renderWindowOnce();
    EXPECT_EQ(engine.uiManager->drawnItemCount, before + 2);
    const std::vector<uint8_t> pixels = readPixels();
    // Both images are centred on the canvas, so the middle pixel is covered by both and shows
    // whichever was drawn last.
    const uint8_t* centre = pixelAt(pixels, width / 2, height / 2);
    EXPECT_GT(centre[0], 200) << "the z-3 item is on top";
    EXPECT_LT(centre[1], 50);
}

TEST_F(RuntimeWidgets, aTextureComingBackLaterInZIsNotMergedAcrossTheItemBetween)
{
    // Red z 1 (large), green z 2 (middle), red z 3 (small), all centred: merging both reds would bury the small red
    // under the green.
    const Ogre::TexturePtr redTexture = solidTexture("RedTexture", Ogre::ColourValue::Red);
    // Images 0 and 2 share the red texture and image 1 has the green one. Grouping by texture
    // alone would give two draws; keeping the z order requires three.
    const Ogre::TexturePtr greenTexture = solidTexture("GreenTexture", Ogre::ColourValue::Green);
    const float sizes[] = {12.0f, 8.0f, 4.0f};
    std::vector<UIImage*> images;
    for (int i = 0; i < 3; ++i)
    {
        UIImage* image = add(new UIImage("Image" + std::to_string(i)), Ogre::Vector3::ZERO);
        image->setSize(Ogre::Vector2(sizes[i], sizes[i]));
        image->imageTexture = i == 1 ? greenTexture : redTexture;
        images.push_back(image);
    }
    renderWindowOnce();
    ASSERT_EQ(engine.uiManager->items.size(), 3u);
    // Queued in the wrong order on purpose; z decides.
    for (UIDrawItem& item : engine.uiManager->items)
        item.z = item.owner == images[0] ? 1 : item.owner == images[1] ? 2 : 3;
    std::reverse(engine.uiManager->items.begin(), engine.uiManager->items.end());
    const size_t draws = engine.uiManager->drawCallCount;
    renderWindowOnce();
    EXPECT_EQ(engine.uiManager->drawCallCount, draws + 3);
    const std::vector<uint8_t> pixels = readPixels();
    // Scale 0.5: the sizes are 300, 200 and 100 pixels wide around (320, 200).
    const struct
    {
        // From the centre at 320 the half widths are 50, 100 and 150 pixels. So 320 hits the small
        // red, 395 lies outside it but inside the green, and 445 lies outside the green but inside
        // the large red.
        int x;
        bool red;
    } probes[] = {{320, true}, {320 + 75, false}, {320 + 125, true}};
    for (const auto& probe : probes)
    {
        const uint8_t* p = pixelAt(pixels, probe.x, 200);
        EXPECT_EQ(p[0] > 200, probe.red) << "x " << probe.x;
        EXPECT_EQ(p[1] > 200, !probe.red) << "x " << probe.x;
    }
}

TEST_F(RuntimeWidgets, itemsOfOneTextureInARowAreOneDrawAndUnchangedGeometryIsNotCopiedAgain)
{
    const Ogre::TexturePtr shared = solidTexture("Shared", Ogre::ColourValue::Red);
    const Ogre::TexturePtr other = solidTexture("Other", Ogre::ColourValue::Green);
    std::vector<UIImage*> images;
    for (int i = 0; i < 4; ++i)
    {
        UIImage* image = add(new UIImage("Image" + std::to_string(i)), Ogre::Vector3(float(i) * 5.0f - 8.0f, 0, 0));
        image->imageTexture = i < 3 ? shared : other;
        images.push_back(image);
    }
    // The first frame fills the queue and the second draws it, which is when vertices are first
    // written to the buffer. Counters are read after that, so the next frame can be measured as a
    // steady state.
    renderWindowOnce();
    renderWindowOnce();
    ASSERT_GT(engine.uiManager->uploadCount, 0u);
    const size_t draws = engine.uiManager->drawCallCount;
    const size_t uploads = engine.uiManager->uploadCount;
    std::vector<uint64_t> revisions;
    // Revisions are noted per widget, because an upload count alone would not tell which quad had
    // been rebuilt.
    for (UIImage* image : images)
        revisions.push_back(TestAccess::revisionOf(*image));
    renderWindowOnce();
    EXPECT_EQ(engine.uiManager->drawCallCount, draws + 2) << "three red items, then a green one";
    EXPECT_EQ(engine.uiManager->uploadCount, uploads) << "nothing changed, nothing is written";
    // Moving one node changes one quad. Two frames later there is exactly one more upload, and the
    // loop below demands a changed revision for index 1 and an unchanged one for the other three.
    images[1]->getParentSceneNode()->translate(0.0f, 2.0f, 0.0f);
    renderWindowOnce(); // images queue at the end of a frame: the moved quad is drawn in the next
    renderWindowOnce();
    EXPECT_EQ(engine.uiManager->uploadCount, uploads + 1);
    for (size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(TestAccess::revisionOf(*images[i]) != revisions[i],
                  i == 1)
            << "only the moved image builds its quad again: " << i;
}

TEST_F(RuntimeWidgets, nothingIsQueuedOrDrawnWithoutASceneOrInTheEditor)
{
    UIImage* image = add(new UIImage("Image"), Ogre::Vector3::ZERO);
    image->imageTexture = solidTexture("ImageTexture", Ogre::ColourValue::Red);
    engine.currentScenePath.clear();
    renderWindowOnce();
    renderWindowOnce();
    EXPECT_TRUE(engine.uiManager->items.empty());
    EXPECT_EQ(engine.uiManager->drawnItemCount, 0u);
    EXPECT_EQ(countNonBackground(readPixels(), 0, 0, width, height), 0);

    engine.currentScenePath = "Scenes/Test.scene";
    engine.runMode = Engine::EditorMode;
    // An item is put in by hand, since with an empty queue a drawn count of zero would prove
    // nothing. The drawing step itself has to refuse in editor mode.
    engine.uiManager->items.emplace_back();
    renderWindowOnce();
    EXPECT_EQ(engine.uiManager->drawnItemCount, 0u);
    engine.runMode = Engine::RuntimeMode;
}

TEST_F(RuntimeWidgets, aDestroyedWidgetTakesItsQueuedItemsWithIt)
{
    UIImage* image = add(new UIImage("Image"), Ogre::Vector3::ZERO);
    UIImage* other = add(new UIImage("Other"), Ogre::Vector3::ZERO);
    image->imageTexture = other->imageTexture = solidTexture("ImageTexture", Ogre::ColourValue::Red);
    renderWindowOnce();
    ASSERT_EQ(engine.uiManager->items.size(), 2u);
    // Ownership leaves the fixture's list first, then the node lets go of the widget, then it is
    // deleted. The queue must shrink during the delete itself, before another frame runs, because
    // items refer to vertices the widget owns.
    widgets.erase(std::find(widgets.begin(), widgets.end(), image));
    image->getParentSceneNode()->detachObject(image);
    delete image;
    ASSERT_EQ(engine.uiManager->items.size(), 1u);
    EXPECT_EQ(engine.uiManager->items[0].owner, other);
    renderWindowOnce(); // would read freed vertex data otherwise
}

TEST_F(RuntimeWidgets, anImageIsDrawnOneFrameAfterAButtonMadeInTheSameFrame)
{
    UIImage* image = add(new UIImage("Image"), Ogre::Vector3(-4, 0, 0));
    UIButton* button = add(new UIButton("Button"), Ogre::Vector3(4, 0, 0));
    image->imageTexture = solidTexture("ImageTexture", Ogre::ColourValue::Red);
    button->currentTexture = solidTexture("ButtonTexture", Ogre::ColourValue::Green);
    float imageRect[4], buttonRect[4];
    image->getScreenRect(imageRect);
    button->getScreenRect(buttonRect);
    // At scale 0.5 a world unit is 25 pixels, so the nodes sit 100 pixels left and right of the
    // window's centre. Sampling the middle of each rectangle keeps clear of its edges.
    const int leftX = int((imageRect[0] + imageRect[2]) / 2), rightX = int((buttonRect[0] + buttonRect[2]) / 2);
    renderWindowOnce();
    std::vector<uint8_t> pixels = readPixels();
    EXPECT_TRUE(isBackground(pixels, leftX, height / 2)) << "the image is not drawn in its first frame";
    EXPECT_FALSE(isBackground(pixels, rightX, height / 2)) << "the button is";
    renderWindowOnce();
    pixels = readPixels();
    EXPECT_FALSE(isBackground(pixels, leftX, height / 2));
}

TEST_F(RuntimeWidgets, anImageTintIsEveryVertexColour)
{
    UIImage* image = add(new UIImage("Image"), Ogre::Vector3::ZERO);
    image->imageTexture = solidTexture("WhiteTexture", Ogre::ColourValue::White);
    // Ordinary alpha blending is expected: colour × alpha + background × (1 − alpha). Red gives
    // 0.5 + 0.125 = 0.625, or 159 of 255; green and blue keep half the background, 63 and 95. The
    // tolerance of 3 absorbs rounding in the frame buffer.
    image->setColor(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.5f));
    renderWindowOnce();
    renderWindowOnce();
    const std::vector<uint8_t> pixels = readPixels();
    const uint8_t* centre = pixelAt(pixels, width / 2, height / 2);
    // Half red over the background (0.25, 0.5, 0.75).
    EXPECT_NEAR(centre[0], int((0.5f * 1.0f + 0.5f * 0.25f) * 255), 3);
    EXPECT_NEAR(centre[1], int((0.5f * 0.5f) * 255), 3);
    EXPECT_NEAR(centre[2], int((0.5f * 0.75f) * 255), 3);
}

// ---- Layout, hit test and mouse -------------------------------------------------------------------------------------

TEST_F(RuntimeWidgets, theLayoutTable)
{
    // Height 1000 over the reference height 800 gives scale 1.25 in mode 0 and 1 in mode 1. Sizes
    // and edge distances are multiplied by it.
    Ogre::Viewport* tall = offscreenViewport(1600, 1000);
    canvas->setReferenceScreenSize(1280, 800);
    struct Case
    {
        const char* what;
        int alignment;
        int scaleMode;
        Ogre::Vector3 node;
        // Expected pivot in viewport pixels, with y running upward. A reference of 1280 × 800
        // spans ±12.8 by ±8 units, so a node at (−10.8, 6) is 2 units, or 100 reference pixels,
        // from the left and top edges. Scaled that is 125 pixels, hence (125, 1000 − 125);
        // adjusted it is (100, 900).
        Ogre::Vector2 pivot;
    };
    const Case cases[] = {
        {"top-left, scaled", UIElement::TopLeft, 0, {-10.8f, 6.0f, 0}, {125.0f, 875.0f}},
        {"top-left, adjusted", UIElement::TopLeft, 1, {-10.8f, 6.0f, 0}, {100.0f, 900.0f}},
        {"centre, scaled", UIElement::Center, 0, {0, 0, 0}, {800.0f, 500.0f}},
        {"centre, adjusted", UIElement::Center, 1, {0, 0, 0}, {800.0f, 500.0f}},
        {"top-right, scaled", UIElement::TopRight, 0, {10.8f, 6.0f, 0}, {1600.0f - 100.0f * 1.25f, 875.0f}},
        {"bottom-left, scaled", UIElement::BottomLeft, 0, {-10.8f, -6.0f, 0}, {125.0f, 125.0f}},
    };
    for (const Case& c : cases)
    {
        UIImage* widget = add(new UIImage(std::string("W") + c.what), c.node);
        widget->setSize(Ogre::Vector2(2.0f, 1.0f));
        widget->alignment = c.alignment;
        canvas->scaleMode = c.scaleMode;
        const float s = UIManager::getScreenScale(tall);
        // The returned corner is the top-left one: half a width left of the pivot and half a
        // height above it. For the first row that is 125 − 62.5 = 62.5 and 875 + 31.25 = 906.25,
        // the values checked exactly after the loop.
        const Ogre::Vector2 corner = widget->getScreenPosition(tall);
        EXPECT_NEAR(corner.x, c.pivot.x - 2.0f * 0.5f * 50.0f * s, 1e-3) << c.what;
        EXPECT_NEAR(corner.y, c.pivot.y + 1.0f * 0.5f * 50.0f * s, 1e-3) << c.what;
    }
    canvas->scaleMode = 0;
    UIImage* first = static_cast<UIImage*>(widgets.front());
    EXPECT_EQ(first->getScreenPosition(tall), Ogre::Vector2(62.5f, 906.25f));
    EXPECT_EQ(first->getPixelSize(tall), Ogre::Vector2(125.0f, 62.5f));

    // A parent node that carries no object: pivot (0, 0).
    Ogre::SceneNode* bare = canvasNode->createChildSceneNode();
    UIImage* orphan = add(new UIImage("Orphan"), Ogre::Vector3(3, 3, 0), bare);
    // With anchor (0, 0) the corner coincides with the pivot, so the result shows the pivot
    // directly. The node's own offset of (3, 3) has no effect here.
    orphan->anchor = Ogre::Vector2(0.0f, 0.0f);
    EXPECT_EQ(orphan->getScreenPosition(tall), Ogre::Vector2(0.0f, 0.0f));
    // A parent widget: a centred child on its parent's pivot lies on the parent's pivot.
    UIImage* child = add(new UIImage("Child"), Ogre::Vector3::ZERO, first->getParentSceneNode());
    child->anchor = Ogre::Vector2(0.0f, 0.0f);
    EXPECT_EQ(child->getScreenPosition(tall), Ogre::Vector2(125.0f, 875.0f));

    // The layout follows a change of the reference size at once.
    UIImage* right = static_cast<UIImage*>(widgets[4]);
    const float before = right->getScreenPosition(tall).x;
    // Narrowing the reference to 1000 moves its right edge from 12.8 to 10 units, while the scale
    // stays 1.25 because the height is unchanged. The node at 10.8 goes from 2 units inside the
    // edge to 0.8 outside: 2.8 units, or 140 reference pixels, which is 175 on screen.
    canvas->setReferenceScreenSize(1000, 800);
    EXPECT_NEAR(right->getScreenPosition(tall).x, before + 140.0f * 1.25f, 1e-3);

    // Exact names only.
    first->setAlignmentByName("center");
    EXPECT_EQ(first->alignment, UIElement::TopLeft);
}

TEST_F(RuntimeWidgets, everyAlignmentScalesItsOffsetWithTheWindow)
{
    // Reference 1280 × 800, scale mode 0; the widget's node 400 reference pixels right of the canvas centre and 200
    // below, anchor (0, 0) so that its corner is its pivot.
    canvas->setReferenceScreenSize(1280, 800);
    canvas->scaleMode = UICanvas::ScaleWithScreenSize;
    UIImage* widget = add(new UIImage("Widget"), Ogre::Vector3(8.0f, -4.0f, 0.0f));
    widget->anchor = Ogre::Vector2(0.0f, 0.0f);
    struct Window
    {
        int width, height;
        // Expected corner per column (left, right, middle) and per row (top, bottom, middle), y upward.
        float left, right, middle;
        // One value serves all three rows. The scale is the window's height over 800, so the
        // scaled reference fills the height exactly and measuring from top, bottom or middle ends
        // at the same y.
        float y;
    };
    // In the reference the corner is at 640 + 400 = 1040 and 400 − 200 = 200. The last window is
    // 320 pixels wider at scale 1: left alignment keeps 1040, right alignment keeps its 240 pixels
    // to the edge and gives 1360, and middle alignment gives 800 + 400 = 1200.
    const Window windows[] = {
        // At the reference's aspect every alignment puts it where the reference does, scaled: (1040, 200) × s.
        {1280, 800, 1040.0f, 1040.0f, 1040.0f, 200.0f},
        {640, 400, 520.0f, 520.0f, 520.0f, 100.0f},
        {1600, 1000, 1300.0f, 1300.0f, 1300.0f, 250.0f},
        // Wider: each keeps its distance to its own edge, or to the middle (scale 1).
        {1600, 800, 1040.0f, 1360.0f, 1200.0f, 200.0f},
    };
    const struct
    {
        int alignment;
        // Picks which expected x applies. The vertical half of the alignment needs no counterpart,
        // since the windows have one y each.
        int column; // 0 left, 1 right, 2 middle
    } alignments[] = {
        {UIElement::TopLeft, 0},     {UIElement::MiddleLeft, 0},  {UIElement::BottomLeft, 0},
        {UIElement::TopRight, 1},    {UIElement::MiddleRight, 1}, {UIElement::BottomRight, 1},
        {UIElement::TopMiddle, 2},   {UIElement::BottomMiddle, 2}, {UIElement::Center, 2},
    };
    for (const Window& window : windows)
    {
        Ogre::Viewport* viewport = offscreenViewport(window.width, window.height);
        for (const auto& a : alignments)
        {
            widget->alignment = a.alignment;
            const float x = a.column == 0 ? window.left : a.column == 1 ? window.right : window.middle;
            const Ogre::Vector2 corner = widget->getScreenPosition(viewport);
            EXPECT_NEAR(corner.x, x, 1e-3) << widget->getAlignmentName() << " on " << window.width << " x "
                                           << window.height;
            EXPECT_NEAR(corner.y, window.y, 1e-3) << widget->getAlignmentName() << " on " << window.width << " x "
                                                  << window.height;
        }
    }
}

TEST_F(RuntimeWidgets, aWidgetMayBeDestroyedFromInsideItsOwnPointerEvent)
{
    // A script's pointer-down handler destroys its button and makes another widget where it was.
    struct Destroying : public UIButton
    {
        using UIButton::UIButton;
        std::function<void()> onDown;

    protected:
        void invokeManagedHandler(const char* method) override
        {
            if (std::string(method) != "CallOnMouseDown" || !onDown)
                return;
            const std::function<void()> act = std::move(onDown); // outlives this object
            // The call deletes this object, so nothing may touch a member afterwards. The function
            // was moved to the stack for the same reason: its captures are still in use while the
            // button and its onDown are being destroyed.
            act();
        }
    };
    auto* button = add(new Destroying("Button"), Ogre::Vector3::ZERO);
    Probe<UIImage>* made = nullptr;
    button->onDown = [this, button, &made]() {
        // The replacement is created while the press is still being reported, so callbacks are
        // added and removed in the middle of the input manager's pass. The pass must neither skip
        // the widgets after the button nor reach the new one.
        made = add(new Probe<UIImage>("Made"), Ogre::Vector3::ZERO);
        widgets.erase(std::find(widgets.begin(), widgets.end(), button));
        button->getParentSceneNode()->detachObject(button);
        delete button;
    };
    button->setSize(Ogre::Vector2(4.0f, 2.0f));
    // The event names a node this scene does not have, so no managed method is found, but the
    // button does carry an event during the press that destroys it.
    button->pointerDownEvent = {"Nothing", "Player.Jump"};
    auto* below = add(new Probe<UIImage>("Below"), Ogre::Vector3::ZERO); // registered after the button
    InputManager& input = *engine.inputManager;
    input.notifyMouseMoved(320, 200);
    input.notifyMouseButtonPressed(InputManager::MouseButton::Left, 320, 200);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->calls.empty()) << "a widget made during a report hears from the next one";
    EXPECT_EQ(below->calls.back(), "CallOnMouseDown") << "the widgets after it still hear the press";
    // The new widget first learns of the mouse here and gets an enter and a move. It never
    // received the press, so the release that follows adds no mouse-up call.
    input.notifyMouseMoved(321, 200);
    input.notifyMouseButtonReleased(InputManager::MouseButton::Left, 321, 200);
    EXPECT_EQ(made->calls, (std::vector<std::string>{"CallOnMouseEnter", "CallOnMouseMove"}));
    renderWindowOnce();
}

TEST_F(RuntimeWidgets, theMouseReachesTheManagedHandlers)
{
    // 640 × 400 window, reference 1280 × 800: scale 0.5. A 4 × 2 widget at the centre covers (270, 175)-(370, 225).
    auto* widget = add(new Probe<UIImage>("Probe"), Ogre::Vector3::ZERO);
    widget->setSize(Ogre::Vector2(4.0f, 2.0f));
    InputManager& input = *engine.inputManager;
    float rect[4];
    widget->getScreenRect(rect);
    ASSERT_EQ(rect[0], 270.0f);
    ASSERT_EQ(rect[1], 175.0f);

    input.notifyMouseButtonReleased(InputManager::MouseButton::Left, 0, 0);
    EXPECT_TRUE(widget->calls.empty()) << "a release without a press calls nothing";
    input.notifyMouseMoved(270, 200); // exactly on the left edge: not over
    EXPECT_TRUE(widget->calls.empty());
    // Crossing into the widget reports enter and then move for the same motion. Leaving reports
    // only leave, with no move. The release at (10, 10) still arrives, because the press began on
    // this widget.
    input.notifyMouseMoved(300, 200);
    input.notifyMouseButtonPressed(InputManager::MouseButton::Left, 300, 200);
    input.notifyMouseMoved(10, 10);
    input.notifyMouseButtonReleased(InputManager::MouseButton::Left, 10, 10);
    const std::vector<std::string> expected = {"CallOnMouseEnter", "CallOnMouseMove", "CallOnMouseDown",
                                               "CallOnMouseLeave", "CallOnMouseUp"};
    EXPECT_EQ(widget->calls, expected);

    widget->calls.clear();
    input.notifyMouseMoved(300, 200);
    // The right button triggers no handler, and neither does a left press once the widget is
    // hidden, even though the pointer has not moved away. Only the enter and move from the first
    // motion remain.
    input.notifyMouseButtonPressed(InputManager::MouseButton::Right, 300, 200);
    widget->setVisible(false);
    input.notifyMouseButtonPressed(InputManager::MouseButton::Left, 300, 200);
    EXPECT_EQ(widget->calls, (std::vector<std::string>{"CallOnMouseEnter", "CallOnMouseMove"}));
}

TEST_F(RuntimeWidgets, aDestroyedWidgetLeavesEmptyCallbackSlots)
{
    auto* first = add(new Probe<UIImage>("First"), Ogre::Vector3::ZERO);
    auto* second = add(new Probe<UIImage>("Second"), Ogre::Vector3::ZERO);
    // The count stays the same after the delete: slots are emptied rather than erased, so
    // positions of later callbacks do not shift under a running report. The second widget's enter
    // and move show that an empty slot is stepped over.
    const size_t slots = engine.inputManager->mouseMovedCallbackCount();
    widgets.erase(widgets.begin());
    first->getParentSceneNode()->detachObject(first);
    delete first;
    EXPECT_EQ(engine.inputManager->mouseMovedCallbackCount(), slots);
    engine.inputManager->notifyMouseMoved(320, 200);
    EXPECT_EQ(second->calls.size(), 2u);
}

// ---- Button --------------------------------------------------------------------------------------------------------

TEST(UIButtonEvents, theFunctionTextNamesClassAndMethod)
{
    // The text splits at the first dot, and the rest, dots included, is the method. Without a dot
    // the one word serves as both class and method.
    EXPECT_EQ(UIButton::splitFunction("Player.Jump"), std::make_pair(std::string("Player"), std::string("Jump")));
    EXPECT_EQ(UIButton::splitFunction("Jump"), std::make_pair(std::string("Jump"), std::string("Jump")));
    EXPECT_EQ(UIButton::splitFunction("A.B.C"), std::make_pair(std::string("A"), std::string("B.C")));
}

TEST_F(RuntimeWidgets, aButtonFollowsTheMouseThroughItsStates)
{
    auto* button = add(new UIButton("Button"), Ogre::Vector3::ZERO);
    button->setSize(Ogre::Vector2(4.0f, 2.0f));
    // The textures look alike on purpose: the checks compare texture pointers and tint colours,
    // not pixels. They are created before the setters, which refer to them by name.
    const Ogre::TexturePtr normal = solidTexture("Normal", Ogre::ColourValue::White);
    const Ogre::TexturePtr hover = solidTexture("Hover", Ogre::ColourValue::White);
    const Ogre::TexturePtr pressedTexture = solidTexture("Pressed", Ogre::ColourValue::White);
    button->setNormalStateImage("Normal");
    button->setHoverStateImage("Hover");
    button->setPressedStateImage("Pressed");
    button->normalColor = Ogre::ColourValue(1, 0, 0, 1);
    button->hoverColor = Ogre::ColourValue(0, 1, 0, 1);
    button->pressedColor = Ogre::ColourValue(0, 0, 1, 1);
    button->pointerUpEvent = {"NoSuchNode", "Player.Jump"}; // names nothing: nothing is called, nothing crashes
    InputManager& input = *engine.inputManager;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        Ogre::TexturePtr texture;
        Ogre::ColourValue colour;
    };
    // The steps run in order and each starts from the state the last one left. Colours are copied
    // into the table as it is built, so they must be set on the button beforehand. A pressed
    // button keeps its pressed look when the pointer leaves, and a release outside leads to
    // normal, not to hover.
    const Step steps[] = {
        {"pointer over", [&] { input.notifyMouseMoved(300, 200); }, hover, button->hoverColor},
        {"pressed", [&] { input.notifyMouseButtonPressed(InputManager::MouseButton::Left, 300, 200); },
         pressedTexture, button->pressedColor},
        {"moved out while pressed", [&] { input.notifyMouseMoved(5, 5); }, pressedTexture, button->pressedColor},
        {"released outside", [&] { input.notifyMouseButtonReleased(InputManager::MouseButton::Left, 5, 5); }, normal,
         button->normalColor},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(button->currentTexture, step.texture) << step.what;
        EXPECT_EQ(button->currentColor, step.colour) << step.what;
    }

    // Disabled without a disabled image keeps the texture and takes the disabled colour.
    button->disabledColor = Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1.0f);
    button->setInteractable(false);
    EXPECT_EQ(button->currentTexture, normal);
    EXPECT_EQ(button->currentColor, button->disabledColor);
    input.notifyMouseMoved(300, 200);
    EXPECT_EQ(button->currentColor, button->disabledColor) << "a disabled button ignores the mouse";
    solidTexture("Disabled", Ogre::ColourValue::White);
    button->setDisabledStateImage("Disabled");
    // The call repeats a value the button already has, and the disabled image must be showing
    // after it.
    button->setInteractable(false);
    EXPECT_EQ(button->currentTextureName, "Disabled");
    // A normal image set on a button that shows a texture does not replace it.
    solidTexture("Other", Ogre::ColourValue::White);
    button->setNormalStateImage("Other");
    EXPECT_EQ(button->currentTextureName, "Disabled");
}

TEST_F(RuntimeWidgets, aButtonWithoutTextureIsNeverDrawnButStillReacts)
{
    auto* button = add(new Probe<UIButton>("Button"), Ogre::Vector3::ZERO);
    // Two frames rule out the one-frame delay as the reason for an empty picture. The press below
    // still reaches the handler, so the hit test depends on the widget's rectangle and not on a
    // texture.
    renderWindowOnce();
    renderWindowOnce();
    EXPECT_EQ(engine.uiManager->drawnItemCount, 0u);
    EXPECT_EQ(countNonBackground(readPixels(), 0, 0, width, height), 0);
    engine.inputManager->notifyMouseMoved(320, 200);
    engine.inputManager->notifyMouseButtonPressed(InputManager::MouseButton::Left, 320, 200);
    EXPECT_EQ(button->calls.back(), "CallOnMouseDown");
}

// ---- Canvas in the editor ------------------------------------------------------------------------------------------

TEST_F(EditorWidgets, theCanvasOutlineFollowsItsReferenceSize)
{
    const auto outline = [&]() {
        std::vector<Ogre::Vector3> points;
        Ogre::RenderOperation op;
        canvas->getSections()[0]->getRenderOperation(op);
        const Ogre::VertexElement* element = op.vertexData->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
        Ogre::HardwareVertexBufferSharedPtr buffer = op.vertexData->vertexBufferBinding->getBuffer(element->getSource());
        std::vector<float> data(buffer->getSizeInBytes() / sizeof(float));
        buffer->readData(0, buffer->getSizeInBytes(), data.data());
        // The stride is counted in floats, so vertex v starts at v × stride. The position is read
        // from the start of each vertex, which holds as long as it is the first element in its
        // buffer.
        const size_t stride = buffer->getVertexSize() / sizeof(float);
        for (size_t v = 0; v < op.vertexData->vertexCount; ++v)
            points.emplace_back(data[v * stride], data[v * stride + 1], data[v * stride + 2]);
        return points;
    };
    ASSERT_TRUE(canvas->getMaterial());
    EXPECT_EQ(canvas->getRenderQueueGroup(), 58);
    ASSERT_EQ(canvas->getSections().size(), 1u);
    std::vector<Ogre::Vector3> points = outline();
    ASSERT_EQ(points.size(), 4u);
    // Half of 1280 / 50 and half of 800 / 50 give 12.8 and 8. Points 0 and 2 are opposite corners,
    // so the two together fix the whole rectangle around the origin.
    EXPECT_EQ(points[0], Ogre::Vector3(12.8f, -8.0f, 0.0f));
    EXPECT_EQ(points[2], Ogre::Vector3(-12.8f, 8.0f, 0.0f));
    // The new size gives 1920 / 50 = 38.4 and 1080 / 50 = 21.6 world units, halved for the corner.
    // The section count must remain 1: the outline is replaced, not added to.
    canvas->setReferenceScreenSize(1920, 1080);
    EXPECT_FLOAT_EQ(canvas->worldWidth, 38.4f);
    EXPECT_FLOAT_EQ(canvas->worldHeight, 21.6f);
    points = outline();
    EXPECT_EQ(points[0], Ogre::Vector3(19.2f, -10.8f, 0.0f));
    EXPECT_EQ(canvas->getSections().size(), 1u);
    canvas->setScaleModeByName("Adjust with screen size");
    EXPECT_EQ(canvas->getScaleModeName(), "Adjust with screen size");
    const Ogre::String materialName = canvas->getMaterial()->getName();
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test. The next check fixes the length of the rest at 36 characters.
    EXPECT_EQ(materialName.rfind("Canvas_material_", 0), 0u);
    EXPECT_EQ(materialName.size(), std::string("Canvas_material_").size() + 36);
}

TEST_F(EditorWidgets, aWidgetDrawsItsBoundsAndRegistersNoCallbacks)
{
    auto* image = add(new UIImage("Image"), Ogre::Vector3::ZERO);
    image->setSize(Ogre::Vector2(2.0f, 1.0f));
    ASSERT_TRUE(image->getMaterial());
    ASSERT_EQ(image->getSections().size(), 2u); // the quad, then the bounds
    EXPECT_EQ(image->getSections()[1]->getRenderOperation()->operationType, Ogre::RenderOperation::OT_LINE_STRIP);
    EXPECT_EQ(image->getSections()[1]->getRenderOperation()->vertexData->vertexCount, 10u);
    // Adding the widget must leave the input manager untouched, so pointer movement in the editor
    // runs no game handlers. After a frame the runtime queue is empty too, as the sections are
    // drawn with the scene.
    EXPECT_EQ(engine.inputManager->mouseMovedCallbackCount(), 0u);
    renderWindowOnce();
    EXPECT_TRUE(engine.uiManager->items.empty());
}

// ---- Text ----------------------------------------------------------------------------------------------------------

namespace
{
class TextProbe : public UIText
{
public:
    using UIText::UIText;
    // Looks at capacity rather than size, because clearing a vector keeps its memory. Zero
    // capacity means the storage was really given back.
    bool hasBuffers() const { return geometry.vertices.capacity() > 0; }
    size_t runtimeVertexCount() const { return geometry.vertices.size(); }
};

// The editor glyph section's vertices as (x, y, u, v).
std::vector<Ogre::Vector4> glyphVertices(UIText& text)
{
    std::vector<Ogre::Vector4> result;
    // With two sections the glyphs come first and the bounds second. Fewer than two means there
    // are no glyphs, and reading section 0 would then return the bounds or go out of range.
    if (text.getSections().size() < 2)
        return result;
    Ogre::RenderOperation* op = text.getSections()[0]->getRenderOperation();
    const Ogre::VertexDeclaration* declaration = op->vertexData->vertexDeclaration;
    Ogre::HardwareVertexBufferSharedPtr buffer = op->vertexData->vertexBufferBinding->getBuffer(0);
    std::vector<uint8_t> bytes(buffer->getSizeInBytes());
    buffer->readData(0, bytes.size(), bytes.data());
    // The texture coordinates are located through the declaration, but positions are taken from
    // the start of the vertex. Both are read from buffer 0, so they have to share one interleaved
    // buffer.
    const size_t uvOffset = declaration->findElementBySemantic(Ogre::VES_TEXTURE_COORDINATES)->getOffset();
    for (size_t v = 0; v < op->vertexData->vertexCount; ++v)
    {
        const float* position = reinterpret_cast<const float*>(bytes.data() + v * buffer->getVertexSize());
        const float* uv = reinterpret_cast<const float*>(bytes.data() + v * buffer->getVertexSize() + uvOffset);
        result.emplace_back(position[0], position[1], uv[0], uv[1]);
    }
    return result;
}
}

TEST(UITextDecoding, utf8BecomesCodePointsAndBrokenBytesOneReplacementEach)
{
    struct Case
    {
        std::string text;
        std::vector<uint32_t> codePoints;
    };
    // A bad byte costs one replacement and decoding resumes at the next byte, so the 'z' after the
    // stray 0xE9 survives and the three bytes of the surrogate give three replacements. The
    // four-byte case carries the bits 0x1F, 0x19 and 0x02 after its lead, which join to 0x1F642.
    // Empty text gives an empty list.
    const Case cases[] = {
        {"Ab\n", {'A', 'b', '\n'}},
        {"Grüße", {'G', 'r', 0xFC, 0xDF, 'e'}},
        {"Привет", {0x41F, 0x440, 0x438, 0x432, 0x435, 0x442}},
        {"\xF0\x9F\x99\x82", {0x1F642}},
        {"a\xE9z", {'a', 0xFFFD, 'z'}},           // a Latin-1 byte is not UTF-8
        {"\xC3", {0xFFFD}},                       // cut short
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},           // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // a surrogate
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIText::decodeUtf8(c.text), c.codePoints) << c.text;
}

TEST_F(EditorWidgets, textGlyphsAreLaidOutFromDejaVuSans)
{
    Ogre::Font* font = loadDejaVu();
    ASSERT_NE(font, nullptr);
    auto* text = add(new UIText("Label"), Ogre::Vector3::ZERO);
    text->setSize(Ogre::Vector2(6.0f, 2.0f));
    text->setFont("DejaVuSans.ttf");
    ASSERT_TRUE(text->getMaterial());
    const float S = text->textSize;
    // Glyphs are 2 × S high, so their width on the line is that height times the font's aspect
    // ratio. At 12 px, S is 0.24 and the height 0.48.
    const auto advance = [&](uint32_t c) { return 2.0f * S * font->getGlyphAspectRatio(c); };

    // "New Text" at 12 px: glyphs 0.48 world units high.
    std::vector<Ogre::Vector4> vertices = glyphVertices(*text);
    // Two triangles, six vertices, per visible glyph; "New Text" has seven letters and its space
    // adds none. Vertices 0 and 1 are the top and bottom of the first glyph's left side.
    ASSERT_EQ(vertices.size(), 6u * 7u);
    EXPECT_NEAR(vertices[0].y - vertices[1].y, 0.48f, 1e-5);

    text->setText("AB\nC");
    const float lineAB = advance('A') + advance('B');
    const float lineC = advance('C');
    // Left edge of the box −3, right edge 3 (anchor 0.5 of width 6).
    struct Case
    {
        int alignment;
        float firstLineLeft;
        float secondLineLeft;
    };
    const Case cases[] = {
        {UIText::AlignLeft, -3.0f, -3.0f},
        {UIText::AlignCenter, -lineAB / 2.0f, -lineC / 2.0f},
        {UIText::AlignRight, 3.0f - lineAB, 3.0f - lineC},
    };
    for (const Case& c : cases)
    {
        text->setHorizontalAlignment(c.alignment);
        EXPECT_EQ(text->lineStarts.size(), 2u);
        vertices = glyphVertices(*text);
        ASSERT_EQ(vertices.size(), 18u) << c.alignment;
        // Glyphs lie in text order, six vertices apart: 0 starts A, 6 starts B and 12 starts C.
        // The line break produces no vertices, which is why three glyphs make 18.
        EXPECT_NEAR(vertices[0].x, c.firstLineLeft, 1e-5) << c.alignment;
        EXPECT_NEAR(vertices[6].x, c.firstLineLeft + advance('A'), 1e-5) << c.alignment;
        EXPECT_NEAR(vertices[12].x, c.secondLineLeft, 1e-5) << c.alignment;
        // The line break moves the second line one line height, 2 × size, down.
        EXPECT_NEAR(vertices[0].y - vertices[12].y, 2.0f * S, 1e-5) << c.alignment;
        // Middle: the two-line block is centred on the box's centre (y 0).
        EXPECT_NEAR(vertices[0].y, 2.0f * S, 1e-5) << c.alignment;
    }
    // Each glyph samples its own part of the font texture.
    EXPECT_NE(vertices[0].z, vertices[6].z);

    // A last line break lays out as if absent, apart from the block height.
    text->setVerticalAlignment(UIText::AlignTop);
    text->setText("AB");
    const std::vector<Ogre::Vector4> without = glyphVertices(*text);
    // A copy, since the next setText fills lineStarts anew.
    const std::vector<float> startsWithout = text->lineStarts;
    text->setText("AB\n");
    EXPECT_EQ(glyphVertices(*text), without);
    EXPECT_EQ(text->lineStarts, startsWithout);
}

TEST_F(EditorWidgets, textRebuildsOnlyWhenSomethingChanged)
{
    ASSERT_NE(loadDejaVu(), nullptr);
    auto* text = add(new UIText("Label"), Ogre::Vector3::ZERO);
    text->clear(); // not even the bounds
    EXPECT_FALSE(text->convertToMesh("NoGlyphs", "Assets")) << "no section";
    text->setFont("DejaVuSans.ttf");
    // The count is taken after the font is in place. The three setters below pass the values the
    // text already has, the default size 12 and the default "New Text" included, and must not
    // cause a build.
    const size_t builds = text->buildCount;
    text->setFont("DejaVuSans.ttf");
    text->setFontSize(12.0f);
    text->setText("New Text");
    EXPECT_EQ(text->buildCount, builds);
    text->setFontSize(24.0f);
    EXPECT_EQ(text->buildCount, builds + 1);
    EXPECT_FLOAT_EQ(text->getFontSize(), 24.0f);
    EXPECT_TRUE(text->convertToMesh("Glyphs", "Assets"));
    // An unknown font leaves the text without glyphs.
    text->setFont("Missing.ttf");
    EXPECT_EQ(text->font, nullptr);
    EXPECT_EQ(text->getSections().size(), 0u);
}

TEST_F(EditorWidgets, latinAndCyrillicLettersHaveTheirGlyphs)
{
    Ogre::Font* font = loadDejaVu();
    ASSERT_NE(font, nullptr);
    auto* text = add(new UIText("Greeting"), Ogre::Vector3::ZERO);
    text->setFont("DejaVuSans.ttf");
    text->setText("Grüße, Привет");
    const std::vector<Ogre::Vector4> vertices = glyphVertices(*text);
    ASSERT_EQ(vertices.size(), 6u * 12u); // 13 code points, one of them a space
    // Lists the visible letters in text order without the space, so entry i matches the glyph
    // whose vertices start at i × 6. The first of them is the top-left corner, whose uv equals the
    // left and top of the font's own rectangle.
    const std::vector<uint32_t> letters = {'G', 'r', 0xFC, 0xDF, 'e', ',', 0x41F, 0x440, 0x438, 0x432, 0x435, 0x442};
    for (size_t i = 0; i < letters.size(); ++i)
    {
        const Ogre::Font::UVRect& uv = font->getGlyphTexCoords(letters[i]);
        EXPECT_GT(uv.width(), 0.0f) << "the font lacks U+" << std::hex << letters[i];
        EXPECT_FLOAT_EQ(vertices[i * 6].z, uv.left) << i;
        EXPECT_FLOAT_EQ(vertices[i * 6].w, uv.top) << i;
    }
}

TEST_F(RuntimeWidgets, anEmptiedTextDrawsNothingAndKeepsNoBuffer)
{
    ASSERT_NE(loadDejaVu(), nullptr);
    auto* text = add(new TextProbe("Label"), Ogre::Vector3::ZERO);
    text->setSize(Ogre::Vector2(8.0f, 2.0f));
    text->setFont("DejaVuSans.ttf");
    // The geometry exists before any frame has run: setting the font lays out the default text
    // straight away.
    EXPECT_EQ(text->runtimeVertexCount(), 6u * 7u);
    renderWindowOnce();
    renderWindowOnce();
    EXPECT_GT(countNonBackground(readPixels(), 0, 0, width, height), 50) << "the text is drawn";

    // The buffers are released inside setText, so the item queued by the last frame has to leave
    // the queue at the same moment, not at the next draw.
    text->setText("");
    EXPECT_FALSE(text->hasBuffers());
    EXPECT_TRUE(engine.uiManager->items.empty()) << "its queued item went with its buffers";
    renderWindowOnce();
    renderWindowOnce();
    EXPECT_EQ(countNonBackground(readPixels(), 0, 0, width, height), 0);

    auto* empty = add(new TextProbe("Empty"), Ogre::Vector3::ZERO);
    // The text is emptied before it has a font, which covers the other order: setting a font on an
    // empty text must not allocate either.
    empty->setText("");
    empty->setFont("DejaVuSans.ttf");
    EXPECT_FALSE(empty->hasBuffers());
    text->setText("   ");
    EXPECT_FALSE(text->hasBuffers()) << "spaces make no glyphs";
}

TEST_F(RuntimeWidgets, aRuntimeTextFollowsItsNodeAndTakesLongTexts)
{
    ASSERT_NE(loadDejaVu(), nullptr);
    auto* text = add(new TextProbe("Label"), Ogre::Vector3::ZERO);
    text->setFont("DejaVuSans.ttf");
    renderWindowOnce();
    // Counted after a first frame, so that a build belonging to placing the text on its node is
    // not mistaken for needless work.
    const size_t builds = text->buildCount;
    renderWindowOnce();
    EXPECT_EQ(text->buildCount, builds) << "an unmoved text is not laid out again";
    text->getParentSceneNode()->translate(2.0f, 0.0f, 0.0f);
    renderWindowOnce();
    EXPECT_EQ(text->buildCount, builds + 1);

    // Six vertices for each of 100,000 letters make 600,000, far more than a 16-bit index can
    // address. The two frames afterwards have to queue and draw them without failing.
    text->setText(std::string(100000, 'x'));
    EXPECT_EQ(text->runtimeVertexCount(), 600000u);
    renderWindowOnce();
    renderWindowOnce();
}

// ---- Frames of a whole canvas --------------------------------------------------------------------------------------

namespace
{
// A button (green texture, left), a text (centre) and an image (red, right) on the canvas.
void buildCanvasScene(std::vector<UIElement*>& made)
{
    // Textures come before the widgets that name them, and the font must already be loaded by the
    // caller. The widgets returned have no node and no owner until the caller passes them to
    // add().
    solidTexture("ButtonGreen", Ogre::ColourValue(0.1f, 0.8f, 0.2f, 1.0f));
    solidTexture("ImageRed", Ogre::ColourValue(0.9f, 0.1f, 0.1f, 1.0f));
    // Corner alignments scale with the screen; centre offsets are screen pixels.
    auto* button = new UIButton("Button");
    button->alignment = UIElement::TopLeft;
    button->setSize(Ogre::Vector2(4.0f, 2.0f));
    button->setNormalStateImage("ButtonGreen");
    auto* text = new UIText("Text");
    text->setSize(Ogre::Vector2(8.0f, 2.0f));
    text->setFont("DejaVuSans.ttf");
    text->setFontSize(40.0f);
    text->setText("Grüße, Привет");
    auto* image = new UIImage("Image");
    image->alignment = UIElement::TopRight;
    image->setSize(Ogre::Vector2(3.0f, 3.0f));
    image->setImage("ImageRed");
    // Replaces whatever the list held. Callers place the widgets by index, so the order button,
    // text, image is part of the contract.
    made = {button, text, image};
}
}

TEST_F(RuntimeWidgets, aCanvasFrameInRuntimeModeIsSavedAsPng)
{
    ASSERT_NE(loadDejaVu(), nullptr);
    std::vector<UIElement*> made;
    buildCanvasScene(made);
    add(made[0], Ogre::Vector3(-8, 4, 0));
    add(made[1], Ogre::Vector3(0, -3, 0));
    add(made[2], Ogre::Vector3(8, 4, 0));
    static_cast<UIText*>(made[1])->rebuild(); // laid out on its node, as the scene loader does
    renderWindowOnce();
    renderWindowOnce();
    const std::vector<uint8_t> pixels = readPixels();
    savePng(pixels, outputFolder() + "RuntimeCanvas.png");
    for (UIElement* widget : made)
    {
        float rect[4];
        widget->getScreenRect(rect);
        size_t inside[4];
        // A widget's rectangle may reach past the window, and the pixel count must stay inside the
        // picture, so it is clamped first. The width check then makes sure there is something left
        // to count in.
        UIManager::clampScissor(rect, width, height, inside);
        ASSERT_GT(inside[2] - inside[0], 10u) << widget->getName() << " lies on screen";
        EXPECT_GT(countNonBackground(pixels, int(inside[0]), int(inside[1]), int(inside[2]), int(inside[3])), 20)
            << widget->getName();
    }
}

TEST_F(RuntimeWidgets, theBatchedFrameShowsWhatOneDrawPerItemShows)
{
    ASSERT_NE(loadDejaVu(), nullptr);
    std::vector<UIElement*> made;
    buildCanvasScene(made);
    add(made[0], Ogre::Vector3(-8, 4, 0));
    add(made[1], Ogre::Vector3(0, -3, 0));
    add(made[2], Ogre::Vector3(8, 4, 0));
    // A text longer than its box, cut at the box's edges; overlapping images of one texture with another between
    // them; an image partly off the window.
    auto* cut = add(new UIText("Cut"), Ogre::Vector3(-6, -6, 0));
    cut->setSize(Ogre::Vector2(3.0f, 0.5f));
    cut->setFont("DejaVuSans.ttf");
    cut->setFontSize(30.0f);
    cut->setText("A line far wider than its box");
    cut->rebuild();
    const char* textures[] = {"ImageRed", "ButtonGreen", "ImageRed"};
    for (int i = 0; i < 3; ++i)
    {
        auto* image = add(new UIImage("Stack" + std::to_string(i)), Ogre::Vector3(4.0f + float(i), -4.0f + float(i), 0));
        image->setSize(Ogre::Vector2(3.0f, 3.0f));
        image->setImage(textures[i]);
        // Partial opacity makes the drawing order visible in the overlaps: a batch that moved the
        // third image below the second would change the blended colours.
        image->setColor(Ogre::ColourValue(1.0f, 1.0f, 1.0f, 0.6f));
    }
    // The node is 0.3 units from the right edge of the canvas and the image reaches 1.65 units to
    // either side, so part of it lies outside the window.
    auto* edge = add(new UIImage("Edge"), Ogre::Vector3(12.5f, 7.5f, 0));
    edge->setSize(Ogre::Vector2(3.3f, 2.7f));
    edge->setImage("ImageRed");

    const auto frame = [&](bool batching, size_t& draws) {
        engine.uiManager->batching = batching;
        // Two frames let the queue and buffers settle after the switch. The draw calls are then
        // counted over exactly one frame, and the pixels returned are from that same frame.
        renderWindowOnce();
        renderWindowOnce();
        const size_t before = engine.uiManager->drawCallCount;
        renderWindowOnce();
        draws = engine.uiManager->drawCallCount - before;
        return readPixels();
    };
    size_t unbatchedDraws = 0, batchedDraws = 0;
    const std::vector<uint8_t> unbatched = frame(false, unbatchedDraws);
    const std::vector<uint8_t> batched = frame(true, batchedDraws);
    savePng(unbatched, outputFolder() + "RuntimeCanvasUnbatched.png");
    savePng(batched, outputFolder() + "RuntimeCanvasBatched.png");
    // One draw per item: button, text and image, the cut text, three stacked images and the one at
    // the edge make eight.
    EXPECT_EQ(unbatchedDraws, 8u);
    EXPECT_LT(batchedDraws, unbatchedDraws);
    int differing = 0, largest = 0;
    // Steps through the picture three bytes at a time and takes the largest channel difference of
    // each pixel. The number of differing pixels only serves the failure message; the limit
    // applies to the largest difference.
    for (size_t i = 0; i < batched.size(); i += 3)
    {
        int difference = 0;
        for (size_t c = 0; c < 3; ++c)
            difference = std::max(difference, std::abs(int(batched[i + c]) - int(unbatched[i + c])));
        largest = std::max(largest, difference);
        differing += difference > 0 ? 1 : 0;
    }
    // Cutting a glyph's uv at the box's edge may round its last bit; nothing more.
    EXPECT_LE(largest, 2) << differing << " pixels differ";
    // Guards against two blank frames, which would agree perfectly.
    EXPECT_GT(countNonBackground(batched, 0, 0, width, height), 1000);
}

TEST_F(EditorWidgets, aCanvasFrameInTheSceneViewIsSavedAsPng)
{
    ASSERT_NE(loadDejaVu(), nullptr);
    std::vector<UIElement*> made;
    buildCanvasScene(made);
    add(made[0], Ogre::Vector3(-8, 4, 0));
    add(made[1], Ogre::Vector3(0, -3, 0));
    add(made[2], Ogre::Vector3(8, 4, 0));
    // The scene view's camera looks at the canvas from the front.
    camera->getParentSceneNode()->setPosition(0, 0, 30);
    camera->setAspectRatio(float(width) / float(height));
    Ogre::Viewport* sceneView = offscreenViewport(width, height);
    // Pixels are judged by their difference from this colour, so the new viewport has to be
    // cleared to the same one as the window.
    sceneView->setBackgroundColour(background);
    sceneView->getTarget()->update();
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    // The box describes memory the vector owns, three bytes per pixel, and copies nothing itself.
    // The vector must have its full size before the target's contents are written through it.
    Ogre::PixelBox box(width, height, 1, Ogre::PF_BYTE_RGB, pixels.data());
    sceneView->getTarget()->copyContentsToMemory(Ogre::Box(0, 0, width, height), box);
    savePng(pixels, outputFolder() + "EditorCanvas.png");
    EXPECT_GT(countNonBackground(pixels, 0, 0, width, height), 500);
    EXPECT_TRUE(engine.uiManager->items.empty()) << "the editor queues no runtime items";
}
