/*
 * Pins the starting values and the setters of the GUI objects: empties, canvases, buttons, texts
 * and images, each built directly from a name. Textures and fonts cannot be looked up here, so the
 * tests stay with defaults, conversions between names and enum values, the scale between pixels
 * and world units, and calls that must do nothing for an empty name. The defaults shared by
 * widgets are read through a UIElement reference, while the later tests cover what each kind adds.
 * One test also sets the run mode of the global engine, because a canvas's render queue group is
 * checked for the editor.
 */
#include "Engine/Services/Engine.h"
#include "Engine/GUI/Empty.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIElement.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"

#include <OgreSceneManager.h>
#include <gtest/gtest.h>

#include <memory>

// The kinds are plain OGRE movable objects: none of these tests needs OGRE's root.

TEST(UIObjectKinds, movableTypeNamesAreThoseOfTheirFactories)
{
    // OGRE finds an object's factory by its type string, so the static names here and the virtual
    // getMovableType below have to agree.
    EXPECT_EQ(Empty::MOVABLE_TYPE_NAME, "Empty");
    EXPECT_EQ(UICanvas::MOVABLE_TYPE_NAME, "UICanvas");
    EXPECT_EQ(UIElement::MOVABLE_TYPE_NAME, "UIElement");
    EXPECT_EQ(UIButton::MOVABLE_TYPE_NAME, "UIButton");
    EXPECT_EQ(UIText::MOVABLE_TYPE_NAME, "UIText");
    EXPECT_EQ(UIImage::MOVABLE_TYPE_NAME, "UIImage");

    // UIElement is checked through its static name alone, so five objects stand against the six
    // names above.
    std::unique_ptr<Ogre::MovableObject> kinds[] = {
        std::make_unique<Empty>("empty"), std::make_unique<UICanvas>("canvas"), std::make_unique<UIButton>("button"),
        std::make_unique<UIText>("text"), std::make_unique<UIImage>("image")};
    const char* names[] = {"Empty", "UICanvas", "UIButton", "UIText", "UIImage"};
    // The index pairs the two arrays, so a new kind needs an entry at the same place in both and a
    // higher bound.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(kinds[i]->getMovableType(), names[i]);
    EXPECT_EQ(kinds[2]->getName(), "button");
}

TEST(UIObjectKinds, anEmptyObjectHasRadiusOneAndANullBox)
{
    Empty empty("Empty_1");
    EXPECT_EQ(empty.getBoundingRadius(), 1.0f);
    // A null box adds nothing when OGRE merges the bounds of a node's objects, although the radius
    // is 1.
    EXPECT_TRUE(empty.getBoundingBox().isNull());
}

TEST(UIObjectKinds, aWidgetStartsWithTheElementDefaults)
{
    UIImage image("image");
    const UIElement& element = image;
    EXPECT_EQ(element.getSize(), Ogre::Vector2(1.0f, 1.0f));
    EXPECT_EQ(element.anchor, Ogre::Vector2(0.5f, 0.5f));
    EXPECT_EQ(element.alignment, UIElement::Center);
    EXPECT_EQ(element.getAlignmentName(), "Center");
    EXPECT_EQ(element.color, Ogre::ColourValue::White);
    EXPECT_TRUE(element.interactable);
    EXPECT_FALSE(element.getMaterial());
    EXPECT_FALSE(element.getCastShadows());
    // OGRE's frustum test accepts an infinite box from every direction, so a widget is not culled
    // wherever its node stands.
    EXPECT_TRUE(element.getBoundingBox().isInfinite());
    // OGRE draws lower groups first, so group 59 puts widgets over the canvas outline in group 58.
    EXPECT_EQ(element.getRenderQueueGroup(), 59);
    // A scene query returns an object only if its masks share a bit with both flags, so finding a
    // widget takes a query mask containing the bit of value 2 and a type mask that includes
    // entities.
    EXPECT_EQ(element.getQueryFlags(), 2u);
    EXPECT_EQ(element.getTypeFlags(), Ogre::uint32(Ogre::SceneManager::ENTITY_TYPE_MASK));
}

