/*
 * Lets the user choose a file or folder in an ImGui modal and delivers one answer, to a callback
 * or through a stored result. Opening a dialog resets its state and lists the starting folder,
 * unless an installed answerer replies at once and nothing is drawn. After that the update call
 * must run each frame: it draws the window, gathers what was clicked, and acts on it once the
 * entries are drawn. Navigation keeps the current folder ending in a slash, which the code that
 * appends names to it relies on.
 */
#include "Platform/FileDialog.h"

#include <fnmatch.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <utility>

namespace Platform
{
namespace
{
std::mutex answererMutex;
FileDialog::Answerer& answererSlot()
{
    static FileDialog::Answerer answerer;
    return answerer;
}

// Orders names without regard to case, so "a" comes before "B". Names that differ in case alone
// fall back to byte order ("Readme" before "readme"), which keeps the order definite for the sort.
bool lessForListing(const std::string& a, const std::string& b)
{
    // Taking the character as unsigned matters: std::tolower is undefined for the negative values
    // that bytes of non-ASCII names can have.
    const auto folded = [](unsigned char c) { return std::tolower(c); };
    const bool foldedLess = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                         [&](char x, char y) { return folded(x) < folded(y); });
    const bool foldedGreater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                            [&](char x, char y) { return folded(x) < folded(y); });
    if (foldedLess || foldedGreater)
        return foldedLess;
    return a < b;
}

