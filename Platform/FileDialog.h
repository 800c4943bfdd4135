#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Platform
{
// The editor's file and folder dialog: a modal ImGui window listing a folder, drawn by update() once per frame
// until the user answers. Tests install an answerer that replies at once, without drawing.
class FileDialog
{
public:
    enum class Mode
    {
        OpenFile,
        SaveFile, // asks before replacing an existing file
        PickFolder
    };
    struct Request
    {
        Mode mode = Mode::OpenFile;
        std::string title;
        // Pairs of description and patterns separated by "|", patterns by ";":
        // "Orvik Engine scene (*.scene)|*.scene". Empty: every file.
        std::string filter;
        std::string folder; // where the listing starts; ends in "/"
    };
    struct Result
    {
        bool ok = false;
        std::string path; // the chosen file, or folder ending in "/"
    };
    using Callback = std::function<void(const Result&)>;
    using Answerer = std::function<Result(const Request&)>;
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

    // The folder's sub-folders, then its files that match one of the patterns (all files when there are none),
    // each sorted case-insensitively, then bytewise; hidden entries (".name") are left out.
    static std::vector<Entry> listFolder(const std::string& folder, const std::vector<std::string>& patterns,
                                         bool withFiles);
    // Every pattern of a filter text, in order.
    static std::vector<std::string> filterPatterns(const std::string& filter);

    // Where a widget was drawn in the last frame ("OK", "Cancel", "Up", "Yes", "No", "##name", an entry's name).
    Rect itemRect(const std::string& label) const;

private:
    void finish(bool ok, const std::string& path);
    void navigate(const std::string& folder);
    void accept();
    void remember(const std::string& label);

    Request request;
    Callback callback;
    bool shown = false;
    std::string folder;             // current folder, ending in "/"
    std::string folderField;        // the editable path line
    std::string name;               // the file name field, or the picked sub-folder
    std::string error;              // one line under the list, empty when all is well
    std::string overwritePath;      // non-empty while asking whether to replace it
    std::vector<Entry> entries;
    std::vector<std::string> patterns;
    bool hasResult = false;
    Result result;
    std::map<std::string, Rect> items;
};
}
