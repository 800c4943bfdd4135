/*
 * Tests the preference store through the script calls and compares the saved file byte for byte
 * with one built here by hand. The store outlives a single test, so the fixture empties it before
 * the engine starts. Values set by a script stay in memory until a Save writes the whole store to
 * the library folder. A failed save is reported on the console only, and both the store and the
 * earlier file survive it.
 */
#include "ApiIoCallsSupport.h"

#include "Engine/Scripting/PlayerPrefs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Copies the number in the machine's own byte order, as the helpers below do, so the expected
// bytes match a file written on the same machine.
std::string u64(uint64_t value)
{
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &value, 8);
    return bytes;
}

std::string u32(uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &value, 4);
    return bytes;
}

std::string f32(float value)
{
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &value, 4);
    return bytes;
}

std::string text(const std::string& value)
{
    // The length counts bytes, not characters: "Ann" takes 8 + 3 bytes, and "Zoë" takes 8 + 4
    // because its last letter is two bytes in UTF-8.
    return u64(value.size()) + value;
}

// One key carries all three kinds at once; a kind that was never set is stored as "", 0 or 0.0.
struct Entry
{
    std::string key;
    std::string stringValue;
    int32_t intValue;
    float floatValue;
};

// "PlayerPrefs.bin" written out by hand from its layout.
std::string expectedFile(const std::vector<Entry>& entries)
{
    // 22 is the length of the text after it. The explicit 2 keeps the zero byte, at which a plain
    // literal would end. These parts make 8 + 22 + 2 + 4 + 4 = 40 bytes, and the headers and
    // counts below add 5 + 5 + 12, which gives the 62 bytes of an empty store.
    std::string bytes = u64(22) + "serialization::archive" + std::string("\x11\x00", 2) + "\x04\x04\x04\x08" + u32(1);
    bytes += std::string(1, '\0') + u32(1); // the store's class header
    bytes += std::string(1, '\0') + u32(0); // the entry vector's
    bytes += u64(entries.size()) + u32(1);  // count, item version
    for (size_t index = 0; index < entries.size(); ++index)
    {
        if (index == 0)
            bytes += std::string(1, '\0') + u32(1); // the entry class header, before the first entry only
        const Entry& entry = entries[index];
        // The cast keeps the bit pattern of a negative number, so -7 is written as the same four
        // bytes as the int.
        bytes += text(entry.key) + text(entry.stringValue) + u32(uint32_t(entry.intValue)) + f32(entry.floatValue);
    }
    return bytes;
}

class PlayerPrefsCalls : public ScriptApiEngine
{
protected:
    void SetUp() override
    {
        // Entries left by an earlier test would otherwise turn up in this test's files and
        // answers.
        playerPrefs.deleteAll();
        ScriptApiEngine::SetUp();
    }
    std::string savedFile() { return readBytes(filePath()); }
    // Built anew on each call from the engine's current library path, so it is of use only while
    // that path is set.
    std::string filePath() { return engine.libraryPath + "PlayerPrefs.bin"; }
};
}

TEST_F(PlayerPrefsCalls, theFileHasTheArchiveLayoutByteForByte)
{
    EXPECT_EQ(probe("Save"), "saved");
    EXPECT_EQ(savedFile().size(), 62u);
    EXPECT_EQ(savedFile(), expectedFile({}));

    EXPECT_EQ(probe("SetInt", {"k", "3"}), "True");
    EXPECT_EQ(probe("Save"), "saved");
    // One entry adds 30 bytes to the 62: 5 for the class header, 9 for the key "k", 8 for the
    // empty string and 4 each for the int and the float.
    EXPECT_EQ(savedFile().size(), 92u);
    EXPECT_EQ(savedFile(), expectedFile({{"k", "", 3, 0.0f}}));

    probe("SetFloat", {"volume", "0.75"});
    probe("SetString", {"name", "Ann"});
    probe("SetInt", {"k", "-7"});
    probe("Save");
    // Setting "k" again changes its int in place, so it stays first; new keys are appended in the
    // order they were set.
    EXPECT_EQ(savedFile(), expectedFile({{"k", "", -7, 0.0f}, {"volume", "", 0, 0.75f}, {"name", "Ann", 0, 0.0f}}));
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}

