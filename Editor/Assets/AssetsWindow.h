#pragma once

#include <OgreTexture.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TreeNode;
class TreeView;

// The "Assets" window: the project's assets folder as a tree of rows, one per folder and file, with an icon by
// file type, a filter box and a toolbar. Rows are drag sources whose drag kind is the file's lower-case extension
// (empty for folders) and whose path of names is the asset path; folders and the root accept rows of this tree
// and nodes of the hierarchy. All paths are relative to `assetsPath`, "/" separated, in the ANSI code page; row
// names are UTF-8. There is one, `assetsWindow`; main thread only.
class AssetsWindow
{
public:
    AssetsWindow();
    ~AssetsWindow();
    AssetsWindow(const AssetsWindow&) = delete;
    AssetsWindow& operator=(const AssetsWindow&) = delete;

    // Loads the toolbar icons; once the project and the engine are set up.
    void init();
    void update();
    void updateToolbar();
    // Before the engine goes: the rows and the toolbar hold its textures. The tree is empty afterwards.
    void releaseTextures();

    // Adds rows for the asset paths that have none yet, except those of `skip`, and queues a re-sort. Returns every
    // path found. The engine's top-level "Cache" folder is left out.
    std::vector<std::string> addNewFiles(const std::vector<std::string>& skip);
    // Reads the assets folder again: new files get rows, rows of files that are gone are deleted.
    void reloadFiles();
    // Orders the row's children, folders first, each group by case-insensitive name; then theirs.
    void sortTree(TreeNode* row);
    void sortTreeDeferred();
    // Run by the tree at the end of its update: the requests of the file operations.
    void onTreeEndUpdate();

    // The icon for a lower-case extension without the dot (empty for folders); loaded once, then shared.
    static Ogre::TexturePtr getIconByExtension(const std::string& extension);
    static std::vector<std::string> getImageExtensions();

    // Selects the asset's row without telling the selection handler and scrolls it to the centre of the view; a
    // path without a row changes nothing.
    void focusOnFile(const std::string& path);
    // Appends the asset paths of the row and all its descendants, depth first (the root adds none of its own).
    void getNodePaths(TreeNode* row, std::vector<std::string>& paths);
    // The double-click of a row: a ".scene" opens as the current scene after the frame, a ".cs" in the system's
    // program for it together with the project's C# solution; other assets are left alone.
    void openAsset(TreeNode* row);
    // Regenerates the project's C# solution from the ".cs" files among the paths (all rows' paths when empty).
    void updateSolution(std::vector<std::string> paths);
    void clearSelection();

    // Renames the asset file (`moving`: without a message, for moves; else only when it exists, with an error box)
    // and carries its engine resource, the references to it in materials and cubemaps and its database entry to
    // the new path. False when nothing was moved.
    bool moveAsset(const std::string& oldPath, const std::string& newPath, bool moving);
    // Points every material texture unit and cubemap face named `oldName` at `newName` and saves what changed;
    // while material saves are held, once when the hold ends.
    void replaceTextureReferences(const std::string& oldName, const std::string& newName);
    // The same for every old name of `renames` (old name to new name) in one pass.
    void replaceTextureReferences(const std::map<std::string, std::string>& renames);
    // Writes the material into its ".material" file in place of its block there (named `oldName`, its own name
    // when empty); the rest of the file stays.
    void saveMaterial(const Ogre::MaterialPtr& material, const std::string& oldName = std::string());
    // Moves the resources of the file, or of every file below the folder, that the row names now, from `oldPath`.
    void relocateNode(TreeNode* row, std::string oldPath);
    // Names the material or cubemap of the script after its asset path; the rest of the file stays.
    void renameScriptObject(const std::string& path, const std::string& keyword);
    // Unloads and removes the engine resource of the asset (of every file below a folder row when `recursive`).
    void removeResource(const std::string& path, bool recursive);
    // The order of handling files by kind: folders, images, cubemaps, other kinds, materials, models, scenes.
    static bool compareFilesByType(const std::string& first, const std::string& second);
    static bool compareNodesByType(const TreeNode* first, const TreeNode* second);

    // The row handlers: menu item (0 "Rename", 1 "Delete", 2 "Show in File Manager"), end of a rename, a drop.
    void onNodeMenu(TreeNode* row, int index);
    bool onNodeRenamed(TreeNode* row, std::string oldName);
    void onNodeDropped(TreeNode* target, TreeNode* dragged);
    // Moves the assets of the rows into the target folder row.
    void moveAssets(const std::vector<std::string>& aliases, TreeNode* target);
    // Moves the rows' files and folders to the desktop's trash.
    void deleteAssets(const std::vector<std::string>& aliases);
    // Opens the folder of each row in the desktop's file manager.
    void showInFileManager(const std::vector<std::string>& aliases);

