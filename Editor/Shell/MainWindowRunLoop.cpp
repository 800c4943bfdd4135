// MainWindow: the editor window's life, from start-up through the main loop to the settings written at exit.

#include "Editor/Shell/MainWindow.h"

#include "Editor/AssetEditors/LightingWindow.h"
#include "Editor/AssetEditors/NavigationWindow.h"
#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Assets/PreviewWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Project/AssetsExporterWindow.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorLayout.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/Redraw.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Editor/Shell/Undo.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/OgreExtensions/DynamicLines.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Platform/MessageBox.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreRenderTexture.h>
#include <OgreRenderWindow.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <SDL.h>
#include <SDL_opengl.h>
#include <Terrain/OgreTerrainGroup.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <limits>

std::vector<std::function<void()>> deferredActions;
ImFont* editorFont = nullptr;
ImFont* editorSmallFont = nullptr;
bool editorReady = false;

namespace
{
// Margins of the scene image where a press does not start a scene-view drag (pixels): the window's resize
// border on the left, right and bottom, and the resize grip in the bottom-right corner.
const float SCENE_IMAGE_BORDER = 6.0f;
const float SCENE_IMAGE_GRIP = 20.0f;
const Uint32 IDLE_SLEEP_MS = 25;
// The longest wait for an event while nothing asks for frames.
const Uint32 IDLE_WAIT_MS = 500;
// The dock layout and the windows' first sizes take ImGui some frames after start-up.
const int START_UP_FRAMES = 10;
// While a text field is active its cursor blinks (0.8 s shown, 0.4 s hidden); a frame this often keeps it in step.
const Uint32 CURSOR_BLINK_STEP_MS = 100;
// ImGui settles in a few frames; a state that keeps changing longer moves on its own and asks for its frames.
const int MOST_SETTLE_FRAMES = 8;

bool isModifier(SDL_Scancode scancode)
{
    return scancode == SDL_SCANCODE_LCTRL || scancode == SDL_SCANCODE_LSHIFT;
}

// What the user did that an event's handling carries out, for the console line of a failure.
std::string eventActionName(const SDL_Event& event)
{
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_RESTORED))
        return "Reloading the changed assets";
    if (event.type == SDL_KEYDOWN)
        return std::string("The key ") + SDL_GetKeyName(event.key.keysym.sym);
    return "Handling the input";
}

// The innermost editor window that ImGui is drawing (child windows and popups have no name of their own).
std::string drawnWindowName()
{
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope)
        return std::string();
    for (int at = context->CurrentWindowStack.Size - 1; at >= 0; --at)
    {
        const ImGuiWindow* window = context->CurrentWindowStack[at].Window;
        if (window->IsFallbackWindow || (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup)))
            continue;
        const std::string name = window->Name;
        const std::string shown = name.substr(0, name.find("##"));
        if (!shown.empty())
            return shown;
    }
    return std::string();
}
}

void MainWindow::run()
{
    if (startUp())
        while (!quit)
            runTurn();
    shutDown();
}

