/*
 * Runs a small game in runtime mode, sends mouse input through the input manager to a button at
 * the canvas centre, and checks what arrives in managed code. SetUp loads the compiled test
 * scripts and builds the canvas, the button and a Hero node with a Player script. Handler calls
 * are counted in static fields of the script classes, which the tests read back by class and field
 * name. The colour test goes the other way: it sets properties on the button's managed twin and
 * reads the result from the window's pixels.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Core/InputManager.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scene/UIElementRecords.h"
#include "Engine/Scene/UIRecords.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreImage.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreTextureManager.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// A game in runtime mode whose scripts are the compiled test scripts; a button on the canvas centre.
class UIWidgetScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The assembly has to be in the project folder before loadScripts runs.
        project.writeFile("Project/bin/Debug/MainAssembly.dll", readBytes(testScriptsFile()));
        ASSERT_TRUE(host.start()) << host.error;
        host.loadScripts();
        runtime = engine.scriptRuntime;
        ASSERT_TRUE(runtime->isLoaded());
        ASSERT_NE(engine.inputManager, nullptr);
        // The run mode and the scene path live in engine, not in this fixture, so TearDown sets
        // both back.
        engine.runMode = Engine::RuntimeMode;
        engine.currentScenePath = project.path() + "Assets/Open.scene";
        Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
        // The game's window viewport, which the layout measures.
        if (engine.renderWindow->getNumViewports() == 0)
        {
            Ogre::Camera* camera = engine.sceneManager->createCamera("GameCamera");
            root->createChildSceneNode()->attachObject(camera);
            engine.renderWindow->addViewport(camera);
        }
        canvasNode = root->createChildSceneNode("Canvas");
        canvasNode->attachObject(engine.sceneManager->createMovableObject("Canvas", UICanvasFactory::FACTORY_TYPE_NAME));
        Ogre::SceneNode* buttonNode = canvasNode->createChildSceneNode("ButtonNode");
        // Made with new and not by the scene manager, so the fixture owns it and TearDown deletes
        // it.
        button = new UIButton("Button");
        buttonNode->attachObject(button);
        player = root->createChildSceneNode("Hero");
        auto* script = new ScriptInstance(player);
        script->className = "Player";
        // The class is looked up here without its namespace, while the counters name it in full as
        // UiCalls.Player. It has to be stored before createInstance is called.
        script->scriptClass = runtime->findScriptClass("Player");
        script->createInstance();
        asGameObject(player)->scriptInstances.push_back(script);
        const Ogre::Vector2 screen = UIManager::getScreenSize();
        // One pixel past the middle: a screen 640 wide gives 321. The tests aim the mouse here.
        centreX = int32_t(screen.x / 2) + 1;
        centreY = int32_t(screen.y / 2) + 1;
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when an ASSERT ends SetUp early, and the button may not
        // exist by then. It is detached before it is deleted, so the node keeps no pointer to a
        // dead object.
        if (button)
        {
            button->getParentSceneNode()->detachObject(button);
            delete button;
        }
        engine.currentScenePath.clear();
        engine.runMode = Engine::EditorMode;
    }

    int counter(const char* className, const char* field) const { return staticIntField(*runtime, className, field); }

    // Declared before host, which is built from its path; members are destroyed in reverse, so the
    // host goes before the folder does.
    TempFolder project{"orvik-ui-scripts"};
    EngineTestHost host{project.path()};
    ScriptRuntime* runtime = nullptr;
    Ogre::SceneNode* canvasNode = nullptr;
    Ogre::SceneNode* player = nullptr;
    UIButton* button = nullptr;
    int32_t centreX = 0;
    int32_t centreY = 0;
};
}

TEST_F(UIWidgetScripts, pressAndReleaseCallTheBoundMethodsOfTheScript)
{
    ASSERT_NE(button->twin, nullptr) << "the button has its managed twin";
    float rect[4];
    button->getScreenRect(rect);
    // The rectangle is left, top, right, bottom. Without this check a mouse that missed the button
    // would satisfy the cases that expect no call.
    ASSERT_TRUE(rect[0] < centreX && centreX < rect[2] && rect[1] < centreY && centreY < rect[3])
        << rect[0] << " " << rect[1] << " " << rect[2] << " " << rect[3] << " vs " << centreX << ", " << centreY;
    // jumps and lands are the calls expected from one press and one release together.
    struct Case
    {
        UIEvent down;
        UIEvent up;
        int jumps;
        int lands;
    };
    // The event pairs are a node name and Class.Method. In the second row the press is bound to
    // None and the release to Jump, which makes one jump and no landing. The last row names a
    // missing method and then a class with no method at all; neither calls anything.
    const Case cases[] = {
        {{"Hero", "Player.Jump"}, {"Hero", "Player.Land"}, 1, 1},
        {{"None", "None"}, {"Hero", "Player.Jump"}, 1, 0},
        {{"Nobody", "Player.Jump"}, {"Hero", "Ghost.Jump"}, 0, 0}, // no such node, no such class: nothing
        {{"Hero", "Player.NoSuchMethod"}, {"Hero", "Player"}, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The static counters keep adding up over the loop, so each case is judged by the
        // difference.
        const int jumpsBefore = counter("UiCalls.Player", "jumps");
        const int landsBefore = counter("UiCalls.Player", "lands");
        button->pointerDownEvent = c.down;
        button->pointerUpEvent = c.up;
        InputManager& input = *engine.inputManager;
        input.notifyMouseMoved(centreX, centreY);
        input.notifyMouseButtonPressed(InputManager::MouseButton::Left, centreX, centreY);
        input.notifyMouseMoved(1, 1);
        input.notifyMouseButtonReleased(InputManager::MouseButton::Left, 1, 1); // outside: still a pointer-up
        EXPECT_EQ(counter("UiCalls.Player", "jumps") - jumpsBefore, c.jumps) << c.down.functionName << " " << c.up.functionName;
        EXPECT_EQ(counter("UiCalls.Player", "lands") - landsBefore, c.lands) << c.down.functionName << " " << c.up.functionName;
    }
}

TEST_F(UIWidgetScripts, theMouseReachesTheTwinsManagedHandlers)
{
    ASSERT_NE(button->twin, nullptr);
    MonoClass* watch = testScriptClass(*runtime, "UiCalls.ElementWatch");
    ASSERT_NE(watch, nullptr);
    void* arguments[] = {button->twin};
    MonoObject* exception = nullptr;
    // Watch is static, hence the null object; the 1 in the lookup is its number of parameters. A
    // managed exception is not thrown into C++ but handed back through the last argument, so it
    // must be checked by hand.
    mono_runtime_invoke(mono_class_get_method_from_name(watch, "Watch", 1), nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    InputManager& input = *engine.inputManager;
    input.notifyMouseButtonReleased(InputManager::MouseButton::Left, centreX, centreY); // no press: nothing
    input.notifyMouseMoved(centreX, centreY);
    input.notifyMouseButtonPressed(InputManager::MouseButton::Left, centreX, centreY);
    input.notifyMouseMoved(1, 1);
    input.notifyMouseButtonReleased(InputManager::MouseButton::Left, 1, 1);
    // One move onto the button counts as both an enter and a move, while the move away to (1, 1)
    // counts as a leave and not as a second move. The early release adds nothing, so ups is 1
    // after two releases.
    EXPECT_EQ(counter("UiCalls.ElementWatch", "enters"), 1);
    EXPECT_EQ(counter("UiCalls.ElementWatch", "moves"), 1);
    EXPECT_EQ(counter("UiCalls.ElementWatch", "downs"), 1);
    EXPECT_EQ(counter("UiCalls.ElementWatch", "leaves"), 1);
    EXPECT_EQ(counter("UiCalls.ElementWatch", "ups"), 1);
}

// A scene file may hold an event whose object name is empty: pressing the button in the game calls nothing (OGRE
// throws on an empty node name), and the button keeps the record as it was read.
TEST_F(UIWidgetScripts, anEventThatNamesNoNodeFromASceneRecordCallsNothing)
{
    SUIButton record;
    record.name = "ReadButton";
    record.objectType = SceneObjectType::Button;
    // The same alignment as the fixture's button, so that this one too covers the point where the
    // mouse goes.
    record.alignment = button->alignment;
    record.onPointerDown = {"", "Player.Jump"};
    record.onPointerUp = {"", "Player.Land"};
    Ogre::MovableObject* read = createUIElement(record, engine.sceneManager, record.name);
    ASSERT_NE(read, nullptr);
    canvasNode->createChildSceneNode(record.name)->attachObject(read);
    float rect[4];
    static_cast<UIButton*>(read)->getScreenRect(rect);
    ASSERT_TRUE(rect[0] < centreX && centreX < rect[2] && rect[1] < centreY && centreY < rect[3]);
    InputManager& input = *engine.inputManager;
    EXPECT_NO_THROW({
        input.notifyMouseMoved(centreX, centreY);
        input.notifyMouseButtonPressed(InputManager::MouseButton::Left, centreX, centreY);
        input.notifyMouseButtonReleased(InputManager::MouseButton::Left, centreX, centreY);
    });
    // Compared with 0 outright and not as a difference, so this relies on the counters starting at
    // zero for the test.
    EXPECT_EQ(counter("UiCalls.Player", "jumps"), 0);
    EXPECT_EQ(counter("UiCalls.Player", "lands"), 0);
    SUIButton kept;
    // Assigns only the base part of the record. The event fields of kept stay untouched, so the
    // values checked below can only come from captureUIElement.
    static_cast<SSceneNode&>(kept) = record; // the node-level fields are the scene saver's
    captureUIElement(read, kept);
    EXPECT_EQ(kept.onPointerDown.objectName, "");
    EXPECT_EQ(kept.onPointerDown.functionName, "Player.Jump");
    EXPECT_EQ(kept.onPointerUp.objectName, "");
    read->getParentSceneNode()->detachObject(read);
    engine.sceneManager->destroyMovableObject(read); // made by the scene manager's factory
}

// A script that recolours the state the button is in changes what the game shows in the same frame, not at the
// button's next state change; the colour of a state it is not in waits for that state. Read back in pixels.
TEST_F(UIWidgetScripts, aStateColourSetByAScriptShowsAtOnceWhenTheButtonIsInThatState)
{
    // An all-white image, so that the colour of the button's state is what shows in the window.
    Ogre::TexturePtr white = Ogre::TextureManager::getSingleton().createManual(
        "ButtonWhite", "Assets", Ogre::TEX_TYPE_2D, 8, 8, 0, Ogre::PF_BYTE_RGBA);
    Ogre::Image image;
    image.create(Ogre::PF_BYTE_RGBA, 8, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            image.setColourAt(Ogre::ColourValue::White, x, y, 0);
    white->loadImage(image);
    button->setNormalStateImage("ButtonWhite");
    button->setSize(Ogre::Vector2(4.0f, 4.0f));
    ASSERT_NE(button->twin, nullptr);
    // Goes through the managed property setter, the way a script would. The colour is passed as
    // the address of four floats in r, g, b, a order. A failed ASSERT in here leaves only the
    // lambda, not the test.
    const auto setFromScript = [&](const char* property, const Ogre::ColourValue& colour)
    {
        MonoProperty* setter = mono_class_get_property_from_name(mono_object_get_class(button->twin), property);
        ASSERT_NE(setter, nullptr) << property;
        float value[4] = {colour.r, colour.g, colour.b, colour.a};
        void* arguments[] = {value};
        MonoObject* exception = nullptr;
        mono_property_set_value(setter, button->twin, arguments, &exception);
        ASSERT_EQ(exception, nullptr) << property;
    };
    // The centre pixel of the game's window after one frame, as red, green and blue bytes.
    const auto shown = [&]
    {
        host.renderFrame();
        Ogre::RenderWindow* window = engine.renderWindow;
        // Three bytes per pixel in red, green, blue order. The box is created without memory,
        // because its size is needed first to allocate the buffer it then points to.
        Ogre::PixelBox box(window->getWidth(), window->getHeight(), 1, Ogre::PF_BYTE_RGB);
        std::vector<uint8_t> pixels(box.getConsecutiveSize());
        box.data = pixels.data();
        window->copyContentsToMemory(box, box);
        // Row times width plus column, times 3 bytes. In a 640 by 480 window that is (240 * 640 +
        // 320) * 3 = 461760.
        const uint8_t* centre = &pixels[(size_t(window->getHeight() / 2) * window->getWidth() + window->getWidth() / 2) * 3];
        return std::vector<int>{centre[0], centre[1], centre[2]};
    };
    // The rows share one button, so each starts from the state and colours the earlier ones left.
    // The green set while disabled leaves yellow on screen in its own row and appears once the
    // last row enables the button.
    const struct
    {
        const char* property;
        bool interactable;
        Ogre::ColourValue colour;
        std::vector<int> expected;
    } steps[] = {
        {"normalStateColor", true, Ogre::ColourValue::Red, {255, 0, 0}},
        {"hoverStateColor", true, Ogre::ColourValue::Green, {255, 0, 0}}, // not hovered: still the normal colour
        {"disabledStateColor", false, Ogre::ColourValue::Blue, {0, 0, 255}},
        {"disabledStateColor", false, Ogre::ColourValue(1, 1, 0), {255, 255, 0}},
        {"normalStateColor", false, Ogre::ColourValue::Green, {255, 255, 0}}, // disabled: the normal colour waits
        {"normalStateColor", true, Ogre::ColourValue::Green, {0, 255, 0}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::string(step.property) + (step.interactable ? "" : " while disabled"));
        // Called only on a change, so rows that stay in one state show the effect of the colour
        // setter alone.
        if (button->interactable != step.interactable)
            button->setInteractable(step.interactable);
        shown(); // the state's own colour drawn once before the script recolours it
        setFromScript(step.property, step.colour);
        EXPECT_EQ(shown(), step.expected);
    }
}
