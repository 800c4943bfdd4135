#pragma once

#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/AboutWindow.h"
#include "Editor/Shell/AddComponentCommand.h"
#include "Editor/Shell/MainToolbar.h"
#include "Editor/Shell/SceneViewInput.h"
#include "Editor/Shell/SdlMouseTracker.h"
#include "Editor/Shell/Undo.h"
#include "Platform/ChildProcess.h"
#include "Platform/FileDialog.h"
#include "Platform/FileWatcher.h"
#include "Engine/Core/SdlRenderWindow.h"

#include <OgreRenderTargetListener.h>
#include <OgreTexture.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ConsoleWindow;
class EditorLayout;
class PromptDialog;
class DynamicLines;
struct ImFont;
struct ImVec2;
struct SDL_Window;
union SDL_Event;
typedef void* SDL_GLContext;

namespace Ogre
{
class Camera;
class RenderTarget;
class SceneNode;
class Viewport;
}

// The editor's main window: the SDL window on the chosen project, the engine started in editor mode, the run
// loop, the per-frame interface of docked windows, and the scene view rendered into "SceneViewRTT". It listens
// to the render window only, to keep the scene out of it while the interface draws. One instance, `mainWindow`.
class MainWindow : public Ogre::RenderTargetListener
{
public:
    // Creates the editor's window objects; no resources are touched yet.
    MainWindow();
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Start-up, the main loop until `quit`, and the shut-down, for the project in `projectPath`.
    void run();
    // The three phases of `run`, separate so that tests can drive the loop turn by turn.
    // Returns false when the window or the engine cannot start (a message box says why).
    bool startUp();
    // Handles the events, then draws a frame when one is asked for (Editor/Shell/Redraw.h); otherwise it waits
    // for an event, at most half a second, and draws nothing.
    void runTurn();
    void shutDown();

    // Start-up (MainWindowStartUp.cpp).
    void initEngine();
    void openLastScene();
    void refreshSceneSettingsWindows();
    void addChangedFile(const std::string& path);
    // Opens the scene after the current frame.
    void requestOpenScene(const std::string& path) { pendingScenePath = path; }
    // Replaces the scene with the file's and makes it the last scene of the project.
    void openScene(const std::string& path);
    ImVec2 getWindowSize() const;
    SDL_Window* getSdlWindow() const { return sdlWindow; }

    // Run loop (MainWindowRunLoop.cpp).
    // Queues an action that runs after the frame; main thread only.
    void addDeferredAction(std::function<void()> action);
    // A window position (pixels) relative to the scene image's top-left corner.
    ImVec2 toSceneViewCoords(float x, float y) const;
    void frameSelection();

    // Per-frame interface (MainWindowInterface.cpp); the engine's editor GUI callback.
    static void updateEditorUI();
    void drawInterface();
    // Asks for one line of text in a prompt drawn each frame until it is answered; `answer` gets the text and
    // whether "Ok" was pressed.
    void showPrompt(std::string title, std::string text, std::function<void(std::string, bool)> answer);

    // Scene view (MainWindowSceneView.cpp).
    void initSceneView();
    void setupDeferredShading();
    void resizeSceneViewTexture();
    void onSceneViewResized();
    void preRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;
    void registerNodeTree(Ogre::SceneNode* node, bool includeSelf, bool addBillboards);
    void addGizmoBillboard(Ogre::SceneNode* node, Ogre::MovableObject* object);
    // Lets go of the scene view's objects; OGRE must still run.
    void releaseSceneView();
    void toggleGrid();
    void toggleNavMesh();
    void toggleShadows();

    // Play (MainWindowPlay.cpp): runs the saved open scene in the game player and shows its output in the
    // console until it ends; returns to the loop when the player is missing.
    void play();
    // The player program: `playerProgramPath`, or `Player` beside the editor.
    std::string playerProgram() const;
    // The player's arguments (argv[1...]): game name, project, script folder, scene, "useUnpackedResources",
    // width, height, "true" or "false" for full screen.
    std::vector<std::string> playerArguments() const;

