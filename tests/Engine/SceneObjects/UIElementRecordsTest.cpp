/*
 * Checks that canvas, button, text and image records become scene objects and can be read back
 * from them. The main path is a round trip: a test fills a record, createUIElement builds the
 * object, captureUIElement writes it into a fresh record, and the serialised bytes of both are
 * compared. Other tests look at what bytes cannot show, such as resolved textures, registry
 * entries and logged messages. The fixture runs an engine on a temporary project, and the resource
 * map, resourceGuids and canvas registry are shared state outside it, so tests set up the entries
 * they rely on.
 */
#include "Support/Engine/LogCapture.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Services/Engine.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scene/RecordArchive.h"
#include "Engine/Scene/UIElementRecords.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>

#include <gtest/gtest.h>

namespace
{
const std::string hoverGuid = "3f1e2d4c-5b6a-4978-8a9b-0c1d2e3f4a5b";
const std::string pictureGuid = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";

// A 1 by 1 RGBA picture.
const std::string pngBytes(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff"
    "\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

// Each test gets its own temporary project and host. If the host does not start, the fatal failure
// in SetUp makes googletest skip the test body, so tests can use sceneManager without checking it.
class UIElementRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        sceneManager = engine.getSceneManager();
        // The map is reached through a static call, so an entry left by an earlier test could
        // resolve a GUID that this test expects to be unknown.
        ResourceMap::entries().clear();
    }

    // Makes an empty 4 by 4 texture under the given name in the "Assets" group, so a record can
    // refer to it without a picture on disk. With a GUID, the texture is registered twice: by
    // pointer in resourceGuids and by name in ResourceMap. Without one, neither gets an entry.
    Ogre::TexturePtr makeTexture(const std::string& name, const std::string& guid = std::string())
    {
        Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().createManual(
            name, "Assets", Ogre::TEX_TYPE_2D, 4, 4, 0, Ogre::PF_BYTE_RGBA);
        if (!guid.empty())
        {
            resourceGuids[texture.get()] = guid;
            ResourceMap::addResource(name, guid);
        }
        return texture;
    }

    // Builds the object from the record, captures it into a fresh record of the same kind, and returns both
    // files' bytes.
    template <class Record>
    std::pair<std::string, std::string> roundTrip(const Record& record, Ogre::MovableObject** created = nullptr)
    {
        Ogre::MovableObject* object = createUIElement(record, sceneManager, record.name);
        // EXPECT with a separate check, because ASSERT does not compile in a function that returns
        // a value. The empty pair returned on failure would compare equal, so this line is what
        // reports it.
        EXPECT_NE(object, nullptr);
        if (!object)
            return {};
        // The record's name also names the node, and OGRE raises on a duplicate, so a test needs a
        // new name for each round trip.
        sceneManager->getRootSceneNode()->createChildSceneNode(record.name)->attachObject(object);
        // Starts from the defaults, so a field that the capture misses shows as a byte difference,
        // provided the test gave it another value.
        Record captured;
        static_cast<SSceneNode&>(captured) = record; // the node-level fields are the scene saver's
        captureUIElement(object, captured);
        if (created)
            *created = object;
        return {RecordArchive::capture(record), RecordArchive::capture(captured)};
    }

    // Declared before the host, which takes its path on construction; members are destroyed in
    // reverse order, so the folder outlives the host.
    TempFolder project{"orvik-ui-records"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* sceneManager = nullptr;
};

SUICanvas canvasRecord(const std::string& name, int width, int height, int mode)
{
    SUICanvas record;
    record.name = name;
    record.objectType = SceneObjectType::Canvas;
    record.referenceWidth = width;
    record.referenceHeight = height;
    record.scaleMode = mode;
    return record;
}

// Fills the fields that button, text and image records have in common. Anchor and size have two
// unequal parts each, so a swap of x and y would show in the bytes.
template <class Record>
void setElementFields(Record& record, SceneObjectType type, const std::string& name)
{
    record.name = name;
    record.objectType = type;
    record.alignment = 3;
    record.anchor = {0.0f, 1.0f};
    record.size = {2.0f, 0.5f};
}
}

