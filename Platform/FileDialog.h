#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Platform
{
// The editor's file and folder dialog: a modal ImGui window listing a folder, drawn by update() once per frame
// until the user answers. Tests install an answerer that replies at once, without drawing.
// Each dialog object remembers, per title, the folder its last answer came from; the next opening with that
// title starts there (for the object's life) while the folder still exists.
class FileDialog
{
public:
    enum class Mode
    {
        OpenFile,
        SaveFile, // adds the filter's extension to a name that matches none of its patterns, and asks before
                  // replacing an existing file
        PickFolder
    };
    struct Request
    {
        Mode mode = Mode::OpenFile;
        std::string title;
        // Pairs of description and patterns separated by "|", patterns by ";":
        // "Orvik Engine scene (*.scene)|*.scene". Empty: every file.
        std::string filter;
        std::string folder; // where the listing starts the first time; ends in "/"
    };
    struct Result
    {
        bool ok = false;
        std::string path; // the chosen file, or folder ending in "/"
    };
    using Callback = std::function<void(const Result&)>;
    using Answerer = std::function<Result(const Request&)>;
    // Seconds on any steady scale.
    using Clock = std::function<double()>;
    struct Entry
    {
        std::string name;
        bool folder = false;
    };
    struct Rect
    {
        float minX = 0, minY = 0, maxX = 0, maxY = 0; // pixels
    };

    // Shows the dialog; the answer goes to `callback`, or waits for takeResult() when there is none.
    // With an answerer installed, it answers here and nothing is drawn.
    void open(Request request, Callback callback = {});
    bool isOpen() const { return shown; }
    // Draws the dialog while it is open; once per frame, outside any window.
    void update();
    // The answer of the last dialog without a callback, once.
    bool takeResult(Result& result);

    // Installs the answerer that replies to every dialog; an empty function removes it.
    static void setAnswerer(Answerer answerer);
    // Two clicks on the same entry at most this far apart open it; measured between the clicks, however long
    // the frames between them took.
    static constexpr double DOUBLE_CLICK_SECONDS = 0.5;
    // The time of the click the dialog is handling; by default the steady clock when the dialog sees it.
    void setClickClock(Clock clock);

    // The folder's sub-folders, then its files that match one of the patterns (all files when there are none),
    // each sorted case-insensitively, then bytewise; hidden entries (".name") are left out.
    static std::vector<Entry> listFolder(const std::string& folder, const std::vector<std::string>& patterns,
                                         bool withFiles);
    // Every pattern of a filter text, in order.
    static std::vector<std::string> filterPatterns(const std::string& filter);
    // The extension ("." and what follows) of the first pattern of the form "*.ext"; empty when there is none.
    static std::string defaultExtension(const std::vector<std::string>& patterns);
    // Why `folderName` cannot be created as a sub-folder name; empty when it can.
    static std::string folderNameProblem(const std::string& folderName);

    // Where a widget was drawn in the last frame ("OK", "Cancel", "Up", "New Folder", "##folder", "##name", an
    // entry's name; "Yes", "No" of the replace question; "##folderName", "Create", "Cancel##newFolder" of the
    // new-folder question).
    Rect itemRect(const std::string& label) const;
    // The error line the dialog shows: under the list, or in the new-folder question while it is asked.
    const std::string& errorText() const { return askingFolderName ? newFolderError : error; }

private:
    void finish(bool ok, const std::string& path);
    void navigate(const std::string& folder);
    void accept();
    void clickEntry(const Entry& entry, std::string& go, bool& acceptNow);
    void createFolder();
    void drawReplaceQuestion(std::string& replaced);
    void drawNewFolderQuestion();
    void remember(const std::string& label);

    Request request;
    Callback callback;
    bool shown = false;
    std::string folder;        // current folder, ending in "/"
    std::string folderField;   // the editable path line
    std::string name;          // the file name field, or the picked sub-folder
    std::string selected;      // the highlighted entry
    std::string error;         // one line under the list, empty when all is well
    std::string overwritePath; // non-empty while asking whether to replace it
    std::vector<Entry> entries;
    std::vector<std::string> patterns;
    bool askingFolderName = false; // the new-folder question is shown
    std::string newFolderName;
    std::string newFolderError;
    std::string lastClicked;  // the entry of the last single click, and when it came
    double lastClickTime = 0; // seconds of `clickClock`
    Clock clickClock;
    bool drawn = false;                             // the user answers this opening, not an answerer
    std::map<std::string, std::string> lastFolders; // by title
    bool hasResult = false;
    Result result;
    std::map<std::string, Rect> items;
};
}
