/*
 * Shows the project list and the create page in a window made with SDL, OpenGL 2 and ImGui, and
 * leaves the file work to the selector. open() has to succeed before run(), which polls events,
 * draws and presents until a page or an event sets `quit`, then closes the window and returns
 * `exitCode`: 0 when a project was chosen, 1 when the user left. A page that switches to the other
 * one ends its pass early, and that frame is not presented. The pages hold UTF-8 text while the
 * selector works in the system code page, so names and paths are converted between the two.
 */
#include "Editor/Project/ProjectSelectorWindow.h"

#include "Editor/Project/ProjectSelector.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/MessageBox.h"

#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int WINDOW_WIDTH = 800;
constexpr int WINDOW_HEIGHT = 465;
constexpr int LIST_LINES = 19;
constexpr float ROW_HEIGHT = 48.0f;
const ImVec4 TITLE_COLOUR(0.1f, 0.1f, 0.1f, 1.0f);
const ImVec4 LINK_COLOUR(0.1f, 0.1f, 0.1f, 1.0f);
const ImVec4 LINK_HOVERED_COLOUR(0.4f, 0.4f, 0.4f, 1.0f);

void applyStyle()
{
    // The base colours come first, since they set the whole table and would wipe out the ones
    // below. The zero padding lets the pages place their parts at exact positions.
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.WindowBorderSize = 0;
    style.FramePadding = ImVec2(0, 0);
    ImVec4* colours = style.Colors;
    colours[ImGuiCol_Text] = ImVec4(0.16f, 0.16f, 0.16f, 1.0f);
    colours[ImGuiCol_FrameBg] = ImVec4(0.82f, 0.82f, 0.82f, 0.54f);
    colours[ImGuiCol_Button] = ImVec4(0.54f, 0.54f, 0.54f, 0.40f);
    colours[ImGuiCol_ButtonHovered] = ImVec4(0.62f, 0.62f, 0.62f, 1.0f);
    colours[ImGuiCol_ButtonActive] = ImVec4(0.64f, 0.64f, 0.64f, 1.0f);
    colours[ImGuiCol_Header] = ImVec4(0.62f, 0.62f, 0.62f, 0.31f);
    colours[ImGuiCol_HeaderHovered] = ImVec4(0.67f, 0.67f, 0.67f, 0.80f);
    colours[ImGuiCol_HeaderActive] = ImVec4(0.64f, 0.64f, 0.64f, 1.0f);
}

// A text link at `position`: darker while the mouse is over its rectangle; true on a release of the left button
// inside it.
bool link(const char* label, const ImVec2& position, const ImVec2& end)
{
    ImGui::SetCursorPos(position);
    // The cursor position counts from the window's corner and the mouse rectangle from the
    // screen's; one `position` serves both only because the selector's window lies at (0, 0).
    const bool hovered = ImGui::IsMouseHoveringRect(position, end, true);
    ImGui::TextColored(hovered ? LINK_HOVERED_COLOUR : LINK_COLOUR, "%s", label);
    return hovered && ImGui::IsMouseReleased(0);
}

// The dialog in the selector's light colours: its own style is dark text without window backgrounds.
void drawLightDialog(Platform::FileDialog& dialog)
{
    // Returning before the first push keeps the stacks even; below, six colours and three style
    // variables are pushed and must be popped in the same numbers.
    if (!dialog.isOpen())
        return;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 3));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ImVec4(0.95f, 0.95f, 0.95f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_TitleBg, ImVec4(0.78f, 0.78f, 0.78f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_TitleBgActive, ImVec4(0.78f, 0.78f, 0.78f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.6f, 0.6f, 0.6f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0.2f, 0.2f, 0.2f, 0.35f));
    dialog.update();
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(3);
}

std::string asFolder(std::string path)
{
    path = FileSystemHelpers::backslashesToSlashes(path);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// The folder dialog starts in the user's home folder.
Platform::FileDialog::Request folderRequest(const char* title)
{
    Platform::FileDialog::Request request;
    request.mode = Platform::FileDialog::Mode::PickFolder;
    request.title = title;
    const char* home = std::getenv("HOME");
    request.folder = home && *home ? asFolder(home) : "/";
    return request;
}
}

