#pragma once

#include "Editor/Project/AssetPackage.h"
#include "Platform/FileDialog.h"

#include <OgreTexture.h>

#include <functional>
#include <string>
#include <vector>

class ProgressDialog;
class TreeNode;
class TreeView;

// The window that exports ticked assets into a ".package" (mode 1) or imports the ticked entries of one (mode 0):
// a tree with a checkbox on every row, a select-all box, "Cancel" and the action button. The work runs after the
// frame (AssetPackage) with this window's progress dialog. Scripts of a package are listed apart and start
// unticked: once imported they are compiled and their code runs in the editor. One instance,
// `assetsExporterWindow`; main thread only.
class AssetsExporterWindow
{
public:
    AssetsExporterWindow();
    ~AssetsExporterWindow();
    AssetsExporterWindow(const AssetsExporterWindow&) = delete;
    AssetsExporterWindow& operator=(const AssetsExporterWindow&) = delete;

    // Export: lists the project's assets, all ticked. Import: asks for the package first and opens only when it
    // could be read (a message box says why not).
    void show(int newMode);
    void update();
    // Asks for the output file, then writes the package after the frame.
    void exportPackage();
    void importPackage();
    // The ticked flag of the row and of every row below it.
    void setCheckedRecursive(TreeNode* row, bool value);
    // Package rows for every child of `source` below `destination`, in order, sharing their icons.
    void copyTree(TreeNode* source, TreeNode* destination);
    // Appends the paths of the ticked file rows below `row`, depth first.
    void collectCheckedFiles(std::vector<std::string>& files, TreeNode* row);
    // Before the engine goes: the rows hold its textures.
    void releaseTextures();

    // The kind of a row: the file on disk (export) or the entry (import) decides, never its name.
    enum class RowKind
    {
        Folder,
        File
    };
    TreeNode* makeRow(TreeNode* parent, const std::string& name, Ogre::TexturePtr icon, RowKind kind);
    static bool isFileRow(const TreeNode* row);

    bool visible = false;
    bool selectAll = true;
    int mode = 1; // 1 export, 0 import
    std::string packagePath;
    TreeView* packageTree;
    TreeView* scriptTree; // the ".cs" entries of a package, unticked
    ProgressDialog* progressDialog;
    Platform::FileDialog fileDialog;

private:
    void openPackage(const std::string& path);
    // Runs the work after the frame and closes the window when it has finished.
    void runAfterFrame(std::function<void()> work);
    // Each step sets the dialog's line and renders a frame with it.
    AssetPackage::Progress reportProgress();
    // One progress frame of the interface alone: the render textures of the 3D views keep their pictures.
    void drawProgressFrame(float fraction);
};

extern AssetsExporterWindow* assetsExporterWindow;
