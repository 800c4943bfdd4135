/*
 * Checks the files that SolutionGenerator writes into a project folder: the solution, the C#
 * project file, a first Main.cs and a copy of the engine assembly. SolutionFolder gives a test its
 * own temporary folder and counts the compile callbacks, while expectedSolution and
 * expectedProject supply the whole texts to compare with. A project identifier is new with every
 * writing of the project file, so the tests read it back from a generated file and put it into the
 * expected text. The tests on reopening and rescanning call the generator repeatedly on one
 * folder, so the order of their calls matters.
 */
#include "Editor/Project/SolutionGenerator.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Puts `lineEnd` between the lines but not after the last one, so "a" and "b" with CRLF give a,
// CRLF, b. The expected files therefore end without a line break, and an empty list gives an empty
// text.
std::string joined(const std::vector<std::string>& lines, const std::string& lineEnd)
{
    std::string text;
    for (std::size_t line = 0; line < lines.size(); ++line)
        text += (line ? lineEnd : "") + lines[line];
    return text;
}

// The solution file as the tools read it, written out line by line.
std::string expectedSolution(const std::string& name, const std::string& guid)
{
    // The braced identifier goes into the project entry and the four configuration lines, so a
    // solution that disagrees with itself fails the comparison. The name is put in unescaped,
    // because this format is not XML.
    const std::string id = "{" + guid + "}";
    return joined({"Microsoft Visual Studio Solution File, Format Version 12.00",
                   "# Visual Studio 15",
                   "VisualStudioVersion = 15.0.27703.2042",
                   "MinimumVisualStudioVersion = 10.0.40219.1",
                   "Project(\"{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}\") = \"" + name + "\", \"" + name +
                       ".csproj\", \"" + id + "\"",
                   "EndProject",
                   "Global",
                   "GlobalSection(SolutionConfigurationPlatforms) = preSolution",
                   "Debug | Any CPU = Debug | Any CPU",
                   "Release | Any CPU = Release | Any CPU",
                   "EndGlobalSection",
                   "GlobalSection(ProjectConfigurationPlatforms) = postSolution",
                   id + ".Debug | Any CPU.ActiveCfg = Debug | Any CPU",
                   id + ".Debug | Any CPU.Build.0 = Debug | Any CPU",
                   id + ".Release | Any CPU.ActiveCfg = Release | Any CPU",
                   id + ".Release | Any CPU.Build.0 = Release | Any CPU",
                   "EndGlobalSection",
                   "GlobalSection(SolutionProperties) = preSolution",
                   "HideSolutionNode = FALSE",
                   "EndGlobalSection",
                   "GlobalSection(ExtensibilityGlobals) = postSolution",
                   "SolutionGuid = {1598A3D9-ED1B-4C73-AB0B-1D688AE3D601}",
                   "EndGlobalSection",
                   "EndGlobal"},
                  "\r\n");
}

// The C# project file; `xmlName` as it stands in the XML, `compileLines` the text of the source item group.
std::string expectedProject(const std::string& xmlName, const std::string& guid, const std::string& compileLines)
{
    // `compileLines` is glued straight onto the closing tag of its group, so each entry in it has
    // to bring its own CRLF. With an empty text the opening and the closing tag stand on
    // consecutive lines.
    return joined(
        {"<?xml version = \"1.0\" encoding = \"utf-8\" ?>",
         "<Project ToolsVersion = \"15.0\" xmlns = \"http://schemas.microsoft.com/developer/msbuild/2003\">",
         "<Import Project = \"$(MSBuildExtensionsPath)$(MSBuildToolsVersion)Microsoft.Common.props\" Condition = "
         "\"Exists('$(MSBuildExtensionsPath)$(MSBuildToolsVersion)Microsoft.Common.props')\" />",
         "<PropertyGroup>",
         "<Configuration Condition = \" '$(Configuration)' == '' \">Debug</Configuration>",
         "<Platform Condition = \" '$(Platform)' == '' \">AnyCPU</Platform>",
         "<ProjectGuid>{" + guid + "}</ProjectGuid>",
         "<OutputType>Library</OutputType>",
         "<AppDesignerFolder>Properties</AppDesignerFolder>",
         "<RootNamespace>" + xmlName + "</RootNamespace>",
         "<AssemblyName>" + xmlName + "</AssemblyName>",
         "<TargetFrameworkVersion>v4.5</TargetFrameworkVersion>",
         "<FileAlignment>512</FileAlignment>",
         "</PropertyGroup>",
         "<PropertyGroup Condition = \" '$(Configuration)|$(Platform)' == 'Debug|AnyCPU' \">",
         "<DebugSymbols>true</DebugSymbols>",
         "<DebugType>full</DebugType>",
         "<Optimize>false</Optimize>",
         "<OutputPath>bin\\Debug\\</OutputPath>",
         "<DefineConstants>DEBUG; TRACE</DefineConstants>",
         "<ErrorReport>prompt</ErrorReport>",
         "<WarningLevel>4</WarningLevel>",
         "</PropertyGroup>",
         "<PropertyGroup Condition = \" '$(Configuration)|$(Platform)' == 'Release|AnyCPU'\">",
         "<DebugType>pdbonly</DebugType>",
         "<Optimize>true</Optimize>",
         "<OutputPath>bin\\Release\\</OutputPath>",
         "<DefineConstants>TRACE</DefineConstants>",
         "<ErrorReport>prompt</ErrorReport>",
         "<WarningLevel>4</WarningLevel>",
         "</PropertyGroup>",
         "<ItemGroup>",
         "<Reference Include = \"OrvikEngine\">",
         "<HintPath>..\\OrvikEngine.dll</HintPath>",
         "</Reference>",
         "<Reference Include = \"System\" />",
         "<Reference Include = \"System.Core\" />",
         "<Reference Include = \"System.Xml.Linq\" />",
         "<Reference Include = \"System.Data.DataSetExtensions\" />",
         "<Reference Include = \"Microsoft.CSharp\" />",
         "<Reference Include = \"System.Data\" />",
         "<Reference Include = \"System.Net.Http\" />",
         "<Reference Include = \"System.Xml\" />",
         "</ItemGroup>",
         "<ItemGroup>",
         compileLines + "</ItemGroup>",
         "<Import Project = \"$(MSBuildToolsPath)\\Microsoft.CSharp.targets\" />",
         "</Project>"},
        "\r\n");
}

