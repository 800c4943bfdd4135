/*
 * Runs the clips of AnimationList components: requests start, stop, seek and crossfade them, and
 * updateAnimations moves them forward by a frame's time. A clip can exist twice under one name, as
 * a scene manager animation for nodes and as a skeletal animation of entities below the node, so
 * most operations handle the node half first and then the skeletal half. The two sides meet in the
 * list's fields: playAnimationList writes the current and previous clip and the fade time, and
 * updateAnimations counts that time down and blends by it. Clip ends are collected during the
 * update and reported after it.
 */
#include "Engine/Services/Engine.h"

#include "Engine/Components/AnimationList.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/LoadAnimation.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <OgreAnimationState.h>
#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSkeletonInstance.h>

#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <set>
#include <unordered_set>
#include <utility>
#include <memory>
#include <vector>

namespace
{
// Clip times run at 15 units per second of frame time.
const float ANIMATION_UNITS_PER_SECOND = 15.0f;

// Null when the node is no game object or has no such component; the public methods that take a
// node treat this as nothing to do.
AnimationList* animationListOf(Ogre::SceneNode* node)
{
    GameObject* gameObject = asGameObject(node);
    if (!gameObject)
        return nullptr;
    return dynamic_cast<AnimationList*>(gameObject->getComponent(AnimationList::COMPONENT_TYPE));
}

// The name under which the clip is registered with OGRE. It is built with the node's name, so
// lookups for a clip depend on the node as well as on the clip and its file.
std::string clipName(Ogre::SceneNode* node, AnimationList* list, const std::string& clip)
{
    return clipAnimationName(list->getAnimation(clip).fbxFileName, node->getName(), clip);
}

// A clip's last frame is one below OGRE's length: a clip that stops there has reached its end.
float clipLength(const Ogre::AnimationState* state)
{
    return state->getLength() - 1.0f;
}

// A non-looping clip stops at its last frame; a looping one wraps over OGRE's full length.
void setClipTime(Ogre::AnimationState* state, float time)
{
    // Works by the state's present loop flag, so setLoop has to come first. With an OGRE length of
    // 31, a non-looping clip asked for 32 stays at 30, while a looping one is wrapped by OGRE to
    // 1.
    if (!state->getLoop())
    {
        if (time < 0.0f)
            time = 0.0f;
        else if (time > clipLength(state))
            time = clipLength(state);
    }
    state->setTimePosition(time);
}

// Returns true when a looping clip went past either end and wrapped.
bool advanceClip(Ogre::AnimationState* state, float offset)
{
    // The target is worked out before the time is set, because the wrapped position no longer
    // shows that an end was passed. With length 31, position 30.5 and offset 1, the target 31.5
    // counts as a wrap and the clip continues at 0.5. A zero offset never counts.
    const float target = state->getTimePosition() + offset;
    const bool wrapped = state->getLoop() && offset != 0.0f && (target >= state->getLength() || target < 0.0f);
    setClipTime(state, target);
    return wrapped;
}

// Switching off rewinds any clip, and switching on rewinds a non-looping one, so a clip that
// stopped at its last frame plays again from the start. A looping clip that is switched on keeps
// its position.
void applyEnable(Ogre::AnimationState* state, bool enable, bool loop)
{
    // The loop flag goes first, as setClipTime below chooses between clamping and wrapping by it.
    state->setLoop(loop);
    state->setEnabled(enable);
    if (!enable || !loop)
        setClipTime(state, 0.0f);
}

// Visits, in depth-first pre-order, the nodes whose first attached object is an entity with a skeleton;
// the visitor returns false to end the walk.
template <class Visitor>
bool walkSkinnedEntities(Ogre::SceneNode* node, Visitor& visit)
{
    // Only the first attached object is looked at; a skinned entity in a later place is not
    // visited. The walk still goes on to the children of a node without one.
    if (node->numAttachedObjects() > 0)
    {
        Ogre::MovableObject* first = node->getAttachedObject(0);
        if (first->getMovableType() == "Entity" && static_cast<Ogre::Entity*>(first)->hasSkeleton())
        {
            if (!visit(static_cast<Ogre::Entity*>(first)))
                return false;
        }
    }
    for (Ogre::Node* child : node->getChildren())
    {
        // A false from any depth is passed up through every level, so the visitor's refusal ends
        // the whole walk and not just one branch.
        if (!walkSkinnedEntities(static_cast<Ogre::SceneNode*>(child), visit))
            return false;
    }
    return true;
}

// Switches one clip on or off with the entry that its name finds (the first of that name), loading the clip
// first when it is switched on and not loaded.
void switchClip(Engine& owner, Ogre::SceneNode* node, AnimationList* list, const std::string& clip,
                const AnimationData& entry, bool enable)
{
    Ogre::SceneManager* manager = node->getCreator();
    const std::string name = clipAnimationName(entry.fbxFileName, node->getName(), clip);
    // Read before a load, which may change the list that `entry` lives in.
    const bool loop = entry.loop;
    // Only switching on loads. Stopping a clip that was never loaded finds no animation and leaves
    // the scene as it is.
    if (enable && !manager->hasAnimation(name))
        LoadAnimation(list, clip);
    // Lets the next end of this clip be reported again; without the reset a non-looping clip would
    // report its end only the first time it is played.
    list->clipEndReported[clip] = false;
    if (manager->hasAnimation(name) && manager->hasAnimationState(name))
        applyEnable(manager->getAnimationState(name), enable, loop);
    owner.enableSkeletalAnimation(node, list, clip, name, enable);
}

// The bone nodes among the visited nodes drive the same-named bones of their models' skinned entities. The node
// clips are applied first, so that the bones take this frame's pose rather than the last one's.
void syncBones(const std::vector<Ogre::SceneNode*>& nodes)
{
    bool clipsApplied = false;
    for (Ogre::SceneNode* node : nodes)
    {
        GameObject* object = asGameObject(node);
        if (!object || !object->getComponent(SkeletonBone::COMPONENT_TYPE))
            continue;
        if (!clipsApplied)
        {
            // Applies the animations of the whole scene, so one call serves all bone nodes of this
            // frame. It is left out when no visited node has a bone component.
            node->getCreator()->_applySceneAnimations();
            clipsApplied = true;
        }
        SkeletonBone::updateBonesFromNodes(node, false, nullptr, false);
    }
}

bool crossfadeRunning(const AnimationList* list)
{
    // Both values are tested because the remaining time can drop below zero after a fade, and
    // stopping or finishing a fade sets the duration to zero.
    return list->crossfadeDuration > 0.0f && list->crossfadeTimeLeft > 0.0f;
}

// One frame of a clip pair: weights for a running crossfade, the time advance, and which states wrapped.
void blendAndAdvance(Ogre::AnimationState* current, Ogre::AnimationState* fadingOut, const AnimationList* list,
                     float currentSpeed, float fadingOutSpeed, float frameTime, std::set<const void*>& wrapped)
{
    // Turns seconds into clip units: a frame of 0.1 s is a step of 1.5 units at speed 1. A
    // negative speed moves the clip backwards.
    const float step = ANIMATION_UNITS_PER_SECOND * frameTime;
    auto advance = [&](Ogre::AnimationState* state, float speed)
    {
        if (advanceClip(state, step * speed))
            wrapped.insert(state);
    };
    if (!fadingOut)
    {
        // Full weight is set again each frame, since an earlier fade may have left this state with
        // a weight below 1.
        current->setWeight(1.0f);
        advance(current, currentSpeed);
        return;
    }
    if (list->crossfadeTimeLeft > 0.0f)
    {
        fadingOut->setEnabled(true);
        // The weights always add up to 1. With a duration of 6 and 4.5 units left, the old clip
        // gets 0.75 and the new one 0.25.
        const double weight =
            list->crossfadeDuration > 0.0f ? double(list->crossfadeTimeLeft) / double(list->crossfadeDuration) : 0.0;
        fadingOut->setWeight(static_cast<float>(weight));
        current->setWeight(static_cast<float>(1.0 - weight));
        // Decides which clip's time runs during the fade: 0 only the one fading out, 1 only the
        // one fading in, 2 both. With any other value both hold their positions while the weights
        // still change.
        const int timeMode = list->crossfadeModes[0];
        if (timeMode == 2 || timeMode == 1)
            advance(current, currentSpeed);
        if (timeMode == 2 || timeMode == 0)
            advance(fadingOut, fadingOutSpeed);
        return;
    }
    // previousAnimation keeps its name after the fade, so later frames come through here too; the
    // old state is switched off on the first of them and left alone afterwards.
    if (fadingOut->getEnabled())
    {
        fadingOut->setWeight(0.0f);
        fadingOut->setEnabled(false);
    }
    current->setWeight(1.0f);
    advance(current, currentSpeed);
}
}

