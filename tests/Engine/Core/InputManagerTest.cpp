/*
 * Checks both halves of the input manager: the process-wide state that static setters feed and
 * static queries read back, and the callback lists that each InputManager object owns.
 * Constructing an InputManager resets part of the static state, so several tests set values before
 * construction and look at what survives. The static state outlives each test, so the fixture
 * clears buttons, cursor and wheel afterwards. The callback tests register lambdas that log into a
 * vector, send a notification and compare the log, which pins down the calling order and what
 * happens when slots are emptied or added between or during notifications.
 */
#include "Engine/Core/InputManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Leaves the process-wide state as a fresh program has it, whatever a test fed in.
class InputManagerTest : public ::testing::Test
{
protected:
    // Keys are not cleared here. The next constructor resets held codes 0 to 1023, but a test that
    // holds a higher code, such as 5000, has to release it itself or it stays held for the tests
    // that follow.
    void TearDown() override
    {
        // Held buttons survive construction of a new InputManager, so without this loop a button
        // held in one test would still read as held in the next.
        for (int32_t button = 0; button < InputManager::buttonCount; ++button)
            InputManager::setMouseButtonState(button, false, false, false);
        InputManager::setCursor(Ogre::Vector2(0, 0), Ogre::Vector2(0, 0), Ogre::Vector2(0, 0));
        InputManager::setMouseWheel(Ogre::Vector2(0, 0));
    }
};
}

TEST_F(InputManagerTest, AfterConstructionNoKeyIsHeldPressedOrReleased)
{
    // The object is needed only for the reset its constructor performs; the queries below are
    // static and read the shared state.
    InputManager input;
    for (int32_t key = 0; key < InputManager::keyCodeCount; ++key)
    {
        ASSERT_FALSE(InputManager::getKey(key)) << key;
        ASSERT_FALSE(InputManager::getKeyDown(key)) << key;
        ASSERT_FALSE(InputManager::getKeyUp(key)) << key;
    }
    // Codes that were never fed, including large and negative ones, must read as not held.
    EXPECT_FALSE(InputManager::getKey(1024));
    EXPECT_FALSE(InputManager::getKey(100000));
    EXPECT_FALSE(InputManager::getKey(-1));
}

TEST_F(InputManagerTest, ConstructionResetsKeysAndPressedButtonsButNotHeldButtons)
{
    // The state is fed before the constructor runs, so that what it resets and what it leaves can
    // be told apart. Code 65 lies inside the range reset in the held map and 5000 outside it.
    InputManager::setKeyState(65, true, true, true);
    InputManager::setKeyState(5000, true, true, true);
    InputManager::setMouseButtonState(1, true, true, true);
    InputManager input;
    EXPECT_FALSE(InputManager::getKey(65));
    EXPECT_FALSE(InputManager::getKeyDown(65));
    EXPECT_FALSE(InputManager::getKeyUp(65));
    EXPECT_TRUE(InputManager::getKey(5000)) << "only codes 0 to 1023 of the held map are reset";
    EXPECT_FALSE(InputManager::getKeyDown(5000)) << "every existing pressed entry is reset";
    EXPECT_FALSE(InputManager::getKeyUp(5000));
    EXPECT_FALSE(InputManager::getMouseButtonDown(1));
    EXPECT_FALSE(InputManager::getMouseButtonUp(1));
    EXPECT_TRUE(InputManager::getMouseButton(1)) << "the held buttons are not touched";
    // Neither the constructor nor TearDown releases a held code this high, so the test does it.
    InputManager::setKeyState(5000, false, false, false);
}

TEST_F(InputManagerTest, FedStateIsWhatTheQueriesReturn)
{
    InputManager input;
    // The flags are held, pressed and released, in that order. The key gets true, true, false and
    // the button true, false, true, so a query that read its neighbour's flag would be caught.
    InputManager::setKeyState(32, true, true, false);
    EXPECT_TRUE(InputManager::getKey(32));
    EXPECT_TRUE(InputManager::getKeyDown(32));
    EXPECT_FALSE(InputManager::getKeyUp(32));
    InputManager::setMouseButtonState(0, true, false, true);
    EXPECT_TRUE(InputManager::getMouseButton(0));
    EXPECT_FALSE(InputManager::getMouseButtonDown(0));
    EXPECT_TRUE(InputManager::getMouseButtonUp(0));
    // The three vectors differ from each other, so a setter that mixed up direction, position and
    // relative position would fail below.
    InputManager::setCursor(Ogre::Vector2(1, -2), Ogre::Vector2(300, 200), Ogre::Vector2(0.5f, 0.25f));
    InputManager::setMouseWheel(Ogre::Vector2(0, 3));
    EXPECT_EQ(InputManager::getCursorDirection(), Ogre::Vector2(1, -2));
    EXPECT_EQ(InputManager::getCursorPosition(), Ogre::Vector2(300, 200));
    EXPECT_EQ(InputManager::getCursorRelativePosition(), Ogre::Vector2(0.5f, 0.25f));
    EXPECT_EQ(InputManager::getMouseWheel(), Ogre::Vector2(0, 3));
    InputManager::setKeyState(32, false, false, false);
}

