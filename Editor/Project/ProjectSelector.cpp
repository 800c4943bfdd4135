/*
 * Keeps the list of recent projects and does the disk work of creating and opening them. The list
 * is read by loadProjects, changed in memory and written back by saveProjects. Creating and
 * opening check the project's name and folders, write its C# project and only then set the globals
 * projectPath and projectName, so a refused project leaves both as they were. Paths are compared
 * as plain text, which is why newProjectPath and asFolder bring them to "/" separators with one at
 * the end.
 */
#include "Editor/Project/ProjectSelector.h"

#include "Editor/Project/ProjectSelectorWindow.h"
#include "Editor/Project/SolutionGenerator.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scene/RecordArchive.h"
#include "Platform/MessageBox.h"
#include "Platform/ProgramPaths.h"

#include <algorithm>
#include <cstdio>
#include <exception>

std::string projectPath;
std::string projectName;

void setProjectPath(std::string path)
{
    projectPath = std::move(path);
}

void setProjectName(std::string name)
{
    projectName = std::move(name);
}

std::string getExeDirectory()
{
    return Platform::programFolder();
}

bool isPlainProjectName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The cast matters where char is signed: a byte of a non-ASCII letter, such as 0xC3, would be
    // negative there, count as below 0x20 and be refused.
    for (const char character : name)
        if (character == '/' || character == '\\' || static_cast<unsigned char>(character) < 0x20 ||
            character == 0x7F)
            return false;
    return true;
}