void Engine::playAnimation(Ogre::SceneNode* node, const std::string& clip, bool play, float crossFade,
                           int crossFadeTimeMode, int fadeOutStartMode, int fadeInStartMode)
{
    if (AnimationList* list = animationListOf(node))
        playAnimationList(list, clip, play, crossFade, crossFadeTimeMode, fadeOutStartMode, fadeInStartMode);
}

void Engine::playAnimationList(AnimationList* list, const std::string& clip, bool play, float crossFade,
                               int crossFadeTimeMode, int fadeOutStartMode, int fadeInStartMode)
{
    if (!list || !list->parent)
        return;
    Ogre::SceneNode* node = list->parent;
    // Each name once, with the first entry of that name, as a lookup by name finds it: switching every clip off
    // through such lookups costs the square of the list's length. Copies, as loading a clip may change the list.
    std::vector<AnimationData> names;
    {
        std::unordered_set<std::string> seen;
        for (const AnimationData& entry : list->animations)
            if (seen.insert(entry.name).second)
                names.push_back(entry);
    }
    const auto stop = [&](const AnimationData& entry) { switchClip(*this, node, list, entry.name, entry, false); };

    // A stop ignores `clip`: it switches off every clip of the list and drops the fade and the
    // waiting request, so that nothing starts again in the next update.
    if (!play)
    {
        for (const AnimationData& entry : names)
            stop(entry);
        list->crossfadeTimeLeft = 0.0f;
        list->crossfadeDuration = 0.0f;
        list->previousAnimation.clear();
        list->currentAnimation.clear();
        list->hasPendingRequest = false;
        return;
    }

    // A request during a crossfade waits for the fade's end instead of being lost; the latest one wins, and
    // asking for the clip that fades in withdraws it.
    if (crossfadeRunning(list))
    {
        // While A fades into B, a request for C is stored and a later one for D replaces it; a
        // request for B clears the flag, and B simply goes on.
        list->hasPendingRequest = clip != list->currentAnimation;
        if (list->hasPendingRequest)
        {
            list->pendingAnimation = clip;
            list->pendingCrossfade = crossFade;
            list->pendingModes[0] = crossFadeTimeMode;
            list->pendingModes[1] = fadeOutStartMode;
            list->pendingModes[2] = fadeInStartMode;
        }
        return;
    }
    // A clip under way is not restarted. A non-looping clip that has reached its last frame does
    // not count as playing, so asking for it again starts it over.
    if (isAnimationPlaying(node, clip))
        return;

    if (crossFade > 0.0f)
    {
        for (const AnimationData& entry : names)
        {
            // The current clip must go on to be faded out, and the previous one is switched off
            // separately below once a new fade begins.
            if (entry.name != clip && entry.name != list->currentAnimation && entry.name != list->previousAnimation)
                stop(entry);
        }
        if (list->currentAnimation != clip)
        {
            list->crossfadeModes[0] = crossFadeTimeMode;
            list->crossfadeModes[1] = fadeOutStartMode;
            list->crossfadeModes[2] = fadeInStartMode;
            // With no current clip there is nothing to fade from: no fade time is set, and the
            // clip starts at full weight.
            if (list->currentAnimation.empty())
            {
                list->currentAnimation = clip;
            }
            else
            {
                // Only two clips can blend, so the one left from the last fade is switched off
                // before its name is overwritten. After A to B, a fade to C drops A and blends B
                // into C.
                if (!list->previousAnimation.empty())
                    enableAnimation(node, list, list->previousAnimation, false);
                list->previousAnimation = list->currentAnimation;
                list->currentAnimation = clip;
                list->crossfadeDuration = crossFade;
                list->crossfadeTimeLeft = crossFade;
                // Mode 0 puts the clip that fades out at its start and mode 1 at its last frame;
                // any other value lets it go on from where it is. previousAnimation already names
                // that clip here.
                if (fadeOutStartMode == 0 || fadeOutStartMode == 1)
                    seekAnimation(node, list->previousAnimation, fadeOutStartMode == 1);
            }
        }
    }
    else
    {
        for (const AnimationData& entry : names)
        {
            if (entry.name != clip)
                stop(entry);
        }
        list->currentAnimation = clip;
        if (!list->previousAnimation.empty())
        {
            enableAnimation(node, list, list->previousAnimation, false);
            list->previousAnimation.clear();
        }
    }

    // Has to follow the branches above, as the requested clip may be the previous one that they
    // just switched off, for example when A is asked for again after A has faded into B.
    enableAnimation(node, list, clip, true);
    // The seek comes after enabling, because enabling rewinds a non-looping clip and would undo a
    // start at the last frame. For a looping clip, which keeps its old position, it is this seek
    // that brings it to its start in mode 0.
    if (crossFade > 0.0f && (fadeInStartMode == 0 || fadeInStartMode == 1))
        seekAnimation(node, clip, fadeInStartMode == 1);
}

