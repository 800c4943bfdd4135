#include "SceneToolsFixture.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreManualObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
using Selection = std::vector<Ogre::SceneNode*>;

int reports = 0;
void countReport(std::vector<Ogre::SceneNode*>, void*)
{
    ++reports;
}

// Two cubes left and right of the origin, and a prefab instance "Chair" in front with the parts "Seat" and "Back";
// the camera looks at them from the front and above.
class SceneViewSelection : public SceneToolsTest
{
protected:
    void SetUp() override
    {
        SceneToolsTest::SetUp();
        left = cube("Left", {-3, 0, 0}, 2);
        right = cube("Right", {3, 0, 0}, 2);
        chair = bareNode("Chair", {0, 0, 3});
        asGameObject(chair)->prefabPath = "Chair.prefab";
        seat = cube("Seat", {-0.7f, 0, 0}, 1, chair);
        back = cube("Back", {0.7f, 0, 0}, 1, chair);
        engine.updateNodeIndices();
        lookFrom({0, 6, 14}, {0, 0, 1});
        // The gizmo hides nothing the tests click: they select with the gizmo's tool off.
        selectionManager->tool = TransformTool::Select;
        reports = 0;
        selectionManager->onSelectionChanged = &countReport;
    }

    int xOf(Ogre::SceneNode* node) const { return int(std::lround(screenOf(node->_getDerivedPosition()).x)); }
    int yOf(Ogre::SceneNode* node) const { return int(std::lround(screenOf(node->_getDerivedPosition()).y)); }

    void click(int x, int y, bool ctrl = false, int wobble = 0)
    {
        if (ctrl)
            editor.key(SDL_SCANCODE_LCTRL, true);
        editor.hover(x, y);
        editor.press(SDL_BUTTON_LEFT, x, y);
        if (wobble)
            editor.motion(x + wobble, y - wobble);
        editor.release(SDL_BUTTON_LEFT, x + wobble, y - wobble);
        if (ctrl)
            editor.key(SDL_SCANCODE_LCTRL, false);
    }
    void rectangle(int x0, int y0, int x1, int y1, bool ctrl = false)
    {
        if (ctrl)
            editor.key(SDL_SCANCODE_LCTRL, true);
        editor.hover(x0, y0);
        editor.press(SDL_BUTTON_LEFT, x0, y0);
        for (int step = 1; step <= 3; ++step)
            editor.motion(x0 + (x1 - x0) * step / 3, y0 + (y1 - y0) * step / 3);
        editor.release(SDL_BUTTON_LEFT, x1, y1);
        if (ctrl)
            editor.key(SDL_SCANCODE_LCTRL, false);
    }

    Ogre::SceneNode* left = nullptr;
    Ogre::SceneNode* right = nullptr;
    Ogre::SceneNode* chair = nullptr;
    Ogre::SceneNode* seat = nullptr;
    Ogre::SceneNode* back = nullptr;
};
}

TEST_F(SceneViewSelection, clicksPickTheObjectUnderThePointerAndCtrlTogglesIt)
{
    // Above the cubes and the chair the view shows only the grid.
    const int emptyX = xOf(right) + 150;
    const int emptyY = yOf(right) - 150;
    const struct
    {
        const char* name;
        Ogre::SceneNode* target; // null: empty space
        bool ctrl;
        int wobble; // pixels the pointer moves between press and release
        Selection expected;
    } steps[] = {
        {"a click", left, false, 0, {left}},
        {"a Ctrl-click adds", right, true, 0, {left, right}},
        {"a Ctrl-click on a selected object removes it", left, true, 0, {right}},
        {"a click on a prefab's part selects the instance", seat, false, 0, {chair}},
        {"the next click on the part selects the part", seat, false, 0, {seat}},
        {"and the next the instance again", seat, false, 0, {chair}},
        {"a Ctrl-click on a part of the selected instance adds the part", back, true, 0, {chair, back}},
        {"a click that shakes by two pixels is still a click", left, false, 2, {left}},
        {"a Ctrl-click on empty space changes nothing", nullptr, true, 0, {left}},
        {"a click on empty space empties the selection", nullptr, false, 0, {}},
    };
    int expectedReports = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        const int x = step.target ? xOf(step.target) : emptyX;
        const int y = step.target ? yOf(step.target) : emptyY;
        click(x, y, step.ctrl, step.wobble);
        EXPECT_EQ(step.expected, selectionManager->getSelectedObjects());
        EXPECT_EQ(!step.expected.empty(), selectionManager->gizmoShown);
        if (step.target || !step.ctrl)
            ++expectedReports;
        EXPECT_EQ(expectedReports, reports) << "the inspector hears of every change";
    }
}

