/*
 * Checks how the UI manager attaches to the engine's scene manager, measures the screen and holds
 * its draw items. The first two tests each set one pointer of the global engine to null and use no
 * fixture; the others run on GuiTestWindow, which supplies the window, camera and scene manager.
 * The listening tests use a counting subclass and drive frames with renderWindow->update, so the
 * count shows whether the scene manager still calls the manager.
 */
#include "GuiTestWindow.h"

#include "Engine/GUI/UIManager.h"

#include <OgreRenderQueue.h>

namespace
{
// Counts the ends of render queue 80 that reach the manager.
class CountingUIManager : public UIManager
{
public:
    explicit CountingUIManager(int& ends) : queue80Ends(ends) {}
    void renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String&, bool&) override
    {
        if (queueGroupId == 80)
            ++queue80Ends;
    }
    // Refers to the test's own counter, so the count can still be read after the manager is
    // deleted.
    int& queue80Ends;
};
}

TEST(UIManagerWithoutWindow, theScreenSizeIsOneByOneWithoutARenderWindow)
{
    engine.renderWindow = nullptr;
    EXPECT_EQ(UIManager::getScreenSize(), Ogre::Vector2(1.0f, 1.0f));
}

TEST(UIManagerWithoutWindow, withoutASceneManagerItListensToNothingAndStillClears)
{
    engine.sceneManager = nullptr;
    UIManager manager;
    manager.items.emplace_back();
    manager.clear();
    EXPECT_TRUE(manager.items.empty());
}

class UIManagerTest : public GuiTestWindow
{
};

TEST_F(UIManagerTest, theScreenSizeIsTheRenderWindowsOrTheGivenViewports)
{
    EXPECT_EQ(UIManager::getScreenSize(), Ogre::Vector2(float(width), float(height)));
    // The second viewport covers half the window each way, so a size taken from the window by
    // mistake would be twice too large.
    Ogre::Viewport* half = renderWindow->addViewport(camera, 1, 0.0f, 0.0f, 0.5f, 0.5f);
    EXPECT_EQ(UIManager::getScreenSize(half), Ogre::Vector2(float(width / 2), float(height / 2)));
}

TEST_F(UIManagerTest, itListensToQueue80OfTheEnginesSceneManagerUntilDeleted)
{
    int ends = 0;
    auto* manager = new CountingUIManager(ends);
    // Queue 80 is announced although nothing is queued there.
    renderWindow->update(false);
    EXPECT_EQ(ends, 1);
    renderWindow->update(false);
    EXPECT_EQ(ends, 2);
    delete manager;
    renderWindow->update(false);
    // An unchanged count shows that the destructor took the manager off the scene manager's
    // listeners; left on the list, it would be called through a dangling pointer.
    EXPECT_EQ(ends, 2);
}

TEST_F(UIManagerTest, deletingItAfterItsSceneManagerIsSafe)
{
    int ends = 0;
    auto* manager = new CountingUIManager(ends);
    root->destroySceneManager(sceneManager);
    sceneManager = nullptr;
    // Cleared before the delete, so a destructor that reads the engine's pointer finds null and
    // not the destroyed scene manager.
    engine.sceneManager = nullptr;
    delete manager;
    SUCCEED();
}

TEST_F(UIManagerTest, clearDeletesTheItemsAndReleasesTheirTextures)
{
    UIManager manager;
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().createManual(
        "WidgetTexture", "Assets", Ogre::TEX_TYPE_2D, 4, 4, 0, Ogre::PF_BYTE_RGBA);
    // OGRE's texture manager holds references of its own, so the test compares differences from
    // this count and not absolute numbers.
    const long owners = texture.use_count();
    // The z values are unsorted and 3 occurs twice; each pass still has to add one item. The local
    // item dies at the end of its pass, which leaves exactly three extra owners.
    for (int z : {3, 1, 3})
    {
        UIDrawItem item;
        item.texture = texture;
        item.z = z;
        manager.items.push_back(item);
    }
    EXPECT_EQ(texture.use_count(), owners + 3);
    manager.clear();
    EXPECT_TRUE(manager.items.empty());
    EXPECT_EQ(texture.use_count(), owners);
}