bool MainWindow::startUp()
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    sdlWindow = SDL_CreateWindow(CodePageHelpers::acpToUtf8("Orvik Engine [OpenGL]").c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, 1280, 800,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED);
    glContext = sdlWindow ? SDL_GL_CreateContext(sdlWindow) : nullptr;
    // OGRE's render window adopts the current context; without one it would fail later with a less helpful text.
    if (!glContext || SDL_GL_MakeCurrent(sdlWindow, glContext) != 0)
    {
        Platform::MessageBox::show("Error", std::string("The editor window cannot be opened: ") + SDL_GetError());
        return false;
    }
    // Grey splash while the engine starts.
    glClearColor(150 / 255.0f, 150 / 255.0f, 150 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(sdlWindow);

    try
    {
        initEngine();
        initSceneView();
        previewWindow->init();
        sceneViewInput.camera = editorCamera;
        setupDeferredShading();
        sceneViewWindow->init();
        hierarchyWindow->init();
        openLastScene();
        // Frames wait for the display's refresh where the driver can; software GL ignores it.
        SDL_GL_SetSwapInterval(1);
        // Frames that change only the interface redraw and show only what changed, where the driver can.
        if (presenter.detect())
            Ogre::ImguiManager::getSingleton().setPartialRedraw(uiViewport);
    }
    catch (const Ogre::Exception& error)
    {
        Platform::MessageBox::show("Error", error.getFullDescription());
        return false;
    }
    startFileWatcher();

    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    showGrid = settings.showGrid;
    showNavMesh = settings.showNavMesh;
    shadows = settings.sceneViewShadows;
    DeferredShadingSystem::shadowsEnabled = shadows;
    grid->setVisible(showGrid);
    grid2->setVisible(showGrid);
    sceneViewWindow->visible = settings.showSceneView;
    consoleWindow->visible = settings.showConsole;
    inspectorWindow->visible = settings.showInspector;
    hierarchyWindow->visible = settings.showHierarchy;
    assetsWindow->visible = settings.showAssets;
    lightingWindow->visible = settings.showLighting;
    navigationWindow->visible = settings.showNavigation;
    terrainEditorWindow->visible = settings.showTerrain;
    terrainEditorWindow->init();
    previewWindow->visible = settings.showPreview;
    selectionManager->snapEnabled = settings.snapToGrid;
    selectionManager->snapStep = settings.snapStep;
    selectionManager->setPivotMode(settings.pivotMode != 0 ? PivotMode::Pivot : PivotMode::Center);

    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    for (Ogre::Camera* camera : {editorCamera, uiCamera})
    {
        camera->setAspectRatio(float(width) / float(std::max(height, 1)));
        camera->setAutoAspectRatio(true);
    }

    ToastNotifications::init();
    // The start-up's compile ran before there were toasts; a failure is worth one all the same.
    if (engine.scriptRuntime && engine.scriptRuntime->lastCompileFailed)
        ToastNotifications::addToast("Compiling failed", ToastNotifications::CompileIcon);
    SDL_ShowWindow(sdlWindow);
    ImGui_ImplSDL2_InitForOpenGL(sdlWindow, glContext);
    // Each project keeps its own layout, beside its "Editor.settings".
    layout->useSettingsFile(settingsPath + "imgui.ini");
    Ogre::ImguiManager& imgui = Ogre::ImguiManager::getSingleton();
    editorFont = imgui.addFont("Fonts/Roboto-Medium.ttf", "Editor", 15);
    editorSmallFont = imgui.addFont("Fonts/Roboto-Medium.ttf", "Editor", 13);
    editorReady = true;
    savedConfigFlags = ImGui::GetIO().ConfigFlags;
    Redraw::reset();
    Redraw::request(START_UP_FRAMES);
    SceneViewRefresh::reset();
    return true;
}

void MainWindow::runTurn()
{
    SDL_Event event;
    // With no frame asked for, the turn sleeps until an event arrives or a frame falls due.
    const Uint32 wait = Redraw::waitTime(SDL_GetTicks(), IDLE_WAIT_MS);
    if (wait > 0 && SDL_WaitEventTimeout(&event, int(wait)))
        runGuarded(eventActionName(event), [&] { handleEvent(event); });
    while (SDL_PollEvent(&event))
        runGuarded(eventActionName(event), [&] { handleEvent(event); });
    if (!Redraw::takeFrame(SDL_GetTicks()))
        return;

    sceneViewInput.update();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    mouseTracker.apply(io);
    if (blockMouse)
        io.ConfigFlags |= ImGuiConfigFlags_NoMouse;
    // Obstacle changes reach the navigation mesh, and its overlay, before the frame shows them.
    const bool navigationWork = engine.navigationManager && engine.navigationManager->hasPendingWork();
    if (engine.navigationManager)
        engine.navigationManager->update();
    const Motion motion = readMotion();
    runGuarded("Drawing the editor", [&] { renderFrame(motion, navigationWork); });
    ++framesDrawn;
    if (blockMouse)
    {
        io.ConfigFlags = savedConfigFlags;
        blockMouse = false;
    }

    // What the frame queued changes the scene or the interface, and actions it queues want a turn of their own.
    if (!pendingScenePath.empty() || !deferredActions.empty())
    {
        Redraw::request();
        SceneViewRefresh::markChanged();
    }
    if (!pendingScenePath.empty())
    {
        const std::string path = pendingScenePath;
        pendingScenePath.clear();
        runGuarded("Opening the scene " + path, [&] { openScene(path); });
    }
    runDeferredActions();
    requestFramesForMotion(motion);

    // OGRE's render window has swapped the buffers at the end of its frame.
    if (!sceneViewInput.isDragging() && !io.WantCaptureMouse)
        SDL_Delay(IDLE_SLEEP_MS);
}

