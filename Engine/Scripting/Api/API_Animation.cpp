/*
 * Gives scripts control over the animation clips of a scene node. The table from calls() pairs the
 * names with the functions; each function resolves the script object through targetOf and forwards
 * to the engine inside API::guarded. Without a clip list or a node, the commands do nothing and
 * the queries answer 0. Stopping and the general playing query walk all clips of the list, while
 * the other functions act on one named clip.
 */
#include "Engine/Scripting/Api/API_Animation.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Services/Engine.h"

namespace
{
// The clip list and its node; both or neither.
struct Target
{
    AnimationList* list = nullptr;
    Ogre::SceneNode* node = nullptr;
    // Allows the form "if (Target target = targetOf(self))", so the engine is not called with half
    // a target.
    explicit operator bool() const { return list && node; }
};

Target targetOf(MonoObject* self)
{
    Target target;
    target.list = API::componentOf<AnimationList>(self);
    target.node = API::nodeOfComponent(self);
    return target;
}

// The clip names first: stopping a clip may not change the list, but the copy keeps the loop safe if it did.
std::vector<std::string> clipNames(const AnimationList& list)
{
    std::vector<std::string> names;
    for (const AnimationData& clip : list.animations)
        names.push_back(clip.name);
    return names;
}
}

std::vector<InternalCall> API_Animation::calls()
{
    // The strings are names of their own, independent of the C++ identifiers, so renaming a
    // function here does not rename its entry.
    return {
        {"INTERNAL_play", &INTERNAL_play},
        {"INTERNAL_crossFade", &INTERNAL_crossFade},
        {"INTERNAL_stop", &INTERNAL_stop},
        {"get_isPlaying", &get_isPlaying},
        {"INTERNAL_isPlaying", &INTERNAL_isPlaying},
        {"INTERNAL_getLoop", &INTERNAL_getLoop},
        {"INTERNAL_setLoop", &INTERNAL_setLoop},
    };
}

// The same engine call as a cross-fade, with a fade time of 0 and fixed modes, so no time check is
// needed.
void API_Animation::INTERNAL_play(MonoObject* self, MonoString* clip)
{
    API::guarded("OrvikEngine.Animation::INTERNAL_play",
                 [&]()
                 {
                     if (Target target = targetOf(self))
                         engine.playAnimation(target.node, API::toEngineText(clip), true, 0.0f, 2, 2, 2);
                 });
}

void API_Animation::INTERNAL_crossFade(MonoObject* self, MonoString* clip, float time, int32_t mode1, int32_t mode2,
                                       int32_t mode3)
{
    // A NaN fade time would weigh every bone of the pose by NaN.
    if (API::refuseNonSize("OrvikEngine.Animation::INTERNAL_crossFade", "fade time", time))
        return;
    // Reached only with an accepted fade time; the three modes are passed on as the script gave
    // them.
    API::guarded("OrvikEngine.Animation::INTERNAL_crossFade",
                 [&]()
                 {
                     if (Target target = targetOf(self))
                         engine.playAnimation(target.node, API::toEngineText(clip), true, time, mode1, mode2, mode3);
                 });
}

void API_Animation::INTERNAL_stop(MonoObject* self)
{
    API::guarded("OrvikEngine.Animation::INTERNAL_stop",
                 [&]()
                 {
                     // Stopping is playAnimation with false, once for each clip, whether or not
                     // that clip is playing.
                     if (Target target = targetOf(self))
                         for (const std::string& name : clipNames(*target.list))
                             engine.playAnimation(target.node, name, false, 0.0f, 2, 2, 2);
                 });
}

uint8_t API_Animation::get_isPlaying(MonoObject* self)
{
    // The returns in the lambda are written as uint8_t because its return type is deduced and they
    // must all agree; a plain 0 would be an int.
    return API::guarded("OrvikEngine.Animation::get_isPlaying", uint8_t(0),
                        [&]()
                        {
                            Target target = targetOf(self);
                            if (!target)
                                return uint8_t(0);
                            // Ends at the first clip that plays; an empty list gives 0.
                            for (const std::string& name : clipNames(*target.list))
                                if (engine.isAnimationPlaying(target.node, name))
                                    return uint8_t(1);
                            return uint8_t(0);
                        });
}

uint8_t API_Animation::INTERNAL_isPlaying(MonoObject* self, MonoString* clip)
{
    return API::guarded("OrvikEngine.Animation::INTERNAL_isPlaying", uint8_t(0),
                        [&]()
                        {
                            Target target = targetOf(self);
                            // The target is tested first, so the engine is not asked with a null
                            // node.
                            return uint8_t(
                                target && engine.isAnimationPlaying(target.node, API::toEngineText(clip)) ? 1 : 0);
                        });
}

uint8_t API_Animation::INTERNAL_getLoop(MonoObject* self, MonoString* clip)
{
    return API::guarded("OrvikEngine.Animation::INTERNAL_getLoop", uint8_t(0),
                        [&]()
                        {
                            Target target = targetOf(self);
                            // A result of 0 can mean that the clip does not loop or that there is
                            // no target; the script cannot tell them apart.
                            return uint8_t(target && engine.getAnimationLoop(target.node, API::toEngineText(clip)) ? 1
                                                                                                                   : 0);
                        });
}

void API_Animation::INTERNAL_setLoop(MonoObject* self, MonoString* clip, uint8_t loop)
{
    API::guarded("OrvikEngine.Animation::INTERNAL_setLoop",
                 [&]()
                 {
                     // The flag arrives as a byte, and a value other than 0 counts as true: both 1
                     // and 255 turn looping on.
                     if (Target target = targetOf(self))
                         engine.setAnimationLoop(target.node, API::toEngineText(clip), loop != 0);
                 });
}