    // Build and relaunch (MainWindowBuild.cpp).
    // Empties the console, asks for the output folder and queues the game build into it.
    void buildProject();
    // Asks to save a modified scene, then starts a new editor instance (which begins with the project selector)
    // and quits once it has started.
    void relaunchEditor();
    void launchNewEditor();

    // Hot reload (MainWindowHotReload.cpp).
    // Watches the assets folder; changed files and scripts go to `addChangedFile` and `scriptsChanged`.
    void startFileWatcher();
    // Recompiles the scripts and gives the open scene's scripts their new classes.
    void compileScripts();
    // Brings the editor up to date with the files changed since the last call: scripts, shaders, textures, models.
    void reloadChangedAssets();
    // Writes the program's compile log to the console, one line per message, after its name.
    void logShaderErrors(const std::string& programName, const std::string& compileLog);
    void reloadTexture(Ogre::TexturePtr texture, std::string path, std::string extension);
    // Rebuilds the scene, unsaved edits included, from a temporary dump, so changed models are imported anew.
    void reloadSceneFromDump();

    // Where the player is; empty means `Player` in `editorFolder`.
    std::string playerProgramPath;
    // Starts the new editor instance; tests replace it.
    std::function<Platform::ChildProcess::Result(const std::string& program, const std::vector<std::string>& arguments)>
        launchProgram = &Platform::ChildProcess::start;
    Platform::FileDialog buildFolderDialog;
    Platform::FileWatcher fileWatcher;

    // A frame of a long operation that blocks the loop (a progress dialog's): the windows over the scene view's
    // last picture, no 3D scene and no shadow maps. False when a frame listener ended it.
    bool renderProgressFrame();
    // Scene commands (MainWindowSceneCommands.cpp). `then` runs once the scene is saved; never when cancelled.
    void newScene();
    void openSceneDialog();
    void saveScene(std::function<void()> then = {});
    void saveSceneAs(std::function<void()> then = {});
    // False when the file could not be written (the console says why); the previous file is kept.
    bool writeSceneFile(const std::string& path);
    void rememberLastScene();
    // The open scene's file was renamed or moved (full paths): the editor saves it under its new name from now on.
    void followSceneFile(const std::string& from, const std::string& to);
    // The open scene's file is now `path` (full path): its name, the window title and the navigation mesh follow.
    void takeScenePath(const std::string& path);
    // Runs `then` at once for an unchanged scene; otherwise asks whether to save first (Yes saves, then runs it;
    // No runs it; Cancel drops it). New, Open, Exit and the relaunch go through here.
    void confirmSaveModifiedScene(std::function<void()> then);
    // File > Exit and closing the window: the loop ends after this turn once a modified scene has been saved or
    // dropped as the user answers; Cancel keeps the editor open.
    void requestQuit();
    // The one funnel from a gizmo drag to the undo stack, the only edit that is an undo step; the scene counts
    // as modified from here on.
    void recordEdit(Undo::Command undo, Undo::Command redo);
    void undoEdit();
    void redoEdit();
    void updateWindowTitle();
    // A dialog's path with "/" separators when its canonical form lies inside the assets folder; otherwise the
    // error box is shown and the result is empty.
    static std::string acceptAssetsPath(const std::string& dialogPath);

    // Edit commands and the gizmo's transform handlers (MainWindowEditCommands.cpp); a drag from its begin to
    // its end is one undo step, the commands are none. The inspector follows a drag by itself, reading the
    // transform every frame.
    void duplicateSelection();
    void deleteSelection();
    void alignWithView();
    void copyRenderImage();
    void installSelectionHandlers();
    // The scene view's and the commands' selections reach the assets window and the inspector; `userData` is set
    // when the change came from the hierarchy.
    static void onSelectionChanged(std::vector<Ogre::SceneNode*> selection, void* userData);
    static void onTransformBegin(std::vector<Ogre::SceneNode*> nodes);
    static void onTransformChanged(std::vector<Ogre::SceneNode*> nodes);
    static void onTransformEnd(std::vector<Ogre::SceneNode*> nodes);

