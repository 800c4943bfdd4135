// MainWindow: the scene commands (New, Open, Save, Save As), the question before a modified scene is dropped
// (by these, by Exit and by closing the window), and the window title and last scene that follow the open scene.

#include "Editor/Terrain/TerrainEditorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Shell/MainWindow.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Platform/MessageBox.h"

#include <OgreSceneManager.h>
#include <SDL.h>

#include <boost/filesystem.hpp>

#include <algorithm>

namespace
{
const char* const SCENE_FILTER = "Orvik Engine scene (*.scene)|*.scene";

// Takes its own copy, so the caller's string keeps its backslashes.
std::string withSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The canonical form of a path whose last parts may not exist yet (a file about to be saved).
std::string canonicalForm(const std::string& path)
{
    // The error code overload reports failure without throwing. The empty string it leads to never
    // passes the folder test in acceptAssetsPath, so a path that cannot be resolved is refused.
    boost::system::error_code error;
    const boost::filesystem::path canonical = boost::filesystem::weakly_canonical(path, error);
    return error ? std::string() : canonical.generic_string();
}
}

// Returns the chosen path in UTF-8 with forward slashes, or an empty string once the user has been
// told it was refused. Callers must test for empty before using it.
std::string MainWindow::acceptAssetsPath(const std::string& dialogPath)
{
    const std::string path = withSlashes(CodePageHelpers::acpToUtf8(dialogPath));
    // Compared canonically, so that "..", "." and links cannot lead a scene or terrain file out of the project.
    std::string folder = canonicalForm(assetsPath);
    const std::string candidate = canonicalForm(path);
    // The closing slash makes the prefix end at a whole folder name. With "/p/assets/" the file
    // "/p/assets2/a.scene" differs at index 9 ('2' against '/') and is refused; without the slash
    // it would match.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (folder.empty() || candidate.size() <= folder.size() || candidate.compare(0, folder.size(), folder) != 0)
    {
        Platform::MessageBox::show("Error", "Select location inside project assets folder!");
        return std::string();
    }
    // The canonical forms serve the comparison only; the caller gets the path as it was chosen.
    return path;
}

// A scene named "level1" gives "Orvik Engine - level1 [OpenGL]"; with no open scene the name is
// left out.
void MainWindow::updateWindowTitle()
{
    const std::string title =
        openSceneName.empty() ? "Orvik Engine [OpenGL]" : "Orvik Engine - " + openSceneName + " [OpenGL]";
    if (sdlWindow)
        SDL_SetWindowTitle(sdlWindow, CodePageHelpers::acpToUtf8(title).c_str());
}

// For changes that bring no undo step. Does nothing while there is no main window.
void markSceneModified()
{
    if (!mainWindow)
        return;
    mainWindow->sceneModified = true;
    mainWindow->updateWindowTitle();
}

void MainWindow::recordEdit(Undo::Command undo, Undo::Command redo)
{
    Undo::addUndo(std::move(undo), std::move(redo));
    sceneModified = true;
}

// Undoing counts as a change too, even if it leads back to the saved state. With nothing to undo
// the flag stays as it was.
void MainWindow::undoEdit()
{
    if (!Undo::canUndo())
        return;
    Undo::undo();
    sceneModified = true;
}

void MainWindow::redoEdit()
{
    if (!Undo::canRedo())
        return;
    Undo::redo();
    sceneModified = true;
}

// Runs then only once the current scene may be dropped: at once if it is unmodified or the answer
// is No, after a successful save if it is Yes, and not at all on Cancel. It must hold a function,
// since it is called here without a test.
void MainWindow::confirmSaveModifiedScene(std::function<void()> then)
{
    if (!sceneModified)
    {
        then();
        return;
    }
    const std::string name = openSceneName.empty() ? "Untitled" : openSceneName;
    switch (Platform::MessageBox::ask("Save scene", "Do you want to save the changes you made to " + name + "?"))
    {
    // The save may first need a file dialog, so then travels along with it. A cancelled dialog or
    // a failed write drops it and the scene stays open.
    case Platform::MessageBox::Answer::Yes: saveScene(std::move(then)); break;
    // The modified flag stays set here. If the user then cancels the Open dialog, the old scene is
    // still open and still counts as modified.
    case Platform::MessageBox::Answer::No: then(); break;
    case Platform::MessageBox::Answer::Cancel: break;
    }
}

void MainWindow::requestQuit()
{
    confirmSaveModifiedScene([this] { quit = true; });
}

void MainWindow::newScene()
{
    confirmSaveModifiedScene([this] {
        // With no path, the next Save goes through Save As.
        openScenePath.clear();
        openSceneName.clear();
        currentScenePath.clear();
        updateWindowTitle();
        // The selection is dropped while its objects still exist, before clearScene.
        selectionManager->selectObject(nullptr, false, true);
        // The steps point at objects of the scene that goes now.
        Undo::clear();
        terrainEditMode = false; // the brush must not reach into the next scene's terrain
        engine.clearScene(engine.sceneManager);
        if (engine.vegetationManager)
        {
            engine.vegetationManager->initPagedGeometry();
            engine.vegetationManager->setCamera(editorCamera);
        }
        refreshSceneSettingsWindows();
        // Cleared last, so that a mark set during the steps above does not stick to the empty
        // scene.
        sceneModified = false;
    });
}

