#include "Editor/Shell/EditorProgram.h"

#include "Platform/MessageBox.h"
#include "Support/TempFolder.h"

#include <SDL.h>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const SELECTOR_TITLE = "Orvik Engine - Select Project";
const char* const EDITOR_TITLE = "Orvik Engine [OpenGL]";

// Plays the user of the real program through SDL's event queue: notes every window as it is shown, clicks the
// selector's first project row (or closes the selector) and closes the editor once it is up.
class ProgramDriver
{
public:
    struct Shown
    {
        std::string title;
        int width = 0, height = 0; // pixels
    };

    explicit ProgramDriver(bool closeSelector) : closeSelector(closeSelector)
    {
        SDL_AddEventWatch(&ProgramDriver::watch, this);
        watchdog = std::thread(&ProgramDriver::quitWhenOverdue, this);
    }
    ~ProgramDriver()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        wake.notify_all();
        watchdog.join();
        SDL_DelEventWatch(&ProgramDriver::watch, this);
        if (timer)
            SDL_RemoveTimer(timer);
    }

    std::vector<Shown> shown;
    // Seconds a program run may take before the driver quits it; the run is then reported as overdue.
    static constexpr int TIME_LIMIT_S = 60;
    std::atomic<bool> overdue{false};

private:
    static void push(Uint32 type, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
        }
        else if (type != SDL_QUIT)
        {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }
    // Runs on the thread that queues the event: the main thread for window events.
    static int watch(void* data, SDL_Event* event)
    {
        ProgramDriver& driver = *static_cast<ProgramDriver*>(data);
        if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_SHOWN)
            return 1;
        SDL_Window* window = SDL_GetWindowFromID(event->window.windowID);
        if (!window)
            return 1;
        Shown shown;
        shown.title = SDL_GetWindowTitle(window);
        SDL_GetWindowSize(window, &shown.width, &shown.height);
        driver.shown.push_back(shown);
        if (shown.title == SELECTOR_TITLE && !driver.closeSelector)
        {
            driver.selectorUp = true;
            if (!driver.timer)
                driver.timer = SDL_AddTimer(100, &ProgramDriver::clickFirstRow, &driver);
        }
        else
        {
            driver.selectorUp = false;
            push(SDL_QUIT, 0, 0);
        }
        return 1;
    }
    // The selector needs a frame or two before its list can be hovered, so the click repeats until it is gone.
    static Uint32 clickFirstRow(Uint32 interval, void* data)
    {
        ProgramDriver& driver = *static_cast<ProgramDriver*>(data);
        if (driver.selectorUp)
        {
            // The first 48-pixel row of the list that starts 70 pixels down.
            push(SDL_MOUSEMOTION, 200, 94);
            push(SDL_MOUSEBUTTONDOWN, 200, 94);
            push(SDL_MOUSEBUTTONUP, 200, 94);
        }
        return interval;
    }

    // A window that never shows would leave the program running for ever: past the limit the driver quits it,
    // again every half second, as the program may be between its selector and its editor.
    void quitWhenOverdue()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_for(lock, std::chrono::seconds(TIME_LIMIT_S), [this] { return finished; }))
            return;
        overdue = true;
        while (!wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return finished; }))
            push(SDL_QUIT, 0, 0);
    }

    bool closeSelector;
    std::atomic<bool> selectorUp{false};
    SDL_TimerID timer = 0;
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false; // under mutex
    std::thread watchdog;
};
}

TEST(EditorProgram, startsThroughTheProjectSelectorUnlessAProjectFolderIsGiven)
{
    TempFolder folder("orvik-program");
    const std::string listed = folder.path() + "Games/Space Game/";
    const std::string given = folder.path() + "Given/";
    boost::filesystem::create_directories(listed + "Assets");
    boost::filesystem::create_directories(folder.path() + "Data");
    // The given project was last opened by an older editor, whose engine assembly its C# project still holds.
    boost::filesystem::create_directories(given + "Project/bin/Debug");
    for (const char* stale : {"Project/OrvikEngine.dll", "Project/bin/Debug/OrvikEngine.dll"})
        std::ofstream(given + stale) << "an older engine assembly";
    boost::filesystem::current_path(folder.path());
    setenv("XDG_DATA_HOME", (folder.path() + "Data").c_str(), 1);
    {
        ProjectSelector list;
        list.projectInfo.projects.push_back(SProject{"Space Game", listed, "1.0"});
        list.saveProjects();
    }
    std::vector<std::string> messages;
    Platform::MessageBox::setRecorder(
        [&messages](const std::string& title, const std::string& text) { messages.push_back(title + ": " + text); });

    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;
        bool closeSelector;
        std::vector<std::string> windows; // titles, in the order they appear
        std::string project;              // the folder the editor opened; empty for none
    };
    const Case cases[] = {
        {"no argument: the listed project is opened from the selector", {}, false, {SELECTOR_TITLE, EDITOR_TITLE},
         listed},
        {"no argument, the selector closed: no editor", {}, true, {SELECTOR_TITLE}, ""},
        {"a project folder: straight into the editor", {given}, false, {EDITOR_TITLE}, given},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        setProjectPath("");
        ProgramDriver driver(c.closeSelector);
        EditorProgram program;
        program.editorFolder = ORVIK_BUILD_DIR;
        EXPECT_EQ(0, program.run(c.arguments));
        EXPECT_FALSE(driver.overdue) << "the program was still running after " << ProgramDriver::TIME_LIMIT_S
                                     << " s, waiting for its windows, and was quit";

        std::vector<std::string> titles;
        for (const ProgramDriver::Shown& shown : driver.shown)
        {
            titles.push_back(shown.title);
            if (shown.title == SELECTOR_TITLE)
            {
                EXPECT_EQ(800, shown.width);
                EXPECT_EQ(465, shown.height);
            }
        }
        EXPECT_EQ(c.windows, titles);
        EXPECT_EQ(c.project, projectPath);
        if (!c.project.empty())
        {
            // The editor ran on the project: it wrote its settings there at exit, the layout among them.
            EXPECT_TRUE(boost::filesystem::exists(c.project + "Settings/Editor.settings"));
            EXPECT_TRUE(boost::filesystem::exists(c.project + "Settings/imgui.ini"));
            EXPECT_TRUE(boost::filesystem::is_directory(c.project + "Library"));
            // The scripts were compiled and loaded against this editor's engine assembly from the first start on.
            const std::string engineAssembly = fileBytes(std::string(ORVIK_BUILD_DIR) + "OrvikEngine.dll");
            ASSERT_FALSE(engineAssembly.empty());
            for (const char* copy : {"Project/OrvikEngine.dll", "Project/bin/Debug/OrvikEngine.dll"})
                EXPECT_TRUE(fileBytes(c.project + copy) == engineAssembly) << copy << " is not the editor's";
        }
        if (!c.arguments.empty())
        {
            EXPECT_TRUE(program.selector.projectInfo.projects.empty()); // the list was never read
        }
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
    Platform::MessageBox::setRecorder({});
}