    TreeView* getTreeView() const { return treeView.get(); }
    // The row's asset path (ANSI code page); empty for the root.
    std::string assetPathOf(const TreeNode* row) const;

    // The Create menu (AssetsWindowCreate.cpp): as a row's "Create" submenu, or as the toolbar's popup
    // "add_asset_popup" without a row. Each item adds an unnamed row in rename mode; naming it creates the asset.
    void createMenu(bool asSubmenu, TreeNode* row);
    void createFolderNode(TreeNode* row);
    void createMaterialNode(TreeNode* row, int kind);
    // The script, shader and cubemap rows, by extension: "cs", "glslv", "glslf" or "cubemap".
    void createFileNode(TreeNode* row, const std::string& extension);
    // The end-of-rename handlers of new rows: each writes its asset or has the row discarded; always true.
    bool onNewFolderNamed(TreeNode* row, const std::string& oldName);
    bool onNewScriptNamed(TreeNode* row, const std::string& oldName);
    bool onNewVertexShaderNamed(TreeNode* row, const std::string& oldName);
    bool onNewFragmentShaderNamed(TreeNode* row, const std::string& oldName);
    bool onNewCubemapNamed(TreeNode* row, const std::string& oldName);
    bool onNewMaterialNamed(TreeNode* row, const std::string& oldName, int kind);

    static AssetsWindow* instance;
    // The selection handler of the tree; the asset selection fills in what a selection shows.
    static void onAssetsSelected(std::vector<std::string> aliases, void* userData);

    bool visible = true;
    bool mouseDragging = false;
    bool busy = false;
    bool reloadRequested = false;
    bool discardNewNode = false;
    Ogre::TexturePtr addIcon;
    Ogre::TexturePtr addFolderIcon;
    Ogre::TexturePtr clearIcon;
    TreeNode* newNode = nullptr;
    std::vector<TreeNode*> nodesToDelete;
    // The program that opens a script; the desktop's own choice by default.
    std::string scriptOpener = "xdg-open";
    std::string fileManagerOpener = "xdg-open";
    // The paths the rescans loaded since the hot reload last took them: that reload does not load them again.
    std::set<std::string> rescanLoaded;

private:
    TreeNode* addRow(TreeNode* parent, const std::string& name, bool folder);
    // The rename, menu and (for folders) drop handlers of a row whose file is on disk.
    void giveRowHandlers(TreeNode* row, bool folder);
    // `addNewFiles` without the sort.
    std::vector<std::string> addRows(const std::vector<std::string>& skip);
    // A new row of the kind's extension ("" for a folder) in rename mode, or null when several rows are selected.
    TreeNode* addNewAssetRow(TreeNode* row, const std::string& extension,
                             std::function<bool(TreeNode*, std::string)> onNamed);
    // The row's file exists now: it becomes an ordinary row named with the extension.
    void finishNewRow(TreeNode* row, const std::string& fileName);
    // Shows the refusal and has the row discarded.
    void refuseNewRow(const std::string& message);

    struct PendingMove
    {
        std::string from, to;
    };
    // The rescan's loading step for one new file.
    void loadNewAsset(const std::string& path);
    bool fileStep(const std::string& source, const std::string& target, bool moving);
    void moveNodeFiles(TreeNode* row, const std::string& destination, std::vector<PendingMove>& failed);
    // The rows of a menu action: the selection and the clicked row.
    std::vector<std::string> menuRows(TreeNode* clicked) const;
    // Makes the rows match the disk after the frame.
    void syncRowsDeferred();
    // While held, a material changed several times is saved once, when the last hold ends.
    void holdMaterialSaves(bool hold);
    int saveHold = 0;
    std::map<const Ogre::Material*, Ogre::MaterialPtr> heldSaves;
    std::map<const Ogre::Material*, Ogre::MaterialPtr> heldCompiles;
    std::map<std::string, std::string> heldTextureRenames; // old texture name to new, for the end of the hold
    bool databaseChanged = false;
    // ResourceMap::renameResource, saved at the end of a hold.
    void renameEntry(const std::string& oldPath, const std::string& newPath);

    // What a folder row takes: asset rows and hierarchy objects (which become prefabs).
    static const std::vector<std::string> folderDropKinds;
    std::unique_ptr<TreeView> treeView;
};

extern AssetsWindow* assetsWindow;
// The twelve image extensions, in the order of `AssetsWindow::getImageExtensions`.
extern const std::vector<std::string> imageExtensions;
