#pragma once

#include "Editor/Project/SProjectInfo.h"

#include <functional>
#include <string>

// The folder and name of the open project, exactly as in its list entry; empty until a project is chosen.
extern std::string projectPath;
extern std::string projectName;
void setProjectPath(std::string path);
void setProjectName(std::string name);
// The editor's own folder, "/" separators, ending in "/".
std::string getExeDirectory();
// True when `name` can be a project's name, which becomes a folder and the names of its solution and its game
// program: not empty, not "." or "..", without "/", "\\", NUL or other control characters.
bool isPlainProjectName(const std::string& name);

// Every run of the editor begins here: the list of recent projects ("Projects.bin" in the per-user data folder),
// opening a listed project or a project folder, and creating a new project. The operations do the file work; the
// window (ProjectSelectorWindow) only draws and calls them.
class ProjectSelector
{
public:
    // Asks the user for a folder; true with the chosen folder in `folder`, false when cancelled.
    using FolderPicker = std::function<bool(std::string& folder)>;

    // Runs the selector's own window until the user leaves (1) or a project was opened or created (0, with
    // projectPath and projectName set). The window and its GL and ImGui contexts are gone when it returns.
    int run();

    // Makes the project folder (its parent must exist) with its subfolders, C# solution and default
    // "Settings/Main.settings", lists it and sets the globals. 0 on success; -1 with a message box on failure.
    int createProject(const std::string& name, const std::string& location);
    // Asks for a folder through folderPicker and opens it as a project. 0 on success; -1 when cancelled or, with a
    // message box, when the folder has no "Assets/" or its own name is not a plain project name.
    int openProjectFolder();
    // Opens a listed project and moves it to the front. 0 on success; 1 when its folder or "Assets/" is gone or its
    // name is not a plain project name.
    int openProject(const SProject& entry);
    // Reads "Projects.bin", joins doubled slashes and drops entries whose folder is gone or whose name is not a
    // plain project name (saving the list then; the second with a message box). A missing file leaves the list as
    // it is; an unreadable one gives an empty list and a message box.
    void loadProjects();
    // Writes the list to "Projects.bin"; a failure is told in a message box.
    void saveProjects();
    // True when an entry has exactly this path (letter case counts).
    bool hasProject(const std::string& path) const;

    // The new project's folder: the location and the name joined by one "/", every "\\" made "/", runs of
    // slashes made one, ending in "/". An empty location gives a folder relative to the working folder.
    static std::string newProjectPath(const std::string& name, const std::string& location);
    // The per-user data folder followed by "Projects.bin".
    static std::string projectListPath();

    SProjectInfo projectInfo;
    // The folder dialog of "OPEN" and of the create page's "..." button; empty means every request is cancelled.
    FolderPicker folderPicker;
    // The assembly that a new project's solution copies; empty means the one beside the program.
    std::string engineAssemblyPath;

    // Makes the folders of an existing project that are missing and writes its C# project afresh.
    void prepareProject(const std::string& path, const std::string& name);
};
