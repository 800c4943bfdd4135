#pragma once

#include "Editor/Project/ProjectSelector.h"

#include <string>
#include <vector>

// The editor program from its command line: a project folder given as the first argument opens that project (its
// folders are made when missing); without one the project selector chooses the project, and leaving the selector
// ends the program. Then the editor's main window runs on the project until it quits.
class EditorProgram
{
public:
    // The arguments after the program's name; returns the process's exit status (-1 when SDL cannot start).
    int run(const std::vector<std::string>& arguments);

    // Where "Editor/", "BuiltinResources/" and the engine assembly lie; by default the program's own folder.
    std::string editorFolder = getExeDirectory();
    ProjectSelector selector;
};
