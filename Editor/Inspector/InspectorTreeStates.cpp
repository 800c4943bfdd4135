/*
 * Merges each panel's open rows into a list held in memory and keeps the settings file in step
 * with it. `find`, `getPanels` and `save` go through `readOnce` first, so the file is loaded by
 * whichever is called first and the later calls work on `panels`. `save` takes the panel's entry
 * out, merges the shown rows, puts the entry back at the end and writes the file if something
 * differs.
 */
#include "Editor/Inspector/InspectorTreeStates.h"

#include "Editor/Shell/ConsoleWindow.h"

#include <algorithm>
#include <utility>

extern ConsoleWindow* consoleWindow;

namespace
{
// Order counts as well as content, and lists of different length are unequal.
bool sameStates(const std::vector<PropertyState>& a, const std::vector<PropertyState>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PropertyState& x, const PropertyState& y)
                      { return x.expanded == y.expanded && x.path == y.path; });
}
}

InspectorTreeStates::InspectorTreeStates(std::string path) : path(std::move(path)) {}

void InspectorTreeStates::readOnce()
{
    if (read)
        return;
    // Set before the load, so an unreadable file is not tried again and the warning appears once.
    read = true;
    ++readCount;
    EditorSettings settings;
    if (!settings.load(path))
    {
        if (consoleWindow)
            consoleWindow->log("Inspector: \"" + path +
                                   "\" cannot be read; the panels open with their rows as they are built.",
                               ConsoleWindow::Warning);
        return;
    }
    panels = std::move(settings.propertyEditors);
}

// The pointer leads into `panels` and holds until the next `save`, which erases and appends
// entries.
const PropertyEditorData* InspectorTreeStates::find(const std::string& panelName)
{
    readOnce();
    for (const PropertyEditorData& panel : panels)
        if (panel.name == panelName)
            return &panel;
    return nullptr;
}

const std::vector<PropertyEditorData>& InspectorTreeStates::getPanels()
{
    readOnce();
    return panels;
}

void InspectorTreeStates::save(const std::string& panelName, const std::vector<PropertyState>& shown)
{
    readOnce();
    PropertyEditorData entry;
    entry.name = panelName;
    bool existed = false;
    bool moved = false;
    for (auto it = panels.begin(); it != panels.end(); ++it)
        if (it->name == panelName)
        {
            entry.states = std::move(it->states);
            // Asked before the erase, which invalidates `it`. With panels A, B, C, saving A counts
            // as a move and saving C does not.
            moved = it + 1 != panels.end();
            panels.erase(it);
            existed = true;
            break;
        }
    const std::vector<PropertyState> before = entry.states;
    for (const PropertyState& state : shown)
    {
        // Re-appending in row order leaves an unchanged panel's list as it was: with a, b, c saved
        // and b, c shown, the steps give a, c, b and then a, b, c, so nothing is written.
        auto old = std::find_if(entry.states.begin(), entry.states.end(),
                                [&](const PropertyState& saved) { return saved.path == state.path; });
        if (old != entry.states.end())
            entry.states.erase(old);
        entry.states.push_back(state);
    }
    // The oldest rows are at the front: of 515 states the first 3 go.
    if (entry.states.size() > MaxStatesPerPanel)
        entry.states.erase(entry.states.begin(), entry.states.end() - MaxStatesPerPanel);
    // The file keeps the list's order, the most recently saved last, also when a panel only moves.
    const bool changed = !existed || moved || !sameStates(before, entry.states);
    panels.push_back(std::move(entry));
    if (panels.size() > MaxPanels)
        panels.erase(panels.begin(), panels.end() - MaxPanels);
    if (!changed)
        return;
    // Every other setting goes back as the file has it.
    EditorSettings settings;
    settings.load(path);
    settings.propertyEditors = panels;
    ++writeCount;
    settings.save(path);
}
