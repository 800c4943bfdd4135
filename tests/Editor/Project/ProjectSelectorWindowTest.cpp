/*
 * Runs the project selector in a real SDL window and plays the user, then looks at the window's
 * state, its pixels, the folders on disk and the globals. Mouse state reaches ImGui through the
 * beforeFrame hook, while text travels through SDL's event queue; pass() takes both through one
 * poll, draw and present. A saved project list has to be in place before openWindow, because
 * opening reads it. Positions such as (460, 235) are window coordinates and have to follow a
 * change of the layout.
 */
#include "Editor/Project/ProjectSelectorWindow.h"

#include "Editor/Project/ProjectSelector.h"
#include "Platform/MessageBox.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace
{
bool exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// The selector's real window under Xvfb, driven by scripted mouse input and SDL text events.
class ProjectSelectorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, so close() must also
        // cope with a window that was not opened.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        setenv("XDG_DATA_HOME", root.filePath("data").c_str(), 1);
        Platform::MessageBox::setRecorder([this](const std::string& title, const std::string& text)
                                          { messages.push_back(title + "|" + text); });
        setProjectPath("");
        setProjectName("");
    }
    void TearDown() override
    {
        // The window has to go while SDL is still up, since the member itself is destroyed after
        // SDL_Quit. One test has closed it already, so a second close must do no harm.
        window.close();
        Platform::MessageBox::setRecorder(nullptr);
        SDL_Quit();
    }

    std::string makeProject(const std::string& relative) const
    {
        root.writeFile(relative + "Assets/.keep", "");
        return root.filePath(relative);
    }
    void openWindow()
    {
        window.fontPath = std::string(ORVIK_BUILD_DIR) + "Editor/Fonts/Roboto-Medium.ttf";
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(exists(window.fontPath)) << "the build copies the editor's font";
        // The hook reads the fixture's fields anew for a frame, so a test just sets mouse and
        // mouseDown before a pass.
        window.beforeFrame = [this](ImGuiIO& io)
        {
            io.MousePos = mouse;
            io.MouseDown[0] = mouseDown;
        };
        ASSERT_TRUE(window.open());
    }
    // One pass of the selector's loop; false when it was abandoned by a page change.
    bool pass()
    {
        window.pollEvents();
        const bool drawn = window.draw();
        if (drawn)
            window.present();
        return drawn;
    }
    // Moves there, presses and releases the left button, one pass each.
    void click(float x, float y)
    {
        // ImGui has to see the pointer over an item before the press, and its buttons act on the
        // release, hence three passes. Their results are dropped; tests that expect the release to
        // abandon its pass write the steps out.
        mouse = ImVec2(x, y);
        pass();
        mouseDown = true;
        pass();
        mouseDown = false;
        pass();
    }
    void type(const std::string& text)
    {
        // An SDL text event holds at most 31 bytes; longer text comes in pieces, never inside a character.
        std::size_t start = 0;
        // The text lands in the field that has the focus, so that has to be set before.
        while (start < text.size())
        {
            // Up to 24 bytes are taken, then the end steps back over UTF-8 continuation bytes
            // (10xxxxxx). If "ö" fills bytes 23 and 24, end goes from 24 to 23 and the letter
            // opens the next event. A character has at most four bytes, so this is three steps at
            // most and the loop still advances.
            std::size_t end = std::min(text.size(), start + 24);
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
                --end;
            // Zeroed, so that a NUL follows the copied piece.
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = SDL_GetWindowID(window.sdlWindow());
            std::memcpy(event.text.text, text.data() + start, end - start);
            SDL_PushEvent(&event);
            pass();
            start = end;
        }
    }
    // Draws one more frame and writes it as a PNG into the tests' "Screenshots/" folder.
    void screenshot(const std::string& name)
    {
        window.pollEvents();
        ASSERT_TRUE(window.draw());
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window.sdlWindow(), &width, &height);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
        // By default GL pads rows to 4 bytes, which would skew the image and overrun this tight
        // buffer at widths such as 801 (2403 bytes a row).
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Read before present(), as the back buffer's content is undefined after the swap.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        window.present();
        std::filesystem::create_directories("Screenshots");
        // Turns the PNG only; the copy kept for pixel() stays bottom-up.
        stbi_flip_vertically_on_write(1);
        ASSERT_TRUE(stbi_write_png(("Screenshots/" + name).c_str(), width, height, 3, pixels.data(), width * 3));
        lastPixels = pixels;
        lastWidth = width;
    }
    // The pixel at window coordinates of the last screenshot (rows are stored bottom-up).
    std::vector<int> pixel(int x, int y) const
    {
        // 465 is the window height, so y = 50 is row 414, and x = 600 starts there at byte (414 *
        // 800 + 600) * 3. This needs a screenshot taken before and a drawable as large as the
        // window.
        const int row = 465 - 1 - y;
        const std::size_t at = (static_cast<std::size_t>(row) * lastWidth + x) * 3;
        return {lastPixels[at], lastPixels[at + 1], lastPixels[at + 2]};
    }

    TempFolder root{"orvik-selector"};
    // Declared before the window, which is built on it and therefore destroyed first.
    ProjectSelector selector;
    ProjectSelectorWindow window{selector};
    // Outside the window, so nothing is hovered at the start.
    ImVec2 mouse{-1, -1};
    bool mouseDown = false;
    std::vector<std::string> messages;
    std::vector<unsigned char> lastPixels;
    int lastWidth = 0;
};
}