TEST_F(PlayerPrefsCalls, eachKeyHoldsThreeValuesAndAnswersTheKindItIsAskedFor)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> steps; // probe method and arguments
        std::string key;
        std::string asked;    // defaults: int|float|string
        std::string expected; // int|float|string|has key
        std::vector<Entry> file;
    };
    // Defaults apply only when the key is missing. Once "lives" has an int, asking for its float
    // gives 0 and not the 5 that was offered, and its string is empty and not "x".
    const Case cases[] = {
        {"a missing key answers the defaults", {}, "none", "4|5|fallback", "4|5|fallback|False", {}},
        {"an int set, a float and a string asked",
         {{"SetInt", {"lives", "3"}}},
         "lives",
         "9|5|x",
         "3|0||True",
         {{"lives", "", 3, 0.0f}}},
        {"a string set on an int keeps the int",
         {{"SetInt", {"level", "12"}}, {"SetString", {"level", "Caves"}}},
         "level",
         "0|0|",
         "12|0|Caves|True",
         {{"level", "Caves", 12, 0.0f}}},
        {"keys are compared case by case",
         {{"SetInt", {"Score", "1"}}, {"SetInt", {"score", "2"}}},
         "score",
         "0|0|",
         "2|0||True",
         {{"Score", "", 1, 0.0f}, {"score", "", 2, 0.0f}}},
        {"deleting the middle key keeps the order of the others",
         {{"SetInt", {"a", "1"}}, {"SetInt", {"b", "2"}}, {"SetInt", {"c", "3"}}, {"DeleteKey", {"b"}}},
         "b",
         "-1|-1|-",
         "-1|-1|-|False",
         {{"a", "", 1, 0.0f}, {"c", "", 3, 0.0f}}},
        {"deleting a missing key changes nothing",
         {{"SetInt", {"a", "1"}}, {"DeleteKey", {"z"}}},
         "a",
         "0|0|",
         "1|0||True",
         {{"a", "", 1, 0.0f}}},
        {"text outside ASCII round-trips",
         {{"SetString", {"名前", "Zoë – 日本"}}},
         "名前",
         "0|0|",
         "0|0|Zoë – 日本|True",
         {{"名前", "Zoë – 日本", 0, 0.0f}}},
        {"delete all empties the store", {{"SetInt", {"a", "1"}}, {"DeleteAll", {}}}, "a", "0|0|", "0|0||False", {}},
    };
    for (const Case& c : cases)
    {
        // Every case compares the complete file, so it has to start from an empty store.
        playerPrefs.deleteAll();
        for (const auto& [method, arguments] : c.steps)
        {
            // probe takes an initializer list, which cannot be built from a vector at run time, so
            // each argument count has its own call. Steps may have at most two arguments.
            if (arguments.size() == 2)
                probe(method.c_str(), {arguments[0], arguments[1]});
            else if (arguments.size() == 1)
                probe(method.c_str(), {arguments[0]});
            else
                probe(method.c_str());
        }
        EXPECT_EQ(probe("Get", {c.key, c.asked}), c.expected) << c.what;
        probe("Save");
        EXPECT_EQ(savedFile(), expectedFile(c.file)) << c.what;
    }
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "");
}

TEST_F(PlayerPrefsCalls, aSaveIntoAReadOnlyFolderIsAConsoleErrorAndKeepsTheStoreAndTheFile)
{
    probe("SetInt", {"k", "3"});
    probe("Save");
    const std::string previous = savedFile();
    ASSERT_EQ(previous, expectedFile({{"k", "", 3, 0.0f}}));
    // This change is in memory only, which lets the store and the file on disk be told apart after
    // the failed save.
    probe("SetString", {"k", "more"});

    // Another user has to be able to pass through the project folder, so that the save fails on
    // the library folder's missing write permission.
    chmod(project.path().c_str(), 0755);
    chmod(engine.libraryPath.c_str(), 0555);
    // Root writes into read-only folders: the save runs as nobody.
    const bool wasRoot = geteuid() == 0;
    if (wasRoot)
    {
        // The group goes first, because after giving up root the process may no longer change it.
        // For the same reason the user comes back first below.
        ASSERT_EQ(setegid(65534), 0);
        ASSERT_EQ(seteuid(65534), 0);
    }
    const std::string answer = probe("Save");
    if (wasRoot)
    {
        ASSERT_EQ(seteuid(0), 0);
        ASSERT_EQ(setegid(0), 0);
    }
    // Made writable again before the checks, as the second save at the end needs it.
    chmod(engine.libraryPath.c_str(), 0755);

    // The script gets the same answer as after a good save; the failure shows on the console
    // alone.
    EXPECT_EQ(answer, "saved") << "the script goes on";
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError), "OrvikEngine.PlayerPrefs::Save: " + filePath() +
                                                        " cannot be written (output stream error-Permission denied); "
                                                        "the previous file is kept\n");
    // The file still has just the int 3, while the store also holds "more".
    EXPECT_EQ(savedFile(), previous);
    EXPECT_EQ(probe("Get", {"k", "0|0|"}), "3|0|more|True");
    // Once the folder can be written again, the same store saves.
    probe("Save");
    EXPECT_EQ(savedFile(), expectedFile({{"k", "more", 3, 0.0f}}));
}

TEST_F(PlayerPrefsCalls, aSaveWithoutAProjectIsAConsoleError)
{
    const std::string library = engine.libraryPath;
    engine.libraryPath.clear();
    EXPECT_EQ(probe("Save"), "saved");
    // Put back at once, before any check, so that the engine has its path again for the rest of
    // the test and the teardown.
    engine.libraryPath = library;
    EXPECT_EQ(takeConsole(ScriptRuntime::LogError),
              "OrvikEngine.PlayerPrefs::Save: no project is open, so there is no \"Library/\" folder to save into\n");
}

namespace
{
// A project whose earlier run saved preferences.
class PlayerPrefsAfterARestart : public PlayerPrefsCalls
{
protected:
    void SetUp() override
    {
        // Written before the engine starts, as it would be after an earlier run, so a store that
        // loaded the file at startup would show it.
        project.writeFile("Library/PlayerPrefs.bin", expectedFile({{"best", "", 120, 0.0f}}));
        PlayerPrefsCalls::SetUp();
    }
};
}

TEST_F(PlayerPrefsAfterARestart, theStoreStartsEmptyAndTheFirstSaveReplacesTheFile)
{
    // The file on disk has 120 for this key, yet the script gets the defaults and "False":
    // starting up does not read the file.
    EXPECT_EQ(probe("Get", {"best", "0|0|"}), "0|0||False");
    engine.runMode = Engine::RuntimeMode;
    engine.currentScenePath = project.path() + "Assets/Level.scene";
    addScript(addNode("Score"), "HighScore");
    update();
    update();
    EXPECT_EQ(takeRecord(), "10 Zoë\n20 Zoë\n");
    // The test never calls Save, so the script itself does. The old 120 is gone because a save
    // writes the store as it is and merges nothing from the previous file.
    EXPECT_EQ(savedFile(), expectedFile({{"best", "", 20, 0.0f}, {"player", "Zoë", 0, 0.0f}}));
}
