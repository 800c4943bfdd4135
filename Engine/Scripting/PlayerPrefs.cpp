/*
 * Keeps the scripts' preferences in a plain vector and searches it linearly by key. The setters go
 * through entry(), which finds or appends, and the getters through find(), which adds nothing.
 * Changes stay in memory until save() writes the whole store.
 */
#include "Engine/Scripting/PlayerPrefs.h"

#include "Engine/Scene/RecordArchive.h"

#include <algorithm>

PlayerPrefs playerPrefs;

PlayerPrefsData* PlayerPrefs::find(const std::string& key)
{
    auto found = std::find_if(data.begin(), data.end(), [&](const PlayerPrefsData& item) { return item.key == key; });
    // The pointer leads into the vector, so appending or erasing an entry can invalidate it; use
    // it at once and do not keep it.
    return found == data.end() ? nullptr : &*found;
}

const PlayerPrefsData* PlayerPrefs::find(const std::string& key) const
{
    // Casting const away is harmless here, as the other find() changes nothing.
    return const_cast<PlayerPrefs*>(this)->find(key);
}

PlayerPrefsData& PlayerPrefs::entry(const std::string& key)
{
    if (PlayerPrefsData* existing = find(key))
        return *existing;
    // Reached just for a key not found above, which keeps keys unique. After setInt("a", 3) on an
    // empty store, getFloat("a", 1.5f) finds the entry and gives 0, not 1.5.
    data.emplace_back();
    data.back().key = key;
    return data.back();
}

void PlayerPrefs::setInt(const std::string& key, int32_t value)
{
    entry(key).intValue = value;
}

void PlayerPrefs::setFloat(const std::string& key, float value)
{
    entry(key).floatValue = value;
}

void PlayerPrefs::setString(const std::string& key, const std::string& value)
{
    entry(key).stringValue = value;
}

int32_t PlayerPrefs::getInt(const std::string& key, int32_t fallback) const
{
    const PlayerPrefsData* found = find(key);
    return found ? found->intValue : fallback;
}

float PlayerPrefs::getFloat(const std::string& key, float fallback) const
{
    const PlayerPrefsData* found = find(key);
    return found ? found->floatValue : fallback;
}

std::string PlayerPrefs::getString(const std::string& key, const std::string& fallback) const
{
    const PlayerPrefsData* found = find(key);
    return found ? found->stringValue : fallback;
}

bool PlayerPrefs::hasKey(const std::string& key) const
{
    return find(key) != nullptr;
}

void PlayerPrefs::deleteKey(const std::string& key)
{
    // Searches again instead of calling find(), because erase needs an iterator; a missing key is
    // no error.
    auto found = std::find_if(data.begin(), data.end(), [&](const PlayerPrefsData& item) { return item.key == key; });
    if (found != data.end())
        data.erase(found);
}

void PlayerPrefs::deleteAll()
{
    data.clear();
}

void PlayerPrefs::save(const std::string& path) const
{
    writeRecordFile(path, *this);
}