void MainWindow::renderFrame(const Motion& motion, bool navigationWork)
{
    drawFrame([&](Ogre::RenderTarget* target) {
        return SceneViewRefresh::decide(engine.sceneManager, editorCamera, target,
                                        sceneViewAnimated(motion) || navigationWork);
    });
}

bool MainWindow::renderProgressFrame()
{
    // A window whose editor has not started draws nothing of its own; OGRE's root, when there is one, draws.
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (!root)
        return false;
    if (root != engine.root || !engine.renderWindow)
        return root->renderOneFrame();
    // On software GL the shadow maps alone took seconds per frame, many times the work being reported.
    return drawFrame([](Ogre::RenderTarget*) { return false; });
}

bool MainWindow::drawFrame(const std::function<bool(Ogre::RenderTarget*)>& renderSceneView)
{
    // Root::renderOneFrame in its parts: the scene view's render is decided once the frame's start has built the
    // interface and paged the terrain, and before any target renders, since rendering updates the scene graph.
    Ogre::Root& root = *engine.root;
    if (!root._fireFrameStarted())
        return false;
    Ogre::RenderTarget* target = sceneViewTexture ? sceneViewTexture->getBuffer()->getRenderTarget() : nullptr;
    const bool render = renderSceneView(target);
    // An inactive target keeps its texture, which the interface goes on showing.
    if (target)
        target->setActive(render);
    Ogre::ImguiManager& imgui = Ogre::ImguiManager::getSingleton();
    if (render && sceneViewTexture)
        imgui.markTextureChanged(sceneViewTexture->getHandle());
    // The interface's frame ends before the window renders, so that its changed part is known.
    imgui.prepareFrame();
    Ogre::RenderSystem* renderSystem = root.getRenderSystem();
    renderSystem->_updateAllRenderTargets(false);
    root._fireFrameRenderingQueued();
    presentFrame(render);
    for (const auto& scene : root.getSceneManagers())
        scene.second->_handleLodEvents();
    // Frames drawn outside the loop (the wait for the player) render the view as before.
    if (target)
        target->setActive(true);
    return root._fireFrameEnded();
}

void MainWindow::presentFrame(bool sceneRendered)
{
    Ogre::RenderSystem* renderSystem = engine.root->getRenderSystem();
    Ogre::RenderWindow* window = engine.renderWindow;
    Ogre::ImguiManager& imgui = Ogre::ImguiManager::getSingleton();
    // A frame that renders the scene view is swapped as before, in step with the display where the driver can.
    if (!window || sceneRendered || !presenter.isAvailable() || !imgui.getPartialRedrawViewport())
    {
        renderSystem->_swapAllRenderTargetBuffers();
        imgui.invalidatePicture();
        return;
    }
    // The other targets swap as before; the window shows what changed and keeps its back buffer for the next.
    window->setActive(false);
    renderSystem->_swapAllRenderTargetBuffers();
    window->setActive(true);
    const int width = int(window->getWidth());
    const int height = int(window->getHeight());
    std::vector<PartialPresenter::Region> regions;
    if (imgui.isFrameFull())
        regions.push_back({0, 0, width, height});
    else
        for (const Ogre::Rect& rect : imgui.getRedrawnRectangles())
            regions.push_back({int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)});
    presenter.present(regions.data(), int(regions.size()), height);
}