namespace
{
const char* const INVALID_PROJECT = "Error creating project. Project name or path is not valid!";

std::string withoutDoubleSlashes(std::string path)
{
    // The search goes on from the same position, since the slash that stays may begin another
    // pair: "a///b" becomes "a//b" at index 1, then "a/b".
    for (std::size_t found = path.find("//"); found != std::string::npos; found = path.find("//", found))
        path.erase(found, 1);
    return path;
}

std::string asFolder(std::string path)
{
    path = FileSystemHelpers::backslashesToSlashes(path);
    // An empty path stays empty; a slash added to it would name the root folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

void showError(const std::string& text)
{
    Platform::MessageBox::show("Error", text);
}
}

int ProjectSelector::run()
{
    ProjectSelectorWindow window(*this);
    if (!window.open())
        return 1;
    return window.run();
}

std::string ProjectSelector::newProjectPath(const std::string& name, const std::string& location)
{
    // An empty location gets no slash in front, which would turn "Game/" into "/Game/" at the
    // root. A location that already ends in a slash is mended below: "/home/u/" and "Game" give
    // "/home/u//Game/", then "/home/u/Game/".
    const std::string joined = location.empty() ? name + "/" : location + "/" + name + "/";
    return withoutDoubleSlashes(FileSystemHelpers::backslashesToSlashes(joined));
}

std::string ProjectSelector::projectListPath()
{
    return Platform::userDataFolder() + "Projects.bin";
}

int ProjectSelector::createProject(const std::string& name, const std::string& location)
{
    SProject record;
    record.name = name;
    record.version = "1.0";
    record.path = newProjectPath(name, location);
    // The name becomes one folder: a separator or a dot folder would put the project somewhere else.
    if (!isPlainProjectName(name) || record.path.empty())
    {
        showError(INVALID_PROJECT);
        return -1;
    }

    // One level each: a location whose parent folders are missing is a typing error, not a wish to create them.
    bool created = true;
    // The empty name comes first, as it makes the project folder the others lie in. The call
    // stands left of && so that it runs for each folder even after one has failed.
    for (const char* folder : {"", "Assets/", "Temp/", "Settings/", "Project/", "Library/"})
        created = FileSystemHelpers::createDirectory(record.path + folder, false) && created;
    if (!created)
    {
        showError(INVALID_PROJECT);
        return -1;
    }

    SolutionGenerator generator;
    if (!engineAssemblyPath.empty())
        generator.engineAssemblyPath = engineAssemblyPath;
    generator.generate(record.path + "Project/", name, {});

    // A folder that already was a project keeps its settings.
    const std::string settingsPath = record.path + "Settings/Main.settings";
    if (!FileSystemHelpers::fileExists(settingsPath))
    {
        try
        {
            ProjectSettings().save(settingsPath);
        }
        catch (const std::exception& error)
        {
            showError("The project settings \"" + settingsPath + "\" cannot be written (" + error.what() + ").");
        }
    }

    for (const char* folder : {"", "Assets/", "Temp/"})
    {
        if (!FileSystemHelpers::pathExists(record.path + folder))
        {
            showError("Error creating project. Create directories failed!");
            return -1;
        }
    }

    // A path already in the list keeps its entry and its place; only a new one goes to the front.
    if (!hasProject(record.path))
    {
        projectInfo.projects.insert(projectInfo.projects.begin(), record);
        saveProjects();
    }
    setProjectName(record.name);
    setProjectPath(record.path);
    return 0;
}

int ProjectSelector::openProjectFolder()
{
    std::string chosen;
    if (!folderPicker || !folderPicker(chosen))
        return -1;
    const std::string folder = asFolder(chosen);
    if (!FileSystemHelpers::pathExists(folder + "Assets/"))
    {
        showError("Error opening project. Assets folder not found!");
        return -1;
    }

    SProject record;
    // The folder ends in "/", which is cut off to leave the last part as the name: "/home/u/Game/"
    // gives "Game".
    record.name = FileSystemHelpers::getFileName(folder.substr(0, folder.size() - 1));
    record.path = folder;
    record.version = "1.0";
    if (!isPlainProjectName(record.name))
    {
        showError("Error opening project. The folder's name cannot be a project name (it names the solution and "
                  "the game program)!");
        return -1;
    }
    prepareProject(record.path, record.name);
    setProjectName(record.name);
    setProjectPath(record.path);

    auto& projects = projectInfo.projects;
    const auto listed = std::find_if(projects.begin(), projects.end(),
                                     [&](const SProject& project) { return project.path == record.path; });
    // Rotating moves the entry to the front and the ones before it back by one: A, B, C with C
    // opened becomes C, A, B.
    if (listed != projects.end())
        std::rotate(projects.begin(), listed, listed + 1);
    else
        projects.insert(projects.begin(), record);
    saveProjects();
    return 0;
}

int ProjectSelector::openProject(const SProject& listedEntry)
{
    const SProject entry = listedEntry; // the list is reordered below
    if (!isPlainProjectName(entry.name))
    {
        std::printf("Error opening project. Project name is not valid!\n");
        return 1;
    }
    if (!FileSystemHelpers::pathExists(entry.path))
    {
        std::printf("Error opening project. Project does not exist!\n");
        return 1;
    }
    if (!FileSystemHelpers::pathExists(entry.path + "Assets/"))
    {
        std::printf("Error opening project.Assets folder not found!\n");
        return 1;
    }
    prepareProject(entry.path, entry.name);
    setProjectName(entry.name);
    setProjectPath(entry.path);

    auto& projects = projectInfo.projects;
    const auto listed = std::find_if(projects.begin(), projects.end(),
                                     [&](const SProject& project) { return project.path == entry.path; });
    // Unlike in openProjectFolder, a path that is not listed is not added.
    if (listed != projects.end())
        std::rotate(projects.begin(), listed, listed + 1);
    saveProjects();
    return 0;
}

void ProjectSelector::loadProjects()
{
    const std::string path = projectListPath();
    if (!FileSystemHelpers::fileExists(path))
        return;
    // Reading goes into a local copy, so projectInfo takes over only a list that was read whole
    // and filtered.
    SProjectInfo loaded;
    try
    {
        readRecordFile(path, loaded);
    }
    catch (const std::exception& error)
    {
        projectInfo.projects.clear();
        showError("The project list \"" + path + "\" cannot be read (" + error.what() +
                  "); it starts empty and is written anew when a project is opened or created.");
        return;
    }

    for (SProject& project : loaded.projects)
        project.path = withoutDoubleSlashes(project.path);
    // The count before the filter tells below whether the file needs rewriting: 5 entries read and
    // 4 kept means a save. Joined slashes alone do not cause one.
    const std::size_t listed = loaded.projects.size();
    auto& projects = loaded.projects;
    // The name becomes file names in the project's folder and in the game build's: one that leaves them is
    // nothing this program wrote.
    std::string refused;
    // The names are gathered before the erase, which removes them; entries dropped because their
    // folder is gone get no message.
    for (const SProject& project : projects)
        if (!isPlainProjectName(project.name))
            refused += (refused.empty() ? "\"" : ", \"") + CodePageHelpers::acpToUtf8(project.name) + "\"";
    projects.erase(std::remove_if(projects.begin(), projects.end(),
                                  [](const SProject& project) {
                                      return !isPlainProjectName(project.name) ||
                                             !FileSystemHelpers::pathExists(project.path);
                                  }),
                   projects.end());
    // The reference `projects` points into `loaded`, which is moved from here, so the lines below
    // count the entries in projectInfo.
    projectInfo = std::move(loaded);
    if (!refused.empty())
        showError("The project list \"" + path + "\" holds project names that are no plain names (" + refused +
                  "); those entries are left out.");
    if (projectInfo.projects.size() != listed)
        saveProjects();
}

void ProjectSelector::saveProjects()
{
    const std::string path = projectListPath();
    // The exception stops here, so a list that cannot be written does not keep a project from
    // being opened or created.
    try
    {
        writeRecordFile(path, projectInfo);
    }
    catch (const std::exception& error)
    {
        showError("The project list \"" + path + "\" cannot be written (" + error.what() + ").");
    }
}

bool ProjectSelector::hasProject(const std::string& path) const
{
    return std::any_of(projectInfo.projects.begin(), projectInfo.projects.end(),
                       [&](const SProject& project) { return project.path == path; });
}

void ProjectSelector::prepareProject(const std::string& path, const std::string& name)
{
    // Both callers have already refused a project without "Assets/", so it is not made here.
    for (const char* folder : {"Temp/", "Settings/", "Project/", "Library/"})
        FileSystemHelpers::createDirectory(path + folder, false);
    SolutionGenerator generator;
    if (!engineAssemblyPath.empty())
        generator.engineAssemblyPath = engineAssemblyPath;
    generator.generate(path + "Project/", name, {});
}