std::string withSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// An empty path becomes "/", and "a\b" becomes "a/b/".
std::string asFolder(std::string path)
{
    path = withSlashes(std::move(path));
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// No patterns means that any name passes. The match respects case: "*.png" does not accept
// "A.PNG".
bool matches(const std::string& name, const std::vector<std::string>& patterns)
{
    if (patterns.empty())
        return true;
    for (const std::string& pattern : patterns)
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
    return false;
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The style's frame fill can match the window behind it; a border keeps a text field visible before it is used.
bool framedInput(const char* id, std::string* text, ImGuiInputTextFlags flags = 0)
{
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    const bool entered = ImGui::InputText(id, text, flags);
    ImGui::PopStyleVar();
    return entered;
}

// The style's popup colour may let the windows behind show through; a dialog is drawn on a solid background.
bool beginOpaqueModal(const char* title, ImGuiWindowFlags flags)
{
    ImGui::SetNextWindowBgAlpha(1.0f);
    return ImGui::BeginPopupModal(title, nullptr, flags);
}
}

// An empty answerer brings the drawn dialog back.
void FileDialog::setAnswerer(Answerer answerer)
{
    std::lock_guard<std::mutex> lock(answererMutex);
    answererSlot() = std::move(answerer);
}

// Takes the odd fields, counted from 0, as pattern lists: "Images|*.png;*.jpg|All|*" gives
// "*.png", "*.jpg" and "*". A filter without "|" gives no patterns, so the listing then shows
// files of any name.
std::vector<std::string> FileDialog::filterPatterns(const std::string& filter)
{
    std::vector<std::string> found;
    size_t start = 0;
    for (int field = 0; start <= filter.size(); ++field)
    {
        size_t end = filter.find('|', start);
        if (end == std::string::npos)
            end = filter.size();
        if (field % 2 == 1) // descriptions and pattern lists take turns
        {
            const std::string list = filter.substr(start, end - start);
            size_t from = 0;
            while (from <= list.size())
            {
                size_t to = list.find(';', from);
                if (to == std::string::npos)
                    to = list.size();
                // Skips the empty pieces that a doubled or trailing ";" leaves.
                if (to > from)
                    found.push_back(list.substr(from, to - from));
                from = to + 1;
            }
        }
        start = end + 1;
    }
    return found;
}

// Returns the extension of the first pattern that is "*." plus plain text: {"*.*", "*.png"} gives
// ".png", since "*.*" still holds a wildcard after its first character is cut. Empty when no
// pattern qualifies.
std::string FileDialog::defaultExtension(const std::vector<std::string>& patterns)
{
    for (const std::string& pattern : patterns)
    {
        if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
            continue;
        const std::string extension = pattern.substr(1);
        if (extension.find_first_of("*?[") == std::string::npos)
            return extension;
    }
    return std::string();
}

// An empty return means that the name is accepted. The ".." test looks anywhere in the name, so
// "a..b" is refused too.
std::string FileDialog::folderNameProblem(const std::string& folderName)
{
    if (folderName.find_first_not_of(" \t") == std::string::npos)
        return "Enter a folder name.";
    if (folderName.find_first_of("/\\") != std::string::npos)
        return "A folder name cannot hold \"/\".";
    if (folderName.find("..") != std::string::npos)
        return "A folder name cannot hold \"..\".";
    return std::string();
}

// The clock must count in seconds, as its differences are compared with DOUBLE_CLICK_SECONDS. An
// empty one brings the steady clock back.
void FileDialog::setClickClock(Clock clock)
{
    clickClock = std::move(clock);
}

// Lists folders first, then the files that pass the patterns, each group sorted by name; names
// starting with a dot are left out. A folder that cannot be read gives an empty list, and an error
// on the way ends the listing with what was found so far.
std::vector<FileDialog::Entry> FileDialog::listFolder(const std::string& folder,
                                                      const std::vector<std::string>& patterns, bool withFiles)
{
    std::vector<Entry> folders, files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string entryName = it->path().filename().string();
        if (entryName.empty() || entryName[0] == '.')
            continue;
        // Kept apart from `error`, which the loop condition tests: one entry whose type cannot be
        // read must not end the listing.
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(Entry{entryName, true});
        else if (withFiles && matches(entryName, patterns))
            files.push_back(Entry{entryName, false});
    }
    const auto byName = [](const Entry& a, const Entry& b) { return lessForListing(a.name, b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

void FileDialog::open(Request newRequest, Callback newCallback)
{
    request = std::move(newRequest);
    std::error_code fsError;
    // The folder last used under the same title wins over the caller's, as long as it still
    // exists.
    const auto last = lastFolders.find(request.title);
    if (last != lastFolders.end() && std::filesystem::is_directory(last->second, fsError))
        request.folder = last->second;
    callback = std::move(newCallback);
    hasResult = false;
    // Copied under the lock but called outside it, so an answerer may itself call setAnswerer or
    // open without a deadlock.
    Answerer answerer;
    {
        std::lock_guard<std::mutex> lock(answererMutex);
        answerer = answererSlot();
    }
    if (answerer)
    {
        const Result answer = answerer(request);
        shown = true;
        // Tells finish that `folder` was not set for this request and cannot be remembered.
        drawn = false;
        finish(answer.ok, answer.path);
        return;
    }
    // Set before the navigate call below, which filters its listing with them.
    patterns = filterPatterns(request.filter);
    name.clear();
    error.clear();
    overwritePath.clear();
    askingFolderName = false;
    shown = true;
    drawn = true;
    // A starting folder that is gone (deleted since the caller noted it) opens at its nearest folder that is not:
    // with no current folder, a typed name would be taken relative to the process's working folder.
    std::filesystem::path start(request.folder.empty() ? std::filesystem::current_path(fsError).string()
                                                       : withSlashes(request.folder));
    // Climbs one level at a time: "/a/b/gone" becomes "/a/b". The climb stops at the root, or when
    // a relative path is used up; the working folder then takes over.
    while (!std::filesystem::is_directory(start, fsError) && start.has_relative_path())
        start = start.parent_path();
    if (!std::filesystem::is_directory(start, fsError))
        start = std::filesystem::current_path(fsError);
    navigate(start.string());
}

// Hands a stored answer out once. With a callback set, nothing is stored and this returns false.
bool FileDialog::takeResult(Result& answer)
{
    if (!hasResult)
        return false;
    answer = result;
    hasResult = false;
    return true;
}

void FileDialog::finish(bool ok, const std::string& path)
{
    // Cleared before the callback runs, because the callback may call open, which sets it again.
    shown = false;
    if (ok && !path.empty())
    {
        // A file's folder, also when its name was typed with a folder; for a picked folder, the one it was
        // picked in (an injected answer tells only the folder that holds it).
        std::string answered = withSlashes(path);
        // A picked folder ends in a slash and a file does not. For "/a/b/" picked in a drawn
        // dialog, the folder on display is remembered; from an answerer it is "/a/", the parent.
        const bool pickedFolder = answered.back() == '/';
        if (pickedFolder && answered.size() > 1)
            answered.pop_back();
        const std::string holder = std::filesystem::path(answered).parent_path().string();
        if (pickedFolder && drawn)
            lastFolders[request.title] = folder;
        else if (!holder.empty())
            lastFolders[request.title] = asFolder(holder);
    }
    Result answer{ok, ok ? path : std::string()};
    if (callback)
    {
        // The callback may open another dialog with this object, so it runs on a copy.
        Callback done = std::move(callback);
        // Emptied before the call: doing it afterwards would erase the callback of a dialog opened
        // from within this one.
        callback = {};
        done(answer);
    }
    else
    {
        result = std::move(answer);
        hasResult = true;
    }
}

// Makes `target` the current folder and reads its entries again. When it is no folder, the present
// folder and listing stay, the text field is put back and `error` says why.
void FileDialog::navigate(const std::string& target)
{
    std::error_code fsError;
    const std::string wanted = asFolder(target);
    if (!std::filesystem::is_directory(wanted, fsError))
    {
        error = "No such folder: " + wanted;
        folderField = folder;
        return;
    }
    // Links and ".." are resolved here, so "Up" leads to the real parent.
    folder = asFolder(std::filesystem::weakly_canonical(wanted, fsError).string());
    folderField = folder;
    error.clear();
    selected.clear();
    // Otherwise a click on an entry of the same name in the new folder could count as the second
    // half of a double click.
    lastClicked.clear();
    // When picking a folder, the name is an entry of the folder just left and would be appended to
    // the new one. A file name is kept, so the user can type it first and browse afterwards.
    if (request.mode == Mode::PickFolder)
        name.clear();
    entries = listFolder(folder, patterns, request.mode != Mode::PickFolder);
}

// Acts on OK, Enter or a double-clicked file. It ends in one of four ways: the dialog finishes,
// another folder opens, `error` is set, or `overwritePath` is set, which makes update ask about
// replacing.
void FileDialog::accept()
{
    std::error_code fsError;
    if (request.mode == Mode::PickFolder)
    {
        finish(true, name.empty() ? folder : asFolder(folder + name));
        return;
    }
    const std::string typed = withSlashes(name);
    if (typed.empty())
    {
        // With no name typed, OK on a selected folder opens it, as a double click would.
        const bool folderChosen = !selected.empty() && std::filesystem::is_directory(folder + selected, fsError);
        if (folderChosen)
            navigate(folder + selected);
        else
            error = "Enter a file name.";
        return;
    }
    // In "/home/me/", "sub/a.txt" becomes "/home/me/sub/a.txt", while a name starting with "/"
    // stands alone.
    std::string path = typed[0] == '/' ? typed : folder + typed;
    if (std::filesystem::is_directory(path, fsError))
    {
        navigate(path);
        name.clear();
        return;
    }
    // The answer carries the extension the filter asks for, which the caller would add anyway: the question about
    // replacing must be about that full name.
    const std::string extension = defaultExtension(patterns);
    // With "*.png" as the only pattern, "a" becomes "a.png" and "a.jpg" becomes "a.jpg.png";
    // "a.png" stays as it is.
    if (request.mode == Mode::SaveFile && !extension.empty() &&
        !matches(std::filesystem::path(path).filename().string(), patterns))
        path += extension;
    const bool exists = std::filesystem::exists(path, fsError);
    if (request.mode == Mode::OpenFile)
    {
        if (!exists)
            error = "No such file: " + path;
        else
            finish(true, path);
        return;
    }
    // A missing parent folder is reported, not created.
    if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), fsError))
        error = "No such folder: " + std::filesystem::path(path).parent_path().string() + "/";
    else if (exists)
        overwritePath = path;
    else
        finish(true, path);
}

