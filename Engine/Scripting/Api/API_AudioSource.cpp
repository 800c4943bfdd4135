/*
 * Lets scripts read and change a node's sound source. A call hands its name, the twin and a small
 * lambda to a local helper, which finds the AudioSource and supplies the answer for when there is
 * none. Getters read the component's fields, while setters and playback calls go through its
 * methods. The clip is the exception: it is held as both a path and a GUID, and the two fileName
 * calls must keep these in agreement.
 */
#include "Engine/Scripting/Api/API_AudioSource.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scripting/Api/ComponentCalls.h"
#include "Engine/Services/Engine.h"

namespace
{
AudioSource* sourceOf(MonoObject* self)
{
    // Can answer null, so the caller has to test the result; the helpers below leave that test to
    // the component calls.
    return API::componentOf<AudioSource>(self);
}

// For calls without an answer. A missing component is skipped silently, so a script cannot tell a
// skipped call from a completed one.
template <class Act> void withSource(const char* call, MonoObject* self, Act&& act)
{
    API::actOnComponent<AudioSource>(call, self, act);
}

// The fallback of 0 looks the same to a script as a volume or distance that was really set to 0.
template <class Read> float readFloat(const char* call, MonoObject* self, Read&& read)
{
    return API::readComponent<AudioSource>(call, self, 0.0f, read);
}

// The fallback is written as uint8_t(0) to match the byte answered here; a plain 0 would be an
// int.
template <class Read> uint8_t readFlag(const char* call, MonoObject* self, Read&& read)
{
    return API::readComponent<AudioSource>(call, self, uint8_t(0), read);
}
}

std::vector<InternalCall> API_AudioSource::calls()
{
    return {
        {"get_fileName", &get_fileName},
        {"set_fileName", &set_fileName},
        {"get_loop", &get_loop},
        {"set_loop", &set_loop},
        {"get_is2D", &get_is2D},
        {"set_is2D", &set_is2D},
        {"get_volume", &get_volume},
        {"set_volume", &set_volume},
        {"get_minDistance", &get_minDistance},
        {"set_minDistance", &set_minDistance},
        {"get_maxDistance", &get_maxDistance},
        {"set_maxDistance", &set_maxDistance},
        {"get_isPlaying", &get_isPlaying},
        {"get_isPaused", &get_isPaused},
        {"INTERNAL_play", &INTERNAL_play},
        {"INTERNAL_pause", &INTERNAL_pause},
        {"INTERNAL_resume", &INTERNAL_resume},
        {"INTERNAL_stop", &INTERNAL_stop},
    };
}

MonoString* API_AudioSource::get_fileName(MonoObject* self)
{
    return API::guarded("OrvikEngine.AudioSource::get_fileName", static_cast<MonoString*>(nullptr),
                        [&]()
                        {
                            AudioSource* source = sourceOf(self);
                            // The lambda declares no return type, so both returns must have the
                            // same one; a bare nullptr here would not compile.
                            if (!source)
                                return static_cast<MonoString*>(nullptr);
                            // The GUID goes first because it survives a move: a clip stored as
                            // sounds/a.ogg and moved to music/a.ogg is answered as music/a.ogg,
                            // although fileName still holds the old text.
                            std::string path =
                                source->fileGuid.empty() ? std::string() : ResourceMap::getPathByGuid(source->fileGuid);
                            // An empty path means there is no GUID or the database has no path for
                            // it; the stored name is then the best answer.
                            return API::toManagedText(path.empty() ? source->fileName : path);
                        });
}