// Line ends are a bare "\n" here, unlike the CRLF of the other two texts, and none follows the
// last brace. That makes 50 characters, the size the template test expects of mainTemplate.
const char* const EXPECTED_MAIN = "using System;\n\nnamespace App\n{\n\tclass Main\n\t{\n\t}\n}";

// `before` and `after` become parts of a regular expression, so a caller has to escape braces in
// them. Only lowercase hex digits match, and the first hit wins. Without a hit the returned words
// land in the expected text, where the failed comparison shows them.
std::string guidIn(const std::string& text, const std::string& before, const std::string& after)
{
    const std::regex pattern(before + "([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})" + after);
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string("no identifier");
}

// The braces lie outside the captured group, so the result comes without them, as expectedSolution
// and expectedProject want it.
std::string projectGuid(const std::string& project)
{
    return guidIn(project, "<ProjectGuid>\\{", "\\}</ProjectGuid>");
}

// A project folder with its "Project/" folder and an engine assembly to copy.
struct SolutionFolder
{
    // The members are set up before this body runs, so `folder` already exists when its subfolder
    // is made. A short text is enough for the assembly, since the tests only compare the copy with
    // it.
    SolutionFolder()
    {
        mkdir(folder.filePath("Project").c_str(), 0755);
        folder.writeFile("Program/OrvikEngine.dll", "engine assembly v1");
    }
    // The slash at the end has to stay: a test appends a file name directly to this path.
    std::string dir() const { return folder.filePath("Project/"); }
    std::string read(const std::string& name) const { return folder.readFile("Project/" + name); }
    // A generator as the editor makes one, counting the compiles it asks for.
    void generate(const std::string& name, const std::vector<std::string>& sources)
    {
        // A new generator for each call keeps nothing from the call before in its members, just as
        // when a project is opened again. The callback captures `this`, and the generator that
        // holds it ends with this method.
        SolutionGenerator generator;
        generator.engineAssemblyPath = folder.filePath("Program/OrvikEngine.dll");
        generator.onProjectFileWritten = [this]() { ++compiles; };
        generator.generate(dir(), name, sources);
    }
    TempFolder folder{"orvik-solution"};
    // Runs on over all calls of generate on this folder, so the tests compare a total and not the
    // count of the latest call.
    int compiles = 0;
};
}

TEST(SolutionGenerator, TheTemplatesHaveTheirExactLengths)
{
    const SolutionGenerator generator;
    // The sizes are those of the unfilled templates in bytes, so any edit to one of them, even a
    // single blank, has to change its number here as well.
    EXPECT_EQ(generator.slnTemplate.size(), 944u);
    EXPECT_EQ(generator.csprojTemplate.size(), 1989u);
    EXPECT_EQ(generator.mainTemplate.size(), 50u);
}

