#pragma once

#include <string>

// One check for every name the user gives an asset (a new row, a rename, a prefab dropped on a folder), made
// before anything is written. The same project must open on Windows, so names that Windows refuses are refused
// here too.
namespace AssetNames
{
// "" when `name` may name a file (isFolder false) or folder in the assets folder, else the message to show:
// "Incorrect folder name!" or "Incorrect file name!". Refused: an empty name, "/", "\", a control character, one
// of <>:"|?*, "." or "..", a trailing blank or dot, more than 255 bytes.
std::string checkName(const std::string& name, bool isFolder);
// checkName on the last component of `relativePath` (relative to the assets folder), and the same message when
// the path does not stay below that folder.
std::string checkRelativePath(const std::string& relativePath, bool isFolder);
// "" when `className` (a script's name with its blanks removed) can name a C# class, else the reason for the
// console: without it one bad script name stops the whole project compiling. Refused besides C#'s own rules:
// "MonoBehaviour", "OrvikEngine" and "System", which every script names.
std::string checkScriptClassName(const std::string& className);
// The path, relative to `assetsFolder`, of a script (any ".cs" file below it, as the compile takes them) whose file
// name, and so the class its template writes, is `className`; "" when there is none. A new script of that class in
// another folder would stop the compile.
std::string scriptOfClass(const std::string& assetsFolder, const std::string& className);
}
