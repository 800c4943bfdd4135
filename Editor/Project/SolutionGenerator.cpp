/*
 * Fills text templates with a project name, a random identifier and a list of script entries, and
 * writes the results as a Visual Studio solution, a C# project and a first source file. generate()
 * checks the name, copies the engine assembly and then decides file by file: the solution and
 * "Main.cs" are written only when absent, while an existing project file is first compared with
 * what would be written now. The solution and project texts pass through fill, then the conversion
 * to UTF-8, then withCrLf. sourceIncludes turns asset paths into the include values that generate
 * takes as its sources.
 */
#include "Editor/Project/SolutionGenerator.h"

#include "Editor/Project/ProjectSelector.h"

#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/ProgramPaths.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <utility>

namespace
{
// The name is also the file name of the referenced .csproj, so it must agree with the project path
// that generate builds. The identifier ties the configuration lines to the project entry.
const char* const SLN_TEMPLATE = R"TEXT(Microsoft Visual Studio Solution File, Format Version 12.00
# Visual Studio 15
VisualStudioVersion = 15.0.27703.2042
MinimumVisualStudioVersion = 10.0.40219.1
Project("{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}") = "%ProjectName%", "%ProjectName%.csproj", "{%GUID%}"
EndProject
Global
GlobalSection(SolutionConfigurationPlatforms) = preSolution
Debug | Any CPU = Debug | Any CPU
Release | Any CPU = Release | Any CPU
EndGlobalSection
GlobalSection(ProjectConfigurationPlatforms) = postSolution
{%GUID%}.Debug | Any CPU.ActiveCfg = Debug | Any CPU
{%GUID%}.Debug | Any CPU.Build.0 = Debug | Any CPU
{%GUID%}.Release | Any CPU.ActiveCfg = Release | Any CPU
{%GUID%}.Release | Any CPU.Build.0 = Release | Any CPU
EndGlobalSection
GlobalSection(SolutionProperties) = preSolution
HideSolutionNode = FALSE
EndGlobalSection
GlobalSection(ExtensibilityGlobals) = postSolution
SolutionGuid = {1598A3D9-ED1B-4C73-AB0B-1D688AE3D601}
EndGlobalSection
EndGlobal)TEXT";

// "%SourceFiles%" stands directly before its closing tag because every entry put there brings its
// own line end; an empty list leaves an empty ItemGroup.
const char* const CSPROJ_TEMPLATE = R"TEXT(<?xml version = "1.0" encoding = "utf-8" ?>
<Project ToolsVersion = "15.0" xmlns = "http://schemas.microsoft.com/developer/msbuild/2003">
<Import Project = "$(MSBuildExtensionsPath)$(MSBuildToolsVersion)Microsoft.Common.props" Condition = "Exists('$(MSBuildExtensionsPath)$(MSBuildToolsVersion)Microsoft.Common.props')" />
<PropertyGroup>
<Configuration Condition = " '$(Configuration)' == '' ">Debug</Configuration>
<Platform Condition = " '$(Platform)' == '' ">AnyCPU</Platform>
<ProjectGuid>{%GUID%}</ProjectGuid>
<OutputType>Library</OutputType>
<AppDesignerFolder>Properties</AppDesignerFolder>
<RootNamespace>%ProjectName%</RootNamespace>
<AssemblyName>%ProjectName%</AssemblyName>
<TargetFrameworkVersion>v4.5</TargetFrameworkVersion>
<FileAlignment>512</FileAlignment>
</PropertyGroup>
<PropertyGroup Condition = " '$(Configuration)|$(Platform)' == 'Debug|AnyCPU' ">
<DebugSymbols>true</DebugSymbols>
<DebugType>full</DebugType>
<Optimize>false</Optimize>
<OutputPath>bin\Debug\</OutputPath>
<DefineConstants>DEBUG; TRACE</DefineConstants>
<ErrorReport>prompt</ErrorReport>
<WarningLevel>4</WarningLevel>
</PropertyGroup>
<PropertyGroup Condition = " '$(Configuration)|$(Platform)' == 'Release|AnyCPU'">
<DebugType>pdbonly</DebugType>
<Optimize>true</Optimize>
<OutputPath>bin\Release\</OutputPath>
<DefineConstants>TRACE</DefineConstants>
<ErrorReport>prompt</ErrorReport>
<WarningLevel>4</WarningLevel>
</PropertyGroup>
<ItemGroup>
<Reference Include = "OrvikEngine">
<HintPath>..\OrvikEngine.dll</HintPath>
</Reference>
<Reference Include = "System" />
<Reference Include = "System.Core" />
<Reference Include = "System.Xml.Linq" />
<Reference Include = "System.Data.DataSetExtensions" />
<Reference Include = "Microsoft.CSharp" />
<Reference Include = "System.Data" />
<Reference Include = "System.Net.Http" />
<Reference Include = "System.Xml" />
</ItemGroup>
<ItemGroup>
%SourceFiles%</ItemGroup>
<Import Project = "$(MSBuildToolsPath)\Microsoft.CSharp.targets" />
</Project>)TEXT";

const char* const MAIN_TEMPLATE = "using System;\n\nnamespace App\n{\n\tclass Main\n\t{\n\t}\n}";