// Reports through `go` and `acceptNow` instead of navigating itself: update is still looping over
// `entries`, and `entry` refers into that vector, which navigate replaces.
void FileDialog::clickEntry(const Entry& entry, std::string& go, bool& acceptNow)
{
    // A double click is told by the time between the two clicks: frames that the editor renders slowly must not
    // turn it into two single clicks.
    const double now = clickClock ? clickClock() : steadySeconds();
    const bool twice = entry.name == lastClicked && now - lastClickTime <= DOUBLE_CLICK_SECONDS;
    if (twice)
        lastClicked.clear(); // a third click starts again
    else
    {
        lastClicked = entry.name;
        lastClickTime = now;
    }
    selected = entry.name;
    if (entry.folder)
    {
        // A folder's name never enters the file name field, so it does not stay there once the folder is open.
        if (request.mode == Mode::PickFolder)
            name = entry.name;
        if (twice)
            go = folder + entry.name;
        return;
    }
    name = entry.name;
    acceptNow = twice;
}

void FileDialog::createFolder()
{
    newFolderError = folderNameProblem(newFolderName);
    if (!newFolderError.empty())
        return;
    const std::string path = folder + newFolderName;
    std::error_code fsError;
    // Tested separately because create_directory also returns false for a folder that exists, but
    // without an error to show.
    if (std::filesystem::exists(path, fsError))
    {
        newFolderError = "\"" + newFolderName + "\" already exists.";
        return;
    }
    if (!std::filesystem::create_directory(path, fsError))
    {
        newFolderError = "The folder cannot be created: " + fsError.message();
        return;
    }
    askingFolderName = false;
    // Opens the new folder. When picking a folder this also clears the name, so OK then answers
    // with the new folder itself.
    navigate(path);
}