TEST_F(InputManagerTest, ButtonQueriesOutsideTheRangeReturnFalse)
{
    InputManager input;
    // With all valid buttons set to true, a query that wrapped or clamped 32 or -1 into the range
    // would return true and be noticed.
    for (int32_t button = 0; button < InputManager::buttonCount; ++button)
        InputManager::setMouseButtonState(button, true, true, true);
    InputManager::setMouseButtonState(32, true, true, true); // ignored
    for (int32_t button : {32, 33, -1, -100})
    {
        EXPECT_FALSE(InputManager::getMouseButton(button)) << button;
        EXPECT_FALSE(InputManager::getMouseButtonDown(button)) << button;
        EXPECT_FALSE(InputManager::getMouseButtonUp(button)) << button;
    }
    // Button 31 is the last valid index. Its true value shows that the false results above come
    // from the range check and not from setters that had no effect.
    EXPECT_TRUE(InputManager::getMouseButton(31));
}

TEST_F(InputManagerTest, TheEditorSeesResetValues)
{
    InputManager input;
    // Construction leaves held buttons alone, so this holds only while TearDown has released
    // whatever earlier tests pressed.
    EXPECT_FALSE(InputManager::getMouseButton(0));
    EXPECT_EQ(InputManager::getCursorPosition(), Ogre::Vector2(0, 0));
    EXPECT_EQ(InputManager::getMouseWheel(), Ogre::Vector2(0, 0));
    // The callback lists belong to the object, so a new one starts with no slots whatever earlier
    // tests registered.
    EXPECT_EQ(input.mouseMovedCallbackCount(), 0u);
    EXPECT_EQ(input.mouseButtonPressedCallbackCount(), 0u);
    EXPECT_EQ(input.mouseButtonReleasedCallbackCount(), 0u);
    EXPECT_EQ(input.mouseWheelCallbackCount(), 0u);
}

// Three user-interface elements register one callback in each of the three lists; destroying the middle
// one empties its slots and leaves the others at their indices.
TEST_F(InputManagerTest, UnregisteringEmptiesTheSlotAndKeepsOtherIndices)
{
    InputManager input;
    std::vector<std::string> calls;
    struct Element
    {
        // The slot numbers returned by registration, one per list; they are the only handle with
        // which a callback can be removed.
        size_t moved, pressed, released;
    };
    std::vector<Element> elements;
    for (int i = 0; i < 3; ++i)
    {
        // Captured by value, because this string is gone by the time the callbacks are called
        // after the loop.
        const std::string tag = std::to_string(i);
        Element element;
        element.moved = input.registerMouseMovedCallback(
            [&calls, tag](int32_t x, int32_t y)
            { calls.push_back(tag + " moved " + std::to_string(x) + "," + std::to_string(y)); });
        element.pressed = input.registerMouseButtonPressedCallback(
            [&calls, tag](InputManager::MouseButton b, int32_t, int32_t)
            { calls.push_back(tag + " pressed " + std::to_string(static_cast<int>(b))); });
        element.released = input.registerMouseButtonReleasedCallback(
            [&calls, tag](InputManager::MouseButton, int32_t, int32_t) { calls.push_back(tag + " released"); });
        // Each list numbers its slots on its own from 0, so element i gets index i in all three.
        EXPECT_EQ(element.moved, static_cast<size_t>(i));
        EXPECT_EQ(element.pressed, static_cast<size_t>(i));
        EXPECT_EQ(element.released, static_cast<size_t>(i));
        elements.push_back(element);
    }

    input.unregisterMouseMovedCallback(elements[1].moved);
    input.unregisterMouseButtonPressedCallback(elements[1].pressed);
    input.unregisterMouseButtonReleasedCallback(elements[1].released);
    EXPECT_EQ(input.mouseMovedCallbackCount(), 3u) << "the slot stays in place";

    input.notifyMouseMoved(4, 5);
    input.notifyMouseButtonPressed(InputManager::MouseButton::Left, 4, 5);
    input.notifyMouseButtonReleased(InputManager::MouseButton::Right, 4, 5);
    // Callbacks run in slot order with slot 1 skipped. The last number in the pressed entries is
    // the button value, 0 for Left.
    const std::vector<std::string> expected = {"0 moved 4,5", "2 moved 4,5", "0 pressed 0",
                                               "2 pressed 0", "0 released",  "2 released"};
    EXPECT_EQ(calls, expected);

    // A new registration appends; it does not reuse the emptied slot.
    EXPECT_EQ(input.registerMouseMovedCallback([](int32_t, int32_t) {}), 3u);
    // Unregistering twice or out of range does nothing.
    input.unregisterMouseMovedCallback(elements[1].moved);
    // Index 99 lies beyond the four slots. The count stays at 4: the three original slots, the
    // emptied one included, and the one appended above.
    input.unregisterMouseMovedCallback(99);
    EXPECT_EQ(input.mouseMovedCallbackCount(), 4u);
}