void Engine::enableAnimation(Ogre::SceneNode* node, AnimationList* list, const std::string& clip, bool enable)
{
    if (node && list)
        switchClip(*this, node, list, clip, list->getAnimation(clip), enable);
}

void Engine::enableSkeletalAnimation(Ogre::SceneNode* node, AnimationList* list, const std::string& clip,
                                     const std::string& animationName, bool enable)
{
    auto visit = [&](Ogre::Entity* entity)
    {
        // Tested per entity, since each can have its own skeleton and one may lack a clip that
        // another already has.
        if (enable && !entity->getSkeleton()->hasAnimation(animationName))
            LoadAnimation(list, clip);
        // The entry is looked up only for a clip that an entity has: stopping every clip of a long list must not
        // search the list once per clip.
        if (entity->getSkeleton()->hasAnimation(animationName) && entity->hasAnimationState(animationName))
            applyEnable(entity->getAnimationState(animationName), enable, list->getAnimation(clip).loop);
        return true;
    };
    walkSkinnedEntities(node, visit);
}

// Moves only the time position; whether the clip is enabled stays as it was. The end is the last
// frame, one unit below OGRE's length, so a looping clip does not wrap to its start.
void Engine::seekAnimation(Ogre::SceneNode* node, const std::string& clip, bool atEnd)
{
    AnimationList* list = animationListOf(node);
    if (!list)
        return;
    Ogre::SceneManager* manager = node->getCreator();
    const std::string name = clipName(node, list, clip);
    if (!manager->hasAnimation(name))
        LoadAnimation(list, clip);
    if (manager->hasAnimation(name) && manager->hasAnimationState(name))
    {
        Ogre::AnimationState* state = manager->getAnimationState(name);
        setClipTime(state, atEnd ? clipLength(state) : 0.0f);
    }
    seekSkeletalAnimation(node, list, clip, name, atEnd);
}