    // Create Object menu (MainWindowCreateMenu.cpp); the items act at once.
    void createObjectMenu();
    void createTerrain();
    Ogre::SceneNode* createPrimitive(const std::string& modelFile, bool resetOrientation);
    // Selects a node the menu made; the scene counts as modified.
    void addCreatedObject(Ogre::SceneNode* node);
    // Destroys the nodes of the names, with their subtrees and billboards.
    void destroyNodes(const std::vector<std::string>& names);

    // Add Component (MainWindowAddComponent.cpp): one new component of the kind on every selected object.
    void addComponent(ComponentKind kind);

    // Main menu bar and toolbar (MainMenuBar.cpp, MainToolbar.cpp); the toolbar stands under the menu bar
    // whose bottom is `top` (pixels).
    void updateMainMenu();
    void updateToolbar(float top);
    // Keyboard shortcuts of the commands; true when the key was one of them.
    bool handleCommandShortcut(int keycode);

    bool sceneModified = false; // changed since it was opened, saved or started empty
    Platform::FileDialog fileDialog; // drawn after the menu bar while a command asks for a file
    MainToolbar toolbar;
    AboutWindow aboutWindow;

    bool quit = false;
    unsigned long framesDrawn = 0; // by `runTurn` since the window was created
    bool showNavMesh = true;
    bool showGrid = true;
    bool shadows = true;
    bool leftCtrlHeld = false, leftShiftHeld = false;
    bool leftButtonHeld = false, rightButtonHeld = false;
    std::vector<std::string> changedFiles; // asset paths relative to "Assets/", each once; under changedFilesLock
    bool scriptsChanged = false;           // under changedFilesLock
    // Files made since the last hot reload, which its rescan loads: `addChangedFile` leaves them out.
    std::set<std::string> createdFiles;    // under changedFilesLock
    // The watcher lost events: the next hot reload takes every asset written since the previous one as changed.
    bool watcherOverflowed = false;        // under changedFilesLock
    bool assetsFolderGone = false;         // under changedFilesLock; told once in the console
    bool assetsFolderGoneTold = false;
    std::filesystem::file_time_type lastHotReload; // when the watcher started or the last hot reload began
    std::mutex changedFilesLock;
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext glContext = nullptr;
    Ogre::Viewport* uiViewport = nullptr;
    // "SceneViewRTT" has the scene image's size: until then its viewport gets no deferred buffers, which at the
    // start-up size would be made only to be thrown away at the first frame.
    bool sceneViewSized = false;
    DynamicLines* grid = nullptr;
    DynamicLines* grid2 = nullptr;
    std::string pendingScenePath;
    SceneViewInput sceneViewInput;
    // The editor's own folder ("Editor/", "BuiltinResources/", the engine assembly), ending in "/".
    std::string editorFolder;
    int inspectorTabFrames = 3; // frames in which the Inspector tab is brought to the front after start-up
    // The dock space of the editor's windows and its keeping in the project's settings.
    std::unique_ptr<EditorLayout> layout;
    std::unique_ptr<PromptDialog> prompt; // the open text prompt, if any

private:
    // Routes one SDL event to the scene view, the shortcuts and ImGui.
    void handleEvent(const SDL_Event& event);
    void handleShortcut(int keycode);
    // Draws a window over its tile (or floating when it is not docked) while its flag is set.
    void drawDockedWindow(const char* title, bool& visible, const std::function<void()>& update);
    void runDeferredActions();
    // The turn's last line of defence: an exception that escapes `step` is written to the console with the
    // action's name and its reason, and the editor goes on.
    void runGuarded(const std::string& action, const std::function<void()>& step);
    // What moves on its own or is held in this frame, read once before the frame draws.
    struct Motion
    {
        bool buttonHeld = false; // a mouse button, or a scene-view drag
        bool keyHeld = false;
        bool particles = false;  // particle systems move in the scene view on their own
        bool navigation = false; // the tile cache rebuilds one tile per frame after an obstacle changed
        bool paging = false;     // paged vegetation fading in, terrain data derived in the background
    };
    Motion readMotion() const;
    // Draws one frame; the scene view renders only when its picture may have changed (SceneViewRefresh.h).
    void renderFrame(const Motion& motion, bool navigationWork);
    // Something in the scene view moves or is dragged, so that it renders every frame.
    bool sceneViewAnimated(const Motion& motion) const;
    // Asks for the next frame while anything that the frame shows still moves.
    void requestFramesForMotion(const Motion& motion);
    // One frame whose scene view renders when `renderSceneView` (given the view's target) says so.
    bool drawFrame(const std::function<bool(Ogre::RenderTarget*)>& renderSceneView);
    // Shows the drawn frame: only its changed part when the scene view kept its picture and the driver can.
    void presentFrame(bool sceneRendered);
    // True when the frame changed what ImGui hovers, focuses or shows, so that the next frame may look different.
    bool interfaceUnsettled();
    // The input event may change what the scene view shows.
    bool changesSceneView(const SDL_Event& event) const;
    void saveSettingsAtExit();
    void addEditorResourceLocations();
    void createRenderWindow();
    void addEditorFont(const std::string& folder, const std::string& fileName);

