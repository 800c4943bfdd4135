#pragma once

#include <string>
#include <vector>

// One coloured line of the console.
struct ConsoleMessage
{
    std::string text;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // red, green, blue, alpha, each 0 to 1
    int type = 0;                              // the final ConsoleWindow::LogMessageType
};

// The editor's message log, the dockable window "Console". Texts are shown exactly as given, never as formats.
class ConsoleWindow
{
public:
    using LogMessageType = int;
    static constexpr LogMessageType Information = 0;
    static constexpr LogMessageType Warning = 1;
    static constexpr LogMessageType Success = 2;
    static constexpr LogMessageType Error = 3;
    // One output line of the C# compiler or the player; becomes a warning or an error by the compiler's markers.
    static constexpr LogMessageType CompilerOutput = 4;
    static constexpr size_t MaxMessages = 999;

    // Appends a message and opens the console; an empty text is dropped.
    void log(std::string text, LogMessageType type);
    void clear();
    // Draws the window; once per frame.
    void update();

    // The kind a compiler line is stored as: 3 with "error" + one white space + "CS", else 1 with "warning" + one
    // white space + "CS", else 4. Case-sensitive.
    static LogMessageType classifyCompilerLine(const std::string& text);

    bool clearOnPlay = true;
    bool visible = true; // the window's open flag
    int selectedRow = 0;
    std::vector<ConsoleMessage> messages; // oldest first, at most MaxMessages
    bool scrollToBottom = false;
};