void Engine::seekSkeletalAnimation(Ogre::SceneNode* node, AnimationList* list, const std::string& clip,
                                   const std::string& animationName, bool atEnd)
{
    auto visit = [&](Ogre::Entity* entity)
    {
        if (!entity->getSkeleton()->hasAnimation(animationName))
            LoadAnimation(list, clip);
        if (entity->hasAnimationState(animationName))
        {
            Ogre::AnimationState* state = entity->getAnimationState(animationName);
            setClipTime(state, atEnd ? clipLength(state) : 0.0f);
        }
        return true;
    };
    walkSkinnedEntities(node, visit);
}

void Engine::setAnimationLoop(Ogre::SceneNode* node, const std::string& clip, bool loop)
{
    AnimationList* list = animationListOf(node);
    if (!list)
        return;
    Ogre::SceneManager* manager = node->getCreator();
    const std::string name = clipName(node, list, clip);
    if (!manager->hasAnimation(name))
        LoadAnimation(list, clip);
    if (manager->hasAnimation(name))
    {
        if (manager->hasAnimationState(name))
            manager->getAnimationState(name)->setLoop(loop);
        // The entry has to change along with the states, because switching the clip on or off
        // copies the entry's flag back into them. It is written only when the clip exists as a
        // node or skeletal animation.
        list->getAnimation(clip).loop = loop;
    }
    setSkeletalAnimationLoop(node, list, clip, name, loop);
}

void Engine::setSkeletalAnimationLoop(Ogre::SceneNode* node, AnimationList* list, const std::string& clip,
                                      const std::string& animationName, bool loop)
{
    auto visit = [&](Ogre::Entity* entity)
    {
        if (!entity->getSkeleton()->hasAnimation(animationName))
            LoadAnimation(list, clip);
        if (entity->hasAnimationState(animationName))
        {
            entity->getAnimationState(animationName)->setLoop(loop);
            list->getAnimation(clip).loop = loop;
        }
        return true;
    };
    walkSkinnedEntities(node, visit);
}