TEST_F(ProjectSelectorWindowTest, ListsTheProjectsAndOpensTheClickedRow)
{
    const std::string game = makeProject("Games/Space Game/");
    const std::string tools = makeProject("Tools/Level Kit/");
    selector.projectInfo.projects = {{"Space Game", game, "1.0"}, {"Level Kit", tools, "1.0"}};
    selector.saveProjects();
    // Emptied in memory, so that entries found after opening must come from the file.
    selector.projectInfo.projects.clear();

    openWindow();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.sdlWindow(), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 465);
    EXPECT_STREQ(SDL_GetWindowTitle(window.sdlWindow()), "Orvik Engine - Select Project");
    ASSERT_EQ(selector.projectInfo.projects.size(), 2u) << "read from Projects.bin";

    mouse = ImVec2(400, 300); // over no row
    pass();
    screenshot("ProjectSelector.png");
    EXPECT_EQ(pixel(600, 50), (std::vector<int>{255, 255, 255})) << "dark text on white";
    EXPECT_NE(pixel(600, 94), pixel(600, 146)) << "the first row is drawn selected, the second not";
    EXPECT_EQ(pixel(600, 146), pixel(600, 300)) << "the second row is the list's background";

    click(200, 146); // the second row
    EXPECT_TRUE(window.finished());
    EXPECT_EQ(window.result(), 0);
    // selection keeps the index that was clicked, though opening has moved that project to index
    // 0.
    EXPECT_EQ(window.selection, 1);
    EXPECT_EQ(projectPath, tools);
    EXPECT_EQ(projectName, "Level Kit");
    EXPECT_EQ(selector.projectInfo.projects[0].path, tools);
}

TEST_F(ProjectSelectorWindowTest, NewLeadsToTheCreatePageWhoseCreateMakesTheProject)
{
    root.writeFile("Projects/.keep", "");
    openWindow();
    mouse = ImVec2(690, 35); // "NEW"
    pass();
    mouseDown = true;
    pass();
    mouseDown = false;
    EXPECT_FALSE(pass()) << "the release on NEW abandons its pass";
    EXPECT_EQ(window.page, ProjectSelectorWindow::Page::Create);

    click(350, 150); // the name field
    type("Größe Spiel");
    click(350, 200); // the location field
    type(root.filePath("Projects"));
    EXPECT_EQ(window.nameText, "Größe Spiel");
    mouse = ImVec2(600, 400);
    pass();
    screenshot("ProjectSelectorCreate.png");

    click(460, 235); // "Create"
    ASSERT_TRUE(window.finished()) << (messages.empty() ? "" : messages[0]);
    EXPECT_EQ(window.result(), 0);
    const std::string path = root.filePath("Projects/Größe Spiel/");
    EXPECT_EQ(projectPath, path);
    EXPECT_EQ(projectName, "Größe Spiel");
    for (const char* entry : {"Assets/", "Temp/", "Settings/", "Library/", "Project/", "Settings/Main.settings",
                              "Project/Größe Spiel.sln", "Project/Größe Spiel.csproj", "Project/Main.cs"})
        EXPECT_TRUE(exists(path + entry)) << entry;
    EXPECT_TRUE(exists(root.filePath("data/OrvikEngine/Projects.bin")));
}

