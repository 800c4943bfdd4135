#include "SceneToolsFixture.h"

#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/GUI/UIText.h"
#include "Engine/Services/Engine.h"

#include <OgreImage.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <filesystem>

namespace
{
void writeTexture(const std::string& path, const Ogre::ColourValue& colour)
{
    Ogre::Image image(Ogre::PF_BYTE_RGBA, 16, 16);
    for (Ogre::uint32 y = 0; y < 16; ++y)
        for (Ogre::uint32 x = 0; x < 16; ++x)
            image.setColourAt(colour, x, y, 0);
    image.save(path);
}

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
    engine.loadFonts(true);
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::SceneNode* canvas = SceneObjectCreator::createUICanvas(scene);
    Ogre::SceneNode* button = SceneObjectCreator::createUIButton(scene);
    Ogre::SceneNode* text = SceneObjectCreator::createUIText(scene);
    Ogre::SceneNode* image = SceneObjectCreator::createUIImage(scene);
    ASSERT_TRUE(canvas && button && text && image);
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
    lookFrom(canvas->_getDerivedPosition() + Ogre::Vector3(0.0f, 0.0f, 30.0f), canvas->_getDerivedPosition());
    editor.turns(3);
    editor.saveSceneView(screenshotFolder() + "UserInterfaceSceneView.png");

    int width = 0, height = 0;
    const std::vector<float> pixels = editor.readSceneView(width, height);
    ASSERT_GT(width, 0);
    int green = 0, red = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        green += pixels[i + 1] > 0.6f && pixels[i] < 0.3f && pixels[i + 2] < 0.4f ? 1 : 0;
        red += pixels[i] > 0.7f && pixels[i + 1] < 0.3f && pixels[i + 2] < 0.3f ? 1 : 0;
    }
    EXPECT_GT(green, 100) << "the button's texture shows";
    EXPECT_GT(red, 100) << "the image's texture shows";
    EXPECT_NE(objectOf<UIText>(text)->font, nullptr);
    EXPECT_TRUE(engine.uiManager->items.empty()) << "the editor queues no runtime items";
}