MainWindow::Motion MainWindow::readMotion() const
{
    const ImGuiIO& io = ImGui::GetIO();
    Motion motion;
    motion.buttonHeld = sceneViewInput.isDragging();
    for (bool down : io.MouseDown)
        motion.buttonHeld = motion.buttonHeld || down;
    for (bool down : io.KeysDown)
        motion.keyHeld = motion.keyHeld || down;
    Ogre::SceneManager* scene = engine.sceneManager;
    motion.particles = scene && !scene->getMovableObjects("ParticleSystem").empty();
    motion.navigation = engine.navigationManager && engine.navigationManager->hasPendingWork();
    const VegetationManager* vegetation = engine.vegetationManager;
    motion.paging = vegetation && vegetation->getTerrain() &&
                    (vegetation->detailGeometry || vegetation->grassGeometry ||
                     (vegetation->terrainGroup && vegetation->terrainGroup->isDerivedDataUpdateInProgress()));
    return motion;
}

bool MainWindow::sceneViewAnimated(const Motion& motion) const
{
    // A held button drags something: a gizmo, a slider of the inspector, a colour, the camera.
    return motion.buttonHeld || motion.particles || motion.navigation || motion.paging ||
           engine.runMode == Engine::RuntimeMode;
}

void MainWindow::requestFramesForMotion(const Motion& motion)
{
    const ImGuiIO& io = ImGui::GetIO();
    // A held button or key acts each frame (camera flying, repeat buttons, key repeat, drags that pause).
    // Pointer events that a slow frame held are handed to ImGui in the frames after it.
    if (motion.buttonHeld || motion.keyHeld || motion.particles || motion.navigation || mouseTracker.hasPending())
        Redraw::request(1);
    if (interfaceUnsettled())
        Redraw::request(1);
    if (io.WantTextInput)
        Redraw::requestWithin(CURSOR_BLINK_STEP_MS, SDL_GetTicks());
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.HoveredId != 0 && g.HoveredIdTimer <= Redraw::TOOLTIP_DELAY)
        Redraw::requestWithin(Uint32((Redraw::TOOLTIP_DELAY - g.HoveredIdTimer) * 1000.0f) + 10, SDL_GetTicks());
    // ImGui writes "imgui.ini" once its timer after a layout change runs out, and only frames advance the timer.
    const float settingsDue = ImGui::GetCurrentContext()->SettingsDirtyTimer;
    if (settingsDue > 0.0f)
        Redraw::requestWithin(Uint32(settingsDue * 1000.0f) + 1, SDL_GetTicks());
}

bool MainWindow::interfaceUnsettled()
{
    // What ImGui decides from the previous frame: hover, focus, popups, windows appearing or being measured,
    // scrolling. A frame in which none of it changed looks as the next would.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    InterfaceState state;
    state.hoveredId = g.HoveredId;
    state.activeId = g.ActiveId;
    state.hoveredWindow = g.HoveredWindow;
    state.focusedWindow = g.NavWindow;
    state.movingWindow = g.MovingWindow;
    state.openPopups = g.OpenPopupStack.Size;
    state.dragging = g.DragDropActive;
    state.cursor = g.MouseCursor;
    // A window that went is drawn gone already; one that came may still be measuring itself.
    bool pending = false;
    for (const ImGuiWindow* window : g.Windows)
    {
        if (!window->Active)
            continue;
        pending = pending || window->HiddenFramesCanSkipItems > 0 || window->HiddenFramesCannotSkipItems > 0 ||
                  window->HiddenFramesForRenderOnly > 0 || window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0 ||
                  window->ScrollTarget.x != FLT_MAX || window->ScrollTarget.y != FLT_MAX || window->Appearing;
    }
    const bool changed = pending || !(state == lastInterfaceState);
    lastInterfaceState = state;
    settleFrames = changed ? settleFrames + 1 : 0;
    return changed && settleFrames <= MOST_SETTLE_FRAMES;
}

