/*
 * Script calls for the player's saved preferences, a store of integers, floats and strings by key.
 * The functions convert managed strings to engine text and forward to the shared playerPrefs
 * object, mostly inside API::guarded. Of these calls, Save alone names a file, inside the open
 * project's library folder, so a script calls it after its changes to have them written.
 */
#include "Engine/Scripting/Api/API_PlayerPrefs.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/PlayerPrefs.h"
#include "Engine/Services/Engine.h"

using API::toEngineText;

std::vector<InternalCall> API_PlayerPrefs::calls()
{
    return {
        {"TrySetInt", &TrySetInt},
        {"TrySetFloat", &TrySetFloat},
        {"TrySetString", &TrySetString},
        {"GetInt", &GetInt},
        {"GetFloat", &GetFloat},
        {"GetString", &GetString},
        {"HasKey", &HasKey},
        {"DeleteKey", &DeleteKey},
        {"DeleteAll", &DeleteAll},
        {"Save", &Save},
    };
}

uint8_t API_PlayerPrefs::TrySetInt(MonoString* key, int32_t value)
{
    API::guarded("OrvikEngine.PlayerPrefs::TrySetInt", [&]() { playerPrefs.setInt(toEngineText(key), value); });
    return 1;
}

uint8_t API_PlayerPrefs::TrySetFloat(MonoString* key, float value)
{
    API::guarded("OrvikEngine.PlayerPrefs::TrySetFloat", [&]() { playerPrefs.setFloat(toEngineText(key), value); });
    return 1;
}

uint8_t API_PlayerPrefs::TrySetString(MonoString* key, MonoString* value)
{
    API::guarded("OrvikEngine.PlayerPrefs::TrySetString",
                 [&]() { playerPrefs.setString(toEngineText(key), toEngineText(value)); });
    return 1;
}

// `fallback` is handed over twice: to the guard as the answer when the work fails, and to the
// store as its own default.
int32_t API_PlayerPrefs::GetInt(MonoString* key, int32_t fallback)
{
    return API::guarded("OrvikEngine.PlayerPrefs::GetInt", fallback,
                        [&]() { return playerPrefs.getInt(toEngineText(key), fallback); });
}

float API_PlayerPrefs::GetFloat(MonoString* key, float fallback)
{
    return API::guarded("OrvikEngine.PlayerPrefs::GetFloat", fallback,
                        [&]() { return playerPrefs.getFloat(toEngineText(key), fallback); });
}

// The two fallbacks differ here: the guard gives back the script's own string object, while the
// store's default passes through engine text and is converted again. Callers should compare
// contents, not references.
MonoString* API_PlayerPrefs::GetString(MonoString* key, MonoString* fallback)
{
    return API::guarded(
        "OrvikEngine.PlayerPrefs::GetString", fallback,
        [&]() { return API::toManagedText(playerPrefs.getString(toEngineText(key), toEngineText(fallback))); });
}

uint8_t API_PlayerPrefs::HasKey(MonoString* key)
{
    // Both results are cast to uint8_t because the conditional alone would yield an int, unlike
    // the guard's fallback.
    return API::guarded("OrvikEngine.PlayerPrefs::HasKey", uint8_t(0),
                        [&]() { return uint8_t(playerPrefs.hasKey(toEngineText(key)) ? 1 : 0); });
}

void API_PlayerPrefs::DeleteKey(MonoString* key)
{
    API::guarded("OrvikEngine.PlayerPrefs::DeleteKey", [&]() { playerPrefs.deleteKey(toEngineText(key)); });
}

void API_PlayerPrefs::DeleteAll()
{
    playerPrefs.deleteAll();
}

void API_PlayerPrefs::Save()
{
    const char* call = "OrvikEngine.PlayerPrefs::Save";
    // With an empty folder the path below would be just "PlayerPrefs.bin", relative to the working
    // directory.
    if (engine.libraryPath.empty())
    {
        API::reportError(call, "no project is open, so there is no \"Library/\" folder to save into");
        return;
    }
    // No separator is added, so libraryPath has to end in one: "Game/Library/" gives
    // "Game/Library/PlayerPrefs.bin".
    const std::string path = engine.libraryPath + "PlayerPrefs.bin";
    API::guarded(call,
                 [&]()
                 {
                     // Comes before the save, which needs the folder to exist.
                     FileSystemHelpers::createDirectory(engine.libraryPath, false);
                     try
                     {
                         playerPrefs.save(path);
                     }
                     catch (const std::exception& error)
                     {
                         // Caught inside the guard so that the report can name the path and the
                         // reason; exceptions from creating the folder do not pass through here.
                         API::reportError(call, path + " cannot be written (" + error.what() +
                                                    "); the previous file is "
                                                    "kept");
                     }
                 });
}