TEST_F(UIElementRecords, aCanvasKeepsItsReferenceSizeAndScaleMode)
{
    Ogre::MovableObject* object = nullptr;
    const auto bytes = roundTrip(canvasRecord("Canvas", 1920, 1080, 1), &object);
    EXPECT_EQ(bytes.second, bytes.first);
    const UICanvas* canvas = static_cast<const UICanvas*>(object);
    EXPECT_EQ(canvas->getScaleModeName(), "Adjust with screen size");
    // 1920 reference pixels at 50 to a world unit give 38.4. The exact comparison holds when the
    // same float division is used on both sides.
    EXPECT_EQ(canvas->worldWidth, 1920 / 50.0f);
    EXPECT_EQ(canvasRegistry[sceneManager], canvas);
}

TEST_F(UIElementRecords, aSecondCanvasIsSkippedWithAWarningAndTheFirstStays)
{
    Ogre::MovableObject* first = createUIElement(canvasRecord("Canvas", 1920, 1080, 1), sceneManager, "Canvas");
    ASSERT_NE(first, nullptr);
    // Attached before the second attempt, so the last check can tell that the first canvas still
    // sits on its own node.
    sceneManager->getRootSceneNode()->createChildSceneNode("Canvas")->attachObject(first);

    // Starts capturing here, so the count of one covers the refused canvas and not the creation of
    // the first.
    LogCapture log;
    EXPECT_EQ(createUIElement(canvasRecord("Canvas2", 640, 480, 0), sceneManager, "Canvas2"), nullptr);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find("Canvas2"), std::string::npos) << log.warnings[0];
    const UICanvas* canvas = static_cast<const UICanvas*>(first);
    EXPECT_EQ(canvas->referenceWidth, 1920);
    EXPECT_EQ(canvas->scaleMode, 1);
    EXPECT_EQ(canvas->getParentSceneNode()->getName(), "Canvas");
}

TEST_F(UIElementRecords, aCanvasForAnotherSceneManagerIsItsOwnAndTheFactoryKeyIsRestored)
{
    Ogre::SceneManager* preview = Ogre::Root::getSingleton().createSceneManager("DefaultSceneManager", "Preview");
    // Creating a canvas for another scene manager may change this global for a while; the value is
    // kept to check that it is put back.
    Ogre::SceneManager* current = canvasSceneManager;
    Ogre::MovableObject* main = createUIElement(canvasRecord("Canvas", 800, 600, 0), sceneManager, "Canvas");
    // The same object name works twice because names are unique per scene manager, not across
    // them.
    Ogre::MovableObject* other = createUIElement(canvasRecord("Canvas", 1024, 768, 1), preview, "Canvas");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(main, other);
    EXPECT_EQ(canvasRegistry[preview], other);
    EXPECT_EQ(static_cast<UICanvas*>(other)->referenceWidth, 1024);
    EXPECT_EQ(static_cast<UICanvas*>(main)->referenceWidth, 800);
    EXPECT_EQ(canvasSceneManager, current);
    Ogre::Root::getSingleton().destroySceneManager(preview);
}