bool MainWindow::InterfaceState::operator==(const InterfaceState& other) const
{
    return hoveredId == other.hoveredId && activeId == other.activeId && hoveredWindow == other.hoveredWindow &&
           focusedWindow == other.focusedWindow && movingWindow == other.movingWindow &&
           openPopups == other.openPopups && dragging == other.dragging && cursor == other.cursor;
}

bool MainWindow::changesSceneView(const SDL_Event& event) const
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
    {
        // A bare move over the other windows only hovers them; over the scene image it may light up what it
        // points at.
        if (event.motion.state != 0)
            return true;
        const float x = float(event.motion.x) - sceneViewWindow->getImageX();
        const float y = float(event.motion.y) - sceneViewWindow->getImageY();
        return sceneViewWindow->isImageHovered() ||
               (x >= 0.0f && y >= 0.0f && x < sceneViewWindow->getImageWidth() && y < sceneViewWindow->getImageHeight());
    }
    case SDL_MOUSEWHEEL:
        // Over the other windows the wheel scrolls them; the scene image's camera shows its own moves.
        return sceneViewWindow->isImageHovered();
    case SDL_WINDOWEVENT:
        // A new size reaches the view as a new texture; coming back may reload changed assets.
        return event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_RESTORED;
    default:
        // Presses, keys, text, drops and wake-ups from finished background work may all edit the scene.
        return true;
    }
}

void MainWindow::handleEvent(const SDL_Event& event)
{
    const ImGuiIO& io = ImGui::GetIO();
    const bool imageHovered = sceneViewWindow->isImageHovered();
    mouseTracker.onEvent(event);
    Redraw::request();
    if (changesSceneView(event))
        SceneViewRefresh::markChanged();
    switch (event.type)
    {
    case SDL_QUIT:
        // Closing the window, as File > Exit, asks first about a modified scene.
        requestQuit();
        break;
    case SDL_MOUSEBUTTONDOWN:
    {
        const float x = float(event.button.x);
        const float y = float(event.button.y);
        const float left = sceneViewWindow->getImageX();
        const float top = sceneViewWindow->getImageY();
        const float right = left + sceneViewWindow->getImageWidth();
        const float bottom = top + sceneViewWindow->getImageHeight();
        const bool inside = x > left + SCENE_IMAGE_BORDER && x < right - SCENE_IMAGE_BORDER &&
                            y > top + SceneViewWindow::getToolbarHeight() && y < bottom - SCENE_IMAGE_BORDER;
        const bool inGrip = x > right - SCENE_IMAGE_GRIP && y > bottom - SCENE_IMAGE_GRIP;
        if (inside && !inGrip && imageHovered)
        {
            sceneViewDrag = true;
            const ImVec2 at = toSceneViewCoords(x, y);
            if (event.button.button == SDL_BUTTON_LEFT)
                sceneViewInput.onLeftDown(int(at.x), int(at.y));
            else if (event.button.button == SDL_BUTTON_RIGHT)
                sceneViewInput.onRightDown(int(at.x), int(at.y));
            else if (event.button.button == SDL_BUTTON_MIDDLE)
                sceneViewInput.onMiddleDown(int(at.x), int(at.y));
        }
        if (event.button.button == SDL_BUTTON_LEFT)
            leftButtonHeld = true;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            rightButtonHeld = true;
        break;
    }
    case SDL_MOUSEBUTTONUP:
        if (sceneViewDrag)
        {
            const ImVec2 at = toSceneViewCoords(float(event.button.x), float(event.button.y));
            if (event.button.button == SDL_BUTTON_LEFT)
                sceneViewInput.onLeftUp(int(at.x), int(at.y));
            else if (event.button.button == SDL_BUTTON_RIGHT)
                sceneViewInput.onRightUp(int(at.x), int(at.y));
            else if (event.button.button == SDL_BUTTON_MIDDLE)
                sceneViewInput.onMiddleUp(int(at.x), int(at.y));
            sceneViewDrag = false;
            // A drag released over another window must not click there.
            if (!imageHovered)
                blockMouse = true;
        }
        if (event.button.button == SDL_BUTTON_LEFT)
            leftButtonHeld = false;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            rightButtonHeld = false;
        break;
    case SDL_MOUSEWHEEL:
        if (imageHovered)
            sceneViewInput.onWheel(event.wheel.y);
        break;
    case SDL_MOUSEMOTION:
    {
        const ImVec2 at = toSceneViewCoords(float(event.motion.x), float(event.motion.y));
        sceneViewInput.onMouseMove(int(at.x), int(at.y));
        break;
    }
    case SDL_KEYDOWN:
        // ImGui holds the keyboard for a frame after a click in a window; the modifiers' state must not miss it.
        if (io.WantCaptureKeyboard && !isModifier(event.key.keysym.scancode))
            break;
        sceneViewInput.onKeyDown(event.key.keysym.scancode);
        if (event.key.keysym.scancode == SDL_SCANCODE_LCTRL)
            leftCtrlHeld = true;
        if (event.key.keysym.scancode == SDL_SCANCODE_LSHIFT)
            leftShiftHeld = true;
        if (!leftButtonHeld && !rightButtonHeld)
            handleShortcut(event.key.keysym.sym);
        break;
    case SDL_KEYUP:
        // A release always reaches the held keys, or a key released while ImGui held the keyboard would stay down.
        sceneViewInput.onKeyUp(event.key.keysym.scancode);
        if (event.key.keysym.scancode == SDL_SCANCODE_LCTRL)
            leftCtrlHeld = false;
        if (event.key.keysym.scancode == SDL_SCANCODE_LSHIFT)
            leftShiftHeld = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_RESIZED && engine.renderWindow)
            engine.renderWindow->windowMovedOrResized();
        // The display lost what the window showed; the next frame shows all of it again.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            Ogre::ImguiManager::getSingleton().invalidatePicture();
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_RESTORED)
            reloadChangedAssets();
        break;
    default:
        break;
    }
    // While the right button flies the camera, nothing but its release reaches ImGui.
    if (!rightButtonHeld)
        ImGui_ImplSDL2_ProcessEvent(&event);
}