TEST(SolutionGenerator, ANewProjectGetsTheExactSolutionProjectAndMainTexts)
{
    SolutionFolder project;
    project.generate("Game", {});

    EXPECT_EQ(project.read("Main.cs"), EXPECTED_MAIN);
    const std::string solution = project.read("Game.sln");
    const std::string csproj = project.read("Game.csproj");
    const std::string guid = projectGuid(csproj);
    // Both texts are built with the identifier from the C# project file, so a solution that
    // carried a different one would fail here.
    EXPECT_EQ(solution, expectedSolution("Game", guid));
    EXPECT_EQ(csproj, expectedProject("Game", guid, ""));
    EXPECT_EQ(project.read("OrvikEngine.dll"), "engine assembly v1");
    EXPECT_EQ(project.compiles, 1) << "a new C# project file asks for a compile";
}

TEST(SolutionGenerator, OpeningAgainKeepsTheTextFilesAndCopiesTheAssemblyAgain)
{
    SolutionFolder project;
    project.generate("Game", {});
    // A changed Main.cs shows whether the second call writes over it. The assembly is changed
    // below for the opposite reason: its copy has to follow the engine.
    project.folder.writeFile("Project/Main.cs", "// the user's own code");
    const std::string solution = project.read("Game.sln");
    const std::string csproj = project.read("Game.csproj");
    project.folder.writeFile("Program/OrvikEngine.dll", "engine assembly v2");

    project.generate("Game", {});
    EXPECT_EQ(project.read("Main.cs"), "// the user's own code");
    EXPECT_EQ(project.read("Game.sln"), solution);
    EXPECT_EQ(project.read("Game.csproj"), csproj);
    EXPECT_EQ(project.read("OrvikEngine.dll"), "engine assembly v2");
    // Still the one compile of the first call: the project file was left alone, and a new assembly
    // does not ask for a compile by itself.
    EXPECT_EQ(project.compiles, 1);
}

TEST(SolutionGenerator, ScriptsFoundByARescanAreListedOnceAndCompiledOnce)
{
    SolutionFolder project;
    project.generate("Game", {});
    const std::string solution = project.read("Game.sln");
    const std::string firstGuid = projectGuid(project.read("Game.csproj"));

    // "Level.scene" is dropped, and the slash inside "Scripts/Player.cs" becomes two backslashes
    // in the include. The expected literal further down shows four, because C++ escapes each one.
    const std::vector<std::string> scripts = SolutionGenerator::sourceIncludes({"Scripts/Player.cs", "Level.scene"});
    project.generate("Game", scripts);
    const std::string csproj = project.read("Game.csproj");
    // Read again because the rewrite put in a new identifier; an expected text built with
    // `firstGuid` would not match.
    const std::string guid = projectGuid(csproj);
    EXPECT_EQ(csproj, expectedProject("Game", guid, "<Compile Include=\"..\\Assets\\Scripts\\\\Player.cs\" />\r\n"));
    EXPECT_NE(guid, firstGuid) << "a rewrite carries a new identifier";
    EXPECT_EQ(project.read("Game.sln"), solution) << "the solution keeps its first identifier";
    EXPECT_EQ(project.compiles, 2);

    // The same scripts again: nothing changes and nothing compiles.
    project.generate("Game", scripts);
    EXPECT_EQ(project.read("Game.csproj"), csproj);
    EXPECT_EQ(project.compiles, 2);

    // The last script deleted: an empty list never rewrites the file.
    project.generate("Game", {});
    EXPECT_EQ(project.read("Game.csproj"), csproj);
}

TEST(SolutionGenerator, ARenamedScriptOfTheSameLengthRewritesTheProjectFile)
{
    SolutionFolder project;
    project.generate("Game", SolutionGenerator::sourceIncludes({"A.cs"}));
    // "A.cs" and "B.cs" give project files of equal length, so a check by size alone would miss
    // the change and the second compile.
    project.generate("Game", SolutionGenerator::sourceIncludes({"B.cs"}));
    const std::string csproj = project.read("Game.csproj");
    EXPECT_EQ(csproj, expectedProject("Game", projectGuid(csproj), "<Compile Include=\"..\\Assets\\B.cs\" />\r\n"));
    EXPECT_EQ(project.compiles, 2);
}

TEST(SolutionGenerator, NamesAndPathsWithBlanksAndMarkupAreWrittenSafely)
{
    SolutionFolder project;
    // Markup characters are escaped only inside the XML; the file names and the solution carry the
    // name as given. The letters outside ASCII in the second path pass through unchanged.
    project.generate("R&D <Game> 2", SolutionGenerator::sourceIncludes({"My \"Scripts\"/A&B's.cs", "Größe.cs"}));

    const std::string csproj = project.read("R&D <Game> 2.csproj");
    EXPECT_EQ(csproj, expectedProject("R&amp;D &lt;Game&gt; 2", projectGuid(csproj),
                                      "<Compile Include=\"..\\Assets\\My &quot;Scripts&quot;\\\\A&amp;B&apos;s.cs\" />\r\n"
                                      "<Compile Include=\"..\\Assets\\Größe.cs\" />\r\n"));
    const std::string solution = project.read("R&D <Game> 2.sln");
    // The first braced identifier in a solution, in front of the project's name, is also followed
    // by a brace and a quote. Its capitals do not match the lowercase pattern, so the search goes
    // on to the project's own identifier.
    EXPECT_EQ(solution, expectedSolution("R&D <Game> 2", guidIn(solution, "\\{", "\\}\"")));

    SolutionFolder spaced;
    spaced.generate("My Game", {});
    const std::string spacedProject = spaced.read("My Game.csproj");
    EXPECT_EQ(spacedProject, expectedProject("My Game", projectGuid(spacedProject), ""));
}