// Each state gets its own colour, so mixed-up states would show. With interactable false the
// button must start on the disabled texture and colour. The pressed image and the pointer-up event
// stay unset on purpose: they must come out as a null texture and as "None".
TEST_F(UIElementRecords, aButtonKeepsEveryFieldAndLoadsDisabled)
{
    makeTexture("UI/Normal.png");
    Ogre::TexturePtr hover = makeTexture("UI/Hover.png", hoverGuid);
    Ogre::TexturePtr disabled = makeTexture("UI/Disabled.png");

    SUIButton record;
    setElementFields(record, SceneObjectType::Button, "Button");
    record.colorTint = {0.5f, 0.25f, 1.0f, 0.75f};
    record.normalImage = "UI/Normal.png";
    record.hoverImage = "UI/Hover.png";
    record.hoverImageGuid = hoverGuid;
    record.disabledImage = "UI/Disabled.png";
    record.normalColor = {0.1f, 0.2f, 0.3f, 1.0f};
    record.hoverColor = {0.4f, 0.5f, 0.6f, 1.0f};
    record.pressedColor = {0.7f, 0.8f, 0.9f, 1.0f};
    record.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    record.interactable = false;
    record.onPointerDown = {"Player", "PlayerControl.Jump"};

    Ogre::MovableObject* object = nullptr;
    const auto bytes = roundTrip(record, &object);
    EXPECT_EQ(bytes.second, bytes.first);

    const UIButton* button = static_cast<const UIButton*>(object);
    EXPECT_EQ(button->currentTexture, disabled);
    EXPECT_EQ(button->currentColor, Ogre::ColourValue(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(button->hoverTexture, hover);
    EXPECT_FALSE(button->pressedTexture);
    EXPECT_EQ(button->pointerUpEvent.objectName, "None");
    EXPECT_EQ(button->pointerUpEvent.functionName, "None");
}

TEST_F(UIElementRecords, aButtonFindsAMovedImageByItsGuid)
{
    Ogre::TexturePtr hover = makeTexture("UI/Moved/Hover.png", hoverGuid);
    SUIButton record;
    record.objectType = SceneObjectType::Button;
    // No texture has this old path; the GUID alone leads to the one under UI/Moved.
    record.hoverImage = "UI/Hover.png";
    record.hoverImageGuid = hoverGuid;
    UIButton* button = static_cast<UIButton*>(createUIElement(record, sceneManager, "Button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->hoverTexture, hover);

    SUIButton saved;
    saved.objectType = SceneObjectType::Button;
    // Saving writes the path where the image was found, so the stale one is replaced. A state
    // without an image gives an empty path and an empty GUID.
    captureUIElement(button, saved);
    EXPECT_EQ(saved.hoverImage, "UI/Moved/Hover.png");
    EXPECT_EQ(saved.hoverImageGuid, hoverGuid);
    EXPECT_EQ(saved.pressedImage, "");
    EXPECT_EQ(saved.pressedImageGuid, "");
}

TEST_F(UIElementRecords, aTextKeepsItsFieldsAndSavesItsTintAsTheTextColour)
{
    SUIText record;
    setElementFields(record, SceneObjectType::Text, "Label");
    record.font = "Fonts/Sans.ttf";
    record.text = "Score: 10";
    record.color = {1.0f, 0.5f, 0.0f, 1.0f};
    record.textSize = 24.0f;
    record.verticalAlignment = 2;
    record.horizontalAlignment = 2;

    Ogre::MovableObject* object = nullptr;
    const auto bytes = roundTrip(record, &object);
    EXPECT_EQ(bytes.second, bytes.first);
    const UIText* text = static_cast<const UIText*>(object);
    EXPECT_EQ(text->color, Ogre::ColourValue(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(text->getFontSize(), 24.0f);
    EXPECT_EQ(text->fontName, "Fonts/Sans.ttf");

    SUIText saved;
    saved.objectType = SceneObjectType::Text;
    captureUIElement(object, saved);
    EXPECT_EQ(saved.colorTint.r, 1.0f);
    // Blue decides it: the text colour has blue 0, so a 1 here shows that the capture did not
    // write that colour into colorTint.
    EXPECT_EQ(saved.colorTint.b, 1.0f);
}

TEST_F(UIElementRecords, anImageKeepsItsFieldsAndItsGuid)
{
    Ogre::TexturePtr picture = makeTexture("UI/Picture.png", pictureGuid);
    SUIImage record;
    setElementFields(record, SceneObjectType::Image, "Picture");
    record.colorTint = {0.2f, 0.4f, 0.6f, 0.8f};
    record.image = "UI/Picture.png";
    record.imageGuid = pictureGuid;

    Ogre::MovableObject* object = nullptr;
    const auto bytes = roundTrip(record, &object);
    EXPECT_EQ(bytes.second, bytes.first);
    // Compares the texture pointers, so a second texture loaded under the same name would fail.
    EXPECT_EQ(static_cast<const UIImage*>(object)->imageTexture, picture);
}

TEST_F(UIElementRecords, anObjectOfAnotherKindIsNeitherCreatedNorCaptured)
{
    SUIImage record;
    // The record's C++ type is an image, but objectType says light, and creation has to go by
    // objectType.
    record.objectType = SceneObjectType::Light;
    EXPECT_EQ(createUIElement(record, sceneManager, "NotUI"), nullptr);

    Ogre::MovableObject* text = sceneManager->createMovableObject("Text", "UIText");
    SUIImage image;
    image.objectType = SceneObjectType::Image;
    const std::string before = RecordArchive::capture(image);
    // Here the record says image while the object is a text; the capture must leave each byte of
    // the record as it was.
    captureUIElement(text, image);
    EXPECT_EQ(RecordArchive::capture(image), before);
}

// A refused path loads nothing and the load goes on; handed to OGRE, it would raise and end the load.
TEST_F(UIElementRecords, imageButtonAndFontPathsThatLeaveTheAssetsFolderAreRefusedWithAnError)
{
    // The same valid picture lies on both sides of the folder's edge, so a refusal comes from the
    // path and not from a missing or broken file.
    project.writeFile("Outside.png", pngBytes);
    project.writeFile("Assets/UI/Inside.png", pngBytes);
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    // OGRE lists a location's files when it is added, so the pictures have to be on disk before
    // this.
    groups.addResourceLocation(engine.assetsPath, "FileSystem", "Assets", true);
    groups.initialiseResourceGroup("Assets");

    // Four ways out: straight up, up through a subfolder (UI, back to Assets, then out), with
    // backslashes, and as an absolute path.
    const std::string escaping[] = {"../Outside.png", "UI/../../Outside.png", "..\\Outside.png",
                                    project.path() + "Outside.png"};
    int count = 0;
    for (const std::string& path : escaping)
    {
        // The objects of earlier rounds stay in the scene manager, so each round needs new names.
        const std::string name = "Object" + std::to_string(++count);
        LogCapture log;
        SUIImage image;
        image.objectType = SceneObjectType::Image;
        image.image = path;
        const UIImage* created = static_cast<const UIImage*>(createUIElement(image, sceneManager, name + "Image"));
        ASSERT_NE(created, nullptr) << path;
        EXPECT_FALSE(created->imageTexture) << path;
        EXPECT_EQ(created->textureName, "") << path;

        SUIButton button;
        button.objectType = SceneObjectType::Button;
        // A good path beside the bad one: the refusal must cost the button its hover image and
        // nothing else.
        button.normalImage = "UI/Inside.png";
        button.hoverImage = path;
        const UIButton* createdButton =
            static_cast<const UIButton*>(createUIElement(button, sceneManager, name + "Button"));
        ASSERT_NE(createdButton, nullptr) << path;
        EXPECT_TRUE(createdButton->normalTexture) << path;
        EXPECT_FALSE(createdButton->hoverTexture) << path;

        SUIText text;
        text.objectType = SceneObjectType::Text;
        text.font = path;
        const UIText* createdText = static_cast<const UIText*>(createUIElement(text, sceneManager, name + "Text"));
        ASSERT_NE(createdText, nullptr) << path;
        EXPECT_EQ(createdText->fontName, "") << path;

        // One error each from the image, the button's hover image and the font. Fatal, because the
        // next line indexes the list.
        ASSERT_EQ(log.errors.size(), 3u) << path;
        EXPECT_NE(log.errors[0].find(path), std::string::npos) << log.errors[0];
    }

    // The counterpart: the same picture by a path inside the folder does load.
    SUIImage inside;
    inside.objectType = SceneObjectType::Image;
    inside.image = "UI/Inside.png";
    EXPECT_TRUE(static_cast<const UIImage*>(createUIElement(inside, sceneManager, "Inside"))->imageTexture);
}