// The click clock captures `this`, so the object must stay at its address for as long as the
// dialog may call it.
ProjectSelectorWindow::ProjectSelectorWindow(ProjectSelector& selector)
    : fontPath(getExeDirectory() + "Editor/Fonts/Roboto-Medium.ttf"), selector(selector)
{
    // A double click in the dialog is told by when the presses happened, not by when a frame got to them.
    folderDialog.setClickClock([this] { return mouseTracker.lastPressSeconds(); });
}

ProjectSelectorWindow::~ProjectSelectorWindow()
{
    close();
}

bool ProjectSelectorWindow::open()
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        SDL_Log("SDL_GetDesktopDisplayMode failed: %s", SDL_GetError());

    // SDL reads these attributes when the window and its context are made, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    window = SDL_CreateWindow("Orvik Engine - Select Project", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    glContext = window ? SDL_GL_CreateContext(window) : nullptr;
    // A missing context stands for both failures, as none is made without a window. The error text
    // is taken before close(), whose SDL calls could replace it.
    if (!glContext)
    {
        Platform::MessageBox::show("Error",
                                   std::string("The project selector cannot open its window: ") + SDL_GetError());
        close();
        return false;
    }
    SDL_GL_MakeCurrent(window, glContext);
    // The swap then waits for the screen's refresh, which paces the loop in run(); that loop has
    // no delay of its own.
    SDL_GL_SetSwapInterval(1);
    SDL_GetWindowSize(window, &width, &height);

    IMGUI_CHECKVERSION();
    imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui);
    // The layout is fixed, and "imgui.ini" in the working folder belongs to the editor's window.
    ImGui::GetIO().IniFilename = nullptr;
    applyStyle();
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL2_Init();
    backendsStarted = true;

    ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
    if (FileSystemHelpers::fileExists(fontPath))
    {
        bodyFont = fonts.AddFontFromFileTTF(fontPath.c_str(), 15.0f, nullptr, fonts.GetGlyphRangesCyrillic());
        titleFont = fonts.AddFontFromFileTTF(fontPath.c_str(), 25.0f, nullptr, fonts.GetGlyphRangesCyrillic());
    }
    // If either size is missing, both fonts are replaced: Clear() frees whatever was loaded, so
    // neither old pointer may be kept.
    if (!bodyFont || !titleFont)
    {
        std::fprintf(stderr, "ProjectSelector: the font %s is missing; ImGui's own font stands in.\n",
                     fontPath.c_str());
        fonts.Clear();
        bodyFont = titleFont = fonts.AddFontDefault();
    }

    selector.loadProjects();
    // The rows are UTF-8 copies in the list's order, and a clicked row's index is used on the
    // selector's list. The two stay in step because an action here that reorders the list also
    // sets `quit`.
    rows.clear();
    for (const SProject& project : selector.projectInfo.projects)
        rows.emplace_back(CodePageHelpers::acpToUtf8(project.name), CodePageHelpers::acpToUtf8(project.path));

    page = Page::Projects;
    quit = false;
    exitCode = 0;
    selection = 0;
    nameText.clear();
    locationText.clear();
    return true;
}

int ProjectSelectorWindow::run()
{
    while (window)
    {
        pollEvents();
        if (draw())
            present();
        if (quit)
            close();
    }
    return exitCode;
}

void ProjectSelectorWindow::pollEvents()
{
    ImGui::SetCurrentContext(imgui);
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        ImGui_ImplSDL2_ProcessEvent(&event);
        mouseTracker.onEvent(event);
        const bool closed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                            event.window.windowID == SDL_GetWindowID(window);
        if (event.type == SDL_QUIT || closed)
        {
            quit = true;
            exitCode = 1;
        }
    }
}

