/*
 * Connects a listener's volume and pause to scripts. Getters go through API::readComponent, which
 * is also given the answer for a missing component; setters go through API::actOnComponent, which
 * has nothing to answer.
 */
#include "Engine/Scripting/Api/API_AudioListener.h"

#include "Engine/Components/AudioListener.h"
#include "Engine/Scripting/Api/ComponentCalls.h"

std::vector<InternalCall> API_AudioListener::calls()
{
    return {
        {"get_volume", &get_volume},
        {"set_volume", &set_volume},
        {"get_paused", &get_paused},
        {"set_paused", &set_paused},
    };
}

float API_AudioListener::get_volume(MonoObject* self)
{
    // Answers the stored setting, so the script reads the component's own field and not a value
    // asked from the audio device.
    return API::readComponent<AudioListener>("OrvikEngine.AudioListener::get_volume", self, 0.0f,
                                             [](AudioListener& l) { return l.volume; });
}

void API_AudioListener::set_volume(MonoObject* self, float volume)
{
    API::actOnComponent<AudioListener>("OrvikEngine.AudioListener::set_volume", self,
                                       [&](AudioListener& l) { l.setVolume(volume); });
}

uint8_t API_AudioListener::get_paused(MonoObject* self)
{
    return API::readComponent<AudioListener>("OrvikEngine.AudioListener::get_paused", self, uint8_t(0),
                                             [](AudioListener& l) { return l.getPaused(); });
}

void API_AudioListener::set_paused(MonoObject* self, uint8_t paused)
{
    // Any nonzero byte pauses, so 2 counts as true just as 1 does.
    API::actOnComponent<AudioListener>("OrvikEngine.AudioListener::set_paused", self,
                                       [&](AudioListener& l) { l.setPaused(paused != 0); });
}
