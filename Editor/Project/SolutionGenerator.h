#pragma once

#include <functional>
#include <string>
#include <vector>

// Keeps a C# solution in a project's "Project/" folder so that the user can edit the game's scripts in an IDE:
// "<name>.sln", "<name>.csproj", "Main.cs" and a copy of the engine assembly "OrvikEngine.dll" that the C# project
// references. One generator serves one generation.
class SolutionGenerator
{
public:
    SolutionGenerator();

    // dir: the project folder followed by "Project/". sources: the C# project's include values (see
    // sourceIncludes), possibly empty. The engine assembly is copied every time; "Main.cs" and the solution are
    // written only when missing; the C# project is written when missing, or with a non-empty list when its
    // entries changed, and then `onProjectFileWritten` runs. Files that cannot be written are left as they were.
    // A name that is no plain project name (isPlainProjectName) would name files elsewhere: false, nothing written.
    bool generate(const std::string& dir, const std::string& name, const std::vector<std::string>& sources);

    // The include values of the C# scripts among the asset paths (relative to "Assets/", "/" separators), in
    // their order: "Scripts/Player.cs" gives "..\Assets\Scripts\\Player.cs".
    static std::vector<std::string> sourceIncludes(const std::vector<std::string>& assetPaths);
    // A new random identifier: 36 lower-case characters, 8-4-4-4-12.
    static std::string newProjectGuid();

    // The templates, lines joined by "\n", with the placeholders "%ProjectName%", "%GUID%" and "%SourceFiles%".
    std::string slnTemplate;
    std::string csprojTemplate;
    std::string mainTemplate;

    // The assembly copied into dir; by default the one beside the program.
    std::string engineAssemblyPath;
    // Compiles the scripts after the C# project changed; empty before the script host exists.
    std::function<void()> onProjectFileWritten;
};