bool Engine::getAnimationLoop(Ogre::SceneNode* node, const std::string& clip)
{
    AnimationList* list = animationListOf(node);
    return list && list->hasAnimation(clip) && list->getAnimation(clip).loop;
}

bool Engine::isAnimationPlaying(Ogre::SceneNode* node, const std::string& clip)
{
    AnimationList* list = animationListOf(node);
    if (!list)
        return false;
    // During a fade the answer is true for whatever name is asked, even for a clip that takes no
    // part in it.
    if (crossfadeRunning(list))
        return true;
    Ogre::SceneManager* manager = node->getCreator();
    const std::string name = clipName(node, list, clip);
    if (manager->hasAnimation(name) && manager->hasAnimationState(name))
    {
        const Ogre::AnimationState* state = manager->getAnimationState(name);
        if (state->getEnabled() && (state->getLoop() || state->getTimePosition() < clipLength(state)))
            return true;
    }
    return isSkeletalAnimationPlaying(node, name);
}

bool Engine::isSkeletalAnimationPlaying(Ogre::SceneNode* node, const std::string& animationName)
{
    bool playing = false;
    auto visit = [&](Ogre::Entity* entity)
    {
        // A skeleton without the clip ends the search with false, whereas one that has it but is
        // not playing it lets the walk go on to the next entity.
        if (!entity->getSkeleton()->hasAnimation(animationName))
            return false;
        if (entity->hasAnimationState(animationName))
        {
            const Ogre::AnimationState* state = entity->getAnimationState(animationName);
            if (state->getEnabled() && (state->getLoop() || state->getTimePosition() < clipLength(state)))
            {
                playing = true;
                return false;
            }
        }
        return true;
    };
    walkSkinnedEntities(node, visit);
    return playing;
}

