#pragma once

#include "Editor/Shell/EditorSettings.h"

#include <cstddef>
#include <string>
#include <vector>

// The inspector's memory of which rows were open, per panel name, as kept in "Editor.settings" (the record's
// `propertyEditors`). The file is read once, on first use, and written only when a panel's states change, so a
// selection change costs no file access. An unreadable file counts as empty, with one console message. The
// memory is bounded: past `MaxPanels` names the least recently saved panel is forgotten, and past
// `MaxStatesPerPanel` paths a panel forgets the rows it showed longest ago.
class InspectorTreeStates
{
public:
    static constexpr size_t MaxPanels = 64;
    static constexpr size_t MaxStatesPerPanel = 512;

    // `path` names the settings file; nothing is read yet.
    explicit InspectorTreeStates(std::string path);

    // The saved states of the panel name, or null; reads the file on first use.
    const PropertyEditorData* find(const std::string& panelName);
    // Saves the states of the rows a panel shows now, in row order: each moves to the end of the panel's
    // entry, replacing an older state of its path; states of rows not shown now stay in front, unchanged. The
    // entry moves to the end of the list. The file is written when some state, or the set of entries, changed.
    void save(const std::string& panelName, const std::vector<PropertyState>& shown);

    const std::string& getPath() const { return path; }
    // Every panel's entry, the most recently saved last.
    const std::vector<PropertyEditorData>& getPanels();
    // How often the file was read and written; the tests and the benchmark count them.
    int getReadCount() const { return readCount; }
    int getWriteCount() const { return writeCount; }

private:
    void readOnce();

    std::string path;
    bool read = false;
    std::vector<PropertyEditorData> panels;
    int readCount = 0;
    int writeCount = 0;
};
