/*
 * Keeps a bounded list of coloured messages and draws it as a scrolling window. log() settles the
 * type and colour of a message as it arrives, so update() only has to draw. The scroll flag
 * carries a request from log() to the next frame that draws the list. Nothing is locked, so the
 * calls belong on one thread.
 */
#include "Editor/Shell/ConsoleWindow.h"

#include <imgui.h>

#include <algorithm>
#include <regex>
#include <utility>

ConsoleWindow::LogMessageType ConsoleWindow::classifyCompilerLine(const std::string& text)
{
    // A search stands for a whole-text match wrapped in ".*", with the dot matching line breaks too: the
    // compiler's output arrives in blocks of several lines.
    static const std::regex warning("warning[[:space:]]CS");
    static const std::regex error("error[[:space:]]CS");
    // Errors are looked for first, so a block that holds both a warning and an error counts as an
    // error.
    if (std::regex_search(text, error))
        return Error;
    if (std::regex_search(text, warning))
        return Warning;
    return CompilerOutput;
}

void ConsoleWindow::log(std::string text, LogMessageType type)
{
    if (text.empty())
        return;
    visible = true;
    if (type == CompilerOutput)
        type = classifyCompilerLine(text);

    ConsoleMessage message;
    message.text = std::move(text);
    message.type = type;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float* color = type == Warning ? yellow : type == Success ? green : type == Error ? red : white;
    std::copy(color, color + 4, message.color);

    messages.push_back(std::move(message));
    // A call adds one message, so removing one keeps the limit: the 1000th pushes out the oldest
    // and 999 remain.
    if (messages.size() > MaxMessages)
        messages.erase(messages.begin());
    scrollToBottom = true;
}

void ConsoleWindow::clear()
{
    messages.clear();
}

void ConsoleWindow::update()
{
    if (!visible)
        return;
    if (ImGui::Begin("Console", &visible, ImGuiWindowFlags_NoCollapse))
    {
        if (ImGui::Button("Clear"))
            clear();
        ImGui::SameLine();
        ImGui::Checkbox("Clear on play", &clearOnPlay);
        ImGui::Separator();
        ImGui::BeginChild("##ConsoleVS", ImVec2(0, 0), false);
        for (size_t i = 0; i < messages.size(); ++i)
        {
            const ConsoleMessage& message = messages[i];
            // The index keeps the ImGui ids distinct when texts repeat. Nothing after "##" is
            // displayed, so the text is drawn separately over the row.
            const std::string label = "##logValue_" + std::to_string(i);
            if (ImGui::Selectable(label.c_str(), int(i) == selectedRow))
                selectedRow = int(i);
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(message.color[0], message.color[1], message.color[2], message.color[3]));
            ImGui::TextUnformatted(message.text.c_str(), message.text.c_str() + message.text.size());
            ImGui::PopStyleColor();
        }
        ImGui::TextUnformatted("");
        if (scrollToBottom)
        {
            // Scrolls to the current cursor position, so it must follow the loop and the empty
            // last line. Clearing the flag lets the user scroll back until the next message.
            ImGui::SetScrollHereY(0.5f);
            scrollToBottom = false;
        }
        ImGui::EndChild();
    }
    ImGui::End();
}
