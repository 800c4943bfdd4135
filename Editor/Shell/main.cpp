// The editor program. `OrvikEditor PROJECT_FOLDER` opens that project; without an argument the project selector
// opens first.

#include "Editor/Shell/EditorProgram.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    EditorProgram program;
    return program.run(std::vector<std::string>(argv + 1, argv + argc));
}
