// Runs the real editor in this process and times three actions of the Assets window through its own handlers:
//  1. renaming a folder of textures that materials use (the in-place rename's handler), beside the time that the
//     same folder rename and the same material files' writes take alone;
//  2. deleting files to the trash (the row menu's Delete), beside `gio trash` on as many files;
//  3. a rescan that finds new textures, beside OGRE decoding and loading as many textures alone.
//   AssetBrowserBench [textures] [materials]   (default 1000 and 200)
// Needs an X server (DISPLAY), like the editor's tests; the trash is one under the bench's own folder.

#include "Support/Editor/EditorSession.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/ChildProcess.h"

#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgreTextureManager.h>

#include "BenchTiming.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

namespace
{
using BenchTiming::millisecondsOf;

void put32(std::string& out, unsigned value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

void chunk(std::string& out, const char* type, const std::string& data)
{
    put32(out, unsigned(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, unsigned(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A 16 x 16 RGB PNG of one colour, different for each number.
std::string png(int number)
{
    const int side = 16;
    std::string raw;
    for (int y = 0; y < side; ++y)
    {
        raw += '\0';
        for (int x = 0; x < side; ++x)
            raw += char(number & 0xff), raw += char((number >> 8) & 0xff), raw += char(x * 16 + y);
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(size);
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, side);
    put32(header, side);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

std::string textureName(int i)
{
    return "texture" + std::to_string(i) + ".png";
}

std::string materialText(int m, int textures, const std::string& folder)
{
    std::string text = "material Materials/m" + std::to_string(m) + ".material\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n";
    for (int unit = 0; unit < 5; ++unit)
        text += "\t\t\ttexture_unit\n\t\t\t{\n\t\t\t\ttexture " + folder + "/" + textureName((m * 5 + unit) % textures) +
                "\n\t\t\t}\n";
    return text + "\t\t}\n\t}\n}\n";
}

double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

void writeAtomically(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    std::ofstream(temporary, std::ios::binary) << text;
    std::rename(temporary.c_str(), path.c_str());
}
}

int main(int argc, char** argv)
{
    const int textures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int materials = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "AssetBrowserBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    EditorSession editor;
    setenv("XDG_DATA_HOME", (editor.folder.path() + "data").c_str(), 1);
    const std::string assets = editor.project + "Assets/";
    for (int i = 0; i < textures; ++i)
        editor.folder.writeFile("Project/Assets/Tex/" + textureName(i), png(i));
    for (int m = 0; m < materials; ++m)
        editor.folder.writeFile("Project/Assets/Materials/m" + std::to_string(m) + ".material", materialText(m, textures, "Tex"));
    for (int i = 0; i < textures; ++i)
        editor.folder.writeFile("Project/Assets/Doomed/file" + std::to_string(i) + ".txt", "bytes");
    if (!editor.start())
    {
        std::fprintf(stderr, "AssetBrowserBench: the editor did not start\n");
        return 1;
    }
    editor.turns(2);
    // The materials' textures in memory, as after the scene that uses them was shown.
    for (int m = 0; m < materials; ++m)
        Ogre::MaterialManager::getSingleton().load("Materials/m" + std::to_string(m) + ".material", "Assets");
    TreeView& tree = *assetsWindow->getTreeView();
    std::printf("load average at start %.2f on %ld processors\n", loadAverage(), sysconf(_SC_NPROCESSORS_ONLN));

    // OGRE decoding and loading as many textures by itself, the floor under the rename and the rescan.
    for (int i = 0; i < textures; ++i)
        editor.folder.writeFile("plain/" + textureName(i), png(i + 2 * textures));
    const double ogre = millisecondsOf([&] {
        for (int i = 0; i < textures; ++i)
        {
            std::ifstream file(editor.folder.path() + "plain/" + textureName(i), std::ios::binary);
            Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
            Ogre::Image image;
            image.load(stream, "png");
            Ogre::TextureManager::getSingleton().loadImage("plain/" + textureName(i), "Assets", image,
                                                           Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f);
        }
    });
    for (int i = 0; i < textures; ++i)
        Ogre::TextureManager::getSingleton().remove("plain/" + textureName(i), "Assets");

    // 1. The rename, through the handler the in-place field calls when it ends.
    TreeNode* folder = tree.getNodeByPath("Tex", tree.root);
    folder->name = "Textures";
    const double rename = millisecondsOf([&] { assetsWindow->onNodeRenamed(folder, "Tex"); });
    editor.turns(1);
    const bool renamed = FileSystemHelpers::fileExists(assets + "Textures/" + textureName(0)) &&
                         FileSystemHelpers::readTextFile(assets + "Materials/m0.material").find("Textures/texture") !=
                             std::string::npos;
    // The same file work alone: the folder's rename and the materials written anew.
    std::vector<std::string> written;
    for (int m = 0; m < materials; ++m)
        written.push_back(FileSystemHelpers::readTextFile(assets + "Materials/m" + std::to_string(m) + ".material"));
    FileSystemHelpers::createDirectory(editor.folder.path() + "copy", false);
    FileSystemHelpers::copy(assets + "Textures", editor.folder.path() + "copy/Tex", true);
    const double files = millisecondsOf([&] {
        std::rename((editor.folder.path() + "copy/Tex").c_str(), (editor.folder.path() + "copy/Textures").c_str());
        for (int m = 0; m < materials; ++m)
            writeAtomically(editor.folder.path() + "copy/m" + std::to_string(m) + ".material", written[size_t(m)]);
    });
    std::printf("rename of a folder of %d textures used by %d materials: %.1f ms (target at most 1000 ms: %s)%s\n",
                textures, materials, rename, rename <= 1000 ? "met" : "MISSED", renamed ? "" : "  THE RENAME FAILED");
    std::printf("  file renames and material writes alone %.1f ms; the rest %.1f ms (target at most %.1f ms: %s)\n",
                files, rename - files, files, rename - files <= files ? "met" : "MISSED");
    std::printf("  of the rest, OGRE loading the %d textures under their new names alone takes %.1f ms; the rename's "
                "own work %.1f ms\n",
                textures, ogre, rename - files - ogre);

    // 2. Delete of every file of a folder, through the row menu, against `gio trash` on as many files.
    std::vector<std::string> aliases;
    for (TreeNode* row : tree.getNodeByPath("Doomed", tree.root)->children)
        aliases.push_back(row->alias);
    tree.selection = aliases;
    const double deleted = millisecondsOf([&] { assetsWindow->onNodeMenu(tree.getNodeByPath("Doomed", tree.root)->children.front(), 1); });
    editor.turns(1);
    std::vector<std::string> others;
    for (int i = 0; i < textures; ++i)
        others.push_back(editor.folder.writeFile("gio/file" + std::to_string(i) + ".txt", "bytes"));
    Platform::ChildProcess::Result gio;
    const double gioTime = millisecondsOf([&] { gio = Platform::ChildProcess::run("gio", [&] {
                                                     std::vector<std::string> arguments = {"trash"};
                                                     arguments.insert(arguments.end(), others.begin(), others.end());
                                                     return arguments;
                                                 }(), {}); });
    std::printf("delete of %zu files to the trash: %.1f ms; gio trash on %d files: %.1f ms%s (target at most gio's: %s)\n",
                aliases.size(), deleted, textures, gioTime, gio.exitCode == 0 ? "" : " (gio FAILED)",
                deleted <= gioTime ? "met" : "MISSED");

    // 3. A rescan that finds new textures, against OGRE loading as many itself.
    for (int i = 0; i < textures; ++i)
        editor.folder.writeFile("Project/Assets/New/" + textureName(i), png(i + textures));
    const double rescan = millisecondsOf([&] { assetsWindow->reloadFiles(); });
    editor.turns(1);
    std::printf("rescan finding %d new textures: %.1f ms; OGRE's loads alone %.1f ms; the rescan's own work %.1f ms "
                "(target at most %.1f ms: %s)\n",
                textures, rescan, ogre, rescan - ogre, ogre, rescan - ogre <= ogre ? "met" : "MISSED");
    std::printf("load average at end %.2f\n", loadAverage());
    return 0;
}
