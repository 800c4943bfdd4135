#pragma once

#include "Editor/Shell/SdlMouseTracker.h"
#include "Platform/FileDialog.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class ProjectSelector;
struct ImGuiContext;
struct ImGuiIO;
struct SDL_Window;

// The project selector's own window "Orvik Engine - Select Project" (800 by 465 pixels) with its own GL and ImGui
// contexts: the projects page with the recent-project list, "NEW" and "OPEN", and the create page. User interface
// only; the work is ProjectSelector's.
class ProjectSelectorWindow
{
public:
    enum class Page
    {
        Projects,
        Create
    };

    explicit ProjectSelectorWindow(ProjectSelector& selector);
    ~ProjectSelectorWindow();
    ProjectSelectorWindow(const ProjectSelectorWindow&) = delete;
    ProjectSelectorWindow& operator=(const ProjectSelectorWindow&) = delete;

    // Creates the window, the GL context and the ImGui context with the selector's style and fonts, and reads the
    // project list. False, with a message box, when the window or its GL context cannot be made.
    bool open();
    // Runs passes until the user leaves or a project was opened or created, closes everything and gives
    // 1 (left) or 0 (opened or created).
    int run();

    // One pass in its steps, so that tests can read the picture before it is swapped.
    void pollEvents();
    // Builds and renders the frame into the back buffer; false when a page change abandoned the pass.
    bool draw();
    void present();
    // Tears down the ImGui backends and context, the GL context and the window; safe to call twice.
    void close();

    bool finished() const { return quit; }
    int result() const { return exitCode; }
    SDL_Window* sdlWindow() const { return window; }
    // The folder dialog of "OPEN" and "...", where tests find its widgets.
    const Platform::FileDialog& folderChooser() const { return folderDialog; }

    // Runs after the backends have read SDL's input and before the ImGui frame begins, where scripted input
    // (tests) sets the mouse.
    std::function<void(ImGuiIO&)> beforeFrame;
    // The font file; by default "Editor/Fonts/Roboto-Medium.ttf" beside the program.
    std::string fontPath;

    Page page = Page::Projects;
    int selection = 0;    // the highlighted row of the list
    std::string nameText; // the create page's fields, UTF-8
    std::string locationText;

private:
    // Each gives false when the pass is abandoned.
    bool drawProjectsPage();
    bool drawCreatePage();
    // A list row: the name above the path, 48 pixels high; true when clicked.
    bool drawListRow(int index, const std::pair<std::string, std::string>& row);
    // "OPEN" and "...": through the selector's folder picker when it has one, else through the folder dialog,
    // which this window draws over its page until it is answered.
    void openFolder();
    void chooseLocation();

    ProjectSelector& selector;
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    ImGuiContext* imgui = nullptr;
    bool backendsStarted = false;
    int width = 0; // pixels, read once after the window was made
    int height = 0;
    bool quit = false;
    int exitCode = 0;
    std::vector<std::pair<std::string, std::string>> rows; // (name, path) in UTF-8, made once
    void* titleFont = nullptr;                             // ImFont* of 25 pixels
    void* bodyFont = nullptr;                              // ImFont* of 15 pixels
    SdlMouseTracker mouseTracker;
    // The folder dialog of "OPEN" and "..." when the selector has no folder picker of its own.
    Platform::FileDialog folderDialog;
};