TEST_F(SceneViewSelection, aRectangleSelectsWhatItHoldsWithPrefabInstancesOnceAndATinyOneChangesNothing)
{
    // From above the left cube to below the chair: the left cube and both parts of the chair.
    const int top = std::min(yOf(left), yOf(chair)) - 60;
    const int bottom = std::max(yOf(left), yOf(chair)) + 60;
    const int leftEdge = xOf(left) - 60;
    const int rightEdge = xOf(back) + 30;
    ASSERT_LT(rightEdge, xOf(right) - 40) << "the right cube stays outside";

    rectangle(leftEdge, top, rightEdge, bottom);
    EXPECT_EQ((Selection{left, chair}), selectionManager->getSelectedObjects()) << "the chair once, for both its parts";
    EXPECT_TRUE(selectionManager->gizmoShown);
    EXPECT_EQ(1, reports);

    // A rectangle no higher than a line is a slip: nothing changes.
    rectangle(xOf(right) + 100, yOf(right) - 100, xOf(right) + 160, yOf(right) - 100);
    EXPECT_EQ((Selection{left, chair}), selectionManager->getSelectedObjects());
    EXPECT_EQ(1, reports);

    // With Ctrl a rectangle toggles: over the right cube it adds it, over the left one it removes it.
    rectangle(xOf(right) - 40, yOf(right) - 40, xOf(right) + 40, yOf(right) + 40, true);
    EXPECT_EQ((Selection{left, chair, right}), selectionManager->getSelectedObjects());
    rectangle(xOf(left) - 40, yOf(left) - 40, xOf(left) + 40, yOf(left) + 40, true);
    EXPECT_EQ((Selection{chair, right}), selectionManager->getSelectedObjects());

    // A rectangle over empty space without Ctrl empties the selection.
    rectangle(xOf(right) + 100, yOf(right) - 200, xOf(right) + 160, yOf(right) - 140);
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
    EXPECT_FALSE(selectionManager->gizmoShown);
}

TEST_F(SceneViewSelection, theRubberBandShowsWhileDraggingAndGoesWithTheRelease)
{
    const int x0 = xOf(left) - 80, y0 = yOf(left) - 80;
    editor.hover(x0, y0);
    editor.press(SDL_BUTTON_LEFT, x0, y0);
    editor.motion(x0 + 200, y0 + 120);
    auto* box = static_cast<Ogre::ManualObject*>(
        engine.sceneManager->getSceneNode("SelectionBox_node_gizmo")->getAttachedObject(0));
    EXPECT_TRUE(selectionManager->rectSelecting);
    EXPECT_EQ(2u, box->getSections().size()) << "the filled quad and its outline";
    editor.saveWindow(screenshotFolder() + "SceneToolsRectangleSelection.png");

    // The right button takes the mouse for the camera: the rectangle is dropped and selects nothing.
    pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, x0 + 200, y0 + 120);
    editor.turns(1);
    EXPECT_FALSE(selectionManager->rectSelecting);
    EXPECT_EQ(0u, box->getSections().size());
    pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, x0 + 200, y0 + 120);
    editor.turns(1);
    editor.release(SDL_BUTTON_LEFT, x0 + 200, y0 + 120);
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
    EXPECT_EQ(0, reports);
}

// A slow frame takes the press and the release in one turn, before any frame has seen the press.
TEST_F(SceneViewSelection, aQuickClickWhosePressAndReleaseComeInOneTurnStillSelects)
{
    const struct
    {
        const char* name;
        Ogre::SceneNode* target;
    } clicks[] = {{"the left cube", left}, {"the right cube", right}, {"the left cube again", left}};
    for (const auto& c : clicks)
    {
        SCOPED_TRACE(c.name);
        const int x = xOf(c.target), y = yOf(c.target);
        editor.hover(x, y);
        pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y);
        pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y);
        editor.turns(1);
        EXPECT_EQ(Selection{c.target}, selectionManager->getSelectedObjects());
        editor.turns(2);
    }
}