// Hands the path back in `replaced` instead of finishing here, so this popup is closed and ended
// first. "No" only drops the question; the dialog stays open with the typed name.
void FileDialog::drawReplaceQuestion(std::string& replaced)
{
    if (!ImGui::IsPopupOpen("Replace file?"))
        ImGui::OpenPopup("Replace file?");
    if (!beginOpaqueModal("Replace file?", ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const std::string question = overwritePath + " already exists. Do you want to replace it?";
    ImGui::TextUnformatted(question.c_str());
    const bool yes = ImGui::Button("Yes");
    remember("Yes");
    ImGui::SameLine();
    const bool no = ImGui::Button("No");
    remember("No");
    if (yes)
        replaced = overwritePath;
    if (yes || no)
    {
        overwritePath.clear();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void FileDialog::drawNewFolderQuestion()
{
    if (!ImGui::IsPopupOpen("New Folder"))
        ImGui::OpenPopup("New Folder");
    if (!beginOpaqueModal("New Folder", ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("Folder name");
    // Done only on the first frame, as asking for the focus on each one would keep pulling it back
    // to the field.
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(320);
    bool create = framedInput("##folderName", &newFolderName, ImGuiInputTextFlags_EnterReturnsTrue);
    remember("##folderName");
    ImGui::TextUnformatted(newFolderError.c_str());
    // The button stands first in the "or": the other way round, Enter in the field would skip
    // drawing it for that frame.
    create = ImGui::Button("Create") || create;
    remember("Create");
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel##newFolder");
    remember("Cancel##newFolder");
    if (cancel)
        askingFolderName = false;
    else if (create)
        createFolder();
    // Reached with the flag cleared by Cancel or by a successful createFolder. After a failure the
    // flag is still set, so the window stays and shows the reason.
    if (!askingFolderName)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// Reads the rectangle of the item drawn last, so it must directly follow that item.
void FileDialog::remember(const std::string& label)
{
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    items[label] = Rect{min.x, min.y, max.x, max.y};
}

// A label that was not drawn in the latest frame gives a default Rect.
FileDialog::Rect FileDialog::itemRect(const std::string& label) const
{
    const auto it = items.find(label);
    return it == items.end() ? Rect{} : it->second;
}

void FileDialog::update()
{
    if (!shown)
    {
        items.clear();
        return;
    }
    // ImGui does not display what follows "##", but it is part of the popup's identity.
    const std::string popup = (request.title.empty() ? std::string("Select") : request.title) + "##FileDialog";
    if (!ImGui::IsPopupOpen(popup.c_str()))
        ImGui::OpenPopup(popup.c_str());
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(640, 420), ImGuiCond_Appearing);
    // The pivot of 0.5 centres the window: on a 1280 x 720 display its corner lands at (320, 150).
    // Both settings apply only when it appears, so the user can move and resize it afterwards.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!beginOpaqueModal(popup.c_str(), ImGuiWindowFlags_NoCollapse))
        return;
    // Filled again below, so entries of a folder that was left do not linger.
    items.clear();

    std::string go;
    // The final slash is cut first, or parent_path would only remove that: "/home/me/" gives
    // "/home". At the root the result is empty, and an empty `go` means no navigation.
    if (ImGui::Button("Up"))
        go = std::filesystem::path(folder.substr(0, folder.size() - 1)).parent_path().string();
    remember("Up");
    ImGui::SameLine();
    if (ImGui::Button("New Folder"))
    {
        askingFolderName = true;
        newFolderName.clear();
        newFolderError.clear();
    }
    remember("New Folder");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    if (framedInput("##folder", &folderField, ImGuiInputTextFlags_EnterReturnsTrue))
        go = folderField;
    remember("##folder");

    // Room below the list for two framed rows and the error line; the negative height makes the
    // list take the rest.
    const float footer = ImGui::GetFrameHeightWithSpacing() * 2 + ImGui::GetTextLineHeightWithSpacing();
    ImGui::BeginChild("##entries", ImVec2(0, -footer), true);
    bool acceptNow = false;
    for (const Entry& entry : entries)
    {
        const std::string label = entry.folder ? entry.name + "/" : entry.name;
        ImGui::PushID(label.c_str());
        if (ImGui::Selectable(label.c_str(), selected == entry.name))
            clickEntry(entry, go, acceptNow);
        remember(entry.name);
        ImGui::PopID();
    }
    ImGui::EndChild();

    // Shows the path that OK would answer with.
    if (request.mode == Mode::PickFolder)
        ImGui::TextUnformatted(name.empty() ? folder.c_str() : (folder + name + "/").c_str());
    else
    {
        ImGui::SetNextItemWidth(-1);
        if (framedInput("##name", &name, ImGuiInputTextFlags_EnterReturnsTrue))
            acceptNow = true;
        remember("##name");
    }
    ImGui::TextUnformatted(error.c_str());
    bool cancel = false;
    if (ImGui::Button("OK"))
        acceptNow = true;
    remember("OK");
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        cancel = true;
    remember("Cancel");
    if (!request.filter.empty())
    {
        ImGui::SameLine();
        // Without a "|" the whole filter is shown.
        const std::string description = request.filter.substr(0, request.filter.find('|'));
        ImGui::TextUnformatted(description.c_str());
    }

    std::string replaced;
    // Drawn before EndPopup, so the question is stacked on top of this dialog. A pending
    // replacement goes before a new folder.
    if (!overwritePath.empty() || askingFolderName)
    {
        if (!overwritePath.empty())
            drawReplaceQuestion(replaced);
        else
            drawNewFolderQuestion();
        acceptNow = cancel = false; // the question is answered first
        go.clear();
    }
    if (!replaced.empty())
        finish(true, replaced);
    if (!go.empty())
        navigate(go);
    if (acceptNow)
        accept();
    if (cancel)
        finish(false, std::string());
    // Must come before EndPopup, since it closes the popup being drawn.
    if (!shown)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
}
