#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <OgreCompositorInstance.h>

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef unsigned char MonoBoolean;

// Calls a post-effect script back before each render-quad pass of its compositor instance, with the pass's
// identifier and its material. A managed exception is reported in the console; it never reaches OGRE's frame.
class PostEffectListener : public Ogre::CompositorInstance::Listener
{
public:
    explicit PostEffectListener(MonoObject* postEffect) : postEffect(postEffect) {}
    void notifyMaterialRender(Ogre::uint32 passId, Ogre::MaterialPtr& material) override;

    // Pinned by the script's instance, so the raw reference stays valid while the effect exists.
    MonoObject* postEffect;
};

// The script class PostEffect: a script on a camera's node that builds an OGRE compositor and switches it on
// for the camera's viewport.
class API_PostEffect
{
public:
    static std::vector<InternalCall> calls();

    static void INTERNAL_create(MonoObject* self, MonoString* name);
    static MonoObject* INTERNAL_createTechnique(MonoObject* self);
    static MonoBoolean get_enabled(MonoObject* self);
    static void set_enabled(MonoObject* self, MonoBoolean value);
    static MonoObject* get_camera(MonoObject* self);

    // MonoBehaviour.Destroy of a post effect: its listener, its instance on the camera and its compositor go.
    static void destroy(MonoObject* self);
    // The script object goes away: its listener, which OGRE may still call, stops calling it. The compositor
    // objects are left alone, since the camera and its viewport may already be gone.
    static void forgetScript(MonoObject* self);
};

// Registers the calls of PostEffect and of its companion classes.
void registerPostEffectInternalCalls();
