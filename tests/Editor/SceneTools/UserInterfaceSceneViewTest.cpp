/*
 * Builds a small user interface through the editor's own creators, renders it in the scene view
 * and measures the result in pixels. Two solid-colour textures and a font are written into the
 * project first, then the widgets are placed under one canvas and the camera is pointed at it. The
 * pixel buffer is read back after a few editor turns. The button's and the image's rectangles are
 * projected by hand with the editor camera's matrices and compared with the extent of their colour
 * in the buffer. The text is checked through its font alone and saved in the screenshot.
 */
#include "SceneToolsFixture.h"

#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UIElement.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/GUI/UIText.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreImage.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <filesystem>

namespace
{
// The flat fill means any pixel taken well inside the widget has the same colour, however the
// texture is scaled. Ogre picks the image format from the file extension, and the target folder
// must already exist.
void writeTexture(const std::string& path, const Ogre::ColourValue& colour)
{
    Ogre::Image image(Ogre::PF_BYTE_RGBA, 16, 16);
    for (Ogre::uint32 y = 0; y < 16; ++y)
        for (Ogre::uint32 x = 0; x < 16; ++x)
            image.setColourAt(colour, x, y, 0);
    image.save(path);
}

// The cast is unchecked, so the caller has to name the real type of the first object attached to
// the node.
template <class Kind> Kind* objectOf(Ogre::SceneNode* node)
{
    return static_cast<Kind*>(node->getAttachedObject(0));
}
}

class UserInterfaceSceneView : public SceneToolsTest
{
};

