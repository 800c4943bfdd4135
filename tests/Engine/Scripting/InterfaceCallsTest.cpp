/*
 * Calls the managed interface classes for images, texts and buttons against real engine elements,
 * and checks both the value read back through managed code and the native field behind it. The
 * fixture gives each element a scene node and a managed twin whose address field points at the
 * element. Tests pass the twin through ui(), and the call finds the native object by that address,
 * so a cleared or mismatched address must make it do nothing. The fixture also keeps the elements,
 * the twins' handles and an optional canvas, and cleans them up when a test ends.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Scripting/Api/API_Texture2D.h"

#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <OgreTextureManager.h>
#include <Overlay/OgreFontManager.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <memory>

namespace
{
// A button that records each application of its colour, which is what changes what it shows.
class RecordingButton : public UIButton
{
public:
    using UIButton::UIButton;
    // Counts the call, then does the button's normal work. A test sets applied back to 0 before
    // the step it measures.
    void setColor(const Ogre::ColourValue& value) override
    {
        ++applied;
        UIButton::setColor(value);
    }
    int applied = 0;
};

::testing::AssertionResult near(const API::Vector2& got, float x, float y)
{
    // Both differences must be within 0.001. A comparison with NaN is false, so the NaN pair that
    // position() gives for a null result is reported as a mismatch.
    if (std::fabs(got.x - x) <= 1e-3f && std::fabs(got.y - y) <= 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") is not (" << x << ", " << y << ")";
}

class InterfaceCalls : public ScriptApiTest
{
protected:
    // Runs before the members are destroyed: handles and node links go first, and the elements
    // themselves are freed afterwards along with the attached vector.
    ~InterfaceCalls() override
    {
        for (Attached& a : attached)
        {
            ManagedTwin::release(a.twin, a.handle, attachedObjectPtrField);
            // A test may have detached its elements already, and those have no parent node left.
            if (a.element->getParentSceneNode())
                a.element->detachFromParent();
        }
        // The scene manager created the canvas, so it is destroyed there and is not held in
        // attached like the elements.
        if (canvas)
            engine.sceneManager->destroyMovableObject(canvas);
    }

    // The element on a new node with its twin of the class, as a running scene gives it.
    template <class T>
    T* element(const std::string& name, MonoClass* twinClass, const Ogre::Vector3& at = Ogre::Vector3::ZERO)
    {
        // Moving this pointer into the entry later does not change the element's address, so the
        // one given to the node, the twin and the map stays valid while attached holds the entry.
        auto owned = std::make_unique<T>(name);
        T* made = owned.get();
        GameObject* owner = node(name);
        owner->setPosition(at);
        owner->attachObject(made);
        Attached entry;
        entry.element = std::move(owned);
        entry.twin = ManagedTwin::create(twinClass, entry.handle);
        EXPECT_NE(entry.twin, nullptr) << name;
        ManagedTwin::setAddress(entry.twin, attachedObjectPtrField, made);
        twins[made] = entry.twin;
        attached.push_back(std::move(entry));
        return made;
    }
    MonoObject* twinOf(Ogre::MovableObject* object) { return twins.at(object); }

    UICanvas* makeCanvas(const Ogre::Vector3& at)
    {
        canvas = static_cast<UICanvas*>(
            engine.sceneManager->createMovableObject("Canvas", UICanvasFactory::FACTORY_TYPE_NAME));
        node("CanvasNode")->attachObject(canvas);
        canvas->getParentSceneNode()->setPosition(at);
        return canvas;
    }

    // Managed objects and strings are passed as they are, but numbers, vectors and colours by
    // address, as mono's invoke takes them. Such values need a local variable that lives until the
    // call returns.
    MonoObject* ui(const char* method, std::vector<void*> arguments)
    {
        return callStatic("CoreApi.Interface", method, std::move(arguments));
    }
    API::Vector2 position(Ogre::MovableObject* object)
    {
        MonoObject* boxed = ui("Position", {twinOf(object)});
        return boxed ? *static_cast<API::Vector2*>(mono_object_unbox(boxed)) : API::Vector2{NAN, NAN};
    }
    // Made by hand in the Assets group, so an element can find it by name with no file behind it.
    // The test that makes one removes it again.
    Ogre::TexturePtr texture(const std::string& name)
    {
        return Ogre::TextureManager::getSingleton().createManual(name, "Assets", Ogre::TEX_TYPE_2D, 4, 4, 0,
                                                                 Ogre::PF_BYTE_RGBA);
    }
    // The fields of a texture wrapper a call handed out.
    std::pair<void*, std::string> wrapped(MonoObject* wrapper)
    {
        MonoClass* texture2D = runtime->texture2DClass;
        void* texture = API_Texture2D::textureOf(wrapper);
        MonoObject* path = nullptr;
        mono_field_get_value(wrapper, mono_class_get_field_from_name(texture2D, "_file_path"), &path);
        return {texture, text(path)};
    }

    struct Attached
    {
        std::unique_ptr<Ogre::MovableObject> element;
        MonoObject* twin = nullptr;
        uint32_t handle = 0;
    };
    std::vector<Attached> attached;
    std::map<Ogre::MovableObject*, MonoObject*> twins;
    UICanvas* canvas = nullptr;
};
}

TEST_F(InterfaceCalls, positionsAreReferencePixelsFromTheCanvasTopLeftAndSizesStayWorldUnits)
{
    // There are 50 pixels to a world unit, so (1, 2) reads as (50, 100); the depth of 5 plays no
    // part.
    UIImage* loose = element<UIImage>("Loose", imageClass, {1, 2, 5});
    EXPECT_TRUE(near(position(loose), 50, 100)) << "without a canvas";

    struct Case
    {
        Ogre::Vector3 canvasAt;
        Ogre::Vector3 worldAt;
        float x, y; // read
    };
    // With a canvas, the offset from its position is scaled by 50 and shifted by (640, -400).
    // World (1, 2) gives 1 * 50 + 640 = 690 and 2 * 50 - 400 = -300. The top left corner is world
    // (-12.8, 8), and y becomes more negative downwards.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 640, -400},
        {{0, 0, 0}, {-12.8f, 8, 0}, 0, 0},
        {{0, 0, 0}, {12.8f, -8, 0}, 1280, -800},
        {{10, -4, 3}, {10, -4, 0}, 640, -400}, // the canvas's own position is the origin
        {{0, 0, 0}, {1, 2, 0}, 690, -300},
    };
    makeCanvas({0, 0, 0});
    UIButton* button = element<UIButton>("Button", buttonClass);
    for (const Case& c : cases)
    {
        canvas->getParentSceneNode()->setPosition(c.canvasAt);
        button->getParentSceneNode()->setPosition(c.worldAt);
        EXPECT_TRUE(near(position(button), c.x, c.y)) << c.worldAt;
        // Writing what was read puts the node back where it was, at its own depth.
        button->getParentSceneNode()->setPosition(0, 0, 7);
        API::Vector2 read{c.x, c.y};
        ui("SetPosition", {twinOf(button), &read});
        EXPECT_TRUE(button->getParentSceneNode()->_getDerivedPosition().positionEquals(
            Ogre::Vector3(c.worldAt.x, c.worldAt.y, 7), 1e-4f))
            << c.worldAt << " came back at " << button->getParentSceneNode()->_getDerivedPosition();
    }

    // A child node is moved in world space through its parent.
    canvas->getParentSceneNode()->setPosition(0, 0, 0);
    GameObject* parent = node("Parent");
    parent->setPosition(3, 3, 0);
    UIText* child = element<UIText>("Child", textClass);
    // Ogre refuses to add a node that already has a parent, so the child leaves its old one first.
    child->getParentSceneNode()->getParent()->removeChild(child->getParentSceneNode());
    parent->addChild(child->getParentSceneNode());
    API::Vector2 origin{0, 0};
    ui("SetPosition", {twinOf(child), &origin});
    // Pixel (0, 0) is world (-12.8, 8). Under a parent at (3, 3) the local position is then -12.8
    // - 3 = -15.8 and 8 - 3 = 5.
    EXPECT_TRUE(child->getParentSceneNode()->_getDerivedPosition().positionEquals({-12.8f, 8, 0}, 1e-4f));
    EXPECT_TRUE(child->getParentSceneNode()->getPosition().positionEquals({-15.8f, 5, 0}, 1e-4f));

    // Size crosses unchanged; anchor and tint through the element's setters.
    API::Vector2 size{2, 1}, anchor{0, 1};
    API::Color tint{1, 0, 0, 0.5f};
    ui("SetSize", {twinOf(button), &size});
    ui("SetAnchor", {twinOf(button), &anchor});
    ui("SetTint", {twinOf(button), &tint});
    // Still (2, 1); a size scaled like a position would be (100, 50).
    EXPECT_EQ(button->size, Ogre::Vector2(2, 1));
    EXPECT_EQ(button->anchor, Ogre::Vector2(0, 1));
    EXPECT_EQ(button->color, Ogre::ColourValue(1, 0, 0, 0.5f));
    EXPECT_TRUE(near(*static_cast<API::Vector2*>(mono_object_unbox(ui("Size", {twinOf(button)}))), 2, 1));
    EXPECT_TRUE(near(*static_cast<API::Vector2*>(mono_object_unbox(ui("Anchor", {twinOf(button)}))), 0, 1));
    const API::Color readTint = *static_cast<API::Color*>(mono_object_unbox(ui("Tint", {twinOf(button)})));
    EXPECT_EQ(readTint.r, 1.0f);
    EXPECT_EQ(readTint.a, 0.5f);

    // Any alignment is stored as given.
    for (int32_t value : {8, 0, 12, -1})
    {
        ui("SetAlignment", {twinOf(button), &value});
        EXPECT_EQ(button->alignment, value);
        EXPECT_EQ(asInt(ui("Alignment", {twinOf(button)})), value);
    }
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(InterfaceCalls, textsReadAndWriteInPixelsAndUtf8AndReportAnUnknownFont)
{
    UIText* label = element<UIText>("Label", textClass);
    EXPECT_EQ(text(ui("Words", {twinOf(label)})), "New Text");
    EXPECT_FLOAT_EQ(asFloat(ui("FontSize", {twinOf(label)})), 12.0f);

    struct SizeCase
    {
        float pixels, worldUnits;
    };
    // Pixels are divided by 50: 24 / 50 = 0.48 and 7.5 / 50 = 0.15. The 24 is written twice to
    // show that a repeated write gives the same size and does not scale the stored one again.
    for (const SizeCase& c : {SizeCase{24, 0.48f}, SizeCase{24, 0.48f}, SizeCase{7.5f, 0.15f}})
    {
        float pixels = c.pixels;
        ui("SetFontSize", {twinOf(label), &pixels});
        EXPECT_FLOAT_EQ(asFloat(ui("FontSize", {twinOf(label)})), c.pixels);
        EXPECT_FLOAT_EQ(label->textSize, c.worldUnits);
    }

    // Non-ASCII text survives the round trip both ways.
    for (const char* words : {"Grüße, Привет", "", "a\nb"})
    {
        ui("SetWords", {twinOf(label), mono_string_new(scriptDomain, words)});
        EXPECT_EQ(text(ui("Words", {twinOf(label)})), words);
    }

    for (int32_t value : {2, 0, 12})
    {
        ui("SetHorizontal", {twinOf(label), &value});
        EXPECT_EQ(label->horizontalAlignment, value);
        EXPECT_EQ(asInt(ui("Horizontal", {twinOf(label)})), value);
        ui("SetVertical", {twinOf(label), &value});
        EXPECT_EQ(label->verticalAlignment, value);
        EXPECT_EQ(asInt(ui("Vertical", {twinOf(label)})), value);
    }

    // A font the text can really load: setting it lays the text out with it.
    const std::string fontFolder = "/usr/share/fonts/truetype/dejavu";
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(fontFolder, "FileSystem", "Assets");
    Ogre::FontPtr headline = Ogre::FontManager::getSingleton().create("Headline", "Assets");
    headline->setType(Ogre::FT_TRUETYPE);
    headline->setSource("DejaVuSans.ttf");
    headline->setTrueTypeSize(16);
    struct FontCase
    {
        const char* name;
        const char* printed;
        bool found;
    };
    // The order matters: the missing font comes second, so a null font there shows that the
    // earlier one was dropped and not kept.
    const FontCase fonts[] = {
        {"Headline", "", true},
        {"Missing", "No such font: Missing\n", false},
    };
    for (const FontCase& c : fonts)
    {
        ::testing::internal::CaptureStdout();
        // The capture started above takes what the setter prints. GetCapturedStdout has to end it
        // in the same round, as gtest allows one stdout capture at a time.
        ui("SetFont", {twinOf(label), mono_string_new(scriptDomain, c.name)});
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(text(ui("Font", {twinOf(label)})), c.name) << "the name is kept either way";
        EXPECT_EQ(label->font != nullptr, c.found) << c.name;
    }
    // After the last row the label holds no font, so the font can be removed, and then the folder
    // it was loaded from.
    Ogre::FontManager::getSingleton().remove("Headline", "Assets");
    Ogre::ResourceGroupManager::getSingleton().removeResourceLocation(fontFolder, "Assets");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(InterfaceCalls, buttonStatesAndImagesGoThroughTheButtonsOwnSetters)
{
    RecordingButton* button = element<RecordingButton>("Button", buttonClass);
    struct ColourCase
    {
        int32_t state;
        Ogre::ColourValue UIButton::*member;
        bool shown; // the colour is applied again at once
    };
    // States 0 and 3 apply the button's colour again when set, while 1 and 2 only store the new
    // value; the applied count tells the two apart.
    const ColourCase colours[] = {
        {0, &UIButton::normalColor, true},
        {1, &UIButton::hoverColor, false},
        {2, &UIButton::pressedColor, false},
        {3, &UIButton::disabledColor, true},
    };
    for (const ColourCase& c : colours)
    {
        button->color = Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1);
        button->applied = 0;
        // Red differs for each state, from 0.1 for state 0 to 0.4 for state 3, so a value stored
        // under the wrong state is noticed.
        API::Color value{0.1f * float(c.state + 1), 0.2f, 0.3f, 0.4f};
        int32_t state = c.state;
        ui("SetStateColor", {twinOf(button), &state, &value});
        EXPECT_EQ(button->*c.member, Ogre::ColourValue(value.r, 0.2f, 0.3f, 0.4f)) << c.state;
        EXPECT_EQ(button->applied, c.shown ? 1 : 0) << c.state;
        EXPECT_EQ(button->color, Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1)) << "the tint is kept, state " << c.state;
        const API::Color read =
            *static_cast<API::Color*>(mono_object_unbox(ui("StateColor", {twinOf(button), &state})));
        EXPECT_FLOAT_EQ(read.r, value.r) << c.state;
        EXPECT_FLOAT_EQ(read.a, 0.4f) << c.state;
    }

    // Images: null for a state without one; a wrapper names the texture and points at it.
    for (int32_t state = 0; state < 4; ++state)
        EXPECT_EQ(ui("StateImage", {twinOf(button), &state}), nullptr) << state;
    Ogre::TexturePtr pressed = texture("pressed.png");
    Ogre::TexturePtr normal = texture("normal.png");
    UIImage* picture = element<UIImage>("Picture", imageClass);
    EXPECT_EQ(ui("Picture", {twinOf(picture)}), nullptr);
    picture->setImage("pressed.png");
    MonoObject* wrapper = ui("Picture", {twinOf(picture)});
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapped(wrapper), std::make_pair(static_cast<void*>(pressed.get()), std::string("pressed.png")));
    EXPECT_NE(ui("Picture", {twinOf(picture)}), wrapper) << "each read makes a new wrapper";

    int32_t pressedState = 2, normalState = 0;
    ui("SetStateImage", {twinOf(button), &pressedState, wrapper});
    EXPECT_EQ(button->pressedTexture, pressed);
    EXPECT_FALSE(button->currentTexture) << "a pressed image is not shown";
    EXPECT_EQ(wrapped(ui("StateImage", {twinOf(button), &pressedState})).second, "pressed.png");
    EXPECT_EQ(ui("StateImage", {twinOf(button), &normalState}), nullptr);

    picture->setImage("normal.png");
    ui("CopyPicture", {twinOf(picture), twinOf(button)});
    EXPECT_EQ(button->normalTexture, normal);
    EXPECT_EQ(button->currentTexture, normal) << "the first normal image is shown";
    // A null wrapper changes nothing.
    ui("SetStateImage", {twinOf(button), &normalState, nullptr});
    ui("SetPicture", {twinOf(picture), nullptr});
    EXPECT_EQ(button->normalTexture, normal);
    EXPECT_EQ(picture->imageTexture, normal);
    ui("SetPicture", {twinOf(picture), ui("StateImage", {twinOf(button), &pressedState})});
    EXPECT_EQ(picture->imageTexture, pressed);

    EXPECT_TRUE(asBool(ui("Interactable", {twinOf(button)})));
    // Written straight to the member and not through a call, so it is the switch to not
    // interactable below that has to bring it into currentColor.
    button->disabledColor = Ogre::ColourValue(0.25f, 0.25f, 0.25f, 1);
    bool no = false;
    ui("SetInteractable", {twinOf(button), &no});
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(asBool(ui("Interactable", {twinOf(button)})));
    EXPECT_EQ(button->currentColor, button->disabledColor);

    // The elements leave their nodes before the textures they use are removed. They stay alive in
    // attached, and the fixture's destructor then finds no parent to detach them from.
    for (Attached& a : attached)
        a.element->detachFromParent();
    Ogre::TextureManager::getSingleton().remove(pressed);
    Ogre::TextureManager::getSingleton().remove(normal);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// Tries two kinds of unusable twin: one that points at an element of another class, then one whose
// address is null. Reads have to give null or false, writes have to leave the label alone, and
// nothing is logged.
TEST_F(InterfaceCalls, aTwinWithoutItsElementOrOfAnotherKindChangesNothing)
{
    UIText* label = element<UIText>("Label", textClass);
    // The text's twin handed to the button calls: object_ptr is a text, not a button.
    MonoObject* twin = twinOf(label);
    int32_t state = 0;
    API::Color colour{1, 1, 1, 1};
    ui("SetStateColor", {twin, &state, &colour});
    EXPECT_EQ(ui("StateImage", {twin, &state}), nullptr);
    EXPECT_FALSE(asBool(ui("Interactable", {twin})));

    // Clears the address in the twin only. The label itself lives on, so its fields can be checked
    // for stray writes.
    ManagedTwin::setAddress(twin, attachedObjectPtrField, nullptr);
    float pixels = 30;
    ui("SetFontSize", {twin, &pixels});
    ui("SetWords", {twin, mono_string_new(scriptDomain, "gone")});
    API::Vector2 at{5, 5};
    ui("SetPosition", {twin, &at});
    // Read from the label directly, since the twin no longer leads to it. These are the values it
    // started with.
    EXPECT_FLOAT_EQ(label->getFontSize(), 12.0f);
    EXPECT_EQ(label->text, "New Text");
    EXPECT_TRUE(label->getParentSceneNode()->getPosition().positionEquals(Ogre::Vector3::ZERO));
    EXPECT_EQ(ui("Words", {twin}), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}