TEST(SolutionGenerator, APlaceholderInTheNameIsNotFilledIn)
{
    SolutionFolder project;
    // If the name were filled in first and the identifier after it, the identifier would also land
    // in the root namespace and the assembly name. The expected text keeps %GUID% in both.
    project.generate("%GUID%", {});
    const std::string csproj = project.read("%GUID%.csproj");
    EXPECT_EQ(csproj, expectedProject("%GUID%", projectGuid(csproj), ""));
}

TEST(SolutionGenerator, OnlyCSharpFilesBecomeIncludes)
{
    // The ending is compared without regard to case, so "Player.CS" stays and keeps its capitals,
    // while ".csv" and ".cs.bak" drop out. Only slashes inside the given path are doubled, not the
    // separator after Assets, and the order of the input is kept.
    const std::vector<std::string> includes = SolutionGenerator::sourceIncludes(
        {"Scripts/Player.cs", "Player.CS", "Data/table.csv", "Readme.txt", "Old/Enemy.cs.bak", "a/b/c/Deep.cs"});
    const std::vector<std::string> expected = {"..\\Assets\\Scripts\\\\Player.cs", "..\\Assets\\Player.CS",
                                               "..\\Assets\\a\\\\b\\\\c\\\\Deep.cs"};
    EXPECT_EQ(includes, expected);
    EXPECT_TRUE(SolutionGenerator::sourceIncludes({}).empty());
}

TEST(SolutionGenerator, WithoutAnEngineAssemblyNoEmptyCopyIsLeft)
{
    SolutionFolder project;
    // Set up by hand, because SolutionFolder::generate points at the assembly that exists. No
    // callback is set either, so the run also covers a generator without a listener.
    SolutionGenerator generator;
    generator.engineAssemblyPath = project.folder.filePath("Program/Missing.dll");
    generator.generate(project.dir(), "Game", {});
    struct stat status;
    // stat succeeds on an empty file too, so a copy that was opened but never filled would be
    // caught.
    EXPECT_NE(stat((project.dir() + "OrvikEngine.dll").c_str(), &status), 0);
    EXPECT_EQ(project.read("Main.cs"), EXPECTED_MAIN);
}

TEST(SolutionGenerator, EveryIdentifierIsNew)
{
    const std::string first = SolutionGenerator::newProjectGuid();
    // regex_match has to cover the whole string, so surrounding braces or capital digits would
    // fail. It is the same form that guidIn searches for.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << first;
    EXPECT_NE(first, SolutionGenerator::newProjectGuid());
}

TEST(SolutionGenerator, ANameThatIsNoPlainNameWritesNothingAnywhere)
{
    // Seen from Project/, "../../Escaped" leads out of the temporary folder and "Sub/Game" into a
    // folder below. The rest are the parent folder, no name at all and a name broken over two
    // lines.
    for (const std::string& name : {std::string("../../Escaped"), std::string("Sub/Game"), std::string(".."),
                                    std::string(""), std::string("Line\nBreak")})
    {
        SCOPED_TRACE(name);
        // A fresh folder for each name, so that files left by one name cannot disturb the check of
        // the next.
        SolutionFolder project;
        SolutionGenerator generator;
        generator.engineAssemblyPath = project.folder.filePath("Program/OrvikEngine.dll");
        int compiles = 0;
        generator.onProjectFileWritten = [&] { ++compiles; };
        EXPECT_FALSE(generator.generate(project.dir(), name, SolutionGenerator::sourceIncludes({"A.cs"})));
        EXPECT_EQ(0, compiles);
        // Nothing in the solution's folder, nor beside the project folder, nor above it.
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(project.folder.path()))
            written.push_back(entry.path().string());
        // Directory iteration has no fixed order. Sorted, "Program" comes before "Project", as g
        // comes before j, which is the order of the expected list.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{project.folder.filePath("Program"),
                                                     project.folder.filePath("Program/OrvikEngine.dll"),
                                                     project.folder.filePath("Project")}));
        // Two levels up from Project/ is one level above the temporary folder, where the recursive
        // listing does not look. With the error code a failed lookup does not throw.
        std::error_code error;
        EXPECT_FALSE(std::filesystem::exists(project.folder.filePath("../Escaped.sln"), error));
    }
}