bool ProjectSelectorWindow::draw()
{
    ImGui::SetCurrentContext(imgui);
    SDL_GL_MakeCurrent(window, glContext);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The order counts: the SDL backend fills in the mouse state, the tracker has its turn after
    // it, the hook comes last, and NewFrame() takes what they leave.
    mouseTracker.apply(ImGui::GetIO());
    if (beforeFrame)
        beforeFrame(ImGui::GetIO());
    ImGui::NewFrame();

    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    ImGui::SetNextWindowBgAlpha(0.0f);
    // ImGui 1.86 refuses an empty title; the "##" name shows nothing, as the window has no title bar.
    ImGui::Begin("##ProjectSelector", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    const bool finishedPass = page == Page::Projects ? drawProjectsPage() : drawCreatePage();
    ImGui::End();
    if (finishedPass)
        drawLightDialog(folderDialog);
    if (!finishedPass)
    {
        // The frame is ended without being rendered, as the next NewFrame() requires the last one
        // to be closed. The screen keeps its earlier picture until the new page is drawn.
        ImGui::EndFrame();
        return false;
    }

    ImGui::Render();
    const ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    return true;
}

void ProjectSelectorWindow::present()
{
    SDL_GL_SwapWindow(window);
}

void ProjectSelectorWindow::close()
{
    // The parts go in reverse order of their making: the backends need the ImGui context and the
    // GL context, and the GL context belongs to the window. Clearing each handle makes a second
    // call do nothing and lets open() call this after stopping halfway.
    if (imgui)
    {
        ImGui::SetCurrentContext(imgui);
        if (backendsStarted)
        {
            ImGui_ImplOpenGL2_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            backendsStarted = false;
        }
        ImGui::DestroyContext(imgui);
        imgui = nullptr;
    }
    if (glContext)
    {
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (window)
    {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

// Returns false when NEW switched the page, so draw() drops the pass. That way out must pop the
// font too, or ImGui's font stack would be uneven.
bool ProjectSelectorWindow::drawProjectsPage()
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);

    ImGui::SetCursorPos(ImVec2(10, 23));
    ImGui::PushFont(static_cast<ImFont*>(titleFont));
    ImGui::TextColored(TITLE_COLOUR, "PROJECTS");
    ImGui::PopFont();
    ImGui::PushFont(static_cast<ImFont*>(bodyFont));

    if (link("NEW", ImVec2(w - 120, 28), ImVec2(w - 90, 43)))
    {
        page = Page::Create;
        ImGui::PopFont();
        return false;
    }
    if (link("OPEN", ImVec2(w - 60, 28), ImVec2(w - 25, 43)) && !folderDialog.isOpen())
        openFolder();

    // ImGui's list box for 19 text lines, a quarter line more once it scrolls.
    ImGui::SetCursorPos(ImVec2(0, 70));
    // With the 15-pixel font and ImGui's default spacing of 4 a line takes 19 pixels: up to 19
    // rows give 19 * 19 = 361, more rows give 19 * 19.25 = 365.75, floored to 365. The box is
    // measured in text lines; a row is taller, at 48 pixels.
    const float lines = static_cast<int>(rows.size()) > LIST_LINES ? LIST_LINES + 0.25f : LIST_LINES;
    const float listHeight =
        std::floor(ImGui::GetTextLineHeightWithSpacing() * lines + ImGui::GetStyle().FramePadding.y * 2.0f);
    int clicked = -1;
    if (ImGui::BeginListBox("##listbox", ImVec2(w, listHeight)))
    {
        for (int index = 0; index < static_cast<int>(rows.size()); ++index)
        {
            if (drawListRow(index, rows[static_cast<std::size_t>(index)]))
                clicked = index;
        }
        ImGui::EndListBox();
    }
    if (clicked >= 0)
    {
        selection = clicked;
        if (selector.openProject(selector.projectInfo.projects[static_cast<std::size_t>(selection)]) == 0)
        {
            quit = true;
            exitCode = 0;
        }
    }

    ImGui::SetCursorPos(ImVec2(w - 80, h - 26));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(25, 2));
    if (ImGui::Button("Exit"))
    {
        quit = true;
        exitCode = 1;
    }
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return true;
}

bool ProjectSelectorWindow::drawListRow(int index, const std::pair<std::string, std::string>& row)
{
    // The rows share the label "##row"; the index on the ID stack keeps them apart, so a click
    // reaches the right one.
    ImGui::PushID(index);
    // The selectable's own rectangle reaches into the item spacing; the texts go by where the row starts.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Selectable("##row", index == selection, 0, ImVec2(0, ROW_HEIGHT));
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ImVec4 text = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    text.w = 0.85f;
    // The texts go straight into the draw list, in screen coordinates, so they lie over the
    // selectable and do not move the cursor for the next row.
    drawList->AddText(ImVec2(origin.x + 10, origin.y + 5), ImGui::GetColorU32(text), row.first.c_str());
    text.w = 0.6f;
    drawList->AddText(ImVec2(origin.x + 10, origin.y + 25), ImGui::GetColorU32(text), row.second.c_str());
    ImGui::PopID();
    return clicked;
}

bool ProjectSelectorWindow::drawCreatePage()
{
    // The page is laid out from the middle: at a width of 800, c is 400, the name field spans 300
    // to 500, and the location field's 170 pixels end at 470, where the "..." button's 30 begin.
    const float c = static_cast<float>(width / 2);

    ImGui::SetCursorPos(ImVec2(c - 115, 70));
    ImGui::PushFont(static_cast<ImFont*>(titleFont));
    ImGui::TextColored(TITLE_COLOUR, "CREATE NEW PROJECT");
    ImGui::PopFont();
    ImGui::PushFont(static_cast<ImFont*>(bodyFont));

    ImGui::SetCursorPos(ImVec2(c - 100, 120));
    ImGui::TextUnformatted("Project name");
    ImGui::SetCursorPos(ImVec2(c - 100, 140));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 3));
    ImGui::SetNextItemWidth(200);
    ImGui::InputText("##project_name", &nameText);
    ImGui::PopStyleVar();

    ImGui::SetCursorPos(ImVec2(c - 100, 170));
    ImGui::TextUnformatted("Project location");
    ImGui::SetCursorPos(ImVec2(c - 100, 190));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 3));
    ImGui::SetNextItemWidth(170);
    ImGui::InputText("##project_path", &locationText);
    ImGui::PopStyleVar();

    ImGui::SetCursorPos(ImVec2(c + 70, 190));
    if (ImGui::Button("...", ImVec2(30, 21)))
        chooseLocation();

    ImGui::SetCursorPos(ImVec2(c - 100, 225));
    if (ImGui::Button("Back", ImVec2(80, 20)))
    {
        // Going back does not clear the typed name and location, so they are there on the next
        // visit; open() clears them.
        page = Page::Projects;
        ImGui::PopFont();
        return false;
    }
    ImGui::SetCursorPos(ImVec2(c + 20, 225));
    // createProject runs only on a click. When it fails it has shown its message, and the page
    // stays with the typed text.
    if (ImGui::Button("Create", ImVec2(80, 20)) &&
        selector.createProject(CodePageHelpers::utf8ToAcp(nameText), CodePageHelpers::utf8ToAcp(locationText)) == 0)
    {
        quit = true;
        exitCode = 0;
    }
    ImGui::PopFont();
    return true;
}