// What a script may do from inside a pointer event: destroy its own element or others, or make new ones.
TEST_F(InputManagerTest, TheListMayChangeWhileItIsCalled)
{
    struct Case
    {
        const char* what;
        // Acts from inside callback 1 of three; the indices are those of the three slots.
        std::function<void(InputManager&, std::vector<size_t>&)> act;
        std::vector<std::string> calledFirst;  // in the report during which the list changed
        std::vector<std::string> calledSecond; // in the next report
    };
    // An emptied slot that has not been reached yet is skipped in the same report, while a
    // callback that empties its own slot or an earlier one still finishes and the later ones still
    // run.
    const Case cases[] = {
        {"callback 1 empties its own slot", [](InputManager& input, std::vector<size_t>& slots)
         { input.unregisterMouseButtonPressedCallback(slots[1]); },
         {"0", "1", "2"}, {"0", "2"}},
        {"callback 1 empties a later slot", [](InputManager& input, std::vector<size_t>& slots)
         { input.unregisterMouseButtonPressedCallback(slots[2]); },
         {"0", "1"}, {"0", "1"}},
        {"callback 1 empties an earlier slot", [](InputManager& input, std::vector<size_t>& slots)
         { input.unregisterMouseButtonPressedCallback(slots[0]); },
         {"0", "1", "2"}, {"1", "2"}},
        {"callback 1 registers enough to move the list", [](InputManager& input, std::vector<size_t>&)
         {
             // Growing the list from 3 to 67 entries is meant to make its storage move while
             // callback 1 is still running. The new callbacks log nothing, so the expected calls
             // stay 0, 1, 2.
             for (int i = 0; i < 64; ++i)
                 input.registerMouseButtonPressedCallback([](InputManager::MouseButton, int32_t, int32_t) {});
         },
         {"0", "1", "2"}, {"0", "1", "2"}},
    };
    for (const Case& c : cases)
    {
        InputManager input;
        std::vector<std::string> calls;
        std::vector<size_t> slots;
        // Limits the change to the first report; otherwise callback 1 would act again in the
        // second one wherever its slot still exists.
        bool acted = false;
        for (int i = 0; i < 3; ++i)
        {
            // The tag lives in the callable: reading it after the slot went would read freed memory.
            const std::string tag = std::to_string(i);
            slots.push_back(input.registerMouseButtonPressedCallback(
                [&, tag](InputManager::MouseButton, int32_t, int32_t)
                {
                    // The action runs before the tag is logged, so callback 1 still uses its
                    // captures after its own slot has been emptied. Logging first would not test
                    // that.
                    if (tag == "1" && !acted)
                    {
                        acted = true;
                        c.act(input, slots);
                    }
                    calls.push_back(tag);
                }));
        }
        input.notifyMouseButtonPressed(InputManager::MouseButton::Left, 1, 1);
        EXPECT_EQ(calls, c.calledFirst) << c.what;
        calls.clear();
        input.notifyMouseButtonPressed(InputManager::MouseButton::Left, 1, 1);
        EXPECT_EQ(calls, c.calledSecond) << c.what;
    }
}

TEST_F(InputManagerTest, TheFourthListCarriesWheelMovement)
{
    InputManager input;
    float total = 0;
    // Only the first notification may count: 2.5 in total, where a callback still registered after
    // removal would give 5.
    const size_t index = input.registerMouseWheelCallback([&](float, float y) { total += y; });
    input.notifyMouseWheel(0, 2.5f);
    input.unregisterMouseWheelCallback(index);
    input.notifyMouseWheel(0, 2.5f);
    EXPECT_EQ(total, 2.5f);
}

TEST_F(InputManagerTest, MouseButtonValues)
{
    EXPECT_EQ(static_cast<int>(InputManager::MouseButton::Left), 0);
    EXPECT_EQ(static_cast<int>(InputManager::MouseButton::Right), 1);
    EXPECT_EQ(static_cast<int>(InputManager::MouseButton::Middle), 2);
}