    // State of one run of the loop.
    bool sceneViewDrag = false; // a button went down in the scene image and is not released yet
    bool blockMouse = false;    // ImGui gets no mouse input in the coming frame
    int savedConfigFlags = 0;   // ImGui's configuration flags before the loop
    bool engineStarted = false;
    SdlMouseTracker mouseTracker; // ImGui's mouse as this turn's events report it
    PartialPresenter presenter;   // shows the changed part of interface-only frames
    // What `interfaceUnsettled` compares from frame to frame.
    struct InterfaceState
    {
        unsigned hoveredId = 0, activeId = 0;
        const void* hoveredWindow = nullptr;
        const void* focusedWindow = nullptr;
        const void* movingWindow = nullptr;
        int openPopups = 0, cursor = 0;
        bool dragging = false;
        bool operator==(const InterfaceState& other) const;
    };
    InterfaceState lastInterfaceState;
    int settleFrames = 0; // frames in a row in which the interface changed
};

// The open project's folders, all ending in "/": `projectPath` and `projectName` (Editor/Project/ProjectSelector.h)
// come from the project selector or the command line, these derive from it (`builtinResourcesPath` and
// `monoPath` from the editor's folder).
extern std::string assetsPath;
extern std::string tempPath;
extern std::string settingsPath;
extern std::string debugAssemblyPath;
extern std::string csProjectPath;
extern std::string libraryPath;
extern std::string builtinResourcesPath;
extern std::string monoPath;

// The open scene: its full path, its file name (the window title) and the path that Play passes; all empty while
// the scene has no file.
extern std::string openScenePath;
extern std::string openSceneName;
extern std::string currentScenePath;

extern MainWindow* mainWindow;
// The open scene differs from its file now (whichever window changed it); the title says so. Nothing without a
// main window.
void markSceneModified();
extern ConsoleWindow* consoleWindow;
// Renders the scene into "SceneViewRTT"; `uiCamera` is the camera of the render window's interface viewport.
extern Ogre::Camera* editorCamera;
extern Ogre::Camera* uiCamera;
class EntityBatches;
// The scene view's batches of still entities that share a mesh and materials.
extern EntityBatches* sceneViewBatches;
extern Ogre::TexturePtr sceneViewTexture;
extern std::vector<std::function<void()>> deferredActions;
// The interface fonts (15 and 13 pixels); `editorReady` is set once they are loaded.
extern ImFont* editorFont;
extern ImFont* editorSmallFont;
extern bool editorReady;

