/*
 * Pins the naming rules with tables of names and expected outcomes: single file and folder names
 * first, then paths below the assets folder, then C# class names. The checks return an empty
 * string for an accepted name and the refusal text otherwise, so a table row comes down to one
 * string comparison.
 */
#include "Editor/Assets/AssetNames.h"

#include <gtest/gtest.h>

namespace
{
struct NameCase
{
    std::string name;
    bool accepted;
};

const std::string fileRefusal = "Incorrect file name!";
const std::string folderRefusal = "Incorrect folder name!";
}

TEST(AssetNames, aNameIsRefusedWhenWindowsOrThePathWouldNotKeepItAsTyped)
{
    // The length limit lies between 255 and 256 bytes. The name with a zero byte is built with its
    // length, 5, because a plain literal would end at the zero and test just "nul".
    const NameCase cases[] = {
        {"Rock.png", true},
        {"Player Controller", true},
        {"äöü ß", true},
        {"Камень.material", true},
        {".hidden", true},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"Rock/Wall", false},
        {"a\\b", false},
        {"tab\there", false},
        {std::string("nul\0x", 5), false},
        {"del\x7f", false},
        {"a<b", false},
        {"a>b", false},
        {"a:b", false},
        {"a\"b", false},
        {"a|b", false},
        {"a?b", false},
        {"a*b", false},
        {"trailing ", false},
        {"trailing.", false},
    };
    for (const NameCase& c : cases)
    {
        EXPECT_EQ(AssetNames::checkName(c.name, false), c.accepted ? "" : fileRefusal) << "file name \"" << c.name << "\"";
        // Folders follow the same rules as files here; the refusal text alone differs.
        EXPECT_EQ(AssetNames::checkName(c.name, true), c.accepted ? "" : folderRefusal) << "folder name \"" << c.name << "\"";
    }
}

TEST(AssetNames, aPathMustStayBelowTheAssetsFolderAndEndInAGoodName)
{
    // ".." is judged by where the path ends up: Textures/Sub/../Rock.png stays inside, while
    // Textures/../../Rock.png climbs one level above the start.
    const NameCase cases[] = {
        {"Textures/Rock.png", true},
        {"Rock.png", true},
        {"Textures/Sub/../Rock.png", true},
        {"../Rock.png", false},
        {"Textures/../../Rock.png", false},
        {"/etc/Rock.png", false},
        {"Textures\\..\\..\\Rock.png", false},
        {"Textures/", false},
        {"Textures/trailing.", false},
        {"Textures/a:b", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(AssetNames::checkRelativePath(c.name, false), c.accepted ? "" : fileRefusal) << c.name;
    EXPECT_EQ(AssetNames::checkRelativePath("../Outside", true), folderRefusal);
}

TEST(AssetNames, aScriptNameMustBeACSharpClassName)
{
    // Reserved names match whole and by case: "class" and "System" are refused, "Class" and
    // "Systems" pass.
    const struct
    {
        std::string className;
        std::string reason;
    } cases[] = {
        {"PlayerController", ""},
        {"_Private2", ""},
        {"Überschall", ""},
        {"3DMover", "a class name cannot start with a digit (\"3DMover\")"},
        {"Player-Controller", "a class name can hold only letters, digits and \"_\" (\"Player-Controller\" has \"-\")"},
        {"class", "\"class\" is a C# keyword and cannot name a class"},
        {"while", "\"while\" is a C# keyword and cannot name a class"},
        {"Class", ""},
        {"MonoBehaviour", "\"MonoBehaviour\" is a name every script uses and cannot name a class"},
        {"OrvikEngine", "\"OrvikEngine\" is a name every script uses and cannot name a class"},
        {"System", "\"System\" is a name every script uses and cannot name a class"},
        {"Systems", ""},
        {"", "a script needs a class name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssetNames::checkScriptClassName(c.className), c.reason) << c.className;
}