// A picker set on the selector answers at once and is used alone. Without one the window's own
// dialog opens, and the callback carries on once the user has answered.
void ProjectSelectorWindow::openFolder()
{
    if (selector.folderPicker)
    {
        if (selector.openProjectFolder() == 0)
        {
            quit = true;
            exitCode = 0;
        }
        return;
    }
    folderDialog.open(folderRequest("Open Project"),
                      [this](const Platform::FileDialog::Result& answer)
                      {
                          if (!answer.ok)
                              return;
                          // The selector asks its picker for the folder; the dialog has already answered.
                          const std::string folder = CodePageHelpers::utf8ToAcp(answer.path);
                          selector.folderPicker = [folder](std::string& chosen)
                          {
                              chosen = folder;
                              return true;
                          };
                          const int result = selector.openProjectFolder();
                          // The picker is taken away again: left in place, it would make the next
                          // OPEN reuse this folder without showing the dialog.
                          selector.folderPicker = nullptr;
                          if (result == 0)
                          {
                              quit = true;
                              exitCode = 0;
                          }
                      });
}

void ProjectSelectorWindow::chooseLocation()
{
    std::string chosen;
    // The picker's answer is in the code page and needs converting; the dialog's is already UTF-8.
    // Cancelling either leaves the typed location as it was.
    if (selector.folderPicker)
    {
        if (selector.folderPicker(chosen))
            locationText = CodePageHelpers::acpToUtf8(asFolder(chosen));
        return;
    }
    folderDialog.open(folderRequest("Project location"),
                      [this](const Platform::FileDialog::Result& answer)
                      {
                          if (answer.ok)
                              locationText = asFolder(answer.path);
                      });
}