TEST_F(ProjectSelectorWindowTest, BackKeepsTheTextsAndAFailedCreateKeepsThePage)
{
    openWindow();
    // Setting the page directly skips the click on "NEW"; the pass draws the page before anything
    // on it is clicked.
    window.page = ProjectSelectorWindow::Page::Create;
    pass();
    click(350, 200);
    type(root.filePath("Missing"));
    click(460, 235); // "Create" without a name
    EXPECT_FALSE(window.finished());
    // Either the empty name or the missing location suffices for this one message, and the window
    // stays open for another try.
    EXPECT_EQ(messages, (std::vector<std::string>{"Error|Error creating project. Project name or path is not valid!"}));
    EXPECT_EQ(window.page, ProjectSelectorWindow::Page::Create);

    mouse = ImVec2(340, 235); // "Back"
    pass();
    mouseDown = true;
    pass();
    mouseDown = false;
    EXPECT_FALSE(pass());
    EXPECT_EQ(window.page, ProjectSelectorWindow::Page::Projects);
    EXPECT_EQ(window.locationText, root.filePath("Missing"));
}

TEST_F(ProjectSelectorWindowTest, TheFolderButtonAndOpenUseTheFolderPicker)
{
    const std::string picked = makeProject("Picked Project/");
    // A folderPicker that is set takes the place of the window's own chooser. This one leaves out
    // the last slash, and the location field must show the path with it.
    selector.folderPicker = [&picked](std::string& folder)
    {
        folder = picked.substr(0, picked.size() - 1);
        return true;
    };
    openWindow();
    window.page = ProjectSelectorWindow::Page::Create;
    pass();
    click(485, 200); // "..."
    EXPECT_EQ(window.locationText, picked);

    window.page = ProjectSelectorWindow::Page::Projects;
    pass();
    click(750, 35); // "OPEN"
    EXPECT_TRUE(window.finished());
    EXPECT_EQ(window.result(), 0);
    EXPECT_EQ(projectPath, picked);
    EXPECT_EQ(projectName, "Picked Project");
}

TEST_F(ProjectSelectorWindowTest, TheLocationChooserMakesANewFolderAndPicksIt)
{
    root.writeFile("home/.keep", "");
    const char* home = std::getenv("HOME");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = home ? home : "";
    // No folderPicker is set, so the built-in chooser opens. It starts in HOME, which puts the new
    // folder inside the temporary root.
    setenv("HOME", root.filePath("home").c_str(), 1);
    const auto clickItem = [this](const std::string& item)
    {
        // The rectangle belongs to a frame already drawn, so a pass must have shown the item
        // before; the click goes to its centre.
        const Platform::FileDialog::Rect r = window.folderChooser().itemRect(item);
        ASSERT_GT(r.maxX, r.minX) << item << " is not drawn";
        click((r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2);
        pass(); // a question that opens is measured in its first frame and placed in the next
    };
    openWindow();
    window.page = ProjectSelectorWindow::Page::Create;
    pass();
    click(485, 200); // "..."
    pass();
    clickItem("New Folder");
    // Typed without a click, as the question's field has the focus when it opens.
    type("Games");
    screenshot("ProjectLocationNewFolder.png");
    clickItem("Create");
    EXPECT_TRUE(exists(root.filePath("home/Games")));
    // The new folder is not clicked again: creating it has already made it the chooser's choice.
    clickItem("OK");
    EXPECT_EQ(window.locationText, root.filePath("home/Games/"));
    EXPECT_FALSE(window.folderChooser().isOpen());
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(ProjectSelectorWindowTest, ExitAndClosingTheWindowLeaveWithOne)
{
    openWindow();
    click(740, 448); // "Exit"
    EXPECT_TRUE(window.finished());
    EXPECT_EQ(window.result(), 1);
    // Closed here so that the check for an absent ImGui context at the end is about the second
    // window alone.
    window.close();

    // Closing the window: the loop ends on its own and everything is torn down.
    ProjectSelectorWindow second(selector);
    second.fontPath = std::string(ORVIK_BUILD_DIR) + "Editor/Fonts/Roboto-Medium.ttf";
    ASSERT_TRUE(second.open());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued before run(), whose loop would otherwise have nothing to end it.
    SDL_PushEvent(&quit);
    EXPECT_EQ(second.run(), 1);
    // No close() is called for this window, so run() must have torn it down before returning.
    EXPECT_EQ(second.sdlWindow(), nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    EXPECT_EQ(projectPath, "");
}