void Engine::updateAnimations(Ogre::SceneNode* root, float frameTime)
{
    if (!root)
        return;
    std::vector<Ogre::SceneNode*> nodes;
    // Pre-order, leaving out inactive nodes with everything below them.
    std::vector<Ogre::SceneNode*> pending;
    // Children are pushed last to first, so the stack hands them out in their own order: of A and
    // B, A comes off first and its children go ahead of B. The root itself is not in the list.
    for (auto child = root->getChildren().rbegin(); child != root->getChildren().rend(); ++child)
        pending.push_back(static_cast<Ogre::SceneNode*>(*child));
    while (!pending.empty())
    {
        Ogre::SceneNode* node = pending.back();
        pending.pop_back();
        const GameObject* gameObject = asGameObject(node);
        if (gameObject && !gameObject->active)
            continue;
        nodes.push_back(node);
        for (auto child = node->getChildren().rbegin(); child != node->getChildren().rend(); ++child)
            pending.push_back(static_cast<Ogre::SceneNode*>(*child));
    }

    std::vector<std::pair<AnimationList*, std::string>> endedClips;
    for (Ogre::SceneNode* node : nodes)
    {
        AnimationList* list = animationListOf(node);
        if (!list)
            continue;
        Ogre::SceneManager* manager = node->getCreator();

        if (list->previousAnimation.empty())
        {
            list->crossfadeTimeLeft = 0.0f;
        }
        else
        {
            // Fade time is counted in clip units, like the clips themselves: a crossfade of 6
            // lasts 0.4 s. It is lowered before blending, so the weights below belong to this
            // frame.
            list->crossfadeTimeLeft -= ANIMATION_UNITS_PER_SECOND * frameTime;
            if (list->crossfadeTimeLeft <= 0.0f)
                list->crossfadeDuration = 0.0f;
        }
        // The waiting request starts before the clip names are read below, so the new clip is
        // already handled in this frame. If it begins a fade, the old clip still has full weight
        // in this first frame.
        if (list->hasPendingRequest && !crossfadeRunning(list))
        {
            list->hasPendingRequest = false;
            playAnimationList(list, list->pendingAnimation, true, list->pendingCrossfade, list->pendingModes[0],
                              list->pendingModes[1], list->pendingModes[2]);
        }

        const AnimationData currentEntry = list->getAnimation(list->currentAnimation);
        const AnimationData fadingOutEntry = list->getAnimation(list->previousAnimation);
        const std::string currentName =
            clipAnimationName(currentEntry.fbxFileName, node->getName(), list->currentAnimation);
        const std::string fadingOutName =
            clipAnimationName(fadingOutEntry.fbxFileName, node->getName(), list->previousAnimation);
        const bool fading = !list->previousAnimation.empty();
        std::set<const void*> wrapped;

        Ogre::AnimationState* nodeState = nullptr;
        if (manager->hasAnimationState(currentName) && manager->getAnimationState(currentName)->getEnabled())
        {
            nodeState = manager->getAnimationState(currentName);
            Ogre::AnimationState* fadingOut = fading && manager->hasAnimationState(fadingOutName)
                                                  ? manager->getAnimationState(fadingOutName)
                                                  : nullptr;
            blendAndAdvance(nodeState, fadingOut, list, currentEntry.speed, fadingOutEntry.speed, frameTime, wrapped);
        }

        Ogre::AnimationState* skeletalState = nullptr;
        // Goes through all entities of the scene manager and picks by clip name and enabled state,
        // unlike the enabling code, which walks the node's subtree. The last match stands for the
        // skeletal half in the end test.
        for (const auto& object : manager->getMovableObjects("Entity"))
        {
            Ogre::Entity* entity = static_cast<Ogre::Entity*>(object.second);
            if (!entity->hasAnimationState(currentName))
                continue;
            Ogre::AnimationState* current = entity->getAnimationState(currentName);
            if (!current->getEnabled())
                continue;
            Ogre::AnimationState* fadingOut =
                fading && entity->hasAnimationState(fadingOutName) ? entity->getAnimationState(fadingOutName) : nullptr;
            blendAndAdvance(current, fadingOut, list, currentEntry.speed, fadingOutEntry.speed, frameTime, wrapped);
            skeletalState = current;
        }

        Ogre::AnimationState* endState = skeletalState;
        // When both halves play, the longer one decides the end, so a 40-unit node animation is
        // not cut short by a 30-unit skeletal one. At equal length the skeletal state is used.
        if (nodeState && (!skeletalState || clipLength(nodeState) > clipLength(skeletalState)))
            endState = nodeState;
        if (!endState)
            continue;
        bool ended;
        if (endState->getLoop())
        {
            // A loop ends each time it wraps; its position rarely lands on the last frame exactly.
            ended = wrapped.count(endState) > 0;
        }
        else
        {
            // The exact comparison works because setClipTime clamps to this same value. The clip
            // then stays there every frame, so the flag is what keeps its end from being reported
            // again.
            ended = endState->getTimePosition() == clipLength(endState) && !list->clipEndReported[list->currentAnimation];
            if (ended)
                list->clipEndReported[list->currentAnimation] = true;
        }
        if (ended)
            endedClips.emplace_back(list, list->currentAnimation);
    }
    // Runs after all clip times have advanced, because it applies the node animations before it
    // copies poses to the bones.
    syncBones(nodes);

    // Reported once every node has its pose: a script that answers by destroying objects cannot pull nodes out
    // from under the walk. Its destroys take effect after its call; a clip of a node destroyed so is not reported.
    std::unique_ptr<ScriptRuntime::DestroyRecord> destroyed;
    if (scriptRuntime)
        destroyed = std::make_unique<ScriptRuntime::DestroyRecord>(*scriptRuntime);
    // The owners are read before any call: a destroyed node takes its component with it.
    std::vector<uint64_t> owners;
    for (const auto& ended : endedClips)
        owners.push_back(ScriptRuntime::serialOf(ended.first->parent));
    for (size_t i = 0; i < endedClips.size(); ++i)
    {
        // Tested before the list is touched: a script called for an earlier clip may have
        // destroyed this node, and its list with it.
        if (scriptRuntime && scriptRuntime->wasDestroyed(owners[i]))
            continue;
        AnimationList* list = endedClips[i].first;
        const std::string& clip = endedClips[i].second;
        // A set callback takes the place of the script call, so the managed method is not called
        // as well.
        if (animationEndedCallback)
        {
            animationEndedCallback(*list, clip);
        }
        else if (scriptRuntime && list->managedObject && scriptDomain)
        {
            // Mono requires the calling thread to be attached to the domain before managed objects
            // are created; attaching a thread that already is attached does no harm.
            mono_thread_attach(scriptDomain);
            MonoString* managedName = mono_string_new(scriptDomain, clip.c_str());
            void* arguments[] = {list->managedObject, managedName};
            scriptRuntime->callMethod(list->managedObject, "CallOnEnded", arguments, "Animation,string");
            // Carried out after each call and not once at the end, so that the check at the top of
            // the loop already knows about these destroys for the next clip.
            scriptRuntime->flushPendingDestroys();
        }
    }
}