void MainWindow::handleShortcut(int keycode)
{
    if (handleCommandShortcut(keycode))
        return;
    switch (keycode)
    {
    case SDLK_q: selectionManager->tool = TransformTool::Select; break;
    case SDLK_w: selectionManager->tool = TransformTool::Move; break;
    case SDLK_e: selectionManager->tool = TransformTool::Rotate; break;
    case SDLK_r: selectionManager->tool = TransformTool::Scale; break;
    case SDLK_t:
        selectionManager->space =
            selectionManager->space != GizmoSpace::World ? GizmoSpace::World : GizmoSpace::Local;
        break;
    case SDLK_f: frameSelection(); break;
    case SDLK_F5: addDeferredAction([this]() { play(); }); break;
    default: break;
    }
}

void MainWindow::frameSelection()
{
    const std::vector<Ogre::SceneNode*> selected = selectionManager->getSelectedObjects();
    if (selected.empty())
        return;
    Ogre::AxisAlignedBox box;
    Ogre::SceneNode* first = selected.front();
    if (first->numAttachedObjects() > 0 && first->getAttachedObject(0)->getMovableType() == "Entity")
        box.setExtents(first->_getDerivedPosition(), first->_getDerivedPosition());
    for (Ogre::SceneNode* node : selected)
        SelectionManager::mergeBounds(node, box);
    if (box.isNull())
        return;
    const Ogre::Vector3 size = box.isInfinite() ? Ogre::Vector3::ZERO : box.getSize();
    float distance = 0.0f;
    for (float extent : {size.x, size.y, size.z})
        if (std::isfinite(extent))
            distance = std::max(distance, extent);
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(box.getCenter() + cameraNode->getOrientation() * Ogre::Vector3::UNIT_Z * distance);
}

void MainWindow::addDeferredAction(std::function<void()> action)
{
    deferredActions.push_back(std::move(action));
}