// Replaces the placeholders in one left-to-right pass, so a value that holds a placeholder stays as it is.
std::string fill(const std::string& text, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string out;
    std::size_t position = 0;
    while (position < text.size())
    {
        bool replaced = false;
        // The first match in list order wins, so a placeholder that begins with another one would
        // have to come before it. No placeholder may be empty: it would match everywhere without
        // moving the position on.
        for (const auto& [placeholder, value] : values)
        {
            if (text.compare(position, placeholder.size(), placeholder) == 0)
            {
                out += value;
                position += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[position++];
    }
    return out;
}

// Names and paths may hold any character; in the XML project file they must not end an attribute or a tag.
std::string xmlEscaped(const std::string& text)
{
    std::string out;
    // Each input character is looked at once, so the "&" of an entity just written is not escaped
    // again: "A&B" becomes "A&amp;B".
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The solution's tools expect Windows line ends.
std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    // Expects bare "\n" line ends; a "\r\n" in the input would come out as "\r\r\n".
    for (char c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The identifier in an existing project file's ProjectGuid element; empty when there is none.
std::string storedProjectGuid(const std::string& projectText)
{
    const std::string open = "<ProjectGuid>{";
    const std::size_t start = projectText.find(open);
    if (start == std::string::npos)
        return {};
    // Searching from `start` keeps an earlier closing tag from being paired with this element. In
    // "<ProjectGuid>{ab}</ProjectGuid>" start is 0 and end is 16; the opening text is 14 long, so
    // 2 characters from position 14 are taken.
    const std::size_t end = projectText.find("}</ProjectGuid>", start);
    if (end == std::string::npos)
        return {};
    return projectText.substr(start + open.size(), end - start - open.size());
}
}

// The templates and the assembly path are plain members holding defaults, so they can be replaced
// before generate runs. The file name is appended without a separator, so the program folder has
// to end in one.
SolutionGenerator::SolutionGenerator()
    : slnTemplate(SLN_TEMPLATE), csprojTemplate(CSPROJ_TEMPLATE), mainTemplate(MAIN_TEMPLATE),
      engineAssemblyPath(Platform::programFolder() + "OrvikEngine.dll")
{
}

// False means only that the name was refused; a failed copy or write still gives true.
bool SolutionGenerator::generate(const std::string& dir, const std::string& name,
                                 const std::vector<std::string>& sources)
{
    // Must come before any file access, since the name becomes part of the paths below.
    if (!isPlainProjectName(name))
        return false;
    FileSystemHelpers::copyFile(engineAssemblyPath, dir + "OrvikEngine.dll");

    std::string sourceText;
    // The paths go into an XML attribute and are escaped here; fill inserts the finished text as
    // it is.
    for (const std::string& source : sources)
        sourceText += "<Compile Include=\"" + xmlEscaped(source) + "\" />\n";
    // The identifier is a parameter so that the same rendering serves both the comparison with the
    // existing file and the final write. Conversion to UTF-8 comes after filling and so covers the
    // name and the paths too.
    const auto projectText = [&](const std::string& guid) {
        return CodePageHelpers::acpToUtf8(fill(csprojTemplate, {{"%ProjectName%", xmlEscaped(name)},
                                                                 {"%GUID%", guid},
                                                                 {"%SourceFiles%", sourceText}}));
    };
    // One identifier for the whole call, so a solution and a project written together agree.
    const std::string guid = newProjectGuid();

    const std::string mainPath = dir + "Main.cs";
    if (!FileSystemHelpers::fileExists(mainPath))
        FileSystemHelpers::writeTextFile(mainPath, CodePageHelpers::acpToUtf8(mainTemplate));

    const std::string slnPath = dir + name + ".sln";
    if (!FileSystemHelpers::fileExists(slnPath))
    {
        // The name goes in unescaped here, because a solution file is not XML.
        const std::string slnText = fill(slnTemplate, {{"%ProjectName%", name}, {"%GUID%", guid}});
        FileSystemHelpers::writeTextFile(slnPath, withCrLf(CodePageHelpers::acpToUtf8(slnText)));
    }

    const std::string projectPath = dir + name + ".csproj";
    if (FileSystemHelpers::fileExists(projectPath))
    {
        // Without sources an existing project file is kept, whatever entries it lists.
        if (sources.empty())
            return true;
        // The identifier is new at every generation; the file is unchanged when only that would differ.
        const std::string stored = FileSystemHelpers::readTextFile(projectPath);
        // Rendering with the file's own identifier leaves only real differences. The text compared
        // has bare "\n" line ends and one more after the last line, so readTextFile must deliver
        // that form for the two to be equal.
        if (stored == projectText(storedProjectGuid(stored)) + "\n")
            return true;
    }
    // The callback runs only after a write that reported success, and only when one is set;
    // calling an empty std::function would throw.
    if (FileSystemHelpers::writeTextFile(projectPath, withCrLf(projectText(guid))) && onProjectFileWritten)
        onProjectFileWritten();
    return true;
}

std::vector<std::string> SolutionGenerator::sourceIncludes(const std::vector<std::string>& assetPaths)
{
    std::vector<std::string> includes;
    for (const std::string& path : assetPaths)
    {
        // The extension is compared without its dot.
        if (FileSystemHelpers::getExtension(path) != "cs")
            continue;
        // The include values are relative to the "Project/" folder, so ".." leads to the project
        // folder, where "Assets" lies.
        includes.push_back("..\\Assets\\" + FileSystemHelpers::slashesToDoubleBackslashes(path));
    }
    return includes;
}

std::string SolutionGenerator::newProjectGuid()
{
    // The result has no braces; the templates supply them around "%GUID%".
    return boost::uuids::to_string(boost::uuids::random_generator()());
}