void MainWindow::openSceneDialog()
{
    confirmSaveModifiedScene([this] {
        Platform::FileDialog::Request request;
        request.mode = Platform::FileDialog::Mode::OpenFile;
        request.title = "Open Scene";
        request.filter = SCENE_FILTER;
        request.folder = assetsPath;
        fileDialog.open(request, [this](const Platform::FileDialog::Result& result) {
            if (!result.ok)
                return;
            const std::string path = acceptAssetsPath(result.path);
            if (!path.empty())
                requestOpenScene(path);
        });
    });
}

// Replaces the scene without asking, so the question about unsaved changes must come before this
// call. Selection, undo steps and terrain brush are let go before loading, as they belong to the
// old scene.
void MainWindow::openScene(const std::string& path)
{
    SceneViewRefresh::markChanged();
    ObjectEditor2::resetClipboard();
    if (selectionManager)
        selectionManager->selectObject(nullptr, false, true);
    Undo::clear();
    terrainEditMode = false;
    const bool opened = SceneSerializer().LoadScene(engine.sceneManager, path);
    sceneModified = false;
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    if (!opened)
    {
        // The scene is empty now; naming the broken file would let the next Save overwrite it with nothing, and
        // every start-up would fail on it again.
        openScenePath.clear();
        openSceneName.clear();
        currentScenePath.clear();
        updateWindowTitle();
        refreshSceneSettingsWindows();
        // The setting holds the path without assetsPath, so both are joined to compare:
        // "/p/assets/" and "maps/a.scene" match "/p/assets/maps/a.scene". A different remembered
        // scene is kept.
        if (assetsPath + settings.lastScene == path)
        {
            settings.lastScene.clear();
            settings.save(settingsPath + "Editor.settings");
        }
        return;
    }
    openScenePath = path;
    openSceneName = FileSystemHelpers::getFileName(path);
    currentScenePath = path;
    updateWindowTitle();
    refreshSceneSettingsWindows();
    registerNodeTree(engine.sceneManager->getRootSceneNode(), false, true);
    if (engine.vegetationManager)
        engine.vegetationManager->setCamera(editorCamera);
    Ogre::SceneManager* scene = engine.sceneManager;
    // Ogre's getSceneNode throws for an unknown name, and not every scene has this node, so its
    // presence is tested first.
    if (scene->hasSceneNode("NavigationMesh_node_gizmo"))
        asGameObject(scene->getSceneNode("NavigationMesh_node_gizmo"))->setEnabled(showNavMesh, true, false, true);
    rememberLastScene();
}

// A plain Save may pass an empty then, which is why it is tested before the call.
void MainWindow::saveScene(std::function<void()> then)
{
    if (openScenePath.empty())
    {
        saveSceneAs(std::move(then));
        return;
    }
    if (!writeSceneFile(openScenePath))
        return;
    rememberLastScene();
    if (then)
        then();
}

void MainWindow::saveSceneAs(std::function<void()> then)
{
    Platform::FileDialog::Request request;
    // The save mode asks before it replaces an existing file.
    request.mode = Platform::FileDialog::Mode::SaveFile;
    request.title = "Save Scene As";
    request.filter = SCENE_FILTER;
    request.folder = openScenePath.empty() ? assetsPath : FileSystemHelpers::getFilePath(openScenePath);
    // then is captured by copy, because the callback may run after this function has returned.
    fileDialog.open(request, [this, then](const Platform::FileDialog::Result& result) {
        if (!result.ok)
            return;
        std::string path = acceptAssetsPath(result.path);
        if (path.empty())
            return;
        // "level1" becomes "level1.scene"; a name that already has an extension is kept as typed.
        if (FileSystemHelpers::getExtension(path).empty())
            path += ".scene";
        // Comes before the write, which reads its target from openScenePath.
        takeScenePath(path);
        if (!writeSceneFile(openScenePath))
            return;
        rememberLastScene();
        if (then)
            then();
    });
}

// Returns false after logging the error; callers stop there, so neither the last scene nor a
// waiting action follows a failed save.
bool MainWindow::writeSceneFile(const std::string& path)
{
    // A save that fails keeps the previous file; it must not end the editor and lose the scene as well.
    try
    {
        SceneSerializer().SaveScene(engine.sceneManager, path);
    }
    catch (const std::exception& error)
    {
        consoleWindow->log("The scene cannot be saved to " + path + ": " + error.what(), ConsoleWindow::Error);
        return false;
    }
    // Reached only if SaveScene did not throw, so a failed save leaves the scene marked as
    // modified.
    sceneModified = false;
    assetsWindow->reloadFiles();
    ToastNotifications::addToast("Scene saved", ToastNotifications::SaveIcon);
    return true;
}

// Keeps the open scene tied to its file when that file goes from one path to another. Only an
// exact match with the open path counts; nothing is written to the scene file and the modified
// flag is untouched.
void MainWindow::followSceneFile(const std::string& from, const std::string& to)
{
    if (openScenePath.empty() || openScenePath != from)
        return;
    takeScenePath(to);
    rememberLastScene();
}

// Changes the window's and the engine's copies of the path together, so that they agree. The title
// comes last because it is built from openSceneName.
void MainWindow::takeScenePath(const std::string& path)
{
    openScenePath = path;
    openSceneName = FileSystemHelpers::getFileName(path);
    currentScenePath = path;
    engine.currentScenePath = path;
    if (engine.navigationManager)
        engine.navigationManager->setScenePath(path);
    updateWindowTitle();
}

void MainWindow::rememberLastScene()
{
    EditorSettings settings;
    // Loaded first, so that saving changes the last scene and keeps the other settings.
    settings.load(settingsPath + "Editor.settings");
    settings.lastScene = FileSystemHelpers::removeSubstring(openScenePath, assetsPath);
    settings.save(settingsPath + "Editor.settings");
}