void MainWindow::runDeferredActions()
{
    if (deferredActions.empty())
        return;
    // Actions queued while these run wait for the next turn.
    std::vector<std::function<void()>> actions;
    actions.swap(deferredActions);
    for (std::function<void()>& action : actions)
        runGuarded("A command", action);
}

void MainWindow::runGuarded(const std::string& action, const std::function<void()>& step)
{
    std::string reason;
    try
    {
        step();
        return;
    }
    catch (const Ogre::Exception& error)
    {
        reason = error.getDescription();
    }
    catch (const std::exception& error)
    {
        reason = error.what();
    }
    catch (...)
    {
        reason = "an error of an unknown kind";
    }
    // A frame left half drawn: the window it was in names the action, and ImGui's stacks are closed so that the
    // next frame begins on a sound state. The scene view's texture renders again from the next frame on.
    const std::string window = drawnWindowName();
    const std::string name = window.empty() ? action : "The " + window + " window";
    if (ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->WithinFrameScope)
        ImGui::ErrorCheckEndFrameRecover(nullptr);
    if (sceneViewTexture)
        sceneViewTexture->getBuffer()->getRenderTarget()->setActive(true);
    Redraw::request();
    const std::string line = name + " failed: " + reason + ". The editor goes on.";
    if (consoleWindow)
        consoleWindow->log(line, ConsoleWindow::Error);
    else
        engine.report(Engine::ReportError, line);
}

ImVec2 MainWindow::toSceneViewCoords(float x, float y) const
{
    return ImVec2(x - sceneViewWindow->getImageX(), y - sceneViewWindow->getImageY());
}

void MainWindow::shutDown()
{
    fileWatcher.stop();
    if (engineStarted)
        saveSettingsAtExit();
    layout->saveSettingsFile();
    if (ImGui::GetCurrentContext() && ImGui::GetIO().BackendPlatformUserData)
        ImGui_ImplSDL2_Shutdown();
    // OGRE's root must be gone before the GL context and the window it draws into.
    ToastNotifications::shutdown();
    // The shown panel's rows hold textures and scene nodes of the engine.
    if (inspectorWindow)
        inspectorWindow->setEditor(nullptr);
    if (assetsWindow)
        assetsWindow->releaseTextures();
    if (assetsExporterWindow)
        assetsExporterWindow->releaseTextures();
    // The window's viewport goes with the engine; it clears itself again until then.
    if (Ogre::ImguiManager* imgui = Ogre::Singleton<Ogre::ImguiManager>::getSingletonPtr())
        imgui->setPartialRedraw(nullptr);
    releaseSceneView();
    if (previewWindow)
        previewWindow->release();
    sceneViewInput.camera = nullptr;
    engine.shutdown();
    engineStarted = false;
    editorReady = false;
    if (glContext)
        SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
    if (sdlWindow)
        SDL_DestroyWindow(sdlWindow);
    sdlWindow = nullptr;
}

void MainWindow::saveSettingsAtExit()
{
    if (!editorCamera)
        return;
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    const Ogre::Vector3 position = cameraNode->_getDerivedPosition();
    const Ogre::Quaternion rotation = cameraNode->_getDerivedOrientation();
    // The shown panel's open rows are otherwise saved only when another panel replaces it.
    inspectorWindow->saveTreeState();

    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    settings.showSceneView = sceneViewWindow->visible;
    settings.showConsole = consoleWindow->visible;
    settings.showInspector = inspectorWindow->visible;
    settings.showHierarchy = hierarchyWindow->visible;
    settings.showAssets = assetsWindow->visible;
    settings.showLighting = lightingWindow->visible;
    settings.showNavigation = navigationWindow->visible;
    settings.showTerrain = terrainEditorWindow->visible;
    settings.showPreview = previewWindow->visible;
    settings.cameraPosition = SVector3{position.x, position.y, position.z};
    settings.cameraRotation = SQuaternion{rotation.x, rotation.y, rotation.z, rotation.w};
    settings.save(settingsPath + "Editor.settings");
}