TEST(UIObjectKinds, elementSettersStoreTheirValues)
{
    UIButton button("button");
    UIElement& element = button;
    element.setSize(Ogre::Vector2(2.0f, 1.0f));
    element.setAnchor(Ogre::Vector2(0.0f, 1.0f));
    // The alpha of 0.5 differs from white's 1, so a setter that dropped the alpha would be caught.
    element.setColor(Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(element.getSize(), Ogre::Vector2(2.0f, 1.0f));
    EXPECT_EQ(element.anchor, Ogre::Vector2(0.0f, 1.0f));
    EXPECT_EQ(element.color, Ogre::ColourValue(1.0f, 0.0f, 0.0f, 0.5f));
}

TEST(UIObjectKinds, alignmentNamesMatchExactly)
{
    UIText text("text");
    text.setAlignmentByName("TopRight");
    EXPECT_EQ(text.alignment, UIElement::TopRight);
    // The number is pinned besides the enumerator because alignment is kept as a plain integer
    // that scenes supply; renumbering the enum would change what existing values mean.
    EXPECT_EQ(text.alignment, 3);
    // Names are case-sensitive, and an unknown one leaves the alignment as it was instead of
    // falling back to Center.
    text.setAlignmentByName("center");
    EXPECT_EQ(text.alignment, UIElement::TopRight);
    // Ordered by enum value, since the index is used as the value: TopLeft is 0, TopRight 3 and
    // Center 8.
    const char* names[] = {"TopLeft",     "MiddleLeft", "BottomLeft",   "TopRight", "MiddleRight",
                           "BottomRight", "TopMiddle",  "BottomMiddle", "Center"};
    for (int32_t value = 0; value < 9; ++value)
    {
        text.alignment = value;
        EXPECT_EQ(text.getAlignmentName(), names[value]);
        // Moves away from the value under test, so a setter that ignored the name would fail for 0
        // to 7; for 8 the reset is the value itself.
        text.alignment = UIElement::Center;
        text.setAlignmentByName(names[value]);
        EXPECT_EQ(text.alignment, value);
    }
    text.alignment = 12; // the scene reader may supply any value
    // Names exist for 0 to 8; a number outside that range gives an empty string, not a read past
    // the names.
    EXPECT_EQ(text.getAlignmentName(), "");
}

TEST(UIObjectKinds, aCanvasStartsAt1280By800ScaledWithTheScreen)
{
    engine.runMode = Engine::EditorMode;
    UICanvas canvas("canvas");
    EXPECT_EQ(canvas.referenceWidth, 1280);
    EXPECT_EQ(canvas.referenceHeight, 800);
    // Fifty reference pixels make one world unit: 1280 / 50 = 25.6 and 800 / 50 = 16.
    EXPECT_FLOAT_EQ(canvas.worldWidth, 25.6f);
    EXPECT_FLOAT_EQ(canvas.worldHeight, 16.0f);
    EXPECT_EQ(canvas.scaleMode, UICanvas::ScaleWithScreenSize);
    EXPECT_EQ(canvas.getScaleModeName(), "Scale with screen size");
    EXPECT_FALSE(canvas.getMaterial());
    EXPECT_TRUE(canvas.getBoundingBox().isInfinite());
    // The editor draws the canvas outline one group below the widgets.
    EXPECT_EQ(canvas.getRenderQueueGroup(), 58);
    EXPECT_FALSE(canvas.getCastShadows());
}

TEST(UIObjectKinds, aCanvasKeepsItsReferenceSizeAndScaleMode)
{
    UICanvas canvas("canvas");
    canvas.setReferenceScreenSize(1920, 1080);
    // The setter has to recompute the world size along with the pixels: 1920 / 50 = 38.4 and 1080
    // / 50 = 21.6.
    EXPECT_FLOAT_EQ(canvas.worldWidth, 38.4f);
    EXPECT_FLOAT_EQ(canvas.worldHeight, 21.6f);
    canvas.setScaleModeByName("Adjust with screen size");
    EXPECT_EQ(canvas.scaleMode, UICanvas::AdjustWithScreenSize);
    EXPECT_EQ(canvas.getScaleModeName(), "Adjust with screen size");
    // A name that differs in case is not accepted, and it must not reset the canvas to its default
    // mode either.
    canvas.setScaleModeByName("adjust with screen size");
    EXPECT_EQ(canvas.scaleMode, UICanvas::AdjustWithScreenSize);
    canvas.setScaleModeByName("Scale with screen size");
    EXPECT_EQ(canvas.scaleMode, UICanvas::ScaleWithScreenSize);
}

TEST(UIObjectKinds, aButtonStartsWhiteWithEventsNamingNone)
{
    UIButton button("button");
    for (const Ogre::ColourValue* colour :
         {&button.normalColor, &button.hoverColor, &button.pressedColor, &button.disabledColor, &button.currentColor})
        EXPECT_EQ(*colour, Ogre::ColourValue::White);
    EXPECT_FALSE(button.normalTexture);
    EXPECT_FALSE(button.hoverTexture);
    EXPECT_FALSE(button.pressedTexture);
    EXPECT_FALSE(button.disabledTexture);
    EXPECT_FALSE(button.currentTexture);
    EXPECT_EQ(button.currentTextureName, "");
    EXPECT_FALSE(button.getMaterial());
    // An unset event holds the word None in both fields, not an empty string, so a test for an
    // unset event has to compare with that word.
    EXPECT_EQ(button.pointerDownEvent.objectName, "None");
    EXPECT_EQ(button.pointerDownEvent.functionName, "None");
    EXPECT_EQ(button.getPointerUpEvent().objectName, "None");
    EXPECT_EQ(button.getPointerUpEvent().functionName, "None");
}

TEST(UIObjectKinds, buttonImageSettersIgnoreAnEmptyName)
{
    UIButton button("button");
    // Loading a texture would need OGRE's texture manager, which these tests do without, so each
    // setter has to drop the empty name before any lookup.
    button.setTexture("");
    button.setNormalStateImage("");
    button.setHoverStateImage("");
    button.setPressedStateImage("");
    button.setDisabledStateImage("");
    EXPECT_FALSE(button.currentTexture);
    EXPECT_FALSE(button.normalTexture);
    EXPECT_EQ(button.currentTextureName, "");
}

TEST(UIObjectKinds, aDisabledButtonWithoutTexturesTakesTheDisabledColour)
{
    UIButton button("button");
    // Writing these fields does not change currentColor; setInteractable copies the colour of the
    // new state into it.
    button.normalColor = Ogre::ColourValue(0.0f, 1.0f, 0.0f);
    button.disabledColor = Ogre::ColourValue(0.5f, 0.5f, 0.5f);
    button.setInteractable(false);
    EXPECT_FALSE(button.interactable);
    EXPECT_EQ(button.currentColor, button.disabledColor);
    EXPECT_FALSE(button.currentTexture);
    button.setInteractable(true);
    EXPECT_TRUE(button.interactable);
    EXPECT_EQ(button.currentColor, button.normalColor);
}

TEST(UIObjectKinds, aTextStartsAsNewTextAt12Pixels)
{
    UIText text("text");
    EXPECT_EQ(text.text, "New Text");
    EXPECT_EQ(text.fontName, "");
    EXPECT_EQ(text.fontGuid, "");
    // textSize is in world units at the canvas's scale, 12 / 50 = 0.24, and getFontSize converts
    // it back to pixels.
    EXPECT_FLOAT_EQ(text.textSize, 0.24f);
    EXPECT_FLOAT_EQ(text.getFontSize(), 12.0f);
    EXPECT_EQ(text.spaceWidth, 0.0f);
    EXPECT_EQ(text.font, nullptr);
    EXPECT_FALSE(text.getMaterial());
    EXPECT_EQ(text.verticalAlignment, UIText::AlignMiddle);
    EXPECT_EQ(text.horizontalAlignment, UIText::AlignCenter);
}

TEST(UIObjectKinds, textSettersStoreTheirValues)
{
    UIText text("text");
    text.setFontSize(12.0f);
    EXPECT_FLOAT_EQ(text.textSize, 0.24f);
    text.setFontSize(24.0f);
    EXPECT_FLOAT_EQ(text.textSize, 0.48f);
    EXPECT_FLOAT_EQ(text.getFontSize(), 24.0f);
    text.setText("Score");
    EXPECT_EQ(text.text, "Score");
    text.setHorizontalAlignment(UIText::AlignRight);
    text.setVerticalAlignment(UIText::AlignTop);
    // The fields are compared with bare numbers, which fixes the enum values as well: right is 2
    // and top is 0.
    EXPECT_EQ(text.horizontalAlignment, 2);
    EXPECT_EQ(text.verticalAlignment, 0);
    // Without OGRE's font manager the name is kept and no font is found.
    text.setFont("Roboto");
    EXPECT_EQ(text.fontName, "Roboto");
    EXPECT_EQ(text.font, nullptr);
    // An empty name is ignored, so the font name set before stays.
    text.setFont("");
    EXPECT_EQ(text.fontName, "Roboto");
}

TEST(UIObjectKinds, anImageStartsWithoutTexture)
{
    UIImage image("image");
    EXPECT_FALSE(image.imageTexture);
    EXPECT_EQ(image.textureName, "");
    EXPECT_FALSE(image.getMaterial());
    image.setImage("");
    EXPECT_EQ(image.textureName, "");
}