void API_AudioSource::set_fileName(MonoObject* self, MonoString* path)
{
    const char* call = "OrvikEngine.AudioSource::set_fileName";
    withSource(call, self,
               [&](AudioSource& source)
               {
                   // An empty text means no clip, so it skips the folder check below and clears
                   // the GUID as well.
                   const std::string relative = API::toEngineText(path);
                   // The clip is opened below the assets folder: a path that climbs out of it would read any file.
                   if (!relative.empty() && resolveAssetPath(relative, engine.getAssetsPath()).empty())
                   {
                       API::reportError(call, "the path '" + relative + "' is not inside the project's assets folder");
                       // Leaving before either assignment keeps the former name and GUID together,
                       // so a refused path changes nothing.
                       return;
                   }
                   source.setFileName(relative);
                   // Has to change along with the name: get_fileName prefers the GUID, and one
                   // left from the former clip would make it answer that clip's path.
                   source.fileGuid = relative.empty() ? std::string() : ResourceMap::getGuidByPath(relative);
               });
}

uint8_t API_AudioSource::get_loop(MonoObject* self)
{
    return readFlag("OrvikEngine.AudioSource::get_loop", self, [](AudioSource& s) { return s.loop; });
}

void API_AudioSource::set_loop(MonoObject* self, uint8_t loop)
{
    withSource("OrvikEngine.AudioSource::set_loop", self, [&](AudioSource& s) { s.setLoop(loop != 0); });
}

uint8_t API_AudioSource::get_is2D(MonoObject* self)
{
    return readFlag("OrvikEngine.AudioSource::get_is2D", self, [](AudioSource& s) { return s.is2D; });
}

void API_AudioSource::set_is2D(MonoObject* self, uint8_t is2D)
{
    withSource("OrvikEngine.AudioSource::set_is2D", self, [&](AudioSource& s) { s.setIs2D(is2D != 0); });
}

float API_AudioSource::get_volume(MonoObject* self)
{
    return readFloat("OrvikEngine.AudioSource::get_volume", self, [](AudioSource& s) { return s.volume; });
}

void API_AudioSource::set_volume(MonoObject* self, float volume)
{
    withSource("OrvikEngine.AudioSource::set_volume", self, [&](AudioSource& s) { s.setVolume(volume); });
}

float API_AudioSource::get_minDistance(MonoObject* self)
{
    return readFloat("OrvikEngine.AudioSource::get_minDistance", self, [](AudioSource& s) { return s.minDistance; });
}

void API_AudioSource::set_minDistance(MonoObject* self, float distance)
{
    withSource("OrvikEngine.AudioSource::set_minDistance", self, [&](AudioSource& s) { s.setMinDistance(distance); });
}

float API_AudioSource::get_maxDistance(MonoObject* self)
{
    return readFloat("OrvikEngine.AudioSource::get_maxDistance", self, [](AudioSource& s) { return s.maxDistance; });
}

void API_AudioSource::set_maxDistance(MonoObject* self, float distance)
{
    withSource("OrvikEngine.AudioSource::set_maxDistance", self, [&](AudioSource& s) { s.setMaxDistance(distance); });
}

uint8_t API_AudioSource::get_isPlaying(MonoObject* self)
{
    return readFlag("OrvikEngine.AudioSource::get_isPlaying", self, [](AudioSource& s) { return s.playing; });
}

uint8_t API_AudioSource::get_isPaused(MonoObject* self)
{
    return readFlag("OrvikEngine.AudioSource::get_isPaused", self, [](AudioSource& s) { return s.paused; });
}

void API_AudioSource::INTERNAL_play(MonoObject* self)
{
    withSource("OrvikEngine.AudioSource::INTERNAL_play", self, [](AudioSource& s) { s.play(); });
}

void API_AudioSource::INTERNAL_pause(MonoObject* self)
{
    withSource("OrvikEngine.AudioSource::INTERNAL_pause", self, [](AudioSource& s) { s.pause(); });
}

void API_AudioSource::INTERNAL_resume(MonoObject* self)
{
    withSource("OrvikEngine.AudioSource::INTERNAL_resume", self, [](AudioSource& s) { s.resume(); });
}

void API_AudioSource::INTERNAL_stop(MonoObject* self)
{
    withSource("OrvikEngine.AudioSource::INTERNAL_stop", self, [](AudioSource& s) { s.stop(); });
}
