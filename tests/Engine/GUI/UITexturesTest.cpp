/*
 * Checks which texture a button or an image ends up showing. The textures are created by hand in
 * the Assets group, so no picture file is needed, but each must exist before a setter looks it up
 * by name. A button keeps one texture for each state beside the one it shows, and the tests follow
 * when a state's texture becomes the shown one.
 */
#include "GuiTestWindow.h"

#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UIImage.h"

namespace
{
Ogre::TexturePtr makeTexture(const std::string& name)
{
    // A later lookup of this name in the group finds this same texture, which is why the tests can
    // compare pointers.
    return Ogre::TextureManager::getSingleton().createManual(name, "Assets", Ogre::TEX_TYPE_2D, 4, 4, 0,
                                                             Ogre::PF_BYTE_RGBA);
}
}

class UITexturesTest : public GuiTestWindow
{
};

TEST_F(UITexturesTest, theNormalImageIsShownWhenTheButtonShowsNothingYet)
{
    Ogre::TexturePtr normal = makeTexture("ButtonNormal");
    Ogre::TexturePtr hover = makeTexture("ButtonHover");
    UIButton button("button");
    button.setHoverStateImage("ButtonHover");
    EXPECT_EQ(button.hoverTexture, hover);
    // The hover image is only stored; it does not fill the empty place of the shown texture as the
    // normal image does below.
    EXPECT_FALSE(button.currentTexture);
    button.setNormalStateImage("ButtonNormal");
    EXPECT_EQ(button.normalTexture, normal);
    EXPECT_EQ(button.currentTexture, normal);
    EXPECT_EQ(button.currentTextureName, "ButtonNormal");
}

TEST_F(UITexturesTest, aButtonThatShowsATextureKeepsItWhenTheNormalImageIsSet)
{
    Ogre::TexturePtr shown = makeTexture("Shown");
    makeTexture("ButtonNormal");
    UIButton button("button");
    button.setTexture("Shown");
    button.setNormalStateImage("ButtonNormal");
    EXPECT_EQ(button.currentTexture, shown);
    EXPECT_EQ(button.currentTextureName, "Shown");
}

TEST_F(UITexturesTest, disablingShowsTheDisabledImageOnlyWhenOneWasSet)
{
    Ogre::TexturePtr normal = makeTexture("ButtonNormal");
    Ogre::TexturePtr disabled = makeTexture("ButtonDisabled");
    UIButton button("button");
    button.setNormalStateImage("ButtonNormal");
    button.setInteractable(false);
    // No disabled image is set yet, so the normal one stays visible on the disabled button.
    EXPECT_EQ(button.currentTexture, normal);
    button.setDisabledStateImage("ButtonDisabled");
    button.setPressedStateImage("ButtonDisabled");
    EXPECT_EQ(button.pressedTexture, disabled);
    // Called again on a button that is already disabled, so that the texture is chosen anew now
    // that a disabled image exists.
    button.setInteractable(false);
    EXPECT_EQ(button.currentTexture, disabled);
    button.setInteractable(true);
    EXPECT_EQ(button.currentTexture, normal);
}

TEST_F(UITexturesTest, anImageLoadsItsTextureFromTheAssetsGroup)
{
    Ogre::TexturePtr picture = makeTexture("Picture");
    UIImage image("image");
    image.setImage("Picture");
    EXPECT_EQ(image.imageTexture, picture);
    EXPECT_EQ(image.textureName, "Picture");
    // A name that cannot be found throws to the caller, whereas an empty name is ignored.
    EXPECT_THROW(image.setImage("NoSuchPicture.png"), Ogre::Exception);
}