// The editor's own creators make a canvas with a button, a text and an image; the scene view shows them.
TEST_F(UserInterfaceSceneView, aCanvasWithAButtonATextAndAnImageShowsInTheSceneView)
{
    std::filesystem::create_directories(editor.project + "Assets/Textures");
    writeTexture(editor.project + "Assets/Textures/green.png", Ogre::ColourValue(0.1f, 0.8f, 0.2f, 1.0f));
    writeTexture(editor.project + "Assets/Textures/red.png", Ogre::ColourValue(0.9f, 0.1f, 0.1f, 1.0f));
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               editor.project + "Assets/DejaVuSans.ttf");
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(editor.project + "Assets", "FileSystem", "Assets",
                                                                   true, false);
    // The font file is copied and its folder registered before this call, because setFont below
    // refers to the font by its file name.
    engine.loadFonts(true);
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::SceneNode* canvas = SceneObjectCreator::createUICanvas(scene);
    Ogre::SceneNode* button = SceneObjectCreator::createUIButton(scene);
    Ogre::SceneNode* text = SceneObjectCreator::createUIText(scene);
    Ogre::SceneNode* image = SceneObjectCreator::createUIImage(scene);
    ASSERT_TRUE(canvas && button && text && image);
    // Positions set below are relative to the parent, so all three widgets must hang from the
    // canvas. Ogre does not accept a child that still has a parent, hence the removal before the
    // addition.
    for (Ogre::SceneNode* node : {button, text, image})
        if (node->getParentSceneNode() != canvas)
        {
            node->getParentSceneNode()->removeChild(node);
            canvas->addChild(node);
        }
    button->setPosition(-8.0f, 4.0f, 0.0f);
    image->setPosition(8.0f, 4.0f, 0.0f);
    text->setPosition(0.0f, -3.0f, 0.0f);
    objectOf<UIButton>(button)->setSize(Ogre::Vector2(4.0f, 2.0f));
    objectOf<UIButton>(button)->setNormalStateImage("Textures/green.png");
    objectOf<UIImage>(image)->setSize(Ogre::Vector2(3.0f, 3.0f));
    objectOf<UIImage>(image)->setImage("Textures/red.png");
    objectOf<UIText>(text)->setSize(Ogre::Vector2(8.0f, 2.0f));
    objectOf<UIText>(text)->setFont("DejaVuSans.ttf");
    objectOf<UIText>(text)->setFontSize(40.0f);
    objectOf<UIText>(text)->setText("Grüße, Привет");
    // The camera stands 30 units along +Z and looks straight back at the canvas, so a widget's
    // rectangle stays an upright rectangle on screen.
    lookFrom(canvas->_getDerivedPosition() + Ogre::Vector3(0.0f, 0.0f, 30.0f), canvas->_getDerivedPosition());
    editor.turns(3);
    editor.saveSceneView(screenshotFolder() + "UserInterfaceSceneView.png");

    int width = 0, height = 0;
    const std::vector<float> pixels = editor.readSceneView(width, height);
    ASSERT_GT(width, 0);
    // Each textured widget covers the rectangle its node, anchor and size give, projected by the editor camera, to
    // a pixel: the pixels of its colour span that rectangle and fill it.
    const auto isGreen = [](const float* p) { return p[1] > 0.6f && p[0] < 0.3f && p[2] < 0.4f; };
    // The limits leave room around the written colours: red is 0.9, 0.1, 0.1 and green is 0.1,
    // 0.8, 0.2, so neither texture can pass the other's test.
    const auto isRed = [](const float* p) { return p[0] > 0.7f && p[1] < 0.3f && p[2] < 0.3f; };
    const struct
    {
        const char* what;
        UIElement* widget;
        bool (*colour)(const float*);
    } widgets[] = {
        {"the button", objectOf<UIButton>(button), isGreen},
        {"the image", objectOf<UIImage>(image), isRed},
    };
    for (const auto& w : widgets)
    {
        SCOPED_TRACE(w.what);
        const Ogre::Vector2 size = w.widget->getSize(), anchor = w.widget->anchor;
        const Ogre::Affine3& toWorld = w.widget->getParentSceneNode()->_getFullTransform();
        // The bounds start inside out, so the first projected corner replaces all four.
        float expected[4] = {1e9f, 1e9f, -1e9f, -1e9f}; // left, top, right, bottom, scene-view pixels
        // Two opposite corners are enough for an upright rectangle. For the 4 by 2 button, an
        // anchor of (0.5, 0.5) would give (-2, 1) and (2, -1).
        for (const Ogre::Vector2& corner : {Ogre::Vector2(-anchor.x * size.x, anchor.y * size.y),
                                            Ogre::Vector2(size.x - anchor.x * size.x, anchor.y * size.y - size.y)})
        {
            const Ogre::Vector3 clip = editorCamera->getProjectionMatrix() *
                                       (editorCamera->getViewMatrix() * (toWorld * Ogre::Vector3(corner.x, corner.y, 0)));
            // Multiplying a Vector3 by Ogre's projection matrix already divides by w, so clip runs
            // from -1 to 1. Clip y points up while pixel rows run down: y = 1 maps to row 0 and y
            // = -1 to the height.
            const float x = (clip.x * 0.5f + 0.5f) * float(width), y = (0.5f - clip.y * 0.5f) * float(height);
            expected[0] = std::min(expected[0], x);
            expected[1] = std::min(expected[1], y);
            expected[2] = std::max(expected[2], x);
            expected[3] = std::max(expected[3], y);
        }
        ASSERT_GT(expected[2] - expected[0], 20.0f) << "the widget is too small in the view to be measured";
        // With no matching pixel these values remain, and the edge comparison below fails.
        int found[4] = {width, height, -1, -1};
        int inside = 0, insideOfColour = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Pixels are four floats each, stored row by row.
                const float* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
                const bool coloured = w.colour(p);
                if (coloured)
                {
                    found[0] = std::min(found[0], x);
                    found[1] = std::min(found[1], y);
                    // One is added because the right and bottom bounds lie past the last pixel:
                    // columns 10 to 19 span 10 to 20, which is how the projected edges are
                    // measured.
                    found[2] = std::max(found[2], x + 1);
                    found[3] = std::max(found[3], y + 1);
                }
                // Away from the edges, where the outline and filtering may colour a pixel otherwise.
                if (x > expected[0] + 2 && x + 1 < expected[2] - 2 && y > expected[1] + 2 && y + 1 < expected[3] - 2)
                {
                    ++inside;
                    insideOfColour += coloured ? 1 : 0;
                }
            }
        for (int edge = 0; edge < 4; ++edge)
            EXPECT_NEAR(float(found[edge]), expected[edge], 1.5f) << "edge " << edge << " (left, top, right, bottom)";
        EXPECT_EQ(insideOfColour, inside) << "the rectangle is filled";
    }
    EXPECT_NE(objectOf<UIText>(text)->font, nullptr);
    EXPECT_TRUE(engine.uiManager->items.empty()) << "the editor queues no runtime items";
}
