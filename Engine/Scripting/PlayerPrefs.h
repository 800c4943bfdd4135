#pragma once

#include <boost/serialization/version.hpp>

#include <cstdint>
#include <string>
#include <vector>

// One key of the player preferences: an int, a float and a string value at once.
struct PlayerPrefsData
{
    std::string key; // compared byte for byte
    std::string stringValue;
    int32_t intValue = 0;
    float floatValue = 0.0f;

    template <class Archive> void serialize(Archive& archive, unsigned int)
    {
        archive& key;
        archive& stringValue;
        archive& intValue;
        archive& floatValue;
    }
};

// The scripts' key-value store. Keys stay in the order they were first set. The program never reads a saved
// store back: every run starts empty.
//
// "PlayerPrefs.bin" is a record file (Engine/Scene/RecordArchive.h): after the 40-byte header, the store's class
// header (tracking 0, version 1), the entry vector's (tracking 0, version 0), the entry count (8 bytes) and the
// entries' item version (4 bytes, 1); then each entry, the first one alone after a class header (tracking 0,
// version 1): key and string value (8-byte length, bytes), the int and the float (4 bytes each). An empty store is
// 62 bytes.
class PlayerPrefs
{
public:
    // Each setter updates its own value of the key's entry, or appends an entry holding only that value.
    void setInt(const std::string& key, int32_t value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    // The key's value of the asked kind (0, 0.0 or "" when another setter made the entry); `fallback` without
    // the key.
    int32_t getInt(const std::string& key, int32_t fallback) const;
    float getFloat(const std::string& key, float fallback) const;
    std::string getString(const std::string& key, const std::string& fallback) const;
    bool hasKey(const std::string& key) const;
    // Removes the key; the others keep their order.
    void deleteKey(const std::string& key);
    void deleteAll();
    // Writes the store to `path` through a temporary file beside it; the previous file stays when that fails.
    // Throws the record archive's archive_exception; the store is left as it was.
    void save(const std::string& path) const;

    std::vector<PlayerPrefsData> data;

    template <class Archive> void serialize(Archive& archive, unsigned int) { archive& data; }

private:
    PlayerPrefsData* find(const std::string& key);
    const PlayerPrefsData* find(const std::string& key) const;
    PlayerPrefsData& entry(const std::string& key);
};

// The program's one store.
extern PlayerPrefs playerPrefs;

BOOST_CLASS_VERSION(PlayerPrefsData, 1)
BOOST_CLASS_VERSION(PlayerPrefs, 1)
