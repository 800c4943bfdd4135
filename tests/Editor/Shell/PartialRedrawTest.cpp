#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/Services/Engine.h"
#include "Support/Editor/HierarchyDriver.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

// Xlib's macros (None, Bool) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// What the display shows in the editor's window (not its back buffer), RGB bytes, rows from the top.
std::vector<unsigned char> shownPixels(SDL_Window* window, int& width, int& height)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    Display* display = info.info.x11.display;
    // Every copy the driver sent has reached the server.
    XSync(display, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, info.info.x11.window, &attributes);
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<unsigned char> pixels;
    pixels.reserve(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.push_back((unsigned char)((pixel & image->red_mask) >> 16));
            pixels.push_back((unsigned char)((pixel & image->green_mask) >> 8));
            pixels.push_back((unsigned char)(pixel & image->blue_mask));
        }
    XDestroyImage(image);
    return pixels;
}

int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return -1;
    int differing = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3)
        differing += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
    return differing;
}

class PartialRedraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.front());
        editor.buildLitScene();
        editor.turns(3);
        ASSERT_TRUE(emptyHierarchySpot(restX, restY)) << "the hierarchy shows no empty space below its rows";
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), restX, restY);
        settle();
    }

    // Bare turns until one draws nothing; fails after 50.
    void settle() { EXPECT_GE(editor.settle(), 0) << "the editor still draws after 50 turns"; }

    std::vector<unsigned char> shown()
    {
        int width = 0, height = 0;
        return shownPixels(editor.window->getSdlWindow(), width, height);
    }

    // The window as a frame that draws and shows all of it presents it.
    std::vector<unsigned char> wholeRedraw()
    {
        Ogre::ImguiManager::getSingleton().invalidatePicture();
        editor.turns(1);
        return shown();
    }

    // Runs turns after a move of the real pointer until the editor settles, and returns the largest share of the
    // window that one of the frames redrew (1 for a whole frame).
    double hoverAndSettle(int x, int y)
    {
        Ogre::ImguiManager& imgui = Ogre::ImguiManager::getSingleton();
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
        int width = 0, height = 0;
        SDL_GetWindowSize(editor.window->getSdlWindow(), &width, &height);
        double largest = 0.0;
        for (int turn = 0; turn < 50; ++turn)
        {
            const unsigned long before = editor.window->framesDrawn;
            editor.window->runTurn();
            if (editor.window->framesDrawn == before)
                return largest;
            double share = 1.0;
            if (!imgui.isFrameFull())
            {
                share = 0.0;
                for (const Ogre::Rect& rect : imgui.getRedrawnRectangles())
                    share += double(rect.width() * rect.height()) / (double(width) * height);
            }
            largest = std::max(largest, share);
        }
        ADD_FAILURE() << "the editor still draws after 50 turns";
        return largest;
    }

    EditorSession editor;
    int restX = 0, restY = 0;
};
}

TEST_F(PartialRedraw, theWindowShowsWhatAWholeRedrawShowsAfterFramesThatRedrewOnlyTheirChange)
{
    ASSERT_NE(nullptr, Ogre::ImguiManager::getSingleton().getPartialRedrawViewport())
        << "the driver offers no copy of a part of the back buffer";
    ImGuiWindow* rows = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->WasActive && std::string(window->Name).find("/##HierarchyVS_") != std::string::npos)
            rows = window;
    ASSERT_NE(nullptr, rows);
    const int rowX = int(rows->Pos.x + rows->Size.x * 0.6f);
    const int rowY = int(rows->Pos.y + 8);

    // A scene change swaps the whole window; the frames after it start from there.
    engine.sceneManager->getSceneNode("Box")->translate(2.0f, 0.0f, 0.0f);
    Redraw::request(1);
    settle();
    const std::vector<unsigned char> rest = shown();
    ASSERT_FALSE(rest.empty()) << "the display's picture of the window cannot be read";

    const struct
    {
        const char* name;
        int x, y;
        double mostShare; // of the window that one frame redraws
    } moves[] = {// The swap left the back buffer undefined: the first frame after it draws all.
                 {"onto the first row", rowX, rowY, 1.0},
                 {"onto the second row", rowX, rowY + 20, 0.25},
                 {"back to the empty space", restX, restY, 0.25}};
    for (const auto& move : moves)
    {
        const double share = hoverAndSettle(move.x, move.y);
        EXPECT_GT(share, 0.0) << move.name << ": no frame redrew the change";
        EXPECT_LE(share, move.mostShare) << move.name << ": the hover redrew more than the hierarchy";
        const std::vector<unsigned char> partly = shown();
        // The back buffer, which the next frame starts from, holds the same picture.
        int width = 0, height = 0;
        EXPECT_EQ(0, differingPixels(partly, editor.readWindow(width, height))) << move.name;
        EXPECT_EQ(0, differingPixels(partly, wholeRedraw())) << move.name;
    }
    // The rows the pointer left are no longer highlighted: the picture is the resting one again.
    EXPECT_EQ(0, differingPixels(rest, shown()));
}
