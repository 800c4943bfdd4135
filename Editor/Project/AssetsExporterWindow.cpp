/*
 * Two checkbox trees, one for assets and one for scripts, become the list of paths that a package
 * export or import works on. show() empties both and refills them: at once from the assets window
 * for an export, or through the file dialog and openPackage() for an import. update() draws the
 * window and turns its buttons into work, which reads the ticks with collectCheckedFiles(). With a
 * main window that work is queued by runAfterFrame(), because it renders progress frames of its
 * own and these must not start inside a frame that is still being built.
 */
#include "Editor/Project/AssetsExporterWindow.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Project/AssetPackage.h"
#include "Editor/Project/ProgressDialog.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Services/Engine.h"
#include "Platform/MessageBox.h"

#include <OgreRenderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

AssetsExporterWindow* assetsExporterWindow = nullptr;

namespace
{
const char* const PACKAGE_FILTER = "Orvik Engine Assets Package (*.package)|*.package";
const float WINDOW_WIDTH = 300.0f;  // pixels
const float WINDOW_HEIGHT = 500.0f; // pixels
const float BELOW_TREE = 95.0f;     // pixels of the window that are not the tree's region
const auto FRAME_INTERVAL = std::chrono::milliseconds(100);
// A progress frame is followed by at least this many times its own cost in work before the next one.
const int WORK_PER_FRAME = 4;

// The error_code overload does not throw: a path that is missing or cannot be read counts as no
// folder, so copyTree() makes it a file row.
bool isFolderOnDisk(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The caller owns the tree; the destructor deletes both.
TreeView* makeTree()
{
    auto* tree = new TreeView();
    tree->checkCascade = true;
    tree->multiSelect = false;
    tree->allowMove = false;
    tree->allowReorder = false;
    return tree;
}
}

AssetsExporterWindow::AssetsExporterWindow()
    : packageTree(makeTree()), scriptTree(makeTree()), progressDialog(new ProgressDialog())
{
    progressDialog->setTitle("Exporting package");
}

AssetsExporterWindow::~AssetsExporterWindow()
{
    delete packageTree;
    delete scriptTree;
    delete progressDialog;
}

// Drops the rows and with them their texture references. The trees themselves stay until the
// destructor.
void AssetsExporterWindow::releaseTextures()
{
    packageTree->clear();
    scriptTree->clear();
}

// `parent` must already belong to a tree, since the row takes its tree from there. The kind is
// stored as exactly RowKind, the type isFileRow() asks for.
TreeNode* AssetsExporterWindow::makeRow(TreeNode* parent, const std::string& name, Ogre::TexturePtr icon, RowKind kind)
{
    auto* row = new TreeNode(parent->tree);
    row->name = name;
    row->alias = generateUuidString();
    row->icon = std::move(icon);
    row->showCheckbox = true;
    row->checked = true;
    row->draggable = false;
    row->editable = false;
    row->userData = kind;
    parent->addChild(row);
    return row;
}

// The stored kind wins over the name: a folder "Car.v2" stays a folder and a file "LICENSE" stays
// a file. Only a row without a RowKind falls through to the guess by extension and children.
bool AssetsExporterWindow::isFileRow(const TreeNode* row)
{
    if (const RowKind* kind = std::any_cast<RowKind>(&row->userData))
        return *kind == RowKind::File;
    return !FileSystemHelpers::getExtension(row->getPath()).empty() && row->children.empty();
}

void AssetsExporterWindow::setCheckedRecursive(TreeNode* row, bool value)
{
    row->checked = value;
    for (TreeNode* child : row->children)
        setCheckedRecursive(child, value);
}

void AssetsExporterWindow::copyTree(TreeNode* source, TreeNode* destination)
{
    for (TreeNode* child : source->children)
    {
        // The path is relative to the assets folder and built from the destination, whose rows
        // exist already: "Textures" and "wood.png" give "Textures/wood.png". At the root the path
        // is empty, and a leading slash must not appear.
        const std::string path = destination->getPath().empty() ? child->name : destination->getPath() + "/" + child->name;
        const RowKind kind = isFolderOnDisk(assetsPath + path) ? RowKind::Folder : RowKind::File;
        TreeNode* row = makeRow(destination, child->name, child->icon, kind);
        copyTree(child, row);
    }
}

// An unticked folder does not hide what is below it: the walk goes on into its children, and a
// ticked file there is still collected. Folder rows themselves are never added.
void AssetsExporterWindow::collectCheckedFiles(std::vector<std::string>& files, TreeNode* row)
{
    for (TreeNode* child : row->children)
    {
        if (isFileRow(child) && child->checked)
            files.push_back(child->getPath());
        collectCheckedFiles(files, child);
    }
}

void AssetsExporterWindow::show(int newMode)
{
    selectAll = true;
    mode = newMode;
    packageTree->clear();
    scriptTree->clear();
    if (mode != 0)
    {
        if (assetsWindow)
            copyTree(assetsWindow->getTreeView()->root, packageTree->root);
        visible = true;
        return;
    }
    // The window stays hidden while the user picks a package. Only openPackage() shows it, so a
    // cancelled dialog or an unreadable package leaves it closed.
    visible = false;
    Platform::FileDialog::Request request;
    request.mode = Platform::FileDialog::Mode::OpenFile;
    request.title = "Import Package";
    request.filter = PACKAGE_FILTER;
    request.folder = projectPath;
    fileDialog.open(request, [this](const Platform::FileDialog::Result& result) {
        if (result.ok)
            openPackage(FileSystemHelpers::backslashesToSlashes(result.path));
    });
}

// Rebuilds a folder tree from the flat entry paths. "Models/Car/car.mesh" makes the rows "Models",
// "Car" and "car.mesh"; a following "Models/Car/car.png" finds the first two and adds only its
// last name.
void AssetsExporterWindow::openPackage(const std::string& path)
{
    if (!FileSystemHelpers::fileExists(path))
        return;
    AssetPackage::Listing listing = AssetPackage::list(path);
    if (!listing.opened)
    {
        Platform::MessageBox::show("Error", "Filed to open package: " + listing.error);
        return;
    }
    // Kept only once the listing has succeeded; importPackage() reads the package from here later.
    packagePath = path;
    for (const AssetPackage::Entry& entry : listing.entries)
    {
        const bool script = FileSystemHelpers::getExtension(entry.path) == "cs";
        TreeView* tree = script ? scriptTree : packageTree;
        TreeNode* current = tree->root;
        std::string walked;
        const std::vector<std::string> names = [&] {
            std::vector<std::string> parts;
            std::size_t start = 0, end;
            while ((end = entry.path.find('/', start)) != std::string::npos)
            {
                parts.push_back(entry.path.substr(start, end - start));
                start = end + 1;
            }
            // The name after the last slash, or the whole path when it has none, is left over by
            // the loop.
            parts.push_back(entry.path.substr(start));
            return parts;
        }();
        for (std::size_t index = 0; index < names.size(); ++index)
        {
            walked += (walked.empty() ? "" : "/") + names[index];
            TreeNode* next = tree->getNodeByName(names[index], current, false);
            if (!next)
            {
                const bool file = index + 1 == names.size();
                std::string extension = FileSystemHelpers::getExtension(walked);
                // A file without an extension gets the plain file icon: the empty extension is the folder's.
                if (file && extension.empty())
                    extension = "*";
                next = makeRow(current, names[index], AssetsWindow::getIconByExtension(file ? extension : ""),
                               file ? RowKind::File : RowKind::Folder);
                // This covers the folder rows of the script tree as well as the scripts.
                if (script)
                    next->checked = false;
                // What the project has already is never overwritten: nothing to tick.
                std::error_code linkError;
                // is_symlink looks at the link itself, so a link whose target is gone also counts
                // as present. The test is made for each row: an existing folder loses its box
                // while a new file inside it keeps one.
                if (FileSystemHelpers::pathExists(assetsPath + walked) ||
                    std::filesystem::is_symlink(assetsPath + walked, linkError))
                    next->showCheckbox = false;
            }
            current = next;
        }
    }
    visible = true;
}

void AssetsExporterWindow::drawProgressFrame(float fraction)
{
    // Packages change no scene: the scene view and the preview keep their pictures, and the frame only draws the
    // interface, a fraction of a whole frame's cost on software GL.
    std::vector<Ogre::RenderTarget*> paused;
    if (Ogre::Root* root = Ogre::Root::getSingletonPtr())
        if (Ogre::RenderSystem* renderSystem = root->getRenderSystem())
            for (auto targets = renderSystem->getRenderTargetIterator(); targets.hasMoreElements();)
            {
                Ogre::RenderTarget* target = targets.getNext();
                if (target->isActive() && !dynamic_cast<Ogre::RenderWindow*>(target))
                {
                    target->setActive(false);
                    // Only targets switched off here are remembered, so one that was inactive
                    // before the frame stays inactive after it.
                    paused.push_back(target);
                }
            }
    progressDialog->setProgress(fraction);
    for (Ogre::RenderTarget* target : paused)
        target->setActive(true);
}

AssetPackage::Progress AssetsExporterWindow::reportProgress()
{
    // A frame per file would cost more than the files: the line is kept current and a frame drawn at most every
    // FRAME_INTERVAL, which still shows the bar moving. A frame costs tens of milliseconds on software GL, so the
    // wait also grows with what the last one cost: drawing takes at most a fifth of the work's time.
    struct Pace
    {
        std::chrono::steady_clock::time_point lastFrame;
        std::chrono::steady_clock::duration wait = FRAME_INTERVAL;
    };
    // Shared, because a copy of the returned callback must go on with the same timing instead of
    // starting its own.
    auto pace = std::make_shared<Pace>();
    return [this, pace](const std::string& status, float fraction) {
        // Text and fraction are stored even when no frame is drawn, so that the next frame,
        // whoever causes it, shows the latest state.
        progressDialog->setStatusText(status);
        progressDialog->fraction = fraction;
        const auto now = std::chrono::steady_clock::now();
        if (now - pace->lastFrame < pace->wait)
            return;
        drawProgressFrame(fraction);
        pace->lastFrame = std::chrono::steady_clock::now();
        // `now` was read before drawing, so the difference is the frame's cost. A 50 ms frame
        // gives a wait of 200 ms, one fifth of the total 250 ms; a 10 ms frame would give 40 ms
        // and is raised to 100 ms. The type is spelled out because the two durations differ in
        // theirs.
        pace->wait = std::max<std::chrono::steady_clock::duration>(FRAME_INTERVAL,
                                                                    (pace->lastFrame - now) * WORK_PER_FRAME);
    };
}

void AssetsExporterWindow::runAfterFrame(std::function<void()> work)
{
    progressDialog->show();
    // The work is captured by value, since it may run after this call has returned. Closing the
    // window here covers every way the work can return, a failed import included.
    auto finish = [this, work]() {
        work();
        visible = false;
        progressDialog->hide();
    };
    if (mainWindow)
        mainWindow->addDeferredAction(finish);
    else
        finish();
}

void AssetsExporterWindow::exportPackage()
{
    Platform::FileDialog::Request request;
    request.mode = Platform::FileDialog::Mode::SaveFile;
    request.title = "Export Package";
    request.filter = PACKAGE_FILTER;
    request.folder = projectPath;
    fileDialog.open(request, [this](const Platform::FileDialog::Result& result) {
        if (!result.ok)
        {
            visible = false;
            return;
        }
        const std::string path = FileSystemHelpers::backslashesToSlashes(result.path);
        std::vector<std::string> files;
        // The ticks are read when the dialog is answered, not when "Export" was pressed. The list
        // is then copied into the work, which no longer depends on the rows.
        collectCheckedFiles(files, packageTree->root);
        // The real dialog answers inside a frame, which the export's progress frames must not nest in.
        runAfterFrame([this, path, files]() {
            progressDialog->setTitle("Exporting package");
            AssetPackage::exportFiles(path, files, reportProgress());
        });
    });
}

void AssetsExporterWindow::importPackage()
{
    std::vector<std::string> files;
    collectCheckedFiles(files, packageTree->root);
    collectCheckedFiles(files, scriptTree->root);
    int failures = 0;
    progressDialog->setTitle("Importing package");
    // Marks where the import's own lines will begin in the console.
    const std::size_t before = consoleWindow->messages.size();
    AssetPackage::importFiles(packagePath, files, reportProgress(), &failures);
    // A negative count ends the import here, with no rescan and no summary line.
    if (failures < 0)
        return;
    if (mainWindow && engine.initialised)
    {
        // A copy, because the reload below may empty the vector these lines are in.
        const std::vector<ConsoleMessage> importLines(consoleWindow->messages.begin() + long(before),
                                                      consoleWindow->messages.end());
        mainWindow->reloadChangedAssets();
        // A rescan that reloads changed files empties the console first; what the import said must stay in view.
        const std::vector<ConsoleMessage>& now = consoleWindow->messages;
        // With 5 earlier messages, the first import line is at index 5. If the console now holds 5
        // or fewer, or another text is there, it was emptied and the lines are logged again. The
        // size test comes first, as it also keeps the index in range.
        if (!importLines.empty() && (now.size() <= before || now[before].text != importLines.front().text))
            for (const ConsoleMessage& line : importLines)
                consoleWindow->log(line.text, line.type);
        // Files that the package's map did not give a GUID (or whose GUID the project uses already) get one now.
        if (!ResourceMap::rebuild())
            ++failures;
    }
    if (failures == 0)
        consoleWindow->log("Assets successfully imported!", ConsoleWindow::Success);
    else
        consoleWindow->log("Assets imported with " + std::to_string(failures) + " problem(s), see above",
                           ConsoleWindow::Warning);
}

void AssetsExporterWindow::update()
{
    // Runs even while the window is hidden, because the import's file dialog is open at just that
    // time.
    fileDialog.update();
    if (visible)
    {
        const bool exporting = mode == 1;
        const ImVec2 size = mainWindow ? mainWindow->getWindowSize() : ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowSize(ImVec2(WINDOW_WIDTH, WINDOW_HEIGHT), ImGuiCond_Appearing);
        // The pivot of one half puts the window's centre, not its corner, on the point: 640, 360
        // in an editor of 1280 by 720.
        ImGui::SetNextWindowPos(ImVec2(size.x * 0.5f, size.y * 0.5f), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
        // ImGui 1.86 has no docking, so there is no docking flag to refuse.
        const bool drawn =
            ImGui::Begin(exporting ? "Export Assets" : "Import Assets", nullptr, ImGuiWindowFlags_NoCollapse);
        // The buttons are only noted here and acted on after End(). Without a main window the
        // import runs at once, and its progress frames would otherwise start between Begin() and
        // End().
        bool cancel = false, act = false;
        if (drawn)
        {
            // The box covers both trees, so ticking it also ticks the scripts that openPackage()
            // left unticked.
            if (ImGui::Checkbox("##selectAll", &selectAll))
                for (TreeView* tree : {packageTree, scriptTree})
                    for (TreeNode* top : tree->root->children)
                        setCheckedRecursive(top, selectAll);
            ImGui::Separator();
            // What the constant leaves for the rows: 405 pixels at the initial height of 500, and
            // more or less as the user resizes.
            ImGui::BeginChild("##AssetsExporterVS", ImVec2(0, ImGui::GetWindowHeight() - BELOW_TREE), false);
            packageTree->update();
            if (!scriptTree->root->children.empty())
            {
                ImGui::Separator();
                ImGui::TextWrapped("Scripts: once imported they are compiled and run in the editor");
                scriptTree->update();
            }
            ImGui::EndChild();
            ImGui::Separator();
            cancel = ImGui::Button("Cancel");
            ImGui::SameLine();
            act = ImGui::Button(exporting ? "Export" : "Import");
        }
        // ImGui wants End() for every Begin(), also when Begin() returned false for a collapsed or
        // clipped window.
        ImGui::End();
        if (act)
        {
            // Export still has to ask for a file and defers its work from the dialog's answer;
            // import knows its package already and defers here.
            if (exporting)
                exportPackage();
            else
                runAfterFrame([this]() { importPackage(); });
        }
        else if (cancel)
            visible = false;
    }
    // Outside the visibility test, since the progress dialog keeps its own flag.
    progressDialog->update();
}
